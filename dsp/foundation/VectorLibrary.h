#pragma once

#include <cstddef>
#include <cstdint>

namespace velorin::vectorkit { struct ProcessorQuery; }

/*
    The vector library: processor dispatch of the kernel table (KernelTable.h), the replaceable
    allocation hooks every DSP object and buffer is allocated through, and small queries.

    The first kvoxfInitialise runs during static initialisation; after it, kvoxfInitialise (-1)
    costs one comparison and may be called from any thread. Changing the level, replacing hooks or
    calling kvoxfDeinitialise while other threads run DSP code is not supported. Allocation goes
    through the hooks and is not for the audio thread.
*/

/** Installed kernel levels. Levels 1 and 2 are never installed; 8 to 11 denote spectrum layouts
    of kernel sets this dispatcher never installs. */
enum KvoxfLevel
{
    kvoxfLevelNone = -1,
    kvoxfLevelGeneric = 0,
    kvoxfLevelSse2 = 3,
    kvoxfLevelSse3 = 4,
    kvoxfLevelSse4 = 5,
    kvoxfLevelAvx = 6
};

using KvoxfAllocateHook = void* (*) (uint64_t bytes, int32_t alignment);
using KvoxfReallocateHook = void* (*) (void* block, uint64_t bytes, int32_t alignment);
using KvoxfFreeHook = void (*) (void* block);

/** Installs the fastest kernel set the processor supports, up to requestedLevel (-1 = no limit).
    Once initialised, a call with -1 or with a level at least the installed one changes nothing;
    a lower explicit level installs a lower set. Cannot fail. */
void kvoxfInitialise (int requestedLevel);

/** Returns to the uninitialised state (level -1); the table keeps its entries. */
void kvoxfDeinitialise();

/** The installed level (KvoxfLevel), -1 before initialisation. */
int kvoxfGetCpuLevel();

/** The library's version text. */
const char* kvoxfGetVersion();

/** The date the library was built, as "Mmm dd yyyy" with a space-padded day. */
const char* kvoxfGetBuildDate();

/** Allocates through the allocation hook and adds bytes to the allocated-bytes counter.
    Throws std::bad_alloc (counter unchanged) when the hook returns null. */
void* kvoxfAllocate (size_t bytes, int alignment);

/** Reallocates through the reallocation hook, keeping the contents up to the smaller size.
    Throws std::bad_alloc when the hook returns null (the block is then unchanged). The counter
    is not changed. */
void* kvoxfReallocate (void* block, size_t bytes, int alignment);

/** Passes the block to the free hook; the default hook accepts null. */
void kvoxfFree (void* block);

/** The sum of the sizes of all successful kvoxfAllocate calls; never decreases. Thread-safe. */
int64_t kvoxfGetAllocatedBytes();

/** Replace one hook. Memory must be freed by the free hook that matches its allocator. */
void kvoxfSetAllocateHook (KvoxfAllocateHook hook);
void kvoxfSetReallocateHook (KvoxfReallocateHook hook);
void kvoxfSetFreeHook (KvoxfFreeHook hook);

/** The default hooks: aligned allocation for any power-of-two alignment (null otherwise),
    aligned reallocation that keeps the contents, and the matching free (null accepted). */
void* kvoxfDefaultAllocate (uint64_t bytes, int32_t alignment);
void* kvoxfDefaultReallocate (void* block, uint64_t bytes, int32_t alignment);
void kvoxfDefaultFree (void* block);

/** Positions of bin k in the split spectrum layout: real part at k, imaginary part at
    k + halfSize. Never installed in the kernel table. */
int kvoxfSplitRealIndex (int bin, int halfSize);
int kvoxfSplitImagIndex (int bin, int halfSize);

/** Makes kvoxfInitialise ask this query instead of the processor; null restores the processor.
    For tests of the level selection: the kernels installed must still run on this machine. */
void kvoxfSetProcessorQuery (const velorin::vectorkit::ProcessorQuery* query);
