#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/**
    The device manager of the standalone program and its audio page: the framework's ALSA type
    first, then our own JACK type (VelorinJackDeviceType) in place of the framework's.

    Message thread only, like the framework's manager.
*/
class VelorinAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    VelorinAudioDeviceManager() = default;

    /** Adds the ALSA type (when the framework has one) and our JACK type. */
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    JUCE_DECLARE_NON_COPYABLE (VelorinAudioDeviceManager)
};
