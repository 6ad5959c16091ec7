#include "library/database/SQLiteSelectQuery.h"

#include "library/database/SQLiteUtil.h"

void SQLiteSelectQuery::appendWhereValue (const juce::String& prefix, int value)
{
    where += prefix + juce::String (value);
}

void SQLiteSelectQuery::appendWhereValue (const juce::String& prefix, juce::int64 value)
{
    where += prefix + juce::String (value);
}

void SQLiteSelectQuery::appendWhereValue (const juce::String& prefix, juce::uint8 value)
{
    where += prefix + juce::String ((int) value);
}

void SQLiteSelectQuery::appendWhereValue (const juce::String& prefix, const juce::String& value)
{
    where += prefix + SQLiteUtil::quote (value);
}

void SQLiteSelectQuery::addInnerJoin (const juce::String& table, const juce::String& alias,
                                      const juce::String& condition)
{
    addJoin (" INNER JOIN ", table, alias, condition);
}

void SQLiteSelectQuery::addLeftJoin (const juce::String& table, const juce::String& alias,
                                     const juce::String& condition)
{
    addJoin (" LEFT JOIN ", table, alias, condition);
}

void SQLiteSelectQuery::addJoin (const char* kind, const juce::String& table, const juce::String& alias,
                                 const juce::String& condition)
{
    if (joinedTables.getValue (table, {}) == alias)
        return;

    joins += kind + table + " " + alias + " ON " + condition;
    joinedTables.set (table, alias);
}

void SQLiteSelectQuery::clearJoins()
{
    joins.clear();
    joinedTables.clear();
}

juce::String SQLiteSelectQuery::toString() const
{
    auto text = "SELECT " + select + " FROM " + from + joins;

    if (where.isNotEmpty())
        text << " WHERE " << where;

    if (groupBy.isNotEmpty())
        text << " GROUP BY " << groupBy;

    if (orderBy.isNotEmpty())
        text << " ORDER BY " << orderBy;

    return text;
}
