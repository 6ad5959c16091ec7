/*
 * Builds, clones, recolours and draws vector icons, and looks up colours through a list of ids.
 * The recolouring functions walk the drawable tree and change it in place, so an icon has to be
 * cloned through ClonedDrawable before one user's copy can be tinted apart. Drawing changes the
 * drawable too, because the fit is stored in it as a transform.
 */
#include "ui/toolkit/lookandfeel/DrawableUtilities.h"

namespace quelmar
{
namespace
{
bool isVisibleFill (const juce::FillType& fill)
{
    // For a gradient, JUCE keeps the overall opacity in this colour, so the test serves gradients
    // as well as solid fills.
    if (fill.colour.isTransparent())
        return false;

    if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;

        for (int i = 0; i < gradient.getNumColours(); ++i)
            if (! gradient.getColour (i).isTransparent())
                return true;

        return false;
    }

    return true;
}

template <typename Visit>
void forEachDrawableChild (juce::Drawable& drawable, Visit&& visit)
{
    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<juce::Drawable*> (child))
            visit (*d);
}
} // namespace

ClonedDrawable::ClonedDrawable (const ClonedDrawable& other)
    : drawable (other.drawable != nullptr ? other.drawable->createCopy() : nullptr)
{
}

ClonedDrawable& ClonedDrawable::operator= (const ClonedDrawable& other)
{
    // Without this test a self-assignment would swap the drawable for a new clone and leave
    // pointers taken earlier with get() dangling.
    if (this != &other)
        drawable = other.drawable != nullptr ? other.drawable->createCopy() : nullptr;

    return *this;
}

void assignClonedDrawable (ClonedDrawable& target, const ClonedDrawable& source)
{
    target = source;
}

ClonedDrawable copyClonedDrawable (const ClonedDrawable& source)
{
    return ClonedDrawable (source);
}

std::unique_ptr<juce::Drawable> createDrawableFromSvg (const char* svgText, std::optional<juce::Colour> colour)
{
    if (svgText == nullptr)
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (svgText));

    if (xml == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);

    // XML whose root is not an svg element gives null here, so the result is tested before it is
    // tinted.
    if (drawable != nullptr && colour.has_value())
        setDrawableColours (*drawable, *colour, *colour);

    return drawable;
}

void setDrawableColours (juce::Drawable& drawable, juce::Colour fill, juce::Colour stroke)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
    {
        // Tinting an invisible fill would turn an outline icon into a solid block, since the new
        // colour brings its own alpha.
        if (isVisibleFill (shape->getFill()))
            shape->setFill (fill);
        if (isVisibleFill (shape->getStrokeFill()))
            shape->setStrokeFill (stroke);
        return;
    }

    if (auto* text = dynamic_cast<juce::DrawableText*> (&drawable))
    {
        if (text->getColour() != fill)
        {
            text->setColour (fill);
            text->repaint();
        }
        return;
    }

    forEachDrawableChild (drawable, [&] (juce::Drawable& child) { setDrawableColours (child, fill, stroke); });
}

void setDrawableColours (ClonedDrawable& holder, juce::Colour fill, juce::Colour stroke)
{
    if (! holder.isEmpty())
        setDrawableColours (*holder.get(), fill, stroke);
}

void setDrawableColours (ClonedDrawable& holder, juce::Colour colour)
{
    setDrawableColours (holder, colour, colour);
}

void drawDrawableWithin (ClonedDrawable& holder, juce::Graphics& g, juce::Rectangle<float> area,
                         juce::RectanglePlacement placement)
{
    jassert (! holder.isEmpty());

    if (holder.isEmpty())
        return;

    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        holder->setTransformToFit (area, placement);

    holder->draw (g, 1.0f);
}

// Unlike setDrawableColours, this also fills shapes whose fill was invisible, and it goes on to a
// shape's children.
void setDrawableFill (juce::Drawable& drawable, const juce::FillType& fill)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawable))
        shape->setFill (fill);

    forEachDrawableChild (drawable, [&] (juce::Drawable& child) { setDrawableFill (child, fill); });
}

// Each id is tried on the component and then on the look-and-feel before the next id gets its
// turn. With ids { A, B }, a look-and-feel that defines A wins over a component that sets only B.
juce::Colour findColourWithFallbacks (const juce::WeakReference<juce::Component>& component,
                                      std::initializer_list<int> colourIds, juce::Colour defaultColour)
{
    auto* c = component.get();
    auto& lookAndFeel = c != nullptr ? c->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    for (auto id : colourIds)
    {
        if (c != nullptr && c->isColourSpecified (id))
            return c->findColour (id);

        if (lookAndFeel.isColourSpecified (id))
            return lookAndFeel.findColour (id);
    }

    return defaultColour;
}
} // namespace quelmar
