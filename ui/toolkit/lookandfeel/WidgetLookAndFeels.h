#pragma once

#include "ui/toolkit/lookandfeel/DrawHelpers.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"
#include "ui/toolkit/widgets/EditableComboBox.h"

#include <memory>
#include <optional>

namespace quelmar
{
/**
    The base of the toolkit's widget look-and-feels: the base look plus a stack of box
    configurations, so that one configuration fixes the colours, corners, shading and outline of a
    family of widgets. Draw calls push a copy to change it for a moment; between calls the stack
    holds what it was built with. Message thread only.
*/
class DrawHelperLookAndFeel : public kvoxLookAndFeel
{
public:
    explicit DrawHelperLookAndFeel (const DrawHelpers::ConfigurationStack& stack) : configurations (stack) {}

    DrawHelpers::ConfigurationStack& getConfigurationStack() noexcept { return configurations; }
    const DrawHelpers::ConfigurationStack& getConfigurationStack() const noexcept { return configurations; }

protected:
    DrawHelpers::ConfigurationStack configurations;
};

/** A label that never takes the mouse, so that clicks reach the component under it. */
class MouseTransparentLabel : public juce::Label
{
public:
    MouseTransparentLabel() : juce::Label ({}, {}) {}
    bool hitTest (int, int) override { return false; }
};

/**
    Combo boxes drawn as a toolkit box with an arrow button, joined seamlessly to their popup: the
    side the popup is attached to loses its corners and shading. The popup's colours come from the
    colour source (normally the combo box itself) and its menus stay inside the plug-in editor.
*/
class ComboBoxLookAndFeel : public DrawHelperLookAndFeel
{
public:
    /** Where the open popup sits: known only while the framework's top modal window is a menu
        that does not overlap the colour source. */
    struct PopupAttachment
    {
        bool known = false;
        bool popupAbove = false;
    };

    ComboBoxLookAndFeel (const DrawHelpers::ConfigurationStack& stack, juce::Component* colourSource,
                         int extraConnectedEdges, juce::BorderSize<int> textBorder);

    /** From now on the combo-box font. */
    void setFont (const juce::Font& newFont);

    PopupAttachment getPopupAttachment() const;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

protected:
    /** A colour of the colour source (its own, else its look-and-feel's), or this one's without it. */
    juce::Colour findSourceColour (int colourId) const;

    juce::Component::SafePointer<juce::Component> colourSource;
    int extraConnectedEdges;
    juce::BorderSize<int> textBorder;
    std::optional<juce::Font> font;
};

/** The look of an EditableComboBox: flat editor and scroll bar, plus and minus buttons. */
class EditableComboBoxLookAndFeel : public ComboBoxLookAndFeel, public EditableComboBox::LookAndFeelMethods
{
public:
    /** Colour ids (on the colour source) of an active plus button and of active minus buttons or rows. */
    static constexpr int activeButtonAColourId = 0x0FEDCBA1;
    static constexpr int activeButtonBColourId = 0x0FEDCBA2;

    using ComboBoxLookAndFeel::ComboBoxLookAndFeel;

    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupButtonA (juce::Graphics& g, juce::Button& button) override;
    void drawPopupButtonB (juce::Graphics& g, juce::Button& button) override;
    void drawPopupComponent (juce::Graphics& g, juce::Component& component) override;

private:
    void drawPopupPart (juce::Graphics& g, juce::Component& component, int kind);
};

/** The editor (connected on its right) and the unit button (connected on its left) of a
    TextEditorWithUnit, drawn as one joined box. */
class TextEditorWithUnitLookAndFeel : public DrawHelperLookAndFeel
{
public:
    using DrawHelperLookAndFeel::DrawHelperLookAndFeel;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};

/** Text editors drawn as a toolkit box, with an optional caption under the text. */
class TextEditorLookAndFeel : public DrawHelperLookAndFeel
{
public:
    TextEditorLookAndFeel (const DrawHelpers::ConfigurationStack& stack, const juce::String& captionText)
        : DrawHelperLookAndFeel (stack), caption (captionText) {}

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

private:
    juce::String caption;
};

/** Buttons drawn as a toolkit box following their connected edges; on while toggled on. */
class ButtonLookAndFeel : public DrawHelperLookAndFeel
{
public:
    using DrawHelperLookAndFeel::DrawHelperLookAndFeel;

    /** False: the box takes the button's background colour instead of the configured fill. */
    void setUseConfiguredFill (bool shouldUse) noexcept { useConfiguredFill = shouldUse; }
    bool getUseConfiguredFill() const noexcept { return useConfiguredFill; }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;

private:
    bool useConfiguredFill = true;
};

/** The settings and help buttons of a product-information bar: a box with a gear icon when the
    button is joined on its right only, a question mark when not joined on its right. */
class ProductInformationLookAndFeel : public DrawHelperLookAndFeel
{
public:
    explicit ProductInformationLookAndFeel (const DrawHelpers::ConfigurationStack& stack);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                               bool highlighted, bool down) override;

private:
    juce::Image gearIcon, questionIcon;
};

/**
    A plain look that maps "Roboto" and the default sans-serif font to the embedded Roboto faces,
    the style picked by its exact (lower-case) name. Optionally the default look-and-feel while it
    exists.
*/
class RobotoTypefaceLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RobotoTypefaceLookAndFeel (bool makeDefault = false);
    ~RobotoTypefaceLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

private:
    juce::Typeface::Ptr thinTypeface, lightTypeface, regularTypeface, mediumTypeface, boldTypeface;
};
} // namespace quelmar
