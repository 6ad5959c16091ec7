/*
 * Owns a drawable as its child and refits it by a transform on each resize; with a null drawable
 * it stays empty.
 */
#include "ui/toolkit/widgets/DrawableComponent.h"

namespace quelmar
{
DrawableComponent::DrawableComponent (std::unique_ptr<juce::Drawable> d) : drawable (std::move (d))
{
    if (drawable != nullptr)
        addAndMakeVisible (*drawable);
}

void DrawableComponent::resized()
{
    if (drawable != nullptr)
        drawable->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
} // namespace quelmar
