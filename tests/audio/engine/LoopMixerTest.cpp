/*
 * Checks which playing loops an engine's mixer adds to a block, which output channels they land
 * on, and how the audition is laid over them. Samples are held at constant levels, so an expected
 * output is plain arithmetic at any read position. The tests give chosen loops a sample, set them
 * playing and pull blocks through the mixer, then compare the audio with the mixer's state and
 * with the loops' parameters. Some of them also count allocations, with a first block mixed
 * beforehand to get start-up work out of the way. Teardown releases the mixer before the samples
 * are cleared.
 */
#include "audio/engine/TriggerSyncMasterSource.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/audio/engine/SamplePrepTestSupport.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using velorin::test::RealTimeProbe;

// Reads the state as the loop's own parameter shows it, so that a test can compare it with what
// the mixer answers for the same loop.
bool parameterOn (const kvoxControllableAPI::ParameterPtr& parameter)
{
    return parameter->getValue()->getBool();
}

class LoopMixer : public ::testing::Test
{
protected:
    LoopMixer()
    {
        // Loop i plays the constant level (i + 1) / 100 so the mix tells who was added.
        for (int i : { 3, 5, 9 })
        {
            auto* loop = engine->getLoops()[i].get();
            velorin::test::giveLoopSample (*loop, 1024, [i] (int) { return (float) (i + 1) / 100.0f; });
            velorin::test::setPlaying (*loop, true);
        }

        // 64 frames is also the length of the output buffer; the long-block test depends on this
        // limit being below its 200.
        mixer.prepareToPlay (64, 44100.0);
    }

    ~LoopMixer() override
    {
        mixer.releaseResources();
        velorin::test::clearLoopSamples (*engine);
    }

    // Mixes one block of 64 and reads a sample from inside it. The buffer is cleared first, so
    // nothing of an earlier call is left in the level.
    float mixLevel (int channel = 0)
    {
        output.clear();
        mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
        return output.getSample (channel, 10);
    }

    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    // Bound through the engine, so the engine must stay declared above it.
    VelorinLoopMixer& mixer = *engine->getLoopMixer();
    juce::AudioBuffer<float> output { 2, 64 };
};

TEST_F (LoopMixer, SoloIsExclusiveMuteUnsolosAndSoloUnmutes)
{
    auto& loops = engine->getLoops();
    EXPECT_NEAR (mixLevel(), 0.04f + 0.06f + 0.10f, 1e-6f);

    mixer.setLoopSoloed (3, true);
    // The second solo takes the first away: loop 3 loses it in the mixer and in its parameter, and
    // 0.10 from loop 9 is all that is left.
    mixer.setLoopSoloed (9, true);
    EXPECT_FALSE (mixer.isLoopSoloed (3));
    EXPECT_TRUE (mixer.isLoopSoloed (9));
    EXPECT_FALSE (parameterOn (loops[3]->getSoloedParameter()));
    EXPECT_TRUE (parameterOn (loops[9]->getSoloedParameter()));
    EXPECT_EQ (mixer.countSoloedLoops(), 1);
    EXPECT_NEAR (mixLevel(), 0.10f, 1e-6f);

    // Muting the soloed loop ends its solo as well. With no solo left the other two are heard
    // again, instead of the whole mix falling silent.
    mixer.setLoopMuted (9, true);
    EXPECT_FALSE (mixer.isLoopSoloed (9));
    EXPECT_TRUE (parameterOn (loops[9]->getMutedParameter()));
    EXPECT_FALSE (parameterOn (loops[9]->getSoloedParameter()));
    EXPECT_NEAR (mixLevel(), 0.04f + 0.06f, 1e-6f);

    mixer.setLoopSoloed (9, true);
    EXPECT_FALSE (mixer.isLoopMuted (9));
    EXPECT_FALSE (parameterOn (loops[9]->getMutedParameter()));
    EXPECT_EQ (mixer.countMutedLoops(), 0);

    // A request for an index outside the loops must change nothing and read back as false; the
    // check after the loop shows that the solo on 9 survived all three.
    for (int index : { -1, 72, 100 })
    {
        mixer.setLoopSoloed (index, true);
        EXPECT_FALSE (mixer.isLoopSoloed (index));
        EXPECT_FALSE (mixer.isLoopMuted (index));
    }

    EXPECT_TRUE (mixer.isLoopSoloed (9));
}

TEST_F (LoopMixer, ZeroLengthBlockKeepsTheClearMark)
{
    output.clear();
    // JUCE drops a buffer's cleared mark as soon as a write pointer is taken, even if nothing is
    // written. An empty block must therefore return before touching the buffer.
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 10, 0));
    EXPECT_TRUE (output.hasBeenCleared());
}

TEST_F (LoopMixer, BlocksLongerThanPreparedAreMixedInPieces)
{
    juce::AudioBuffer<float> longBlock (2, 200);
    longBlock.clear();
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (longBlock)); // the loops' first blocks
    longBlock.clear();

    // Counting starts only after one long block has been mixed, so the figure covers a running mix
    // and not its start.
    RealTimeProbe probe;
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (longBlock));

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (probe.getAllocations(), 0);
    }

    // 200 frames split by 64 give pieces of 64, 64, 64 and 8. The indices are both ends of the
    // first piece, the start of the second and the end of the short last one.
    for (int i : { 0, 63, 64, 199 })
        EXPECT_NEAR (longBlock.getSample (1, i), 0.20f, 1e-6f) << i;
}

TEST (LoopMixerBuses, BusesOnlyInPluginsWithStretchingOff)
{
    velorin::test::ScopedRealtimeStretching off (false);
    VelorinEnginePtr plugin (new VelorinEngine (nullptr, false));
    VelorinEnginePtr standalone (new VelorinEngine (nullptr, true));
    // A bus is a stereo pair: 32 channels hold buses 0 to 15, 6 channels hold 0 to 2, and 2
    // channels only bus 0.
    juce::AudioBuffer<float> wide (32, 16), narrow (6, 16), stereo (2, 16);
    const juce::AudioSourceChannelInfo wideInfo (wide), narrowInfo (narrow), stereoInfo (stereo);
    auto& mixer = *plugin->getLoopMixer();

    // The channel is twice the bus plus the side: 5 * 2 + 0 = 10. Bus 20 would need channel 40 of
    // 32, so it falls back to the first pair, and the side is kept in every fallback.
    EXPECT_EQ (mixer.getOutputChannel (0, 5, wideInfo), 10);
    EXPECT_EQ (mixer.getOutputChannel (1, 5, wideInfo), 11);
    EXPECT_EQ (mixer.getOutputChannel (0, 20, wideInfo), 0);
    EXPECT_EQ (mixer.getOutputChannel (1, -3, wideInfo), 1) << "a damaged preferences file";
    EXPECT_EQ (mixer.getOutputChannel (0, 5, narrowInfo), 0) << "the pair is missing";
    EXPECT_EQ (standalone->getLoopMixer()->getOutputChannel (0, 5, stereoInfo), 0);

    // A loop on bus 5 is heard on channels 10 and 11 only.
    auto* loop = plugin->getLoops()[4].get();
    loop->getOutputBusParameter()->getValue()->setInt (5);
    velorin::test::giveLoopSample (*loop, 256, [] (int) { return 0.25f; });
    velorin::test::setPlaying (*loop, true);
    mixer.prepareToPlay (16, 44100.0);
    wide.clear();
    mixer.getNextAudioBlock (wideInfo);
    // 0.25 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ (wide.getSample (10, 3), 0.25f);
    EXPECT_EQ (wide.getSample (11, 3), 0.25f);
    EXPECT_EQ (wide.getSample (0, 3), 0.0f);

    {
        velorin::test::ScopedRealtimeStretching on (true);
        EXPECT_EQ (mixer.getOutputChannel (0, 5, wideInfo), 0);
    }

    mixer.releaseResources();
    velorin::test::clearLoopSamples (*plugin);
}

/** Sets a preference for the life of the object and puts it back. */
template <typename Handle, typename Value>
struct ScopedPreference
{
    ScopedPreference (Handle& preference, Value value) : handle (preference), before (preference.get()) { handle.set (value); }
    ~ScopedPreference() { handle.set (before); }

    Handle& handle;
    // Read in the initialiser list, before the constructor's body writes the new value. Its type
    // follows the value passed in: 0.5 makes it a double, 3 an int.
    Value before;
};

/** A plug-in engine with real-time stretching off (so buses are in use) and an audition sample. */
class PrelistenMix : public ::testing::Test
{
protected:
    PrelistenMix() { folder.getFile().createDirectory(); }

    ~PrelistenMix() override
    {
        mixer.releaseResources();
        velorin::test::clearLoopSamples (*engine);
        // The engine is let go before the folder with its sample files is deleted. The mixer
        // reference points into the engine and must not be used after this.
        engine = nullptr;
        folder.getFile().deleteRecursively();
    }

    /** Loads a sample of the length at a constant level into the audition, as its loader does. */
    void audition (const juce::String& name, int length, float level)
    {
        const auto file = folder.getFile().getChildFile (name);
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> ((size_t) length, level),
                                                          std::vector<float> ((size_t) length, level) }, 44100.0));
        ASSERT_TRUE (prelisten->getPrelistenSource()->loadSample (file.getFullPathName()));
        prelisten->onSampleLoaded (file.getFullPathName());
    }

    void mix()
    {
        output.clear();
        mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
    }

    double stretch() { return prelisten->getDuctaraSource()->getParameter ("stretchFactor")->getValue()->getFloat(); }

    juce::TemporaryFile folder;
    // Declared above the engine, so stretching is already off when the engine is built and stays
    // off until it is gone.
    velorin::test::ScopedRealtimeStretching stretchingOff { false };
    VelorinSettings& settings = *VelorinSettings::getInstance();
    VelorinEnginePtr engine { new VelorinEngine (nullptr, false) };
    VelorinLoopMixer& mixer = *engine->getLoopMixer();
    VelorinPrelistenChain::Ptr prelisten = engine->getPrelistenChain();
    juce::AudioBuffer<float> output { 32, 64 };
};

TEST_F (PrelistenMix, TheAuditionPlaysAtItsLevelOnItsBusWhateverIsSoloedOrMuted)
{
    ScopedPreference level (settings.prelistenLevel, 0.5);
    ScopedPreference bus (settings.prelistenOutputBus, 3);

    // Loop 4 plays 0.25 on bus 0 and is soloed; loop 6 is muted.
    for (int i : { 4, 6 })
    {
        auto* loop = engine->getLoops()[i].get();
        velorin::test::giveLoopSample (*loop, 1024, [] (int) { return 0.25f; });
        velorin::test::setPlaying (*loop, true);
    }
    mixer.setLoopSoloed (4, true);
    mixer.setLoopMuted (6, true);
    mixer.prepareToPlay (64, 44100.0);

    audition ("Pad without tempo.wav", 4096, 0.5f);
    mix();

    EXPECT_EQ (output.getSample (0, 20), 0.25f);
    EXPECT_EQ (output.getSample (6, 20), 0.25f) << "0.5 at level 0.5 on channels 6 and 7";
    EXPECT_EQ (output.getSample (7, 20), 0.25f);
    EXPECT_EQ (output.getSample (2, 20), 0.0f);

    // A bus the output lacks and a standalone engine both fall back to channels 0 and 1.
    settings.prelistenOutputBus.set (15);
    juce::AudioBuffer<float> narrow (4, 64);
    narrow.clear();
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (narrow));
    EXPECT_EQ (narrow.getSample (0, 20), 0.5f) << "loop 0.25 + audition 0.25";

    // The level scales the audition alone.
    settings.prelistenLevel.set (0.25);
    mix();
    // 0.5 * 0.25 = 0.125 on channel 30, the left side of bus 15, while the loop keeps its 0.25 on
    // bus 0.
    EXPECT_EQ (output.getSample (30, 20), 0.125f);
    EXPECT_EQ (output.getSample (0, 20), 0.25f);
}

TEST_F (PrelistenMix, TheBeatPositionComesFromTheFirstRunningLoop)
{
    engine->getMasterBpmParameter()->getValue()->setFloat (90.0);
    EXPECT_EQ (mixer.getMasterBeatPosition(), 0.0) << "no loop running";

    auto* loop = engine->getLoops()[4].get();
    velorin::test::giveLoopSample (*loop, 88200, [] (int) { return 0.25f; });
    velorin::test::setPlaying (*loop, true);
    ASSERT_EQ (engine->getTriggerSyncSource()->getFirstRunningLoop(), loop);
    // Half a second at 44.1 kHz; 90 bpm is 1.5 beats a second, hence 0.75.
    loop->getMemorySource()->setNextReadPosition (22050);

    // 22050 samples at 90 bpm are 0.75 beats; in Pitch-Speed at ratio 2 the sample passes half as fast.
    EXPECT_NEAR (mixer.getMasterBeatPosition(), 0.75, 1e-9);
    loop->getControllable()->getParameter ("resamplingMode")->getValue()->setInt (3);
    loop->getControllable()->getParameter ("resamplingRatio.xyMode")->getValue()->setFloat (2.0);
    // Makes sure the ratio has reached the resampler, as the halved position below rests on it.
    ASSERT_EQ (loop->getResampler()->getRatio(), 2.0);
    EXPECT_NEAR (mixer.getMasterBeatPosition(), 0.375, 1e-9);

    loop->getTriggerParameter()->getValue()->setBool (false);
    EXPECT_EQ (mixer.getMasterBeatPosition(), 0.0) << "released: no loop running";
}

TEST_F (PrelistenMix, ASyncedAuditionIsResynchronisedInTheMixWithoutAllocating)
{
    engine->getMasterBpmParameter()->getValue()->setFloat (90.0);
    prelisten->setSyncToMaster (true);
    mixer.prepareToPlay (64, 44100.0);
    mix(); // first blocks of every stage

    audition ("01drm120_Groove_a_1.wav", 88200, 0.5f);
    // Loading only marks the resynchronisation as pending; the blocks mixed below have to carry it
    // out.
    ASSERT_TRUE (prelisten->isResyncPending());

    // On a thread of its own, as the audio device's: the message thread posts its notifications.
    int allocations = 0, locks = 0;
    std::thread audio ([&] {
        RealTimeProbe probe;
        for (int block = 0; block < 20; ++block)
            mix();
        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });
    // The counts are plain ints written by the thread, so they may be read only after the join.
    audio.join();

    EXPECT_FALSE (prelisten->isResyncPending());
    // From the 120 in the sample's name to the master's 90 bpm: the audition becomes a third
    // longer.
    EXPECT_NEAR (stretch(), 120.0 / 90.0, 1e-9);
    EXPECT_GT (output.getMagnitude (0, 0, 64), 0.1f) << "the stretched audition is heard";

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        // Only the short render locks of the audition's own stages (the sample buffer's, the
        // stretch stage's, the pitch correction's and the chain's event queue's), at most five a
        // block, plus the stretch reset of the resynchronisation.
        EXPECT_LE (locks, 20 * 5 + 2);
    }
}
} // namespace
