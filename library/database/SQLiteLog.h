#pragma once

#include "params/CategoryLogger.h"

/** The category loggers of the database layer. Each is created on first use (thread-safe)
    and lives until the process ends; lower a logger's threshold to see DEBUG lines. */
namespace SQLiteLog
{
/** "SQLiteStatement": statement preparation. */
CategoryLogger& statement();
/** "SQLiteConnection": every error collected on a connection. */
CategoryLogger& connection();
/** "SQLiteTable": table definitions. */
CategoryLogger& table();
/** "SQLiteUtil": index maintenance reports. */
CategoryLogger& util();
/** "SQLiteSchemaPatcher": schema revisions as they are applied. */
CategoryLogger& schemaPatcher();
} // namespace SQLiteLog
