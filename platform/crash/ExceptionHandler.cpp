#include "platform/crash/ExceptionHandler.h"

#include "platform/crash/SysCalls.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <poll.h>
#include <sys/mman.h>
#include <ucontext.h>

namespace velorin::crash
{
namespace
{
    constexpr int handledSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS };
    constexpr size_t alternateStackBytes = 256 * 1024; // the handler runs instrumented in sanitizer builds
    constexpr int serverAnswerTimeoutMs = 30000;        // a report takes milliseconds; never hang for ever

    std::atomic<ExceptionHandler*> installedHandler { nullptr };
    std::atomic<long> crashingThread { 0 };
    std::terminate_handler previousTerminateHandler = nullptr;
    CrashContext crashContext;

    // The kernel's own sigaction layout, for setting the default action without the C library
    // (whose wrapper the sanitizers intercept).
    struct KernelSigaction
    {
        void* handler;
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    };

    [[noreturn]] void terminateThroughAbort()
    {
        // The previous handler (the library's verbose one) says what was thrown, then aborts.
        if (previousTerminateHandler != nullptr)
            previousTerminateHandler();

        std::abort();
    }

    void restoreDefaultAndRaiseAgain (int signalNumber) noexcept
    {
        KernelSigaction action {};
        action.handler = reinterpret_cast<void*> (SIG_DFL);
        ::syscall (SYS_rt_sigaction, signalNumber, &action, nullptr, sizeof (action.mask));

        // Blocked while the handler runs, so it is delivered, with the default action, as the
        // handler returns (a fault would also repeat, but a trap or a raised signal would not).
        ::syscall (SYS_tgkill, sys::processId(), sys::threadId(), signalNumber);
    }

    void sleepBriefly() noexcept
    {
        timespec pause { 0, 50 * 1000 * 1000 };
        ::syscall (SYS_nanosleep, &pause, nullptr);
    }

    void recordContext (CrashContext& context, int signalNumber, const siginfo_t* info, const void* userContext) noexcept
    {
        context.signalNumber = signalNumber;
        context.signalCode = info != nullptr ? info->si_code : 0;
        context.faultAddress = info != nullptr ? (uint64_t) (uintptr_t) info->si_addr : 0;
        context.threadId = (uint32_t) sys::threadId();
        context.numRegisters = 0;
        context.stackPointer = 0;

       #if defined(__x86_64__)
        if (userContext != nullptr)
        {
            const auto& registers = static_cast<const ucontext_t*> (userContext)->uc_mcontext.gregs;
            static_assert (NGREG <= CrashContext::maxRegisters);

            for (int i = 0; i < NGREG; ++i)
                context.registers[i] = (uint64_t) registers[i];

            context.numRegisters = NGREG;
            context.stackPointer = (uint64_t) registers[REG_RSP];
        }
       #else
        (void) userContext;
       #endif
    }
} // namespace

ExceptionHandler::ExceptionHandler (CrashGenerationServer& crashServer,
                                    CrashGenerationServer::CrashCallback writeReport)
    : server (crashServer), writeReportInProcess (writeReport)
{
}

bool ExceptionHandler::install()
{
    clientFd = server.connectClient();

    if (clientFd < 0)
        return false;

    installedHandler.store (this);

    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    // Every handled signal stays blocked while one of them is handled.
    for (auto signalNumber : handledSignals)
        sigaddset (&action.sa_mask, signalNumber);

    for (auto signalNumber : handledSignals)
        ::sigaction (signalNumber, &action, nullptr);

    previousTerminateHandler = std::set_terminate (terminateThroughAbort);
    return true;
}

void ExceptionHandler::installAlternateStackForThisThread()
{
    stack_t current {};

    if (::sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0
        && current.ss_size >= alternateStackBytes)
        return;

    // A guard page below the stack, so that overrunning it faults instead of writing on.
    const auto pageSize = (size_t) ::sysconf (_SC_PAGESIZE);
    auto* memory = static_cast<char*> (::mmap (nullptr, alternateStackBytes + pageSize, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

    if (memory == MAP_FAILED)
        return;

    ::mprotect (memory, pageSize, PROT_NONE);

    stack_t stack {};
    stack.ss_sp = memory + pageSize;
    stack.ss_size = alternateStackBytes;
    ::sigaltstack (&stack, nullptr);
}

void ExceptionHandler::handleSignal (int signalNumber, siginfo_t* info, void* userContext)
{
    const int savedErrno = errno;
    const long self = sys::threadId();
    long expected = 0;

    if (! crashingThread.compare_exchange_strong (expected, self))
    {
        // A crash inside the handler itself: end now, with the default action.
        if (expected == self)
        {
            restoreDefaultAndRaiseAgain (signalNumber);
            return;
        }

        // Another thread is reporting; the process ends when it is done.
        for (;;)
            sleepBriefly();
    }

    recordContext (crashContext, signalNumber, info, userContext);

    if (auto* handler = installedHandler.load())
        handler->reportCrash (crashContext);

    restoreDefaultAndRaiseAgain (signalNumber);
    errno = savedErrno;
}

void ExceptionHandler::reportCrash (const CrashContext& context) noexcept
{
    bool delivered = false;

    if (! server.isServerThread() && clientFd >= 0)
    {
        server.postCrash (&context);
        delivered = sys::writeAll (clientFd, &CrashGenerationServer::crashRequest, 1);

        if (delivered)
        {
            pollfd answer { clientFd, POLLIN, 0 };
            long ready;

            while ((ready = ::syscall (SYS_poll, &answer, 1ul, serverAnswerTimeoutMs)) < 0 && errno == EINTR)
            {
            }

            char reply = 0;

            if (ready > 0)
                sys::readSome (clientFd, &reply, 1);
        }
        else
        {
            server.postCrash (nullptr);
        }
    }

    // The server is this thread, or cannot be reached: write the report here, on the
    // alternate stack, with the same signal-safe code.
    if (! delivered)
    {
        writeReportInProcess (context);
        server.removeSocketFile();
    }
}
} // namespace velorin::crash
