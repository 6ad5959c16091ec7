#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kvoxControllableAPI
{
class Parameter;
}

/**
    The player's icons drawn from code: paths (some parsed from SVG path data stored here), icon
    buttons made from them, two small bitmaps, outline text, the ring-shaped slider handle, the
    circular loop waveform, the keys of on-screen keyboards and the dialogs' close button.

    Free functions without state. Message thread only (they build components or paint). Every
    path, image and button returned is a new object owned by the caller.
*/

/** Gives the button three path images: the off path in the off colour (normal), the on path in the
    on colour (pressed, toggled on) and the off path darkened by 0.4 (disabled); filled, or stroked
    2 units wide with curved joints and butt ends. Both background colour ids take the background. */
void setupPathDrawableButton (juce::DrawableButton& button, const juce::Path& offPath, const juce::Path& onPath,
                              bool filled, juce::Colour offColour, juce::Colour onColour, juce::Colour background);

/** The Inspire pool icon: three stacked layers. */
juce::Path createPoolIconPath();

/** The product logo ("VELORIN 3" underlined), moved so that its bounds start at (0, 0). */
juce::Path createLogoPath();

/** The main-menu button icon: a rounded frame around three bars. */
juce::Path createMainMenuIconPath();

/** The settings button icon: a toothed cog with a round hole. */
juce::Path createSettingsIconPath();

/** The link icon in the unit square: one polyline when joined, two with a gap when broken. */
juce::Path createLinkIconPath (bool broken);

/** A 50 x 50 square with rounded corners. */
juce::Path createRoundedSquarePath();

/** Two bars filling a third of the area each, at its left and right. */
juce::Path createPauseIconPath (juce::Rectangle<float> area);

/** A triangle pointing right, filling the area. */
juce::Path createPlayIconPath (juce::Rectangle<float> area);

/** A hooked arrow pointing left (undo) or right (redo), 21.39 x 16.99 units. */
juce::Path createUndoRedoIconPath (bool undo);

/** Three boxed characters in 40-unit cells: "A", "B", "C" with letters, else "0", "1", "a". */
juce::Path createSyncIconPath (bool letters);

/** A closed polygon through the points; an empty path for no points. */
juce::Path createPolygonPath (const juce::Array<juce::Point<float>>& points);

/** The keyboard-view icon: four white keys with the black-key gaps cut out, 284 x 144, in stone. */
juce::Image createKeyboardViewIcon();

/** The pad-view icon: three discs, 128 x 32, in stone. */
juce::Image createPadViewIcon();

/** One rectangle per key of count keys from firstNote, white keys one pixel apart across the area,
    black keys 0.75 key widths wide and 0.55 key heights tall on the border after their white key.
    A last white key that does not get its full width is still added, with a line on the debug
    output. */
juce::Array<juce::Rectangle<float>> getKeyboardKeyBounds (int firstNote, int count, juce::Rectangle<float> area);

/** The glyph outlines of the text laid out like fitted text in the area. */
juce::Path createTextPath (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                           juce::Justification justification, int maxLines, float minimumHorizontalScale);

/** Draws the text's outlines in the context's current font and colour (filled, then stroked 0.1
    thick); nothing for a text without glyphs. Told to the drawn-text recorder (settings/LegibleText),
    as shortened by design when the caller cuts it on purpose. */
void drawTextInArea (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale,
                     bool shortenedByDesign = false);

/** drawTextInArea with the rectangle (x, y, w, h). */
void drawTextInRect (juce::Graphics& g, const juce::String& text, float x, float y, float w, float h,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale,
                     bool shortenedByDesign = false);

/** A loop's waveform overview: for the forward and the reversed sample, 512 (minimum, maximum)
    pairs of values in -1 … 1. A null array reads as silence. */
struct LoopWaveformOverview
{
    struct Point
    {
        float minimum = 0.0f, maximum = 0.0f;
    };

    static constexpr int numPoints = 512;

    const Point* forward = nullptr;
    const Point* reversed = nullptr;
};

/** Appends one closed ring outline of 512 steps around (cx, cy), clockwise from twelve o'clock:
    the upper (outer) or lower (inner) edge of the waveform ring, slice by slice as the slice
    boundaries (value list of normalised positions) and reverse flags (value list, one per slice)
    say. A slice without a flag adds no points; a missing boundary reads as 0 (start) or 1 (end). */
void drawLoopSegments (bool upper, juce::Path& path, float cx, float cy, float radius,
                       const LoopWaveformOverview& overview, kvoxControllableAPI::Parameter* sliceBoundaries,
                       kvoxControllableAPI::Parameter* sliceReverse, bool globalReverse);

/** A ring handle: a ring of outer radius r (0.74 r with ticks) and inner 0.68 of it, with ticks
    2 units thick reaching out to r on the left and right and/or at the top and bottom. */
juce::Path createRingHandlePath (juce::Point<float> centre, float radius, bool horizontalTicks, bool verticalTicks);

/** Sets the colour and fills createRingHandlePath. */
void fillRingHandle (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour,
                     bool horizontalTicks, bool verticalTicks);

/** A new button "Close" showing a bold orange "x", fitted, with only a normal image. */
std::unique_ptr<juce::DrawableButton> createDialogCloseButton();
