/*
 * Finds the clients on the JACK server that own audio ports by cutting the server's port names
 * into client and port, and makes devices from the client names. scanForDevices() has to run
 * first, since it fills the two name lists that the other queries and createDevice() read. Those
 * lists are a snapshot: a client that comes or goes afterwards shows up only after the next scan.
 */
#include "audio/device/VelorinJackDeviceType.h"

#include "audio/device/JackPortNames.h"
#include "audio/device/VelorinJackDevice.h"

namespace
{
// Calls visit (clientName, portName) for every audio port with the given flags.
template <typename Visit>
void forEachAudioPort (jack_client_t* client, unsigned long portFlags, Visit&& visit)
{
    if (client == nullptr)
        return;

    const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, portFlags);

    if (ports == nullptr)
        return;

    for (auto** name = ports; *name != nullptr; ++name)
    {
        // The cut is at the first colon, so "synth:out:left" gives the client "synth" and the port
        // "out:left".
        const auto fullName = juce::String::fromUTF8 (*name);
        visit (fullName.upToFirstOccurrenceOf (":", false, false), fullName.fromFirstOccurrenceOf (":", false, false));
    }

    // The caller owns the array JACK returned, and the names were copied into strings above, so
    // nothing refers to it any more.
    jack_free (ports);
}
} // namespace

juce::StringArray JackPortNames::listClients (jack_client_t* client, unsigned long portFlags)
{
    juce::StringArray names;
    // A client appears once however many ports it has: "system:capture_1" and "system:capture_2"
    // add a single "system".
    forEachAudioPort (client, portFlags, [&] (const juce::String& owner, const juce::String&) { names.addIfNotAlreadyThere (owner); });
    return names;
}

juce::StringArray JackPortNames::listChannels (jack_client_t* client, const juce::String& clientName, unsigned long portFlags)
{
    juce::StringArray names;
    // Ports keep the order the server returns them in. An unknown client gives an empty array.
    forEachAudioPort (client, portFlags, [&] (const juce::String& owner, const juce::String& port) {
        if (owner == clientName)
            names.add (port);
    });
    return names;
}

VelorinJackDeviceType::VelorinJackDeviceType() : juce::AudioIODeviceType (typeName) {}

VelorinJackDeviceType::~VelorinJackDeviceType() = default;

void VelorinJackDeviceType::scanForDevices()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // Set before the server is tried, so a scan that finds no server still counts and leaves empty
    // lists instead of old names.
    hasScanned = true;
    inputNames.clear();
    outputNames.clear();

    jack_status_t status {};
    // This client registers no ports, so it can't turn up in the lists it collects.
    auto* scanner = jack_client_open ("Velorin 3 scan", JackNoStartServer, &status);

    if (scanner == nullptr)
        return;

    // What we record from offers outputs; what we play into offers inputs.
    inputNames = JackPortNames::listClients (scanner, JackPortIsOutput);
    outputNames = JackPortNames::listClients (scanner, JackPortIsInput);
    inputNames.removeString (clientName);
    outputNames.removeString (clientName);

    jack_client_close (scanner);
}

juce::StringArray VelorinJackDeviceType::getDeviceNames (bool wantInputNames) const
{
    jassert (hasScanned);
    return wantInputNames ? inputNames : outputNames;
}

int VelorinJackDeviceType::getDefaultDeviceIndex (bool) const
{
    jassert (hasScanned);
    return 0;
}

int VelorinJackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    jassert (hasScanned);

    // A null device or one of another type fails the cast and gives -1, as does a client name that
    // the last scan didn't find.
    if (auto* jack = dynamic_cast<VelorinJackDevice*> (device))
        return asInput ? inputNames.indexOf (jack->inputClientName) : outputNames.indexOf (jack->outputClientName);

    return -1;
}

bool VelorinJackDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

// The caller owns the returned device. Its callback holds a plain pointer to this type, so the
// type has to outlive the device.
juce::AudioIODevice* VelorinJackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    jassert (hasScanned);

    // One known name is enough, which allows a device that only records or only plays.
    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;

    // A channel change of one device shows in the lists' users (the device manager) as a change
    // of the type's devices.
    return new VelorinJackDevice (outputDeviceName, inputDeviceName, [this] { callDeviceChangeListeners(); });
}
