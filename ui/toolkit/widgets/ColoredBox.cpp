/*
 * Fills the area being redrawn with a colour looked up at each paint.
 */
#include "ui/toolkit/widgets/ColoredBox.h"

namespace quelmar
{
ColoredBox::ColoredBox() = default;

ColoredBox::ColoredBox (int colourIdToUse) : colourId (colourIdToUse) {}

ColoredBox::ColoredBox (juce::Colour colour)
{
    setColour (colourIdOfBox, colour);
}

// The base starts afresh; only the id is taken over, not a colour set on the other box.
ColoredBox::ColoredBox (const ColoredBox& other) : juce::Component(), colourId (other.colourId) {}

void ColoredBox::paint (juce::Graphics& g)
{
    g.setColour (findColour (colourId));
    g.fillRect (g.getClipBounds());
}
} // namespace quelmar
