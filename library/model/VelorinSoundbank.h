#pragma once

#include "library/model/SoundbankFolder.h"

#include <memory>
#include <mutex>

class SQLiteTransaction;

/** Whether a sound bank's archive can be read. */
enum SoundbankStatus
{
    /** The archive path names an existing file. */
    soundbankAvailable = 2,
    /** Nothing, or a folder, is at the archive path. */
    soundbankMissing = 16
};

/**
    One installed sound bank: its archive file, product identity (serial prefix), title,
    genre, its row in table Soundbank and the root folder of its tree.

    Made by the import from an archive's metadata, or by the database front end from a row.
    The archive path and the status sit under a lock of the bank, since a move on one thread
    may set the path while others open samples; the getters return copies. The rest is set
    before the bank is shared and not changed afterwards.
*/
class VelorinSoundbank
{
public:
    /** The import form: reads serial, title and genre from the metadata document element,
        which it takes over. May write the genre rows of an unknown product in a transaction
        of its own. Writes no Soundbank row. */
    VelorinSoundbank (const juce::String& archivePath, std::unique_ptr<juce::XmlElement> metadata);

    /** The database form, from the columns of a Soundbank row; reads the root folder. */
    VelorinSoundbank (juce::int64 id, const juce::String& fullPathName, const juce::String& serialPrefix,
                      const juce::String& title, const juce::String& genre);

    virtual ~VelorinSoundbank();

    virtual juce::String getFullPathName() const;
    virtual juce::String getSerialPrefix() const { return serialPrefix; }
    virtual juce::String getTitle() const { return title; }
    virtual const juce::String& getGenre() const { return genre; }
    /** The top of the bank's folder tree, or null before it is written or read. */
    virtual SoundbankFolder* getRootFolder() const { return rootFolder.get(); }
    virtual juce::int64 getId() const { return id; }
    /** Stores a new archive path, recomputes the status and writes the path to the bank's row
        in a transaction of its own. Any thread. */
    virtual void setFullPathName (const juce::String& newPath);

    /** A SoundbankStatus value. Any thread. */
    int getStatus() const;
    bool isAvailable() const { return getStatus() == soundbankAvailable; }

    /** True when the archive path is not empty and names an existing file, not a folder. */
    bool fileExists() const;

    /** Writes the Soundbank row and the root folder's row in the transaction; returns the
        connection's errors, or "" on success. */
    juce::String addToDatabase (SQLiteTransaction& transaction);

    /** The folder item for a path inside the archive ("Loops/Drums"), creating missing levels
        as rows in the transaction. Needs the root folder. */
    SoundbankFolder* getOrCreateFolder (const juce::String& folderPath, SQLiteTransaction& transaction);

    /** Every sample below the root folder (read from the database where not loaded). */
    juce::ReferenceCountedArray<SoundbankSample> getAllSamples() const;

    /** Drops the root folder and with it the loaded tree. */
    void releaseRootFolder() { rootFolder = nullptr; }

private:
    static int statusOf (const juce::String& path);

    mutable std::mutex pathLock;
    int status = soundbankMissing;
    juce::int64 id = 0;
    juce::String fullPathName, serialPrefix, title, genre;
    SoundbankFolder::Ptr rootFolder;

    JUCE_DECLARE_NON_COPYABLE (VelorinSoundbank)
};

/** The genre the product genre map holds for the bank's serial prefix, or "". */
juce::String lookupProductGenre (const VelorinSoundbank& soundbank);
