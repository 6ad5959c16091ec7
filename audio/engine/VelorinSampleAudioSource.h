#pragma once

#include "audio/engine/LoopTempo.h"
#include "audio/engine/SamplePreparationThread.h"

#include "audio/sources/AudioEvents.h"
#include "audio/sources/MemoryAudioSource.h"

#include <array>
#include <functional>

class ReplaceSampleEvent;
class VelorinLoop;
class VelorinLoopPreRenderChain;
class VelorinLoopPreRenderJob;
class VelorinSampleManager;

/**
    The root of a loop's chain: plays the loop's current prepared sample from memory, forward, or
    reversed when "reverse" differs from "globalReverse". Tempo, pitch and formant are baked into
    that sample offline by the loop's pre-render chain; the source decides when a new preparation
    is due ("adjusting", set by any render-relevant change), starts it 200 ms after the last
    change unless "loading" is set, and swaps the result in through its ReplaceSampleEvent at the
    loop's next snap position (at once while the loop is idle).

    The stretch factor follows the tempos: sourceBpm ÷ master tempo ÷ relativeBpm when all are
    above 0 and the resampler is not in Pitch-Speed mode, else 1.

    Threads and real time: getNextAudioBlock and the event's swap on the audio thread take only
    the buffer lock, which every other holder keeps for a pointer swap and a few values; they
    allocate nothing, and a replaced sample's reference goes to the preparation thread through its
    lock-free retire queue, so no sample dies on the audio thread. Deliveries arrive on the
    preparation thread; an emptied name schedules its silence on the thread that set it, under the
    same short delivery lock (never the audio thread's), and a request on its way then delivers
    nothing. Parameters change on the message thread (or the restoring thread for
    "fileName"); the timer runs on the message thread. While a job of the source is queued or
    running, the job keeps the source (and so its chain) alive.
*/
class VelorinSampleAudioSource : public kvoxControllableAudio::MemoryAudioSource,
                                 public kvoxControllableAPI::ParameterChangeListener,
                                 public juce::Timer,
                                 public virtual SamplePreparationCallback
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VelorinSampleAudioSource>;

    /** The source of the loop (may be null) with the engine's sample manager (may be null: then no
        preparation starts), the master and output tempo parameters (null: own ones at 0) and the
        pre-render chain, which it takes over. Message thread. */
    VelorinSampleAudioSource (VelorinLoop* loop, VelorinSampleManager* manager, kvoxControllableAPI::ParameterPtr masterTempo,
                              kvoxControllableAPI::ParameterPtr outputTempo, VelorinLoopPreRenderChain* chain);
    ~VelorinSampleAudioSource() override;

    /** Plays the current sample (silence without one). Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Plays the given buffer instead of a prepared sample, which is let go of (tests and tools
        hand buffers this way). With deleteOld the buffer given before is deleted, never one of a
        prepared sample. Not the audio thread. */
    void setBuffer (juce::AudioBuffer<float>* newBuffer, bool deleteOld) override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Every 150 ms: startPreparationIfDue with the millisecond counter. */
    void timerCallback() override;

    /** Starts a preparation when "adjusting" has been set for more than 200 ms before now and
        neither "loading" nor "rendering" is set; true when one was started. Message thread. */
    bool startPreparationIfDue (juce::uint32 nowMs);

    /** A preparation's outcome: schedules the swap (at once while the loop is idle). The outcome
        of a request made before the slot was emptied is dropped: the slot stays silent. */
    void jobFinished (PreparedSample::Ptr sample, int result) override;
    void samplePrepared (PreparedSample::Ptr sample, int result) { jobFinished (std::move (sample), result); }

    /** Marks a new preparation as due. */
    void setAdjusting();

    double computeStretchFactor();

    /** Follows another master tempo (the offline bounce). Before the source is given a sample:
        its preparation jobs read the tempo on their own thread. */
    void setMasterTempoParameter (kvoxControllableAPI::ParameterPtr tempo);
    kvoxControllableAPI::ParameterPtr getMasterTempoParameter() const { return masterTempo; }
    double getMasterTempo() const;

    /** The loop's resampler mode, which the stretch factor looks at (3 is Pitch-Speed). */
    void bindResamplingMode (kvoxControllableAPI::Parameter* mode);

    /** Where the swap waits while the loop plays: the loop's next snap position on its queue's
        timeline. Without one the swap happens at the next block. */
    void setSnapPositionProvider (std::function<double()> provider) { snapPositionProvider = std::move (provider); }
    double getNextSnapPosition();

    double getSourceBpm() { return sourceBpm.get(); }
    kvoxControllableAPI::ParameterPtr getSourceBpmParameter() const { return sourceBpm.def; }
    kvoxControllableAPI::ParameterPtr getRelativeBpmParameter() const { return relativeBpm.def; }
    kvoxControllableAPI::ParameterPtr getFileNameParameter() const { return fileName.def; }
    kvoxControllableAPI::ParameterPtr getLoadingParameter() const { return loading.def; }
    kvoxControllableAPI::ParameterPtr getReverseParameter() const { return reverse.def; }
    kvoxControllableAPI::ParameterPtr getGlobalReverseParameter() const { return globalReverse.def; }
    juce::String getFileName() { return fileName.get(); }

    /** The sample played now. Not the audio thread. */
    PreparedSample::Ptr getCurrentSample();

    ReplaceSampleEvent* getReplaceSampleEvent() const noexcept { return replaceEvent.get(); }
    VelorinLoopPreRenderChain* getPreRenderChain() const noexcept { return preRenderChain.get(); }
    VelorinLoopPreRenderJob* getPreRenderJob() const noexcept;
    VelorinSampleManager* getSampleManager() const noexcept { return sampleManager; }

    /** The swap: the incoming sample (whose reference the source takes over) replaces the current
        one, the read position keeping its place relative to the length. Any thread; on the audio
        thread it takes the buffer lock for the swap only and hands the old sample to the
        preparation thread. */
    void swapInSample (PreparedSample* incoming) noexcept;

    /** Lets go of a sample reference without freeing it here when a preparation thread exists. */
    void releaseOffRenderThread (PreparedSample* sample) noexcept;

    /** Milliseconds without a change of "adjusting" before a preparation starts. */
    static constexpr juce::uint32 quietPeriodMs = 200;
    static constexpr int timerIntervalMs = 150;

private:
    void fileNameChanged();
    PreparedSample* scheduleLocked (PreparedSample::Ptr sample, double due);
    void performIfIdle();
    void updateStretchFactor();
    bool isPitchSpeedMode();
    juce::AudioBuffer<float>* chooseBufferLocked() const noexcept;
    void registerParameters();
    std::array<kvoxControllableAPI::Parameter*, 7> messageThreadParameters() const;

    VelorinLoop* const loop;
    kvoxControllableHandle::BoolParamDefHandle reverse, globalReverse;
    kvoxControllableHandle::FloatParamDefHandle sourceBpm { "sourceBpm" };
    kvoxControllableHandle::FloatParamDefHandle relativeBpm { "relativeBpm" };
    kvoxControllableAPI::ParameterPtr masterTempo, outputTempo;
    kvoxControllableHandle::BoolParamDefHandle loading;
    kvoxControllableHandle::StringParamDefHandle fileName;
    kvoxControllableAPI::ParameterPtr stretchFactor, pitchFactor, pitchXyMode, pitchFine, formantXyMode, adjusting, rendering;
    kvoxControllableAPI::ParameterPtr resamplingMode, procMode;
    juce::ReferenceCountedArray<kvoxControllableAPI::Parameter> renderSliceSettings; // pre-render slices and grids
    kvoxControllableLib::BoolShortcutValue renderingValue, adjustingValue;
    kvoxControllableLib::FloatShortcutValue stretchValue;
    VelorinSampleManager* const sampleManager;
    std::unique_ptr<VelorinLoopPreRenderChain> preRenderChain;
    juce::ReferenceCountedObjectPtr<VelorinLoopPreRenderJob> preRenderJob;
    juce::ReferenceCountedObjectPtr<ReplaceSampleEvent> replaceEvent;
    PreparedSample* currentSample = nullptr; // one reference; guarded by the buffer lock
    juce::AudioBuffer<float>* givenBuffer = nullptr; // the last buffer given to setBuffer; buffer lock
    std::atomic<PreparedSample*> unretired { nullptr }; // an old sample the retire queue did not take
    std::atomic<juce::uint32> adjustStamp { 0 };

    // Deliveries (preparation thread) and the silence of an emptied slot (message or restoring
    // thread) schedule the swap under this lock, which the audio thread never takes. Emptying
    // counts up contentGeneration; a request remembers the count, and its result is dropped when
    // the count moved on meanwhile.
    juce::CriticalSection deliveryLock;
    juce::uint32 contentGeneration = 0, requestGeneration = 0; // deliveryLock
    std::function<double()> snapPositionProvider;

    JUCE_DECLARE_NON_COPYABLE (VelorinSampleAudioSource)
};

/**
    The swap of a loop's sample, armed by a delivery and performed at its time on the loop's queue
    (the loop's next snap position), at once when the loop neither plays nor is triggered, and at
    once when "playing" changes while it is armed. Priority 3.

    Threads: schedule runs on the delivering thread; perform on the audio thread (or whoever fires
    it); only one of them performs an armed swap. Lock- and allocation-free apart from the source's
    buffer lock around the pointer swap.
*/
class ReplaceSampleEvent : public kvoxControllableAudio::AbstractAudioEvent,
                           public kvoxControllableAPI::ParameterChangeListener
{
public:
    static constexpr int replacePriority = 3;

    ReplaceSampleEvent (VelorinSampleAudioSource* source, VelorinLoop* loop, SamplePreparationThread* thread);
    ~ReplaceSampleEvent() override;

    /** Binds the loop's range, snap times, "playing" and "trigger"; listens to "playing". */
    void setLoopParameters (kvoxControllableAPI::Parameter* beginLoopFraction, kvoxControllableAPI::Parameter* endLoopFraction,
                            kvoxControllableAPI::Parameter* loopSnapTimes, kvoxControllableAPI::Parameter* playing,
                            kvoxControllableAPI::Parameter* trigger);

    juce::String describeParameters() override;
    bool isActive() override { return armed.load (std::memory_order_acquire); }
    void perform() override;
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Arms the swap with the sample (null: silence), replacing a sample armed before, whose
        reference it returns (null when none) for the caller to let go of off the audio thread. */
    PreparedSample* schedule (PreparedSample::Ptr sample);

    bool isLoopPlayingOrTriggered() const noexcept;

    /** Lets go of a pending sample through the source and forgets the source, which is about to
        go while the event may live on in a queue: the event then does nothing. */
    void detachFromSource();

private:
    VelorinSampleAudioSource* source;
    VelorinLoop* const loop;
    SamplePreparationThread* const thread;
    kvoxControllableLib::BoolShortcutValue triggerValue, playingValue;
    kvoxControllableLib::FloatShortcutValue beginValue, endValue;
    kvoxControllableAPI::ParameterPtr snapTimes, playingParameter;
    std::atomic<PreparedSample*> newSample { nullptr }; // holds one reference
    std::atomic<bool> armed { false };

    JUCE_DECLARE_NON_COPYABLE (ReplaceSampleEvent)
};
