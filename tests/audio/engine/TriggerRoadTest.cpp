#include "audio/engine/TriggerEnvelopeSource.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "params/ParameterTypes.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using velorin::test::RealTimeProbe;

/** A loop of an engine with a constant sample of level 1, rendered through the engine's chain. */
class TriggerRoad : public ::testing::Test
{
protected:
    TriggerRoad()
    {
        chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
        velorin::test::giveLoopSample (*loop, 44100, [] (int) { return 1.0f; });
        velorin::test::makeNeutral (*loop);
        chain->prepareToPlay (128, 44100.0);
    }

    ~TriggerRoad() override
    {
        chain->releaseResources();
        velorin::test::clearLoopSamples (*engine);
    }

    /** Renders a block of n samples through the master chain and returns channel 0. */
    std::vector<float> render (int n)
    {
        block.setSize (2, n, false, false, true);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        return { block.getReadPointer (0), block.getReadPointer (0) + n };
    }

    void setEnvelope (int attack, int release)
    {
        envelope.getAttackParameter()->getValue()->setInt (attack);
        envelope.getReleaseParameter()->getValue()->setInt (release);
    }

    velorin::test::ScopedRealtimeStretching realtime { true };
    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    VelorinMasterChain* chain = engine->getMasterChain();
    VelorinLoop* loop = engine->getLoops()[5].get();
    TriggerEnvelopeSource& envelope = *loop->getEnvelopeSource();
    juce::AudioBuffer<float> block { 2, 128 };
};

TEST_F (TriggerRoad, AttackRampsAcrossBlocks)
{
    setEnvelope (16, 220);
    loop->requestTrigger (true, 1.0f);

    const auto first = render (10);
    const auto second = render (6);
    const auto third = render (4);

    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR (first[(size_t) k], k / 16.0f + (k == 0 ? 0.0f : 0.0f), 1.0f / 16.0f + 1e-6f) << k;

    EXPECT_NEAR (first[0], 0.0f, 1e-6f);
    EXPECT_NEAR (second[5], 15.0f / 16.0f, 1.0f / 16.0f);
    EXPECT_NEAR (envelope.getCurrentGain(), 1.0f, 1e-6f);
    EXPECT_NEAR (third[0], 1.0f, 1e-6f);
    EXPECT_TRUE (loop->isPlaying());
    EXPECT_EQ (loop->getSamplesPlayed(), 20);
}

TEST_F (TriggerRoad, AttackAloneShapesTheStartWithTheLoopsOwnCrossfade)
{
    // The loop's event crossfade as the player builds it (128): a start, from silence or during
    // a release, fades in through the 16-sample attack alone.
    auto* crossfade = loop->getControllable()->getParameter ("crossfadeBufferSize")->getValue();
    crossfade->setInt (128);
    ASSERT_EQ (crossfade->getInt(), 128);
    setEnvelope (16, 220);

    const auto expectAttack = [] (const std::vector<float>& out, const char* when) {
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR (out[(size_t) k], k / 16.0f, 1.0e-6f) << when << " " << k;

        for (size_t k = 16; k < out.size(); ++k)
            ASSERT_NEAR (out[k], 1.0f, 1.0e-6f) << when << " " << k;
    };

    loop->requestTrigger (true, 1.0f);
    expectAttack (render (256), "from silence");

    // Released, run out, started again one block later: the same attack.
    loop->requestTrigger (false, 1.0f);
    render (256);
    render (128);
    ASSERT_FALSE (loop->isPlaying());
    loop->requestTrigger (true, 1.0f);
    expectAttack (render (256), "again");
}

TEST_F (TriggerRoad, AStartSoundsAtTheLoopsOwnGainAndBalance)
{
    // Volume and pan set while the loop is idle, as a restored state or a host does, then a
    // start; then a restart by a softer note. No stage may glide from what it had before.
    auto* parameters = loop->getControllable();
    parameters->getParameter ("gainRamp")->getValue()->setInt (50);
    parameters->getParameter ("gain.xyMode")->getValue()->setFloat (0.708);
    parameters->getParameter ("balance.xyMode")->getValue()->setFloat (0.5);
    setEnvelope (16, 0);

    for (const float velocity : { 1.0f, 0.5f })
    {
        loop->requestTrigger (true, velocity);
        render (64);
        const float gain = 0.708f * velocity;

        // Left is attenuated by the pan, right is not; both follow the 16-sample attack.
        for (int k = 1; k < 50; ++k)
        {
            const float attack = juce::jmin (1.0f, (float) k / 16.0f);

            for (const auto& [channel, pan] : { std::pair { 0, 0.5f }, std::pair { 1, 1.0f } })
            {
                const float expected = gain * pan * attack;
                const float level = block.getSample (channel, k);
                EXPECT_NEAR (juce::Decibels::gainToDecibels (level / expected), 0.0f, 0.1f)
                    << "velocity " << velocity << " channel " << channel << " sample " << k;
            }
        }

        loop->requestTrigger (false, 1.0f);
        render (128);
        ASSERT_FALSE (loop->isPlaying());
    }
}

TEST_F (TriggerRoad, ReleaseFadesLinearlyThenStopsAndRewinds)
{
    setEnvelope (0, 220);
    loop->requestTrigger (true, 1.0f);
    render (128);
    loop->requestTrigger (false, 1.0f);

    std::vector<float> out;

    for (int b = 0; b < 2; ++b)
    {
        const auto piece = render (128);
        out.insert (out.end(), piece.begin(), piece.end());

        if (b == 0)
        {
            EXPECT_TRUE (loop->isPlaying()) << "the 220th sample falls into the second block";
        }
    }

    for (int k = 0; k < 220; k += 11)
        EXPECT_NEAR (out[(size_t) k], 1.0f - k / 220.0f, 1.0f / 220.0f + 1e-5f) << k;

    for (int k = 220; k < 256; ++k)
        EXPECT_EQ (out[(size_t) k], 0.0f) << k;

    EXPECT_FALSE (loop->isPlaying());
    EXPECT_FALSE (loop->isTriggerOn());
    EXPECT_EQ (loop->getMemorySource()->getNextReadPosition(), 0) << "rewound";
    EXPECT_EQ (loop->getPendingReset(), 0);
}

TEST_F (TriggerRoad, RestartDuringAReleaseMixesTheOldSoundsTail)
{
    setEnvelope (0, 220);
    loop->requestTrigger (true, 1.0f);
    render (128);
    loop->requestTrigger (false, 1.0f);
    render (100);
    const float gainAtRestart = envelope.getCurrentGain();
    EXPECT_NEAR (gainAtRestart, 1.0f - 100.0f / 220.0f, 1e-5f);

    loop->requestTrigger (true, 1.0f);
    const auto out = render (256);

    // New start at full level (attack 0) plus the tail fading from the old gain to 0.
    EXPECT_NEAR (out[0], 1.0f + gainAtRestart, 1e-5f);
    EXPECT_NEAR (out[110], 1.0f + gainAtRestart * (1.0f - 110.0f / 220.0f), 1e-3f);
    EXPECT_NEAR (out[230], 1.0f, 1e-6f) << "the tail is 220 samples long";
    EXPECT_EQ (envelope.getTailRemaining(), 0);
}

TEST_F (TriggerRoad, AttackAndReleaseOfZero)
{
    setEnvelope (0, 0);
    loop->requestTrigger (true, 1.0f);
    EXPECT_EQ (render (8)[0], 1.0f);

    loop->requestTrigger (false, 1.0f);
    const auto out = render (8);

    for (float sample : out)
        EXPECT_EQ (sample, 0.0f);

    EXPECT_FALSE (loop->isPlaying());
}

TEST_F (TriggerRoad, MailboxKeepsOnlyTheLatestRequest)
{
    loop->requestTrigger (true, 0.8f);
    loop->requestTrigger (false, 1.0f);
    render (16);
    EXPECT_FALSE (loop->isTriggerOn());
    EXPECT_FALSE (loop->isPlaying());

    loop->requestTrigger (true, 0.5f);
    render (16);
    EXPECT_TRUE (loop->isTriggerOn());
    EXPECT_TRUE (loop->getPendingTrigger());
    EXPECT_EQ (loop->getPendingVelocity(), 1.0f) << "the accepted request is mirrored with velocity 1";

    loop->requestTrigger (false, 1.0f);
    render (16);
    EXPECT_FALSE (loop->isTriggerOn());
    EXPECT_TRUE (loop->isPlaying()) << "releasing";
}

TEST_F (TriggerRoad, IndexOutOfRangeOrUnchangedStateDoesNothing)
{
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
    chain->getStretchSource()->getReadAhead().value.set (300.0);

    engine->setLoopTrigger (72, true, 1.0f);
    engine->setLoopTrigger (-1, true, 1.0f);
    engine->setLoopTrigger (5, false, 1.0f);
    EXPECT_EQ (chain->getCrossfadeRemaining(), 0) << "no flush";
    EXPECT_EQ (chain->getReadAhead(), 300);
    chain->getStretchSource()->getReadAhead().value.set (0.0);
}

TEST_F (TriggerRoad, MemoryDiscardedMovesThePlayPositionBack)
{
    velorin::test::giveLoopSample (*loop, 1000, [] (int) { return 0.0f; });
    const struct { int discarded, expected; } cases[] = { { 300, 800 }, { 2500, 600 }, { 0, 100 }, { -5, 100 } };

    for (const auto& c : cases)
    {
        loop->getMemorySource()->setNextReadPosition (100);
        loop->memoryDiscarded (c.discarded);
        EXPECT_EQ (loop->getMemorySource()->getNextReadPosition(), c.expected) << c.discarded;
    }
}

TEST_F (TriggerRoad, PlayPositionInBeats)
{
    velorin::test::giveLoopSample (*loop, 100000, [] (int) { return 0.0f; });
    loop->getMemorySource()->setNextReadPosition (88200);
    EXPECT_DOUBLE_EQ (loop->getPlayPositionInBeats(), 4.0);
}

TEST_F (TriggerRoad, SetLoopTriggerBetweenPiecesStartsOnThatSample)
{
    // A click: the first output sample after the trigger must be the sample's first sample.
    loop->getMemorySource()->setBuffer (nullptr, true);
    velorin::test::giveLoopSample (*loop, 44100, [] (int i) { return i == 0 ? 1.0f : 0.0f; });
    setEnvelope (0, 0);

    // Played before at another ratio, so the resampler holds history and a read position between
    // samples: a start forgets both.
    auto* ratio = loop->getControllable()->getParameter ("resamplingRatio.xyMode")->getValue();
    ratio->setFloat (0.7);
    loop->requestTrigger (true, 1.0f);
    render (100);
    ratio->setFloat (1.0);
    render (100);
    loop->requestTrigger (false, 1.0f);
    render (37);

    engine->setLoopTrigger (5, true, 1.0f);
    const auto out = render (64);
    EXPECT_EQ (out[0], 1.0f) << "the loop sounds from the first sample after the trigger on";

    for (size_t k = 1; k < out.size(); ++k)
        ASSERT_EQ (out[k], 0.0f) << k;
}

TEST_F (TriggerRoad, LoopWaitingForSyncStartsOnTheGridPoint)
{
    // Loop 0 runs; loop 5 started a little later waits for the next quarter bar (22050 samples at
    // 120 bpm) and starts exactly there.
    setEnvelope (0, 220);
    auto* first = engine->getLoops()[0].get();
    velorin::test::giveLoopSample (*first, 44100, [] (int) { return 0.0f; });
    first->getEnvelopeSource()->getAttackParameter()->getValue()->setInt (0);
    chain->getTriggerPlayModeParameter()->getValue()->setBool (true);

    first->requestTrigger (true, 1.0f);
    render (128);
    EXPECT_EQ (chain->getTimeline()->getPosition(), 128);

    loop->requestTrigger (true, 1.0f);
    int onset = -1;
    int position = 128;

    for (int b = 0; b < 200 && onset < 0; ++b)
    {
        const auto out = render (128);

        for (int k = 0; k < 128; ++k)
            if (out[(size_t) k] != 0.0f)
            {
                onset = position + k;
                break;
            }

        position += 128;
    }

    EXPECT_TRUE (loop->isTriggerOn());
    EXPECT_EQ (onset, 22050);
}

TEST (TriggerMailbox, RequestsFromAnotherThreadAreNeverTornOrLost)
{
    velorin::test::ScopedRealtimeStretching realtime (true);
    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    auto* loop = engine->getLoops()[0].get();
    velorin::test::giveLoopSample (*loop, 4410, [] (int) { return 0.5f; });

    // The velocity "gain.fine" receives is recorded per start: it must always be one that was
    // sent together with a start (0.25 or 0.75), never the 1.0 sent with releases.
    auto gainFine = kvoxControllableLib::sharedFloatType->createParameter ("gain.fine");
    kvoxControllableAPI::ParameterPtr keep (gainFine);
    loop->bindVelocityParameter (gainFine);
    chain->prepareToPlay (128, 44100.0);

    std::atomic<bool> done { false };
    std::thread requester ([&] {
        for (int i = 0; i < 20000; ++i)
            loop->requestTrigger (i % 2 == 0, i % 4 == 0 ? 0.25f : (i % 2 == 0 ? 0.75f : 1.0f));

        loop->requestTrigger (false, 1.0f);
        done = true;
    });

    juce::AudioBuffer<float> block (2, 32);
    int torn = 0;

    while (! done)
    {
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

        if (loop->isTriggerOn())
        {
            const double v = gainFine->getValue()->getFloat();
            torn += (v != 0.25 && v != 0.75) ? 1 : 0;
        }
    }

    requester.join();
    chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
    EXPECT_EQ (torn, 0);
    EXPECT_FALSE (loop->isTriggerOn()) << "the last request, a release, was applied";

    chain->releaseResources();
    loop->bindVelocityParameter (nullptr);
    velorin::test::clearLoopSamples (*engine);
}
} // namespace

// Loops started before the first block: the audio thread applies the starts at the top of its
// very first block, and the event queues they edit must already know it as their renderer (an
// edit from another thread copies the list and takes the edit lock).
TEST (TriggerRoadFirstBlock, StartsAppliedInTheFirstBlockAllocateNothing)
{
    velorin::test::ScopedRealtimeStretching realtime (true);
    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);

    for (int i = 0; i < 4; ++i)
    {
        velorin::test::giveLoopSample (*engine->getLoops()[i], 44100, [] (int k) { return 0.25f * (float) std::sin (0.05 * k); });
        engine->getLoops()[i]->requestTrigger (true, 1.0f);
    }

    chain->prepareToPlay (128, 44100.0);
    juce::AudioBuffer<float> block (2, 128);
    int allocations = -1;

    std::thread audio ([&] {
        RealTimeProbe probe;
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        allocations = probe.getAllocations();
    });
    audio.join();

    if (RealTimeProbe::isAvailable()) // not in sanitizer builds, which still run the block
    {
        EXPECT_EQ (allocations, 0);
    }

    EXPECT_TRUE (engine->getLoops()[3]->isPlaying());
    EXPECT_GT (block.getMagnitude (0, 128), 0.0f);

    chain->releaseResources();
    velorin::test::clearLoopSamples (*engine);
}
