#include "library/database/SQLiteStatement.h"

#include "library/database/SQLiteLog.h"
#include "library/database/SQLiteTransaction.h"

#include <sqlite3.h>

namespace
{
constexpr const char* selectFailure = "SQLiteQuery failed to execute an select query:";
constexpr const char* insertFailure = "SQLiteQuery failed to execute an inserting query:";
constexpr const char* executeFailure =
    "SQLiteQuery failed to execute an inserting/updating/creating/altering query:";

/** Text from a column; bytes that are not UTF-8 (a damaged file) are read as Latin-1 rather
    than handed to the string class as UTF-8. */
juce::String textFromBytes (const unsigned char* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return {};

    const auto* chars = reinterpret_cast<const char*> (bytes);

    if (juce::CharPointer_UTF8::isValidString (chars, numBytes))
        return juce::String::fromUTF8 (chars, numBytes);

    juce::String text;
    text.preallocateBytes ((size_t) numBytes * 2);

    for (int i = 0; i < numBytes; ++i)
        text += juce::String::charToString ((juce::juce_wchar) bytes[i]);

    return text;
}
} // namespace

//==============================================================================
SQLiteStatement::SQLiteStatement (SQLiteTransaction& transaction, const juce::String& newSql)
    : database (transaction.getDatabase()),
      connection (transaction.getConnection()),
      sql (newSql)
{
    prepare();
}

SQLiteStatement::SQLiteStatement (const SQLiteDatabase& newDatabase, const juce::String& newSql)
    : database (newDatabase),
      ownConnection (std::make_unique<SQLiteConnection> (database)),
      connection (*ownConnection),
      sql (newSql)
{
    prepare();
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize (handle);
}

void SQLiteStatement::prepare()
{
    auto& log = SQLiteLog::statement();

    if (log.isDebugEnabled())
        log.debug ("preparing statement " + sql);

    auto* db = connection.getHandle();

    if (db != nullptr)
    {
        const auto* text = sql.toRawUTF8();
        const auto numBytes = (int) sql.getNumBytesAsUTF8();

        if (sqlite3_prepare_v2 (db, text, numBytes, &handle, nullptr) == SQLITE_OK && handle != nullptr)
            return;

        sqlite3_finalize (handle);
        handle = nullptr;
    }

    connection.addError ("SQLiteQuery failed to prepare statement:");
    connection.addLastSqliteError();
    connection.addError (" in sql: " + sql);
}

//==============================================================================
void SQLiteStatement::collectStepFailure (const char* operation)
{
    connection.addError (operation);
    connection.addLastSqliteError();
    connection.addError (" with sql: " + sql);
}

void SQLiteStatement::collectBindFailure (int index)
{
    connection.addError ("SQLiteQuery failed to bind parameter " + juce::String (index) + ":");
    connection.addLastSqliteError();
    connection.addError (" with sql: " + sql);
}

void SQLiteStatement::bindText (int index, const juce::String& text)
{
    if (handle == nullptr)
        return;

    // SQLITE_TRANSIENT: SQLite copies the bytes, so the text need not outlive the binding.
    if (sqlite3_bind_text (handle, index, text.toRawUTF8(), (int) text.getNumBytesAsUTF8(),
                           SQLITE_TRANSIENT) != SQLITE_OK)
        collectBindFailure (index);
}

void SQLiteStatement::bindInt (int index, int value)
{
    if (handle != nullptr && sqlite3_bind_int (handle, index, value) != SQLITE_OK)
        collectBindFailure (index);
}

void SQLiteStatement::bindInt64 (int index, juce::int64 value)
{
    if (handle != nullptr && sqlite3_bind_int64 (handle, index, (sqlite3_int64) value) != SQLITE_OK)
        collectBindFailure (index);
}

void SQLiteStatement::reset()
{
    if (handle != nullptr)
        sqlite3_reset (handle);

    rowAvailable = false;
    cursor.started = false;
}

int SQLiteStatement::step()
{
    return sqlite3_step (handle);
}

int SQLiteStatement::executeSelect()
{
    rowAvailable = false;
    cursor.started = false;

    if (handle == nullptr)
        return -1;

    const auto result = step();

    if (result == SQLITE_ROW)
    {
        rowAvailable = true;
        return 0;
    }

    if (result == SQLITE_DONE)
        return 0;

    collectStepFailure (selectFailure);
    return result;
}

SQLiteResult& SQLiteStatement::executeQuery()
{
    executeSelect();
    return cursor;
}

juce::int64 SQLiteStatement::executeInsert()
{
    rowAvailable = false;

    if (handle == nullptr)
        return -1;

    if (step() == SQLITE_DONE)
        return (juce::int64) sqlite3_last_insert_rowid (connection.getHandle());

    collectStepFailure (insertFailure);
    return -1;
}

int SQLiteStatement::execute()
{
    rowAvailable = false;

    if (handle == nullptr)
        return -1;

    const auto result = step();

    if (result == SQLITE_DONE)
        return 0;

    collectStepFailure (executeFailure);
    return result;
}

int SQLiteStatement::getColumnCount() const noexcept
{
    return handle != nullptr ? sqlite3_column_count (handle) : 0;
}

juce::String SQLiteStatement::getColumnName (int column) const
{
    if (handle == nullptr || column < 0 || column >= getColumnCount())
        return {};

    return juce::String::fromUTF8 (sqlite3_column_name (handle, column));
}

//==============================================================================
bool SQLiteResult::hasRow() const noexcept
{
    return statement.rowAvailable;
}

bool SQLiteResult::next()
{
    if (! statement.rowAvailable)
        return false;

    if (started)
    {
        statement.rowAvailable = false;
        const auto result = statement.step();

        if (result == SQLITE_ROW)
        {
            statement.rowAvailable = true;
        }
        else if (result != SQLITE_DONE)
        {
            statement.collectStepFailure (selectFailure);
            return false;
        }
    }

    started = true;
    return statement.rowAvailable;
}

juce::String SQLiteResult::getString (int column) const
{
    if (! hasRow())
        return {};

    const auto* text = sqlite3_column_text (statement.handle, column);
    return textFromBytes (text, sqlite3_column_bytes (statement.handle, column));
}

int SQLiteResult::getInt (int column) const
{
    return hasRow() ? sqlite3_column_int (statement.handle, column) : 0;
}

juce::int64 SQLiteResult::getInt64 (int column) const
{
    return hasRow() ? (juce::int64) sqlite3_column_int64 (statement.handle, column) : 0;
}

double SQLiteResult::getDouble (int column) const
{
    return hasRow() ? sqlite3_column_double (statement.handle, column) : 0.0;
}

bool SQLiteResult::getBool (int column) const
{
    return getInt64 (column) != 0;
}
