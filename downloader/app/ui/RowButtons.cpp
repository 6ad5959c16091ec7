/*
 * Paints the small widgets of a product row with plain graphics calls. Shapes are worked out from
 * the component's current size at each paint, so nothing has to be kept or updated when a widget
 * is resized. The pause, resume and force icons draw a shared disc first and their own figure over
 * it; the pill and the progress bar take their text heights through the look-and-feel's legible
 * minimum. The progress bar replaces the whole paint method and narrows the clip region in steps,
 * so that the track stays inside the ring and the fill inside the track.
 */
#include "downloader/app/ui/RowButtons.h"

#include "downloader/app/ui/OrvaneDownloaderLookAndFeel.h"
#include "settings/LegibleText.h"

#include <cmath>

namespace
{
// Shared by the pill, the icon discs and the progress bar's ring.
constexpr juce::uint32 faceColour = 0xff292a2b;
constexpr juce::uint32 trackColour = 0xff191919;
constexpr juce::uint32 fillColour = 0xff8c3b0c;
/** Width of the ring around the progress track. */
constexpr float ringWidth = 3.0f;

/** A pill's text height against its height. */
constexpr float pillTextShare = 0.75f;

/** A progress bar's text height for its height: 0.7 of it, raised to legible capitals. */
float textHeight (float barHeight) { return OrvaneDownloaderLookAndFeel::legibleHeight (barHeight * 0.7f); }

// The ellipse fills the whole bounds, so it is a circle only in a square button.
void fillDisc (juce::Graphics& g, const juce::Component& button)
{
    g.setColour (juce::Colour (faceColour));
    g.fillEllipse (button.getLocalBounds().toFloat());
}

/** The point at the angle (clockwise from straight up) on the circle of that radius. */
juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
{
    // Screen y grows downward, hence the minus: angle 0 gives the point straight above the centre,
    // pi / 2 the one to its right.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}
} // namespace

void RoundedEdgesButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (faceColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, (float) h * 0.5f);

    // The text fills most of the pill's height (half of it left capitals of about six pixels in
    // the rows' 20-pixel pills), on one line between the rounded ends, in legible capitals at least.
    const juce::Font font (OrvaneDownloaderLookAndFeel::legibleHeight ((float) h * pillTextShare));
    g.setFont (font);
    g.setColour (findColour (juce::Label::textColourId));

    // Half the shorter side is the radius of the round ends: a 100 by 20 pill indents by 10 and
    // leaves 80 for the text. A button no wider than it is high leaves 0 or, at an odd width, 1.
    const auto indent = juce::jmin (w, h) / 2;
    const auto textWidth = w - 2 * indent;
    if (textWidth > 0)
        drawFittedTextLines (g, getButtonText(), { indent, 0, textWidth, h }, juce::Justification::centred, 1);
}

void PauseDownloadButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    fillDisc (g, *this);
    g.setColour (findColour (juce::TextButton::textColourOffId));
    constexpr float inset = 6.0f, barWidth = 4.5f;
    // At 30 by 30 the bars span x 9 to 13.5 and 17.5 to 22, both from y 6 to 24. Their width and
    // inset are fixed, so only their height follows the button's.
    g.fillRect (juce::Rectangle<float> ((float) (w / 2) - 6.0f, inset, barWidth, (float) h - 2 * inset));
    g.fillRect (juce::Rectangle<float> ((float) w * 0.5f + 2.5f, inset, barWidth, (float) h - 2 * inset));
}

void ResumeDownloadButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = getWidth(), h = getHeight();
    fillDisc (g, *this);
    const auto cx = (float) (w / 2), cy = (float) (h / 2), r = (float) w * 0.3f;
    const auto pi = juce::MathConstants<float>::pi;
    juce::Path triangle;
    // Corners a third of a turn apart: right, lower left, upper left. At 30 by 30 the radius is 9
    // and they lie near (24, 15), (10.5, 22.8) and (10.5, 7.2).
    triangle.startNewSubPath (onCircle (cx, cy, r, pi / 2.0f));
    triangle.lineTo (onCircle (cx, cy, r, 7.0f * pi / 6.0f));
    triangle.lineTo (onCircle (cx, cy, r, 11.0f * pi / 6.0f));
    triangle.closeSubPath();
    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.fillPath (triangle);
}

void ForceDownloadButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    fillDisc (g, *this);
    const auto cx = (float) (getWidth() / 2), cy = (float) (getHeight() / 2);
    // The tip lies just below the centre, inside the tray. At 30 by 30 the shaft runs from y 6 to
    // 16.5 and each head stroke is 6 long, rising at 45 degrees from the tip.
    const auto tipY = cy + w * 0.05f, headLength = w * 0.2f;
    const auto quarter = juce::MathConstants<float>::pi / 4.0f;
    const juce::Point<float> tip (cx, tipY);

    juce::Path arrow;
    // addLineSegment adds a closed outline 1 wide; stroking that outline by 1 more gives lines
    // about 2 wide.
    arrow.addLineSegment ({ cx, cy - w * 0.3f, cx, tipY }, 1.0f);
    arrow.addLineSegment ({ tip, { cx + headLength * std::sin (quarter), tipY - headLength * std::cos (quarter) } }, 1.0f);
    arrow.addLineSegment ({ tip, { cx + headLength * std::sin (-quarter), tipY - headLength * std::cos (-quarter) } }, 1.0f);
    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.strokePath (arrow, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Left open, so the stroke draws two sides and a floor but no top edge. At 30 by 30 it spans x
    // 6.6 to 23.4 and y 15 to 21.
    juce::Path tray;
    tray.startNewSubPath (cx - w * 0.28f, cy);
    tray.lineTo (cx - w * 0.28f, cy + h * 0.2f);
    tray.lineTo (cx + w * 0.28f, cy + h * 0.2f);
    tray.lineTo (cx + w * 0.28f, cy);
    g.strokePath (tray, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ThreeDottedButton::paintButton (juce::Graphics& g, bool, bool)
{
    constexpr float dotSize = 7.0f, dotPitch = 9.1f, topAboveBottom = 15.4f;
    g.setColour (findColour (juce::TextButton::textColourOffId));
    const auto top = (float) getHeight() - topAboveBottom;
    // The dots start at the left edge and do not scale: together they take 2 * 9.1 + 7 = 25.2
    // units of width.
    for (int i = 0; i < 3; ++i)
        g.fillEllipse ((float) i * dotPitch, top, dotSize, dotSize);
}

OutlinedLinearProgressBar::OutlinedLinearProgressBar (const float* source) : progressSource (source) {}

void OutlinedLinearProgressBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto corner = h * 0.5f;

    juce::Path outer;
    outer.addRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.reduceClipRegion (outer);
    g.setColour (juce::Colour (faceColour));
    g.fillPath (outer);

    // Everything from here on stays inside the track.
    const auto trackWidth = juce::jmax (0.0f, w - 2 * ringWidth), trackHeight = juce::jmax (0.0f, h - 2 * ringWidth);
    // A bar 6 or less wide or high has no room inside its ring and shows the ring colour alone,
    // without text.
    if (trackWidth <= 0.0f || trackHeight <= 0.0f)
        return;
    juce::Path track;
    // The corner is the outer shape's radius, more than half the track's height;
    // addRoundedRectangle limits it to half, which keeps the ends round.
    track.addRoundedRectangle (ringWidth, ringWidth, trackWidth, trackHeight, corner);
    g.reduceClipRegion (track);
    g.setColour (juce::Colour (trackColour));
    g.fillPath (track);

    // Without a source the bar is drawn empty.
    const auto value = progressSource != nullptr ? *progressSource : 0.0f;
    if (value > 0.0f)
    {
        juce::Path fill;
        // The share is taken of the whole bar's width, not the track's: in a bar 200 wide, 0.5
        // fills from x 3 to 103.
        fill.addRoundedRectangle (ringWidth, ringWidth, juce::jmin (w * value, w), trackHeight, corner); // beyond the track is clipped anyway
        g.setColour (juce::Colour (fillColour));
        g.fillPath (fill);
    }

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (g.getCurrentFont().withHeight (textHeight (h)));
    // Drawn last so that the text lies over the fill; the track's clip still applies to it.
    drawTextLine (g, getButtonText(), getLocalBounds().toFloat(), juce::Justification::centred, false);
}

float OutlinedLinearProgressBar::widthShowing (const juce::String& text, float height)
{
    // Uses the same text height as paint. A text measuring 63.2 in a bar 20 high gives 64 + 20 =
    // 84.
    return std::ceil (juce::Font (textHeight (height)).getStringWidthFloat (text.trim())) + height; // a round end's radius either side
}
