#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "tests/common/TestSupport.h"
#include "tests/library/database/DatabaseTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using velorin::test::LogCapture;
using velorin::test::ScratchDatabase;

namespace
{
struct SQLiteTransactionTest : ::testing::Test
{
    void SetUp() override
    {
        // The second row holds the edge values: a NULL name, a number beyond 32 bits and a
        // negative fraction. The ids 1 and 2 are taken, so the next insert gets 3.
        scratch.exec ("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER, x FLOAT);"
                      "INSERT INTO t VALUES (1, 'one', 10, 1.5);"
                      "INSERT INTO t VALUES (2, NULL, 5000000000, -2.25);");
    }

    ScratchDatabase scratch;
};
} // namespace

TEST_F (SQLiteTransactionTest, CursorStandsOnFirstRowAndStaysAtEnd)
{
    SQLiteTransaction transaction (scratch.database());

    SQLiteStatement empty (transaction, "SELECT name FROM t WHERE id > 10");
    // No rows gives 0, while a statement that failed gives -1, so callers can tell the two apart.
    EXPECT_EQ (empty.executeSelect(), 0);
    auto& none = empty.executeQuery();
    EXPECT_TRUE (none.isEmpty());
    EXPECT_FALSE (none.next());

    SQLiteStatement query (transaction, "SELECT id, name, n, x FROM t ORDER BY id");
    auto& rows = query.executeQuery();
    // The cursor is on the first row before next is called, and the first next must not skip it.
    ASSERT_TRUE (rows.hasRow());
    ASSERT_TRUE (rows.next());
    EXPECT_EQ (rows.getInt (0), 1);
    EXPECT_EQ (rows.getString (1), "one");
    // The column holds 10; any number other than zero reads as true.
    EXPECT_TRUE (rows.getBool (2));
    EXPECT_DOUBLE_EQ (rows.getDouble (3), 1.5);

    ASSERT_TRUE (rows.next());
    EXPECT_EQ (rows.getString (1), "") << "NULL reads as empty text";
    EXPECT_EQ (rows.getInt64 (2), 5000000000LL);
    EXPECT_DOUBLE_EQ (rows.getDouble (3), -2.25);

    EXPECT_FALSE (rows.next());
    // Stepping a finished SQLite statement again would start it over, so the cursor has to
    // remember that it reached the end.
    EXPECT_FALSE (rows.next());
    EXPECT_EQ (rows.getString (1), "") << "no row, no value";
    EXPECT_FALSE (transaction.hasErrors());
}

TEST_F (SQLiteTransactionTest, SyntaxErrorIsCollectedAndLoggedWithItsSql)
{
    LogCapture log;
    SQLiteTransaction transaction (scratch.database());
    const juce::String sql ("SELEC name FRM t");
    SQLiteStatement statement (transaction, sql);

    EXPECT_FALSE (statement.isPrepared());
    // A statement that failed to prepare can still be called. Each call reports failure through
    // its result and adds no error, which is why the list below still has three lines.
    EXPECT_EQ (statement.executeSelect(), -1);
    EXPECT_EQ (statement.execute(), -1);
    EXPECT_EQ (statement.executeInsert(), -1);
    EXPECT_FALSE (statement.executeQuery().next());
    statement.bindText (1, "ignored");

    const auto errors = transaction.getConnection().getErrors();
    // One failure gives three lines: what was attempted, the message from SQLite and the SQL.
    ASSERT_EQ (errors.size(), 3);
    EXPECT_EQ (errors[0], "SQLiteQuery failed to prepare statement:");
    EXPECT_TRUE (errors[1].contains ("syntax error")) << errors[1];
    EXPECT_EQ (errors[2], " in sql: " + sql);
    EXPECT_EQ (transaction.getErrorText(), errors.joinIntoString ("\n"));

    const auto logged = log.linesOf ("SQLiteConnection");
    ASSERT_EQ (logged.size(), 3);
    EXPECT_EQ (logged[2], "SQLiteConnection\tERROR\t in sql: " + sql);
}

TEST_F (SQLiteTransactionTest, StepFailuresNameTheOperationAndTheSql)
{
    SQLiteTransaction transaction (scratch.database());

    SQLiteStatement select (transaction, "SELECT name FROM t");
    // execute expects a statement that finishes without rows, so it returns the SQLite code of the
    // unexpected row and records an error.
    EXPECT_EQ (select.execute(), SQLITE_ROW) << "a row is a failure for execute";
    auto errors = transaction.getConnection().getErrors();
    ASSERT_EQ (errors.size(), 3);
    EXPECT_EQ (errors[0], "SQLiteQuery failed to execute an inserting/updating/creating/altering query:");
    EXPECT_EQ (errors[2], " with sql: SELECT name FROM t");

    SQLiteStatement insert (transaction, "INSERT INTO t (name) VALUES (?)");
    insert.bindText (1, "three");
    // A successful insert returns the new row id, here 3 after the two rows of the fixture.
    EXPECT_EQ (insert.executeInsert(), 3);

    insert.reset();
    // This name already belongs to row 1, so the unique constraint rejects the insert.
    insert.bindText (1, "one");
    EXPECT_EQ (insert.executeInsert(), -1) << "unique constraint";
    errors = transaction.getConnection().getErrors();
    ASSERT_EQ (errors.size(), 6);
    EXPECT_EQ (errors[3], "SQLiteQuery failed to execute an inserting query:");
    EXPECT_TRUE (errors[4].contains ("UNIQUE")) << errors[4];
    EXPECT_EQ (errors[5], " with sql: INSERT INTO t (name) VALUES (?)");

    insert.reset();
    // The statement has one parameter, so index 3 is out of range. SQLite's reset returns the
    // error of the failed step once more, but that must not be recorded twice: 6 lines plus 3 for
    // the bind make 9.
    insert.bindText (3, "out of range");
    EXPECT_EQ (transaction.getConnection().getErrors().size(), 9) << "a failed bind is reported too";
}

TEST_F (SQLiteTransactionTest, BoundTextIsCopied)
{
    SQLiteTransaction transaction (scratch.database());
    SQLiteStatement statement (transaction, "SELECT ?, ?, ?");

    // Each text is a temporary that dies right after binding; if SQLite kept pointers to them,
    // the reused memory would show the wrong text.
    for (int i = 1; i <= 3; ++i)
        statement.bindText (i, juce::String ("value number ") + juce::String (i) + juce::String::repeatedString ("x", 40));

    // Parameters count from 1 and result columns from 0, hence the i - 1 below.
    auto& row = statement.executeQuery();
    ASSERT_TRUE (row.next());

    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ (row.getString (i - 1), "value number " + juce::String (i) + juce::String::repeatedString ("x", 40));
}

TEST_F (SQLiteTransactionTest, EndOfScopeCommitsAndFailedTransactionRollsBack)
{
    {
        // The temporary statement is destroyed at the end of this line, before the transaction
        // commits at the closing brace.
        SQLiteTransaction transaction (scratch.database());
        EXPECT_EQ (SQLiteStatement (transaction, "INSERT INTO t (name) VALUES ('kept')").execute(), 0);
    }
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM t WHERE name='kept'"), "1");

    LogCapture log;
    {
        SQLiteTransaction transaction (scratch.database());
        EXPECT_EQ (SQLiteStatement (transaction, "INSERT INTO t (name) VALUES ('undone')").execute(), 0);
        EXPECT_EQ (SQLiteStatement (transaction, "DELETE FROM t WHERE id=1").execute(), 0);
        // Marking a transaction as failed forces a rollback without recording an error, so
        // commitOrRollback returns false while hasErrors stays false.
        transaction.markFailed();
        EXPECT_FALSE (transaction.commitOrRollback());
        EXPECT_FALSE (transaction.hasErrors());
    }
    EXPECT_EQ (scratch.rows ("SELECT id, name FROM t ORDER BY id"), juce::StringArray ({ "1|one", "2|NULL", "3|kept" }));
    EXPECT_TRUE (log.lines.isEmpty()) << "the destructor must not end the transaction again: " << log.lines.joinIntoString ("\n");

    {
        SQLiteTransaction transaction (scratch.database());
        SQLiteStatement (transaction, "DELETE FROM t WHERE name='kept'").execute();
        transaction.markFailed();
    }
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM t WHERE name='kept'"), "1") << "rolled back at scope end";
}

TEST_F (SQLiteTransactionTest, FailedCommitIsReportedAndRolledBack)
{
    // The timeout is shared by the whole process. The destructor restores it even when a fatal
    // assertion leaves the test early, so later tests do not inherit 50 ms.
    struct ShortBusyTimeout
    {
        ShortBusyTimeout() { SQLiteDatabase::setBusyTimeout (50); }
        ~ShortBusyTimeout() { SQLiteDatabase::setBusyTimeout (SQLiteDatabase::defaultBusyTimeoutMs); }
    } shortTimeout;

    // A reader on another connection holds its shared lock, so the commit cannot take the file.
    sqlite3* reader = nullptr;
    ASSERT_EQ (sqlite3_open (scratch.getFile().getFullPathName().toRawUTF8(), &reader), SQLITE_OK);
    // BEGIN alone takes no lock; the SELECT takes the shared lock, and the open transaction keeps
    // it until COMMIT.
    ASSERT_EQ (sqlite3_exec (reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);

    {
        SQLiteTransaction transaction (scratch.database());
        // SQLite lets one writer prepare changes while others read, so the insert succeeds and the
        // conflict appears only at the commit.
        EXPECT_EQ (SQLiteStatement (transaction, "INSERT INTO t (name) VALUES ('lost')").execute(), 0);
        EXPECT_FALSE (transaction.commitOrRollback());
        EXPECT_TRUE (transaction.getErrorText().contains ("database is locked")) << transaction.getErrorText();
        EXPECT_TRUE (transaction.getErrorText().contains ("with sql: COMMIT;"));
    }

    // The reader must let go first, or the commit of the last insert would meet the same lock.
    sqlite3_exec (reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close (reader);

    EXPECT_EQ (scratch.value ("SELECT count(*) FROM t WHERE name='lost'"), "0");

    // The file is usable again: the failed transaction left no lock behind.
    SQLiteTransaction next (scratch.database());
    EXPECT_EQ (SQLiteStatement (next, "INSERT INTO t (name) VALUES ('later')").execute(), 0);
    EXPECT_TRUE (next.commitOrRollback());
}

TEST_F (SQLiteTransactionTest, TwoConnectionsWritingAtOnceLoseNothing)
{
    constexpr int transactionsPerWriter = 40;
    constexpr int rowsPerTransaction = 25;
    std::atomic<int> ready { 0 };
    std::atomic<int> failures { 0 };

    auto writer = [&] (int writerIndex)
    {
        // Each thread waits until both have arrived, so that their transactions really compete.
        ++ready;
        while (ready < 2)
            std::this_thread::yield();

        for (int t = 0; t < transactionsPerWriter; ++t)
        {
            SQLiteTransaction transaction (scratch.database());
            SQLiteStatement insert (transaction, "INSERT INTO t (name, n) VALUES (?, ?)");

            for (int r = 0; r < rowsPerTransaction; ++r)
            {
                insert.reset();
                // Writer, transaction and row number make each name distinct, for example w1-0-24,
                // so a failure cannot come from the unique constraint.
                insert.bindText (1, "w" + juce::String (writerIndex) + "-" + juce::String (t) + "-" + juce::String (r));
                insert.bindInt (2, writerIndex);
                insert.executeInsert();
            }

            // A writer that finds the file locked has to wait within the busy timeout; giving up
            // would be counted here.
            if (! transaction.commitOrRollback() || transaction.hasErrors())
                ++failures;
        }
    };

    std::thread first (writer, 1);
    std::thread second (writer, 2);
    first.join();
    second.join();

    EXPECT_EQ (failures, 0);
    // Each writer adds 40 * 25 = 1000 rows. The fixture's own n values, 10 and 5000000000, stay
    // outside the filter.
    EXPECT_EQ (scratch.rows ("SELECT n, count(*) FROM t WHERE n IN (1, 2) GROUP BY n ORDER BY n"),
               juce::StringArray ({ "1|1000", "2|1000" }));
}

TEST_F (SQLiteTransactionTest, PragmaRunsOnItsOwnConnectionAndRefusesSemicolons)
{
    const auto database = scratch.database();
    // The result is the error text, so an empty string means success.
    EXPECT_EQ (database.pragma ("cache_size=30000"), "");
    // The exception comes before any part has run: user_version is still 0 and t still has its two
    // rows.
    EXPECT_THROW (database.pragma ("user_version=7; DROP TABLE t"), std::runtime_error);
    EXPECT_EQ (scratch.value ("PRAGMA user_version"), "0");
    EXPECT_EQ (scratch.value ("SELECT count(*) FROM t"), "2");
    EXPECT_TRUE (database.pragma ("no_such_pragma_at_all = (").contains ("SQLiteQuery failed to prepare statement:"));
}

TEST (SQLiteConnection, UnopenableFileFailsEveryStatement)
{
    // SQLite creates a missing file but not a missing folder, so opening fails.
    const auto path = velorin::test::testHomeFolder().getChildFile ("no-such-folder/library.db").getFullPathName();
    // The braces are needed: with parentheses this line would declare a function taking a
    // parameter named path.
    SQLiteTransaction transaction { SQLiteDatabase (path) };
    SQLiteStatement statement (transaction, "SELECT 1");

    EXPECT_EQ (statement.executeSelect(), -1);
    EXPECT_FALSE (transaction.commitOrRollback());

    const auto errors = transaction.getConnection().getErrors();
    // One line for the failed open, three for BEGIN and three for SELECT make 7. The lower bound
    // leaves room for lines from ending the transaction.
    ASSERT_GE (errors.size(), 7);
    EXPECT_TRUE (errors[0].startsWith ("Failed to open database at " + path + ": ")) << errors[0];
    EXPECT_EQ (errors[1], "SQLiteQuery failed to prepare statement:");
    EXPECT_EQ (errors[2], "the database is not open");
    EXPECT_EQ (errors[3], " in sql: BEGIN TRANSACTION;");
    EXPECT_EQ (errors[6], " in sql: SELECT 1");
}

TEST (SQLiteDatabase, DefaultObjectsTakeTheProcessWidePath)
{
    ScratchDatabase scratch;
    SQLiteDatabase::setDatabasePath (scratch.getFile().getFullPathName());
    EXPECT_EQ (SQLiteDatabase().getPath(), scratch.getFile().getFullPathName());

    {
        // Without an argument the transaction opens the process-wide path set above.
        SQLiteTransaction transaction;
        SQLiteStatement (transaction, "CREATE TABLE made (id INTEGER)").execute();
    }

    // Clears the shared path so that default objects created later do not go on using this one.
    // The check below works without it, because scratch has its own path.
    SQLiteDatabase::setDatabasePath ({});
    EXPECT_EQ (scratch.value ("SELECT name FROM sqlite_master"), "made");
}

TEST_F (SQLiteTransactionTest, TextThatIsNotUtf8ReadsAsSingleBytes)
{
    // The cast stores the bytes unchecked. C3 opens a two-byte sequence but 28 cannot continue it,
    // and FF never occurs in UTF-8.
    scratch.exec ("INSERT INTO t (id, name) VALUES (9, CAST (X'41C32842FF' AS TEXT));");
    SQLiteTransaction transaction (scratch.database());
    SQLiteStatement query (transaction, "SELECT name FROM t WHERE id=9");
    auto& row = query.executeQuery();
    ASSERT_TRUE (row.next());

    const auto text = row.getString (0);
    // The whole text falls back to one character for each byte, so five bytes give five characters
    // whose codes equal the bytes.
    ASSERT_EQ (text.length(), 5);
    EXPECT_EQ (text[0], (juce::juce_wchar) 'A');
    EXPECT_EQ (text[1], (juce::juce_wchar) 0xc3);
    EXPECT_EQ (text[4], (juce::juce_wchar) 0xff);
}
