#include "library/database/SQLiteLog.h"

namespace
{
struct Loggers
{
    CategoryLogger statement { "SQLiteStatement" };
    CategoryLogger connection { "SQLiteConnection" };
    CategoryLogger table { "SQLiteTable" };
    CategoryLogger util { "SQLiteUtil" };
    CategoryLogger schemaPatcher { "SQLiteSchemaPatcher" };
};

Loggers& loggers()
{
    static Loggers shared;
    return shared;
}
} // namespace

namespace SQLiteLog
{
CategoryLogger& statement() { return loggers().statement; }
CategoryLogger& connection() { return loggers().connection; }
CategoryLogger& table() { return loggers().table; }
CategoryLogger& util() { return loggers().util; }
CategoryLogger& schemaPatcher() { return loggers().schemaPatcher; }
} // namespace SQLiteLog
