#pragma once

#include "audio/engine/SnapParameterFactory.h"
#include "audio/sources/AudioEvents.h"
#include "audio/sources/SliceAwareResampler.h"

#include <atomic>
#include <memory>
#include <optional>

class FloatValueCombiner;

/**
    The guard of a slice sequencer's slice list and events. A thread that changes them (a snap-mode
    change resizing the values, allocating and informing listeners) holds it for as long as that
    takes and waits for it; the audio thread only ever tries to take it and, when it is busy,
    leaves the slice alone for that block instead of waiting. Re-entrant for its holder.

    tryEnter and exit are lock- and allocation-free; enter waits on a lock shared by the waiting
    threads and then spins (yielding) only while the audio thread holds the guard for a few loads.
*/
class SliceSequencerGuard : public juce::ReferenceCountedObject
{
public:
    SliceSequencerGuard() = default;

    /** Takes the guard when it is free (or already this thread's); never waits. */
    bool tryEnter() noexcept;

    /** Takes the guard, waiting. Not on the audio thread. */
    void enter();

    /** Gives back one enter or successful tryEnter. */
    void exit() noexcept;

    /** True while this thread holds the guard. */
    bool isHeldByCurrentThread() const noexcept;

    /** Holds the guard for a scope, waiting for it. */
    struct ScopedEnter
    {
        explicit ScopedEnter (SliceSequencerGuard& g) : guard (g) { guard.enter(); }
        ~ScopedEnter() { guard.exit(); }
        SliceSequencerGuard& guard;
        JUCE_DECLARE_NON_COPYABLE (ScopedEnter)
    };

    /** Tries to hold the guard for a scope; check isLocked. */
    struct ScopedTryEnter
    {
        explicit ScopedTryEnter (SliceSequencerGuard& g) noexcept : guard (g), locked (guard.tryEnter()) {}
        ~ScopedTryEnter()
        {
            if (locked)
                guard.exit();
        }
        bool isLocked() const noexcept { return locked; }
        SliceSequencerGuard& guard;
        const bool locked;
        JUCE_DECLARE_NON_COPYABLE (ScopedTryEnter)
    };

private:
    std::atomic<juce::Thread::ThreadID> owner { nullptr };
    int depth = 0;               // touched by the holder only
    bool holderWaited = false;   // the holder took waitLock; touched by the holder only
    juce::CriticalSection waitLock;

    JUCE_DECLARE_NON_COPYABLE (SliceSequencerGuard)
};

using SliceSequencerGuardPtr = juce::ReferenceCountedObjectPtr<SliceSequencerGuard>;

//==============================================================================
/**
    Gives one parameter X of a loop a value per slice of its own snap grid. The slice values are
    the value list of X + ".slices" (a copy of X); X + ".snapMode" and X + ".snapTimes" are the
    grid; one event per slice sits on the loop's event queue at the slice's begin and, when
    playback gets there, writes the slice's value into the current value of X + ".slices", from
    which a value combiner computes X. Changing the snap mode resizes the values (halving keeps
    every second value, doubling repeats each, other changes pick proportionally) and rebuilds the
    events.

    Threads: grid changes, set-up and editing run off the audio thread and hold the sequencer's
    guard while they resize and rebuild. The slice events and the end-of-loop event run on the
    audio thread and only try the guard (see SliceSequencerGuard): a slice whose list is being
    resized is skipped for that block. Audio-thread reads of the grid compute j / n from the mode
    instead of walking the times list.
*/
class SliceSequencer : public kvoxControllableLib::BasicControllable,
                       public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Over target X, the loop's event queue and the engine's snap-parameter factory. */
    SliceSequencer (kvoxControllableAPI::Parameter* target, kvoxControllableAudio::AudioEventQueue* queue,
                    SnapParameterFactory& factory);
    ~SliceSequencer() override;

    /** Fills an empty value list with defaults and makes one event per slice again. */
    virtual void rebuildSliceEvents();

    /** Fits the value list to the grid (guard held). */
    virtual void resizeSliceValues();

    /** A new event for slice index at time. */
    virtual kvoxControllableAudio::AbstractAudioEvent* createSliceEvent (double time, int index,
                                                                         kvoxControllableAPI::Parameter* slices,
                                                                         kvoxControllableAPI::Parameter* target);

    /** Listener of the snap times: resizes and rebuilds under the guard. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    struct SliceAt
    {
        std::optional<double> value;
        double begin = 0.0;
    };

    /** The slice in force just before position x (for 0: the last slice); no value while values
        and grid disagree. Call with the guard held. */
    SliceAt findSliceAt (double position);

    /** Writes the value of the slice in force just before x, unless x is that slice's begin
        (the slice event there does it). Waits for the guard: not on the audio thread. */
    void applySliceValueAt (double position);

    /** applySliceValueAt for the audio thread: false (and nothing written) while the guard is busy. */
    bool tryApplySliceValueAt (double position);

    /** Sets the current value of the slices parameter (listeners informed on change). */
    void setSliceValue (double value);
    void setSliceValue (bool value);

    /** Takes ownership of the combiner (replacing and deleting a previous one). */
    void setCombiner (FloatValueCombiner* combiner);
    FloatValueCombiner* getCombiner() const noexcept { return combiner.get(); }

    kvoxControllableAPI::ParameterDef* getSlicesParameter() const noexcept { return slices.get(); }

    /** Gives the slice values their default (also the current value) and their range lowest..highest.
        Message thread, while the owner is built. */
    void setSliceRange (double defaultValue, double lowest, double highest);
    kvoxControllableAPI::ParameterDef* getSnapTimesParameter() const noexcept { return snap.times.get(); }
    kvoxControllableAPI::ParameterDef* getSnapModeParameter() const noexcept { return snap.mode.get(); }
    kvoxControllableAPI::Parameter* getTargetParameter() const noexcept { return target.get(); }
    kvoxControllableAudio::AudioEventQueue* getEventQueue() const noexcept { return queue.get(); }
    SliceSequencerGuard& getGuard() const noexcept { return *guard; }

    /** The slice events in slice order (read with the guard held). */
    const juce::ReferenceCountedArray<kvoxControllableAudio::AbstractAudioEvent>& getSliceEvents() const noexcept
    {
        return events;
    }

    /** Whether the slice values are bools ("reverse"). */
    bool isBoolSequencer() const noexcept { return boolValues; }

protected:
    /** The resize of bool values (no postponed scope). */
    void resizeBoolSliceValues (int newCount);

    /** The snap mode, read lock-free. */
    int getSnapDivisions() const noexcept;

    const SliceSequencerGuardPtr guard { new SliceSequencerGuard() };
    const kvoxControllableAudio::AudioEventQueuePtr queue;
    juce::ReferenceCountedArray<kvoxControllableAudio::AbstractAudioEvent> events;
    kvoxControllableAPI::ParameterDefPtr slices;
    SnapParameterFactory::SnapParameters snap;
    const kvoxControllableAPI::ParameterPtr target;
    const bool boolValues;
    kvoxControllableLib::FloatShortcutValue targetFloat, slicesFloat;
    kvoxControllableLib::BoolShortcutValue targetBool, slicesBool;
    kvoxControllableLib::IntShortcutValue snapModeValue;
    std::unique_ptr<FloatValueCombiner> combiner;

private:
    void applyFound (const SliceAt& found, double position);

    JUCE_DECLARE_NON_COPYABLE (SliceSequencer)
};

using SliceSequencerPtr = juce::ReferenceCountedObjectPtr<SliceSequencer>;

/** The sequencer of "resamplingRatio": its events also start the slice in the resampler. */
class ResamplingSliceSequencer : public SliceSequencer
{
public:
    ResamplingSliceSequencer (kvoxControllableAPI::Parameter* target, kvoxControllableAudio::AudioEventQueue* queue,
                              SnapParameterFactory& factory, kvoxControllableAudio::SliceAwareResampler* resampler);

    kvoxControllableAudio::AbstractAudioEvent* createSliceEvent (double time, int index,
                                                                 kvoxControllableAPI::Parameter* slices,
                                                                 kvoxControllableAPI::Parameter* target) override;

    kvoxControllableAudio::SliceAwareResampler* getResampler() const noexcept { return resampler.get(); }

private:
    const juce::ReferenceCountedObjectPtr<kvoxControllableAudio::SliceAwareResampler> resampler;
};

/** The sequencer of the sample source's "reverse": its events move the read position into or out
    of the reversed sample. */
class ReverseSliceSequencer : public SliceSequencer
{
public:
    ReverseSliceSequencer (kvoxControllableAPI::Parameter* reverse, kvoxControllableAudio::AudioEventQueue* queue,
                           SnapParameterFactory& factory, kvoxControllableAPI::Parameter* totalLength,
                           kvoxControllableAPI::Parameter* nextReadPosition);

    kvoxControllableAudio::AbstractAudioEvent* createSliceEvent (double time, int index,
                                                                 kvoxControllableAPI::Parameter* slices,
                                                                 kvoxControllableAPI::Parameter* target) override;

private:
    const kvoxControllableAPI::ParameterPtr totalLength, nextReadPosition;
};

//==============================================================================
/**
    Writes one slice's stored value into the current value of the slices parameter when playback
    reaches the slice (priority 2). Inactive when the value is already in force or the slice no
    longer exists. Audio thread: it reads the slice list only while it holds its sequencer's guard
    (tried, never waited for).
*/
class SliceEvent : public kvoxControllableAudio::AbstractAudioEvent
{
public:
    SliceEvent (double time, int index, kvoxControllableAPI::Parameter* slices, SliceSequencerGuard* guard,
                int priority = defaultPriority);

    static constexpr int defaultPriority = 2;

    /** The stored value of the slice; none when the index is not below the number of values.
        Call with the guard held. */
    std::optional<double> getSliceValue();

    bool isActive() override;
    void perform() override;

    /** 0: the guard, the slices parameter and the current value; 1: the value list; 2: its
        entries; 3: the slice's entry (2 and 3 only while the guard is free). */
    void prefetch (int depth) noexcept override;

    juce::String describeParameters() override;

    int getSliceIndex() const noexcept { return sliceIndex; }

protected:
    /** The plain write of the slice value (guard held). */
    void writeSliceValue();

    const int sliceIndex;
    const kvoxControllableAPI::ParameterPtr slices;
    const SliceSequencerGuardPtr guard;
    const bool boolValues;
    kvoxControllableLib::FloatShortcutValue currentFloat;
    kvoxControllableLib::BoolShortcutValue currentBool;
};

/** A slice event of "resamplingRatio": starts the slice in the resampler, then writes the ratio. */
class ResamplerSliceEvent : public SliceEvent
{
public:
    ResamplerSliceEvent (double time, int index, kvoxControllableAPI::Parameter* slices, SliceSequencerGuard* guard,
                         kvoxControllableAudio::SliceAwareResampler* resampler);

    bool isActive() override { return true; }
    void perform() override;

private:
    kvoxControllableAudio::SliceAwareResampler* const resampler; // kept alive by the sequencer
};

/** A slice event of "reverse" (priority 1): moves the read position into or out of the reversed
    sample, then writes the slice's state into the slices parameter and into "reverse". */
class ReverseSliceEvent : public SliceEvent
{
public:
    ReverseSliceEvent (double time, int index, kvoxControllableAPI::Parameter* slices, SliceSequencerGuard* guard,
                       kvoxControllableAPI::Parameter* totalLength, kvoxControllableAPI::Parameter* nextReadPosition,
                       kvoxControllableAPI::Parameter* reverse);

    static constexpr int reversePriority = 1;

    bool isActive() override { return true; }
    void perform() override;

private:
    kvoxControllableLib::BoolShortcutValue reverseValue;
    kvoxControllableLib::IntShortcutValue totalLengthValue, readPositionValue;
};
