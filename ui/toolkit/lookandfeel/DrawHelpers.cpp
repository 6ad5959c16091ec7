/*
 * Draws widget boxes and free shapes through juce::Graphics, mostly by building a path and then
 * filling or stroking it. A box takes its colours and sizes from the top entry of a configuration
 * stack, so a caller can push a copy, alter it, draw and pop without touching the entry below.
 * Boxes are painted in layers, with the fill first, then translucent edge gradients, then the
 * outline, and each layer reuses the same path. The outlines of stack boxes and free rounded boxes
 * share one half-pixel inset, which keeps thin lines sharp. Many functions leave their colour or
 * fill set in the graphics context when they return.
 */
#include "ui/toolkit/lookandfeel/DrawHelpers.h"

namespace quelmar
{
juce::Image loadPngFromMemory (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    juce::PNGImageFormat png;
    // The false makes the stream read the caller's bytes in place without copying them, so they
    // must stay valid until decoding has finished.
    juce::MemoryInputStream in (data, numBytes, false);

    if (! png.canUnderstand (in))
        return {};

    // The format check has already read from the stream, so decoding has to start again from the
    // first byte.
    in.setPosition (0);
    return png.decodeImage (in);
}

namespace DrawHelpers
{
namespace
{
constexpr juce::uint32 shadowColour = 0xFF171817;

// Path bounds mapped to (left + 0.5, top + 0.5, width - 1, height - 1): a one-pixel line along
// the new bounds lies exactly on the old outermost pixels.
juce::Path insetByHalfPixel (const juce::Path& path)
{
    auto inset = path;
    const auto b = path.getBounds();
    // A path 100 wide at x = 10 becomes 99 wide at x = 10.5, and a one-pixel stroke along it
    // covers 10 to 110. Anything narrower than a pixel collapses to width 0 instead of turning
    // negative.
    const auto w = juce::jmax (0.0f, b.getWidth() - 1.0f);
    const auto h = juce::jmax (0.0f, b.getHeight() - 1.0f);
    // A path without width or height, such as a straight line, keeps a factor of 1, which avoids
    // dividing by zero.
    const auto sx = b.getWidth() > 0.0f ? w / b.getWidth() : 1.0f;
    const auto sy = b.getHeight() > 0.0f ? h / b.getHeight() : 1.0f;

    // The path is moved to the origin before scaling, because scaling in place would also shift
    // its position.
    inset.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                              .scaled (sx, sy)
                              .translated (b.getX() + 0.5f, b.getY() + 0.5f));
    return inset;
}

// The gradient is linear and holds its last colour beyond the end point, so a transparent end
// leaves the rest of the path as it was.
void fillGradient (juce::Graphics& g, const juce::Path& path, juce::Colour from, juce::Point<float> start,
                   juce::Colour to, juce::Point<float> end)
{
    g.setGradientFill (juce::ColourGradient (from, start, to, end, false));
    g.fillPath (path);
}
} // namespace

Configuration::Configuration()
{
    enabled.fillColour = juce::Colour (0x00000000);
    enabled.topShadingColour = juce::Colour (shadowColour).withAlpha ((juce::uint8) 0xCC);
    enabled.sideShadingColour = juce::Colour (shadowColour).withAlpha ((juce::uint8) 0x33);
    enabled.outlineColour = juce::Colour (0xFF666666);
    enabled.highlightedOutlineColour = juce::Colour (0xFFA5A5A5);
    enabled.onOutlineColour = juce::Colour (0xFFF1F1F1);
    enabled.cornerRadius = 4.0f;
    enabled.shadingWidth = 5.0f;
    enabled.outlineThickness = 1.0f;

    // The disabled colours are not set and keep juce::Colour's default, transparent black. With
    // this configuration a disabled box therefore paints nothing visible until a caller supplies
    // colours.
    disabled.cornerRadius = 0.0f;
    disabled.shadingWidth = 0.0f;
    disabled.outlineThickness = 1.0f;
}

ConfigurationStack::ConfigurationStack (const Configuration& configuration)
{
    configurations.push_back (configuration);
}

void ConfigurationStack::pushCopy()
{
    // Appending to a deque keeps references to its elements valid, so back() can be passed
    // directly. A reference taken earlier from getConfiguration still works, but then refers to
    // the entry below the current one.
    configurations.push_back (configurations.back());
}

// The first entry is never removed, which keeps back() valid everywhere else. A result of 1 can
// mean either that the second entry was popped or that nothing was.
size_t ConfigurationStack::pop()
{
    if (configurations.size() > 1)
        configurations.pop_back();

    return configurations.size();
}

Style ConfigurationStack::getStyle (bool enabled) const
{
    return enabled ? getConfiguration().enabled : getConfiguration().disabled;
}

juce::Colour ConfigurationStack::getOutlineColour (bool on, bool highlighted, bool enabled) const
{
    const auto& style = enabled ? getConfiguration().enabled : getConfiguration().disabled;
    return on ? style.onOutlineColour : highlighted ? style.highlightedOutlineColour : style.outlineColour;
}

juce::Path ConfigurationStack::createBoxPath (juce::Rectangle<float> area, int flags, bool enabled) const
{
    const auto radius = getStyle (enabled).cornerRadius;
    const bool left = (flags & connectedLeft) != 0, right = (flags & connectedRight) != 0;
    const bool top = (flags & connectedTop) != 0, bottom = (flags & connectedBottom) != 0;

    juce::Path path;
    // The four booleans run top-left, top-right, bottom-left, bottom-right. With connectedLeft
    // alone, both left corners become square and both right ones stay round.
    path.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), radius, radius,
                              ! left && ! top, ! right && ! top, ! left && ! bottom, ! right && ! bottom);
    return path;
}

void ConfigurationStack::fillWithStyle (juce::Graphics& g, const juce::Path& path, bool enabled) const
{
    g.setColour (getStyle (enabled).fillColour);
    g.fillPath (path);
}

void ConfigurationStack::shadeEdge (juce::Graphics& g, const juce::Path& path, int edge, bool enabled) const
{
    const auto style = getStyle (enabled);
    const auto bounds = path.getBounds();
    const auto clear = juce::Colour (0x00000000);
    const auto depth = style.shadingWidth;

    // Expects Edge values, not ConnectedEdge flags: the two enums differ for the top, and
    // connectedBottom has the same value, 8, as topEdge.
    switch (edge)
    {
        case leftEdge:
            fillGradient (g, path, style.sideShadingColour, { 0.0f, 0.0f }, clear, { bounds.getX() + depth, 0.0f });
            break;
        case rightEdge:
            fillGradient (g, path, style.sideShadingColour, { bounds.getWidth(), 0.0f }, clear,
                          { bounds.getWidth() - depth, 0.0f });
            break;
        case topEdge:
            fillGradient (g, path, style.topShadingColour, { 0.0f, 0.0f }, clear, { 0.0f, bounds.getY() + depth });
            break;
        default:
            break;
    }
}

// Each edge is a separate translucent fill, so the shading adds up in corners where two gradients
// overlap.
void ConfigurationStack::shadeEdges (juce::Graphics& g, const juce::Path& path, bool enabled) const
{
    shadeEdge (g, path, topEdge, enabled);
    shadeEdge (g, path, leftEdge, enabled);
    shadeEdge (g, path, rightEdge, enabled);
}

void ConfigurationStack::strokeOutline (juce::Graphics& g, const juce::Path& path, bool on, bool highlighted,
                                        bool enabled) const
{
    strokePathInset (g, path, getOutlineColour (on, highlighted, enabled), getStyle (enabled).outlineThickness);
}

void ConfigurationStack::drawBox (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted,
                                  bool enabled, int flags) const
{
    const auto path = createBoxPath (area, flags, enabled);
    // The order matters: the shading has to lie over the fill, and the outline comes last so that
    // the gradients do not tint it.
    fillWithStyle (g, path, enabled);

    // The bottom edge is never shaded: light falls from above.
    if ((flags & connectedTop) == 0)
        shadeEdge (g, path, topEdge, enabled);
    if ((flags & connectedLeft) == 0)
        shadeEdge (g, path, leftEdge, enabled);
    if ((flags & connectedRight) == 0)
        shadeEdge (g, path, rightEdge, enabled);

    strokeOutline (g, path, on, highlighted, enabled);
}

void ConfigurationStack::drawBox (juce::Graphics& g, juce::Rectangle<float> area, bool on, bool highlighted,
                                  int flags) const
{
    // The argument count picks the overload: the fifth argument is the flags here but the enabled
    // state in the longer version.
    drawBox (g, area, on, highlighted, true, flags);
}

void drawRoundedBox (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float outlineThickness,
                     const juce::FillType& fill, const juce::FillType& outline, float shadowWidth, juce::Colour shadow)
{
    if (area.isEmpty())
        return;

    juce::Path path;
    path.addRoundedRectangle (area, cornerSize);

    if (! fill.isInvisible())
    {
        g.setFillType (fill);
        g.fillPath (path);
    }

    if (shadowWidth > 0.0f && shadow.getAlpha() > 0)
    {
        const auto bounds = path.getBounds();
        // The sides get half the alpha of the top: a shadow alpha of 128 becomes 64.
        const auto side = shadow.withMultipliedAlpha (0.5f);
        fillGradient (g, path, shadow, { 0.0f, 0.0f }, shadow.withAlpha ((juce::uint8) 0),
                      { 0.0f, bounds.getY() + shadowWidth });
        fillGradient (g, path, side, { 0.0f, 0.0f }, side.withAlpha ((juce::uint8) 0), { bounds.getX() + shadowWidth, 0.0f });
        fillGradient (g, path, side, { bounds.getWidth(), 0.0f }, side.withAlpha ((juce::uint8) 0),
                      { bounds.getWidth() - shadowWidth, 0.0f });
    }

    if (outlineThickness > 0.0f && outline != fill)
        strokePathInset (g, path, outline, outlineThickness);
}

void strokePathInset (juce::Graphics& g, const juce::Path& path, const juce::FillType& fill, float thickness)
{
    g.setFillType (fill);
    // The inset stays half a pixel whatever the thickness. A 1-pixel stroke fills the outermost
    // pixel inside the bounds, while a 3-pixel one reaches 1 pixel outside and 2 inside.
    g.strokePath (insetByHalfPixel (path),
                  juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawPathInnerShadow (juce::Graphics& g, const juce::Path& path, const juce::DropShadow& shadow)
{
    // The shadow of "everything but the path", seen only inside the path.
    constexpr float margin = 10.0f;
    // Restores the caller's clip region on return; without it, later drawing would stay confined
    // to this path.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (path);

    auto outside = path;
    outside.addRectangle (path.getBounds().expanded (margin));
    // With even-odd filling, the path becomes a hole in the larger rectangle. The shadow is then
    // cast by the surrounding frame, and the clip keeps just the part that falls into the hole.
    outside.setUsingNonZeroWinding (false);
    shadow.drawForPath (g, outside);
}

// Works like shadeEdge, but takes colour and depth from the caller and also handles the bottom
// edge. An unknown edge value draws nothing.
void fillEdgeGradient (juce::Graphics& g, const juce::Path& path, int edge, float width, juce::Colour colour)
{
    const auto bounds = path.getBounds();
    const auto clear = colour.withAlpha ((juce::uint8) 0);

    switch (edge)
    {
        case leftEdge:
            fillGradient (g, path, colour, { 0.0f, 0.0f }, clear, { bounds.getX() + width, 0.0f });
            break;
        case rightEdge:
            fillGradient (g, path, colour, { bounds.getWidth(), 0.0f }, clear, { bounds.getWidth() - width, 0.0f });
            break;
        case topEdge:
            fillGradient (g, path, colour, { 0.0f, 0.0f }, clear, { 0.0f, bounds.getY() + width });
            break;
        case bottomEdge:
            fillGradient (g, path, colour, { 0.0f, bounds.getHeight() }, clear, { 0.0f, bounds.getHeight() - width });
            break;
        default:
            break;
    }
}

void fillTriangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float scale, float heightRatio,
                   bool flip)
{
    g.setColour (colour);

    juce::Path triangle;
    // A triangle 1 wide and heightRatio high. With a ratio of 0.5 and a 20 x 20 area it is fitted
    // to 20 x 10, and a scale of 0.5 then gives 10 x 5 about the same centre.
    triangle.addTriangle (0.5f, 0.0f, 0.0f, heightRatio, 1.0f, heightRatio);

    // Mirroring moves the triangle to negative y, which does no harm because the fit below places
    // it by its bounds.
    if (flip)
        triangle.applyTransform (juce::AffineTransform::scale (1.0f, -1.0f));

    // A height ratio of 0 gives empty bounds, for which no fitting scale exists. The context's
    // colour has already been changed by then.
    if (area.isEmpty() || triangle.getBounds().isEmpty())
        return;

    triangle.applyTransform (triangle.getTransformToScaleToFit (area, true, juce::Justification::centred));
    const auto centre = triangle.getBounds().getCentre();
    triangle.applyTransform (juce::AffineTransform::scale (scale, scale, centre.x, centre.y));
    g.fillPath (triangle);
}

void drawImageShrunkToFit (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area)
{
    if (! image.isValid())
        return;

    auto w = image.getWidth(), h = image.getHeight();

    // Both sides are halved together: 100 x 60 in a 30 x 30 area goes to 50 x 30, then 25 x 15. An
    // image that already fits is not enlarged. The second condition ends the loop when the area
    // has a negative size, since 0 would stay larger than it forever.
    while ((w > area.getWidth() || h > area.getHeight()) && (w > 0 || h > 0))
    {
        w /= 2;
        h /= 2;
    }

    // Integer halving can use up the short side of a very long image: 64 x 1 for a width of 16
    // ends at 16 x 0 and is not drawn.
    if (w <= 0 || h <= 0)
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageWithin (image, area.getX() + (area.getWidth() - w) / 2, area.getY() + (area.getHeight() - h) / 2, w, h,
                       juce::RectanglePlacement::centred, true);
}

void drawTintedImageWithin (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                            juce::RectanglePlacement placement)
{
    // The last argument uses the image's alpha as a mask for the context's current colour, so the
    // caller has to set that colour first.
    g.drawImageWithin (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), placement, true);
}

juce::Path createLineTextPath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                               int flags)
{
    juce::GlyphArrangement glyphs;
    // The huge width keeps the line from being cut off; fitting is done later by scaling the
    // outlines.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);

    juce::Path path;
    glyphs.createPath (path);

    // These are the bounds of the glyph shapes, not of the font's line height, so vertical
    // placement depends on the letters used. Text without visible shapes, such as spaces, is
    // returned unplaced.
    auto bounds = path.getBounds();

    if (bounds.isEmpty())
        return path;

    // The side that overflows more decides: text of 200 x 20 in a 100 x 40 area gives 2 and 0.5,
    // so it shrinks by 2 to 100 x 10. An area side of 0 is left out, which avoids a division by
    // zero.
    const auto ratio = juce::jmax (area.getWidth() > 0.0f ? bounds.getWidth() / area.getWidth() : 0.0f,
                                   area.getHeight() > 0.0f ? bounds.getHeight() / area.getHeight() : 0.0f);

    if (ratio > 1.0f)
    {
        path.applyTransform (juce::AffineTransform::scale (1.0f / ratio));
        // Scaling about the origin also moves the path, so its bounds are read again before it is
        // positioned.
        bounds = path.getBounds();
    }

    float x = area.getX() + (area.getWidth() - bounds.getWidth()) * 0.5f;
    float y = area.getY() + (area.getHeight() - bounds.getHeight()) * 0.5f;

    // Without a flag, the centred position computed above stands. If both left and right are set,
    // left wins, and top likewise wins over bottom.
    if ((flags & juce::Justification::left) != 0)
        x = area.getX();
    else if ((flags & juce::Justification::right) != 0)
        x = area.getRight() - bounds.getWidth();

    if ((flags & juce::Justification::top) != 0)
        y = area.getY();
    else if ((flags & juce::Justification::bottom) != 0)
        y = area.getBottom() - bounds.getHeight();

    // Glyph outlines do not start at 0,0, so their own offset is subtracted to land exactly on x
    // and y.
    path.applyTransform (juce::AffineTransform::translation (x - bounds.getX(), y - bounds.getY()));
    return path;
}

juce::Path createRoundedRectanglePath (juce::Rectangle<float> area, float topLeft, float topRight, float bottomRight,
                                       float bottomLeft)
{
    const juce::Point<float> corners[] = { area.getTopLeft(), area.getTopRight(), area.getBottomRight(),
                                           area.getBottomLeft() };
    const float radii[] = { topLeft, topRight, bottomRight, bottomLeft };
    // The direction from each corner towards the inside of the rectangle.
    const juce::Point<float> inwards[] = { { 1.0f, 1.0f }, { -1.0f, 1.0f }, { -1.0f, -1.0f }, { 1.0f, -1.0f } };
    constexpr auto quarter = juce::MathConstants<float>::halfPi;

    juce::Path path;

    for (int i = 0; i < 4; ++i)
    {
        const bool first = i == 0;
        const auto r = radii[i];

        if (r > 0.0f)
        {
            // The arc's centre lies one radius inside on both axes: for a 100 x 50 area at the
            // origin, a bottom-right radius of 10 puts it at 90, 40. Radii are not limited here,
            // so two on one side should not add up to more than its length.
            const auto centre = corners[i] + inwards[i] * r;
            // JUCE measures arc angles clockwise from the top, so this sweep runs from the left
            // point to the top point, which suits the top-left corner. Each further corner turns
            // it by another quarter. Only the first arc starts a sub-path; the later ones are
            // joined to it by straight edges.
            path.addCentredArc (centre.x, centre.y, r, r, (float) i * quarter, 3.0f * quarter,
                                juce::MathConstants<float>::twoPi, first);
        }
        else if (first)
        {
            path.startNewSubPath (corners[i]);
        }
        else
        {
            path.lineTo (corners[i]);
        }
    }

    // Draws the left edge, from the bottom-left corner back to the start.
    path.closeSubPath();
    return path;
}
} // namespace DrawHelpers
} // namespace quelmar
