/*
 * Checks the correction stage by sending known input through a short chain and comparing the
 * output with it sample for sample. With a ramp as input each expected value is a sample position,
 * so a lost, repeated or shifted sample shows up at its exact index. The tests share one rig whose
 * renders continue a single stream, which lets them flip a parameter or the crossfade flag between
 * two renders and look at the seam.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/CorvelAudioSource.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/dsp/corvel/CorvelEngineSupport.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <cmath>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
constexpr double rate = 44100.0;

/** A plain chain: a looping memory source, then the correction stage. */
struct StageRig
{
    StageRig (const std::function<float (int, int)>& value, int length, double sampleRate = rate)
    {
        memory->setBuffer (makeBuffer (2, length, value), true);
        memory->getLoopingParameter()->getValue()->setBool (true);
        chain->setRootSource (memory.get(), false);
        chain->addProvider (stage.get());
        // Comes last, so the whole chain is in place when it is prepared.
        chain->prepareToPlay (128, sampleRate);
    }

    ~StageRig() { memory->setBuffer (nullptr, true); }

    // Switches go through here too: 0.0 turns corvel.isEnabled off.
    void set (const char* name, double value) { stage->getParameter (name)->getValue()->setFloat (value); }

    std::vector<float> render (int total, int blockSize)
    {
        velorin::test::RenderCounts counts;
        auto out = velorin::test::renderInBlocks (*chain, total, blockSize, 2, &counts);
        // Adds up over the rig's renders, so a check at the end of a test covers each of them.
        allocations += counts.allocations;
        return out;
    }

    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    juce::ReferenceCountedObjectPtr<CorvelAudioSource> stage { new CorvelAudioSource() };
    AudioSourceChainPtr chain { new AudioSourceChain (new ForwardToFirstStrategy()) };
    int allocations = 0;
};

// Floats hold whole numbers exactly up to 2^24, so the tests may compare with ASSERT_EQ.
float ramp (int, int j) { return (float) j; }

/** The input a fresh engine needs for one 128-sample piece. */
int freshInputNeed()
{
    // Set up with the rig's default rate and block size, so that the number matches what the rig's
    // stage works with.
    quelmar::CorvelUnit unit;
    unit.reconfigure (quelmar::ProcessingUnitConfiguration ((float) rate, 128), {});
    return unit.getRequiredInputSamples (128);
}
} // namespace

TEST (CorvelAudioSource, OffPassesTheInputAndANewStageCorrects)
{
    StageRig rig (ramp, 1000);
    EXPECT_TRUE (rig.stage->getParameter ("corvel.isEnabled")->getValue()->getBool());
    EXPECT_FALSE (rig.stage->getParameter ("corvel.isEnabled")->getDefaultValue()->getBool());
    EXPECT_EQ (rig.stage->getParameter ("corvel.chroma"), nullptr);
    EXPECT_EQ (rig.stage->getParameter ("corvel.dryWetFactor")->getValue()->getString(), "100%");

    rig.set ("corvel.isEnabled", 0.0);
    const auto out = rig.render (3000, 100);

    // Three passes over the loop: sample 2500 must read 500.
    for (int k = 0; k < 3000; ++k)
        ASSERT_EQ (out[(size_t) k], (float) (k % 1000)) << k;
}

// With only the dry signal the stage delivers its input aligned; switching off hands back what
// the engine held, so the stream continues without a jump (wrapping at the start of the loop).
TEST (CorvelAudioSource, SwitchingOffContinuesWhereTheOutputStood)
{
    constexpr int length = 8000;

    // 70 blocks are 8960 samples, so in that case the loop has already wrapped at 8000 before the
    // switch.
    for (int blocksBefore : { 1, 3, 12, 70 })
    {
        StageRig rig (ramp, length);
        rig.set ("corvel.dryWetFactor", 0.0);
        rig.set ("corvel.pitchCorrectFactor", 1.0);

        auto out = rig.render (blocksBefore * 128, 128);
        // Without held samples the switch would have nothing to hand back and the test would prove
        // nothing.
        EXPECT_GT (rig.stage->getSamplesInFlight(), 0);
        rig.set ("corvel.isEnabled", 0.0);
        const auto after = rig.render (20 * 128, 128);
        // Joined into one stream, so the index runs on across the switch at blocksBefore * 128.
        out.insert (out.end(), after.begin(), after.end());

        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_EQ (out[k], (float) (k % length)) << blocksBefore << " blocks, sample " << k;

        EXPECT_EQ (rig.stage->getSamplesInFlight(), 0);
        EXPECT_EQ (rig.allocations, 0);
    }
}

TEST (CorvelAudioSource, CorrectsTheDemonstrationToneAndBelowTheLowestRatePasses)
{
    // 30 cents above 220 Hz, about 223.85 Hz.
    const auto tone = harmonicTone (220.0 * std::pow (2.0, 30.0 / 1200.0), rate, 20, (int) (1.8 * rate));
    StageRig rig ([&tone] (int, int j) { return tone[(size_t) j]; }, (int) tone.size());
    rig.set ("corvel.pitchCorrectFactor", 1.0);
    const auto out = rig.render ((int) tone.size(), 128);
    const double measured = meanFrequency (out, rate, 26460, 44100, 208.0, 232.0);
    // Uncorrected, the tone would give about 30 here.
    EXPECT_NEAR (1200.0 * std::log2 (measured / 220.0), 0.0, 3.0) << measured;
    EXPECT_EQ (rig.allocations, 0);

    // The stage stays enabled; the 8000 Hz rate alone makes it pass the ramp through.
    StageRig slow (ramp, 1000, 8000.0);
    const auto passed = slow.render (1000, 128);
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (passed[(size_t) k], (float) k);
}

// What the stage played during a crossfade tail is played first on its next block, from where
// the root stood after the tail; a recording longer than the replay buffer stops at its size.
TEST (CorvelAudioSource, CrossfadeTailIsRecordedAndReplayed)
{
    const int capacity = freshInputNeed();

    for (int tail : { 100, capacity + 700 })
    {
        // Long enough to keep the loop's wrap away from the "+ 1" check at the end.
        StageRig rig (ramp, 100000);
        rig.set ("corvel.dryWetFactor", 0.0);
        rig.render (128 * 4, 128);

        rig.stage->crossfading = true;
        const auto recorded = rig.render (tail, 128);
        rig.stage->crossfading = false;
        const int replayed = juce::jmin (tail, capacity);
        // One block more than the replay, so the first sample after it can be checked.
        const auto next = rig.render (replayed + 128, 128);

        for (int k = 0; k < replayed; ++k)
            ASSERT_EQ (next[(size_t) k], recorded[(size_t) k]) << tail << " " << k;

        if (replayed < (int) next.size())
        {
            // For the long tail the replay ends at recorded[capacity - 1], yet the stream goes on
            // from recorded[capacity + 699]: the 700 samples that did not fit are skipped, not
            // played late.
            EXPECT_EQ (next[(size_t) replayed], recorded.back() + 1.0f) << "then it plays on after the tail";
        }
    }
}
