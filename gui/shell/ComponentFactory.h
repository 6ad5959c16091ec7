#pragma once

#include "gui/main/VelorinLookAndFeel.h"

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
/** The preference pages' labels: the label's own font at the label's height, only the text,
    on one line, in the label's text colour, vertically centred (a line taller than the label by its
    ink) and placed left or right as the label's justification says (no background, no outline). */
class LabelLookAndFeel : public VelorinLookAndFeel
{
public:
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

/** A horizontal rule: 1 pixel across the full width at y = height / 2 (integer division). */
class LineComponent : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    /** The sand text colour at 0.71428573 of its brightness. */
    static constexpr juce::uint32 lineColour = 0xff88857d;
};

/** A white label with a LabelLookAndFeel: bold 18 for a header, regular 18 otherwise; centred
    left, not editable, no border; its in-place editor black on transparent. Placed as the owned
    component of the section at the path; null (nothing made) when the path names no section. */
juce::Label* createLabel (quelmar::Layout::Section& layout, const juce::String& sectionPath, const juce::String& text,
                          bool isHeader);

/** A toggle with the text, a ToggleButtonLookAndFeel of size 30, white tick and text. */
juce::ToggleButton* createToggleButton (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                        const juce::String& text);

/** A horizontal linear slider over the range (no step), without a text box, with a
    SliderLookAndFeel. */
juce::Slider* createSlider (quelmar::Layout::Section& layout, const juce::String& sectionPath, double minimum,
                            double maximum);

/** An empty single-line editable text editor without word wrap, white text on 0xff222324. */
juce::TextEditor* createTextEditor (quelmar::Layout::Section& layout, const juce::String& sectionPath);

/** A combo box with a ComboBoxLookAndFeel (no caption, white text, text border 2, 4, 2, 4); text
    not editable, centred left, nothing shown when nothing is chosen and " (no choices)" when
    there are no choices. The box is the one given (a subclass), or a plain one. */
juce::ComboBox* createComboBox (quelmar::Layout::Section& layout, const juce::String& sectionPath,
                                std::unique_ptr<juce::ComboBox> comboBox = std::make_unique<juce::ComboBox>());

/** A LineComponent. */
LineComponent* createLine (quelmar::Layout::Section& layout, const juce::String& sectionPath);

/** The dark field behind the pages' text editors. */
constexpr juce::uint32 textEditorBackground = 0xff222324;
} // namespace ComponentFactory
