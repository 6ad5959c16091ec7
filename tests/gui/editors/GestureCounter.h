/*
 * Raises one counter per host parameter index in the processor's listener callbacks, so a test can
 * add it, drive an edit and compare gesture starts with ends. An index that was never reported
 * reads as 0.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace velorin::test
{
/** Counts a host's change gestures and value changes, per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

    std::map<int, int> begun, ended, changes;
};
} // namespace velorin::test
