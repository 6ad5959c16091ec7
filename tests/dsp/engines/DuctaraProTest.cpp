/*
 * Drives the engine behind CDuctaraProIf with sines, a harmonic tone, noise and clicks, and checks
 * its sizes, error codes, pitch, level, timing and memory use. Pro owns one engine for the length
 * of a scope and opens the concrete class for its getters. The stretch and pitch are set before a
 * render starts, because the input count the engine asks for depends on them. render then repeats
 * ask, process and append until the input runs short, and drains the engine by flushing. The click
 * grid goes through runAndFlush of the shared fixture instead, which also feeds the input left
 * over at the end.
 */
#include "dsp/engines/DuctaraPro.h"
#include "dsp/engines/DuctaraProDirect.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/dsp/engines/EngineFixture.h"
#include "tests/dsp/engines/EngineSignals.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

struct Pro
{
    Pro (int channels, float sampleRate = 44100.0f, int mode = 0, int block = 128)
    {
        // EXPECT rather than ASSERT, since a fatal gtest assertion returns from the function and
        // cannot be used in a constructor. Note the order: the factory takes the block before the
        // channels.
        EXPECT_EQ (CDuctaraProIf::createInstance (engine, block, channels, sampleRate, mode), 0);
    }
    ~Pro()
    {
        if (engine != nullptr)
            CDuctaraProIf::destroyInstance (engine);
    }
    // The cast is unchecked, so it holds only while the factory builds a CductaraPro for the mode
    // given; the callers here use mode 0.
    CductaraPro& direct() const { return *static_cast<CductaraPro*> (engine); }
    CDuctaraProIf* engine = nullptr;
};

/** Feeds exactly what the engine asks for before each block of `block` frames, then flushes
    until -1. Counts calls that did not deliver. */
Channels render (CDuctaraProIf& engine, const Channels& input, int block, int& failures, bool flush = true)
{
    const size_t channels = input.size();
    Channels output (channels);
    // One feed buffer holds 524288 frames per channel. A request larger than the input ends the
    // loop before the copy, so the buffer has to be no shorter than the longest input, here 264600
    // frames.
    std::vector<std::vector<float>> feed (channels, std::vector<float> (1 << 19)), out (channels, std::vector<float> (static_cast<size_t> (block)));
    std::vector<const float*> in (channels);
    std::vector<float*> outs (channels);
    for (size_t c = 0; c < channels; ++c)
    {
        in[c] = feed[c].data();
        outs[c] = out[c].data();
    }
    size_t position = 0;
    for (;;)
    {
        // Asked anew before each block, because the count differs between the first call and later
        // ones.
        const int needed = engine.getInputFramesNeeded (block);
        // What is left is less than one request and is not fed, so the tail of the input is
        // missing from the result even after the flush.
        if (position + static_cast<size_t> (needed) > input[0].size())
            break;
        for (size_t c = 0; c < channels; ++c)
            std::copy_n (input[c].begin() + static_cast<long> (position), needed, feed[c].begin());
        // Moves on before the result is known: a failed call still uses up its input, and the loop
        // ends even if every call fails.
        position += static_cast<size_t> (needed);
        if (engine.processFrames (in.data(), needed, outs.data()) != 0)
        {
            ++failures;
            continue;
        }
        for (size_t c = 0; c < channels; ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].end());
    }
    while (flush)
    {
        // A flushed block may be shorter than `block`, so the count returned decides how much is
        // appended; the rest of the buffer is stale.
        const int got = engine.flushOutput (outs.data());
        if (got < 0)
            break;
        for (size_t c = 0; c < channels; ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].begin() + got);
    }
    return output;
}

// The range must lie inside s and count must not be 0. A sine of amplitude 0.5 gives about 0.354.
double rmsOf (const std::vector<float>& s, size_t first, size_t count)
{
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double> (s[i]) * s[i];
    return std::sqrt (sum / static_cast<double> (count));
}

TEST (DuctaraPro, SizesFollowTheSampleRate)
{
    struct Case
    {
        float sampleRate;
        int block, fade, flush, startBase;
    };
    // The flush is two blocks long in both cases, and the start is half a block plus startBase at
    // stretch 2: 1024 + 2560 = 3584 frames at 44100 Hz, 512 + 1280 = 1792 at 22050 Hz.
    for (const Case c : { Case { 44100.0f, 2048, 128, 4096, 2560 }, Case { 22050.0f, 1024, 96, 2048, 1280 } })
    {
        SCOPED_TRACE (c.sampleRate);
        Pro pro (2, c.sampleRate);
        auto& d = pro.direct();
        EXPECT_EQ (d.getBlockLength(), c.block);
        EXPECT_EQ (d.getFadeLength(), c.fade);
        EXPECT_GE (d.getBufferLength(), 32768);
        d.reset();
        EXPECT_EQ (d.getFlushRemaining(), c.flush);
        float stretch = 2.0f;
        ASSERT_EQ (d.setStretchPitchFitStretch (stretch, 1.0f, false), 0);
        EXPECT_EQ (d.getStartInputFramesNeeded(), c.block / 2 + c.startBase); // 2 x half block / product 2
    }
}

TEST (DuctaraPro, SettersSplitAndRefuse)
{
    Pro pro (1);
    auto& d = pro.direct();
    float stretch = 3.0f;
    ASSERT_EQ (d.setStretchPitchFitStretch (stretch, 1.0f, false), 0);
    EXPECT_FLOAT_EQ (d.getSplitFrequency(), 6750.0f);
    // Going down from 3 to 2 shows that the split follows the present setting and does not stay at
    // an earlier, higher value.
    stretch = 2.0f;
    ASSERT_EQ (d.setStretchPitchFitStretch (stretch, 1.0f, false), 0);
    EXPECT_FLOAT_EQ (d.getSplitFrequency(), 2000.0f);

    float pitch = 1.2f;
    ASSERT_EQ (pro.engine->setStretchPitchFitPitch (2.0f, pitch, false), 0);
    // The call may adjust pitch to a value it can play exactly, so the product is compared with
    // the pitch as written back, not with 1.2.
    EXPECT_FLOAT_EQ (2.0f * pitch, d.getProduct());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float productBefore = d.getProduct(), pitchBefore = d.getPitch();
    // Each pair breaks one rule. Pitches 0.1 and 8.5 lie outside 0.125 to 8 while their products
    // stay within 0.1 to 10; stretch 20 at pitch 1 has a good pitch but product 20. NaN compares
    // false with everything, so a plain "too low or too high" test would let it through.
    for (auto [s, p] : { std::pair { 1.0f, 0.1f }, std::pair { 1.0f, 8.5f }, std::pair { 1.0f, nan }, std::pair { nan, 1.0f },
                         std::pair { 20.0f, 1.0f } })
    {
        // Fresh copies, as each setter takes one of its arguments by reference and could change it
        // before the other is tried.
        float sArg = s, pArg = p;
        EXPECT_EQ (pro.engine->setStretchPitchFitStretch (sArg, p, false), 5000003);
        EXPECT_EQ (pro.engine->setStretchPitchFitPitch (s, pArg, false), 5000003);
    }
    // Compared exactly, after all ten refused calls: a refusal must leave the earlier setting
    // untouched.
    EXPECT_EQ (d.getProduct(), productBefore);
    EXPECT_EQ (d.getPitch(), pitchBefore);
    EXPECT_EQ (pro.engine->setStereoCouplingMode (1), 5000002);
}

TEST (DuctaraPro, SineKeepsPitchAndLevelAndModesAgree)
{
    const auto input = velorin::test::makeSine (88200, 440.0 / 44100.0, 0.5);
    struct Case
    {
        float stretch, pitch;
    };
    // The products are 1, about 1.87, 1 and 0.8. The third case reaches 1 by a stretch and a pitch
    // that cancel, so it tells a true 1:1 setting from one that merely has the same product.
    for (const Case c : { Case { 1.0f, 1.0f }, Case { 1.25f, std::pow (2.0f, 7.0f / 12.0f) }, Case { 2.0f, 0.5f }, Case { 0.8f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << " pitch " << c.pitch);
        Channels outputs[2];
        for (int mode = 0; mode < 2; ++mode)
        {
            Pro pro (1, 44100.0f, mode);
            float pitch = c.pitch;
            ASSERT_EQ (pro.engine->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
            int failures = 0;
            outputs[mode] = render (*pro.engine, { input }, 128, failures);
            EXPECT_EQ (failures, 0);
            const auto& out = outputs[mode][0];
            // The measurements below read frames 16384 to 32767, past the start of the render, so
            // the output must reach that far.
            ASSERT_GT (out.size(), 40000u);
            // peakFrequency answers in cycles per sample, hence the factor. Its bins are 44100 /
            // 131072 = 0.34 Hz apart, while one cent at 440 Hz is 0.25 Hz: the tolerance below
            // relies on its interpolation between bins.
            const double hz = velorin::test::peakFrequency (out, 16384, 16384) * 44100.0;
            EXPECT_NEAR (velorin::test::cents (hz, 440.0 * pitch), 0.0, 1.0);
            // Within 1 dB of the input's RMS of 0.354, that is from about 0.315 to 0.397.
            EXPECT_NEAR (20.0 * std::log10 (rmsOf (out, 16384, 16384) / (0.5 / std::sqrt (2.0))), 0.0, 1.0);
        }
        // Sample for sample and of equal length: for one channel the two modes must not differ
        // even by rounding.
        EXPECT_EQ (outputs[0], outputs[1]);
    }
}

TEST (DuctaraPro, FlushGivesTheRestThenNothing)
{
    Pro fresh (1);
    std::vector<float> out (128);
    float* outs[] = { out.data() };
    // An engine that was given no input has nothing to flush and says so at once.
    EXPECT_EQ (fresh.engine->flushOutput (outs), -1);

    Pro pro (1);
    float stretch = 1.0f;
    pro.engine->setStretchPitchFitStretch (stretch, 1.0f, false);
    const auto input = velorin::test::makeSine (30000, 300.0 / 44100.0, 0.5);
    int failures = 0;
    // The result must be a copy, not a reference: the Channels that render returns is gone at the
    // end of this statement.
    const auto output = render (*pro.engine, { input }, 128, failures)[0];
    EXPECT_EQ (failures, 0);
    // render has already flushed until -1; asking once more must not start the output again.
    EXPECT_EQ (pro.engine->flushOutput (outs), -1);
}

TEST (DuctaraPro, ProcessingAllocatesNothing)
{
    Pro pro (2);
    float stretch = 1.25f;
    pro.engine->setStretchPitchFitStretch (stretch, 1.0f, false);
    const auto tone = velorin::test::makeSine (200000, 440.0 / 44100.0, 0.5);
    std::vector<float> l (1 << 17), o0 (128), o1 (128);
    // Both input channels read the same buffer, while each output channel needs its own.
    const float* in[] = { l.data(), l.data() };
    float* outs[] = { o0.data(), o1.data() };
    const auto bytes = kvoxfGetAllocatedBytes();
    int allocations = 0, locks = 0, failures = 0;
    size_t position = 0;
    for (int call = 0; call < 600; ++call)
    {
        // Lives for one round, so everything in the loop body counts, the test's own code
        // included. Nothing here may allocate, which is why the buffers are made before the loop.
        velorin::test::RealTimeProbe probe;
        // Changes the stretch while running, at calls 49, 99, 149 and so on, alternating 1.5 and
        // 1.25. The last argument is true here, unlike in the settings made before a render.
        if (call % 50 == 49)
        {
            float s = call % 100 == 49 ? 1.5f : 1.25f;
            pro.engine->setStretchPitchFitStretch (s, 1.0f, true);
        }
        if (call == 300)
        {
            // A reset in mid-stream is part of what must not allocate. The stretch is set again
            // after it, before the next request for input.
            pro.engine->reset();
            float s = 1.25f;
            pro.engine->setStretchPitchFitStretch (s, 1.0f, false);
        }
        const int needed = pro.engine->getInputFramesNeeded (128);
        // Starts the tone over when it runs out. The jump in the waveform does not matter, as no
        // sample is checked here.
        if (position + static_cast<size_t> (needed) > tone.size())
            position = 0;
        std::copy_n (tone.begin() + static_cast<long> (position), needed, l.begin());
        position += static_cast<size_t> (needed);
        // Failures are counted and checked after the loop, because a gtest failure report
        // allocates and would be counted by the probe.
        failures += pro.engine->processFrames (in, needed, outs) != 0 ? 1 : 0;
        allocations += probe.getAllocations();
        locks += probe.getLocks();
    }
    EXPECT_EQ (failures, 0);
    // Without a working probe its counts prove nothing; the byte count of the vector library below
    // is checked either way.
    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytes);
}
} // namespace

namespace
{
TEST (DuctaraPro, FormantFactorMovesAResonance)
{
    // Harmonics of 150 Hz under a resonance at 3000 Hz; a formant factor of 0.5 moves the
    // resonance to 6000 Hz while the harmonics stay where they are.
    constexpr double sampleRate = 44100.0, f0 = 150.0;
    std::vector<float> tone (88200);
    for (size_t i = 0; i < tone.size(); ++i)
    {
        double sum = 0.0;
        for (int n = 1; n * f0 < 12000.0; ++n)
        {
            const double f = n * f0;
            // A floor of 0.02 keeps the harmonics far from the resonance measurable. The gain is
            // 1.02 at 3000 Hz, about 0.76 one harmonic away and about 0.03 at 6000 Hz, where the
            // moved peak is expected.
            const double gain = 0.02 + 1.0 / (1.0 + std::pow ((f - 3000.0) / 250.0, 2.0));
            sum += gain * std::sin (6.283185307179586 * f * static_cast<double> (i) / sampleRate);
        }
        // The gains add up to less than 7, so the samples stay below 0.35 in magnitude.
        tone[i] = static_cast<float> (0.05 * sum);
    }

    auto strongestAbove = [&] (const std::vector<float>& signal, double lowestHz) {
        // The loudest harmonic above lowestHz, measured by its fitted level.
        double bestHz = 0.0, bestLevel = 0.0;
        // Starts at the first harmonic strictly above lowestHz: 2000 / 150 gives 13, plus 1 is 14,
        // or 2100 Hz.
        for (int n = static_cast<int> (lowestHz / f0) + 1; n * f0 < 10000.0; ++n)
        {
            const auto fit = velorin::test::fitSine (signal, 30000, 16384, n * f0 / sampleRate);
            if (fit.amplitude > bestLevel)
            {
                bestLevel = fit.amplitude;
                bestHz = n * f0;
            }
        }
        return bestHz;
    };

    Pro pro (1);
    // Set before the stretch and pitch, the same order the engine fixture uses.
    ASSERT_EQ (pro.engine->setFormantFactor (0.5f), 0);
    float pitch = 1.0f;
    ASSERT_EQ (pro.engine->setStretchPitchFitPitch (1.0f, pitch, false), 0);
    int failures = 0;
    const auto output = render (*pro.engine, { tone }, 128, failures)[0];
    EXPECT_EQ (failures, 0);
    // fitSine reads up to frame 30000 + 16384 = 46384.
    ASSERT_GT (output.size(), 50000u);
    // Checks the measurement itself on the untouched tone, so that a wrong result below can be put
    // down to the engine.
    EXPECT_NEAR (strongestAbove (tone, 2000.0), 3000.0, 1.0);
    // Allows two harmonics either way. A resonance left in place would read 3000 and fail.
    EXPECT_NEAR (strongestAbove (output, 2000.0), 6000.0, 300.0);
}
} // namespace

TEST (DuctaraPro, CornerSettingsWithLargestBlocksStayInsideTheirBuffers)
{
    // The settings that size the FIFOs and buffers: products 0.1 and 10 at pitches 0.125 and 8,
    // 1024 frames per call. Every call answers 0 and delivers a full block; under the address
    // sanitizer nothing is written outside a buffer.
    const struct { float stretch, pitch; } corners[] = { { 0.8f, 0.125f }, { 80.0f, 0.125f }, { 0.0125f, 8.0f }, { 1.25f, 8.0f } };
    // Six seconds: at stretch 0.0125 one block of 1024 frames takes 82000 input frames.
    const auto noise = velorin::test::makeNoise (static_cast<size_t> (6.0 * 44100.0), 0.1, 7);
    for (const auto& c : corners)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << " pitch " << c.pitch);
        Pro pro (2, 44100.0f, 0, 1024);
        float pitch = c.pitch;
        ASSERT_EQ (pro.engine->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
        int failures = 0;
        const auto output = render (*pro.engine, { noise, noise }, 1024, failures, false);
        EXPECT_EQ (failures, 0);
        // Without this the loop over the samples could pass on an empty output.
        EXPECT_GE (output[0].size(), 1024u);
        for (float v : output[0])
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (DuctaraPro, FlushBringsEveryInputFrameOutAtItsStretchedPosition)
{
    // A click 10 ms before the end of the input comes out at its stretched time, and the output
    // is at least as long as the stretched input less one block, at every setting of the grid.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto length = static_cast<std::size_t> (1.0 * rate);
        std::vector<float> clicks (length, 0.0f);
        // At 44100 Hz this is frame 44100 - 441 = 43659, close enough to the end that it depends
        // on the last input and the flush.
        const std::size_t lastClick = length - static_cast<std::size_t> (0.010 * rate);
        clicks[lastClick] = 1.0f;
        for (int mode : { 0, 1 })
            for (float stretch : { 0.5f, 0.8f, 1.0f, 1.25f, 2.0f })
                for (double semitones : { -5.0, 0.0, 7.0 })
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, mode " << mode << ", stretch " << stretch << ", "
                                                     << semitones << " semitones");
                    auto engine = velorin::test::makeGenerationTwo (mode, rate);
                    std::vector<int> blocks;
                    const auto run = velorin::test::runAndFlush (*engine, { clicks, clicks }, stretch,
                                                                 static_cast<float> (std::pow (2.0, semitones / 12.0)), blocks);
                    ASSERT_FALSE (blocks.empty());
                    // Any other last value means that runAndFlush gave up at its limit before the
                    // engine reported its end.
                    EXPECT_EQ (blocks.back(), -1);
                    EXPECT_GE (static_cast<double> (run.output[0].size()), static_cast<double> (length) * stretch - 128.0);
                    const auto bursts = velorin::test::findBursts (run.output[0], 0.25, 2048);
                    ASSERT_FALSE (bursts.empty());
                    // The tolerance is 25 ms, about 1102 frames at 44100 Hz. At stretch 2 the
                    // click of frame 43659 is expected near 87318.
                    EXPECT_NEAR (bursts.back(), static_cast<double> (lastClick) * stretch, 0.025 * rate);
                }
    }
}

TEST (DuctaraPro, AStreamShorterThanTheStartComesOutWhole)
{
    // 3000 frames given in one call never fill the engine's first call (2048 / stretch + 2560
    // frames): the call answers -1, and the flush must still render them, the click at its
    // stretched time.
    const double rate = 44100.0;
    std::vector<float> clicks (3000, 0.0f);
    clicks[1500] = 1.0f;
    // The first call wants 5120, 4608 and about 3925 frames at these stretches, each more than the
    // 3000 given.
    for (float stretch : { 0.8f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch);
        Pro pro (1);
        ASSERT_EQ (pro.engine->setStretchPitchFitStretch (stretch, 1.0f, false), 0);
        std::vector<float> block (128);
        const float* in[] = { clicks.data() };
        float* out[] = { block.data() };
        pro.engine->getInputFramesNeeded (128);
        // The answer is -1 for lack of input, yet the frames must have been taken in: nothing else
        // is fed before the flush.
        EXPECT_EQ (pro.engine->processFrames (in, 3000, out), -1);
        std::vector<float> output;
        // The limit keeps an engine that does not report its end from hanging the test; 1000
        // blocks are 128000 frames, far above the 4500 expected at most.
        for (int guard = 0; guard < 1000; ++guard)
        {
            const int frames = pro.engine->flushOutput (out);
            if (frames < 0)
                break;
            output.insert (output.end(), block.begin(), block.begin() + frames);
        }
        EXPECT_GE (static_cast<double> (output.size()), 3000.0 * stretch - 128.0);
        const auto bursts = velorin::test::findBursts (output, 0.25, 2048);
        // Exactly one burst: a start rendered twice would show the click twice. It is an ASSERT
        // because bursts[0] is read next.
        ASSERT_EQ (bursts.size(), 1u);
        EXPECT_NEAR (bursts[0], 1500.0 * stretch, 0.005 * rate);
    }
}
