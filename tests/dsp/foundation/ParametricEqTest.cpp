/*
 * Exercises a parametric equaliser through its factory, its settings, its predicted magnitude
 * curve and the samples it puts out. Most tests make an Equaliser, configure it, then ask
 * getMagnitudeDb for the curve or send a signal through run; one test measures the filtered sines
 * and holds them against the curve, which ties the two together. Filter state lasts from one
 * process call to the next until reset. The noise added to the signal is on by default, so tests
 * that need exact zeros switch it off.
 */
#include "dsp/foundation/eq/ParametricEq.h"

#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
// Tests that turn Hz into cycles per sample divide by this rate, so the Equaliser they drive has
// to run at it too.
constexpr float sampleRate = 44100.0f;

/** Owns one equaliser made by the factory. */
struct Equaliser
{
    // gtest's ASSERT macros return from the enclosing function and cannot be used in a
    // constructor, so a failed creation is recorded with EXPECT and does not stop the test.
    explicit Equaliser (int channels = 1, float rate = sampleRate)
    {
        EXPECT_EQ (CParametricEqIf::createInstance (&eq, rate, channels), CParametricEqIf::resultOk);
    }
    // The struct owns the instance and frees it here. Keep one Equaliser per instance: a copy
    // would hold the same pointer.
    ~Equaliser() { CParametricEqIf::destroyInstance (&eq); }

    // A refused value ends configure but not the calling test, because ASSERT returns only from
    // the function it stands in.
    void configure (int type, float frequency, float q, float gainDb)
    {
        ASSERT_EQ (eq->setFilterType (type), 0);
        ASSERT_EQ (eq->setParameter (CParametricEqIf::frequencyParameter, frequency), 0);
        ASSERT_EQ (eq->setParameter (CParametricEqIf::qParameter, q), 0);
        ASSERT_EQ (eq->setParameter (CParametricEqIf::gainParameter, gainDb), 0);
    }

    // Takes the signal by value and filters that copy in place, so the caller's input stays intact
    // for comparison. It passes a single channel pointer and therefore suits one-channel instances
    // only. An empty signal would fail the check, since process refuses a count of 0.
    std::vector<float> run (std::vector<float> signal)
    {
        float* channel = signal.data();
        EXPECT_EQ (eq->process (&channel, &channel, static_cast<int> (signal.size())), 0);
        return signal;
    }

    // Set to null before the constructor body runs, so the factory and the destructor never see an
    // undefined pointer.
    CParametricEqIf* eq = nullptr;
};

// Filter settings in the order configure takes them: type, frequency in Hz, Q and gain in dB.
struct Design
{
    int type;
    float frequency, q, gainDb;
};
} // namespace

TEST (ParametricEq, FactoryRefusesBadArgumentsAndLeavesNull)
{
    // A live object on the stack gives the pointer a non-null start value. The factory may
    // overwrite the pointer but must not delete what it pointed to.
    kvoxParamEQ::CParametricEq existing (44100.0f, 1);
    CParametricEqIf* eq = &existing; // the factory must null it before refusing

    EXPECT_EQ (CParametricEqIf::createInstance (&eq, 44100.0f, 0), CParametricEqIf::resultInvalidArgument);
    EXPECT_EQ (eq, nullptr);
    EXPECT_EQ (CParametricEqIf::createInstance (&eq, 0.0f, 2), CParametricEqIf::resultInvalidArgument);
    // NaN makes ordered comparisons false, so a check written as rate <= 0 would let it through;
    // it needs a case of its own.
    EXPECT_EQ (CParametricEqIf::createInstance (&eq, std::nanf (""), 2), CParametricEqIf::resultInvalidArgument);
    EXPECT_EQ (eq, nullptr);
    EXPECT_EQ (CParametricEqIf::createInstance (nullptr, 44100.0f, 2), CParametricEqIf::resultInvalidArgument);

    // The pointer is null after the refusals above, so this covers destroying nothing, and the
    // next line covers passing no pointer at all.
    EXPECT_EQ (CParametricEqIf::destroyInstance (&eq), CParametricEqIf::resultInvalidArgument);
    EXPECT_EQ (CParametricEqIf::destroyInstance (nullptr), CParametricEqIf::resultInvalidArgument);

    ASSERT_EQ (CParametricEqIf::createInstance (&eq, 48000.0f, 2), CParametricEqIf::resultOk);
    ASSERT_NE (eq, nullptr);
    // A new instance is a 1000 Hz lowpass with Q 1 and 0 dB. Tests that do not set a value
    // themselves rely on these defaults.
    EXPECT_EQ (eq->getFilterType(), CParametricEqIf::lowpass);
    EXPECT_EQ (eq->getParameter (CParametricEqIf::frequencyParameter), 1000.0f);
    EXPECT_EQ (eq->getParameter (CParametricEqIf::qParameter), 1.0f);
    EXPECT_EQ (eq->getParameter (CParametricEqIf::gainParameter), 0.0f);
    EXPECT_TRUE (eq->isNoiseEnabled());
    EXPECT_FALSE (eq->isBypassed());
    EXPECT_EQ (CParametricEqIf::destroyInstance (&eq), CParametricEqIf::resultOk);
    EXPECT_EQ (eq, nullptr);

    EXPECT_STREQ (paramEqGetVersion(), "1.2.11+e9e9163");
    EXPECT_EQ (std::string (paramEqGetBuildDate()).size(), 11u);
}

TEST (ParametricEq, ParametersAreCheckedAgainstTheirRanges)
{
    struct Case
    {
        int index;
        float value;
        int result;
        // The value getParameter must return after the call. It is not compared for an index
        // outside 0 to numParameters - 1.
        float stored;
    };
    // The rows share one instance and build on each other, so their order matters. A refused value
    // must leave the former one in place: 5 Hz leaves the default 1000, 10 and 20000 are then
    // stored, and 20001 leaves 20000. The frequency limits themselves are thus accepted.
    const Case cases[] = {
        { 0, 5.0f, 2, 1000.0f },       { 0, 10.0f, 0, 10.0f },       { 0, 20000.0f, 0, 20000.0f },
        { 0, 20001.0f, 2, 20000.0f },  { 1, 24.0f, 0, 24.0f },       { 1, 0.05f, 2, 24.0f },
        { 1, 0.1f, 0, 0.1f },          { 2, -96.0f, 0, -96.0f },     { 2, 24.5f, 2, -96.0f },
        { 2, std::nanf (""), 2, -96.0f }, // NaN would poison the filter state for good
        { 3, 0.5f, 2, 0.0f },          { -1, 1.0f, 2, 0.0f },        { 8, 1.0f, 2, 0.0f },
    };

    Equaliser e;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " value " << c.value);
        EXPECT_EQ (e.eq->setParameter (c.index, c.value), c.result);
        if (c.index >= 0 && c.index < CParametricEqIf::numParameters)
        {
            EXPECT_EQ (e.eq->getParameter (c.index), c.stored);
        }
    }

    // Reading: 0-7 are stored values, anything else reads as 0 instead of out of bounds.
    EXPECT_EQ (e.eq->getParameter (-1), 0.0f);
    EXPECT_EQ (e.eq->getParameter (8), 0.0f);
    EXPECT_EQ (e.eq->getParameter (1000000), 0.0f);

    // Peaking differs from the default lowpass, so the last check shows both that this call took
    // effect and that the two refused types left it alone.
    EXPECT_EQ (e.eq->setFilterType (CParametricEqIf::peaking), 0);
    EXPECT_EQ (e.eq->setFilterType (13), CParametricEqIf::resultInvalidArgument);
    EXPECT_EQ (e.eq->setFilterType (-1), CParametricEqIf::resultInvalidArgument);
    EXPECT_EQ (e.eq->getFilterType(), CParametricEqIf::peaking);
}

TEST (ParametricEq, MagnitudeResponseHasTheDocumentedShape)
{
    constexpr float nyquist = sampleRate / 2.0f;
    // Half power is 10 log10 (0.5) = -3.0103 dB. A second-order lowpass or highpass has a gain of
    // Q at its own frequency, and 20 log10 (0.70710678) gives the same figure.
    constexpr double halfPowerDb = -3.0103;

    struct Case
    {
        Design design;
        float probeHz;
        double expectedDb;
        // Bilinear designs are exact at their frequency, DC and Nyquist up to the rounding of
        // single-precision coefficients, which shows most at a shelf's far end.
        double toleranceDb;
    };
    using E = CParametricEqIf;
    // The probes sit where the answer is known without running the filter: a peak has its full
    // gain at its own frequency, a low shelf at 0 Hz and a high shelf at Nyquist, while a 0 dB
    // peak and an allpass are flat throughout.
    const Case cases[] = {
        { { E::lowpass, 1000, 0.70710678f, 0 }, 1000, halfPowerDb, 0.001 },
        { { E::lowpass, 1000, 0.70710678f, 0 }, 0, 0.0, 0.001 },
        { { E::lowpass, 1000, 0.70710678f, 0 }, 10, 0.0, 0.001 },
        { { E::highpass, 1000, 0.70710678f, 0 }, 1000, halfPowerDb, 0.001 },
        { { E::highpass, 1000, 0.70710678f, 0 }, nyquist, 0.0, 0.001 },
        { { E::bandpass, 2000, 2, 0 }, 2000, 0.0, 0.001 },
        { { E::bandpass, 2000, 2, 0 }, 20, -46.02, 0.1 }, // far below: (f / f0) / Q, plus warping
        { { E::notch, 2000, 2, 0 }, 0, 0.0, 0.001 },
        { { E::peaking, 1000, 1, 6 }, 1000, 6.0, 0.001 },
        { { E::peaking, 1000, 1, -12 }, 1000, -12.0, 0.001 },
        { { E::peaking, 1000, 1, 0 }, 50, 0.0, 1e-4 },
        { { E::peaking, 1000, 1, 0 }, 1000, 0.0, 1e-4 },
        { { E::peaking, 1000, 1, 0 }, 15000, 0.0, 1e-4 },
        { { E::lowShelf, 200, 0.70710678f, 12 }, 0, 12.0, 0.01 },
        { { E::lowShelf, 200, 0.70710678f, 12 }, nyquist, 0.0, 0.001 },
        { { E::highShelf, 5000, 0.70710678f, -12 }, nyquist, -12.0, 0.01 },
        { { E::highShelf, 5000, 0.70710678f, -12 }, 0, 0.0, 0.001 },
        { { E::firstOrderLowpass, 1000, 1, 0 }, 0, 0.0, 0.001 },
        { { E::firstOrderHighpass, 1000, 1, 0 }, nyquist, 0.0, 0.001 },
        // First-order shelves reach their gain only far from the corner frequency.
        { { E::firstOrderLowShelf, 100, 1, 12 }, 0, 12.0, 0.1 },
        { { E::firstOrderLowShelf, 100, 1, 12 }, nyquist, 0.0, 0.1 },
        { { E::firstOrderLowShelf, 100, 1, -12 }, 0, -12.0, 0.1 },
        { { E::firstOrderHighShelf, 100, 1, 12 }, 0, 0.0, 0.001 },
        { { E::firstOrderHighShelf, 100, 1, 12 }, nyquist, 12.0, 0.2 },
        { { E::firstOrderHighShelf, 100, 1, -12 }, nyquist, -12.0, 0.2 },
        { { E::allpass, 1000, 2, 0 }, 100, 0.0, 1e-4 },
        { { E::allpass, 1000, 2, 0 }, 1000, 0.0, 1e-4 },
        { { E::firstOrderAllpass, 1000, 1, 0 }, 5000, 0.0, 1e-4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.design.type << " f " << c.design.frequency << " G "
                                         << c.design.gainDb << " at " << c.probeHz << " Hz");
        // A new instance per row keeps settings from carrying over, so rows can be added or moved
        // freely.
        Equaliser e;
        e.configure (c.design.type, c.design.frequency, c.design.q, c.design.gainDb);
        // No block has been processed yet, so the curve has to follow the settings just made and
        // not wait for the next process call.
        EXPECT_NEAR (e.eq->getMagnitudeDb (c.probeHz), c.expectedDb, c.toleranceDb);
    }

    // A notch takes its frequency out completely: a deep but finite level.
    Equaliser e;
    e.configure (CParametricEqIf::notch, 2000, 2, 0);
    // A magnitude of exactly zero would turn into minus infinity in decibels; the finite check
    // below requires the function to avoid that.
    const float atNotch = e.eq->getMagnitudeDb (2000.0f);
    EXPECT_LT (atNotch, -60.0f);
    EXPECT_TRUE (std::isfinite (atNotch));
}

TEST (ParametricEq, MeasuredResponseOfEveryTypeMatchesTheMagnitudeFunction)
{
    const float probes[] = { 60.0f, 400.0f, 1000.0f, 3000.0f, 12000.0f };
    constexpr std::size_t length = 44100;
    constexpr std::size_t settle = 4410; // every design here rings down well within 100 ms

    // Types are taken as the integers from 0 up to numFilterTypes, so a type added to that range
    // is tested here without further change.
    for (int type = 0; type < CParametricEqIf::numFilterTypes; ++type)
    {
        for (float gainDb : { -9.0f, 9.0f })
        {
            Equaliser e;
            e.configure (type, 1000.0f, 1.5f, gainDb);

            for (float probe : probes)
            {
                SCOPED_TRACE (testing::Message() << "type " << type << " gain " << gainDb << " at " << probe << " Hz");
                const double cycles = probe / sampleRate;
                const auto input = velorin::test::makeSine (length, cycles, 0.5);
                // Removes the ringing of the previous probe. The settings have to survive the
                // reset, because configure runs once for the five probes.
                e.eq->reset();
                const auto output = e.run (input);

                const double predicted = e.eq->getMagnitudeDb (probe);
                // Measures the 39690 samples after the settling time. These 0.9 s hold a whole
                // number of periods for the five probes, for example 54 at 60 Hz.
                const double measured = velorin::test::gainDb (input, output, settle, length - settle, cycles);
                // Close to zero amplitude, tiny rounding differences become large in decibels:
                // 1e-6 and 1e-7 are 20 dB apart. There both levels only have to be low, not equal.
                if (predicted < -60.0)
                    EXPECT_LT (measured, -60.0); // the notch at its own frequency
                else
                    EXPECT_NEAR (measured, predicted, 0.01); // single-precision filtering error only
            }
        }
    }
}

TEST (ParametricEq, ZeroDecibelShelvesAndPeaksPassTheSignalUnchanged)
{
    // A shelf or peak set to 0 dB must be transparent, polarity included: swapping the filter
    // in or out of a chain must not flip the signal.
    const auto input = velorin::test::makeSine (4096, 300.0 / sampleRate, 0.8);

    for (int type : { CParametricEqIf::firstOrderLowShelf, CParametricEqIf::firstOrderHighShelf,
                      CParametricEqIf::lowShelf, CParametricEqIf::highShelf, CParametricEqIf::peaking })
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        Equaliser e;
        e.configure (type, 500.0f, 1.0f, 0.0f);
        const auto output = e.run (input);
        // Comparing samples catches a flipped sign, which a level measurement would miss: 0.8
        // coming back as -0.8 is off by 1.6. The default noise stays on, being far smaller than
        // the tolerance.
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], input[i], 1e-5f) << "sample " << i;
    }

    // A boosting low shelf raises a sine far below its corner in phase (the analog
    // prototype at 20 Hz: -0.06 rad).
    constexpr double cycles = 20.0 / sampleRate;
    // Two seconds hold 40 periods of 20 Hz. The fits below skip the first 8820 samples, or 4
    // periods, while the filter settles, and use the remaining 36.
    const auto low = velorin::test::makeSine (88200, cycles, 0.1);
    Equaliser boost;
    boost.configure (CParametricEqIf::firstOrderLowShelf, 1000.0f, 1.0f, 12.0f);
    const auto boosted = boost.run (low);
    const auto inFit = velorin::test::fitSine (low, 8820, 79380, cycles);
    const auto outFit = velorin::test::fitSine (boosted, 8820, 79380, cycles);
    EXPECT_NEAR (20.0 * std::log10 (outFit.amplitude / inFit.amplitude), boost.eq->getMagnitudeDb (20.0f), 0.01);
    // The comparison above would also hold for a shelf that did nothing, so this demands nearly
    // the full 12 dB.
    EXPECT_GT (boost.eq->getMagnitudeDb (20.0f), 11.0f);
    // The remainder brings the difference into -pi to pi. Phases of 3.1 and -3.1 differ by -6.2,
    // which becomes 0.08 and is rightly close; an inverted output would give about pi.
    EXPECT_NEAR (std::remainder (outFit.phase - inFit.phase, 2.0 * M_PI), 0.0, 0.1);
}

TEST (ParametricEq, ChannelsAreIndependentAndTheBlockSizeDoesNotChangeTheOutput)
{
    constexpr int length = 9000;
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    // The right channel is silent beside loud noise on the left, so a leak between the channels'
    // filter states would show as a non-zero sample.
    std::vector<float> left (length), right (length, 0.0f);
    for (auto& s : left)
        s = noise (random);

    Equaliser whole (2);
    whole.configure (CParametricEqIf::peaking, 800.0f, 3.0f, 10.0f);
    whole.eq->setNoiseEnabled (false);
    std::vector<float> wholeLeft (length), wholeRight (length);
    float* in[] = { left.data(), right.data() };
    float* out[] = { wholeLeft.data(), wholeRight.data() };
    ASSERT_EQ (whole.eq->process (in, out, length), 0);

    for (float s : wholeRight)
        ASSERT_EQ (s, 0.0f); // silence stays exact silence without the noise

    Equaliser pieces (2);
    pieces.configure (CParametricEqIf::peaking, 800.0f, 3.0f, 10.0f);
    pieces.eq->setNoiseEnabled (false);
    std::vector<float> pieceLeft (left), pieceRight (right);
    std::uniform_int_distribution<int> blockSize (1, 700);
    for (int done = 0; done < length;)
    {
        // The last block is cut to what remains, so the random sizes add up to exactly 9000. They
        // come from the generator that made the signal, with its fixed seed.
        const int count = std::min (blockSize (random), length - done);
        float* channels[] = { pieceLeft.data() + done, pieceRight.data() + done };
        ASSERT_EQ (pieces.eq->process (channels, channels, count), 0); // in place
        done += count;
    }

    // Equality is exact, so the arithmetic per sample must not depend on the block length or on
    // whether input and output share a buffer. A loop that rounds differently at the end of a
    // block would fail here.
    EXPECT_EQ (pieceLeft, wholeLeft);
    EXPECT_EQ (pieceRight, wholeRight);
}

TEST (ParametricEq, BypassResetAndBadBlocks)
{
    Equaliser e (2);
    e.configure (CParametricEqIf::highpass, 2000.0f, 0.7f, 0.0f);

    std::vector<float> a { 1.0f, -2.0f, 3.0f }, b { 0.5f, 0.25f, 0.125f };
    const auto originalA = a, originalB = b;
    float* same[] = { a.data(), b.data() };

    e.eq->setBypass (true);
    EXPECT_TRUE (e.eq->isBypassed());
    EXPECT_EQ (e.eq->process (same, same, 3), 0);
    EXPECT_EQ (a, originalA);
    EXPECT_EQ (b, originalB);

    // With separate buffers bypass has to copy the input. The outputs start as zeros, so leaving
    // them untouched would be noticed.
    std::vector<float> outA (3), outB (3);
    float* out[] = { outA.data(), outB.data() };
    EXPECT_EQ (e.eq->process (same, out, 3), 0);
    EXPECT_EQ (outA, originalA);
    EXPECT_EQ (outB, originalB);

    // Bypass is still on, so the argument checks must come before the bypass path. Checking the
    // outer array is not enough either: halfNull below has a valid first channel and a null second
    // one.
    EXPECT_EQ (e.eq->process (nullptr, out, 3), 2);
    EXPECT_EQ (e.eq->process (same, nullptr, 3), 2);
    float* halfNull[] = { a.data(), nullptr };
    EXPECT_EQ (e.eq->process (same, halfNull, 3), 2);
    EXPECT_EQ (e.eq->process (same, out, -5), 2);

    // A count of 0 is refused but still brings the coefficients up to date.
    e.eq->setBypass (false);
    // A highpass's b0 depends on its frequency, so going from 2000 to 8000 Hz must change it once
    // the coefficients are recomputed.
    const float before = e.eq->getParameter (CParametricEqIf::b0Coefficient);
    e.eq->setParameter (CParametricEqIf::frequencyParameter, 8000.0f);
    EXPECT_EQ (e.eq->process (same, out, 0), 2);
    EXPECT_NE (e.eq->getParameter (CParametricEqIf::b0Coefficient), before);

    // Reset clears the state an impulse left behind.
    e.eq->setNoiseEnabled (false);
    std::vector<float> impulse { 1.0f, 0.0f }, zeros (2, 0.0f);
    float* impulseIn[] = { impulse.data(), zeros.data() };
    e.eq->process (impulseIn, impulseIn, 2);
    e.eq->reset();
    std::vector<float> silentA (64, 0.0f), silentB (64, 0.0f);
    float* silent[] = { silentA.data(), silentB.data() };
    EXPECT_EQ (e.eq->process (silent, silent, 64), 0);
    for (float s : silentA)
        EXPECT_EQ (s, 0.0f);
}

TEST (ParametricEq, FrequencyAboveWhatTheRateCarriesStaysStable)
{
    // 20 kHz is a legal setting, but at 32 kHz it lies above the Nyquist frequency.
    constexpr float lowRate = 32000.0f;
    for (int type : { CParametricEqIf::lowpass, CParametricEqIf::highpass, CParametricEqIf::bandpass,
                      CParametricEqIf::peaking, CParametricEqIf::highShelf, CParametricEqIf::allpass })
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        Equaliser e (1, lowRate);
        // Frequency, Q and gain are high together, which puts the design close to where a filter
        // turns unstable. Nyquist is 16 kHz here.
        e.configure (type, 20000.0f, 24.0f, 24.0f);

        std::mt19937 random (3);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        std::vector<float> signal (32000);
        for (auto& s : signal)
            s = white (random);

        const auto output = e.run (signal);
        // The comparison is by magnitude, so a negative peak counts too. The element found keeps
        // its sign, hence the outer abs.
        const float peak = std::abs (*std::max_element (output.begin(), output.end(),
                                                        [] (float x, float y) { return std::abs (x) < std::abs (y); }));
        // A gain of 24 dB is a factor of about 15.8, so 100 leaves ample room for a stable filter,
        // while exponential growth over 32000 samples would soon pass it.
        EXPECT_LT (peak, 100.0f);
        EXPECT_TRUE (std::isfinite (e.eq->getMagnitudeDb (1000.0f)));
    }
}

TEST (ParametricEq, NoiseTableComesFromOurOwnGeneratorWithinItsRange)
{
    kvoxParamEQ::NoiseGenerator generator;
    int lowest = kvoxParamEQ::NoiseGenerator::maxValue, highest = 0;
    double sum = 0.0;
    constexpr int draws = 200000;
    for (int i = 0; i < draws; ++i)
    {
        const int r = generator.next();
        ASSERT_GE (r, 0);
        ASSERT_LE (r, kvoxParamEQ::NoiseGenerator::maxValue);
        lowest = std::min (lowest, r);
        highest = std::max (highest, r);
        sum += r;
    }
    EXPECT_LT (lowest, 16);    // with 200000 draws both ends of the range are reached closely
    EXPECT_GT (highest, 32751);
    // The midpoint of 0 to 32767. A uniform draw has a standard deviation of about 9459, so the
    // mean of 200000 independent draws strays by about 21, and 100 is a wide margin.
    EXPECT_NEAR (sum / draws, 16383.5, 100.0);

    kvoxParamEQ::CParametricEq eq (44100.0f, 1);
    const auto& table = eq.getNoiseTable();
    double tableSum = 0.0;
    for (float entry : table)
    {
        EXPECT_GE (entry, -2e-20f);
        EXPECT_LE (entry, 0.0f);
        tableSum += entry;
    }
    EXPECT_NEAR (tableSum / table.size(), -1e-20, 0.1e-20); // two draws: centred on half the span
    // A table filled with -1e-20 throughout would pass the range and mean checks, so the entries
    // must also differ.
    EXPECT_NE (*std::min_element (table.begin(), table.end()), *std::max_element (table.begin(), table.end()));

    // On silence the noise keeps the state away from denormals without being audible.
    std::vector<float> silence (2048, 0.0f);
    float* channel = silence.data();
    // The noise is left at its default. Switched off, silence would come out as exact zeros and
    // the first check below would fail.
    eq.process (&channel, &channel, 2048);
    float loudest = 0.0f;
    for (float s : silence)
        loudest = std::max (loudest, std::abs (s));
    EXPECT_GT (loudest, 0.0f);
    // 1e-18 is 360 dB below full scale, yet far above the smallest normal float of about 1.2e-38.
    EXPECT_LT (loudest, 1e-18f);
}
