#pragma once

#include "ui/toolkit/widgets/CyclingSelectorButton.h"

namespace quelmar
{
/**
    A text editor with a unit selector on its right. The selector is as wide as its widest unit
    (or the fixed unit width); when the component is narrower than that, only the selector shows.
*/
class TextEditorWithUnit : public juce::Component
{
public:
    /** unitWidth: the selector's width in pixels; 0 or less sizes it to its items. */
    explicit TextEditorWithUnit (int unitWidth = 0);

    void setUnitWidth (int newUnitWidth);

    juce::TextEditor& getTextEditor() noexcept { return editor; }
    CyclingSelectorButton& getUnitSelector() noexcept { return unitSelector; }

    void resized() override;

private:
    juce::TextEditor editor;
    CyclingSelectorButton unitSelector;
    int unitWidth;
};
} // namespace quelmar
