#include "audio/device/VelorinAudioDeviceManager.h"

#include "audio/device/VelorinJackDeviceType.h"

void VelorinAudioDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // The same order as the framework's own list on this platform, so a setup without a saved
    // type still starts on ALSA.
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);

    types.add (new VelorinJackDeviceType());
}
