/*
 * Checks the library schema reached by both ways into it: a new file, where the tables are created
 * at their current revision, and an old one, where they are patched step by step with their rows
 * kept. Both go through updateSchema(), and the outcome is read back from sqlite_master,
 * SchemaVersion and the tables over a separate connection. LogCapture tells the two ways apart,
 * since each patch writes a log line. A change of a column, an index or a revision has to be
 * repeated in the expected texts here.
 */
#include "library/database/DbTables.h"
#include "library/database/ProductGenreMap.h"
#include "library/database/SQLiteTransaction.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>

using velorin::test::LogCapture;
using velorin::test::ScratchDatabase;

namespace
{
/** Brings every library table up to date in one transaction, as the front end does at start. */
juce::String updateSchema (const ScratchDatabase& scratch)
{
    // Made before the transaction, so the table objects outlive it.
    const auto tables = createLibraryTables();
    SQLiteTransaction transaction (scratch.database());

    // Every table is asked before the first one is changed, so each looks at the database as it
    // was found. The answers are not used here, because createOrUpdate() is called for all tables
    // anyway.
    for (const auto& table : tables)
        table->needsUpdate (transaction);

    for (const auto& table : tables)
        table->createOrUpdate (transaction);

    // Read before the transaction is closed, so that the caller gets the errors of the updates
    // themselves.
    const auto errors = transaction.getErrorText();
    // A transaction already marked as failed may refuse to commit, as its errors go back to the
    // caller. A refusal without that mark fails the test here.
    EXPECT_TRUE (transaction.commitOrRollback() || transaction.isFailed());
    return errors;
}

// Takes its argument by value, so the caller's list keeps its order. Sorting both sides the same
// way makes a comparison independent of the order in which SQLite lists its objects.
juce::StringArray sortedCopy (juce::StringArray texts)
{
    texts.sort (false);
    return texts;
}
} // namespace

TEST (LibrarySchema, NewDatabaseHoldsExactlyTheLibraryTables)
{
    ScratchDatabase scratch;
    // Has to exist before the update runs, or patch lines would go unnoticed.
    LogCapture log;
    ASSERT_EQ (updateSchema (scratch), "");

    // Each entry is a row of sqlite_master as rows() joins it: type, name and SQL text. SQLite
    // keeps the text of a statement much as it was given, so even a blank after a comma in the
    // program's SQL would make a difference. Index names follow one pattern, "idx_", the table,
    // then the columns in index order: idx_Sample_key_parentId covers (key,parentId).
    const juce::StringArray expected {
        "table|Soundbank|CREATE TABLE Soundbank (id INTEGER PRIMARY KEY,fullPathName TEXT,serialPrefix TEXT,title TEXT COLLATE NOCASE,genre TEXT,rndEnabled INTEGER)",
        "index|idx_Soundbank_serialPrefix|CREATE INDEX idx_Soundbank_serialPrefix ON Soundbank (serialPrefix)",
        "index|idx_Soundbank_title|CREATE INDEX idx_Soundbank_title ON Soundbank (title)",
        "table|SchemaVersion|CREATE TABLE SchemaVersion (tableName TEXT PRIMARY KEY COLLATE NOCASE,revision INTEGER)",
        "index|idx_SchemaVersion_tableName|CREATE UNIQUE INDEX idx_SchemaVersion_tableName ON SchemaVersion (tableName)",
        "table|SoundbankFolder|CREATE TABLE SoundbankFolder (id INTEGER PRIMARY KEY,name TEXT,url TEXT COLLATE NOCASE,soundbankId INTEGER,parentId INTEGER,hierarchyLevel INTEGER)",
        "index|idx_SoundbankFolder_soundbankId|CREATE INDEX idx_SoundbankFolder_soundbankId ON SoundbankFolder (soundbankId)",
        "index|idx_SoundbankFolder_parentId_name_id|CREATE INDEX idx_SoundbankFolder_parentId_name_id ON SoundbankFolder (parentId,name,id)",
        "table|SampleAncestor|CREATE TABLE SampleAncestor (id INTEGER PRIMARY KEY,sampleId INTEGER,folderId INTEGER)",
        "index|idx_SampleAncestor_folderId_sampleId|CREATE INDEX idx_SampleAncestor_folderId_sampleId ON SampleAncestor (folderId,sampleId)",
        "table|Sample|CREATE TABLE Sample (id INTEGER PRIMARY KEY,name TEXT,url TEXT COLLATE NOCASE,soundbankId INTEGER,parentId INTEGER,instrAbbr TEXT,bpm INTEGER,bpmGroup INTEGER,key TEXT,sampleType INTEGER,folderType INTEGER,rating INTEGER)",
        "index|idx_Sample_url|CREATE INDEX idx_Sample_url ON Sample (url)",
        "index|idx_Sample_sampleType|CREATE INDEX idx_Sample_sampleType ON Sample (sampleType)",
        "index|idx_Sample_folderType|CREATE INDEX idx_Sample_folderType ON Sample (folderType)",
        "index|idx_Sample_rating|CREATE INDEX idx_Sample_rating ON Sample (rating)",
        "index|idx_Sample_soundbankId_sampleType|CREATE INDEX idx_Sample_soundbankId_sampleType ON Sample (soundbankId,sampleType)",
        "index|idx_Sample_soundbankId_folderType|CREATE INDEX idx_Sample_soundbankId_folderType ON Sample (soundbankId,folderType)",
        "index|idx_Sample_soundbankId_rating|CREATE INDEX idx_Sample_soundbankId_rating ON Sample (soundbankId,rating)",
        "index|idx_Sample_soundbankId_key_sampleType|CREATE INDEX idx_Sample_soundbankId_key_sampleType ON Sample (soundbankId,key,sampleType)",
        "index|idx_Sample_soundbankId_bpmGroup_sampleType|CREATE INDEX idx_Sample_soundbankId_bpmGroup_sampleType ON Sample (soundbankId,bpmGroup,sampleType)",
        "index|idx_Sample_key_folderType|CREATE INDEX idx_Sample_key_folderType ON Sample (key,folderType)",
        "index|idx_Sample_key_parentId|CREATE INDEX idx_Sample_key_parentId ON Sample (key,parentId)",
        "index|idx_Sample_key_sampleType|CREATE INDEX idx_Sample_key_sampleType ON Sample (key,sampleType)",
        "index|idx_Sample_key_bpmGroup_sampleType|CREATE INDEX idx_Sample_key_bpmGroup_sampleType ON Sample (key,bpmGroup,sampleType)",
        "index|idx_Sample_key_sampleType_bpmGroup|CREATE INDEX idx_Sample_key_sampleType_bpmGroup ON Sample (key,sampleType,bpmGroup)",
        "index|idx_Sample_instrAbbr_key_sampleType|CREATE INDEX idx_Sample_instrAbbr_key_sampleType ON Sample (instrAbbr,key,sampleType)",
        "index|idx_Sample_bpmGroup_sampleType|CREATE INDEX idx_Sample_bpmGroup_sampleType ON Sample (bpmGroup,sampleType)",
        "index|idx_Sample_instrAbbr_soundbankId_sampleType|CREATE INDEX idx_Sample_instrAbbr_soundbankId_sampleType ON Sample (instrAbbr,soundbankId,sampleType)",
        "index|idx_Sample_instrAbbr_parentId|CREATE INDEX idx_Sample_instrAbbr_parentId ON Sample (instrAbbr,parentId)",
        "index|idx_Sample_parentId_rating|CREATE INDEX idx_Sample_parentId_rating ON Sample (parentId,rating)",
        "index|idx_Sample_parentId_folderType|CREATE INDEX idx_Sample_parentId_folderType ON Sample (parentId,folderType)",
        "index|idx_Sample_bpmGroup_parentId|CREATE INDEX idx_Sample_bpmGroup_parentId ON Sample (bpmGroup,parentId)",
        "index|idx_Sample_bpmGroup_folderType|CREATE INDEX idx_Sample_bpmGroup_folderType ON Sample (bpmGroup,folderType)",
        "table|SampleTag|CREATE TABLE SampleTag (id INTEGER PRIMARY KEY,sampleId INTEGER,tag TEXT)",
        "index|idx_SampleTag_sampleId_tag|CREATE INDEX idx_SampleTag_sampleId_tag ON SampleTag (sampleId,tag)",
        "table|Instrument|CREATE TABLE Instrument (id INTEGER PRIMARY KEY,abbr TEXT,name TEXT,nameSortNo INTEGER,family TEXT,familySortNo INTEGER,wideGroup TEXT,shortName TEXT)",
        "index|idx_Instrument_abbr|CREATE INDEX idx_Instrument_abbr ON Instrument (abbr)",
        "index|idx_Instrument_family_name_abbr|CREATE INDEX idx_Instrument_family_name_abbr ON Instrument (family,name,abbr)",
        "table|SoundbankGenre|CREATE TABLE SoundbankGenre (id INTEGER PRIMARY KEY,name TEXT,serialPrefix TEXT)",
        "index|idx_SoundbankGenre_serialPrefix_name|CREATE INDEX idx_SoundbankGenre_serialPrefix_name ON SoundbankGenre (serialPrefix,name)",
        "index|idx_SoundbankGenre_name_serialPrefix|CREATE INDEX idx_SoundbankGenre_name_serialPrefix ON SoundbankGenre (name,serialPrefix)",
        "table|UserbankFolder|CREATE TABLE UserbankFolder (id INTEGER PRIMARY KEY,name TEXT COLLATE NOCASE,url TEXT COLLATE NOCASE,parentId INTEGER)",
        "index|idx_UserbankFolder_parentId_name_id|CREATE INDEX idx_UserbankFolder_parentId_name_id ON UserbankFolder (parentId,name,id)",
        "table|Userbank|CREATE TABLE Userbank (id INTEGER PRIMARY KEY,name TEXT COLLATE NOCASE,url TEXT COLLATE NOCASE,parentId INTEGER,lastModified INTEGER,stateXml TEXT)",
        "index|idx_Userbank_url|CREATE INDEX idx_Userbank_url ON Userbank (url)",
        "index|idx_Userbank_parentId_name_id|CREATE INDEX idx_Userbank_parentId_name_id ON Userbank (parentId,name,id)",
        "table|UserbankSample|CREATE TABLE UserbankSample (id INTEGER PRIMARY KEY,name TEXT COLLATE NOCASE,userbankId INTEGER,loopIndex INTEGER,sampleUrl TEXT COLLATE NOCASE)",
        "index|idx_UserbankSample_userbankId_loopIndex|CREATE INDEX idx_UserbankSample_userbankId_loopIndex ON UserbankSample (userbankId,loopIndex)",
        "table|InspirePool|CREATE TABLE InspirePool (id INTEGER PRIMARY KEY,name TEXT COLLATE NOCASE,lastModified INTEGER,active INTEGER)",
        "index|idx_InspirePool_id_name|CREATE INDEX idx_InspirePool_id_name ON InspirePool (id,name)",
        "table|InspirePoolSoundbank|CREATE TABLE InspirePoolSoundbank (id INTEGER PRIMARY KEY,inspirePoolId INTEGER,soundBankTitle INTEGER)",
        "index|idx_InspirePoolSoundbank_id_inspirePoolId_soundBankTitle|CREATE INDEX idx_InspirePoolSoundbank_id_inspirePoolId_soundBankTitle ON InspirePoolSoundbank (id,inspirePoolId,soundBankTitle)",
    };

    // Objects with SQL text are ours; the automatic index behind SchemaVersion's key has none.
    EXPECT_EQ (sortedCopy (scratch.rows ("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL")),
               sortedCopy (expected));
    // Only SchemaVersion needs such an index, for its TEXT primary key. The other tables have an
    // INTEGER PRIMARY KEY, which is the row id itself.
    EXPECT_EQ (scratch.rows ("SELECT name FROM sqlite_master WHERE sql IS NULL"),
               juce::StringArray ({ "sqlite_autoindex_SchemaVersion_1" }));

    // A new table is entered at its current revision at once: Instrument starts at 15, not at 0.
    // "Global" has a revision but no table, hence 14 rows for 13 tables. The order by rowid is the
    // order in which the entries were made, so it also pins the order of creation.
    EXPECT_EQ (scratch.rows ("SELECT tableName, revision FROM SchemaVersion ORDER BY rowid"),
               juce::StringArray ({ "Global|0", "SchemaVersion|0", "Soundbank|2", "SoundbankFolder|0",
                                    "SampleAncestor|0", "Sample|1", "SampleTag|0", "Instrument|15",
                                    "SoundbankGenre|3", "UserbankFolder|0", "Userbank|0", "UserbankSample|0",
                                    "InspirePool|0", "InspirePoolSoundbank|0" }));
    EXPECT_TRUE (log.linesOf ("SQLiteSchemaPatcher").isEmpty()) << "a new database runs no patch";

    // A second start finds everything current and changes nothing.
    const auto before = scratch.rows ("SELECT * FROM SchemaVersion");
    {
        // In a block of its own, so this transaction is over before updateSchema() opens the next
        // one on the same file.
        const auto tables = createLibraryTables();
        SQLiteTransaction transaction (scratch.database());

        for (const auto& table : tables)
            EXPECT_FALSE (table->needsUpdate (transaction)) << table->getName();
    }
    ASSERT_EQ (updateSchema (scratch), "");
    EXPECT_EQ (scratch.rows ("SELECT * FROM SchemaVersion"), before);
    // Had the second run inserted the built-in list again, this would be 952.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument"), "476");
}

TEST (LibrarySchema, OldTablesAreMigratedKeepingTheirRows)
{
    // The first id goes into the old database below, so the list must not be empty; the exact size
    // also pins the list itself.
    const auto enabled = getRndEnabledProductIds();
    ASSERT_EQ (enabled.size(), 7);

    ScratchDatabase scratch;
    // An old database built by hand: Soundbank at revision 0 still lacks rndEnabled, Sample is at
    // 0 and Instrument at 3. The remaining tables are absent and have to be created along the way.
    // One bank carries a listed product id and the other an id meant to be unlisted, and the
    // sample uses an abbreviation the built-in list does not know.
    scratch.exec ("CREATE TABLE SchemaVersion (tableName TEXT PRIMARY KEY COLLATE NOCASE,revision INTEGER);"
                  "INSERT INTO SchemaVersion VALUES ('Global', 0);"
                  "INSERT INTO SchemaVersion VALUES ('SchemaVersion', 0);"
                  "INSERT INTO SchemaVersion VALUES ('Soundbank', 0);"
                  "INSERT INTO SchemaVersion VALUES ('Sample', 0);"
                  "INSERT INTO SchemaVersion VALUES ('Instrument', 3);"
                  "CREATE TABLE Soundbank (id INTEGER PRIMARY KEY,fullPathName TEXT,serialPrefix TEXT,title TEXT COLLATE NOCASE,genre TEXT);"
                  "CREATE TABLE Sample (id INTEGER PRIMARY KEY,name TEXT,url TEXT COLLATE NOCASE,soundbankId INTEGER,parentId INTEGER,instrAbbr TEXT,bpm INTEGER,bpmGroup INTEGER,key TEXT,sampleType INTEGER,folderType INTEGER,rating INTEGER);"
                  "CREATE TABLE Instrument (id INTEGER PRIMARY KEY,abbr TEXT,name TEXT,nameSortNo INTEGER,family TEXT,familySortNo INTEGER,wideGroup TEXT,shortName TEXT);"
                  "INSERT INTO Instrument VALUES (1, 'old', 'Old Instrument', 1, 'Old', 1, 'Old', 'Old');"
                  "INSERT INTO Soundbank VALUES (1, '/banks/a.velorin', '" + enabled[0] + "', 'Listed Bank', 'House');"
                  "INSERT INTO Soundbank VALUES (2, '/banks/b.velorin', '999999', 'Other Bank', 'Rock');"
                  "INSERT INTO Sample VALUES (1, 'Loop One', 'velorin:Listed Bank/Loops/loop.wav', 1, 1, 'zzq', 120, '120 - 130', 'C', 2, 2, 4);");

    // Starts after the setup, so it holds just the lines of the migration.
    LogCapture log;
    ASSERT_EQ (updateSchema (scratch), "");

    // The new column is filled from serialPrefix: 1 for the id taken from the list, 0 for 999999.
    // The other columns come through unchanged.
    EXPECT_EQ (scratch.rows ("SELECT id, fullPathName, serialPrefix, title, genre, rndEnabled FROM Soundbank ORDER BY id"),
               juce::StringArray ("1|/banks/a.velorin|" + enabled[0] + "|Listed Bank|House|1",
                                  "2|/banks/b.velorin|999999|Other Bank|Rock|0"));
    // This column order is found in a migrated database. A new one has
    // (instrAbbr,soundbankId,sampleType) instead, as the list in the first test shows, so queries
    // cannot count on finding either index by name.
    EXPECT_EQ (scratch.value ("SELECT sql FROM sqlite_master WHERE name='idx_Sample_instrAbbr_sampleType_soundbankId'"),
               "CREATE INDEX idx_Sample_instrAbbr_sampleType_soundbankId ON Sample (instrAbbr,sampleType,soundbankId)");
    // Here SQL joins the two columns itself, so the query returns a single one. The rating is set
    // by the user and could not be restored from a sound bank if the migration lost it.
    EXPECT_EQ (scratch.value ("SELECT name || '|' || rating FROM Sample"), "Loop One|4");

    // Instrument from revision 3: rewritten from the list, the old row gone, the sample's
    // unknown abbreviation filed under "Other".
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument"), "477");
    // The total alone would not prove this: 477 is the 476 built-in rows plus one, and that one
    // must be "zzq" and not the old row.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument WHERE abbr='old'"), "0");
    EXPECT_EQ (scratch.rows ("SELECT abbr, name, nameSortNo, family, familySortNo FROM Instrument WHERE family='Other'"),
               juce::StringArray ({ "zzq|zzq|1|Other|1000" }));

    // The revisions end where a new database starts, so the next start finds nothing to patch in
    // these tables.
    EXPECT_EQ (scratch.rows ("SELECT tableName, revision FROM SchemaVersion WHERE tableName IN ('Soundbank', 'Sample', 'Instrument') ORDER BY rowid"),
               juce::StringArray ({ "Soundbank|2", "Sample|1", "Instrument|15" }));

    const auto patched = log.linesOf ("SQLiteSchemaPatcher");
    // One line per revision step: Soundbank from 0 to 2, Sample from 0 to 1, Instrument from 3 to
    // 15. Tables created from nothing add none. The check is fatal because the lines below index
    // up to 14.
    ASSERT_EQ (patched.size(), 2 + 1 + 12);
    EXPECT_EQ (patched[0], "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Soundbank to revision 1");
    // Entries 0 and 1 belong to Soundbank and 2 to Sample, so Instrument starts at 3. Each line
    // names the revision reached, here 4 coming from 3; the twelfth step is entry 14 and reaches
    // 15.
    EXPECT_EQ (patched[3], "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Instrument to revision 4");
    EXPECT_EQ (patched[14], "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Instrument to revision 15");
}

TEST (LibrarySchema, ColumnsCompareAndStoreAsDeclared)
{
    ScratchDatabase scratch;
    ASSERT_EQ (updateSchema (scratch), "");
    // A NULL for the id lets SQLite choose the next one. The values are given by position, so a
    // column added to one of these tables breaks the statement until it gets a value here.
    scratch.exec ("INSERT INTO InspirePoolSoundbank VALUES (NULL, 1, '007');"
                  "INSERT INTO InspirePoolSoundbank VALUES (NULL, 1, 'Bank 7');"
                  "INSERT INTO Soundbank VALUES (NULL, '/p', '1', 'My Bank', '', 0);"
                  "INSERT INTO Instrument VALUES (NULL, 'Xyz', 'n', 1, 'f', 1, 'w', 's');");

    // soundBankTitle is declared INTEGER, so SQLite turns a text that reads as a number into one:
    // '007' is stored as 7 and loses its zeros. 'Bank 7' does not read as a number and stays text.
    EXPECT_EQ (scratch.rows ("SELECT soundBankTitle FROM InspirePoolSoundbank ORDER BY id"), juce::StringArray ({ "7", "Bank 7" }));
    // The column's COLLATE NOCASE does this without any help from the query. It folds only the
    // letters A to Z, so accented letters still differ by case.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Soundbank WHERE title='MY BANK'"), "1") << "titles ignore case";
    // abbr has no such collation, which is what lets "sax" and "Sax" be separate rows of the
    // built-in list. The zero also relies on that list having no 'xyz' of its own.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Instrument WHERE abbr='xyz'"), "0") << "abbreviations keep case";
}
