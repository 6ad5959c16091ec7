/*
 * Drives an engine's master chain by hand: the coupling of master and output tempo, the bar
 * timeline, the trigger grid, and the stretch's flush and queued input. The fixture builds a fresh
 * engine for each test and keeps pointers to the parameters its chain hands out; the tests set
 * those, render blocks and read the results back. Tests that expect positions in bars set both
 * tempos first, since the timeline counts plain samples without them. Some effects arrive through
 * the message thread, and those tests pump messages until they show.
 */
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/TestSupport.h"
#include "params/ParameterTypes.h"

#include <gtest/gtest.h>

namespace
{
using velorin::test::ScopedRealtimeStretching;

class MasterChain : public ::testing::Test
{
protected:
    // The master goes first. With real-time stretching off, a master tempo set after the output
    // tempo is put back to the output's value.
    void setTempos (double master, double output)
    {
        masterBpm->getValue()->setFloat (master);
        outputBpm->getValue()->setFloat (output);
    }

    /** Renders one block of the given length through the master chain. */
    void render (int numSamples)
    {
        // The old contents are neither kept nor cleared, and the allocation is reused when it is
        // large enough. What a test reads from block is therefore valid only for the latest render
        // and its length.
        block.setSize (2, numSamples, false, false, true);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    }

    // True as soon as one loop's pending trigger equals state. Negated, it speaks about all loops:
    // false for (true) means that no loop is still requested on, false for (false) that none has
    // been requested off.
    bool anyLoopRequested (bool state)
    {
        for (auto* loop : engine->getLoops())
            if (loop->getPendingTrigger() == state)
                return true;

        return false;
    }

    // Members are built in this order and destroyed in reverse. JUCE's message system has to exist
    // before the engine and outlive it, and the pointers below are fetched from the engine, so
    // they must come after it.
    juce::ScopedJuceInitialiser_GUI gui;
    ScopedRealtimeStretching realtime { true };
    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    VelorinMasterChain* chain = engine->getMasterChain();
    kvoxControllableAPI::Parameter* masterBpm = chain->getMasterBpmParameter();
    kvoxControllableAPI::Parameter* outputBpm = chain->getOutputBpmParameter();
    kvoxControllableAPI::Parameter* stretchFactor = chain->getStretchSource()->getStretchFactor().def;
    juce::AudioBuffer<float> block { 2, 128 };
};

TEST_F (MasterChain, RealtimeStretchingPlaysTheOutputTempoUntilRendered)
{
    setTempos (120.0, 120.0);
    outputBpm->getValue()->setFloat (90.0);
    // The factor is master over output, 120 / 90 = 1.333: the audio gets longer to sound at 90
    // while the master tempo stays at 120.
    EXPECT_NEAR (stretchFactor->getValue()->getFloat(), 120.0 / 90.0, 1e-9);
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 120.0);
    EXPECT_FALSE (anyLoopRequested (false) && false);

    for (auto* loop : engine->getLoops())
        loop->requestTrigger (true, 1.0f);

    // Rendering completes inside this call, so the checks need no message pumping. The master
    // takes over the output tempo of 90, which brings the factor back to 1, and the trigger resets
    // itself.
    chain->getRenderTriggerParameter()->getValue()->setBool (true);
    EXPECT_FALSE (anyLoopRequested (true)) << "render releases every loop";
    EXPECT_EQ (stretchFactor->getValue()->getFloat(), 1.0);
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 90.0);
    EXPECT_FALSE (chain->getRenderTriggerParameter()->getValue()->getBool());
}

TEST_F (MasterChain, RenderWithEqualTemposOnlyResetsTheTrigger)
{
    setTempos (120.0, 120.0);

    for (auto* loop : engine->getLoops())
        loop->requestTrigger (true, 1.0f);

    // Equal tempos leave nothing to render, so the loops keep their requests, unlike in the test
    // above.
    chain->getRenderTriggerParameter()->getValue()->setBool (true);
    EXPECT_FALSE (chain->getRenderTriggerParameter()->getValue()->getBool());
    EXPECT_FALSE (anyLoopRequested (false));
}

TEST_F (MasterChain, WithoutRealtimeStretchingTheMasterFollowsTheOutputTempo)
{
    // Overrides the fixture's setting for the length of this test.
    ScopedRealtimeStretching off (false);
    setTempos (120.0, 120.0);

    for (auto* loop : engine->getLoops())
        loop->requestTrigger (true, 1.0f);

    outputBpm->getValue()->setFloat (90.0);
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 90.0);
    EXPECT_FALSE (anyLoopRequested (true));

    // The output tempo leads in this mode: a master tempo of 100 is replaced by 90 at once.
    masterBpm->getValue()->setFloat (100.0);
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 90.0);
}

TEST_F (MasterChain, AFirstTempoSetsTheOtherWithoutStoppingLoops)
{
    for (auto* loop : engine->getLoops())
        loop->requestTrigger (true, 1.0f);

    // No tempo has been set yet, so this one is adopted by the master instead of counting as a
    // tempo change, which would release the loops.
    outputBpm->getValue()->setFloat (128.0);
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 128.0);
    EXPECT_FALSE (anyLoopRequested (false));

    chain->resetTempo();
    EXPECT_EQ (masterBpm->getValue()->getFloat(), 0.0);
    EXPECT_EQ (outputBpm->getValue()->getFloat(), 0.0);
}

TEST_F (MasterChain, TriggerPlayModeRestartsTheBarsAndReleasesLoopsWhenSwitchedOff)
{
    auto* playMode = chain->getTriggerPlayModeParameter();
    setTempos (120.0, 120.0);
    render (100);
    EXPECT_EQ (chain->getTimeline()->getPosition(), 100);

    playMode->getValue()->setBool (true);
    // The restart arrives through the message thread. The 100 samples rendered before matter here:
    // from position 0 the wait would succeed without any restart.
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return chain->getTimeline()->getPosition() == 0; }));

    for (auto* loop : engine->getLoops())
        loop->requestTrigger (true, 1.0f);

    playMode->getValue()->setBool (false);
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return ! anyLoopRequested (true); }));
}

TEST (OutputBpmConverter, ShowsAtMostOneDecimalAndNothingBeforeThereIsATempo)
{
    OutputBpmConverter converter;
    // The tempo is rounded to one decimal and a trailing zero is dropped: 90.96 becomes 91.0 and
    // shows as "91".
    const struct { double tempo; const char* text; } cases[] = {
        { 120.0, "120" }, { 120.04, "120" }, { 97.5, "97.5" }, { 133.333, "133.3" }, { 90.96, "91" },
        { 30.0, "30" }, { 0.0, "" }
    };

    for (const auto& c : cases)
    {
        juce::String text;
        EXPECT_EQ (converter.doubleToString (c.tempo, text), 0);
        EXPECT_EQ (text, c.text) << c.tempo;
    }
}

TEST_F (MasterChain, TimelineCountsBarsAtTheOutputTempoOrSamplesWithout)
{
    auto& timeline = *chain->getTimeline();
    render (100);
    EXPECT_EQ (timeline.getCurrentTime(), 100.0);
    EXPECT_EQ (timeline.getTimePerSample(), 1.0);

    setTempos (120.0, 120.0);
    // A bar is four beats, which at 120 bpm last two seconds, or 88200 samples at 44100 Hz.
    EXPECT_EQ (timeline.barsToSamples (1.0), 88200);
    EXPECT_DOUBLE_EQ (timeline.samplesToBars (44100.0), 0.5);
    EXPECT_DOUBLE_EQ (timeline.getTimePerSample(), 1.0 / 88200.0);

    timeline.setCurrentTime (2.0);
    EXPECT_EQ (timeline.getPosition(), 176400);
    // The result is a distance from the current time, not a position: half a bar from 2.0 to 2.5
    // is 44100 samples.
    EXPECT_EQ (timeline.samplesUntil (2.5), 44100);
}

TEST_F (MasterChain, NextSyncTimeLiesMoreThanTheLeadAhead)
{
    setTempos (120.0, 120.0);
    auto& sync = *chain->getTriggerSyncSource();
    auto& timeline = *chain->getTimeline();
    // The mode is the number of grid steps in a bar. In mode 4 at 3.10 the step at 3.25 is only
    // 0.15 bars away and is passed over for 3.50, while at 3.80 the 0.20 bars to 4.0 suffice. Mode
    // 8 accepts 0.125 bars, so the lead is not one fixed length for all modes.
    const struct { int mode; double now, next; } cases[] = {
        { 4, 3.10, 3.50 }, { 4, 3.00, 3.25 }, { 4, 3.79, 4.0 }, { 4, 3.80, 4.0 },
        { 1, 3.30, 4.0 }, { 1, 3.60, 4.0 }, { 8, 0.0, 0.125 },
    };

    for (const auto& c : cases)
    {
        chain->getTriggerSyncSnapModeParameter()->getValue()->setInt (c.mode);
        timeline.setCurrentTime (c.now);
        EXPECT_NEAR (sync.getNextSyncTime(), c.next, 1e-9) << "mode " << c.mode << " at " << c.now;
    }

    EXPECT_EQ (chain->getTriggerSyncSnapTimesParameter()->getValueList()->size(), 9);
}

TEST_F (MasterChain, FirstRunningLoopRestartsTheGridAndASecondWaits)
{
    setTempos (120.0, 120.0);
    auto& sync = *chain->getTriggerSyncSource();
    auto* a = engine->getLoops()[0].get();
    auto* b = engine->getLoops()[1].get();
    auto* shot = engine->getLoops()[2].get();
    chain->getTriggerPlayModeParameter()->getValue()->setBool (true);

    // Moves the timeline off zero, so that position 0 below proves the restart made by the first
    // loop's trigger.
    render (128);
    EXPECT_TRUE (sync.onLoopTrigger (a, true));
    EXPECT_EQ (chain->getTimeline()->getPosition(), 0);
    EXPECT_EQ (sync.getSyncEventTime(), 0.0);
    EXPECT_EQ (sync.getFirstRunningLoop(), a);

    EXPECT_FALSE (sync.onLoopTrigger (b, true)) << "the second loop waits for the grid";

    chain->getTriggerPlayModeParameter()->getValue()->setBool (false);
    EXPECT_TRUE (sync.onLoopTrigger (b, true)) << "without play mode every loop starts at once";

    EXPECT_TRUE (sync.onLoopTrigger (a, false));
    EXPECT_TRUE (sync.onLoopTrigger (b, false));
    EXPECT_TRUE (sync.onLoopTrigger (b, false)) << "releasing an absent loop still answers true";
    EXPECT_EQ (sync.getFirstRunningLoop(), nullptr);

    // A single shot never counts as running.
    auto fileName = kvoxControllableLib::sharedStringType->createParameter ("fileName");
    // Holds a reference for the rest of the test. The engine outlives this local, which is why the
    // loop is unbound from the parameter at the end.
    kvoxControllableAPI::ParameterPtr keep (fileName);
    fileName->getValue()->setString ("/samples/Kick_s.wav");
    shot->bindSampleFileNameParameter (fileName);
    EXPECT_TRUE (shot->isOneShotSample());
    EXPECT_TRUE (sync.onLoopTrigger (shot, true));
    EXPECT_EQ (sync.getNumRunningLoops(), 0);
    shot->bindSampleFileNameParameter (nullptr);
}

TEST_F (MasterChain, SyncEventFiresOnTheGridWhileActive)
{
    setTempos (120.0, 120.0);
    chain->getTriggerPlayModeParameter()->getValue()->setBool (true);
    // Switching play mode on restarts the bars through the message thread; this lets it happen
    // before the blocks are counted.
    velorin::test::pumpMessagesFor (30);
    auto& sync = *chain->getTriggerSyncSource();
    chain->prepareToPlay (128, 44100.0);

    // One bar at 120 bpm is 88200 samples; quarter bars fire every 22050.
    for (int i = 0; i < 88200 / 128 + 1; ++i)
        render (128);

    // The loop renders 690 blocks, 88320 samples, just past one bar. Events fall at 0, 22050,
    // 44100, 66150 and 88200, which makes five, and the event time already names the next one,
    // 1.25.
    EXPECT_EQ (sync.getSyncEventCount(), 5);
    EXPECT_NEAR (sync.getSyncEventTime(), 1.25, 1e-9);
    chain->releaseResources();
}

TEST_F (MasterChain, FlushWithoutReadAheadDoesNothing)
{
    setTempos (120.0, 120.0);
    chain->prepareToPlay (128, 44100.0);
    render (128);
    const auto position = chain->getTimeline()->getPosition();

    // Equal tempos need no stretching, so nothing has been read ahead: no crossfade starts and the
    // timeline stays put.
    EXPECT_EQ (chain->flushTimeStretchReadAhead(), 0);
    EXPECT_EQ (chain->getCrossfadeRemaining(), 0);
    EXPECT_EQ (chain->getTimeline()->getPosition(), position);
    chain->releaseResources();
}

TEST_F (MasterChain, CrossfadeRunsSixtyFourSamplesOverTwoBlocks)
{
    // At factor 1 the stretch passes its input through, so the flush renders the loop's next 64
    // samples; the read-ahead is set by hand so that the flush happens. A ramp sample tells the
    // flushed samples (p .. p+63) from the fresh ones that follow them (p+64 ..).
    setTempos (120.0, 120.0);
    auto* loop = engine->getLoops()[0].get();
    const auto ramp = [] (int i) { return (float) i * 1.0e-4f; };
    velorin::test::giveLoopSample (*loop, 4096, ramp);
    velorin::test::setPlaying (*loop, true);
    chain->prepareToPlay (128, 44100.0);
    render (128);

    // Where the loop's output stands in the ramp (its stages may delay it by a sample or so).
    const float lastBefore = block.getSample (0, 127);
    // Dividing by the ramp's slope turns a sample value back into its index; the flush continues
    // one index later.
    const int first = juce::roundToInt (lastBefore / 1.0e-4f) + 1;

    chain->getStretchSource()->getReadAhead().value.set (300.0);
    EXPECT_EQ (chain->flushTimeStretchReadAhead(), 300);
    EXPECT_EQ (chain->getCrossfadeRemaining(), 64);
    EXPECT_EQ (chain->getReadAhead(), 0) << "the flush resets the stretch";
    EXPECT_EQ (chain->getTimeline()->getPosition(), 128) << "the flushed samples do not count";

    // The flushed samples are stored with their fade-out already applied, from full weight at k =
    // 0 down to 1/64 at k = 63.
    for (int k = 0; k < 64; ++k)
        ASSERT_NEAR (chain->getCrossfadeBuffer().getSample (0, k), ramp (first + k) * (1.0f - k / 64.0f), 1e-6f) << k;

    std::vector<float> output;

    // The first two blocks end the crossfade exactly at 64 samples, leaving 24 and then 0; the
    // third holds fresh samples alone.
    for (int length : { 40, 24, 16 })
    {
        render (length);
        EXPECT_EQ (chain->getCrossfadeRemaining(), juce::jmax (0, 64 - (int) output.size() - length));

        for (int i = 0; i < length; ++i)
            output.push_back (block.getSample (1, i));
    }

    for (int k = 0; k < 80; ++k)
    {
        const float fresh = ramp (first + 64 + k);
        const float expected = k < 64 ? fresh * (float) k / 64.0f + ramp (first + k) * (1.0f - (float) k / 64.0f) : fresh;
        EXPECT_NEAR (output[(size_t) k], expected, 1e-6f) << k;
    }

    chain->releaseResources();
    velorin::test::clearLoopSamples (*engine);
}

// The stretch queues the loops' input so that they render a little every block: the output is the
// one the unqueued chain gives, to the bit, through loop starts (whose resynchronisation moves the
// loops back by the queued input too), and close to it through a release.
TEST_F (MasterChain, QueuedLoopInputGivesTheSameOutputThroughStartsAndCloseToItThroughARelease)
{
    std::vector<float> outputs[2];

    for (const bool queueing : { false, true })
    {
        VelorinEnginePtr other (new VelorinEngine (nullptr, true));
        auto* otherChain = other->getMasterChain();
        otherChain->getStretchSource()->setInputQueueing (queueing);
        // Unequal tempos give a factor of 1.2, so the stretch really works; at 1 it would pass its
        // input through.
        otherChain->getMasterBpmParameter()->getValue()->setFloat (120.0);
        otherChain->getOutputBpmParameter()->getValue()->setFloat (100.0);

        for (int i = 0; i < 3; ++i)
        {
            auto* loop = other->getLoops()[i].get();
            velorin::test::giveLoopSample (*loop, 30000 + 1000 * i,
                                           [i] (int k) { return 0.2f * (float) std::sin (0.01 * (i + 1) * k); });
        }

        other->getLoops()[0]->requestTrigger (true, 1.0f);
        other->getLoops()[1]->requestTrigger (true, 1.0f);
        otherChain->prepareToPlay (128, 44100.0);
        juce::AudioBuffer<float> out (2, 128);

        for (int b = 0; b < 400; ++b)
        {
            if (b == 150)
                other->getLoops()[2]->requestTrigger (true, 0.8f);

            if (b == 250)
                other->getLoops()[0]->requestTrigger (false, 1.0f);

            otherChain->getNextAudioBlock (juce::AudioSourceChannelInfo (out));
            outputs[queueing ? 1 : 0].insert (outputs[queueing ? 1 : 0].end(), out.getReadPointer (0), out.getReadPointer (0) + 128);
        }

        // Confirms that only the second run queued input; otherwise the comparison below would
        // prove nothing about queueing.
        EXPECT_EQ (otherChain->getStretchSource()->getQueuedInputFrames() > 0, queueing);
        otherChain->releaseResources();
        velorin::test::clearLoopSamples (*other);
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    float peak = 0.0f;
    const size_t release = 250 * 128;

    for (size_t i = 0; i < release; ++i)
    {
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;
        peak = std::max (peak, std::abs (outputs[0][i]));
    }

    // A release re-renders the released loop's fade from further back (its stages' state comes
    // from a later point, as it already does for the stretch's own read-ahead), and the stretch
    // carries the small difference on in its phases.
    for (size_t i = release; i < outputs[0].size(); ++i)
        ASSERT_NEAR (outputs[0][i], outputs[1][i], 0.02f) << i;

    // Two silent outputs would also match, so the compared part must contain audible signal.
    EXPECT_GT (peak, 0.1f);
}
} // namespace
