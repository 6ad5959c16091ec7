#include "library/database/SQLiteUtil.h"

#include "library/database/SQLiteLog.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"

namespace
{
juce::StringArray listIndices (SQLiteTransaction& transaction)
{
    juce::StringArray names;
    SQLiteStatement statement (transaction, "SELECT name FROM sqlite_master WHERE type='index' ORDER BY name;");
    auto& rows = statement.executeQuery();

    while (rows.next())
        names.add (rows.getString (0));

    return names;
}

/** A name read from the file written as a quoted identifier, so that no name can add SQL. */
juce::String quoteIdentifier (const juce::String& name)
{
    return "\"" + name.replace ("\"", "\"\"") + "\"";
}
} // namespace

namespace SQLiteUtil
{
juce::String quote (const juce::String& text)
{
    return "'" + text.replace ("'", "''") + "'";
}

juce::StringArray reportIndexUsage (const SQLiteDatabase& database, const juce::StringArray& queries)
{
    SQLiteTransaction transaction (database);
    SQLiteStatement (transaction, "analyze;").execute();

    const auto indices = listIndices (transaction);
    std::vector<int> useCounts ((size_t) indices.size(), 0);

    for (const auto& query : queries)
    {
        SQLiteStatement plan (transaction, "EXPLAIN QUERY PLAN " + query);
        int detailColumn = -1;

        for (int i = 0; i < plan.getColumnCount(); ++i)
            if (plan.getColumnName (i) == "detail")
                detailColumn = i;

        auto& rows = plan.executeQuery();

        while (rows.next())
        {
            const auto detail = rows.getString (detailColumn);

            if (! detail.contains ("INDEX"))
                continue;

            const auto name = detail.fromFirstOccurrenceOf ("INDEX ", false, false).upToFirstOccurrenceOf (" ", false, false);
            const auto position = indices.indexOf (name);

            if (name.isNotEmpty() && position >= 0)
                ++useCounts[(size_t) position];
        }
    }

    juce::StringArray unused;

    for (int i = 0; i < indices.size(); ++i)
    {
        const auto count = useCounts[(size_t) i];
        SQLiteLog::util().info (indices[i] + " was used " + juce::String (count) + " times");

        if (count == 0)
            unused.add (indices[i]);
    }

    return unused;
}

void dropAllIndices (const SQLiteDatabase& database)
{
    SQLiteTransaction transaction (database);

    for (const auto& name : listIndices (transaction))
        SQLiteStatement (transaction, "DROP INDEX " + quoteIdentifier (name) + ";").execute();
}
} // namespace SQLiteUtil
