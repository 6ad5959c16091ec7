#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The downloader's fixed colours. */
namespace DownloaderColours
{
/** The backdrop of the window, dividers, text fields and the progress track. */
constexpr juce::uint32 backdrop = 0xff191919;
/** Panels: overlays, popups, scroll-bar tracks. */
constexpr juce::uint32 panel = 0xff292a2b;
/** Frames and grip lines. */
constexpr juce::uint32 frame = 0xff929a86;
constexpr juce::uint32 text = 0xffb9b9a4;
constexpr juce::uint32 accent = 0xffff5c00;
constexpr juce::uint32 error = 0xffdf1379;
constexpr juce::uint32 thumb = 0xff363739;
constexpr juce::uint32 progressFill = 0xff8c3b0c;
} // namespace DownloaderColours

/**
    The downloader's dark, flat look: one palette and one typeface (Roboto Mono Regular, made from
    the copy embedded with the player's fonts) for every text, flat buttons, scroll bars, popup menus, text
    fields and rounded progress bars. Everything else is drawn as juce::LookAndFeel_V4 draws it.

    One instance is shared by the process (see getSharedLookAndFeel). Message thread only.
*/
class OrvaneDownloaderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvaneDownloaderLookAndFeel();
    ~OrvaneDownloaderLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    /** 50 pixels, whatever the bar. */
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    /** Roboto Mono Regular for every font, whatever its name or style. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** No fill; a 3-pixel dark bar along each edge connected to a neighbour. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The text at min(height × 0.6, 16); hover and press change nothing; half alpha when disabled. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** Nothing: text fields have no outline. */
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** 17, raised to legible capitals: the items' heights are made from it. */
    juce::Font getPopupMenuFont() override;
    /** The text only, centred, at 17 or the item's height / 1.3 when that is smaller, raised to
        legible capitals. */
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    /** A rounded track; a rounded fill inset by 3 for progress in 0..1 (else the track only); the
        text (the percentage) at 0.6 of the height, raised to legible capitals. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    /** The label's own font, raised to legible capitals (legibleFontHeight) where it is smaller. */
    juce::Font getLabelFont (juce::Label&) override;
    /** The font drawButtonText uses. */
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    /** The font height at which the downloader's face draws capitals legibleCapHeight high. */
    static float legibleFontHeight();
    /** The height, at least legibleFontHeight(). */
    static float legibleHeight (float height) { return juce::jmax (height, legibleFontHeight()); }

    /** The font height drawButtonText uses for a button of that height: 0.6 of it, at most 16,
        and never below legible capitals. */
    static float buttonFontHeight (int buttonHeight);
    /** The font height drawPopupMenuItem uses for an item area of that height (never below legibleFontHeight()). */
    static float popupItemFontHeight (int itemHeight);
    /** The width at which drawButtonText draws the button's text on one line at that height
        (unconnected edges): the text's width in its font and the indents either side. */
    static float fittingButtonWidth (juce::TextButton&, int buttonHeight);

private:
    juce::Typeface::Ptr typeface;
};

/**
    A label that draws its text inside a 10-pixel margin on one line, without a background (the
    parent shows through), and a 1-pixel outline in the label's outline colour. Editing behaves as
    in juce::Label.
*/
class CustomLabel : public juce::Label
{
public:
    CustomLabel();

    void paint (juce::Graphics&) override;
    /** The width at which the text fits on one line inside the margin, in the font it is drawn in. */
    float getFittingWidth();
    /** The same for another text. */
    float getFittingWidth (const juce::String& text);
};

/** 1.0 for an enabled component, 0.5 for a disabled one (itself or a parent). */
float enabledAlpha (const juce::Component& component);

