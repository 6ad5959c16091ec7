#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

/**
    Direct system calls for the crash path.

    Everything that runs after a crash signal uses these instead of the C library's wrappers:
    they take no lock, allocate nothing, run no fork handlers and are not intercepted by the
    sanitizers (whose checks would read the crashed thread's poisoned stack or take their own
    locks). Each returns what syscall() returns: -1 with errno set on failure.
*/
namespace velorin::crash::sys
{
inline long openFile (const char* path, int flags, int mode = 0) noexcept
{
    return ::syscall (SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode);
}

inline long closeFile (int fd) noexcept { return ::syscall (SYS_close, fd); }

inline long readSome (int fd, void* buffer, size_t count) noexcept
{
    return ::syscall (SYS_read, fd, buffer, count);
}

inline long writeSome (int fd, const void* data, size_t count) noexcept
{
    return ::syscall (SYS_write, fd, data, count);
}

/** Writes all bytes unless an error stops it; true when everything was written. */
inline bool writeAll (int fd, const void* data, size_t count) noexcept
{
    auto* bytes = static_cast<const char*> (data);

    while (count > 0)
    {
        const auto written = writeSome (fd, bytes, count);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        bytes += written;
        count -= (size_t) written;
    }

    return true;
}

inline bool writeText (int fd, const char* text) noexcept
{
    size_t length = 0;

    while (text[length] != 0)
        ++length;

    return writeAll (fd, text, length);
}

inline long writeAt (int fd, const void* data, size_t count, int64_t offset) noexcept
{
    return ::syscall (SYS_pwrite64, fd, data, count, offset);
}

inline int64_t seekToEnd (int fd) noexcept { return ::syscall (SYS_lseek, fd, 0, SEEK_END); }

inline long unlinkFile (const char* path) noexcept { return ::syscall (SYS_unlinkat, AT_FDCWD, path, 0); }

inline long duplicateTo (int fd, int target) noexcept { return ::syscall (SYS_dup3, fd, target, 0); }

inline long threadId() noexcept { return ::syscall (SYS_gettid); }

inline long processId() noexcept { return ::syscall (SYS_getpid); }

[[noreturn]] inline void exitProcess (int status) noexcept
{
    for (;;)
        ::syscall (SYS_exit_group, status);
}
} // namespace velorin::crash::sys
