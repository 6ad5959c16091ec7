#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** Fills its bounds with one colour: its own colour id's value (set on the box, or the
    look-and-feel's). Message thread only. */
class ColoredBox : public juce::Component
{
public:
    /** The box's own colour id. */
    static constexpr int colourIdOfBox = 0x9000100;

    ColoredBox();
    explicit ColoredBox (int colourIdToUse);
    explicit ColoredBox (juce::Colour colour);
    ColoredBox (const ColoredBox& other);

    int getColourId() const noexcept { return colourId; }
    void paint (juce::Graphics&) override;

private:
    int colourId = colourIdOfBox;
};
} // namespace quelmar
