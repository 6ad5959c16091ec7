/*
 * Checks the vectorised math kit in three stages. Feature detection runs first against a scripted
 * processor, then a parameterised suite runs the same tests on the SSE2, SSE4.2 and AVX builds
 * through a table of function pointers, and a last test calls the functions that pick a build
 * themselves. Variants this processor cannot execute are skipped before their code is reached.
 * Expected values come from double-precision library calls, a plain reference FFT or small
 * hand-worked inputs. Random inputs use fixed seeds, so failures repeat.
 */
#include "platform/vectorkit/VectorKit.h"
#include "tests/platform/vectorkit/ReferenceFft.h"
#include "tests/platform/vectorkit/UlpDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vk = velorin::vectorkit;

namespace
{
// ---------------------------------------------------------------------------------------------
// Processor features, through a fake CPUID and XGETBV.

vk::CpuidRegisters fakeLeaf1;
// The fake queries take no context argument, so each test case passes its register values to them
// through these globals.
uint64_t fakeXcr0 = 0;
// Counts calls so that a test can prove the instruction was not asked for; it has to be zeroed
// before each case.
int xgetbvCalls = 0;

// Answers leaf 1 with the scripted registers and any other leaf with zeros.
vk::CpuidRegisters fakeCpuid (uint32_t leaf, uint32_t)
{
    return leaf == 1 ? fakeLeaf1 : vk::CpuidRegisters {};
}

uint64_t fakeXgetbv (uint32_t)
{
    ++xgetbvCalls;
    return fakeXcr0;
}

// Bit positions in the registers that CPUID leaf 1 returns. They are written out here rather than
// taken from the kit, so a wrong bit there shows up as a wrong mask.
constexpr uint32_t edxSse = 1u << 25, edxSse2 = 1u << 26;
constexpr uint32_t ecxSse3 = 1u << 0, ecxSsse3 = 1u << 9, ecxSse41 = 1u << 19, ecxSse42 = 1u << 20;
constexpr uint32_t ecxOsXsave = 1u << 27, ecxAvx = 1u << 28;

TEST (ProcessorFeatures, MapsCpuidAndXcr0ToTheFeatureMask)
{
    struct Case
    {
        uint32_t ecx, edx;
        uint64_t xcr0;
        uint64_t expected;
        // Whether XGETBV has to be called: true just where ecx has the OSXSAVE bit.
        bool asksXgetbv;
    };

    const uint64_t sseAll = vk::featureSse | vk::featureSse2 | vk::featureSse3 | vk::featureSsse3
                            | vk::featureSse41 | vk::featureSse42;
    const uint32_t ecxSseAll = ecxSse3 | ecxSsse3 | ecxSse41 | ecxSse42;

    // The xcr0 values are bit masks: 0x7 has bits 0 to 2 set, 0x3 lacks bit 2. The last case keeps
    // 0x7 although it must not be read, so a kit that asked anyway would wrongly report AVX as
    // enabled.
    const Case cases[] = {
        { 0, 0, 0, 0, false },
        { 0, edxSse | edxSse2, 0, vk::featureSse | vk::featureSse2, false },
        { ecxSseAll, edxSse | edxSse2, 0, sseAll, false },
        // AVX with operating-system support for its registers.
        { ecxSseAll | ecxOsXsave | ecxAvx, edxSse | edxSse2, 0x7, sseAll | vk::featureOsXsave | vk::featureAvx | vk::featureAvxEnabled, true },
        // AVX reported, but the operating system does not save the upper halves (XCR0 bit 2).
        { ecxSseAll | ecxOsXsave | ecxAvx, edxSse | edxSse2, 0x3, sseAll | vk::featureOsXsave | vk::featureAvx, true },
        // AVX reported without OSXSAVE: XGETBV would fault and must not be executed.
        { ecxSseAll | ecxAvx, edxSse | edxSse2, 0x7, sseAll | vk::featureAvx, false },
    };

    const vk::ProcessorQuery fake { fakeCpuid, fakeXgetbv };
    for (const auto& c : cases)
    {
        // All three globals are set before the query, since values left from the previous case
        // would otherwise leak into this one.
        fakeLeaf1 = { 0, 0, c.ecx, c.edx };
        fakeXcr0 = c.xcr0;
        xgetbvCalls = 0;
        vk::CpuidRegisters leaf1;
        EXPECT_EQ (vk::getProcessorFeatures (fake, &leaf1), c.expected) << "ecx " << c.ecx;
        EXPECT_EQ (leaf1.ecx, c.ecx);
        // Compares only whether a call happened, so the kit may ask more than once.
        EXPECT_EQ (xgetbvCalls > 0, c.asksXgetbv) << "ecx " << c.ecx;
    }
}

TEST (ProcessorFeatures, HardwareQueryReportsSse2OnThisProcessor)
{
    // Every x86-64 processor has SSE2.
    EXPECT_NE (vk::getProcessorFeatures (vk::hardwareQuery(), nullptr) & vk::featureSse2, 0u);
}

// ---------------------------------------------------------------------------------------------
// The variants, each run only where this processor can execute it.

struct Variant
{
    // Appears in the skip message and as the suffix of the test names.
    const char* name;
    // Feature bits that must all be present before any function of the variant may run.
    uint64_t needs;
    // This and the logarithm work in place: the one array is both argument and result.
    void (*exponential) (float*, int) noexcept;
    void (*naturalLog) (float*, int) noexcept;
    // Takes the arguments, then writes the sines and the cosines to separate arrays.
    void (*sinCos) (const float*, float*, float*, int) noexcept;
    // Complex input is interleaved, real part first, and the count is in complex values: n results
    // need 2n input floats.
    void (*complexPhase) (const float*, float*, int) noexcept;
    void (*complexMagnitude) (const float*, float*, int) noexcept;
    // Writes the extreme value and its index through the last two pointers.
    void (*maxIndex) (const float*, int, float*, int*) noexcept;
    void (*minIndex) (const float*, int, float*, int*) noexcept;
    void (*add) (float*, const float*, int) noexcept;
    // Computes the second operand minus the first, into the third.
    void (*complexSubtract) (const float*, const float*, float*, int) noexcept;
    // Multiplies the second array in place by the first; the count is in floats, not in complex
    // values.
    void (*multiplyPackedSpectra) (const float*, float*, int) noexcept;
    void (*mean) (const float*, int, float*) noexcept;
    void (*standardDeviation) (const float*, int, float*) noexcept;
    void (*normL2) (const float*, int, float*) noexcept;
    void (*dotProduct) (const float*, const float*, int, float*) noexcept;
    /** Runs the real FFT of the order (forward or inverse) from src into dst (which may be src);
        returns the first failing status or 0. */
    int (*realFft) (int order, const float* src, float* dst, bool inverse);
};

/** Sets up the variant's real FFT of one order in vectors and runs it. */
template <typename Spec, typename GetSize, typename Init, typename Transform>
int runRealFft (GetSize getSize, Init init, Transform forward, Transform inverse,
                int order, const float* src, float* dst, bool inverseDirection)
{
    // The kit reports how much memory it needs and the caller provides it: size query, then
    // initialisation, then transform. A non-zero status ends the sequence at once, so a refused
    // order never gets as far as touching src or dst.
    int specBytes = 0, initBytes = 0, workBytes = 0;
    if (const int status = getSize (order, vk::fftNoScaling, vk::fftAlgorithmFast, &specBytes, &initBytes, &workBytes))
        return status;
    // The extra byte keeps the pointer to the init memory non-null when its size is reported as 0,
    // since an empty vector may return a null pointer.
    std::vector<unsigned char> specMemory (static_cast<size_t> (specBytes)), initMemory (static_cast<size_t> (initBytes) + 1),
                               work (static_cast<size_t> (workBytes));
    // Filled in by init. The vectors stay in scope until the transform has returned, so whatever
    // spec refers to in them remains valid.
    Spec* spec = nullptr;
    if (const int status = init (&spec, order, vk::fftNoScaling, vk::fftAlgorithmFast, specMemory.data(), initMemory.data()))
        return status;
    return (inverseDirection ? inverse : forward) (src, dst, spec, work.data());
}

// Builds one table row from a namespace name, used both as text and as a qualifier, so each
// variant must offer the same function names and signatures. The lambda captures nothing and
// therefore converts to the plain function pointer of the last field. It is needed because each
// namespace has its own spec type, which the table cannot express.
#define VELORIN_VARIANT(ns, needsBits)                                                      \
    Variant { #ns, needsBits, vk::ns::exponential, vk::ns::naturalLog, vk::ns::sinCos,     \
              vk::ns::complexPhase, vk::ns::complexMagnitude, vk::ns::maxIndex,            \
              vk::ns::minIndex, vk::ns::add, vk::ns::complexSubtract,                      \
              vk::ns::multiplyPackedSpectra, vk::ns::mean, vk::ns::standardDeviation,      \
              vk::ns::normL2, vk::ns::dotProduct,                                          \
              [] (int order, const float* src, float* dst, bool inverse)                   \
              {                                                                             \
                  return runRealFft<vk::ns::RealFftSpec> (vk::ns::realFftGetSize, vk::ns::realFftInit, \
                                                          vk::ns::realFftForward, vk::ns::realFftInverse, \
                                                          order, src, dst, inverse);       \
              } }

// AVX asks for the enabled bit, not just the reported one: the processor may have AVX while the
// operating system does not save its registers. A new variant needs only a row here to run through
// the whole suite.
const Variant variants[] = {
    VELORIN_VARIANT (sse2, vk::featureSse2),
    VELORIN_VARIANT (sse42, vk::featureSse41 | vk::featureSse42),
    VELORIN_VARIANT (avx, vk::featureAvxEnabled),
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Variant;
// without it, parameters print as raw bytes.
void PrintTo (const Variant& variant, std::ostream* os)
{
    *os << variant.name;
}

class KitVariant : public ::testing::TestWithParam<Variant>
{
protected:
    // Skipping in SetUp keeps the test body from running, so no unsupported instruction is
    // executed.
    void SetUp() override
    {
        const auto features = vk::getProcessorFeatures (vk::hardwareQuery(), nullptr);
        // Compares against the full mask because a variant may need several bits: with SSE4.1 but
        // no SSE4.2, the sse42 row is still skipped.
        if ((features & GetParam().needs) != GetParam().needs)
            GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " variant";
    }
};

using velorin::test::ulpDistance;

/** Arguments over the whole float range: a dense sweep, every binade, and the special values. */
std::vector<float> wideArguments (float lowest, float highest)
{
    // The bounds limit only the random sweep; the binades and special values are added whatever
    // they are. The total is 20000 + 554 + 12 = 20566 values, which is 8 * 2570 + 6, so a loop
    // eight floats wide also has a remainder to handle.
    std::vector<float> values;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (lowest, highest);
    for (int i = 0; i < 20000; ++i)
        values.push_back (uniform (random));
    // From 2^-149, the smallest subnormal, to 2^127, the power of two in the highest binade.
    for (int e = -149; e <= 127; ++e)
    {
        values.push_back (std::ldexp (1.0f, e));
        values.push_back (-std::ldexp (1.37f, e));
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float special : { 0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(), 1e-40f, -1e-40f,
                           std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1.0f, -1.0f })
        values.push_back (special);
    return values;
}

// Tolerance of the vectorised functions against the correctly rounded result: their polynomials
// are accurate to about 1e-8 and a handful of float operations add at most a few rounding errors.
constexpr int64_t mathUlps = 4;

TEST_P (KitVariant, ExponentialMatchesTheCorrectlyRoundedResult)
{
    // Float results underflow to zero below about -104 and overflow above about 88.7, so the sweep
    // crosses both ends and the subnormal results in between.
    auto values = wideArguments (-110.0f, 90.0f);
    auto results = values;
    GetParam().exponential (results.data(), static_cast<int> (results.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Computed in double and then rounded to float, so the reference's own error is negligible
        // beside the tolerance.
        const float expected = static_cast<float> (std::exp (static_cast<double> (values[i])));
        ASSERT_LE (ulpDistance (results[i], expected), mathUlps) << "exp (" << values[i] << ") = " << results[i];
    }
}

TEST_P (KitVariant, NaturalLogMatchesTheCorrectlyRoundedResult)
{
    // The sweep is not negative, but the added binades and special values are, and for those the
    // result has to be NaN. Both zeros have to give minus infinity.
    auto values = wideArguments (0.0f, 1000.0f);
    auto results = values;
    GetParam().naturalLog (results.data(), static_cast<int> (results.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        const float expected = static_cast<float> (std::log (static_cast<double> (values[i])));
        ASSERT_LE (ulpDistance (results[i], expected), mathUlps) << "ln (" << values[i] << ") = " << results[i];
    }
}

TEST_P (KitVariant, SineAndCosineMatchTheCorrectlyRoundedResult)
{
    auto values = wideArguments (-20000.0f, 20000.0f);
    // Around the zeros of sine and cosine, where a poor reduction shows.
    for (int k = -3000; k <= 3000; k += 7)
    {
        // The step of 7 is odd, so k alternates between even multiples of pi/2, the zeros of sine,
        // and odd ones, the zeros of cosine. Near a zero the result is tiny, and a small absolute
        // error in the reduced argument becomes many ulps.
        const float x = static_cast<float> (k * M_PI / 2);
        values.insert (values.end(), { x, std::nextafter (x, 0.0f), std::nextafter (x, 1e9f) });
    }
    std::vector<float> sines (values.size()), cosines (values.size());
    GetParam().sinCos (values.data(), sines.data(), cosines.data(), static_cast<int> (values.size()));
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double x = values[i];
        ASSERT_LE (ulpDistance (sines[i], static_cast<float> (std::sin (x))), mathUlps) << "sin (" << values[i] << ")";
        ASSERT_LE (ulpDistance (cosines[i], static_cast<float> (std::cos (x))), mathUlps) << "cos (" << values[i] << ")";
    }
}

TEST_P (KitVariant, AnElementsResultDependsOnlyOnItsValue)
{
    // Which elements a call computes one by one depends on where its output lies, so an element
    // computed alone and the same element amid others, at every offset from a register boundary,
    // must agree bit for bit: else a render differs from run to run with the heap's layout.
    const auto& kit = GetParam();
    using Run = std::function<void (const float* x, const float* y, float* out, int n)>;
    // Wraps functions of different shapes in one signature, so that a single loop can check them
    // all.
    struct Case
    {
        const char* name;
        std::vector<float> x;
        // Only atan2 reads y. The others ignore it.
        Run run;
    };

    const Case cases[] = {
        { "exp", wideArguments (-110.0f, 90.0f), [&] (const float* x, const float*, float* out, int n)
          { std::copy_n (x, n, out); kit.exponential (out, n); } },
        { "ln", wideArguments (0.0f, 1000.0f), [&] (const float* x, const float*, float* out, int n)
          { std::copy_n (x, n, out); kit.naturalLog (out, n); } },
        // Arguments beyond the reduction's range sit beside ones within it.
        { "sin", wideArguments (-20000.0f, 20000.0f), [&] (const float* x, const float*, float* out, int n)
          { std::vector<float> cosines ((size_t) n); kit.sinCos (x, out, cosines.data(), n); } },
        { "cos", wideArguments (-20000.0f, 20000.0f), [&] (const float* x, const float*, float* out, int n)
          {
              // The sines' address decides which elements are computed one by one.
              std::vector<float> cosines ((size_t) n);
              // The output under test is passed as the sines, so that its offset steers the split,
              // and the cosines are copied over it afterwards.
              kit.sinCos (x, out, cosines.data(), n);
              std::copy_n (cosines.data(), n, out);
          } },
        { "atan2", wideArguments (-100.0f, 100.0f), [&] (const float* x, const float* y, float* out, int n)
          {
              // Interleaves x as the real and y as the imaginary part, so the phase is atan2 (y,
              // x).
              std::vector<float> parts (2 * (size_t) n);
              for (int i = 0; i < n; ++i)
                  parts[2 * (size_t) i] = x[i], parts[2 * (size_t) i + 1] = y[i];
              kit.complexPhase (parts.data(), out, n);
          } },
    };

    // Compares bit patterns because == would call equal NaNs different and would take -0 and +0
    // for the same.
    const auto bits = [] (float value) { uint32_t b; std::memcpy (&b, &value, sizeof b); return b; };

    for (const auto& c : cases)
    {
        const int n = static_cast<int> (c.x.size());
        // The same values in reverse order, so atan2 gets varied pairs without a second random
        // set.
        std::vector<float> y (c.x.rbegin(), c.x.rend());

        // Eight floats are 32 bytes, the width of an AVX register, so the offsets cover each float
        // position within one. The 8 spare floats in the storage leave room for the largest shift,
        // 7.
        for (int offset = 0; offset < 8; ++offset)
        {
            std::vector<float> storage ((size_t) n + 8);
            float* const out = storage.data() + offset;
            c.run (c.x.data(), y.data(), out, n);

            for (int i = 0; i < n; ++i)
            {
                float alone = 0;
                // A count of 1 leaves no neighbours to share a register with. This makes 5 * 8 *
                // 20566 = 822640 single calls per variant, the bulk of the test's work.
                c.run (&c.x[(size_t) i], &y[(size_t) i], &alone, 1);
                ASSERT_EQ (bits (out[i]), bits (alone)) << c.name << " (" << c.x[(size_t) i] << ") at offset " << offset;
            }
        }
    }
}

TEST_P (KitVariant, PhaseAndMagnitudeOfComplexValues)
{
    std::vector<float> parts;
    const auto axis = wideArguments (-100.0f, 100.0f);
    std::mt19937 random (3);
    // Each value serves once as a real part, with a randomly chosen partner, so tiny and huge
    // magnitudes meet.
    for (size_t i = 0; i < axis.size(); ++i)
        parts.insert (parts.end(), { axis[i], axis[random() % axis.size()] });
    // Zeros, infinities and NaN against each other: the C library's answers apply.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Adds all 49 combinations of the seven values.
    for (float re : { 0.0f, -0.0f, inf, -inf, nan, 1.0f, -1.0f })
        for (float im : { 0.0f, -0.0f, inf, -inf, nan, 1.0f, -1.0f })
            parts.insert (parts.end(), { re, im });

    const int n = static_cast<int> (parts.size() / 2);
    std::vector<float> phases (n), magnitudes (n);
    GetParam().complexPhase (parts.data(), phases.data(), n);
    GetParam().complexMagnitude (parts.data(), magnitudes.data(), n);
    for (int i = 0; i < n; ++i)
    {
        const float re = parts[2 * i], im = parts[2 * i + 1];
        const float expectedPhase = static_cast<float> (std::atan2 (static_cast<double> (im), static_cast<double> (re)));
        ASSERT_LE (ulpDistance (phases[i], expectedPhase), mathUlps) << "atan2 (" << im << ", " << re << ")";
        // The magnitude must equal the plain float formula exactly, with its overflow: a part of
        // 1e30 squares to infinity and so gives infinity. A scaled version that avoided this would
        // fail here.
        ASSERT_EQ (ulpDistance (magnitudes[i], std::sqrt (re * re + im * im)), 0) << re << ", " << im;
    }
}

TEST_P (KitVariant, ComplexResultsMayOverwriteTheirInput)
{
    // Output at the input itself and one float before it: each element's result lands where
    // nothing unread lies.
    std::vector<float> parts;
    // 37 values are 4 * 8 + 5, so both full registers and leftover elements are exercised.
    for (int i = 0; i < 37; ++i)
        parts.insert (parts.end(), { std::cos (0.3f * i) * i, std::sin (0.3f * i) * i });
    const int n = static_cast<int> (parts.size() / 2);

    std::vector<float> expected (n);
    GetParam().complexMagnitude (parts.data(), expected.data(), n);

    for (int offset : { 0, 1 })
    {
        // One spare float in front gives offset 1 a place to write. Input pair i lies at indices 1
        // + 2i and 2 + 2i, and result i at 1 - offset + i. With offset 0, result 5 lands on index
        // 6, part of pair 2, which has been read by then.
        std::vector<float> buffer (1);
        buffer.insert (buffer.end(), parts.begin(), parts.end());
        GetParam().complexMagnitude (buffer.data() + 1, buffer.data() + 1 - offset, n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (buffer[1 - offset + i], expected[i]) << "offset " << offset << " element " << i;
    }
}

TEST_P (KitVariant, ExtremaIgnoreNanAndReportTheFirstOccurrence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<float> values;
        float max;
        int maxIndex;
        float min;
        int minIndex;
    };
    // Long enough to reach the register-wide path. The maximum stands at 9 and again at 41, so a
    // later equal value must not replace the earlier index, and the NaN at 30 must not disturb
    // either search.
    std::vector<float> long_ (50, 1.0f);
    long_[9] = 7.0f;
    long_[41] = 7.0f;
    long_[12] = -3.0f;
    long_[30] = nan;

    // In the last case the zeros compare equal, so the first, -0, is the answer for both maximum
    // and minimum.
    const Case cases[] = {
        { { 3.0f, 1.0f, 3.0f, 1.0f }, 3.0f, 0, 1.0f, 1 },
        { { nan, 2.0f, nan, 5.0f, 5.0f }, 5.0f, 3, 2.0f, 1 },
        { long_, 7.0f, 9, -3.0f, 12 },
        { { -0.0f, 0.0f }, -0.0f, 0, -0.0f, 0 },
    };
    for (const auto& c : cases)
    {
        float value = 0;
        // Starts at -1, which is no valid index, so a call that wrote nothing would be noticed.
        int index = -1;
        GetParam().maxIndex (c.values.data(), static_cast<int> (c.values.size()), &value, &index);
        EXPECT_EQ (value, c.max);
        EXPECT_EQ (index, c.maxIndex);
        // EXPECT_EQ treats -0 and +0 as equal, so the sign needs its own check.
        EXPECT_EQ (std::signbit (value), std::signbit (c.max));
        GetParam().minIndex (c.values.data(), static_cast<int> (c.values.size()), &value, &index);
        EXPECT_EQ (value, c.min);
        EXPECT_EQ (index, c.minIndex);
    }

    // Nothing but NaN, or nothing at all: NaN at index 0.
    const std::vector<float> nans (9, nan);
    float value = 0;
    int index = -1;
    GetParam().maxIndex (nans.data(), 9, &value, &index);
    EXPECT_TRUE (std::isnan (value));
    EXPECT_EQ (index, 0);
    GetParam().minIndex (nans.data(), 0, &value, &index);
    EXPECT_TRUE (std::isnan (value));
    EXPECT_EQ (index, 0);
}

TEST_P (KitVariant, PartlyOverlappingArgumentsRunInIndexOrder)
{
    // dst[i] += dst[i - 1] element by element is a running sum; a register-wide step would not be.
    std::vector<float> values (40, 1.0f);
    // The destination starts one float after the source, so each sum is the next addend: 1 + 1 =
    // 2, 2 + 1 = 3, up to 40 in the last element. Adding eight at once would read eight ones and
    // store eight twos.
    GetParam().add (values.data() + 1, values.data(), 39);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (values[i], static_cast<float> (i + 1));
}

TEST_P (KitVariant, ComplexSubtractTakesTheFirstOperandFromTheSecond)
{
    const std::vector<float> other { 1.0f, 2.0f, 3.0f, 4.0f };
    std::vector<float> self { 10.0f, 20.0f, 30.0f, 40.0f };
    // The result also overwrites the second operand: 10 - 1 = 9 up to 40 - 4 = 36.
    GetParam().complexSubtract (other.data(), self.data(), self.data(), 2);
    EXPECT_EQ (self, (std::vector<float> { 9.0f, 18.0f, 27.0f, 36.0f }));
}

TEST_P (KitVariant, MultipliesPackedSpectra)
{
    // DC and Nyquist multiply as reals, the pairs as complex values, a trailing float as a real.
    std::vector<float> spectrum { 2.0f, 3.0f };
    std::vector<float> other { 5.0f, 7.0f };
    for (int k = 1; k < 20; ++k)
    {
        // For k = 2 this is (2 - 2i) * (0.5 + 2i): real part 1 + 4 = 5, imaginary part 4 - 1 = 3.
        spectrum.insert (spectrum.end(), { static_cast<float> (k), static_cast<float> (-k) });
        other.insert (other.end(), { 0.5f, static_cast<float> (k % 3) });
    }
    // Makes the length odd, 2 + 38 + 1 = 41, so the last float has no partner and is multiplied
    // alone: 4 * 0.25 = 1.
    spectrum.push_back (4.0f);
    other.push_back (0.25f);

    auto product = spectrum;
    GetParam().multiplyPackedSpectra (other.data(), product.data(), static_cast<int> (product.size()));

    EXPECT_EQ (product[0], 10.0f);
    EXPECT_EQ (product[1], 21.0f);
    for (int k = 1; k < 20; ++k)
    {
        const float dr = spectrum[2 * k], di = spectrum[2 * k + 1], sr = other[2 * k], si = other[2 * k + 1];
        // Exact comparison is possible because all factors are small multiples of one half, so no
        // product or sum is rounded.
        EXPECT_EQ (product[2 * k], dr * sr - di * si);
        EXPECT_EQ (product[2 * k + 1], dr * si + di * sr);
    }
    EXPECT_EQ (product.back(), 1.0f);
}

TEST_P (KitVariant, StatisticsOfASine)
{
    // A sine of amplitude 2 over whole periods: mean 0, L2 norm 2 sqrt (n/2), deviation
    // 2 sqrt (n / (2 (n - 1))), dot product with itself n * 2.
    constexpr int n = 4096;
    // 16 periods of 256 samples each, so the positive and negative halves cancel in the mean.
    std::vector<float> sine (n);
    for (int i = 0; i < n; ++i)
        sine[i] = 2.0f * static_cast<float> (std::sin (2.0 * M_PI * 16.0 * i / n));

    // The starting values are far from the expected results, so a function that writes nothing
    // fails.
    float mean = 1, deviation = 0, norm = 0, dot = 0;
    GetParam().mean (sine.data(), n, &mean);
    GetParam().standardDeviation (sine.data(), n, &deviation);
    GetParam().normL2 (sine.data(), n, &norm);
    GetParam().dotProduct (sine.data(), sine.data(), n, &dot);

    // Sums of n floats: relative errors of a few 1e-6 at most.
    EXPECT_NEAR (mean, 0.0f, 1e-6f);
    // The divisor is n - 1. Dividing by n would give 1.41421 instead of 1.41439, a gap of about
    // 1.7e-4 that the tolerance of 1e-5 catches.
    EXPECT_NEAR (deviation, 2.0 * std::sqrt (n / (2.0 * (n - 1))), 1e-5);
    EXPECT_NEAR (norm, 2.0 * std::sqrt (n / 2.0), 1e-4);
    EXPECT_NEAR (dot, 2.0 * n, 1e-2);
}

TEST_P (KitVariant, RealFftMatchesTheExactSpectrumAndInvertsEverySize)
{
    std::mt19937 random (11);
    std::normal_distribution<float> gaussian (0.0f, 1.0f);
    // Covers each order from the kit's smallest up to 65536 points.
    for (int order = vk::minFftOrder; order <= 16; ++order)
    {
        const int n = 1 << order;
        std::vector<float> x (static_cast<size_t> (n));
        for (auto& v : x)
            v = gaussian (random);

        std::vector<float> spectrum (x.size());
        ASSERT_EQ (GetParam().realFft (order, x.data(), spectrum.data(), false), 0);
        const auto exact = velorin::test::exactPackedSpectrum (x, x.size());

        // A float FFT's error grows like eps * log2 N times the spectrum's magnitude, about
        // sqrt N for unit-variance noise; the bound allows four times that.
        const double bound = 4.0 * std::numeric_limits<float>::epsilon() * order * std::sqrt (static_cast<double> (n));
        // Takes the largest error over all packed floats, so DC and Nyquist are held to the same
        // bound as the other bins.
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
            worst = std::max (worst, std::abs (static_cast<double> (spectrum[static_cast<size_t> (i)]) - exact[static_cast<size_t> (i)]));
        EXPECT_LT (worst, bound) << "N " << n;

        // In place the same: the first pass reads the frame and the last writes the spectrum.
        std::vector<float> inPlace (x);
        // Has to come before the inverse below, which overwrites the spectrum compared against
        // here.
        ASSERT_EQ (GetParam().realFft (order, inPlace.data(), inPlace.data(), false), 0);
        EXPECT_EQ (inPlace, spectrum) << "N " << n;

        // Unscaled inverse, in place: N times the signal.
        ASSERT_EQ (GetParam().realFft (order, spectrum.data(), spectrum.data(), true), 0);
        double worstBack = 0.0;
        for (int i = 0; i < n; ++i)
            worstBack = std::max (worstBack, static_cast<double> (std::abs (spectrum[static_cast<size_t> (i)] / static_cast<float> (n) - x[static_cast<size_t> (i)])));
        // Dividing by N brings the result back to the scale of the signal, so this bound has no
        // sqrt N factor; at order 10 it is about 1.9e-5.
        EXPECT_LT (worstBack, 4.0 * std::numeric_limits<float>::epsilon() * order * 4.0) << "N " << n;
    }
}

TEST_P (KitVariant, RealFftOfAnImpulseAndOfASine)
{
    for (int order : { 2, 3, 5, 8, 12 })
    {
        const int n = 1 << order;
        std::vector<float> impulse (static_cast<size_t> (n), 0.0f), spectrum (static_cast<size_t> (n));
        // A single 1 at index 0 has a spectrum of 1 in each bin. In the packed layout, indices 0
        // and 1 (DC and Nyquist) and the even ones hold real parts and must be 1. The odd ones
        // from 3 on hold imaginary parts and must be 0.
        impulse[0] = 1.0f;
        ASSERT_EQ (GetParam().realFft (order, impulse.data(), spectrum.data(), false), 0);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (spectrum[static_cast<size_t> (i)], i < 2 || i % 2 == 0 ? 1.0f : 0.0f) << "N " << n << " index " << i;

        // sin (2 pi j / N): bin 1 has imaginary part -N/2 (the standard sign), all else zero.
        std::vector<float> sine (static_cast<size_t> (n));
        for (int j = 0; j < n; ++j)
            sine[static_cast<size_t> (j)] = static_cast<float> (std::sin (2.0 * M_PI * j / n));
        ASSERT_EQ (GetParam().realFft (order, sine.data(), spectrum.data(), false), 0);
        // Index 3 is the imaginary part of bin 1. For N = 4 the samples are 0, 1, 0, -1 and the
        // value there is -2. The tolerance grows with N, as the peak does.
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (spectrum[static_cast<size_t> (i)], i == 3 ? -n / 2.0f : 0.0f, 1e-5f * n) << "N " << n << " index " << i;
    }
}

TEST_P (KitVariant, RealFftRefusesBadArguments)
{
    int specBytes = 0, initBytes = 0, workBytes = 0;
    // Room for order 4 only. An order above the maximum would need far more, so the refusal has to
    // come before the transform runs.
    std::vector<float> frame (16);
    EXPECT_EQ (GetParam().realFft (1, frame.data(), frame.data(), false), vk::fftBadOrder);
    EXPECT_EQ (GetParam().realFft (vk::maxFftOrder + 1, frame.data(), frame.data(), false), vk::fftBadOrder);
    // Order 4 is valid, so the status can only come from the one argument that is wrong: a scaling
    // flag of 0 here, a null size pointer in the next call.
    EXPECT_EQ (vk::avx::realFftGetSize (4, 0, vk::fftAlgorithmFast, &specBytes, &initBytes, &workBytes), vk::fftBadFlag);
    EXPECT_EQ (vk::avx::realFftGetSize (4, vk::fftNoScaling, vk::fftAlgorithmFast, nullptr, &initBytes, &workBytes), vk::fftNullPointer);
}

// Lists variants even if this processor cannot run them, so they show up as skipped instead of
// vanishing from the report. The returned names become part of the test names and so must be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P (AllVariants, KitVariant, ::testing::ValuesIn (variants),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Calls the functions without a variant namespace, so the kit makes the choice itself. A wrong
// choice could end in an illegal instruction, not just in a wrong number.
TEST (KitDispatch, ChoosesAVariantThisProcessorRuns)
{
    // Interleaved, these are 3 - 4i and i, with magnitudes 5 and 1. The count of 2 passed below is
    // in complex values.
    const std::vector<float> a { 3.0f, -4.0f, 0.0f, 1.0f };
    const std::vector<float> b { 1.0f, 1.0f, 2.0f, 2.0f };
    std::vector<float> sum (4), difference (4), magnitudes (2), phases (2);
    vk::complexAdd (a.data(), b.data(), sum.data(), 2);
    // Gives b - a, the same operand order as in the variants: 1 - 3 = -2 and 1 + 4 = 5.
    vk::complexSubtract (a.data(), b.data(), difference.data(), 2);
    vk::complexMagnitude (a.data(), magnitudes.data(), 2);
    vk::complexPhase (a.data(), phases.data(), 2);
    EXPECT_EQ (sum, (std::vector<float> { 4.0f, -3.0f, 2.0f, 3.0f }));
    EXPECT_EQ (difference, (std::vector<float> { -2.0f, 5.0f, 2.0f, 1.0f }));
    EXPECT_EQ (magnitudes, (std::vector<float> { 5.0f, 1.0f }));
    EXPECT_NEAR (phases[0], std::atan2 (-4.0f, 3.0f), 1e-7f);
    EXPECT_NEAR (phases[1], static_cast<float> (M_PI / 2), 1e-7f);
}
} // namespace
