#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velorin::test
{
/** Ends a modal loop that never closes with `code` after `ms`, instead of hanging the run. It is
    a timer of its own, stopped with it, so nothing outlives the loop it guards. */
class ModalWatchdog : private juce::Timer
{
public:
    ModalWatchdog (juce::Component& modal, int code, int ms = 5000) : guarded (&modal), timedOutCode (code)
    {
        startTimer (ms);
    }

    ~ModalWatchdog() override { stopTimer(); }

private:
    void timerCallback() override
    {
        stopTimer();
        if (guarded != nullptr)
            guarded->exitModalState (timedOutCode);
    }

    juce::Component::SafePointer<juce::Component> guarded;
    int timedOutCode;
};
} // namespace velorin::test
