#include "library/model/SoundbankFolder.h"

#include "library/database/SQLiteSelectQuery.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/model/VelorinSoundbank.h"

SoundbankFolder::SoundbankFolder (const juce::String& newName, VelorinSoundbank* newSoundbank,
                                  SoundbankFolder* newParentFolder)
    : VelorinLibraryItem (newName, newSoundbank, newParentFolder), parentFolder (newParentFolder)
{
}

SoundbankFolder::~SoundbankFolder() = default;

VelorinLibraryItem::List& SoundbankFolder::getChildren()
{
    if (children.isEmpty())
    {
        loadSubfolders();
        loadSamples();
    }

    return children;
}

juce::String SoundbankFolder::insertIntoDatabase (SQLiteTransaction& transaction)
{
    const juce::String parentId = parentFolder != nullptr ? juce::String (parentFolder->getId()) : juce::String ("NULL");

    int level = 0;

    for (auto* folder = parentFolder; folder != nullptr; folder = folder->parentFolder)
        ++level;

    const auto bankId = soundbank != nullptr ? soundbank->getId() : (juce::int64) 0;

    SQLiteStatement insert (transaction, "INSERT INTO SoundbankFolder VALUES (NULL, " + SQLiteUtil::quote (getName())
                                             + ", " + SQLiteUtil::quote (getPath()) + "," + juce::String (bankId)
                                             + "," + parentId + "," + juce::String (level) + ");");
    id = insert.executeInsert();

    return transaction.getErrorText();
}

SoundbankFolder* SoundbankFolder::getOrCreateChildFolder (const juce::String& childName, SQLiteTransaction& transaction)
{
    // Exact comparison: folders whose names differ in case are different archive folders,
    // and merging them would give samples addresses that name no entry.
    for (auto* child : children)
        if (! child->isSample() && child->getName() == childName)
            return static_cast<SoundbankFolder*> (child);

    auto* folder = new SoundbankFolder (childName, soundbank, this);
    children.add (folder);
    folder->insertIntoDatabase (transaction);
    return folder;
}

void SoundbankFolder::collectSamples (juce::ReferenceCountedArray<SoundbankSample>& samples)
{
    for (auto* child : getChildren())
    {
        if (auto* sample = dynamic_cast<SoundbankSample*> (child))
            samples.add (sample);
        else if (auto* folder = dynamic_cast<SoundbankFolder*> (child))
            folder->collectSamples (samples);
    }
}

SoundbankFolder::Ptr SoundbankFolder::findRootFolder (VelorinSoundbank& bank)
{
    SQLiteTransaction transaction;
    SQLiteSelectQuery query;
    query.setSelect ("id,name");
    query.setFrom ("SoundbankFolder", "");
    query.appendWhereValue ("soundbankId=", bank.getId());
    query.appendWhere ("");
    query.appendWhereValue ("AND hierarchyLevel=", 0);

    SQLiteStatement statement (transaction, query.toString());
    auto& row = statement.executeQuery();

    if (! row.next())
        return nullptr;

    Ptr folder = new SoundbankFolder (row.getString (1), &bank, nullptr);
    folder->setId ((juce::int64) row.getInt (0));
    return folder;
}

void SoundbankFolder::loadSubfolders()
{
    SQLiteTransaction transaction;

    struct FolderRow
    {
        juce::int64 id;
        juce::String name;
        int sampleCount;
    };

    std::vector<FolderRow> rows;
    juce::String idList ("(");

    {
        SQLiteStatement query (transaction, "SELECT f.id,f.name,count(1) FROM SoundbankFolder f"
                                            " LEFT JOIN Sample s ON s.parentId = f.id WHERE f.parentId="
                                                + juce::String (id) + " GROUP BY f.id");
        auto& row = query.executeQuery();

        while (row.next())
        {
            rows.push_back ({ row.getInt64 (0), row.getString (1), 0 });
            idList << (rows.size() > 1 ? "," : "") << row.getInt64 (0);
        }
    }

    if (rows.empty())
        return;

    idList << ")";

    SQLiteStatement counts (transaction, "SELECT s.parentId,count(1) FROM Sample s WHERE s.parentId IN " + idList
                                             + " GROUP BY s.parentId");
    auto& row = counts.executeQuery();

    while (row.next())
        for (auto& folder : rows)
            if (folder.id == row.getInt64 (0))
                folder.sampleCount = row.getInt (1);

    for (const auto& folderRow : rows)
    {
        auto* folder = new SoundbankFolder (folderRow.name, soundbank, this);
        folder->setId (folderRow.id);
        folder->setContainsSamples (folderRow.sampleCount > 0);
        children.add (folder);
    }
}

void SoundbankFolder::loadSamples()
{
    SQLiteTransaction transaction;
    SQLiteStatement query (transaction, "SELECT " + SoundbankSample::getSampleColumns()
                                            + " FROM Sample s INNER JOIN Instrument i ON s.instrAbbr=i.abbr"
                                              " WHERE s.parentId="
                                            + juce::String (id) + " ORDER By s.name;");
    auto& row = query.executeQuery();

    while (row.next())
    {
        children.add (new SoundbankSample (row.getString (0), soundbank, this, row));
        hasSamples = true;
    }
}
