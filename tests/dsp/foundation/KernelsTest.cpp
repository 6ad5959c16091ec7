#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/dsp/foundation/KernelLevels.h"
#include "tests/platform/vectorkit/UlpDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using velorin::test::KernelLevelTest;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float pi = 3.14159265f;

using velorin::test::ulpDistance;

/** Random values in [-range, range], every seventh element a special value when asked. */
std::vector<float> testValues (int n, unsigned seed, float range, bool withSpecials)
{
    static const float specials[] = { nan, inf, -inf, 0.0f, -0.0f, 1e-40f, -3e-42f, 1.17549435e-38f, 3e38f, -1e37f, 1.0f };
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-range, range);
    std::vector<float> values (static_cast<size_t> (std::max (n, 0)));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = withSpecials && i % 7 == 3 ? specials[(i / 7) % std::size (specials)] : uniform (random);
    return values;
}

/** The kernel table of a level, or an empty table when this processor cannot run it. */
KvoxfKernelTable tableAt (int level)
{
    velorin::test::ScopedKernelLevel installed (level);
    return kvoxfGetCpuLevel() == level ? kvoxfKernelTable : KvoxfKernelTable {};
}

// Lengths around the register widths and unroll steps, plus the empty and negative ones.
const int lengths[] = { -3, 0, 1, 3, 4, 7, 8, 9, 17, 31, 64, 1000, 1027 };

// Guard floats after every array: a kernel that writes past its length changes them.
constexpr int guard = 9;
constexpr float guardValue = 12345.0f;

/** Inputs and outputs of one kernel call: arrays of length n plus guard (at least 2 + guard,
    since the spectrum entries always touch elements 0 and 1). */
struct Arrays
{
    std::vector<float> dst, a, b, out2;

    Arrays (int n, unsigned seed, float range, bool specials)
    {
        const int size = std::max (n, 2);
        dst = testValues (size, seed, range, specials);
        a = testValues (size, seed + 1, range, specials);
        b = testValues (size, seed + 2, range, specials);
        out2 = std::vector<float> (static_cast<size_t> (size), 0.0f);
        for (auto* v : { &dst, &a, &b, &out2 })
            v->insert (v->end(), guard, guardValue);
    }
};

struct ElementKernel
{
    const char* name;
    std::function<void (const KvoxfKernelTable&, Arrays&, int)> run;
    int64_t ulps;        // allowed distance from the generic set's result
    float range;         // of the random inputs
    bool specials;       // NaN, infinities, zeros and subnormals among the inputs
};

// Entries whose processor code performs the same float operations as the generic code give the
// same bits (0 ulps); the transcendental ones are within a few ulps of the correctly rounded
// result, as is the C library the generic set calls, so their distance is at most twice that.
const ElementKernel elementKernels[] = {
    { "Zero", [] (auto& t, auto& x, int n) { t.kvoxfZero (x.dst.data(), n); }, 0, 100, true },
    { "MaxEvery", [] (auto& t, auto& x, int n) { t.kvoxfMaxEvery (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "Add", [] (auto& t, auto& x, int n) { t.kvoxfAdd (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "AddConst", [] (auto& t, auto& x, int n) { t.kvoxfAddConst (x.dst.data(), 0.37f, n); }, 0, 100, true },
    { "Sub", [] (auto& t, auto& x, int n) { t.kvoxfSub (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "Mul", [] (auto& t, auto& x, int n) { t.kvoxfMul (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "MulConst", [] (auto& t, auto& x, int n) { t.kvoxfMulConst (x.dst.data(), -1.7f, n); }, 0, 100, true },
    { "Div", [] (auto& t, auto& x, int n) { t.kvoxfDiv (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "AddProduct", [] (auto& t, auto& x, int n) { t.kvoxfAddProduct (x.dst.data(), x.a.data(), x.b.data(), n); }, 0, 100, true },
    { "Abs", [] (auto& t, auto& x, int n) { t.kvoxfAbs (x.dst.data(), n); }, 0, 100, true },
    { "Sqrt", [] (auto& t, auto& x, int n) { t.kvoxfSqrt (x.dst.data(), n); }, 0, 100, true },
    { "Exp", [] (auto& t, auto& x, int n) { t.kvoxfExp (x.dst.data(), n); }, 8, 100, true },
    { "FloorLn", [] (auto& t, auto& x, int n) { t.kvoxfFloorLn (x.dst.data(), 1e-5f, 1e-5f, n); }, 8, 100, true },
    { "FloorLnOfSubnormals", [] (auto& t, auto& x, int n) { t.kvoxfFloorLn (x.dst.data(), -1.0f, 2.0f, n); }, 8, 1e-38f, true },
    { "ThresholdLt", [] (auto& t, auto& x, int n) { t.kvoxfThresholdLt (x.dst.data(), 0.5f, -2.0f, n); }, 0, 100, true },
    { "ThresholdGt", [] (auto& t, auto& x, int n) { t.kvoxfThresholdGt (x.dst.data(), 0.5f, -2.0f, n); }, 0, 100, true },
    { "SinCos", [] (auto& t, auto& x, int n) { t.kvoxfSinCos (x.dst.data(), x.out2.data(), x.a.data(), n); }, 8, 10000, true },
    { "WrapPhase", [] (auto& t, auto& x, int n) { t.kvoxfWrapPhase (x.dst.data(), x.a.data(), n); }, 0, 100, true },
    { "AddComplex", [] (auto& t, auto& x, int n) { t.kvoxfAddComplex (x.dst.data(), x.a.data(), n / 2); }, 0, 100, true },
    { "PackSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfPackSpectrum (x.dst.data(), x.a.data(), x.b.data(), n); }, 0, 100, true },
    { "UnpackSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfUnpackSpectrum (x.dst.data(), x.out2.data(), x.a.data(), n); }, 0, 100, true },
    { "MulSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfMulSpectrum (x.dst.data(), x.a.data(), n / 2); }, 0, 100, true },
    { "MulAccSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfMulAccSpectrum (x.dst.data(), x.a.data(), x.b.data(), n / 2); }, 0, 100, true },
    { "MagnitudeSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfMagnitudeSpectrum (x.dst.data(), x.a.data(), n / 2); }, 0, 100, true },
    { "MagnitudeSpectrumInPlace", [] (auto& t, auto& x, int n) { t.kvoxfMagnitudeSpectrum (x.dst.data(), x.dst.data(), n / 2); }, 0, 100, true },
    { "PhaseSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfPhaseSpectrum (x.dst.data(), x.a.data(), n / 2); }, 8, 100, true },
    { "PhaseSpectrumInPlace", [] (auto& t, auto& x, int n) { t.kvoxfPhaseSpectrum (x.dst.data(), x.dst.data(), n / 2); }, 8, 100, true },
    { "ConjugateSpectrum", [] (auto& t, auto& x, int n) { t.kvoxfConjugateSpectrum (x.dst.data(), n); }, 0, 100, true },
    // Partly overlapping arrays run element by element in index order in every set.
    { "AddOverlapping", [] (auto& t, auto& x, int n) { if (n >= 4) t.kvoxfAdd (x.dst.data() + 1, x.dst.data(), n - 1); }, 0, 100, false },
    { "MulAccOverlapping", [] (auto& t, auto& x, int n) { if (n >= 4) t.kvoxfMulAccSpectrum (x.dst.data() + 2, x.dst.data(), x.a.data(), n / 2 - 1); }, 0, 100, false },
};

class KernelSet : public KernelLevelTest
{
protected:
    KvoxfKernelTable generic = tableAt (kvoxfLevelGeneric);
};

TEST_P (KernelSet, ElementWiseEntriesMatchTheGenericSet)
{
    const auto set = kvoxfKernelTable;
    for (const auto& kernel : elementKernels)
    {
        for (int n : lengths)
        {
            const Arrays inputs (n, static_cast<unsigned> (n + 11), kernel.range, kernel.specials);
            Arrays expected = inputs, actual = inputs;
            kernel.run (generic, expected, n);
            kernel.run (set, actual, n);

            for (auto [e, a] : { std::pair { &expected.dst, &actual.dst }, std::pair { &expected.out2, &actual.out2 } })
                for (size_t i = 0; i < e->size(); ++i)
                    ASSERT_LE (ulpDistance ((*a)[i], (*e)[i]), kernel.ulps)
                        << kernel.name << " n " << n << " element " << i << ": " << (*a)[i] << " vs " << (*e)[i];

            // Nothing beyond the arrays (or their first two elements, for the spectrum entries).
            const size_t size = std::max (n, 2);
            for (size_t i = size; i < size + guard; ++i)
                ASSERT_EQ (actual.dst[i], guardValue) << kernel.name << " wrote past its end, n " << n;
        }
    }
}

TEST_P (KernelSet, StatisticsMatchTheGenericSet)
{
    const auto set = kvoxfKernelTable;
    for (int n : { 2, 3, 8, 17, 64, 1000, 16385 })
    {
        const auto a = testValues (n, 5, 10.0f, false);
        const auto b = testValues (n, 6, 10.0f, false);

        // Both sets sum n floats, in different orders: each result lies within n * eps of the
        // sum of the absolute terms (the bound of recursive summation), so they lie within
        // twice that of each other.
        double sumAbs = 0, sumSquares = 0, sumProducts = 0;
        for (int i = 0; i < n; ++i)
        {
            sumAbs += std::abs (a[i]);
            sumSquares += a[i] * a[i];
            sumProducts += std::abs (a[i] * b[i]);
        }
        const double eps = 2.0 * n * std::numeric_limits<float>::epsilon();

        float g = 0, s = 0;
        generic.kvoxfMean (a.data(), &g, n);
        set.kvoxfMean (a.data(), &s, n);
        EXPECT_NEAR (s, g, eps * sumAbs / n) << "mean, n " << n;

        generic.kvoxfRms (a.data(), &g, n);
        set.kvoxfRms (a.data(), &s, n);
        EXPECT_NEAR (s, g, eps * g + 1e-6f) << "rms, n " << n;

        generic.kvoxfStdDev (a.data(), &g, n);
        set.kvoxfStdDev (a.data(), &s, n);
        EXPECT_NEAR (s, g, eps * std::sqrt (sumSquares / (n - 1)) + 1e-6f) << "standard deviation, n " << n;

        generic.kvoxfDotProduct (a.data(), b.data(), &g, n);
        set.kvoxfDotProduct (a.data(), b.data(), &s, n);
        EXPECT_NEAR (s, g, eps * sumProducts) << "dot product, n " << n;
    }

    // Special values spread the same way through every summation order.
    for (int n : { 1, 5, 40 })
    {
        for (float special : { nan, inf })
        {
            auto a = testValues (n, 9, 10.0f, false);
            a[static_cast<size_t> (n / 2)] = special;
            float g = 0, s = 0;
            for (auto entry : { &KvoxfKernelTable::kvoxfMean, &KvoxfKernelTable::kvoxfRms, &KvoxfKernelTable::kvoxfStdDev })
            {
                (generic.*entry) (a.data(), &g, n);
                (set.*entry) (a.data(), &s, n);
                EXPECT_TRUE ((std::isnan (g) && std::isnan (s)) || g == s) << g << " vs " << s << ", n " << n;
            }
            generic.kvoxfDotProduct (a.data(), a.data(), &g, n);
            set.kvoxfDotProduct (a.data(), a.data(), &s, n);
            EXPECT_TRUE ((std::isnan (g) && std::isnan (s)) || g == s) << g << " vs " << s << ", n " << n;
        }
    }

    // Below the lengths the statistics are meant for, every set answers as the generic one.
    for (int n : { -1, 0, 1 })
    {
        const auto a = testValues (4, 1, 1.0f, false);
        float g = 0, s = 0;
        for (auto entry : { &KvoxfKernelTable::kvoxfMean, &KvoxfKernelTable::kvoxfRms, &KvoxfKernelTable::kvoxfStdDev })
        {
            (generic.*entry) (a.data(), &g, n);
            (set.*entry) (a.data(), &s, n);
            EXPECT_EQ (ulpDistance (s, g), 0) << g << " vs " << s << ", n " << n;
        }
        generic.kvoxfDotProduct (a.data(), a.data(), &g, n);
        set.kvoxfDotProduct (a.data(), a.data(), &s, n);
        EXPECT_EQ (s, g);
    }
}

TEST_P (KernelSet, ExtremaStartFromPlusMinus1e37)
{
    const auto& t = kvoxfKernelTable;
    struct Case
    {
        std::vector<float> values;
        float max;
        int maxIndex;
        float min;
        int minIndex;
    };
    std::vector<float> longVector (100, 2.0f);
    longVector[17] = 9.0f;
    longVector[83] = 9.0f;
    longVector[40] = -5.0f;
    longVector[60] = nan;

    const Case cases[] = {
        { {}, -1e37f, 0, 1e37f, 0 },
        { { 1.0f, 4.0f, 4.0f, -2.0f, -2.0f }, 4.0f, 1, -2.0f, 3 },
        { longVector, 9.0f, 17, -5.0f, 40 },
        { std::vector<float> (20, nan), -1e37f, 0, 1e37f, 0 },
        // Nothing beyond the start values: the start values themselves, at index 0.
        { { -inf, -1e38f, -1e37f }, -1e37f, 0, -inf, 0 },
        { { 1e38f, 1e37f, inf, 3e38f }, inf, 2, 1e37f, 0 },
    };
    for (const auto& c : cases)
    {
        const int n = static_cast<int> (c.values.size());
        float value = 0;
        int index = -1;
        t.kvoxfMaxIndex (c.values.data(), &value, &index, n);
        EXPECT_EQ (value, c.max) << "n " << n;
        EXPECT_EQ (index, c.maxIndex) << "n " << n;
        t.kvoxfMinIndex (c.values.data(), &value, &index, n);
        EXPECT_EQ (value, c.min) << "n " << n;
        EXPECT_EQ (index, c.minIndex) << "n " << n;
    }
}

TEST_P (KernelSet, SpectrumEntriesOnKnownValues)
{
    const auto& t = kvoxfKernelTable;

    // Pack and unpack with n = 8: re[0..4] and im[0..2] come back unchanged.
    const std::vector<float> re { 1, 2, 3, 4, 5 }, im { -6, -7, -8 };
    std::vector<float> packed (8), re2 (5), im2 (3);
    t.kvoxfPackSpectrum (packed.data(), re.data(), im.data(), 8);
    EXPECT_EQ (packed, (std::vector<float> { 1, 5, 2, -6, 3, -7, 4, -8 }));
    t.kvoxfUnpackSpectrum (re2.data(), im2.data(), packed.data(), 8);
    EXPECT_EQ (re2, re);
    EXPECT_EQ (im2, im);

    // Multiplying by the spectrum of a unit impulse changes nothing; DC and Nyquist multiply as reals.
    std::vector<float> spectrum { 3, -4, 1, 2, -5, 0.5f, 7, 8 };
    std::vector<float> impulse { 1, 1, 1, 0, 1, 0, 1, 0 };
    auto product = spectrum;
    t.kvoxfMulSpectrum (product.data(), impulse.data(), 4);
    EXPECT_EQ (product, spectrum);
    std::vector<float> scale { 2, 3, 1, 0, 1, 0, 1, 0 };
    t.kvoxfMulSpectrum (product.data(), scale.data(), 4);
    EXPECT_EQ (product[0], 6.0f);
    EXPECT_EQ (product[1], -12.0f);

    // Phase: element 0 is pi whatever the DC value; (0, -1) is -pi/2.
    const std::vector<float> bins { -2, 9, 0, -1, -1, 0 };
    std::vector<float> phase (3);
    t.kvoxfPhaseSpectrum (phase.data(), bins.data(), 3);
    EXPECT_FLOAT_EQ (phase[0], pi);
    EXPECT_FLOAT_EQ (phase[1], -pi / 2);
    EXPECT_FLOAT_EQ (phase[2], pi);

    // Magnitude: element 0 from the DC value alone.
    const std::vector<float> dcMinus3 { -3, 100, 3, 4 };
    std::vector<float> magnitude (2);
    t.kvoxfMagnitudeSpectrum (magnitude.data(), dcMinus3.data(), 2);
    EXPECT_EQ (magnitude, (std::vector<float> { 3, 5 }));

    // Conjugating with n = 2 changes nothing; with n = 8 bins 1 to 3.
    std::vector<float> pair { 1, 2 };
    t.kvoxfConjugateSpectrum (pair.data(), 2);
    EXPECT_EQ (pair, (std::vector<float> { 1, 2 }));
    t.kvoxfConjugateSpectrum (packed.data(), 8);
    EXPECT_EQ (packed, (std::vector<float> { 1, 5, 2, 6, 3, 7, 4, 8 }));

    // Multiply-accumulate: acc += a * b.
    std::vector<float> acc { 1, 1, 1, 1 };
    const std::vector<float> a { 2, 3, 1, 2 }, b { 5, 7, 3, -1 };
    t.kvoxfMulAccSpectrum (acc.data(), a.data(), b.data(), 2);
    EXPECT_EQ (acc, (std::vector<float> { 11, 22, 1 + 1 * 3 - 2 * -1, 1 + 1 * -1 + 2 * 3 }));
}

TEST_P (KernelSet, ThresholdsAndStandardDeviationOnKnownValues)
{
    const auto& t = kvoxfKernelTable;

    std::vector<float> values { 0.0f, -0.0f, 2.0f, -1.0f, -1e-40f, 0.5f };
    t.kvoxfThresholdLt (values.data(), 0.0f, 0.0f, 6);
    EXPECT_EQ (values, (std::vector<float> { 0.0f, -0.0f, 2.0f, 0.0f, 0.0f, 0.5f }));
    t.kvoxfThresholdGt (values.data(), 0.5f, 9.0f, 6);   // equal to the level stays
    EXPECT_EQ (values, (std::vector<float> { 0.0f, -0.0f, 9.0f, 0.0f, 0.0f, 0.5f }));

    const std::vector<float> oneToFour { 1, 2, 3, 4 };
    float sd = 0;
    t.kvoxfStdDev (oneToFour.data(), &sd, 4);
    EXPECT_FLOAT_EQ (sd, std::sqrt (5.0f / 3.0f));

    // ln with a floor: values below the level become the replacement value first.
    std::vector<float> logs { 0.0f, -5.0f, 1.0f, std::exp (2.0f) };
    t.kvoxfFloorLn (logs.data(), 1e-3f, 1e-3f, 4);
    EXPECT_FLOAT_EQ (logs[0], std::log (1e-3f));
    EXPECT_FLOAT_EQ (logs[1], std::log (1e-3f));
    EXPECT_FLOAT_EQ (logs[2], 0.0f);
    EXPECT_FLOAT_EQ (logs[3], 2.0f);
}

TEST_P (KernelSet, WrapsAPhaseRampIntoTheHalfOpenCircle)
{
    const auto& t = kvoxfKernelTable;

    std::vector<float> known { 3 * pi / 2, -3 * pi / 2, 0.0f, pi / 3 };
    std::vector<float> wrapped (4);
    t.kvoxfWrapPhase (wrapped.data(), known.data(), 4);
    EXPECT_NEAR (wrapped[0], -pi / 2, 1e-6f);
    EXPECT_NEAR (wrapped[1], pi / 2, 1e-6f);
    EXPECT_EQ (wrapped[2], 0.0f);
    EXPECT_NEAR (wrapped[3], pi / 3, 1e-6f);

    // The phase of a 440 Hz tone at 44.1 kHz over one second, unwrapped: wrapped, each value
    // lies in (-pi, pi] and differs from the true phase by a whole number of turns. The ramp
    // reaches 2765 rad, where a float's spacing is 2.4e-4.
    constexpr int n = 44100;
    std::vector<float> ramp (n), wrappedRamp (n);
    for (int i = 0; i < n; ++i)
        ramp[i] = static_cast<float> (2.0 * M_PI * 440.0 * i / 44100.0);
    t.kvoxfWrapPhase (wrappedRamp.data(), ramp.data(), n);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_GT (wrappedRamp[i], -pi - 1e-6f) << i;
        ASSERT_LE (wrappedRamp[i], pi + 1e-6f) << i;
        const double turns = (static_cast<double> (ramp[i]) - wrappedRamp[i]) / (2.0 * M_PI);
        ASSERT_NEAR (turns, std::round (turns), 1e-4) << i;
    }
}

TEST_P (KernelSet, SineThroughTheKernelsKeepsItsLevelAndFrequency)
{
    const auto& t = kvoxfKernelTable;

    // A 1 kHz sine of amplitude 0.5 at 48 kHz from the phase ramp: rms 0.5 / sqrt 2; its square
    // (by kvoxfMul) averages 0.125 and its dot product with a cosine of the same frequency
    // vanishes over whole periods, with one of another frequency too.
    constexpr int n = 4800;
    std::vector<float> phase (n), sine (n), cosine (n);
    for (int i = 0; i < n; ++i)
        phase[i] = static_cast<float> (2.0 * M_PI * 1000.0 * i / 48000.0);
    t.kvoxfSinCos (sine.data(), cosine.data(), phase.data(), n);
    t.kvoxfMulConst (sine.data(), 0.5f, n);

    float rms = 0, mean = 0, dot = 0, other = 0;
    t.kvoxfRms (sine.data(), &rms, n);
    EXPECT_NEAR (rms, 0.5 / std::sqrt (2.0), 1e-5);
    t.kvoxfDotProduct (sine.data(), cosine.data(), &dot, n);
    EXPECT_NEAR (dot, 0.0f, 1e-3f);

    std::vector<float> doubled (n), otherCosine (n);
    for (int i = 0; i < n; ++i)
        phase[i] *= 2.0f;
    t.kvoxfSinCos (doubled.data(), otherCosine.data(), phase.data(), n);
    t.kvoxfDotProduct (sine.data(), otherCosine.data(), &other, n);
    EXPECT_NEAR (other, 0.0f, 1e-3f);

    auto squared = sine;
    t.kvoxfMul (squared.data(), squared.data(), n);
    t.kvoxfMean (squared.data(), &mean, n);
    EXPECT_NEAR (mean, 0.125f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (EveryLevel, KernelSet, ::testing::ValuesIn (velorin::test::kernelLevels),
                          velorin::test::kernelLevelTestName);
} // namespace
