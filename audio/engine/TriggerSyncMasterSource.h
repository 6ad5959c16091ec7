#pragma once

#include "audio/sources/AudioEvents.h"
#include "audio/sources/AudioSourceChain.h"

#include <array>

class VelorinEngine;
class VelorinLoop;
class VelorinMasterTimeline;
class TriggerSyncMasterSource;

/**
    Fires on the master timeline at each point of the trigger-sync grid while the trigger play mode
    is on and the master tempo is set, and lets every loop waiting for the grid start there.
    Performed on the audio thread; its reaction to a new grid runs on the message thread.
*/
class TriggerSyncMasterEvent : public kvoxControllableAudio::AbstractAudioEvent,
                               public kvoxControllableAPI::ParameterChangeListener
{
public:
    TriggerSyncMasterEvent (TriggerSyncMasterSource& source, kvoxControllableAPI::Parameter* triggerPlayMode,
                            kvoxControllableAPI::Parameter* masterBpm, kvoxControllableAPI::Parameter* snapTimes,
                            VelorinEngine* engine);
    ~TriggerSyncMasterEvent() override;

    juce::String describeParameters() override { return "TriggerSyncEvent of master chain"; }

    /** Master tempo above 0 and trigger play mode on. Any thread, lock-free. */
    bool isActive() override;

    /** Moves to the next grid point, counts itself and tells every loop. Audio thread. */
    void perform() override;

    /** A new grid: moves to its next point at once while active. Message thread. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    int getFireCount() const noexcept { return fireCount.load (std::memory_order_relaxed); }

private:
    TriggerSyncMasterSource& source;
    VelorinEngine* const engine;
    kvoxControllableLib::BoolShortcutValue triggerPlayMode;
    kvoxControllableLib::FloatShortcutValue masterTempo;
    kvoxControllableAPI::ParameterPtr snapTimes;
    std::atomic<int> fireCount { 0 };

    JUCE_DECLARE_NON_COPYABLE (TriggerSyncMasterEvent)
};

/**
    The last stage of the master chain: it passes its input through, keeps the list of running
    loops, decides whether a newly triggered loop starts at once or waits for the next grid point,
    computes that point and owns the event that fires there. Its snap parameters
    "triggerSyncSnapTimes" and "triggerSyncSnapMode" (mode 4 at first) come from the engine's snap
    parameter factory.

    Threads: onLoopTrigger, getNextSyncTime, catchUpSyncEvent and rendering run on the audio thread
    without locks (the event queue's short lock aside) or allocation: the running list is reserved
    for all loops at construction, and the grid point is computed from the mode (j / n) instead of
    walking the times list, which the message thread may be rebuilding.
*/
class TriggerSyncMasterSource : public kvoxControllableAudio::ChainableAudioSourceProvider,
                                public juce::AudioSource,
                                public kvoxControllableLib::BasicControllable
{
public:
    TriggerSyncMasterSource (kvoxControllableAPI::Parameter* triggerPlayMode, VelorinEngine* engine,
                             kvoxControllableAPI::Parameter* masterBpm);
    ~TriggerSyncMasterSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }

    /** Joining a chain adds the sync event to the chain's queue. */
    void inputChanged (kvoxControllableAudio::AudioSourceChain* chain,
                       kvoxControllableAudio::AudioSourceProvider* previousInput,
                       kvoxControllableAudio::AudioSourceProvider* newInput) override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Renders the input unchanged. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Whether the loop may start now (always true for a release). A started loop that is not a
        single shot joins the running list; the only running loop restarts the grid at 0; with two
        or more running, a start waits for the grid while the trigger play mode is on. */
    bool onLoopTrigger (VelorinLoop* loop, bool triggered);

    /** The next grid point, in bars, more than 1 / (n + 1) bar ahead of now (n the snap mode);
        the next bar line when none is. */
    double getNextSyncTime();

    /** Moves the event to the next grid point when it lies in the past unperformed. */
    void catchUpSyncEvent (VelorinMasterTimeline& timeline);

    kvoxControllableAPI::Parameter* getSnapTimesParameter() const noexcept { return snapTimes.get(); }
    kvoxControllableAPI::Parameter* getSnapModeParameter() const noexcept { return snapMode.get(); }
    TriggerSyncMasterEvent* getSyncEvent() const noexcept { return syncEvent.get(); }
    double getSyncEventTime() const noexcept { return syncEvent->getTime(); }
    int getSyncEventCount() const noexcept { return syncEvent->getFireCount(); }

    /** The first loop of the running list, or null. Audio thread. */
    VelorinLoop* getFirstRunningLoop() const noexcept;
    int getNumRunningLoops() const noexcept { return numRunning; }

private:
    VelorinMasterTimeline* getTimeline() const noexcept;

    kvoxControllableLib::BoolShortcutValue triggerPlayMode;
    kvoxControllableLib::IntShortcutValue snapModeValue;
    kvoxControllableAPI::ParameterDefPtr snapTimes, snapMode;
    juce::ReferenceCountedObjectPtr<TriggerSyncMasterEvent> syncEvent;
    std::array<VelorinLoop*, 128> running {};
    int numRunning = 0;

    JUCE_DECLARE_NON_COPYABLE (TriggerSyncMasterSource)
};

using TriggerSyncMasterSourcePtr = juce::ReferenceCountedObjectPtr<TriggerSyncMasterSource>;
