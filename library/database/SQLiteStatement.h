#pragma once

#include "library/database/SQLiteDatabase.h"

#include <memory>

struct sqlite3_stmt;
class SQLiteStatement;
class SQLiteTransaction;

/**
    The row cursor of a statement: executeSelect places it before the first row and next()
    moves it on. Columns are counted from 0. It belongs to its statement and is never used
    apart from it.
*/
class SQLiteResult
{
public:
    explicit SQLiteResult (SQLiteStatement& owner) noexcept : statement (owner) {}
    virtual ~SQLiteResult() = default;

    SQLiteResult (const SQLiteResult&) = delete;
    SQLiteResult& operator= (const SQLiteResult&) = delete;

    /** Moves to the next row; the first call after executeSelect stands on the first row
        without stepping. Returns false after the last row, and on every call after that. */
    bool next();

    /** The column's text (empty for NULL or without a row). */
    juce::String getString (int column) const;
    int getInt (int column) const;
    juce::int64 getInt64 (int column) const;
    double getDouble (int column) const;
    /** Whether the column's integer value is not 0. */
    bool getBool (int column) const;

    bool hasRow() const noexcept;
    bool isEmpty() const noexcept { return ! hasRow(); }

private:
    friend class SQLiteStatement;

    SQLiteStatement& statement;
    bool started = false;
};

/**
    One prepared statement. SQL is prepared from text at construction; values from outside the
    program are bound to its "?" parameters (bound text is copied, so a temporary may be bound).
    Every failure is collected on the connection with the SQL it concerns and shows in the return
    value; nothing throws. Used on the thread that owns its transaction.
*/
class SQLiteStatement
{
public:
    /** Prepares the SQL on the transaction's connection. */
    SQLiteStatement (SQLiteTransaction& transaction, const juce::String& sql);

    /** Opens a connection of its own to the database (closed with the statement) and prepares
        the SQL on it; for statements that must run outside any transaction. */
    SQLiteStatement (const SQLiteDatabase& database, const juce::String& sql);

    virtual ~SQLiteStatement();

    SQLiteStatement (const SQLiteStatement&) = delete;
    SQLiteStatement& operator= (const SQLiteStatement&) = delete;

    /** Binds text to a parameter (1-based). SQLite keeps its own copy of the text. */
    void bindText (int index, const juce::String& text);
    void bindInt (int index, int value);
    void bindInt64 (int index, juce::int64 value);

    /** Readies the statement to be stepped again; bindings stay until replaced. */
    void reset();

    /** Steps once for a query: 0 when a row or the end was reached, -1 without a prepared
        statement, else SQLite's result code (collected as an error). */
    int executeSelect();

    /** executeSelect, then hands out the cursor. */
    SQLiteResult& executeQuery();

    /** Steps once; the new row id when the statement finished, else -1. */
    juce::int64 executeInsert();

    /** Steps once for a statement that returns no rows: 0 when it finished, -1 without a
        prepared statement, else SQLite's result code (a row counts as a failure). */
    int execute();

    bool isPrepared() const noexcept { return handle != nullptr; }
    const juce::String& getSql() const noexcept { return sql; }

    /** Number of result columns, and the name of one (empty when out of range). */
    int getColumnCount() const noexcept;
    juce::String getColumnName (int column) const;

    /** The connection the statement runs on. */
    SQLiteConnection& getConnection() noexcept { return connection; }

private:
    friend class SQLiteResult;

    void prepare();
    int step();
    void collectStepFailure (const char* operation);
    void collectBindFailure (int index);

    SQLiteDatabase database;
    std::unique_ptr<SQLiteConnection> ownConnection;
    SQLiteConnection& connection;
    juce::String sql;
    sqlite3_stmt* handle = nullptr;
    SQLiteResult cursor { *this };
    bool rowAvailable = false;
};
