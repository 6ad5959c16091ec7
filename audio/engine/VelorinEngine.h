#pragma once

#include "audio/engine/SnapParameterFactory.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/sources/AudioSourceProviders.h"

#include <memory>

class VelorinLibraryDatabase;
class VelorinSampleManager;
class VelorinSettings;

/**
    The audio core of one player instance: the 72 loop slots and what plays them. The standalone
    program and the plug-ins use the same engine and differ only in the standalone-build flag
    fixed at construction (one stereo output, or 16 stereo buses).

    Threads: constructed and destroyed on the message thread (engines of one process are not
    constructed concurrently: the first fills the process-wide key-name table). The loop list and
    the owned objects never change after construction, so the accessors take no lock.
*/
class VelorinEngine : public kvoxControllableAudio::AudioSourceProvider
{
public:
    /** Number of loop slots of every engine. */
    static constexpr int numLoops = 72;

    /** Memory of each loop in samples: what the engine may replay after a master-stretch flush. */
    static constexpr int loopMemorySamples = 27648;

    /** The database is not owned (null in tests). */
    VelorinEngine (VelorinLibraryDatabase* database, bool standaloneBuild);
    ~VelorinEngine() override;

    juce::AudioSource* getAudioSource() override { return nullptr; }
    bool hasControllable() override { return false; }

    const juce::ReferenceCountedArray<VelorinLoop>& getLoops() const noexcept { return loops; }

    /** "C1" for slot 0 up to "B6" for slot 71; empty for any other index. */
    static juce::String getLoopKeyName (int index);

    /** Whether the loop at the index has a sample (its "totalLength" is above 0). */
    bool loopHasContent (int index) const;

    /** Number of loops whose sample file name is not empty. Message thread. */
    int getNumLoopsWithSample() const;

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

private:
    VelorinLibraryDatabase* database;
    const bool standalone;
    VelorinSettings* settings = nullptr;             // retained while the engine lives
    const bool* realtimeStretchingStored = nullptr; // the preference's stored value
    const SnapParameterFactoryPtr snapParameterFactory { new SnapParameterFactory() }; // outlives the loops
    std::unique_ptr<VelorinSampleManager> sampleManager;
    juce::ReferenceCountedArray<VelorinLoop> loops;

    JUCE_DECLARE_NON_COPYABLE (VelorinEngine)
};

using VelorinEnginePtr = juce::ReferenceCountedObjectPtr<VelorinEngine>;
