/*
 * Adjusts labels and their editors, and measures the width a label's text takes.
 */
#include "ui/toolkit/widgets/Labels.h"

namespace quelmar
{
juce::TextEditor* LabelWithoutTextEditorPopup::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setPopupMenuEnabled (false);
    return textEditor;
}

void setUpLabel (juce::Label& label, std::optional<juce::Font> font, std::optional<juce::Colour> colour)
{
    if (label.getBorderSize() != juce::BorderSize<int>())
        label.setBorderSize ({});

    // At a scale of 1.0 text that is too long is shortened instead of being squeezed.
    if (label.getMinimumHorizontalScale() != 1.0f)
    {
        label.setMinimumHorizontalScale (1.0f);
        label.repaint();
    }

    if (font.has_value())
        label.setFont (*font);

    if (colour.has_value())
        label.setColour (juce::Label::textColourId, *colour);
}

int getLabelTextWidth (const juce::Label& label, std::optional<juce::String> text)
{
    const auto border = label.getBorderSize();
    const auto& shown = text.has_value() ? *text : label.getText();
    // Rounding up keeps the last fraction of a pixel: borders of 5 and 5 with text 42.3 px wide
    // give 53.
    return border.getLeft() + border.getRight() + (int) std::ceil (label.getFont().getStringWidthFloat (shown));
}
} // namespace quelmar
