#pragma once

#include "library/database/DbTableGenre.h"
#include "library/database/DbTableInstrument.h"

#include <memory>
#include <vector>

/** Table Soundbank: one row per installed sound-bank archive (revision 2). */
class DbTableSoundbank : public SQLiteTable
{
public:
    DbTableSoundbank();

    /** The statement of revision 2, enabling random replacement for the listed products. */
    static juce::String getRndEnabledPatch (const juce::StringArray& productIds);
};

/** Table SoundbankFolder: one row per folder inside a sound bank, its root folder included. */
class DbTableSoundbankFolder : public SQLiteTable
{
public:
    DbTableSoundbankFolder();
};

/** Table SampleAncestor: one row per sample and each folder that contains it at any depth. */
class DbTableSampleAncestor : public SQLiteTable
{
public:
    DbTableSampleAncestor();
};

/** Table Sample: one row per sample file of a sound bank (revision 1). */
class DbTableSample : public SQLiteTable
{
public:
    DbTableSample();
};

/** Table SampleTag: the user's tags of samples. */
class DbTableSampleTag : public SQLiteTable
{
public:
    DbTableSampleTag();
};

/** Table UserbankFolder: the folders of the user-bank tree. */
class DbTableUserbankFolder : public SQLiteTable
{
public:
    DbTableUserbankFolder();
};

/** Table Userbank: one row per user bank with its saved loop settings. */
class DbTableUserbank : public SQLiteTable
{
public:
    DbTableUserbank();
};

/** Table UserbankSample: the samples a user bank uses, one per loop slot. */
class DbTableUserbankSample : public SQLiteTable
{
public:
    DbTableUserbankSample();
};

/** Table InspirePool: the named Inspire pools. */
class DbTableInspirePool : public SQLiteTable
{
public:
    DbTableInspirePool();
};

/** Table InspirePoolSoundbank: the sound banks of each pool, by title. The title column is
    declared INTEGER, so a title made only of digits is stored as a number. */
class DbTableInspirePoolSoundbank : public SQLiteTable
{
public:
    DbTableInspirePoolSoundbank();
};

/** The twelve library tables in the order they are created and updated. */
std::vector<std::unique_ptr<SQLiteTable>> createLibraryTables();

class SQLiteTransaction;

/** Brings the query planner's statistics up to date on the transaction's connection, outside
    any open transaction (after its commit): a sampled ANALYZE that takes milliseconds, so
    every import and schema change can afford it. Failures are collected on the connection. */
void analyzeLibrary (SQLiteTransaction& transaction);

/**
    The indexes of some tables taken away for a bulk insert inside one transaction and built
    again before it commits: sorting all rows once is cheaper than keeping many indexes in order
    row by row when most of the rows are new. The drop and the rebuild belong to the caller's
    transaction, so a rollback, a failed commit or a process that dies half-way (its journal is
    played back by the next connection) leaves every index as it was.
*/
class SuspendedIndexes
{
public:
    /** Drops every index of the tables that has a definition of its own (the automatic ones of
        UNIQUE and PRIMARY KEY constraints stay); errors are collected on the connection. */
    SuspendedIndexes (SQLiteTransaction& transaction, const juce::StringArray& tables);

    /** Builds the dropped indexes again from their saved definitions, before the commit;
        errors are collected on the connection, and the caller must then not commit. Runs only
        once. A transaction that is rolled back instead needs no call. */
    void restore();

    /** How many rows the table holds, counting no further than limit. */
    static int countRows (SQLiteTransaction& transaction, const juce::String& table, int limit);

private:
    SQLiteTransaction& transaction;
    juce::StringArray definitions;
    bool restored = false;
};
