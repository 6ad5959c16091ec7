#pragma once

#include "platform/crash/CrashDumpWriter.h"

#include <atomic>
#include <thread>

namespace velorin::crash
{
/**
    The crash-generation server: a thread of its own that listens on a Unix-domain socket and,
    when the exception handler of this process reports a crash through it, writes the report
    (through the callback) and answers when it is done.

    Only this process may talk to it: a connection from any other process (checked by the
    kernel's peer credentials) is closed at once, and the socket file is readable and writable
    by its owner alone. The crash itself travels as a pointer in memory; the socket only wakes
    the server and carries its answer.

    start and connectClient run at arming time; postCrash and the server's crash path use
    direct system calls only and are safe after a crash signal. Never destroyed before exit.
*/
class CrashGenerationServer
{
public:
    using CrashCallback = void (*) (const CrashContext&) noexcept;
    using IdleCallback = void (*)();

    /** The request byte a client writes and the answer byte the server returns. */
    static constexpr char crashRequest = 'C';
    static constexpr char crashWritten = 'D';

    /** onCrash runs on the server's thread for every crash; onIdle runs there about once a
        minute while no crash comes (off the crash path). */
    CrashGenerationServer (const char* socketPath, CrashCallback onCrash, IdleCallback onIdle);

    /** Binds and listens (a stale socket file of that name is removed first) and starts the
        thread; false when the socket cannot be made. */
    bool start();

    /** Connects a new client of this process; its descriptor, or -1. */
    int connectClient();

    /** Hands the crash to the server before a client's request byte; signal-safe. */
    void postCrash (const CrashContext* context) noexcept;

    /** True on the server's own thread; signal-safe. */
    bool isServerThread() const noexcept;

    const char* getSocketPath() const noexcept { return socketPath.text(); }

    /** Removes the socket file (at exit and after a crash); signal-safe. */
    void removeSocketFile() noexcept;

private:
    void run();
    void serveCrash (int clientFd) noexcept;

    FixedTextBuffer<108> socketPath; // the size of sockaddr_un's path
    CrashCallback onCrash;
    IdleCallback onIdle;
    int listenFd = -1;
    std::atomic<long> serverThreadId { 0 };
    std::atomic<const CrashContext*> postedCrash { nullptr };
    std::thread thread;
};
} // namespace velorin::crash
