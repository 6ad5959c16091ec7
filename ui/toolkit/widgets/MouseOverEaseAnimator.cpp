/*
 * Moves a linear position between 0 and 1 in timed phases and hands its eased value to a callback.
 * Mouse events and the release of the last hold start a rise or a fall. The timer then runs step,
 * which derives the position from the clock time since the phase began, so late ticks do not slow
 * the movement. A rise that ends with fallFollows set goes on to a fall; otherwise the timer
 * stops.
 */
#include "ui/toolkit/widgets/MouseOverEaseAnimator.h"

namespace quelmar
{
float CubicBezierEasing::operator() (float x) const
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;

    const auto bezier = [] (double t, double p1, double p2) {
        const double u = 1.0 - t;
        return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t;
    };

    // x(t) rises monotonically for control points inside 0..1: bisection finds t.
    double lo = 0.0, hi = 1.0, t = x;
    // Sixty halvings narrow t to about the precision of a double, without needing the curve's
    // slope.
    for (int i = 0; i < 60; ++i)
    {
        t = 0.5 * (lo + hi);
        if (bezier (t, x1, x2) < x)
            lo = t;
        else
            hi = t;
    }
    return (float) bezier (t, y1, y2);
}

namespace
{
constexpr int stepIntervalMs = 16;
}

MouseOverEaseAnimator::MouseOverEaseAnimator (juce::Component* component, std::function<void (float)> valueChanged,
                                              Options animatorOptions)
    : onValue (std::move (valueChanged)), options (std::move (animatorOptions))
{
    addComponent (component);
}

MouseOverEaseAnimator::~MouseOverEaseAnimator()
{
    stopTimer();
    for (auto& c : watched)
        if (c != nullptr)
            c->removeMouseListener (this);
}

void MouseOverEaseAnimator::addComponent (juce::Component* component)
{
    if (component == nullptr)
        return;

    // Keeps one entry per component, so adding it twice has no further effect.
    for (auto& c : watched)
        if (c.getComponent() == component)
            return;

    watched.add (component);
    component->addMouseListener (this, true);
}

void MouseOverEaseAnimator::removeComponent (juce::Component* component)
{
    for (int i = watched.size(); --i >= 0;)
    {
        if (watched.getReference (i).getComponent() == component)
        {
            component->removeMouseListener (this);
            watched.remove (i);
        }
    }
}

void MouseOverEaseAnimator::hold()
{
    ++holds;
}

void MouseOverEaseAnimator::release()
{
    // A release without a hold is ignored. The last one starts the fall that mouseExit skipped
    // while held, unless the mouse is over a watched component.
    if (holds > 0 && --holds == 0 && ! isMouseOverAny())
        startFall();
}

float MouseOverEaseAnimator::getValue() const
{
    return options.easing != nullptr ? options.easing (position) : position;
}

void MouseOverEaseAnimator::mouseEnter (const juce::MouseEvent&)
{
    // Coming back during a rise cancels the fall queued by an earlier exit.
    fallFollows = false;
    if (phase != Phase::rising && position < 1.0f)
        startRise();
}

void MouseOverEaseAnimator::mouseExit (const juce::MouseEvent&)
{
    // Moving between a watched component and its children also sends exits, so the pointer is
    // checked again here.
    if (isMouseOverAny() || isHeld())
        return;

    if (phase == Phase::rising)
        fallFollows = true;
    else
        startFall();
}

bool MouseOverEaseAnimator::isMouseOverAny() const
{
    for (auto& c : watched)
        if (c != nullptr && c->isMouseOver (true))
            return true;
    return false;
}

double MouseOverEaseAnimator::now() const
{
    return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes() * 0.001;
}

void MouseOverEaseAnimator::startRise()
{
    phase = Phase::rising;
    phaseStart = now();
    phaseDelay = options.showDelay;
    // A rise from 0.25 with a duration of 0.4 s takes 0.4 * 0.75 = 0.3 s.
    phaseDuration = options.showDuration * (1.0 - (double) position);
    startPosition = position;
    startTimer (stepIntervalMs);
    step();
}

void MouseOverEaseAnimator::startFall()
{
    if (position <= 0.0f && phase != Phase::rising)
        return;

    phase = Phase::falling;
    phaseStart = now();
    phaseDelay = options.hideDelay;
    phaseDuration = options.hideDuration;
    startPosition = position;
    fallFollows = false;
    startTimer (stepIntervalMs);
    step();
}

void MouseOverEaseAnimator::step()
{
    if (phase == Phase::idle)
    {
        stopTimer();
        return;
    }

    const double elapsed = now() - phaseStart - phaseDelay;

    if (elapsed < 0.0)
        return;

    // A zero duration jumps straight to the end instead of dividing by zero.
    const double share = phaseDuration > 0.0 ? juce::jlimit (0.0, 1.0, elapsed / phaseDuration) : 1.0;

    if (phase == Phase::rising)
        position = startPosition + (float) share * (1.0f - startPosition);
    else
        position = startPosition * (1.0f - (float) share);

    publish();

    if (share < 1.0)
        return;

    const bool fallNext = phase == Phase::rising && fallFollows;
    phase = Phase::idle;
    stopTimer();

    // A hold taken during the rise drops the queued fall; its release starts one if needed.
    if (fallNext && ! isHeld())
        startFall();
}

void MouseOverEaseAnimator::publish()
{
    if (onValue != nullptr)
        onValue (getValue());
}
} // namespace quelmar
