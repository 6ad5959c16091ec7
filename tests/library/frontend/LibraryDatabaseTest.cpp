/*
 * Tests the library database from its creation through importing, streaming, ordering and removing
 * banks to its behaviour when it cannot be written. Most checks compare two views: what the
 * library object answers from memory and what a second connection reads from the file. Imports run
 * either through addSoundbankWithProgress, which goes through the recorded task runner, or through
 * addSoundbank directly with a progress value. Change messages and rebuilds after an import on
 * another thread arrive asynchronously, so those tests pump the message loop before they check.
 */
#include "library/frontend/LibraryTasks.h"
#include "library/frontend/VelorinLibraryDatabase.h"

#include "tests/library/frontend/FrontendFixture.h"

#include <thread>

using velorin::test::FrontendTest;
using velorin::test::pumpMessagesUntil;
using velorin::test::readAll;

namespace
{
/** Counts the change messages it receives. */
struct ChangeCounter : juce::ChangeListener
{
    // Registers here and unregisters in the destructor, so the broadcaster must outlive the
    // counter.
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Lists the paths in child order, so comparisons with it check the order of the top level too.
juce::StringArray topLevelPaths (VelorinLibraryDatabase& library)
{
    juce::StringArray paths;

    for (auto* item : library.getRootItem()->getChildren())
        paths.add (item->getPath());

    return paths;
}
} // namespace

using LibraryDatabase = FrontendTest;

TEST_F (LibraryDatabase, ANewDatabaseIsCreatedOnceInTheDocumentsFolder)
{
    const auto file = VelorinLibraryDatabase::getDatabaseFile();
    EXPECT_EQ (file, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                         .getChildFile ("VelorinPlayer/VelorinV3Library.db"));
    EXPECT_FALSE (file.getParentDirectory().exists()); // asking created nothing

    {
        // The block closes the library again before the file is queried and changed from outside.
        VelorinLibraryDatabase library;
        EXPECT_TRUE (file.existsAsFile());
    }

    EXPECT_EQ (runner.getTitles(), (juce::StringArray { "Updating Database" }));
    // The version table and SQLite's own tables are left out of the count.
    EXPECT_EQ (value ("SELECT count(*) FROM sqlite_master WHERE type='table' AND name != 'SchemaVersion' AND name NOT LIKE 'sqlite%'"), "12");

    // Two rows share one abbreviation. After the next opening the name 'Scratch' is gone and
    // 'Vinyl Cut' stands first, while 'Other cut' is kept: opening an existing database touches
    // the one row and not its duplicate.
    exec ("INSERT INTO Instrument (abbr,name) VALUES ('cut','Scratch'),('cut','Other cut')");
    {
        VelorinLibraryDatabase again;
    }

    // Still one title: opening an up-to-date database runs no further update task.
    EXPECT_EQ (runner.getTitles().size(), 1);
    EXPECT_EQ (rows ("SELECT name FROM Instrument WHERE abbr='cut' ORDER BY id"), (juce::StringArray { "Vinyl Cut", "Other cut" }));
}

TEST_F (LibraryDatabase, ImportsOpensStreamsAndBuildsTheTopLevel)
{
    VelorinLibraryDatabase library;
    const auto drums = archive ("Drum Loops", "Drums", { { "Loops/01drm100_A_1.wav", "first bytes" },
                                                         { "Loops/02drm100_B_1.wav", "second" } });

    EXPECT_EQ (library.findItemForUrl ("velorin:Drums/Loops"), nullptr);

    const auto id = idOf (library.addSoundbankWithProgress (drums.getFullPathName()));
    // Entry 0 is the database update made by the constructor, so the import is entry 1.
    EXPECT_EQ (runner.getTitles()[1], "IMPORTING: DRUM LOOPS");
    EXPECT_DOUBLE_EQ (runner.getRecords()[1].lastProgress, 1.0);

    ASSERT_EQ (library.getNumSoundbanks(), 1);
    EXPECT_EQ (library.getSoundbankById (id), library.getSoundbank (0));
    EXPECT_EQ (library.getSoundbankByTitle ("Drums"), library.getSoundbank (0));
    // Lookup by title is case-sensitive, and the index lookups below return null out of range.
    EXPECT_EQ (library.getSoundbankByTitle ("drums"), nullptr);
    EXPECT_EQ (library.getSoundbank (-1), nullptr);
    EXPECT_EQ (library.getSoundbank (1), nullptr);

    // The tree is current when the call returns, and an address missed before now resolves.
    EXPECT_EQ (topLevelPaths (library), (juce::StringArray { "userfolder:USERBANKS", "", "velorin:Drums" }));
    EXPECT_EQ (library.getLevelNames(), (juce::StringArray { "Library Content" }));
    auto folder = library.findItemForUrl ("velorin:Drums/Loops");
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (folder->getChildren().size(), 2);

    auto stream = library.openSampleStream ("velorin:Drums/Loops/01drm100_A_1.wav");
    auto other = library.openSampleStream ("velorin:Drums/Loops/02drm100_B_1.wav");
    // A second stream on the same sample is dropped half-way through the test to show that the
    // first one does not depend on it.
    auto again = library.openSampleStream ("velorin:Drums/Loops/01drm100_A_1.wav");
    ASSERT_NE (stream, nullptr);
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (readAll (*stream), "first bytes");
    again.reset();
    // Position 6 is just past "first ", so the rest of "first bytes" reads as "bytes".
    stream->setPosition (6);
    EXPECT_EQ (readAll (*stream), "bytes");
    EXPECT_EQ (readAll (*other), "second");

    // Here a bank without a sample, a wrong case in bank or folder, a missing scheme and an
    // unknown bank give no stream. The usersample address opens the same sample as its velorin
    // counterpart.
    for (const auto* url : { "velorin:Drums", "velorin:drums/Loops/01drm100_A_1.wav", "velorin:Drums/loops/01drm100_A_1.wav",
                             "usersample:Drums/Loops/01drm100_A_1.wav", "no scheme", "velorin:Other/Loops/01drm100_A_1.wav" })
    {
        EXPECT_EQ (library.openSampleStream (url) == nullptr, juce::String (url) != "usersample:Drums/Loops/01drm100_A_1.wav") << url;
    }

    // A missing archive gives no stream.
    drums.moveFileTo (drums.getSiblingFile ("elsewhere.velorin"));
    // Two streams from this archive are still held here, yet a new request fails once the file has
    // moved.
    EXPECT_EQ (library.openSampleStream ("velorin:Drums/Loops/01drm100_A_1.wav"), nullptr);
}

TEST_F (LibraryDatabase, ArchivesAreMatchedByFileNameAndTitle)
{
    VelorinLibraryDatabase library;
    // Calling addSoundbank directly bypasses the task runner, so the caller supplies the progress
    // value and can inspect it after each call.
    std::atomic<double> progress { 0 };
    const auto first = archive ("Bank", "Bank", { { "L/01drm100_A_1.wav", "a" } });
    const auto id = idOf (library.addSoundbank (first.getFullPathName(), progress));
    EXPECT_DOUBLE_EQ (progress.load(), 1.0);

    // The same file name elsewhere is the same archive, moved: only its path changes.
    const auto moved = scratch.get().getChildFile ("moved/Bank.velorin");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (first.copyFileTo (moved));
    EXPECT_EQ (idOf (library.addSoundbank (moved.getFullPathName(), progress)), id);
    // Progress stood at 1.0 after the first import. Reading 0.0 shows that the call reset it and
    // then returned the known id without running an import to its end.
    EXPECT_DOUBLE_EQ (progress.load(), 0.0);
    EXPECT_EQ (library.getSoundbank (0)->getFullPathName(), moved.getFullPathName());
    EXPECT_EQ (value ("SELECT fullPathName FROM Soundbank"), moved.getFullPathName());

    // Another file whose title an installed bank has (in any case) is refused, writing nothing.
    const auto sameTitle = archive ("Other", "BANK", { { "L/01drm100_A_1.wav", "b" } });
    EXPECT_EQ (errorOf (library.addSoundbank (sameTitle.getFullPathName(), progress)),
               "A soundbank with the title 'BANK' is already installed.");
    EXPECT_EQ (value ("SELECT count(*) FROM Soundbank"), "1");

    // A file name differing only in case is another archive.
    const auto broken = scratch.writeText ("bank.velorin", "not an archive");
    const auto error = errorOf (library.addSoundbank (broken.getFullPathName(), progress));
    // The reason follows on a second line, and its wording is left open here.
    EXPECT_TRUE (error.startsWith ("The soundbank 'bank.velorin' could not be opened.\n ")) << error;
    // Progress ends at 1.0 after a failed import as well.
    EXPECT_DOUBLE_EQ (progress.load(), 1.0);
}

TEST_F (LibraryDatabase, BanksAreKeptInNaturalTitleOrder)
{
    VelorinLibraryDatabase library;
    std::atomic<double> progress { 0 };

    // Titles arrive out of order, so each import has to find its place in the list. Spaces become
    // underscores in the file name only; the title keeps them.
    for (const auto* title : { "Pack 10", "Pack 2", "pack 1", "Alpha" })
        idOf (library.addSoundbank (archive (juce::String (title).replace (" ", "_"), title).getFullPathName(), progress));

    juce::StringArray titles;
    for (auto* bank : library.getSoundbanks())
        titles.add (bank->getTitle());

    // Numbers compare by value, so 2 comes before 10, and case is ignored, so "pack 1" sits among
    // the capitalised titles.
    EXPECT_EQ (titles, (juce::StringArray { "Alpha", "pack 1", "Pack 2", "Pack 10" }));

    // A reload takes the title column's own order.
    library.reloadSoundbanks();
    titles.clear();
    for (auto* bank : library.getSoundbanks())
        titles.add (bank->getTitle());

    // Compared as text, "Pack 10" comes before "Pack 2" because '1' sorts before '2'. Case is
    // still ignored.
    EXPECT_EQ (titles, (juce::StringArray { "Alpha", "pack 1", "Pack 10", "Pack 2" }));
}

TEST_F (LibraryDatabase, RemovingBanksDeletesFilesOnlyAfterTheRowsAreGone)
{
    VelorinLibraryDatabase library;
    std::atomic<double> progress { 0 };
    const auto kept = archive ("Kept", "Kept", { { "L/01drm100_A_1.wav", "a" } });
    const auto gone = archive ("Gone", "Gone", { { "L/01drm100_A_1.wav", "b" } });
    idOf (library.addSoundbank (kept.getFullPathName(), progress));
    const auto goneId = idOf (library.addSoundbank (gone.getFullPathName(), progress));
    // Taken before the removal and used after it, at the end of the test.
    auto* goneBank = library.getSoundbankById (goneId);

    // The trigger makes SQLite itself refuse the delete, which forces the failure path without
    // touching the library code.
    exec ("CREATE TRIGGER refuse BEFORE DELETE ON Soundbank BEGIN SELECT RAISE (ABORT, 'refused'); END;");
    EXPECT_TRUE (library.removeSoundbanks ({ goneId }, true).contains ("refused"));
    EXPECT_TRUE (gone.existsAsFile());
    // Both banks' samples are still there: a refused removal leaves no partly deleted bank behind,
    // neither in the file nor in memory.
    EXPECT_EQ (value ("SELECT count(*) FROM Sample"), "2");
    EXPECT_EQ (library.getNumSoundbanks(), 2);

    exec ("DROP TRIGGER refuse");
    EXPECT_EQ (library.removeSoundbanks ({ goneId }, true), "");
    EXPECT_FALSE (gone.existsAsFile());
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (rows ("SELECT title FROM Soundbank"), (juce::StringArray { "Kept" }));
    EXPECT_EQ (value ("SELECT count(*) FROM Sample"), "1");
    // The bank's folders go with it, not just its own row and its samples.
    EXPECT_EQ (value ("SELECT count(*) FROM SoundbankFolder WHERE soundbankId=" + juce::String (goneId)), "0");
    EXPECT_EQ (library.getNumSoundbanks(), 1);

    // A removed bank stays readable through pointers handed out before.
    EXPECT_EQ (goneBank->getTitle(), "Gone");
}

TEST_F (LibraryDatabase, ChangeMessagesAreSentForTrueResultsOnly)
{
    VelorinLibraryDatabase library;
    ChangeCounter counter (library);

    // Neither a false result with notification on nor a true result with notification off may send
    // a message. The pump below gives a wrong one time to arrive.
    EXPECT_FALSE (library.runAndNotify ([] { return false; }, true));
    EXPECT_TRUE (library.runAndNotify ([] { return true; }, false));
    velorin::test::pumpMessagesFor (20);
    EXPECT_EQ (counter.count, 0);

    EXPECT_TRUE (library.runAndNotify ([] { return true; }, true));
    // Both calls are made before the message loop runs, so their messages can merge into one.
    EXPECT_TRUE (library.runAndNotify ([] { return true; }, true));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return counter.count > 0; }));
    // Pumps on after the first message, since a second one could still be on its way.
    velorin::test::pumpMessagesFor (20);
    EXPECT_EQ (counter.count, 1); // coalesced
}

TEST_F (LibraryDatabase, ImportWhileOtherThreadsOpenStreamsAndTheTreeIsBrowsed)
{
    VelorinLibraryDatabase library;
    std::atomic<double> progress { 0 };
    idOf (library.addSoundbank (archive ("First", "First", { { "L/01drm100_A_1.wav", "first" } }).getFullPathName(), progress));
    // Brings the tree up to date with the first bank before the other threads start.
    library.rebuildLibrary();

    velorin::test::ArchiveContents many;
    // The leading number stays within 01 to 90, and the counter in the middle keeps names unique:
    // i = 0 gives "01drm100_0_1.wav" and i = 90 gives "01drm100_90_1.wav".
    for (int i = 0; i < 200; ++i)
        many.push_back ({ juce::String::formatted ("L/%02ddrm100_%d_1.wav", 1 + i % 90, i), "x" });
    const auto second = archive ("Second", "Second", many);

    std::atomic<bool> done { false };
    std::atomic<int> opened { 0 };
    std::vector<std::thread> readers;

    // Four readers open and read a sample of the first bank over and over while the second is
    // imported. A stream counts only when its content is right.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back ([&] {
            while (! done)
                if (auto stream = library.openSampleStream ("velorin:First/L/01drm100_A_1.wav"))
                    if (readAll (*stream) == "first")
                        ++opened;
        });

    std::thread importer ([&] {
        std::atomic<double> importProgress { 0 };
        // A failed import is recorded by idOf but does not stop the thread, so the flag below is
        // still set and the loops end.
        idOf (library.addSoundbank (second.getFullPathName(), importProgress));
        done = true;
    });

    while (! done)
    {
        // The message thread browses the tree during the import, and the short dispatch run lets
        // pending rebuilds happen between two passes.
        for (auto* item : library.getRootItem()->getChildren())
            item->getChildren();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // All threads use locals of this test by reference, so they must be joined before it returns.
    importer.join();
    for (auto& reader : readers)
        reader.join();

    // The import ended on another thread, so the new tree shows up here only after messages are
    // delivered. Four entries are the two fixed ones plus two banks.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return topLevelPaths (library).size() == 4; }));
    EXPECT_EQ (topLevelPaths (library), (juce::StringArray { "userfolder:USERBANKS", "", "velorin:First", "velorin:Second" }));
    // Makes sure that the readers really got streams; without it the test could pass with each
    // open failing.
    EXPECT_GT (opened.load(), 0);
}

TEST (AddSoundbankTask, TitlesFollowTheArchiveName)
{
    // Only the last extension is dropped, so "Deep.House.velorin" becomes DEEP.HOUSE. A name that
    // consists of nothing but an extension is kept whole.
    struct { const char* path; const char* title; } cases[] = {
        { "/banks/Drum Loops.velorin", "IMPORTING: DRUM LOOPS" },
        { "/x/Deep.House.velorin", "IMPORTING: DEEP.HOUSE" },
        { "/x/.velorin", "IMPORTING: .VELORIN" },
        { "/x/noext", "IMPORTING: NOEXT" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AddSoundbankTask::titleFor (c.path), c.title);
}

TEST_F (LibraryDatabase, ImportsLeaveTheFilterQueriesIndexesAndStatistics)
{
    VelorinLibraryDatabase library;
    const auto loops = archive ("Loops", "Loops", { { "Kick/01drm100_A_1.wav", "a" }, { "Kick/02drm124_c_1.wav", "b" } });
    idOf (library.addSoundbankWithProgress (loops.getFullPathName()));

    EXPECT_EQ (value ("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN ('idx_Sample_tempoGroup_bpm_sampleType',"
                      " 'idx_Sample_parentId_instrAbbr_name', 'idx_Instrument_abbr_name_family')"), "3");
    // SQLite fills sqlite_stat1 when ANALYZE runs.
    EXPECT_NE (value ("SELECT count(*) FROM sqlite_stat1 WHERE tbl='Sample'"), "0") << "the import analysed the library";

    // The tempo groups are read from the index, in the filter's own SQL.
    const auto plan = rows ("EXPLAIN QUERY PLAN SELECT " + juce::String (LibraryFilterBpm::defaultGroupExpression())
                            + " as bpmGroup_, count (1) FROM Sample s WHERE s.bpm > 30 AND s.sampleType != 3 GROUP BY bpmGroup_ ORDER BY s.bpm");
    // A covering index in the plan means that SQLite answers the query from the index alone,
    // without reading the table's rows.
    EXPECT_TRUE (plan.joinIntoString ("\n").contains ("COVERING INDEX idx_Sample_tempoGroup_bpm_sampleType")) << plan.joinIntoString ("\n");

    auto& options = library.getFilterOptions();
    options.selectFilterValue (LibraryFilterOptions::bpm, -1);
    library.rebuildLibrary();
    juce::StringArray groups;

    for (auto* item : library.getRootItem()->getChildren())
        groups.add (item->getName());

    // Tempo 100 falls into "100 - 110", so the lower bound belongs to the group, and 124 falls
    // into "120 - 130". The empty group between them is not listed.
    EXPECT_EQ (groups, (juce::StringArray { "100 - 110", "120 - 130" }));
}

TEST_F (LibraryDatabase, ADatabaseThatCannotBeWrittenIsReportedAndLeftAlone)
{
    // A folder at the file's path has to exist before the library is constructed, since the
    // constructor is what tries to open the database.
    VelorinLibraryDatabase::getDatabaseFile().createDirectory();
    VelorinLibraryDatabase library;

    EXPECT_EQ (library.getDatabaseError(), "The library database '" + VelorinLibraryDatabase::getDatabaseFile().getFullPathName()
                                               + "' cannot be opened for writing: it is a folder");
    EXPECT_TRUE (runner.getTitles().isEmpty()) << "no schema update was tried";

    std::atomic<double> progress { 0.0 };
    const auto bank = archive ("Loops", "Loops", { { "Kick/01drm100_A_1.wav", "a" } });
    // An import into the unusable database returns the error stored at opening.
    EXPECT_EQ (errorOf (library.addSoundbank (bank.getFullPathName(), progress)), library.getDatabaseError());
}
