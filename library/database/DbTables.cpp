#include "library/database/DbTables.h"

#include "library/database/ProductGenreMap.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"

#include <utility>

DbTableSoundbank::DbTableSoundbank()
    : SQLiteTable ("Soundbank")
{
    addColumn ("id", integerType);
    addColumn ("fullPathName", textType);
    addColumn ("serialPrefix", textType, true);
    addColumn ("title", textType, true, false, true);
    addColumn ("genre", textType);
    addColumn ("rndEnabled", integerType);
    addUpdatePatch ("ALTER TABLE Soundbank ADD COLUMN rndEnabled INTEGER DEFAULT 0;");
    addUpdatePatch (getRndEnabledPatch (getRndEnabledProductIds()));
}

juce::String DbTableSoundbank::getRndEnabledPatch (const juce::StringArray& productIds)
{
    return "UPDATE Soundbank SET rndEnabled=1 WHERE serialPrefix IN  (" + productIds.joinIntoString (", ") + ");";
}

DbTableSoundbankFolder::DbTableSoundbankFolder()
    : SQLiteTable ("SoundbankFolder")
{
    addColumn ("id", integerType);
    addColumn ("name", textType);
    addColumn ("url", textType, false, false, true);
    addColumn ("soundbankId", integerType, true);
    addColumn ("parentId", integerType);
    addColumn ("hierarchyLevel", integerType);
    addIndex ("parentId,name,id");
}

DbTableSampleAncestor::DbTableSampleAncestor()
    : SQLiteTable ("SampleAncestor")
{
    addColumn ("id", integerType);
    addColumn ("sampleId", integerType);
    addColumn ("folderId", integerType);
    addIndex ("folderId,sampleId");
}

DbTableSample::DbTableSample()
    : SQLiteTable ("Sample")
{
    addColumn ("id", integerType);
    addColumn ("name", textType);
    addColumn ("url", textType, true, false, true);
    addColumn ("soundbankId", integerType);
    addColumn ("parentId", integerType);
    addColumn ("instrAbbr", textType);
    addColumn ("bpm", integerType);
    addColumn ("bpmGroup", integerType); // holds texts such as "090 - 100"
    addColumn ("key", textType);
    addColumn ("sampleType", integerType, true);
    addColumn ("folderType", integerType, true);
    addColumn ("rating", integerType, true);

    for (auto* columns : { "soundbankId,sampleType", "soundbankId,folderType", "soundbankId,rating",
                           "soundbankId,key,sampleType", "soundbankId,bpmGroup,sampleType", "key,folderType",
                           "key,parentId", "key,sampleType", "key,bpmGroup,sampleType", "key,sampleType,bpmGroup",
                           "instrAbbr,key,sampleType", "bpmGroup,sampleType", "instrAbbr,soundbankId,sampleType",
                           "instrAbbr,parentId", "parentId,rating", "parentId,folderType", "bpmGroup,parentId",
                           "bpmGroup,folderType" })
        addIndex (columns);

    addUpdatePatch ("CREATE INDEX idx_Sample_instrAbbr_sampleType_soundbankId ON Sample (instrAbbr,sampleType,soundbankId);");
}

DbTableSampleTag::DbTableSampleTag()
    : SQLiteTable ("SampleTag")
{
    addColumn ("id", integerType);
    addColumn ("sampleId", integerType);
    addColumn ("tag", textType);
    addIndex ("sampleId,tag");
}

DbTableUserbankFolder::DbTableUserbankFolder()
    : SQLiteTable ("UserbankFolder")
{
    addColumn ("id", integerType);
    addColumn ("name", textType, false, false, true);
    addColumn ("url", textType, false, false, true);
    addColumn ("parentId", integerType);
    addIndex ("parentId,name,id");
}

DbTableUserbank::DbTableUserbank()
    : SQLiteTable ("Userbank")
{
    addColumn ("id", integerType);
    addColumn ("name", textType, false, false, true);
    addColumn ("url", textType, true, false, true);
    addColumn ("parentId", integerType);
    addColumn ("lastModified", integerType);
    addColumn ("stateXml", textType);
    addIndex ("parentId,name,id");
}

DbTableUserbankSample::DbTableUserbankSample()
    : SQLiteTable ("UserbankSample")
{
    addColumn ("id", integerType);
    addColumn ("name", textType, false, false, true);
    addColumn ("userbankId", integerType);
    addColumn ("loopIndex", integerType);
    addColumn ("sampleUrl", textType, false, false, true);
    addIndex ("userbankId,loopIndex");
}

DbTableInspirePool::DbTableInspirePool()
    : SQLiteTable ("InspirePool")
{
    addColumn ("id", integerType);
    addColumn ("name", textType, false, false, true);
    addColumn ("lastModified", integerType);
    addColumn ("active", integerType);
    addIndex ("id,name");
}

DbTableInspirePoolSoundbank::DbTableInspirePoolSoundbank()
    : SQLiteTable ("InspirePoolSoundbank")
{
    addColumn ("id", integerType);
    addColumn ("inspirePoolId", integerType);
    addColumn ("soundBankTitle", integerType);
    addIndex ("id,inspirePoolId,soundBankTitle");
}

std::vector<std::unique_ptr<SQLiteTable>> createLibraryTables()
{
    std::vector<std::unique_ptr<SQLiteTable>> tables;
    tables.push_back (std::make_unique<DbTableSoundbank>());
    tables.push_back (std::make_unique<DbTableSoundbankFolder>());
    tables.push_back (std::make_unique<DbTableSampleAncestor>());
    tables.push_back (std::make_unique<DbTableSample>());
    tables.push_back (std::make_unique<DbTableSampleTag>());
    tables.push_back (std::make_unique<DbTableInstrument>());
    tables.push_back (std::make_unique<DbTableGenre>());
    tables.push_back (std::make_unique<DbTableUserbankFolder>());
    tables.push_back (std::make_unique<DbTableUserbank>());
    tables.push_back (std::make_unique<DbTableUserbankSample>());
    tables.push_back (std::make_unique<DbTableInspirePool>());
    tables.push_back (std::make_unique<DbTableInspirePoolSoundbank>());
    return tables;
}

void analyzeLibrary (SQLiteTransaction& transaction)
{
    // Rows read per index; enough for the planner to tell a selective index from a poor one.
    constexpr int analysisRowLimit = 1000;
    SQLiteStatement (transaction, "PRAGMA analysis_limit=" + juce::String (analysisRowLimit) + ";").executeSelect();
    SQLiteStatement (transaction, "ANALYZE;").execute();
}

//==============================================================================
namespace
{
/** A name read from the schema, written as an SQL identifier. */
juce::String quotedName (const juce::String& name)
{
    return "\"" + name.replace ("\"", "\"\"") + "\"";
}
} // namespace

SuspendedIndexes::SuspendedIndexes (SQLiteTransaction& owner, const juce::StringArray& tables)
    : transaction (owner)
{
    juce::StringArray names;

    {
        SQLiteStatement indexes (transaction, "SELECT name,sql FROM sqlite_master WHERE type='index' AND tbl_name=?"
                                              " AND sql IS NOT NULL ORDER BY rowid;");

        for (const auto& table : tables)
        {
            indexes.reset();
            indexes.bindText (1, table);
            auto& row = indexes.executeQuery();

            while (row.next())
            {
                names.add (row.getString (0));
                definitions.add (row.getString (1));
            }
        }
    }

    for (const auto& name : names)
        SQLiteStatement (transaction, "DROP INDEX " + quotedName (name) + ";").execute();
}

void SuspendedIndexes::restore()
{
    if (std::exchange (restored, true))
        return;

    for (const auto& definition : definitions)
        SQLiteStatement (transaction, definition + ";").execute();
}

int SuspendedIndexes::countRows (SQLiteTransaction& transaction, const juce::String& table, int limit)
{
    SQLiteStatement count (transaction, "SELECT count(*) FROM (SELECT 1 FROM " + quotedName (table)
                                            + " LIMIT " + juce::String (juce::jmax (0, limit)) + ");");
    auto& row = count.executeQuery();
    return row.next() ? row.getInt (0) : 0;
}
