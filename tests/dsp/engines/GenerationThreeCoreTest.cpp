/*
 * Checks the generation three cores directly, then the buffered engine through its factory
 * interface. The core tests fix the arithmetic that the rest rests on: block sizes from the sample
 * rate, hops and repetitions from the stretch, and the work split into sub-steps per hop. Setters
 * take their factors by reference and write back what the hops really give, so the tests pass
 * copies or reset the variables between calls. A refused setting must leave the earlier state and
 * the caller's values as they were.
 */
#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/DuctaraV3.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/EngineResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Takes the sample rate first, while the core's constructor takes the channel count first. EXPECT
// is used because ASSERT needs a function returning void, so the core is returned even when init
// fails.
template <typename Core>
std::unique_ptr<Core> makeCore (float sampleRate = 44100.0f, int channels = 2, float minFactor = 0.1f)
{
    auto core = std::make_unique<Core> (channels, sampleRate, minFactor);
    EXPECT_EQ (core->init(), 0);
    return core;
}
} // namespace

TEST (GenerationThreeCore, BlockSizesFollowTheSampleRate)
{
    const struct { float rate; int fft; } cases[] = { { 22050.0f, 2048 }, { 31999.0f, 2048 }, { 44100.0f, 4096 },
                                                       { 48000.0f, 4096 }, { 96000.0f, 8192 }, { 192000.0f, 16384 },
                                                       { 256000.0f, 32768 } };
    for (const auto& c : cases)
    {
        // No init here: the sizes must already be settled by the constructor.
        CDuctaraEffV3Core core (1, c.rate, 0.1f);
        EXPECT_EQ (core.getFftSize(), c.fft) << c.rate;
        EXPECT_EQ (core.getAnalysisHop(), c.fft / 8) << c.rate;
        EXPECT_EQ (core.getSynthesisHop(), c.fft / 8) << c.rate;
    }
    auto core = makeCore<CDuctaraEffV3Core>();
    core->reset();
    // A reset core stands half an FFT before the input: 4096 / 2 at 44.1 kHz.
    EXPECT_EQ (core->getInputPosition(), -2048);
}

TEST (GenerationThreeCore, HopsRepetitionsAndLatencyForStretchAndPitch)
{
    auto efficient = makeCore<CDuctaraEffV3Core>();
    auto lowCost = makeCore<CDuctaraEffV3mobileCore>();
    const struct
    {
        // The factor asked for; the hops reach it only as nearly as whole frames allow. For 1.2
        // the efficient core gets 618 / 515 exactly, while the low-cost core keeps 1024 and cuts
        // 1228.8 to 1228. For 8, 341 / 128 played three times gives 7.992.
        float stretch;
        int effA, effS, lowA, lowS, repetitions;
    } cases[] = { { 2.0f, 512, 1024, 512, 1024, 1 }, { 1.2f, 515, 618, 1024, 1228, 1 }, { 0.8f, 515, 412, 1024, 819, 1 },
                  { 1.0f / 1.2f, 516, 430, 1024, 853, 1 }, { 8.0f, 128, 341, 128, 341, 3 } };
    // A factor the hops of 512 cannot take whole moves the efficient core's analysis hop up to
    // where they can (1.2 as 618 / 515): the rest was left to the rate changer.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stretch);
        float stretch = c.stretch, pitch = 1.0f;
        ASSERT_EQ (efficient->setStretchPitch (stretch, pitch, false, false), 0);
        EXPECT_EQ (efficient->getAnalysisHop(), c.effA);
        EXPECT_EQ (efficient->getSynthesisHop(), c.effS);
        EXPECT_EQ (efficient->getRepetitions(), c.repetitions);
        // The setter has replaced the request with the factor achieved, repetitions included.
        EXPECT_FLOAT_EQ (stretch, static_cast<float> (c.effS) / c.effA * c.repetitions);
        // Restores the request, since the efficient core's call may have changed it (8 became
        // 7.992).
        stretch = c.stretch;
        ASSERT_EQ (lowCost->setStretchPitch (stretch, pitch, false, false), 0);
        EXPECT_EQ (lowCost->getAnalysisHop(), c.lowA);
        EXPECT_EQ (lowCost->getSynthesisHop(), c.lowS);
    }

    // A product of 0.05 lies below the minimum factor of 0.1 the core was made with. The refusal
    // must keep the synthesis hop of 341 left by the last case and must not touch the caller's
    // stretch.
    float stretch = 0.05f, pitch = 1.0f;
    const int before = efficient->getSynthesisHop();
    EXPECT_EQ (efficient->setStretchPitch (stretch, pitch, false, false), kvoxValueRefused);
    EXPECT_EQ (efficient->getSynthesisHop(), before);
    EXPECT_EQ (stretch, 0.05f);

    efficient->reset();
    stretch = 1.0f;
    pitch = 2.0f;
    ASSERT_EQ (efficient->setStretchPitch (stretch, pitch, true, false), 0);
    EXPECT_EQ (efficient->getLatency(), 1026);
}

TEST (GenerationThreeCore, RepetitionsFor)
{
    auto core = makeCore<CDuctaraEffV3Core>();
    // The count does not simply rise with the factor: 9 takes four repetitions but 10 takes three.
    // Code that assumes a steady rise would be wrong.
    const std::pair<float, int> cases[] = { { 6.0f, 1 }, { 6.5f, 2 }, { 7.0f, 2 }, { 8.0f, 3 },
                                            { 9.0f, 4 }, { 10.0f, 3 }, { 12.0f, 5 } };
    for (const auto& [factor, repetitions] : cases)
        EXPECT_EQ (core->getRepetitionsFor (factor), repetitions) << factor;
}

TEST (GenerationThreeCore, FreezeRepeatsTheLastAnalysis)
{
    auto core = makeCore<CDuctaraEffV3Core>();
    float stretch = 1.0f, pitch = 1.0f;
    core->setStretchPitch (stretch, pitch, false, false);
    // At stretch 1 an analysis normally serves one synthesis; freezing raises the count to 2, and
    // releasing it must bring back 1.
    EXPECT_EQ (core->setFreeze (true, false), 0);
    EXPECT_EQ (core->getRepetitions(), 2);
    EXPECT_EQ (core->setFreeze (false, false), 0);
    EXPECT_EQ (core->getRepetitions(), 1);

    // At stretch 8 three repetitions are already in force. Freezing is then an error, and the flag
    // must stay off.
    stretch = 8.0f;
    core->setStretchPitch (stretch, pitch, false, false);
    EXPECT_EQ (core->setFreeze (true, false), errInvalidArgument);
    EXPECT_FALSE (core->getFreeze());
}

TEST (GenerationThreeCore, AnalysedHopsTakeFiveStepsPerChannelRepeatedOnesTwo)
{
    for (int channels : { 1, 2 })
    {
        auto core = makeCore<CDuctaraEffV3Core> (44100.0f, channels);
        float stretch = 8.0f, pitch = 1.0f; // three syntheses per analysis
        core->setStretchPitch (stretch, pitch, false, false);
        std::vector<std::vector<float>> buffers (static_cast<std::size_t> (channels), std::vector<float> (8192));
        std::vector<float*> rows;
        for (auto& b : buffers)
            rows.push_back (b.data());
        std::vector<int> stepsPerHop;
        for (int hop = 0; hop < 6; ++hop)
        {
            // Both are read before the loop, because the steps move the core on to its next hop.
            const bool analysed = core->isAnalysisStep (0);
            const int steps = core->getNumSubSteps (0);
            EXPECT_EQ (steps, (analysed ? 5 : 2) * channels) << "hop " << hop;
            int written = 0;
            for (int i = 0; i < steps; ++i)
            {
                // The same rows serve as input and output, so the hop is processed in place. A
                // step returns the frames it wrote, which is 0 until the hop's last one.
                written = core->processStep (rows.data(), rows.data(), core->getCurrentStep());
                if (i + 1 < steps)
                {
                    ASSERT_EQ (written, 0);
                }
            }
            EXPECT_GT (written, 0) << "the hop's last step writes its output";
            stepsPerHop.push_back (steps);
        }
        // Two full passes of one analysed and two repeated hops: in stereo 10, 4, 4, 10, 4, 4
        // steps. A caller spreading the load over time has to allow for this uneven cost.
        EXPECT_EQ (stepsPerHop, (std::vector<int> { 5 * channels, 2 * channels, 2 * channels, 5 * channels,
                                                    2 * channels, 2 * channels }));
    }
}

TEST (GenerationThreeCore, ChannelCodingRoundTripsAndCorrectedFactorStaysBounded)
{
    for (int channels : { 2, 3, 5 })
    {
        CDuctaraEffV3Core core (channels, 44100.0f, 0.1f);
        std::vector<std::vector<float>> data (static_cast<std::size_t> (channels), std::vector<float> (512));
        // Each channel gets its own frequency, so channels swapped or left mixed by the round trip
        // would show.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 512; ++i)
                data[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)] = std::sin (0.01f * i * (c + 1));
        const auto original = data;
        std::vector<float*> rows;
        for (auto& d : data)
            rows.push_back (d.data());
        core.encodeChannels (rows.data(), 512);
        EXPECT_NE (data, original);
        core.decodeChannels (rows.data());
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (data[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)],
                             original[static_cast<std::size_t> (c)][static_cast<std::size_t> (i)], 1e-5);
    }
    // In coupling mode 1 encoding must leave the samples exactly as they are, hence the comparison
    // without a tolerance.
    CDuctaraEffV3Core uncoupled (2, 44100.0f, 0.1f);
    uncoupled.setStereoCouplingMode (1);
    std::vector<float> a (512, 0.25f), b (512, -0.5f);
    float* rows[] = { a.data(), b.data() };
    uncoupled.encodeChannels (rows, 512);
    EXPECT_EQ (a[7], 0.25f);
    EXPECT_EQ (b[7], -0.5f);

    // A drift of less than one frame either way is left alone with a factor of exactly 1. Larger
    // ones are corrected, but the factor stays within 0.5 to 2 even for a drift of a million.
    for (double drift : { -0.9, 0.5, 3.0, -100.0, 1e6, -1e6 })
    {
        const float f = uncoupled.getCorrectedFactor (drift);
        if (std::fabs (drift) < 1.0)
        {
            EXPECT_EQ (f, 1.0f);
        }
        EXPECT_LE (f, 2.0f);
        EXPECT_GE (f, 0.5f);
    }
}

TEST (GenerationThreeCore, SettersRefuseUnusablePairsAndKeepThePlayersRange)
{
    for (int mode : { 1, 2 })
    {
        CDuctaraProV3If* engine = nullptr;
        ASSERT_EQ (CDuctaraProV3If::createInstance (engine, 128, 2, 44100.0f, mode, 0.1f), 0);
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        // Besides values that are not finite or not positive, this holds pairs refused for their
        // size. 1 x 0.05 falls below the minimum factor, but 64 x 0.0625 has a product of 4, so
        // checking the product alone is not enough.
        const std::pair<float, float> refused[] = { { nan, 1.0f }, { 1.0f, nan }, { inf, 1.0f }, { 1.0f, inf },
                                                    { 0.0f, 1.0f }, { -1.0f, 1.0f }, { 1.0f, 0.0f }, { 2.0f, -1.0f },
                                                    { 100.0f, 20.0f }, { 1.0f, 0.05f }, { 64.0f, 0.0625f } };
        for (const auto& [stretch, pitch] : refused)
        {
            // The first setter may rewrite the pitch and the second the stretch, so both work on
            // copies.
            float s = stretch, p = pitch;
            EXPECT_EQ (engine->setStretchPitchFitPitch (s, p, false), kvoxValueRefused) << stretch << " " << pitch;
            EXPECT_EQ (engine->setStretchPitchFitStretch (s, pitch, false), kvoxValueRefused) << stretch << " " << pitch;
            // NaN never equals itself, so an unchanged NaN needs its own test.
            EXPECT_TRUE (s == stretch || (std::isnan (s) && std::isnan (stretch)));
        }
        for (float stretch : { 0.25f, 1.0f, 4.0f })
            for (float pitch : { 0.125f, 1.0f, 8.0f })
            {
                // Leaves out only 0.25 x 0.125 = 0.03125; the other eight pairs must be accepted.
                if (stretch * pitch < 0.1f)
                    continue; // below minFactor: not the player's range
                float p = pitch;
                EXPECT_EQ (engine->setStretchPitchFitPitch (stretch, p, false), 0) << stretch << " " << pitch;
                EXPECT_GT (engine->getInputFramesNeeded (128), 0);
            }
        // Instances from createInstance go back through destroyInstance.
        CDuctaraProV3If::destroyInstance (engine);
    }
}

TEST (GenerationThreeEngine, RefusesShortInputAndOversizedBlocks)
{
    CDuctaraProV3If* engine = nullptr;
    ASSERT_EQ (CDuctaraProV3If::createInstance (engine, 128, 2, 44100.0f, 1, 0.1f), 0);
    float pitch = 1.0f;
    engine->setStretchPitchFitPitch (1.0f, pitch, false);
    // One frame more than the block size given to createInstance is answered with -1, not with a
    // frame count.
    EXPECT_EQ (engine->getInputFramesNeeded (129), -1);
    const int need = engine->getInputFramesNeeded (128);
    // Stops here on a negative answer, which would turn into a huge vector size below.
    ASSERT_GT (need, 0);
    std::vector<float> left (static_cast<std::size_t> (need)), right (static_cast<std::size_t> (need)), outL (128), outR (128);
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outL.data(), outR.data() };
    // One frame too few is refused, and the full amount is accepted right after, so the refused
    // call must not change what the engine needs.
    EXPECT_EQ (engine->processFrames (in, need - 1, out), errInvalidArgument);
    EXPECT_EQ (engine->processFrames (in, need, out), 0);
    CDuctaraProV3If::destroyInstance (engine);
}
