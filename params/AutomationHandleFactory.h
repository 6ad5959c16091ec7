#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
/**
    Makes the automation handle that a parameter's createAutomationHandle keeps: a handle for the
    processor that addresses its host parameter by the given ID (used as ID and name) and owns the
    normaliser (null: chosen by the parameter's kind). Returns null, deleting the normaliser, when
    no handle can be made: for a text parameter, and for a number without minimum or maximum.
*/
kvoxControllableAPI::AutomationHandle* makeAutomationHandle (juce::AudioProcessor& processor,
                                                             const juce::String& parameterID,
                                                             kvoxControllableAPI::Parameter& parameter,
                                                             kvoxControllableAPI::AutomationNormalizer* normaliser);
} // namespace kvoxControllableLib
