/*
 * Helpers for the plug-in tests: generated sine files, one-message MIDI buffers, a test run in a
 * child process, and a fixture that drives one processor. The fixture's constructor leaves the
 * processor prepared, so a test can load a sample through an engine parameter and then render
 * blocks by hand.
 */
#include "tests/app/plugin/PluginTestSupport.h"

#include "audio/engine/VelorinSampleAudioSource.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "tools/engine-player/EnginePlayer.h"

#include <cmath>

namespace velorin::test
{
juce::File sineSampleFile (double frequencyHz, int frames)
{
    // Frequency and length are both in the name, so a longer sine never picks up a shorter file;
    // an existing file is reused as it is.
    const auto file = testHomeFolder().getChildFile ("plugin-sine-" + juce::String (frequencyHz) + "-" + juce::String (frames) + ".wav");

    if (! file.existsAsFile())
        writeStereoWav (file, frames, [frequencyHz] (int i) {
            // A cosine starts at its peak of 0.5, so the very first frame is already loud; 441 Hz
            // repeats every 100 frames.
            return 0.5f * (float) std::cos (juce::MathConstants<double>::twoPi * frequencyHz * i / 44100.0);
        });

    return file;
}

juce::MidiBuffer midiAt (const juce::MidiMessage& message, int samplePosition)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (message, samplePosition);
    return buffer;
}

void runInChildProcess (juce::StringArray command, const juce::String& disabledTest)
{
    command.addArray ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                        "--gtest_also_run_disabled_tests", "--gtest_filter=" + disabledTest });
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command));
    // Reading to the end first keeps the child from stalling on a full output pipe.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // A filter that matches no test also exits with 0, so the count shows that the test really
    // ran.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

PluginTest::PluginTest()
{
    // Set before the processor is made, so its construction already sees the test's own folder.
    VelorinSettings::getInstance()->renderCacheDirectoryName.set (renderCache.getFile().getFullPathName());
    processor = std::make_unique<VelorinPluginProcessor>();
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (44100.0, blockSize);
}

PluginTest::~PluginTest()
{
    processor->releaseResources();
    processor.reset();
    pumpMessagesFor (20); // what the engine let go of through the message loop
    renderCache.getFile().deleteRecursively();
}

kvoxControllableAPI::Parameter& PluginTest::parameter (const juce::String& path)
{
    auto* found = engine().getControllable()->getParameter (path);

    // A reference can't be null, so this throws, which GoogleTest reports as a failure of the
    // running test.
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + path).toStdString());

    return *found;
}

bool PluginTest::loadSample (int loop, const juce::File& file)
{
    parameter ("loop" + juce::String (loop) + ".fileName").getValue()->setString (file.getFullPathName());
    return pumpMessagesUntil ([this, loop] { return engine().getLoops()[loop]->getSampleSource()->getCurrentSample() != nullptr; }, 20000);
}

juce::AudioBuffer<float> PluginTest::process (juce::MidiBuffer midi, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    processor->processBlock (buffer, midi);
    return buffer;
}
} // namespace velorin::test
