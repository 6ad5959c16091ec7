/*
 * Draws the downloader's controls in a flat style with one embedded typeface and a fixed palette.
 * Font heights for labels, buttons, menu items and progress text pass through legibleHeight before
 * they are used. The functions that measure a text repeat the font and indents of the ones that
 * draw it, so each such pair has to change together.
 */
#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"

#include "settings/LegibleText.h"

#include <VelorinAssetData.h>

#include <cmath>

namespace
{
constexpr int connectedEdgeBar = 3;
constexpr int minimumThumb = 50;
// Upper limit before legibleHeight is applied, so the final font may be taller.
constexpr float buttonFontLimit = 16.0f;
constexpr float popupItemFontHeight = 17.0f;
constexpr float progressInset = 3.0f;
// Used by both CustomLabel::getFittingWidth and CustomLabel::paint; the measured width is right
// only while they agree.
constexpr int labelMargin = 10;
} // namespace

float enabledAlpha (const juce::Component& component)
{
    // Disabled components are drawn at half opacity, as a factor on whatever colour they use.
    return component.isEnabled() ? 1.0f : 0.5f;
}

OrvaneDownloaderLookAndFeel::OrvaneDownloaderLookAndFeel()
{
    // These are defaults: a component that sets one of these colours itself, as the footer does
    // for its word-mark, keeps its own.
    const std::pair<int, juce::uint32> palette[] = {
        { juce::TextEditor::textColourId, DownloaderColours::text },
        { juce::PopupMenu::textColourId, DownloaderColours::text },
        { juce::HyperlinkButton::textColourId, DownloaderColours::text },
        { juce::Label::textColourId, DownloaderColours::text },
        { juce::TextButton::textColourOffId, DownloaderColours::text },
        { juce::TextButton::textColourOnId, DownloaderColours::text },
        { juce::ProgressBar::backgroundColourId, DownloaderColours::backdrop },
        { juce::ProgressBar::foregroundColourId, DownloaderColours::progressFill },
        { juce::ScrollBar::thumbColourId, DownloaderColours::thumb },
    };
    for (const auto& [id, colour] : palette)
        setColour (id, juce::Colour (colour));

    // The program's one embedded copy of the face, made into this look's own typeface.
    typeface = juce::Typeface::createSystemTypefaceFor (VelorinAssetData::RobotoMono_400Regular_ttf,
                                                        (size_t) VelorinAssetData::RobotoMono_400Regular_ttfSize);
}

OrvaneDownloaderLookAndFeel::~OrvaneDownloaderLookAndFeel() = default;

void OrvaneDownloaderLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                                 bool, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (juce::Colour (DownloaderColours::panel));
    g.fillRect (bar.getLocalBounds());

    g.setColour (findColour (juce::ScrollBar::thumbColourId));
    g.fillRect (x, thumbStartPosition, width, thumbSize);

    // Five grip lines around the thumb's centre; thicker below a scale of 1 so they stay visible.
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    // Dividing by the scale cancels the shrinking: at 0.5 the line is 4 units thick and still
    // covers 2 pixels. At 1.5 it stays 2 units and grows with the rest.
    const auto thickness = 2.0f / juce::jmin (scale, 1.0f);
    const auto centre = (float) thumbStartPosition + (float) thumbSize / 2.0f;
    g.setColour (juce::Colour (DownloaderColours::frame));
    // The lines start from 6 above to 6 below the centre, which fits well inside the minimum thumb
    // of 50.
    for (const int offset : { -6, -3, 0, 3, 6 })
        g.fillRect ((float) x + 1.0f, centre + (float) offset, (float) width, thickness);
}

int OrvaneDownloaderLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar&)
{
    return minimumThumb;
}

juce::Typeface::Ptr OrvaneDownloaderLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The embedded face is returned whatever name or style the font asks for; the stock lookup
    // serves only when it could not be created.
    if (typeface != nullptr)
        return typeface;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// Only edges connected to a neighbouring button get a bar, as a divider. A button with no
// connected edge gets no background at all, and hover and press change nothing.
void OrvaneDownloaderLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    g.setColour (juce::Colour (DownloaderColours::backdrop));

    if (button.isConnectedOnLeft())
        g.fillRect (0, 0, connectedEdgeBar, height);
    if (button.isConnectedOnBottom())
        g.fillRect (0, height - connectedEdgeBar, width, connectedEdgeBar);
    if (button.isConnectedOnTop())
        g.fillRect (0, 0, width, connectedEdgeBar);
    if (button.isConnectedOnRight())
        g.fillRect (width - connectedEdgeBar, 0, connectedEdgeBar, height);
}

float OrvaneDownloaderLookAndFeel::legibleFontHeight()
{
    // Computed once, on first use. It makes its own typeface from the embedded data, so it needs
    // no look-and-feel instance and does not depend on the current default.
    static const float height = legibleHeightOfFont (juce::Font (juce::Typeface::createSystemTypefaceFor (
        VelorinAssetData::RobotoMono_400Regular_ttf, (size_t) VelorinAssetData::RobotoMono_400Regular_ttfSize)));
    return height;
}

float OrvaneDownloaderLookAndFeel::buttonFontHeight (int buttonHeight)
{
    // A button 20 high starts from 12; one 30 high would give 18 and is capped at 16. Both are
    // then passed to legibleHeight.
    return legibleHeight (juce::jmin ((float) buttonHeight * 0.6f, buttonFontLimit));
}

juce::Font OrvaneDownloaderLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // Only the height changes, so other attributes such as the extra kerning of the footer's
    // word-mark survive.
    return font.withHeight (legibleHeight (font.getHeight()));
}

juce::Font OrvaneDownloaderLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (buttonFontHeight (buttonHeight));
}

float OrvaneDownloaderLookAndFeel::fittingButtonWidth (juce::TextButton& button, int buttonHeight)
{
    const juce::Font font (buttonFontHeight (buttonHeight));
    const auto indent = juce::roundToInt (font.getHeight() * 0.6f); // the most drawButtonText keeps free at an edge
    // With a font 16 high the indent is 10, so a text 80.3 wide needs 81 + 1 + 20 = 102. The extra
    // unit leaves slack for rounding.
    return std::ceil (font.getStringWidthFloat (button.getButtonText().trim())) + 1.0f + 2.0f * (float) indent;
}

void OrvaneDownloaderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (enabledAlpha (button)));

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // Low buttons keep more room for the text: a height of 10 gives 3, a height of 35 gives the
    // full 4.
    const auto yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.3f));
    const auto cornerSize = juce::jmin (width, height) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A connected side may take a larger indent. For a wide button 20 high with a font 16 high, a
    // free side gets 2 + 10 / 2 = 7 and a connected one min (10, 12) = 10. The font-based limit is
    // what fittingButtonWidth counts on.
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 1 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 1 : 2));
    const auto textWidth = width - leftIndent - rightIndent;

    // A button narrower than its two indents shows no text. Otherwise the text may wrap to two
    // lines.
    if (textWidth > 0)
        drawFittedTextLines (g, button.getButtonText(), { leftIndent, yIndent, textWidth, height - yIndent * 2 },
                                juce::Justification::centred, 2);
}

void OrvaneDownloaderLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.setColour (juce::Colour (DownloaderColours::backdrop));
    g.fillRect (editor.getLocalBounds());
}

// Deliberately empty: the override replaces the stock outline, so an editor shows only its
// background, with or without focus.
void OrvaneDownloaderLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
}

void OrvaneDownloaderLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (DownloaderColours::panel));
    g.setColour (juce::Colour (DownloaderColours::frame));
    g.drawRect (0, 0, width, height, 3);
}

juce::Font OrvaneDownloaderLookAndFeel::getPopupMenuFont()
{
    // The leading :: selects the constant; inside the class the bare name means the member
    // function.
    return juce::Font (legibleHeight (::popupItemFontHeight));
}

float OrvaneDownloaderLookAndFeel::popupItemFontHeight (int itemHeight)
{
    // The 2 taken off matches the one-unit border drawPopupMenuItem removes on each side. An item
    // 20 high gives 18 / 1.3, about 13.8; from about 25 high the limit of 17 applies.
    const auto inner = (float) juce::jmax (0, itemHeight - 2);
    // The lower limit of 0.1 keeps the height passed on above zero for items 2 high or less.
    return legibleHeight (juce::jlimit (0.1f, 10000.0f, juce::jmin (::popupItemFontHeight, inner / 1.3f)));
}

void OrvaneDownloaderLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool isActive,
                                                     bool, bool, bool, const juce::String& text, const juce::String&,
                                                     const juce::Drawable*, const juce::Colour*)
{
    // Only the text and the active state are drawn; highlight, tick, submenu arrow, shortcut and
    // icon are ignored.
    const auto r = area.reduced (1);
    g.setColour (findColour (juce::PopupMenu::textColourId).withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    // Takes the full item height, because popupItemFontHeight subtracts the border itself.
    g.setFont (juce::Font (popupItemFontHeight (area.getHeight())));
    drawFittedTextLines (g, text, r, juce::Justification::centred, 1);
}

void OrvaneDownloaderLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                                   double progress, const juce::String& textToShow)
{
    const auto bounds = bar.getLocalBounds().toFloat();
    // Half the height as radius makes both ends semicircles.
    const auto corner = bounds.getHeight() * 0.5f;
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);

    // A value outside 0 to 1, such as the negative one JUCE uses for unknown progress, leaves the
    // track empty.
    if (progress >= 0.0 && progress <= 1.0)
    {
        // Limits the clip below to this block, so the text drawn afterwards is not cut by it.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path track;
        track.addRoundedRectangle (bounds, corner);
        // Keeps a short fill inside the track's rounded ends.
        g.reduceClipRegion (track);
        g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
        // On a bar 200 wide, 0.5 gives 100 - 6 = 94, so the fill runs from 3 to 97; at 1 it ends
        // at 197. Very small values would turn negative and are held at 0.
        g.fillRoundedRectangle (progressInset, progressInset,
                                juce::jmax ((float) progress * bounds.getWidth() - progressInset * 2.0f, 0.0f),
                                juce::jmax (bounds.getHeight() - progressInset * 2.0f, 0.0f), corner);
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (findColour (juce::Label::textColourId));
        g.setFont (juce::Font (legibleHeight ((float) height * 0.6f)));
        drawTextLine (g, textToShow, juce::Rectangle<int> (width, height).toFloat(), juce::Justification::centred, false);
    }
}

//==============================================================================
CustomLabel::CustomLabel() : juce::Label ({}, {}) {}

float CustomLabel::getFittingWidth()
{
    return getFittingWidth (getText());
}

float CustomLabel::getFittingWidth (const juce::String& text)
{
    // Measures in the same font paint uses. A text 50.2 wide needs 51 + 1 + 20 = 72.
    return std::ceil (getLookAndFeel().getLabelFont (*this).getStringWidthFloat (text.trim())) + 1.0f + 2.0f * (float) labelMargin;
}

void CustomLabel::paint (juce::Graphics& g)
{
    const auto alpha = enabledAlpha (*this);

    // During editing the text is left to the label's editor; painting it here too would show it
    // twice.
    if (! isBeingEdited())
    {
        g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (getLookAndFeel().getLabelFont (*this));
        // The margin is taken from all four sides, so a label 20 high or less has no area left and
        // its text is not drawn.
        const auto area = getLocalBounds().reduced (labelMargin);
        if (! area.isEmpty())
            drawFittedTextLines (g, getText(), area, getJustificationType(), 1, getMinimumHorizontalScale());
        // Set after the text for the outline drawn at the end, which is shared with the editing
        // case.
        g.setColour (findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (juce::Label::outlineColourId));
    }

    g.drawRect (getLocalBounds());
}
