#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class SQLiteTransaction;
class SqlitePatch;

/**
    The description of one table: columns with their types and flags, composite indices,
    default content and the patches that lead from one revision to the next. From it the table
    is created when missing, or brought to its newest revision (the number of its patches), which
    is recorded in the table SchemaVersion. Every library table derives from it.

    Definitions are built once and then only read; the operations run on the thread that owns
    the transaction they are given.
*/
class SQLiteTable
{
public:
    enum ColumnType
    {
        integerType = 1,
        floatType = 2,
        textType = 3
    };

    /** An empty description of the named table. */
    explicit SQLiteTable (const juce::String& name);
    virtual ~SQLiteTable();

    SQLiteTable (const SQLiteTable&) = delete;
    SQLiteTable& operator= (const SQLiteTable&) = delete;

    /** Appends a column; the first column is the primary key. A type other than the three of
        ColumnType is logged and the column left out. */
    virtual void addColumn (const juce::String& columnName, int type, bool indexed = false,
                            bool unique = false, bool caseInsensitive = false);

    /** Appends a composite index over a comma-separated column list without blanks. */
    virtual void addIndex (const juce::String& columnList);

    /** Creates the table when it is missing, else applies the patches its stored revision
        lacks. Marks the transaction failed on any error and returns the error text (empty on
        success). */
    virtual juce::String createOrUpdate (SQLiteTransaction& transaction);

    /** Writes the rows a new table starts with; nothing by default. */
    virtual void fillDefaultContent (SQLiteTransaction& transaction);

    /** Appends a patch that executes one SQL text. */
    void addUpdatePatch (const juce::String& sql);
    /** Appends a patch that empties the table and writes its default content again. */
    void addResetContentPatch();
    /** Appends a patch that carries its own revision (which must equal its position). */
    void addPatch (std::unique_ptr<SqlitePatch> patch);

    bool exists (SQLiteTransaction& transaction) const;

    /** True when the table is missing or its stored revision differs from its newest one. */
    bool needsUpdate (SQLiteTransaction& transaction) const;

    /** Creates table, indices and default content and records the newest revision. */
    juce::String createTable (SQLiteTransaction& transaction);
    juce::String createIndices (SQLiteTransaction& transaction);

    /** Applies the patches the stored revision lacks. */
    juce::String update (SQLiteTransaction& transaction);

    /** True when the table holds at least one row. */
    bool hasContent (SQLiteTransaction& transaction) const;

    /** The CREATE TABLE statement of the current description. */
    juce::String getCreateStatement() const;

    const juce::String& getName() const noexcept { return name; }
    const juce::StringArray& getColumnNames() const noexcept { return columnNames; }
    const juce::Array<int>& getColumnTypes() const noexcept { return columnTypes; }
    const std::vector<std::unique_ptr<SqlitePatch>>& getPatches() const noexcept { return patches; }

    /** The newest revision: the number of patches. */
    int getCurrentRevision() const noexcept { return (int) patches.size(); }

private:
    juce::String name;
    juce::StringArray columnNames;
    juce::Array<int> columnTypes;
    juce::Array<int> indexedColumns, uniqueColumns, caseInsensitiveColumns;
    juce::StringArray compositeIndices;
    std::vector<std::unique_ptr<SqlitePatch>> patches;
};

/** The table SchemaVersion, which records the revision each table has reached. It is created
    when missing and never patched. */
class SchemaVersionTable : public SQLiteTable
{
public:
    SchemaVersionTable();

    /** Creates the table when it is missing; never marks the transaction failed. */
    juce::String createOrUpdate (SQLiteTransaction& transaction) override;

    /** Writes the seed row ('Global', 0). */
    void fillDefaultContent (SQLiteTransaction& transaction) override;
};

/** Reads and writes the revisions of tables, and brings a table up to date by its patches.
    Building one makes sure SchemaVersion exists. */
class SQLiteSchemaPatcher
{
public:
    explicit SQLiteSchemaPatcher (SQLiteTransaction& transaction);
    virtual ~SQLiteSchemaPatcher() = default;

    /** The stored revision of the table, 0 when none is stored. */
    int getRevision (SQLiteTransaction& transaction, const SQLiteTable& table) const;

    /** Replaces the stored revision of the table; returns the transaction's errors. */
    juce::String setRevision (const SQLiteTable& table, SQLiteTransaction& transaction, int revision);

    /** Applies the patches after the stored revision in order, recording each; stops at the
        first failure and returns its error text (empty on success). */
    juce::String applyPatches (const SQLiteTable& table, SQLiteTransaction& transaction);

private:
    SchemaVersionTable versionTable;
};
