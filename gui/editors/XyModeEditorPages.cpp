/*
 * Gives the loop editor's parameter pages their behaviour on top of XyModeEditor: pitch and
 * formant, volume and pan, envelope, play direction and the Corvel page. connectParameters() takes
 * effect once, looking up what a page needs beyond its axes and registering for changes. Input
 * goes out to the parameters, reaching linked loops through the loop editor where there is one,
 * and comes back through parameterChanged(), which brings slider, buttons and overlay up to date.
 * A parameter that cannot be found stays null, so null has to be expected wherever one is used.
 */
#include "gui/editors/XyModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "gui/editors/CorvelMaxInstancesOverlay.h"
#include "gui/editors/CorvelTabView.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/ScreenSupport.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/AutomationNormalizers.h"
#include "settings/LegibleText.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
/** Pages with a round hit area take presses within 0.45 × width of the centre. */
bool insideHitCircle (const juce::Component& page, int x, int y)
{
    // The width alone sets the circle; the height only places its centre. Cutting the distance
    // down to a whole number lets the edge reach up to a pixel further: at a width of 401 the
    // limit is 180.45, and a distance of 180.9 still counts as inside.
    const int w = page.getWidth(), h = page.getHeight();
    return (int) std::hypot (x - w / 2, y - h / 2) < w * 0.9 * 0.5;
}

double numberOf (kvoxControllableAPI::Parameter* parameter)
{
    return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getFloat() : 0.0;
}

double numberOf (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr ? value->getFloat() : 0.0;
}

using ScreenSupport::beginGesture;
using ScreenSupport::endGesture;
using ScreenSupport::isOn;

/** A switch set on the parameter and, through the loop editor, on every linked loop. */
void setSwitch (WavelensComponent* wavelens, kvoxControllableAPI::Parameter* parameter, bool value)
{
    if (parameter == nullptr)
        return;

    // Three routes in order of preference. The loop editor also reaches the linked loops; without
    // it the automation handle sends the value, and a parameter without a handle is written
    // directly. The last two concern this one parameter only.
    if (wavelens != nullptr)
        wavelens->setLinkedLoopParameterBool (parameter, value);
    else if (auto* handle = parameter->getAutomationHandle())
        handle->sendBool (value);
    else
        parameter->getValue()->setBool (value);
}

/** A parameter bound as the axes are: heard on the message thread, recorded with the connector. */
kvoxControllableAPI::ParameterPtr lookUp (kvoxControllableAPI::Controllable& controllable, const juce::String& path)
{
    // Only finds the parameter; registering as a listener and recording the connection are left to
    // the caller. An unknown path is logged and gives null, which the caller has to allow for.
    auto parameter = controllable.getParameter (path);

    if (parameter == nullptr)
        juce::Logger::writeToLog ("XY page: no parameter \"" + path + "\"");

    return parameter;
}

/** The surrounding share of a handle's side at which the envelope's texts stand. */
constexpr float envelopeTextDistance = 0.67f;
/** Sample rate the envelope's times are read at. */
constexpr double envelopeSamplesPerMs = 44.1;
} // namespace

//==============================================================================
XyModeEditorPitchFormant::XyModeEditorPitchFormant()
    : XyModeEditor ("editLoop.formantFactor.xyMode", "editLoop.pitchSemitones.xyMode", "Formant", "Pitch"),
      fineNormalizer (std::make_unique<kvoxControllableLib::LinearAutomationNormalizer> (0.03f)),
      procModeLook (makeUpperCaseComboBoxLookAndFeel())
{
    // A component does not own its look-and-feel, so the page keeps it in procModeLook and takes
    // it off the box again in the destructor.
    procModeBox.setLookAndFeel (procModeLook.get());
    procModeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
    addAndMakeVisible (procModeBox);
    procModeBox.setVisible (false); // the page never shows it
}

XyModeEditorPitchFormant::~XyModeEditorPitchFormant()
{
    // The box holds a bare pointer to the listener, so it has to be removed before the listener is
    // destroyed. The listener exists only if the mode parameter was found.
    if (procModeListener != nullptr)
        procModeBox.removeListener (procModeListener.get());

    procModeBox.setLookAndFeel (nullptr);
}

void XyModeEditorPitchFormant::createNormalizers()
{
    if (xAxis.parameter != nullptr)
        xAxis.normalizer = std::make_unique<kvoxControllableLib::LogarithmicAutomationNormalizer> (xAxis.parameter.get(), 0.03f);

    if (yAxis.parameter != nullptr)
        yAxis.normalizer = std::make_unique<kvoxControllableLib::ChoiceAutomationNormalizer> (yAxis.parameter.get());
}

void XyModeEditorPitchFormant::getValueTexts (juce::String& xText, juce::String& yText, const float&, const float&)
{
    xText = juce::String (juce::roundToInt (xAxis.value * 100.0f)) + "%";
    // The cast drops any fraction towards zero, and the minus comes from the number itself: 3
    // reads "+3", -3 reads "-3" and 0 has no sign.
    const int pitch = (int) yAxis.value;
    yText = (pitch > 0 ? "+" : "") + juce::String (pitch);
}

juce::String XyModeEditorPitchFormant::fineText (double fine)
{
    return juce::String::formatted ("%+1.2f", fine);
}

void XyModeEditorPitchFormant::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                                  VelorinPlayerInstanceBase& player)
{
    // A second call would register the listeners and connections twice.
    if (isConnected())
        return;

    XyModeEditor::connectParameters (connector, player);
    playerInstance = &player;
    auto& controllable = *player.getEngine().getControllable();

    adjustingParameter = lookUp (controllable, "editLoop.adjusting");
    renderingParameter = lookUp (controllable, "editLoop.rendering");
    finePitchParameter = lookUp (controllable, "editLoop.pitchSemitones.fine");

    // Adjusting and rendering dim the handles, the fine pitch moves its own slider. A parameter
    // that was not found is skipped, and the page works on without it.
    for (auto* parameter : { adjustingParameter.get(), renderingParameter.get(), finePitchParameter.get() })
    {
        if (parameter == nullptr)
            continue;

        listenTo (parameter);
        connector.addConnection (this, nullptr, parameter, this, false, nullptr);
    }

    procModeParameter = lookUp (controllable, "editLoop.ductaraProcMode");

    if (procModeParameter != nullptr)
    {
        connector.connect (procModeParameter.get(), &procModeBox, -1);
        procModeListener = std::make_unique<MultiSelectionComboBoxListener> (wavelens, procModeParameter.get());
        procModeListener->setMarksAdjusting();
        procModeBox.addListener (procModeListener.get());
    }
}

void XyModeEditorPitchFormant::resized()
{
    XyModeEditor::resized();
    const int W = getWidth(), H = getHeight();
    procModeBox.setBounds ((int) ((float) W / 2.0f - (float) (W / 4) * 0.5f), H / 8, W / 4, H / 18);
    placeFineSlider (padBounds.getWidth(), padBounds.getX());
}

void XyModeEditorPitchFormant::placeFineSlider (float side, float origin)
{
    // Example with side 300 and origin 50: K is 24 and the track runs at x = 380 from y = 80 to
    // 320. The strip that takes presses starts at x = 368 and reaches from y = 56 to 344, a full K
    // past each end, so the knob can be caught at its extremes. The repaint area adds room on the
    // right, where the value text stands.
    const float K = 0.08f * side;
    const float x = origin + 1.1f * side - K / 2.0f;
    fineSliderBounds = { x, origin + 0.1f * side - K, K + 1.0f, 0.8f * side + 2.0f * K };
    fineRepaintArea = { x - 0.15f * K, fineSliderBounds.getY(), K + 1.0f + 0.2f * side + 0.15f * K, fineSliderBounds.getHeight() };
}

void XyModeEditorPitchFormant::drawPad (float side, float origin, juce::Graphics& g)
{
    XyModeEditor::drawPad (side, origin, g);
    // Placed again from the numbers used for drawing, so that the strip that takes presses matches
    // the slider on screen even when side and origin differ from those of the last resized().
    placeFineSlider (side, origin);

    const float S = side, O = origin;
    const float lineX = O + 1.1f * S, tick = 0.025f * S, K = 0.08f * S;

    g.setColour (juce::Colour (axisColour));
    g.fillRect (juce::Rectangle<float> (lineX - 1.0f, O + 0.1f * S, 2.0f, 0.8f * S));
    g.fillRect (juce::Rectangle<float> (lineX - tick, O + 0.5f * S - 1.0f, 2.0f * tick, 2.0f));

    float p = 0.0f;

    if (finePitchParameter != nullptr)
    {
        double value = numberOf (finePitchParameter.get()), low = numberOf (finePitchParameter->getMinimum());
        p = juce::jlimit (0.0f, 1.0f, fineNormalizer->normalise (value, low, numberOf (finePitchParameter->getMaximum())));
    }

    // y grows downwards, so p = 0 is the lower end. With side 300 and origin 50, p = 0.5 gives 50
    // + 270 - 120 = 200, right on the middle tick.
    const float knobY = O + 0.9f * S - 0.8f * S * p;
    fillRingHandle (g, { lineX, knobY }, K / 2.0f, getHandleColour(), true, false);

    g.setColour (juce::Colour (valueTextColour));
    const auto font = getRegularFont (legibleHeight (K));
    g.setFont (font);
    const float x = fineSliderBounds.getX();
    const auto text = fineText (numberOf (finePitchParameter.get()));
    const int width = (int) std::ceil (juce::jmax (0.2f * S, font.getStringWidthFloat (text))); // never cut at the smallest size
    drawFittedTextLines (g, text, juce::Rectangle<int> ((int) (x + 1.1f * K + 0.15f * K), (int) (knobY - K / 2.0f), width, (int) K),
                         juce::Justification::centredLeft, 1);
}

bool XyModeEditorPitchFormant::hitTest (int x, int y)
{
    // The fine slider stands outside the pad, at 1.1 of its side, and is therefore tested on its
    // own.
    if (fineSliderBounds.contains ((float) x, (float) y))
        return true;

    // The engine-mode box is never shown: its place belongs to nothing on this page.
    if (procModeBox.isVisible() && procModeBox.getBounds().contains (x, y))
        return true;

    return XyModeEditor::hitTest (x, y);
}

void XyModeEditorPitchFormant::mouseDown (const juce::MouseEvent& event)
{
    // Decided once at the press and kept for the whole drag, so a pointer that leaves the strip
    // does not start moving the pad's two axes.
    fineDragging = fineSliderBounds.contains (event.position);
    beginGestures();
}

void XyModeEditorPitchFormant::mouseDrag (const juce::MouseEvent& event)
{
    if (! fineDragging)
    {
        XyModeEditor::mouseDrag (event);
        return;
    }

    if (finePitchParameter == nullptr)
        return;

    if (dragArea.isEmpty())
        dragArea = computePadBounds();

    const auto area = fineSliderBounds;
    const float d = 0.05f * dragArea.getHeight();
    // The ends of the range are reached d / 2 inside the strip, and the clamp holds them beyond
    // that. With the strip from 56 to 344 and d = 15, y = 200 gives (344 - 7.5 - 200) / (288 - 15)
    // = 0.5.
    float p = juce::jlimit (0.0f, 1.0f, (area.getBottom() - d / 2.0f - (float) event.y) / (area.getHeight() - d));
    double low = numberOf (finePitchParameter->getMinimum());
    const double high = numberOf (finePitchParameter->getMaximum());
    const double value = juce::jlimit (low, high, fineNormalizer->denormalise (p, low, high));
    applyValue (finePitchParameter.get(), (float) value);
    repaint (fineRepaintArea.getSmallestIntegerContainer());
}

void XyModeEditorPitchFormant::mouseUp (const juce::MouseEvent&)
{
    fineDragging = false;
    endGestures();

    // The loops render again with the new pitch and formant.
    if (wavelens != nullptr)
        wavelens->markLinkedLoopsAdjusting();
    else
        setSwitch (nullptr, adjustingParameter.get(), true);

    repaint();
}

juce::Colour XyModeEditorPitchFormant::getHandleColour()
{
    const bool busy = isOn (adjustingParameter.get()) || isOn (renderingParameter.get()) || isMouseButtonDown();
    return juce::Colour (busy ? dimmedHandleColour : handleColour);
}

void XyModeEditorPitchFormant::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // The null test is needed because a fine pitch parameter that was not found is itself null,
    // and a null argument would match it.
    if (parameter != nullptr && parameter == finePitchParameter)
        repaint (fineRepaintArea.getSmallestIntegerContainer());

    XyModeEditor::parameterChanged (parameter);
}

void XyModeEditorPitchFormant::resetParameters()
{
    if (finePitchParameter != nullptr && finePitchParameter->getDefaultValue() != nullptr)
        applyValue (finePitchParameter.get(), (float) finePitchParameter->getDefaultValue()->getFloat());

    if (procModeParameter != nullptr && procModeParameter->getDefaultValue() != nullptr)
    {
        // The linked loops are handed the parameter and not a value, so the default has to be
        // written before they are told.
        procModeParameter->getValue()->setFromValue (procModeParameter->getDefaultValue());

        if (wavelens != nullptr)
            wavelens->applyParameterToLinkedLoops (procModeParameter.get());
    }
}

//==============================================================================
XyModeEditorVolumePan::XyModeEditorVolumePan (const juce::String& yPath, const juce::String& xPath, const juce::String& yLabel,
                                              const juce::String& xLabel)
    : XyModeEditor (xPath, yPath, xLabel, yLabel)
{
}

void XyModeEditorVolumePan::createNormalizers()
{
    if (xAxis.parameter != nullptr)
        xAxis.normalizer = std::make_unique<kvoxControllableLib::LinearAutomationNormalizer> (0.03f);

    if (yAxis.parameter != nullptr)
        yAxis.normalizer = std::make_unique<kvoxControllableLib::LinearAutomationNormalizer> (0.0f);
}

void XyModeEditorVolumePan::getValueTexts (juce::String& xText, juce::String& yText, const float&, const float&)
{
    // The sign becomes a letter and the size a percentage: -0.25 reads "L25%", 0.5 reads "R50%"
    // and 0 reads "0%".
    const float balance = xAxis.value;
    xText = juce::String (balance < 0.0f ? "L" : (balance > 0.0f ? "R" : ""))
            + juce::String::formatted ("%1.0f%%", (double) std::abs (balance * 100.0f));

    // The gain is linear and shown in decibels: 1.0 reads "+0.00 dB" and 0.5 reads "-6.02 dB".
    // Below silentGain the logarithm is not taken, as it runs to minus infinity at zero.
    const float gain = yAxis.value;
    yText = gain < silentGain ? juce::String ("-inf dB") : juce::String::formatted ("%+1.2f", 20.0 * std::log10 ((double) gain)) + " dB";
}

//==============================================================================
void XyModeEditorEnvelope::Style::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                                        bool shouldDrawButtonAsDown)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    // A button held down already takes the lit face, while the lamp waits for the toggle state,
    // which follows the parameter.
    g.setColour (juce::Colour (on || shouldDrawButtonAsDown ? onFaceColour : offFaceColour));
    g.fillRect (0.0f, 0.0f, w, h);

    // The lamp is as large as insets of 0.15 of the height and 0.1 of the width allow, and never
    // negative. A button of 84 × 20 gives the smaller of 67.2 and 14, so 14.
    const float s = juce::jmax (0.0f, juce::jmin (h - 2.0f * 0.15f * h, w - 2.0f * 0.1f * w));
    const juce::Rectangle<float> lamp (0.1f * w, 0.15f * h, s, s);
    g.setColour (juce::Colour (on ? lampOnColour : lampOffColour));
    g.fillEllipse (lamp);

    juce::Path ring;
    ring.addPieSegment (lamp, 0.0f, juce::MathConstants<float>::twoPi, 0.68f);
    g.setColour (juce::Colour (lampRingColour));
    g.fillPath (ring);
}

void XyModeEditorEnvelope::Style::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The lamp's size again, as in drawButtonBackground(); the two have to stay equal or the text
    // runs into the lamp. At 84 × 20 the text starts at 8.4 + 14 + 8.4 = 30.8 and is 44.8 wide,
    // which leaves 8.4 free on the right.
    const float s = juce::jmax (0.0f, juce::jmin (h - 2.0f * 0.15f * h, w - 2.0f * 0.1f * w));
    g.setFont (getRegularFont (0.8f * h));
    g.setColour (juce::Colour (button.getToggleState() || shouldDrawButtonAsHighlighted ? onTextColour : offTextColour));
    drawTextInRect (g, button.getButtonText().toUpperCase(), 0.1f * w + s + 0.1f * w, 0.15f * h,
                    juce::jmax (0.0f, w - 0.1f * w - s) - 0.2f * w, h - 0.3f * h, juce::Justification::centred, 1, 0.7f);
}

XyModeEditorEnvelope::XyModeEditorEnvelope()
    : SeparateXyModeEditor ("editLoop.envelopeAttack", "editLoop.envelopeRelease", "Attack", "Release")
{
    drawsPadFrame = false;

    for (auto* button : { &singleButton, &loopButton })
    {
        button->setLookAndFeel (&style.get());
        addAndMakeVisible (*button);
        button->addListener (this);
    }
}

XyModeEditorEnvelope::~XyModeEditorEnvelope()
{
    for (auto* button : { &singleButton, &loopButton })
    {
        button->removeListener (this);
        button->setLookAndFeel (nullptr);
    }
}

bool XyModeEditorEnvelope::hitTest (int x, int y)
{
    return insideHitCircle (*this, x, y);
}

void XyModeEditorEnvelope::createNormalizers()
{
    for (auto* axis : { &xAxis, &yAxis })
        if (axis->parameter != nullptr)
            axis->normalizer = std::make_unique<kvoxControllableLib::SqrtAutomationNormalizer>();
}

void XyModeEditorEnvelope::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                              VelorinPlayerInstanceBase& player)
{
    if (isConnected())
        return;

    engine = &player.getEngine();
    XyModeEditor::connectParameters (connector, player);
    loopingEnabledParameter = lookUp (*engine->getControllable(), "editLoop.loopingEnabled");

    if (loopingEnabledParameter != nullptr)
    {
        listenTo (loopingEnabledParameter.get());
        connector.addConnection (this, nullptr, loopingEnabledParameter.get(), this, false, nullptr);
    }

    // No change has been heard yet, so the buttons are given their first state by hand.
    parameterChanged (loopingEnabledParameter);
}

void XyModeEditorEnvelope::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    XyModeEditor::parameterChanged (parameter);

    if (loopingEnabledParameter != nullptr)
    {
        // Read from the parameter whatever has changed, so exactly one button is lit. Sending no
        // notification matters: a notified toggle would arrive in buttonClicked() and flip the
        // parameter again.
        const bool looping = isOn (loopingEnabledParameter.get());
        loopButton.setToggleState (looping, juce::dontSendNotification);
        singleButton.setToggleState (! looping, juce::dontSendNotification);
    }
}

// Which button was pressed makes no difference: either one flips the switch, even the one already
// lit. The buttons themselves change only when the new value comes back through
// parameterChanged().
void XyModeEditorEnvelope::buttonClicked (juce::Button*)
{
    if (loopingEnabledParameter == nullptr)
        return;

    beginGesture (loopingEnabledParameter.get());
    setSwitch (wavelens, loopingEnabledParameter.get(), ! isOn (loopingEnabledParameter.get()));
    endGesture (loopingEnabledParameter.get());
}

void XyModeEditorEnvelope::resized()
{
    SeparateXyModeEditor::resized();

    const int W = getWidth(), H = getHeight();
    const float fh = valueFont.getHeight();
    // 4.2 heights wide: the lamp and "SINGLE" in its letters at 0.8 of the height.
    const int e = (int) (fh * 1.5f), f = (int) ((float) e * 4.2f);
    const int a = std::abs ((int) ((float) W * -0.25f)), d = (int) ((float) W * 0.5f), g = (int) ((float) H * 0.5f);

    // Centred by halving the free room; no room at all counts as minus the button's own size.
    const auto centred = [] (int start, int room, int size) {
        // With start 100, room 100 and size 75, the free 25 put the button at 112. With size 126
        // there is no room, so free becomes -126 and the button starts at 37.
        int free = room - size;

        if (free < 0)
            free = -size;

        return start + free / 2;
    };

    singleButton.setBounds (centred (a, d - a, f), centred (g, H - g, e), f, e);
    loopButton.setBounds (centred (d, W - a - d, f), centred (g, H - g, e), f, e);
}

void XyModeEditorEnvelope::mouseDrag (const juce::MouseEvent& event)
{
    if (dragArea.isEmpty())
        dragArea = computePadBounds();

    // q runs from 0 to 2 across the pad; the first half sets the attack, the second the release.
    // At a quarter of the width q = 0.5 gives attack 0.5 and release 0, at three quarters q = 1.5
    // gives attack 1 and release 0.5.
    const float q = 2.0f * ((float) event.x - dragArea.getX()) / dragArea.getWidth();
    const float attack = juce::jlimit (0.0f, 1.0f, q), release = juce::jlimit (0.0f, 1.0f, q - 1.0f);
    SeparateXyModeEditor::mouseDrag (event);
    // Comes after the base class's drag handling, so the values worked out here are the last to be
    // set.
    setFromSliders (attack, release);
}

void XyModeEditorEnvelope::getValueTexts (juce::String& xText, juce::String& yText, const float&, const float&)
{
    const auto ms = [] (float samples) { return juce::String (juce::roundToInt ((double) (int) samples / envelopeSamplesPerMs)) + "ms"; };
    xText = ms (xAxis.value);
    yText = ms (yAxis.value);
}

void XyModeEditorEnvelope::drawPad (float side, float origin, juce::Graphics& g)
{
    const float S = side, O = origin;
    // Attack stretches over the left half of the pad and release over the right. With side 300,
    // origin 50 and both positions at 0.5, the outline rises from (50, 230) to (125, 50), holds to
    // x = 200 and falls to (275, 230).
    const float na = xAxis.getPosition(), nr = yAxis.normalizer != nullptr ? yAxis.getPosition() : 0.0f;
    const float ua = O + 0.5f * S * na, ur = O + (0.5f + 0.5f * nr) * S, yb = O + 0.6f * S, xm = O + 0.5f * S, k = 0.08f * S;

    g.setColour (juce::Colour (envelopeColour));
    g.drawRect (juce::Rectangle<float> (O, O, S, 0.6f * S), 1.0f);
    juce::Path envelope;
    envelope.startNewSubPath (O, yb);
    envelope.lineTo (ua, O);
    envelope.lineTo (xm, O);
    envelope.lineTo (ur, yb);
    envelope.closeSubPath();
    g.fillPath (envelope);

    const float track = k * 0.4f * 0.5f;
    g.setColour (juce::Colour (trackColour));
    g.drawLine (O, O, xm, O, track);
    g.drawLine (xm, yb, O + S, yb, track);

    xControlShape = createRingHandlePath ({ ua, O }, k / 2.0f, false, true);
    yControlShape = createRingHandlePath ({ ur, yb }, k / 2.0f, false, true);
    g.setColour (juce::Colour (handleColour));
    g.fillPath (xControlShape);
    g.fillPath (yControlShape);

    juce::String attackText, releaseText;
    getValueTexts (attackText, releaseText, na, nr);
    g.setColour (juce::Colour (valueTextColour));
    g.setFont (valueFont);
    // drawSingleLineText() places the baseline. Taking off the descent puts the bottom of the
    // attack text, and adding the ascent puts the top of the release text, at the same distance
    // from its handle's centre.
    const float ascent = valueFont.getAscent(), descent = valueFont.getDescent();
    g.drawSingleLineText (attackText, juce::roundToInt (ua - valueFont.getStringWidthFloat (attackText) / 2.0f),
                          juce::roundToInt (O - envelopeTextDistance * k - descent));
    g.drawSingleLineText (releaseText, juce::roundToInt (ur - valueFont.getStringWidthFloat (releaseText) / 2.0f),
                          juce::roundToInt (yb + envelopeTextDistance * k + ascent));

    const float fh = valueFont.getHeight();
    g.setColour (juce::Colour (trackColour));
    drawTextLine (g, xAxis.label, juce::Rectangle<int> ((int) O, (int) (0.655f * O - 0.5f * fh), (int) S, juce::roundToInt (fh)),
                  juce::Justification::centred, false);
    drawTextLine (g, yAxis.label, juce::Rectangle<int> ((int) O, (int) (0.765f * S + O), (int) S, juce::roundToInt (fh)),
                  juce::Justification::centred, false);
}

//==============================================================================
XyModeEditorReverse::XyModeEditorReverse (const juce::String& path, const juce::String& label) : XyModeEditor (path, {}, label, {})
{
    drawsPadFrame = false;
}

void XyModeEditorReverse::createNormalizers()
{
    if (xAxis.parameter != nullptr)
        xAxis.normalizer = std::make_unique<kvoxControllableLib::BoolAutomationNormalizer>();
}

void XyModeEditorReverse::mouseDown (const juce::MouseEvent&)
{
    auto* reverse = xAxis.parameter.get();

    if (reverse == nullptr)
        return;

    // The gesture opened here stays open until mouseUp(), so the flip made at the press falls
    // inside it.
    beginGesture (reverse);
    setSwitch (wavelens, reverse, ! isOn (reverse));
    repaint();
}

void XyModeEditorReverse::mouseUp (const juce::MouseEvent&)
{
    endGesture (xAxis.parameter.get());
}

juce::Rectangle<float> XyModeEditorReverse::getReverseBox (float side, float origin)
{
    // The two boxes sit symmetrically about the pad's centre. With side 300 and origin 50, m is
    // 33.6 and the centre lies at y = 200: this box starts at 203.36 and the forward box ends at
    // 196.64, which leaves a gap of 0.2 × m.
    const float m = 0.112f * side, u = 0.45f * side, x0 = origin + (side - u) / 2.0f, yc = origin + (side - m) / 2.0f;
    return { x0, yc + 0.6f * m, u, m };
}

juce::Rectangle<float> XyModeEditorReverse::getForwardBox (float side, float origin)
{
    const float m = 0.112f * side, u = 0.45f * side, x0 = origin + (side - u) / 2.0f, yc = origin + (side - m) / 2.0f;
    return { x0, yc - 0.6f * m, u, m };
}

void XyModeEditorReverse::drawPad (float side, float origin, juce::Graphics& g)
{
    const bool r = isOn (xAxis.parameter.get());
    const auto reverseBox = getReverseBox (side, origin), forwardBox = getForwardBox (side, origin);
    const float m = reverseBox.getHeight(), u = reverseBox.getWidth(), t = 0.18f * m, v = 0.08f * u;

    // The value font scaled so that its glyphs fill the text area's height.
    auto font = valueFont;
    const float fh = font.getHeight(), share = font.getAscent() / (font.getAscent() + font.getDescent());
    // Taken before the font is replaced below: F sets the value font's ascent against the box
    // height, and later scales both arrows vertically.
    const float F = font.getAscent() / m;
    font = legibleFont (font.withHeight (juce::jmax (1.0f, (m - 2.0f * t) * (fh - 2.0f) / juce::jmax (1.0f, fh * share))));

    const auto chevron = [] (juce::Rectangle<float> area) {
        const float c = area.getHeight(), xl = area.getX(), yt = area.getY(), ym = area.getCentreY();
        juce::Path path;
        path.startNewSubPath (xl + 0.4f * c, yt);
        path.lineTo (xl, ym);
        path.lineTo (xl + 0.4f * c, yt + c);
        return path;
    };
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const juce::Rectangle<float> reverseText (reverseBox.getX() + v, reverseBox.getY() + t, u - 2.0f * v, m - 2.0f * t);
    g.setColour (juce::Colour (r ? litBoxColour : darkBoxColour));
    g.fillRect (reverseBox);
    g.setColour (juce::Colour (r ? litTextColour : darkTextColour));
    g.setFont (font);
    drawTextInArea (g, "REVERSE", reverseText, juce::Justification::centred, 1, 0.7f);
    auto left = chevron (reverseText);
    left.applyTransform (juce::AffineTransform::scale (1.0f, F, reverseText.getX(), reverseText.getCentreY()));
    g.strokePath (left, stroke);

    // As high as REVERSE's, so that both read in the one font.
    const juce::Rectangle<float> forwardText (forwardBox.getX() + 2.0f * v, forwardBox.getY() + t, u - 4.0f * v, m - 2.0f * t);
    g.setColour (juce::Colour (r ? darkBoxColour : litBoxColour));
    g.fillRect (forwardBox);
    g.setColour (juce::Colour (r ? darkTextColour : litTextColour));
    drawTextInArea (g, "FORWARD", forwardText, juce::Justification::centred, 1, 0.7f);
    // The left arrow turned by half a circle about the pad's centre. As the boxes mirror each
    // other there, it lands at the right end of the forward box, pointing right; the scaling then
    // works about that box's centre.
    auto right = chevron (reverseText);
    right.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, forwardBox.getCentreX(), origin + side / 2.0f)
                              .scaled (1.0f, F, forwardBox.getCentreX(), forwardBox.getCentreY()));
    g.strokePath (right, stroke);
}

//==============================================================================
XyModeEditorCorvel::XyModeEditorCorvel()
    : XyModeEditor ("editLoop.corvel.isEnabled", {}, {}, {}),
      tabView (std::make_unique<CorvelComponents::CorvelTabView> (std::make_shared<juce::Font> (valueFont))),
      overlay (std::make_unique<CorvelMaxInstancesOverlay>())
{
    addAndMakeVisible (*tabView);
}

XyModeEditorCorvel::~XyModeEditorCorvel()
{
    // These two were registered straight on parameters that can live longer than the page, so they
    // are taken off by hand.
    if (editLoopIndexParameter != nullptr)
        editLoopIndexParameter->removeListener (this, false);

    if (maxInstancesParameter != nullptr)
        maxInstancesParameter->removeListener (this, false);

    removeChildComponent (overlay.get());
}

bool XyModeEditorCorvel::hitTest (int x, int y)
{
    return insideHitCircle (*this, x, y);
}

void XyModeEditorCorvel::createNormalizers()
{
    if (xAxis.parameter != nullptr)
        xAxis.normalizer = std::make_unique<kvoxControllableLib::BoolAutomationNormalizer>();
}

void XyModeEditorCorvel::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                            VelorinPlayerInstanceBase& player)
{
    if (isConnected())
        return;

    engine = &player.getEngine();
    editLoopIndexParameter = engine->getEditLoopIndexParameter();

    if (editLoopIndexParameter != nullptr)
    {
        editLoopIndexParameter->addListener (this, false);
        connector.addConnection (this, nullptr, editLoopIndexParameter.get(), this, false, nullptr);
    }

    // The limit is the preferences' that the engine itself enforces.
    auto* settings = engine->getSettings() != nullptr ? engine->getSettings() : VelorinSettings::getInstance();

    if (settings != nullptr)
    {
        maxInstancesParameter = settings->maxCorvelInstanceCount.def;
        maxInstancesParameter->addListener (this, false);
    }

    isEnabledParameter = engine->getControllable()->getParameter ("editLoop.corvel.isEnabled");
    XyModeEditor::connectParameters (connector, player);
    tabView->connectParameters (connector, player);
    updateOverlay();
}

void XyModeEditorCorvel::resized()
{
    const int W = getWidth(), H = getHeight();
    // Insets of 0.2 of the width and 0.08 of the height on each side: a page of 400 × 400 gives
    // the tabs 240 × 336 at (80, 32). The overlay covers the whole page.
    const int cx = std::abs ((int) ((float) W * -0.2f)), cy = std::abs ((int) ((float) H * -0.08f));
    tabView->setBounds (cx, cy, juce::jmax (0, W - 2 * cx), juce::jmax (0, H - 2 * cy));
    overlay->setBounds (0, 0, W, H);
}

void XyModeEditorCorvel::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    XyModeEditor::parameterChanged (parameter);

    // The overlay depends on which loop is edited, on its switch and on the limit. Any of these
    // may be null when it was not found, hence the test that keeps a null argument from matching.
    if (parameter != nullptr
        && (parameter == editLoopIndexParameter || parameter == isEnabledParameter || parameter == maxInstancesParameter))
        updateOverlay();
}

void XyModeEditorCorvel::visibilityChanged()
{
    updateOverlay();
}

bool XyModeEditorCorvel::isShowingOverlay() const
{
    // Both tests are needed: taking the overlay out as a child leaves its visible flag set.
    return overlay->getParentComponent() == this && overlay->isVisible();
}

void XyModeEditorCorvel::updateOverlay()
{
    // Only an edit loop whose own switch is off can be held back; one that is on already counts
    // towards the limit and keeps its controls.
    if (isVisible() && engine != nullptr && isEnabledParameter != nullptr && ! isOn (isEnabledParameter.get()))
    {
        int corrected = 0;

        for (auto* loop : engine->getLoops())
            if (isOn (loop->getControllable()->getParameter ("corvel.isEnabled")))
                ++corrected;

        // With a limit of 4, three loops switched on leave the page free and four cover it.
        // Without the settings parameter the limit is 0, so the overlay comes up for any edit loop
        // that is off.
        const int limit = maxInstancesParameter != nullptr ? maxInstancesParameter->getValue()->getInt() : 0;

        if (corrected >= limit)
        {
            addAndMakeVisible (*overlay);
            return;
        }
    }

    // Reached in each case that needs no overlay; JUCE ignores the call when the overlay is not a
    // child.
    removeChildComponent (overlay.get());
}

void XyModeEditorCorvel::resetParameters()
{
    tabView->resetParametersToDefaults();
}
