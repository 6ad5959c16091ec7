/*
 * Turns SVG text into button images, recolours them and works out where they sit. SvgButton and
 * Legacy::IconButton share rebuildImages and placementOffset; colours are fixed into their
 * drawables, so they build new images whenever the options, the parents or the look-and-feel
 * change. The plain IconButton takes finished drawables, keeps its own copies and looks its
 * colours up on each paint instead.
 */
#include "ui/toolkit/widgets/SvgButtons.h"

#include "ui/toolkit/support/HoverEffects.h"
#include "ui/toolkit/widgets/BlurredPath.h"

namespace quelmar
{
namespace
{
constexpr float legacyHoverFactor = 0.7f;

// Gives null for a null SVG pointer or one that yields no drawable; rebuildImages treats a null
// second image as absent.
std::unique_ptr<juce::Drawable> makeImage (juce::Component& button, const char* svg, int colourId, const juce::DropShadow& shadow)
{
    if (svg == nullptr)
        return nullptr;

    auto drawable = createDrawableFromSvg (svg);

    if (drawable == nullptr)
        return nullptr;

    // Zero counts as a real id. The lookup goes through the button's parents, so the result
    // depends on where the button sits when this runs.
    if (colourId >= 0)
    {
        const auto colour = button.findColour (colourId, true);
        setDrawableColours (*drawable, colour, colour);
    }

    addDropShadowToDrawable (*drawable, shadow);
    return drawable;
}

void rebuildImages (juce::DrawableButton& button, const SvgButton::Options& options)
{
    // Both are freed on return; juce::DrawableButton keeps copies of what it is given.
    const auto normal = makeImage (button, options.normalSvg, options.normalColourId, options.shadow);
    const auto second = makeImage (button, options.secondSvg, options.secondColourId, options.shadow);

    // The second image serves for hover and press, or as the normal image of the toggled-on state;
    // slots left null fall back to other images.
    if (second == nullptr)
        button.setImages (normal.get());
    else if (options.secondIsHoverImage)
        button.setImages (normal.get(), second.get(), second.get());
    else
        button.setImages (normal.get(), nullptr, nullptr, nullptr, second.get());
}

// The offset that puts a drawable at (dx, dy, dw, dh) into place; see placeImageBounds.
juce::Point<float> placementOffset (juce::Rectangle<float> d, float indent, float innerWidth, float innerHeight, int justification)
{
    const float dx = d.getX(), dy = d.getY(), dw = d.getWidth(), dh = d.getHeight();
    // Cuts towards zero, so the centred placements move by whole pixels while corners keep
    // fractions.
    const auto trunc = [] (float v) { return (float) (int) v; };

    // Subtracting the drawable's own origin cancels it, so topLeft lands exactly on the indent.
    // For centred, a 17 x 17 drawable at (2, 2), indent 3 and inner size 34 give 3 + 17 - (8.5 +
    // 2) = 9.5, cut to 9, so it ends up at (11, 11).
    switch (justification)
    {
        case juce::Justification::topLeft: return { indent - dx, indent - dy };
        case juce::Justification::topRight: return { indent + innerWidth - (dw + dx), indent - dy };
        case juce::Justification::bottomLeft: return { indent - dx, indent + innerHeight - (dh + dy) };
        case juce::Justification::bottomRight: return { indent + innerWidth - (dw + dx), indent + innerHeight - (dh + dy) };
        case juce::Justification::centredLeft: return { trunc (indent - dx), trunc (indent + innerHeight / 2 - (dh / 2 + dy)) };
        case juce::Justification::centredRight: return { trunc (innerWidth - dw), trunc (indent + innerHeight / 2 - (dh / 2 + dy)) };
        case juce::Justification::centred:
            return { trunc (indent + innerWidth / 2 - (dw / 2 + dx)), trunc (indent + innerHeight / 2 - (dh / 2 + dy)) };
        default: return {};
    }
}

bool isCornerJustification (int justification)
{
    return justification == juce::Justification::topLeft || justification == juce::Justification::topRight
           || justification == juce::Justification::bottomLeft || justification == juce::Justification::bottomRight;
}
} // namespace

juce::Rectangle<float> placeImageBounds (juce::Rectangle<float> d, int edgeIndent, int width, int height, int justification)
{
    // Clamped so a large indent cannot turn the space negative: width 10 with indent 8 gives 0,
    // not -6.
    const float innerWidth = (float) juce::jmax (width - 2 * edgeIndent, 0);
    const float innerHeight = (float) juce::jmax (height - 2 * edgeIndent, 0);
    return d + placementOffset (d, (float) edgeIndent, innerWidth, innerHeight, justification);
}

//==============================================================================
SvgButton::Options::Options (const juce::String& n, const char* normal, const char* second, int normalId, int secondId,
                             const juce::DropShadow& s, bool secondIsHover, int j)
    : name (n), normalSvg (normal), secondSvg (second), normalColourId (normalId), secondColourId (secondId), shadow (s),
      secondIsHoverImage (secondIsHover), justification (j)
{
}

SvgButton::Options::Options (const juce::String& n, const char* normal, int normalId, const juce::DropShadow& s)
    : Options (n, normal, nullptr, normalId, -1, s, false, juce::Justification::centred)
{
}

// The options store the SVG pointers, not the text, and each rebuild reads them again, so the text
// must outlive the button.
SvgButton::SvgButton (const Options& buttonOptions)
    : juce::DrawableButton (buttonOptions.name, juce::DrawableButton::ImageFitted), options (buttonOptions)
{
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    rebuildImages (*this, options);
}

void SvgButton::setOptions (const Options& newOptions)
{
    options = newOptions;
    rebuildImages (*this, options);
}

void SvgButton::parentHierarchyChanged()
{
    juce::DrawableButton::parentHierarchyChanged();
    rebuildImages (*this, options);
}

void SvgButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    rebuildImages (*this, options);
}

juce::Rectangle<float> SvgButton::getImageBounds() const
{
    auto* image = getCurrentImage();

    if (image == nullptr)
        return juce::DrawableButton::getImageBounds();

    // Returns the drawable's own size, so the fitted image is moved but not scaled.
    return placeImageBounds (image->getDrawableBounds(), getEdgeIndent(), getWidth(), getHeight(), options.justification);
}

//==============================================================================
namespace Legacy
{
IconButton::Options IconButton::Options::withScale (float newScale) const
{
    auto copy = *this;
    copy.scale = newScale;
    return copy;
}

IconButton::IconButton (const Options& buttonOptions)
    : juce::DrawableButton (buttonOptions.name, juce::DrawableButton::ImageFitted), options (buttonOptions)
{
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    rebuildImages (*this, options);
}

void IconButton::setOptions (const Options& newOptions)
{
    options = newOptions;
    rebuildImages (*this, options);
}

void IconButton::parentHierarchyChanged()
{
    juce::DrawableButton::parentHierarchyChanged();
    rebuildImages (*this, options);
    // Runs on each change of the parents, so attachTo can be called repeatedly for the same
    // button.
    HoverAndDisableStateEffectSetter::attachTo (*this, legacyHoverFactor);
}

void IconButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    rebuildImages (*this, options);
}

juce::Rectangle<float> IconButton::getImageBounds() const
{
    auto* image = getCurrentImage();

    if (image == nullptr)
        return juce::DrawableButton::getImageBounds();

    // A 20 x 20 image at (0, 0) with scale 0.5 becomes 10 x 10 at (5, 5). In a 40 x 40 button
    // without indent, topLeft measures from the unscaled origin and leaves it at (5, 5), while
    // centred moves it by 20 - (5 + 5) = 10 to (15, 15).
    const auto unscaled = image->getDrawableBounds();
    const auto scaled = unscaled.withSizeKeepingCentre (unscaled.getWidth() * options.scale, unscaled.getHeight() * options.scale);
    const int indent = getEdgeIndent();
    const float innerWidth = (float) juce::jmax (getWidth() - 2 * indent, 0);
    const float innerHeight = (float) juce::jmax (getHeight() - 2 * indent, 0);

    // Corner placements measure from the unscaled image, the others from the scaled one.
    const auto reference = isCornerJustification (options.justification) ? unscaled : scaled;
    return scaled + placementOffset (reference, (float) indent, innerWidth, innerHeight, options.justification);
}
} // namespace Legacy

//==============================================================================
IconButton::IconButton() : juce::Button (juce::String()) {}

void IconButton::setImages (const juce::Drawable* normal, const juce::Drawable* on)
{
    normalImage = ClonedDrawable (normal != nullptr ? normal->createCopy() : nullptr);
    // Falls back to the normal image, but as a separate copy, since paintButton recolours the
    // images in place.
    const auto* onSource = on != nullptr ? on : normal;
    onImage = ClonedDrawable (onSource != nullptr ? onSource->createCopy() : nullptr);
    repaint();
}

// findColour returns a colour even for an id nobody set, so this search tells a real setting from
// that fallback; without it an unset id would overwrite the drawable's colours.
bool IconButton::isColourSpecifiedAnywhere (int colourId) const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified (colourId))
            return true;

    return getLookAndFeel().isColourSpecified (colourId);
}

void IconButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const int toggle = getToggleState() ? 1 : 0;
    auto& image = toggle != 0 ? onImage : normalImage;

    if (image.isEmpty())
        return;

    // Depends on the enum order: each on id is one above its off id, so toggled on gives
    // 0x4000101, or 0x4000103 when hovered. Hover applies only when its id is set somewhere.
    int colourId = iconColourId + toggle;

    if (isMouseOver && isColourSpecifiedAnywhere (iconHoverColourId + toggle))
        colourId = iconHoverColourId + toggle;

    if (isColourSpecifiedAnywhere (colourId))
        setDrawableColours (image, findColour (colourId, true));

    drawDrawableWithin (image, g, getLocalBounds().toFloat(),
                        juce::RectanglePlacement (juce::RectanglePlacement::doNotResize | juce::RectanglePlacement::centred));
}

void IconButton::colourChanged()
{
    // Enough by itself, since paintButton looks the colours up again.
    repaint();
}
} // namespace quelmar
