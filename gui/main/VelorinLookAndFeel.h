#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The font made smaller (in quarter pixels) until the text fits the width, but not below
    legible capitals (legibleFontHeight); unchanged when it fits already. One-line texts in boxes that the layout cannot widen use it rather than
    letting the text run out of the box. */
juce::Font fittedToWidth (const juce::Font& font, const juce::String& text, float width);

/**
    The look of the player's own screens and dialogs: a dark palette with one orange accent,
    Roboto Mono text (mostly drawn as filled outlines), flat buttons, grip-lined scrollbars,
    bracket tick boxes, minimal popup menus and a custom title bar. Everything it does not override
    is juce::LookAndFeel_V1's.

    Destroying one empties the shared typeface slots (the next font request reloads them; fonts
    handed out before keep working). Message thread only, like all drawing.
*/
class VelorinLookAndFeel : public juce::LookAndFeel_V1
{
public:
    VelorinLookAndFeel();
    ~VelorinLookAndFeel() override;

    /** Height of the popup-menu font and of tooltip text; the shell sets it from its height. Both
        are drawn at least at the legible height. */
    float menuFontHeight = 14.0f;

    /** drawLabel with a replacement text (an empty text draws the label's own). */
    void drawLabelWithText (juce::Graphics& g, juce::Label& label, const juce::String& text);

    /** The tooltip text in the regular font of that height (at least the legible one) and colour,
        centred, at most 400 wide. */
    juce::TextLayout createTooltipLayout (const juce::String& text, juce::Colour colour, float height);

    /** Whether the process runs as a program of its own (a juce::JUCEApplication exists); the alert
        message font is bold when it does not. Replaceable for tests. */
    std::function<bool()> isStandaloneProgram = [] { return juce::JUCEApplicationBase::getInstance() != nullptr; };

    // Scrollbar
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 10; }
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 0; }

    // Typefaces
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    // Alerts
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowTitleFont() override;

    // Popup menus and menu bar
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                          bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar, juce::MenuBarComponent&) override;

    // Labels
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    /** The medium font at 0.8 of the button's height, never below legible capitals. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // Window title bar
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // Tooltips
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Table header
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override {}
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

private:
    JUCE_DECLARE_NON_COPYABLE (VelorinLookAndFeel)
};

//==============================================================================
/** The player's combo boxes: a caption at the left inside the box, the chosen item after it and a
    chevron at the right; texts may pass through a string modifier. */
class ComboBoxLookAndFeel : public VelorinLookAndFeel
{
public:
    /** Rewrites item and label texts. */
    class ComboBoxStringModifier
    {
    public:
        virtual ~ComboBoxStringModifier() = default;
        virtual juce::String modify (const juce::String& text) = 0;
    };

    /** Upper-cases every text. */
    class ToUpperCaseModifier : public ComboBoxStringModifier
    {
    public:
        juce::String modify (const juce::String& text) override { return text.toUpperCase(); }
    };

    /** Takes ownership of the modifier (may be null); the caption is stored upper-cased. */
    ComboBoxLookAndFeel (const juce::String& caption, juce::Colour textColour, ComboBoxStringModifier* modifier,
                         const juce::BorderSize<int>& textBorder);

    juce::String caption;
    juce::BorderSize<int> textBorder;
    std::unique_ptr<ComboBoxStringModifier> stringModifier;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

//==============================================================================
/** Toggle buttons drawn as "[x] text" / "[ ] text". */
class ToggleButtonLookAndFeel : public VelorinLookAndFeel
{
public:
    explicit ToggleButtonLookAndFeel (float maximumFontHeight) : maxFontHeight (maximumFontHeight) {}

    /** Upper bound of the text height. */
    float maxFontHeight;

    /** The font of the toggle's line ("[x] " and its text): the button's height, at most
        maxFontHeight, and no larger than lets the line fit the button's width. */
    juce::Font getToggleFont (juce::ToggleButton& button) const;
    /** The lines the toggle's text takes: two when its line does not fit the width and the
        height holds two lines of the font, else one. */
    int getToggleLines (juce::ToggleButton& button) const;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
};

//==============================================================================
/** Linear sliders of the preference pages: a thin sand track and an orange ring handle. */
class SliderLookAndFeel : public VelorinLookAndFeel
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
