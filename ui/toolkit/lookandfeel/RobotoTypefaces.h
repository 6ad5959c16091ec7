#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quelmar
{
/** The five Roboto weights the toolkit embeds. */
enum class RobotoWeight
{
    thin,    // 250
    light,   // 300
    regular, // 400
    medium,  // 500
    bold     // 700
};

/** A new typeface made from the embedded Roboto file of that weight; null if the file is unusable.
    Each call makes its own object: look-and-feels keep theirs for their lifetime. */
juce::Typeface::Ptr createRobotoTypeface (RobotoWeight weight);
} // namespace quelmar
