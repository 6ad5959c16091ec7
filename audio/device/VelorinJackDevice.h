#pragma once

#include <jack/jack.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/**
    One JACK device: our own JACK client with an input port per audio output of the named input
    client and an output port per audio input of the named output client ("in_1"…, "out_1"…).
    open() activates the client and connects the asked channels; a channel is active while its
    port has a connection, so connections made or removed by others (a patchbay) change the
    active channels, and the device type's listeners hear of it. The server shows a connection
    to its clients from its next cycle on, so the message thread reads connections only once two
    cycles have run since the change was announced.

    Threads: every AudioIODevice member runs on the message thread. The JACK process thread reads
    only what open() set before activating the client, the callback pointer and the per-port
    active flags, all atomics; it never locks, allocates or waits. A change of callback or of the
    active channels is published by the message thread, which then waits (never the process
    thread) until no cycle still uses the old state. JACK's notification threads only set flags
    and wake the message thread: connection changes, a new block size and the server going away
    are handled there. When the server goes away the device closes and the running callback gets
    audioDeviceError before audioDeviceStopped.
*/
class VelorinJackDevice : public juce::AudioIODevice, private juce::AsyncUpdater, private juce::Timer
{
public:
    /** Opens our client on the default server and registers the ports; the device stays unusable
        (open() fails) when no server answers. onChannelsChanged runs on the message thread after
        the active channels or the device's state changed on their own. */
    VelorinJackDevice (const juce::String& outputClientName, const juce::String& inputClientName,
                       std::function<void()> onChannelsChanged);
    ~VelorinJackDevice() override;

    const juce::String inputClientName, outputClientName;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    /** The rate and block size are the server's; the asked ones are ignored. */
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

    /** Xruns the server reported since the device was last opened; any thread. */
    int getXRunCount() const noexcept override;

private:
    struct Port
    {
        jack_port_t* port = nullptr;
        std::atomic<bool> active { false };
    };

    static int processCallback (jack_nframes_t numFrames, void* device);
    static int xrunCallback (void* device);
    static int bufferSizeCallback (jack_nframes_t numFrames, void* device);
    static void portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* device);
    static void shutdownCallback (jack_status_t status, const char* reason, void* device);

    void process (int numFrames) noexcept;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::AudioIODeviceCallback* swapCallback (juce::AudioIODeviceCallback* newCallback);
    void waitForCycleInProgress() const;
    void refreshActiveChannels();
    void serverWentAway();
    void readServerFormat();
    static juce::BigInteger activeSet (const std::vector<std::unique_ptr<Port>>& ports);
    /** The longest latency the server gives for any of the ports, in the given direction. */
    static int longestLatency (const std::vector<std::unique_ptr<Port>>& ports, jack_latency_callback_mode_t mode);

    jack_client_t* client = nullptr;
    juce::StringArray inputChannelNames, outputChannelNames;
    std::vector<std::unique_ptr<Port>> inputs, outputs;
    std::vector<const float*> inputBuffers;
    std::vector<float*> outputBuffers;
    std::function<void()> channelsChanged;

    double sampleRate = 0.0;
    int blockSize = 0;
    bool opened = false;
    juce::String lastError;
    juce::String shutdownReason;

    // Shared with the process thread. armed is stored after everything a cycle reads was set,
    // before the client is activated, so the process thread sees those writes.
    std::atomic<bool> armed { false };
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<int> callbackBlockSize { 0 };
    std::atomic<bool> insideCycle { false };
    std::atomic<juce::uint64> cyclesCompleted { 0 };

    // Set by JACK's notification threads, read on the message thread.
    std::atomic<int> xruns { 0 };
    std::atomic<bool> connectionsChanged { false };
    std::atomic<juce::uint64> connectionChangeCycle { 0 };
    std::atomic<bool> blockSizeChanged { false };
    std::atomic<bool> serverGone { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelorinJackDevice)
};
