#pragma once

#include "params/ControllableAPI.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinEngine;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The play cursor of one loop drawn on a circle: a white hand from the centre to the rim at the
    loop's "currentTime" × 2π (clockwise from twelve o'clock), followed by five fading copies while
    the loop plays. The loop editor shows one for the edit loop (loop index -1), every pad one for
    its own loop.

    Threads: message thread only. Positions arrive through message-thread delivery of
    "currentTime"; the outline is rebuilt on a 25 ms timer, only while the cursor is showing and
    only when the hand moved, and only the area the old and the new outline cover is repainted.
*/
class WavelensCursor : public juce::Component,
                       public kvoxControllableAPI::ParameterChangeListener,
                       private juce::Timer
{
public:
    /** A cursor for the loop (0 … 71), or -1 for whichever loop is in edit. No parameter is looked
        up yet. */
    explicit WavelensCursor (int loopIndexToFollow);
    ~WavelensCursor() override;

    /** Looks up "<prefix>.currentTime" and "<prefix>.playing" ("editLoop" or "loop<N>"), listens
        to the position (recorded with the connector when one is given) and starts the timer. The
        first call binds; later calls do nothing. */
    virtual void connect (kvoxControllableToolbox::ControllableComponentConnector* connector, VelorinEngine& engine);

    /** Also listens to the engine's "editLoopIndex", so a change of edit loop re-reads the
        position; the cursor stops listening when it dies. */
    void followEditLoopIndex (kvoxControllableAPI::Parameter* editLoopIndex);

    /** Any parameter heard (position or edit loop): the angle becomes "currentTime" × 2π. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** One tick: when showing and the angle moved by more than 1e-4 rad since the last outline,
        the outline is rebuilt. */
    void timerCallback() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    int getLoopIndex() const noexcept { return loopIndex; }
    float getAngle() const noexcept { return angle; }
    const juce::Path& getHand() const noexcept { return hand; }
    kvoxControllableAPI::Parameter* getCurrentTimeParameter() const noexcept { return currentTime.get(); }
    kvoxControllableAPI::Parameter* getPlayingParameter() const noexcept { return playing.get(); }

    /** How often the outline was built (a measure of the work done). */
    int getNumOutlineBuilds() const noexcept { return outlineBuilds; }

    /** The colour of trail copy k (1 … 5): 0xB9B9A3 at alpha 0xCC, 0x99, 0x66, 0x33, 0x00. */
    static juce::Colour getTrailColour (int k);

    static constexpr int numTrailCopies = 5;
    static constexpr int timerPeriodMs = 25;

private:
    void rebuildOutline();
    /** The bounds of the hand and its trail as they are now (empty before the first build). */
    juce::Rectangle<float> outlineBounds() const;

    kvoxControllableAPI::ParameterPtr currentTime, playing, editLoopIndex;
    float lastAngle = 0.0f;
    float angle = 0.0f;
    float trailStep = 0.01f; // radians between the hand and each trail copy
    juce::Path hand;
    juce::Array<juce::Path> trail;
    const int loopIndex;
    int outlineBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelensCursor)
};
