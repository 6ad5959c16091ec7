#include "ui/toolkit/dialogs/PanelPainting.h"

#include "ui/toolkit/dialogs/Panel.h"

namespace quelmar
{
namespace
{
constexpr juce::uint32 panelGrey = 0xFF333333;
constexpr float cornerSize = 6.0f;
} // namespace

void paintPanelBackground (juce::Graphics& g, juce::Component& component)
{
    g.setColour (juce::Colour (panelGrey));
    g.fillRoundedRectangle (component.getLocalBounds().toFloat(), cornerSize);
}

juce::Rectangle<float> paintDialogHeader (juce::Graphics& g, Dialog& dialog, const juce::AttributedString& title)
{
    // Without the toolkit's look-and-feel: the title alone, in the title area of a dialog without icon.
    const int width = juce::jmax (0, dialog.getWidth() - 40);
    juce::Rectangle<float> area (23.0f, 10.0f, (float) juce::jmax (0, width - 3), (float) juce::jmax (0, dialog.getHeight() - 20));
    juce::TextLayout layout;
    layout.createLayout (title, area.getWidth());
    const auto used = area.withHeight (juce::jmin (area.getHeight(), layout.getHeight()));
    layout.draw (g, used);
    return used;
}

int dialogIconWidth (Dialog&)
{
    return 0;
}
} // namespace quelmar
