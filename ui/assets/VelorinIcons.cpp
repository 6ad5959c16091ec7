/*
 * Makes icons as vector paths or small images, and draws text, waveform rings and ring handles.
 * Stored SVG data goes through one parser, while the other shapes are built point by point; the
 * path makers return a new path and keep no state between calls. Text is laid out as glyphs,
 * turned into a path and then filled, so its outline can be thickened. The waveform ring walks
 * once round the loop and looks up, step by step, which slice it is in and which way that slice
 * plays.
 */
#include "ui/assets/VelorinIcons.h"

#include "params/ControllableAPI.h"
#include "settings/LegibleText.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"

#include <cmath>

namespace
{
// The stored icons: SVG path data, non-zero winding, holes wound against their outline.

// "VELORIN 3" in block letters (ten contours: the O and the R each with a hole) and an underline.
const char* const logoPathData[] = {
    "M0 0 L4 0 L7 14 L10 0 L14 0 L9 20 L5 20 Z",
    "M18 0 L32 0 L32 4 L22 4 L22 8 L30 8 L30 12 L22 12 L22 16 L32 16 L32 20 L18 20 Z",
    "M36 0 L40 0 L40 16 L50 16 L50 20 L36 20 Z",
    "M54 0 L68 0 L68 20 L54 20 Z",
    "M58 4 L58 16 L64 16 L64 4 Z",
    "M72 0 L84 0 L86 2 L86 10 L83 12 L86 20 L82 20 L79 12 L76 12 L76 20 L72 20 Z",
    "M76 4 L76 8 L82 8 L82 4 Z",
    "M90 0 L94 0 L94 20 L90 20 Z",
    "M98 0 L102 0 L108 12 L108 0 L112 0 L112 20 L108 20 L102 8 L102 20 L98 20 Z",
    "M120 0 L134 0 L134 20 L120 20 L120 16 L130 16 L130 12 L124 12 L124 8 L130 8 L130 4 L120 4 Z",
    "M0 24 L134 24 L134 26 L0 26 Z",
};

// Three stacked layers: a rhombus and two chevrons below it.
const char* const poolPathData = "M12 0 L24 6 L12 12 L0 6 Z "
                                 "M0 10 L3 8.5 L12 13 L21 8.5 L24 10 L12 16 Z "
                                 "M0 14 L3 12.5 L12 17 L21 12.5 L24 14 L12 20 Z";

// A rounded frame (outer outline, inner outline wound back) around three bars.
const char* const mainMenuPathData = "M4 0 L20 0 Q24 0 24 4 L24 20 Q24 24 20 24 L4 24 Q0 24 0 20 L0 4 Q0 0 4 0 Z "
                                     "M5 2 Q2 2 2 5 L2 19 Q2 22 5 22 L19 22 Q22 22 22 19 L22 5 Q22 2 19 2 Z "
                                     "M6 6.5 L18 6.5 L18 8.5 L6 8.5 Z "
                                     "M6 11 L18 11 L18 13 L6 13 Z "
                                     "M6 15.5 L18 15.5 L18 17.5 L6 17.5 Z";

// A cog of eight teeth (radius 12, root 9) and its hole (radius 4, wound back).
const char* const settingsPathData =
    "M12 3 L13.129 0.053 L15.528 0.53 L15.444 3.685 L18.364 5.636 L21.246 4.351 L22.605 6.385 L20.315 8.556 "
    "L21 12 L23.947 13.129 L23.47 15.528 L20.315 15.444 L18.364 18.364 L19.649 21.246 L17.615 22.605 "
    "L15.444 20.315 L12 21 L10.871 23.947 L8.472 23.47 L8.556 20.315 L5.636 18.364 L2.754 19.649 "
    "L1.395 17.615 L3.685 15.444 L3 12 L0.053 10.871 L0.53 8.472 L3.685 8.556 L5.636 5.636 L4.351 2.754 "
    "L6.385 1.395 L8.556 3.685 Z "
    "M16 12 A4 4 0 1 0 8 12 A4 4 0 1 0 16 12 Z";

// The winding rule is what opens the holes: inside an outline the count is 1, a contour wound the
// other way brings it back to 0, and 0 stays unfilled.
juce::Path parsed (const char* data)
{
    auto path = juce::Drawable::parseSVGPath (data);
    path.setUsingNonZeroWinding (true);
    return path;
}

constexpr float darkenedAmount = 0.4f;

// Stone, the colour of the view-mode bitmaps.
const juce::Colour iconStone (VelorinColours::stone);

// A whole width goes through an integer so that it prints without decimals: 12.0 gives "12", while
// 10.5 keeps its fraction.
juce::String widthText (float width)
{
    return width == std::floor (width) ? juce::String ((juce::int64) width) : juce::String (width);
}
} // namespace

//==============================================================================
void setupPathDrawableButton (juce::DrawableButton& button, const juce::Path& offPath, const juce::Path& onPath,
                              bool filled, juce::Colour offColour, juce::Colour onColour, juce::Colour background)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto dimmedColour = juce::Colour (VelorinColours::darker (offColour.getARGB(), darkenedAmount));

    // The flag is captured by value and applies to all three pictures, so a button is either
    // filled throughout or outlined throughout, with 2 unit strokes.
    const auto make = [filled] (const juce::Path& path, juce::Colour colour) {
        juce::DrawablePath drawable;
        drawable.setPath (path);

        if (filled)
        {
            drawable.setFill (colour);
        }
        else
        {
            drawable.setFill (juce::Colours::transparentBlack); // an outline: the framework fills black by default
            drawable.setStrokeType (juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
            drawable.setStrokeFill (colour);
        }

        return drawable;
    };

    const auto off = make (offPath, offColour);
    const auto on = make (onPath, onColour);
    const auto dimmed = make (offPath, dimmedColour);

    // The order is normal, over, down, disabled, then the same four for the toggled-on state. A
    // null "over" falls back to the normal picture and the null toggled "down" to the toggled
    // "over". Both disabled pictures use the off path, so a disabled button looks the same toggled
    // or not. The button copies the drawables, so these locals may go out of scope.
    button.setImages (&off, nullptr, &on, &dimmed, &on, &on, nullptr, &dimmed);
    button.setColour (juce::DrawableButton::backgroundColourId, background);
    // The background is the same in both toggle states, so toggling changes the picture alone.
    button.setColour (juce::DrawableButton::backgroundOnColourId, background);
}

juce::Path createPoolIconPath()
{
    return parsed (poolPathData);
}

juce::Path createLogoPath()
{
    juce::Path logo;
    // addPath appends contours without their winding rule, so the rule of the collecting path is
    // the one that counts when the logo is filled.
    logo.setUsingNonZeroWinding (true);

    for (auto* data : logoPathData)
        logo.addPath (parsed (data));

    // Moves the top left corner of the drawing to the origin, so that its bounds start at 0, 0
    // wherever the stored data begins.
    const auto bounds = logo.getBounds();
    logo.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    return logo;
}

juce::Path createMainMenuIconPath()
{
    return parsed (mainMenuPathData);
}

juce::Path createSettingsIconPath()
{
    return parsed (settingsPathData);
}

// The path lies in a unit square and consists of open lines, so it has to be stroked rather than
// filled. The whole link steps from the bottom right corner to the top left through the middle
// height; the broken one leaves out the stretch from x 0.375 to 0.625.
juce::Path createLinkIconPath (bool broken)
{
    juce::Path link;

    if (broken)
    {
        link.startNewSubPath (1.0f, 1.0f);
        link.lineTo (1.0f, 0.5f);
        link.lineTo (0.625f, 0.5f);
        link.startNewSubPath (0.0f, 0.0f);
        link.lineTo (0.0f, 0.5f);
        link.lineTo (0.375f, 0.5f);
    }
    else
    {
        link.startNewSubPath (1.0f, 1.0f);
        link.lineTo (1.0f, 0.5f);
        link.lineTo (0.0f, 0.5f);
        link.lineTo (0.0f, 0.0f);
    }

    return link;
}

// The square is 50 units wide and high with corners that take 20 units of each side, which leaves
// straight edges of 10 units between them.
juce::Path createRoundedSquarePath()
{
    juce::Path square;
    square.startNewSubPath (0.0f, 20.0f);
    square.quadraticTo (0.0f, 0.0f, 20.0f, 0.0f);
    square.lineTo (30.0f, 0.0f);
    square.quadraticTo (50.0f, 0.0f, 50.0f, 20.0f);
    square.lineTo (50.0f, 30.0f);
    square.quadraticTo (50.0f, 50.0f, 30.0f, 50.0f);
    square.lineTo (20.0f, 50.0f);
    square.quadraticTo (0.0f, 50.0f, 0.0f, 30.0f);
    square.closeSubPath();
    return square;
}

// Two full-height bars, each 0.33 of the width, the second starting at two thirds. In an area 30
// wide at x 0 they cover 0 to 9.9 and 20 to 29.9.
juce::Path createPauseIconPath (juce::Rectangle<float> area)
{
    juce::Path pause;
    pause.addRectangle (area.getX(), area.getY(), 0.33f * area.getWidth(), area.getHeight());
    pause.addRectangle (area.getX() + 0.6666667f * area.getWidth(), area.getY(), 0.33f * area.getWidth(), area.getHeight());
    return pause;
}

juce::Path createPlayIconPath (juce::Rectangle<float> area)
{
    juce::Path play;
    play.addTriangle (area.getX(), area.getY(), area.getRight(), area.getY() + area.getHeight() / 2.0f, area.getX(),
                      area.getBottom());
    return play;
}

juce::Path createUndoRedoIconPath (bool undo)
{
    static constexpr float points[][2] = { { 4.83f, 6.99f },  { 10.4f, 1.41f },   { 8.99f, 0.0f },    { 0.0f, 8.99f },
                                           { 19.39f, 8.99f }, { 19.39f, 16.99f }, { 21.39f, 16.99f }, { 21.39f, 6.99f } };
    // The width equals the largest x in the table, so mirroring keeps the redo arrow in the same
    // box as the undo arrow: the tip at x 0 moves to 21.39 and the shaft's edge at 21.39 moves to
    // 0.
    constexpr float width = 21.39f;
    juce::Array<juce::Point<float>> polygon;

    for (auto& p : points)
        polygon.add ({ undo ? p[0] : width - p[0], p[1] });

    return createPolygonPath (polygon);
}

juce::Path createSyncIconPath (bool letters)
{
    const juce::StringArray labels = letters ? juce::StringArray { "A", "B", "C" } : juce::StringArray { "0", "1", "a" };
    constexpr float stripWidth = 120.0f, stripHeight = 60.0f, glyphHeight = 50.0f, inset = 5.0f;
    // Three labels give cells 40 wide. Less the inset on both sides, a glyph box is 30 wide and 50
    // high, starting at x 5, 45 and 85.
    const float cellWidth = stripWidth / (float) labels.size();
    const auto font = getRegularFont2 (glyphHeight);
    juce::Path sync;

    for (int i = 0; i < labels.size(); ++i)
    {
        const float cellX = (float) i * cellWidth;
        sync.addPath (createTextPath (font, labels[i], { cellX + inset, inset, cellWidth - 2 * inset, glyphHeight },
                                      juce::Justification::centred, 1, 1.0f));

        // Each cell brings its own four sides, so the lines between neighbours are laid twice in
        // the same place. Lines are centred on the cell's edge, so the path reaches half a unit
        // beyond the strip.
        const juce::Rectangle<float> cell (cellX, 0.0f, cellWidth, stripHeight);
        sync.addLineSegment ({ cell.getTopLeft(), cell.getTopRight() }, 1.0f);
        sync.addLineSegment ({ cell.getTopRight(), cell.getBottomRight() }, 1.0f);
        sync.addLineSegment ({ cell.getBottomRight(), cell.getBottomLeft() }, 1.0f);
        sync.addLineSegment ({ cell.getBottomLeft(), cell.getTopLeft() }, 1.0f);
    }

    return sync;
}

// The polygon is closed here, so the first point need not be repeated at the end. No points give
// an empty path.
juce::Path createPolygonPath (const juce::Array<juce::Point<float>>& points)
{
    juce::Path polygon;

    if (points.isEmpty())
        return polygon;

    polygon.startNewSubPath (points.getFirst());

    for (int i = 1; i < points.size(); ++i)
        polygon.lineTo (points[i]);

    polygon.closeSubPath();
    return polygon;
}

juce::Image createKeyboardViewIcon()
{
    juce::RectangleList<int> keys;

    for (int x : { 0, 76, 152, 228 })
        keys.add ({ x, 0, 56, 144 });

    // The black keys are cut out and stay transparent. The cut from 38 to 94 takes the last 18
    // pixels of the first key and the first 18 of the second, as well as the 20 pixel gap between
    // them.
    for (int x : { 38, 114, 190 })
        keys.subtract (juce::Rectangle<int> (x, 0, 56, 72));

    juce::Image icon (juce::Image::ARGB, 284, 144, true);
    juce::Graphics g (icon);
    g.setColour (iconStone);

    for (auto& rectangle : keys)
        g.fillRect (rectangle);

    return icon;
}

juce::Image createPadViewIcon()
{
    juce::Image icon (juce::Image::ARGB, 128, 32, true);
    juce::Graphics g (icon);
    g.setColour (iconStone);

    // Circles 32 wide at steps of 48 leave gaps of 16, and the last one ends at 128, the image's
    // width.
    for (float x : { 0.0f, 48.0f, 96.0f })
        g.fillEllipse (x, 0.0f, 32.0f, 32.0f);

    return icon;
}

// Returns one rectangle per note in note order, black keys included, so the index is the note
// minus firstNote. A black key overlaps its white neighbours and follows the lower one in the
// list.
juce::Array<juce::Rectangle<float>> getKeyboardKeyBounds (int firstNote, int count, juce::Rectangle<float> area)
{
    juce::Array<juce::Rectangle<float>> keys;

    if (count <= 0)
        return keys;

    // At least one white key: fewer keys than that would divide by zero.
    const int whiteCount = juce::jmax (1, (int) ((float) count / 12.0f * 7.0f));
    // The white keys share what is left after a 1 unit gap between neighbours, rounded down to a
    // whole width. For 12 notes on a width of 76 there are 7 white keys, and (76 - 6) / 7 gives
    // 10.
    const float keyWidth = std::floor ((area.getWidth() - (float) (whiteCount - 1)) / (float) whiteCount);
    float cursor = area.getX(), remaining = area.getWidth();
    juce::Rectangle<float> previous;

    for (int i = 0; i < count; ++i)
    {
        // The second remainder brings negative notes into range: -1 % 12 is -1 in C++, and adding
        // 12 makes it 11.
        const int pitchClass = ((firstNote + i) % 12 + 12) % 12;
        const bool black = pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
        juce::Rectangle<float> key;

        if (black)
        {
            // A copy of the last white key is moved right by half its width, then shrunk about
            // that key's top right corner, so the black key stays centred on the edge. After a
            // white key from 0 to 10 the copy spans 5 to 15 and the black key 6.25 to 13.75, at
            // 0.55 of the height.
            const juce::Rectangle<float> centred (previous.getX() + previous.getWidth() / 2.0f, previous.getY(),
                                                  previous.getWidth(), previous.getHeight());
            key = centred.transformedBy (juce::AffineTransform::scale (0.75f, 0.55f, previous.getRight(), previous.getY()));
        }
        else
        {
            // The step is the key plus its gap, cut to the room that is left so that no key passes
            // the area's right edge. On the width of 76, six steps of 11 leave 10, just enough for
            // the seventh key without a gap.
            const float step = juce::jmin (remaining, keyWidth + 1.0f);
            key = { cursor, area.getY(), juce::jmin (step, keyWidth), area.getHeight() };
            cursor += step;
            remaining -= step;

            if (key.getWidth() != keyWidth)
                juce::Logger::outputDebugString ("Error on render keyboard. key width Is: " + widthText (key.getWidth())
                                                 + " Exptected: " + widthText (keyWidth));

            previous = key;
        }

        keys.add (key);
    }

    return keys;
}

// Text too wide for the area is first squeezed, down to minimumHorizontalScale at most, and then
// shortened with an ellipsis. A scale of 1 therefore rules out squeezing.
juce::Path createTextPath (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                           juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                          maxLines, minimumHorizontalScale);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

void drawTextInArea (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale,
                     bool shortenedByDesign)
{
    DrawnText drawn { text, g.getCurrentFont(), area, justification, maxLines };
    drawn.shortenedByDesign = shortenedByDesign;
    drawn.minimumHorizontalScale = minimumHorizontalScale;
    // Recorded before the empty check, so text that yields no outline is reported as well.
    recordDrawnText (g, drawn);
    const auto path = createTextPath (g.getCurrentFont(), text, area, justification, maxLines, minimumHorizontalScale);

    if (path.isEmpty())
        return;

    g.fillPath (path);
    // The thin stroke in the same colour makes the letters slightly heavier than the fill alone.
    g.strokePath (path, juce::PathStrokeType (0.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void drawTextInRect (juce::Graphics& g, const juce::String& text, float x, float y, float w, float h,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale,
                     bool shortenedByDesign)
{
    drawTextInArea (g, text, { x, y, w, h }, justification, maxLines, minimumHorizontalScale, shortenedByDesign);
}

//==============================================================================
namespace
{
/** An entry of a parameter's value list, or nothing when the list has no such entry. */
kvoxControllableAPI::ValuePtr listEntry (kvoxControllableAPI::Parameter* parameter, int index)
{
    auto* list = parameter != nullptr ? parameter->getValueList() : nullptr;
    // The range is tested before the list is asked, which lets callers probe one past the end and
    // read null as "no more entries".
    return list != nullptr && index >= 0 && index < list->size() ? list->getValue (index) : nullptr;
}

struct Slice
{
    bool exists = false;
    bool reversed = false;
    double start = 0.0, end = 1.0;
};

// Slice i runs from boundary i to boundary i + 1, and the flags list alone decides whether it
// exists. With boundaries 0, 0.25, 1 and two flags, index 1 gives 0.25 to 1 and index 2 gives a
// slice that does not exist.
Slice sliceAt (int index, kvoxControllableAPI::Parameter* boundaries, kvoxControllableAPI::Parameter* flags)
{
    Slice slice;
    const auto flag = listEntry (flags, index);

    if (flag == nullptr)
        return slice;

    slice.exists = true;
    slice.reversed = flag->getBool();

    // A missing boundary reads as the loop's start or end.
    if (auto start = listEntry (boundaries, index))
        slice.start = start->getFloat();

    if (auto end = listEntry (boundaries, index + 1))
        slice.end = end->getFloat();

    return slice;
}
} // namespace

// Adds one closed contour to the caller's path, the outer edge of the waveform for upper and the
// inner edge otherwise. Without any reverse flags no slice exists and the path is left as it was.
void drawLoopSegments (bool upper, juce::Path& path, float cx, float cy, float radius,
                       const LoopWaveformOverview& overview, kvoxControllableAPI::Parameter* sliceBoundaries,
                       kvoxControllableAPI::Parameter* sliceReverse, bool globalReverse)
{
    constexpr int steps = LoopWaveformOverview::numPoints;
    int sliceIndex = 0;
    auto slice = sliceAt (0, sliceBoundaries, sliceReverse);
    bool started = false;

    for (int i = 0; i < steps; ++i)
    {
        const double position = (double) i / steps;

        // Ends that are not sorted move on slice by slice until one lies ahead or none is left.
        while (slice.exists && position >= slice.end)
            slice = sliceAt (++sliceIndex, sliceBoundaries, sliceReverse);

        // Once the slices have run out none comes back, so all later steps are skipped too and the
        // contour closes with a straight line.
        if (! slice.exists)
            continue;

        // Two reversals cancel out: a reversed slice in a reversed loop reads the forward points,
        // and a single reversal reads the reversed ones.
        const auto* points = slice.reversed == globalReverse ? overview.forward : overview.reversed;
        // In mirrored data a slice from start to end lies at 1 - end to 1 - start, so the read
        // position is shifted there. For a reversed slice from 0.25 to 0.5, position 0.25 reads at
        // 0.5 and positions near 0.5 read near 0.75.
        const double readPosition = slice.reversed ? position - slice.start + (1.0 - slice.end) : position;
        const int index = juce::jlimit (0, steps - 1, (int) (steps * readPosition));
        const auto point = points != nullptr ? points[index] : LoopWaveformOverview::Point();

        // Sample values from -1 to 1 are mapped to 0 to 1, with 0.5 as the silent middle. The
        // limits keep the two edges apart: with radius 100, silence puts the upper edge at 45.225
        // and the lower at 44.775, so a thin ring remains.
        const float edge = upper ? juce::jmax (0.5025f, (point.maximum + 1.0f) / 2.0f)
                                 : juce::jmin (0.4975f, (point.minimum + 1.0f) / 2.0f);
        const float distance = juce::jlimit (-1.0f, 1.0f, edge) * radius * 0.9f;
        const float angle = (float) i * juce::MathConstants<float>::twoPi / (float) steps;
        // Angle 0 points straight up and angles grow clockwise, as y runs downwards: a quarter of
        // the way through the loop lies to the right of the centre.
        const juce::Point<float> at (cx + distance * std::sin (angle), cy - distance * std::cos (angle));

        if (! started)
            path.startNewSubPath (at);
        else
            path.lineTo (at);

        started = true;
    }

    if (started)
        path.closeSubPath();
}

juce::Path createRingHandlePath (juce::Point<float> centre, float radius, bool horizontalTicks, bool verticalTicks)
{
    // With ticks the ring shrinks so that they still end at the given radius. For radius 10 the
    // ring is 7.4, its hole 0.68 of that, about 5.03, and each tick 2.6 long.
    const float ringRadius = horizontalTicks || verticalTicks ? 0.74f * radius : radius;
    juce::Path handle;
    handle.addPieSegment (centre.x - ringRadius, centre.y - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 0.0f,
                          juce::MathConstants<float>::twoPi, 0.68f);

    juce::Path tick;
    // This tick on the left is the pattern for the others: half a turn puts it on the right, a
    // quarter turn at the top and three quarters at the bottom.
    tick.addLineSegment ({ centre.x - radius, centre.y, centre.x - ringRadius, centre.y }, 2.0f);

    const auto addTurned = [&] (float angle) {
        auto turned = tick;
        turned.applyTransform (juce::AffineTransform::rotation (angle, centre.x, centre.y));
        handle.addPath (turned);
    };

    if (horizontalTicks)
    {
        handle.addPath (tick);
        addTurned (juce::MathConstants<float>::pi);
    }

    if (verticalTicks)
    {
        addTurned (juce::MathConstants<float>::halfPi);
        addTurned (3.0f * juce::MathConstants<float>::halfPi);
    }

    return handle;
}

void fillRingHandle (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                     bool horizontalTicks, bool verticalTicks)
{
    g.setColour (colour);
    g.fillPath (createRingHandlePath (centre, radius, horizontalTicks, verticalTicks));
}

std::unique_ptr<juce::DrawableButton> createDialogCloseButton()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::GlyphArrangement glyphs;
    // The glyph is only 1 unit high because ImageFitted scales the picture to the button, so its
    // size here does not matter.
    glyphs.addLineOfText (getBoldFont (1.0f), "x", 0.0f, 0.0f);
    juce::Path cross;
    glyphs.createPath (cross);

    const juce::Colour orange (VelorinColours::orange);
    juce::DrawablePath image;
    image.setPath (cross);
    image.setFill (orange);
    image.setStrokeFill (orange);

    auto button = std::make_unique<juce::DrawableButton> ("Close", juce::DrawableButton::ImageFitted);
    // The button keeps its own copy of the drawable, and this one picture serves for all states
    // since no others are given.
    button->setImages (&image);
    return button;
}
