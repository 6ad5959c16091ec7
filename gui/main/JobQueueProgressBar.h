#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

/**
    A flat bar showing how far the sample-preparation thread has got with its queued jobs
    ("jobQueueProgress": value of maximum). It draws nothing while the queue is idle (value equals
    maximum) and never moves backwards within a second, except to restart at 0.

    Threads: message thread only; the preparation thread's changes arrive through a message-thread
    listener, and value and maximum are read separately (a torn pair is tolerated).
*/
class JobQueueProgressBar : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    JobQueueProgressBar();
    ~JobQueueProgressBar() override;

    /** Listens to the player's preparation thread's "jobQueueProgress" and draws it at once. Once. */
    void connectToEngine (VelorinPlayerInstanceBase& player);

    /** The fraction drawn last (0 … 1). */
    float getShownFraction() const noexcept { return shownFraction; }

    /** How long the bar holds a fraction before it may move backwards. */
    static constexpr juce::uint32 holdMilliseconds = 1000;
    static constexpr juce::uint32 doneColour = 0xffff5c00, remainingColour = 0xffb64100;

    void paint (juce::Graphics& g) override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

protected:
    /** The clock the hold is measured with (the framework's millisecond counter). */
    virtual juce::uint32 getMillisecondCounter() const;

private:
    kvoxControllableAPI::ParameterPtr progress;
    float shownFraction = 0.0f;
    juce::uint32 lastChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JobQueueProgressBar)
};
