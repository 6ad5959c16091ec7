#pragma once

#include <juce_core/juce_core.h>

/**
    Builds the text of a SELECT statement piece by piece: the library filters each add their
    joins and conditions to one shared query. Values written into the text must go through
    appendWhereValue (numbers, or text quoted by SQLiteUtil::quote); everything else given to the
    builder is SQL of the program's own.
*/
class SQLiteSelectQuery
{
public:
    SQLiteSelectQuery() = default;

    /** The select list, without the word SELECT. */
    void setSelect (const juce::String& newSelect) { select = newSelect; }
    /** The FROM table and the alias it goes by. */
    void setFrom (const juce::String& table, const juce::String& alias) { from = table + " " + alias; }
    /** Replaces the condition (without the word WHERE). */
    void setWhere (const juce::String& newWhere) { where = newWhere; }
    void setGroupBy (const juce::String& newGroupBy) { groupBy = newGroupBy; }
    void setOrderBy (const juce::String& newOrderBy) { orderBy = newOrderBy; }

    /** Appends to the condition, followed by one blank so calls can be chained ("AND ..."). */
    void appendWhere (const juce::String& text) { where += text + " "; }

    /** Appends the prefix and the value, with no blank after it: numbers in decimal, text as
        an SQL string literal. */
    void appendWhereValue (const juce::String& prefix, int value);
    void appendWhereValue (const juce::String& prefix, juce::int64 value);
    void appendWhereValue (const juce::String& prefix, juce::uint8 value);
    void appendWhereValue (const juce::String& prefix, const juce::String& value);
    void appendWhereValue (const juce::String& prefix, const char* value) { appendWhereValue (prefix, juce::String (value)); }

    /** Adds the join unless the table (compared without case) was last joined under the same
        alias; filters that need the same join then write it once. */
    void addInnerJoin (const juce::String& table, const juce::String& alias, const juce::String& condition);
    void addLeftJoin (const juce::String& table, const juce::String& alias, const juce::String& condition);

    /** The complete statement, without a semicolon. */
    juce::String toString() const;

    const juce::String& getWhere() const noexcept { return where; }

    /** The joins as they stand in the statement (each with a leading blank), or "". */
    const juce::String& getJoins() const noexcept { return joins; }

    /** Forgets every join (and which tables were joined under which alias). */
    void clearJoins();

private:
    void addJoin (const char* kind, const juce::String& table, const juce::String& alias,
                  const juce::String& condition);

    juce::String select, from, joins, where, groupBy, orderBy;
    juce::StringPairArray joinedTables { true };
};
