#pragma once

#include "audio/engine/SliceSequencer.h"
#include "audio/sources/AudioEvents.h"

#include <atomic>

/**
    What a loop's end events need of the loop that owns them: its slice sequencers (to re-apply the
    slice values at the loop begin) and the number of samples it has played since its trigger.
    The loop implements it; tests may stand in for it.
*/
class LoopEventHost
{
public:
    virtual ~LoopEventHost() = default;

    /** The loop's slice sequencers in order; fixed once the loop is built (audio thread reads it). */
    virtual const juce::ReferenceCountedArray<SliceSequencer>& getSliceSequencers() = 0;

    /** Samples rendered since the last start; audio thread. */
    virtual int getSamplesPlayed() const noexcept = 0;
};

/**
    The end of a loop's played range ("beginLoopFraction" to "endLoopFraction", fractions of the
    sample; begin equal to end means the whole sample, begin after end runs through the sample's
    end). When playback reaches the range end with looping on, it applies a pending range
    ("nextBeginLoop", "nextLoopLength", from which "nextEndLoop" follows), or makes the pending
    range follow a range written directly, then moves the timeline and the read position to the
    begin and re-applies the slice values in force there. The loop also fires it on a start and
    while idle, to rest at the begin. Priority 3; its time is "endLoopFraction", or 1.0 for an
    end of 0 (the sample's end), where it runs before the end of the sample.

    A range that starts inside the sample wraps through a lead-in: with a crossfade length
    attached, the wrap runs that many samples early and lands as far before the begin, so the
    loop's crossfade joins the range's last samples to the audio leading into its begin, and the
    begin sounds exactly when the range ends (the pass keeps its length). A range beginning at the
    sample's start, a whole-sample range and a range too short for the lead wrap on a hard join.

    Parameters (in this order): "loopingEnabled", "beginLoopFraction", "endLoopFraction",
    "nextBeginLoop", "nextEndLoop" (transient), "nextLoopLength", "loopSnapMode",
    "loopSnapTimes" (transient). The three "next" parameters offer the snap grid as choices.

    Threads: perform runs on the audio thread; it reads and writes through shortcut values, and
    only tries each slice sequencer's guard (a busy sequencer keeps its value until its next slice
    event). The range listeners run on the thread that changes a range parameter.
*/
class EndOfLoopEvent : public kvoxControllableAudio::AbstractAudioEvent,
                       public kvoxControllableAPI::ParameterChangeListener
{
public:
    static constexpr int endEventPriority = 3;

    /** Over the loop's "totalLength" and "nextReadPosition", with the engine's snap factory; the
        host may be null (no slices, nothing played). */
    EndOfLoopEvent (kvoxControllableAPI::Parameter* totalLength, kvoxControllableAPI::Parameter* nextReadPosition,
                    SnapParameterFactory& factory, LoopEventHost* host);
    ~EndOfLoopEvent() override;

    /** The current "loopingEnabled". */
    bool isActive() override;

    /** The loop's crossfade length (int, samples), whose samples lead into the begin at a wrap. */
    void attachCrossfadeLength (kvoxControllableAPI::Parameter* crossfadeLength);

    /** Whether the next perform is the wrap at the range's end (set by the chain that found the
        event due) rather than a start or a rest at the begin. Audio thread. */
    void setWrapping (bool wrapping) noexcept { performingWrap = wrapping; }

    /** Whether the wrap lands before the begin (its crossfade joins audio of the range). */
    bool leadsIntoBegin() const noexcept { return leadTime.load() > 0.0; }

    void perform() override;

    /** 0: the read position and every slice sequencer's guard and slices parameter; 1: their
        value and choice lists. */
    void prefetch (int depth) noexcept override;

    juce::String describeParameters() override;

    /** "endLoopFraction" moves the event; "nextBeginLoop" and "nextLoopLength" recompute
        "nextEndLoop". */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    void updateNextEnd();
    void scheduleLead (double timePerSample);
    static void prefetchSliceState (const juce::ReferenceCountedArray<SliceSequencer>& sequencers, int depth) noexcept;
    void writeDirect (kvoxControllableHandle::FloatParamDefHandle& handle, double value);

    kvoxControllableHandle::BoolParamDefHandle loopingEnabled;
    kvoxControllableHandle::FloatParamDefHandle beginLoopFraction { "beginLoopFraction" };
    kvoxControllableHandle::FloatParamDefHandle endLoopFraction { "endLoopFraction" };
    kvoxControllableHandle::FloatParamDefHandle nextBeginLoop { "nextBeginLoop" };
    kvoxControllableHandle::FloatParamDefHandle nextEndLoop { "nextEndLoop" };
    kvoxControllableHandle::FloatParamDefHandle nextLoopLength { "nextLoopLength" };
    SnapParameterFactory::SnapParameters snap;

    kvoxControllableLib::BoolShortcutValue loopingValue;
    kvoxControllableLib::FloatShortcutValue beginValue, endValue, nextBeginValue, nextEndValue, nextLengthValue;
    kvoxControllableLib::IntShortcutValue readPositionValue, totalLengthValue, crossfadeLengthValue;
    LoopEventHost* const host;

    // How early (in time) the next wrap runs and how far before the begin it lands; written on the
    // audio thread, read by a range change on any thread.
    std::atomic<double> leadTime { 0.0 };
    bool performingWrap = false;

    // The range this event last saw or set; audio thread.
    double lastAppliedBegin = 0.0, lastAppliedEnd = 0.0;
};

/** The end of the sample (time 1.0, priority 2): wraps timeline and read position to 0. */
class EndOfSampleEvent : public kvoxControllableAudio::AbstractAudioEvent
{
public:
    static constexpr int sampleEndPriority = 2;

    explicit EndOfSampleEvent (kvoxControllableAPI::Parameter* nextReadPosition);

    bool isActive() override { return true; }
    void perform() override;
    juce::String describeParameters() override;

private:
    kvoxControllableLib::IntShortcutValue readPositionValue;
};

/**
    The end of the played range with looping off (priority 3, at "endLoopFraction"): stops the loop
    ("trigger" and "playing" false) and puts the read position back at the range begin. A loop that
    has not played a sample since its start is not stopped. Audio thread.
*/
class SingleShotEndEvent : public kvoxControllableAudio::AbstractAudioEvent,
                           public kvoxControllableAPI::ParameterChangeListener
{
public:
    SingleShotEndEvent (LoopEventHost* host, kvoxControllableAPI::Parameter* totalLength);
    ~SingleShotEndEvent() override;

    /** Attaches the loop's parameters and follows "endLoopFraction". "envelopeRelease" is kept
        but does not change what the event does. */
    void bindParameters (kvoxControllableAPI::Parameter* trigger, kvoxControllableAPI::Parameter* playing,
                         kvoxControllableAPI::Parameter* loopingEnabled, kvoxControllableAPI::Parameter* beginLoopFraction,
                         kvoxControllableAPI::Parameter* endLoopFraction, kvoxControllableAPI::Parameter* nextReadPosition,
                         kvoxControllableAPI::Parameter* envelopeRelease);

    /** Not "loopingEnabled". */
    bool isActive() override;
    void perform() override;
    juce::String describeParameters() override;

    /** Moves the event to the current "endLoopFraction". */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

private:
    LoopEventHost* const host;
    kvoxControllableLib::BoolShortcutValue triggerValue, playingValue, loopingValue;
    kvoxControllableLib::FloatShortcutValue beginValue, endValue;
    kvoxControllableLib::IntShortcutValue readPositionValue, totalLengthValue;
    kvoxControllableAPI::ParameterPtr endParameter, envelopeReleaseParameter;
};

/** An event that does nothing at its time (priority 0); for tracing a queue. */
class DebugEvent : public kvoxControllableAudio::AbstractAudioEvent
{
public:
    explicit DebugEvent (double time);

    bool isActive() override { return true; }
    void perform() override {}
    juce::String describeParameters() override;
};
