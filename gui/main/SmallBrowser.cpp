/*
 * Splits the edit loop's address into clickable segments and fits them into the bar. Text reaches
 * setPath from connectToEngine or a parameter change; setPath matches the segments to the pieces
 * and makes the last one expanded, and layoutButtons turns that index and the preferred widths
 * into bounds. Hovering and leaving change just the index and lay out again. Segments ask their
 * owner for height, neighbours and expanded index while measuring and painting, so they depend on
 * the bar for as long as they live.
 */
#include "gui/main/SmallBrowser.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
// Fractions of a segment's height. At height 20 the margin is 2, the chevron 4.8 rounded to 5, and
// the font height 14.8 before legibleHeight is applied.
constexpr double marginFraction = 0.1, chevronFraction = 0.24, fontFraction = 0.74;
constexpr int animationMs = 250;
// Relative speeds for the animator: a move starts slowly and gathers pace towards its end.
constexpr double animationStartSpeed = 0.1, animationEndSpeed = 1.0;

// The label's box inside the segment: 2 px after the margin, 6 px narrower.
constexpr int labelLeftPadding = 2, labelWidthReduction = 6, chevronRightPadding = 2;
constexpr float chevronTopFraction = 0.35f, chevronStrokeFraction = 0.1f;

juce::Colour boxColour() { return juce::Colour (VelorinColours::slate); }
juce::Colour textColour() { return juce::Colour (VelorinColours::stone); }

/** The pieces between the "/"s; empty pieces count. */
juce::StringArray splitAtSlashes (const juce::String& text)
{
    // The result has one piece more than there are slashes: "a//b" gives "a", "", "b", and an
    // empty text gives one empty piece. setPath can therefore rebuild the exact address by joining
    // with "/".
    juce::StringArray pieces;
    int start = 0;

    for (;;)
    {
        const int slash = text.indexOfChar (start, '/');

        if (slash < 0)
        {
            pieces.add (text.substring (start));
            return pieces;
        }

        pieces.add (text.substring (start, slash));
        start = slash + 1;
    }
}
} // namespace

//==============================================================================
SmallBrowserButton::SmallBrowserButton (const juce::String& segmentPath, const juce::String& segmentLabel,
                                        VelorinMainComponentBase* hostToUse, SmallBrowser& owner)
    : path (segmentPath), label (segmentLabel), host (hostToUse), smallBrowser (owner)
{
    // paint leaves the margin around the box untouched, so the bar behind has to be drawn there.
    setOpaque (false);
}

// Lets setPath reuse a segment. The repaint is needed because the following layout may leave the
// bounds as they are; the width is not adjusted here.
void SmallBrowserButton::setPathAndLabel (const juce::String& newPath, const juce::String& newLabel)
{
    path = newPath;
    label = newLabel;
    repaint();
}

// Asked of the owner each time rather than stored, since a longer or shorter address changes which
// segment is last.
bool SmallBrowserButton::isLast() const
{
    const int count = smallBrowser.getNumSegments();
    return count > 0 && smallBrowser.getSegment (count - 1) == this;
}

int SmallBrowserButton::getPreferredWidth() const
{
    // The bar's height, which the segment takes at this layout: its own may still be the last one.
    const int h = smallBrowser.getHeight();
    // Example at height 20 (margin 2, chevron 5): a label 40.3 wide counts as 41, giving 41 + 15 +
    // 4 = 60, or 55 for the last segment.
    const int m = SmallBrowser::marginFor (h), c = SmallBrowser::chevronWidthFor (h);
    const int text = (int) std::ceil (SmallBrowser::fontFor (h).getStringWidthFloat (label));
    return text + 3 * c + 2 * m - (isLast() ? c : 0);
}

// An expanded index of -1 yields a null segment that matches none, so then each segment narrower
// than its preferred width is cut.
void SmallBrowserButton::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int m = SmallBrowser::marginFor (h), c = SmallBrowser::chevronWidthFor (h);

    g.setColour (boxColour());
    g.fillRect (m, m, w - 2 * m, h - 2 * m);

    g.setColour (textColour());
    g.setFont (SmallBrowser::fontFor (h));
    // Where the address does not fit, the segments other than the expanded one share what is left
    // and are cut; the one under the mouse shows its whole label.
    const bool cut = w < getPreferredWidth() && smallBrowser.getSegment (smallBrowser.getExpandedIndex()) != this;
    drawTextInRect (g, label, (float) (m + labelLeftPadding), (float) m, (float) (w - 2 * m - labelWidthReduction),
                    (float) (h - 2 * m), juce::Justification::centredLeft, 1, 1.0f, cut);

    if (isLast())
        return;

    const float x0 = (float) (w - c - m - chevronRightPadding);
    // The lower end mirrors the upper one about the middle: at height 20 they lie at 6.5 and 13.5,
    // with the tip at 10.
    const float y0 = chevronTopFraction * (float) h - 0.5f;
    juce::Path chevron;
    chevron.startNewSubPath (x0, y0);
    chevron.lineTo (x0 + (float) c, 0.5f * (float) h);
    chevron.lineTo (x0, (float) h - y0);
    g.strokePath (chevron, juce::PathStrokeType (chevronStrokeFraction * (float) h, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

// The repaint covers the case where the width stays the same but the label changes between cut and
// whole.
void SmallBrowserButton::mouseEnter (const juce::MouseEvent&)
{
    smallBrowser.setHoveredButton (this);
    repaint();
}

// Giving up the expansion is left to the bar's own mouseExit, which hears this exit too.
void SmallBrowserButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

// The host found here is kept for later presses. Without one, a press does nothing.
void SmallBrowserButton::mouseDown (const juce::MouseEvent&)
{
    // A segment made before the bar was placed in a main component finds it now.
    if (host == nullptr)
        host = findParentMainComponent (this);

    if (host != nullptr)
        host->showItemInBrowser (path);
}

//==============================================================================
SmallBrowser::SmallBrowser()
{
    setOpaque (true);
    // Listening to nested children brings the segments' exits to mouseExit below. When the mouse
    // crosses to a neighbour, the exit comes before the enter, so the neighbour ends up expanded.
    addMouseListener (this, true);
}

// The listener goes first so that no file name arrives during destruction; the moves are then
// stopped where they are, without jumping to their targets.
SmallBrowser::~SmallBrowser()
{
    removeMouseListener (this);

    if (fileName != nullptr)
        fileName->removeListener (this, false);

    animator.cancelAllAnimations (false);
}

// paint and getPreferredWidth both take their sizes from these three functions, which keeps the
// measured and the drawn text in step.
int SmallBrowser::marginFor (int height) { return juce::roundToInt (height * marginFraction); }
int SmallBrowser::chevronWidthFor (int height) { return juce::roundToInt (height * chevronFraction); }
juce::Font SmallBrowser::fontFor (int height) { return getRegularFont2 (legibleHeight ((float) (height * fontFraction))); }

// May be called again: the previous parameter is released before the pointer is replaced. If the
// new tree lacks the parameter, the address on show stays.
void SmallBrowser::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    auto* tree = player.getEngine().getControllable();

    if (fileName != nullptr)
        fileName->removeListener (this, false);

    fileName = tree != nullptr ? tree->getParameter ("editLoop.fileName") : nullptr;

    if (fileName == nullptr)
        return;

    fileName->addListener (this, false);
    connector.addConnection (this, nullptr, fileName.get(), this, false, nullptr);
    setPath (fileName->getValue()->getString());
}

void SmallBrowser::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter != nullptr && parameter == fileName)
        setPath (parameter->getValue()->getString());
}

void SmallBrowser::setPath (const juce::String& newAddress)
{
    address = newAddress;

    // An empty slot (nothing loaded, or a load undone) shows no address rather than the last one.
    if (address.isEmpty())
    {
        // Moves are stopped before the components they act on are deleted.
        animator.cancelAllAnimations (false);
        segments.clear();
    }
    else
    {
        const auto pieces = splitAtSlashes (address);
        const int count = pieces.size();
        juce::String segmentPath;

        for (int i = 0; i < count; ++i)
        {
            // "bank:Kit/Drums/kick.wav" yields the paths "bank:Kit", "bank:Kit/Drums" and the full
            // address, under the labels "Kit", "Drums" and "kick".
            segmentPath = i == 0 ? pieces[0] : segmentPath + "/" + pieces[i];
            auto label = pieces[i];

            // The first label is the text after the first colon, or empty without a colon; the
            // path keeps the whole piece.
            if (i == 0)
                label = label.containsChar (':') ? label.fromFirstOccurrenceOf (":", false, false) : juce::String();

            // The test is case-sensitive, and the cut is at the last match: "a.wav.wav" shows as
            // "a.wav", while "a.WAV" is unchanged.
            if (i == count - 1 && label.contains (".wav"))
                label = label.upToLastOccurrenceOf (".wav", false, false);

            // A reused segment keeps its present bounds, so it glides from there to its new place.
            if (i < segments.size())
            {
                segments[i]->setPathAndLabel (segmentPath, label);
                continue;
            }

            auto* segment = new SmallBrowserButton (segmentPath, label, findParentMainComponent (this), *this);
            // Zero width at the right edge is the starting point of the slide-in.
            segment->setBounds (getWidth(), 0, 0, getHeight());
            segments.add (segment);
            addAndMakeVisible (segment);
        }

        while (segments.size() > count)
        {
            animator.cancelAnimation (segments.getLast(), false);
            segments.removeLast();
        }
    }

    // Set before the layout, which reads it to decide who gets the full width.
    expandedIndex = segments.size() - 1;
    layoutButtons (true);
    layoutButtons (true);
    repaint();
}

void SmallBrowser::layoutButtons (bool animate)
{
    const int count = segments.size();

    // The share below divides by count - 1, which a lone segment would make zero.
    if (count < 2)
        return;

    const int W = getWidth(), H = getHeight();
    juce::Array<int> preferred;
    int largest = 0, sum = 0;

    for (auto* segment : segments)
    {
        preferred.add (segment->getPreferredWidth());
        largest = juce::jmax (largest, preferred.getLast());
        sum += preferred.getLast();
    }

    // Based on the largest width, not the expanded one, so the share stays put as the mouse moves.
    // With W = 300 and preferred widths 80, 120, 100, 90 it is (300 - 120) / 3 = 60; expanding the
    // second gives 60, 120, 60, 60, expanding the last 60, 60, 60, 120.
    const int share = (W - largest) / (count - 1);
    const bool expandedIsSegment = juce::isPositiveAndBelow (expandedIndex, count);
    const int expandedWidth = expandedIsSegment ? preferred[expandedIndex] : share;
    int x = 0;

    for (int i = 0; i < count; ++i)
    {
        int width;

        // A sum exactly equal to W already takes the sharing branches.
        if (sum < W)
            width = preferred[i];
        else if (i == count - 1)
            width = W - x;
        else if (i == expandedIndex)
            width = expandedWidth;
        else
            width = share;

        const juce::Rectangle<int> bounds (x, 0, juce::jmax (0, width), H);

        if (! animate)
            animator.cancelAnimation (segments[i], false); // a running move would undo the new place

        if (animate)
            animator.animateComponent (segments[i], bounds, 1.0f, animationMs, false, animationStartSpeed, animationEndSpeed);
        else
            segments[i]->setBounds (bounds);

        // Advances by the clamped width, so a negative share, when W is below the largest width,
        // does not pull the next segment left.
        x += bounds.getWidth();
    }
}

void SmallBrowser::setHoveredButton (SmallBrowserButton* segment)
{
    expandedIndex = segments.indexOf (segment);
    layoutButtons (true);
}

void SmallBrowser::resized()
{
    // Not animated, so the segments keep up with the bar while it is being resized.
    layoutButtons (false);
}

void SmallBrowser::paint (juce::Graphics& g)
{
    g.fillAll (boxColour());
}

void SmallBrowser::mouseExit (const juce::MouseEvent&)
{
    expandedIndex = segments.size() - 1;
    layoutButtons (true);
}
