/*
 * Sizes and paints a tab bar's buttons and places the close button at the corner of the tabbed
 * area. The width reserved for a tab and the text drawn in it use the same stored font. The tab at
 * index 0 is a title with its own width, colour and text area.
 */
#include "gui/shell/TabbedComponentLookAndFeel.h"

#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>

TabbedComponentLookAndFeel::TabbedComponentLookAndFeel (bool fillsFrontTab)
    : tabFont (getMediumFont2 (tabFontHeight)), fillFrontTab (fillsFrontTab)
{
}

int TabbedComponentLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // Title at depth 25 with a name 80.2 wide: 32.5 + 81 + 30 = 143.5, cut to 143.
    const auto nameWidth = std::ceil (tabFont.getStringWidthFloat (button.getButtonText()));
    const auto extra = button.getIndex() == 0 ? titleExtraWidth : 0;
    return (int) (1.3 * tabDepth + nameWidth + extra);
}

void TabbedComponentLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto index = button.getIndex();
    const auto isFront = button.getToggleState();

    if (fillFrontTab && isFront)
        g.fillAll (juce::Colour (frontTabColour));

    g.setColour (juce::Colour (separatorColour));
    g.drawLine ((float) width - 1.0f, 0.0f, (float) width - 1.0f, (float) height, 2.0f);

    if (index == 0)
        g.setColour (juce::Colour (titleTextColour));
    else
        g.setColour (juce::Colour (isFront ? frontTextColour : otherTextColour));

    // The clamp keeps a title tab narrower than the inset from getting a negative text width.
    const auto textWidth = index == 0 ? juce::jmax (0, width - titleTextInset) : width;
    g.setFont (tabFont);
    drawTextLine (g, button.getButtonText().toUpperCase(), 0, 0, textWidth, height, juce::Justification::centred, true);
}

juce::Rectangle<int> getDialogCloseButtonBounds (juce::Rectangle<int> tabbedBounds, int yAdjust)
{
    // Bounds 200 by 40 at the origin with yAdjust 0 give an 18 by 18 button at (176, 6).
    constexpr int cornerSize = 30;
    const auto s = juce::jmin (cornerSize, tabbedBounds.getWidth());
    const auto t = juce::jmin (cornerSize, tabbedBounds.getHeight());
    return { tabbedBounds.getRight() - s + (int) (0.2 * s), tabbedBounds.getY() + (int) (0.2 * t) + yAdjust,
             (int) (0.6 * s), (int) (0.6 * t) };
}
