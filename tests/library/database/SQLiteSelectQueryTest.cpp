/*
 * Compares the SQL text that the query builder produces, without opening a database. Clauses come
 * out in the fixed order SELECT, FROM, joins, WHERE, GROUP BY, ORDER BY, whatever order the
 * setters ran in. A join is dropped when its table was last joined under the same alias, so the
 * order of join calls matters.
 */
#include "library/database/SQLiteSelectQuery.h"

#include <gtest/gtest.h>

TEST (SQLiteSelectQuery, BuildsTheStatementInClauseOrder)
{
    SQLiteSelectQuery query;
    query.setSelect ("DISTINCT s.name, s.id");
    query.setFrom ("Sample", "s");
    EXPECT_EQ (query.toString(), "SELECT DISTINCT s.name, s.id FROM Sample s") << "no trailing blank";

    query.addInnerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    // Repeating a join adds nothing, so callers can ask for the same table independently.
    query.addInnerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    query.setWhere ("s.bpm > 30");
    query.setOrderBy ("s.name");
    EXPECT_EQ (query.toString(),
               "SELECT DISTINCT s.name, s.id FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr "
               "WHERE s.bpm > 30 ORDER BY s.name");

    // An empty condition clears the earlier one, so the pieces appended next start a new WHERE.
    query.setWhere ({});
    query.appendWhere ("a=1");
    query.appendWhere ("AND b=2");
    query.setGroupBy ("s.key");
    // Each appended piece is followed by a blank, which together with the separator gives two
    // blanks before GROUP BY.
    EXPECT_EQ (query.toString(),
               "SELECT DISTINCT s.name, s.id FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr "
               "WHERE a=1 AND b=2  GROUP BY s.key ORDER BY s.name");

    // Both keywords appear even when nothing has been set.
    SQLiteSelectQuery empty;
    EXPECT_EQ (empty.toString(), "SELECT  FROM ");
}

TEST (SQLiteSelectQuery, JoinsATableOncePerAlias)
{
    SQLiteSelectQuery query;
    query.setFrom ("Sample", "s");
    query.addInnerJoin ("Instrument", "i", "c1");
    query.addInnerJoin ("instrument", "i", "c2");  // same table in other case: nothing
    query.addInnerJoin ("Instrument", "i2", "c3");  // new alias: second join
    query.addLeftJoin ("Instrument", "i2", "c4");   // same table and alias, other kind: nothing
    query.addInnerJoin ("Instrument", "i", "c5");   // the map now remembers i2: third join

    EXPECT_EQ (query.toString(),
               "SELECT  FROM Sample s INNER JOIN Instrument i ON c1 INNER JOIN Instrument i2 ON c3 "
               "INNER JOIN Instrument i ON c5");

    // The first join decides the kind: the later inner join neither replaces the left join nor
    // changes its condition.
    SQLiteSelectQuery left;
    left.setFrom ("Sample", "s");
    left.addLeftJoin ("SampleTag", "t", "t.sampleId=s.id");
    left.addInnerJoin ("SampleTag", "t", "other");
    EXPECT_EQ (left.toString(), "SELECT  FROM Sample s LEFT JOIN SampleTag t ON t.sampleId=s.id");
}

TEST (SQLiteSelectQuery, WhereValuesAreDecimalOrQuoted)
{
    SQLiteSelectQuery query;
    query.setFrom ("Sample", "s");
    // Unlike appendWhere, appendWhereValue adds no blank of its own, so the following conditions
    // start with one.
    query.appendWhereValue ("s.id=", 42);
    // The value does not fit in 32 bits, so a narrowing conversion would show up here.
    query.appendWhereValue (" AND s.big=", (juce::int64) 5000000000LL);
    // An 8-bit value must be written as the number 3, not as the character with that code.
    query.appendWhereValue (" AND s.type=", (juce::uint8) 3);
    query.appendWhereValue (" AND s.name=", juce::String ("it's"));
    query.appendWhereValue (" AND s.key=", "a");

    EXPECT_EQ (query.getWhere(), "s.id=42 AND s.big=5000000000 AND s.type=3 AND s.name='it''s' AND s.key='a'");
}
