/*
 * Keeps a list of states and paints the current one. A click or setCurrentState changes the index
 * at once, or, for an animated state, asks it to finish first and leaves the change pending. The
 * timer advances the current state's animation and completes the pending change.
 */
#include "ui/toolkit/widgets/MultiStateButton.h"

namespace quelmar
{
MultiStateButton::MultiStateButton()
{
    setRepaintsOnMouseActivity (true);
}

MultiStateButton::~MultiStateButton()
{
    stopTimer();
}

int MultiStateButton::addState (State* state)
{
    states.add (state);
    repaint();
    return states.size() - 1;
}

void MultiStateButton::setCurrentState (int index, bool animate)
{
    if (index < 0 || index >= states.size() || index == currentStateIndex)
        return;

    auto* current = states[currentStateIndex];
    // The index stays unchanged here; timerCallback makes the switch once the closing animation
    // reports its end.
    if (animate && current != nullptr && current->getFrameRate() != 0)
    {
        current->finishAnimation();
        transitionPending = true;
        pendingStateIndex = index;
        return;
    }

    currentStateIndex = index;
    if (current != nullptr)
        current->stateLeft();

    auto* next = states[index];
    next->stateEntered();

    constexpr int millisecondsPerSecond = 1000;
    // Integer division: 30 frames per second give an interval of 33 ms.
    if (const int rate = next->getFrameRate(); rate > 0)
        startTimer (millisecondsPerSecond / rate);
    else
        stopTimer();

    repaint();
    listeners.call ([this] (Listener& l) { l.multiStateButtonStateChanged (this); });
}

void MultiStateButton::timerCallback()
{
    repaint();

    auto* current = states[currentStateIndex];

    // Animations advance with time, not with painting: a hidden button still finishes them.
    if (current != nullptr)
        current->advanceAnimation();

    // The comparison is exact, so a state must return 1.0f itself to let the switch happen.
    if (transitionPending && current != nullptr && current->getAnimationPosition() == 1.0f)
    {
        transitionPending = false;
        setCurrentState (pendingStateIndex, false);
    }
}

void MultiStateButton::mouseUp (const juce::MouseEvent& event)
{
    lastMouseUpModifiers = event.mods;
    // Clicks during a pending switch neither cycle nor reach the listeners.
    if (transitionPending)
        return;

    // The last state wraps to the first: with three states, (2 + 1) % 3 is 0.
    if (cycleOnClick && ! states.isEmpty())
        setCurrentState ((currentStateIndex + 1) % states.size(), true);

    listeners.call ([this] (Listener& l) { l.multiStateButtonClicked (this); });
}

void MultiStateButton::paint (juce::Graphics& g)
{
    if (auto* state = states[currentStateIndex])
        state->paint (g, getLocalBounds().toFloat(), isMouseButtonDown(), isMouseOver (false));
}
} // namespace quelmar
