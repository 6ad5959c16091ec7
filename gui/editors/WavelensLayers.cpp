/*
 * Paints the layers stacked over the loop editor's ring: range band and shade, two range markers,
 * snap ticks, a translucent disc and the looping switch. Apart from the disc, each layer looks up
 * its "editLoop" parameters in connect, keeps counted references to them and stops listening in
 * its destructor. A change arrives in parameterChanged, which repaints; only the range layer
 * builds its paths there, while the others work out their shapes in paint. Mouse input takes a
 * separate path: the markers pass it to their parent, the switch flips its parameter itself, and
 * the remaining layers let it through.
 */
#include "gui/editors/WavelensLayers.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/editors/WavelensComponent.h"
#include "settings/VelorinColours.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
/** Two angles closer than this (radians) are the same: the range is the whole loop. */
constexpr float sameAngle = 0.001f;
/** The range band and the shade's circle: the inner 0.9 of the ring's radius. */
constexpr float bandInnerProportion = 0.9f;
constexpr std::uint32_t shadeColour = 0x80000000;
/** The marker's depth as a share of the ring's radius. */
constexpr float markerDepth = 0.100000024f;
/** The angle (radians) between a marker's radial edge and its tip side. */
constexpr float markerSpan = 0.095f;
constexpr float seamThickness = 2.0f, snapMarkThickness = 2.0f;
/** Snap ticks reach from the rim to 0.45 of the side (odd entries) or 0.96 of that (even ones). */
constexpr float snapShortRadius = 0.44999998807907104f, snapLongFactor = 0.96f;
/** The odd ticks' colour: 0xff838484 with each channel × 0.71428573. */
constexpr std::uint32_t snapOddColour = 0xff5d5e5e;

// The fraction must not be null. It maps to clockwise radians from twelve o'clock, the convention
// of the JUCE pie and circumference calls below: 0.25 gives π/2, three o'clock.
float angleOf (const kvoxControllableAPI::ParameterPtr& fraction)
{
    return (float) (fraction->getValue()->getFloat() * juce::MathConstants<double>::twoPi);
}

/** The end angle of a range from a1 to a2: a range that wraps past twelve o'clock, or the whole
    loop, ends a full turn later. */
float rangeEnd (float a1, float a2)
{
    // Keeps the end after the begin, since a pie segment is swept from one angle to the other.
    // From 0.75 to 0.25 of a turn the end becomes 1.25 turns, so the band crosses twelve o'clock;
    // from 0 to 0 it becomes one full turn instead of nothing.
    return (a1 > a2 || std::abs (a1 - a2) < sameAngle) ? a2 + twoPi : a2;
}

void listen (kvoxControllableAPI::ParameterPtr& target, kvoxControllableAPI::Controllable* controllable, const juce::String& path,
             kvoxControllableAPI::ParameterChangeListener* listener, juce::Component* component,
             kvoxControllableToolbox::ControllableComponentConnector* connector)
{
    // The target is filled even when the lookup yields null, so callers can test the member itself
    // to learn whether they are bound.
    target = controllable->getParameter (path);

    if (target == nullptr)
        return;

    target->addListener (listener, false);

    if (connector != nullptr)
        connector->addConnection (component, nullptr, target.get(), listener, false, nullptr);
}

// Null entries are skipped, so a destructor may pass its members even if connect never ran or a
// parameter was not found.
void stopListening (kvoxControllableAPI::ParameterChangeListener* listener, std::initializer_list<kvoxControllableAPI::Parameter*> parameters)
{
    for (auto* parameter : parameters)
        if (parameter != nullptr)
            parameter->removeListener (listener, false);
}

// Skips a path that is still empty or lies wholly outside the area being repainted, which saves
// filling it when some other layer caused the repaint.
bool paintsInto (const juce::Path& path, juce::Graphics& g)
{
    const auto bounds = path.getBounds();
    return bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f && bounds.intersects (g.getClipBounds().toFloat());
}
} // namespace

//==============================================================================
LoopRange::LoopRange()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

LoopRange::~LoopRange()
{
    stopListening (this, { nextBeginLoop.get(), nextEndLoop.get(), beginLoopFraction.get(), endLoopFraction.get() });
}

void LoopRange::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    // The first parameter doubles as the "already bound" mark; without this test a second call
    // would register the listener again.
    if (nextBeginLoop != nullptr)
        return;

    auto* controllable = engine.getControllable();
    listen (nextBeginLoop, controllable, "editLoop.nextBeginLoop", this, this, connector);
    listen (nextEndLoop, controllable, "editLoop.nextEndLoop", this, this, connector);
    listen (beginLoopFraction, controllable, "editLoop.beginLoopFraction", this, this, connector);
    listen (endLoopFraction, controllable, "editLoop.endLoopFraction", this, this, connector);
    // Builds the paths from the current values at once rather than at the first change. The
    // argument is ignored, so null is fine here.
    parameterChanged (nullptr);
}

void LoopRange::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    updatePaths();
}

void LoopRange::resized()
{
    updatePaths();
}

void LoopRange::updatePaths()
{
    // A resize can come before connect, when there are no values to read yet.
    if (nextBeginLoop == nullptr || nextEndLoop == nullptr || beginLoopFraction == nullptr || endLoopFraction == nullptr)
        return;

    // Taken before the paths are cleared, because the area they leave must be repainted as well as
    // the area they move to.
    const auto before = rangeBand.getBounds().getUnion (outsideShade.getBounds());
    const float w = (float) getWidth(), h = (float) getHeight();

    const float a1 = angleOf (nextBeginLoop);
    const float a2 = rangeEnd (a1, angleOf (nextEndLoop));
    rangeBand.clear();
    // The last argument cuts the middle out of the pie, leaving a band between 0.9 of the radius
    // and the rim.
    rangeBand.addPieSegment (0.0f, 0.0f, w, h, a1, a2, bandInnerProportion);

    // The shade follows a different pair of parameters from the band, so the two may show
    // different ranges. With begin 0.25 and end 0.5 it runs from π round to 2.5π, the three
    // quarters of the circle outside the range.
    const float b1 = angleOf (beginLoopFraction);
    const float b2 = rangeEnd (b1, angleOf (endLoopFraction));
    outsideShade.clear();

    // From the end of the playing range round to its begin: nothing when it is the whole loop.
    if (b2 - b1 < twoPi - sameAngle)
        outsideShade.addPieSegment (0.05f * w, 0.05f * w, bandInnerProportion * w, bandInnerProportion * w, b2, b1 + twoPi, 0.0f);

    repaint (before.getUnion (rangeBand.getBounds()).getUnion (outsideShade.getBounds()).getSmallestIntegerContainer());
}

void LoopRange::paint (juce::Graphics& g)
{
    if (paintsInto (rangeBand, g))
    {
        g.setColour (juce::Colour (VelorinColours::darkGrey));
        g.fillPath (rangeBand);
    }

    if (paintsInto (outsideShade, g))
    {
        g.setColour (juce::Colour (shadeColour));
        g.fillPath (outsideShade);
    }
}

//==============================================================================
LoopRangeMarker::LoopRangeMarker (WavelensComponent& ownerToUse, bool isBeginMarker)
    : owner (ownerToUse), isBeginFlag (isBeginMarker ? 1 : 0)
{
    // Mouse clicks stay enabled here, unlike on the range layer; hitTest limits them to the
    // marker's own area.
    setOpaque (false);
    setTooltip (isBeginMarker ? "Select loop start point" : "Select loop end point");
}

LoopRangeMarker::~LoopRangeMarker()
{
    stopListening (this, { parameter.get() });
}

void LoopRangeMarker::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    if (parameter == nullptr)
        listen (parameter, engine.getControllable(), isBegin() ? "editLoop.nextBeginLoop" : "editLoop.nextEndLoop", this, this,
                connector);
}

void LoopRangeMarker::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}

void LoopRangeMarker::paint (juce::Graphics& g)
{
    if (parameter == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    // The marker is built at twelve o'clock and then turned into place. On a 400 pixel square, b
    // is about 20: the radial edge runs from (200, 2) to (200, 18) and the tip lands near (216,
    // 11), clockwise of it.
    const float cx = w * 0.5f, cy = h * 0.5f, b = cy * markerDepth;
    float angle = angleOf (parameter);

    // The end marker starts one span earlier. Mirroring then moves its radial edge to the far side
    // of that span, so the edge lies exactly on the end angle and the tip points back into the
    // range.
    if (! isBegin())
        angle -= markerSpan;

    const auto tip = juce::Point<float> (cx - 0.1f * b, b * 0.5f).transformedBy (juce::AffineTransform::rotation (markerSpan, cx, cy));
    shape.clear();
    shape.addTriangle ({ cx, 2.0f }, tip, { cx, b - 2.0f });

    // The end marker is the begin marker's mirror image across the radius in its middle.
    if (! isBegin())
        shape.applyTransform (juce::AffineTransform::rotation (-markerSpan * 0.5f, cx, cy)
                                  .scaled (-1.0f, 1.0f, cx, cy)
                                  .rotated (markerSpan * 0.5f, cx, cy));

    shape.applyTransform (juce::AffineTransform::rotation (angle, cx, cy));
    g.setColour (juce::Colour (VelorinColours::orange));
    g.fillPath (shape);

    // The middle of the marker, at half its depth and half its span. For the end marker the angle
    // has already been moved back, so one formula serves both. It is refreshed only by painting,
    // as is the shape that hitTest reads.
    grabPoint = juce::Point<float> (cx, b * 0.5f).transformedBy (juce::AffineTransform::rotation (angle + markerSpan * 0.5f, cx, cy));

    if (isBegin())
    {
        auto* begin = owner.getNextBeginLoopParameter();
        auto* end = owner.getNextEndLoopParameter();

        if (begin != nullptr && end != nullptr)
        {
            // Begin and end share one angle when they are equal or are 0 and 1. The radial edges
            // of both markers then meet in the same orange, and a black line keeps them apart; the
            // begin marker alone draws it.
            const double gap = std::abs (begin->getValue()->getFloat() - end->getValue()->getFloat());

            if (gap == 0.0 || gap == 1.0)
            {
                juce::Path seam;
                seam.addLineSegment ({ cx, 0.0f, cx, b }, seamThickness);
                seam.applyTransform (juce::AffineTransform::rotation (angle, cx, cy));
                g.setColour (juce::Colours::black);
                g.fillPath (seam);
            }
        }
    }
}

bool LoopRangeMarker::hitTest (int x, int y)
{
    // Accepts the bounding box of the last painted triangle, a larger target than the triangle
    // itself. Before the first painting with a parameter the shape is empty and nothing is hit, so
    // clicks elsewhere reach what lies beneath.
    const auto bounds = shape.getBounds();
    return ! shape.isEmpty() && (float) x >= bounds.getX() && (float) y >= bounds.getY() && (float) x < bounds.getRight()
           && (float) y < bounds.getBottom();
}

void LoopRangeMarker::forwardToParent (const juce::MouseEvent& event, Handler handler)
{
    // The position is converted to the parent's coordinates first, so a gesture begun on a marker
    // reads there like one begun on the ring. The call through the member pointer is virtual and
    // reaches the parent's override.
    if (auto* parent = getParentComponent())
        (parent->*handler) (event.getEventRelativeTo (parent));
}

void LoopRangeMarker::mouseMove (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseMove); }
void LoopRangeMarker::mouseEnter (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseEnter); }
void LoopRangeMarker::mouseExit (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseExit); }
void LoopRangeMarker::mouseDown (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseDown); }
void LoopRangeMarker::mouseDrag (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseDrag); }
void LoopRangeMarker::mouseUp (const juce::MouseEvent& e) { forwardToParent (e, &juce::Component::mouseUp); }

//==============================================================================
SnapMarks::SnapMarks()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

SnapMarks::~SnapMarks()
{
    stopListening (this, { snapTimes.get() });
}

void SnapMarks::connect (kvoxControllableToolbox::ControllableComponentConnector*, VelorinEngine& engine)
{
    // The loop editor passes no connector: the counted reference is this layer's own.
    if (snapTimes == nullptr)
        listen (snapTimes, engine.getControllable(), "editLoop.loopSnapTimes", this, this, nullptr);
}

void SnapMarks::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}

void SnapMarks::paint (juce::Graphics& g)
{
    if (snapTimes == nullptr)
        return;

    auto* list = snapTimes->getValueList();

    // A list of exactly this size stands for no snapping, so no ticks are drawn.
    if (list == nullptr || list->size() == offListSize)
        return;

    const float w = (float) getWidth(), h = (float) getHeight(), m = juce::jmin (w, h);
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);
    // Ticks are gathered by colour so that each colour needs a single fill; the odd ones are
    // painted last and lie on top where ticks overlap.
    juce::Path even, odd;

    for (int i = 0; i < list->size(); ++i)
    {
        const auto entry = list->getValue (i);
        // A missing entry counts as 0 and puts its tick at twelve o'clock.
        const float angle = (float) ((entry != nullptr ? entry->getFloat() : 0.0) * juce::MathConstants<double>::twoPi);
        // On a 400 pixel square the rim is at radius 200; even entries reach in to 172.8 and odd
        // ones to 180, so even ticks are the longer ones.
        const float inner = (i % 2 == 0 ? snapLongFactor : 1.0f) * snapShortRadius * m;
        const juce::Line<float> line (centre.getPointOnCircumference (m * 0.5f, angle), centre.getPointOnCircumference (inner, angle));
        (i % 2 == 0 ? even : odd).addLineSegment (line, snapMarkThickness);
    }

    g.setColour (juce::Colour (VelorinColours::grey));
    g.fillPath (even);
    g.setColour (juce::Colour (snapOddColour));
    g.fillPath (odd);
}

//==============================================================================
LookingGlassLayer::LookingGlassLayer()
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    // Starts hidden, so it dims nothing until its owner shows it.
    setVisible (false);
}

void LookingGlassLayer::paint (juce::Graphics& g)
{
    const float h = (float) getHeight();
    g.setColour (juce::Colour (glassColour));
    // The disc is sized from the height alone: at 400 pixels it is 360 across and inset by 20,
    // which on a square matches the circle of the range layer's shade.
    g.fillEllipse (0.05f * h, 0.05f * h, 0.9f * h, 0.9f * h);
}

//==============================================================================
TriggerSwitchButton::TriggerSwitchButton()
{
    setOpaque (false);
}

TriggerSwitchButton::~TriggerSwitchButton()
{
    stopListening (this, { loopingEnabled.get() });
}

void TriggerSwitchButton::connect (kvoxControllableToolbox::ControllableComponentConnector*, VelorinEngine& engine)
{
    if (loopingEnabled == nullptr)
        listen (loopingEnabled, engine.getControllable(), "editLoop.loopingEnabled", this, this, nullptr);
}

void TriggerSwitchButton::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    repaint();
}

void TriggerSwitchButton::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), p = insetProportion;
    g.setColour (juce::Colours::white);
    // The white disc fills the whole area and the smaller one painted over it leaves a white rim.
    g.fillEllipse (0.0f, 0.0f, w, h);

    // Before connecting, the switch shows as off.
    const bool looping = loopingEnabled != nullptr && loopingEnabled->getValue()->getBool();
    g.setColour (looping ? juce::Colour (VelorinColours::orange) : juce::Colours::black);
    g.fillEllipse (p * w, p * h, (1.0f - 2.0f * p) * w, (1.0f - 2.0f * p) * w);
}

bool TriggerSwitchButton::hitTest (int x, int y)
{
    // Tests the disc rather than the rectangle, so clicks in the corners pass to whatever is
    // beneath.
    juce::Path disc;
    disc.addEllipse (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    return disc.contains ((float) x, (float) y, 1.0f);
}

void TriggerSwitchButton::mouseDown (const juce::MouseEvent&)
{
    // Only the parameter is changed here; the new colour follows when parameterChanged hears of
    // it, so the switch shows the engine's state whoever changed it.
    if (loopingEnabled != nullptr)
        loopingEnabled->getValue()->setBool (! loopingEnabled->getValue()->getBool());
}
