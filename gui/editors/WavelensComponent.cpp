/*
 * Draws the edited loop's waveform as a ring and turns mouse gestures on it into loop range
 * changes, surrounded by tabs that open an XY or per-slice editor over it. Nothing reacts to
 * parameters until connectToEngine has run once. From then on each heard change arrives in
 * parameterChanged, which brings the shown snap mode into line and draws the waveform image again.
 * Edits go to the edit loop's parameters first and then, through getLinkedLoopParameters, to the
 * same parameters of the other selected loops. The screen class at the end centres the component
 * and turns sideways drags beside it into a change of screen mode.
 */
#include "gui/editors/WavelensComponent.h"

#include "audio/engine/PreparedSample.h"
#include "audio/engine/SnapParameterFactory.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/editors/SliceModeEditors.h"
#include "gui/editors/WavelensCursor.h"
#include "gui/editors/WavelensLayers.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/VelorinMainComponentBase.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "gui/main/SampleWaveformOverview.h"

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** Layout as shares of the smaller side: the ring square's half side, the tabs' half side, the
    centre button's half side, the radius that takes presses and the waveform's radius. */
constexpr double ringProportion = 0.42, tabsProportion = 0.48, centreButtonProportion = 0.021, hitProportion = 0.49,
                 waveformProportion = 0.4;
/** Clicks move a marker in the outer band of the ring: from this share of its radius outwards. */
constexpr float bandProportion = 0.9f;
/** A press nearer than width / this to a marker's grab point drags that marker. */
constexpr float grabDistanceDivisor = 48.0f;
/** The share of its area the loop editor's screen gives the component. */
constexpr double screenProportion = 0.935;
/** The value before the first snap time when walking the list: far below every fraction. */
constexpr double beforeFirstSnapTime = -100.0;

// Used both to look parameters up and to cut the prefix off again when the same parameter of a
// linked loop is wanted, so the two uses must stay in step.
const juce::String editLoopPrefix ("editLoop.");

/** Each parameter tab's angle is its sixteenth of the circle's centre, from 23π/16 on. */
double parameterTabAngle (int index)
{
    // Neighbouring tabs lie 2π/16 apart: index 0 gives 23π/16 and index 9 gives 41π/16. The action
    // tabs run from 44π/16 to 52π/16, which leaves a gap of 3π/16 on both sides between the two
    // groups.
    return (23.0 + 2.0 * index) * pi / 16.0;
}

using ScreenSupport::beginGesture;
using ScreenSupport::endGesture;

} // namespace

//==============================================================================
WavelensComponent::WavelensComponent()
    : activeSnapMode (std::make_unique<kvoxControllableHandle::StringParamDefHandle> (
        kvoxControllableLib::sharedStringType->createParameter ("activeSnapMode"))),
      cursor (std::make_unique<WavelensCursor> (-1)),
      loopRange (std::make_unique<LoopRange>()),
      beginMarker (std::make_unique<LoopRangeMarker> (*this, true)),
      endMarker (std::make_unique<LoopRangeMarker> (*this, false)),
      snapMarks (std::make_unique<SnapMarks>()),
      lookingGlass (std::make_unique<LookingGlassLayer>()),
      triggerSwitch (std::make_unique<TriggerSwitchButton>())
{
    // Every later child lies above every earlier one.
    addAndMakeVisible (*loopRange);
    // Added before the begin marker, so where both markers meet, as they do when the loop covers
    // the whole sample, the begin marker lies on top.
    addAndMakeVisible (*endMarker);
    addAndMakeVisible (*beginMarker);
    addAndMakeVisible (*snapMarks);
    addAndMakeVisible (*cursor);
    addAndMakeVisible (*triggerSwitch);
    triggerSwitch->setTooltip ("Switch between loop and single mode");
    // Stays hidden until showEditors has an editor to show; it is made visible and hidden together
    // with them.
    addChildComponent (*lookingGlass);

    // Either editor may be null: a tab without a slice editor makes showEditors leave slice mode.
    const auto addTab = [this] (const char* label, int index, XyModeEditor* xy, SliceModeEditor* slice) {
        tabs.add (new WavelensTab (*this, label, (float) parameterTabAngle (index), xy, slice, false));
    };

    auto* corvel = xyEditors.add (new XyModeEditorCorvel());
    addTab ("CORVEL", 0, corvel, nullptr);

    auto* time = xyEditors.add (new XyModeEditorTime());
    addTab ("TIME", 1, time, sliceEditors.add (new SliceModeEditorResampling (*this)));

    // One XY editor serves both tabs, one parameter per axis, while each tab has its own slice
    // editor. It is added to the list once, so a reset of all editors handles it once.
    auto* pitchFormant = xyEditors.add (new XyModeEditorPitchFormant());
    addTab ("PITCH", 2, pitchFormant, sliceEditors.add (new SliceModeEditorPitch (*this)));
    addTab ("FORMANT", 3, pitchFormant, sliceEditors.add (new SliceModeEditorFormant (*this)));

    auto* volumePan = xyEditors.add (new XyModeEditorVolumePan ("editLoop.gain.xyMode", "editLoop.balance.xyMode", "Volume", "Panorama"));
    auto* volumeSlices = sliceEditors.add (new SliceModeEditor ("editLoop.gain", *this));
    addTab ("VOLUME", 4, volumePan, volumeSlices);
    defaultXyEditor = volumePan;
    defaultSliceEditor = volumeSlices;
    addTab ("PANORAMA", 5, volumePan, sliceEditors.add (new SliceModeEditor ("editLoop.balance", *this)));

    auto* filter = xyEditors.add (new XyModeEditorCutoffResonance());
    addTab ("CUTOFF", 6, filter, sliceEditors.add (new SliceModeEditorCutoff (*this)));
    addTab ("RESONANCE", 7, filter, sliceEditors.add (new SliceModeEditorResonance (*this)));

    auto* reverse = xyEditors.add (new XyModeEditorReverse ("editLoop.globalReverse", "Reverse"));
    addTab ("REVERSE", 8, reverse, sliceEditors.add (new SliceModeEditorReverse (*this)));

    auto* envelope = xyEditors.add (new XyModeEditorEnvelope());
    addTab ("ENVELOPE", 9, envelope, nullptr);

    const auto addActionTab = [this] (WavelensTab* tab, const char* tooltip) { tabs.add (tab)->setTooltip (tooltip); };
    addActionTab (new ResetActiveParamTab (*this, "RESET PAR", (float) (2.75 * pi)), "Reset settings of selected parameter");
    addActionTab (new SequenceTab (*this, "SEQUENCE", (float) (2.875 * pi)), "Edit selected sample on a per-slice basis");
    addActionTab (new BackToWaveformTab (*this, "WAVELENS", (float) (3.0 * pi)), "View waveform of selected sample");
    addActionTab (new EditTab (*this, "EDIT", (float) (3.125 * pi)), "Edit selected sample");
    addActionTab (new ResetAllParamsTab (*this, "RESET ALL", (float) (3.25 * pi)), "Reset all changes and restore original loop");

    // Editors above the tabs, tabs above the layers.
    for (auto* tab : tabs)
        addAndMakeVisible (tab);

    for (auto* editor : xyEditors)
        addChildComponent (editor);

    for (auto* editor : sliceEditors)
        addChildComponent (editor);

    activeSnapMode->def->addListener (this, true);
    resized();
}

// Listening ends before anything is destroyed, so that no change can reach a component whose
// layers are already gone. The flag given to removeListener matches the one used when the listener
// was added: true for the snap mode mirror, false for the listened parameters.
WavelensComponent::~WavelensComponent()
{
    activeSnapMode->def->removeListener (this, true);

    for (auto* parameter : listened)
        parameter->removeListener (this, false);

    // The layers and editors go first (last added first), while the parameters they listen to
    // are still held.
    sliceEditors.clear();
    xyEditors.clear();
    tabs.clear();
    triggerSwitch.reset();
    lookingGlass.reset();
    cursor.reset();
    snapMarks.reset();
    beginMarker.reset();
    endMarker.reset();
    loopRange.reset();
}

// Adds this component as a listener and notes the parameter for the destructor, which removes the
// listener from everything in the list. A null parameter is ignored, so lookups can be passed on
// untested. The connector is optional and only adds a connection; the listening itself does not
// depend on it.
void WavelensComponent::listenTo (kvoxControllableAPI::Parameter* parameter, kvoxControllableToolbox::ControllableComponentConnector* connector)
{
    if (parameter == nullptr)
        return;

    parameter->addListener (this, false);
    listened.add (parameter);

    if (connector != nullptr)
        connector->addConnection (this, nullptr, parameter, this, false, nullptr);
}

// Works once: a second call returns at the first test, since another pass would add every listener
// again. The engine pointer is set first because parameterChanged, updateWaveformImage and the
// linked loop functions do nothing without it.
void WavelensComponent::connectToEngine (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    if (engine != nullptr)
        return;

    engine = &player.getEngine();
    auto* controllable = engine->getControllable();

    editLoopIndexParameter = engine->getEditLoopIndexParameter();
    cursor->followEditLoopIndex (editLoopIndexParameter.get());
    listenTo (editLoopIndexParameter.get(), &connector);

    // A name that is not found leaves a null pointer, which is why the members filled here are
    // tested before use.
    const auto find = [controllable] (const char* name) { return kvoxControllableAPI::ParameterPtr (controllable->getParameter (editLoopPrefix + name)); };
    loopSnapTimes = find ("loopSnapTimes");
    loopSnapMode = find ("loopSnapMode");
    nextBeginLoop = find ("nextBeginLoop");
    nextEndLoop = find ("nextEndLoop");
    nextLoopLength = find ("nextLoopLength");
    beginLoopFraction = find ("beginLoopFraction");
    endLoopFraction = find ("endLoopFraction");
    reverseSnapTimes = find ("reverse.snapTimes");
    reverseSlices = find ("reverse.slices");
    globalReverse = find ("globalReverse");
    adjusting = find ("adjusting");
    rendering = find ("rendering");
    fileName = find ("fileName");

    listenTo (loopSnapTimes.get(), &connector);
    listenTo (loopSnapMode.get(), &connector);
    listenTo (globalReverse.get(), &connector);
    listenTo (reverseSnapTimes.get(), &connector);
    listenTo (adjusting.get(), nullptr);
    listenTo (rendering.get(), &connector);
    listenTo (fileName.get(), &connector); // an emptied slot (a load undone) keeps no sample to draw

    // While the browser fills the window alone, trigger sync's snap mode applies.
    browserOnlyMode = controllable->getParameter ("BrowserOnlyMode");
    listenTo (browserOnlyMode.get(), &connector);

    cursor->connect (&connector, *engine);
    loopRange->connect (&connector, *engine);
    snapMarks->connect (nullptr, *engine);
    beginMarker->connect (&connector, *engine);
    endMarker->connect (&connector, *engine);

    for (auto* editor : xyEditors)
        editor->connectParameters (connector, player);

    for (auto* editor : sliceEditors)
        editor->connect (&connector, *engine);

    if (loopSnapMode != nullptr)
    {
        // Fills the mirror from the loop's own snap mode so that it has choices and a value from
        // the start; later changes go through mirrorSnapMode.
        activeSnapMode->def->getChoices()->assign (loopSnapMode->getChoices());
        activeSnapMode->def->getValue()->setFromValue (loopSnapMode->getValue());
    }

    activeSnapMode->def->setValueConverter (new SnapModeValueConverter());
    triggerSwitch->connect (&connector, *engine);

    if (auto* mainComponent = findParentMainComponent (this))
        loopsView = mainComponent->getLoopsView();

    // getLinkedLoopParameters reads this index to leave the edited loop out of the linked ones.
    editLoopIndex.attachTo (editLoopIndexParameter != nullptr ? editLoopIndexParameter->getValue() : nullptr);
    updateWaveformImage();
}

//==============================================================================
void WavelensComponent::showEditors (XyModeEditor* xyEditor, SliceModeEditor* sliceEditor)
{
    // Stored before anything else because getActiveSnapParameters, reached through mirrorSnapMode
    // below, looks at the current slice editor.
    currentXyEditor = xyEditor;
    currentSliceEditor = sliceEditor;

    if (sliceMode && sliceEditor == nullptr && xyEditor != nullptr)
        sliceMode = false; // the parameter has no per-slice editor

    // All editors are hidden first, since they share the same bounds and one XY editor may belong
    // to several tabs; after that at most one is made visible.
    for (auto* editor : xyEditors)
        editor->setVisible (false);

    for (auto* editor : sliceEditors)
        editor->setVisible (false);

    juce::Component* shown = nullptr;

    // Outside slice mode the XY editor wins; in slice mode the slice editor does. If the preferred
    // one is null the other is taken, and with both null nothing is shown and the bare waveform
    // remains.
    if (! sliceMode && xyEditor != nullptr)
        shown = xyEditor;
    else if (sliceEditor != nullptr)
        shown = sliceEditor;
    else
        shown = xyEditor;

    if (shown != nullptr)
        shown->setVisible (true);

    lookingGlass->setVisible (shown != nullptr);
    // A slice editor has a snap mode of its own, so a change of editor can change which mode
    // applies.
    mirrorSnapMode();

    for (auto* tab : tabs)
        tab->repaint();
}

// Chooses which pair of snap parameters applies now, in rising priority: the loop's own pair, the
// current slice editor's pair in slice mode, and trigger sync's pair while the browser is alone.
// Either result may be null, so callers test before use.
void WavelensComponent::getActiveSnapParameters (kvoxControllableAPI::Parameter*& snapTimes, kvoxControllableAPI::Parameter*& snapMode)
{
    snapTimes = loopSnapTimes.get();
    snapMode = loopSnapMode.get();

    if (auto* mainComponent = findParentMainComponent (this))
    {
        const int mode = mainComponent->getScreenMode();

        // Bit 2 set without bit 1: screen mode 2 selects trigger sync, while modes 1 and 3 fall
        // through to the loop or slice pair.
        if ((mode & 2) != 0 && (mode & 1) == 0 && engine != nullptr)
        {
            snapTimes = engine->getTriggerSyncSnapTimesParameter();
            snapMode = engine->getTriggerSyncSnapModeParameter();
            return;
        }
    }

    if (sliceMode && currentSliceEditor != nullptr)
    {
        snapTimes = currentSliceEditor->getSnapTimesParameter();
        snapMode = currentSliceEditor->getSnapModeParameter();
    }
}

// Returns the mirror and not the parameter in force, so a holder of this pointer need not change
// it when another loop, editor or screen mode makes a different snap mode apply.
kvoxControllableAPI::Parameter* WavelensComponent::getActiveSnapModeParameter() const
{
    return activeSnapMode->def;
}

// Copies the snap mode in force into the mirror. This triggers parameterChanged for the mirror,
// where the texts then compare equal and nothing is written back. Without a mode in force the
// mirror keeps what it had.
void WavelensComponent::mirrorSnapMode()
{
    kvoxControllableAPI::Parameter *snapTimes = nullptr, *snapMode = nullptr;
    getActiveSnapParameters (snapTimes, snapMode);

    if (snapMode == nullptr)
        return;

    // The value first: the choices' own change notice then finds the texts equal.
    activeSnapMode->def->getValue()->setFromValue (snapMode->getValue());
    activeSnapMode->def->getChoices()->assign (snapMode->getChoices());
}

// Hands a newly picked mode to the slice editors. The parameter that was just written is skipped,
// and so are editors without a snap mode parameter.
void WavelensComponent::applySnapModeToSliceEditors (kvoxControllableAPI::Parameter* snapMode)
{
    for (auto* editor : sliceEditors)
    {
        auto* mode = editor->getSnapModeParameter();

        // An editor whose slices were changed keeps its own grid.
        if (mode != nullptr && mode != snapMode && editor->hasDefaultSlices())
            mode->getValue()->setFromValue (activeSnapMode->def->getValue());
    }
}

// Handles two directions: a change in the engine is copied to the mirror, and a pick made in the
// mirror is written to the snap mode in force. Whichever parameter changed, the waveform image is
// drawn again at the end, because reverse flags, rendering and the file name alter the picture
// too.
void WavelensComponent::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (engine == nullptr)
        return;

    kvoxControllableAPI::Parameter *snapTimes = nullptr, *snapMode = nullptr;
    getActiveSnapParameters (snapTimes, snapMode);

    // The browser mode parameter may be missing, so a null parameter must not count as a match for
    // it.
    if (parameter == editLoopIndexParameter || parameter == loopSnapMode || (parameter == browserOnlyMode && parameter != nullptr))
    {
        // Another loop in edit, or the mode changed without the combo boxes (undo, restore,
        // load): the boxes show the mode that applies now.
        mirrorSnapMode();
    }
    else if (parameter.get() == activeSnapMode->def && snapMode != nullptr)
    {
        const auto picked = activeSnapMode->def->getValue()->getString();

        // The comparison of texts is what ends the cycle between mirror and engine: a value that
        // came from the engine is not sent back. An empty text is no pick and must not overwrite a
        // valid mode.
        if (picked.isNotEmpty() && picked != snapMode->getValue()->getString())
        {
            snapMode->getValue()->setFromValue (activeSnapMode->def->getValue());

            // Only a mode of the loop or of a slice editor spreads to the other slice editors.
            // Trigger sync's mode stays by itself, and switching snapping off leaves the slice
            // grids as they are.
            if (snapMode != engine->getTriggerSyncSnapModeParameter() && snapMode->getValue()->getInt() != SnapModeValueConverter::offMode)
                applySnapModeToSliceEditors (snapMode);
        }
    }

    updateWaveformImage();
}

//==============================================================================
void WavelensComponent::updateWaveformImage()
{
    // An image needs a positive size, and during construction there is no engine to ask for a
    // sample; in both cases the previous image is left alone.
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h <= 0 || engine == nullptr)
        return;

    // Starts fully transparent, so an empty slot or a loop without a sample replaces the old
    // waveform with nothing.
    waveformImage = juce::Image (juce::Image::ARGB, w, h, true);

    PreparedSample::Ptr sample;

    const bool slotEmpty = fileName != nullptr && fileName->getValue()->getString().isEmpty();

    if (auto* loop = engine->getEditLoop(); loop != nullptr && ! slotEmpty)
        if (auto* source = loop->getSampleSource())
            sample = source->getCurrentSample();

    if (sample != nullptr)
    {
        const SampleWaveformOverview points (*sample);
        const auto overview = points.get();
        const float cx = (float) (w / 2), cy = (float) (h / 2);
        const float radius = (float) (juce::jmin (w, h) * waveformProportion);
        const bool reversedLoop = globalReverse != nullptr && globalReverse->getValue()->getBool();
        juce::Path ring;

        // Both outlines go into the same path. With the even-odd rule set below, a point inside
        // both counts as outside, so the disc within the inner outline stays unpainted.
        for (const bool upper : { false, true })
            drawLoopSegments (upper, ring, cx, cy, radius, overview, reverseSnapTimes.get(), reverseSlices.get(), reversedLoop);

        // The band between the two outlines is what gets coloured.
        ring.setUsingNonZeroWinding (false);
        juce::Graphics g (waveformImage);
        g.setColour (juce::Colour (waveformColour));
        g.fillPath (ring);
    }

    repaint();
}

// Only copies from the prepared image, so repaints caused by moving layers above it do not compute
// the waveform again. Source and target rectangles are the same, hence no scaling; the clip is
// widened by 4 pixels and then limited to the component, so the source never leaves the image.
void WavelensComponent::paint (juce::Graphics& g)
{
    if (! waveformImage.isValid())
        return;

    const auto area = g.getClipBounds().expanded (4).getIntersection (getLocalBounds());

    if (! area.isEmpty())
        g.drawImage (waveformImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(), area.getX(), area.getY(),
                     area.getWidth(), area.getHeight());
}

// Everything is centred on a square of the smaller side. With a smaller side of 1000 the ring
// square reaches 420 from the centre, the tabs 480, the centre button 21 and the waveform 400, so
// the waveform stays inside the ring square.
void WavelensComponent::resized()
{
    const int w = getWidth(), h = getHeight(), d = juce::jmin (w, h), cx = w / 2, cy = h / 2;

    const double e = d * ringProportion;
    const juce::Rectangle<int> ring (juce::roundToInt (cx - e), juce::roundToInt (cy - e), juce::roundToInt (2.0 * e), juce::roundToInt (2.0 * e));

    // The layers share one square. toRing and insideRing rely on this, as they take the begin
    // marker's bounds for the ring's.
    for (juce::Component* layer : { (juce::Component*) cursor.get(), (juce::Component*) loopRange.get(), (juce::Component*) snapMarks.get(),
                                    (juce::Component*) beginMarker.get(), (juce::Component*) endMarker.get(),
                                    (juce::Component*) lookingGlass.get() })
        layer->setBounds (ring);

    for (auto* editor : xyEditors)
        editor->setBounds (ring);

    for (auto* editor : sliceEditors)
        editor->setBounds (ring);

    const double m = d * tabsProportion;
    const juce::Rectangle<int> tabSquare (juce::roundToInt (cx - m), juce::roundToInt (cy - m), juce::roundToInt (2.0 * m), juce::roundToInt (2.0 * m));

    for (auto* tab : tabs)
        tab->setBounds (tabSquare);

    const double u = d * centreButtonProportion;
    triggerSwitch->setBounds (juce::roundToInt (cx - u), juce::roundToInt (cy - u), juce::roundToInt (2.0 * u), juce::roundToInt (2.0 * u));

    updateWaveformImage();
}

// Limits the component to a disc, so presses in the corners go to whatever lies behind. With a
// smaller side of 1000 a point 480 from the centre is taken and one at 495 is not.
bool WavelensComponent::hitTest (int x, int y)
{
    const auto distance = (int) juce::Point<float> ((float) x, (float) y).getDistanceFrom ({ (float) (getWidth() / 2), (float) (getHeight() / 2) });
    return distance < juce::jmin (getWidth(), getHeight()) * hitProportion;
}

//==============================================================================
kvoxControllableAPI::ParameterArray WavelensComponent::getLinkedLoopParameters (kvoxControllableAPI::Parameter* parameter)
{
    // Swaps the prefix to find the counterparts: with loops 2 and 3 selected and 2 in edit,
    // "editLoop.gain.slices" gives only "loop3.gain.slices". The result is empty before the
    // connection, without a loops view, for null, and for a parameter outside the edit loop.
    kvoxControllableAPI::ParameterArray result;

    if (loopsView == nullptr || engine == nullptr || parameter == nullptr || ! parameter->getName().startsWith (editLoopPrefix))
        return result;

    const auto rest = parameter->getName().substring (editLoopPrefix.length());
    const int edited = editLoopIndex.get();

    for (const int loop : loopsView->getSelection())
    {
        if (loop == edited)
            continue;

        // A loop whose parameter is missing is skipped.
        if (auto* linked = engine->getControllable()->getParameter ("loop" + juce::String (loop) + "." + rest))
            result.add (linked);
    }

    return result;
}

void WavelensComponent::forEachLinkedLoopParameter (kvoxControllableAPI::Parameter* parameter,
                                                    const std::function<void (kvoxControllableAPI::Parameter&)>& function)
{
    for (auto* linked : getLinkedLoopParameters (parameter))
        function (*linked);
}

// Copies the edit loop's present state to the linked loops, so call it after the edit loop itself
// has been changed. A non-empty list is copied whole, and a linked parameter without a list is
// then left alone; in every other case the single value is copied.
void WavelensComponent::applyParameterToLinkedLoops (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter == nullptr)
        return;

    forEachLinkedLoopParameter (parameter, [parameter] (kvoxControllableAPI::Parameter& linked) {
        auto* list = parameter->getValueList();

        if (list != nullptr && list->size() > 0)
        {
            if (auto* target = linked.getValueList())
                target->assign (list);
        }
        else
        {
            linked.getValue()->setFromValue (parameter->getValue());
        }
    });
}

// Runs the same setter on the given parameter and then on its linked ones. Unlike
// applyParameterToLinkedLoops it does not read the parameter back, so every target is given the
// same input.
void WavelensComponent::setParameterAndLinked (kvoxControllableAPI::Parameter* parameter,
                                               const std::function<void (kvoxControllableAPI::Parameter&)>& setter)
{
    if (parameter == nullptr)
        return;

    setter (*parameter);
    forEachLinkedLoopParameter (parameter, setter);
}

// Prefers the automation handle and writes the value directly only where a parameter has none. A
// null parameter is ignored by setParameterAndLinked.
void WavelensComponent::setLinkedLoopParameterValue (kvoxControllableAPI::Parameter* parameter, double value)
{
    setParameterAndLinked (parameter, [value] (kvoxControllableAPI::Parameter& target) {
        if (auto* handle = target.getAutomationHandle())
        {
            // A fresh variable for each target, so that nothing the call may do to its argument
            // carries over to the next loop.
            double sent = value;
            handle->sendFloat (sent);
        }
        else
        {
            target.getValue()->setFloat (value);
        }
    });
}

void WavelensComponent::setLinkedLoopParameterBool (kvoxControllableAPI::Parameter* parameter, bool value)
{
    setParameterAndLinked (parameter, [value] (kvoxControllableAPI::Parameter& target) {
        if (auto* handle = target.getAutomationHandle())
            handle->sendBool (value);
        else
            target.getValue()->setBool (value);
    });
}

// Raises the adjusting flag on the edit loop and the linked loops alike. Used after resets that
// touch pitch or formant.
void WavelensComponent::markLinkedLoopsAdjusting()
{
    if (engine != nullptr)
        setLinkedLoopParameterBool (engine->getControllable()->getParameter ("editLoop.adjusting"), true);
}

//==============================================================================
void WavelensComponent::resetXyEditor (XyModeEditor& editor)
{
    // The editor's own reset comes first; then each axis is set to its default, the editor is
    // told, and only then is the value copied to the linked loops, which therefore receive the
    // final state. An axis without a parameter is skipped.
    editor.resetParameters();

    for (auto* axis : { editor.getXParameter(), editor.getYParameter() })
    {
        if (axis == nullptr)
            continue;

        axis->getValue()->setFromValue (axis->getDefaultValue());
        editor.parameterValueSet (axis);
        applyParameterToLinkedLoops (axis);
    }
}

// Overwrites the entries in place and so keeps their number, which belongs to the snap mode. The
// hook runs after all entries are written, once per reset and not once per slice.
void WavelensComponent::resetSliceEditor (SliceModeEditor& editor)
{
    auto* slices = editor.getSlicesParameter();

    if (slices == nullptr)
        return;

    if (auto* list = slices->getValueList())
        for (auto* entry : list->getValues())
            entry->setFromValue (slices->getDefaultValue());

    editor.sliceValueChanged();
    applyParameterToLinkedLoops (slices);
}

namespace
{
/** Pitch and formant changes only sound after the loop is rendered again. */
bool rendersAgain (kvoxControllableAPI::Parameter* parameter)
{
    // Compares the beginning of the name, so "editLoop.pitch.slices" matches as well; null gives
    // false.
    return parameter != nullptr
           && (parameter->getName().startsWith ("editLoop.pitch") || parameter->getName().startsWith ("editLoop.formant"));
}
} // namespace

// Resets what is on screen: the XY editor's two axes, the slices of the slice editor, or, when the
// present mode has no editor open, the loop range.
void WavelensComponent::resetActiveParameter()
{
    if (currentXyEditor != nullptr && ! sliceMode)
    {
        resetXyEditor (*currentXyEditor);

        auto* x = currentXyEditor->getXParameter();
        auto* y = currentXyEditor->getYParameter();

        // Either axis is enough, since pitch and formant share one XY editor; both axes must exist
        // for the names to be compared.
        if (x != nullptr && y != nullptr
            && (x->getName().startsWith ("editLoop.pitch") || y->getName().startsWith ("editLoop.formant")))
            markLinkedLoopsAdjusting();
    }
    else if (currentSliceEditor != nullptr && sliceMode)
    {
        resetSliceEditor (*currentSliceEditor);

        if (rendersAgain (currentSliceEditor->getSlicesParameter()))
            markLinkedLoopsAdjusting();
    }
    else
    {
        // The whole loop: the engine derives the end from begin and length, so the length is
        // what must be reset (an end of 1.0 alone would leave the old length in force).
        for (const auto& [parameter, value] : { std::pair (nextBeginLoop.get(), 0.0), std::pair (nextLoopLength.get(), 1.0) })
        {
            if (parameter == nullptr)
                continue;

            parameter->getValue()->setFloat (value);
            applyParameterToLinkedLoops (parameter);
        }
    }
}

// Resets every editor, visible or not, and the loop range. The adjusting flag is raised once at
// the end, when all values are in place.
void WavelensComponent::resetAllParameterEditors()
{
    for (auto* editor : xyEditors)
        resetXyEditor (*editor);

    for (auto* editor : sliceEditors)
        resetSliceEditor (*editor);

    for (const auto& [parameter, value] : { std::pair (nextBeginLoop.get(), 0.0), std::pair (nextLoopLength.get(), 1.0) })
    {
        if (parameter == nullptr)
            continue;

        parameter->getValue()->setFloat (value);
        applyParameterToLinkedLoops (parameter);
    }

    markLinkedLoopsAdjusting();
}

//==============================================================================
juce::Point<float> WavelensComponent::toRing (juce::Point<float> point) const
{
    // The begin marker fills the ring square, so its position is the ring's origin. The functions
    // below expect points converted this way, not the component's own coordinates.
    return point - beginMarker->getPosition().toFloat();
}

bool WavelensComponent::insideRing (juce::Point<float> ringPoint, float fromProportion) const
{
    // The distance is cut to whole pixels before both comparisons. In a ring 840 wide the radius
    // is 420: proportion 0 accepts the whole disc, and 0.9 only distances from 378 up to 419.
    const float radius = (float) beginMarker->getWidth() * 0.5f;
    const auto distance = (float) (int) ringPoint.getDistanceFrom ({ radius, (float) beginMarker->getHeight() * 0.5f });
    return distance < radius && distance >= fromProportion * radius;
}

// Turns a ring point into a position in the sample from 0 up to but not including 1, clockwise
// from twelve o'clock, snapped to the loop's snap times. The distance from the centre has no
// influence.
double WavelensComponent::fractionAtPoint (float x, float y)
{
    const double radius = beginMarker->getWidth() * 0.5, height = beginMarker->getHeight();
    // The arguments are swapped against the usual order so that zero points upwards. Three o'clock
    // gives π/2, hence 0.25; nine o'clock gives -π/2, hence -0.25, which the next step turns into
    // 0.75.
    double f = std::atan2 ((double) x - radius, height * 0.5 - (double) y) / (2.0 * pi);

    if (f < 0.0)
        f += 1.0;

    double result = f;
    auto* list = loopSnapTimes != nullptr ? loopSnapTimes->getValueList() : nullptr;

    // Expects rising snap times. With 0, 0.25 and 0.5, a position of 0.3 stops at 0.5; that is 0.2
    // away against 0.05 for 0.25, so 0.25 is the result. A position at or beyond the last entry
    // finds no later one and stays unsnapped, as does any position when the list is empty.
    if (list != nullptr && list->size() > 0)
    {
        double previous = beforeFirstSnapTime;

        for (auto* entry : list->getValues())
        {
            const double t = entry->getFloat();

            if (t > f)
            {
                // Exactly between two snap times, the earlier one wins.
                result = (t - f < f - previous) ? t : previous;
                break;
            }

            previous = t;
        }
    }

    // Both ends are the same point of the ring, and the range arithmetic in dragLoopRange counts
    // on 0 for it.
    return result == 1.0 ? 0.0 : result;
}

// A value of -1 means that no gesture is under way. The test keeps a further press during a
// gesture from replacing the reference position that range dragging measures from.
void WavelensComponent::mouseDown (const juce::MouseEvent& event)
{
    if (lastDragFraction == -1.0)
    {
        const auto p = toRing (event.position);
        lastDragFraction = fractionAtPoint (p.x, p.y);
    }
}

// Tests where the press was, not where the pointer is now, so a drag continues after leaving the
// ring, and one that began outside never starts to move the range.
void WavelensComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (insideRing (toRing (event.mouseDownPosition), 0.0f))
        dragLoopRange (event, false);
}

// Completes a click and closes the gestures. A marker drag that began in the outer band passes
// through here too: its marker is already chosen, so the call just writes the final position.
void WavelensComponent::mouseUp (const juce::MouseEvent& event)
{
    if (! rangeDragging && insideRing (toRing (event.mouseDownPosition), bandProportion))
        dragLoopRange (event, true);

    if (draggedParameter != nullptr)
    {
        // Mirrors the calls in dragLoopRange: moving the begin opened gestures on begin and
        // length, moving the end only on the length. Every opened gesture must be closed exactly
        // once.
        if (draggedParameter == nextBeginLoop.get())
            endGesture (nextBeginLoop.get());

        endGesture (nextLoopLength.get());
        draggedParameter = nullptr;
    }

    lastDragFraction = -1.0;

    if (rangeDragging)
    {
        endGesture (nextBeginLoop.get());
        rangeDragging = false;
        beginMarker->repaint();
        endMarker->repaint();
    }
}

// Handles one step of a gesture. The first step decides what is moved, and later steps keep to it
// until mouseUp clears the choice. The end is never written directly: moving it changes the
// length, and moving the begin changes length and begin together.
void WavelensComponent::dragLoopRange (const juce::MouseEvent& event, bool isClick)
{
    if (engine == nullptr || nextBeginLoop == nullptr || nextEndLoop == nullptr || nextLoopLength == nullptr)
        return;

    const auto p = toRing (event.position);

    if (draggedParameter == nullptr && ! rangeDragging)
    {
        // Distances in whole pixels. With a component 960 wide the limit is 20, so a drag starting
        // 19 pixels from a marker moves that marker, and one starting 20 away from both moves the
        // whole range.
        const auto db = (int) p.getDistanceFrom (beginMarker->getGrabPoint().toFloat());
        const auto de = (int) p.getDistanceFrom (endMarker->getGrabPoint().toFloat());
        const float g = (float) getWidth() / grabDistanceDivisor;

        // A click needs no closeness, as it moves whichever marker is nearer; when both are
        // equally near, the end is chosen.
        if (isClick || g > (float) db || g > (float) de)
        {
            draggedParameter = db < de ? nextBeginLoop.get() : nextEndLoop.get();

            if (draggedParameter == nextBeginLoop.get())
                beginGesture (nextBeginLoop.get());

            beginGesture (nextLoopLength.get());
        }
        else
        {
            rangeDragging = true;
            beginGesture (nextBeginLoop.get());
        }
    }

    const double c = fractionAtPoint (p.x, p.y);

    if (rangeDragging)
    {
        // Only the begin is written, so the length is kept and the range turns as a whole.
        // Crossing twelve o'clock works out by the wrap: with begin 0.5, a step from 0.95 to 0.05
        // gives -0.4 and then 0.6, a move of 0.1. Begin and step are each less than one turn, so
        // one correction is enough.
        double begin = nextBeginLoop->getValue()->getFloat() + (c - lastDragFraction);

        if (begin >= 1.0)
            begin -= 1.0;
        else if (begin < 0.0)
            begin += 1.0;

        setLinkedLoopParameterValue (nextBeginLoop.get(), begin);
    }
    else if (draggedParameter != nullptr)
    {
        // While the snapped position stays the same, pointer movement sends nothing. A click goes
        // on regardless, so it writes its position even when the marker is already there.
        if (! isClick && draggedParameter->getValue()->getFloat() == c)
        {
            lastDragFraction = c;
            return;
        }

        const bool begin = draggedParameter == nextBeginLoop.get();
        // The marker not being moved stays put. Moving the begin to 0.75 with the end at 0.25
        // gives -0.5, which becomes a length of 0.5 across twelve o'clock. Moving the end onto a
        // begin of 0.5 gives 0, which becomes 1.
        double length = begin ? nextEndLoop->getValue()->getFloat() - c : c - nextBeginLoop->getValue()->getFloat();

        // Into (0, 1]: an end on the begin is the whole loop, never an empty range.
        if (length > 1.0)
            length -= 1.0;
        else if (length <= 0.0)
            length += 1.0;

        // The length was worked out from the old end before either value is written. Reading the
        // end again between the two writes would mix old and new values.
        setLinkedLoopParameterValue (nextLoopLength.get(), length);

        if (begin)
            setLinkedLoopParameterValue (nextBeginLoop.get(), c);
    }

    // Makes the next step relative to this one, since a range drag adds up differences and does
    // not measure from the press.
    lastDragFraction = c;
}

//==============================================================================
WavelensScreen::WavelensScreen() : component (std::make_unique<WavelensComponent>())
{
    addAndMakeVisible (*component);
    // An opaque component must cover its whole area itself, which the fill in paint does; parents
    // are not drawn behind it.
    setOpaque (true);
}

WavelensScreen::~WavelensScreen() = default;

void WavelensScreen::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (VelorinColours::nearBlack));
    g.fillRect (g.getClipBounds());
}

void WavelensScreen::resized()
{
    // The size is cut to a whole number and the square centred: a screen of 900 by 700 gives a
    // side of 654 at x 123 and y 23.
    const int c = (int) (juce::jmin (getWidth(), getHeight()) * screenProportion);
    component->setBounds ((getWidth() - c) / 2, (getHeight() - c) / 2, c, c);
}

// Reached by drags that begin beside the disc, because the component's hit test lets its corners
// through. The direction does not matter, only the horizontal distance from the press.
void WavelensScreen::mouseDrag (const juce::MouseEvent& event)
{
    if (std::abs (event.getDistanceFromDragStartX()) > browserDragDistance)
        if (auto* mainComponent = findParentMainComponent (this))
            mainComponent->setScreenMode (1, true);
}
