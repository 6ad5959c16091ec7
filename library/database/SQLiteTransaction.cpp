#include "library/database/SQLiteTransaction.h"

#include "library/database/SQLiteStatement.h"

#include <sqlite3.h>

SQLiteTransaction::SQLiteTransaction()
    : SQLiteTransaction (SQLiteDatabase())
{
}

SQLiteTransaction::SQLiteTransaction (const SQLiteDatabase& newDatabase)
    : database (newDatabase),
      connection (std::make_unique<SQLiteConnection> (database))
{
    SQLiteStatement (*this, "BEGIN TRANSACTION;").execute();
}

SQLiteTransaction::~SQLiteTransaction()
{
    try
    {
        if (! ended)
            commitOrRollback();
    }
    catch (...)
    {
        // Closing the connection below discards whatever is still open.
    }

    connection.reset();
}

bool SQLiteTransaction::commitOrRollback()
{
    ended = true;

    if (failed)
    {
        SQLiteStatement (*this, "ROLLBACK;").execute();
        return false;
    }

    if (SQLiteStatement (*this, "COMMIT;").execute() == 0)
        return true;

    // A commit that failed (another connection still reading past the busy timeout, a full
    // disk) leaves the transaction open; roll it back so nothing of it lingers half-done.
    auto* handle = connection->getHandle();

    if (handle != nullptr && sqlite3_get_autocommit (handle) == 0)
        SQLiteStatement (*this, "ROLLBACK;").execute();

    return false;
}
