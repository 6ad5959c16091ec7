#pragma once

#include <jack/jack.h>
#include <juce_core/juce_core.h>

/** Names read from a JACK client's view of the server's audio ports ("client:port"). Message
    thread; the client may be inactive. */
namespace JackPortNames
{
/** The clients that own audio ports with the given flags (JackPortIsInput or JackPortIsOutput),
    in the server's port order, each once. */
juce::StringArray listClients (jack_client_t* client, unsigned long portFlags);

/** The short port names of the named client's audio ports with the given flags, in port order. */
juce::StringArray listChannels (jack_client_t* client, const juce::String& clientName, unsigned long portFlags);
} // namespace JackPortNames
