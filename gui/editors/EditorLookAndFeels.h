#pragma once

#include "gui/main/VelorinLookAndFeel.h"

#include <memory>

/**
    Dark combo boxes with a thin V arrow, popup menus with upper-cased items and a light
    highlight, labels fitted to their height, and a plain text-editor background and outline.
    The base of the loop editor's page look-and-feels. Message thread only.
*/
class OrangePopupLookAndFeel : public VelorinLookAndFeel
{
public:
    OrangePopupLookAndFeel();

    /** The inner margin of the labels drawLabel draws (2 on every side). */
    juce::BorderSize<float> labelBorder { 2.0f, 2.0f, 2.0f, 2.0f };

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** Only the highlight and the text (upper-cased) are drawn: no separators, ticks, arrows,
        shortcuts or icons. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** The regular font at 16, raised to the legible height. */
    juce::Font getPopupMenuFont() override;

    /** The background and a downward V half the current font's height wide and high, centred in
        the button area. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;

    /** The text in the label's font at 0.9 of the height inside labelBorder (never below the legible
        height, a line taller than the area placed by its ink); no background. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

//==============================================================================
/**
    The look of the time page: OrangePopupLookAndFeel with flat text buttons (upper-cased centred
    text, orange when on), a simple linear slider and a combo-box text box that takes only digits
    and points. Message thread only.
*/
class TimeXYEditorLookAndFeel : public OrangePopupLookAndFeel
{
public:
    /** A combo box's text box whose editor takes at most 20 characters, each a digit or '.'. */
    class RestrictedLabel : public juce::Label
    {
    public:
        RestrictedLabel() : juce::Label ({}, {}) {}

        juce::TextEditor* createEditorComponent() override;

        static constexpr int maximumLength = 20;
    };

    TimeXYEditorLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
};

//==============================================================================
/** The XY pages' combo-box look: the application's combo-box look-and-feel without a caption, in
    white, with text margins 4, 5, 4, 5 (top, left, bottom, right) and item texts in capitals. */
std::unique_ptr<ComboBoxLookAndFeel> makeUpperCaseComboBoxLookAndFeel();

/** The same with the caller's string modifier (none shows the item texts unchanged). */
std::unique_ptr<ComboBoxLookAndFeel> makeUpperCaseComboBoxLookAndFeel (std::unique_ptr<ComboBoxLookAndFeel::ComboBoxStringModifier> modifier);
