#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quelmar
{
/** A button with any number of painted states, optionally animated: a click can cycle to
    the next state, and a switch away from an animated state waits for its closing animation.
    Message thread only. */
class MultiStateButton : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    /** One state: paints itself and may animate. */
    class State
    {
    public:
        virtual ~State() = default;
        virtual void paint (juce::Graphics&, juce::Rectangle<float> area, bool isMouseButtonDown, bool isMouseOver) = 0;

        /** Frames per second of the state's animation; 0 = not animated. */
        virtual int getFrameRate() { return 0; }

        /** 1.0 when the closing animation has finished. */
        virtual float getAnimationPosition() { return 0.0f; }
        virtual void finishAnimation() {}

        /** One step of the animation, at every tick of the button's timer while the state is
            current (whether or not the button is painted). */
        virtual void advanceAnimation() {}
        virtual void stateEntered() {}
        virtual void stateLeft() {}
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void multiStateButtonClicked (MultiStateButton*) = 0;
        virtual void multiStateButtonStateChanged (MultiStateButton*) {}
    };

    MultiStateButton();
    ~MultiStateButton() override;

    /** Appends a state (owned) and returns its index; the first one is current. */
    int addState (State* state);

    /** Switches to the state, after the current state's animation when animate is set. */
    void setCurrentState (int index, bool animate);

    int getCurrentStateIndex() const noexcept { return currentStateIndex; }
    int getNumStates() const noexcept { return states.size(); }
    State* getState (int index) const noexcept { return states[index]; }
    void setCycleOnClick (bool shouldCycle) noexcept { cycleOnClick = shouldCycle; }
    bool getCycleOnClick() const noexcept { return cycleOnClick; }
    juce::ModifierKeys getLastMouseUpModifiers() const noexcept { return lastMouseUpModifiers; }
    bool isTransitionPending() const noexcept { return transitionPending; }

    /** The timer interval of the current state's animation (0 when not running). */
    int getTimerIntervalMs() const noexcept { return getTimerInterval(); }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** One timer step (public so that tests can step the animation without waiting). */
    void timerCallback() override;

private:
    int currentStateIndex = 0;
    bool cycleOnClick = false;
    juce::OwnedArray<State> states;
    juce::ListenerList<Listener> listeners;
    juce::ModifierKeys lastMouseUpModifiers;
    bool transitionPending = false;
    int pendingStateIndex = 0;
};
} // namespace quelmar
