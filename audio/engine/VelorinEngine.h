#pragma once

#include "audio/engine/SnapParameterFactory.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/sources/AudioSourceProviders.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <memory>
#include <vector>

class BounceCopyRelease;
class TriggerSyncMasterSource;
class VelorinEngineDispatcher;
class VelorinLibraryDatabase;
class VelorinLoopMixer;
class VelorinMasterChain;
class VelorinPrelistenChain;
class VelorinSampleManager;
class VelorinSettings;

namespace kvoxControllableAudio
{
class SampleRateConverter;
}

/**
    The audio core of one player instance: the 72 loop slots and what plays them (the loop mixer,
    the master chain with its tempo logic and real-time stretch), the engine's parameter tree
    (its dispatcher, the engine's only controllable) and the one snap-parameter factory. Its
    audio source converts the master chain's 44100 Hz to the device rate. The standalone program
    and the plug-ins differ only in the standalone-build flag fixed at construction (one stereo
    output, or 16 stereo buses on 32 channels).

    Threads: constructed and destroyed on the message thread (engines of one process are not
    constructed concurrently: the first fills the process-wide key-name table). The loop list and
    the owned objects never change after construction, so the accessors take no lock.
    setLoopTrigger and resynchroniseLoops belong to the rendering thread; other threads ask for a
    trigger through VelorinLoop::requestTrigger.
*/
class VelorinEngine : public kvoxControllableAudio::AudioSourceProvider
{
public:
    /** Number of loop slots of every engine. */
    static constexpr int numLoops = 72;

    /** The MIDI note that plays loop 0; loop n answers note firstLoopNote + n (36 to 107). */
    static constexpr int firstLoopNote = 36;

    /** Memory of each loop in samples: what the engine may replay after a master-stretch flush. */
    static constexpr int loopMemorySamples = 27648;

    /** The engine's internal sample rate. */
    static constexpr double internalSampleRate = 44100.0;

    /** The database is not owned (null in tests). */
    VelorinEngine (VelorinLibraryDatabase* database, bool standaloneBuild);
    ~VelorinEngine() override;

    /** The output converter: the master chain at the device rate. */
    juce::AudioSource* getAudioSource() override;
    bool hasControllable() override { return true; }

    /** The dispatcher. */
    kvoxControllableAPI::Controllable* getControllable() override;

    //==============================================================================
    const juce::ReferenceCountedArray<VelorinLoop>& getLoops() const noexcept { return loops; }

    /** "C1" for slot 0 up to "B6" for slot 71; empty for any other index. */
    static juce::String getLoopKeyName (int index);

    /** Whether the loop at the index has a sample (its "totalLength" is above 0). */
    bool loopHasContent (int index) const;

    /** Number of loops whose sample file name is not empty. Message thread. */
    int getNumLoopsWithSample() const;

    /** The loop at "editLoopIndex" (no reference taken). */
    VelorinLoop* getEditLoop() const;
    kvoxControllableAPI::Parameter* getEditLoopIndexParameter() const;

    /** A handle on the loop's sample "fileName"; empty for an index outside the loop list. */
    kvoxControllableHandle::StringParameterHandle getLoopFileNameParameter (int index) const;

    /** Loop 0's saved state right after construction. */
    const juce::XmlElement& getDefaultLoopState() const noexcept { return *defaultLoopState; }

    //==============================================================================
    /** Starts (true) or releases (false) a loop: does nothing for an index outside the loops or a
        state the loop already has; otherwise resynchronises the loops with the master stretch,
        restarts the loop's pitch correction (a start) or marks it released (a release), then
        writes "trigger". Audio thread. */
    void setLoopTrigger (int index, bool state, float velocity);

    /** Flushes the master stretch's read-ahead, moves every other loop's memory back by it and
        empties the given loop's memory (null: none); returns the read-ahead. Audio thread. */
    int resynchroniseLoops (VelorinLoop* loop);

    /** Hands each loop's trigger request to setLoopTrigger. Audio thread, at block start. */
    void applyPendingTriggers();

    //==============================================================================
    VelorinMasterChain* getMasterChain() const noexcept { return masterChain.get(); }
    VelorinLoopMixer* getLoopMixer() const noexcept { return loopMixer.get(); }
    VelorinEngineDispatcher* getDispatcher() const noexcept { return dispatcher.get(); }

    /** The audition chain, with a new reference. */
    juce::ReferenceCountedObjectPtr<VelorinPrelistenChain> getPrelistenChain() const;

    /** The audition chain without taking a reference (the mixer renders it). */
    VelorinPrelistenChain* getPrelistenChainPointer() const noexcept { return prelistenChain.get(); }

    /** The audition chain's parameters (what "prelisten." paths reach). */
    kvoxControllableAPI::Controllable* getPrelistenControllable() const;

    /** The preferences the engine retains for its lifetime (null when none could be had). */
    VelorinSettings* getSettings() const noexcept { return settings; }

    kvoxControllableHandle::StringParamDefHandle& getTargetKeyParameter() noexcept { return *targetKey; }

    bool isStandaloneBuild() const noexcept { return standalone; }

    /** The engine's sample pool, preparation thread and render disk cache. */
    VelorinSampleManager* getSampleManager() const noexcept { return sampleManager.get(); }

    /** 1 in the standalone build, 16 in the plug-ins. */
    int getNumOutputBuses() const noexcept { return standalone ? 1 : 16; }

    /** Loops go to their own output buses: only in the plug-ins, while master real-time stretching
        is off (the stretch works on one stereo pair). Any thread, lock-free. */
    bool isMultiOutputEnabled() const noexcept;

    /** The one maker of snap-mode and snap-times pairs that every loop and sequencer uses. */
    SnapParameterFactory& getSnapParameterFactory() const noexcept { return *snapParameterFactory; }

    /** The path of the last bounced file, emptied by this call. Any thread. */
    juce::String takePendingDragFile();

    /** The longest a bounce waits for its copy of the loop to be prepared. */
    static constexpr int bounceTimeoutMs = 60000;

    /** Bounces the loop as it sounds at the output tempo, once through its loop range, into a
        new WAV file in the export folder at the device rate (see LoopBounce.h for name, length and
        depth); also stored as the pending drag file. Works on a copy of the loop detached from the
        engine, so the engine's loops are only read. Waits, at most timeoutMs in all, for the copy
        to be prepared (running the message loop on the message thread). Returns "" and sets no
        drag file when the loop has no sample, the copy is not ready in time or the file cannot be
        written (no partial file is left). Message thread or a worker thread, never the audio
        thread. */
    juce::String renderLoopToFile (VelorinLoop& source, int timeoutMs = bounceTimeoutMs);

    /** The same into the given folder. */
    juce::String renderLoopToFile (VelorinLoop& source, const juce::File& folder, int timeoutMs = bounceTimeoutMs);

    /** Forgets the database (before it goes away); the audition chain forgets it too. Message
        thread. */
    void detachDatabase();
    VelorinLibraryDatabase* getDatabase() const noexcept { return database; }

    //==============================================================================
    kvoxControllableAPI::Parameter* getMasterBpmParameter() const;
    kvoxControllableAPI::Parameter* getOutputBpmParameter() const;
    void resetTempo();
    TriggerSyncMasterSource* getTriggerSyncSource() const;
    kvoxControllableAPI::Parameter* getTriggerSyncSnapModeParameter() const;
    kvoxControllableAPI::Parameter* getTriggerSyncSnapTimesParameter() const;
    int getMasterReadAhead() const;
    int getMasterStretchLatency() const;

    /** The master timeline's time, in bars. */
    double getMasterTime() const;

    /** The time of the trigger-sync event, in bars. */
    double getNextTriggerSyncTime() const;

private:
    VelorinLibraryDatabase* database;
    const bool standalone;
    VelorinSettings* settings = nullptr;             // retained while the engine lives
    const bool* realtimeStretchingStored = nullptr; // the preference's stored value
    const SnapParameterFactoryPtr snapParameterFactory { new SnapParameterFactory() }; // outlives the loops
    juce::ReferenceCountedObjectPtr<VelorinPrelistenChain> prelistenChain; // released last
    std::unique_ptr<VelorinSampleManager> sampleManager;

    juce::ReferenceCountedArray<VelorinLoop> loops;
    std::vector<std::unique_ptr<kvoxControllableLib::BoolShortcutValue>> triggerValues;
    std::unique_ptr<kvoxControllableHandle::StringParamDefHandle> targetKey;
    juce::ReferenceCountedObjectPtr<VelorinLoopMixer> loopMixer;
    juce::ReferenceCountedObjectPtr<VelorinEngineDispatcher> dispatcher;
    juce::ReferenceCountedObjectPtr<VelorinMasterChain> masterChain;
    std::unique_ptr<juce::XmlElement> defaultLoopState;
    std::unique_ptr<kvoxControllableAudio::SampleRateConverter> outputConverter;
    juce::CriticalSection dragFileLock; // bounces may run on worker threads; guards the two below
    juce::String pendingDragFile;
    // Copies of failed bounces whose preparation may still be running: a job delivers to its
    // loop, so they go only once the preparation thread has stopped, with the engine's own loops.
    juce::ReferenceCountedArray<VelorinLoop> abandonedBounceCopies;

    /** Lets go of a finished bounce's copy: at once on the message thread, else through
        finishedBounceCopies. */
    void releaseBounceCopy (VelorinLoopPtr copy);

    /** Copies of finished bounces that ran on other threads (see LoopBounce.h). */
    std::unique_ptr<BounceCopyRelease> finishedBounceCopies;

    JUCE_DECLARE_NON_COPYABLE (VelorinEngine)
};

using VelorinEnginePtr = juce::ReferenceCountedObjectPtr<VelorinEngine>;
