#include "app/standalone/SingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock() : SingleInstanceLock (getDefaultLockFile()) {}

SingleInstanceLock::SingleInstanceLock (const juce::File& lockFile)
{
    constexpr mode_t ownerOnly = 0600;
    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, ownerOnly);

    if (fd < 0)
        return;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        heldElsewhere = errno == EWOULDBLOCK;
        ::close (fd);
        return;
    }

    descriptor = fd;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing the only descriptor releases the lock
}

juce::File SingleInstanceLock::getDefaultLockFile()
{
    constexpr const char* lockName = "velorin-3-standalone.lock";

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
    {
        const auto path = juce::String::fromUTF8 (runtime);

        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path).getChildFile (lockName);
    }

    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (juce::String ("velorin-3-standalone-") + juce::String ((int) ::getuid()) + ".lock");
}
