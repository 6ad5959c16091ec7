#pragma once

#include "platform/crash/CrashSnapshot.h"

#include <cstdint>

namespace velorin::crash
{
/** What the signal handler records of a crash for the dump. */
struct CrashContext
{
    static constexpr int maxRegisters = 32;

    int signalNumber = 0;
    int signalCode = 0;
    uint64_t faultAddress = 0;
    uint32_t threadId = 0;
    int numRegisters = 0;
    uint64_t registers[maxRegisters] {};
    uint64_t stackPointer = 0;
};

/**
    Writes a crash dump in the project's own format, "<uuid>.dmp" in the given folder.

    The format (version 1), all numbers little-endian:

    | offset | size | field |
    |---|---|---|
    | 0 | 8 | magic "VELCRASH" |
    | 8 | 4 | format version, 1 |
    | 12 | 4 | header size in bytes, 64 |
    | 16 | 4 | signal number (signed) |
    | 20 | 4 | signal code, si_code (signed) |
    | 24 | 8 | fault address, si_addr |
    | 32 | 4 | kernel thread id of the crashing thread |
    | 36 | 4 | process id |
    | 40 | 8 | time of the crash, milliseconds since 1970-01-01 UTC (signed) |
    | 48 | 4 | number of sections that follow |
    | 52 | 12 | zero |

    Then the sections, each a 16-byte head (4-byte tag, 4 zero bytes, 8-byte payload size)
    followed by its payload:
    - "REGS": 4-byte ELF machine number (62 for x86-64), 4-byte register count, then the
      crashing thread's general registers as 8-byte values in the order of the kernel's signal
      context (on x86-64 as <sys/ucontext.h> numbers them: R8–R15, RDI, RSI, RBP, RBX, RDX, RAX,
      RCX, RSP, RIP, EFL, CSGSFS, ERR, TRAPNO, OLDMASK, CR2).
    - "MAPS": the text of /proc/self/maps at the time of the crash.
    - "STAK": the 8-byte address of the first byte, then up to 65536 bytes of the crashing
      thread's stack from its stack pointer upwards, cut at the end of the stack's mapping (for
      a stack overflow, the copy starts at the lowest mapped byte of the stack).
    - "ANNO": every annotation of the report, crash-time values included, in report order, each
      as key, NUL, value, NUL (UTF-8).

    Runs after a crash signal: direct system calls and fixed buffers only, no allocation, no
    lock. One crash at a time.
*/
bool writeCrashDump (const char* folder, const CrashContext& context, const CrashSnapshot::Contents& snapshot,
                     const CrashTimeValues& crashValues, int64_t crashTimeMilliseconds, FixedText& dumpFile) noexcept;

/** Bytes of stack a dump keeps. */
constexpr uint64_t dumpStackBytes = 65536;

/** A random version-4 UUID in its 36-character text form. */
void appendRandomUuid (FixedText& text) noexcept;
} // namespace velorin::crash
