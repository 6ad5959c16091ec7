/*
 * Finds prepared samples by key, first among those alive in memory and then in a folder of cache
 * files, and queues jobs for what has to be loaded, rendered or saved. The memory side is two
 * parallel lists guarded by poolLock that hold no references: samples register on construction and
 * leave on destruction. getSample tries the pool, then the disk, and returns null on a miss in
 * both, which requestSample answers with a loading job. The cache folder follows a user setting,
 * so it is read and swapped under the same lock once the threads run.
 */
#include "audio/engine/SamplePoolManager.h"

#include "audio/engine/HousekeepingThread.h"
#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePreparationJobs.h"

#include "params/CategoryLogger.h"
#include "settings/VelorinSettings.h"

namespace
{
constexpr int renderedKeyLength = 65;
constexpr int keySeparatorIndex = 32;
const char* const keyAlphabet = "1234567890abcdef-";

// Keys become file names, so only lower-case hexadecimal digits and "-" pass: no dot or path
// separator can lead out of the cache folder. An empty key would name a file consisting of the
// bare extension.
bool isSafeKey (const juce::String& key)
{
    return key.isNotEmpty() && key.containsOnly (keyAlphabet);
}

const CategoryLogger& poolLog()
{
    static const CategoryLogger log ("SamplePool");
    return log;
}
} // namespace

SamplePoolManager::SamplePoolManager()
    : settings (VelorinSettings::retainInstance())
{
    // Set before either thread starts, because both receive this manager and may ask for the
    // folder at once.
    cacheFolder = cacheFolderFor (settings->renderCacheDirectoryName.get());

    preparationThread = new SamplePreparationThread (this);
    preparationThread->startThread (juce::Thread::Priority::low);

    housekeepingThread = std::make_unique<HousekeepingThread> (this);
    housekeepingThread->startThread (juce::Thread::Priority::background);

    settings->renderCacheDirectoryName.def->addListener (this, false);
}

SamplePoolManager::~SamplePoolManager()
{
    // The reverse of construction: no settings change may arrive during teardown, and both threads
    // are stopped before either is let go.
    settings->renderCacheDirectoryName.def->removeListener (this, false);
    stopThreads();
    preparationThread = nullptr;
    housekeepingThread = nullptr;

    // Owners release their samples first; a sample left over would reach a dead pool.
    jassert (samples.isEmpty());

    // Balances retainInstance in the constructor, and comes last because the settings are still
    // used above.
    VelorinSettings::releaseInstance();
}

void SamplePoolManager::stopThreads()
{
    if (preparationThread != nullptr)
        preparationThread->stop();

    if (housekeepingThread != nullptr)
        housekeepingThread->stop();
}

juce::File SamplePoolManager::cacheFolderFor (const juce::String& preferenceValue)
{
    // "/data/cache" is taken as it stands, while a bare "cache" falls through to the default, and
    // to RenderCache in the documents folder if the default is no full path either.
    if (preferenceValue.isNotEmpty() && juce::File::isAbsolutePath (preferenceValue))
        return juce::File (preferenceValue);

    // The preferences page accepts any text: what is not a full path means the default folder.
    auto* prefs = VelorinSettings::getInstance();
    const auto fallback = prefs != nullptr ? prefs->renderCacheDirectoryName.defaultValue.get() : juce::String();

    if (fallback.isNotEmpty() && juce::File::isAbsolutePath (fallback))
        return juce::File (fallback);

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("RenderCache");
}

PreparedSample::Ptr SamplePoolManager::findPooledSample (const juce::String& key, juce::File* cacheFile)
{
    const juce::ScopedLock sl (poolLock);

    // Filled in on a miss too, under the same lock as the search, so that getSample can go on to
    // the disk without locking again.
    if (cacheFile != nullptr)
        *cacheFile = cacheFolder.getChildFile (key + SampleCacheFiles::extension);

    for (int i = 0; i < keys.size(); ++i)
    {
        // A sample whose last reference is going waits in its destructor for this lock: absent.
        if (keys[i] == key && samples[i]->tryIncReferenceCount())
        {
            // The pointer adds its own reference to the one tryIncReferenceCount took, so the
            // latter is given back: a count of 1 goes to 2, 3 and back to 2. Taking the pointer
            // first keeps the count from touching zero in between.
            PreparedSample::Ptr sample (samples[i]);
            samples[i]->decReferenceCount();
            return sample;
        }
    }

    return nullptr;
}

PreparedSample::Ptr SamplePoolManager::getSample (const juce::String& key, bool* foundInPool, bool* loadedFromDisk)
{
    if (foundInPool != nullptr)
        *foundInPool = false;

    if (loadedFromDisk != nullptr)
        *loadedFromDisk = false;

    juce::File file;

    if (auto pooled = findPooledSample (key, &file))
    {
        if (foundInPool != nullptr)
            *foundInPool = true;

        return pooled;
    }

    // Comes after the pool search, so a sample pooled under any other kind of key is still found;
    // only the disk is closed to it.
    if (! isSafeKey (key))
        return nullptr;

    // The file is read without the pool's lock: nobody waits for a disk behind the pool.
    if (! file.existsAsFile())
        return nullptr;

    std::unique_ptr<PreparedSample::Buffer> forward, reversed;

    // The reason stays empty when the file vanished between the check above and the read; nothing
    // is logged then.
    if (juce::String problem; ! readCacheFile (file, forward, reversed, &problem))
    {
        // A damaged file would miss every time: make room for a good one, which the render that
        // follows writes.
        if (problem.isNotEmpty())
            poolLog().warn ("render cache file " + file.getFileName() + " was deleted and is rendered again: " + problem);

        file.deleteFile();
        return nullptr;
    }

    // A hit renews the time, so it tells when the file was last used rather than when it was
    // written.
    file.setLastModificationTime (juce::Time::getCurrentTime());

    // The same sample may have been pooled meanwhile: one copy serves both.
    if (auto pooled = findPooledSample (key, nullptr))
    {
        if (foundInPool != nullptr)
            *foundInPool = true;

        // The buffers just read are freed here, and loadedFromDisk stays false because the
        // returned sample is the pooled one.
        return pooled;
    }

    // The constructor registers the sample in the pool under its key, so no addSample call
    // follows.
    PreparedSample::Ptr sample (new PreparedSample (key, this, std::move (forward), std::move (reversed)));

    if (loadedFromDisk != nullptr)
        *loadedFromDisk = true;

    return sample;
}

// Looks only for a live pool entry or an existing file, without reading it. A true result is
// therefore no promise: getSample still returns null if the file turns out to be damaged.
bool SamplePoolManager::isSampleAvailable (const juce::String& key)
{
    const juce::ScopedLock sl (poolLock);

    for (int i = 0; i < keys.size(); ++i)
        if (keys[i] == key && samples[i]->getReferenceCount() > 0)
            return true;

    return isSafeKey (key) && cacheFolder.getChildFile (key + SampleCacheFiles::extension).existsAsFile();
}

// Both lists must grow and shrink together, since an index found in one is used in the other. No
// reference is taken and the key is not checked for duplicates.
void SamplePoolManager::addSample (const juce::String& key, PreparedSample* sample)
{
    const juce::ScopedLock sl (poolLock);
    keys.add (key);
    samples.add (sample);
}

void SamplePoolManager::removeSample (PreparedSample* sample)
{
    const juce::ScopedLock sl (poolLock);
    // Searched by pointer, not by key: a dying sample and its replacement can be listed under the
    // same key for a moment, and only the dying one may go.
    const int index = samples.indexOf (sample);

    if (index >= 0)
    {
        samples.remove (index);
        keys.remove (index);
    }
}

int SamplePoolManager::getNumPooledSamples()
{
    const juce::ScopedLock sl (poolLock);
    return samples.size();
}

void SamplePoolManager::saveSampleToDiskCache (PreparedSample::Ptr sample, bool queued)
{
    if (sample == nullptr)
        return;

    if (queued)
    {
        // The job holds the reference, which keeps the sample alive until it is written. Without a
        // preparation thread nothing is saved.
        if (preparationThread != nullptr)
            preparationThread->addJob (new SaveSampleToCacheJob (std::move (sample), this), false);

        return;
    }

    const auto folder = getCacheFolder();
    folder.createDirectory();

    const auto& key = sample->getKey();

    // Unprocessed samples can always be loaded again: only renders, and the unprocessed samples
    // loops play as they are (decoded and converted on every load otherwise), are worth the disk.
    if (! (isRenderedSampleKey (key) || sample->isKeptOnDisk()) || ! isSafeKey (key))
        return;

    const auto file = folder.getChildFile (key + SampleCacheFiles::extension);

    // The key stands for the content, so an existing file is not written again, only marked as
    // used.
    if (file.existsAsFile())
        file.setLastModificationTime (juce::Time::getCurrentTime());
    else if (folder.hasWriteAccess())
        writeCacheFile (file, sample->getForwardBuffer(), sample->getReversedBuffer());
}

void SamplePoolManager::saveAllSamplesToDiskCache()
{
    const juce::ScopedLock sl (poolLock);

    // The lock keeps the list still during the walk. Passing true for queued matters: the loop
    // only adds jobs, and no file is written while the pool is locked.
    for (auto* sample : samples)
        if (sample->tryIncReferenceCount())
        {
            PreparedSample::Ptr held (sample);
            sample->decReferenceCount();
            saveSampleToDiskCache (std::move (held), true);
        }
}

juce::File SamplePoolManager::getCacheFile (const juce::String& key)
{
    return getCacheFolder().getChildFile (key + SampleCacheFiles::extension);
}

juce::File SamplePoolManager::getCacheFolder()
{
    const juce::ScopedLock sl (poolLock);
    return cacheFolder;
}

void SamplePoolManager::deleteLegacyCacheFiles()
{
    const auto folder = getCacheFolder();

    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        // Matches bare rendered keys, 32 + 1 + 32 = 65 characters without an extension. A current
        // file name has 75 with ".rawsample", and its dot is outside the alphabet, so it is left
        // alone.
        if (name.length() == renderedKeyLength && name[keySeparatorIndex] == '-' && name.containsOnly (keyAlphabet))
            entry.getFile().deleteFile();
    }
}

void SamplePoolManager::clearCacheFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (poolLock);
    // Pooled samples are untouched; only files go. If the folder itself is removed, the next save
    // creates it again.
    deleteCacheFolder (folder);
}

void SamplePoolManager::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr || parameter.get() != settings->renderCacheDirectoryName.def)
        return;

    const auto newFolder = cacheFolderFor (settings->renderCacheDirectoryName.get());
    juce::File previous;

    {
        const juce::ScopedLock sl (poolLock);
        previous = cacheFolder;
        cacheFolder = newFolder;

        // The old folder goes only when it is empty, so cache files in it stay behind. Ignoring
        // case keeps a mere respelling of the same path from deleting the folder now in use.
        if (! previous.getFullPathName().equalsIgnoreCase (newFolder.getFullPathName()) && previous.isDirectory()
            && previous.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            previous.deleteFile();
    }
}

//==============================================================================
VelorinSampleManager::VelorinSampleManager (VelorinLibraryDatabase* libraryDatabase)
    : database (libraryDatabase)
{
}

void VelorinSampleManager::requestSample (const juce::String& url, SamplePreparationCallback* callback)
{
    // A hit is answered before this method returns, on the calling thread, and may include reading
    // a cache file there.
    if (auto sample = getSample (makeSampleKey (url, {})))
    {
        if (callback != nullptr)
        {
            // A callback that is not reference-counted is deleted right after this call, so it
            // must come from new and the caller must not use it afterwards.
            callback->jobFinished (sample, 0);

            // The callback would have belonged to a job: one that is not counted ends here.
            if (dynamic_cast<juce::ReferenceCountedObject*> (callback) == nullptr)
                delete callback;
        }

        return;
    }

    // The job reads the database through this manager (see LoadFromFileJob::work).
    getPreparationThread()->addJob (new LoadFromFileJob (callback, url, nullptr), false);
}

void VelorinSampleManager::detachDatabase()
{
    // Code that reads the pointer under this lock sees either the database or null, and once this
    // returns, null.
    const std::lock_guard<std::mutex> guard (databaseLock);
    database = nullptr;
}

void VelorinSampleManager::requestRenderedSample (const juce::String& url, SampleRenderJob* renderJob,
                                                  SamplePreparationCallback* callback)
{
    // Unlike requestSample, nothing is looked up here: even a pooled render goes through the
    // queued job.
    getPreparationThread()->addJob (new CacheLookupJob (url, renderJob, this, callback), false);
}
