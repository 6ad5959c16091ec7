/*
 * Draws one row of a library column and handles the tick box that puts its sound bank in or out of
 * the working pool. The list model binds the component to a row through update, which stores the
 * item, text and flags that paint later reads. Repaints also come from two other sources: a
 * listener on the sampleUrl parameter, and a timer that polls the play progress for the arc around
 * the pause mark. Painting and hit testing share one split of the row into tick box, text and
 * icon, so the box that is drawn is the area that takes clicks.
 */
#include "gui/browser/LibraryItemRowComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/browser/FolderContainer.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

#include <cmath>

namespace
{
/** Free pixels at the row's left and right. */
constexpr int sideMargin = 5;

/** Row text height against the text area's height. */
constexpr float textHeightFactor = 0.95f;
// Extra space per letter as a share of the font height; negative draws letters closer. paint and
// getWidthShowing must both apply it, or measured widths stop matching the drawn text.
constexpr float textKerning = -0.0625f;

/** The gap after the tick box, in rows. */
constexpr float tickGapRows = 0.5f;

/** The empty item's dashes: thickness and first length against the height, spacing against
    the dash length. */
constexpr float dashThickness = 0.1f, dashLength = 0.8f, dashStep = 1.5f;

/** The sample icon's box inside the icon area, and the arc's radius, as shares of the area. */
constexpr float iconInset = 0.3f, iconShare = 0.4f, arcRadiusShare = 0.4f;

/** User-bank marks against the icon width. */
constexpr float markShare = 0.3f;

/** The folder chevron's corners against the icon area, and its stroke. */
constexpr float chevronNear = 0.35f, chevronFar = 0.65f, chevronTip = 0.5f, chevronStroke = 1.5f;
} // namespace

//==============================================================================
ParameterChangedComponentRizuzavoTrigger::ParameterChangedComponentRizuzavoTrigger (
    juce::WeakReference<juce::Component> componentToRepaint, kvoxControllableAPI::ParameterPtr parameterToWatch)
    : component (componentToRepaint), parameter (std::move (parameterToWatch))
{
    // A null parameter is accepted and leaves a trigger that does nothing.
    if (parameter != nullptr)
        parameter->addListener (this, false);
}

ParameterChangedComponentRizuzavoTrigger::~ParameterChangedComponentRizuzavoTrigger()
{
    if (parameter != nullptr)
        parameter->removeListener (this, false);
}

void ParameterChangedComponentRizuzavoTrigger::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    // The weak reference turns null once the component is deleted, so a late change is ignored.
    if (auto* c = component.get())
        c->repaint();
}

//==============================================================================
LibraryItemRowComponent::LibraryItemRowComponent (LibraryItemListBoxModel& owner, FolderContainer& folderContainer)
    : model (&owner), container (&folderContainer)
{
    // The timer runs for the component's whole life, whatever item it shows; timerCallback keeps
    // the cost down by repainting on changes only.
    startTimer (pollIntervalMs);
    setOpaque (false);

    if (auto* engine = container->getEngine())
        if (auto* prelisten = engine->getPrelistenControllable())
            sampleUrl = prelisten->getParameter ("sampleUrl");

    // Has to come after the lookup above, since the trigger takes its own copy of the parameter
    // pointer when it is built.
    trigger = std::make_unique<ParameterChangedComponentRizuzavoTrigger> (juce::WeakReference<juce::Component> (this), sampleUrl);
}

LibraryItemRowComponent::~LibraryItemRowComponent()
{
    // Both sources of callbacks are shut down before the members they use go away.
    stopTimer();
    trigger.reset();
}

bool LibraryItemRowComponent::isInspireSelectionOn() const
{
    return container->isInspireSelectionOn();
}

juce::String LibraryItemRowComponent::getPrelistenUrl() const
{
    if (sampleUrl == nullptr || sampleUrl->getValue() == nullptr)
        return {};
    return sampleUrl->getValue()->getString();
}

void LibraryItemRowComponent::update (int newRow, bool isSelected)
{
    row = newRow;
    selected = isSelected;
    item = model->getItem (newRow);

    // The old text stays in place for a missing item; paint does not reach it because it tests the
    // item first.
    if (item == nullptr)
        return;

    // The text is worked out here and not in paint, so a flipped alias switch needs another update
    // to show.
    text = LibraryItemListBoxModel::getRowText (item.get(), container->areAliasNamesOn());
    isSoundbankRow = isSoundbankTopFolder (item.get());
    repaint();
}

// Part 0 is the tick box, 2 the icon, and other values give the text. A row 200 by 20 with a tick
// box has it at x 5, 20 wide; after a gap of 10 the text starts at 35, 140 wide, and the icon at
// 175, 20 wide. Without the box the text starts at 5 and is 170 wide.
juce::Rectangle<int> LibraryItemRowComponent::getPartBounds (int part) const
{
    const int w = getWidth(), h = getHeight();
    const int s = isInspireSelectionOn() && isSoundbankRow ? 1 : 0;
    const int fullHeight = juce::jmax (h, 0);

    const int inner = juce::jmax (0, w - 2 * sideMargin);
    // Space is given out in the order tick box, gap, icon, text, each cut to what is left. In a
    // row 30 wide and 20 high the box takes all 20 inner pixels, and text and icon get a width of
    // 0 instead of a negative one.
    const int tick = juce::jmin (juce::roundToInt ((float) h * (float) s), inner);

    if (part == 0)
        return { sideMargin, 0, tick, fullHeight };

    int x = tick + sideMargin;
    int rest = inner - tick;

    if (s == 1)
    {
        const int gap = juce::jmin (juce::roundToInt ((float) h * tickGapRows), rest);
        x += gap;
        rest -= gap;
    }

    const int iconSize = juce::jmin (fullHeight, rest);

    if (part == 2)
        return { x + rest - iconSize, 0, iconSize, fullHeight };

    return { x, 0, rest - iconSize, fullHeight };
}

juce::Font LibraryItemRowComponent::getTextFont (float textHeight)
{
    // Measuring and painting both come through here, so they agree on the font height.
    return getRegularFont2 (legibleHeight (textHeightFactor * textHeight));
}

int LibraryItemRowComponent::getWidthShowing (const juce::String& text, int rowHeight)
{
    // The text part: the row less its side margins and the icon, which is as wide as the row is high.
    const auto font = getTextFont ((float) rowHeight).withExtraKerningFactor (textKerning);
    // Rounded up so that the text does not lose a fraction of a pixel and end in an ellipsis. A
    // text 80.3 wide at row height 20 needs 81 + 10 + 20 = 111. The tick box and its gap are not
    // counted.
    return (int) std::ceil (font.getStringWidthFloat (text)) + 2 * sideMargin + juce::jmax (0, rowHeight);
}

void LibraryItemRowComponent::paint (juce::Graphics& g)
{
    if (item == nullptr)
        return;

    const auto t = getPartBounds (1).toFloat();
    const auto icon = getPartBounds (2).toFloat();
    const float h = (float) getHeight();
    const int type = item->getItemType();

    if (type == VelorinLibraryItem::emptyItemType)
    {
        g.setColour (juce::Colour (textColour));
        const float y = h * 0.5f;
        // dashLength sets where the first dash ends, not how long it is: at height 20 with the
        // text at x 5 it runs from 5 to 16, and the next from 21.5 to 32.5.
        float start = t.getX(), end = dashLength * h;
        const float length = end - start;

        // The length test keeps the loop finite: in a very low row the dash would end at or before
        // its start, and the steps would not move it to the right.
        while (length > 0.0f && end < icon.getRight())
        {
            g.drawLine (start, y, end, y, dashThickness * h);
            start += dashStep * length;
            end += dashStep * length;
        }
        return;
    }

    // A selected row swaps colours: the text colour fills the background and the text takes its
    // own selected colour.
    if (selected)
        g.fillAll (juce::Colour (textColour));

    if (isInspireSelectionOn() && isSoundbankRow)
    {
        g.setFont (getTextFont (t.getHeight()));
        auto* library = container->getLibrary();
        // Read from the library at each paint, so the row keeps no tick state of its own; without
        // a library the box is unticked.
        const bool ticked = library != nullptr && library->isSoundbankInWorkingPool (item->getSoundbank());
        const auto box = getPartBounds (0).toFloat();
        getLookAndFeel().drawTickBox (g, *this, box.getX(), box.getY(), box.getWidth(), box.getHeight(), ticked, true, false, false);
    }

    const auto colour = juce::Colour (selected ? selectedTextColour : textColour);
    g.setFont (getTextFont (t.getHeight()).withExtraKerningFactor (textKerning));
    g.setColour (colour);
    // A name longer than a column keeps legible may end in an ellipsis where the column is narrow.
    DrawnText drawn { text, g.getCurrentFont(), t, juce::Justification::centredLeft };
    drawn.shortenedByDesign = text.length() > FolderContainer::legibleNameLength;
    recordDrawnText (g, drawn);
    g.drawText (text, t, juce::Justification::centredLeft, true);

    switch (type)
    {
        case VelorinLibraryItem::soundbankSampleType:
        {
            // Inset and share centre the box: in an icon area of 20 by 20 it starts 6 pixels in
            // and is 8 wide.
            const juce::Rectangle<float> box (icon.getX() + iconInset * icon.getWidth(), icon.getY() + iconInset * icon.getHeight(),
                                              iconShare * icon.getWidth(), iconShare * icon.getHeight());

            if (item->getPath() == getPrelistenUrl())
            {
                g.setColour (juce::Colour (playingIconColour));
                g.fillPath (createPauseIconPath (box));

                // The arc is built only when some of the row is really being redrawn.
                if (! g.isClipEmpty())
                {
                    juce::Path arc;
                    // Angles start at the top and run clockwise, so a progress of 0.25 draws the
                    // upper right quarter.
                    arc.addCentredArc (box.getCentreX(), box.getCentreY(), arcRadiusShare * icon.getWidth(), arcRadiusShare * icon.getHeight(),
                                       0.0f, 0.0f, progress * juce::MathConstants<float>::twoPi, true);
                    g.strokePath (arc, juce::PathStrokeType (1.0f));
                }
            }
            else
            {
                g.setColour (juce::Colour (iconColour));
                g.fillPath (createPlayIconPath (box));
            }
            break;
        }

        case VelorinLibraryItem::userbankType:
        {
            const float side = markShare * icon.getWidth();
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (side, side).withCentre (icon.getCentre()));
            break;
        }

        case VelorinLibraryItem::userbankSampleType:
        {
            const float diameter = markShare * icon.getWidth();
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (icon.getCentre()));
            break;
        }

        // Folders and every type not named above get the chevron; in a 20 by 20 icon area it runs
        // from (7, 7) over (13, 10) to (7, 13).
        default:
        {
            juce::Path chevron;
            chevron.startNewSubPath (icon.getX() + chevronNear * icon.getWidth(), icon.getY() + chevronNear * icon.getHeight());
            chevron.lineTo (icon.getX() + chevronFar * icon.getWidth(), icon.getY() + chevronTip * icon.getHeight());
            chevron.lineTo (icon.getX() + chevronNear * icon.getWidth(), icon.getY() + chevronFar * icon.getHeight());
            g.setColour (colour);
            g.strokePath (chevron, juce::PathStrokeType (chevronStroke));
            break;
        }
    }
}

// Outside the tick box the answer is false, so the mouse goes to the list box's own row behind,
// which does the selecting and dragging. Rows without a tick box have a zero-wide part 0, which
// contains no point.
bool LibraryItemRowComponent::hitTest (int x, int y)
{
    return isInspireSelectionOn() && getPartBounds (0).contains (x, y);
}

void LibraryItemRowComponent::mouseDown (const juce::MouseEvent&)
{
    // Fetched again from the model by row number instead of using the item kept by update, so the
    // toggle acts on what the folder holds now.
    auto rowItem = model->getItem (row);
    auto* library = container->getLibrary();

    if (rowItem == nullptr || rowItem->getSoundbank() == nullptr || library == nullptr)
        return;

    auto* bank = rowItem->getSoundbank();
    if (library->isSoundbankInWorkingPool (bank))
        library->removeSoundbankFromWorkingPool (bank);
    else
        library->addSoundbankToWorkingPool (bank);

    // Enough to show the change, because paint asks the library for the tick.
    repaint();
}

void LibraryItemRowComponent::timerCallback()
{
    auto* engine = container->getEngine();
    auto* chain = engine != nullptr ? engine->getPrelistenChainPointer() : nullptr;
    // A missing engine or chain counts as progress 0, which takes the arc back to nothing.
    const float now = chain != nullptr ? chain->getPlayProgress() : 0.0f;

    // An exact comparison is meant: any movement of the polled value repaints, and an idle chain
    // causes none. The value is polled by every row, not just the one being played.
    if (now != progress)
    {
        progress = now;
        repaint();
    }
}
