#pragma once

#include "platform/crash/SignalSafeText.h"

#include <atomic>
#include <cstdint>

namespace velorin::crash
{
/** The crash-time annotation keys, in the order they are added. */
constexpr int numCrashTimeKeys = 10;
extern const char* const crashTimeKeys[numCrashTimeKeys];

/** One reading of the processor counters: the whole machine's busy and total ticks from
    /proc/stat, the wall clock and this process's user and kernel times. */
struct CpuSample
{
    uint64_t machineBusyTicks = 0;
    uint64_t machineTotalTicks = 0;
    int64_t wallMicroseconds = 0;
    int64_t userMicroseconds = 0;
    int64_t kernelMicroseconds = 0;
};

/** Reads the counters with direct system calls (safe after a crash signal). */
void takeCpuSample (CpuSample& sample) noexcept;

/** What the crash-time figures are measured against: set at start, then read (and the CPU
    sample replaced) by the crash path alone. */
struct CrashFigureState
{
    uint32_t startMillisecondCounter = 0;
    int numProcessors = 1;
    CpuSample previous;
    /** The local zone's offset from UTC, refreshed off the crash path (the C library's local
        time takes a lock, so the crash path only reads this). */
    std::atomic<int> utcOffsetSeconds { 0 };
};

/** The crash-time values, in the order of crashTimeKeys. */
struct CrashTimeValues
{
    FixedTextBuffer<64> values[numCrashTimeKeys];
};

/** The framework's millisecond counter (CLOCK_MONOTONIC in milliseconds, cut to 32 bits), read
    without the framework. */
uint32_t millisecondCounterNow() noexcept;

/** The local zone's current offset from UTC in seconds; not for the crash path. */
int currentUtcOffsetSeconds();

/** Measures every crash-time value into values and stores the new CPU sample as the previous
    one. Direct system calls and fixed buffers only. */
void measureCrashTimeValues (CrashFigureState& state, CrashTimeValues& values) noexcept;
} // namespace velorin::crash
