#include "library/database/SQLiteLog.h"

namespace SQLiteLog
{
CategoryLogger& statement()
{
    static CategoryLogger logger ("SQLiteStatement");
    return logger;
}

CategoryLogger& connection()
{
    static CategoryLogger logger ("SQLiteConnection");
    return logger;
}

CategoryLogger& table()
{
    static CategoryLogger logger ("SQLiteTable");
    return logger;
}

CategoryLogger& util()
{
    static CategoryLogger logger ("SQLiteUtil");
    return logger;
}

CategoryLogger& schemaPatcher()
{
    static CategoryLogger logger ("SQLiteSchemaPatcher");
    return logger;
}
} // namespace SQLiteLog
