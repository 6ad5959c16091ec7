/*
 * Runs table definitions against scratch databases and inspects the resulting schema, rows,
 * revision and log. A new table is created in its final form and stored at the newest revision,
 * while an existing one gets only the patches after its stored revision. The helpers set up an old
 * database and run createOrUpdate in a transaction of its own, so that the result is on disk
 * before the checks read it. The last tests cover column types that are not supported and the
 * index tools.
 */
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTable.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/database/SqlitePatch.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>

using velorin::test::LogCapture;
using velorin::test::ScratchDatabase;

namespace
{
/** A small table with two revisions: 1 adds a column, 2 fills it. Its default content is two
    rows, so a reset patch can be seen at work. */
struct TrackTable : SQLiteTable
{
    // The second patch can be replaced, so a test can make the update fail after patch 1 has
    // already succeeded.
    explicit TrackTable (const juce::String& secondPatch = "UPDATE Track SET plays=7;")
        : SQLiteTable ("Track")
    {
        addColumn ("id", integerType);
        // The flags ask for an index, for uniqueness and for case-insensitive comparison, in that
        // order. Here title gets a plain index and NOCASE, while code below gets UNIQUE and a
        // unique index.
        addColumn ("title", textType, true, false, true);
        addColumn ("code", textType, true, true);
        addColumn ("genreId", integerType);
        // New tables get this column from the definition and old ones from patch 1, so the two
        // must be kept in step.
        addColumn ("plays", integerType);
        // A comma-separated list makes one index over several columns, with the commas turned into
        // underscores in its name: idx_Track_genreId_title.
        addIndex ("genreId,title");
        // Patches count from 1 in the order they are added, and their number is the newest
        // revision. Inserting or reordering patches would make databases with a stored revision
        // skip or repeat one.
        addUpdatePatch ("ALTER TABLE Track ADD COLUMN plays INTEGER DEFAULT 0;");
        addUpdatePatch (secondPatch);
    }

    void fillDefaultContent (SQLiteTransaction& transaction) override
    {
        // The values go by column position: id, title, code, genreId, plays. NULL lets SQLite
        // choose the id, and the table must already have all five columns.
        SQLiteStatement insert (transaction, "INSERT INTO Track VALUES (NULL, ?, ?, 1, 0)");

        for (auto* title : { "Default A", "Default B" })
        {
            insert.reset();
            insert.bindText (1, title);
            // The title doubles as the code, which keeps the unique column free of duplicates.
            insert.bindText (2, title);
            insert.executeInsert();
        }
    }
};

/** The table as an older program left it: revision 0, without the column "plays". */
void makeRevisionZeroTrack (const ScratchDatabase& scratch, const char* storedRevisionRow)
{
    // The row for Track is passed in as SQL, so a test can choose the stored revision or pass an
    // empty string to leave the row out.
    scratch.exec (juce::String ("CREATE TABLE SchemaVersion (tableName TEXT PRIMARY KEY COLLATE NOCASE,revision INTEGER);"
                                "INSERT INTO SchemaVersion VALUES ('Global', 0);"
                                "INSERT INTO SchemaVersion VALUES ('SchemaVersion', 0);")
                  + storedRevisionRow
                  + "CREATE TABLE Track (id INTEGER PRIMARY KEY,title TEXT COLLATE NOCASE,code TEXT UNIQUE,genreId INTEGER);"
                    "INSERT INTO Track VALUES (5, 'Old One', 'o1', 2);"
                    "INSERT INTO Track VALUES (6, 'Old Two', 'o2', 3);");
}

juce::String createOrUpdate (const ScratchDatabase& scratch, SQLiteTable& table)
{
    // The transaction ends when this function returns, so callers see the committed or rolled back
    // state. The returned text is taken before that end.
    SQLiteTransaction transaction (scratch.database());
    return table.createOrUpdate (transaction);
}
} // namespace

TEST (SQLiteTable, NewTableIsCreatedWithIndicesContentAndNewestRevision)
{
    ScratchDatabase scratch;
    TrackTable table;
    LogCapture log;

    EXPECT_EQ (createOrUpdate (scratch, table), "");

    // Ordering by rowid shows the order of creation: Track and its indices first, then
    // SchemaVersion. The indices that SQLite makes for UNIQUE and PRIMARY KEY constraints have no
    // SQL text and are filtered out.
    EXPECT_EQ (scratch.rows ("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"),
               juce::StringArray ({
                   "table|Track|CREATE TABLE Track (id INTEGER PRIMARY KEY,title TEXT COLLATE NOCASE,code TEXT UNIQUE,genreId INTEGER,plays INTEGER)",
                   "index|idx_Track_title|CREATE INDEX idx_Track_title ON Track (title)",
                   "index|idx_Track_code|CREATE UNIQUE INDEX idx_Track_code ON Track (code)",
                   "index|idx_Track_genreId_title|CREATE INDEX idx_Track_genreId_title ON Track (genreId,title)",
                   "table|SchemaVersion|CREATE TABLE SchemaVersion (tableName TEXT PRIMARY KEY COLLATE NOCASE,revision INTEGER)",
                   "index|idx_SchemaVersion_tableName|CREATE UNIQUE INDEX idx_SchemaVersion_tableName ON SchemaVersion (tableName)",
               }));
    EXPECT_EQ (scratch.rows ("SELECT * FROM SchemaVersion ORDER BY rowid"),
               juce::StringArray ({ "Global|0", "SchemaVersion|0", "Track|2" }));
    // Patch 2 would have set plays to 7, so the zeros show that only the default content was
    // written.
    EXPECT_EQ (scratch.rows ("SELECT title, plays FROM Track ORDER BY id"), juce::StringArray ({ "Default A|0", "Default B|0" }))
        << "no patch runs on a new table";
    EXPECT_TRUE (log.linesOf ("SQLiteSchemaPatcher").isEmpty());

    SQLiteTransaction transaction (scratch.database());
    EXPECT_TRUE (table.exists (transaction));
    EXPECT_TRUE (table.hasContent (transaction));
    EXPECT_FALSE (table.needsUpdate (transaction));
}

TEST (SQLiteTable, PatchesTakeAnOldTableToTheNewestRevisionKeepingItsRows)
{
    struct Case { const char* storedRow; juce::StringArray expectedLines; const char* expectedPlays; };

    // Both cases must end alike, because a missing revision row counts as revision 0.
    const Case cases[] = {
        { "INSERT INTO SchemaVersion VALUES ('Track', 0);",
          { "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Track to revision 1",
            "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Track to revision 2" }, "7" },
        { "", // no row: revision 0
          { "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Track to revision 1",
            "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Track to revision 2" }, "7" },
    };

    for (const auto& c : cases)
    {
        ScratchDatabase scratch;
        makeRevisionZeroTrack (scratch, c.storedRow);
        TrackTable table;

        {
            SQLiteTransaction transaction (scratch.database());
            EXPECT_TRUE (table.needsUpdate (transaction));
        }

        LogCapture log;
        EXPECT_EQ (createOrUpdate (scratch, table), "");
        EXPECT_EQ (log.linesOf ("SQLiteSchemaPatcher"), c.expectedLines);
        // Patch 1 adds plays with 0 and patch 2 raises it to 7. The other columns keep their old
        // values, and no default rows appear beside them.
        EXPECT_EQ (scratch.rows ("SELECT id, title, code, genreId, plays FROM Track ORDER BY id"),
                   juce::StringArray (juce::String ("5|Old One|o1|2|") + c.expectedPlays,
                                      juce::String ("6|Old Two|o2|3|") + c.expectedPlays));
        EXPECT_EQ (scratch.value ("SELECT revision FROM SchemaVersion WHERE tableName='Track'"), "2");
        // SQLite creates sqlite_stat1 when ANALYZE runs, so its presence shows that the update
        // ended with an analysis.
        EXPECT_EQ (scratch.value ("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'"), "1") << "analyzed";
    }
}

TEST (SQLiteTable, RevisionOneRunsOnlyTheLastPatchAndCurrentOrNewerTablesAreLeftAlone)
{
    {
        ScratchDatabase scratch;
        makeRevisionZeroTrack (scratch, "INSERT INTO SchemaVersion VALUES ('Track', 1);");
        // Puts the table in the state patch 1 would have left. Running that patch again would fail
        // on the duplicate column, so an empty error text shows it was skipped.
        scratch.exec ("ALTER TABLE Track ADD COLUMN plays INTEGER DEFAULT 3;");
        TrackTable table;
        LogCapture log;

        EXPECT_EQ (createOrUpdate (scratch, table), "");
        EXPECT_EQ (log.linesOf ("SQLiteSchemaPatcher"),
                   juce::StringArray ({ "SQLiteSchemaPatcher\tINFO \tUpdating SQLite table Track to revision 2" }));
        EXPECT_EQ (scratch.value ("SELECT group_concat(plays) FROM Track"), "7,7");
    }

    // Revision 2 equals the newest one and 9 lies beyond it; neither may lead to a patch or a log
    // line.
    for (auto* storedRow : { "INSERT INTO SchemaVersion VALUES ('Track', 2);", "INSERT INTO SchemaVersion VALUES ('Track', 9);" })
    {
        ScratchDatabase scratch;
        makeRevisionZeroTrack (scratch, storedRow);
        TrackTable table;
        LogCapture log;

        EXPECT_EQ (createOrUpdate (scratch, table), "");
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (scratch.value ("SELECT count(*) FROM sqlite_master WHERE name='sqlite_stat1'"), "0") << "no analyze";
        // The stored revision alone decides: plays is absent here, yet no patch adds it. Patch 1
        // would have made five columns.
        EXPECT_EQ (scratch.value ("SELECT count(*) FROM pragma_table_info('Track')"), "4") << "untouched";
    }
}

TEST (SQLiteTable, FailingPatchStopsAndRollsEverythingBack)
{
    ScratchDatabase scratch;
    makeRevisionZeroTrack (scratch, "INSERT INTO SchemaVersion VALUES ('Track', 0);");
    TrackTable table ("UPDATE NoSuchTable SET x=1;");
    TrackTable later; // a table patched after the failure in the same transaction
    LogCapture log;

    juce::String errors;
    {
        // The transaction is opened here rather than through the helper so that its failed state
        // can be read before it ends.
        SQLiteTransaction transaction (scratch.database());
        errors = table.createOrUpdate (transaction);
        EXPECT_TRUE (transaction.isFailed());
    }

    EXPECT_TRUE (errors.contains ("no such table: NoSuchTable")) << errors;
    // Each patch is announced before it runs, so the failing second one has its line too.
    EXPECT_EQ (log.linesOf ("SQLiteSchemaPatcher").size(), 2);
    // SQLite undoes schema changes on rollback as well, so the column added by patch 1 disappears
    // and the count returns from 5 to 4.
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM pragma_table_info('Track')"), "4") << "patch 1 rolled back";
    EXPECT_EQ (scratch.value ("SELECT revision FROM SchemaVersion WHERE tableName='Track'"), "0");
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM Track"), "2");
}

TEST (SQLiteTable, ResetContentPatchRewritesTheDefaultRows)
{
    struct ResettingTable : TrackTable
    {
        // The base constructor has already added two patches, so this one becomes revision 3.
        ResettingTable() { addResetContentPatch(); }
    };

    ScratchDatabase scratch;
    // With revision 2 stored, the reset is the only patch left to run.
    makeRevisionZeroTrack (scratch, "INSERT INTO SchemaVersion VALUES ('Track', 2);");
    // The default rows are inserted with five values, so the old four-column table needs plays
    // first.
    scratch.exec ("ALTER TABLE Track ADD COLUMN plays INTEGER;");
    ResettingTable table;

    EXPECT_EQ (createOrUpdate (scratch, table), "");
    // Old One and Old Two are gone, because a reset replaces the content instead of adding to it.
    EXPECT_EQ (scratch.rows ("SELECT title FROM Track ORDER BY id"), juce::StringArray ({ "Default A", "Default B" }));
    EXPECT_EQ (scratch.value ("SELECT revision FROM SchemaVersion WHERE tableName='Track'"), "3");
}

TEST (SQLiteTable, UnsupportedColumnTypeIsLoggedAndLeftOut)
{
    LogCapture log;
    SQLiteTable table ("Odd");
    table.addColumn ("id", SQLiteTable::integerType);
    // A column with an unknown type is skipped with a log line, and the columns added after it are
    // still accepted.
    table.addColumn ("blob", 4);
    table.addColumn ("name", SQLiteTable::textType);

    EXPECT_EQ (table.getColumnNames(), juce::StringArray ({ "id", "name" }));
    EXPECT_EQ (log.lines, juce::StringArray ({ "SQLiteTable\tERROR\tSQLiteTable: unsupported type 4 for column blob in table Odd" }));
    // The generated statement has IF NOT EXISTS, while SQLite stores its own copy without these
    // words, as the sqlite_master rows in the first table test show.
    EXPECT_EQ (table.getCreateStatement(), "CREATE TABLE IF NOT EXISTS Odd (id INTEGER PRIMARY KEY,name TEXT);");
}

TEST (SQLiteUtil, ReportsUnusedIndicesAndDropsAll)
{
    ScratchDatabase scratch;
    TrackTable table;
    ASSERT_EQ (createOrUpdate (scratch, table), "");

    LogCapture log;
    // The two title queries use the same index, hence the count of 2. The SchemaVersion query uses
    // the named index, which leaves the automatic one on the same column unused.
    const auto unused = SQLiteUtil::reportIndexUsage (scratch.database(),
                                                      { "SELECT id FROM Track WHERE title='x'",
                                                        "SELECT id FROM Track WHERE title='y'",
                                                        "SELECT * FROM SchemaVersion WHERE tableName='Track'" });

    EXPECT_EQ (unused, juce::StringArray ({ "idx_Track_code", "idx_Track_genreId_title",
                                            "sqlite_autoindex_SchemaVersion_1", "sqlite_autoindex_Track_1" }));
    EXPECT_TRUE (log.linesOf ("SQLiteUtil").contains ("SQLiteUtil\tINFO \tidx_Track_title was used 2 times"));
    EXPECT_TRUE (log.linesOf ("SQLiteUtil").contains ("SQLiteUtil\tINFO \tidx_Track_code was used 0 times"));

    SQLiteUtil::dropAllIndices (scratch.database());
    // SQLite refuses to drop the indices that back UNIQUE and PRIMARY KEY constraints, so exactly
    // these remain.
    EXPECT_EQ (scratch.rows ("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"),
               juce::StringArray ({ "sqlite_autoindex_SchemaVersion_1", "sqlite_autoindex_Track_1" }))
        << "constraint indices cannot be dropped";
}
