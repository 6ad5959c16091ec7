#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Finding and reading what the setup, preferences and about pages show. */
namespace velorin::test
{
/** The first component of the type below the root (depth first; the root itself included), or null. */
template <typename ComponentType>
ComponentType* findDescendant (juce::Component& root, const std::function<bool (ComponentType&)>& matches = {})
{
    if (auto* typed = dynamic_cast<ComponentType*> (&root))
        if (! matches || matches (*typed))
            return typed;

    for (auto* child : root.getChildren())
        if (auto* found = findDescendant<ComponentType> (*child, matches))
            return found;

    return nullptr;
}

/** The pixels of the component drawn alone at 1x. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Whether two colours are within the tolerance of each other in every colour channel. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** The bounds of the pixels in the area whose colour is within the tolerance of the colour
    (or, with differing set, outside it); empty when there is none. */
inline juce::Rectangle<int> pixelsOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                            int tolerance, bool differing = false)
{
    juce::Rectangle<int> found;
    bool any = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (isNear (image.getPixelAt (x, y), colour, tolerance) != differing)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                found = any ? found.getUnion (pixel) : pixel;
                any = true;
            }
        }

    return found;
}
} // namespace velorin::test
