/*
 * Checks the toolkit's drawing helpers and drawable utilities by painting into small images and
 * reading single pixels or the covered area. The paint helper supplies a transparent image, the
 * code under test draws on it, and pixelIs or coveredBounds judges the outcome. Box tests share
 * markedConfiguration, whose strong colours reveal which part of the drawing code touched a pixel.
 * Drawable tests parse one small SVG and use findById to reach its elements after recolouring or
 * copying. Path, configuration and colour lookup tests compare returned values without painting.
 */
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/lookandfeel/DrawHelpers.h"
#include "ui/toolkit/lookandfeel/DrawableUtilities.h"

#include <gtest/gtest.h>

namespace DH = quelmar::DrawHelpers;
using velorin::test::pixelIs;

namespace
{
constexpr juce::uint32 black = 0xFF000000, green = 0xFF00FF00, transparent = 0x00000000;

// Shading colours that show which edge was shaded: red from the top, blue from the sides.
DH::Configuration markedConfiguration()
{
    // The fill is black, so red or blue in an inner pixel can come only from the shading.
    DH::Style style;
    style.fillColour = juce::Colour (black);
    style.topShadingColour = juce::Colour (0xFFFF0000);
    style.sideShadingColour = juce::Colour (0xFF0000FF);
    // The three outline colours differ by a single step of blue, so only an exact comparison tells
    // the states apart.
    style.outlineColour = juce::Colour (green);
    style.highlightedOutlineColour = juce::Colour (0xFF00FF01);
    style.onOutlineColour = juce::Colour (0xFF00FF02);
    style.cornerRadius = 6.0f;
    style.shadingWidth = 5.0f;
    style.outlineThickness = 1.0f;

    // Copied once all fields are set, so the disabled style shares fill, shading and sizes. Its
    // three outline colours are equal, which makes the on and highlighted states indistinguishable
    // when disabled.
    auto disabled = style;
    disabled.outlineColour = disabled.highlightedOutlineColour = disabled.onOutlineColour = juce::Colour (0xFF123456);
    return { style, disabled };
}

// Runs the painter on a fresh image. The last constructor argument clears it, so pixels the
// painter leaves alone have alpha 0.
juce::Image paint (int w, int h, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

// The smallest rectangle holding every pixel more than half covered.
juce::Rectangle<int> coveredBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    bool any = false;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                // Adding pixels as 1 x 1 rectangles makes the right and bottom edges exclusive:
                // pixels from 3 to 16 give a width of 14. If no pixel qualifies, the result is the
                // empty rectangle.
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }

    return bounds;
}
} // namespace

TEST (DrawHelpersConfiguration, DefaultsAndAStackThatNeverEmpties)
{
    const DH::Configuration defaults;
    EXPECT_EQ (defaults.enabled.outlineColour, juce::Colour (0xFF666666));
    EXPECT_EQ (defaults.enabled.highlightedOutlineColour, juce::Colour (0xFFA5A5A5));
    EXPECT_EQ (defaults.enabled.onOutlineColour, juce::Colour (0xFFF1F1F1));
    EXPECT_EQ (defaults.enabled.topShadingColour, juce::Colour (0xCC171817));
    EXPECT_EQ (defaults.enabled.sideShadingColour, juce::Colour (0x33171817));
    EXPECT_FLOAT_EQ (defaults.enabled.cornerRadius, 4.0f);
    EXPECT_FLOAT_EQ (defaults.enabled.shadingWidth, 5.0f);
    // The disabled default is all zero here: a transparent outline and square corners.
    EXPECT_EQ (defaults.disabled.outlineColour, juce::Colour (0x00000000));
    EXPECT_FLOAT_EQ (defaults.disabled.cornerRadius, 0.0f);
    // Six colours and three floats of 4 bytes each make 36 bytes, and a configuration is two such
    // styles. A new field in the style makes both checks fail.
    EXPECT_EQ (sizeof (DH::Style), 36u);
    EXPECT_EQ (sizeof (DH::Configuration), 72u);

    DH::ConfigurationStack stack;
    // The result of pop is the number of entries left. The last entry stays, so there is always a
    // style to read, however often pop is called.
    EXPECT_EQ (stack.pop(), 1u);
    EXPECT_EQ (stack.pop(), 1u);

    {
        // The scope pushes an entry that can be edited freely. Leaving the scope removes it, and
        // the radius is back to 4 from 9.
        DH::ScopedConfiguration scoped (stack);
        scoped.get().enabled.cornerRadius = 9.0f;
        EXPECT_EQ (stack.size(), 2u);
        EXPECT_FLOAT_EQ (stack.getStyle (true).cornerRadius, 9.0f);
    }

    EXPECT_EQ (stack.size(), 1u);
    EXPECT_FLOAT_EQ (stack.getStyle (true).cornerRadius, 4.0f);

    // The outline colour by state: on wins over highlighted; the enabled flag picks the style.
    EXPECT_EQ (stack.getOutlineColour (true, true, true), juce::Colour (0xFFF1F1F1));
    // The arguments are on, highlighted and enabled, in that order. Here on is false, so the
    // highlight decides.
    EXPECT_EQ (stack.getOutlineColour (false, true, true), juce::Colour (0xFFA5A5A5));
    EXPECT_EQ (stack.getOutlineColour (false, false, true), juce::Colour (0xFF666666));
    // With enabled false the colour comes from the disabled style, whose outlines are transparent
    // by default.
    EXPECT_EQ (stack.getOutlineColour (true, false, false), juce::Colour (0x00000000));
}

TEST (DrawHelpersBox, CornersAndShadingFollowTheConnectedEdges)
{
    // Pairs a set of connected edges with what must remain visible. Connecting one edge squares
    // both of its corners, so left plus right, or top plus bottom, leaves no corner round.
    struct Case
    {
        int flags;
        bool roundTop, roundBottom, topShading, sideShading;
    };

    // Top shading goes away only with a connected top, and side shading goes away when left and
    // right are connected. A connected bottom affects the corners alone.
    const Case cases[] = {
        { 0, true, true, true, true },
        { DH::connectedLeft | DH::connectedRight, false, false, true, false },
        { DH::connectedTop | DH::connectedBottom, false, false, false, true },
        { DH::connectedTop, false, true, false, true },
        { DH::connectedBottom, true, false, true, true },
    };

    const DH::ConfigurationStack stack (markedConfiguration());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        // Neither on nor highlighted, but enabled, so the outline has the plain green that the
        // checks below look for.
        const auto image = paint (40, 30, [&] (juce::Graphics& g) { stack.drawBox (g, { 0.0f, 0.0f, 40.0f, 30.0f }, false, false, true, c.flags); });

        // Rounding leaves the corner pixel empty; the stroke may miss a channel by a few steps.
        EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colour (c.roundTop ? transparent : green), 3));
        // With a 6 px radius the arc passes clear of the corner pixel. A square corner has the
        // outline there instead, hence transparent or green.
        EXPECT_TRUE (pixelIs (image, 39, 0, juce::Colour (c.roundTop ? transparent : green), 3));
        EXPECT_TRUE (pixelIs (image, 0, 29, juce::Colour (c.roundBottom ? transparent : green), 3));
        EXPECT_TRUE (pixelIs (image, 39, 29, juce::Colour (c.roundBottom ? transparent : green), 3));

        // The outline is a whole pixel wide on every edge, connected or not.
        EXPECT_TRUE (pixelIs (image, 20, 0, juce::Colour (green)));
        EXPECT_TRUE (pixelIs (image, 20, 29, juce::Colour (green)));
        EXPECT_TRUE (pixelIs (image, 0, 15, juce::Colour (green)));

        // Row 2 is inside the 1 px outline but within the 5 px shading width, and column 20 is far
        // from both sides, so red here can come only from the top shading.
        EXPECT_EQ (image.getPixelAt (20, 2).getRed() > 0, c.topShading);
        EXPECT_EQ (image.getPixelAt (2, 15).getBlue() > 0, c.sideShading);
        // Column 37 mirrors column 2 in a 40 px wide box, so both sides must be shaded alike.
        EXPECT_EQ (image.getPixelAt (37, 15).getBlue() > 0, c.sideShading);
        EXPECT_TRUE (pixelIs (image, 20, 27, juce::Colour (black))) << "the bottom is never shaded";
    }
}

TEST (DrawHelpersBox, OutlineColourFollowsTheState)
{
    struct Case
    {
        bool on, highlighted, enabled;
        juce::uint32 outline;
    };

    // On wins over highlighted, and works without it too. The last case expects the disabled
    // colour although the highlight is set.
    const Case cases[] = {
        { false, false, true, green },     { false, true, true, 0xFF00FF01 }, { true, true, true, 0xFF00FF02 },
        { true, false, true, 0xFF00FF02 }, { false, true, false, 0xFF123456 },
    };

    const DH::ConfigurationStack stack (markedConfiguration());

    for (const auto& c : cases)
    {
        const auto image = paint (40, 30, [&] (juce::Graphics& g) { stack.drawBox (g, { 0.0f, 0.0f, 40.0f, 30.0f }, c.on, c.highlighted, c.enabled, 0); });
        EXPECT_TRUE (pixelIs (image, 20, 0, juce::Colour (c.outline)));
    }
}

// Covers the two conditions under which a part of the box is skipped: a shadow without width or
// alpha, and an outline in the colour of the fill.
TEST (DrawHelpersRoundedBox, ShadowOnlyWhenWideAndVisibleOutlineOnlyWhenUnlikeTheFill)
{
    const juce::Colour fill (0xFF202020), outline (0xFFFFFFFF), red (0xFFFF0000);

    struct Case
    {
        float shadowWidth;
        juce::Colour shadow, outline;
        bool shadowSeen, outlineSeen;
    };

    const Case cases[] = {
        { 0.0f, red, outline, false, true },
        { 5.0f, red.withAlpha ((juce::uint8) 0), outline, false, true },
        { 5.0f, red, outline, true, true },
        { 5.0f, red, fill, true, false },
    };

    for (const auto& c : cases)
    {
        const auto image = paint (30, 20, [&] (juce::Graphics& g) {
            DH::drawRoundedBox (g, { 0.0f, 0.0f, 30.0f, 20.0f }, 0.0f, 1.0f, fill, c.outline, c.shadowWidth, c.shadow);
        });

        // The fill has a red value of 0x20, so more than that can come only from the shadow. The
        // top must exceed 0x40, while the weaker sides need only pass 0x20.
        EXPECT_EQ (image.getPixelAt (15, 2).getRed() > 0x40, c.shadowSeen);
        EXPECT_EQ (image.getPixelAt (2, 10).getRed() > 0x20, c.shadowSeen) << "half as strong on the sides";
        EXPECT_TRUE (pixelIs (image, 15, 18, fill)) << "no shadow along the bottom";
        // Row 19 is the last one and holds the 1 px outline. In the final case outline and fill
        // are the same colour, so the row looks like the inside.
        EXPECT_TRUE (pixelIs (image, 15, 19, c.outlineSeen ? outline : fill));
    }

    // An empty area must draw nothing at all, even with a shadow width and an outline given.
    const auto nothing = paint (10, 10, [&] (juce::Graphics& g) { DH::drawRoundedBox (g, {}, 2.0f, 1.0f, fill, outline, 3.0f, red); });
    EXPECT_TRUE (coveredBounds (nothing).isEmpty());
}

TEST (DrawHelpersShapes, TriangleIsFittedCentredAndScaled)
{
    // 0.707 high in a 20 x 20 area: fitted 20 x 14.14 around (10, 10); scaled by 0.4: 8 x 5.66.
    const auto up = paint (20, 20, [] (juce::Graphics& g) { DH::fillTriangle (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::white, 0.4f, 0.707f, false); });
    // The last argument flips the triangle; fitting and scaling are the same as for the upright
    // one.
    const auto down = paint (20, 20, [] (juce::Graphics& g) { DH::fillTriangle (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::white, 0.4f, 0.707f, true); });

    for (const auto* image : { &up, &down })
    {
        const auto covered = coveredBounds (*image);
        // Centred on 10, a width of 8 runs from 6 to 14, and a height of 5.66 from about 7.2 to
        // 12.8. One pixel of slack allows for partly covered edge pixels.
        EXPECT_NEAR (covered.getX(), 6, 1);
        EXPECT_NEAR (covered.getRight(), 14, 1);
        EXPECT_NEAR (covered.getY(), 7, 1);
        EXPECT_NEAR (covered.getBottom(), 13, 1);
    }

    // Apex up: narrow at the top row, wide near the bottom; flipped the other way round.
    EXPECT_EQ (up.getPixelAt (8, 8).getAlpha(), 0);
    // Column 8 is left of the centre at 10. Near the apex the triangle is too narrow to reach it,
    // near the base it covers it.
    EXPECT_GT (up.getPixelAt (8, 12).getAlpha(), 200);
    EXPECT_GT (down.getPixelAt (8, 8).getAlpha(), 200);
    EXPECT_EQ (down.getPixelAt (8, 12).getAlpha(), 0);
}

TEST (DrawHelpersImages, ShrunkToFitHalvesUntilTheImageFitsAndTints)
{
    juce::Image icon (juce::Image::ARGB, 28, 28, true);
    // A solid white icon, so a red result shows that the current colour of the graphics context
    // was applied.
    icon.clear (icon.getBounds(), juce::Colours::white);

    struct Case
    {
        // Holds the target area and the rectangle the icon should cover, both in image
        // coordinates.
        juce::Rectangle<int> area, drawn;
    };

    // The size is halved only as long as it does not fit and is never enlarged. An area of 20
    // takes 28 down to 14 with a margin of 3; an area of 40 keeps 28 with a margin of 6. For 8 x
    // 30 it goes 28, 14, 7, and the offsets 0.5 and 11.5 are cut to 0 and 11.
    const Case cases[] = {
        { { 0, 0, 20, 20 }, { 3, 3, 14, 14 } },
        { { 0, 0, 40, 40 }, { 6, 6, 28, 28 } },
        { { 0, 0, 28, 28 }, { 0, 0, 28, 28 } },
        { { 10, 0, 8, 30 }, { 10, 11, 7, 7 } },
    };

    for (const auto& c : cases)
    {
        const auto image = paint (50, 50, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::red);
            DH::drawImageShrunkToFit (g, icon, c.area);
        });
        EXPECT_EQ (coveredBounds (image), c.drawn);
        EXPECT_TRUE (pixelIs (image, c.drawn.getCentreX(), c.drawn.getCentreY(), juce::Colours::red));
    }
}

TEST (DrawHelpersPaths, LineTextPathShrinksToTheAreaAndFollowsTheJustification)
{
    const juce::Font font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    const juce::Rectangle<float> area (10.0f, 0.0f, 30.0f, 40.0f);

    const auto centred = DH::createLineTextPath ("A fairly long line", font, area, juce::Justification::centred).getBounds();
    // The line is wider than the area at 20 px, so the path is shrunk to the full 30 px and starts
    // at the left edge, 10.
    EXPECT_NEAR (centred.getWidth(), 30.0f, 0.01f);
    EXPECT_NEAR (centred.getX(), 10.0f, 0.01f);
    // Being shrunk, the path is lower than the area, so the vertical justification still matters:
    // centred puts its middle at 40 / 2 = 20.
    EXPECT_NEAR (centred.getCentreY(), 20.0f, 0.01f);

    const auto top = DH::createLineTextPath ("A fairly long line", font, area, juce::Justification::topLeft).getBounds();
    EXPECT_NEAR (top.getY(), 0.0f, 0.01f);

    const auto small = DH::createLineTextPath ("i", font, area, juce::Justification::bottomRight).getBounds();
    // The area ends at 10 + 30 = 40 on the right and at 40 at the bottom, and the glyph's outline
    // touches both.
    EXPECT_NEAR (small.getRight(), 40.0f, 0.01f);
    EXPECT_NEAR (small.getBottom(), 40.0f, 0.01f);
    EXPECT_LT (small.getWidth(), 10.0f) << "a path that fits keeps its size";

    // Empty text yields an empty path, so there are no bounds to scale or place.
    EXPECT_TRUE (DH::createLineTextPath ({}, font, area, 0).isEmpty());
}

TEST (DrawHelpersPaths, RoundedRectangleHasItsOwnRadiusPerCorner)
{
    // The radii go clockwise from the top left: 10, 0, 5, 0.
    const auto path = DH::createRoundedRectanglePath ({ 0.0f, 0.0f, 40.0f, 40.0f }, 10.0f, 0.0f, 5.0f, 0.0f);
    EXPECT_NEAR (path.getBounds().getRight(), 40.0f, 0.001f);
    EXPECT_NEAR (path.getBounds().getBottom(), 40.0f, 0.001f);
    // The arc's centre is 10, 10. The point 1, 1 is about 12.7 away, beyond the radius of 10,
    // while 3, 3 further down is about 9.9 away and just inside.
    EXPECT_FALSE (path.contains (1.0f, 1.0f)) << "rounded top-left";
    EXPECT_TRUE (path.contains (39.5f, 0.5f)) << "sharp top-right";
    // The centre of this arc is 35, 35, and the point is about 6.4 away, more than the radius of
    // 5.
    EXPECT_FALSE (path.contains (39.5f, 39.5f)) << "rounded bottom-right";
    EXPECT_TRUE (path.contains (0.5f, 39.5f)) << "sharp bottom-left";
    EXPECT_TRUE (path.contains (3.0f, 3.0f)) << "inside the top-left arc";
}

TEST (DrawHelpersImages, PngFromMemoryDecodesAndRefusesOtherBytes)
{
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    juce::MemoryOutputStream out;
    // The test encodes its own PNG in memory, so it needs no image file on disk.
    juce::PNGImageFormat().writeImageToStream (image, out);

    const auto decoded = quelmar::loadPngFromMemory (out.getData(), out.getDataSize());
    EXPECT_EQ (decoded.getBounds(), juce::Rectangle<int> (0, 0, 3, 2));

    // Starts with a GIF signature. Foreign bytes, like a null pointer with size 0, give an invalid
    // image.
    const char notPng[] = "GIF89a........";
    EXPECT_FALSE (quelmar::loadPngFromMemory (notPng, sizeof (notPng)).isValid());
    EXPECT_FALSE (quelmar::loadPngFromMemory (nullptr, 0).isValid());
}

namespace
{
// One shape without fill (outline only), one with a gradient fill, one text.
constexpr const char* iconSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 20" width="40" height="20">
  <defs><linearGradient id="g"><stop offset="0" stop-color="#ff0000" stop-opacity="0"/><stop offset="1" stop-color="#00ff00"/></linearGradient></defs>
  <rect id="outlined" x="1" y="1" width="18" height="18" fill="none" stroke="#0000ff" stroke-width="2"/>
  <rect id="graded" x="21" y="1" width="18" height="18" fill="url(#g)"/>
  <text id="label" x="2" y="15" font-size="10" fill="#ffffff">ab</text>
</svg>)svg";

// The first drawable of the type at or below the one with the id (an SVG text is a composite
// holding the text drawables).
template <typename T>
T* findById (juce::Drawable& root, const juce::String& id, bool inside = false)
{
    // Once the id has matched, the flag stays set for the whole subtree, so a text drawable
    // without an id is found below its composite.
    inside = inside || root.getComponentID() == id;

    if (inside)
        if (auto* found = dynamic_cast<T*> (&root))
            return found;

    // Children are plain components, so those that are not drawables are skipped. The search goes
    // depth first and returns the first match, or null if there is none.
    for (auto* child : root.getChildren())
        if (auto* d = dynamic_cast<juce::Drawable*> (child))
            if (auto* found = findById<T> (*d, id, inside))
                return found;

    return nullptr;
}
} // namespace

TEST (DrawableUtilities, RecolouringKeepsInvisibleFillsAndGivesTextTheFillColour)
{
    const juce::Colour fill (0xFF112233), stroke (0xFF445566);
    auto drawable = quelmar::createDrawableFromSvg (iconSvg);
    ASSERT_NE (drawable, nullptr);
    // Fill and stroke get different colours, so a mix-up of the two would show in the checks
    // below.
    quelmar::setDrawableColours (*drawable, fill, stroke);

    auto* outlined = findById<juce::DrawableShape> (*drawable, "outlined");
    auto* graded = findById<juce::DrawableShape> (*drawable, "graded");
    auto* label = findById<juce::DrawableText> (*drawable, "label");
    ASSERT_TRUE (outlined != nullptr && graded != nullptr && label != nullptr);

    EXPECT_TRUE (outlined->getFill().colour.isTransparent()) << "a fill of none stays unfilled";
    EXPECT_EQ (outlined->getStrokeFill().colour, stroke);
    // The first stop is fully transparent and the second opaque. One visible stop is enough for
    // the gradient to be replaced by the fill colour.
    EXPECT_TRUE (graded->getFill().isColour()) << "a gradient with a visible stop becomes plain";
    EXPECT_EQ (graded->getFill().colour, fill);
    EXPECT_EQ (label->getColour(), fill) << "text takes the fill colour, never the stroke colour";

    // With a single colour, stroke and visible fills share it, and a fill of none still stays
    // empty.
    auto tinted = quelmar::createDrawableFromSvg (iconSvg, juce::Colour (0xFF777777));
    EXPECT_EQ (findById<juce::DrawableShape> (*tinted, "outlined")->getStrokeFill().colour, juce::Colour (0xFF777777));
    EXPECT_TRUE (findById<juce::DrawableShape> (*tinted, "outlined")->getFill().colour.isTransparent());

    // Text that does not parse gives null, even when a colour to apply was passed along.
    EXPECT_EQ (quelmar::createDrawableFromSvg ("not <xml", juce::Colours::red), nullptr);
}

TEST (DrawableUtilities, ClonedDrawableCopiesAreIndependent)
{
    quelmar::ClonedDrawable source (quelmar::createDrawableFromSvg (iconSvg));
    auto copy = quelmar::copyClonedDrawable (source);
    ASSERT_FALSE (copy.isEmpty());
    EXPECT_NE (copy.get(), source.get());

    // Only the copy is recoloured; the source must keep the blue stroke written in the SVG.
    quelmar::setDrawableColours (copy, juce::Colour (0xFF010203));
    EXPECT_EQ (findById<juce::DrawableShape> (*source.get(), "outlined")->getStrokeFill().colour, juce::Colour (0xFF0000FF));

    quelmar::ClonedDrawable empty;
    // Assigning an empty source empties the target instead of leaving the old drawable in place.
    quelmar::assignClonedDrawable (copy, empty);
    EXPECT_TRUE (copy.isEmpty());
    quelmar::setDrawableColours (copy, juce::Colours::red); // nothing to recolour, no crash

    // A reference to source, so the assignment below gets the same object on both sides. The
    // pointer must stay the same, which rules out replacing the drawable by a fresh clone.
    auto& self = source;
    auto* before = source.get();
    quelmar::assignClonedDrawable (source, self);
    EXPECT_EQ (source.get(), before) << "self-assignment changes nothing";
}

TEST (DrawableUtilities, DrawingIntoAnEmptyAreaKeepsTheLastFit)
{
    quelmar::ClonedDrawable icon (quelmar::createDrawableFromSvg (iconSvg));
    juce::Image image (juce::Image::ARGB, 80, 40, true);
    juce::Graphics g (image);

    quelmar::drawDrawableWithin (icon, g, { 0.0f, 0.0f, 80.0f, 40.0f }, juce::RectanglePlacement::centred);
    // The 40 x 20 drawing is doubled to fill 80 x 40. The fit stays on the drawable as its
    // transform, and it must not be the identity, or the comparison after the second call would
    // prove little.
    const auto fitted = icon->getTransform();
    EXPECT_FALSE (fitted.isIdentity());

    // A width and height of zero allow no fit, so the transform of the previous call has to
    // remain.
    quelmar::drawDrawableWithin (icon, g, { 5.0f, 5.0f, 0.0f, 0.0f }, juce::RectanglePlacement::centred);
    EXPECT_TRUE (icon->getTransform() == fitted);
}

TEST (DrawableUtilities, FindColourWithFallbacksWalksComponentThenLookAndFeel)
{
    juce::LookAndFeel_V4 look;
    // One colour is known only to the look-and-feel and another only to the component, so the
    // result tells where it was found. The id 0x7000001 is set in neither.
    look.setColour (0x7000002, juce::Colour (0xFF000002));

    auto component = std::make_unique<juce::Component>();
    component->setLookAndFeel (&look);
    component->setColour (0x7000003, juce::Colour (0xFF000003));
    juce::WeakReference<juce::Component> ref (component.get());

    EXPECT_EQ (quelmar::findColourWithFallbacks (ref, { 0x7000001, 0x7000003, 0x7000002 }, juce::Colours::red), juce::Colour (0xFF000003));
    // The order of the ids counts before the place: 0x7000002 comes first and wins from the
    // look-and-feel, although the component itself has a colour for 0x7000003.
    EXPECT_EQ (quelmar::findColourWithFallbacks (ref, { 0x7000001, 0x7000002, 0x7000003 }, juce::Colours::red), juce::Colour (0xFF000002));
    // No id in the list is known, so the default passed by the caller is returned.
    EXPECT_EQ (quelmar::findColourWithFallbacks (ref, { 0x7000001 }, juce::Colours::red), juce::Colours::red);

    component->setLookAndFeel (nullptr);
    // Deleting the component makes the weak reference null. The id looked up next was set only on
    // the local look-and-feel, so the default one does not know it and red is returned.
    component.reset();
    EXPECT_EQ (quelmar::findColourWithFallbacks (ref, { 0x7000002 }, juce::Colours::red), juce::Colours::red)
        << "a component that is gone asks the default look-and-feel";
}
