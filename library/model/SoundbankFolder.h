#pragma once

#include "library/model/SoundbankSample.h"

class SQLiteTransaction;

/**
    A folder inside a sound bank's archive, or the bank's root folder (named after its title):
    a row of table SoundbankFolder. Subfolders and samples are read from the database at the
    first getChildren() and then kept; the import fills the list as it creates folders.

    One thread at a time uses a folder; each read runs in a transaction of its own.
*/
class SoundbankFolder : public VelorinLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SoundbankFolder>;

    /** The parent folder is also the item's parent; null for a bank's root folder. */
    SoundbankFolder (const juce::String& name, VelorinSoundbank* soundbank, SoundbankFolder* parentFolder);
    ~SoundbankFolder() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return soundbankFolderType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return hasSamples; }
    /** Subfolders first, then samples by name; read when the list is empty. */
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return getName(); }

    /** Writes the folder's row in the transaction and takes its id; returns the connection's
        errors joined by line feeds, or "" on success. */
    juce::String insertIntoDatabase (SQLiteTransaction& transaction);

    /** The direct subfolder of exactly that name (names compare as the file system does,
        with case), created and written when missing. The folder's list owns it. */
    SoundbankFolder* getOrCreateChildFolder (const juce::String& childName, SQLiteTransaction& transaction);

    /** Appends every sample below this folder: each subfolder's first (depth first), then
        the folder's own. */
    void collectSamples (juce::ReferenceCountedArray<SoundbankSample>& samples);

    /** The bank's root folder read from the database, or null. */
    static Ptr findRootFolder (VelorinSoundbank& soundbank);

    void setId (juce::int64 newId) noexcept { id = newId; }
    void setContainsSamples (bool holdsSamples) noexcept { hasSamples = holdsSamples; }
    SoundbankFolder* getParentFolder() const noexcept { return parentFolder; }

protected:
    List* getLoadedChildren() override { return &children; }

private:
    void loadSubfolders();
    void loadSamples();

    bool hasSamples = false;
    List children;
    juce::int64 id = 0;
    SoundbankFolder* parentFolder = nullptr;
};
