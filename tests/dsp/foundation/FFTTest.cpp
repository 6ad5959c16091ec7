#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/dsp/foundation/KernelLevels.h"
#include "tests/platform/vectorkit/ReferenceFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <vector>

namespace
{
using velorin::test::KernelLevelTest;
using velorin::test::ScopedKernelLevel;

/** Destroys an FFT through the installed set when it goes. */
/** Destroys its FFT through the set that made it (a set refuses another set's objects). */
struct FftOwner
{
    explicit FftOwner (const KvoxfKernelTable& maker = kvoxfKernelTable) : destroy (maker.kvoxfDestroyFFT) {}
    ~FftOwner()
    {
        if (fft != nullptr)
            destroy (&fft);
    }

    CkvoxfFFT_If* fft = nullptr;
    int (*destroy) (CkvoxfFFT_If**);
};

using velorin::test::exactPackedSpectrum;

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::normal_distribution<float> gaussian (0.0f, 1.0f);
    std::vector<float> values (n);
    for (auto& v : values)
        v = gaussian (random);
    return values;
}

// A float FFT's error grows like eps * log2 N times the spectrum's magnitude (about sqrt N for
// unit-variance noise); the bounds allow four times that.
double spectrumBound (int order)
{
    return 4.0 * std::numeric_limits<float>::epsilon() * order * std::sqrt (static_cast<double> (1 << order));
}

double maxDifference (const std::vector<float>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (static_cast<double> (a[i]) - b[i]));
    return worst;
}

// ---------------------------------------------------------------------------------------------
// Every set, every size.

class FftOfEverySet : public KernelLevelTest
{
};

TEST_P (FftOfEverySet, TransformsEverySizeExactlyAndBack)
{
    // Every size from 4 to 65536: the spectrum within float accuracy of the exact one, the
    // inverse N times the frame, and the same results as the generic set's FFT.
    const auto set = kvoxfKernelTable;
    KvoxfKernelTable generic;
    {
        ScopedKernelLevel genericLevel (kvoxfLevelGeneric);
        generic = kvoxfKernelTable;
    }

    for (int order = 2; order <= 16; ++order)
    {
        const int n = 1 << order;
        const auto frame = noise (static_cast<size_t> (n), static_cast<unsigned> (order));
        const auto exact = exactPackedSpectrum (frame, static_cast<size_t> (n));

        FftOwner owner (set);
        ASSERT_EQ (set.kvoxfCreateFFT (&owner.fft, n, 1, 0), kvoxfOk);
        std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n));
        const auto before = kvoxfGetAllocatedBytes();
        owner.fft->forward (spectrum.data(), frame.data());
        owner.fft->inverse (back.data(), spectrum.data());
        EXPECT_EQ (kvoxfGetAllocatedBytes(), before) << "a transform allocated, N " << n;

        EXPECT_LT (maxDifference (spectrum, exact), spectrumBound (order)) << "N " << n;
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[static_cast<size_t> (i)] / static_cast<float> (n), frame[static_cast<size_t> (i)], 16 * std::numeric_limits<float>::epsilon() * order)
                << "N " << n << " sample " << i;

        // The generic set's FFT (installed just for its creation and destruction).
        CkvoxfFFT_If* genericFft = nullptr;
        ASSERT_EQ (generic.kvoxfCreateFFT (&genericFft, n, 1, 0), kvoxfOk);
        std::vector<float> genericSpectrum (static_cast<size_t> (n));
        genericFft->forward (genericSpectrum.data(), frame.data());
        EXPECT_EQ (generic.kvoxfDestroyFFT (&genericFft), kvoxfOk);
        const std::vector<double> reference (genericSpectrum.begin(), genericSpectrum.end());
        EXPECT_LT (maxDifference (spectrum, reference), 2 * spectrumBound (order)) << "N " << n;
    }
}

TEST_P (FftOfEverySet, AnImpulseGivesAllOnesAndASineItsBin)
{
    for (int n : { 4, 8, 64, 1024 })
    {
        FftOwner owner;
        ASSERT_EQ (kvoxfKernelTable.kvoxfCreateFFT (&owner.fft, n, 1, 0), kvoxfOk);

        std::vector<float> impulse (static_cast<size_t> (n), 0.0f), spectrum (static_cast<size_t> (n));
        impulse[0] = 1.0f;
        owner.fft->forward (spectrum.data(), impulse.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (spectrum[static_cast<size_t> (i)], i == 1 || i % 2 == 0 ? 1.0f : 0.0f, 1e-6f) << "N " << n << " index " << i;

        // sin (2 pi j / N): bin 1 holds -N/2 i (the standard sign), every other bin nothing.
        std::vector<float> sine (static_cast<size_t> (n));
        for (int j = 0; j < n; ++j)
            sine[static_cast<size_t> (j)] = static_cast<float> (std::sin (2.0 * M_PI * j / n));
        owner.fft->forward (spectrum.data(), sine.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (spectrum[static_cast<size_t> (i)], i == 3 ? -n / 2.0f : 0.0f, 1e-5f * n) << "N " << n << " index " << i;
    }
}

TEST_P (FftOfEverySet, ZeroPaddedWindowedFramesInPlace)
{
    // Frame 256, factor 2, Hann window: a 512-float spectrum, computed in place in the frame's
    // own (512-float) array; the inverse returns 256 samples, 512 times the windowed frame.
    FftOwner owner;
    ASSERT_EQ (kvoxfKernelTable.kvoxfCreateFFT (&owner.fft, 256, 2, 2), kvoxfOk);
    EXPECT_EQ (owner.fft->getFftSize(), 512);
    EXPECT_EQ (owner.fft->getFrameLength(), 256);

    const auto frame = noise (256, 5);
    std::vector<float> window (256);
    EXPECT_EQ (owner.fft->getWindow (window.data()), 256);
    std::vector<float> windowed (256);
    for (size_t i = 0; i < 256; ++i)
        windowed[i] = frame[i] * window[i];
    const auto exact = exactPackedSpectrum (windowed, 512);

    std::vector<float> data (frame);
    data.resize (512, 1e30f);   // beyond the frame: must be ignored
    owner.fft->forward (data.data(), data.data());
    EXPECT_LT (maxDifference (data, exact), spectrumBound (9));

    std::vector<float> back (257, -7.0f);
    owner.fft->inverse (back.data(), data.data());
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR (back[i] / 512.0f, windowed[i], 1e-5f) << i;
    EXPECT_EQ (back[256], -7.0f) << "wrote past the frame";

    // The window may be changed in place (and by setWindow); type 0 never applies it.
    for (int i = 0; i < 256; ++i)
        owner.fft->getWindowData()[i] = 0.0f;
    owner.fft->forward (data.data(), frame.data());
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (data[static_cast<size_t> (i)], 0.0f);

    FftOwner rectangle;
    ASSERT_EQ (kvoxfKernelTable.kvoxfCreateFFT (&rectangle.fft, 64, 1, 0), kvoxfOk);
    rectangle.fft->setWindow (nullptr);
    std::vector<float> ones (64, 1.0f), spectrum (64);
    rectangle.fft->forward (spectrum.data(), ones.data());
    EXPECT_FLOAT_EQ (spectrum[0], 64.0f);
}

TEST_P (FftOfEverySet, FoldedPassesGiveTheSeparateStepsToTheBit)
{
    // forwardScaled against forward and then the product, forwardZeroPhase against the windowed
    // zero-phase layout written out and transformed, forwardProductCrossSpectrum against the
    // products transformed and multiplied, inverseOverlapAdd against inverse and then
    // the zero-phase overlap-add: the same floats, bit for bit. Sizes on both sides of the
    // register paths (16 runs one value at a time), a power-of-two scale (folded into the last
    // pass) and one that is not, overlap-add frames of the whole transform, half of it (a gap
    // between the two ends) and one whose half is no whole number of registers (12 of 64).
    struct Case
    {
        int size, frameLength;
        float scale;
    };
    const Case cases[] = { { 16, 16, 1.0f / 16.0f }, { 64, 12, 0.3f }, { 64, 32, 1.0f / 64.0f },
                           { 4096, 4096, 1.0f / 4096.0f }, { 4096, 2048, 0.25f }, { 8192, 8192, 3.0f } };
    for (const auto& c : cases)
    {
        const auto n = static_cast<size_t> (c.size);
        FftOwner owner;
        ASSERT_EQ (kvoxfKernelTable.kvoxfCreateFFT (&owner.fft, c.size, 1, 0), kvoxfOk);
        const auto frame = noise (n, static_cast<unsigned> (c.size + c.frameLength));

        std::vector<float> separate (n), folded (n);
        owner.fft->forward (separate.data(), frame.data());
        for (auto& v : separate)
            v *= c.scale;
        owner.fft->forwardScaled (folded.data(), frame.data(), c.scale);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ (folded[i], separate[i]) << "N " << c.size << " scale " << c.scale << " float " << i;

        const auto window = noise (static_cast<size_t> (c.frameLength), 3);
        std::vector<float> layout (n, 0.0f), zeroPhase (n);
        windowToZeroPhase (layout.data(), frame.data(), window.data(), c.frameLength, c.size);
        owner.fft->forward (separate.data(), layout.data());
        for (auto& v : separate)
            v *= c.scale;
        owner.fft->forwardZeroPhase (zeroPhase.data(), frame.data(), window.data(), c.frameLength, c.scale, nullptr);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ (zeroPhase[i], separate[i]) << "N " << c.size << " frame " << c.frameLength << " float " << i;
        // Asked for, the layout itself comes back too, its gap zeroed over what was there.
        std::vector<float> written (n, 7.0f);
        owner.fft->forwardZeroPhase (zeroPhase.data(), frame.data(), window.data(), c.frameLength, c.scale, written.data());
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_EQ (zeroPhase[i], separate[i]) << "N " << c.size << " frame " << c.frameLength << " float " << i;
            ASSERT_EQ (written[i], layout[i]) << "N " << c.size << " frame " << c.frameLength << " layout " << i;
        }

        // The cross spectrum of a frame times a ramp rotated by half the transform (or by 3, no
        // whole number of registers) with another spectrum.
        for (const int shift : { c.size / 2, 3 })
        {
            std::vector<float> products (n), expectedCross (n / 2), cross (n / 2), scratchFrame (n);
            for (size_t j = 0; j < n; ++j)
                products[j] = frame[j] * layout[(j + static_cast<size_t> (shift)) % n];
            std::vector<float> transformed (n);
            owner.fft->forward (transformed.data(), products.data());
            for (auto& v : transformed)
                v *= c.scale;
            expectedCross[0] = transformed[0] * separate[0];
            for (size_t k = 1; k < n / 2; ++k)
                expectedCross[k] = transformed[2 * k] * separate[2 * k] + transformed[2 * k + 1] * separate[2 * k + 1];
            owner.fft->forwardProductCrossSpectrum (cross.data(), frame.data(), layout.data(), shift, c.scale, separate.data(),
                                                    scratchFrame.data());
            for (size_t k = 0; k < n / 2; ++k)
                ASSERT_EQ (cross[k], expectedCross[k]) << "N " << c.size << " shift " << shift << " bin " << k;
        }

        const auto start = noise (static_cast<size_t> (c.frameLength) + 1, 4);
        std::vector<float> expected (start), accumulated (start), scratch (n);
        owner.fft->inverse (scratch.data(), separate.data());
        overlapAddZeroPhase (expected.data(), scratch.data(), window.data(), c.frameLength, c.size);
        const auto before = kvoxfGetAllocatedBytes();
        owner.fft->inverseOverlapAdd (accumulated.data(), window.data(), c.frameLength, scratch.data(), separate.data());
        EXPECT_EQ (kvoxfGetAllocatedBytes(), before);
        for (size_t i = 0; i < accumulated.size(); ++i)
            ASSERT_EQ (accumulated[i], expected[i]) << "N " << c.size << " frame " << c.frameLength << " sample " << i;
        EXPECT_EQ (accumulated.back(), start.back()) << "added past the frame";
    }
}

TEST_P (FftOfEverySet, RefusesBadArgumentsAndLeavesNothingBehind)
{
    struct Case
    {
        int frameLength, zeroPadFactor, windowType, expected;
    };
    const Case cases[] = {
        { 6, 1, 0, kvoxfInvalidArgument },
        { 12, 1, 0, kvoxfInvalidArgument },
        { 0, 1, 0, kvoxfInvalidArgument },
        { -8, 1, 0, kvoxfInvalidArgument },
        { 4, 3, 0, kvoxfInvalidArgument },
        { 4, 0, 0, kvoxfInvalidArgument },
        { 4, -2, 0, kvoxfInvalidArgument },
        // A window type outside the table, and a size beyond what can be transformed (or held
        // in an int), are refused.
        { 4, 1, 8, kvoxfInvalidArgument },
        { 4, 1, -1, kvoxfInvalidArgument },
        { 1 << 20, 1 << 12, 0, kvoxfInvalidArgument },
        { 1 << 16, 1 << 16, 0, kvoxfInvalidArgument },
        { 4, 1, 0, kvoxfOk },
        { 8, 4, 7, kvoxfOk },
    };
    for (const auto& c : cases)
    {
        CkvoxfFFT_If* fft = reinterpret_cast<CkvoxfFFT_If*> (&fft);   // not null before the call
        EXPECT_EQ (kvoxfKernelTable.kvoxfCreateFFT (&fft, c.frameLength, c.zeroPadFactor, c.windowType), c.expected)
            << c.frameLength << " x " << c.zeroPadFactor << " window " << c.windowType;
        if (c.expected != kvoxfOk)
            EXPECT_EQ (fft, nullptr);
        else
            EXPECT_EQ (kvoxfKernelTable.kvoxfDestroyFFT (&fft), kvoxfOk);
        EXPECT_EQ (fft, nullptr);
    }

    CkvoxfFFT_If* none = nullptr;
    EXPECT_EQ (kvoxfKernelTable.kvoxfDestroyFFT (&none), kvoxfInvalidArgument);
}

INSTANTIATE_TEST_SUITE_P (EveryLevel, FftOfEverySet, ::testing::ValuesIn (velorin::test::kernelLevels),
                          velorin::test::kernelLevelTestName);

// ---------------------------------------------------------------------------------------------

TEST (Fft, EachSetDestroysOnlyItsOwnObjects)
{
    KvoxfKernelTable generic, sse2;
    {
        ScopedKernelLevel level (kvoxfLevelGeneric);
        generic = kvoxfKernelTable;
    }
    {
        ScopedKernelLevel level (kvoxfLevelSse2);
        sse2 = kvoxfKernelTable;
    }

    CkvoxfFFT_If* fft = nullptr;
    ASSERT_EQ (generic.kvoxfCreateFFT (&fft, 16, 1, 0), kvoxfOk);
    EXPECT_EQ (sse2.kvoxfDestroyFFT (&fft), kvoxfInvalidArgument);
    EXPECT_NE (fft, nullptr);
    EXPECT_EQ (generic.kvoxfDestroyFFT (&fft), kvoxfOk);
    EXPECT_EQ (fft, nullptr);
}

TEST (Fft, CreateAndDestroyInstanceUseTheInstalledSet)
{
    CkvoxfFFT_If* fft = nullptr;
    ASSERT_EQ (CkvoxfFFT_If::createInstance (&fft, 32, 1, 2), kvoxfOk);
    EXPECT_EQ (fft->getFrameLength(), 32);
    EXPECT_EQ (CkvoxfFFT_If::destroyInstance (&fft), kvoxfOk);
    EXPECT_EQ (fft, nullptr);
    EXPECT_EQ (CkvoxfFFT_If::createInstance (&fft, 30, 1, 2), kvoxfInvalidArgument);
}

namespace failing
{
int allowed = 0;
int outstanding = 0;

void* allocate (uint64_t bytes, int32_t alignment)
{
    if (allowed-- <= 0)
        return nullptr;
    ++outstanding;
    return kvoxfDefaultAllocate (bytes, alignment);
}

void free (void* block)
{
    if (block != nullptr)
        --outstanding;
    kvoxfDefaultFree (block);
}
} // namespace failing

TEST (Fft, RunningOutOfMemoryThrowsAndFreesThePartialObject)
{
    for (int level : velorin::test::kernelLevels)
    {
        ScopedKernelLevel installed (level);
        if (kvoxfGetCpuLevel() != level)
            continue;

        // Fail the first, second, ... allocation until creation succeeds.
        for (int allowed = 0;; ++allowed)
        {
            failing::allowed = allowed;
            failing::outstanding = 0;
            kvoxfSetAllocateHook (failing::allocate);
            kvoxfSetFreeHook (failing::free);

            CkvoxfFFT_If* fft = nullptr;
            bool threw = false;
            try
            {
                kvoxfKernelTable.kvoxfCreateFFT (&fft, 64, 2, 1);
            }
            catch (const std::bad_alloc&)
            {
                threw = true;
            }
            if (! threw)
                kvoxfKernelTable.kvoxfDestroyFFT (&fft);

            kvoxfSetAllocateHook (kvoxfDefaultAllocate);
            kvoxfSetFreeHook (kvoxfDefaultFree);
            EXPECT_EQ (failing::outstanding, 0) << "level " << level << ", failing allocation " << allowed;
            EXPECT_EQ (fft, nullptr);
            if (! threw)
                break;
            ASSERT_LT (allowed, 20);
        }
    }
}

TEST (Fft, WindowsHaveTheirValues)
{
    constexpr int n = 16;
    const double twoPi = 2.0 * M_PI;
    const std::function<double (int)> expected[] = {
        [] (int) { return 1.0; },
        [] (int i) { return std::sin ((i + 1) * M_PI / (n + 1)); },
        [twoPi] (int i) { return 0.5 * (1.0 - std::cos ((i + 1) * twoPi / (n + 1))); },
        [twoPi] (int i) { return 0.54 - 0.46 * std::cos (i * twoPi / (n - 1)); },
        [twoPi] (int i) { return 0.42 - 0.5 * std::cos (i * twoPi / (n - 1)) + 0.08 * std::cos (2 * i * twoPi / (n - 1)); },
        [] (int i) { const int m = i < n / 2 ? i : n - 1 - i; const double c = (n - 1) / 2.0; return 1.0 - (c - m) / c; },
        [] (int i) { const int m = i < n / 2 ? i : n - 1 - i; const double c = (n - 1) / 2.0; const double t = 1.0 - (c - m) / c; return t * t; },
        [] (int) { return 0.0; },
    };

    for (int type = 0; type <= 7; ++type)
    {
        FftOwner owner;
        ASSERT_EQ (CkvoxfFFT_If::createInstance (&owner.fft, n, 1, type), kvoxfOk);
        std::vector<float> window (n);
        owner.fft->getWindow (window.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (window[static_cast<size_t> (i)], expected[type] (i), 1e-6) << "type " << type << " index " << i;
    }

    // Hann of length 4 has no zero at either end.
    FftOwner hann;
    ASSERT_EQ (CkvoxfFFT_If::createInstance (&hann.fft, 4, 1, 2), kvoxfOk);
    std::vector<float> window (4);
    hann.fft->getWindow (window.data());
    for (int k = 1; k <= 4; ++k)
        EXPECT_FLOAT_EQ (window[static_cast<size_t> (k - 1)], static_cast<float> (0.5 * (1.0 - std::cos (k * twoPi / 5.0))));
}

TEST (Fft, OrdersAndPowersOfTwo)
{
    const std::pair<int, int> orders[] = { { 0, 0 }, { -5, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 2 }, { 5, 3 }, { 1024, 10 }, { 1025, 11 } };
    for (const auto& [n, order] : orders)
        EXPECT_EQ (CkvoxfFFT_If::getOrder (n), order) << n;

    const std::pair<int, int> powers[] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 1000, 1024 }, { 1024, 1024 }, { 1 << 30, 1 << 30 },
                                           { (1 << 30) + 1, 0 }, { 0, 0 }, { -4, 0 } };
    for (const auto& [n, power] : powers)
        EXPECT_EQ (nextPowerOfTwo (n), power) << n;
}
} // namespace
