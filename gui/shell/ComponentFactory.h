#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar::Layout
{
class Section;
}

/**
    Small widgets and makers that the setup and sound-bank pages build their layouts from, so the
    pages look alike. Message thread only.
*/
namespace ComponentFactory
{
/** Fills its whole bounds with one colour; used as a separator between sections. */
class RectComponent : public juce::Component
{
public:
    explicit RectComponent (juce::Colour colourToFill);

    juce::Colour getColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RectComponent)
};

/** A flat text button with an empty name, a transparent button colour, the text colour for its
    off state, the listener added and the tooltip when not empty, placed as the owned component of
    the section at the path below the layout. Returns the button, or null (nothing created) when
    the path names no section. */
juce::TextButton* createTextButton (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                    const juce::String& text, juce::Button::Listener* listener,
                                    const juce::String& tooltip, juce::Colour textColour);
} // namespace ComponentFactory
