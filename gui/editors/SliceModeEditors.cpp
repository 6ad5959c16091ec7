/*
 * Shows a loop parameter's per-slice values as a ring of sectors, clockwise from the top, and lets
 * the mouse redraw them. The base class does the geometry, dragging and painting; its subclasses
 * supply the parameter path and normaliser, and some also the label text, bar colour or slice
 * order. Painting reads displayValues, a normalised copy that parameterChanged() refreshes, while
 * the mouse writes to the parameter's value list. The editor has no slices to show or edit until
 * connect() has found its parameter. Linked loops receive the result when the mouse is released.
 */
#include "gui/editors/SliceModeEditors.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/WavelensComponent.h"
#include "params/AutomationNormalizers.h"
#include "settings/LegibleText.h"
#include "settings/VelorinColours.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

/** Room for the finest snap grid's slices, reserved once. */
constexpr int reservedSlices = 64;

/** The hit ring: from the centre hole (a share of the width) to the outer edge of the sectors
    (a share of half the width: the offset, the outer radius and the cap beyond it). */
constexpr double holeProportion = 0.06, hitProportion = 0.88;

/** Fonts: the hover label's height as a share of the editor's, the centre text's of the disc's
    radius. */
constexpr float hoverFontDivisor = 30.0f, centreFontShare = 0.75f, centreMinimumScale = 0.7f;
constexpr float initialHoverFontHeight = 12.0f;

/** The hover label: its distance above the pointer, padding, corner size and outline. */
constexpr int hoverLift = 11, hoverPadding = 3;
constexpr float hoverCorner = 4.0f, hoverOutline = 1.1f;

/** The half-way line's inner edge as a share of its radius. */
constexpr double halfWayLineShare = 0.99;

/** The value bar: dark grey at alpha 0.6. */
constexpr std::uint32_t barColour = 0x99353838;

/** The centre snap of the cutoff and resonance normalisers (a share of the bar length). */
constexpr float filterCentreSnap = 0.01f;

/** The ring segment between the radii (centre c, c) over the sector, moved by the offset. */
void fillRingSegment (juce::Graphics& g, float c, double inner, double outer, float from, float to, juce::AffineTransform offset,
                      std::uint32_t colour)
{
    // An empty ring draws nothing: a slice at 0 gives a bar that would end half a ring inside its
    // start. The second test also keeps the division below from zero.
    if (outer <= inner || outer <= 0.0)
        return;

    juce::Path segment;
    // JUCE takes the hole as a share of the outer radius: 30 inside 40 becomes 0.75. Angles are in
    // radians clockwise from the top, as in getSliceIndexAt().
    segment.addPieSegment ((float) (c - outer), (float) (c - outer), (float) (2.0 * outer), (float) (2.0 * outer), from, to,
                           (float) (juce::jmax (0.0, inner) / outer));
    g.setColour (juce::Colour (colour));
    g.fillPath (segment, offset);
}
} // namespace

//==============================================================================
SliceModeEditor::SliceModeEditor (const juce::String& path, WavelensComponent& ownerToUse)
    : owner (ownerToUse), parameterPath (path), hoverFont (getRegularFont (initialHoverFontHeight))
{
    displayValues.ensureStorageAllocated (reservedSlices);
    setOpaque (false);
}

SliceModeEditor::~SliceModeEditor()
{
    // The connector recorded these too, but it may disconnect after the editor has gone.
    for (auto* parameter : { slicesParameter.get(), adjustingParameter.get(), renderingParameter.get() })
        if (parameter != nullptr)
            parameter->removeListener (this, false);
}

void SliceModeEditor::listenTo (kvoxControllableAPI::Parameter* parameter, kvoxControllableToolbox::ControllableComponentConnector* connector)
{
    parameter->addListener (this, false);

    if (connector != nullptr)
        connector->addConnection (this, nullptr, parameter, this, false, nullptr);
}

void SliceModeEditor::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    // A second call returns here, so listener and normaliser are set up once.
    if (slicesParameter != nullptr)
        return;

    auto* controllable = engine.getControllable();
    slicesParameter = controllable->getParameter (parameterPath + ".slices");

    if (slicesParameter == nullptr)
    {
        jassertfalse; // every sliceable parameter of a loop has its slices
        return;
    }

    listenTo (slicesParameter.get(), connector);

    if (auto* low = slicesParameter->getMinimum())
        minimum = low->getFloat();

    if (auto* high = slicesParameter->getMaximum())
        maximum = high->getFloat();

    snapTimesParameter = controllable->getParameter (parameterPath + ".snapTimes");
    snapModeParameter = controllable->getParameter (parameterPath + ".snapMode");

    // Made here rather than in the constructor: a virtual call from the base constructor would not
    // reach the subclass, and several normalisers are built from slicesParameter. The call after
    // it fills displayValues for the first time, which needs the normaliser and both limits.
    createNormalizer();
    parameterChanged (slicesParameter);
}

void SliceModeEditor::connectRenderFlags (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine,
                                          kvoxControllableAPI::ParameterPtr& globalReverse)
{
    // Pitch and formant call this before the base connect(), and must: that sets slicesParameter,
    // after which this returns without fetching the flags or the reverse parameter.
    if (slicesParameter != nullptr)
        return;

    auto* controllable = engine.getControllable();
    adjustingParameter = controllable->getParameter ("editLoop.adjusting");
    renderingParameter = controllable->getParameter ("editLoop.rendering");

    for (auto* flag : { adjustingParameter.get(), renderingParameter.get() })
        if (flag != nullptr)
            listenTo (flag, connector);

    globalReverse = controllable->getParameter ("editLoop.globalReverse");
}

void SliceModeEditor::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::LinearAutomationNormalizer> (0.0f);
}

float SliceModeEditor::normaliseValue (kvoxControllableAPI::ParameterValue* value)
{
    if (value == nullptr || normalizer == nullptr)
        return 0.0f;

    // The normaliser takes its value and lower limit by reference, so it is given local copies;
    // otherwise it could alter minimum for later calls.
    double v = value->getFloat(), low = minimum;
    return normalizer->normalise (v, low, maximum);
}

double SliceModeEditor::denormaliseValue (float normalised)
{
    if (normalizer == nullptr)
        return minimum;

    double low = minimum;
    return normalizer->denormalise (normalised, low, maximum);
}

juce::Colour SliceModeEditor::getBarColour()
{
    return juce::Colour (capColour);
}

juce::Colour SliceModeEditor::getRenderingBarColour()
{
    // Dimmed from the press on, even before the loop reports adjusting or rendering, and back to
    // normal when all three have ended.
    return juce::Colour (isAdjusting() || isRendering() || isMouseButtonDown() ? dimmedCapColour : capColour);
}

juce::String SliceModeEditor::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    return juce::String (juce::roundToInt (normaliseValue (value) * 100.0f)) + "%";
}

void SliceModeEditor::sliceValueChanged() {}

float SliceModeEditor::getDisplayValue (int slice)
{
    const int count = displayValues.size();
    // displayValues keeps the list's order and is mirrored only on reading: with 8 slices
    // reversed, position 0 shows entry 7. getSliceValue() mirrors the same way, so a bar and the
    // value edited under it stay the same entry.
    return displayValues[isOrderReversed() ? count - 1 - slice : slice];
}

int SliceModeEditor::getNumSlices()
{
    auto* list = slicesParameter != nullptr ? slicesParameter->getValueList() : nullptr;
    return list != nullptr ? list->size() : 0;
}

kvoxControllableAPI::ValuePtr SliceModeEditor::getSliceValue (int slice)
{
    auto* list = slicesParameter != nullptr ? slicesParameter->getValueList() : nullptr;

    if (list == nullptr)
        return nullptr;

    const int count = list->size();

    // The -1 from getSliceIndexAt() and an index left over from a longer list both end here as
    // null, which the callers test.
    if (slice < 0 || slice >= count)
        return nullptr;

    return list->getValue (isOrderReversed() ? count - 1 - slice : slice);
}

void SliceModeEditor::setSliceValue (int slice, double value)
{
    auto entry = getSliceValue (slice);

    if (entry == nullptr)
        return;

    const double current = entry->getFloat();

    // An equal value is not written and skips sliceValueChanged(), which for the reverse editor
    // would redraw the waveform at each mouse move.
    if (current != value || std::isnan (current) || std::isnan (value))
    {
        entry->setFloat (value);
        sliceValueChanged();
    }
}

bool SliceModeEditor::isOrderReversed()
{
    return false;
}

bool SliceModeEditor::isAdjusting() const
{
    return adjustingParameter != nullptr && adjustingParameter->getValue()->getBool();
}

bool SliceModeEditor::isRendering() const
{
    return renderingParameter != nullptr && renderingParameter->getValue()->getBool();
}

bool SliceModeEditor::hasDefaultSlices() const
{
    if (slicesParameter == nullptr)
        return true;

    auto* list = slicesParameter->getValueList();
    auto* defaultValue = slicesParameter->getDefaultValue();

    if (list == nullptr || defaultValue == nullptr)
        return true;

    // One differing entry settles it; an empty list, like a missing list or default, counts as
    // default.
    for (auto* entry : list->getValues())
        if (entry->getFloat() != defaultValue->getFloat())
            return false;

    return true;
}

//==============================================================================
int SliceModeEditor::getSliceIndexAt (juce::Point<float> point)
{
    const int count = getNumSlices();

    if (count <= 0)
        return -1;

    const double half = getWidth() * 0.5;
    // x comes first in atan2 so that angle 0 points up and grows clockwise, the way paint() lays
    // the sectors. With 4 slices a point straight to the right gives a = 0.25 and slice 1;
    // straight to the left gives -0.25, lifted to 0.75 below, and slice 3.
    double a = std::atan2 ((double) point.x - half, half - (double) point.y) / twoPi;

    if (a < 0.0)
        a += 1.0;

    // A tiny negative angle plus 1 can round to exactly 1, which would give index count; the limit
    // keeps it on the last slice.
    return juce::jlimit (0, count - 1, (int) std::floor (a * count));
}

float SliceModeEditor::getRadialValueAt (juce::Point<float> point)
{
    const double w = getWidth();
    const double outer = w * outerRadiusProportion / 2.0, inner = w * innerRadiusProportion / 2.0;
    const double distance = point.getDistanceFrom ({ (float) (w / 2.0), (float) (getHeight() / 2.0) });

    if (outer <= inner)
        return 0.0f;

    // The inverse of how paint() places a cap: its middle lies at inner + n * (outer - inner),
    // moved out by the offset, so taking both off gives n again. With inner 20, outer 80 and
    // offset 2, a distance of 52 gives 0.5. Beyond either end the value stays at 0 or 1.
    return (float) juce::jlimit (0.0, 1.0, (distance - inner - outer * explodeProportion) / (outer - inner));
}

// Returns true when the drawn bars would change. The comparison is made on normalised values,
// because a parameter value can change without moving its bar; a list of another length counts as
// changed.
bool SliceModeEditor::refreshDisplayValues()
{
    auto* list = slicesParameter != nullptr ? slicesParameter->getValueList() : nullptr;

    if (list == nullptr)
        return false;

    const auto& entries = list->getValues();
    bool same = entries.size() == displayValues.size();

    for (int i = 0; same && i < entries.size(); ++i)
        same = normaliseValue (entries.getObjectPointerUnchecked (i)) == displayValues.getUnchecked (i);

    if (same)
        return false;

    displayValues.clearQuick();

    for (auto* entry : entries)
        displayValues.add (normaliseValue (entry));

    return true;
}

void SliceModeEditor::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    // The caps' colour follows the render flags, which change no bar.
    if (parameter != nullptr && (parameter == adjustingParameter || parameter == renderingParameter))
    {
        repaint();
        return;
    }

    if (refreshDisplayValues())
        repaint();
}

//==============================================================================
bool SliceModeEditor::hitTest (int x, int y)
{
    // The centre hole and the corners do not count as part of the component, so the mouse passes
    // through there. At a width of 200 the hit ring lies between 12 and 88 from the centre.
    const double c = getWidth() * 0.5;
    const double distance = juce::Point<double> ((double) x, (double) y).getDistanceFrom ({ c, c });
    return distance < hitProportion * c && distance > holeProportion * getWidth();
}

void SliceModeEditor::mouseMove (const juce::MouseEvent& event)
{
    auto value = getSliceValue (getSliceIndexAt (event.position));

    if (value == nullptr)
        return;

    // The label appears only near a cap, with the same tolerance mouseDown() uses, so it also
    // shows where a press would grab the cap.
    if (std::abs (getRadialValueAt (event.position) - normaliseValue (value.get())) < capTolerance)
    {
        hoverText = getValueText (value.get());
        hoverPosition = event.position.roundToInt();
        repaint();
    }
    else if (hoverText.isNotEmpty())
    {
        hoverText.clear();
        repaint();
    }
}

void SliceModeEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverText.isNotEmpty())
    {
        hoverText.clear();
        repaint();
    }
}

void SliceModeEditor::mouseDown (const juce::MouseEvent& event)
{
    const int slice = getSliceIndexAt (event.position);
    auto value = getSliceValue (slice);
    pressFoundSlice = value != nullptr;
    // A press on a cap holds its slice and moves only that value; any other press paints, setting
    // the slices the pointer crosses.
    radialDrag = pressFoundSlice && std::abs (getRadialValueAt (event.position) - normaliseValue (value.get())) < capTolerance;
    dragSlice = slice;
    // A plain click thus sets the value too; as dragSlice already is the pressed slice, no
    // interpolation takes place.
    mouseDrag (event);
}

void SliceModeEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressFoundSlice)
        return;

    const int count = getNumSlices();

    if (radialDrag)
    {
        // Along the ray from the centre through the press only.
        const juce::Point<float> centre ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f);
        const auto down = event.mouseDownPosition.roundToInt().toFloat();
        const float length = centre.getDistanceFrom (down);
        // The ray starts at the centre, so the nearest point on it cannot lie behind: a pointer
        // pulled across to the far side gives the centre and thus value 0. A press exactly on the
        // centre has no direction and gets a line of no length instead of a division by zero.
        const auto end = length > 0.0f ? centre + (down - centre) * (2.0f * (float) getWidth() / length) : centre;
        const auto projected = juce::Line<float> (centre, end).findNearestPointTo (event.position).roundToInt();
        hoverPosition = projected;
        setSliceValue (dragSlice, denormaliseValue (getRadialValueAt (projected.toFloat())));
    }
    else
    {
        const int previous = dragSlice;
        const int slice = getSliceIndexAt (event.position);
        const float radial = getRadialValueAt (event.position);
        // A quick drag can skip slices between two mouse events, so the ones between are filled
        // in. With 16 slices, going from 15 to 1 gives -14, which becomes 2: forward over 0
        // instead of back through almost the whole ring.
        int steps = slice - previous;

        // The short way round the ring.
        if (steps > count / 2)
            steps -= count;
        else if (steps < -count / 2)
            steps += count;

        auto from = getSliceValue (previous);

        if (slice >= 0 && steps != 0 && from != nullptr)
        {
            // Slices on the way follow a straight line from this value to the pointer's. From 0.2
            // to 0.8 in 3 steps they get 0.4, 0.6 and 0.8; the slice left behind is not set again.
            const float start = normaliseValue (from.get());
            const int direction = steps > 0 ? 1 : -1;

            for (int u = direction; u != steps + direction; u += direction)
            {
                // The last step takes radial itself, free of rounding from the interpolation.
                const float value = u == steps ? radial : start + ((float) u / (float) steps) * (radial - start);
                // count is added because u can be negative: with 16 slices, one step back from
                // slice 0 is (16 + 0 - 1) % 16 = 15.
                setSliceValue ((count + previous + u) % count, denormaliseValue (value));
            }
        }
        else if (slice >= 0)
        {
            // The same slice, or the last one set is gone (the list changed meanwhile).
            setSliceValue (slice, denormaliseValue (radial));
        }

        dragSlice = slice;
        hoverPosition = event.position.roundToInt();
    }

    if (dragSlice >= 0 && dragSlice < getNumSlices())
        if (auto value = getSliceValue (dragSlice))
            hoverText = getValueText (value.get());

    repaint();
}

void SliceModeEditor::mouseUp (const juce::MouseEvent& event)
{
    // Applies the release position as a last drag step, before dragSlice is cleared.
    mouseDrag (event);
    radialDrag = false;
    dragSlice = -1;
    hoverText.clear();
    repaint();

    if (! pressFoundSlice)
        return;

    // Linked loops get the slices once, at the release, not on each drag step.
    owner.applyParameterToLinkedLoops (slicesParameter.get());
    owner.applyParameterToLinkedLoops (snapTimesParameter.get());

    // A snap mode's value list holds the grids it offers, so copying "the list" would leave the
    // linked loops' grid as it was: the mode itself is copied.
    owner.forEachLinkedLoopParameter (snapModeParameter.get(), [this] (kvoxControllableAPI::Parameter& linked) {
        linked.getValue()->setFromValue (snapModeParameter->getValue());
    });
}

void SliceModeEditor::resized()
{
    hoverFont.setHeight ((float) getHeight() / hoverFontDivisor);
    repaint();
}

void SliceModeEditor::paint (juce::Graphics& g)
{
    const double w = getWidth();
    const float c = (float) (w / 2.0);
    const double outer = w * outerRadiusProportion / 2.0, inner = w * innerRadiusProportion / 2.0;
    const double ring = outer * ringProportion, offset = outer * explodeProportion;

    // The centre disc with the grid.
    const auto disc = (float) (inner + ring / 2.0);
    const juce::Rectangle<float> discArea (c - disc, c - disc, 2.0f * disc, 2.0f * disc);
    g.setColour (juce::Colour (VelorinColours::darkGrey));
    g.fillEllipse (discArea);
    g.setColour (juce::Colour (VelorinColours::lightBeige));
    g.setFont (getRegularFont (centreFontShare * disc));
    // Taken from displayValues, not from the parameter's list, so the grid text and the bars below
    // agree.
    const int count = displayValues.size();
    drawTextInArea (g, "1/" + juce::String (count), discArea, juce::Justification::centred, 1, centreMinimumScale);

    const auto clip = g.getClipBounds().toFloat();
    const double halfWay = inner + (outer - inner) / 2.0;

    for (int i = 0; i < count; ++i)
    {
        const auto from = (float) (twoPi * i / count), to = (float) (twoPi * (i + 1) / count);
        const double middle = twoPi * (i + 0.5) / count;
        // Each sector moves out along its bisector, leaving gaps between neighbours.
        const auto moved = juce::AffineTransform::translation ((float) (offset * std::sin (middle)), (float) (-offset * std::cos (middle)));

        juce::Path wedge;
        wedge.addPieSegment ((float) (c - outer), (float) (c - outer), (float) (2.0 * outer), (float) (2.0 * outer), from, to, 0.0f);
        const auto bounds = wedge.getBoundsTransformed (moved);

        if (bounds.isEmpty() || ! bounds.intersects (clip))
            continue;

        const double n = getDisplayValue (i);
        // The cap is one ring thick and centred on the value, so the bar ends half a ring before
        // it. At n = 0 that is inside inner and no bar is drawn: the cap then covers the base ring
        // exactly.
        const double barEnd = inner + n * (outer - inner) - ring / 2.0;

        // Bar, base ring, half-way line and cap are filled in this order; the cap has to be last
        // to stay visible where they overlap.
        fillRingSegment (g, c, inner, barEnd, from, to, moved, barColour);
        fillRingSegment (g, c, inner - ring / 2.0, inner + ring / 2.0, from, to, moved, VelorinColours::greyBeige);

        // Lower bars leave the line out, as it would float in the empty part of the sector.
        if (n >= 0.5)
            fillRingSegment (g, c, halfWayLineShare * halfWay, halfWay, from, to, moved, VelorinColours::greyBeige);

        fillRingSegment (g, c, barEnd, barEnd + ring, from, to, moved, getBarColour().getARGB());
    }

    if (hoverText.isEmpty())
        return;

    const int textWidth = (int) std::ceil (hoverFont.getStringWidthFloat (hoverText));
    const int textHeight = (int) hoverFont.getHeight();
    // The box is two paddings taller than the text, so with 11 of lift and 3 of padding its lower
    // edge ends 5 pixels above the pointer.
    const juce::Rectangle<float> box ((float) hoverPosition.x, (float) (hoverPosition.y - textHeight - hoverLift),
                                      (float) (textWidth + 2 * hoverPadding), (float) (textHeight + 2 * hoverPadding));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, hoverCorner);
    g.setColour (juce::Colour (VelorinColours::orange));
    g.drawRoundedRectangle (box, hoverCorner, hoverOutline);
    g.setFont (hoverFont);
    drawTextLine (g, hoverText,
                  juce::Rectangle<float> (box.getX() + hoverPadding, box.getY() + hoverPadding, (float) textWidth, (float) textHeight)
                      .toNearestInt(),
                  juce::Justification::topLeft, false);
}

//==============================================================================
SliceModeEditorResampling::SliceModeEditorResampling (WavelensComponent& o) : SliceModeEditor ("editLoop.resamplingRatio", o) {}

void SliceModeEditorResampling::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::ChoiceAutomationNormalizer> (slicesParameter.get());
}

juce::String SliceModeEditorResampling::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr ? juce::String::formatted ("%1.2fx", value->getFloat()) : juce::String();
}

//==============================================================================
SliceModeEditorPitch::SliceModeEditorPitch (WavelensComponent& o) : SliceModeEditor ("editLoop.pitchSemitones", o) {}

void SliceModeEditorPitch::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    connectRenderFlags (connector, engine, globalReverseParameter);
    SliceModeEditor::connect (connector, engine);
}

void SliceModeEditorPitch::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::ChoiceAutomationNormalizer> (slicesParameter.get());
}

juce::Colour SliceModeEditorPitch::getBarColour()
{
    return getRenderingBarColour();
}

juce::String SliceModeEditorPitch::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    // The sign is printed for zero and above too: 3 gives "+3" and 0 gives "+0".
    return value != nullptr ? juce::String::formatted ("%+i", value->getInt()) : juce::String();
}

bool SliceModeEditorPitch::isOrderReversed()
{
    return globalReverseParameter != nullptr && globalReverseParameter->getValue()->getBool();
}

void SliceModeEditorPitch::mouseUp (const juce::MouseEvent& event)
{
    // The base copies the slices to the linked loops first, so they are marked with the new values
    // in place. A press that found a slice counts, whether or not a value ended up different.
    const bool changed = pressFoundSlice;
    SliceModeEditor::mouseUp (event);

    if (changed)
        owner.markLinkedLoopsAdjusting();
}

//==============================================================================
SliceModeEditorFormant::SliceModeEditorFormant (WavelensComponent& o) : SliceModeEditor ("editLoop.formantFactor", o) {}

void SliceModeEditorFormant::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    connectRenderFlags (connector, engine, globalReverseParameter);
    SliceModeEditor::connect (connector, engine);
}

void SliceModeEditorFormant::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::LogarithmicAutomationNormalizer> (slicesParameter.get(), 0.0f);
}

juce::Colour SliceModeEditorFormant::getBarColour()
{
    return getRenderingBarColour();
}

bool SliceModeEditorFormant::isOrderReversed()
{
    return globalReverseParameter != nullptr && globalReverseParameter->getValue()->getBool();
}

void SliceModeEditorFormant::mouseUp (const juce::MouseEvent& event)
{
    // The same order as for pitch: copy first, then mark adjusting.
    const bool changed = pressFoundSlice;
    SliceModeEditor::mouseUp (event);

    if (changed)
        owner.markLinkedLoopsAdjusting();
}

//==============================================================================
namespace
{
juce::String factorText (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr ? juce::String (value->getFloat(), 2) + "x" : juce::String();
}
} // namespace

SliceModeEditorCutoff::SliceModeEditorCutoff (WavelensComponent& o) : SliceModeEditor ("editLoop.filterFrequency", o) {}

void SliceModeEditorCutoff::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::LogarithmicAutomationNormalizer> (slicesParameter.get(), filterCentreSnap);
}

juce::String SliceModeEditorCutoff::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    return factorText (value);
}

SliceModeEditorResonance::SliceModeEditorResonance (WavelensComponent& o) : SliceModeEditor ("editLoop.filterQ", o) {}

void SliceModeEditorResonance::createNormalizer()
{
    normalizer = std::make_unique<kvoxControllableLib::LogarithmicAutomationNormalizer> (slicesParameter.get(), filterCentreSnap);
}

juce::String SliceModeEditorResonance::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    return factorText (value);
}

//==============================================================================
SliceModeEditorReverse::SliceModeEditorReverse (WavelensComponent& o) : SliceModeEditor ("editLoop.reverse", o) {}

void SliceModeEditorReverse::createNormalizer()
{
    normalizer = std::make_unique<ReverseAutomationNormalizer>();
}

juce::String SliceModeEditorReverse::getValueText (kvoxControllableAPI::ParameterValue* value)
{
    return value != nullptr && value->getBool() ? "reverse" : "forward";
}

void SliceModeEditorReverse::sliceValueChanged()
{
    repaint();
    // The waveform ring reads the reversed slices backwards: draw it again, not just repaint it.
    owner.updateWaveformImage();
}

//==============================================================================
float ReverseAutomationNormalizer::normalise (double& value, double&, double)
{
    // Forward stands at half the bar and reversed at the full bar, so a forward slice still shows
    // a bar and its half-way line.
    return value > 0.5 ? 1.0f : 0.5f;
}

double ReverseAutomationNormalizer::denormalise (float& normalised, double&, double)
{
    // The boundary lies midway between the two positions, so both convert back to themselves. In a
    // drag from a forward slice to the rim over 4 steps, the values 0.625, 0.75, 0.875 and 1 give
    // forward, forward, reversed, reversed.
    return normalised > 0.75f ? 1.0 : 0.0;
}
