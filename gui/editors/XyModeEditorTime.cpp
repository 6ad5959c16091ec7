/*
 * Runs the time page of the XY editor: boxes, sliders and a button laid over a round pad, bound to
 * the active edit loop. The page shows an FX factor of its own, which is the loop's factor times
 * its fine value. Changes in the loop arrive through parameterChanged and are written to the FX
 * factor with echoing set, while a user's change of it arrives with echoing clear and is divided
 * back into the loop's factor. Free mode decides whether sliders snap and numbers can be typed.
 * The constructor creates the FX factor parameter, and connectParameters must run before the page
 * follows a loop.
 */
#include "gui/editors/XyModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/ParameterHandles.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
/** The FX factor's choices, bounds and default. */
constexpr double fxFactorChoices[] { 0.125, 0.25, 0.5, 2.0 / 3.0, 1.0, 1.5, 2.0, 4.0, 8.0 };
// The bounds equal the first and last choice, so a value can leave the list only by falling
// between two choices, such as 3.0, and not by lying outside it.
constexpr double fxFactorMinimum = 0.125, fxFactorMaximum = 8.0, fxFactorDefault = 1.0;

/** The text of the algorithm that resamples in time (the play and snap modes do not apply). */
const char* const pitchSpeedText = "Pitch Speed";

/** The page's hit circle: radius 0.45 × width. */
constexpr double hitDiameterShare = 0.9;

// A missing parameter or value reads as 0.0, the same as a real zero, so callers that must tell
// them apart test the pointer first, as fxFactorChanged does before it divides.
double numberOf (kvoxControllableAPI::Parameter* parameter)
{
    return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getFloat() : 0.0;
}

// A null parameter or one without a default is left as it is, so callers can pass whatever the
// loop offers without testing it.
void setToDefault (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter != nullptr && parameter->getDefaultValue() != nullptr)
        parameter->getValue()->setFromValue (parameter->getDefaultValue());
}

using ScreenSupport::beginGesture;
using ScreenSupport::endGesture;

} // namespace

//==============================================================================
XyModeEditorTime::LabeledComboBox::LabeledComboBox (const juce::String& caption)
    : label (caption, caption), comboBox (caption), comboLook (makeUpperCaseComboBoxLookAndFeel())
{
    label.setColour (juce::Label::textColourId, juce::Colour (captionColour));
    label.setBorderSize ({});
    label.setJustificationType (juce::Justification::centred);
    comboBox.setColour (juce::Label::textColourId, juce::Colour (textColour));
    comboBox.setJustificationType (juce::Justification::centred);
    // The box keeps only a raw pointer to the look, which comboLook owns; the look must therefore
    // outlive its use by the box.
    comboBox.setLookAndFeel (comboLook.get());
    addAndMakeVisible (label);
    addAndMakeVisible (comboBox);
}

XyModeEditorTime::LabeledComboBox::~LabeledComboBox()
{
    // Detaches the look before comboLook is destroyed, since JUCE requires that no component still
    // uses a LookAndFeel when it is deleted.
    comboBox.setLookAndFeel (nullptr);
}

void XyModeEditorTime::LabeledComboBox::renewComboBoxLookAndFeel()
{
    // The new look is attached before the move assignment deletes the old one, so the box never
    // points to a destroyed object. Assigning first would break that.
    auto fresh = makeUpperCaseComboBoxLookAndFeel();
    comboBox.setLookAndFeel (fresh.get());
    comboLook = std::move (fresh);
}

void XyModeEditorTime::LabeledComboBox::resized()
{
    const int w = getWidth(), h = getHeight();
    // The caption takes the upper half and the box the rest. At a height of 40, c is 20: the label
    // gets y 1 and height 18, the box y 20 and height 20.
    const int c = juce::jmin (h, (int) (h * 0.5));
    label.setBounds (0, 1, w, c - 2);
    comboBox.setBounds (2, c, w - 4, h - c);
}

//==============================================================================
XyModeEditorTime::XyModeEditorTime()
    : XyModeEditor ("editLoop.resamplingRatio.fine", "editLoop.resamplingRatio.xyMode", "Finetuning", "Factor"),
      lookAndFeel (std::make_unique<TimeXYEditorLookAndFeel>())
{
    syncButton.setClickingTogglesState (true);
    syncButton.setColour (juce::TextButton::textColourOffId, juce::Colour (syncOffTextColour));
    syncButton.setColour (juce::TextButton::textColourOnId, juce::Colour (syncOnTextColour));

    auto& tempo = tempoBox.comboBox;
    tempo.setTooltip ("set the tempo for the active loop");
    tempo.setEditableText (true);
    tempo.setTextWhenNothingSelected ({});
    tempo.setTextWhenNoChoicesAvailable (" (no choices)");

    auto& factor = fxFactorBox.comboBox;
    factor.setTooltip ("set the FX factor for the active loop");
    factor.setTextWhenNothingSelected ("-");
    factor.setTextWhenNoChoicesAvailable (" (no choices)");
    fxFactorBox.renewComboBoxLookAndFeel();

    playModeBox.comboBox.setTextWhenNothingSelected ("N.A.");

    // "resampleFX": the page's own, in no controllable and never saved.
    fxFactor = std::make_unique<kvoxControllableHandle::FloatParamDefHandle> ("resampleFX");

    for (const double choice : fxFactorChoices)
        fxFactor->choices.add (choice);

    fxFactor->minimum.set (fxFactorMinimum);
    fxFactor->maximum.set (fxFactorMaximum);
    fxFactor->defaultValue.set (fxFactorDefault);
    fxFactor->value.set (fxFactorDefault);
    // The handle is used only here in the constructor to set up choices, range and value; the
    // other methods reach the same parameter through fxFactorParameter.
    fxFactorParameter = fxFactor->def;

    tempoSlider.addChangeListener (this);
    fxSlider.addChangeListener (this);

    setLookAndFeel (lookAndFeel.get());

    for (juce::Component* child : std::initializer_list<juce::Component*> { &algorithmBox, &tempoBox, &tempoSlider, &syncButton, &fxSlider,
                                                                            &playModeBox, &fxFactorBox, &snapModeBox })
        addAndMakeVisible (child);
}

XyModeEditorTime::~XyModeEditorTime()
{
    // The FX factor parameter belongs to the page and not to the loop, so the page takes itself
    // off as listener here.
    if (fxFactorParameter != nullptr)
        fxFactorParameter->removeListener (this, true);

    tempoSlider.removeChangeListener (this);
    fxSlider.removeChangeListener (this);
    tempoSlider.removeMouseListener (this);
    fxSlider.removeMouseListener (this);

    // These listeners are owned by the page's unique_ptrs and the boxes hold raw pointers to them,
    // so they are detached first. An entry is null if the page was never connected or the loop
    // lacks that parameter.
    const std::pair<juce::ComboBox*, MultiSelectionComboBoxListener*> attached[] {
        { &algorithmBox.comboBox, algorithmListener.get() },
        { &playModeBox.comboBox, playModeListener.get() },
        { &snapModeBox.comboBox, snapModeListener.get() },
        { &tempoBox.comboBox, tempoListener.get() },
    };

    for (auto [box, listener] : attached)
        if (listener != nullptr)
            box->removeListener (listener);

    if (freeModeButtonListener != nullptr)
        syncButton.removeListener (freeModeButtonListener.get());

    setLookAndFeel (nullptr);
}

//==============================================================================
bool XyModeEditorTime::hitTest (int x, int y)
{
    const int w = getWidth(), h = getHeight();
    // The distance is truncated before the comparison. At a width of 360 the limit is 162, so a
    // point 161.9 from the centre hits and one at 162 does not; the corners pass through to
    // whatever lies behind.
    return (int) std::hypot (x - w / 2, y - h / 2) < w * hitDiameterShare * 0.5;
}

// The tempo slider opens and closes the gesture on its own parameter, "editLoop.relativeBpm"; a
// second one from here would nest inside it. The FX slider's own parameter has no automation, so
// the factor's gesture is the page's.
void XyModeEditorTime::mouseDown (const juce::MouseEvent& event)
{
    // Besides the slider events forwarded by addMouseListener, the page's own clicks land here
    // too, so eventComponent has to be tested.
    if (event.eventComponent == &fxSlider)
        beginGesture (factorParameter.get());
}

void XyModeEditorTime::mouseUp (const juce::MouseEvent& event)
{
    // Mirrors the test in mouseDown exactly; a gesture opened there would otherwise stay open.
    if (event.eventComponent == &fxSlider)
        endGesture (factorParameter.get());
}

void XyModeEditorTime::resized()
{
    XyModeEditor::resized();

    // Integer steps throughout: divisions truncate, int() truncates.
    const int W = getWidth(), H = getHeight();
    // About a quarter of the width, the unit for all horizontal sizes, while d is the vertical
    // one. A page of 360 by 360 gives c = 90 and d = 20, which puts the sync button at 135, 170
    // with size 90 by 20.
    const int c = juce::roundToInt (juce::roundToInt (W * 0.5) * 0.5);
    int d = H / 18;
    int e = (int) (2.0 * d);

    syncButton.setBounds ((W - c) / 2, (H - d) / 2, c, d);
    // g is the top edge of the sync button and, after f = f + g below, f is its bottom edge. The
    // upper rows are measured back from g and the lower rows down from f.
    const int g = juce::jmin (H, syncButton.getY());
    int f = syncButton.getHeight();

    int m = juce::jmin (g, 4 * d);
    int o = g - m;
    e = juce::jmin (o, e);
    const int r = 2 * d;
    // Centres a row of height r in a strip of height e, which is smaller than r only if the space
    // above the button is short.
    m = m + (e - r) / 2;

    // The upper row is 2.25 c wide: algorithm c, a gap of c / 2, tempo the remainder. With c = 90
    // that is 202 in total, so the boxes are 90 and 67 wide with 45 between them.
    int h = 9 * c / 4;
    const int l = (W - h) / 2;
    const int a1 = juce::jmin (h, c);
    algorithmBox.setBounds (l, m, a1, r);

    h = h - a1;
    const int a2 = juce::jmin (h, 2 * c / 4);
    tempoBox.setBounds (a1 + a2 + l, m, juce::jmin (h - a2, c), r);

    const int t = (int) (c * 3.0);
    const int u = (W - t) / 2;
    int v = (int) (d * 2.5);
    // From here o is the height of the strip directly above the sync button, at most 2.5 d, and d
    // becomes the slider height. In the 360 example the strip is 50 and the slider 28 high, at y =
    // 131.
    o = juce::jmin (o - e, v);
    d = (int) (d * 1.4);
    tempoSlider.setBounds (u, (o - d) / 2 + g - o, t, d);

    f = f + g;
    int b = juce::jmax (0, H - f);
    v = juce::jmin (b, v);
    fxSlider.setBounds (u, f + (v - d) / 2, t, d);

    // The bottom row is a little wider and shared more evenly than the first layout (margins
    // 0.76 c, PLAY MODE 1.1 c, FACTOR 0.7 c), so that "SNAP MODE" fits on its line in the
    // legible font in the smallest window.
    const int w = (int) (c * -0.68);
    // w is negative, so -w is the left margin and W + 2 * w the width between both margins. With W
    // = 360 and c = 90, w is -61 and a is 238, shared as 90, 59 and 89.
    const int a = juce::jmax (0, W + 2 * w);
    const int A = juce::jmin (a, (int) (c * 1.0));
    b = juce::jmax (0, juce::jmin (b - v, r));
    playModeBox.setBounds (-w, f + v, A, b);

    const int B = juce::jmin (a - A, (int) (c * 0.66));
    fxFactorBox.setBounds (A - w, f + v, B, b);
    snapModeBox.setBounds (A + B - w, f + v, a - A - B, b);
}

void XyModeEditorTime::getValueTexts (juce::String& xText, juce::String& yText, const float&, const float&)
{
    // The texts come from the axes' stored values, not from the two unnamed arguments, with three
    // decimals: 1.5 reads "1.500".
    xText = juce::String (xAxis.value, 3);
    yText = juce::String (yAxis.value, 3);
}

//==============================================================================
void XyModeEditorTime::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& newConnector,
                                          VelorinPlayerInstanceBase& player)
{
    // Stored even when the page is already connected, whereas everything after the check below
    // runs only once, so that no listener is added twice.
    connector = &newConnector;

    if (isConnected())
        return;

    XyModeEditor::connectParameters (newConnector, player);
    auto* controllable = player.getEngine().getControllable();

    // Binds one box to one parameter and returns the parameter. If the loop has no such path, it
    // returns null and leaves the listener null, which later code tests for. With listen false the
    // page itself does not follow the parameter; parameterChanged has no branch for the snap mode.
    const auto bindBox = [&] (const char* path, LabeledComboBox& box, std::unique_ptr<MultiSelectionComboBoxListener>& listener,
                              bool listen) {
        kvoxControllableAPI::ParameterPtr parameter = controllable->getParameter (path);

        if (parameter == nullptr)
            return parameter;

        newConnector.connect (parameter.get(), &box.comboBox, -1);

        if (listen)
            listenTo (parameter.get());

        listener = std::make_unique<MultiSelectionComboBoxListener> (wavelens, parameter.get());
        box.comboBox.addListener (listener.get());
        return parameter;
    };

    timeStretchTypeParameter = bindBox ("editLoop.timeStretchType", algorithmBox, algorithmListener, true);

    if (algorithmListener != nullptr)
        algorithmListener->setMarksAdjusting();

    timeEffectTypeParameter = bindBox ("editLoop.timeEffectType", playModeBox, playModeListener, true);
    snapModeParameter = bindBox ("editLoop.resamplingRatio.snapMode", snapModeBox, snapModeListener, false);

    relativeBpmParameter = controllable->getParameter ("editLoop.relativeBpm");

    if (relativeBpmParameter != nullptr)
    {
        tempoListener = std::make_unique<MultiSelectionComboBoxListener> (wavelens, relativeBpmParameter.get());
        tempoBox.comboBox.addListener (tempoListener.get());
        tempoSliderListener = std::make_unique<MultiSelectionSliderListener> (wavelens);
        tempoSlider.addListener (tempoSliderListener.get());
        newConnector.connect (relativeBpmParameter.get(), &tempoBox.comboBox, -1);
        tempoSlider.setParameter (relativeBpmParameter.get());
    }

    // Read only after the base class has connected, since the axes' parameters are taken from it:
    // y carries the factor, x the fine value.
    factorParameter = yAxis.parameter;
    fineParameter = xAxis.parameter;

    fxSlider.setParameter (fxFactorParameter.get());
    tempoSlider.addMouseListener (this, false);
    fxSlider.addMouseListener (this, false);

    newConnector.connect (fxFactorParameter.get(), &fxFactorBox.comboBox, -1);
    // Heard at once: its writers are this page's own widgets, on the message thread, and the page
    // must know whether a change is its own echo.
    fxFactorParameter->addListener (this, true);

    freeModeParameter = controllable->getParameter ("editLoop.freeMode");

    if (freeModeParameter != nullptr)
    {
        listenTo (freeModeParameter.get());
        freeModeButtonListener = std::make_unique<MultiSelectionButtonListener> (wavelens, freeModeParameter.get());
        syncButton.addListener (freeModeButtonListener.get());
    }

    // The first state: free mode, the boxes' enabling and the FX factor as the loop has them.
    freeModeChanged();
    typeChanged();
    // Comes last so that the sliders' rastering already matches the loop's free mode when the FX
    // factor is written.
    factorOrFineChanged();
}

bool XyModeEditorTime::isFreeMode() const
{
    return freeModeParameter != nullptr && freeModeParameter->getValue()->getBool();
}

// Compares with a tolerance because values such as 2/3 do not survive the round trip through float
// exactly. A parameter without choices yields false, which callers treat as a value off the list.
bool XyModeEditorTime::isChoice (kvoxControllableAPI::Parameter& parameter, double value)
{
    if (auto* choices = parameter.getChoices())
        for (int i = 0; i < choices->size(); ++i)
            if (auto entry = choices->getValue (i); entry != nullptr && std::abs (entry->getFloat() - value) < factorTolerance)
                return true;

    return false;
}

void XyModeEditorTime::showFxFactor (double value)
{
    // Stops the circle between both directions: after a user's change, the factor returns here as
    // factor times fine, matches the value already shown and is not written again.
    if (fxFactorParameter == nullptr || std::abs (numberOf (fxFactorParameter.get()) - value) < factorTolerance)
        return;

    // Must be set before the write, because the page's listener runs during setFloat and reads the
    // flag. The setter restores the previous value, so nesting inside another echo keeps the flag
    // set.
    const juce::ScopedValueSetter<bool> echo (echoing, true);
    fxFactorParameter->getValue()->setFloat (value);
}

void XyModeEditorTime::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter == fxFactorParameter)
    {
        fxFactorChanged();
        return;
    }

    XyModeEditor::parameterChanged (parameter);

    if (parameter == factorParameter || parameter == fineParameter)
        factorOrFineChanged();
    else if (parameter == timeStretchTypeParameter || parameter == timeEffectTypeParameter)
        typeChanged();
    else if (parameter == freeModeParameter)
        freeModeChanged();
}

void XyModeEditorTime::factorOrFineChanged()
{
    if (factorParameter == nullptr || fineParameter == nullptr)
        return;

    // This change only arrived (another edit loop, automation, undo, a restore or this page's own
    // write): only the edit loop's own free mode may follow it.
    const double factor = numberOf (factorParameter.get()), fine = numberOf (fineParameter.get());

    // A detuned loop needs free mode even if the product lands on a choice: 1.6 × 1.25 = 2.0 would
    // pass the isChoice test in fxFactorChanged, so that test alone would not switch it on.
    if (std::abs (fine - 1.0) > detuneTolerance)
    {
        if (freeModeParameter != nullptr && ! isFreeMode())
            freeModeParameter->getValue()->setBool (true);

        showFxFactor (factor * fine);
    }
    else
    {
        showFxFactor (factor);
    }
}

void XyModeEditorTime::fxFactorChanged()
{
    if (fxFactorParameter == nullptr || factorParameter == nullptr || fineParameter == nullptr)
        return;

    const double fx = numberOf (fxFactorParameter.get());
    const bool leavesChoices = ! isChoice (*fxFactorParameter, fx);

    if (echoing)
    {
        // What the page shows of the loop: at most the edit loop's own free mode follows.
        if (leavesChoices && freeModeParameter != nullptr && ! isFreeMode())
            freeModeParameter->getValue()->setBool (true);

        return;
    }

    // A user's pick, typed value or slide: every selected loop follows.
    const double fine = numberOf (fineParameter.get());

    if ((leavesChoices || std::abs (fine - 1.0) > detuneTolerance) && freeModeParameter != nullptr && ! isFreeMode())
    {
        if (wavelens != nullptr)
            wavelens->setLinkedLoopParameterBool (freeModeParameter.get(), true);
        else
            freeModeParameter->getValue()->setBool (true);
    }

    // Guards the division below. Free mode may already have been switched on by then, but the
    // factor stays unchanged.
    if (fine == 0.0)
        return;

    // Inverts the product shown by the page. If the user picks 2.0 while fine is 1.25, the loop's
    // factor becomes 1.6 and the fine value is kept.
    const double factor = fx / fine;

    if (std::abs (factor - numberOf (factorParameter.get())) > factorTolerance)
        applyValue (factorParameter.get(), (float) factor);
}

void XyModeEditorTime::typeChanged()
{
    // The algorithm is recognised by its text, so pitchSpeedText must match the parameter's string
    // exactly.
    const bool pitchSpeed = timeStretchTypeParameter != nullptr && timeStretchTypeParameter->getValue()->getString() == pitchSpeedText;
    const int playMode = timeEffectTypeParameter != nullptr ? timeEffectTypeParameter->getValue()->getInt() : 0;

    // Play mode 0 leaves nothing for the snap mode to act on here, and a missing play mode
    // parameter counts as 0, so the snap box is disabled in both cases.
    snapModeBox.comboBox.setEnabled (playMode != 0 && ! pitchSpeed);
    playModeBox.comboBox.setEnabled (! pitchSpeed);

    auto& box = playModeBox.comboBox;

    if (pitchSpeed)
    {
        box.setText ("N/A", juce::dontSendNotification);

        // The connector's own listener of the play mode may show its value after this change has
        // reached the page; once every listener has had it, the box reads "N/A" again.
        juce::Component::SafePointer<XyModeEditorTime> self (this);
        juce::MessageManager::callAsync ([self] {
            // The page may be gone when the message runs, and the algorithm may have changed
            // again. The box's enabled state tells the latter: once re-enabled, its real item must
            // not be overwritten.
            if (self != nullptr && ! self->playModeBox.comboBox.isEnabled())
                self->playModeBox.comboBox.setText ("N/A", juce::dontSendNotification);
        });
    }
    else if (timeEffectTypeParameter != nullptr)
    {
        // The box shows its item again; nothing is written.
        auto* value = timeEffectTypeParameter->getValue();
        const int index = value->getChoiceIndex();
        const auto shown = value->getString();

        // Item ids need not equal indices, hence getItemId. An index outside the box's items falls
        // through to a search by text, and if that fails too, the bare text is shown.
        if (index >= 0 && index < box.getNumItems())
        {
            box.setSelectedId (box.getItemId (index), juce::dontSendNotification);
            return;
        }

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == shown)
                return box.setSelectedId (box.getItemId (i), juce::dontSendNotification);

        box.setText (shown, juce::dontSendNotification);
    }
}

void XyModeEditorTime::freeModeChanged()
{
    const bool on = isFreeMode();

    {
        // Snapping the FX slider to a choice only shows the loop's factor differently.
        const juce::ScopedValueSetter<bool> echo (echoing, true);
        tempoSlider.setRastered (! on);
        fxSlider.setRastered (! on);
    }

    // Set without notification, as the button's listener would otherwise take the display update
    // for a click.
    syncButton.setToggleState (on, juce::dontSendNotification);
    tempoBox.comboBox.setEditableText (on);
    fxFactorBox.comboBox.setEditableText (on);
}

void XyModeEditorTime::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The page is also registered with the FX slider, but its changes are handled through the FX
    // factor parameter, so only the tempo slider passes here.
    if (source != &tempoSlider || relativeBpmParameter == nullptr)
        return;

    const double value = tempoSlider.getValue();

    // Skips the write if the parameter already holds exactly this value, for instance when the
    // slider has merely followed it.
    if (value != numberOf (relativeBpmParameter.get()))
        applyValue (relativeBpmParameter.get(), (float) value);
}

void XyModeEditorTime::resetParameters()
{
    // Works on the active loop's parameters; the factor and the fine value are not among them.
    for (auto* parameter : { timeStretchTypeParameter.get(), timeEffectTypeParameter.get(), freeModeParameter.get(),
                             relativeBpmParameter.get(), snapModeParameter.get() })
        setToDefault (parameter);

    if (wavelens != nullptr)
        for (auto* parameter : { timeEffectTypeParameter.get(), relativeBpmParameter.get() })
            if (parameter != nullptr)
                wavelens->applyParameterToLinkedLoops (parameter);
}
