/*
 * Paints the shared parts of panels and dialogs, using the toolkit's own look-and-feel when the
 * component has it. Each such lookup goes through one cast helper, and a null from it selects a
 * plainer fallback, so the functions also work under another look-and-feel. Nothing is kept
 * between calls.
 */
#include "ui/toolkit/dialogs/PanelPainting.h"

#include "ui/toolkit/dialogs/Panel.h"
#include "ui/toolkit/lookandfeel/KvoxLookAndFeel.h"

namespace quelmar
{
namespace
{
kvoxLookAndFeel* toolkitLookOf (juce::Component& c)
{
    return dynamic_cast<kvoxLookAndFeel*> (&c.getLookAndFeel());
}

constexpr juce::uint8 warningPageAlpha = 0xD9;
constexpr float warningFontHeight = 18.0f;
} // namespace

void paintPanelBackground (juce::Graphics& g, juce::Component& component)
{
    fillPanelBackground (g, component.getWidth(), component.getHeight());
    drawPanelOutline (g, component.getWidth(), component.getHeight());
}

juce::Rectangle<float> paintDialogHeader (juce::Graphics& g, Dialog& dialog, const juce::AttributedString& title)
{
    if (auto* look = toolkitLookOf (dialog))
        return look->drawDialogHeader (g, dialog, dialog.getKind(), title);

    // Another look-and-feel: the title alone, in the title area of a dialog without icon.
    const int width = juce::jmax (0, dialog.getWidth() - 40);
    // A dialog of 300 by 200 gets an area from x 23 to 280 and from y 10 to 190. The clamps to 0
    // keep a very small dialog from giving a negative size.
    juce::Rectangle<float> area (23.0f, 10.0f, (float) juce::jmax (0, width - 3), (float) juce::jmax (0, dialog.getHeight() - 20));
    juce::TextLayout layout;
    layout.createLayout (title, area.getWidth());
    // Takes the height of the laid-out title, cut at the area, so the returned rectangle ends
    // where the title does.
    const auto used = area.withHeight (juce::jmin (area.getHeight(), layout.getHeight()));
    layout.draw (g, used);
    return used;
}

int dialogIconWidth (Dialog& dialog)
{
    if (auto* look = toolkitLookOf (dialog))
        return look->getDialogIcon (dialog.getKind()).getWidth();

    return 0;
}

void prepareWarningPage (juce::Graphics& g, juce::Component& page)
{
    if (auto* look = toolkitLookOf (page))
    {
        g.fillAll (look->findColour (kvoxLookAndFeel::pageBackgroundColourId).withAlpha (warningPageAlpha));
        g.setColour (look->findColour (juce::Label::textColourId));
        g.setFont (juce::Font ("Roboto", "Regular", warningFontHeight));
        return;
    }

    g.setColour (page.findColour (juce::Label::textColourId));
    g.setFont (warningFontHeight);
}
} // namespace quelmar
