#pragma once

#include "library/model/VelorinLibraryItem.h"

namespace kvoxControllableAPI { class Controllable; }
class SQLiteTransaction;
class Userbank;

/**
    A folder of the user-bank tree ("USERBANKS" at the top, id 0, no row). Subfolders and user
    banks are read once and kept until resetChildren(). Names compare ignoring case, as the
    name columns do; a name holds no "/", since names make up the addresses.

    Used on the message thread; each operation runs in a transaction of its own.
*/
class UserbankFolder : public VelorinLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<UserbankFolder>;

    UserbankFolder (const juce::String& name, UserbankFolder* parentFolder, juce::int64 id);
    ~UserbankFolder() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return userbankFolderType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return false; }
    /** Subfolders by name, then user banks by name. */
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return getName(); }
    juce::String getUrlScheme() const override { return LibraryScheme::userbankFolder; }

    /** Creates a subfolder; returns why it could not ("" on success). */
    juce::String createFolder (const juce::String& folderName);
    /** Renames this folder and rewrites the stored addresses of everything below it; returns
        why it could not ("" on success). */
    juce::String renameFolder (const juce::String& newName);
    /** Deletes this folder's row; returns the database's errors ("" on success). */
    juce::String deleteFolder();
    /** Stores the engine's current state as a new user bank here, with its sample rows, in one
        transaction; returns why it could not ("" on success). */
    juce::String createUserbank (const juce::String& userbankName, kvoxControllableAPI::Controllable* engine);

    /** Forgets the children; the next read asks the database again. */
    void resetChildren();

    UserbankFolder* getParentFolder() const noexcept { return parentFolder; }

    /** The name of the top folder. */
    static constexpr const char* topFolderName = "USERBANKS";
    static constexpr const char* emptyNameMessage = "You must enter a name for your new folder";

protected:
    List* getLoadedChildren() override { return &children; }

private:
    List children;
    juce::int64 id = 0;
    UserbankFolder* parentFolder = nullptr;
    bool loaded = false;
};

/** A saved engine state in the user-bank tree; its children are the samples of its loops. */
class Userbank : public VelorinLibraryItem
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Userbank>;

    Userbank (const juce::String& name, UserbankFolder* parentFolder, juce::int64 id);
    ~Userbank() override;

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return userbankType; }
    bool isSample() const override { return false; }
    bool containsSamples() const override { return true; }
    /** The samples by loop index; read once. */
    List& getChildren() override;
    juce::int64 getId() const override { return id; }
    juce::String getPathComponent() const override { return getName(); }
    juce::String getUrlScheme() const override { return LibraryScheme::userbank; }

    /** Replaces the stored state and sample rows with the engine's current state in one
        transaction (lastModified stays); returns the database's errors ("" on success). */
    juce::String updateUserbank (kvoxControllableAPI::Controllable* engine);
    /** Deletes the user bank and its sample rows in one transaction; returns the database's
        errors ("" on success). */
    juce::String deleteUserbank();

    void setId (juce::int64 newId) noexcept { id = newId; }

protected:
    List* getLoadedChildren() override { return &children; }

private:
    List children;
    bool loaded = false;
    juce::int64 id = 0;
    UserbankFolder* parentFolder = nullptr;
};

/** The sample of one loop of a user bank: its address ends in the loop index. */
class UserbankSample : public VelorinLibraryItem
{
public:
    UserbankSample (const juce::String& name, Userbank* userbank, int loopIndex, const juce::String& sampleUrl);

    juce::String getName() const override { return name; }
    void setName (const juce::String& newName) override { name = newName; }
    int getItemType() const override { return userbankSampleType; }
    bool isSample() const override { return true; }
    bool containsSamples() const override { return false; }
    List& getChildren() override;
    juce::int64 getId() const override { return loopIndex; }
    juce::String getPathComponent() const override { return juce::String (loopIndex); }
    juce::String getUrlScheme() const override { return LibraryScheme::userbankSample; }

    /** The loop's sample: a library address or a file path. */
    juce::String getSampleUrl() const { return sampleUrl; }

private:
    int loopIndex = 0;
    juce::String sampleUrl;
};

/** The engine's state as XML text (prefix "engine"; declaration, CR LF lines). */
juce::String getEngineStateXml (kvoxControllableAPI::Controllable* engine);

/** Writes one UserbankSample row per loaded loop of the state text. */
void insertUserbankSamples (Userbank& userbank, const juce::String& stateXml, SQLiteTransaction& transaction);

/** "C1" for loop 0 … "B6" for loop 71: the note name and the octave counted from 1. */
juce::String getLoopKeyName (int loopIndex);
