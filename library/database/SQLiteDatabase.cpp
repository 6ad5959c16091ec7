#include "library/database/SQLiteDatabase.h"

#include "library/database/SQLiteLog.h"
#include "library/database/SQLiteStatement.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace
{
struct ProcessWidePath
{
    std::mutex lock;
    juce::String path;
};

ProcessWidePath& processWidePath()
{
    static ProcessWidePath shared;
    return shared;
}

std::atomic<int> busyTimeoutMs { SQLiteDatabase::defaultBusyTimeoutMs };

// SQLite keeps memory statistics behind one process-wide lock that every allocation and free
// takes; nothing here reads them, and on an import they cost a few percent of its time. Set
// while the program starts, before any thread can be using SQLite (it must precede SQLite's
// own initialisation; a process that set it up already keeps its choice).
[[maybe_unused]] const int memoryStatisticsOff = sqlite3_config (SQLITE_CONFIG_MEMSTATUS, 0);

constexpr const char* notOpenMessage = "the database is not open";
} // namespace

//==============================================================================
SQLiteDatabase::SQLiteDatabase()
{
    auto& shared = processWidePath();
    const std::lock_guard<std::mutex> guard (shared.lock);
    path = shared.path;
}

SQLiteDatabase::SQLiteDatabase (const juce::String& newPath)
    : path (newPath)
{
}

void SQLiteDatabase::setDatabasePath (const juce::String& newPath)
{
    auto& shared = processWidePath();
    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.path = newPath;
}

void SQLiteDatabase::setBusyTimeout (int milliseconds) noexcept
{
    busyTimeoutMs = juce::jmax (0, milliseconds);
}

int SQLiteDatabase::getBusyTimeout() noexcept
{
    return busyTimeoutMs;
}

juce::String SQLiteDatabase::checkWritable() const
{
    if (path.isEmpty())
        return "no database file is set";

    const juce::File file (path);

    if (file.isDirectory())
        return "it is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "its folder does not exist";

    sqlite3* db = nullptr;
    auto result = sqlite3_open_v2 (path.toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    juce::String problem;

    if (result != SQLITE_OK)
    {
        problem = db != nullptr ? juce::String::fromUTF8 (sqlite3_errmsg (db)) : juce::String (sqlite3_errstr (result));
    }
    else if (sqlite3_db_readonly (db, "main") == 1)
    {
        problem = "the file is read-only";
    }
    else
    {
        // One write, rolled back: it needs the file and a journal beside it, as every
        // transaction that writes does. A writer of another connection holding the lock
        // shows the file is in use, not that it cannot be written.
        sqlite3_busy_timeout (db, 0);
        result = sqlite3_exec (db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        juce::String writeProblem;

        if (result == SQLITE_OK)
        {
            int version = 0;
            sqlite3_stmt* read = nullptr;

            if (sqlite3_prepare_v2 (db, "PRAGMA user_version;", -1, &read, nullptr) == SQLITE_OK && sqlite3_step (read) == SQLITE_ROW)
                version = sqlite3_column_int (read, 0);

            sqlite3_finalize (read);
            result = sqlite3_exec (db, ("PRAGMA user_version=" + juce::String (version) + ";").toRawUTF8(), nullptr, nullptr, nullptr);
        }

        const auto code = result & 0xff;

        if (result != SQLITE_OK && code != SQLITE_BUSY && code != SQLITE_LOCKED)
            problem = juce::String::fromUTF8 (sqlite3_errmsg (db));

        sqlite3_exec (db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }

    sqlite3_close (db);
    return problem;
}

juce::String SQLiteDatabase::pragma (const juce::String& text) const
{
    if (text.containsChar (';'))
        throw std::runtime_error ("");

    SQLiteStatement statement (*this, "PRAGMA " + text + ";");
    statement.executeSelect();
    return statement.getConnection().getErrorText();
}

//==============================================================================
SQLiteConnection::SQLiteConnection (const SQLiteDatabase& database)
{
    const auto& path = database.getPath();
    sqlite3* opened = nullptr;
    const auto result = sqlite3_open_v2 (path.toRawUTF8(), &opened,
                                         // A connection serves one thread at a time: SQLite need not lock
                                         // around each call on it.
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);

    if (result != SQLITE_OK)
    {
        const auto message = opened != nullptr ? juce::String::fromUTF8 (sqlite3_errmsg (opened))
                                               : juce::String (sqlite3_errstr (result));
        // SQLite may hand out a handle even when opening failed; it is of no further use.
        sqlite3_close (opened);
        addError ("Failed to open database at " + path + ": " + message);
        return;
    }

    handle = opened;
    sqlite3_busy_timeout (handle, SQLiteDatabase::getBusyTimeout());
}

SQLiteConnection::~SQLiteConnection()
{
    if (handle != nullptr)
        sqlite3_close_v2 (handle);
}

void SQLiteConnection::addError (const juce::String& text)
{
    SQLiteLog::connection().error (text);
    errors.add (text);
}

void SQLiteConnection::addLastSqliteError()
{
    addError (getLastSqliteError());
}

juce::String SQLiteConnection::getLastSqliteError() const
{
    // SQLite itself would answer "out of memory" for a missing handle.
    if (handle == nullptr)
        return notOpenMessage;

    return juce::String::fromUTF8 (sqlite3_errmsg (handle));
}
