/*
 * Gives the database tests a file to work on and a view of the log. Each call of exec() or rows()
 * opens a PlainConnection of its own and closes it before returning, so no handle or lock of
 * theirs is left over while the database layer works on the same file. Results come back as text,
 * one string per row, and value() builds on rows().
 */
#include "tests/library/database/DatabaseTestSupport.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace velorin::test
{
namespace
{
struct PlainConnection
{
    explicit PlainConnection (const juce::File& file)
    {
        EXPECT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &handle), SQLITE_OK);
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout (handle, 5000);
    }

    ~PlainConnection() { sqlite3_close (handle); }

    sqlite3* handle = nullptr;
};
} // namespace

ScratchDatabase::ScratchDatabase()
    : file (testHomeFolder().getNonexistentChildFile ("library", ".db"))
{
}

ScratchDatabase::ScratchDatabase (const juce::File& existingFile)
    : file (existingFile), ownsFile (false)
{
}

ScratchDatabase::~ScratchDatabase()
{
    if (! ownsFile)
        return;

    file.deleteFile();
    file.getSiblingFile (file.getFileName() + "-journal").deleteFile();
}

void ScratchDatabase::exec (const juce::String& sql) const
{
    PlainConnection connection (file);
    char* message = nullptr;
    const auto result = sqlite3_exec (connection.handle, sql.toRawUTF8(), nullptr, nullptr, &message);
    EXPECT_EQ (result, SQLITE_OK) << (message != nullptr ? message : "") << " in " << sql;
    sqlite3_free (message);
}

juce::StringArray ScratchDatabase::rows (const juce::String& sql) const
{
    PlainConnection connection (file);
    sqlite3_stmt* statement = nullptr;
    juce::StringArray result;

    if (sqlite3_prepare_v2 (connection.handle, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
    {
        ADD_FAILURE() << sqlite3_errmsg (connection.handle) << " in " << sql;
        return result;
    }

    while (sqlite3_step (statement) == SQLITE_ROW)
    {
        juce::StringArray columns;

        for (int i = 0; i < sqlite3_column_count (statement); ++i)
        {
            const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, i));
            // SQLite gives a null pointer for NULL, so it stays apart from an empty text: the row
            // (NULL, '') reads "NULL|".
            columns.add (text != nullptr ? juce::String::fromUTF8 (text) : juce::String ("NULL"));
        }

        result.add (columns.joinIntoString ("|"));
    }

    // Has to come before the connection closes, as sqlite3_close() refuses while a statement is
    // open.
    sqlite3_finalize (statement);
    return result;
}

juce::String ScratchDatabase::value (const juce::String& sql) const
{
    // An index out of range gives an empty string in a juce::StringArray, which covers a query
    // without rows.
    return rows (sql)[0];
}

//==============================================================================
LogCapture::LogCapture()
{
    juce::Logger::setCurrentLogger (this);
}

LogCapture::~LogCapture()
{
    juce::Logger::setCurrentLogger (nullptr);
}

void LogCapture::logMessage (const juce::String& message)
{
    const juce::ScopedLock guard (lock);
    lines.add (message);
}

juce::StringArray LogCapture::linesOf (const juce::String& category) const
{
    juce::StringArray matching;

    // The tab ends the category, so asking for "SQLite" does not also bring lines of
    // "SQLiteSchemaPatcher".
    for (const auto& line : lines)
        if (line.startsWith (category + "\t"))
            matching.add (line);

    return matching;
}
} // namespace velorin::test
