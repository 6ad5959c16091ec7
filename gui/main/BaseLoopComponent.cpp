/*
 * Gives one slot of the loop grid its behaviour: it mirrors the parameters of its loop, turns
 * mouse presses into trigger requests and accepts dropped samples, userbanks and other slots. The
 * constructor attaches cached values to the engine's parameters, and a change of a heard parameter
 * ends in a repaint through the view. A drag passes through enter, exit and drop, which work out
 * the slots concerned from the view's mapping mode; the drop then runs undoable actions grouped in
 * a transaction. Highlights are switched off in the mode that lit them before a drop changes
 * anything, and the mapping mode goes back to standard after a mapped drop.
 */
#include "gui/main/BaseLoopComponent.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/LoopActions.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/UserbankActions.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/VelorinLibraryItem.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/layout/Arranger.h"
#include "ui/toolkit/layout/OverlayManager.h"
#include "ui/toolkit/widgets/ColoredBox.h"

#include <vector>

namespace
{
using kvoxControllableAPI::Parameter;
using kvoxControllableAPI::ParameterPtr;

// Only the text that accompanies a slot drag. Targets recognise a dragged slot by its source
// component, not by this prefix.
constexpr const char* loopDragPrefix = "Loop ";
// The chromatic range is the slot itself with twelve slots on either side, 12 + 1 + 12 = 25, so
// the offset must stay at minus half of the range, rounded towards zero.
constexpr int chromaticRange = 25, chromaticOffset = -12, retroSamplerCentre = 36, retroSamplerMapRange = 13;

const char* const corvelLimitWarningText
    = "WARNING: Maximum number of CORVEL instances reached! No additional loops can be processed with CORVEL. "
      "The maximum number of CORVEL instances can be changed in your preferences.";

// The names Content, Label and OkButton are looked up again in createCorvelLimitWarning. A name
// changed only here would make that lookup come back null and leave its section without a
// component.
const char* const corvelLimitWarningMarkup = "Content relativeSize=[0.4 0.25] padding=[0 10 0 10] childSpacerSize=5 "
                                             "childSpacerPlacement=all { Label, OkButton relativeSize=[0.2 0.15] }";
} // namespace

// An index outside the engine's loops leaves the loop pointer null. The slot then hears only the
// edit loop index, and the trigger code tests the pointer before using it.
BaseLoopComponent::BaseLoopComponent (int index, VelorinPlayerInstanceBase& playerToUse, LoopsViewComponent& view)
    : loopIndex (index), player (playerToUse), loopsView (view)
{
    auto* tree = getEngine().getControllable();

    // Attached without a listener, because mouseUp reads the mode when it needs it and a change of
    // mode calls for no repaint.
    if (auto* playMode = tree->getParameter ("master.triggerPlayMode"))
        triggerPlayMode.attachTo (playMode->getValue());

    const auto& loops = getEngine().getLoops();
    loop = juce::isPositiveAndBelow (loopIndex, loops.size()) ? loops[loopIndex].get() : nullptr;

    if (loop != nullptr)
    {
        auto* parameters = loop->getControllable();
        listenTo (parameters, "trigger", &trigger, nullptr);
        listenTo (parameters, "playing", &playing, nullptr);
        listenTo (parameters, "loading", &loading, nullptr);
        listenTo (parameters, "rendering", &rendering, nullptr);
        listenTo (parameters, "totalLength", nullptr, &totalLength);
        listenTo (parameters, "soloed", &soloed, nullptr);
        listenTo (parameters, "muted", &muted, nullptr);
        listenTo (parameters, "globalReverse", &globalReverse, nullptr);
        // Heard without a cached value so that a new colour repaints the slot. The parameter
        // itself is kept for reading.
        listenTo (parameters, "colourCode", nullptr, nullptr);
        colourCode = parameters->getParameter ("colourCode");
    }

    listenTo (tree, "editLoopIndex", nullptr, &editLoopIndex);
}

BaseLoopComponent::~BaseLoopComponent()
{
    // Removal passes the same second argument as listenTo did when adding. Everything listened to
    // is in this list, so a listener added elsewhere without being recorded here would outlive the
    // slot.
    for (auto& parameter : listenedTo)
        parameter->removeListener (this, false);
}

// Registers once per parameter and optionally attaches a cached value to it. A missing tree or an
// unknown name is skipped silently, so the cached value then stays unattached.
void BaseLoopComponent::listenTo (kvoxControllableAPI::Controllable* controllable, const char* name,
                                  kvoxControllableLib::BoolShortcutValue* boolValue, kvoxControllableLib::IntShortcutValue* intValue)
{
    auto* parameter = controllable != nullptr ? controllable->getParameter (name) : nullptr;

    // A repeated call for a parameter already in the list also ends here, before attaching, so
    // both targets have to be passed in the first call.
    if (parameter == nullptr || listenedTo.contains (parameter))
        return;

    parameter->addListener (this, false);
    listenedTo.add (parameter);

    // A cached value that already has a source keeps it.
    if (boolValue != nullptr && ! boolValue->hasDatum())
        boolValue->attachTo (parameter->getValue());

    if (intValue != nullptr && ! intValue->hasDatum())
        intValue->attachTo (parameter->getValue());
}

VelorinEngine& BaseLoopComponent::getEngine() const
{
    return player.getEngine();
}

int BaseLoopComponent::getNumLoops() const
{
    return getEngine().getLoops().size();
}

//==============================================================================
bool BaseLoopComponent::isSelected() const
{
    return loopsView.isLoopSelected (loopIndex);
}

juce::String BaseLoopComponent::getKeyName (int index)
{
    return VelorinEngine::getLoopKeyName (index);
}

// The order of the tests is the priority: a muted loop that is also selected shows white, and one
// both soloed and muted shows the solo colour. With none of these the result has zero alpha, so it
// draws nothing.
juce::Colour BaseLoopComponent::getStateColour() const
{
    if (dropHighlighted || isSelected())
        return juce::Colour (0xffffffff);

    if (isSoloed())
        return juce::Colour (0xffdf1379);

    if (isMuted())
        return juce::Colour (0xff2bf02d);

    return juce::Colour (0x00ffffff);
}

const juce::Array<juce::Colour>& BaseLoopComponent::getLoopColourPalette()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const juce::Array<juce::Colour> palette { juce::Colour (0xff048c3a), juce::Colour (0xff009fd4), juce::Colour (0xffb50489),
                                                     juce::Colour (0xffff0000), juce::Colour (0xffbfbbb0) };
    return palette;
}

// Builds the text as an outline at the font's default size, scales it to the wanted height and
// then places it inside the inset area. Only the height sets the scale; the width of the area
// plays no part in it.
juce::Path BaseLoopComponent::createSlotTextPath (const juce::String& text, juce::Justification justification,
                                                  juce::Rectangle<float> area, float insetProportion, float heightProportion,
                                                  DrawnText* drawn)
{
    // The inset is a share of each dimension and is taken from both sides. An area of 100 by 20
    // with an inset of 0.1 loses 10 left and right and 2 above and below, leaving 80 by 16.
    const auto inner = juce::Rectangle<float> (area.getX() + area.getWidth() * insetProportion,
                                               area.getY() + area.getHeight() * insetProportion,
                                               area.getWidth() * (1.0f - 2.0f * insetProportion),
                                               area.getHeight() * (1.0f - 2.0f * insetProportion));

    juce::GlyphArrangement glyphs;
    // The baseline lies at y = 0, so most of the outline has negative y until it is moved to the
    // origin further down.
    glyphs.addLineOfText (juce::Font (getBoldTypeface()), text, 0.0f, 0.0f);

    juce::Path path;
    glyphs.createPath (path);

    auto bounds = path.getBounds();

    // Empty text or text of spaces has no outline. Leaving here avoids a division by a zero height
    // below, and the drawn record stays untouched.
    if (path.isEmpty() || bounds.getHeight() <= 0.0f)
        return {};

    // Never below the scale at which the typeface's capitals are legible.
    const juce::Font font (getBoldTypeface());
    // The share applies to the full area, not the inset one, and is measured against the outline's
    // own height: 0.5 of an area 20 high asks for 10, so an outline 8 high is scaled by 1.25.
    // Words without tall letters are therefore enlarged more than words with them.
    const float scale = juce::jmax (heightProportion * area.getHeight() / bounds.getHeight(), legibleHeightOfFont (font) / font.getHeight());
    path.applyTransform (juce::AffineTransform::scale (scale));

    // Records the font at the size really drawn, with the same scale as the outline, so the two
    // must be derived from one value.
    if (drawn != nullptr)
        *drawn = { text, font.withHeight (font.getHeight() * scale), inner, justification, 1 };
    // Moves the outline's top-left corner to the origin, so that the x and y worked out below are
    // directly the position of the visible shape, without side bearings or the baseline.
    bounds = path.getBounds();
    path.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY()));
    bounds = path.getBounds();

    // Left and top are the fallback when no other flag is set. In an inner area from x = 10 to 90,
    // an outline 30 wide starts at 10, at 35 when centred, or at 60 when right-aligned.
    float x = inner.getX(), y = inner.getY();

    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = inner.getCentreX() - bounds.getWidth() * 0.5f;
    else if (justification.testFlags (juce::Justification::right))
        x = inner.getRight() - bounds.getWidth();

    if (justification.testFlags (juce::Justification::verticallyCentred))
        y = inner.getCentreY() - bounds.getHeight() * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        y = inner.getBottom() - bounds.getHeight();

    path.applyTransform (juce::AffineTransform::translation (x, y));
    return path;
}

//==============================================================================
void BaseLoopComponent::parameterChanged (ParameterPtr parameter)
{
    loopParameterChanged (parameter);
}

// The parameter is not looked at: whichever one changed, the slot is redrawn as a whole from its
// current values.
void BaseLoopComponent::loopParameterChanged (ParameterPtr)
{
    loopsView.repaintSlot (*this);
}

//==============================================================================
namespace
{
bool isModifiedClick (const juce::ModifierKeys& mods)
{
    return mods.isRightButtonDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isShiftDown();
}
} // namespace

// Takes only plain presses and tells the caller whether it did. Modified presses are left for
// mouseUp, which offers them to the view, and for mouseDrag.
bool BaseLoopComponent::handleTriggerClick (const juce::MouseEvent& event)
{
    if (isModifiedClick (event.mods) || loop == nullptr)
        return false;

    // Read before the request, which asks for the opposite state. A loop that is already triggered
    // can thus be released even while its length is still 0.
    const bool triggered = isTriggered();

    // A slot whose sample is still being prepared takes the press too: the loop starts as soon
    // as its sample is there, while the key is still held (gate) or until pressed again (toggle).
    // Only a slot without any sample ignores it.
    if (totalLength.get() <= 0 && ! triggered && loop->getSampleFileName().isEmpty())
        return false;

    loop->requestTrigger (! triggered, 1.0f);
    loopsView.selectLoop (loopIndex);
    return true;
}

void BaseLoopComponent::mouseDown (const juce::MouseEvent& event)
{
    if (handleTriggerClick (event) && getEngine().loopHasContent (loopIndex))
        loopsView.selectLoop (loopIndex);
}

// A modified click belongs to the view first, and the gate release is skipped only if the view
// accepts it. In toggle mode the release does nothing, and the next press stops the loop.
void BaseLoopComponent::mouseUp (const juce::MouseEvent& event)
{
    if (isModifiedClick (event.mods) && loopsView.handleLoopClick (loopIndex, event))
        return;

    // Gate mode: the loop plays while the mouse is held.
    if (! triggerPlayMode.get() && loop != nullptr)
        loop->requestTrigger (false, 1.0f);
}

void BaseLoopComponent::mouseDrag (const juce::MouseEvent& event)
{
    // A plain drag starts nothing, since its press has already triggered the loop. Alt or Shift is
    // required here, and the drop reads the modifiers again to choose between copy and move.
    if (! hasSample() || ! event.mouseWasDraggedSinceMouseDown() || ! (event.mods.isAltDown() || event.mods.isShiftDown()))
        return;

    // A standard drop works on the selection rather than on the dragged slot, so the slot has to
    // be selected before the drag begins.
    if (! isSelected())
        loopsView.selectLoop (loopIndex);

    resetMappingMode();

    // Later drag events of the same gesture start nothing new.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (loopDragPrefix + juce::String (loopIndex), this, juce::ScaledImage(), false);
}

//==============================================================================
int BaseLoopComponent::getMappingMode() const
{
    // The parameter's choice index is compared directly with the mapping constants, so the order
    // of its choices must match them. Without the parameter the mode is standard.
    auto* mode = loopsView.getMappingModeParameter();
    return mode != nullptr ? mode->getValue()->getChoiceIndex() : standardMapping;
}

void BaseLoopComponent::resetMappingMode()
{
    if (auto* mode = loopsView.getMappingModeParameter())
        mode->getValue()->setString ("Standard");
}

// Snap times are the borders between slices, so five times give four slices. An empty list would
// give -1, which is raised to 0.
int BaseLoopComponent::getSnapSliceCount (int index) const
{
    const auto& loops = getEngine().getLoops();

    if (auto* source = loops[index].get())
        if (auto snapTimes = source->getLoopSnapTimesParameter())
            if (auto* list = snapTimes->getValueList())
                return juce::jmax (0, list->size() - 1);

    return 0;
}

// The number of slots that a drop of library samples covers. Only the standard mode looks at the
// items, counting at least one; the other modes may be given an empty list.
int BaseLoopComponent::getMappingRangeLength (const juce::StringArray& items) const
{
    switch (getMappingMode())
    {
        case retroSamplerMapping: return getNumLoops();
        case chromaticMapping: return chromaticRange;
        case slicesMapping:
        {
            auto* editLoop = getEngine().getEditLoopIndexParameter();
            // For a sample drop the slices are counted on the edit loop, whereas a slot drag
            // counts those of the dragged loop.
            return getSnapSliceCount (editLoop != nullptr ? editLoop->getValue()->getInt() : -1);
        }
        default: return juce::jmax (1, items.size());
    }
}

// Works on a run of slots that begins at this slot plus the offset; an offset of -loopIndex makes
// it start at the first slot. On slot 20 the chromatic values 25 and -12 reach slots 8 to 32.
// Positions that yield no slot are skipped.
void BaseLoopComponent::highlightSlots (int count, bool on, int offset)
{
    const auto slots = loopsView.getCurrentSlots();

    for (int i = 0; i < count; ++i)
        if (auto* slot = slots[offset + i + loopIndex])
        {
            slot->dropHighlighted = on;
            loopsView.repaintSlot (*slot);
        }
}

void BaseLoopComponent::highlightForLoopDrag (BaseLoopComponent& source, bool on)
{
    switch (getMappingMode())
    {
        case chromaticMapping: highlightSlots (chromaticRange, on, chromaticOffset); break;
        case slicesMapping: highlightSlots (getSnapSliceCount (source.loopIndex), on, 0); break;
        case retroSamplerMapping: highlightSlots (getNumLoops(), on, 0); break;
        // A standard drop fills consecutive slots from this one, one for each selected loop, so
        // the size of the selection is the length of the run.
        default: highlightSlots (loopsView.getSelection().size(), on, 0); break;
    }
}

juce::StringArray BaseLoopComponent::splitDescription (const juce::String& text)
{
    // No quote characters are given, so a bar always separates. Empty entries are kept: "a||b"
    // yields three, and the caller removes them where they matter.
    return juce::StringArray::fromTokens (text, "|", {});
}

namespace
{
BaseLoopComponent* slotOf (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The source is held weakly by the drag details, so a component deleted during the drag gives
    // null here, just as a source of another type does.
    return dynamic_cast<BaseLoopComponent*> (details.sourceComponent.get());
}

bool isSampleDescription (const juce::String& description)
{
    return description.startsWith (LibraryScheme::soundbank) || description.startsWith (LibraryScheme::userbankSample);
}
} // namespace

bool BaseLoopComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (slotOf (details) != nullptr)
        return true;

    const auto description = details.description.toString();
    return isSampleDescription (description) || description.startsWith (LibraryScheme::userbank);
}

// Entering and leaving run the same calculation with a different flag, so the same slots are
// cleared as long as the mode has not changed in between.
void BaseLoopComponent::highlightForDrag (const SourceDetails& details, bool on)
{
    if (auto* source = slotOf (details))
    {
        highlightForLoopDrag (*source, on);
        return;
    }

    const auto description = details.description.toString();

    if (isSampleDescription (description))
    {
        const int mode = getMappingMode();
        // Has to agree with the offset in dropLibrarySamples, or the lit slots would not be the
        // ones that get filled.
        const int offset = mode == chromaticMapping ? chromaticOffset : mode == retroSamplerMapping ? -loopIndex : 0;
        highlightSlots (getMappingRangeLength (splitDescription (description)), on, offset);
    }
    else if (description.startsWith (LibraryScheme::userbank))
    {
        highlightSlots (getNumLoops(), on, -loopIndex);
    }
}

void BaseLoopComponent::itemDragEnter (const SourceDetails& details)
{
    highlightForDrag (details, true);
}

void BaseLoopComponent::itemDragExit (const SourceDetails& details)
{
    highlightForDrag (details, false);
}

void BaseLoopComponent::itemDropped (const SourceDetails& details)
{
    dropHighlighted = false;
    // What the hover lit, in the mode it was lit in, goes dark before the drop changes anything.
    highlightForDrag (details, false);

    // The sample prefixes are tested before the plain userbank prefix, so a description matching
    // both is treated as samples.
    const auto description = details.description.toString();

    if (description.startsWith (LibraryScheme::soundbank))
        dropLibrarySamples (description);
    else if (description.startsWith (LibraryScheme::userbankSample))
        dropUserbankSamples (description);
    else if (auto* source = slotOf (details))
        dropLoop (*source, juce::ModifierKeys::getCurrentModifiers());
    else if (description.startsWith (LibraryScheme::userbank))
        dropUserbank (description);
}

//==============================================================================
void BaseLoopComponent::dropLibrarySamples (const juce::String& description)
{
    auto items = splitDescription (description);

    // An entry that is only the scheme names no sample.
    items.removeString (LibraryScheme::soundbank);
    items.removeEmptyStrings();

    // Leaves before the selection is cleared or a transaction is opened, so a drop without a
    // usable entry changes nothing.
    if (items.isEmpty())
        return;

    auto& engine = getEngine();
    const int numLoops = getNumLoops();
    const int mode = getMappingMode();
    // Slot 5 in chromatic mode starts at -7; the loop below skips the targets that do not exist.
    // In the retro sampler mode the offset cancels the slot index, so filling starts at slot 0
    // wherever the drop lands.
    const int offset = mode == chromaticMapping ? chromaticOffset : mode == retroSamplerMapping ? -loopIndex : 0;

    loopsView.clearSelection();

    if (mode != standardMapping)
    {
        const int count = getMappingRangeLength ({});
        // A mapping spreads one sample over its whole range, so further dropped entries are
        // ignored. The text is copied here because the list is cleared on the next line.
        const auto first = items[0];
        items.clear();

        for (int u = 0; u < count; ++u)
            items.add (first);

        // The loop editor's reset reaches the slots about to be filled through the selection.
        for (int u = 0; u < count; ++u)
            loopsView.addToSelection (u + loopIndex + offset, false, false, false);

        if (auto* mainComponent = findParentMainComponent (this))
            mainComponent->resetAllParameterEditors();

        loopsView.clearSelection();
    }

    auto& undoManager = player.getUndoManager();
    // Everything performed until the next transaction belongs to this one, so a single undo takes
    // back the whole drop. The number is that of the slots asked for, 25 for a chromatic mapping
    // even if some lie outside the bank.
    undoManager.beginNewTransaction ("Load " + juce::String (items.size()) + " Samples from Browser");

    auto* corvelOnPrelisten = engine.getPrelistenControllable() != nullptr
                                  ? engine.getPrelistenControllable()->getParameter ("enableCorvelOnPreListening")
                                  : nullptr;
    const bool corvelEnabled = corvelOnPrelisten != nullptr && corvelOnPrelisten->getValue()->getBool();
    int limitReports = 0;

    for (int u = 0; u < items.size(); ++u)
    {
        const int target = u + loopIndex + offset;

        if (! juce::isPositiveAndBelow (target, numLoops))
            continue;

        // Created only after the range check, so a skipped target allocates no action. It stays
        // null in the standard mode, where the sample is loaded without a mapping.
        AbstractLoopAction* mapAction = nullptr;

        switch (mode)
        {
            // The target equals u in this mode, so the last argument is counted from slot 36: slot
            // 36 gets 0, slot 35 gets -1 and slot 0 gets -36.
            case retroSamplerMapping: mapAction = new SamplerMapAction (engine, target, 0, u - retroSamplerCentre); break;
            // The last argument is the distance from the slot dropped on: -12 for the lowest
            // target, 0 for the slot itself and 12 for the highest.
            case chromaticMapping: mapAction = new ChromaticMapAction (engine, target, loopIndex, target - loopIndex); break;
            case slicesMapping: mapAction = new SliceMapAction (engine, target, loopIndex, target - loopIndex); break;
            default: break;
        }

        bool limitReached = false;
        undoManager.perform (new LoadSampleFromFileAction (engine, target, engine.getEditLoopIndexParameter(), items[u],
                                                           &limitReached, LoadSampleFromFileAction::noPitch, 1.0, mapAction));

        if (limitReached)
            ++limitReports;
    }

    highlightSlots (items.size(), false, offset);
    // A mapping lasts for one drop; the next one is standard again unless the user chooses
    // otherwise.
    resetMappingMode();
    loopsView.sendChangeMessage();

    // One notice for the whole drop, however many loads met the limit, and only while the
    // prelisten switch for CORVEL is on.
    if (limitReports > 0 && corvelEnabled)
        showCorvelLimitWarning();
}

void BaseLoopComponent::dropUserbankSamples (const juce::String& description)
{
    const auto urls = splitDescription (description);
    auto& undoManager = player.getUndoManager();
    undoManager.beginNewTransaction ("Load " + juce::String (urls.size()) + " loops from userbank");

    if (auto* database = player.getLibraryDatabase())
    {
        // Filled by the database call below with the bank's loop numbers, in step with which the
        // slots are filled.
        juce::Array<int> bankLoops;
        const SharedXmlDocument bank (database->getUserbankStateForSamples (urls, bankLoops));

        // Stops at the last slot or the last bank loop, whichever comes first, so surplus loops
        // are dropped rather than wrapped round. The undo manager takes ownership of each action,
        // and all of them read the one bank document.
        for (int i = 0; loopIndex + i < getNumLoops() && i < bankLoops.size(); ++i)
            undoManager.perform (new LoadUsersampleDbAction (getEngine(), loopIndex + i, bankLoops[i], bank));
    }

    highlightSlots (urls.size(), false, 0);
    loopsView.sendChangeMessage();
}

void BaseLoopComponent::dropLoop (BaseLoopComponent& source, const juce::ModifierKeys& modifiers)
{
    // Dropping a slot on itself does nothing in any mode, even with several loops selected.
    if (&source == this)
        return;

    auto& engine = getEngine();
    auto& undoManager = player.getUndoManager();
    const int numLoops = getNumLoops();
    const auto names = " from " + getKeyName (source.loopIndex) + " to " + getKeyName (loopIndex);
    const int sourceIndex = source.loopIndex;

    switch (getMappingMode())
    {
        case chromaticMapping:
            undoManager.beginNewTransaction ("Chromatic Map" + names);

            // Subtracting the negative offset gives the upper end, so a drop on slot 20 runs from
            // 8 to 32 inclusive, with distances from -12 to 12.
            for (int i = loopIndex + chromaticOffset; i <= loopIndex - chromaticOffset; ++i)
                if (juce::isPositiveAndBelow (i, numLoops))
                    undoManager.perform (new ChromaticMapAction (engine, i, sourceIndex, i - loopIndex));

            resetMappingMode();
            break;

        case slicesMapping:
        {
            undoManager.beginNewTransaction ("Slice-Map" + names);
            const int slices = getSnapSliceCount (sourceIndex);

            // Four slices dropped on slot 10 go to slots 10 to 13 as slices 0 to 3; those beyond
            // the last loop are left out.
            for (int i = loopIndex; i < loopIndex + slices; ++i)
                if (juce::isPositiveAndBelow (i, numLoops))
                    undoManager.perform (new SliceMapAction (engine, i, sourceIndex, i - loopIndex));

            resetMappingMode();
            break;
        }

        case retroSamplerMapping:
            undoManager.beginNewTransaction ("Chromatic Map" + names);

            // Counts upwards from the slot dropped on, 0 to 12, unlike a sample dropped in this
            // mode, which is counted from a fixed slot.
            for (int i = loopIndex; i < loopIndex + retroSamplerMapRange; ++i)
                if (juce::isPositiveAndBelow (i, numLoops))
                    undoManager.perform (new SamplerMapAction (engine, i, sourceIndex, i - loopIndex));

            resetMappingMode();
            break;

        default:
        {
            // Alt wins when Shift is held too. With neither key down at the moment of the drop no
            // loop is changed and no transaction is opened.
            const bool copy = modifiers.isAltDown();

            if (! copy && ! modifiers.isShiftDown())
                break;

            // A sorted copy keeps the loops in slot order whatever order they were selected in: 7,
            // 3 and 5 dropped on slot 10 put 3 in 10, 5 in 11 and 7 in 12.
            auto sources = loopsView.getSelection();
            sources.sort();

            if (sources.isEmpty())
                sources.add (sourceIndex);

            const int count = sources.size();
            const juce::String verb = copy ? "Copy" : "Move";
            undoManager.beginNewTransaction (count > 1 ? verb + " " + juce::String (count) + " loops " + " to " + getKeyName (loopIndex)
                                                             + "-" + getKeyName (loopIndex + count - 1)
                                                       : verb + " loop" + names);

            // Every source is read before any slot is written, so ranges that overlap copy what
            // the user saw; a moved source that another copy fills is not cleared afterwards.
            juce::Array<int> targets;
            std::vector<SharedXmlDocument::Ptr> states;

            for (int i = 0; i < count; ++i)
            {
                // Targets stop at the last slot, but a state is captured for every source, so
                // sources and states share one index.
                if (loopIndex + i < numLoops)
                    targets.add (loopIndex + i);

                states.push_back (CopyLoopAction::captureSourceState (engine, sources[i]));
            }

            auto* editLoop = engine.getEditLoopIndexParameter();

            for (int i = 0; i < count && loopIndex + i < numLoops; ++i)
            {
                const int target = loopIndex + i;

                // Moving 3 and 4 onto slot 4 gives the targets 4 and 5. Loop 3 is moved to 4, but
                // loop 4 is only copied to 5, since clearing slot 4 as a moved source would wipe
                // what has just arrived there.
                if (copy || targets.contains (sources[i]))
                    undoManager.perform (new CopyLoopAction (engine, target, sources[i], editLoop, states[(size_t) i]));
                else
                    undoManager.perform (new MoveLoopAction (engine, target, sources[i], editLoop, states[(size_t) i]));
            }

            // The selection follows the loops to their new places, so it is rebuilt from the
            // target slots.
            loopsView.clearSelection();

            for (int i = 0; i < count; ++i)
                loopsView.addToSelection (loopIndex + i, true, true, true);

            break;
        }
    }

    loopsView.sendChangeMessage();
}

void BaseLoopComponent::dropUserbank (const juce::String& description)
{
    loadUserbankFromDatabase (player, description);
    highlightSlots (getNumLoops(), false, -loopIndex);
    loopsView.sendChangeMessage();
}

//==============================================================================
std::unique_ptr<quelmar::Layout::Section> BaseLoopComponent::createCorvelLimitWarning (quelmar::Layout::LayoutRoot& overlay)
{
    using quelmar::Layout::Section;

    // The caller owns the returned tree. The markup has to be applied before the lookups below,
    // since it creates the sections they search for.
    auto background = std::make_unique<Section> ("background");
    background->arrangeVerticallyWithPlacement (quelmar::Layout::BasicArranger::beforeAndAfter);
    background->applyMarkupText (corvelLimitWarningMarkup, {});

    if (auto* content = background->getSection ("Content"))
        content->setComponent (std::make_unique<quelmar::ColoredBox> (juce::Colour (0xff292a2b)));

    // The path looks one level further down, because the label and the button are children of
    // Content.
    if (auto* label = background->getSection ("*/Label"))
    {
        auto text = std::make_unique<juce::Label> (juce::String(), corvelLimitWarningText);
        text->setJustificationType (juce::Justification::centred);
        label->setComponent (std::move (text));
    }

    if (auto* ok = background->getSection ("*/OkButton"))
    {
        // The button is handed the overlay it is to hide, so this must be the one in which the
        // notice is shown.
        auto button = std::make_unique<quelmar::OverlayManager::HideButton> (overlay, "OK");
        button->setButtonText ("OK");
        ok->setComponent (std::move (button));
    }

    return background;
}

void BaseLoopComponent::showCorvelLimitWarning()
{
    // A slot that is not inside a main component has nowhere to show the notice, so nothing is
    // built.
    if (auto* mainComponent = findParentMainComponent (this))
        mainComponent->showOverlay (createCorvelLimitWarning (mainComponent->getOverlayManager()), corvelLimitWarningFlags, false);
}
