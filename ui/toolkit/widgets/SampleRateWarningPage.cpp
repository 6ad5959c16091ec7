/*
 * Shows a see-through page that names the sampling rate the user has to exceed, rounded to whole
 * hertz.
 */
#include "ui/toolkit/widgets/SampleRateWarningPage.h"

#include "settings/LegibleText.h"
#include "ui/toolkit/dialogs/PanelPainting.h"

namespace quelmar
{
SampleRateWarningPage::SampleRateWarningPage (float minimumSampleRateHz) : minimumSampleRate (minimumSampleRateHz)
{
    setOpaque (false);
    // Keeps keyboard focus traversal within the page's own children.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

void SampleRateWarningPage::setShown (bool visible, int width, int height)
{
    setVisible (visible);

    // A page being hidden ignores width and height and keeps its old size.
    if (visible)
        setSize (width, height);
}

juce::String SampleRateWarningPage::getText() const
{
    return "Please choose \n a sampling frequency \nabove " + juce::String ((juce::int64) std::llround (minimumSampleRate)) + "Hz\n";
}

void SampleRateWarningPage::paint (juce::Graphics& g)
{
    prepareWarningPage (g, *this);
    drawFittedTextLines (g, getText(), getLocalBounds(), juce::Justification::centred, 4);
}
} // namespace quelmar
