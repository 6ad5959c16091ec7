#pragma once

#include "params/AutomatedAudioProcessorParameterAudioProcessor.h"

namespace velorin::test
{
/** The automated processor base with the least a host processor needs: one stereo output, no
    audio of its own. Tests publish parameters on it and act as the host. */
struct TestAutomatedProcessor : kvoxControllableToolbox::AutomatedAudioProcessorParameterAudioProcessor
{
    TestAutomatedProcessor()
        : AutomatedAudioProcessorParameterAudioProcessor (
            BusesProperties().withOutput ("1-2", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};
} // namespace velorin::test
