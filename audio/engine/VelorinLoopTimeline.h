#pragma once

#include "audio/sources/AudioEventTimeline.h"

/**
    The clock of a loop's events. Its time is a fraction of the loop's sample, from 0 (the first
    frame) to 1 (the end), so events stay at their place in the sample whatever the tempo. One
    output sample moves the time by ratio / length, where length is the sample's frame count and
    ratio how many frames one output sample consumes on average (the resampler's length ratio, or
    a pre-render chain's inverse stretch factor).

    While the length is below 1 (no sample) the time per sample is -1: no event is ever due and
    advancing does nothing.

    Threads: length and ratio are read through shortcut values at every call, lock- and
    allocation-free; the rendering thread advances, any thread may set the time.
*/
class VelorinLoopTimeline : public kvoxControllableAudio::AudioEventTimeline
{
public:
    /** Over the loop's "totalLength" (int) and a ratio parameter (double); either may be null. */
    VelorinLoopTimeline (kvoxControllableAPI::Parameter* totalLength, kvoxControllableAPI::Parameter* ratio);

    /** ratio / length; -1 while the length is below 1. */
    double getTimePerSample() override;

    /** Samples from now until the time, rounded; -1 while the length is below 1. */
    int samplesUntil (const double& time) override;

    /** Moves the time on by numSamples output samples; nothing while the length is below 1. */
    void advance (const int& numSamples) override;

    /** True while the time lies less than one sample in the past (every later time is due);
        never while the length is below 1. */
    bool isDue (const double& time, kvoxControllableAudio::AbstractAudioEvent* event) override;

private:
    kvoxControllableLib::IntShortcutValue length;
    kvoxControllableLib::FloatShortcutValue ratio;

    JUCE_DECLARE_NON_COPYABLE (VelorinLoopTimeline)
};

using VelorinLoopTimelinePtr = juce::ReferenceCountedObjectPtr<VelorinLoopTimeline>;
