#pragma once

#include <juce_core/juce_core.h>

class SQLiteTable;
class SQLiteTransaction;

/** One step of a table from revision - 1 to revision. */
class SqlitePatch
{
public:
    explicit SqlitePatch (int newRevision) noexcept : revision (newRevision) {}
    virtual ~SqlitePatch() = default;

    /** Applies the step; returns the error text, empty on success. */
    virtual juce::String apply (SQLiteTransaction& transaction) = 0;

    int getRevision() const noexcept { return revision; }

private:
    int revision;
};

/** A patch that executes one SQL text. */
class SingleUpdatePatch : public SqlitePatch
{
public:
    SingleUpdatePatch (int newRevision, const juce::String& newSql) : SqlitePatch (newRevision), sql (newSql) {}

    juce::String apply (SQLiteTransaction& transaction) override;

    const juce::String& getSql() const noexcept { return sql; }

private:
    juce::String sql;
};

/** A patch that empties its table and writes the table's default content again. */
class ResetContentPatch : public SqlitePatch
{
public:
    ResetContentPatch (int newRevision, SQLiteTable& owner) noexcept : SqlitePatch (newRevision), table (owner) {}

    juce::String apply (SQLiteTransaction& transaction) override;

private:
    SQLiteTable& table;
};
