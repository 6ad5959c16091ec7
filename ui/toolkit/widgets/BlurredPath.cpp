/*
 * Paints an outline's shadow as a drawable of its own, so that it can sit behind other drawable
 * content. The bounds are worked out once at construction from the outline, blur radius and
 * offset, and paint() moves the origin-based shadow path back to the outline's place.
 */
#include "ui/toolkit/widgets/BlurredPath.h"

namespace quelmar
{
namespace
{
juce::Path movedToOrigin (const juce::Path& path)
{
    // The shift is rounded to whole units: a corner at x = 10.4 moves by -10 to 0.4, and paint()
    // adds the same 10 back, so no fraction is lost.
    const auto corner = path.getBounds().getTopLeft();
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation ((float) -juce::roundToInt (corner.x),
                                                              (float) -juce::roundToInt (corner.y)));
    return moved;
}
} // namespace

BlurredPath::BlurredPath (const juce::Path& o, const juce::Path& s, const juce::DropShadow& d)
    : outline (o), shadowPath (s), shadow (d)
{
    setInterceptsMouseClicks (false, false);
    updateBounds();
}

BlurredPath::BlurredPath (const juce::Path& path, const juce::DropShadow& d) : BlurredPath (path, movedToOrigin (path), d) {}

void BlurredPath::updateBounds()
{
    // The component covers the outline and everything the blur and the offset reach.
    const auto reach = (float) (shadow.radius + juce::jmax (std::abs (shadow.offset.x), std::abs (shadow.offset.y)));
    // A radius of 8 with an offset of (2, -5) gives a reach of 13 on all four sides.
    setBoundsToEnclose (getDrawableBounds().expanded (reach));
}

void BlurredPath::paint (juce::Graphics& g)
{
    const auto corner = outline.getBounds().getTopLeft();
    // The first shift leads to the outline's corner, the second from the drawable's coordinates to
    // the component's, whose origin lies further out by the reach.
    g.addTransform (juce::AffineTransform::translation ((float) juce::roundToInt (corner.x), (float) juce::roundToInt (corner.y))
                        .translated (originRelativeToComponent.toFloat()));
    shadow.drawForPath (g, shadowPath);
}

std::unique_ptr<juce::Drawable> BlurredPath::createCopy() const
{
    return std::make_unique<BlurredPath> (outline, shadowPath, shadow);
}

// The outline is taken at the time of the call, so later changes to the drawable do not alter the
// shadow, and a second call adds another one.
void addDropShadowToDrawable (juce::Drawable& drawable, const juce::DropShadow& shadow)
{
    if (shadow.colour.getAlpha() == 0)
        return;

    // Only a composite deletes its children and paints them as content.
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (&drawable))
        composite->addAndMakeVisible (new BlurredPath (drawable.getOutlineAsPath(), shadow), 0);
}
} // namespace quelmar
