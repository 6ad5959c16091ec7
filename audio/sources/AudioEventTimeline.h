#pragma once

#include "params/Controllables.h"
#include "params/DefaultValueConverter.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <atomic>

namespace kvoxControllableAudio
{
class AbstractAudioEvent;
class AudioEventQueue;

using kvoxControllableAPI::ParameterPtr;

/**
    The clock against which an event queue decides which events are due and how far away they
    are. Its position is the transient double parameter "currentTime" in the timeline's own unit;
    the chain that renders advances it by every piece it renders, and anyone may set it.

    The timeline listens (synchronously) to "currentTime": every change counts, and a change that
    moves the time backwards makes the attached queue restart its scan at the first event.

    Threads: the rendering thread calls advance and the read operations; other threads may set the
    time. No lock of its own: the change count, last time and queue pointer are atomics. Writing
    the time through the parameter informs its listeners on the writing thread, which takes the
    parameter's listener-list lock for the moment of each call (the timeline itself is such a
    listener). Nothing here allocates after construction.
*/
class AudioEventTimeline : public kvoxControllableLib::BasicControllable,
                           public kvoxControllableAPI::ParameterChangeListener
{
public:
    AudioEventTimeline();
    ~AudioEventTimeline() override;

    /** The stored value of "currentTime", read directly. Any thread. */
    virtual double getCurrentTime();

    /** Writes the time through the shortcut (modifiers applied, listeners informed on change). */
    virtual void setCurrentTime (const double& time);

    /** The "currentTime" parameter. */
    virtual ParameterPtr getCurrentTimeParameter();

    /** The change count; callers may keep the reference and read it later. It only grows. */
    virtual const std::atomic<juce::int64>& getChangeCount();

    /** The duration of one sample in the timeline's unit. */
    virtual double getTimePerSample() = 0;

    /** Whole samples from now until the time; negative for a time in the past. */
    virtual int samplesUntil (const double& time) = 0;

    /** Moves the time forward by that many samples. Rendering thread. */
    virtual void advance (const int& numSamples) = 0;

    /** True while the time is not yet in the past. The event may be null. */
    virtual bool isDue (const double& time, AbstractAudioEvent* event) = 0;

    /** Set by the queue that uses this timeline (null: none). */
    void setQueue (AudioEventQueue* newQueue) noexcept { queue.store (newQueue, std::memory_order_release); }
    AudioEventQueue* getQueue() const noexcept { return queue.load (std::memory_order_acquire); }

    /** Counts the change and restarts the queue's scan when the time went backwards. Runs on the
        thread that changed "currentTime". */
    void parameterChanged (ParameterPtr parameter) override;

protected:
    /** Increases the change count by one. */
    void countChange() noexcept { changeCount.fetch_add (1, std::memory_order_acq_rel); }

    /** The time through the shortcut; does nothing while it is unbound. */
    void writeTime (double time);

    kvoxControllableHandle::FloatParamDefHandle currentTime { "currentTime" };
    kvoxControllableLib::FloatShortcutValue timeShortcut;

private:
    std::atomic<juce::int64> changeCount { 0 };
    std::atomic<double> lastTime { 0.0 };
    std::atomic<AudioEventQueue*> queue { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioEventTimeline)
};

using AudioEventTimelinePtr = juce::ReferenceCountedObjectPtr<AudioEventTimeline>;

//==============================================================================
/** A timeline counting samples: the default timeline of every event queue. */
class SampleEventTimeline : public AudioEventTimeline
{
public:
    SampleEventTimeline() = default;

    /** 1.0. */
    double getTimePerSample() override { return 1.0; }

    /** The time minus the current time, truncated toward zero. */
    int samplesUntil (const double& time) override;

    /** Sets the time to the current time plus the number; 0 changes nothing. */
    void advance (const int& numSamples) override;

    /** Whether the time is not less than the current time. */
    bool isDue (const double& time, AbstractAudioEvent* event) override;
};

//==============================================================================
/**
    A timeline with an integer sample position whose time is always that of a whole sample;
    subclasses say how samples and time convert. An event up to half a sample in the past is still
    due.
*/
class AbstractAudioEventTimeline : public AudioEventTimeline
{
public:
    AbstractAudioEventTimeline() = default;

    /** samplesToTime (1). */
    double getTimePerSample() override;

    /** timeToSamples (time) minus the position, on the low 32 bits of both. */
    int samplesUntil (const double& time) override;

    /** Adds to the position, counts a change (also for 0) and writes the position's time. */
    void advance (const int& numSamples) override;

    /** Whether the time is at least the current time minus half a sample. */
    bool isDue (const double& time, AbstractAudioEvent* event) override;

    /** Moves the position to the sample of the time, restarts the queue's scan, counts a change and
        writes the position's time (so the stored time is rounded to a whole sample). */
    void setCurrentTime (const double& time) override;

    virtual double samplesToTime (juce::int64 samples) = 0;
    virtual juce::int64 timeToSamples (double time) = 0;

    /** The position in samples. */
    juce::int64 getPosition() const noexcept { return position.load (std::memory_order_acquire); }

private:
    std::atomic<juce::int64> position { 0 };
};

//==============================================================================
/**
    A timeline in seconds at the rate of its saved double parameter "sampleRate" (44100 at first,
    expected to be positive). "currentTime" shows as minutes, seconds and hundredths.
*/
class ContinuosSecondsTimeline : public AbstractAudioEventTimeline
{
public:
    ContinuosSecondsTimeline();

    /** The sample count divided by "sampleRate". */
    double samplesToTime (juce::int64 samples) override;

    /** The time times "sampleRate", rounded to the nearest sample with ties to even. */
    juce::int64 timeToSamples (double time) override;

    /** The "sampleRate" parameter. */
    ParameterPtr getSampleRateParameter();

private:
    double getSampleRate() const noexcept;

    kvoxControllableHandle::FloatParamDefHandle sampleRate { "sampleRate" };
};

//==============================================================================
/**
    Shows a time in seconds as minutes (padded with spaces to three characters), seconds and
    hundredths: 65.25 reads "  1:05.25". Longer numbers are not cut; a negative time is shown as
    0:00.00. All other conversions are the default ones.
*/
class DefaultTimeConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    DefaultTimeConverter() = default;

    int doubleToString (const double& in, juce::String& out) override;
};
} // namespace kvoxControllableAudio
