#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"
#include "tests/dsp/foundation/KernelLevels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <regex>
#include <thread>
#include <vector>

namespace vk = velorin::vectorkit;

namespace
{
// A static initialiser of this file, which may run before the library's own: the default hooks
// and the table must already work (the hooks are constant-initialised, kvoxfInitialise fills the
// table on demand).
struct AllocatedDuringStaticInitialisation
{
    bool tableFilled = false;
    bool allocated = false;

    AllocatedDuringStaticInitialisation()
    {
        kvoxfInitialise (-1);
        tableFilled = kvoxfKernelTable.kvoxfAllocFloats != nullptr && kvoxfKernelTable.kvoxfAdd != nullptr;
        float* floats = kvoxfKernelTable.kvoxfAllocFloats (16);
        allocated = floats != nullptr;
        kvoxfKernelTable.kvoxfFreeFloats (&floats);
    }
};

const AllocatedDuringStaticInitialisation atStart;

TEST (VectorLibrary, WorksFromStaticInitialisers)
{
    EXPECT_TRUE (atStart.tableFilled);
    EXPECT_TRUE (atStart.allocated);
}

// ---------------------------------------------------------------------------------------------
// Level selection through a fake processor.

vk::CpuidRegisters fakeLeaf1;
uint64_t fakeXcr0 = 0;

vk::CpuidRegisters fakeCpuid (uint32_t leaf, uint32_t) { return leaf == 1 ? fakeLeaf1 : vk::CpuidRegisters {}; }
uint64_t fakeXgetbv (uint32_t) { return fakeXcr0; }
const vk::ProcessorQuery fakeProcessor { fakeCpuid, fakeXgetbv };

constexpr uint32_t edxSse2 = 1u << 26;
constexpr uint32_t ecxSse3 = 1u << 0, ecxSse42 = 1u << 20, ecxOsXsave = 1u << 27, ecxAvx = 1u << 28;
constexpr uint32_t ecxEverything = ecxSse3 | ecxSse42 | ecxOsXsave | ecxAvx;

/** The fake processor for the life of the object; the real one and its best level afterwards. */
class FakeProcessor
{
public:
    FakeProcessor (uint32_t ecx, uint32_t edx, uint64_t xcr0)
    {
        fakeLeaf1 = { 0, 0, ecx, edx };
        fakeXcr0 = xcr0;
        kvoxfSetProcessorQuery (&fakeProcessor);
        kvoxfDeinitialise();
    }

    ~FakeProcessor()
    {
        kvoxfSetProcessorQuery (nullptr);
        kvoxfDeinitialise();
        kvoxfInitialise (-1);
    }
};

/** The best level this machine can execute: a faked level above it would install kernels that
    cannot run here (they are never called, but stay on the safe side). */
int hardwareLevel()
{
    velorin::test::ScopedKernelLevel best (-1);
    return kvoxfGetCpuLevel();
}

TEST (VectorLibrary, SelectsTheLevelForEveryCombinationOfFeatures)
{
    struct Case
    {
        uint32_t ecx, edx;
        uint64_t xcr0;
        int requested;
        int expected;
    };

    const Case cases[] = {
        // Everything present and enabled.
        { ecxEverything, edxSse2, 0x7, -1, kvoxfLevelAvx },
        // AVX reported, but the operating system does not save its registers (XCR0 bit 2 clear).
        { ecxEverything, edxSse2, 0x3, -1, kvoxfLevelSse4 },
        // ... or does not save the SSE state (bit 1 clear).
        { ecxEverything, edxSse2, 0x5, -1, kvoxfLevelSse4 },
        // AVX reported without OSXSAVE.
        { ecxSse3 | ecxSse42 | ecxAvx, edxSse2, 0x7, -1, kvoxfLevelSse4 },
        // OSXSAVE without AVX.
        { ecxSse3 | ecxSse42 | ecxOsXsave, edxSse2, 0x7, -1, kvoxfLevelSse4 },
        { ecxSse3, edxSse2, 0, -1, kvoxfLevelSse3 },
        { 0, edxSse2, 0, -1, kvoxfLevelSse2 },
        { 0, 0, 0, -1, kvoxfLevelGeneric },
        // SSE4.2 without SSE2 or SSE3 still installs SSE4: each flag stands on its own.
        { ecxSse42, 0, 0, -1, kvoxfLevelSse4 },
        // Explicit limits pick the best set at or below them.
        { ecxEverything, edxSse2, 0x7, 6, kvoxfLevelAvx },
        { ecxEverything, edxSse2, 0x7, 9, kvoxfLevelAvx },
        { ecxEverything, edxSse2, 0x7, 5, kvoxfLevelSse4 },
        { ecxEverything, edxSse2, 0x7, 4, kvoxfLevelSse3 },
        { ecxEverything, edxSse2, 0x7, 3, kvoxfLevelSse2 },
        { ecxEverything, edxSse2, 0x7, 2, kvoxfLevelGeneric },
        { ecxEverything, edxSse2, 0x7, 1, kvoxfLevelGeneric },
        { ecxEverything, edxSse2, 0x7, 0, kvoxfLevelGeneric },
        { 0, edxSse2, 0, 5, kvoxfLevelSse2 },
        // Any other negative request means no limit.
        { ecxEverything, edxSse2, 0x7, -7, kvoxfLevelAvx },
    };

    const int best = hardwareLevel();
    for (const auto& c : cases)
    {
        if (c.expected > best)
            continue;
        FakeProcessor processor (c.ecx, c.edx, c.xcr0);
        kvoxfInitialise (c.requested);
        EXPECT_EQ (kvoxfGetCpuLevel(), c.expected) << "ecx " << std::hex << c.ecx << " edx " << c.edx
                                                   << " xcr0 " << c.xcr0 << std::dec << " requested " << c.requested;
    }
}

TEST (VectorLibrary, LaterCallsOnlyEverLowerTheLevel)
{
    if (hardwareLevel() < kvoxfLevelAvx)
        GTEST_SKIP() << "needs a processor with AVX";

    FakeProcessor processor (ecxEverything, edxSse2, 0x7);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelNone);

    kvoxfInitialise (-1);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelAvx);
    kvoxfInitialise (4);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelSse3);
    kvoxfInitialise (6);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelSse3);
    kvoxfInitialise (-1);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelSse3);

    kvoxfDeinitialise();
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelNone);
    kvoxfInitialise (2);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelGeneric);
    kvoxfInitialise (-1);
    EXPECT_EQ (kvoxfGetCpuLevel(), kvoxfLevelGeneric);
}

TEST (VectorLibrary, InstallsTheSpectrumIndexEntries)
{
    for (int level : velorin::test::kernelLevels)
    {
        velorin::test::ScopedKernelLevel installed (level);
        EXPECT_EQ (kvoxfKernelTable.kvoxfSpectrumRealIndex (5, 64), 10);
        EXPECT_EQ (kvoxfKernelTable.kvoxfSpectrumImagIndex (5, 64), 11);
        // Bin 0's imaginary slot holds the Nyquist value.
        EXPECT_EQ (kvoxfKernelTable.kvoxfSpectrumImagIndex (0, 64), 1);
        EXPECT_NE (kvoxfKernelTable.kvoxfNoOp, nullptr);
    }
    EXPECT_EQ (kvoxfSplitRealIndex (5, 64), 5);
    EXPECT_EQ (kvoxfSplitImagIndex (5, 64), 69);
}

TEST (VectorLibrary, ReportsVersionAndBuildDate)
{
    EXPECT_STREQ (kvoxfGetVersion(), "4.4.3+b4493a9");
    EXPECT_TRUE (std::regex_match (kvoxfGetBuildDate(), std::regex ("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << kvoxfGetBuildDate();
}

// ---------------------------------------------------------------------------------------------
// Allocation hooks.

void* failingAllocate (uint64_t, int32_t) { return nullptr; }
void* failingReallocate (void*, uint64_t, int32_t) { return nullptr; }

/** Restores the default hooks when it goes. */
struct DefaultHooksAfterwards
{
    ~DefaultHooksAfterwards()
    {
        kvoxfSetAllocateHook (kvoxfDefaultAllocate);
        kvoxfSetReallocateHook (kvoxfDefaultReallocate);
        kvoxfSetFreeHook (kvoxfDefaultFree);
    }
};

TEST (VectorLibrary, CountsEveryAllocatedByte)
{
    const auto before = kvoxfGetAllocatedBytes();
    void* block = kvoxfAllocate (1000, 8);
    EXPECT_EQ (kvoxfGetAllocatedBytes(), before + 1000);

    // Reallocating and freeing do not change the counter.
    block = kvoxfReallocate (block, 5000, 8);
    kvoxfFree (block);
    EXPECT_EQ (kvoxfGetAllocatedBytes(), before + 1000);
}

TEST (VectorLibrary, AFailingHookThrowsAndCountsNothing)
{
    DefaultHooksAfterwards restore;
    const auto before = kvoxfGetAllocatedBytes();

    kvoxfSetAllocateHook (failingAllocate);
    EXPECT_THROW (kvoxfAllocate (1000, 8), std::bad_alloc);
    EXPECT_THROW (kvoxfKernelTable.kvoxfAllocFloats (10), std::bad_alloc);
    EXPECT_EQ (kvoxfGetAllocatedBytes(), before);

    kvoxfSetReallocateHook (failingReallocate);
    kvoxfSetAllocateHook (kvoxfDefaultAllocate);
    void* block = kvoxfAllocate (16, 8);
    EXPECT_THROW (kvoxfReallocate (block, 32, 8), std::bad_alloc);
    kvoxfFree (block);
}

TEST (VectorLibrary, DefaultHooksAlignAndRefuseWhatTheyCannotAlign)
{
    for (int alignment : { 1, 2, 4, 8, 16, 32, 64, 4096 })
    {
        void* block = kvoxfAllocate (100, alignment);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % static_cast<uintptr_t> (alignment), 0u) << alignment;
        kvoxfFree (block);
    }
    for (int alignment : { 0, 3, 24, -8 })
        EXPECT_THROW (kvoxfAllocate (100, alignment), std::bad_alloc) << alignment;

    // Zero bytes still give a block that can be freed; null may be freed.
    void* empty = kvoxfAllocate (0, 16);
    EXPECT_NE (empty, nullptr);
    kvoxfFree (empty);
    kvoxfFree (nullptr);
}

TEST (VectorLibrary, AlignedReallocationKeepsTheContents)
{
    auto* block = static_cast<uint8_t*> (kvoxfAllocate (300, 32));
    for (int i = 0; i < 300; ++i)
        block[i] = static_cast<uint8_t> (i * 7);

    // Growing (to a stricter alignment) and shrinking keep what fits.
    block = static_cast<uint8_t*> (kvoxfReallocate (block, 100000, 64));
    EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % 64, 0u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (block[i], static_cast<uint8_t> (i * 7)) << i;

    block = static_cast<uint8_t*> (kvoxfReallocate (block, 50, 32));
    EXPECT_EQ (reinterpret_cast<uintptr_t> (block) % 32, 0u);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (block[i], static_cast<uint8_t> (i * 7)) << i;
    kvoxfFree (block);

    // Reallocating null allocates.
    void* fresh = kvoxfReallocate (nullptr, 64, 16);
    EXPECT_NE (fresh, nullptr);
    kvoxfFree (fresh);
}

TEST (VectorLibrary, TheByteCounterIsExactUnderConcurrentAllocation)
{
    constexpr int threadCount = 8, allocationsPerThread = 2000, bytesEach = 24;
    const auto before = kvoxfGetAllocatedBytes();

    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&go]
                              {
                                  while (! go.load())
                                      std::this_thread::yield();
                                  for (int i = 0; i < allocationsPerThread; ++i)
                                      kvoxfFree (kvoxfAllocate (bytesEach, 8));
                              });
    go = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (kvoxfGetAllocatedBytes() - before, int64_t { threadCount } * allocationsPerThread * bytesEach);
}

TEST (VectorLibrary, FloatBuffersAreAlignedForTheirSet)
{
    const std::pair<int, uintptr_t> alignments[] = { { kvoxfLevelGeneric, 8 }, { kvoxfLevelSse2, 16 }, { kvoxfLevelSse3, 16 },
                                                     { kvoxfLevelSse4, 16 }, { kvoxfLevelAvx, 32 } };
    for (const auto& [level, alignment] : alignments)
    {
        velorin::test::ScopedKernelLevel installed (level);
        if (kvoxfGetCpuLevel() != level)
            continue;

        const auto before = kvoxfGetAllocatedBytes();
        float* floats = kvoxfKernelTable.kvoxfAllocFloats (33);
        EXPECT_EQ (reinterpret_cast<uintptr_t> (floats) % alignment, 0u) << level;
        EXPECT_EQ (kvoxfGetAllocatedBytes() - before, 33 * 4);

        kvoxfKernelTable.kvoxfFreeFloats (&floats);
        EXPECT_EQ (floats, nullptr);
        kvoxfKernelTable.kvoxfFreeFloats (&floats);   // freeing null again is harmless
    }
}
} // namespace
