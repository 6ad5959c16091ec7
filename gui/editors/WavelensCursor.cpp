#include "gui/editors/WavelensCursor.h"

#include "audio/engine/VelorinEngine.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
/** The trail's colour before its alpha is applied. */
constexpr std::uint32_t trailRgb = 0xb9b9a3;
/** The change of angle (radians) below which the hand is not rebuilt. */
constexpr float angleTolerance = 1.0e-4f;
constexpr float handThickness = 2.0f;
constexpr int antialiasMargin = 1;
} // namespace

WavelensCursor::WavelensCursor (int loopIndexToFollow) : loopIndex (loopIndexToFollow)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

WavelensCursor::~WavelensCursor()
{
    stopTimer();

    if (currentTime != nullptr)
        currentTime->removeListener (this, false);

    if (editLoopIndex != nullptr)
        editLoopIndex->removeListener (this, false);
}

void WavelensCursor::connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine)
{
    if (currentTime != nullptr)
        return;

    const juce::String prefix = loopIndex == -1 ? juce::String ("editLoop") : "loop" + juce::String (loopIndex);
    auto* controllable = engine.getControllable();
    currentTime = controllable->getParameter (prefix + ".currentTime");
    playing = controllable->getParameter (prefix + ".playing");

    if (currentTime == nullptr)
        return;

    if (connector != nullptr)
        connector->addConnection (this, nullptr, currentTime.get(), this, false, nullptr);

    currentTime->addListener (this, false);
    startTimer (timerPeriodMs);
}

void WavelensCursor::followEditLoopIndex (kvoxControllableAPI::Parameter* parameter)
{
    if (editLoopIndex != nullptr || parameter == nullptr)
        return;

    editLoopIndex = parameter;
    editLoopIndex->addListener (this, false);
}

void WavelensCursor::parameterChanged (kvoxControllableAPI::ParameterPtr)
{
    if (currentTime != nullptr)
        angle = (float) (currentTime->getValue()->getFloat() * juce::MathConstants<double>::twoPi);
}

void WavelensCursor::timerCallback()
{
    if (! isShowing())
        return;

    if (currentTime == nullptr)
    {
        lastAngle = 0.0f;
        return;
    }

    if (std::abs (lastAngle - angle) > angleTolerance)
    {
        lastAngle = angle;
        rebuildOutline();
    }
}

void WavelensCursor::resized()
{
    angle = 0.0f;
    rebuildOutline();
}

juce::Rectangle<float> WavelensCursor::outlineBounds() const
{
    auto bounds = hand.getBounds();

    for (const auto& copy : trail)
        bounds = bounds.getUnion (copy.getBounds());

    return bounds;
}

void WavelensCursor::rebuildOutline()
{
    const auto before = outlineBounds();
    const float c = (float) getWidth() * 0.5f;
    const auto turn = juce::AffineTransform::rotation (angle, c, c);

    hand.clear();
    hand.addLineSegment ({ c, 0.0f, c, c }, handThickness);
    hand.applyTransform (turn);

    trail.clearQuick();

    for (int k = 1; k <= numTrailCopies; ++k)
    {
        auto copy = hand;
        copy.applyTransform (juce::AffineTransform::rotation (-(float) k * trailStep, c, c));
        trail.add (std::move (copy));
    }

    ++outlineBuilds;

    // Only where the old or the new outline lies changes (the trail shows or hides with it): a
    // repaint of the whole circle would paint everything beneath it, forty times a second while
    // a loop plays. A pixel more on each side takes in the edges' antialiasing.
    repaint (before.getUnion (outlineBounds()).getSmallestIntegerContainer().expanded (antialiasMargin));
}

juce::Colour WavelensCursor::getTrailColour (int k)
{
    // Each copy is a fifth of full alpha fainter than the one before it.
    double alpha = 1.0;

    for (int i = 0; i < k; ++i)
        alpha = juce::jlimit (0.0, 1.0, alpha - 0.2);

    return juce::Colour ((juce::uint32) trailRgb).withAlpha ((juce::uint8) juce::roundToInt (alpha * 255.0));
}

void WavelensCursor::paint (juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;

    if (playing != nullptr && playing->getValue()->getBool())
    {
        for (int k = 1; k <= trail.size(); ++k)
        {
            if (trail.getReference (k - 1).isEmpty())
                continue;

            g.setColour (getTrailColour (k));
            g.fillPath (trail.getReference (k - 1));
        }
    }

    if (! hand.isEmpty())
    {
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
    }
}
