#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/**
    The "JACK" device type: one device per JACK client that has audio ports, named after that
    client. Input devices are clients with audio outputs (what we record from), output devices
    clients with audio inputs (what we play into); our own client ("Velorin 3") is never listed.

    A scan opens a short-lived client on the default server (never starting one); without a
    server both lists are empty. Message thread only.
*/
class VelorinJackDeviceType : public juce::AudioIODeviceType
{
public:
    VelorinJackDeviceType();
    ~VelorinJackDeviceType() override;

    /** The type's name, which saved setups store ("deviceType"). */
    static constexpr const char* typeName = "JACK";

    /** The name our devices' JACK client asks the server for. */
    static constexpr const char* clientName = "Velorin 3";

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;

    /** A device for the named clients, or nullptr when neither name was found by the last scan. */
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray inputNames, outputNames;
    bool hasScanned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelorinJackDeviceType)
};
