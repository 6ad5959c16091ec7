#pragma once

#include <juce_core/juce_core.h>

/**
    Keeps a second standalone player of the same user from starting: an exclusive, non-blocking
    flock on a file of the user's own runtime folder (XDG_RUNTIME_DIR; without one, a file named
    after the user id in the temporary folder). The framework's own lock is one file for every
    user of the machine, which would let another user's player stop ours.

    The lock goes with the object or the process, also when the process crashes. Message thread.
*/
class SingleInstanceLock
{
public:
    /** Tries to take the lock on the default file (see the class comment). */
    SingleInstanceLock();

    /** Tries to take the lock on the given file (made when missing). */
    explicit SingleInstanceLock (const juce::File& lockFile);

    ~SingleInstanceLock();

    /** True when this object holds the lock. */
    bool isHeld() const noexcept { return descriptor >= 0; }

    /** True when another process holds the lock. A file that cannot be opened (another user's
        file in a shared folder, a full disk) does not count: that must not keep the player from
        starting. */
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }

    /** The file the default constructor locks. */
    static juce::File getDefaultLockFile();

    SingleInstanceLock (const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator= (const SingleInstanceLock&) = delete;

private:
    int descriptor = -1;
    bool heldElsewhere = false;
};
