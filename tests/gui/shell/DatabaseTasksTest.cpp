/*
 * Runs the library's optimize and removal tasks through ProgressTaskRunner and judges them by what
 * they leave behind: the record of title and message kept by the fixture's runner, the rows in the
 * database, and the files on disk. Each test brings the library or disk into a known state first,
 * because the checks after runTask compare against that state.
 */
#include "gui/shell/DatabaseTasks.h"
#include "tests/gui/shell/SoundbankLibraryFixture.h"

namespace velorin::test
{
using DatabaseTasksTest = SoundbankLibraryTest;

TEST_F (DatabaseTasksTest, OptimizeAnalyzesTheDatabaseInAWindowWithoutBarOrCancel)
{
    // With the statistics dropped, analyzedRows() gives -1, so a positive count after the run
    // shows that the task wrote them.
    dropStatistics();
    ASSERT_EQ (analyzedRows(), -1);

    // Counting from here keeps tasks recorded earlier out of the check.
    const auto tasksBefore = runner.getRecords().size();
    OptimizeTask task (library());
    EXPECT_FALSE (task.hasProgressBar());
    EXPECT_FALSE (task.hasCancelButton());
    ProgressTaskRunner::runTask (task);

    ASSERT_EQ (runner.getRecords().size(), tasksBefore + 1);
    const auto record = runner.getRecords().back();
    EXPECT_EQ (record.title, "OPTIMIZING DATABASE");
    EXPECT_EQ (record.message, "Velorin is now analyzing the soundbank content and optimizing the library for best performance. "
                               "This can take a couple of minutes, so please be patient.");
    EXPECT_GT (analyzedRows(), 0) << "\"analyze;\" wrote the statistics";
}

TEST_F (DatabaseTasksTest, RemovalKeepsArchivesUnlessAskedAndNeverDeletesAFolder)
{
    auto* alpha = library().getSoundbankByTitle ("Alpha Bank");
    auto* bravo = library().getSoundbankByTitle ("Bravo Bank");
    auto* charlie = library().getSoundbankByTitle ("Charlie Bank");
    ASSERT_TRUE (alpha != nullptr && bravo != nullptr && charlie != nullptr);
    // The archive paths are copied before any removal, so the later checks on disk need no
    // soundbank objects.
    const juce::File alphaArchive (alpha->getFullPathName()), bravoArchive (bravo->getFullPathName());

    // Charlie's path names a folder (with something in it, and it stays empty-handed otherwise).
    const auto folder = bankFolder.getChildFile ("Charlie Folder");
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("keep.txt").replaceWithText ("kept");
    charlie->setFullPathName (folder.getFullPathName());

    {
        RemoveSoundbanksTask task (library(), { alpha->getId() }, false);
        EXPECT_FALSE (task.hasProgressBar());
        EXPECT_FALSE (task.hasCancelButton());
        ProgressTaskRunner::runTask (task);
    }
    ASSERT_FALSE (runner.getRecords().empty());
    EXPECT_EQ (runner.getRecords().back().title, "REMOVING SOUNDBANKS...");
    EXPECT_EQ (runner.getRecords().back().message,
               "Please wait while Velorin is removing the soundbanks from your library and optimizing the database.");
    EXPECT_EQ (titlesInDatabaseFile(), juce::StringArray ("Bravo Bank", "Charlie Bank"));
    EXPECT_TRUE (alphaArchive.existsAsFile()) << "deleteFiles false keeps the archive";

    {
        // File deletion is on for both: Bravo's path is an archive and goes, Charlie's is a folder
        // and must stay with its content.
        RemoveSoundbanksTask task (library(), { bravo->getId(), charlie->getId() }, true);
        ProgressTaskRunner::runTask (task);
    }
    EXPECT_TRUE (titlesInDatabaseFile().isEmpty());
    EXPECT_EQ (library().getNumSoundbanks(), 0) << "the list is reloaded";
    EXPECT_FALSE (bravoArchive.exists());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_TRUE (folder.getChildFile ("keep.txt").existsAsFile());
    // Alpha left the library in the first run, so the later run with deletion on must not reach
    // its archive.
    EXPECT_TRUE (alphaArchive.existsAsFile());
}
} // namespace velorin::test
