#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace quelmar
{
/** A label whose editor has no context menu. */
class LabelWithoutTextEditorPopup : public juce::Label
{
public:
    LabelWithoutTextEditorPopup (const juce::String& name = {}, const juce::String& text = {}) : juce::Label (name, text) {}

protected:
    juce::TextEditor* createEditorComponent() override;
};

/** Zero border and no horizontal squeezing (each only when different), plus the font and the text
    colour when given. */
void setUpLabel (juce::Label& label, std::optional<juce::Font> font, std::optional<juce::Colour> colour);

/** The width the label needs for the text (its own text when none is given): its left and right
    borders plus the text's width in its font, rounded up. */
int getLabelTextWidth (const juce::Label& label, std::optional<juce::String> text = {});
} // namespace quelmar
