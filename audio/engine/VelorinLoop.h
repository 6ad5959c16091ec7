#pragma once

#include "audio/engine/LoopEndEvents.h"
#include "audio/engine/LoopParameterSupport.h"
#include "audio/engine/SliceSequencer.h"
#include "audio/engine/ValueCombiners.h"
#include "audio/engine/VelorinLoopTimeline.h"
#include "audio/sources/FilterStages.h"
#include "audio/sources/LevelStages.h"
#include "audio/sources/MemorizingAudioChain.h"
#include "audio/sources/MemoryAudioSource.h"
#include "audio/sources/SliceAwareResampler.h"

#include <atomic>
#include <memory>

class TimeStretchTypeListener;
class TriggerEnvelopeSource;
class VelorinEngine;
class VelorinSampleAudioSource;

/**
    One of the engine's loop slots: a memorizing chain (so the engine can replay its last output
    after a flush of the master stretch) that plays the loop's sample through the slice-aware
    resampler, the gain, the balance and the equaliser. Its events run on the loop's own timeline
    (fractions of the sample): the end of the played range, the end of the sample, the single-shot
    end and one event per slice of every sliced parameter. Gain, balance, the three filter values
    and the resampling ratio are combined from a base (".xyMode"), an optional fine value and the
    value of the slice playing now.

    Own parameters, in this order: "trigger", "playing", "freeMode", "soloed", "muted",
    "wideInspireMode", "gain.xyMode", "gain.fine", "balance.xyMode", "filterFrequency.xyMode",
    "filterQ.xyMode", "filterGain.xyMode", "resamplingRatio.fine", "resamplingRatio.xyMode",
    "resamplingSliceSum", "samplesPlayedInLoop", "colourCode", "ductaraProcMode" (the pre-render
    chain's, the same object), "outputBus", "timeStretchType", "timeEffectType"; the
    members', events' and sequencers' parameters are reached through the loop as well (the first
    registered member wins a name).

    Threads: built and destroyed on the message thread. getNextAudioBlock, needsRendering,
    getNextSnapPosition, isTriggerOn, isPlaying, isOneShotSample and getLoopIndex (once cached) run
    on the audio thread without waiting or allocation: "trigger", "playing" and
    "samplesPlayedInLoop" are read through their stored values, the range through shortcut
    values, the snap grid is computed from the mode. Parameters may be set from any thread through
    the parameter framework; snap modes and slice lists change off the audio thread under each
    sequencer's guard, which the audio thread only tries.
*/
class VelorinLoop : public kvoxControllableAudio::MemorizingAudioChain, public LoopEventHost
{
public:
    /** The loop of an engine (null: a free-standing loop, as the offline bounce makes) with a
        memory of memoryLength samples (the engine asks for 27648). */
    VelorinLoop (VelorinEngine* engine, int memoryLength);
    ~VelorinLoop() override;

    /** Renders the chain while "playing" is on (handing a pending release to the envelope first;
        silence for the whole block when an end event stopped the loop in it). Otherwise silence,
        and the loop comes to rest at its loop begin. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Counts rendered samples into "samplesPlayedInLoop" (stored directly). Audio thread. */
    void samplesRendered (int numSamples) override;

    /** A wrap of the played range never crossfades from the audio after the range's end: a
        range starting inside the sample crossfades its last samples into the lead-in of its
        begin (the end-of-loop event runs early), any other joins its end straight to its begin.
        Audio thread. */
    void performEvent (const kvoxControllableAudio::AudioEventPtr& event, juce::AudioSource* source) override;

    /** Moves the play position back by n samples (modulo the sample length) and the play count
        with it; nothing without a sample or for n ≤ 0. Audio thread. */
    void memoryDiscarded (int numSamples) override;

    /** The engine's other loops with pitch correction switched on; -1 without engine (no limit
        then). Message thread. */
    int countOtherCorrectingLoops() override;

    /** The preference "maxCorvelInstanceCount" (the base's default without preferences). */
    int getCorrectionInstanceLimit() override;

    /** Whether the mixer must render the loop: "trigger" or "playing" on, or the timeline away from
        the loop begin (an idle block brings it back). Audio thread. */
    bool needsRendering() const noexcept;

    bool isTriggerOn() const noexcept;
    bool isPlaying() const noexcept;

    /** The next point of the loop's snap grid at or after the timeline's time; the loop begin
        when that point lies at or after a set loop end; 1.0 reads as 0. Audio thread. */
    double getNextSnapPosition() const noexcept;

    /** The loop's index in its engine's loop list, found once and cached; -1 without engine or
        when the loop is not in the list. Cached by the engine's constructor, so the audio thread
        only reads it. */
    int getLoopIndex();

    /** The text of the sample source's "fileName", empty without one. Not the audio thread. */
    juce::String getSampleFileName();

    /** Whether the current sample file name names a single shot (isOneShotSampleFileName),
        kept up to date as "fileName" changes. Any thread, lock-free. */
    bool isOneShotSample() const noexcept { return oneShotSample.load (std::memory_order_relaxed); }

    /** Listens (synchronously) to the sample source's "fileName" so that isOneShotSample follows
        it; the constructor binds the root's, a new root is bound with this. Message thread. */
    void bindSampleFileNameParameter (kvoxControllableAPI::Parameter* fileName);

    /** A plain slice sequencer over the target on the loop's queue and snap factory. */
    SliceSequencer* createSliceSequencer (kvoxControllableAPI::Parameter* target);

    /** Shapes the base parameter (when it has no range yet) and the slice values (default d,
        range lo..hi), registers the base, appends the sequencer and gives it the combiner its
        target's name calls for; null (and no combiner) for a target without one. */
    SliceSequencer* setUpSliceSequencer (SliceSequencer* sequencer, double d, double lo, double hi,
                                         kvoxControllableHandle::FloatParamDefHandle& xyMode,
                                         kvoxControllableAPI::Parameter* fine);

    /** The slice sequencers in their order: gain, balance, filterFrequency, filterQ, filterGain,
        resamplingRatio. */
    const juce::ReferenceCountedArray<SliceSequencer>& getSliceSequencers() override { return sliceSequencers; }

    /** Samples rendered since the last start. Audio thread. */
    int getSamplesPlayed() const noexcept override;

    VelorinEngine* getEngine() const noexcept { return engine; }

    /** Follows another master tempo and leaves the engine (the offline bounce's copy of a loop):
        the sample source's stretch and the Pitch-Speed ratio then follow the given tempo.
        Message thread (or the bounce's thread), before the loop is given its sample: preparation
        jobs read the tempo on their own thread. */
    void setMasterTempoParameter (kvoxControllableAPI::Parameter* tempo);

    /** The sample source's "fileName" parameter, or null. */
    kvoxControllableAPI::Parameter* getSampleFileNameParameter() const noexcept { return sampleFileName.get(); }

    /** Frames of the loop's sample (the root's total length); any thread, lock-free. */
    juce::int64 getSampleLength() const;

    /** Asks for a start (true) or release (false) with a velocity; the next block of the master
        chain applies it. State and velocity travel as one atomic word. Any thread, lock-free. */
    void requestTrigger (bool state, float velocity) noexcept;

    /** Hands a request that differs from "trigger" to the engine's setLoopTrigger and marks it
        taken; a request stored meanwhile stays for the next block. Audio thread. */
    void applyPendingTrigger();

    /** The requested state and velocity. */
    bool getPendingTrigger() const noexcept;
    float getPendingVelocity() const noexcept;

    /** Called at each trigger-sync point of the master; a loop waiting for the grid starts. */
    void onMasterTriggerSync();

    /** The envelope's mirror of an accepted trigger state: the request word becomes (state, 1.0)
        unless a newer request arrived since the block began applying one. Audio thread. */
    void mirrorAcceptedTrigger (bool state) noexcept;

    /** Writes the velocity of a start into "gain.fine" (once bound). Audio thread. */
    void setVelocity (double velocity);

    /** Binds setVelocity to the loop's "gain.fine". Message thread, while building the loop. */
    void bindVelocityParameter (kvoxControllableAPI::Parameter* velocityTarget);

    /** Sets "samplesPlayedInLoop" to 0. Audio thread. */
    void resetSamplesPlayed() noexcept;

    /** Sets the release hand-over flag (atomic exchange); true while a release waits for the
        next rendered block. */
    void setPendingReset (bool flag) noexcept { pendingReset.exchange (flag ? 1 : 0); }
    int getPendingReset() const noexcept { return pendingReset.load(); }

    /** Stops at once: "playing" false (listeners informed), the request word false. */
    void stop();

    /** Moves the loop's play position to its loop begin. Audio thread. */
    void rewindToLoopBegin();

    /** The read position in beats at the master tempo (position × tempo ÷ 44100 ÷ 60), divided by
        the resampling ratio in the Pitch-Speed mode. */
    double getPlayPositionInBeats() const;

    TriggerEnvelopeSource* getEnvelopeSource() const noexcept { return envelope; }

    /** The loop's sample in memory (the chain's root). Without a prepared sample it plays a
        buffer given to its setBuffer. */
    kvoxControllableAudio::MemoryAudioSource* getMemorySource() const noexcept { return memorySource.get(); }

    /** The chain's root: the source of the loop's prepared sample. */
    VelorinSampleAudioSource* getSampleSource() const noexcept { return sampleSource; }

    VelorinLoopTimeline* getTimeline() const noexcept { return timeline.get(); }
    kvoxControllableAudio::SliceAwareResampler* getResampler() const noexcept { return resampler.get(); }
    kvoxControllableAudio::GainAudioSource* getGainSource() const noexcept { return gainSource.get(); }
    kvoxControllableAudio::InterpolatedBalanceSource* getBalanceSource() const noexcept { return balanceSource.get(); }
    kvoxControllableAudio::ParamEqSource* getEqualizer() const noexcept { return equaliser.get(); }
    EndOfLoopEvent* getEndOfLoopEvent() const noexcept { return endOfLoop.get(); }
    ResamplingSliceSequencer* getResamplingSliceSequencer() const noexcept { return resamplingSequencer; }
    ReverseSliceSequencer* getReverseSliceSequencer() const noexcept { return reverseSequencer; }
    TimeStretchTypeListener* getTimeStretchTypeListener() const noexcept { return timeStretchListener.get(); }

    kvoxControllableAPI::ParameterPtr getTriggerParameter() const { return trigger.def; }
    kvoxControllableAPI::ParameterPtr getPlayingParameter() const { return playing.def; }
    kvoxControllableAPI::ParameterPtr getSoloedParameter() const { return soloed.def; }
    kvoxControllableAPI::ParameterPtr getMutedParameter() const { return muted.def; }
    kvoxControllableAPI::ParameterPtr getOutputBusParameter() const { return outputBus.def; }
    kvoxControllableAPI::ParameterPtr getSamplesPlayedParameter() const { return samplesPlayedInLoop.def; }
    kvoxControllableAPI::ParameterPtr getBeginLoopFractionParameter() const { return loopBegin; }
    kvoxControllableAPI::ParameterPtr getEndLoopFractionParameter() const { return loopEnd; }
    kvoxControllableAPI::ParameterPtr getLoopSnapTimesParameter() const { return loopSnapTimes; }
    kvoxControllableAPI::ParameterPtr getDuctaraProcModeParameter() const { return ductaraProcMode; }
    kvoxControllableAPI::ParameterPtr getTimeStretchTypeParameter() const { return timeStretchType; }

    /** The stored value of "outputBus"; any thread, lock-free. */
    int getOutputBus() const noexcept;

protected:
    kvoxControllableHandle::BoolParamDefHandle trigger, playing, freeMode, soloed, muted, wideInspireMode;
    kvoxControllableHandle::FloatParamDefHandle gainXyMode { "gain.xyMode" }, gainFine { "gain.fine" };
    kvoxControllableHandle::FloatParamDefHandle balanceXyMode { "balance.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle filterFrequencyXyMode { "filterFrequency.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle filterQXyMode { "filterQ.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle filterGainXyMode { "filterGain.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle resamplingRatioFine { "resamplingRatio.fine" };
    kvoxControllableHandle::FloatParamDefHandle resamplingRatioXyMode { "resamplingRatio.xyMode" };
    kvoxControllableHandle::FloatParamDefHandle resamplingSliceSum { "resamplingSliceSum" };
    kvoxControllableHandle::IntParamDefHandle samplesPlayedInLoop { "samplesPlayedInLoop" };
    kvoxControllableHandle::StringParamDefHandle colourCode;
    kvoxControllableHandle::IntParamDefHandle outputBus { "outputBus" };

private:
    class FileNameListener;

    void setUpOutputBus (bool standalone);
    void buildStages();
    void buildEvents();
    void setUpSlicedParameters();
    void setUpTimeEffectType();
    void setUpReverseSequencer();
    void setUpTimeStretchType();
    SnapParameterFactory& getSnapFactory();

    VelorinEngine* engine;
    SnapParameterFactoryPtr ownSnapFactory; // a free-standing loop's own grid maker
    kvoxControllableAudio::MemoryAudioSourcePtr memorySource;
    VelorinSampleAudioSource* sampleSource = nullptr; // the root, held by memorySource
    kvoxControllableAPI::ParameterPtr totalLength, nextReadPosition;
    kvoxControllableLib::IntShortcutValue lengthValue, positionValue;

    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::SliceAwareResampler> resampler;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::GainAudioSource> gainSource;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::InterpolatedBalanceSource> balanceSource;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::ParamEqSource> equaliser;
    VelorinLoopTimelinePtr timeline;
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop;
    juce::ReferenceCountedObjectPtr<EndOfSampleEvent> endOfSample;
    juce::ReferenceCountedObjectPtr<SingleShotEndEvent> singleShot;
    kvoxControllableAPI::ParameterPtr loopSnapTimes, loopSnapMode, loopBegin, loopEnd;
    kvoxControllableLib::FloatShortcutValue beginValue, endValue;
    kvoxControllableLib::IntShortcutValue snapModeValue;

    juce::ReferenceCountedArray<SliceSequencer> sliceSequencers;
    ResamplingSliceSequencer* resamplingSequencer = nullptr; // also held by the array
    ReverseSliceSequencer* reverseSequencer = nullptr;       // also held by the array
    ResamplingValueCombiner* resamplingCombiner = nullptr;   // held by its sequencer
    kvoxControllableAPI::ParameterPtr resamplingSliceValues;
    std::unique_ptr<kvoxControllableLib::ForwardingChangeListener> sliceSumListener;
    juce::ReferenceCountedObjectPtr<kvoxControllableLib::DelegatingParameter> timeEffectType;
    kvoxControllableAPI::ParameterPtr ductaraProcMode, timeStretchType, resamplingMode;
    std::unique_ptr<TimeStretchTypeListener> timeStretchListener;
    kvoxControllableLib::IntShortcutValue resamplingModeValue;
    kvoxControllableLib::FloatShortcutValue resamplingRatioValue;

    kvoxControllableAPI::ParameterPtr sampleFileName;
    std::unique_ptr<FileNameListener> fileNameListener;
    std::atomic<bool> oneShotSample { false };
    std::atomic<int> cachedLoopIndex { -1 };
    std::atomic<juce::uint64> pendingRequest;
    juce::uint64 requestBeingApplied = 0; // audio thread: the word applyPendingTrigger hands on
    bool applyingRequest = false;
    std::atomic<int> pendingReset { 0 };
    TriggerEnvelopeSource* envelope = nullptr; // the chain holds it
    kvoxControllableLib::FloatShortcutValue velocityValue;
    kvoxControllableLib::FloatShortcutValue masterTempo;

    JUCE_DECLARE_NON_COPYABLE (VelorinLoop)
};

using VelorinLoopPtr = juce::ReferenceCountedObjectPtr<VelorinLoop>;
