#pragma once

#include "library/database/SQLiteSelectQuery.h"
#include "library/frontend/AddSoundbankResult.h"
#include "library/frontend/ProgressTask.h"
#include "library/model/VelorinSoundbank.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SQLiteTable;
class SQLiteTransaction;

/** The operations the player's library offers beyond the pool interface. */
class VelorinSampleLibrary : public juce::ChangeBroadcaster,
                             public juce::ChangeListener
{
public:
    VelorinSampleLibrary();
    ~VelorinSampleLibrary() override;

    virtual void reloadSoundbanks() = 0;
    virtual void analyze() = 0;
    virtual void rebuildLibrary() = 0;
    virtual VelorinLibraryItem::Ptr getRootItem() = 0;
    virtual VelorinLibraryItem::Ptr findItemForUrl (const juce::String& url) = 0;
    /** The first item of the list whose address is a prefix of the path, or null. */
    virtual VelorinLibraryItem::Ptr findItemByPathPrefix (const VelorinLibraryItem::List& items, const juce::String& path);
    virtual juce::StringArray getLevelNames() = 0;
    virtual int getNumSoundbanks() = 0;
    virtual VelorinSoundbank* getSoundbank (int index) = 0;
    virtual juce::Array<VelorinSoundbank*> getSoundbanks() = 0;
    virtual VelorinSoundbank* getSoundbankById (juce::int64 id) = 0;
    virtual VelorinSoundbank* getSoundbankByTitle (const juce::String& title) = 0;
    virtual juce::String removeSoundbanks (juce::Array<juce::int64> ids, bool deleteFiles) = 0;
    virtual AddSoundbankResult addSoundbank (const juce::String& path, std::atomic<double>& progress) = 0;
};

/**
    The one object through which a player instance (or the downloader) reaches the library
    database: it publishes the database path to the process, brings the schema up to date,
    keeps the list of installed sound banks and the top level of the browse tree, and opens
    sample streams by address.

    Threads: construct, destroy and browse on the message thread. The sound-bank list sits
    under a lock, so streams may be opened on any thread while a task adds or removes banks;
    a bank leaving the list lives (without its tree) until the front end is destroyed, so
    pointers handed out stay valid. Tree rebuilds asked for on other threads are posted to the
    message thread and coalesced.
*/
class VelorinLibraryDatabase : public VelorinSampleLibrary,
                               private juce::AsyncUpdater
{
public:
    VelorinLibraryDatabase();
    ~VelorinLibraryDatabase() override;

    /** <Documents>/VelorinPlayer/VelorinV3Library.db; creates nothing. Any thread. */
    static juce::File getDatabaseFile();

    void reloadSoundbanks() override;
    void analyze() override;
    void rebuildLibrary() override;
    VelorinLibraryItem::Ptr getRootItem() override;
    VelorinLibraryItem::Ptr findItemForUrl (const juce::String& url) override;
    juce::StringArray getLevelNames() override;

    int getNumSoundbanks() override;
    VelorinSoundbank* getSoundbank (int index) override;
    /** A copy of the list, sorted by title. */
    juce::Array<VelorinSoundbank*> getSoundbanks() override;
    VelorinSoundbank* getSoundbankById (juce::int64 id) override;
    /** Exact, case-sensitive comparison; the first match in list order. */
    VelorinSoundbank* getSoundbankByTitle (const juce::String& title) override;
    /** Deletes the banks' rows in one transaction, then (when asked) their archive files;
        returns the database's errors, or "" on success. Any thread. */
    juce::String removeSoundbanks (juce::Array<juce::int64> ids, bool deleteFiles) override;
    /** Adds an archive (or records the new place of an installed one); the progress goes
        from 0 to 1. Runs on a task thread. */
    AddSoundbankResult addSoundbank (const juce::String& path, std::atomic<double>& progress) override;

    /** A stream over the bytes of the sample with that address, owned by the caller and
        independent of any archive object; null when the bank, its archive or the entry is
        missing. Any thread. */
    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url);

    /** Runs addSoundbank in an "Importing: …" progress task and returns its result; the tree
        is up to date when it returns. Message thread. */
    AddSoundbankResult addSoundbankWithProgress (const juce::String& path);

    /** Calls the function; when it returned true and notify is set, sends a change message. */
    bool runAndNotify (const std::function<bool()>& function, bool notify);

    /** The binary search position that keeps the list sorted by title. */
    static int findSoundbankInsertIndex (const juce::Array<VelorinSoundbank*>& list, const VelorinSoundbank& soundbank);
    /** Natural order of titles, ignoring case (runs of digits by value). */
    static int compareSoundbankTitles (const VelorinSoundbank& a, const VelorinSoundbank& b);

    const SQLiteSelectQuery& getBaseQuery() const noexcept { return baseQuery; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void updateSchema();
    void removeScratchInstrument();
    void handleAsyncUpdate() override;

    /** Rebuilds now on the message thread, else posts the rebuild there. */
    void scheduleRebuild (bool invalidateFirst);
    /** Moves the banks out of the list; they live until the front end dies. */
    void retireSoundbanks (std::vector<std::unique_ptr<VelorinSoundbank>>& banks);

    SQLiteSelectQuery baseQuery;

    mutable std::mutex soundbankLock;
    std::vector<std::unique_ptr<VelorinSoundbank>> soundbanks;
    std::vector<std::unique_ptr<VelorinSoundbank>> retiredSoundbanks;

    VelorinLibraryItem::List rootChildren, unfilteredTopItems;
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootItem;
    VelorinLibraryItem::Ptr emptyItem;
    juce::StringArray levelNames;

    std::vector<std::unique_ptr<SQLiteTable>> tables;

    std::atomic<bool> rebuildPending { false }, invalidatePending { false };

    JUCE_DECLARE_NON_COPYABLE (VelorinLibraryDatabase)
};
