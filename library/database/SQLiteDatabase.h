#pragma once

#include <juce_core/juce_core.h>

struct sqlite3;

/**
    Names a database file. A default-constructed object takes the process-wide database path,
    which the library front end sets once at start-up; any thread may create one.

    Every connection opened on a database waits up to the process-wide busy timeout for a lock
    another connection holds, so the player and the downloader can each write to the same
    file through connections of their own.
*/
class SQLiteDatabase
{
public:
    /** A database on the process-wide path (copied under the process-wide lock). */
    SQLiteDatabase();

    /** A database on an explicit path. */
    explicit SQLiteDatabase (const juce::String& path);

    SQLiteDatabase (const SQLiteDatabase&) = default;
    SQLiteDatabase& operator= (const SQLiteDatabase&) = default;
    virtual ~SQLiteDatabase() = default;

    /** Replaces the process-wide database path; any thread. */
    static void setDatabasePath (const juce::String& path);

    /** How long, in milliseconds, a connection waits for another connection's lock before a
        statement fails with SQLite's busy error. Applies to connections opened afterwards. */
    static void setBusyTimeout (int milliseconds) noexcept;
    static int getBusyTimeout() noexcept;

    /** The busy timeout a process starts with. */
    static constexpr int defaultBusyTimeoutMs = 10000;

    /** Runs "PRAGMA <text>;" on a short-lived connection of its own and returns its errors
        joined by line feeds (empty on success). The setting therefore lasts only for that
        connection. Throws std::runtime_error, running nothing, when the text holds a ';'. */
    juce::String pragma (const juce::String& text) const;

    /** Opens the file (creating it when missing) and tries one write that it rolls back, on a
        connection of its own that logs nothing. Returns why the library cannot be kept in
        that file ("it is a folder", "the file is read-only", SQLite's message), or "" when it
        can. A lock held by another connection counts as writable. */
    juce::String checkWritable() const;

    const juce::String& getPath() const noexcept { return path; }

private:
    juce::String path;
};

/**
    One open SQLite connection and the errors met on it. Errors are appended for the whole life
    of the connection, never removed, and each is written as an ERROR line to the category
    "SQLiteConnection". Used by one thread at a time; never shared between transactions.
*/
class SQLiteConnection
{
public:
    /** Opens (creating when missing) the database file for reading and writing. A failure is
        collected as an error and leaves the connection without a handle. */
    explicit SQLiteConnection (const SQLiteDatabase& database);
    virtual ~SQLiteConnection();

    SQLiteConnection (const SQLiteConnection&) = delete;
    SQLiteConnection& operator= (const SQLiteConnection&) = delete;

    /** Logs the text as an ERROR line and appends it to the error list. */
    void addError (const juce::String& text);

    /** addError with SQLite's message for the latest failure on this connection. */
    void addLastSqliteError();

    /** SQLite's message for the latest failure, or "the database is not open" without a handle. */
    juce::String getLastSqliteError() const;

    bool hasErrors() const noexcept { return ! errors.isEmpty(); }
    const juce::StringArray& getErrors() const noexcept { return errors; }

    /** The errors joined by line feeds; empty when there are none. */
    juce::String getErrorText() const { return errors.joinIntoString ("\n"); }

    /** The SQLite handle, or nullptr when opening failed. */
    sqlite3* getHandle() const noexcept { return handle; }

private:
    sqlite3* handle = nullptr;
    juce::StringArray errors;
};
