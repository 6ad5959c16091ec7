/*
 * Replaces the process's allocation and pthread mutex functions with versions that bump
 * thread-local counters and then forward to the real ones. The counters move only while at least
 * one probe exists on the calling thread. A probe keeps the counter values from its construction
 * and reports differences, so nested probes each measure their own span. In sanitizer builds the
 * replacements are compiled out, so the counters stay at zero.
 */
#include "tests/common/RealTimeProbe.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_MEMORY__)
#define VELORIN_REAL_TIME_PROBE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELORIN_REAL_TIME_PROBE 0
#endif
#endif

#ifndef VELORIN_REAL_TIME_PROBE
#define VELORIN_REAL_TIME_PROBE 1
#endif

namespace
{
// Plain thread-locals of the executable live in static TLS: reading them allocates nothing, so the
// allocator itself may touch them.
thread_local int probesOnThread = 0;
// These totals are never reset; only differences mean anything. A probe that started at 5 and now
// sees 7 reports 2.
thread_local int allocationsOnThread = 0;
thread_local int locksOnThread = 0;
thread_local int freesOnThread = 0;

inline void countAllocation() noexcept
{
    if (probesOnThread > 0)
        ++allocationsOnThread;
}

inline void countFree() noexcept
{
    if (probesOnThread > 0)
        ++freesOnThread;
}

inline void countLock() noexcept
{
    if (probesOnThread > 0)
        ++locksOnThread;
}
} // namespace

#if VELORIN_REAL_TIME_PROBE
// glibc's own entry points behind the public allocation functions.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void free (void* block)
{
    // Freeing null is a legal no-op that gives no block back, so it is not counted.
    if (block != nullptr)
        countFree();

    __libc_free (block);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* block, std::size_t size)
{
    // Counts as one allocation whether the block grows, shrinks or moves; the old block's release
    // does not show up as a free.
    countAllocation();
    return __libc_realloc (block, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    constexpr int invalidArgument = 22; // EINVAL
    constexpr int outOfMemory = 12;     // ENOMEM

    // The alignment must be a power of two no smaller than a pointer. A power of two has a single
    // bit set, so 32 & 31 is 0 while 24 & 23 is 16. A refused call is not counted.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return invalidArgument;

    countAllocation();
    auto* block = __libc_memalign (alignment, size);

    // Errors come back as the return value, and the caller's pointer is left unwritten.
    if (block == nullptr)
        return outOfMemory;

    *result = block;
    return 0;
}

namespace
{
template <typename Function>
Function findNext (Function& cache, const char* name) noexcept
{
    // RTLD_NEXT finds the definition after this binary's own; calling the function by name would
    // recurse into the replacement. The address is looked up once and then kept.
    if (cache == nullptr)
        cache = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));

    return cache;
}

int (*nextLock) (pthread_mutex_t*) = nullptr;
int (*nextTryLock) (pthread_mutex_t*) = nullptr;
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    countLock();
    return findNext (nextLock, "pthread_mutex_lock") (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    // Counts the attempt, whether or not the mutex is obtained.
    countLock();
    return findNext (nextTryLock, "pthread_mutex_trylock") (mutex);
}
#endif

namespace velorin::test
{
// Construct, read and destroy a probe on the same thread: on another one the differences would mix
// two threads' counters.
RealTimeProbe::RealTimeProbe()
    : allocationsBefore (allocationsOnThread), freesBefore (freesOnThread), locksBefore (locksOnThread)
{
    ++probesOnThread;
}

RealTimeProbe::~RealTimeProbe()
{
    --probesOnThread;
}

int RealTimeProbe::getAllocations() const
{
    return allocationsOnThread - allocationsBefore;
}

int RealTimeProbe::getFrees() const
{
    return freesOnThread - freesBefore;
}

int RealTimeProbe::getLocks() const
{
    return locksOnThread - locksBefore;
}

bool RealTimeProbe::isAvailable()
{
    return VELORIN_REAL_TIME_PROBE != 0;
}
} // namespace velorin::test
