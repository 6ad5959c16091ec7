#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The notice laid over the pitch-correction page when every pitch-correction instance is in use:
    a dark translucent disc with a two-paragraph text. The page decides when to show it.
*/
class CorvelMaxInstancesOverlay : public juce::Component
{
public:
    CorvelMaxInstancesOverlay() = default;

    void paint (juce::Graphics& g) override;

    /** The disc's bounds in a component of that size: inset by 1/17 of each side. */
    static juce::Rectangle<float> getDiscBounds (float width, float height);

    /** Where the text goes in a component of that size: the disc's bounds less a tenth of their
        width on every side, in whole pixels. */
    static juce::Rectangle<int> getTextArea (float width, float height);

    /** The text laid out centred in the area, word-wrapped to its width, at the font height or
        smaller: as large as it can be with at most maximumLines lines inside the area; chosenFont,
        if given, receives the font it is laid out in. */
    static juce::GlyphArrangement layOutText (juce::Rectangle<int> area, juce::Font* chosenFont = nullptr);

    static const char* const text;
    static constexpr std::uint32_t discColour = 0xb2000000, textColour = 0xffbfbbb0;
    static constexpr float fontHeight = 19.5f;
    static constexpr int maximumLines = 10;
};
