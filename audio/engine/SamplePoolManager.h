#pragma once

#include <mutex>

#include "audio/engine/PreparedSample.h"
#include "audio/engine/SamplePreparationThread.h"

#include "params/ControllableAPI.h"

#include <memory>

class HousekeepingThread;
class SampleRenderJob;
class VelorinLibraryDatabase;
class VelorinSettings;

/**
    The registry of every live PreparedSample under its key (the pool), the owner of the
    preparation and housekeeping threads, and the reader and writer of the render disk cache.

    The pool holds no references: a sample enters it when it is built with a key and leaves it from
    its own destructor. A sample whose last reference is being dropped counts as absent.

    The cache folder is the preference "renderCacheDirectoryName"; an empty or relative value means
    the default folder. A change of the preference moves the cache (message thread) and removes the
    previous folder when nothing is left in it.

    Threads: getSample, isSampleAvailable, addSample, removeSample and saveAllSamplesToDiskCache take
    the pool lock; getSample reads a cache file without it (nobody waits for a disk behind the
    pool) and saveSampleToDiskCache writes without it. Nothing here is for the audio thread. Every
    sample must be gone before the manager is
    destroyed; stopThreads lets an owner stop both threads first and release its samples after.
*/
class SamplePoolManager : public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Reads the cache folder from the preferences and starts both threads. */
    SamplePoolManager();
    ~SamplePoolManager() override;

    /** The pooled sample with the key, else one read from its cache file (re-stamped), else null.
        foundInPool / loadedFromDisk (optional) tell where it came from. */
    PreparedSample::Ptr getSample (const juce::String& key, bool* foundInPool = nullptr, bool* loadedFromDisk = nullptr);

    /** True when a live sample has the key or its cache file exists. */
    bool isSampleAvailable (const juce::String& key);

    /** Registers a sample under the key (called by PreparedSample's constructor). */
    void addSample (const juce::String& key, PreparedSample* sample);

    /** Takes out the entry of exactly this sample (called by PreparedSample's destructor). */
    void removeSample (PreparedSample* sample);

    /** queued: posts a SaveSampleToCacheJob. Directly: creates the cache folder; for a rendered key
        or a sample kept on disk (PreparedSample::keepOnDisk) re-stamps an existing file or writes
        a new one (through a temporary file). */
    void saveSampleToDiskCache (PreparedSample::Ptr sample, bool queued);

    /** saveSampleToDiskCache (sample, true) for every pooled sample, in pool order. */
    void saveAllSamplesToDiskCache();

    /** The cache file of the key in the current cache folder. */
    juce::File getCacheFile (const juce::String& key);
    juce::File getCacheFolder();

    SamplePreparationThread* getPreparationThread() const noexcept { return preparationThread.get(); }
    HousekeepingThread* getHousekeepingThread() const noexcept { return housekeepingThread.get(); }

    /** Deletes the files directly in the cache folder that carry a rendered key without extension
        (an earlier naming of the cache files). */
    void deleteLegacyCacheFiles();

    /** deleteCacheFolder for a previous cache folder, under the pool lock. */
    void clearCacheFolder (const juce::File& folder);

    /** Follows "renderCacheDirectoryName". Message thread. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Stops the preparation thread (after its running job) and the housekeeping thread; queued
        jobs stay queued. Safe to call more than once. */
    void stopThreads();

    /** Live samples in the pool. */
    int getNumPooledSamples();

    /** The folder a value of "renderCacheDirectoryName" stands for. */
    static juce::File cacheFolderFor (const juce::String& preferenceValue);

private:
    /** The pooled sample of the key, or null; cacheFile (when given) gets the key's cache file in
        the current cache folder. Under the pool lock. */
    PreparedSample::Ptr findPooledSample (const juce::String& key, juce::File* cacheFile);

    VelorinSettings* const settings;
    juce::CriticalSection poolLock;
    juce::StringArray keys;
    juce::Array<PreparedSample*> samples;
    juce::File cacheFolder;
    SamplePreparationThread::Ptr preparationThread;
    std::unique_ptr<HousekeepingThread> housekeepingThread;

    JUCE_DECLARE_NON_COPYABLE (SamplePoolManager)
};

/**
    The engine's sample manager: the pool plus the library database through which "velorin:"
    addresses are read, and the two ways to ask for a sample.
*/
class VelorinSampleManager : public SamplePoolManager
{
public:
    /** The database may be null (then only file paths load). */
    explicit VelorinSampleManager (VelorinLibraryDatabase* database);

    /** Runs fn (VelorinLibraryDatabase*) with the database, null once detached, and returns its
        result; detachDatabase waits while it runs. Preparation thread (or any thread but the audio
        thread). */
    template <typename Function>
    auto withDatabase (Function&& fn)
    {
        const std::lock_guard<std::mutex> guard (databaseLock);
        return fn (database);
    }

    /** Forgets the database before it goes away: a job reading from it finishes first, later
        ones load library addresses as missing. Message thread. */
    void detachDatabase();

    /** The unprocessed sample of the address: from the pool at once (jobFinished on this thread),
        else through a LoadFromFileJob. A callback that is not reference-counted belongs to the
        manager from here on and is deleted after its call. */
    void requestSample (const juce::String& url, SamplePreparationCallback* callback);

    /** Queues a CacheLookupJob: the rendered sample from the pool or the disk cache, else a load
        followed by the render job. */
    void requestRenderedSample (const juce::String& url, SampleRenderJob* renderJob,
                                SamplePreparationCallback* callback);

private:
    std::mutex databaseLock;
    VelorinLibraryDatabase* database;
};
