/*
 * Samples uptime, memory and processor use from the kernel and formats them as short texts for the
 * crash report. CPU percentages are differences between two samples, so one has to be taken at
 * start-up for the first measurement to compare with, and each measurement leaves its own sample
 * as the next baseline. The offset for local time is looked up beforehand and only read while
 * measuring.
 */
#include "platform/crash/CrashFigures.h"

#include "platform/crash/SysCalls.h"

#include <ctime>
#include <sys/resource.h>

namespace velorin::crash
{
const char* const crashTimeKeys[numCrashTimeKeys] = { "processUptime", "crashTime",   "totalVirtualMem",
                                                      "virtualMemUsed", "virtualMemUsedByMe", "totalPhysMem",
                                                      "physMemUsed",   "physMemUsedByMe", "cpuUsed",
                                                      "cpuUsedByMe" };

namespace
{
    // Indexes CrashTimeValues::values, so the order must match crashTimeKeys above; a name moved
    // in one list alone would label the wrong figure.
    enum CrashTimeKey
    {
        processUptime,
        crashTime,
        totalVirtualMem,
        virtualMemUsed,
        virtualMemUsedByMe,
        totalPhysMem,
        physMemUsed,
        physMemUsedByMe,
        cpuUsed,
        cpuUsedByMe
    };

    constexpr size_t procFileCapacity = 8192; // /proc/meminfo and /proc/self/status are ~1.5 KB

    int64_t clockMicroseconds (clockid_t clock) noexcept
    {
        timespec now {};
        ::clock_gettime (clock, &now);
        return (int64_t) now.tv_sec * 1000000 + now.tv_nsec / 1000;
    }

    // Fields of the "cpu" line of /proc/stat: user nice system idle iowait irq softirq steal
    // (guest time is already counted in user time).
    void readMachineTicks (CpuSample& sample) noexcept
    {
        char text[1024];
        readSmallFile ("/proc/stat", text, sizeof (text));

        // The space tells the machine-wide line from "cpu0" and its like. On anything else the
        // sample's tick counts stay as they were.
        if (text[0] != 'c' || text[1] != 'p' || text[2] != 'u' || text[3] != ' ')
            return;

        uint64_t fields[8] {};
        const char* p = text + 3;

        // At the end of the line neither inner loop moves p, so fields that are not there stay 0.
        for (auto& field : fields)
        {
            while (*p == ' ')
                ++p;

            for (; *p >= '0' && *p <= '9'; ++p)
                field = field * 10 + (uint64_t) (*p - '0');
        }

        uint64_t total = 0;

        for (auto field : fields)
            total += field;

        // Waiting for I/O counts as idle: "100 0 50 800 50 0 0 0" has a total of 1000, 850 of it
        // idle and 150 busy.
        const auto idle = fields[3] + fields[4];
        sample.machineTotalTicks = total;
        sample.machineBusyTicks = total - idle;
    }

    void appendMegabytes (FixedText& text, uint64_t kilobytes) noexcept
    {
        // Bytes shifted right by 20 bits: kilobytes shifted right by 10.
        text.appendUnsigned (kilobytes >> 10).append (" MB");
    }
} // namespace

void takeCpuSample (CpuSample& sample) noexcept
{
    readMachineTicks (sample);
    sample.wallMicroseconds = clockMicroseconds (CLOCK_REALTIME);

    rusage usage {};

    if (::syscall (SYS_getrusage, RUSAGE_SELF, &usage) == 0)
    {
        sample.userMicroseconds = (int64_t) usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec;
        sample.kernelMicroseconds = (int64_t) usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec;
    }
}

uint32_t millisecondCounterNow() noexcept
{
    return (uint32_t) (clockMicroseconds (CLOCK_MONOTONIC) / 1000);
}

int currentUtcOffsetSeconds()
{
    const auto now = ::time (nullptr);
    tm local {};

    // If the conversion fails, an offset of 0 makes the report show UTC.
    if (::localtime_r (&now, &local) == nullptr)
        return 0;

    return (int) local.tm_gmtoff;
}

void measureCrashTimeValues (CrashFigureState& state, CrashTimeValues& values) noexcept
{
    // The appends below add to what is there, so the texts of an earlier measurement must go
    // first.
    for (auto& value : values.values)
        value.clear();

    // Unsigned subtraction stays right when the 32-bit counter wraps once between the readings:
    // from 4294967000 to 704 is 1000 ms, or "1 sec".
    const auto uptimeMs = millisecondCounterNow() - state.startMillisecondCounter;
    values.values[processUptime].appendUnsigned (uptimeMs / 1000).append (" sec");

    appendIsoLocalTime (values.values[crashTime], clockMicroseconds (CLOCK_REALTIME) / 1000,
                        state.utcOffsetSeconds.load (std::memory_order_relaxed));

    char text[procFileCapacity];
    uint64_t commitLimit = 0, committed = 0, memTotal = 0, memAvailable = 0;
    readSmallFile ("/proc/meminfo", text, sizeof (text));
    findNumberAfterKey (text, "CommitLimit", commitLimit);
    findNumberAfterKey (text, "Committed_AS", committed);
    findNumberAfterKey (text, "MemTotal", memTotal);
    findNumberAfterKey (text, "MemAvailable", memAvailable);

    uint64_t rssAnon = 0, swapped = 0, residentSet = 0;
    // Overwrites the same buffer, so the meminfo figures have to be extracted before this read.
    readSmallFile ("/proc/self/status", text, sizeof (text));
    findNumberAfterKey (text, "RssAnon", rssAnon);
    findNumberAfterKey (text, "VmSwap", swapped);
    findNumberAfterKey (text, "VmRSS", residentSet);

    appendMegabytes (values.values[totalVirtualMem], commitLimit);
    appendMegabytes (values.values[virtualMemUsed], committed);
    appendMegabytes (values.values[virtualMemUsedByMe], rssAnon + swapped);
    appendMegabytes (values.values[totalPhysMem], memTotal);
    // The test keeps the unsigned subtraction from wrapping. 16000000 kB in total with 6000000
    // available leaves 10000000 kB, shown as 9765 MB.
    appendMegabytes (values.values[physMemUsed], memTotal > memAvailable ? memTotal - memAvailable : 0);
    appendMegabytes (values.values[physMemUsedByMe], residentSet);

    CpuSample now;
    takeCpuSample (now);
    // A reference, not a copy: the differences must be taken before state.previous is replaced at
    // the end.
    const auto& before = state.previous;

    const auto totalTicks = (double) (now.machineTotalTicks - before.machineTotalTicks);
    const auto busyTicks = (double) (now.machineBusyTicks - before.machineBusyTicks);
    values.values[cpuUsed].appendDouble (totalTicks > 0 ? busyTicks / totalTicks * 100.0 : 0.0).append (" %");

    const auto wall = (double) (now.wallMicroseconds - before.wallMicroseconds);
    const auto mine = (double) ((now.userMicroseconds - before.userMicroseconds)
                                + (now.kernelMicroseconds - before.kernelMicroseconds));
    // Dividing by the processor count makes 100 mean that all processors are busy: 2 s of CPU time
    // within 4 s on 8 processors is 6.25. If the wall clock was set back behind the earlier
    // sample, the share is 0.
    const auto share = wall > 0 ? mine / wall / (double) state.numProcessors * 100.0 : 0.0;
    values.values[cpuUsedByMe].appendDouble (share).append (" %");

    state.previous = now;
}
} // namespace velorin::crash
