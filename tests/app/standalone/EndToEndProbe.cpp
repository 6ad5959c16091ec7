// Loaded into the player by the end-to-end script (LD_PRELOAD), so that the run can tell the
// player's own faults from the machine's: it times every JACK process callback the player
// registers and every stretch the message thread works between two waits of its event loop, in
// wall-clock time and in the thread's own CPU time (which a loaded machine does not stretch), and
// writes them to the file named by VELORIN_E2E_PROBE when the process ends, one line each:
//   callback <start, epoch seconds> <wall ms> <cpu ms>
//   message <start, epoch seconds> <wall ms> <cpu ms>
// The callback's timing allocates nothing and takes no lock; records past the capacity are dropped.

#include <jack/jack.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
struct Record
{
    double start;
    float wallMs, cpuMs;
};

template <int capacity>
struct Records
{
    Record entries[capacity];
    std::atomic<int> count { 0 };

    void add (const Record& record) noexcept
    {
        const int index = count.fetch_add (1, std::memory_order_relaxed);

        if (index < capacity)
            entries[index] = record;
    }
};

// Ten minutes of 128-frame callbacks at 48 kHz.
Records<250000> callbacks;
Records<250000> messageStretches;

double clockSeconds (clockid_t clock) noexcept
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct Registered
{
    JackProcessCallback callback = nullptr;
    void* argument = nullptr;
};

Registered registered[8];
std::atomic<int> numRegistered { 0 };

int timedCallback (jack_nframes_t frames, void* argument)
{
    auto& target = *static_cast<Registered*> (argument);
    const double start = clockSeconds (CLOCK_REALTIME), cpuStart = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
    const int result = target.callback (frames, target.argument);
    const double end = clockSeconds (CLOCK_REALTIME), cpuEnd = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
    callbacks.add ({ start, (float) ((end - start) * 1000.0), (float) ((cpuEnd - cpuStart) * 1000.0) });
    return result;
}

bool onMainThread() noexcept
{
    return (pid_t) syscall (SYS_gettid) == getpid();
}

// The main thread's last return from a wait of its event loop (0: none yet).
double lastWakeWall = 0.0, lastWakeCpu = 0.0;

void writeRecords()
{
    const char* path = std::getenv ("VELORIN_E2E_PROBE");

    if (path == nullptr || *path == 0)
        return;

    if (FILE* file = std::fopen (path, "w"))
    {
        const auto write = [file] (const char* kind, auto& records) {
            const int n = records.count.load() < (int) (sizeof (records.entries) / sizeof (Record))
                              ? records.count.load()
                              : (int) (sizeof (records.entries) / sizeof (Record));

            for (int i = 0; i < n; ++i)
                std::fprintf (file, "%s %.6f %.3f %.3f\n", kind, records.entries[i].start, (double) records.entries[i].wallMs,
                              (double) records.entries[i].cpuMs);
        };

        write ("callback", callbacks);
        write ("message", messageStretches);
        std::fclose (file);
    }
}

[[maybe_unused]] const int registeredAtExit = std::atexit (writeRecords);
} // namespace

extern "C" int jack_set_process_callback (jack_client_t* client, JackProcessCallback callback, void* argument)
{
    using Real = int (*) (jack_client_t*, JackProcessCallback, void*);
    static const auto real = reinterpret_cast<Real> (dlsym (RTLD_NEXT, "jack_set_process_callback"));
    const int index = numRegistered.fetch_add (1);

    if (real == nullptr)
        return -1;

    if (index >= (int) (sizeof (registered) / sizeof (Registered)))
        return real (client, callback, argument);

    registered[index] = { callback, argument };
    return real (client, timedCallback, &registered[index]);
}

// The framework's event loop waits in poll with a timeout (0 to look, 2000 to sleep); the X
// library waits for replies with none (-1), which is part of the work, not a wait of the loop.
extern "C" int poll (struct pollfd* fds, nfds_t count, int timeoutMs)
{
    using Real = int (*) (struct pollfd*, nfds_t, int);
    static const auto real = reinterpret_cast<Real> (dlsym (RTLD_NEXT, "poll"));
    const bool loopWait = timeoutMs >= 0 && onMainThread();

    if (loopWait && lastWakeWall > 0.0)
    {
        const double wall = clockSeconds (CLOCK_REALTIME), cpu = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
        const double wallMs = (wall - lastWakeWall) * 1000.0;

        if (wallMs >= 1.0)
            messageStretches.add ({ lastWakeWall, (float) wallMs, (float) ((cpu - lastWakeCpu) * 1000.0) });
    }

    const int result = real (fds, count, timeoutMs);

    if (loopWait)
    {
        lastWakeWall = clockSeconds (CLOCK_REALTIME);
        lastWakeCpu = clockSeconds (CLOCK_THREAD_CPUTIME_ID);
    }

    return result;
}
