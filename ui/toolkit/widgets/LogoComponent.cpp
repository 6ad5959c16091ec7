/*
 * Creates a logo drawable once from two fills and refits it whenever the component is resized.
 */
#include "ui/toolkit/widgets/LogoComponent.h"

#include "ui/toolkit/widgets/UnityBackgroundComponent.h"

namespace quelmar
{
LogoComponent::LogoComponent (const juce::FillType& bubblesFill, const juce::FillType& letteringFill)
    : logo (createLogoDrawable (bubblesFill, letteringFill))
{
    // Without a drawable the component stays empty, and resized checks for null too.
    if (logo != nullptr)
        addAndMakeVisible (*logo);
}

LogoComponent::~LogoComponent() = default;

void LogoComponent::resized()
{
    if (logo != nullptr)
        logo->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
} // namespace quelmar
