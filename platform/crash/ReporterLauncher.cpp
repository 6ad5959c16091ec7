#include "platform/crash/ReporterLauncher.h"

#include "platform/crash/SysCalls.h"

#include <csignal>
#include <sys/wait.h>

extern char** environ;

namespace velorin::crash
{
bool ReporterArguments::build (const CrashSnapshot::Contents& snapshot, const CrashTimeValues* crashValues) noexcept
{
    size_t used = 0;
    numArguments = 0;
    bool complete = true;

    // Starts a new argument; the pieces appended go into it until the next one.
    const auto addArgument = [&] (auto&&... pieces) {
        const auto start = used;
        bool fits = numArguments < maxArguments;

        const auto appendPiece = [&] (const char* piece) {
            for (; fits && *piece != 0; ++piece)
            {
                if (used + 1 >= textCapacity)
                    fits = false;
                else
                    text[used++] = *piece;
            }
        };

        (appendPiece (pieces), ...);

        if (! fits)
        {
            used = start;
            complete = false;
            return;
        }

        text[used++] = 0;
        arguments[numArguments++] = text + start;
    };

    addArgument (snapshot.data + snapshot.reporterOffset);
    addArgument ("--dir=\"", snapshot.data + snapshot.folderOffset, "\"");

    forEachAnnotation (snapshot, crashValues, [&] (const char* key, const char* value) {
        addArgument ("--annotation=", key, "=\"", value, "\"");
    });

    arguments[numArguments] = nullptr;
    return complete;
}

// The sanitizers' runtimes are not in a usable state in a process made by a raw clone from a
// multi-threaded one; the code that runs there is left uninstrumented.
#define VELORIN_UNINSTRUMENTED __attribute__ ((no_sanitize ("address", "thread", "undefined")))

namespace
{
    VELORIN_UNINSTRUMENTED long forkDirectly() noexcept
    {
        // clone as fork does it, without the C library's fork handlers: they take the
        // allocator's locks, which a crashed thread may hold.
        return ::syscall (SYS_clone, SIGCHLD, 0, 0, 0, 0);
    }

    [[noreturn]] VELORIN_UNINSTRUMENTED void becomeReporter (char* const* argv) noexcept
    {
        const auto devNull = (int) ::syscall (SYS_openat, AT_FDCWD, "/dev/null", O_RDWR, 0);

        if (devNull >= 0)
        {
            for (int stream = 0; stream <= 2; ++stream)
                if (devNull != stream)
                    ::syscall (SYS_dup3, devNull, stream, 0);

            if (devNull > 2)
                ::syscall (SYS_close, devNull);
        }

       #ifdef SYS_close_range
        ::syscall (SYS_close_range, 3, ~0u, 0);
       #endif

        // The crash signal is blocked when this runs from the signal handler; the reporter
        // starts with nothing blocked.
        sigset_t nothing;
        sigemptyset (&nothing);
        ::syscall (SYS_rt_sigprocmask, SIG_SETMASK, &nothing, nullptr, _NSIG / 8);

        ::syscall (SYS_execve, argv[0], argv, environ);
        sys::exitProcess (127);
    }
} // namespace

VELORIN_UNINSTRUMENTED bool startReporterDetached (const ReporterArguments& arguments) noexcept
{
    if (arguments.size() == 0)
        return false;

    const auto middle = forkDirectly();

    if (middle < 0)
        return false;

    if (middle == 0)
    {
        // The middle process ends at once, so the reporter is adopted by init (or the
        // nearest subreaper) and this process never has to collect it.
        if (forkDirectly() == 0)
            becomeReporter (arguments.get());

        sys::exitProcess (0);
    }

    int status = 0;

    while (::syscall (SYS_wait4, middle, &status, 0, nullptr) < 0 && errno == EINTR)
    {
    }

    return true;
}
} // namespace velorin::crash
