#pragma once

#include "gui/main/VelorinLookAndFeel.h"

#include <memory>

/**
    The look of the key-assignment area's snap and output-bus boxes (and of a few browser boxes): a
    fixed title at the left inside the box, the chosen item after it and a small chevron at the
    right, all inside the box-relative text area (0.1, 0.2, 0.8, 0.6). Displayed texts may pass
    through a string modifier; the items themselves, and what a bound parameter receives, keep
    their text. Message thread only.
*/
class ComboBoxStyle : public VelorinLookAndFeel
{
public:
    /** Rewrites a text for display (the player's one modifier interface, shared with the
        combo-box look-and-feel). */
    using ComboBoxStringModifier = ComboBoxLookAndFeel::ComboBoxStringModifier;

    /** Shows every text in upper case. */
    using ToUpperCaseModifier = ComboBoxLookAndFeel::ToUpperCaseModifier;

    /** The title is stored upper-cased; the modifier (may be null) becomes the style's. */
    ComboBoxStyle (const juce::String& title, juce::Colour textColour, std::unique_ptr<ComboBoxStringModifier> modifier);

    /** Gives the box a new style as owned look-and-feel (deleted with the box) and centres its
        label's text. */
    static void applyTo (juce::ComboBox& box, juce::Colour textColour, const juce::String& title,
                         std::unique_ptr<ComboBoxStringModifier> modifier);

    const juce::String& getTitle() const noexcept { return title; }
    ComboBoxStringModifier* getModifier() const noexcept { return modifier.get(); }

    /** The text area relative to the box: x, y, width and height as fractions. */
    static constexpr float textAreaX = 0.1f, textAreaY = 0.2f, textAreaWidth = 0.8f, textAreaHeight = 0.6f;

    /** Replaces the text area (fractions of the box: x, y, width, height); the box's next layout
        and paint use it. */
    void setRelativeTextArea (juce::Rectangle<float> area) noexcept { relativeTextArea = area; }
    juce::Rectangle<float> getRelativeTextArea() const noexcept { return relativeTextArea; }

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

private:
    juce::String title;
    std::unique_ptr<ComboBoxStringModifier> modifier;
    juce::Rectangle<float> relativeTextArea { textAreaX, textAreaY, textAreaWidth, textAreaHeight };

    JUCE_DECLARE_NON_COPYABLE (ComboBoxStyle)
};

//==============================================================================
/**
    The look of an image button with a background colour per toggle state: the image is placed
    with the placement flags into the button less a border. Message thread only.
*/
class ImageButtonStyle : public VelorinLookAndFeel
{
public:
    /** border: top, left, bottom and right in pixels; placement: juce::RectanglePlacement flags. */
    ImageButtonStyle (juce::Colour colourWhenOn, juce::Colour colourWhenOff, juce::BorderSize<int> border, int placement);

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

private:
    juce::Colour onColour, offColour;
    juce::BorderSize<int> border;
    juce::RectanglePlacement placement;

    JUCE_DECLARE_NON_COPYABLE (ImageButtonStyle)
};
