#pragma once

#include "params/ShortcutValues.h"

#include <juce_audio_devices/juce_audio_devices.h>

class VelorinEngine;

/**
    Turns the notes of the standalone program's MIDI inputs into loop trigger requests: note n
    plays loop n - 36 (notes 36 to 107), on any channel. In gate mode ("master.triggerPlayMode"
    off) a note on starts its loop at its velocity and a note off (or a note on with velocity 0)
    releases it; in toggle mode every note on flips the loop at velocity 1.0 and note offs are
    ignored. Every note on with a velocity also selects its loop for editing ("editLoopIndex").

    Real time: handleIncomingMidiMessage runs on the MIDI input thread and takes no lock and
    allocates nothing; the requests are atomic stores the engine reads at its next block. The
    engine must outlive the callback; construct and destroy it on the message thread.
*/
class VelorinStandaloneMidiCallback : public juce::MidiInputCallback
{
public:
    /** Binds the two shortcut values to the engine's parameters. */
    explicit VelorinStandaloneMidiCallback (VelorinEngine* engineToPlay);

    /** One incoming message; see the class comment. MIDI input thread. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    VelorinEngine* engine;
    kvoxControllableLib::BoolShortcutValue triggerPlayMode;
    kvoxControllableLib::IntShortcutValue editLoopIndexValue;

    JUCE_DECLARE_NON_COPYABLE (VelorinStandaloneMidiCallback)
};
