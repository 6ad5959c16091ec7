#include "library/database/SQLiteTable.h"

#include "library/database/SQLiteLog.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/database/SqlitePatch.h"

namespace
{
const char* typeKeyword (int type)
{
    switch (type)
    {
        case SQLiteTable::integerType: return "INTEGER";
        case SQLiteTable::floatType:   return "FLOAT";
        case SQLiteTable::textType:    return "TEXT";
        default:                       return nullptr;
    }
}

/** Executes a statement of the transaction; the connection's errors afterwards, if any. */
juce::String executeAndCollect (SQLiteTransaction& transaction, const juce::String& sql)
{
    SQLiteStatement (transaction, sql).execute();
    return transaction.getErrorText();
}

constexpr const char* schemaVersionName = "SchemaVersion";

/** The stored revision, read without creating SchemaVersion. */
int readRevision (SQLiteTransaction& transaction, const juce::String& tableName)
{
    SQLiteStatement statement (transaction, "SELECT revision FROM SchemaVersion where tableName=?");
    statement.bindText (1, tableName);
    auto& rows = statement.executeQuery();
    return rows.next() ? rows.getInt (0) : 0;
}
} // namespace

//==============================================================================
SQLiteTable::SQLiteTable (const juce::String& newName)
    : name (newName)
{
}

SQLiteTable::~SQLiteTable()
{
    while (! patches.empty())
        patches.pop_back();
}

void SQLiteTable::addColumn (const juce::String& columnName, int type, bool indexed, bool unique,
                             bool caseInsensitive)
{
    if (typeKeyword (type) == nullptr)
    {
        SQLiteLog::table().error ("SQLiteTable: unsupported type " + juce::String (type) + " for column "
                                  + columnName + " in table " + name);
        return;
    }

    const auto position = columnNames.size();
    columnNames.add (columnName);
    columnTypes.add (type);

    if (indexed)
        indexedColumns.add (position);

    if (unique)
        uniqueColumns.add (position);

    if (caseInsensitive)
        caseInsensitiveColumns.add (position);
}

void SQLiteTable::addIndex (const juce::String& columnList)
{
    compositeIndices.add (columnList);
}

void SQLiteTable::addUpdatePatch (const juce::String& sql)
{
    patches.push_back (std::make_unique<SingleUpdatePatch> (getCurrentRevision() + 1, sql));
}

void SQLiteTable::addResetContentPatch()
{
    patches.push_back (std::make_unique<ResetContentPatch> (getCurrentRevision() + 1, *this));
}

void SQLiteTable::addPatch (std::unique_ptr<SqlitePatch> patch)
{
    jassert (patch != nullptr && patch->getRevision() == getCurrentRevision() + 1);

    if (patch != nullptr)
        patches.push_back (std::move (patch));
}

void SQLiteTable::fillDefaultContent (SQLiteTransaction&)
{
}

bool SQLiteTable::exists (SQLiteTransaction& transaction) const
{
    SQLiteStatement statement (transaction, "select 1 FROM sqlite_master WHERE type='table' and name="
                                                + SQLiteUtil::quote (name));
    return statement.executeQuery().next();
}

bool SQLiteTable::hasContent (SQLiteTransaction& transaction) const
{
    SQLiteStatement statement (transaction, "SELECT (1) FROM " + name + " LIMIT 1");
    return statement.executeQuery().next();
}

bool SQLiteTable::needsUpdate (SQLiteTransaction& transaction) const
{
    if (! exists (transaction))
        return true;

    const SQLiteSchemaPatcher patcher (transaction);
    return patcher.getRevision (transaction, *this) != getCurrentRevision();
}

juce::String SQLiteTable::createOrUpdate (SQLiteTransaction& transaction)
{
    const auto errors = exists (transaction) ? update (transaction) : createTable (transaction);

    if (errors.isNotEmpty())
        transaction.markFailed();

    return errors;
}

juce::String SQLiteTable::update (SQLiteTransaction& transaction)
{
    SQLiteSchemaPatcher patcher (transaction);
    return patcher.applyPatches (*this, transaction);
}

juce::String SQLiteTable::getCreateStatement() const
{
    juce::StringArray definitions;

    for (int i = 0; i < columnNames.size(); ++i)
    {
        auto definition = columnNames[i] + " " + typeKeyword (columnTypes[i]);

        if (i == 0)
            definition << " PRIMARY KEY";
        else if (uniqueColumns.contains (i))
            definition << " UNIQUE";

        if (caseInsensitiveColumns.contains (i))
            definition << " COLLATE NOCASE";

        definitions.add (definition);
    }

    return "CREATE TABLE IF NOT EXISTS " + name + " (" + definitions.joinIntoString (",") + ");";
}

juce::String SQLiteTable::createTable (SQLiteTransaction& transaction)
{
    // Any error of the transaction so far counts: the table is not created on a failing one.
    auto errors = executeAndCollect (transaction, getCreateStatement());

    if (errors.isNotEmpty())
        return errors;

    errors = createIndices (transaction);

    if (errors.isNotEmpty())
        return errors;

    fillDefaultContent (transaction);

    // A new table already has the newest columns and content: record it at the newest revision.
    SQLiteSchemaPatcher patcher (transaction);
    return patcher.setRevision (*this, transaction, getCurrentRevision());
}

juce::String SQLiteTable::createIndices (SQLiteTransaction& transaction)
{
    for (const auto column : indexedColumns)
    {
        const auto& columnName = columnNames[column];
        const auto sql = juce::String ("CREATE ") + (uniqueColumns.contains (column) ? "UNIQUE " : "")
                         + "INDEX IF NOT EXISTS idx_" + name + "_" + columnName
                         + " ON " + name + " (" + columnName + ")";

        const auto errors = executeAndCollect (transaction, sql);

        if (errors.isNotEmpty())
            return errors;
    }

    for (const auto& columnList : compositeIndices)
    {
        const auto sql = "CREATE INDEX IF NOT EXISTS idx_" + name + "_" + columnList.replaceCharacter (',', '_')
                         + " ON " + name + " (" + columnList + ")";

        const auto errors = executeAndCollect (transaction, sql);

        if (errors.isNotEmpty())
            return errors;
    }

    return {};
}

//==============================================================================
SchemaVersionTable::SchemaVersionTable()
    : SQLiteTable (schemaVersionName)
{
    addColumn ("tableName", textType, true, true, true);
    addColumn ("revision", integerType);
}

juce::String SchemaVersionTable::createOrUpdate (SQLiteTransaction& transaction)
{
    if (exists (transaction))
        return {};

    return createTable (transaction);
}

void SchemaVersionTable::fillDefaultContent (SQLiteTransaction& transaction)
{
    SQLiteStatement (transaction, "INSERT INTO " + getName() + " VALUES ('Global', 0);").executeInsert();
}

//==============================================================================
SQLiteSchemaPatcher::SQLiteSchemaPatcher (SQLiteTransaction& transaction)
{
    versionTable.createOrUpdate (transaction);
}

int SQLiteSchemaPatcher::getRevision (SQLiteTransaction& transaction, const SQLiteTable& table) const
{
    return readRevision (transaction, table.getName());
}

juce::String SQLiteSchemaPatcher::setRevision (const SQLiteTable& table, SQLiteTransaction& transaction,
                                               int revision)
{
    const auto& versions = versionTable.getName();
    const auto tableName = SQLiteUtil::quote (table.getName());

    SQLiteStatement (transaction, "DELETE FROM " + versions + " WHERE tableName=" + tableName + ";").execute();
    SQLiteStatement (transaction, "INSERT INTO " + versions + " VALUES (" + tableName + ","
                                      + juce::String (revision) + ")").executeInsert();

    return transaction.getErrorText();
}

juce::String SQLiteSchemaPatcher::applyPatches (const SQLiteTable& table, SQLiteTransaction& transaction)
{
    const auto stored = getRevision (transaction, table);
    const auto& patches = table.getPatches();

    if (stored >= (int) patches.size())
        return {};

    for (auto position = (size_t) juce::jmax (0, stored); position < patches.size(); ++position)
    {
        auto& patch = *patches[position];

        SQLiteLog::schemaPatcher().info ("Updating SQLite table " + table.getName() + " to revision "
                                         + juce::String (patch.getRevision()));

        auto errors = patch.apply (transaction);

        if (errors.isNotEmpty())
            return errors;

        errors = setRevision (table, transaction, patch.getRevision());

        if (errors.isNotEmpty())
            return errors;
    }

    SQLiteStatement (transaction, "analyze;").execute();
    return {};
}

//==============================================================================
juce::String SingleUpdatePatch::apply (SQLiteTransaction& transaction)
{
    if (SQLiteStatement (transaction, sql).execute() != 0)
        return transaction.getErrorText();

    return {};
}

juce::String ResetContentPatch::apply (SQLiteTransaction& transaction)
{
    if (SQLiteStatement (transaction, "DELETE FROM " + table.getName() + ";").execute() != 0)
        return transaction.getErrorText();

    table.fillDefaultContent (transaction);
    return {};
}
