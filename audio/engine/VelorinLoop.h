#pragma once

#include "audio/sources/MemorizingAudioChain.h"
#include "audio/sources/MemoryAudioSource.h"

#include <atomic>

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

    /** Renders the chain while "playing" is on; silence otherwise. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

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

    JUCE_DECLARE_NON_COPYABLE (VelorinLoop)
};

using VelorinLoopPtr = juce::ReferenceCountedObjectPtr<VelorinLoop>;
