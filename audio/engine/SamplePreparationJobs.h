#pragma once

#include "audio/engine/SamplePreparationThread.h"

class VelorinLibraryDatabase;
class VelorinSampleManager;

/** Weights of the jobs in the queue progress. */
namespace SampleJobWeights
{
inline constexpr int load = 20, lookup = 20, save = 20, remove = 20, release = 1, preventDeallocation = 0, render = 300;
}

/**
    A job that renders a loaded sample for a loop: what a cache lookup needs of the render it may
    start. The lookup asks it for the text that describes its settings (the second half of the
    rendered key), and the load gives it the unprocessed sample to render from.
*/
class SampleRenderJob : public SamplePreparationJob
{
public:
    using SamplePreparationJob::SamplePreparationJob;

    /** The text of every setting the render depends on. Preparation thread. */
    virtual juce::String getRenderStateText() = 0;

    /** The sample to render from and the address it was loaded under (null: none). */
    virtual void setSourceSample (const juce::String& name, PreparedSample::Ptr sample) = 0;

    /** A render works on its own chain only. */
    bool runsOnWorker() const override { return true; }
};

/**
    Finds the unprocessed sample of an address in the pool, else decodes it: from the sound-bank
    archive for "velorin:" addresses, else from the file at the path (a path that is not absolute
    opens nothing). Audio at another rate than the engine's 44100 Hz is converted on load.

    Results: 0 loaded; 1 nothing readable; 2 no channels; 3 no samples; 4 2^31 samples or more;
    5 shouldStop answered true while the file was being read (decode only).
    The length a PCM file's header announces is capped by what the stream holds.
*/
class LoadFromFileJob : public SamplePreparationJob
{
public:
    LoadFromFileJob (SamplePreparationCallback* callback, const juce::String& fileName, VelorinLibraryDatabase* database);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::load; }
    bool runsOnWorker() const override { return true; }

    /** The decoding step alone: a new forward buffer at the engine rate, or the failure code. */
    static int decode (const juce::String& fileName, VelorinLibraryDatabase* database,
                       std::unique_ptr<juce::AudioBuffer<float>>& result,
                       const std::function<bool()>& shouldStop = nullptr);

    /** The same with a sound-bank sample's stream already opened (null: nothing readable), so
        that no database is needed while the file is decoded. A path decodes from its file. */
    static int decodeStream (const juce::String& fileName, std::unique_ptr<juce::InputStream> libraryStream,
                       std::unique_ptr<juce::AudioBuffer<float>>& result,
                       const std::function<bool()>& shouldStop = nullptr);

    /** The sample rate every prepared sample plays at. */
    static constexpr double engineSampleRate = 44100.0;

private:
    const juce::String fileName;
    VelorinLibraryDatabase* const database;
};

/**
    First job of a loop's preparation: for a library address or a file whose rendered form is in
    the pool or the disk cache, hands that straight to the final callback, so a warm start decodes
    nothing; otherwise starts a load whose completion queues the render job. Its own callback.
*/
class CacheLookupJob : public SamplePreparationJob, public SamplePreparationCallback
{
public:
    CacheLookupJob (const juce::String& fileName, SampleRenderJob* renderJob, VelorinSampleManager* manager,
                    SamplePreparationCallback* finalCallback);
    ~CacheLookupJob() override;

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::lookup; }
    bool runsOnWorker() const override { return true; }
    void jobFinished (PreparedSample::Ptr sample, int result) override;

private:
    const juce::String fileName;
    juce::ReferenceCountedObjectPtr<SampleRenderJob> renderJob;
    VelorinSampleManager* const manager;
    SamplePreparationCallback* finalCallback;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> finalCallbackHold;
};

/** Gives a finished load to the render job (or none on failure) and queues the render. */
class RenderAfterLoadCallback : public SamplePreparationCallback
{
public:
    RenderAfterLoadCallback (VelorinSampleManager* manager, const juce::String& fileName, SampleRenderJob* renderJob);
    void jobFinished (PreparedSample::Ptr sample, int result) override;

private:
    VelorinSampleManager* const manager;
    const juce::String fileName;
    juce::ReferenceCountedObjectPtr<SampleRenderJob> renderJob;

    // The render job's callback (a loop's sample source) owns what the render job works on.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> renderOwnerHold;
};

/**
    Lets go of a replaced sample on the preparation thread: when it holds the last reference, the
    sample is written to the disk cache (a render) before it is freed.
*/
class ReleaseSampleJob : public SamplePreparationJob
{
public:
    ReleaseSampleJob();

    /** Holds the sample until the job runs (a sample it held before is let go of here). */
    void setSample (PreparedSample::Ptr sample);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::release; }

    /** The release itself: store when this is the last reference, then drop. */
    static void releaseSample (SamplePoolManager* pool, PreparedSample::Ptr sample);
};

/** Writes its sample to the disk cache, then drops it. */
class SaveSampleToCacheJob : public SamplePreparationJob
{
public:
    SaveSampleToCacheJob (PreparedSample::Ptr sample, SamplePoolManager* pool);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::save; }

private:
    SamplePoolManager* const pool;
};

/** Deletes one cache file. */
class RemoveSampleFromDiskCacheJob : public SamplePreparationJob
{
public:
    explicit RemoveSampleFromDiskCacheJob (const juce::String& filePath);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::remove; }

    const juce::String& getFilePath() const noexcept { return filePath; }

private:
    const juce::String filePath;
};

/** Only holds a sample, so that it is freed on the preparation thread when the job runs (a due
    time ahead keeps it alive until then). Result 1. */
class PreventSampleDeallocationJob : public SamplePreparationJob
{
public:
    explicit PreventSampleDeallocationJob (PreparedSample::Ptr sample);

    int work (SamplePoolManager* pool) override;
    int getWeight() override { return SampleJobWeights::preventDeallocation; }
};
