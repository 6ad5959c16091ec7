#include "audio/device/VelorinJackDevice.h"

#include "audio/device/JackPortNames.h"
#include "audio/device/VelorinJackDeviceType.h"

#include <cerrno>
#include <thread>

namespace
{
constexpr const char* noServerMessage = "No JACK server is running";
constexpr const char* serverShutDownMessage = "The JACK server has shut down";

void clearBuffer (float* buffer, int numFrames) noexcept
{
    juce::FloatVectorOperations::clear (buffer, numFrames);
}
} // namespace

VelorinJackDevice::VelorinJackDevice (const juce::String& outputClientNameToUse, const juce::String& inputClientNameToUse,
                                      std::function<void()> onChannelsChanged)
    : juce::AudioIODevice (outputClientNameToUse.isNotEmpty() ? outputClientNameToUse : inputClientNameToUse,
                           VelorinJackDeviceType::typeName),
      inputClientName (inputClientNameToUse),
      outputClientName (outputClientNameToUse),
      channelsChanged (std::move (onChannelsChanged))
{
    jassert (outputClientName.isNotEmpty() || inputClientName.isNotEmpty());

    jack_status_t status {};
    client = jack_client_open (VelorinJackDeviceType::clientName, JackNoStartServer, &status);

    if (client == nullptr)
    {
        lastError = noServerMessage;
        return;
    }

    // The channels are the named clients' ports as they are now; our ports mirror them and stay
    // for the device's life, so nothing the process thread reads is ever resized.
    if (inputClientName.isNotEmpty())
        inputChannelNames = JackPortNames::listChannels (client, inputClientName, JackPortIsOutput);

    if (outputClientName.isNotEmpty())
        outputChannelNames = JackPortNames::listChannels (client, outputClientName, JackPortIsInput);

    auto registerPorts = [this] (std::vector<std::unique_ptr<Port>>& ports, int count, const char* prefix, unsigned long flags) {
        for (int i = 0; i < count; ++i)
        {
            auto port = std::make_unique<Port>();
            const auto portName = juce::String (prefix) + juce::String (i + 1);
            port->port = jack_port_register (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
            ports.push_back (std::move (port));
        }
    };
    registerPorts (inputs, inputChannelNames.size(), "in_", JackPortIsInput);
    registerPorts (outputs, outputChannelNames.size(), "out_", JackPortIsOutput);
    inputBuffers.resize (inputs.size(), nullptr);
    outputBuffers.resize (outputs.size(), nullptr);

    // Callbacks can only be set while the client is inactive; they stay for the client's life.
    jack_set_process_callback (client, processCallback, this);
    jack_set_xrun_callback (client, xrunCallback, this);
    jack_set_buffer_size_callback (client, bufferSizeCallback, this);
    jack_set_port_connect_callback (client, portConnectCallback, this);
    jack_on_info_shutdown (client, shutdownCallback, this);

    readServerFormat();
}

VelorinJackDevice::~VelorinJackDevice()
{
    close();

    // Closing the client ends JACK's threads, so no notification arrives after this.
    if (client != nullptr)
        jack_client_close (client);

    client = nullptr;
    cancelPendingUpdate();
    stopTimer();
}

juce::StringArray VelorinJackDevice::getOutputChannelNames()
{
    return outputChannelNames;
}

juce::StringArray VelorinJackDevice::getInputChannelNames()
{
    return inputChannelNames;
}

juce::Array<double> VelorinJackDevice::getAvailableSampleRates()
{
    if (client == nullptr)
        return {};
    return { sampleRate };
}

juce::Array<int> VelorinJackDevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};
    return { blockSize };
}

int VelorinJackDevice::getDefaultBufferSize()
{
    return blockSize;
}

void VelorinJackDevice::readServerFormat()
{
    if (client == nullptr)
        return;

    sampleRate = static_cast<double> (jack_get_sample_rate (client));
    blockSize = static_cast<int> (jack_get_buffer_size (client));
}

juce::String VelorinJackDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    close();
    lastError.clear();

    if (client == nullptr)
    {
        lastError = serverGone.load() ? serverShutDownMessage : noServerMessage;
        return lastError;
    }

    readServerFormat();

    // What the process thread reads is set before the client runs: the asked channels are active
    // from the first cycle; connections that fail are taken back below.
    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i]->active.store (inputs[i]->port != nullptr && inputChannels[static_cast<int> (i)]);
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i]->active.store (outputs[i]->port != nullptr && outputChannels[static_cast<int> (i)]);

    xruns.store (0);
    callbackBlockSize.store (blockSize);
    armed.store (true);

    if (jack_activate (client) != 0)
    {
        armed.store (false);
        lastError = "The JACK server did not start the client";
        return lastError;
    }

    opened = true;

    // Ports can only be connected once the client is active. The server reports a connection as
    // made at once but shows it to port queries only from its next cycle, so the flags follow
    // what jack_connect answered (no callback runs yet, so they may change here).
    const auto connected = [] (int result) { return result == 0 || result == EEXIST; };

    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i]->active.load())
            inputs[i]->active.store (connected (jack_connect (client,
                                                              (inputClientName + ":" + inputChannelNames[static_cast<int> (i)]).toRawUTF8(),
                                                              jack_port_name (inputs[i]->port))));

    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i]->active.load())
            outputs[i]->active.store (connected (jack_connect (client, jack_port_name (outputs[i]->port),
                                                               (outputClientName + ":" + outputChannelNames[static_cast<int> (i)]).toRawUTF8())));

    return lastError;
}

void VelorinJackDevice::close()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    stop();

    if (opened && client != nullptr)
        jack_deactivate (client); // no cycle runs after this returns

    opened = false;
    stopTimer();
    armed.store (false);
    // Pairs with the last cycle's count, so the next activation's cycles see its writes.
    cyclesCompleted.load();

    for (auto& port : inputs)
        port->active.store (false);
    for (auto& port : outputs)
        port->active.store (false);
}

bool VelorinJackDevice::isOpen()
{
    return opened;
}

void VelorinJackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    if (! opened || newCallback == callback.load())
        return;

    if (newCallback != nullptr)
    {
        newCallback->audioDeviceAboutToStart (this);
        callbackBlockSize.store (blockSize);
    }

    if (auto* previous = swapCallback (newCallback))
        previous->audioDeviceStopped();
}

void VelorinJackDevice::stop()
{
    start (nullptr);
}

bool VelorinJackDevice::isPlaying()
{
    return callback.load() != nullptr;
}

juce::String VelorinJackDevice::getLastError()
{
    return lastError;
}

int VelorinJackDevice::getCurrentBufferSizeSamples()
{
    return blockSize;
}

double VelorinJackDevice::getCurrentSampleRate()
{
    return sampleRate;
}

int VelorinJackDevice::getCurrentBitDepth()
{
    return 32; // JACK's audio ports carry 32-bit floats
}

juce::BigInteger VelorinJackDevice::activeSet (const std::vector<std::unique_ptr<Port>>& ports)
{
    juce::BigInteger set;
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i]->active.load())
            set.setBit (static_cast<int> (i));
    return set;
}

juce::BigInteger VelorinJackDevice::getActiveOutputChannels() const
{
    return activeSet (outputs);
}

juce::BigInteger VelorinJackDevice::getActiveInputChannels() const
{
    return activeSet (inputs);
}

int VelorinJackDevice::longestLatency (const std::vector<std::unique_ptr<Port>>& ports, jack_latency_callback_mode_t mode)
{
    int latency = 0;
    for (auto& port : ports)
    {
        if (port->port == nullptr)
            continue;
        jack_latency_range_t range {};
        jack_port_get_latency_range (port->port, mode, &range);
        latency = juce::jmax (latency, static_cast<int> (range.max));
    }
    return latency;
}

int VelorinJackDevice::getOutputLatencyInSamples()
{
    return longestLatency (outputs, JackPlaybackLatency);
}

int VelorinJackDevice::getInputLatencyInSamples()
{
    return longestLatency (inputs, JackCaptureLatency);
}

int VelorinJackDevice::getXRunCount() const noexcept
{
    return xruns.load (std::memory_order_relaxed);
}

juce::AudioIODeviceCallback* VelorinJackDevice::swapCallback (juce::AudioIODeviceCallback* newCallback)
{
    auto* previous = callback.exchange (newCallback);
    waitForCycleInProgress();
    return previous;
}

void VelorinJackDevice::waitForCycleInProgress() const
{
    // A cycle that began before the swap may still be using what was swapped out; once it has
    // ended (or none was running) every later cycle sees the new state. The count is read first:
    // if a cycle is inside when the flag is read, it is at most the one the count has not seen.
    const auto seen = cyclesCompleted.load();

    while (insideCycle.load() && cyclesCompleted.load() == seen)
        std::this_thread::yield();
}

void VelorinJackDevice::refreshActiveChannels()
{
    juce::BigInteger connectedInputs, connectedOutputs;

    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i]->port != nullptr && jack_port_connected (inputs[i]->port) > 0)
            connectedInputs.setBit (static_cast<int> (i));

    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i]->port != nullptr && jack_port_connected (outputs[i]->port) > 0)
            connectedOutputs.setBit (static_cast<int> (i));

    if (connectedInputs == activeSet (inputs) && connectedOutputs == activeSet (outputs))
        return;

    // The running callback was prepared for the old channels: it is taken off, told it stopped,
    // and started again on the new ones, as for any other restart.
    auto* running = swapCallback (nullptr);

    for (size_t i = 0; i < inputs.size(); ++i)
        inputs[i]->active.store (connectedInputs[static_cast<int> (i)]);
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i]->active.store (connectedOutputs[static_cast<int> (i)]);

    if (running != nullptr)
    {
        running->audioDeviceStopped();
        running->audioDeviceAboutToStart (this);
        callbackBlockSize.store (blockSize);
        callback.store (running);
    }
}

void VelorinJackDevice::handleAsyncUpdate()
{
    if (serverGone.load())
    {
        if (client != nullptr)
            serverWentAway();
        return;
    }

    if (! opened)
    {
        connectionsChanged.store (false);
        blockSizeChanged.store (false);
        return;
    }

    const auto formatBefore = blockSize;
    const auto inputsBefore = activeSet (inputs);
    const auto outputsBefore = activeSet (outputs);

    if (blockSizeChanged.exchange (false))
    {
        readServerFormat();

        if (blockSize != formatBefore)
        {
            if (auto* running = swapCallback (nullptr))
            {
                running->audioDeviceStopped();
                running->audioDeviceAboutToStart (this);
                callbackBlockSize.store (blockSize);
                callback.store (running);
            }
            else
            {
                callbackBlockSize.store (blockSize);
            }
        }
    }

    if (connectionsChanged.exchange (false))
    {
        // Read the connections only once the server has run a cycle after the change (see above).
        constexpr juce::uint64 cyclesUntilVisible = 2;
        constexpr int recheckMs = 2;

        if (cyclesCompleted.load() >= connectionChangeCycle.load() + cyclesUntilVisible)
        {
            refreshActiveChannels();
        }
        else
        {
            connectionsChanged.store (true);
            startTimer (recheckMs);
        }
    }

    const auto changed = blockSize != formatBefore || inputsBefore != activeSet (inputs) || outputsBefore != activeSet (outputs);

    // Last: a listener (the device manager) may close or delete this device.
    if (changed && channelsChanged != nullptr)
        channelsChanged();
}

void VelorinJackDevice::timerCallback()
{
    stopTimer();
    handleAsyncUpdate();
}

void VelorinJackDevice::serverWentAway()
{
    // No cycle starts any more; one in progress ends without waiting on anything.
    auto* running = swapCallback (nullptr);
    lastError = serverShutDownMessage;

    if (running != nullptr)
    {
        running->audioDeviceError (lastError);
        running->audioDeviceStopped();
    }

    opened = false;
    armed.store (false);

    for (auto& port : inputs)
        port->active.store (false);
    for (auto& port : outputs)
        port->active.store (false);

    jack_client_close (client);
    client = nullptr;

    if (channelsChanged != nullptr)
        channelsChanged();
}

void VelorinJackDevice::process (int numFrames) noexcept
{
    insideCycle.store (true);

    if (armed.load())
    {
        auto* current = callback.load();
        const auto frames = static_cast<jack_nframes_t> (numFrames);

        if (current != nullptr && numFrames == callbackBlockSize.load (std::memory_order_relaxed))
        {
            int numInputs = 0, numOutputs = 0;

            for (auto& port : inputs)
                if (port->active.load (std::memory_order_relaxed))
                    inputBuffers[static_cast<size_t> (numInputs++)] = static_cast<const float*> (jack_port_get_buffer (port->port, frames));

            for (auto& port : outputs)
            {
                if (port->port == nullptr)
                    continue;

                auto* buffer = static_cast<float*> (jack_port_get_buffer (port->port, frames));

                if (port->active.load (std::memory_order_relaxed))
                    outputBuffers[static_cast<size_t> (numOutputs++)] = buffer;
                else
                    clearBuffer (buffer, numFrames);
            }

            if (numInputs + numOutputs > 0)
                current->audioDeviceIOCallbackWithContext (inputBuffers.data(), numInputs, outputBuffers.data(), numOutputs,
                                                           numFrames, {});
        }
        else
        {
            // Nobody to play, or a block size the callback was not prepared for: silence until the
            // message thread has restarted it.
            for (auto& port : outputs)
                if (port->port != nullptr)
                    clearBuffer (static_cast<float*> (jack_port_get_buffer (port->port, frames)), numFrames);
        }
    }

    cyclesCompleted.fetch_add (1);
    insideCycle.store (false);
}

int VelorinJackDevice::processCallback (jack_nframes_t numFrames, void* device)
{
    static_cast<VelorinJackDevice*> (device)->process (static_cast<int> (numFrames));
    return 0;
}

int VelorinJackDevice::xrunCallback (void* device)
{
    static_cast<VelorinJackDevice*> (device)->xruns.fetch_add (1, std::memory_order_relaxed);
    return 0;
}

int VelorinJackDevice::bufferSizeCallback (jack_nframes_t, void* device)
{
    auto* self = static_cast<VelorinJackDevice*> (device);
    self->blockSizeChanged.store (true);
    self->triggerAsyncUpdate();
    return 0;
}

void VelorinJackDevice::portConnectCallback (jack_port_id_t, jack_port_id_t, int, void* device)
{
    auto* self = static_cast<VelorinJackDevice*> (device);
    self->connectionChangeCycle.store (self->cyclesCompleted.load());
    self->connectionsChanged.store (true);
    self->triggerAsyncUpdate();
}

void VelorinJackDevice::shutdownCallback (jack_status_t, const char*, void* device)
{
    // JACK forbids calling into it from here: the message thread closes the client.
    auto* self = static_cast<VelorinJackDevice*> (device);
    self->serverGone.store (true);
    self->triggerAsyncUpdate();
}
