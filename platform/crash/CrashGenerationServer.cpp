/*
 * Runs a single-threaded poll loop over a Unix socket that lets crashing code hand its report to a
 * healthy thread. The crashing side posts a pointer to the context, then sends one request byte;
 * the loop wakes, takes the pointer, runs the crash callback and sends one answer byte. Quiet
 * periods are used for the idle callback. Because one thread does all this in turn, two crash
 * callbacks do not overlap here.
 */
#include "platform/crash/CrashGenerationServer.h"

#include "platform/crash/SysCalls.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace velorin::crash
{
namespace
{
    constexpr int maxClients = 8;
    constexpr int idleIntervalMs = 60000;

    bool makeAddress (const char* path, sockaddr_un& address) noexcept
    {
        address = {};
        address.sun_family = AF_UNIX;
        const auto length = textLength (path);

        // The terminating NUL must fit as well, so a path as long as sun_path is already refused.
        if (length == 0 || length >= sizeof (address.sun_path))
            return false;

        for (size_t i = 0; i <= length; ++i)
            address.sun_path[i] = path[i];

        return true;
    }
} // namespace

CrashGenerationServer::CrashGenerationServer (const char* path, CrashCallback crashCallback, IdleCallback idleCallback)
    : onCrash (crashCallback), onIdle (idleCallback)
{
    socketPath.append (path);
}

bool CrashGenerationServer::start()
{
    sockaddr_un address;

    if (socketPath.hasOverflowed() || ! makeAddress (socketPath.text(), address))
        return false;

    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (listenFd < 0)
        return false;

    // A socket file left by an earlier process with the same id, or anything else of that
    // name: unlink removes a link itself, never what it points to.
    ::unlink (socketPath.text());

    // Created owner-only from the start, not changed afterwards.
    const auto oldMask = ::umask (0177);
    // Mask 0177 leaves at most mode 0600 on the socket file. The mask belongs to the whole
    // process, so it is put back before the result is even looked at.
    const auto bound = ::bind (listenFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
    ::umask (oldMask);

    if (bound != 0 || ::listen (listenFd, maxClients) != 0)
    {
        ::close (listenFd);
        listenFd = -1;
        return false;
    }

    // The socket already listens, so clients can connect before the thread first polls. run has no
    // way out, hence the detach, and the object must live as long as the process.
    thread = std::thread ([this] { run(); });
    thread.detach();
    return true;
}

int CrashGenerationServer::connectClient()
{
    sockaddr_un address;

    if (! makeAddress (socketPath.text(), address))
        return -1;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

void CrashGenerationServer::postCrash (const CrashContext* context) noexcept
{
    // The release store pairs with the acquire in serveCrash, so the server sees the context's
    // fields as filled in. The context must stay valid until the answer byte arrives.
    postedCrash.store (context, std::memory_order_release);
}

bool CrashGenerationServer::isServerThread() const noexcept
{
    return serverThreadId.load (std::memory_order_acquire) == sys::threadId();
}

void CrashGenerationServer::removeSocketFile() noexcept { sys::unlinkFile (socketPath.text()); }

void CrashGenerationServer::run()
{
    serverThreadId.store (sys::threadId(), std::memory_order_release);

    // Slot 0 is the listening socket; clients fill slots 1 to numClients without gaps, since poll
    // is given just that many entries.
    pollfd fds[1 + maxClients] {};
    int numClients = 0;
    fds[0].fd = listenFd;
    fds[0].events = POLLIN;

    for (;;)
    {
        const auto ready = ::syscall (SYS_poll, fds, (unsigned long) (1 + numClients), idleIntervalMs);

        if (ready == 0)
        {
            if (onIdle != nullptr)
                onIdle();

            continue;
        }

        if (ready < 0)
            continue; // EINTR

        for (int i = 1; i <= numClients; ++i)
        {
            if (fds[i].revents == 0)
                continue;

            char request = 0;
            const auto got = sys::readSome (fds[i].fd, &request, 1);

            if (got == 1 && request == crashRequest)
            {
                serveCrash (fds[i].fd);
            }
            else if (got == 0 || (got < 0 && errno != EINTR))
            {
                sys::closeFile (fds[i].fd);
                // The last client fills the gap, and stepping i back gets its own pending event
                // looked at in this pass: when client 1 of 3 closes, slot 3 moves to slot 1 and is
                // checked next.
                fds[i] = fds[numClients];
                fds[numClients--] = {};
                --i;
            }
        }

        // New clients come after the loop above, so waiting crash requests are served first.
        if ((fds[0].revents & POLLIN) != 0)
        {
            const auto fd = (int) ::syscall (SYS_accept4, listenFd, nullptr, nullptr, SOCK_CLOEXEC);

            if (fd >= 0)
            {
                ucred peer {};
                socklen_t peerSize = sizeof (peer);
                // If the credentials cannot be read, the connection counts as foreign and is
                // closed.
                const bool ours = ::syscall (SYS_getsockopt, fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0
                                  && peer.pid == (pid_t) sys::processId();

                if (ours && numClients < maxClients)
                {
                    ++numClients;
                    fds[numClients].fd = fd;
                    fds[numClients].events = POLLIN;
                }
                else
                {
                    sys::closeFile (fd);
                }
            }
        }
    }
}

void CrashGenerationServer::serveCrash (int clientFd) noexcept
{
    // Taking the pointer out with exchange means a posted crash is written once, even if a second
    // request follows. Such a request still gets its answer, so its sender is not left waiting.
    if (const auto* context = postedCrash.exchange (nullptr, std::memory_order_acquire))
    {
        onCrash (*context);
        removeSocketFile();
    }

    sys::writeAll (clientFd, &crashWritten, 1);
}
} // namespace velorin::crash
