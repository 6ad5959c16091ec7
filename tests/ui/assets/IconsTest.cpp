/*
 * Checks the icon paths, bitmaps, buttons and waveform ring by their geometry: bounds, sub-path
 * counts, single points inside or outside, and single pixels. The helpers at the top take a path
 * apart, and listParameter() with SyntheticOverview feed the waveform tests data whose every entry
 * can be recognised in the drawing. The expected numbers follow from the proportions of each
 * shape, so a change to a shape means working them out again.
 */
#include "params/ParameterTypes.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace
{
using Rect = juce::Rectangle<float>;

void expectRect (const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1e-4);
    EXPECT_NEAR (actual.getY(), expected.getY(), 1e-4);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-4);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-4);
}

int countSubPaths (const juce::Path& path)
{
    int count = 0;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            ++count;

    return count;
}

// Returns only sub-path starts and line ends; curves and closing elements are skipped. The size is
// thus the corner count of a polygon, but not of a curved shape.
std::vector<juce::Point<float>> points (const juce::Path& path)
{
    std::vector<juce::Point<float>> result;

    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            result.emplace_back (it.x1, it.y1);

    return result;
}

} // namespace

TEST (VelorinIcons, GeometricIcons)
{
    const auto pause = createPauseIconPath ({ 0, 0, 50, 50 });
    ASSERT_EQ (countSubPaths (pause), 2);
    juce::Path::Iterator it (pause);
    std::vector<Rect> bars;
    juce::Path bar;

    for (; it.next();)
    {
        // A new sub-path ends the bar before it. The last bar has no successor, so it is added
        // after the loop.
        if (it.elementType == juce::Path::Iterator::startNewSubPath && ! bar.isEmpty())
            bars.push_back (bar.getBounds()), bar.clear();

        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            bar.startNewSubPath (it.x1, it.y1);
        else if (it.elementType == juce::Path::Iterator::lineTo)
            bar.lineTo (it.x1, it.y1);
    }

    bars.push_back (bar.getBounds());
    // In a width of 50 each bar is 0.33 * 50 = 16.5 wide, and the second starts at 2/3 * 50 =
    // 33.33. It therefore ends at 49.83, just short of the right edge.
    expectRect (bars[0], { 0.0f, 0.0f, 16.5f, 50.0f });
    expectRect (bars[1], { 33.333336f, 0.0f, 16.5f, 50.0f });

    const auto undo = createUndoRedoIconPath (true);
    const auto redo = createUndoRedoIconPath (false);
    expectRect (undo.getBounds(), { 0.0f, 0.0f, 21.39f, 16.99f });
    expectRect (redo.getBounds(), { 0.0f, 0.0f, 21.39f, 16.99f });
    // Redo is undo mirrored inside the same bounds: the fourth point lies at x = 0 in one and at
    // 21.39 - 0 = 21.39 in the other.
    EXPECT_EQ (points (undo)[3], juce::Point<float> (0.0f, 8.99f));
    EXPECT_NEAR (points (redo)[3].x, 21.39f, 1e-5);

    const auto joined = createLinkIconPath (false);
    const auto broken = createLinkIconPath (true);
    EXPECT_EQ (countSubPaths (joined), 1);
    EXPECT_EQ (points (joined).size(), 4u);
    EXPECT_EQ (countSubPaths (broken), 2);

    // The two halves of the broken link leave the middle quarter of the unit width empty, from
    // 0.375 to 0.625.
    for (auto p : points (broken))
        EXPECT_TRUE (p.x <= 0.375f || p.x >= 0.625f) << p.x;

    const auto square = createRoundedSquarePath();
    expectRect (square.getBounds(), { 0.0f, 0.0f, 50.0f, 50.0f });
    // The corner is rounded off, so a point one unit in from both edges is still outside.
    EXPECT_FALSE (square.contains (1.0f, 1.0f));
    EXPECT_TRUE (square.contains (25.0f, 25.0f));

    EXPECT_TRUE (createPolygonPath ({}).isEmpty());
    const auto triangle = createPolygonPath (juce::Array<juce::Point<float>> { juce::Point<float> (0, 0), juce::Point<float> (10, 0), juce::Point<float> (0, 10) });
    EXPECT_TRUE (triangle.contains (2.0f, 2.0f));
    EXPECT_EQ (points (triangle).size(), 3u);
    EXPECT_TRUE (createPlayIconPath ({ 0, 0, 10, 10 }).contains (2.0f, 5.0f));

    const auto sync = createSyncIconPath (true);
    // The intersection equals the bounds only if the whole path lies inside the larger box.
    expectRect (sync.getBounds().getIntersection ({ -1, -1, 200, 200 }), sync.getBounds());
    EXPECT_NEAR (sync.getBounds().getWidth(), 121.0f, 0.01f); // the outer cell edges are one unit thick
    EXPECT_NE (sync.toString(), createSyncIconPath (false).toString());

    // Each cell holds its label: the middle of every glyph group lies in its own 40-unit cell.
    for (int cell = 0; cell < 3; ++cell)
    {
        // Inset by 5 units on each side, so that the cell's edges cannot pass for its label. Cell
        // 1 is searched from x = 45 to 75 and y = 5 to 55.
        const Rect inner (cell * 40.0f + 5.0f, 5.0f, 30.0f, 50.0f);
        bool inked = false;

        for (float x = inner.getX(); x < inner.getRight() && ! inked; x += 0.5f)
            for (float y = inner.getY(); y < inner.getBottom() && ! inked; y += 0.5f)
                inked = sync.contains (x, y);

        EXPECT_TRUE (inked) << cell;
    }
}

TEST (VelorinIcons, StoredIcons)
{
    const std::tuple<const char*, juce::Path, int> icons[] = {
        { "logo", createLogoPath(), 11 },
        { "pool", createPoolIconPath(), 3 },
        { "main menu", createMainMenuIconPath(), 5 },
        { "settings", createSettingsIconPath(), 2 },
    };

    for (const auto& [name, path, subPaths] : icons)
    {
        EXPECT_EQ (countSubPaths (path), subPaths) << name;
        // Under the non-zero rule a hole exists only where the inner outline runs against the
        // outer one. The points tested further down would fail if a stored outline changed its
        // direction.
        EXPECT_TRUE (path.isUsingNonZeroWinding()) << name;
        EXPECT_FALSE (path.getBounds().isEmpty()) << name;
    }

    EXPECT_EQ (createLogoPath().getBounds().getTopLeft(), juce::Point<float> (0.0f, 0.0f));

    // Holes stay holes: the cog's centre, the O's inside and the space between two menu bars.
    EXPECT_FALSE (createSettingsIconPath().contains (12.0f, 12.0f));
    EXPECT_TRUE (createSettingsIconPath().contains (12.0f, 6.0f));
    EXPECT_FALSE (createMainMenuIconPath().contains (12.0f, 10.0f));
    EXPECT_TRUE (createMainMenuIconPath().contains (12.0f, 7.5f));
    EXPECT_FALSE (createLogoPath().contains (61.0f, 10.0f));
    EXPECT_TRUE (createLogoPath().contains (56.0f, 10.0f));
}

TEST (VelorinIcons, ViewModeBitmaps)
{
    const auto keyboard = createKeyboardViewIcon();
    const auto pads = createPadViewIcon();
    ASSERT_EQ (keyboard.getBounds(), juce::Rectangle<int> (0, 0, 284, 144));
    ASSERT_EQ (pads.getBounds(), juce::Rectangle<int> (0, 0, 128, 32));

    // Each picture is probed at filled and at clear points. In the keyboard, column 50 is clear at
    // y = 10 but filled at y = 100, so a flipped picture fails. The pads are hit at x = 16, 64 and
    // 112, with the clear point 40 halfway between the first two.
    const std::tuple<const juce::Image*, int, int, juce::uint32> probes[] = {
        { &keyboard, 10, 10, 0xffbfbbb0 }, { &keyboard, 50, 100, 0xffbfbbb0 },
        { &keyboard, 50, 10, 0 },          { &keyboard, 60, 100, 0 },
        { &pads, 16, 16, 0xffbfbbb0 },     { &pads, 64, 16, 0xffbfbbb0 },
        { &pads, 112, 16, 0xffbfbbb0 },    { &pads, 40, 16, 0 },
    };

    for (const auto& [image, x, y, argb] : probes)
        EXPECT_EQ (image->getPixelAt (x, y).getARGB(), argb) << x << ", " << y;
}

TEST (VelorinIcons, KeyboardKeyBounds)
{
    // 146 is the width at which seven white keys come out whole: 7 * 20 plus 6 gaps of 1. Each
    // white key then starts 21 after the one before.
    const auto twelve = getKeyboardKeyBounds (0, 12, { 0, 0, 146, 100 });
    ASSERT_EQ (twelve.size(), 12);

    const int whiteKeys[] = { 0, 2, 4, 5, 7, 9, 11 };

    for (int i = 0; i < 7; ++i)
        expectRect (twelve[whiteKeys[i]], { 21.0f * (float) i, 0.0f, 20.0f, 100.0f });

    // A black key is 15 wide and 55 percent high, centred on the right edge of the white key
    // before it. Key 1 starts at 20 - 7.5 = 12.5, and key 6 at 83 - 7.5 = 75.5.
    const std::pair<int, float> blackKeys[] = { { 1, 12.5f }, { 3, 33.5f }, { 6, 75.5f }, { 8, 96.5f }, { 10, 117.5f } };

    for (const auto& [key, x] : blackKeys)
        expectRect (twelve[key], { x, 0.0f, 15.0f, 55.0f });

    // The debug output of this platform is standard error.
    std::stringstream debugOutput;
    auto* previous = std::cerr.rdbuf (debugOutput.rdbuf());
    const auto thirteen = getKeyboardKeyBounds (0, 13, { 0, 0, 146, 100 });
    // Restored before the checks, because a failed ASSERT leaves the function and std::cerr would
    // keep pointing at a destroyed buffer.
    std::cerr.rdbuf (previous);
    ASSERT_EQ (thirteen.size(), 13);
    // The eighth white key would start at 8 * 21 - 21 = 147, past the area, so it is held at 146
    // with no width left. The message is compared letter by letter, spelling included.
    expectRect (thirteen[12], { 146.0f, 0.0f, 0.0f, 100.0f });
    EXPECT_EQ (debugOutput.str(), "Error on render keyboard. key width Is: 0 Exptected: 20\n");

    // A range that starts on a black key has no white key to centre it on, so that key gets an
    // empty rectangle.
    const auto fromBlack = getKeyboardKeyBounds (1, 12, { 0, 0, 146, 100 });
    expectRect (fromBlack[0], { 0.0f, 0.0f, 0.0f, 0.0f });

    EXPECT_EQ (getKeyboardKeyBounds (0, 1, { 0, 0, 20, 100 }).size(), 1);
    EXPECT_TRUE (getKeyboardKeyBounds (0, 0, { 0, 0, 20, 100 }).isEmpty());
}

TEST (VelorinIcons, IconButtonStates)
{
    juce::DrawableButton button ("play", juce::DrawableButton::ImageFitted);
    juce::Path off, on;
    off.addRectangle (0, 0, 10, 10);
    on.addEllipse (0, 0, 20, 20);
    setupPathDrawableButton (button, off, on, true, juce::Colour (0xffb9b9a4), juce::Colour (0xffff5c00),
                             juce::Colour (0xff292a2b));

    // Gives 0 for a missing image or one that is no path. The expected colours are all opaque, so
    // 0 can never match them.
    const auto fillOf = [] (juce::Drawable* d) {
        auto* path = dynamic_cast<juce::DrawablePath*> (d);
        return path != nullptr ? path->getFill().colour.getARGB() : 0u;
    };

    EXPECT_EQ (fillOf (button.getNormalImage()), 0xffb9b9a4u);
    EXPECT_EQ (fillOf (button.getOverImage()), 0xffb9b9a4u); // no over image: the normal one shows
    EXPECT_EQ (fillOf (button.getDownImage()), 0xffff5c00u);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (fillOf (button.getNormalImage()), 0xffff5c00u);
    EXPECT_EQ (fillOf (button.getOverImage()), 0xffff5c00u);
    EXPECT_EQ (fillOf (button.getDownImage()), 0xffff5c00u); // no down-on image: over-on shows

    // The disabled colour has to show in both toggle states. Alpha 1 proves that an image of its
    // own is used, since DrawableButton dims the normal image when it has none for the disabled
    // state.
    for (bool toggled : { false, true })
    {
        button.setToggleState (toggled, juce::dontSendNotification);
        button.setEnabled (false);
        // The button keeps only its current image as a child, so index 0 is the one being shown.
        ASSERT_EQ (button.getNumChildComponents(), 1);
        EXPECT_EQ (fillOf (dynamic_cast<juce::Drawable*> (button.getChildComponent (0))), 0xff848475u);
        EXPECT_EQ (button.getChildComponent (0)->getAlpha(), 1.0f);
        button.setEnabled (true);
    }

    EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundColourId).getARGB(), 0xff292a2bu);
    EXPECT_EQ (button.findColour (juce::DrawableButton::backgroundOnColourId).getARGB(), 0xff292a2bu);

    // Unfilled: stroked 2 wide, curved, butt ends, in the colour.
    juce::DrawableButton link ("link", juce::DrawableButton::ImageFitted);
    setupPathDrawableButton (link, createLinkIconPath (true), createLinkIconPath (false), false,
                             juce::Colours::white, juce::Colours::orange, juce::Colours::black);
    auto* stroked = dynamic_cast<juce::DrawablePath*> (link.getNormalImage());
    ASSERT_NE (stroked, nullptr);
    EXPECT_EQ (stroked->getStrokeType().getStrokeThickness(), 2.0f);
    EXPECT_EQ (stroked->getStrokeType().getJointStyle(), juce::PathStrokeType::curved);
    EXPECT_EQ (stroked->getStrokeType().getEndStyle(), juce::PathStrokeType::butt);
    EXPECT_EQ (stroked->getStrokeFill().colour, juce::Colours::white);
    EXPECT_TRUE (stroked->getFill().isInvisible()) << "an outline leaves its inside clear";
    // Two sub-paths identify the broken link, which was passed as the picture for the off state.
    EXPECT_EQ (countSubPaths (stroked->getPath()), 2);
}

TEST (VelorinIcons, DialogCloseButton)
{
    auto close = createDialogCloseButton();
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "Close");
    EXPECT_EQ (close->getStyle(), juce::DrawableButton::ImageFitted);

    auto* image = dynamic_cast<juce::DrawablePath*> (close->getNormalImage());
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getFill().colour.getARGB(), 0xffff5c00u);
    EXPECT_EQ (image->getStrokeFill().colour.getARGB(), 0xffff5c00u);
    EXPECT_FALSE (image->getPath().isEmpty());
    // Only one image is set, so the down and over states fall back to the same object. The button
    // owns it, and the pointer must not outlive the button.
    EXPECT_EQ (close->getDownImage(), image);
    EXPECT_EQ (close->getOverImage(), image);
}

TEST (VelorinIcons, OutlineText)
{
    const Rect box (0, 0, 60, 30);
    const auto all = createTextPath (getMediumFont2 (12.0f), "ALL", box, juce::Justification::topLeft, 1, 0.7f);
    ASSERT_FALSE (all.isEmpty());
    EXPECT_TRUE (box.contains (all.getBounds()));

    juce::Image canvas (juce::Image::ARGB, 60, 30, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the pixels are
        // read.
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::red);
        g.setFont (getMediumFont2 (12.0f));
        drawTextInArea (g, "", box, juce::Justification::centred, 1, 1.0f);
    }

    // An empty text must leave every pixel clear. This also makes the canvas a clean start for the
    // next drawing.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);

    {
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::red);
        g.setFont (getMediumFont2 (20.0f));
        drawTextInRect (g, "ALL", 0, 0, 60, 30, juce::Justification::centred, 1, 1.0f);
    }

    bool red = false;

    // Antialiased edges carry a lower alpha and do not equal red, so a match needs a pixel that a
    // glyph covers completely.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            red = red || canvas.getPixelAt (x, y) == juce::Colours::red;

    EXPECT_TRUE (red);
}

TEST (VelorinIcons, RingHandle)
{
    const juce::Point<float> c (50.0f, 50.0f);
    const float r = 20.0f;

    // With ticks the ring shrinks to make room for them. For r = 20, the point 12.4 above the
    // centre is on the ring and the one at 8.9 is in the hole. The diagonal point is 17 away,
    // outside the ring and between the ticks, which are probed at 18. Each tick pair must follow
    // its own flag.
    for (auto [h, v] : { std::pair { true, true }, std::pair { true, false }, std::pair { false, true } })
    {
        const auto ring = createRingHandlePath (c, r, h, v);
        EXPECT_FALSE (ring.contains (c));
        EXPECT_TRUE (ring.contains (c.x, c.y - 0.74f * r * 0.84f));     // inside the ring
        EXPECT_FALSE (ring.contains (c.x + 0.6f * r, c.y + 0.6f * r));  // outside it, between ticks
        EXPECT_FALSE (ring.contains (c.x, c.y - 0.74f * r * 0.6f));     // inside the hole
        EXPECT_EQ (ring.contains (c.x - 0.9f * r, c.y), h);             // left tick
        EXPECT_EQ (ring.contains (c.x + 0.9f * r, c.y), h);             // right tick
        EXPECT_EQ (ring.contains (c.x, c.y - 0.9f * r), v);             // top tick
        EXPECT_EQ (ring.contains (c.x, c.y + 0.9f * r), v);             // bottom tick
    }

    // Without ticks the ring itself grows to the full radius, so 0.84 * 20 = 16.8 above the centre
    // is now covered.
    const auto plain = createRingHandlePath (c, r, false, false);
    EXPECT_NEAR (plain.getBounds().getWidth(), 2 * r, 0.01); // the arcs are cubic approximations
    EXPECT_TRUE (plain.contains (c.x, c.y - 0.84f * r));
    EXPECT_FALSE (plain.contains (c));

    juce::Image canvas (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (canvas);
    fillRingHandle (g, c, r, juce::Colours::orange, true, true);
    // The middle of this pixel lies about 11.5 above the centre, between the hole at 8.9 and the
    // ring point at 12.4 checked before.
    EXPECT_EQ (canvas.getPixelAt (50, 38), juce::Colours::orange);
}

//==============================================================================
namespace
{
using kvoxControllableAPI::ParameterPtr;

// Builds a list parameter of flags or of numbers. Both kinds take doubles, so a test case can hold
// them in one type; for flags, anything but 0 is true. An empty list gives a parameter without
// entries, which is not the same case as a null parameter.
ParameterPtr listParameter (bool flags, std::initializer_list<double> values)
{
    ParameterPtr p ((flags ? kvoxControllableLib::sharedBoolType : kvoxControllableLib::sharedFloatType)
                        ->createParameter (flags ? "sliceReverse" : "slices"));

    for (auto value : values)
    {
        if (flags)
            p->getValueList()->addBool (value != 0.0);
        else
            p->getValueList()->addFloat (value);
    }

    return p;
}

/** An overview whose forward maximum at index k is k / 1024 and reversed maximum -k / 1024,
    so a radius tells which entry was read. */
struct SyntheticOverview
{
    // The forward maximum rises by 1/1024 per entry from 0, and the reversed one falls by the same
    // step from 0.9. At entry 300 they are 0.293 and 0.607, so a drawn point shows both the array
    // and the index it came from.
    SyntheticOverview()
    {
        for (int k = 0; k < 512; ++k)
        {
            forward[k] = { -0.5f, (float) k / 1024.0f };
            reversed[k] = { 0.3f, 0.9f - (float) k / 1024.0f };
        }
    }

    LoopWaveformOverview view() const { return { forward, reversed }; }

    LoopWaveformOverview::Point forward[512], reversed[512];
};

/** The overview entry a drawn upper point read, from its distance to the centre. */
float upperMaximumAt (juce::Point<float> p, float r)
{
    // Undoes the drawing formula, where a maximum m is placed at 0.9 * r * (1 + m) / 2. For r = 80
    // and m = 0.293 that is a distance of 46.5, which leads back to 0.293. The centre is taken as
    // (100, 100), so paths have to be drawn there.
    const float e = p.getDistanceFrom ({ 100.0f, 100.0f }) / (r * 0.9f);
    return 2.0f * e - 1.0f;
}
} // namespace

TEST (VelorinIcons, LoopSegmentsFollowSlicesAndFlags)
{
    const SyntheticOverview overview;
    const float r = 80.0f;

    struct Case
    {
        const char* what;
        std::initializer_list<double> boundaries, flags;
        bool globalReverse;
        size_t expectedPoints;
    };

    // Boundaries are fractions of the loop, and each slice needs a flag of its own to be drawn.
    // With flags for slice 0 only, half the circle remains, 256 of 512 points, and without flags
    // nothing does. With no boundaries, a single flag covers the whole loop.
    const Case cases[] = {
        { "one slice forward", { 0.0, 1.0 }, { 0 }, false, 512 },
        { "one slice reversed by the global flag", { 0.0, 1.0 }, { 0 }, true, 512 },
        { "one reversed slice", { 0.0, 1.0 }, { 1 }, false, 512 },
        { "two slices, the second reversed", { 0.0, 0.5, 1.0 }, { 0, 1 }, false, 512 },
        { "flags for slice 0 only", { 0.0, 0.5, 1.0 }, { 0 }, false, 256 },
        { "no boundaries, one flag", {}, { 0 }, false, 512 },
        { "no flags", { 0.0, 1.0 }, {}, false, 0 },
        { "unsorted boundaries", { 0.7, 0.2, 1.0, 0.4 }, { 1, 0, 1 }, false, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto boundaries = listParameter (false, c.boundaries);
        auto flags = listParameter (true, c.flags);
        juce::Path path;
        drawLoopSegments (true, path, 100.0f, 100.0f, r, overview.view(), boundaries.get(), flags.get(), c.globalReverse);
        const auto drawn = points (path);
        ASSERT_EQ (drawn.size(), c.expectedPoints);

        // The checks below index single points, so an empty drawing stops here.
        if (drawn.empty())
            continue;

        // Each point sits on its angle, clockwise from twelve o'clock.
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            // Point i stands at i/512 of a full turn. Sine goes with x and minus cosine with y
            // because y grows downwards; point 128 is a quarter turn and lies to the right of the
            // centre.
            const float theta = (float) i * juce::MathConstants<float>::twoPi / 512.0f;
            const float rho = drawn[i].getDistanceFrom ({ 100.0f, 100.0f });
            EXPECT_NEAR (drawn[i].x, 100.0f + rho * std::sin (theta), 1e-3);
            EXPECT_NEAR (drawn[i].y, 100.0f - rho * std::cos (theta), 1e-3);
        }

        if (juce::String (c.what) == "one slice forward")
        {
            EXPECT_NEAR (upperMaximumAt (drawn[300], r), 300.0f / 1024.0f, 1e-4);
        }

        if (juce::String (c.what) == "one slice reversed by the global flag")
        {
            // With one slice and the global flag, the reversed array is read at the same index,
            // without an offset.
            EXPECT_NEAR (upperMaximumAt (drawn[300], r), 0.9f - 300.0f / 1024.0f, 1e-4);
        }

        // A reversed slice against the global flag reads the reversed array at D - start + 1 - end.
        if (juce::String (c.what) == "two slices, the second reversed")
        {
            EXPECT_NEAR (upperMaximumAt (drawn[100], r), 100.0f / 1024.0f, 1e-4);
            // The second slice starts at 256 and covers 0.5 to 1. Point 300 is at D = 0.586, so it
            // reads at 0.586 - 0.5 + 1 - 1 = 0.086, which is entry 300 - 256 = 44 of the reversed
            // array.
            EXPECT_NEAR (upperMaximumAt (drawn[300], r), 0.9f - (float) (300 - 256) / 1024.0f, 1e-4);
        }
    }

    // Silence: the ring keeps its minimum thickness.
    const LoopWaveformOverview silence;
    auto boundaries = listParameter (false, { 0.0, 1.0 });
    auto flags = listParameter (true, { 0 });
    juce::Path upper, lower;
    drawLoopSegments (true, upper, 100.0f, 100.0f, r, silence, boundaries.get(), flags.get(), false);
    drawLoopSegments (false, lower, 100.0f, 100.0f, r, silence, boundaries.get(), flags.get(), false);
    // A silent entry would put both lines at half of 0.9 * r, which is 0.45 * r. They are kept
    // 0.0025 of 0.9 * r to either side, at 36.18 and 35.82 for r = 80, so the ring stays visible.
    EXPECT_NEAR (points (upper)[7].getDistanceFrom ({ 100.0f, 100.0f }), 0.45225f * r, 1e-3);
    EXPECT_NEAR (points (lower)[7].getDistanceFrom ({ 100.0f, 100.0f }), 0.44775f * r, 1e-3);

    // Missing parameters altogether draw nothing and read nothing.
    juce::Path none;
    drawLoopSegments (true, none, 0, 0, r, overview.view(), nullptr, nullptr, false);
    EXPECT_TRUE (none.isEmpty());
}
