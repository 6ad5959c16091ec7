#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quelmar
{
/** The easing curve of CSS's cubic-bezier (x1, y1, x2, y2): maps a time share 0..1 to a value
    0..1 through the Bézier curve from (0, 0) to (1, 1). */
struct CubicBezierEasing
{
    float x1, y1, x2, y2;

    float operator() (float x) const;
};

/** Eases a value between 0 and 1 by mouse-over: the mouse entering a watched component starts
    the rise (after the show delay, over the show duration times the part still to go); the
    mouse leaving every watched component (children included) starts the fall (after the hide
    delay, over the hide duration), or lets it follow a rise in progress. While held, nothing
    falls. The eased value goes to a callback on every step. Message thread only. */
class MouseOverEaseAnimator : public juce::MouseListener, private juce::Timer
{
public:
    struct Options
    {
        double showDelay = 0.0, showDuration = 0.4, hideDelay = 1.0, hideDuration = 0.4; // seconds
        std::function<float (float)> easing;                                                // null: linear
    };

    MouseOverEaseAnimator (juce::Component* watched, std::function<void (float)> valueChanged, Options options);
    ~MouseOverEaseAnimator() override;

    void addComponent (juce::Component* component);
    void removeComponent (juce::Component* component);

    /** Keeps the value from falling until as many releases have come. */
    void hold();
    void release();
    bool isHeld() const noexcept { return holds > 0; }

    /** Holds the animator for its lifetime. */
    struct ScopedHold
    {
        explicit ScopedHold (MouseOverEaseAnimator& a) : animator (a) { animator.hold(); }
        ~ScopedHold() { animator.release(); }
        MouseOverEaseAnimator& animator;
    };

    /** The eased value last handed out (0 to 1). */
    float getValue() const;
    /** The position before easing (0 to 1). */
    float getPosition() const noexcept { return position; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Replaces the clock (seconds); the steps then read it instead of the system's. */
    void setClock (std::function<double()> newClock) { clock = std::move (newClock); }

    /** One animation step at the clock's time (the timer calls it). */
    void step();

private:
    enum class Phase { idle, rising, falling };

    void startRise();
    void startFall();
    bool isMouseOverAny() const;
    void publish();
    double now() const;
    void timerCallback() override { step(); }

    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
    std::function<void (float)> onValue;
    Options options;
    std::function<double()> clock;
    Phase phase = Phase::idle;
    double phaseStart = 0.0, phaseDuration = 0.0, phaseDelay = 0.0;
    float position = 0.0f, startPosition = 0.0f;
    bool fallFollows = false;
    int holds = 0;
};
} // namespace quelmar
