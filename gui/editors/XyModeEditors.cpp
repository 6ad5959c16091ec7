/*
 * Draws a square pad whose handle shows two parameters at once and turns mouse drags back into
 * parameter values. Each axis pairs a parameter with its bounds and a normalizer, so positions
 * from 0 to 1 become values on a drag and values become positions when painting. connectParameters
 * binds the axes, then creates the normalizers, then reads the first values; until it has run, the
 * handle rests at the origin corner. Written values go through the enclosing WavelensComponent if
 * there is one, otherwise straight to the parameter. One variant moves one axis at a time, and
 * another sketches a filter's response behind the handle.
 */
#include "gui/editors/XyModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/EditorLookAndFeels.h"
#include "gui/editors/MultiSelectionListeners.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/AutomationNormalizers.h"
#include "settings/LegibleText.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
/** The fonts' height until the first layout. */
constexpr float initialFontHeight = 14.0f;

/** Value texts: their distance (pixels) from the handle's vertical (x text) and from the y axis
    (y text), and how far the x text stands above the x axis. */
constexpr int xTextOffset = 4, yTextOffset = 7, xTextLift = 3;

/** Axis labels: the y label's left edge, the x label's left edge and top, and the x label's width,
    as shares of the page's width or height. */
constexpr float yLabelLeft = 0.05f, xLabelLeft = 0.3f, xLabelTop = 0.775f, xLabelWidth = 0.4f;

/** The value as a float, 0 without one. */
float floatOf (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr ? (float) value->getFloat() : 0.0f;
}
} // namespace

//==============================================================================
float XyModeEditor::AxisBinding::getPosition() const
{
    // An unbound axis reads as position 0, so drawing code needs no null checks of its own. Bound
    // values are held to 0..1, which keeps the handle on the pad even when the value lies outside
    // the range read at binding.
    if (parameter == nullptr || normalizer == nullptr)
        return 0.0f;

    double v = value, low = minimum;
    return juce::jlimit (0.0f, 1.0f, normalizer->normalise (v, low, maximum));
}

float XyModeEditor::AxisBinding::getValueAt (float position) const
{
    // The pad's edges write exactly the bounds (a curve's way back may miss them by a rounding).
    if (position <= 0.0f)
        return minimum;

    if (position >= 1.0f || normalizer == nullptr)
        return maximum;

    double low = minimum;
    return juce::jlimit (minimum, maximum, (float) normalizer->denormalise (position, low, maximum));
}

//==============================================================================
XyModeEditor::XyModeEditor (const juce::String& xPath, const juce::String& yPath, const juce::String& xLabel, const juce::String& yLabel)
    : valueFont (getRegularFont (initialFontHeight)), labelFont (getRegularFont (initialFontHeight))
{
    // Only the paths are stored here; nothing is looked up until connectParameters. An empty y
    // path makes a page with an x axis alone.
    xAxis.path = xPath;
    xAxis.label = xLabel.toUpperCase();
    yAxis.path = yPath;
    yAxis.label = yLabel.toUpperCase();
    setOpaque (false);
}

XyModeEditor::~XyModeEditor()
{
    // The connector may let go of its rows after this editor is gone: a change delivered then
    // must not reach it.
    for (auto* parameter : listened)
        parameter->removeListener (this, false);
}

// Called by mouseDrag after each axis value has been applied, so a page can react to a drag step.
// The base page has nothing to do.
void XyModeEditor::parameterValueSet (kvoxControllableAPI::Parameter*) {}

// The base page resets nothing; the cutoff page has its own version that restores the filter type
// and slope.
void XyModeEditor::resetParameters() {}

juce::Colour XyModeEditor::getHandleColour()
{
    return juce::Colour (handleColour);
}

// Positions are 0 to 1 and are rounded to whole percent: 0.256 gives "26%".
void XyModeEditor::getValueTexts (juce::String& xText, juce::String& yText, const float& xPosition, const float& yPosition)
{
    xText = juce::String (juce::roundToInt (xPosition * 100.0f)) + "%";
    yText = juce::String (juce::roundToInt (yPosition * 100.0f)) + "%";
}

// Runs inside connectParameters once both axes are bound. An axis without a parameter keeps a null
// normalizer, which getPosition and getValueAt both test for.
void XyModeEditor::createNormalizers()
{
    for (auto* axis : { &xAxis, &yAxis })
        if (axis->parameter != nullptr)
            axis->normalizer = std::make_unique<kvoxControllableLib::LinearAutomationNormalizer> (0.0f);
}

// Registers for each parameter at most once, even if both axes share one, so the single
// removeListener per entry in the destructor balances it.
void XyModeEditor::listenTo (kvoxControllableAPI::Parameter* parameter)
{
    if (parameter == nullptr || listened.contains (parameter))
        return;

    parameter->addListener (this, false);
    listened.add (parameter);
}

void XyModeEditor::bindAxis (AxisBinding& axis, kvoxControllableAPI::Controllable& controllable,
                             kvoxControllableToolbox::ControllableComponentConnector& connector)
{
    // The axis keeps this pointer even when it is null, and the other methods treat null as "axis
    // not bound". One missing parameter therefore disables its own axis and leaves the other
    // working.
    axis.parameter = controllable.getParameter (axis.path);

    if (axis.parameter == nullptr)
    {
        juce::Logger::writeToLog ("XY page: no parameter \"" + axis.path + "\"; the axis stays unbound");
        return;
    }

    listenTo (axis.parameter.get());
    connector.addConnection (this, nullptr, axis.parameter.get(), this, false, nullptr);
    // The bounds are read once, here. Positions and values are later converted with these copies,
    // so a range that changes after binding is not followed.
    axis.minimum = floatOf (axis.parameter->getMinimum());
    axis.maximum = floatOf (axis.parameter->getMaximum());
}

void XyModeEditor::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (connected)
        return;

    // Set before the binding, so a second call returns at once and a parameter not found the first
    // time is not looked for again.
    connected = true;
    auto* controllable = player.getEngine().getControllable();
    bindAxis (xAxis, *controllable, connector);

    if (yAxis.path.isNotEmpty())
        bindAxis (yAxis, *controllable, connector);

    // Must follow both bindAxis calls, since normalizers are made only for axes that have a
    // parameter by now.
    createNormalizers();

    // The first values, read as a change of an axis would bring them (asking the parameter to
    // inform every listener would also wake the engine's own listeners for nothing).
    parameterChanged (xAxis.parameter != nullptr ? xAxis.parameter : yAxis.parameter);

    // Searches the parents, so the editor must already sit inside its loop editor when it is
    // connected. The search is not repeated: if it finds nothing, applyValue writes to the
    // parameters directly from then on.
    wavelens = findParentComponentOfClass<WavelensComponent>();
}

// Keeps the axis values in step with changes made elsewhere. A change of either axis parameter
// re-reads both, which is why one call from connectParameters is enough to load the first values
// of the two.
void XyModeEditor::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    if (parameter == xAxis.parameter || parameter == yAxis.parameter)
    {
        const float x = xAxis.parameter != nullptr ? floatOf (xAxis.parameter->getValue()) : 0.0f;
        const float y = yAxis.parameter != nullptr ? floatOf (yAxis.parameter->getValue()) : 0.0f;

        // Repaints only for a real difference. During a drag mouseDrag has already stored the new
        // value, so the notification that brings the same float back ends here.
        if (x != xAxis.value || y != yAxis.value)
        {
            xAxis.value = x;
            yAxis.value = y;
            repaint();
        }
    }
    else if ((parameter == adjustingParameter || parameter == renderingParameter) && isVisible())
    {
        // These two parameters influence only what is drawn, so no axis value is touched, and a
        // hidden page skips the repaint.
        repaint();
    }
}

//==============================================================================
void XyModeEditor::applyValue (kvoxControllableAPI::Parameter* parameter, float value)
{
    if (parameter == nullptr)
        return;

    // With a loop editor around, it takes over the write so that linked loops follow. The return
    // keeps the value from being written a second time below.
    if (wavelens != nullptr)
    {
        wavelens->setLinkedLoopParameterValue (parameter, (double) value);
        return;
    }

    // Outside a loop editor there are no linked loops.
    if (auto* handle = parameter->getAutomationHandle())
    {
        // Going through the automation handle, where there is one, puts the change inside the
        // gesture opened by beginGestures; setFloat is the way for parameters that have no handle.
        double sent = value;
        handle->sendFloat (sent);
    }
    else
    {
        parameter->getValue()->setFloat (value);
    }
}

// Opens a change gesture on both axes at the press, before it is known which of them will move.
// Each begin needs its matching end, which endGestures sends on release over the same axes.
void XyModeEditor::beginGestures()
{
    for (auto* axis : { &xAxis, &yAxis })
        if (axis->parameter != nullptr)
            if (auto* handle = axis->parameter->getAutomationHandle())
                handle->beginChangeGesture();
}

void XyModeEditor::endGestures()
{
    for (auto* axis : { &xAxis, &yAxis })
        if (axis->parameter != nullptr)
            if (auto* handle = axis->parameter->getAutomationHandle())
                handle->endChangeGesture();
}

void XyModeEditor::mouseDown (const juce::MouseEvent&)
{
    beginGestures();
}

void XyModeEditor::mouseUp (const juce::MouseEvent&)
{
    endGestures();
}

// Maps the mouse to the pad and writes both axes. With a pad at 20 and a side of 200, the point
// (70, 70) gives x = 50 / 200 = 0.25 and y = 1 - 0.25 = 0.75, as y grows upwards on the pad but
// downwards on screen. Points outside are held to the nearest edge, so a drag may leave the pad.
void XyModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = event.getPosition().toFloat();

    // The area is filled in by resized and paint; this covers a drag that comes before either.
    if (dragArea.isEmpty())
        dragArea = computePadBounds();

    if (xAxis.parameter != nullptr)
    {
        const float nx = juce::jlimit (0.0f, 1.0f, (position.x - dragArea.getX()) / dragArea.getWidth());
        // The value is stored before it is applied, so that parameterChanged, if called during the
        // write, finds nothing new to draw.
        xAxis.value = xAxis.getValueAt (nx);
        applyValue (xAxis.parameter.get(), xAxis.value);
        parameterValueSet (xAxis.parameter.get());
    }

    if (yAxis.parameter != nullptr)
    {
        const float ny = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - dragArea.getY()) / dragArea.getHeight());
        yAxis.value = yAxis.getValueAt (ny);
        applyValue (yAxis.parameter.get(), yAxis.value);
        parameterValueSet (yAxis.parameter.get());
    }

    // Needed because parameterChanged sees the values already stored above and then does not
    // repaint.
    repaint();
}

//==============================================================================
juce::Rectangle<float> XyModeEditor::computePadBounds() const
{
    // Both the side and the origin come from the width alone: a width of 200 with a side of 120
    // puts the pad at (40, 40). The pad is centred vertically only if the page is as high as it is
    // wide.
    const float side = padProportion * (float) getWidth();
    const float origin = ((float) getWidth() - side) * 0.5f;
    return { origin, origin, side, side };
}

// Accepts the pad plus one handle radius on every side, so a handle standing on an edge or in a
// corner can be grabbed by its outer half too. The bounds are computed afresh and do not depend on
// an earlier layout.
bool XyModeEditor::hitTest (int x, int y)
{
    const auto pad = computePadBounds();
    const float margin = handleProportion * pad.getWidth();
    const float extent = juce::jmax (0.0f, pad.getWidth() + 2.0f * margin);
    const float left = pad.getX() - margin, top = pad.getY() - margin;
    return (float) x >= left && (float) y >= top && (float) x < left + extent && (float) y < top + extent;
}

void XyModeEditor::resized()
{
    // Text scales with the page height, and legibleFont has the last word on the size. Code that
    // places text should therefore ask the font for its height, as drawPad does.
    const float height = (float) getHeight() / fontDivisor;
    valueFont = legibleFont (valueFont.withHeight (height));
    labelFont = legibleFont (labelFont.withHeight (height));
    padBounds = dragArea = computePadBounds();
    repaint();
}

void XyModeEditor::paint (juce::Graphics& g)
{
    padBounds = computePadBounds();

    if (drawsPadFrame)
    {
        g.setColour (juce::Colour (frameColour));
        g.drawRect (padBounds, 1.0f);
    }

    // Dragging uses the area that was last painted, so the handle follows the mouse exactly where
    // the user sees the pad.
    dragArea = padBounds;
    drawPad (padBounds.getWidth(), padBounds.getX(), g);
}

juce::Point<float> XyModeEditor::getHandleCentre (float side, float origin) const
{
    return { origin + xAxis.getPosition() * side, origin + side - yAxis.getPosition() * side };
}

void XyModeEditor::drawPad (float side, float origin, juce::Graphics& g)
{
    const float nx = xAxis.getPosition(), ny = yAxis.getPosition();
    const auto centre = getHandleCentre (side, origin);
    const float t = axisProportion * side, r = handleProportion * side;
    const float bottom = origin + side;

    g.setColour (juce::Colour (axisColour));
    // The bars are centred on the pad's left and bottom edges. The lower one starts half a
    // thickness further left, which closes the corner where they meet.
    g.fillRect (juce::Rectangle<float> (origin - t / 2.0f, origin, t, side));
    g.fillRect (juce::Rectangle<float> (origin - t / 2.0f, bottom - t / 2.0f, side + t / 2.0f, t));

    // The shade between the axes and the handle, cut diagonally at the handle.
    juce::Path shade;
    // Five corners: from the y axis along the handle's height to its left rim, diagonally to its
    // lower rim, then down and back along the x axis. The cut runs below the handle's centre, so
    // the shade does not fill the ring's middle.
    shade.startNewSubPath (origin, centre.y);
    shade.lineTo (centre.x - r, centre.y);
    shade.lineTo (centre.x, centre.y + r);
    shade.lineTo (centre.x, bottom);
    shade.lineTo (origin, bottom);
    shade.closeSubPath();
    g.setColour (juce::Colour (shadeColour));
    g.fillPath (shade);

    juce::Rectangle<float> handleBounds;
    drawHandle (handleBounds, side, origin, g);

    juce::String xText, yText;
    getValueTexts (xText, yText, nx, ny);

    g.setColour (juce::Colour (valueTextColour));
    g.setFont (valueFont);
    const float fh = valueFont.getHeight();
    const int textHeight = juce::roundToInt (fh);
    drawTextLine (g, xText, juce::Rectangle<int> ((int) centre.x + xTextOffset, (int) (bottom - fh) - xTextLift, (int) side, textHeight),
                  juce::Justification::bottomLeft, false);
    drawTextLine (g, yText, juce::Rectangle<int> ((int) origin + yTextOffset, (int) (centre.y - fh), (int) side, textHeight),
                  juce::Justification::bottomLeft, false);

    const float w = (float) getWidth(), h = (float) getHeight();
    const int x0 = (int) (yLabelLeft * w);
    g.setColour (juce::Colour (axisColour));
    g.setFont (labelFont);
    drawTextLine (g, yAxis.label, juce::Rectangle<int> (x0, (int) (0.5f * h - 0.5f * fh), (int) (origin - (float) x0), textHeight),
                  juce::Justification::centredBottom, false);
    drawTextLine (g, xAxis.label, juce::Rectangle<int> ((int) (xLabelLeft * w), (int) (xLabelTop * h), (int) (xLabelWidth * h), textHeight),
                  juce::Justification::centredBottom, false);
}

// Draws the handle and hands its bounds back, so that a page can place texts around it. The fill
// and the path take the same centre, radius and flags; they must stay equal or the bounds no
// longer match what is seen.
void XyModeEditor::drawHandle (juce::Rectangle<float>& bounds, float side, float origin, juce::Graphics& g)
{
    const auto centre = getHandleCentre (side, origin);
    const float r = handleProportion * side;
    fillRingHandle (g, centre, r, getHandleColour(), true, true);
    bounds = createRingHandlePath (centre, r, true, true).getBounds();
}

//==============================================================================
void SeparateXyModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    // The choice is made once per drag and holds until mouseUp, so crossing the other control on
    // the way does not switch axes. This method only chooses; setFromSliders writes the value.
    if (xGrabbed || yGrabbed)
        return;

    // The press position counts, not the current one: a fast drag may have left the control before
    // the first drag event arrives.
    const auto down = event.getMouseDownPosition().roundToInt();
    yGrabbed = yControlShape.getBounds().contains (down.toFloat());

    if (xControlShape.getBounds().contains (down.toFloat()))
    {
        xGrabbed = true;

        if (yGrabbed)
        {
            const auto offset = event.getPosition() - down;

            // Where the two controls overlap, the direction of the first movement decides: an
            // offset of (5, 2) takes x, (2, 5) takes y, and a tie such as (3, 3) takes y. Exactly
            // one flag stays set.
            if (std::abs (offset.x) > std::abs (offset.y))
                yGrabbed = false;
            else
                xGrabbed = false;
        }
    }
    else
    {
        xGrabbed = false;
    }
}

void SeparateXyModeEditor::mouseUp (const juce::MouseEvent& event)
{
    // Frees the choice for the next drag; the base call then closes the gestures.
    xGrabbed = yGrabbed = false;
    XyModeEditor::mouseUp (event);
}

// Writes only the axis grabbed in mouseDrag and ignores the other position. With nothing grabbed,
// or the grabbed axis unbound, nothing is written.
void SeparateXyModeEditor::setFromSliders (float xPosition, float yPosition)
{
    AxisBinding* axis = nullptr;
    float position = 0.0f;

    if (yAxis.parameter != nullptr && yGrabbed)
    {
        axis = &yAxis;
        position = yPosition;
    }
    else if (xAxis.parameter != nullptr && xGrabbed)
    {
        axis = &xAxis;
        position = xPosition;
    }

    if (axis == nullptr)
        return;

    axis->value = axis->getValueAt (juce::jlimit (0.0f, 1.0f, position));
    applyValue (axis->parameter.get(), axis->value);
    repaint();
}

//==============================================================================
namespace
{
/** The number a slope text stands for: "24dB" gives 24 (case ignored); 0 for no number. */
double slopeNumber (const juce::String& text)
{
    return text.toUpperCase().replace ("DB", {}).trim().getDoubleValue();
}

/** The text of the parameter's value, empty without one. */
juce::String textOf (kvoxControllableAPI::Parameter* parameter)
{
    return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getString() : juce::String();
}

/** The boxes' places: the page's half width, a sixth of the width for each box, an eighth of the
    height from the top, an eighteenth of the height high, two pixels either side of the middle. */
constexpr int boxWidthDivisor = 6, boxTopDivisor = 8, boxHeightDivisor = 18, boxGap = 2;

/** The texts' places beside the handle (pixels): the Q text's gap right of it and its box width;
    how far the frequency text's box reaches out on either side. */
constexpr int qTextGap = 10, qTextWidth = 100, frequencyTextReach = 50;

/** Hertz up to which the frequency reads in whole hertz. */
constexpr int kiloThreshold = 1000;

/** The sketch's level of the resonance peak: (e^q - e) × this, in decibels. */
constexpr double peakScale = 4.0;

/** The level (decibels below the pass band) reached by the low and high curves' knee. */
constexpr double kneeDb = 12.0, cornerDb = 3.0;
} // namespace

XyModeEditorCutoffResonance::XyModeEditorCutoffResonance()
    : XyModeEditor ("editLoop.filterFrequency.xyMode", "editLoop.filterQ.xyMode", "Cutoff", "Resonance"),
      filterTypeLook (makeUpperCaseComboBoxLookAndFeel()),
      filterSlopeLook (makeUpperCaseComboBoxLookAndFeel (nullptr))
{
    // This page's drawPad draws no axis bars, so the frame is what marks the pad's edges.
    drawsPadFrame = true;

    for (auto& [box, look] : { std::pair (&filterTypeBox, filterTypeLook.get()), std::pair (&filterSlopeBox, filterSlopeLook.get()) })
    {
        box->setLookAndFeel (look);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff000000));
        addAndMakeVisible (*box);
    }
}

XyModeEditorCutoffResonance::~XyModeEditorCutoffResonance()
{
    // The boxes must let go of the listeners and look-and-feels before those objects are destroyed
    // with the other members. A listener is null if the page was never connected or its parameter
    // was not found.
    if (filterTypeListener != nullptr)
        filterTypeBox.removeListener (filterTypeListener.get());

    if (filterSlopeListener != nullptr)
        filterSlopeBox.removeListener (filterSlopeListener.get());

    filterTypeBox.setLookAndFeel (nullptr);
    filterSlopeBox.setLookAndFeel (nullptr);
}

// A missing type parameter counts as off, which also covers an unconnected page: the pad then
// ignores the mouse and is drawn under its cover.
bool XyModeEditorCutoffResonance::isFilterOff() const
{
    return filterTypeParameter == nullptr || textOf (filterTypeParameter.get()).equalsIgnoreCase ("off");
}

void XyModeEditorCutoffResonance::mouseDown (const juce::MouseEvent& event)
{
    if (! isFilterOff())
        XyModeEditor::mouseDown (event);
}

void XyModeEditorCutoffResonance::mouseDrag (const juce::MouseEvent& event)
{
    if (! isFilterOff())
        XyModeEditor::mouseDrag (event);
}

void XyModeEditorCutoffResonance::mouseUp (const juce::MouseEvent& event)
{
    if (! isFilterOff())
        XyModeEditor::mouseUp (event);
}

bool XyModeEditorCutoffResonance::hitTest (int x, int y)
{
    // JUCE asks a parent's hitTest before it looks at the children, so the boxes get clicks
    // outside the pad's own area only if they are accepted here. This holds with the filter off
    // too, so a type can be chosen again.
    if (filterTypeBox.getBounds().contains (x, y) || filterSlopeBox.getBounds().contains (x, y))
        return true;

    return XyModeEditor::hitTest (x, y);
}

void XyModeEditorCutoffResonance::resized()
{
    XyModeEditor::resized();
    // On a page of 360 by 360 this gives c = 180, a = 60, d = 45 and b = 20: the type box spans
    // 118 to 178 and the slope box 182 to 242.
    const int c = getWidth() / 2, a = getWidth() / boxWidthDivisor, d = getHeight() / boxTopDivisor, b = getHeight() / boxHeightDivisor;
    filterTypeBox.setBounds (c - a - boxGap, d, a, b);
    filterSlopeBox.setBounds (c + boxGap, d, a, b);
}

juce::String XyModeEditorCutoffResonance::frequencyText (float hertz)
{
    // The fraction is cut off before the comparison: 999.9 reads "999 Hz", 1000 still "1000 Hz",
    // and 1234.9 becomes 1234 and reads "1.23 kHz".
    const int whole = (int) hertz;

    if (whole <= kiloThreshold)
        return juce::String (whole) + " Hz";

    return juce::String ((double) whole / 1000.0, 2) + " kHz";
}

// Shows the real values rather than the pad positions, so both position arguments go unused. A
// resonance of 0.707 reads "Q 0.71".
void XyModeEditorCutoffResonance::getValueTexts (juce::String& xText, juce::String& yText, const float&, const float&)
{
    xText = frequencyText (xAxis.value);
    yText = "Q " + juce::String (yAxis.value, 2);
}

// Replaces the linear mapping of the base page. createResponseShapes places its frequencies with
// the same x normalizer, so the sketched curve stays lined up with the handle.
void XyModeEditorCutoffResonance::createNormalizers()
{
    if (xAxis.parameter != nullptr)
        xAxis.normalizer = std::make_unique<kvoxControllableLib::SqrtAutomationNormalizer>();

    if (yAxis.parameter != nullptr)
        yAxis.normalizer = std::make_unique<kvoxControllableLib::LogarithmicAutomationNormalizer> (yAxis.parameter.get(), 0.0f);
}

void XyModeEditorCutoffResonance::resetParameters()
{
    for (auto* parameter : { filterTypeParameter.get(), filterSlopeParameter.get() })
    {
        if (parameter == nullptr || parameter->getDefaultValue() == nullptr)
            continue;

        // The default is written first and passed on to the linked loops afterwards. Cutoff and
        // resonance themselves are left as they are.
        parameter->getValue()->setFromValue (parameter->getDefaultValue());

        if (wavelens != nullptr)
            wavelens->applyParameterToLinkedLoops (parameter);
    }

    // The sketch and the "off" cover follow the type, which this page does not listen to.
    repaint();
}

void XyModeEditorCutoffResonance::connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector,
                                                     VelorinPlayerInstanceBase& player)
{
    // The base call has its own guard, but its return would not stop the code below from adding
    // the box listeners a second time.
    if (isConnected())
        return;

    // Must come first: it finds the WavelensComponent that the box listeners are given.
    XyModeEditor::connectParameters (connector, player);

    auto* controllable = player.getEngine().getControllable();
    filterTypeParameter = controllable->getParameter ("editLoop.filterType");
    filterSlopeParameter = controllable->getParameter ("editLoop.filterSlope");

    const std::pair<juce::ComboBox*, kvoxControllableAPI::Parameter*> boxes[] { { &filterTypeBox, filterTypeParameter.get() },
                                                                                { &filterSlopeBox, filterSlopeParameter.get() } };
    std::unique_ptr<MultiSelectionComboBoxListener>* listeners[] { &filterTypeListener, &filterSlopeListener };

    for (int i = 0; i < 2; ++i)
    {
        auto [box, parameter] = boxes[i];

        if (parameter == nullptr)
            continue;

        connector.connect (parameter, box, -1);
        *listeners[i] = std::make_unique<MultiSelectionComboBoxListener> (wavelens, parameter);
        box->addListener (listeners[i]->get());
    }
}

// Builds the curve to stroke and the area to fill in unit coordinates, with y pointing down;
// drawPad scales them to the pad. Both stay empty if an axis has no normalizer, a slope is missing
// or the type text is none of those handled below.
void XyModeEditorCutoffResonance::createResponseShapes (juce::Path& curve, juce::Path& area) const
{
    curve.clear();
    area.clear();

    if (xAxis.normalizer == nullptr || yAxis.normalizer == nullptr)
        return;

    const double f = xAxis.value, q = yAxis.value;
    const double low = xAxis.minimum, high = xAxis.maximum;

    // The pad position of a frequency, the frequency first held to the cutoff's range.
    const auto X = [&] (double v) {
        double clamped = juce::jlimit (low, high, v), minimum = low;
        return xAxis.normalizer->normalise (clamped, minimum, high);
    };

    const double slope = slopeNumber (textOf (filterSlopeParameter.get()));
    // The parameter's largest slope sets the vertical scale, so curves of different slopes can be
    // compared.
    const double range = filterSlopeParameter != nullptr && filterSlopeParameter->getMaximum() != nullptr
                             ? slopeNumber (filterSlopeParameter->getMaximum()->getString())
                             : 0.0;

    // Both numbers are divisors further down. The test comes before the type is read, so even the
    // flat "off" line needs a slope above 0.
    if (slope <= 0.0 || range <= 0.0)
        return;

    // Levels: 0.5 is the pass band, 1 lies range decibels below it.
    const auto level = [range] (double db) { return 0.5 + 0.5 * db / range; };
    const double e = juce::MathConstants<double>::euler;
    // The peak is 0 dB at q = 1 and about 18.7 dB at q = 2. py is the same level as a height, 0.5
    // - peak / (2 * range): 0.5 and about 0.31 for a range of 48.
    const double peak = (std::exp (q) - e) * peakScale;
    const double py = 1.0 - (peak + range) / (2.0 * range);
    // Equals 1 without a peak and shrinks as the peak grows, which pulls the points on both sides
    // towards the cutoff and makes the peak narrower.
    const double k = py + 0.5;
    // The ratio from the centre to the band edges, which lie f / q apart. For f = 1000 and q = 1,
    // g is about 1.618, so the edges are near 1618 and 618 Hz. q divides here, so it must not be
    // 0.
    const double g = std::sqrt (1.0 + 1.0 / (4.0 * q * q)) + 1.0 / (2.0 * q);
    const double fu = juce::jlimit (low, high, g * f), fl = juce::jlimit (low, high, f / g);
    const double s3 = level (cornerDb);
    // A slope of 24 in a range of 48 needs two octaves, so spread is 4 and a low pass at 1000 Hz
    // reaches the bottom at 4000 Hz. Beyond the cutoff's range, X holds the end point at the pad's
    // edge.
    const double spread = std::pow (2.0, range / slope); // an octave count that reaches the bottom
    const auto type = textOf (filterTypeParameter.get()).toLowerCase();
    const auto point = [] (double x, double y) { return juce::Point<float> ((float) x, (float) y); };

    const auto rounded = [&] (std::initializer_list<juce::Point<float>> corners, float radius) {
        juce::Path straight;
        bool first = true;

        for (auto p : corners)
        {
            if (first)
                straight.startNewSubPath (p);
            else
                straight.lineTo (p);

            first = false;
        }

        return straight.createPathWithRoundedCorners (radius);
    };

    if (type == "off")
    {
        curve.startNewSubPath (0.0f, 0.5f);
        curve.lineTo (1.0f, 0.5f);
        area = curve;
        area.lineTo (1.0f, 1.0f);
        area.lineTo (0.0f, 1.0f);
        area.closeSubPath();
    }
    else if (type == "low" || type == "high")
    {
        const bool isLow = type == "low";
        const double xc = X (f);
        // The flat part ends at most one octave before the cutoff when there is no drop at it:
        // with k = 1 the low pass bends at f / 2 and the high pass at 2 * f.
        const double j = xc - (xc - X (isLow ? f / 2.0 : 2.0 * f)) * k;
        // The octaves needed to fall from 3 dB to the full slope: a slope of 24 gives 2 to the
        // power 0.875, about 1.83.
        const double shoulder = std::pow (2.0, (slope - cornerDb) / slope);
        const double r = X (isLow ? f * shoulder : f / shoulder);
        const double end = X (isLow ? f * spread : f / spread);
        const float radius = (float) juce::jmax (xc - j, 2.0);
        // A peak lifts the knee along with it. At q = 1 the knee lies 12 - 3 = 9 dB down; at q = 2
        // it is about 9.7 dB above the pass band.
        const double kneeLevel = level (kneeDb - juce::jmax (0.0, peak + cornerDb));

        curve = rounded ({ point (isLow ? 0.0 : 1.0, 0.5), point (j, 0.5), point (xc, py), point (xc + (r - xc) * k, kneeLevel),
                           point (end, 1.0) },
                         radius);
        area = curve;
        // Closes the area through the bottom corner on the pass band's side: left for low, right
        // for high.
        area.lineTo (isLow ? 0.0f : 1.0f, 1.0f);
        area.closeSubPath();
    }
    else if (type == "band")
    {
        // Resonance sets only the width here, through fu and fl; the top stays at the pass band
        // level.
        const double upperEnd = X (fu * spread), lowerEnd = X (fl / spread);
        curve.startNewSubPath (point (X (f), 0.5));
        curve.cubicTo (point (X (fu), s3), point (X (fu), 0.5), point (upperEnd, 1.0));
        curve.startNewSubPath (point (X (f), 0.5));
        curve.cubicTo (point (X (fl), s3), point (X (fl), 0.5), point (lowerEnd, 1.0));
        area = curve;
        // Runs along the bottom from the lower end to the upper one, joining the feet of the two
        // halves.
        area.lineTo (point (upperEnd, 1.0));
    }
    else if (type == "notch")
    {
        // Both halves come in from the pad's edges and meet at the bottom at the cutoff. The slope
        // does not shape them.
        juce::Path upper;
        upper.startNewSubPath (1.0f, 0.5f);
        upper.cubicTo (point (X (fu), 0.5), point (X (fu), s3), point (X (f), 1.0));

        curve = upper;
        curve.startNewSubPath (0.0f, 0.5f);
        curve.cubicTo (point (X (fl), 0.5), point (X (fl), s3), point (X (f), 1.0));

        area = upper;
        area.lineTo (1.0f, 1.0f);
        area.closeSubPath();
        // Closed as a copy, because drawPad strokes the curve itself and would show the closing
        // edges as lines.
        juce::Path whole = curve;
        whole.lineTo (0.0f, 1.0f);
        whole.closeSubPath();
        area.addPath (whole);
    }
}

void XyModeEditorCutoffResonance::drawPad (float side, float origin, juce::Graphics& g)
{
    juce::Path curve, area;
    createResponseShapes (curve, area);
    // The paths are scaled before stroking, so the curve's thickness stays in pixels and does not
    // grow with the pad.
    const auto toPad = juce::AffineTransform::scale (side).translated (origin, origin);
    curve.applyTransform (toPad);
    area.applyTransform (toPad);

    g.setColour (juce::Colour (areaColour));
    g.fillPath (area);
    g.setColour (juce::Colour (axisColour));
    g.strokePath (curve, juce::PathStrokeType (curveThickness));

    juce::Rectangle<float> handle;
    // Drawn before the texts, which are placed by the bounds it returns.
    drawHandle (handle, side, origin, g);

    // The cover goes over the curve and the handle, and the return leaves out the value texts.
    if (isFilterOff())
    {
        g.setColour (juce::Colour (offCoverColour));
        g.fillRect (juce::Rectangle<float> (origin, origin, side, side));
        return;
    }

    juce::String xText, yText;
    getValueTexts (xText, yText, xAxis.getPosition(), yAxis.getPosition());
    g.setColour (juce::Colour (valueTextColour));
    g.setFont (valueFont);
    drawTextLine (g, yText,
                  juce::Rectangle<int> (juce::roundToInt (handle.getRight() + (float) qTextGap), juce::roundToInt (handle.getY()), qTextWidth,
                                        juce::roundToInt (handle.getHeight())),
                  juce::Justification::centredLeft, false);
    // Reaching out equally on both sides keeps the text centred under the handle: one 20 wide at x
    // = 100 gives a box from 50, 120 wide, with its middle at 110.
    drawTextLine (g, xText,
                  juce::Rectangle<int> (juce::roundToInt (handle.getX() - (float) frequencyTextReach), juce::roundToInt (handle.getBottom()),
                                        juce::roundToInt (juce::jmax (0.0f, handle.getWidth() + 2.0f * (float) frequencyTextReach)),
                                        juce::roundToInt (handle.getHeight())),
                  juce::Justification::centredTop, false);
}
