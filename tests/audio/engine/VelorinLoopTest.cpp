/*
 * Tests the file name rule for one-shot samples, a loop's saved flags and bus choices, basic
 * playback, and the engine's key names and empty slots. Loops are built alone where an engine is
 * not needed; the bus test builds two engines, since the choices depend on the engine's standalone
 * flag. The playback test renders on its own thread, counts allocations there and checks the
 * samples after joining.
 */
#include "audio/engine/OneShotSampleName.h"
#include "audio/engine/TriggerEnvelopeSource.h"
#include "audio/engine/VelorinEngine.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

namespace
{
using velorin::test::RealTimeProbe;

TEST (OneShotSampleName, NamesCutAtTheFirstDotThenAfterTheLastSlash)
{
    // "_s" counts only at the end of the cut name or before another underscore: "Hat_s_01"
    // matches, "Groove_sub" does not. In "_s_/Loop.wav" the marker belongs to the folder, and the
    // remaining "Loop" has none.
    const struct
    {
        const char* name;
        bool oneShot;
    } cases[] = {
        { "Kick_s.wav", true },
        { "Hat_s_01.wav", true },
        { "Bass_s_01.wav", true },
        { "/samples/drums/Kick_s.wav", true },
        { "velorin:Bank/Drums/Snare_s", true },
        { "Kicks.wav", false },
        { "Groove_sub.wav", false },
        { "Kick_s", true },
        { "/samples/my.drums/Kick_s.wav", false }, // the folder's dot cuts the name there
        { "_s_/Loop.wav", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isOneShotSampleFileName (c.name), c.oneShot) << c.name;
}

TEST (VelorinLoop, OwnParametersCarryTheirSavedAndTransientFlags)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto* controllable = loop->getControllable();

    for (auto name : { "trigger", "playing", "samplesPlayedInLoop" })
    {
        auto* parameter = controllable->getParameter (name);
        // Fatal, because the parameter is dereferenced on the next line.
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_TRUE (parameter->isTransient()) << name;
    }

    for (auto name : { "soloed", "muted", "outputBus" })
    {
        auto* parameter = controllable->getParameter (name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_FALSE (parameter->isTransient()) << name;
    }

    EXPECT_EQ (loop->getMemorySize(), 1024);
    // A loop made without an engine has no slot and reports -1; loops from an engine report their
    // position in its list.
    EXPECT_EQ (loop->getLoopIndex(), -1);
    EXPECT_TRUE (loop->getSampleFileName().isEmpty());
}

TEST (VelorinLoop, OutputBusOffersOneChoiceStandaloneAndSixteenInPlugins)
{
    VelorinEnginePtr standalone (new VelorinEngine (nullptr, true));
    VelorinEnginePtr plugin (new VelorinEngine (nullptr, false));

    auto* standaloneBus = standalone->getLoops()[0]->getOutputBusParameter().get();
    auto* pluginBus = plugin->getLoops()[0]->getOutputBusParameter().get();

    EXPECT_EQ (standaloneBus->getChoices()->size(), 1);
    // Fatal, because entry 15 is read below. Entry i names channels 2i + 1 and 2i + 2, so 15 gives
    // 31-32.
    ASSERT_EQ (pluginBus->getChoices()->size(), 16);
    EXPECT_EQ (pluginBus->getChoices()->getValue (0)->getString(), "Out 1-2");
    EXPECT_EQ (pluginBus->getChoices()->getValue (15)->getString(), "Out 31-32");
}

TEST (VelorinLoop, PlaysItsSampleOnlyWhilePlaying)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    // A constant sample makes the expected output independent of the read position.
    auto* sample = new juce::AudioBuffer<float> (2, 256);

    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            sample->setSample (ch, i, 0.5f);

    loop->getMemorySource()->setBuffer (sample, true);
    // Unit base gain lets the 0.5 through unchanged; the default would give about 0.354.
    loop->getControllable()->getParameter ("gain.xyMode")->getValue()->setFloat (1.0);
    loop->prepareToPlay (64, 44100.0);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    int allocations = -1;

    // Rendered on a thread of its own, as the audio thread renders: on the message thread the
    // parameter framework posts change messages, which allocate.
    std::thread renderer ([&] {
        RealTimeProbe probe;
        // A leftover value in the block proves that an idle loop writes silence over it and does
        // not just leave the block alone.
        block.setSample (0, 0, 1.0f);
        loop->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        EXPECT_EQ (block.getMagnitude (0, 64), 0.0f) << "an idle loop is silent";

        // With no attack the envelope is fully open from the start, so sample 10 already has its
        // full level. Setting the trigger is enough to make the loop play, before the next block
        // is rendered.
        loop->getEnvelopeSource()->getAttackParameter()->getValue()->setInt (0);
        loop->getTriggerParameter()->getValue()->setBool (true);
        EXPECT_TRUE (loop->isPlaying());
        EXPECT_TRUE (loop->needsRendering());
        loop->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        // The count covers the idle block, the parameter changes and the playing block.
        allocations = probe.getAllocations();
    });
    renderer.join();

    EXPECT_FLOAT_EQ (block.getSample (0, 10), 0.5f);
    EXPECT_FLOAT_EQ (block.getSample (1, 63), 0.5f);

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    loop->getMemorySource()->setBuffer (nullptr, true);
}

TEST (VelorinEngine, KeyNamesAndEmptySlots)
{
    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));

    // Twelve keys make an octave and numbering starts at octave 1, so 71 = 5 * 12 + 11 is B6.
    // Indices outside 0 to 71 give an empty name.
    EXPECT_EQ (VelorinEngine::getLoopKeyName (0), "C1");
    EXPECT_EQ (VelorinEngine::getLoopKeyName (11), "B1");
    EXPECT_EQ (VelorinEngine::getLoopKeyName (12), "C2");
    EXPECT_EQ (VelorinEngine::getLoopKeyName (71), "B6");
    EXPECT_EQ (VelorinEngine::getLoopKeyName (72), "");
    EXPECT_EQ (VelorinEngine::getLoopKeyName (-1), "");

    ASSERT_EQ (engine->getLoops().size(), 72);
    EXPECT_EQ (engine->getLoops()[5]->getLoopIndex(), 5);
    EXPECT_EQ (engine->getNumLoopsWithSample(), 0);

    // Runs one past the slots at both ends, so an index outside the list must report no content as
    // well.
    for (int i = -1; i <= 72; ++i)
        EXPECT_FALSE (engine->loopHasContent (i)) << i;
}
} // namespace
