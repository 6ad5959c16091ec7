#include "downloader/service/App.h"
#include "downloader/service/ImportController.h"
#include "downloader/service/MoveSoundbanksJob.h"
#include "library/database/SQLiteDatabase.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/service/LogCapture.h"
#include "tests/downloader/service/TestPackages.h"

#include <gtest/gtest.h>

using namespace velorin::test;

namespace
{
struct NoApp : App
{
    Api::Impl& getApi() override { throw std::logic_error ("not used"); }
    std::vector<UserProduct> getProducts() const override { return {}; }
    juce::String getSoundbankFolder() const override { return {}; }
};

struct ImportRecorder : ImportController::Listener
{
    ImportController* controller = nullptr;
    std::vector<std::pair<juce::File, SoundbankDatabase::ImportResult>> results;
    bool stillImportingInside = false;

    void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result) override
    {
        stillImportingInside = stillImportingInside || controller->isImporting (archive);
        results.emplace_back (archive, result);
    }
};

struct Library : ::testing::Test
{
    LogCapture log;
    NoApp app;
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    juce::File work = testHomeFolder().getChildFile ("library-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    std::unique_ptr<SoundbankDatabase> database;

    Library()
    {
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
        database = std::make_unique<SoundbankDatabase> (app);
    }

    ~Library() override
    {
        database.reset();
        SQLiteDatabase::setDatabasePath ({});
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
        work.deleteRecursively();
    }

    juce::StringArray installed()
    {
        juce::StringArray rows;
        for (const auto* bank : database->getLibrary().getSoundbanks())
            rows.add (bank->getTitle() + " @ " + juce::File (bank->getFullPathName()).getRelativePathFrom (work));
        return rows;
    }
};
} // namespace

TEST_F (Library, ImportReplacesTheBankOfTheSameTitle)
{
    const auto first = writeSoundbankArchive (work.getChildFile ("old/Piano.velorin"), "Piano");
    const auto second = writeSoundbankArchive (work.getChildFile ("new/Piano.velorin"), "Piano");

    EXPECT_EQ (database->importSoundbank (first.getFullPathName()).status, 0);
    const auto result = database->importSoundbank (second.getFullPathName());
    EXPECT_EQ (result.status, 0);
    EXPECT_EQ (result.title, "Piano");
    EXPECT_EQ (installed(), juce::StringArray ("Piano @ new/Piano.velorin"));
    EXPECT_TRUE (first.existsAsFile()) << "the replaced bank's archive stays on disk";
    EXPECT_TRUE (log.contains ("[SoundbankDatabase] Removing existing soundbank: \"" + second.getFullPathName() + "\""));

    // The same archive twice leaves one bank.
    EXPECT_EQ (database->importSoundbank (second.getFullPathName()).status, 0);
    EXPECT_EQ (installed().size(), 1);

    const auto found = database->findSoundbankByTitle (" Piano ");
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->fullPathName, second.getFullPathName());
    database->getLibrary().reloadSoundbanks();
    EXPECT_EQ (found->title, "Piano") << "the snapshot outlives a reload";
    EXPECT_EQ (database->findSoundbanksWithTitle (first.getFullPathName()).size(), 1u);
}

TEST_F (Library, FailedImportsKeepTheInstalledBank)
{
    const auto good = writeSoundbankArchive (work.getChildFile ("Piano.velorin"), "Piano");
    ASSERT_EQ (database->importSoundbank (good.getFullPathName()).status, 0);

    const auto broken = work.getChildFile ("Broken.velorin");
    broken.replaceWithText ("not an archive");
    const auto result = database->importSoundbank (broken.getFullPathName());
    EXPECT_EQ (result.status, 1);
    EXPECT_TRUE (result.error.isNotEmpty());
    EXPECT_EQ (result.title, "");
    EXPECT_EQ (installed(), juce::StringArray ("Piano @ Piano.velorin"));

    EXPECT_EQ (importStatusFromErrorKind (0), 1);
    EXPECT_EQ (importStatusFromErrorKind (1), 2);
    EXPECT_EQ (importStatusFromErrorKind (7), 3);

    EXPECT_TRUE (database->removeSoundbank (good.getFullPathName()).wasOk());
    EXPECT_TRUE (installed().isEmpty());
    EXPECT_TRUE (good.existsAsFile());
}

TEST_F (Library, ImportControllerReportsEachImportOnce)
{
    ImportRecorder recorder;
    std::vector<juce::File> archives;
    for (int i = 0; i < 4; ++i)
        archives.push_back (writeSoundbankArchive (work.getChildFile ("Bank" + juce::String (i) + ".velorin"), "Bank " + juce::String (i)));

    {
        ImportController controller (*database);
        recorder.controller = &controller;
        controller.addListener (&recorder);

        for (const auto& archive : archives)
            controller.startImport (archive.getFullPathName());

        EXPECT_TRUE (controller.isImporting (archives[0]));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.results.size() == archives.size(); }));
        EXPECT_FALSE (recorder.stillImportingInside);
        EXPECT_FALSE (controller.isImporting (archives[0]));
    }

    for (const auto& [archive, result] : recorder.results)
        EXPECT_EQ (result.status, 0) << archive.getFullPathName();
    EXPECT_EQ (installed().size(), 4);
}

TEST_F (Library, MovingTheFolderCarriesArchivesAndPartialDownloads)
{
    const auto source = work.getChildFile ("Soundbanks");
    const auto target = work.getChildFile ("Moved");
    const auto bank = writeSoundbankArchive (source.getChildFile ("Bank.velorin"), "Bank");
    source.getChildFile ("temp/Pack.velorin.part").create();
    source.getChildFile ("temp/Pack.velorin.part").replaceWithText ("partial");
    source.getChildFile ("notes.txt").replaceWithText ("notes");
    ASSERT_EQ (database->importSoundbank (bank.getFullPathName()).status, 0);

    juce::String finishedText = "not yet";
    std::vector<float> fractions;
    juce::ThreadPool pool (1);
    pool.addJob (new MoveSoundbanksJob (source.getFullPathName(), 100000, target.getFullPathName(),
                                        [&] (float f, juce::String) { fractions.push_back (f); },
                                        [&] (juce::String text) { finishedText = text; }, *database), true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return finishedText != "not yet"; }));

    EXPECT_EQ (finishedText, "");
    EXPECT_TRUE (target.getChildFile ("Bank.velorin").existsAsFile());
    EXPECT_EQ (target.getChildFile ("temp/Pack.velorin.part").loadFileAsString(), "partial");
    EXPECT_TRUE (source.getChildFile ("notes.txt").existsAsFile());
    EXPECT_FALSE (source.getChildFile ("Bank.velorin").exists());
    EXPECT_EQ (installed(), juce::StringArray ("Bank @ Moved/Bank.velorin"));
    EXPECT_TRUE (log.contains ("[MoveSoundbanksJob] Error deleting old soundbank folder \"" + source.getFullPathName()
                               + "\". It might contain files that are not known to the Downloader."));
    for (const auto f : fractions)
        EXPECT_TRUE (f >= 0.0f && f <= 1.0f);
}

TEST_F (Library, TargetFolderChecks)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto appData = getApplicationDataFolder();
    const auto current = work.getChildFile ("parent/Soundbanks");
    current.createDirectory();
    work.getChildFile ("hidden/.secret").create();
    work.getChildFile ("full/file.txt").create();

    const std::pair<juce::String, juce::String> cases[] = {
        { "/", "Invalid soundbank folder" },
        { home.getFullPathName(), "Invalid soundbank folder" },
        { home.getParentDirectory().getFullPathName(), "Invalid soundbank folder" },
        { appData.getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("other").getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("soundbanks/sub").getFullPathName(), "Invalid soundbank folder" },
        { appData.getChildFile ("soundbanks").getFullPathName(), "" },
        { work.getChildFile ("parent").getFullPathName(), "" },
        { work.getChildFile ("hidden").getFullPathName(), "" },
        { work.getChildFile ("empty-new").getFullPathName(), "" },
        { work.getChildFile ("full").getFullPathName(), "Could not move soundbanks!\nThe selected folder is not empty." },
    };

    for (const auto& [target, text] : cases)
        EXPECT_EQ (MoveSoundbanksJob::checkTargetFolder (current.getFullPathName(), target), text) << target;

    EXPECT_EQ (appData.getFileName(), "OrvaneDownloader");
}
