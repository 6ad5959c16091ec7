#pragma once

#include "audio/engine/SliceSequencer.h"
#include "params/ForwardingValues.h"

/**
    Keeps a loop's three time-stretch menus consistent: "timeStretchType" (the offline stretch
    modes plus "Pitch Speed"), "ductaraProcMode" (the offline stretch mode) and the resampler's
    "resamplingMode" (3 is Pitch-Speed). Choosing "Pitch Speed" on either side switches the other
    side to it and remembers the resampling mode to return to; leaving it from either side returns
    both menus to where they were; other stretch-mode choices are copied between the two texts.

    Message thread only (registered as a message-thread listener of all three).
*/
class TimeStretchTypeListener : public kvoxControllableAPI::ParameterChangeListener
{
public:
    static constexpr const char* pitchSpeedText = "Pitch Speed";
    static constexpr int pitchSpeedMode = 3;

    /** Registers on all three, then applies the rules once as if "timeStretchType" changed. */
    TimeStretchTypeListener (kvoxControllableAPI::Parameter* timeStretchType, kvoxControllableAPI::Parameter* ductaraProcMode,
                             kvoxControllableAPI::Parameter* resamplingMode);
    ~TimeStretchTypeListener() override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The resampling mode that leaving "Pitch Speed" returns to. */
    int savedResamplingMode = 0;

private:
    const kvoxControllableAPI::ParameterPtr timeStretchType, ductaraProcMode, resamplingMode;

    JUCE_DECLARE_NON_COPYABLE (TimeStretchTypeListener)
};

/**
    The value of a loop's "resamplingSliceSum": the length factor of the loop under per-slice
    resampling, the sum over the N slice ratios v(i) of (1/N) / v(i); 0 for an empty list. Read
    only: writing it is refused. Computed on every read, under the resampling sequencer's guard
    (waited for, so not read on the audio thread).
*/
class ResamplingSliceSumProvider : public kvoxControllableLib::DynamicValueProvider<double>
{
public:
    /** Over the resampling sequencer's ".slices" parameter (not kept alive: the loop outlives
        this provider) and its guard (may be null). */
    ResamplingSliceSumProvider (kvoxControllableAPI::Parameter* slices, SliceSequencerGuard* guard);

    int getValue (kvoxControllableAPI::ParameterValue* asking, double& value) override;

private:
    kvoxControllableAPI::Parameter* const slices;
    const SliceSequencerGuardPtr guard;
};
