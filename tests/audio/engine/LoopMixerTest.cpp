#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

namespace
{
using velorin::test::RealTimeProbe;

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

        mixer.prepareToPlay (64, 44100.0);
    }

    ~LoopMixer() override
    {
        mixer.releaseResources();
        velorin::test::clearLoopSamples (*engine);
    }

    float mixLevel (int channel = 0)
    {
        output.clear();
        mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (output));
        return output.getSample (channel, 10);
    }

    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    VelorinLoopMixer& mixer = *engine->getLoopMixer();
    juce::AudioBuffer<float> output { 2, 64 };
};

TEST_F (LoopMixer, SoloIsExclusiveMuteUnsolosAndSoloUnmutes)
{
    auto& loops = engine->getLoops();
    EXPECT_NEAR (mixLevel(), 0.04f + 0.06f + 0.10f, 1e-6f);

    mixer.setLoopSoloed (3, true);
    mixer.setLoopSoloed (9, true);
    EXPECT_FALSE (mixer.isLoopSoloed (3));
    EXPECT_TRUE (mixer.isLoopSoloed (9));
    EXPECT_FALSE (parameterOn (loops[3]->getSoloedParameter()));
    EXPECT_TRUE (parameterOn (loops[9]->getSoloedParameter()));
    EXPECT_EQ (mixer.countSoloedLoops(), 1);
    EXPECT_NEAR (mixLevel(), 0.10f, 1e-6f);

    mixer.setLoopMuted (9, true);
    EXPECT_FALSE (mixer.isLoopSoloed (9));
    EXPECT_TRUE (parameterOn (loops[9]->getMutedParameter()));
    EXPECT_FALSE (parameterOn (loops[9]->getSoloedParameter()));
    EXPECT_NEAR (mixLevel(), 0.04f + 0.06f, 1e-6f);

    mixer.setLoopSoloed (9, true);
    EXPECT_FALSE (mixer.isLoopMuted (9));
    EXPECT_FALSE (parameterOn (loops[9]->getMutedParameter()));
    EXPECT_EQ (mixer.countMutedLoops(), 0);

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
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 10, 0));
    EXPECT_TRUE (output.hasBeenCleared());
}

TEST_F (LoopMixer, BlocksLongerThanPreparedAreMixedInPieces)
{
    juce::AudioBuffer<float> longBlock (2, 200);
    longBlock.clear();
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (longBlock)); // the loops' first blocks
    longBlock.clear();

    RealTimeProbe probe;
    mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (longBlock));

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (probe.getAllocations(), 0);
    }

    for (int i : { 0, 63, 64, 199 })
        EXPECT_NEAR (longBlock.getSample (1, i), 0.20f, 1e-6f) << i;
}

TEST (LoopMixerBuses, BusesOnlyInPluginsWithStretchingOff)
{
    velorin::test::ScopedRealtimeStretching off (false);
    VelorinEnginePtr plugin (new VelorinEngine (nullptr, false));
    VelorinEnginePtr standalone (new VelorinEngine (nullptr, true));
    juce::AudioBuffer<float> wide (32, 16), narrow (6, 16), stereo (2, 16);
    const juce::AudioSourceChannelInfo wideInfo (wide), narrowInfo (narrow), stereoInfo (stereo);
    auto& mixer = *plugin->getLoopMixer();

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
} // namespace
