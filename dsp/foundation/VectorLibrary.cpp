/*
 * Selects the kernel set for the processor and routes the library's memory through replaceable
 * hooks. A static initialiser calls kvoxfInitialise (-1), which fills the table with the generic
 * set, queries the processor and then installs at most one faster set over it. Later calls return
 * early unless they ask for a lower level or follow kvoxfDeinitialise. Allocation is independent
 * of that state: the kvoxf wrappers load the current hook on each call, and the default hooks rest
 * on posix_memalign and free.
 */
#include "dsp/foundation/VectorLibrary.h"

#include "dsp/foundation/KernelTable.h"
#include "platform/vectorkit/VectorKit.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

KvoxfKernelTable kvoxfKernelTable {};

namespace
{
// Everything here is constant-initialised, so static initialisers of other files may allocate
// and initialise before this file's own dynamic initialisation has run.
std::atomic<bool> initialised { false };
std::atomic<int> installedLevel { kvoxfLevelNone };
std::atomic<KvoxfAllocateHook> allocateHook { kvoxfDefaultAllocate };
std::atomic<KvoxfReallocateHook> reallocateHook { kvoxfDefaultReallocate };
std::atomic<KvoxfFreeHook> freeHook { kvoxfDefaultFree };
std::atomic<int64_t> allocatedBytes { 0 };
std::atomic<const velorin::vectorkit::ProcessorQuery*> injectedQuery { nullptr };

// CPUID leaf 1 bits the selection reads directly, besides the kit's feature mask.
constexpr uint32_t edxSse2 = 1u << 26;
constexpr uint32_t ecxSse3 = 1u << 0;
constexpr uint32_t ecxSse42 = 1u << 20;
constexpr uint32_t ecxOsXsave = 1u << 27;
constexpr uint32_t ecxAvx = 1u << 28;
constexpr uint64_t kitAvxBits = velorin::vectorkit::featureAvx | velorin::vectorkit::featureAvxEnabled;
// Bits 1 and 2 of XCR0 say that the operating system saves the SSE and the AVX registers. Both are
// required, so kvoxfInitialise compares with the full mask instead of testing for nonzero.
constexpr uint64_t xcr0SseAndAvxState = 0x6;

int spectrumRealIndex (int bin, int) { return 2 * bin; }
int spectrumImagIndex (int bin, int) { return 2 * bin + 1; }

// A power of two shares no bit with its predecessor: 32 & 31 is 0, while 24 & 23 is 16. Zero would
// pass that bit test, hence value > 0.
bool isPowerOfTwo (int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// posix_memalign wants at least the alignment of a pointer, and memory even for zero bytes.
size_t platformAlignment (int32_t alignment) { return std::max (static_cast<size_t> (alignment), sizeof (void*)); }
size_t platformSize (uint64_t bytes) { return bytes == 0 ? 1 : static_cast<size_t> (bytes); }

// Runs during static initialisation, so the table is filled before the first DSP object exists.
const bool initialisedAtStart = (kvoxfInitialise (-1), true);
} // namespace

void kvoxfInitialise (int requestedLevel)
{
    // With level 6 installed, requests for -1 or 6 return here, while a request for 4 goes on to
    // install a lower set.
    if (initialised.load (std::memory_order_acquire)
        && (requestedLevel == -1 || requestedLevel >= installedLevel.load (std::memory_order_relaxed)))
        return;

    initialised.store (true, std::memory_order_relaxed);
    kvoxfKernelTable.kvoxfSpectrumRealIndex = spectrumRealIndex;
    kvoxfKernelTable.kvoxfSpectrumImagIndex = spectrumImagIndex;
    // Goes in before the processor is examined, so the table has its kernels even when no branch
    // below is taken; level then keeps this installer's result.
    int level = kvoxfInstallGenericKernels (kvoxfKernelTable);

    const auto* injected = injectedQuery.load (std::memory_order_acquire);
    const auto& query = injected != nullptr ? *injected : velorin::vectorkit::hardwareQuery();
    velorin::vectorkit::CpuidRegisters leaf1;
    const uint64_t features = velorin::vectorkit::getProcessorFeatures (query, &leaf1);

    // XGETBV is only asked after OSXSAVE is known to be set (it faults otherwise).
    const bool avx = (features & kitAvxBits) != 0
                     && (leaf1.ecx & ecxAvx) != 0
                     && (leaf1.ecx & ecxOsXsave) != 0
                     && (query.xgetbv (0) & xcr0SseAndAvxState) == xcr0SseAndAvxState;
    const bool sse4 = (leaf1.ecx & ecxSse42) != 0;
    const bool sse3 = (leaf1.ecx & ecxSse3) != 0;
    const bool sse2 = (leaf1.edx & edxSse2) != 0;

    const int limit = requestedLevel >= 0 ? requestedLevel : kvoxfLevelAvx;

    // Tested from the highest level down, so the first match is the best one allowed. If the
    // processor has both AVX and SSE4.2, a limit of 5 fails the first test and installs the SSE4
    // set; a limit of 2 matches nothing and leaves the generic set.
    if (avx && limit >= kvoxfLevelAvx)
        level = kvoxfInstallAvxKernels (kvoxfKernelTable);
    else if (sse4 && limit >= kvoxfLevelSse4)
        level = kvoxfInstallSse4Kernels (kvoxfKernelTable);
    else if (sse3 && limit >= kvoxfLevelSse3)
        level = kvoxfInstallSse3Kernels (kvoxfKernelTable);
    else if (sse2 && limit >= kvoxfLevelSse2)
        level = kvoxfInstallSse2Kernels (kvoxfKernelTable);

    installedLevel.store (level, std::memory_order_relaxed);
}

void kvoxfDeinitialise()
{
    initialised.store (false, std::memory_order_relaxed);
    installedLevel.store (kvoxfLevelNone, std::memory_order_relaxed);
}

int kvoxfGetCpuLevel()
{
    return installedLevel.load (std::memory_order_relaxed);
}

const char* kvoxfGetVersion()
{
    return "4.4.3+b4493a9";
}

const char* kvoxfGetBuildDate()
{
    return __DATE__;
}

void* kvoxfAllocate (size_t bytes, int alignment)
{
    void* block = allocateHook.load (std::memory_order_acquire) (bytes, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    // Reached after a successful allocation only. kvoxfFree is given no size to subtract, so this
    // measures total demand, not memory in use.
    allocatedBytes.fetch_add (static_cast<int64_t> (bytes), std::memory_order_relaxed);
    return block;
}

void* kvoxfReallocate (void* block, size_t bytes, int alignment)
{
    void* result = reallocateHook.load (std::memory_order_acquire) (block, bytes, alignment);
    if (result == nullptr)
        throw std::bad_alloc();
    return result;
}

void kvoxfFree (void* block)
{
    freeHook.load (std::memory_order_acquire) (block);
}

int64_t kvoxfGetAllocatedBytes()
{
    return allocatedBytes.load (std::memory_order_relaxed);
}

void kvoxfSetAllocateHook (KvoxfAllocateHook hook) { allocateHook.store (hook, std::memory_order_release); }
void kvoxfSetReallocateHook (KvoxfReallocateHook hook) { reallocateHook.store (hook, std::memory_order_release); }
void kvoxfSetFreeHook (KvoxfFreeHook hook) { freeHook.store (hook, std::memory_order_release); }

void* kvoxfDefaultAllocate (uint64_t bytes, int32_t alignment)
{
    if (! isPowerOfTwo (alignment))
        return nullptr;

    void* block = nullptr;
    if (posix_memalign (&block, platformAlignment (alignment), platformSize (bytes)) != 0)
        return nullptr;
    return block;
}

void* kvoxfDefaultReallocate (void* block, uint64_t bytes, int32_t alignment)
{
    if (block == nullptr)
        return kvoxfDefaultAllocate (bytes, alignment);

    // There is no aligned realloc here: move into a new aligned block. The old one stays valid
    // and unchanged when that fails.
    void* moved = kvoxfDefaultAllocate (bytes, alignment);
    if (moved == nullptr)
        return nullptr;
    // The usable size of the old block bounds the read and the new size bounds the write: moving
    // 40 usable bytes into a block of 16 copies 16.
    std::memcpy (moved, block, std::min (malloc_usable_size (block), platformSize (bytes)));
    std::free (block);
    return moved;
}

void kvoxfDefaultFree (void* block)
{
    std::free (block);
}

int kvoxfSplitRealIndex (int bin, int)
{
    return bin;
}

int kvoxfSplitImagIndex (int bin, int halfSize)
{
    return bin + halfSize;
}

void kvoxfSetProcessorQuery (const velorin::vectorkit::ProcessorQuery* query)
{
    // Stores the pointer only, so the query must outlive its use. A selection has already run at
    // start-up: call kvoxfDeinitialise before kvoxfInitialise (-1) to have the new query asked.
    injectedQuery.store (query, std::memory_order_release);
}
