// The JACK device type of the framework build, against a private server on the dummy driver:
// the player's standalone program and its audio page rely on both.

#include "tests/common/ScopedDummyJackServer.h"

#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdlib>

namespace
{
// Stands in for a player: it outputs silence and reports when the device has really run, which
// opening it alone does not prove.
class CountingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // JUCE may pass null for a channel that is not active, and the output buffers are not
        // cleared beforehand, so each non-null one is zeroed here.
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);

        // Runs on the audio thread. Comparing with == rather than >= signals the event once, at
        // the fourth block, however many follow.
        if (++blocks == 4)
            fourBlocks.signal();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> blocks { 0 };
    juce::WaitableEvent fourBlocks;
};

// The manager owns the returned type, so the pointer must not outlive it; null means no type of
// that name is available.
juce::AudioIODeviceType* findJackType (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            return type;
    return nullptr;
}
} // namespace

TEST (JackDevice, PrivateServerIsTheProcessDefaultOnlyWhileItLives)
{
    ::setenv ("JACK_DEFAULT_SERVER", "someone-elses", 1);
    {
        velorin::test::ScopedDummyJackServer server;
        ASSERT_TRUE (server.isRunning()) << "jackd did not start (scripts/setup installs jackd2)";
        EXPECT_EQ (std::string (std::getenv ("JACK_DEFAULT_SERVER")), server.getServerName());

        // Declared later, so destroyed first: the servers end in reverse order before the variable
        // is checked again below.
        velorin::test::ScopedDummyJackServer second;
        ASSERT_TRUE (second.isRunning());
        EXPECT_NE (second.getServerName(), server.getServerName());
    }
    EXPECT_EQ (std::string (std::getenv ("JACK_DEFAULT_SERVER")), "someone-elses");
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

TEST (JackDevice, OpensThePrivateServersDeviceAtItsRateAndBlockSize)
{
    velorin::test::ScopedDummyJackServer server;
    ASSERT_TRUE (server.isRunning());

    juce::AudioDeviceManager manager;
    auto* jack = findJackType (manager);
    ASSERT_NE (jack, nullptr) << "the framework was built without JACK";

    // JUCE requires a scan before the device names are read.
    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);
    ASSERT_FALSE (outputs.isEmpty());

    manager.setCurrentAudioDeviceType ("JACK", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = outputs[0];
    // With no input name, default inputs off and no input channels, the device opens for output
    // only.
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.useDefaultOutputChannels = true;
    // The returned string is an error message, so empty means success.
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    auto* device = manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_DOUBLE_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    CountingCallback callback;
    manager.addAudioCallback (&callback);
    // Four blocks of 128 frames are 512 frames, about 12 ms at 44100 Hz; the ten seconds are only
    // an upper limit.
    EXPECT_TRUE (callback.fourBlocks.wait (10000)) << "the server ran no blocks";
    // The callback is destroyed before the manager, being declared after it, so it must be
    // unregistered first.
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();
}
