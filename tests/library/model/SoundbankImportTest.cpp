/*
 * Runs importSoundbank on archives built for each test and compares the database rows, the
 * reported error and the last progress value with the expected ones. A LibraryFile provides the
 * database the import writes to, although runImport never hands it over, so it has to exist before
 * the import starts. Some tests force errors or copy the database in mid-transaction, to see that
 * a bank is stored whole or not at all. The last ones check serial prefixes and VelorinSoundbank
 * objects built without an import.
 */
#include "library/database/ProductGenreMap.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/SoundbankImport.h"

#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

using velorin::test::buildArchive;
using velorin::test::LibraryFile;
using velorin::test::plistText;
using velorin::test::readAll;
using velorin::test::ScratchFolder;

namespace
{
// Holds the result of one import. A null bank means failure, and error then says why; after a
// success error is left at its default. A progress of -1 means that the import stored no value.
struct Imported
{
    std::unique_ptr<VelorinSoundbank> bank;
    SoundbankImportError error;
    double progress = -1;
};

Imported runImport (const juce::File& archive)
{
    std::atomic<double> progress { -1.0 };
    auto result = importSoundbank (archive.getFullPathName(), &progress);

    Imported imported;
    imported.progress = progress.load();

    // One alternative is filled: get_if gives null unless the import returned a bank, and the bank
    // is then moved out so that the caller owns it.
    if (auto* bank = std::get_if<std::unique_ptr<VelorinSoundbank>> (&result))
        imported.bank = std::move (*bank);
    else
        imported.error = std::get<SoundbankImportError> (result);

    return imported;
}

/** Rows of the import tables other than genres and instruments. */
juce::StringArray bankRows (const velorin::test::ScratchDatabase& db)
{
    juce::StringArray rows;
    rows.addArray (db.rows ("SELECT * FROM Soundbank"));
    rows.addArray (db.rows ("SELECT * FROM SoundbankFolder"));
    rows.addArray (db.rows ("SELECT * FROM Sample"));
    rows.addArray (db.rows ("SELECT * FROM SampleAncestor"));
    return rows;
}

/** Tables, indexes and triggers; the planner's statistics, which every import refreshes, aside. */
constexpr const char* schemaQuery = "SELECT type,name,sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_stat%' ORDER BY name";

/** Every address the database holds for the samples of a bank, with the entry path that the
    stream opener would derive from it. */
juce::StringArray entryPathsOfSamples (const velorin::test::ScratchDatabase& db)
{
    juce::StringArray paths;

    // Cuts at the first slash: velorin:Cases/Top_s.wav becomes Top_s.wav. This works because a
    // bank's title, which comes before that slash, holds none itself.
    for (const auto& url : db.rows ("SELECT url FROM Sample ORDER BY id"))
        paths.add (url.fromFirstOccurrenceOf ("/", false, false));

    return paths;
}
} // namespace

TEST (SoundbankImport, WritesTheBankItsFoldersAndSamples)
{
    LibraryFile library;
    ScratchFolder scratch;
    // Five of these entries become samples, including the one ending in .WAV. The name must end in
    // the extension, so a.wav.bak is passed over. The genre given here loses to the product map's
    // entry for 4101.
    const auto archive = buildArchive (scratch, "Acoustic",
                                       { { "Info.plist", plistText ("Acoustic Drums", "410100123", "Ignored") },
                                         { "Loops/Brushes/01drm090_Brush_1.wav", "B" },
                                         { "Loops/Brushes/Deep/02bse100_Walk_e_1.wav", "W" },
                                         { "Loops/readme.txt", "not a sample" },
                                         { "Loops/a.wav.bak", "not a sample" },
                                         { "Mix/01mix120_Full_C_1.wav", "M" },
                                         { "Mix/02gtr120_Riff_C_1.WAV", "G" },
                                         { "09top000_Hit_s.wav", "T" } });

    auto imported = runImport (archive);
    ASSERT_NE (imported.bank, nullptr) << imported.error.text;

    auto& bank = *imported.bank;
    EXPECT_EQ (bank.getId(), 1);
    EXPECT_EQ (bank.getTitle(), "Acoustic Drums");
    EXPECT_EQ (bank.getSerialPrefix(), "4101");
    EXPECT_EQ (bank.getStatus(), soundbankAvailable);
    ASSERT_NE (bank.getRootFolder(), nullptr);

    const auto path = archive.getFullPathName();
    // Rows in the order of bankRows. Names are split into columns: 01drm090_Brush_1.wav gives drm,
    // tempo 90 and the range 090 - 100, while tempo 000 gives 0 and N/A. In the folder rows the
    // last number is the depth, 0 for the root folder. The final twelve rows link each sample to
    // its own folder first, then to each folder above: sample 2 to folders 3, 2 and 1.
    const juce::StringArray expected {
        "1|" + path + "|4101|Acoustic Drums|House|0",
        "1|Acoustic Drums|velorin:Acoustic Drums|1|NULL|0",
        "2|Loops|velorin:Acoustic Drums/Loops|1|1|1",
        "3|Brushes|velorin:Acoustic Drums/Loops/Brushes|1|2|2",
        "4|Deep|velorin:Acoustic Drums/Loops/Brushes/Deep|1|3|3",
        "5|Mix|velorin:Acoustic Drums/Mix|1|1|1",
        // Archive order: siblings by name, so the top-level file comes first.
        "1|09top000_Hit_s.wav|velorin:Acoustic Drums/09top000_Hit_s.wav|1|1|top|0| (N/A)| (N/A)|3|2|0",
        "2|01drm090_Brush_1.wav|velorin:Acoustic Drums/Loops/Brushes/01drm090_Brush_1.wav|1|3|drm|90|090 - 100| (N/A)|2|2|0",
        "3|02bse100_Walk_e_1.wav|velorin:Acoustic Drums/Loops/Brushes/Deep/02bse100_Walk_e_1.wav|1|4|bse|100|100 - 110|e|2|2|0",
        "4|01mix120_Full_C_1.wav|velorin:Acoustic Drums/Mix/01mix120_Full_C_1.wav|1|5|mix|120|120 - 130|C|1|1|0",
        "5|02gtr120_Riff_C_1.WAV|velorin:Acoustic Drums/Mix/02gtr120_Riff_C_1.WAV|1|5|gtr|120|120 - 130|C|2|1|0",
        "1|1|1",
        "2|2|3", "3|2|2", "4|2|1",
        // Three folders deep: Deep, Brushes, Loops and the root folder.
        "5|3|4", "6|3|3", "7|3|2", "8|3|1",
        "9|4|5", "10|4|1",
        "11|5|5", "12|5|1",
    };
    EXPECT_EQ (bankRows (library.scratch).joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // Unknown abbreviations were filed under "Other"; the product map's genre won over the metadata.
    EXPECT_EQ (library.scratch.rows ("SELECT abbr,family FROM Instrument WHERE family='Other' ORDER BY abbr"),
               (juce::StringArray { "gtr|Other", "top|Other" }));
    EXPECT_EQ (bank.getGenre(), "House");

    // The file list was read, never the contents; the last progress is the last file's.
    const KTArchive::KTFileArchive reader (archive);
    // Counts each file in the archive, sample or not. With eight files the last progress is 0.2 +
    // 0.7 * 7 / 8 = 0.8125.
    const auto n = reader.getNumFiles();
    EXPECT_DOUBLE_EQ (imported.progress, 0.2 + 0.7 * (n - 1) / n);
}

TEST (SoundbankImport, TheTreeLoadsBackWithAddressesAndDescriptions)
{
    LibraryFile library;
    ScratchFolder scratch;
    const auto archive = buildArchive (scratch, "Tree",
                                       { { "Info.plist", plistText ("Tree") },
                                         { "Loops/02bse095_Groove_e_1.wav", "b" },
                                         { "Loops/01bse095_Groove_e_1.wav", "a" },
                                         { "One Shots/03key000_Hit_s.wav", "c" },
                                         { "Loops/04QQQ100_Odd_C_1.wav", "q" } });
    ASSERT_NE (runImport (archive).bank, nullptr);

    // Drop the unknown abbreviation's row: its sample must no longer be listed.
    library.scratch.exec ("DELETE FROM Instrument WHERE abbr='QQQ'");

    // Built from the stored values with id 1, not taken from the import, whose bank is already
    // gone, so the tree has to come from the database.
    VelorinSoundbank bank (1, archive.getFullPathName(), "0", "Tree", "");
    auto* root = bank.getRootFolder();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getPath(), "velorin:Tree");

    auto& top = root->getChildren();
    ASSERT_EQ (top.size(), 2);
    EXPECT_EQ (top[0]->getName(), "Loops");
    EXPECT_TRUE (top[0]->containsSamples());
    EXPECT_FALSE (root->containsSamples());

    const auto samples = bank.getAllSamples();
    juce::StringArray seen;

    for (auto* sample : samples)
        seen.add (sample->getPath() + " = " + sample->getDescription());

    // Descriptions join tempo, instrument name and key, leaving out what a name lacks: 000 is no
    // tempo and 03key000_Hit_s has no key, so Keys is all that remains. The two Loops samples come
    // back sorted, though the archive was given 02 before 01.
    EXPECT_EQ (seen, (juce::StringArray { "velorin:Tree/Loops/01bse095_Groove_e_1.wav = 95 BPM E-Bass KEY e",
                                          "velorin:Tree/Loops/02bse095_Groove_e_1.wav = 95 BPM E-Bass KEY e",
                                          "velorin:Tree/One Shots/03key000_Hit_s.wav = Keys" }));

    // Found from the root item by address; below it, a root folder keeps its address.
    VelorinLibraryItem::List topLevel;
    topLevel.add (root);
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootItemHolder = new VelorinLibraryRootItem (topLevel);
    auto& rootItem = *rootItemHolder;
    root->setParent (&rootItem);

    auto found = rootItem.findItem ("velorin:Tree/One Shots/03key000_Hit_s.wav");
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->getItemType(), 3);
    EXPECT_EQ (dynamic_cast<SoundbankSample&> (*found).getSoundbankId(), 1);
    EXPECT_EQ (rootItem.findItem ("velorin:Tree/Loops"), top[0]);
}

TEST (SoundbankImport, EveryAddressNamesAnArchiveEntry)
{
    LibraryFile library;
    ScratchFolder scratch;
    // Two entries differ solely in the case of a folder name. Their contents differ as well, so a
    // lookup that ignored case would give one text twice and miss the other.
    const auto archive = buildArchive (scratch, "Cases",
                                       { { "Info.plist", plistText ("Cases") },
                                         { "Loops/Drums/01drm100_A_1.wav", "upper" },
                                         { "Loops/drums/01drm100_A_1.wav", "lower" },
                                         { "Top_s.wav", "top" } });
    ASSERT_NE (runImport (archive).bank, nullptr);

    const KTArchive::KTFileArchive reader (archive);
    const auto paths = entryPathsOfSamples (library.scratch);
    ASSERT_EQ (paths.size(), 3);

    juce::StringArray contents;

    for (const auto& entryPath : paths)
    {
        const auto index = reader.findFileIndex (entryPath);
        ASSERT_TRUE (index.has_value()) << entryPath;
        auto stream = reader.createInputStream (*index);
        contents.add (readAll (*stream));
    }

    contents.sort (false);
    EXPECT_EQ (contents, (juce::StringArray { "lower", "top", "upper" }));
}

TEST (SoundbankImport, ArchiveErrorsWriteNothing)
{
    LibraryFile library;
    ScratchFolder scratch;
    const auto noMetadata = buildArchive (scratch, "NoPlist", { { "Loops/a.wav", "a" } });

    // The expected progress tells where each import stopped: a file that does not exist ends it at
    // 0.05, an archive without Info.plist at 0.1.
    struct
    {
        juce::File archive;
        double progress;
    } cases[] = {
        { scratch.get().getChildFile ("missing.velorin"), 0.05 },
        { noMetadata, 0.1 },
    };

    for (const auto& c : cases)
    {
        auto imported = runImport (c.archive);
        EXPECT_EQ (imported.bank, nullptr);
        EXPECT_EQ (imported.error.kind, SoundbankImportError::archiveError);
        EXPECT_NE (imported.error.text, "");
        EXPECT_DOUBLE_EQ (imported.progress, c.progress);
    }

    EXPECT_EQ (runImport (cases[0].archive).error.text, "The specified file does not exist.");
    EXPECT_EQ (bankRows (library.scratch), juce::StringArray());
}

TEST (SoundbankImport, DatabaseErrorAtTheTenthSampleRollsEverythingBack)
{
    LibraryFile library;
    ScratchFolder scratch;
    velorin::test::ArchiveContents files { { "Info.plist", plistText ("Ten", "98765432", "Dub") } };

    // Twelve names carry ten made-up abbreviations: i = 1 gives 01QQ1100_A_C_1.wav with QQ1 and
    // tempo 100, while 11 and 12 reuse QQ1 and QQ2. Instrument rows added for them must vanish
    // with the rollback too.
    for (int i = 1; i <= 12; ++i)
        files.push_back ({ juce::String::formatted ("Loops/%02dQQ%d100_A_C_1.wav", i, i % 10), "x" });

    const auto archive = buildArchive (scratch, "Ten", files);
    // Nine samples go in; the trigger then counts nine rows before the next insert and refuses the
    // tenth with a text the error must carry.
    library.scratch.exec ("CREATE TRIGGER tenth BEFORE INSERT ON Sample WHEN (SELECT count(*) FROM Sample) >= 9"
                          " BEGIN SELECT RAISE (ABORT, 'tenth sample refused'); END;");

    const auto instrumentsBefore = library.scratch.rows ("SELECT * FROM Instrument");
    const auto schemaBefore = library.scratch.rows (schemaQuery);
    auto imported = runImport (archive);

    EXPECT_EQ (imported.bank, nullptr);
    EXPECT_EQ (imported.error.kind, SoundbankImportError::databaseError);
    EXPECT_TRUE (imported.error.text.contains ("tenth sample refused")) << imported.error.text;
    EXPECT_EQ (bankRows (library.scratch), juce::StringArray());
    EXPECT_EQ (library.scratch.rows ("SELECT * FROM Instrument"), instrumentsBefore);
    // The genre row outlasts the rollback: Dub stays stored for prefix 987, from serial 98765432,
    // though no bank uses it.
    EXPECT_EQ (library.scratch.rows ("SELECT name FROM SoundbankGenre WHERE serialPrefix='987'"),
               (juce::StringArray { "Dub" }));
    // The bank was larger than the (empty) library: its indexes were dropped for a bulk
    // insert, and came back with the rollback.
    EXPECT_EQ (library.scratch.rows (schemaQuery), schemaBefore);
}

namespace
{
/** What a process that dies at this point leaves on disk: the database file and its journal,
    read through the connection's own file handles (opening the files again would drop the
    process's locks on them), copied next to the live file. */
struct LeftOnDisk
{
    // Static, because SQLite calls take and install as plain functions. All three are set before
    // an import: calls is not reset in this struct, and takeAtCall picks the one call that copies.
    static inline juce::File target;
    static inline int takeAtCall = 0;
    static inline int calls = 0;

    static void copy (sqlite3_file* file, const juce::File& to)
    {
        sqlite3_int64 size = 0;

        if (file == nullptr || file->pMethods == nullptr || file->pMethods->xFileSize (file, &size) != SQLITE_OK)
            return;

        // Takes the whole file as it has been written so far. Changes still in SQLite's page cache
        // are missing from it, just as they would be lost with the process.
        juce::MemoryBlock bytes ((size_t) size);

        if (size > 0 && file->pMethods->xRead (file, bytes.getData(), (int) size, 0) != SQLITE_OK)
            return;

        to.replaceWithData (bytes.getData(), bytes.getSize());
    }

    static void take (sqlite3_context* context, int, sqlite3_value**)
    {
        // Called once for each sample inserted, but copies at a single call, in the midst of the
        // open transaction.
        if (++calls != takeAtCall)
            return;

        auto* db = sqlite3_context_db_handle (context);
        sqlite3_file* main = nullptr;
        sqlite3_file* journal = nullptr;
        sqlite3_file_control (db, "main", SQLITE_FCNTL_FILE_POINTER, &main);
        sqlite3_file_control (db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal);
        copy (main, target);
        // SQLite looks for a journal under the database's full name plus -journal. Replacing the
        // extension gives just that: left-on-disk.db becomes left-on-disk.db-journal. Under
        // another name the copy would be opened without being restored.
        copy (journal, target.withFileExtension ("db-journal"));
    }

    static int install (sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        // SQL functions belong to one connection, so this has to run on the connection the import
        // opens itself, which registering it as an auto extension brings about.
        return sqlite3_create_function (db, "left_on_disk", 0, SQLITE_UTF8, nullptr, take, nullptr, nullptr);
    }
};
} // namespace

TEST (SoundbankImport, AnImportCutOffHalfWayLeavesTheLibraryAsItWas)
{
    // Into an empty library the indexes are dropped and built again around the inserts; into
    // one larger than the bank they are kept. Either way a process that dies with the
    // transaction open leaves a file whose journal restores the library as it was.
    struct
    {
        const char* what;
        int samplesBefore;
    } cases[] = { { "bulk insert", 0 }, { "indexes kept", 60 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryFile library;
        ScratchFolder scratch;

        const auto bank = [&scratch] (const juce::String& title, int samples) {
            velorin::test::ArchiveContents files { { "Info.plist", plistText (title) } };

            // Spreads the samples over three folders and keeps the name fields at their width: 1 +
            // i % 99 stays within two digits, and 60 + i runs from 060 to 119 for 60 samples.
            for (int i = 0; i < samples; ++i)
                files.push_back ({ juce::String::formatted ("Loops/Set%d/%02ddrm%03d_Take_C_1.wav", i % 3, 1 + i % 99, 60 + i), "x" });

            return buildArchive (scratch, title, files);
        };

        if (c.samplesBefore > 0)
        {
            ASSERT_NE (runImport (bank ("Before", c.samplesBefore)).bank, nullptr);
        }

        // Created after the first bank is in, because left_on_disk is not registered until later;
        // an insert into Sample before that would fail on an unknown function.
        library.scratch.exec ("CREATE TRIGGER leftOnDisk AFTER INSERT ON Sample BEGIN SELECT left_on_disk(); END;");
        const auto schemaBefore = library.scratch.rows (schemaQuery);
        const auto rowsBefore = bankRows (library.scratch);

        LeftOnDisk::target = scratch.get().getChildFile ("left-on-disk.db");
        // Falls within the 40 inserts of the bank Cut Off: 25 samples in and 15 to come.
        LeftOnDisk::takeAtCall = 25;
        LeftOnDisk::calls = 0;
        sqlite3_auto_extension ((void (*)()) LeftOnDisk::install);
        auto imported = runImport (bank ("Cut Off", 40));
        // Auto extensions apply to the whole process. This comes before the next assertion that
        // could leave the test early, so that later connections do not get the function.
        sqlite3_cancel_auto_extension ((void (*)()) LeftOnDisk::install);

        ASSERT_NE (imported.bank, nullptr) << imported.error.text;
        ASSERT_TRUE (LeftOnDisk::target.existsAsFile());
        EXPECT_EQ (library.scratch.value ("SELECT count(*) FROM Sample"), juce::String (c.samplesBefore + 40));

        // The next connection to open what was left plays the journal back.
        const velorin::test::ScratchDatabase left (LeftOnDisk::target);
        EXPECT_EQ (left.value ("PRAGMA integrity_check"), "ok");
        EXPECT_EQ (left.rows (schemaQuery), schemaBefore);
        EXPECT_EQ (bankRows (left), rowsBefore);
        EXPECT_EQ (library.scratch.rows (schemaQuery), schemaBefore);
    }
}

TEST (SoundbankImport, AFailedCommitIsAnError)
{
    LibraryFile library;
    ScratchFolder scratch;
    const auto archive = buildArchive (scratch, "Busy", { { "Info.plist", plistText ("Busy") }, { "L/01drm100_A_1.wav", "a" } });

    // A reader holding its shared lock keeps the import from committing.
    sqlite3* reader = nullptr;
    ASSERT_EQ (sqlite3_open (library.scratch.getFile().getFullPathName().toRawUTF8(), &reader), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ (sqlite3_prepare_v2 (reader, "SELECT * FROM Instrument", -1, &select, nullptr), SQLITE_OK);
    // The statement stays on its first row, unfinished, and so keeps the shared lock until it is
    // finalized below.
    ASSERT_EQ (sqlite3_step (select), SQLITE_ROW);

    const auto timeout = SQLiteDatabase::getBusyTimeout();
    // With no waiting time the commit fails at once instead of retrying. The setting is static, so
    // the old value goes back as soon as the import returns.
    SQLiteDatabase::setBusyTimeout (0);
    auto imported = runImport (archive);
    SQLiteDatabase::setBusyTimeout (timeout);

    // The statement goes first, as sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize (select);
    sqlite3_close (reader);

    EXPECT_EQ (imported.bank, nullptr);
    EXPECT_EQ (imported.error.kind, SoundbankImportError::databaseError);
    EXPECT_TRUE (imported.error.text.contains ("locked")) << imported.error.text;
    EXPECT_EQ (bankRows (library.scratch), juce::StringArray());
}

TEST (SoundbankImport, TitlesComeFromTheArchiveWhenMissingAndHoldNoSlash)
{
    LibraryFile library;
    ScratchFolder scratch;

    // An empty title falls back to the archive's name. A slash turns into a dash, since addresses
    // are cut at the first slash, and the quotes must reach the database unchanged.
    struct
    {
        const char* archiveName;
        const char* metadataTitle;
        const char* title;
    } cases[] = {
        { "Deep House", "", "Deep House" },
        { "Slashed", "AC/DC Drums", "AC-DC Drums" },
        { "Quoted", "Rock 'n' Roll", "Rock 'n' Roll" },
    };

    for (const auto& c : cases)
    {
        const auto archive = buildArchive (scratch, c.archiveName, { { "Info.plist", plistText (c.metadataTitle) }, { "L/01drm100_A_1.wav", "a" } });
        auto imported = runImport (archive);
        ASSERT_NE (imported.bank, nullptr) << imported.error.text;
        EXPECT_EQ (imported.bank->getTitle(), c.title);
        EXPECT_EQ (library.scratch.value ("SELECT title FROM Soundbank WHERE id=" + juce::String (imported.bank->getId())), c.title);
    }
}

TEST (SoundbankIdentity, SerialPrefixes)
{
    // Up to four characters are kept as they are. The longer cases fit an integer cut by its last
    // five digits: 410100123 gives 4101, ABCDE gives 0, and 99999999999 gives 21474, the start of
    // the largest signed 32-bit value, 2147483647.
    struct { const char* serial; const char* prefix; } cases[] = {
        { "0", "0" }, { "1234", "1234" }, { "ABCD", "ABCD" }, { "ABCDE", "0" }, { "410100123", "4101" },
        { " 410100123x", "4101" }, { "-410100123", "-4101" }, { "99999999999", "21474" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoundbankIdentity::serialPrefixOf (c.serial), c.prefix) << c.serial;
}

TEST (VelorinSoundbank, GenresFollowTheProductMapThenTheMetadata)
{
    LibraryFile library;
    const auto map = getProductGenreMap();
    ASSERT_GT (map.size(), 1);
    const auto knownPrefix = map.getAllKeys()[1];

    auto metadata = [] (const juce::String& serial, const juce::String& genre) {
        return juce::parseXML (plistText ("T", serial, genre));
    };

    VelorinSoundbank known ("/nowhere.velorin", metadata (knownPrefix, "Ignored"));
    EXPECT_EQ (known.getGenre(), map[knownPrefix]);

    // With neither a map entry nor a genre in the metadata, the bank gets Various, and creating
    // the object also stores that in the database.
    VelorinSoundbank unknown ("/nowhere.velorin", metadata ("77", ""));
    EXPECT_EQ (unknown.getGenre(), "Various");
    EXPECT_EQ (library.scratch.rows ("SELECT name FROM SoundbankGenre WHERE serialPrefix='77'"), (juce::StringArray { "Various" }));

    // An empty serial becomes prefix 0, and the map's value for 0 wins over the metadata's genre.
    VelorinSoundbank noSerial ("/nowhere.velorin", metadata ("", "Ignored"));
    EXPECT_EQ (noSerial.getSerialPrefix(), "0");
    EXPECT_EQ (noSerial.getGenre(), map["0"]);
    EXPECT_EQ (noSerial.getStatus(), soundbankMissing);
}

TEST (VelorinSoundbank, PathAndStatusFollowTheFile)
{
    LibraryFile library;
    ScratchFolder scratch;
    const auto file = scratch.writeText ("bank.velorin", "x");
    // Gives setFullPathName a row to update. Its path differs from the one passed to the
    // constructor below, so the status is seen to follow the object's own path.
    library.scratch.exec ("INSERT INTO Soundbank VALUES (7, '/old', '0', 'T', '', 0)");

    VelorinSoundbank bank (7, scratch.get().getFullPathName(), "0", "T", "");
    EXPECT_EQ (bank.getStatus(), soundbankMissing); // a folder
    EXPECT_FALSE (bank.fileExists());

    bank.setFullPathName (file.getFullPathName());
    EXPECT_EQ (bank.getStatus(), soundbankAvailable);
    EXPECT_TRUE (bank.fileExists());

    bank.setFullPathName ("/gone/bank.velorin");
    EXPECT_EQ (bank.getStatus(), soundbankMissing);
    EXPECT_EQ (library.scratch.value ("SELECT fullPathName FROM Soundbank WHERE id=7"), "/gone/bank.velorin");
}

TEST (VelorinSoundbank, PathCanBeSetWhileOtherThreadsReadIt)
{
    LibraryFile library;
    ScratchFolder scratch;
    // The first path exists on disk and the second is just a name, so the status changes along
    // with the path.
    const auto a = scratch.writeText ("a.velorin", "a").getFullPathName();
    const auto b = scratch.get().getChildFile ("b.velorin").getFullPathName();
    VelorinSoundbank bank (1, a, "0", "T", "");

    std::atomic<bool> done { false };
    std::vector<std::thread> readers;

    for (int t = 0; t < 3; ++t)
        readers.emplace_back ([&] {
            while (! done)
            {
                const auto path = bank.getFullPathName();
                EXPECT_TRUE (path == a || path == b);
                bank.getStatus();
            }
        });

    // The last round has i = 19, which is odd, so the path ends as a.
    for (int i = 0; i < 20; ++i)
        bank.setFullPathName (i % 2 == 0 ? b : a);

    // Set before joining, or the readers would loop on and join would never return.
    done = true;

    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (bank.getFullPathName(), a);
}
