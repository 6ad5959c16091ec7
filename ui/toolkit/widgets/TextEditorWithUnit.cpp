#include "ui/toolkit/widgets/TextEditorWithUnit.h"

namespace quelmar
{
TextEditorWithUnit::TextEditorWithUnit (int newUnitWidth) : unitWidth (newUnitWidth)
{
    addAndMakeVisible (editor);
    addAndMakeVisible (unitSelector);
}

void TextEditorWithUnit::setUnitWidth (int newUnitWidth)
{
    unitWidth = newUnitWidth;
    resized();
}

void TextEditorWithUnit::resized()
{
    // The selector's font depends on its height, so it gets the full bounds first.
    unitSelector.setBounds (getLocalBounds());

    const auto w = getWidth(), h = getHeight();
    const auto u = unitWidth > 0 ? unitWidth : unitSelector.getMaxItemWidth();
    editor.setBounds (0, 0, juce::jmax (w - u, 0), h);
    unitSelector.setBounds (w - juce::jmin (w, u), 0, juce::jmin (w, u), h);
}
} // namespace quelmar
