#pragma once

#include "ui/toolkit/binding/ControllableComponentConnector.h"

class VelorinPlayerInstance;

/**
    The player's widget-parameter connector: for each component of the player's own types met
    while walking a tree it does the wiring that type needs (references to the engine, the
    database or the player instance, listeners, command registration) instead of the base's name
    binding; every other component is bound by name by the base as usual.

    Listeners it records with the base are removed by disconnectAll; those a component adds for
    itself are removed by that component when it is deleted.

    Message thread only.
*/
class VelorinComponentConnector : public kvoxControllableToolbox::ControllableComponentConnector
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinComponentConnector>;

    /** The player instance must outlive the connections. */
    explicit VelorinComponentConnector (VelorinPlayerInstance* player);

    /** Wires a component of one of the player's types and answers true; false for any other. */
    bool connectCustom (kvoxControllableAPI::Controllable* controllable, juce::Component* component, juce::String prefix,
                        kvoxControllableAPI::Parameter* parameter) override;

    VelorinPlayerInstance* playerInstance;
};
