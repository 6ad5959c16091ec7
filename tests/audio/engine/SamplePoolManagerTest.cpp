/*
 * Tests the sample pool together with its disk cache and the two threads that serve it. A sample
 * enters the pool when it is constructed with the manager and leaves it when it is destroyed;
 * getSample looks in the pool first and then reads a rendered sample from disk. Saving, retiring
 * and deleting partly happen on other threads, so the tests pump messages until the expected state
 * appears instead of checking at once. The fixture points the shared settings at a folder of its
 * own before it creates the manager, and destroys the manager before it deletes that folder.
 */
#include "audio/engine/HousekeepingThread.h"
#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"

#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using velorin::test::makeRampBuffer;
using velorin::test::makeReversedRampBuffer;
using velorin::test::pumpMessagesUntil;

namespace
{
// JUCE counts months from 0. Files are set back to this time so that a renewed stamp, checked to
// within the last minute, can't be mistaken for the old one.
const juce::Time longAgo (2001, 0, 1, 12, 0);

class SamplePoolManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test and run: ctest runs the tests of this file side by side, and two runs
        // of the suite may run at once.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Only the name is made here. Tests that put files in place by hand create the folder
        // first.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile (juce::String ("velorin-pool-test-") + test->name() + "-"
                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

        // The loosest limits: housekeeping must not touch the test's files unless a test asks.
        settings = VelorinSettings::getInstance();
        settings->renderCacheMaxSizeGb.set (10.0);
        settings->renderCacheMinAvailableGb.set (0.5);
        settings->renderCacheDirectoryName.set (folder.getFullPathName());
        // The condition is never true, so this pumps messages for the full 50 ms. Changes still
        // pending would otherwise reach the new manager as if the folder had just been moved.
        pumpMessagesUntil ([] { return false; }, 50); // deliver the changes before the manager listens

        manager = std::make_unique<VelorinSampleManager> (nullptr);
    }

    void TearDown() override
    {
        // The manager goes before its folder, so that nothing is deleted beneath one still at
        // work. Samples are given a raw pointer to it and must be gone by now, as locals of the
        // test body are.
        manager = nullptr;
        folder.deleteRecursively();
    }

    // The constructor itself adds the sample to the pool, so the returned reference alone decides
    // how long it stays there. The scale keeps the ramp below the cache's limit of 1000; unscaled
    // it would start at 1000.
    PreparedSample::Ptr makeSample (const juce::String& key, int channels = 2, int samples = 64)
    {
        return new PreparedSample (key, manager.get(), makeRampBuffer (channels, samples, velorin::test::cachedRampScale),
                                   makeReversedRampBuffer (channels, samples, velorin::test::cachedRampScale));
    }

    // A non-empty render text gives the two-digest form of key, the only form that is written to
    // disk.
    static juce::String renderedKey (const char* name) { return makeSampleKey (name, "render state"); }

    juce::File folder;
    VelorinSettings* settings = nullptr;
    std::unique_ptr<VelorinSampleManager> manager;
};
} // namespace

TEST_F (SamplePoolManagerTest, LiveSamplesAreFoundInThePoolAndLeaveItWithTheirLastReference)
{
    const auto key = makeSampleKey ("/loops/a.wav", {});
    auto sample = makeSample (key);
    EXPECT_EQ (manager->getNumPooledSamples(), 1);
    EXPECT_TRUE (manager->isSampleAvailable (key));

    // Both flags start as the opposite of what is expected, so the checks fail if getSample leaves
    // them alone.
    bool inPool = false, fromDisk = true;
    EXPECT_EQ (manager->getSample (key, &inPool, &fromDisk), sample);
    EXPECT_TRUE (inPool);
    EXPECT_FALSE (fromDisk);

    // This was the last reference, so the destructor runs here and takes the entry out. The key is
    // an unprocessed one, so no disk file can answer for it afterwards.
    sample = nullptr;
    EXPECT_EQ (manager->getNumPooledSamples(), 0);
    EXPECT_FALSE (manager->isSampleAvailable (key));
    EXPECT_EQ (manager->getSample (key), nullptr);
}

TEST_F (SamplePoolManagerTest, ASampleBeingDestroyedIsAbsentAndDuplicateKeysLeaveByPointer)
{
    const auto key = renderedKey ("dying");

    // No reference left, destructor not yet through: the state a lookup can meet on another thread.
    auto* dying = new PreparedSample (key, manager.get(), makeRampBuffer (1, 8), makeReversedRampBuffer (1, 8));
    // The raw pointer was never put in a Ptr, so its count is 0. Handing it out would raise the
    // count from 0 and leave the caller with an object that is being destroyed.
    EXPECT_EQ (manager->getSample (key), nullptr);
    EXPECT_FALSE (manager->isSampleAvailable (key));

    auto alive = makeSample (key);
    EXPECT_EQ (manager->getSample (key), alive); // the live twin, not the dying one

    // Both entries have the same key; removing by key could take the live one out instead.
    delete dying; // its own entry goes, the twin's stays
    EXPECT_EQ (manager->getNumPooledSamples(), 1);
    EXPECT_EQ (manager->getSample (key), alive);
}

TEST_F (SamplePoolManagerTest, OnlyRenderedSamplesAreWrittenAndASecondSaveOnlyRestamps)
{
    // An unprocessed sample can be loaded again from its source, so saving it writes no file.
    auto unprocessed = makeSample (makeSampleKey ("/loops/a.wav", {}));
    manager->saveSampleToDiskCache (unprocessed, false);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    auto rendered = makeSample (renderedKey ("a"), 2, 100);
    manager->saveSampleToDiskCache (rendered, false);
    const auto file = manager->getCacheFile (rendered->getKey());
    ASSERT_TRUE (file.existsAsFile());
    // 8 + 2 · (8 + 4 · 2 · 100) + 4 = 1628 bytes.
    EXPECT_EQ (file.getSize(), expectedCacheFileSize (2, 100));

    const auto before = file.loadFileAsString();
    file.setLastModificationTime (longAgo);
    // The file exists already, so only its time is renewed. Age decides what housekeeping deletes
    // first, and a sample in use should count as young.
    manager->saveSampleToDiskCache (rendered, false);
    EXPECT_GT (file.getLastModificationTime(), juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1));
    EXPECT_EQ (file.loadFileAsString(), before);
}

TEST_F (SamplePoolManagerTest, ACachedRenderIsReadOnceThenFoundInThePool)
{
    const auto key = renderedKey ("b");

    {
        // The sample lives in this inner scope only. At its end the pool is empty, and the lookup
        // below has to go to the disk.
        auto rendered = makeSample (key, 1, 300);
        manager->saveSampleToDiskCache (rendered, false);
    }

    const auto file = manager->getCacheFile (key);
    file.setLastModificationTime (longAgo);

    bool inPool = true, fromDisk = false;
    auto sample = manager->getSample (key, &inPool, &fromDisk);
    ASSERT_NE (sample, nullptr);
    EXPECT_FALSE (inPool);
    EXPECT_TRUE (fromDisk);
    EXPECT_EQ (sample->getForwardBuffer().getNumChannels(), 1);
    // Sample 299 of the ramp is 1000 + 299 = 1299 before scaling, and it comes first in the
    // reversed buffer.
    EXPECT_EQ (sample->getForwardBuffer().getSample (0, 299), 1299.0f * velorin::test::cachedRampScale);
    EXPECT_EQ (sample->getReversedBuffer().getSample (0, 0), 1299.0f * velorin::test::cachedRampScale);
    EXPECT_GT (file.getLastModificationTime(), juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)); // youngest now

    // While the first result is held the same object comes back, with no second read.
    EXPECT_EQ (manager->getSample (key, &inPool, &fromDisk), sample);
    EXPECT_TRUE (inPool);
    EXPECT_FALSE (fromDisk);
}

TEST_F (SamplePoolManagerTest, ADamagedCacheFileIsAMissAndIsDeleted)
{
    const auto key = renderedKey ("c");
    folder.createDirectory();
    const auto file = manager->getCacheFile (key);

    juce::MemoryOutputStream out;
    out.writeInt (2);
    out.writeInt (1000000); // announces 8 MB, holds nothing
    out.writeInt (2);
    out.writeInt (1000000);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    // Availability goes by the file being there, without reading it. The damage shows only when
    // getSample loads it, which then deletes the file so that it isn't tried again.
    EXPECT_TRUE (manager->isSampleAvailable (key));
    EXPECT_EQ (manager->getSample (key), nullptr);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager->getNumPooledSamples(), 0);
}

TEST_F (SamplePoolManagerTest, TheLastReferenceOfARetiredRenderIsSavedOnThePreparationThread)
{
    auto* thread = manager->getPreparationThread();
    auto shared = makeSample (renderedKey ("shared"));
    auto sole = makeSample (renderedKey ("sole"));
    auto stillPlayed = shared; // another loop plays it

    // retireSample takes over the reference and clears the caller's pointer, so the last release,
    // and with it the write to disk, happens on the preparation thread.
    ASSERT_TRUE (thread->retireSample (shared));
    ASSERT_TRUE (thread->retireSample (sole));
    EXPECT_EQ (shared, nullptr);
    EXPECT_EQ (sole, nullptr);

    const auto soleFile = manager->getCacheFile (renderedKey ("sole"));
    // One pooled sample left means that the sole one is gone. It was saved before its release, so
    // its file must exist by now.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getNumPooledSamples() == 1; }));
    EXPECT_TRUE (soleFile.existsAsFile());
    EXPECT_FALSE (manager->getCacheFile (renderedKey ("shared")).exists());
    // The thread has dropped its reference to the shared sample without saving it, as stillPlayed
    // still owns it.
    EXPECT_EQ (stillPlayed->getReferenceCount(), 1);
}

TEST_F (SamplePoolManagerTest, SavingAllPooledSamplesGoesThroughTheQueue)
{
    auto first = makeSample (renderedKey ("first"));
    auto second = makeSample (renderedKey ("second"));
    auto plain = makeSample (makeSampleKey ("/plain.wav", {}));

    manager->saveAllSamplesToDiskCache();
    // The empty queue matters as well: a job still waiting could add a third file after the count
    // below.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        return manager->getCacheFile (first->getKey()).existsAsFile() && manager->getCacheFile (second->getKey()).existsAsFile()
               && manager->getPreparationThread()->getNumQueuedJobs() == 0;
    }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (SamplePoolManagerTest, ANewCacheFolderTakesTheSavesAndTheOldOneIsEmptiedAndRemoved)
{
    auto old = makeSample (renderedKey ("old"));
    manager->saveSampleToDiskCache (old, false);
    ASSERT_TRUE (manager->getCacheFile (old->getKey()).existsAsFile());

    const auto newFolder = folder.getSiblingFile ("velorin-pool-test-moved");
    // This name is the same in each run, so what an earlier run left behind has to go first.
    newFolder.deleteRecursively();
    settings->renderCacheDirectoryName.set (newFolder.getFullPathName());
    // The setting reaches the manager through the message loop and the old folder is emptied
    // later, so both are waited for. It can disappear because it held nothing but cache files.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCacheFolder() == newFolder && ! folder.exists(); }));

    auto fresh = makeSample (renderedKey ("new"));
    manager->saveSampleToDiskCache (fresh, false);
    EXPECT_TRUE (newFolder.getChildFile (fresh->getKey() + ".rawsample").existsAsFile());

    // What is not a full path means the default folder.
    const auto defaultFolder = juce::File (settings->renderCacheDirectoryName.defaultValue.get());
    EXPECT_EQ (SamplePoolManager::cacheFolderFor (""), defaultFolder);
    EXPECT_EQ (SamplePoolManager::cacheFolderFor ("my cache"), defaultFolder);
    EXPECT_EQ (SamplePoolManager::cacheFolderFor (newFolder.getFullPathName()), newFolder);

    // Moving back has the manager remove newFolder, and leaves the folder in use that TearDown
    // deletes.
    settings->renderCacheDirectoryName.set (folder.getFullPathName());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCacheFolder() == folder && ! newFolder.exists(); }));
}

TEST_F (SamplePoolManagerTest, HousekeepingDeletesLegacyFilesAtStartAndOldestFilesOverTheLimits)
{
    // Legacy files are looked for when a manager starts, so the files must be in place before the
    // next one is created.
    manager = nullptr;
    folder.createDirectory();
    // A legacy file is named by the bare key, without extension. The upper-case name doesn't have
    // the form of a key and must be left alone.
    const auto legacyName = makeSampleKey ("legacy", "render state");
    const auto legacy = folder.getChildFile (legacyName);
    const auto current = folder.getChildFile (legacyName + ".rawsample");
    const auto other = folder.getChildFile (legacyName.toUpperCase());
    for (const auto& f : { legacy, current, other })
        ASSERT_TRUE (f.replaceWithText ("x"));

    manager = std::make_unique<VelorinSampleManager> (nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! legacy.exists(); }));
    EXPECT_TRUE (current.exists());
    EXPECT_TRUE (other.exists());
    // These two would otherwise count towards the total measured below.
    current.deleteFile();
    other.deleteFile();

    // Three files of 1000 bytes, the oldest first; a limit of 2500 bytes leaves the youngest two.
    juce::Array<juce::File> files;
    for (int i = 0; i < 3; ++i)
    {
        auto f = folder.getChildFile (makeSampleKey ("f" + juce::String (i), "r") + ".rawsample");
        juce::MemoryBlock bytes (1000, true);
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        // Stamps one hour apart make the order of age certain; files written in quick succession
        // could share a time.
        f.setLastModificationTime (longAgo + juce::RelativeTime::hours (i));
        files.add (f);
    }

    auto* housekeeping = manager->getHousekeepingThread();
    // The limits are given in bytes, bypassing the settings. 3000 exceeds 2500, and without the
    // oldest file 2000 remain, so one deletion is enough. The count comes back at once, but the
    // file may go later, hence the wait.
    EXPECT_EQ (housekeeping->examineCache (2500, 0), 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! files[0].exists(); }));
    EXPECT_TRUE (files[1].exists());
    EXPECT_TRUE (files[2].exists());

    // Not enough free space on the volume: files go, oldest first, until none is left.
    EXPECT_EQ (housekeeping->examineCache (juce::uint64 (1) << 40, std::numeric_limits<juce::int64>::max()), 2);
    // A size limit of 2^40 bytes is no reason to delete here; the demand for free space is, since
    // no volume can meet it and both remaining files have to go.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! files[1].exists() && ! files[2].exists(); }));

    // Within both limits nothing goes.
    EXPECT_EQ (housekeeping->examineCache (juce::uint64 (1) << 40, 0), 0);
}
