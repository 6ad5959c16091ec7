/*
 * Checks the complex vector against std::complex arithmetic and the cross-correlation against sums
 * small enough to do by hand. Random inputs come from fixed seeds, go into a vector through its
 * interleaved float form, are changed in place through a section, and are read back one element at
 * a time. Sections are views with a start and a length, and several tests give operands of unequal
 * length to see where an operation stops. The correlation tests share one order of results, from
 * the most negative lag upwards, so the index of lag 0 depends on the second length.
 */
#include "dsp/foundation/ComplexVector.h"
#include "dsp/foundation/CrossCorrelation.h"
#include "dsp/foundation/FFT.h"
#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/VectorLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <vector>

namespace
{
using Floats = Vector<float>::Section;

std::vector<std::complex<float>> randomValues (int n, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-3.0f, 3.0f);
    std::vector<std::complex<float>> values (static_cast<size_t> (n));
    // The braces fix the order of the two draws, real part first, so a seed gives the same values
    // on every run.
    for (auto& v : values)
        v = { uniform (random), uniform (random) };
    return values;
}

ComplexVector vectorOf (const std::vector<std::complex<float>>& values)
{
    ComplexVector v (static_cast<int> (values.size()));
    // The standard lets an array of std::complex<float> be read as alternating real and imaginary
    // floats, which makes this cast valid. The length is in complex elements, not floats.
    v.section (0, v.size()).copyFromComplexArray (reinterpret_cast<const float*> (values.data()), static_cast<int> (values.size()));
    return v;
}

std::complex<float> at (const ComplexVector& v, int i)
{
    const auto e = v.elementAt (i);
    return { *e.re, *e.im };
}

TEST (ComplexVector, CopiesAreViewsAndOnlyTheOwnerFrees)
{
    const auto before = kvoxfGetAllocatedBytes();
    ComplexVector owner (8);
    // 8 elements of two 4-byte floats make exactly 64 bytes. The next check shows the two parts
    // interleaved, the imaginary one a float after the real one.
    EXPECT_EQ (kvoxfGetAllocatedBytes() - before, 64);
    EXPECT_EQ (owner.imag(), owner.real() + 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (at (owner, i), std::complex<float> (0.0f, 0.0f));

    {
        // The view points at the owner's floats, so the 5 written through it is still found in the
        // owner after the block has ended.
        ComplexVector view (owner);
        EXPECT_EQ (view.real(), owner.real());
        *view.elementAt (3).re = 5.0f;
        ComplexVector other (4);
        other = owner;   // frees its own storage and views the owner's
        EXPECT_EQ (other.real(), owner.real());
    }
    // The views are gone and the storage is still there.
    EXPECT_EQ (at (owner, 3), std::complex<float> (5.0f, 0.0f));

    owner.setSize (0);
    EXPECT_EQ (owner.size(), 0);
    EXPECT_EQ (owner.real(), nullptr);
    // The failed request has to leave the vector in its empty state, which the last line confirms.
    EXPECT_THROW (owner.setSize (ComplexVector::maxSize), std::bad_alloc);
    EXPECT_EQ (owner.size(), 0);
}

TEST (ComplexVector, ElementWiseOperationsMatchComplexArithmetic)
{
    // Not a multiple of 4 or 8, so a routine working in groups of that size also has to get the
    // leftover elements right.
    constexpr int n = 37;
    const auto a = randomValues (n, 1);
    const auto b = randomValues (n, 2);
    std::vector<float> reals (n);
    // Runs from 0.5 to 36.5 and so avoids zero, which the divideByReal case needs.
    for (int i = 0; i < n; ++i)
        reals[static_cast<size_t> (i)] = 0.5f + static_cast<float> (i);

    struct Case
    {
        // Each case pairs an in-place operation on a section with a formula for one element; the
        // formula gets both operands, the real value and the index, and ignores those it does not
        // need.
        const char* name;
        std::function<void (ComplexVector::Section&, const ComplexVector::Section&)> apply;
        std::function<std::complex<float> (std::complex<float>, std::complex<float>, float, int)> expected;
    };
    // Only views the floats, so reals has to outlive the cases that captured it.
    auto realView = Floats (reals.data(), n);
    const Case cases[] = {
        { "add", [] (auto& x, auto& y) { x.add (y); }, [] (auto p, auto q, float, int) { return p + q; } },
        { "subtract", [] (auto& x, auto& y) { x.subtract (y); }, [] (auto p, auto q, float, int) { return p - q; } },
        { "multiply", [] (auto& x, auto& y) { x.multiply (y); }, [] (auto p, auto q, float, int) { return p * q; } },
        { "divide", [] (auto& x, auto& y) { x.divide (y); }, [] (auto p, auto q, float, int) { return p / q; } },
        { "multiplyByReal", [realView] (auto& x, auto&) { x.multiplyByReal (realView); }, [] (auto p, auto, float s, int) { return p * s; } },
        { "divideByReal", [realView] (auto& x, auto&) { x.divideByReal (realView); }, [] (auto p, auto, float s, int) { return p / s; } },
        { "scale", [] (auto& x, auto&) { x.scale (-2.5f); }, [] (auto p, auto, float, int) { return p * -2.5f; } },
        { "divideByScalar", [] (auto& x, auto&) { x.divideByScalar (4.0f); }, [] (auto p, auto, float, int) { return p / 4.0f; } },
        { "rotatePhase", [] (auto& x, auto&) { x.rotatePhase (0.7f); }, [] (auto p, auto, float, int) { return p * std::polar (1.0f, 0.7f); } },
        { "setPhase", [] (auto& x, auto&) { x.setPhase (-2.0f); }, [] (auto p, auto, float, int) { return std::polar (std::abs (p), -2.0f); } },
        { "setMagnitude", [] (auto& x, auto&) { x.setMagnitude (3.0f); }, [] (auto p, auto, float, int) { return std::polar (3.0f, std::arg (p)); } },
        { "setPhasor", [] (auto& x, auto&) { x.setPhasor (0.25f, 1.0f); }, [] (auto, auto, float, int i) { return std::polar (1.0f, 0.25f * i + 1.0f); } },
        { "shiftIn", [] (auto& x, auto&) { x.shiftIn ({ 9.0f, -9.0f }); }, [&a] (auto, auto, float, int i) { return i + 1 < n ? a[static_cast<size_t> (i + 1)] : std::complex<float> (9.0f, -9.0f); } },
    };

    for (const auto& c : cases)
    {
        // Built anew for each case because the operations overwrite x. The expected values come
        // from a and b, which stay as they were.
        auto x = vectorOf (a);
        const auto y = vectorOf (b);
        auto xs = x.section (0, n);
        const auto ys = y.section (0, n);
        c.apply (xs, ys);
        for (int i = 0; i < n; ++i)
        {
            // The tolerance grows with the result, because a quotient or product can be far larger
            // than its operands: a magnitude of 10 allows 2.2e-4.
            const auto expected = c.expected (a[static_cast<size_t> (i)], b[static_cast<size_t> (i)], reals[static_cast<size_t> (i)], i);
            // Single-precision arithmetic on values of a few units: a few 1e-6 apart at most.
            ASSERT_NEAR (at (x, i).real(), expected.real(), 2e-5f * (1.0f + std::abs (expected))) << c.name << " element " << i;
            ASSERT_NEAR (at (x, i).imag(), expected.imag(), 2e-5f * (1.0f + std::abs (expected))) << c.name << " element " << i;
        }
    }
}

TEST (ComplexVector, ReadsAndWritesPartsOverTheShorterLength)
{
    const auto values = randomValues (10, 3);
    auto v = vectorOf (values);
    auto all = v.section (0, 10);

    std::vector<float> out (12, 99.0f);
    // The target has 6 places for 10 elements, so writing stops after the sixth and out[6] keeps
    // its 99.
    all.getMagnitudes (Floats (out.data(), 6));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (out[static_cast<size_t> (i)], std::abs (values[static_cast<size_t> (i)]), 1e-6f);
    EXPECT_EQ (out[6], 99.0f);

    // Now the target is the longer one, and the vector's 10 elements set the end.
    all.getPhases (Floats (out.data(), 12));
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (out[static_cast<size_t> (i)], std::arg (values[static_cast<size_t> (i)]), 1e-6f);
    EXPECT_EQ (out[10], 99.0f);

    all.getRealParts (Floats (out.data(), 10));
    EXPECT_EQ (out[4], values[4].real());
    all.getImaginaryParts (Floats (out.data(), 10));
    EXPECT_EQ (out[4], values[4].imag());

    std::vector<float> reals { 1, 2, 3 }, imaginaries { -1, -2 };
    // The two parts stop separately: element 2 gets the real value 3 but keeps its former
    // imaginary part, as only two imaginary values are given.
    all.setParts (Floats (reals.data(), 3), Floats (imaginaries.data(), 2));
    EXPECT_EQ (at (v, 2), std::complex<float> (3.0f, values[2].imag()));
    EXPECT_EQ (at (v, 1), std::complex<float> (2.0f, -2.0f));

    std::vector<float> weights { 1, 0, 2 };
    const auto sum = all.weightedSum (Floats (weights.data(), 3));
    // Weights 1, 0 and 2 on the real parts 1, 2 and 3 give 1 + 0 + 6 = 7.
    EXPECT_FLOAT_EQ (sum.real(), 1.0f + 2.0f * 3.0f);

    // setPolar stops at the shortest of the three.
    std::vector<float> magnitudes { 2, 2, 2, 2 }, phases { 0.0f, static_cast<float> (M_PI / 2) };
    all.setPolar (Floats (magnitudes.data(), 4), Floats (phases.data(), 2));
    // Magnitude 2 at a quarter turn is 2i. Element 2 has a magnitude but no phase, so it is left
    // alone.
    EXPECT_NEAR (at (v, 1).imag(), 2.0f, 1e-6f);
    EXPECT_EQ (at (v, 2), std::complex<float> (3.0f, values[2].imag()));

    // Copies and clears work on a section of another vector's elements.
    ComplexVector other (4);
    // Starts at element 1 and is 3 long, so the copy takes the first 3 of the 10 source elements
    // and puts them at 1, 2 and 3.
    auto part = other.section (1, 3);
    part.copyFrom (all);
    EXPECT_EQ (at (other, 1), at (v, 0));
    EXPECT_EQ (at (other, 3), at (v, 2));
    part.clear();
    EXPECT_EQ (at (other, 2), std::complex<float> (0.0f, 0.0f));
}

TEST (ComplexVector, DivisionEdgeCases)
{
    ComplexVector x (3), y (3);
    // Interleaved pairs: 1 + 2i, 1 + 2i and 4 + 2i are divided by 0, NaN + i and 2i.
    const float numerator[] = { 1.0f, 2.0f, 1.0f, 2.0f, 4.0f, 2.0f };
    const float denominator[] = { 0.0f, 0.0f, std::nanf (""), 1.0f, 0.0f, 2.0f };
    auto xs = x.section (0, 3);
    xs.copyFromComplexArray (numerator, 3);
    y.section (0, 3).copyFromComplexArray (denominator, 3);
    xs.divide (y.section (0, 3));

    // By (0, 0): plain division's infinities.
    EXPECT_TRUE (std::isinf (at (x, 0).real()));
    EXPECT_TRUE (std::isinf (at (x, 0).imag()));
    // By (NaN, 1): the default quiet NaN pair.
    for (float part : { at (x, 1).real(), at (x, 1).imag() })
    {
        // The bits are compared because a NaN is unequal even to itself, so a float comparison
        // would fail whatever the result.
        uint32_t bits;
        std::memcpy (&bits, &part, sizeof bits);
        EXPECT_EQ (bits, 0x7fc00000u);
    }
    // (4 + 2i) / 2i = 1 - 2i.
    EXPECT_EQ (at (x, 2), std::complex<float> (1.0f, -2.0f));

    // A zero magnitude set to m points along the real axis.
    ComplexVector zero (1);
    // With no direction to preserve, the element is given phase 0.
    zero.section (0, 1).setMagnitude (2.0f);
    EXPECT_EQ (at (zero, 0), std::complex<float> (2.0f, 0.0f));
}

TEST (ComplexVector, PackedSpectrumRoundTrip)
{
    // FFT size 16: 9 elements, DC and Nyquist with zero imaginary parts.
    std::vector<float> packed (16);
    // Sixteen different values, so a misplaced one is noticed.
    for (int i = 0; i < 16; ++i)
        packed[static_cast<size_t> (i)] = static_cast<float> (i * 3 - 20);
    ComplexVector bins (9);
    auto all = bins.section (0, 9);
    all.setFromPackedSpectrum (packed.data());
    // The first two floats are the real parts of element 0 and element 8; from there element k
    // sits at 2k and 2k + 1, as element 3 shows with 6 and 7.
    EXPECT_EQ (at (bins, 0), std::complex<float> (packed[0], 0.0f));
    EXPECT_EQ (at (bins, 8), std::complex<float> (packed[1], 0.0f));
    EXPECT_EQ (at (bins, 3), std::complex<float> (packed[6], packed[7]));

    std::vector<float> back (16);
    all.getPackedSpectrum (back.data());
    // Exact equality holds because the values are only rearranged, not computed with.
    EXPECT_EQ (back, packed);
}

// ---------------------------------------------------------------------------------------------
// Cross-correlation

struct CcfOwner
{
    CkvoxfCcf_If* ccf = nullptr;
    // Also covers a failed creation: the pointer is then null and the call returns an error code.
    ~CcfOwner() { CkvoxfCcf_If::destroyInstance (&ccf); }
};

TEST (CrossCorrelation, SizesItsTransformAndRefusesBadLengths)
{
    CcfOwner owner;
    ASSERT_EQ (CkvoxfCcf_If::createInstance (&owner.ccf, 100, false), kvoxfOk);
    // Two signals of 100 give 199 lags, and the next power of two is 256. A shorter transform
    // would fold the far lags onto one another.
    EXPECT_EQ (owner.ccf->getFftSize(), 256);

    for (int maxLength : { 0, -3, (1 << 28) + 1 })
    {
        // Starts as a non-null address, so the null found afterwards must have been written by
        // createInstance.
        CkvoxfCcf_If* ccf = reinterpret_cast<CkvoxfCcf_If*> (&ccf);
        EXPECT_EQ (CkvoxfCcf_If::createInstance (&ccf, maxLength, false), kvoxfInvalidArgument) << maxLength;
        EXPECT_EQ (ccf, nullptr);
    }

    // A maximum length of 1 gets the smallest transform.
    CcfOwner single;
    ASSERT_EQ (CkvoxfCcf_If::createInstance (&single.ccf, 1, false), kvoxfOk);
    EXPECT_EQ (single.ccf->getFftSize(), 4);

    // Lengths beyond the maximum are refused rather than read past the work buffers.
    std::vector<float> signal (200, 1.0f), result (400, 7.0f);
    // One over the maximum of 100. The arrays themselves are large enough, so the refusal can only
    // come from the length check, and the 7 shows that no result was written.
    const int tooLong[2] = { 101, 50 };
    EXPECT_FALSE (owner.ccf->compute (result.data(), signal.data(), signal.data(), tooLong));
    EXPECT_EQ (result[0], 7.0f);
    // An empty signal is refused as well, even next to a valid second length.
    const int empty[2] = { 0, 50 };
    EXPECT_FALSE (owner.ccf->compute (result.data(), signal.data(), signal.data(), empty));

    CkvoxfCcf_If* none = nullptr;
    EXPECT_EQ (CkvoxfCcf_If::destroyInstance (&none), kvoxfInvalidArgument);
}

TEST (CrossCorrelation, CorrelatesShortSignalsExactly)
{
    CcfOwner owner;
    ASSERT_EQ (CkvoxfCcf_If::createInstance (&owner.ccf, 8, false), kvoxfOk);
    const std::vector<float> a { 1, 2, 3 };
    const int inputLengths[2] = { 3, 3 };
    // Overlapping lags number 3 + 3 - 1 = 5, which is the room the caller must provide for the
    // result.
    EXPECT_EQ (CkvoxfCcf_If::getResultLength (inputLengths), 5);
    std::vector<float> result (5);
    ASSERT_TRUE (owner.ccf->compute (result.data(), a.data(), a.data(), inputLengths));
    // Lag 0 is 1 + 4 + 9 = 14, lag 1 is 2 * 1 + 3 * 2 = 8 and lag 2 is 3 * 1 = 3. The negative
    // lags mirror them because both inputs are the same.
    const float expected[] = { 3, 8, 14, 8, 3 };   // lags -2 .. 2
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (result[static_cast<size_t> (i)], expected[i], 1e-5f) << "lag " << i - 2;
    EXPECT_NEAR (owner.ccf->getPeakValue(), 14.0f, 1e-5f);

    // Lengths 4 and 2: lags -1 .. 3 of c[k] = sum a[j + k] b[j].
    const std::vector<float> longer { 1, 0, 2, 5 }, shorter { 3, 1 };
    const int mixed[2] = { 4, 2 };
    ASSERT_TRUE (owner.ccf->compute (result.data(), longer.data(), shorter.data(), mixed));
    // Lag -1 has only a[0] b[1] = 1; lag 2 is 2 * 3 + 5 * 1 = 11 and lag 3 is 5 * 3 = 15. The
    // unequal inputs would reveal swapped operands or a reversed lag order.
    const float expectedMixed[] = { 1, 3, 2, 11, 15 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (result[static_cast<size_t> (i)], expectedMixed[i], 1e-5f) << "lag " << i - 1;
}

TEST (CrossCorrelation, FindsTheDelayOfAnEchoAndNormalises)
{
    // A burst of noise and the same burst 37 samples later: the correlation peaks at lag 37.
    constexpr int n = 400, delay = 37;
    std::mt19937 random (8);
    std::normal_distribution<float> gaussian (0.0f, 1.0f);
    std::vector<float> a (n, 0.0f), b (n, 0.0f);
    // Stops 37 short of the end so that the delayed copy fits in a whole; the first 37 samples of
    // a and the last 37 of b stay zero.
    for (int i = 0; i < n - delay; ++i)
    {
        b[static_cast<size_t> (i)] = gaussian (random);
        a[static_cast<size_t> (i + delay)] = b[static_cast<size_t> (i)];
    }

    CcfOwner plain;
    ASSERT_EQ (CkvoxfCcf_If::createInstance (&plain.ccf, n, false), kvoxfOk);
    const int inputLengths[2] = { n, n };
    std::vector<float> result (static_cast<size_t> (2 * n - 1));
    ASSERT_TRUE (plain.ccf->compute (result.data(), a.data(), b.data(), inputLengths));
    // Index n - 1 = 399 is lag 0, so a delay of 37 is expected at index 436. A positive lag means
    // that the first signal is the later one.
    const auto peak = std::max_element (result.begin(), result.end()) - result.begin();
    EXPECT_EQ (peak - (n - 1), delay);

    // Normalised, a zero-mean signal with itself gives (n - 1) / n at lag 0.
    std::vector<float> zeroMean (64);
    // Four full periods in 64 samples, so the mean is zero up to rounding.
    for (int i = 0; i < 64; ++i)
        zeroMean[static_cast<size_t> (i)] = std::sin (2.0f * static_cast<float> (M_PI) * 4.0f * static_cast<float> (i) / 64.0f);
    CcfOwner normalised;
    ASSERT_EQ (CkvoxfCcf_If::createInstance (&normalised.ccf, 64, true), kvoxfOk);
    const int same[2] = { 64, 64 };
    std::vector<float> correlation (127);
    ASSERT_TRUE (normalised.ccf->compute (correlation.data(), zeroMean.data(), zeroMean.data(), same));
    // Index 63 is lag 0 of the 127 results. The sine's squares sum to 32 and its variance over n -
    // 1 is 32 / 63, so 32 / (64 * 32 / 63) gives 63 / 64 rather than 1.
    EXPECT_NEAR (correlation[63], 63.0f / 64.0f, 1e-5f);
}
} // namespace
