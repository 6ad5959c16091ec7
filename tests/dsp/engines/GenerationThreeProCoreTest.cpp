/*
 * Checks the Pro engine from two sides: its inner state, read through ProEngine, and the sound it
 * produces. The state tests set factors through the public interface, then read sizes, bins and
 * counters from the core behind it. The sound tests feed synthetic sines, clicks, noise or a
 * harmonic tone and measure pitch, level, onset position or spectral envelope in the output. Tests
 * that stream blocks themselves ask the engine how many input frames it needs, pass that many, and
 * collect 128 output frames per call. Where one engine serves several settings, it is reset before
 * the new factors are set, since reset puts them back to one.
 */
#include "EngineFixture.h"
#include "EngineSignals.h"

#include "dsp/engines/DuctaraProCore.h"
#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/DuctaraV3.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/EngineResults.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace velorin::test;

namespace
{
// Owns one two-channel engine with 128-frame blocks for the length of a test and destroys it on
// scope exit, so a failed ASSERT that returns early still releases it.
struct ProEngine
{
    explicit ProEngine (float sampleRate = 44100.0f)
    {
        // A fatal ASSERT cannot be used in a constructor because it returns from the function, so
        // a failed creation is recorded here and the test body carries on.
        EXPECT_EQ (CDuctaraProV3If::createInstance (engine, 128, 2, sampleRate, 0, 0.1f), 0);
    }
    ~ProEngine() { CDuctaraProV3If::destroyInstance (engine); }
    // Reaches the concrete core in two casts, from interface to implementation and from its core
    // to the Pro type. Both must succeed because the result is dereferenced at once, so call this
    // after a successful creation.
    CDuctaraProCore& core() { return *dynamic_cast<CDuctaraProCore*> (dynamic_cast<CDuctaraProV3*> (engine)->getCore()); }
    CDuctaraProV3If* engine = nullptr;
};
} // namespace

TEST (GenerationThreeProCore, SizesFollowTheSampleRate)
{
    // Halving the rate halves all three sizes, keeping their ratios: the block is a quarter of the
    // FFT and the skip is two and a half blocks, as in 1024 * 2.5 = 2560.
    const struct { float rate; int fft, block, skip; } cases[] = { { 44100.0f, 4096, 1024, 2560 }, { 22050.0f, 2048, 512, 1280 } };
    for (const auto& c : cases)
    {
        ProEngine pro (c.rate);
        ASSERT_NE (pro.engine, nullptr);
        EXPECT_EQ (pro.core().getFftSize(), c.fft);
        EXPECT_EQ (pro.core().getSplitterBlock(), c.block);
        EXPECT_EQ (pro.core().getInitialSkip(), c.skip);
        EXPECT_EQ (pro.core().getNumSubSteps (0), pro.core().countInnerSteps() + 4);
    }
}

TEST (GenerationThreeProCore, NoiseStartFollowsTheStretch)
{
    ProEngine pro;
    const struct { float stretch; double hz; } cases[] = { { 1.0f, 1500.0 }, { 2.0f, 1500.0 }, { 2.5f, 5062.5 }, { 4.0f, 22050.0 } };
    for (const auto& c : cases)
    {
        float pitch = 1.0f;
        ASSERT_EQ (pro.engine->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
        // The expected bin is truncated, not rounded: 1500 Hz gives 139.3 and so bin 139, 5062.5
        // Hz gives bin 470, and 22050 Hz gives 2048, half the FFT size.
        EXPECT_EQ (pro.core().getInnerCore()->getVocoder().getNoiseStartBin(), static_cast<int> (c.hz / 44100.0 * 4096.0))
            << c.stretch;
    }
}

TEST (GenerationThreeProCore, SettersFitTheProductRefuseAndResetToOne)
{
    ProEngine pro;
    float pitch = 2.0f;
    EXPECT_EQ (pro.engine->setStretchPitchFitPitch (1.0f, pitch, false), 0);
    // Pitch goes in by reference and is read back after the call, so the check holds for the value
    // the setter left there, not necessarily the one requested.
    EXPECT_FLOAT_EQ (pitch * 1.0f, pro.core().getTimeFactor());

    const float before = pro.core().getPitchFactor();
    pitch = 0.05f;
    // A refused call must have no side effects: the caller's variable and the core's pitch factor
    // both keep their earlier values, hence the exact comparisons.
    EXPECT_EQ (pro.engine->setStretchPitchFitPitch (1.0f, pitch, false), kvoxValueRefused);
    EXPECT_EQ (pitch, 0.05f);
    EXPECT_EQ (pro.core().getPitchFactor(), before);

    pitch = 1.1f;
    EXPECT_EQ (pro.engine->setStretchPitchFitPitch (1.3f, pitch, false), 0);
    EXPECT_FLOAT_EQ (1.3f * pitch, pro.core().getTimeFactor());
    float stretch = 1.3f;
    EXPECT_EQ (pro.engine->setStretchPitchFitStretch (stretch, 1.1f, false), 0);
    EXPECT_FLOAT_EQ (stretch * 1.1f, pro.core().getTimeFactor());

    // Moves the formant factor off one so that the reset below has something to undo; stretch and
    // pitch are already off one from the calls above.
    pro.engine->setFormantFactor (0.5f);
    EXPECT_EQ (pro.core().getFormantFactor(), 0.5f);
    pro.engine->reset();
    EXPECT_EQ (pro.core().getFormantFactor(), 1.0f);
    EXPECT_EQ (pro.core().getPitchFactor(), 1.0f);
    EXPECT_EQ (pro.core().getTimeFactor(), 1.0f);
}

TEST (GenerationThreeProCore, FixtureSineKeepsPitchAndLevelWithoutAllocation)
{
    const double rate = 44100.0;
    const auto sine = makeSine (static_cast<std::size_t> (1.5 * rate), 440.0 / rate, 0.5);
    auto engine = makeGenerationThree (0, rate);
    ASSERT_NE (engine, nullptr);
    for (float stretch : { 0.5f, 1.0f, 1.25f, 2.0f })
        for (float pitch : { 0.7491535f, 1.0f, 1.4983071f })
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            engine->reset();
            const auto run = runEngine (*engine, { sine, sine }, stretch, pitch);
            EXPECT_TRUE (run.allZero);
            EXPECT_EQ (run.shortReads, 0);
            // Allocation and lock counts are checked where the probe can observe them; the vector
            // byte count below is checked on every build.
            if (RealTimeProbe::isAvailable())
            {
                EXPECT_EQ (run.allocations, 0);
                EXPECT_EQ (run.locks, 0);
            }
            EXPECT_EQ (run.vectorBytes, 0);
            const auto& out = run.output[0];
            ASSERT_GT (out.size(), 8192u);
            // Measures the middle half of the output, keeping the start-up and the tail out of the
            // pitch and level figures.
            const std::size_t first = out.size() / 4, count = out.size() / 2;
            // Uses the pitch reported by the run instead of the loop's value, so any adjustment
            // made when the factors were set does not count as a tuning error.
            const double hz = 440.0 * run.pitch;
            EXPECT_NEAR (cents (peakFrequency (out, first, count) * rate, hz), 0.0, 1.0);
            // One decibel either way allows a fitted amplitude of roughly 0.446 to 0.561 for the
            // 0.5 input.
            EXPECT_NEAR (20.0 * std::log10 (fitSine (out, first, count, hz / rate).amplitude / 0.5), 0.0, 1.0);
            // Bounds the spread of the drift, not its absolute value, so a constant offset passes
            // while a growing one fails.
            const auto [low, high] = std::minmax_element (run.drift.begin(), run.drift.end());
            EXPECT_LE (*high - *low, engine->getFftSize());
        }
}

TEST (GenerationThreeProCore, ClickOnsetsKeepTheirPlace)
{
    const double rate = 44100.0;
    const std::size_t period = static_cast<std::size_t> (0.25 * rate);
    const auto clicks = makeClicks (static_cast<std::size_t> (2.0 * rate), period, period / 2, 1.0f, 7);
    auto engine = makeGenerationThree (0, rate);
    const std::pair<float, float> cases[] = { { 0.5f, 1.0f }, { 1.0f, 1.0f }, { 1.25f, 0.7491535f },
                                              { 2.0f, 1.0f }, { 2.0f, 1.4983071f }, { 4.0f, 1.0f },
                                              { 3.0f, 1.0f }, { 4.0f, 0.7491535f } }; // two inner hops per split
    for (const auto& [stretch, pitch] : cases)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
        engine->reset();
        const auto run = runEngine (*engine, { clicks, clicks }, stretch, pitch);
        const auto& out = run.output[0];
        const auto bursts = findBursts (out, 0.25, static_cast<std::size_t> (0.1 * rate * stretch));
        std::size_t matched = 0;
        for (std::size_t at = period / 2; at < clicks.size(); at += period)
        {
            // Onsets should scale with stretch alone, whatever the pitch. At stretch 2 the first
            // click, input frame 5512, is expected at 11024, and exactly one burst must lie within
            // 441 frames of it.
            const double expected = static_cast<double> (at) * stretch;
            // Clicks within one FFT length of the output's end are left out, as their bursts may
            // not be fully rendered.
            if (expected + engine->getFftSize() > static_cast<double> (out.size()))
                break;
            const auto near = std::count_if (bursts.begin(), bursts.end(),
                                             [&] (double b) { return std::fabs (b - expected) <= 0.010 * rate; });
            EXPECT_EQ (near, 1) << "click at input " << at;
            ++matched;
        }
        // Guards against an output so short that the loop above would check few clicks or none.
        EXPECT_GE (matched, 4u);
        // Equal channels stay equal (the high-quality core processes them alike).
        double worst = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, static_cast<double> (std::fabs (out[i] - run.output[1][i])));
        EXPECT_LT (worst, std::pow (10.0, -90.0 / 20.0));
    }
}

TEST (GenerationThreeProCore, CyclesAreFedTheSplitFifoNeverOverflowsAndMarksStayBounded)
{
    const double rate = 44100.0;
    ProEngine pro;
    const auto noise = makeNoise (static_cast<std::size_t> (3.0 * rate), 0.2, 21);
    for (const auto& [stretch, pitch] : { std::pair { 1.0f, 1.0f }, std::pair { 2.0f, 0.7491535f }, std::pair { 0.5f, 1.4983071f },
                                     std::pair { 0.8f, 1.0f }, std::pair { 5.0f / 6.0f, 1.0f } })
    {
        pro.engine->reset();
        // The setter needs a modifiable float, and the loop's binding is const.
        float p = pitch;
        ASSERT_EQ (pro.engine->setStretchPitchFitPitch (stretch, p, false), 0);
        std::vector<float> outL (128), outR (128);
        float* out[] = { outL.data(), outR.data() };
        std::size_t consumed = 0;
        for (;;)
        {
            // Asked again before every block, because the input needed for 128 output frames can
            // change from call to call.
            const int need = pro.engine->getInputFramesNeeded (128);
            if (consumed + static_cast<std::size_t> (need) > noise.size())
                break;
            const float* in[] = { noise.data() + consumed, noise.data() + consumed };
            ASSERT_EQ (pro.engine->processFrames (in, need, out), 0);
            consumed += static_cast<std::size_t> (need);
            ASSERT_LE (pro.core().getNumPitchMarks(), 2048);
        }
        EXPECT_EQ (pro.core().getSplitFifoFailures(), 0);
        EXPECT_EQ (dynamic_cast<CDuctaraProV3*> (pro.engine)->getEngine().getShortReads(), 0);
        // Starved cycles are reported for information and have no limit here, unlike the FIFO
        // failures and short reads, which must be zero.
        RecordProperty ("starvedCycles", pro.core().getStarvedCycles());
        std::printf ("stretch %g pitch %g: starved cycles %d\n", stretch, pitch, pro.core().getStarvedCycles());
    }
}

TEST (GenerationThreeProCore, ReadAheadProbe)
{
    // The player measures the engine's read-ahead with a throw-away engine like this one.
    CDuctaraProV3If* engine = nullptr;
    ASSERT_EQ (CDuctaraProV3If::createInstance (engine, 128, 2, 44100.0f, 0, 0.1f), 0);
    // Asked before any input is fed and with no factors set, so it shows what a fresh engine wants
    // for its first block.
    const int readAhead = engine->getInputFramesNeeded (128);
    std::printf ("read-ahead probe (mode 0, 2 channels, 44.1 kHz, 128 frames): %d\n", readAhead);
    EXPECT_GT (readAhead, 0);
    CDuctaraProV3If::destroyInstance (engine);
}

TEST (GenerationThreeProCore, FormantFactorMovesTheEnvelopePeakAndKeepsTheFundamental)
{
    // Harmonics of 150 Hz under a resonance at 3000 Hz: a formant factor of 0.5 moves the
    // resonance to 6000 Hz while every harmonic stays where it was.
    constexpr double rate = 44100.0, f0 = 150.0;
    std::vector<float> tone (static_cast<std::size_t> (1.5 * rate));
    for (std::size_t i = 0; i < tone.size(); ++i)
    {
        double sum = 0.0;
        for (int n = 1; n * f0 < 12000.0; ++n)
        {
            const double f = n * f0;
            // The small floor keeps every harmonic present. At 3000 Hz the gain is 1.02 and at
            // 6000 Hz about 0.027, so a strongest harmonic near 6000 Hz in the output cannot
            // simply be the input's own balance.
            const double gain = 0.02 + 1.0 / (1.0 + std::pow ((f - 3000.0) / 250.0, 2.0));
            sum += gain * std::sin (2.0 * M_PI * f * static_cast<double> (i) / rate);
        }
        tone[i] = static_cast<float> (0.05 * sum);
    }

    ProEngine pro;
    ASSERT_EQ (pro.engine->setFormantFactor (0.5f), 0);
    float pitch = 1.0f;
    ASSERT_EQ (pro.engine->setStretchPitchFitPitch (1.0f, pitch, false), 0);
    std::vector<float> output;
    std::vector<float> block (128);
    std::size_t consumed = 0;
    while (true)
    {
        const int needed = pro.engine->getInputFramesNeeded (128);
        if (consumed + static_cast<std::size_t> (needed) > tone.size())
            break;
        const float* in[] = { tone.data() + consumed, tone.data() + consumed };
        std::vector<float> right (128);
        float* out[] = { block.data(), right.data() };
        ASSERT_EQ (pro.engine->processFrames (in, needed, out), 0);
        consumed += static_cast<std::size_t> (needed);
        output.insert (output.end(), block.begin(), block.end());
    }
    // The last window read below ends at frame 20000 + 16384 + 8192 = 44576, so this length keeps
    // every fit inside the output.
    ASSERT_GT (output.size(), 50000u);

    const std::size_t first = 20000, count = 16384;
    const auto strongestAbove = [&] (const std::vector<float>& signal, double lowestHz) {
        double bestHz = 0.0, bestLevel = 0.0;
        // Starts at the first harmonic above the limit: for 2000 Hz, n is 14, or 2100 Hz. An
        // unmoved resonance would therefore still be found, at 3000 Hz, and fail the check.
        for (int n = static_cast<int> (lowestHz / f0) + 1; n * f0 < 10000.0; ++n)
        {
            const auto fit = fitSine (signal, first, count, n * f0 / rate);
            if (fit.amplitude > bestLevel)
            {
                bestLevel = fit.amplitude;
                bestHz = n * f0;
            }
        }
        return bestHz;
    };
    // The tolerance is 300 Hz, two harmonic steps, since the search can answer only in multiples
    // of 150 Hz.
    EXPECT_NEAR (strongestAbove (output, 2000.0), 6000.0, 0.05 * 6000.0);

    // The fundamental's frequency from its phase advance over 16384 frames: 1 cent at 150 Hz
    // turns its phase by 0.2 rad there.
    const std::size_t gap = 16384;
    const auto a = fitSine (output, first, 8192, f0 / rate), b = fitSine (output, first + gap, 8192, f0 / rate);
    const double expectedTurn = 2.0 * M_PI * f0 / rate * static_cast<double> (gap);
    // Wrapping to half a turn either way leaves just the deviation from the expected phase. This
    // is unambiguous for errors below about 1.35 Hz, well beyond the one cent allowed.
    const double drift = std::remainder (b.phase - a.phase - expectedTurn, 2.0 * M_PI);
    const double measuredHz = f0 + drift / (2.0 * M_PI * static_cast<double> (gap)) * rate;
    EXPECT_NEAR (cents (measuredHz, f0), 0.0, 1.0);
}
