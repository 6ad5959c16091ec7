/*
 * Hosts a key and a pad per engine loop, shows one kind at a time, and keeps the selection that
 * clicks, commands and the edit loop parameter work on. connectToEngine() builds the slots, whose
 * position in the arrays is the loop index. Layout settings sit in one value tree per view, and a
 * changed setting leads to resized(), which hides the current slots and shows those that get a
 * place. Edit loop and selection feed each other: selecting sets the parameter, and a parameter
 * change selects its loop. Clearing and pasting run as undoable actions, one transaction per
 * command.
 */
#include "gui/main/LoopsViewComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/main/KeyContextMenu.h"
#include "gui/main/LoopExportTasks.h"
#include "gui/main/LoopInfoComponent.h"
#include "gui/main/LoopSlotComponents.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"

namespace
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

/** The first result of the key menu's colour entries. */
constexpr int firstColourResult = 10100;

/** The tallest solo/mute strip above a single key row: its letters are a quarter of it, so ten
    pixels high at most; a taller strip would only be empty space. */
constexpr double maxSoloMuteHeight = 40.0;

// Index 0 is a C, so the remainders 1, 3, 6, 8 and 10 are the black keys; index 13 gives 1 and is
// black again.
bool isBlackKey (int index)
{
    switch (index % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}
} // namespace

LoopsViewComponent::LoopsViewComponent()
    : mappingMode (std::make_unique<kvoxControllableHandle::StringParamDefHandle> (
          kvoxControllableLib::sharedStringType->createParameter ("mappingMode")))
{
    for (auto* choice : { "Standard", "Chromatic", "Slices", "Retro Sampler" })
        mappingMode->choices.add (choice);

    mappingMode->defaultValue.set ("Standard");
    mappingMode->value.set ("Standard");

    infoOverlay = std::make_unique<InfoOverlay>();
    loopInfo = std::make_unique<LoopInfoComponent>();
    addChildComponent (*loopInfo);
    loopInfo->setName ("loopInfo");
    setWantsKeyboardFocus (true);

    // The start layout is two rows of 36 keys and one row of 6 pads. These setters already call
    // resized(), which returns at once while no slots exist.
    setNumLoopsPerRow (0, 36);
    setNumRows (0, 2);
    setNumLoopsPerRow (1, 6);
    setNumRows (1, 1);

    addChildComponent (*infoOverlay);
    // The slots are added later, in createKeyComponents(); this keeps the overlay above them.
    infoOverlay->setAlwaysOnTop (true);
    resized();
}

// Listeners and command target are released first, while the view is still whole. The slots are
// held by plain pointers and deleted by hand; they refer back to this view, so they must not
// outlive it.
LoopsViewComponent::~LoopsViewComponent()
{
    if (editLoopIndex != nullptr)
        editLoopIndex->removeListener (this, false);

    if (triggerPlayMode != nullptr)
        triggerPlayMode->removeListener (this, false);

    // The command manager may outlive the view; it must not reach it as its first target.
    if (player != nullptr && player->getCommandManager().getFirstCommandTarget (0) == this)
        player->getCommandManager().setFirstCommandTarget (nullptr);

    for (auto* slot : keys)
        delete slot;

    for (auto* slot : pads)
        delete slot;

    for (auto* control : soloMutes)
        delete control;
}

// Takes effect once; a second call is ignored, whatever player it brings. The player is stored
// before the rest because createKeyComponents() and getNumLoops() depend on it.
void LoopsViewComponent::connectToEngine (VelorinPlayerInstanceBase& playerToUse)
{
    if (player != nullptr)
        return;

    player = &playerToUse;
    player->getCommandManager().registerAllCommandsForTarget (this);
    loopInfo->connectToEngine (*player);

    auto& engine = player->getEngine();

    if ((editLoopIndex = engine.getEditLoopIndexParameter()) != nullptr)
    {
        // Attached before the listener is added, since parameterChanged() reads the index through
        // editLoop.
        editLoop.attachTo (editLoopIndex->getValue());
        editLoopIndex->addListener (this, false);
    }

    if (auto* tree = engine.getControllable())
        if ((triggerPlayMode = tree->getParameter ("master.triggerPlayMode")) != nullptr)
            triggerPlayMode->addListener (this, false);

    createKeyComponents();
}

// Makes strip, key and pad of a loop in one pass, so the three arrays share the loop index. Keys
// start visible, pads and strips hidden, which matches view mode 0.
void LoopsViewComponent::createKeyComponents()
{
    // The connector calls this again after connecting, which already made the slots.
    if (player == nullptr || ! keys.isEmpty())
        return;

    const int numLoops = getNumLoops();

    for (int i = 0; i < numLoops; ++i)
    {
        const bool white = ! isBlackKey (i);

        auto* key = new KeyComponent (i, white, *player, *this);
        addAndMakeVisible (key);

        auto* control = new SoloMuteComponent (i, *player);
        addChildComponent (control);
        soloMutes.add (control);

        // White keys go behind their siblings, so the black keys that overlap them stay in front
        // for drawing and for clicks.
        if (white)
            key->toBack();

        keys.add (key);
        key->setWhiteKey (white);
        viewMode = 0;

        auto* pad = new PadComponent (i, *player, *this);
        addChildComponent (pad);
        pads.add (pad);
    }

    resized();
    updateInfoOverlay();
}

// getCurrentSlots() depends on viewMode, so the old slots have to be hidden before it changes and
// the new ones shown after. The final resized() hides those without a place in the visible rows.
void LoopsViewComponent::setViewMode (int mode)
{
    if (mode == viewMode)
        return;

    for (auto* slot : getCurrentSlots())
        slot->setVisible (false);

    viewMode = mode;

    for (auto* slot : getCurrentSlots())
        slot->setVisible (true);

    updateInfoOverlay();
    resized();
}

// A ValueTree is a handle to shared data, so a setter that writes to the returned copy changes the
// member's tree. View 0 means the keys, any other number the pads.
juce::ValueTree LoopsViewComponent::getViewSettings (int view) const
{
    return view == 0 ? keyViewSettings : padViewSettings;
}

// The index of the first loop shown, which sits in the lowest row.
int LoopsViewComponent::getOffset (int view) const
{
    return getViewSettings (view).getProperty ("offset", 0);
}

int LoopsViewComponent::getNumRows (int view) const
{
    return getViewSettings (view).getProperty ("numRows", 0);
}

int LoopsViewComponent::getNumLoopsPerRow (int view) const
{
    return getViewSettings (view).getProperty ("NumLoopsPerRow", 0);
}

// The overlay is refreshed because it looks at the loops from this offset on. The value is stored
// unchecked; layoutRow() ignores a row that starts below zero.
void LoopsViewComponent::setOffset (int view, int value)
{
    getViewSettings (view).setProperty ("offset", value, nullptr);
    updateInfoOverlay();
    resized();
}

void LoopsViewComponent::setNumRows (int view, int value)
{
    getViewSettings (view).setProperty ("numRows", value, nullptr);
    resized();
}

void LoopsViewComponent::setNumLoopsPerRow (int view, int value)
{
    getViewSettings (view).setProperty ("NumLoopsPerRow", value, nullptr);
    resized();
}

//==============================================================================
int LoopsViewComponent::getNumLoops() const
{
    return player != nullptr ? player->getEngine().getLoops().size() : 0;
}

// Replaces the whole selection; an index out of range just empties it and leaves the edit loop
// alone. The loop is added before editLoop is set, because parameterChanged() selects an edit loop
// that is not yet selected and would otherwise come back here. The old selection is copied so that
// its slots are redrawn too.
void LoopsViewComponent::selectLoop (int loop)
{
    const auto previous = selection;
    selection.clearQuick();

    if (juce::isPositiveAndBelow (loop, getNumLoops()))
    {
        selection.add (loop);
        editLoop.set (loop);
    }

    sendChangeMessage();
    repaintLoops (previous);
    repaintLoops (selection);
}

// A loop already selected is not added twice, though message and repaint still follow if asked
// for. A caller that adds several loops turns both off and does them once at the end.
void LoopsViewComponent::addToSelection (int loop, bool notify, bool setEditLoop, bool repaintSelection)
{
    if (juce::isPositiveAndBelow (loop, getNumLoops()) && ! selection.contains (loop))
    {
        selection.add (loop);

        if (setEditLoop)
            editLoop.set (loop);
    }

    if (notify)
        sendChangeMessage();

    if (repaintSelection)
        repaintLoops (selection);
}

// Leaves the edit loop as it is, so a caller that removes the edit loop has to choose another, as
// handleLoopClick() does.
void LoopsViewComponent::deselectLoop (int loop)
{
    selection.removeFirstMatchingValue (loop);
    sendChangeMessage();
    repaintLoops ({ loop });
}

// Returns true when the click is dealt with here (menu, edit screen, Ctrl selection) and false
// when it is left to the caller, which includes a Shift click whose range was just selected. Slots
// without content return false before any of this.
bool LoopsViewComponent::handleLoopClick (int loop, const juce::MouseEvent& event)
{
    if (player == nullptr || ! player->getEngine().loopHasContent (loop))
        return false;

    const auto& mods = event.mods;

    if (mods.isRightButtonDown())
    {
        // A right click inside a selection of several keeps it, so the menu's commands reach all
        // of them; outside it the clicked loop is selected alone.
        if (! isLoopSelected (loop))
            selectLoop (loop);

        auto& commands = player->getCommandManager();
        const auto menu = createKeyContextMenu (commands);
        // The view becomes the first target before the menu opens, so that the chosen command
        // finds it. The menu's result also goes to the colour setter, which drops anything but a
        // colour entry.
        commands.setFirstCommandTarget (this);
        setColourOfSelectedLoops (UserInteraction::getCurrent().showMenu (menu));
        return true;
    }

    // A drag with Alt held is not taken here and falls through to the selection rules below.
    if (mods.isAltDown() && ! event.mouseWasDraggedSinceMouseDown())
    {
        editLoop.set (loop);

        if (! isLoopSelected (loop))
            selectLoop (loop);

        if (auto* mainComponent = findParentMainComponent (this))
            mainComponent->setScreenMode (0, true);

        return true;
    }

    if (! mods.isCtrlDown())
    {
        if (mods.isShiftDown() && ! selection.isEmpty())
        {
            // The range starts at the loop added last, not at the lowest. With 3 last and a click
            // on 6 it covers 4, 5 and 6; with 6 last and a click on 3 it covers 5, 4 and 3. A
            // click on the last loop itself adds nothing. The value is copied since the list grows
            // during the walk.
            const int last = selection.getLast();
            const int step = loop >= last ? 1 : -1;

            for (int j = last; j != loop;)
            {
                j += step;

                // Slots without content inside the range are passed over. Message and repaint are
                // held back until the walk is done, and only the clicked loop may become the edit
                // loop.
                if (! isLoopSelected (j) && player->getEngine().loopHasContent (j))
                    addToSelection (j, false, j == loop, false);
            }

            editLoop.set (loop);
            repaintLoops (selection);
            sendChangeMessage();
        }

        return false;
    }

    // The size test keeps a lone selected loop from being toggled off, so a Ctrl click does not
    // empty the selection. The loop is removed before getFirst() is read, which then names one
    // that is still selected.
    if (isLoopSelected (loop) && selection.size() > 1)
    {
        deselectLoop (loop);
        editLoop.set (selection.getFirst());
    }
    else
    {
        addToSelection (loop, true, true, true);
        editLoop.set (loop);
    }

    return true;
}

//==============================================================================
VelorinLoop* LoopsViewComponent::findFirstEmptyLoop() const
{
    if (player == nullptr)
        return nullptr;

    // A total length of zero marks a loop as empty, and the lowest index wins. Loops without that
    // parameter are passed over.
    for (auto* loop : player->getEngine().getLoops())
        if (auto* length = loop->getControllable()->getParameter ("totalLength"))
            if (length->getValue()->getInt() == 0)
                return loop;

    return nullptr;
}

Parameter* LoopsViewComponent::getEditLoopIndexParameter() const
{
    return player != nullptr ? player->getEngine().getEditLoopIndexParameter() : nullptr;
}

Parameter* LoopsViewComponent::getMappingModeParameter() const
{
    return mappingMode->def;
}

// A result outside the palette is dropped: 0 gives entry -10100 and is ignored, while 10103 is
// entry 3.
void LoopsViewComponent::setColourOfSelectedLoops (int menuResult)
{
    const auto& palette = BaseLoopComponent::getLoopColourPalette();
    const int entry = menuResult - firstColourResult;

    if (player == nullptr || ! juce::isPositiveAndBelow (entry, palette.size()))
        return;

    // The neutral entry stands for "no colour of its own".
    const auto colour = entry == palette.size() - 1 ? juce::Colour (0xff000000) : palette[entry];
    // Hex digits with the alpha first, so the neutral entry is written as ff000000.
    const auto code = juce::String::toHexString ((int) colour.getARGB());
    const auto& loops = player->getEngine().getLoops();

    for (const int index : selection)
        if (auto* loop = loops[index].get())
            if (auto* parameter = loop->getControllable()->getParameter ("colourCode"))
                parameter->getValue()->setString (code);
}

// Copies the pointers into an array of the base type, in loop order, so callers treat keys and
// pads alike. Hidden slots are included.
juce::Array<BaseLoopComponent*> LoopsViewComponent::getCurrentSlots() const
{
    juce::Array<BaseLoopComponent*> slots;

    if (viewMode == 0)
        slots.addArray (keys);
    else
        slots.addArray (pads);

    return slots;
}

// Indexing a JUCE array out of range gives null, which repaintLoops() relies on.
BaseLoopComponent* LoopsViewComponent::getSlot (int index) const
{
    if (viewMode == 0)
        return keys[index];

    return pads[index];
}

// A key's outline is drawn by the view in paintOverChildren() and can reach past the slot's edge,
// so the view repaints an area one pixel larger on each side instead of the slot alone.
void LoopsViewComponent::repaintSlot (BaseLoopComponent& slot)
{
    auto area = slot.getBounds().expanded (1);
    repaint (area.withSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight())));
    updateInfoOverlay();
}

void LoopsViewComponent::repaintLoops (const juce::Array<int>& loops)
{
    for (const int index : loops)
        if (auto* slot = getSlot (index))
            repaintSlot (*slot);
}

// Looks at the row that starts at the offset, not at further rows. With offset 36, 36 per row and
// 72 loops it tests 36 to 71 and stops at the first file name found. An empty range counts as an
// empty row and shows the overlay.
void LoopsViewComponent::updateInfoOverlay()
{
    if (player == nullptr)
        return;

    const int offset = getOffset (viewMode);
    const int end = juce::jmin (getNumLoops(), offset + getNumLoopsPerRow (viewMode));
    bool rowEmpty = true;

    for (int i = juce::jmax (0, offset); i < end && rowEmpty; ++i)
        rowEmpty = getLoopFileName (i).isEmpty();

    infoOverlay->setVisible (rowEmpty);
}

juce::String LoopsViewComponent::getLoopFileName (int loop) const
{
    if (player != nullptr)
        if (auto* entry = player->getEngine().getLoops()[loop].get())
            if (auto* fileName = entry->getSampleFileNameParameter())
                return fileName->getValue()->getString();

    return {};
}

// Goes through all slots of the current view, those without a place included, and adds to the
// selection instead of replacing it. The edit loop stays as it is.
void LoopsViewComponent::selectAllLoopsWithSample()
{
    const auto slots = getCurrentSlots();

    for (int i = 0; i < slots.size(); ++i)
    {
        if (! slots[i]->hasSample())
            continue;

        if (juce::isPositiveAndBelow (i, getNumLoops()) && ! isLoopSelected (i))
            selection.add (i);

        sendChangeMessage();
        repaintLoops (selection);
    }
}

//==============================================================================
void LoopsViewComponent::resized()
{
    const auto slots = getCurrentSlots();

    if (slots.isEmpty())
        return;

    const int w = getWidth();
    const int h = getHeight();
    const bool keyboard = viewMode == 0;
    const int numRows = getNumRows (viewMode);
    const bool oneKeyRow = keyboard && numRows == 1;
    int top = 0;
    int area = h;

    if (oneKeyRow)
    {
        // The info line takes 13 % of the height but at least its legible height, and never more
        // than the view has. A view 300 high gives it 39 pixels, provided the legible height is
        // not greater.
        const auto infoHeight = juce::jmin ((double) h, juce::jmax (0.13 * h, (double) LoopInfoComponent::getLegibleHeight()));
        loopInfo->setBounds (0, juce::roundToInt (h - infoHeight), w, juce::roundToInt (infoHeight));
        loopInfo->setVisible (true);

        // The keys take what the solo/mute strip's letters do not need, so a tall view is filled
        // by its keys instead of a wide empty strip above them.
        const double rest = h - infoHeight;
        // With the info line at its 13 % share, rest / 0.87 is the full height, so the middle term
        // leaves the keys at least half of the view. At 300 high the terms are 261, 111 and 40:
        // the strip gets 40, the keys 221. At 100 high they are 87, 37 and 40: the strip gets 37,
        // the keys 50.
        const double band = juce::jmin (rest, rest - (rest / 0.87) * 0.5, maxSoloMuteHeight);
        top = juce::roundToInt (band);
        area = juce::roundToInt (rest - band);
    }
    else
    {
        loopInfo->setVisible (false);
    }

    for (auto* control : soloMutes)
        control->setVisible (oneKeyRow);

    // Hidden first; layoutRow() shows the ones it places, so slots outside the visible range need
    // no handling of their own.
    for (auto* slot : slots)
        slot->setVisible (false);

    const int perRow = getNumLoopsPerRow (viewMode);
    const int offset = getOffset (viewMode);

    if (numRows > 0)
    {
        // Rows are filled from the bottom up with a gap of one pixel. With an area of 200 and two
        // rows each is 99 high: the first starts 101 below top, the second 1 below it, and the
        // leftover pixel stays above.
        const int rowHeight = (area - (numRows - 1)) / numRows;
        int free = area;

        for (int k = 0; k < numRows && offset + k * perRow < slots.size(); ++k)
        {
            const int rowH = juce::jmin (free, rowHeight);
            layoutRow (offset + k * perRow, perRow, { 0, top + free - rowH, w, rowH });
            free -= rowH;
            free -= juce::jmin (free, 1);
        }
    }

    infoOverlay->setBounds (0, 0, w, h);
}

void LoopsViewComponent::layoutRow (int start, int count, juce::Rectangle<int> rowArea)
{
    // Also guards the division by count below.
    if (count <= 0 || start < 0)
        return;

    if (viewMode != 0)
    {
        // One pixel stays free between neighbours: a width of 605 for 6 pads gives (605 - 6 + 1) /
        // 6 = 100, and steps of 101 put the last pad at 505, ending at 605. A remainder of the
        // division stays empty on the right.
        const int padWidth = (rowArea.getWidth() - count + 1) / count;
        const int end = juce::jmin (start + count, pads.size());
        int x = rowArea.getX();
        int remaining = rowArea.getWidth();

        for (int i = start; i < end; ++i)
        {
            pads[i]->setBounds (x, rowArea.getY(), juce::jmin (remaining, padWidth + 1, padWidth), rowArea.getHeight());
            pads[i]->setVisible (true);
            const int step = juce::jmin (remaining, padWidth + 1);
            x += step;
            remaining -= step;
        }

        return;
    }

    const auto bounds = getKeyboardKeyBounds (start, count, rowArea.toFloat());

    for (int i = 0; i < bounds.size(); ++i)
    {
        auto* key = keys[start + i];

        // A row can ask for more keys than there are loops; it then ends early.
        if (key == nullptr)
            break;

        const auto& r = bounds.getReference (i);
        const juce::Rectangle<int> placed (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()),
                                           juce::roundToInt (r.getHeight()));
        key->setBounds (placed);
        key->setVisible (true);

        // The strip reaches from the view's top to the key's, filling the space resized() left
        // above a single key row. With several rows the controls get bounds too but stay hidden.
        if (auto* control = soloMutes[start + i])
            control->setBounds (placed.getX(), 0, placed.getWidth(), placed.getY());
    }
}

//==============================================================================
void LoopsViewComponent::paintOverChildren (juce::Graphics& g)
{
    // Black keys lie over white ones, so their outlines come in a second pass and end up on top.
    const auto slots = getCurrentSlots();

    for (auto* slot : slots)
        if (slot->isWhiteKey())
            drawSlotOutline (g, *slot);

    for (auto* slot : slots)
        if (! slot->isWhiteKey())
            drawSlotOutline (g, *slot);
}

// Outlines the part of a key that can be seen: starts from its rectangle, cuts away keys lying
// over it and strokes what remains. Pads and hidden keys are left alone.
void LoopsViewComponent::drawSlotOutline (juce::Graphics& g, BaseLoopComponent& slot)
{
    if (viewMode != 0 || ! slot.isVisible())
        return;

    // While several loops are selected, a visible key is asked for its state colour even if it is
    // not muted, soloed or a drop target.
    const bool outlined = slot.isMuted() || slot.isSoloed() || slot.isDropHighlighted() || selection.size() > 1;
    const auto colour = outlined ? slot.getStateColour() : juce::Colour (0x00000000);

    // A transparent outline leaves nothing on the screen.
    if (colour.isTransparent())
        return;

    const auto bounds = slot.getBounds().toFloat();
    const auto region = slot.isWhiteKey() ? bounds.reduced (1.0f) : bounds.withTrimmedTop (1.0f);

    if (region.isEmpty())
        return;

    juce::RectangleList<float> rectangles (region);
    const juce::Rectangle<float> inner (bounds.getX() + 1.0f, bounds.getY() + 1.0f, juce::jmax (0.0f, bounds.getWidth() - 2.0f),
                                        juce::jmax (0.0f, bounds.getHeight() - 2.0f));

    // getComponentAt() gives the frontmost component, so probing one pixel inside the corners
    // finds keys that cover this one. A black key over a white key's upper right corner is cut out
    // there, and the outline follows the L shape that is left.
    for (const auto corner : { inner.getTopLeft(), inner.getTopRight(), inner.getBottomLeft(), inner.getBottomRight() })
        if (auto* other = dynamic_cast<BaseLoopComponent*> (getComponentAt (corner)))
            if (other != &slot)
                rectangles.subtract (other->getBounds().toFloat());

    const auto path = createRectangleListOutline (rectangles);

    if (! g.getClipBounds().isEmpty() && ! path.isEmpty())
    {
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

// Cuts from the edge the stretch it shares with the other line and returns none, one or two
// pieces. An edge from x 0 to 10 and another from 4 to 6 at the same y leave 0 to 4 and 6 to 10.
// Lines that are slanted, at right angles or apart leave the edge whole.
juce::Array<juce::Line<float>> LoopsViewComponent::subtractOverlap (juce::Line<float> edge, juce::Line<float> other)
{
    // Comparing floats exactly works here because drawSlotOutline() supplies whole pixel values.
    const bool horizontal = edge.getStartY() == edge.getEndY();
    const bool otherHorizontal = other.getStartY() == other.getEndY();
    const bool vertical = edge.getStartX() == edge.getEndX();
    const bool otherVertical = other.getStartX() == other.getEndX();

    // Along which coordinate the two run, when they lie on one line.
    bool alongX;

    if (horizontal && otherHorizontal && ! (vertical && otherVertical) && edge.getStartY() == other.getStartY())
        alongX = true;
    else if (vertical && otherVertical && ! (horizontal && otherHorizontal) && edge.getStartX() == other.getStartX())
        alongX = false;
    else
        return { edge };

    const auto coordinate = [alongX] (juce::Point<float> p) { return alongX ? p.x : p.y; };
    const auto pointAt = [alongX, &edge] (float c) {
        return alongX ? juce::Point<float> (c, edge.getStartY()) : juce::Point<float> (edge.getStartX(), c);
    };

    const float a0 = coordinate (edge.getStart()), a1 = coordinate (edge.getEnd());
    const float lo = juce::jmin (a0, a1), hi = juce::jmax (a0, a1);
    const float otherLo = juce::jmin (coordinate (other.getStart()), coordinate (other.getEnd()));
    const float otherHi = juce::jmax (coordinate (other.getStart()), coordinate (other.getEnd()));
    const float cutLo = juce::jmax (lo, otherLo), cutHi = juce::jmin (hi, otherHi);

    // Touching in a single point is no overlap, so edges that merely meet end to end stay whole.
    if (cutHi <= cutLo)
        return { edge };

    // The pieces before and after the overlap, in the edge's own direction.
    juce::Array<juce::Line<float>> pieces;
    const bool forward = a1 >= a0;

    if (forward)
    {
        if (lo < cutLo)
            pieces.add ({ pointAt (lo), pointAt (cutLo) });
        if (cutHi < hi)
            pieces.add ({ pointAt (cutHi), pointAt (hi) });
    }
    else
    {
        // An edge from 10 to 0 with 4 to 6 cut out gives 10 to 6 first, then 4 to 0.
        if (cutHi < hi)
            pieces.add ({ pointAt (hi), pointAt (cutHi) });
        if (lo < cutLo)
            pieces.add ({ pointAt (cutLo), pointAt (lo) });
    }

    return pieces;
}

// Drops the borders between touching rectangles, so the list is outlined as one shape. Two
// rectangles of 10 by 5, one on top of the other, share the line at y 5; it vanishes from both,
// and six of the eight edges remain.
juce::Path LoopsViewComponent::createRectangleListOutline (const juce::RectangleList<float>& rectangles)
{
    const auto edgesOf = [] (juce::Rectangle<float> r) {
        return std::array<juce::Line<float>, 4> { juce::Line<float> (r.getTopLeft(), r.getTopRight()),
                                                  juce::Line<float> (r.getTopRight(), r.getBottomRight()),
                                                  juce::Line<float> (r.getBottomRight(), r.getBottomLeft()),
                                                  juce::Line<float> (r.getBottomLeft(), r.getTopLeft()) };
    };

    juce::Path path;
    const int count = rectangles.getNumRectangles();

    for (int i = 0; i < count; ++i)
    {
        for (const auto& edge : edgesOf (rectangles.getRectangle (i)))
        {
            juce::Array<juce::Line<float>> pieces { edge };

            for (int j = 0; j < count && ! pieces.isEmpty(); ++j)
            {
                if (j == i)
                    continue;

                // Another rectangle's edge may split the pieces further, so what one step leaves
                // is the input of the next.
                for (const auto& otherEdge : edgesOf (rectangles.getRectangle (j)))
                {
                    juce::Array<juce::Line<float>> remaining;

                    for (const auto& piece : pieces)
                        remaining.addArray (subtractOverlap (piece, otherEdge));

                    pieces.swapWith (remaining);
                }
            }

            for (const auto& piece : pieces)
                path.addLineSegment (piece, 1.0f);
        }
    }

    return path;
}

//==============================================================================
LoopsViewComponent::InfoOverlay::InfoOverlay()
{
    // Lets clicks through to the slots below. It also keeps getComponentAt() in drawSlotOutline()
    // from returning the overlay in place of a key.
    setInterceptsMouseClicks (false, false);
}

void LoopsViewComponent::InfoOverlay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colour (VelorinColours::charcoal).withAlpha ((juce::uint8) 0x80));
    g.setColour (juce::Colour (VelorinColours::orange));
    // The floor of 0.1 keeps the font height above zero in a view without height.
    g.setFont (getMediumFont2 (juce::jmax (0.1f, 0.6f * h)));
    drawTextInRect (g, text, 0.1f * w, 0.1f * h, 0.8f * w, 0.8f * h, juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
void LoopsViewComponent::parameterChanged (ParameterPtr parameter)
{
    // Runs for both parameters the view listens to. An edit loop outside the selection replaces
    // it; one already selected leaves a multiple selection alone, which is why the click handling
    // can set editLoop without losing it.
    const int current = editLoop.get();

    if (! isLoopSelected (current))
        selectLoop (current);

    // Switching this mode on triggers the selected loops at once; switching it off does nothing
    // here. The selection was brought up to date above.
    if (parameter == triggerPlayMode && triggerPlayMode != nullptr && triggerPlayMode->getValue()->getBool() && player != nullptr)
        for (const int index : selection)
            if (auto* loop = player->getEngine().getLoops()[index].get())
                loop->requestTrigger (true, 1.0f);
}

juce::ApplicationCommandTarget* LoopsViewComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

// A command listed here also needs its case in getCommandInfo() and in perform().
void LoopsViewComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    using namespace KeyCommandIds;
    commands.addArray ({ clearSelectedKeys, clearKeyboard, clearAll, exportModified, exportOriginal, showSampleInBrowser, copySettings,
                         pasteSettings });
}

void LoopsViewComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result)
{
    using namespace KeyCommandIds;
    // Showing in the browser and copying work on the first selected loop alone, so they are
    // disabled while several are selected.
    const bool several = selection.size() > 1;

    switch (commandId)
    {
        case clearSelectedKeys:
            result.setInfo ("Clear Selected Keys", "Unload sample from the selected key (s) and reset all parameters", {}, 0);
            break;
        case clearKeyboard:
            // The first selected loop decides the half: of 72 loops, 35 reads "Lower" and 36
            // "Upper".
            result.setInfo (juce::String ("Clear ") + (getFirstSelectedLoop() < getNumLoops() / 2 ? "Lower" : "Upper") + " Keyboard",
                            "Unload all samples from the lower or upper keyboard", {}, 0);
            break;
        case clearAll:
            result.setInfo ("Clear All", "Unload all samples from the keyboard", {}, 0);
            break;
        case exportOriginal:
            result.setInfo ("Export Original", "Export the original samples from the soundbank (not stretched or modified in any way)", {}, 0);
            break;
        case exportModified:
            result.setInfo ("Export Modified", "Export the sample with loop range and all parameters applied", {}, 0);
            break;
        case showSampleInBrowser:
            result.setInfo ("Sample in Browser", "Reveals the location of this sample in the library", {},
                            several ? juce::ApplicationCommandInfo::isDisabled : 0);
            break;
        case copySettings:
            result.setInfo ("Copy Settings", "Copies parameter values of the selected key", {},
                            several ? juce::ApplicationCommandInfo::isDisabled : 0);
            break;
        case pasteSettings:
            result.setInfo ("Paste Settings", "Applies the previously copied parameters to all selected keys", {},
                            copiedSettings == nullptr ? juce::ApplicationCommandInfo::isDisabled : 0);
            break;
        default:
            break;
    }
}

bool LoopsViewComponent::perform (const InvocationInfo& info)
{
    using namespace KeyCommandIds;

    if (player == nullptr)
        return false;

    auto& engine = player->getEngine();
    auto& undo = player->getUndoManager();
    const int numLoops = getNumLoops();

    switch (info.commandID)
    {
        case clearSelectedKeys:
        {
            const int n = selection.size();
            const auto name = n > 1 ? "Clear " + juce::String (n) + " keys"
                                    : n == 1 ? "Clear key " + VelorinEngine::getLoopKeyName (selection.getFirst()) : juce::String();
            // Copied, so a change of the selection while the keys are cleared cannot disturb the
            // walk in clearLoops().
            const auto loops = selection;
            clearLoops (name, loops);
            clearSelection();
            return true;
        }

        case clearKeyboard:
        {
            // With 72 loops the halves are 0 to 35 and 36 to 71; a half is cleared whole, whether
            // its keys are selected or not.
            const bool upper = getFirstSelectedLoop() >= numLoops * 0.5;
            juce::Array<int> loops;

            for (int i = upper ? numLoops / 2 : 0; i < (upper ? numLoops : numLoops / 2); ++i)
                loops.add (i);

            clearLoops (juce::String ("Clear ") + (upper ? "Upper" : "Lower") + " Keyboard", loops);
            clearSelection();
            return true;
        }

        case clearAll:
        {
            juce::Array<int> loops;

            for (int i = 0; i < numLoops; ++i)
                loops.add (i);

            clearLoops ("Clear All Keys", loops);

            if (engine.isStandaloneBuild())
                engine.resetTempo();

            clearSelection();
            return true;
        }

        case exportOriginal:
        {
            // The task gets a copy and not the view's own list. It lives on the stack, so
            // runLoopExportTask() has to be finished with it on return.
            auto loops = selection;
            ExportOriginalSampleTask task (engine, loops, player->getLibraryDatabase());
            runLoopExportTask (task);
            return true;
        }

        case exportModified:
        {
            auto loops = selection;
            ExportRenderedSampleTask task (engine, loops);
            runLoopExportTask (task);
            return true;
        }

        case showSampleInBrowser:
        {
            // Without an address the browser is left as it is, yet the command still counts as
            // handled.
            const auto address = getLoopFileName (getFirstSelectedLoop());

            if (address.isNotEmpty())
                if (auto* mainComponent = findParentMainComponent (this))
                    mainComponent->showItemInBrowser (address);

            return true;
        }

        case copySettings:
        {
            // Stores the loop's state as XML at this moment, so later edits of the loop do not
            // alter what is pasted. Holding a document is also what enables the paste command.
            if (auto* loop = engine.getLoops()[getFirstSelectedLoop()].get())
                copiedSettings = new SharedXmlDocument (kvoxControllableToolbox::createControllableStateXml (loop->getControllable()));

            return true;
        }

        case pasteSettings:
        {
            // Starting a transaction before the actions lets one undo step revert the paste on all
            // selected keys. The actions are given the same document.
            undo.beginNewTransaction ("Paste settings to " + juce::String (selection.size()) + " keys");

            if (copiedSettings != nullptr)
                for (const int index : selection)
                    undo.perform (new PasteLoopParametersAction (engine, index, copiedSettings));

            return true;
        }

        default:
            return false;
    }
}

// First in the order of selecting, which need not be the lowest index. With nothing selected it is
// 0, so commands for a single loop then act on the first key.
int LoopsViewComponent::getFirstSelectedLoop() const
{
    return selection.isEmpty() ? 0 : selection.getFirst();
}

// Needs a connected player, which perform() checks beforehand. The keys share one transaction, so
// a single undo step covers them all; the UndoManager takes ownership of the actions passed to it.
void LoopsViewComponent::clearLoops (const juce::String& transactionName, const juce::Array<int>& loops)
{
    auto& undo = player->getUndoManager();
    undo.beginNewTransaction (transactionName);

    for (const int index : loops)
        undo.perform (new ClearKeyAction (player->getEngine(), index));
}
