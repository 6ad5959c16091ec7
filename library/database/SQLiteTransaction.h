#pragma once

#include "library/database/SQLiteDatabase.h"

#include <memory>

/**
    One transaction on a connection of its own: "BEGIN TRANSACTION;" at construction, and at
    the end "COMMIT;", or "ROLLBACK;" when it was marked failed. Create it on the stack and
    build statements on it; it ends at the end of the scope unless commitOrRollback ended it
    earlier. Used by the thread that created it; the destructor never throws.
*/
class SQLiteTransaction
{
public:
    /** A transaction on the process-wide database. */
    SQLiteTransaction();

    /** A transaction on the given database. */
    explicit SQLiteTransaction (const SQLiteDatabase& database);

    /** Ends the transaction when it has not been ended, then closes its connection. */
    virtual ~SQLiteTransaction();

    SQLiteTransaction (const SQLiteTransaction&) = delete;
    SQLiteTransaction& operator= (const SQLiteTransaction&) = delete;

    /** Makes the transaction end with a rollback, undoing everything it wrote. */
    void markFailed() noexcept { failed = true; }
    bool isFailed() const noexcept { return failed; }

    /** Ends the transaction now. Returns true only when "COMMIT;" succeeded; a commit that
        fails is collected as an error and the transaction is rolled back. */
    bool commitOrRollback();

    bool hasErrors() const noexcept { return connection->hasErrors(); }

    /** The errors of the connection joined by line feeds; empty when there are none. */
    juce::String getErrorText() const { return connection->getErrorText(); }

    const SQLiteDatabase& getDatabase() const noexcept { return database; }
    SQLiteConnection& getConnection() noexcept { return *connection; }

private:
    SQLiteDatabase database;
    std::unique_ptr<SQLiteConnection> connection;
    bool failed = false;
    bool ended = false;
};
