#pragma once

#include "audio/engine/TriggerSyncMasterSource.h"
#include "audio/engine/VelorinMasterTimeline.h"
#include "audio/sources/DuctaraAudioSource.h"
#include "audio/sources/LevelStages.h"
#include "params/DefaultValueConverter.h"

class VelorinEngine;
class VelorinLoopMixer;
class VelorinSettings;

/** Shows a tempo with at most one decimal: 120.0 and 120.04 read "120", 97.5 reads "97.5"; a
    tempo below the range (0 before any loop has one) reads empty. */
class OutputBpmConverter : public kvoxControllableLib::DefaultValueConverter
{
public:
    int doubleToString (const double& in, juce::String& out) override;
};

/**
    The last audio stage of the engine: the loop mixer's sum passes the real-time master stretch,
    a block-size limiter (128), the master gain with clip detection and the trigger-sync stage.
    It owns the player's tempos: "masterBpm" (the tempo loops are prepared at) and "outputBpm"
    (the tempo heard). With real-time stretching enabled a difference between them is played by
    the master stretch; otherwise, or when "renderTrigger" is set, a tempo change releases the
    loops and makes the master tempo the output tempo.

    Before a loop starts or stops, the engine flushes the stretch's read-ahead into a 64-sample
    buffer (flushTimeStretchReadAhead) that the following output fades into. The stretch queues
    its input (DuctaraAudioSource::setInputQueueing), so the loops render a little every block;
    the read-ahead counts what is queued, and the loops are moved back by all of it.

    Threads and real time: getNextAudioBlock and flushTimeStretchReadAhead run on the audio thread,
    allocate nothing and wait on nothing (the stretch stage and the event queue hold their own
    short locks while rendering). A flush renders the chain and the sync catch-up only: no trigger
    requests are applied and no crossfade is mixed into the buffer being flushed, and a flush asked
    for during a flush returns 0. The tempo listeners run on the thread that sets a tempo; the
    trigger-play-mode and preference listeners on the message thread. Loops are released from
    other threads only through their trigger requests.
*/
class VelorinMasterChain : public kvoxControllableAudio::AudioSourceChain,
                           public kvoxControllableAPI::ParameterChangeListener
{
public:
    VelorinMasterChain (VelorinEngine& engine, VelorinLoopMixer* mixer);
    ~VelorinMasterChain() override;

    /** Prepares every stage, then does what the first block would begin with: applies the loops'
        trigger requests and pulls the master stretch's first input (after its reset, a whole
        window of every playing loop) into its queue, so that this work is done here, before the
        device's first block, instead of in it. What is heard is the same. The thread that
        prepares the chain, while no block renders. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Applies the loops' trigger requests, renders the block, catches the sync event up and mixes
        a pending crossfade in. Audio thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Renders the stretch's read-ahead into the crossfade buffer, arms the crossfade and resets
        the stretch; returns the read-ahead in samples (0 or less: nothing done). Audio thread. */
    int flushTimeStretchReadAhead();

    /** Tempo, render and trigger-play-mode logic. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The stretch's read-ahead, rounded to the nearest sample (ties to even). */
    int getReadAhead() const noexcept;

    /** Input frames one 128-frame block of the master stretch consumes. Not the audio thread the
        first time. */
    int getTimeStretchLatency();

    /** Writes 0 into both tempos without running this chain's listener. Message thread. */
    void resetTempo();

    kvoxControllableAPI::Parameter* getMasterBpmParameter() const noexcept { return masterBpm.def; }
    kvoxControllableAPI::Parameter* getOutputBpmParameter() const noexcept { return outputBpm.def; }
    kvoxControllableAPI::Parameter* getTriggerPlayModeParameter() const noexcept { return triggerPlayMode.def; }
    kvoxControllableAPI::Parameter* getRenderTriggerParameter() const noexcept { return renderTrigger.def; }
    TriggerSyncMasterSource* getTriggerSyncSource() const noexcept { return triggerSync.get(); }
    kvoxControllableAPI::Parameter* getTriggerSyncSnapModeParameter() const noexcept { return triggerSync->getSnapModeParameter(); }
    kvoxControllableAPI::Parameter* getTriggerSyncSnapTimesParameter() const noexcept { return triggerSync->getSnapTimesParameter(); }
    VelorinMasterTimeline* getTimeline() const noexcept { return timeline.get(); }
    kvoxControllableAudio::DuctaraAudioSource* getStretchSource() const noexcept { return stretch.get(); }
    kvoxControllableAudio::GainAudioSource* getGainSource() const noexcept { return gain.get(); }

    /** The flushed output, faded out (read between blocks). */
    const juce::AudioBuffer<float>& getCrossfadeBuffer() const noexcept { return crossfadeBuffer; }

    /** Samples of the crossfade still to be mixed into the output. */
    int getCrossfadeRemaining() const noexcept { return crossfadeRemaining; }

    /** Length of the crossfade after a flush, in samples. */
    static constexpr int crossfadeLength = 64;

    /** Longest block behind the stretch. */
    static constexpr int maxBlockBehindStretch = 128;

private:
    void mixCrossfade (const juce::AudioSourceChannelInfo& info) noexcept;
    void releaseAllLoops();
    bool isRealtimeStretchingEnabled() const noexcept;

    VelorinEngine& engine;
    VelorinMasterTimelinePtr timeline;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::DuctaraAudioSource> stretch;
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::GainAudioSource> gain;
    TriggerSyncMasterSourcePtr triggerSync;
    kvoxControllableLib::FloatShortcutValue stretchFactor, readAhead;

    kvoxControllableHandle::BoolParamDefHandle triggerPlayMode, triggerPlayModeAvailable, renderTrigger;
    kvoxControllableHandle::FloatParamDefHandle masterBpm { "masterBpm" };
    kvoxControllableHandle::FloatParamDefHandle outputBpm { "outputBpm" };

    VelorinSettings* settings = nullptr;
    kvoxControllableAPI::ParameterPtr realtimeStretching;

    int crossfadeRemaining = 0;
    bool flushing = false;
    juce::AudioBuffer<float> crossfadeBuffer { 2, crossfadeLength };

    JUCE_DECLARE_NON_COPYABLE (VelorinMasterChain)
};
