#pragma once

#include "platform/crash/CrashGenerationServer.h"

#include <csignal>

namespace velorin::crash
{
/**
    The in-process exception handler: catches SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP
    and SIGSYS on an alternate stack, and routes std::terminate (uncaught exceptions, pure
    virtual calls) into abort, so that those arrive as SIGABRT.

    The signal handler records the crash (signal, code, fault address, thread, registers, stack
    pointer), wakes the crash-generation server through its connection and waits for the answer;
    only when the server cannot be reached (it is the crashed thread, or its connection is gone)
    does it write the report itself, through the same callback. Then it restores the default
    action and raises the signal again, so the process ends by its own signal. A second thread
    that crashes meanwhile waits for that end; a crash inside the handler ends the process at
    once. The handler allocates nothing and takes no lock.

    One per process, installed once and never removed.
*/
class ExceptionHandler
{
public:
    ExceptionHandler (CrashGenerationServer& server, CrashGenerationServer::CrashCallback writeReportInProcess);

    /** Connects to the server and installs the signal actions and the terminate handler; false
        when the connection fails (nothing is installed then). */
    bool install();

    /** Gives the calling thread an alternate signal stack, so that a stack overflow on it can be
        reported; once per thread, the stack is kept until exit. */
    static void installAlternateStackForThisThread();

private:
    CrashGenerationServer& server;
    CrashGenerationServer::CrashCallback writeReportInProcess;
    int clientFd = -1;

    static void handleSignal (int signalNumber, siginfo_t* info, void* userContext);
    void reportCrash (const CrashContext& context) noexcept;
};
} // namespace velorin::crash
