/*
 * Wakes about once a second to decide whether the cache folder needs examining, then queues
 * deletions, oldest file first, until the size and free-space limits hold on paper or no files are
 * left. Preference changes reach that loop through an atomic flag and a wake-up. The thread uses
 * the pool and the settings while it runs, so it must have ended before either goes away.
 */
#include "audio/engine/HousekeepingThread.h"

#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"

#include "params/ParameterValues.h"
#include "settings/VelorinSettings.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr double bytesPerGigabyte = 1073741824.0; // 2^30

double readGigabytes (kvoxControllableHandle::FloatParamDefHandle& preference)
{
    // The stored datum: a plain load, safe on this thread.
    return preference.storedValue != nullptr ? kvoxControllableLib::loadDatum (*preference.storedValue) : 0.0;
}

juce::int64 toBytes (double gigabytes)
{
    // The upper bound lies just below the largest int64 (about 9.22e18), so a huge preference
    // cannot overflow the cast; 2.5 becomes 2684354560 bytes.
    const double bytes = juce::jlimit (0.0, 9.0e18, gigabytes * bytesPerGigabyte);
    return (juce::int64) bytes;
}
} // namespace

HousekeepingThread::HousekeepingThread (SamplePoolManager* owningPool)
    : juce::Thread ("HousekeepingThread"), pool (owningPool), settings (VelorinSettings::retainInstance())
{
    // Read before the listeners are attached, so parameterChanged has a previous name to compare
    // with.
    folderName = settings->renderCacheDirectoryName.get();

    settings->renderCacheDirectoryName.def->addListener (this, false);
    settings->renderCacheMaxSizeGb.def->addListener (this, false);
    settings->renderCacheMinAvailableGb.def->addListener (this, false);
}

HousekeepingThread::~HousekeepingThread()
{
    // The thread must end first, because its loop reads the settings released below.
    stop();
    settings->renderCacheDirectoryName.def->removeListener (this, false);
    settings->renderCacheMaxSizeGb.def->removeListener (this, false);
    settings->renderCacheMinAvailableGb.def->removeListener (this, false);
    VelorinSettings::releaseInstance();
}

void HousekeepingThread::stop()
{
    // The flag is set before the wake-up, so the woken loop finds it and leaves.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void HousekeepingThread::run()
{
    pool->deleteLegacyCacheFiles();

    for (int turn = 0; ! threadShouldExit();)
    {
        wait (turnMs);

        if (threadShouldExit())
            break;

        // Turn 0 examines, turns 1 to 299 skip, turn 300 examines again. A pending change
        // short-circuits the test, so that pass does not advance the count.
        if (! settingsChanged.load() && turn++ % turnsPerExamination != 0)
            continue;

        examineCache();
    }
}

int HousekeepingThread::examineCache()
{
    const auto maxSize = (juce::uint64) toBytes (readGigabytes (settings->renderCacheMaxSizeGb));
    const auto minFree = toBytes (readGigabytes (settings->renderCacheMinAvailableGb));
    // Cleared before the folder is listed, so a change during the listing leads to another
    // examination.
    settingsChanged = false;
    return examineCache (maxSize, minFree);
}

int HousekeepingThread::examineCache (juce::uint64 maxSizeBytes, juce::int64 minFreeBytes)
{
    struct CacheFile
    {
        juce::File file;
        juce::int64 size;
        juce::int64 modified;
    };

    const auto folder = pool->getCacheFolder();
    std::vector<CacheFile> files;
    juce::uint64 total = 0;

    if (folder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + SampleCacheFiles::extension,
                                                                juce::File::findFiles))
        {
            const auto size = juce::jmax ((juce::int64) 0, entry.getFileSize());
            files.push_back ({ entry.getFile(), size, entry.getModificationTime().toMilliseconds() });
            total += (juce::uint64) size;
        }
    }

    std::stable_sort (files.begin(), files.end(), [] (const CacheFile& a, const CacheFile& b) { return a.modified < b.modified; });

    juce::int64 free = juce::jmax ((juce::int64) 0, folder.getBytesFreeOnVolume());
    int queued = 0;

    // The jobs run later, so both figures are adjusted as if each file were already gone. With a
    // maximum of 100, enough free space and sizes 60, 50, 30, the first file brings 140 down to 80
    // and the loop stops at one job.
    for (const auto& cacheFile : files)
    {
        if (total <= maxSizeBytes && free >= minFreeBytes)
            break;

        pool->getPreparationThread()->addJob (new RemoveSampleFromDiskCacheJob (cacheFile.file.getFullPathName()), true);
        free += cacheFile.size;
        // The total is unsigned; capping the subtraction keeps it from wrapping below zero.
        total -= juce::jmin (total, (juce::uint64) cacheFile.size);
        ++queued;
    }

    return queued;
}

void HousekeepingThread::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter == nullptr)
        return;

    settingsChanged = true;
    notify();

    if (parameter.get() == settings->renderCacheDirectoryName.def)
    {
        const auto newName = settings->renderCacheDirectoryName.get();

        if (newName != folderName)
        {
            // folderName still holds the previous name here, so the old folder must be cleared
            // before the name is replaced.
            pool->clearCacheFolder (SamplePoolManager::cacheFolderFor (folderName));
            folderName = newName;
        }
    }
}
