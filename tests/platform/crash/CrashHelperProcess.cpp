// The program the crash tests run: it starts crash reporting on a folder, sets the annotations
// the standalone program sets and then does what its first argument says, mostly crashing on
// purpose.
//
//     velorin_crash_test_helper <mode> <crash folder> <reporter program>
//
// Crashes: null-write, abort, stack-overflow, worker-thread, pure-virtual, allocating-threads.
// Others: report-now (a report without a crash, then the table on standard output as
// "key<TAB>value" lines), arm-and-exit, debugger (a debugger claimed present), not-armed (for a
// start that must not arm). Standard output says "armed", "socket=0|1" as it goes.

#include "platform/crash/CrashReporting.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

// With external linkage and without devirtualisation (see CMakeLists.txt): the optimiser must not
// conclude that only the override can be called.
namespace crashhelper
{
struct CallsPureVirtualWhileConstructed;
void callHook (CallsPureVirtualWhileConstructed* object);

struct CallsPureVirtualWhileConstructed
{
    CallsPureVirtualWhileConstructed() { callHook (this); }
    virtual ~CallsPureVirtualWhileConstructed() = default;
    virtual void hook() = 0;
};

struct Constructed : CallsPureVirtualWhileConstructed
{
    void hook() override {}
};

void callHook (CallsPureVirtualWhileConstructed* object)
{
    // Hidden from the optimiser, so the call goes through the table of the class under
    // construction, whose entry is the pure-virtual trap.
    asm volatile ("" : "+r"(object));
    object->hook();
}

} // namespace crashhelper

namespace
{
__attribute__ ((noinline, no_sanitize ("undefined"))) void writeThroughNull()
{
    // Both volatile: the compiler may neither know the address nor drop the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__ ((noinline)) int overflowStack (volatile char* previous, int depth)
{
    volatile char frame[4096];
    frame[0] = (char) depth;
    frame[sizeof (frame) - 1] = previous != nullptr ? previous[0] : 0;

    if (depth < 0) // never: depth only grows
        return 0;

    return overflowStack (frame, depth + 1) + frame[100];
}

std::atomic<bool> keepAllocating { true };

void allocateWithoutPause (int seed)
{
    std::vector<char*> held (64, nullptr);
    unsigned state = (unsigned) seed * 2654435761u + 1;

    while (keepAllocating.load (std::memory_order_relaxed))
    {
        state = state * 1664525u + 1013904223u;
        auto& slot = held[(state >> 8) % held.size()];
        delete[] slot;
        slot = new char[16 + (state >> 16) % 8192];
        slot[0] = (char) state;
    }
}

juce::File socketFile()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    const auto folder = runtime != nullptr ? juce::File (runtime) : juce::File::getSpecialLocation (juce::File::tempDirectory);
    return folder.getChildFile ("quelmar-crash-reporter-" + juce::String (::getpid()));
}

void say (const char* line)
{
    std::printf ("%s\n", line);
    std::fflush (stdout);
}

bool waitUntilArmed()
{
    for (int i = 0; i < 2000 && ! isCrashReportingArmed(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    return isCrashReportingArmed();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;

    const juce::String mode (argv[1]);
    setCrashReporterProgram (juce::File (juce::String (argv[3])));

    if (mode == "debugger")
        setCrashDebuggerCheck ([] { return true; });

    initCrashReporting (juce::File (juce::String (argv[2])));

    // What the standalone program's start-up sets, a replaced key and texts that need quoting.
    setCrashAnnotation ("prodId", "{6F1B3C52-8E0D-4B7A-9C21-3D5E7F90A1B4}");
    setCrashAnnotation ("prod", "Velorin");
    setCrashAnnotation ("ver", "3.7.0+e43906e");
    setCrashAnnotation ("prodSvnRevision", "e43906e");
    setAudioDeviceAnnotations (nullptr);
    setCrashAnnotation ("note", "say \"hello\" twice");
    setCrashAnnotation ("empty", "");
    setCrashAnnotation ("unicode", juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f" "e"));
    setCrashAnnotation ("prod", "VelorinPlayer");

    if (mode == "debugger" || mode == "not-armed")
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        say (isCrashReportingArmed() ? "armed" : "not armed");
        say (socketFile().exists() ? "socket=1" : "socket=0");
        return 0;
    }

    if (! waitUntilArmed())
        return 3;

    say ("armed");
    say (socketFile().exists() ? "socket=1" : "socket=0");

    if (mode == "arm-and-exit")
        return 0;

    if (mode == "report-now")
    {
        addCrashTimeAnnotations();
        const auto table = crashAnnotations.getAll();

        for (int i = 0; i < table.size(); ++i)
            std::printf ("%s\t%s\n", table.getAllKeys()[i].toRawUTF8(), table.getAllValues()[i].toRawUTF8());

        return 0;
    }

    if (mode == "null-write")
        writeThroughNull();
    else if (mode == "abort")
        std::abort();
    else if (mode == "stack-overflow")
        return overflowStack (nullptr, argc);
    else if (mode == "worker-thread")
        std::thread (writeThroughNull).join();
    else if (mode == "pure-virtual")
        delete new crashhelper::Constructed();
    else if (mode == "allocating-threads")
    {
        std::vector<std::thread> threads;

        for (int i = 0; i < 4; ++i)
            threads.emplace_back (allocateWithoutPause, i);

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        writeThroughNull();

        keepAllocating = false;

        for (auto& thread : threads)
            thread.join();
    }

    return 4; // the crash did not end the process
}
