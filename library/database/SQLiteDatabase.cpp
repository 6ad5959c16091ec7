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
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);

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
    // Without a handle SQLite reports "out of memory", as for any missing connection.
    return juce::String::fromUTF8 (sqlite3_errmsg (handle));
}
