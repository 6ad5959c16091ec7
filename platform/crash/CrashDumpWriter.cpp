/*
 * Turns a recorded crash into a dump file: a fixed header, then four tagged sections appended
 * through one descriptor. Each section writes its head with a zero size, streams its payload, then
 * goes back to fill in the size. The memory map is read once and serves twice, as a section of its
 * own and as the source of the stack's bounds, so it has to come before the stack. A failure in
 * one part is remembered but does not keep the later parts from being tried.
 */
#include "platform/crash/CrashDumpWriter.h"

#include "platform/crash/SysCalls.h"

#include <cstring>
#include <ctime>

namespace velorin::crash
{
namespace
{
    constexpr uint32_t formatVersion = 1;
    constexpr uint32_t headerSize = 64;
    constexpr uint32_t sectionHeadSize = 16;
    // Goes into the header, so it has to match the number of Section blocks in writeCrashDump.
    constexpr uint32_t numSections = 4;

    // Little-endian stores into a byte buffer (the machine is x86-64; written out byte by byte
    // so the format does not depend on it).
    void put32 (unsigned char* at, uint32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            at[i] = (unsigned char) (value >> (8 * i));
    }

    void put64 (unsigned char* at, uint64_t value) noexcept
    {
        for (int i = 0; i < 8; ++i)
            at[i] = (unsigned char) (value >> (8 * i));
    }

    /** A section written as head + payload; its size is patched in when it ends. */
    class Section
    {
    public:
        // Starts at the end of the file, behind the previous section's payload, and keeps that
        // offset for finish. Bytes 4 to 15 of the head are zero for now, so an unfinished section
        // shows a payload size of 0.
        Section (int fileDescriptor, const char* tag) noexcept : fd (fileDescriptor)
        {
            headOffset = sys::seekToEnd (fd);
            unsigned char head[sectionHeadSize] {};
            std::memcpy (head, tag, 4);
            ok = headOffset >= 0 && sys::writeAll (fd, head, sizeof (head));
        }

        bool write (const void* data, size_t count) noexcept
        {
            // After one failure ok stays false, so later writes do nothing and are not counted.
            ok = ok && sys::writeAll (fd, data, count);

            if (ok)
                payloadSize += count;

            return ok;
        }

        /** Writes what it can of memory that may stop being readable part-way. */
        void writeMemory (const void* data, size_t count) noexcept
        {
            auto* bytes = static_cast<const char*> (data);

            while (ok && count > 0)
            {
                // A short write moves the window on: 4096 of 10000 bytes written leaves 5904 to
                // try. Stopping early does not clear ok, so finish still records the bytes that
                // did arrive.
                const auto written = sys::writeSome (fd, bytes, count);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                    break; // EFAULT: the rest is not mapped

                payloadSize += (uint64_t) written;
                bytes += written;
                count -= (size_t) written;
            }
        }

        // Patches the size at offset 8 of the head. No destructor does this, so a section needs
        // the call after its last write.
        bool finish() noexcept
        {
            unsigned char size[8];
            put64 (size, payloadSize);
            return ok && sys::writeAt (fd, size, sizeof (size), headOffset + 8) == (long) sizeof (size);
        }

    private:
        int fd;
        int64_t headOffset = 0;
        uint64_t payloadSize = 0;
        bool ok = false;
    };

    struct Region
    {
        uint64_t start = 0, end = 0;
    };

    // Leaves p on the first character that is not a lowercase hex digit: "7f10-7f30" gives 0x7f10
    // with p at the dash. Without a digit the result is 0 and p does not move.
    uint64_t parseHex (const char*& p, const char* end) noexcept
    {
        uint64_t value = 0;

        for (; p < end; ++p)
        {
            const char c = *p;
            int digit;

            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                break;

            value = (value << 4) | (uint64_t) digit;
        }

        return value;
    }

    /** Watches the lines of /proc/self/maps go by for the readable region holding the stack
        pointer, or the lowest one just above it (a thread that overflowed its stack has its
        pointer below the mapping). */
    class StackRegionFinder
    {
    public:
        explicit StackRegionFinder (uint64_t sp) noexcept : stackPointer (sp) {}

        // Keeps a partial line between calls, because a chunk of the maps file can end in the
        // middle of one. Characters beyond the line buffer are dropped until the newline.
        void feed (const char* data, size_t count) noexcept
        {
            for (size_t i = 0; i < count; ++i)
            {
                if (data[i] == '\n')
                {
                    examineLine();
                    lineLength = 0;
                }
                else if (lineLength < sizeof (line))
                {
                    line[lineLength++] = data[i];
                }
            }
        }

        bool found (Region& region) const noexcept
        {
            // An end of 0 marks a region that was not seen. The mapping that holds the pointer
            // wins over a neighbour above it.
            if (containing.end != 0)
                region = containing;
            else if (above.end != 0)
                region = above;
            else
                return false;

            return true;
        }

    private:
        void examineLine() noexcept
        {
            const char* p = line;
            const char* end = line + lineLength;
            Region region;
            region.start = parseHex (p, end);

            if (p >= end || *p++ != '-')
                return;

            region.end = parseHex (p, end);

            // Both the space and the first permission letter must be there. A mapping without 'r'
            // cannot be copied from, so it is passed over.
            if (p + 1 >= end || *p++ != ' ' || *p != 'r')
                return;

            // The end is exclusive. For a mapping 0x7000-0x9000, a pointer of 0x8f00 is inside,
            // while 0x6ff0 lies 0x10 below the start, near enough to make the mapping a candidate
            // for above.
            if (region.start <= stackPointer && stackPointer < region.end)
                containing = region;
            else if (region.start > stackPointer && region.start - stackPointer <= dumpStackBytes
                     && (above.end == 0 || region.start < above.start))
                above = region;
        }

        uint64_t stackPointer;
        char line[128]; // the addresses and permissions are all a line needs here
        size_t lineLength = 0;
        Region containing, above;
    };
} // namespace

void appendRandomUuid (FixedText& text) noexcept
{
    unsigned char bytes[16] {};

    if (::syscall (SYS_getrandom, bytes, sizeof (bytes), 0) != (long) sizeof (bytes))
    {
        // No entropy source: the time and ids still make the name unique on this machine.
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        put64 (bytes, (uint64_t) now.tv_sec * 1000000000ull + (uint64_t) now.tv_nsec);
        put32 (bytes + 8, (uint32_t) sys::processId());
        put32 (bytes + 12, (uint32_t) sys::threadId());
    }

    // The top four bits of byte 6 and the top two of byte 8 are replaced: 0xab becomes 0x4b, 0xff
    // becomes 0xbf.
    bytes[6] = (unsigned char) ((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = (unsigned char) ((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant

    for (int i = 0; i < 16; ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append ('-');

        text.appendHex (bytes[i], 2);
    }
}

bool writeCrashDump (const char* folder, const CrashContext& context, const CrashSnapshot::Contents& snapshot,
                     const CrashTimeValues& crashValues, int64_t crashTimeMilliseconds, FixedText& dumpFile) noexcept
{
    dumpFile.clear();
    dumpFile.append (folder).append ('/');
    appendRandomUuid (dumpFile);
    dumpFile.append (".dmp");

    // A cut-off path would name some other file, so nothing is opened.
    if (dumpFile.hasOverflowed())
        return false;

    // O_EXCL makes the open fail if the name already exists, and 0600 keeps the dump to its owner,
    // since it holds raw stack memory.
    const auto fd = (int) sys::openFile (dumpFile.text(), O_WRONLY | O_CREAT | O_EXCL, 0600);

    if (fd < 0)
        return false;

    unsigned char header[headerSize] {};
    std::memcpy (header, "VELCRASH", 8);
    put32 (header + 8, formatVersion);
    put32 (header + 12, headerSize);
    put32 (header + 16, (uint32_t) context.signalNumber);
    put32 (header + 20, (uint32_t) context.signalCode);
    put64 (header + 24, context.faultAddress);
    put32 (header + 32, context.threadId);
    put32 (header + 36, (uint32_t) sys::processId());
    put64 (header + 40, (uint64_t) crashTimeMilliseconds);
    put32 (header + 48, numSections);
    bool ok = sys::writeAll (fd, header, sizeof (header));

    {
        Section registers (fd, "REGS");
        unsigned char head[8];
        put32 (head, 62); // EM_X86_64
        put32 (head + 4, (uint32_t) context.numRegisters);
        registers.write (head, sizeof (head));

        for (int i = 0; i < context.numRegisters; ++i)
        {
            unsigned char value[8];
            put64 (value, context.registers[i]);
            registers.write (value, sizeof (value));
        }

        // finish stands to the left of && so that it runs, and fills in the size, even when an
        // earlier part failed. The other sections do the same.
        ok = registers.finish() && ok;
    }

    StackRegionFinder stackRegion (context.stackPointer);

    {
        Section maps (fd, "MAPS");
        const auto mapsFd = (int) sys::openFile ("/proc/self/maps", O_RDONLY);

        // Without the maps file this section is empty but still counts as written. The finder then
        // has no region, and the stack section holds just the address.
        if (mapsFd >= 0)
        {
            char chunk[4096];

            for (;;)
            {
                const auto got = sys::readSome (mapsFd, chunk, sizeof (chunk));

                if (got < 0 && errno == EINTR)
                    continue;

                if (got <= 0)
                    break;

                stackRegion.feed (chunk, (size_t) got);
                maps.write (chunk, (size_t) got);
            }

            sys::closeFile (mapsFd);
        }

        ok = maps.finish() && ok;
    }

    {
        Section stack (fd, "STAK");
        Region region;
        uint64_t first = context.stackPointer, count = 0;

        if (stackRegion.found (region))
        {
            // For a region 0x7000-0x9000, a pointer of 0x8f00 copies 0x100 bytes from there; an
            // overflowed pointer of 0x6ff0 copies 0x2000 bytes from 0x7000.
            first = region.start > context.stackPointer ? region.start : context.stackPointer;
            count = region.end - first < dumpStackBytes ? region.end - first : dumpStackBytes;
        }

        unsigned char address[8];
        put64 (address, first);
        stack.write (address, sizeof (address));

        // Straight from the stack to the file: the kernel copies, so nothing here reads the
        // crashed thread's memory (a mapping that vanished meanwhile only shortens the copy).
        if (count > 0)
            stack.writeMemory (reinterpret_cast<const void*> (first), (size_t) count);

        ok = stack.finish() && ok;
    }

    {
        Section annotations (fd, "ANNO");
        // The + 1 takes the terminating NUL along as separator: key "os" with value "Linux" fills
        // 3 + 6 = 9 bytes.
        forEachAnnotation (snapshot, &crashValues, [&] (const char* key, const char* value) {
            annotations.write (key, textLength (key) + 1);
            annotations.write (value, textLength (value) + 1);
        });
        ok = annotations.finish() && ok;
    }

    sys::closeFile (fd);
    // False can also mean that a part is missing: the file then stays on disk and dumpFile still
    // names it.
    return ok;
}
} // namespace velorin::crash
