#pragma once

#include <juce_core/juce_core.h>

namespace velorin
{
/** The framework's String::getDoubleValue, except that an exponent of more than five significant
    digits, which the framework's reader can overflow, is read as 99999: inf or 0 as due. */
double parseNumberText (const juce::String& text);
} // namespace velorin
