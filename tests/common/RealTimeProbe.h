#pragma once

namespace velorin::test
{
/**
    Counts the heap allocations (malloc, calloc, realloc, aligned allocations and with them every
    operator new), the blocks given back (free, and with it every operator delete) and the mutex acquisitions (pthread_mutex_lock and trylock, which
    juce::CriticalSection and std::mutex use) made on the calling thread while it exists.

    The counting comes from interposers in the test binary; in sanitizer builds they are left out
    (the sanitizers interpose the same functions) and isAvailable answers false.
*/
class RealTimeProbe
{
public:
    RealTimeProbe();
    ~RealTimeProbe();

    int getAllocations() const;
    int getFrees() const;
    int getLocks() const;

    static bool isAvailable();

    RealTimeProbe (const RealTimeProbe&) = delete;
    RealTimeProbe& operator= (const RealTimeProbe&) = delete;

private:
    int allocationsBefore, freesBefore, locksBefore;
};
} // namespace velorin::test
