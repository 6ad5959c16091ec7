#pragma once

#include <juce_core/juce_core.h>

class VelorinEngine;

namespace kvoxControllableToolbox
{
class AutomatedAudioProcessorParameterAudioProcessor;
}

/**
    The host parameters the player publishes: nine per loop slot, 648 for the 72 slots, in a fixed
    order (loop by loop, and within a loop in template order), so host index = 9 × loop + position.
*/
namespace VelorinHostParameters
{
/** Host parameters per loop. */
inline constexpr int numPerLoop = 9;

/** Engine path templates (keys) to host name templates (values), in publishing order; "$" stands
    for the loop: its index in a path, its key name ("C1" … "B6") in a name. */
juce::StringPairArray createTemplates();

/** Publishes every loop's nine parameters of the engine on the processor, with the normaliser the
    parameter's kind selects; a parameter's host ID is its name ("A3 Pan"). Returns how many were
    published. Once, on the message thread, before the host sees the processor. */
int publish (kvoxControllableToolbox::AutomatedAudioProcessorParameterAudioProcessor& processor, VelorinEngine& engine);
} // namespace VelorinHostParameters
