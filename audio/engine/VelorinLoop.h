#pragma once

#include "audio/sources/MemorizingAudioChain.h"
#include "audio/sources/MemoryAudioSource.h"

#include <atomic>

class TriggerEnvelopeSource;
class VelorinEngine;

/**
    One of the engine's loop slots: a memorizing chain (so the engine can replay its last output
    after a flush of the master stretch) that plays the loop's sample, with the loop's own
    parameters "trigger", "playing", "soloed", "muted", "samplesPlayedInLoop" and "outputBus".

    Threads: built and destroyed on the message thread. getNextAudioBlock, needsRendering,
    isTriggerOn, isPlaying, isOneShotSample and getLoopIndex (once cached) run on the audio thread
    without locks or allocation: "trigger", "playing" and "samplesPlayedInLoop" are read through
    their stored values. Parameters may be set from any thread through the parameter framework.
*/
class VelorinLoop : public kvoxControllableAudio::MemorizingAudioChain
{
public:
    /** The loop of an engine (null: a free-standing loop, as the offline bounce makes) with a
        memory of memoryLength samples (the engine asks for 27648). */
    VelorinLoop (VelorinEngine* engine, int memoryLength);
    ~VelorinLoop() override;

    /** Renders the chain while "playing" is on (handing a pending release to the envelope first);
        silence otherwise, and an idle loop is moved back to its loop begin. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Counts the rendered samples into "samplesPlayedInLoop". Audio thread. */
    void samplesRendered (int numSamples) override;

    /** Moves the play position back by n samples (modulo the sample length) and the play count
        with it; nothing without a sample or for n ≤ 0. Audio thread. */
    void memoryDiscarded (int numSamples) override;

    /** Whether the mixer must render the loop: "trigger" or "playing" on. Audio thread. */
    bool needsRendering() const noexcept;

    bool isTriggerOn() const noexcept;
    bool isPlaying() const noexcept;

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

    VelorinEngine* getEngine() const noexcept { return engine; }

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
    void bindVelocityParameter (kvoxControllableAPI::Parameter* gainFine);

    /** "samplesPlayedInLoop": samples rendered since the last start. Audio thread. */
    int getSamplesPlayed() const noexcept;
    void resetSamplesPlayed() noexcept;

    /** Sets the release hand-over flag (atomic exchange); true while a release waits for the
        next rendered block. */
    void setPendingReset (bool flag) noexcept { pendingReset.exchange (flag ? 1 : 0); }
    int getPendingReset() const noexcept { return pendingReset.load(); }

    /** Stops at once: "playing" false (listeners informed), the request word false. */
    void stop();

    /** Moves the loop's play position to its loop begin. Audio thread. */
    void rewindToLoopBegin();

    /** The read position in beats at the master tempo (position × tempo ÷ 44100 ÷ 60). */
    double getPlayPositionInBeats() const;

    TriggerEnvelopeSource* getEnvelopeSource() const noexcept { return envelope; }

    /** The loop's sample in memory (the chain's root). */
    kvoxControllableAudio::MemoryAudioSource* getMemorySource() const noexcept { return memorySource.get(); }

    kvoxControllableAPI::ParameterPtr getTriggerParameter() const { return trigger.def; }
    kvoxControllableAPI::ParameterPtr getPlayingParameter() const { return playing.def; }
    kvoxControllableAPI::ParameterPtr getSoloedParameter() const { return soloed.def; }
    kvoxControllableAPI::ParameterPtr getMutedParameter() const { return muted.def; }
    kvoxControllableAPI::ParameterPtr getOutputBusParameter() const { return outputBus.def; }
    kvoxControllableAPI::ParameterPtr getSamplesPlayedParameter() const { return samplesPlayedInLoop.def; }

    /** The stored value of "outputBus"; any thread, lock-free. */
    int getOutputBus() const noexcept;

protected:
    kvoxControllableHandle::BoolParamDefHandle trigger, playing, soloed, muted;
    kvoxControllableHandle::IntParamDefHandle samplesPlayedInLoop { "samplesPlayedInLoop" };
    kvoxControllableHandle::IntParamDefHandle outputBus { "outputBus" };

private:
    class FileNameListener;

    void setUpOutputBus (bool standalone);

    VelorinEngine* engine;
    kvoxControllableAudio::MemoryAudioSourcePtr memorySource;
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
