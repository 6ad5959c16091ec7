#pragma once

#include <juce_core/juce_core.h>

class SQLiteDatabase;

/** Quoting of text values written into SQL, and maintenance of a database's indices. */
namespace SQLiteUtil
{
/** The text as an SQL string literal: every ' doubled, the whole enclosed in single quotes. */
juce::String quote (const juce::String& text);

/** Runs "analyze;" and the query plan of each query in a transaction of its own, writes one
    INFO line per index saying how often the plans used it, and returns the names of the
    indices no query used, in name order. */
juce::StringArray reportIndexUsage (const SQLiteDatabase& database, const juce::StringArray& queries);

/** Drops every index of the database in a transaction of its own; indices that belong to a
    constraint cannot be dropped and are reported like any other failure. */
void dropAllIndices (const SQLiteDatabase& database);
} // namespace SQLiteUtil
