#pragma once

#include "app/plugin/VelorinPluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velorin::test
{
/** A play head a test sets: playing or not, and a tempo (none when empty). */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);

        if (bpm.has_value())
            info.setBpm (*bpm);

        return info;
    }

    bool hasPosition = true;
    bool playing = false;
    std::optional<double> bpm;
};

/** A stereo sine WAV at 44.1 kHz in the test run's home (one file per frequency), written once. */
juce::File sineSampleFile (double frequencyHz, int frames = 88200);

/** A MIDI buffer of one message at a sample position. */
juce::MidiBuffer midiAt (const juce::MidiMessage& message, int samplePosition);

/** Runs one (disabled) test of this program in a child process, the command before the program
    setting up its surroundings (a display, an environment); fails unless it passed. */
void runInChildProcess (juce::StringArray command, const juce::String& disabledTest);

/**
    The fixture of the processor's tests: a plug-in processor as a host makes it (its own player
    instance over the library in the run's home, a render cache of the test's own), prepared at
    44.1 kHz for blocks of 512, with a test play head.
*/
class PluginTest : public ::testing::Test
{
protected:
    PluginTest();
    ~PluginTest() override;

    VelorinEngine& engine() { return processor->getEngine(); }

    /** The engine parameter at the path; fails the test when missing. */
    kvoxControllableAPI::Parameter& parameter (const juce::String& path);
    bool flag (const juce::String& path) { return parameter (path).getValue()->getBool(); }
    double number (const juce::String& path) { return parameter (path).getValue()->getFloat(); }

    /** Puts the file on the loop and pumps messages until the loop holds its prepared sample. */
    bool loadSample (int loop, const juce::File& file);

    /** One block of the size through processBlock, on this thread, with the messages given. */
    juce::AudioBuffer<float> process (juce::MidiBuffer midi = {}, int numSamples = blockSize, int numChannels = 32);

    static constexpr int blockSize = 512;

    juce::TemporaryFile renderCache;
    TestPlayHead playHead;
    std::unique_ptr<VelorinPluginProcessor> processor;
};
} // namespace velorin::test
