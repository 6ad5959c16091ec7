#pragma once

#include "library/database/SQLiteSelectQuery.h"
#include "library/frontend/AddSoundbankResult.h"
#include "library/frontend/ProgressTask.h"
#include "library/model/InspirePool.h"
#include "library/model/LibraryFilter.h"
#include "library/model/LibraryFilterOptions.h"
#include "library/model/Userbank.h"
#include "library/model/VelorinSoundbank.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SQLiteTable;
class SQLiteTransaction;

/** The pool operations the random replacement of samples uses. */
class InspireSampleLibraryInterface
{
public:
    virtual ~InspireSampleLibraryInterface() = default;

    virtual bool addSoundbankToWorkingPool (VelorinSoundbank* soundbank) = 0;
    virtual bool removeSoundbankFromWorkingPool (VelorinSoundbank* soundbank) = 0;
    virtual bool isSoundbankInWorkingPool (VelorinSoundbank* soundbank) = 0;
    /** Every pool but the working pool, by id. */
    virtual juce::ReferenceCountedArray<InspirePool> getSavedPools() = 0;
    /** Saves the working pool's titles under a new name, and loads it when asked. */
    virtual bool createPool (const juce::String& name, bool load) = 0;
    virtual bool loadPool (const juce::String& name) = 0;
    virtual juce::String getActivePoolName() = 0;
    virtual bool deletePool (const juce::String& name) = 0;
    virtual bool renamePool (const juce::String& oldName, const juce::String& newName) = 0;
    virtual int getPoolSampleCount (const juce::String& name) = 0;
    virtual int getWorkingPoolSampleCount() = 0;
};

/** The operations the player's library offers, and the filter options it listens to. */
class VelorinSampleLibrary : public InspireSampleLibraryInterface,
                             public juce::ChangeBroadcaster,
                             public juce::ChangeListener
{
public:
    VelorinSampleLibrary();
    ~VelorinSampleLibrary() override;

    virtual void reloadSoundbanks() = 0;
    virtual void analyze() = 0;
    virtual UserbankFolder::Ptr getUserbankRoot() = 0;
    virtual void rebuildLibrary() = 0;
    virtual VelorinLibraryItem::Ptr getRootItem() = 0;
    virtual VelorinLibraryItem::Ptr findItemForUrl (const juce::String& url) = 0;
    /** The first item of the list whose address is a prefix of the path, or null. */
    virtual VelorinLibraryItem::Ptr findItemByPathPrefix (const VelorinLibraryItem::List& items, const juce::String& path);
    virtual VelorinLibraryItem::Ptr findItemToReveal (const juce::String& path, juce::int64 sampleId) = 0;
    virtual juce::StringArray findReplacementSamples (const juce::StringArray& urls, juce::Array<bool> wideFlags,
                                                      juce::StringArray& familiesOut) = 0;
    virtual SoundbankSample::Ptr createSampleForUrl (const juce::String& url) = 0;
    virtual juce::StringArray getLevelNames() = 0;
    virtual int getNumSoundbanks() = 0;
    virtual VelorinSoundbank* getSoundbank (int index) = 0;
    virtual juce::Array<VelorinSoundbank*> getSoundbanks() = 0;
    virtual VelorinSoundbank* getSoundbankById (juce::int64 id) = 0;
    virtual VelorinSoundbank* getSoundbankByTitle (const juce::String& title) = 0;
    virtual juce::String removeSoundbanks (juce::Array<juce::int64> ids, bool deleteFiles) = 0;
    virtual void setTags (juce::Array<juce::int64> sampleIds, juce::String text) = 0;
    virtual juce::String getTags (juce::int64 sampleId) = 0;
    virtual void setRating (juce::Array<juce::int64> sampleIds, int rating) = 0;
    virtual int getRating (juce::int64 sampleId) = 0;
    virtual juce::String getUserbankStateForSamples (const juce::StringArray& urls, juce::Array<int>& loopIndicesOut) = 0;
    virtual AddSoundbankResult addSoundbank (const juce::String& path, std::atomic<double>& progress) = 0;

    LibraryFilterOptions& getFilterOptions() noexcept { return *filterOptions; }

private:
    LibraryFilterOptions::Ptr filterOptions;
};

/**
    The one object through which a player instance (or the downloader) reaches the library
    database: it publishes the database path to the process, brings the schema up to date,
    keeps the list of installed sound banks, the browse tree (plain or filtered) and the Inspire
    pools, and opens sample streams by address.

    Threads: construct, destroy, browse and change pools on the message thread. The sound-bank
    list sits under a lock, so streams may be opened on any thread while a task adds or removes
    banks; a bank leaving the list lives (without its tree) until the front end is destroyed,
    so pointers handed out stay valid. Tree rebuilds and pool changes asked for on other threads
    are posted to the message thread and coalesced.
*/
class VelorinLibraryDatabase : public VelorinSampleLibrary,
                               private juce::AsyncUpdater
{
public:
    /** Opens the library and brings its schema up to date with the start-up runner: null for the
        current one (a progress window in the player), a windowless one inside a plug-in. */
    explicit VelorinLibraryDatabase (ProgressTaskRunner* startUpRunner = nullptr);
    ~VelorinLibraryDatabase() override;

    /** <Documents>/VelorinPlayer/VelorinV3Library.db; creates nothing. Any thread. */
    static juce::File getDatabaseFile();

    /** Why the database file could not be opened and written when the front end was made
        (one line naming the file), or "" when it could. Without it the front end left the
        schema alone, keeps no banks and refuses to add any. */
    const juce::String& getDatabaseError() const noexcept { return databaseError; }

    // Pools (message thread; the changing ones send a change message when they return true).
    bool addSoundbankToWorkingPool (VelorinSoundbank* soundbank) override;
    bool removeSoundbankFromWorkingPool (VelorinSoundbank* soundbank) override;
    bool isSoundbankInWorkingPool (VelorinSoundbank* soundbank) override;
    juce::ReferenceCountedArray<InspirePool> getSavedPools() override;
    bool createPool (const juce::String& name, bool load) override;
    bool loadPool (const juce::String& name) override;
    juce::String getActivePoolName() override;
    bool deletePool (const juce::String& name) override;
    bool renamePool (const juce::String& oldName, const juce::String& newName) override;
    int getPoolSampleCount (const juce::String& name) override;
    int getWorkingPoolSampleCount() override;
    bool arePoolsAvailable() const { return true; }
    /** The pool "WorkingPool", or null. */
    InspirePool::Ptr getWorkingPool();

    void reloadSoundbanks() override;
    void analyze() override;
    UserbankFolder::Ptr getUserbankRoot() override { return userbankRoot; }
    /** Rebuilds the top level from the banks and the active filters. Message thread. */
    void rebuildLibrary() override;
    VelorinLibraryItem::Ptr getRootItem() override;
    VelorinLibraryItem::Ptr findItemForUrl (const juce::String& url) override;
    VelorinLibraryItem::Ptr findItemToReveal (const juce::String& path, juce::int64 sampleId) override;
    juce::StringArray findReplacementSamples (const juce::StringArray& urls, juce::Array<bool> wideFlags,
                                              juce::StringArray& familiesOut) override;
    SoundbankSample::Ptr createSampleForUrl (const juce::String& url) override;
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

    /** Replaces one sample's tags by the text's, or adds them to several samples. */
    void setTags (juce::Array<juce::int64> sampleIds, juce::String text) override;
    juce::String getTags (juce::int64 sampleId) override;
    void setRating (juce::Array<juce::int64> sampleIds, int rating) override;
    int getRating (juce::int64 sampleId) override;

    juce::String getUserbankStateForSamples (const juce::StringArray& urls, juce::Array<int>& loopIndicesOut) override;

    /** Adds an archive (or records the new place of an installed one); the progress goes
        from 0 to 1. Runs on a task thread. */
    AddSoundbankResult addSoundbank (const juce::String& path, std::atomic<double>& progress) override;

    /** A stream over the bytes of the sample with that address, owned by the caller and
        independent of any archive object; null when the bank, its archive or the entry is
        missing. Any thread. */
    std::unique_ptr<juce::InputStream> openSampleStream (const juce::String& url);

    /** Runs addSoundbank in an "Importing: …" progress task and returns its result; the tree
        and pools are up to date when it returns. Message thread. */
    AddSoundbankResult addSoundbankWithProgress (const juce::String& path);

    /** Calls the function; when it returned true and notify is set, sends a change message. */
    bool runAndNotify (const std::function<bool()>& function, bool notify);

    /** The binary search position that keeps the list sorted by title. */
    static int findSoundbankInsertIndex (const juce::Array<VelorinSoundbank*>& list, const VelorinSoundbank& soundbank);
    /** Natural order of titles, ignoring case (runs of digits by value). */
    static int compareSoundbankTitles (const VelorinSoundbank& a, const VelorinSoundbank& b);

    /** The filter an option name stands for, configured from the option's value, or null. */
    LibraryFilter* getFilterForName (const juce::String& name);
    /** The filters of the active options: non-list filters first, then list filters, then
        the closing level; numNonListFilters receives how many non-list filters it holds. */
    std::vector<LibraryFilter*> buildFilterChain (int& numNonListFilters);
    /** The deepest non-sample item whose address is a prefix of the path. */
    VelorinLibraryItem::Ptr findDeepestItemForPath (const juce::String& path);

    const SQLiteSelectQuery& getBaseQuery() const noexcept { return baseQuery; }
    InspirePoolRootItem::Ptr getInspireRoot() const { return inspireRoot; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void updateSchema (ProgressTaskRunner& runner);
    /** Creates the indexes the filters' queries use where they are missing; true when it made one. */
    static bool addQueryIndexes (SQLiteTransaction& transaction);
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
    /** Banks imported on a task thread, waiting to join the working pool. */
    juce::Array<VelorinSoundbank*> banksForWorkingPool;

    VelorinLibraryItem::List rootChildren, unfilteredTopItems;
    juce::ReferenceCountedObjectPtr<VelorinLibraryRootItem> rootItem;
    UserbankFolder::Ptr userbankRoot;
    InspirePoolRootItem::Ptr inspireRoot;
    VelorinLibraryItem::Ptr emptyItem;
    juce::StringArray levelNames;

    LibraryFilterBpm filterBpm { LibraryFilterBpm::defaultGroupExpression() };
    LibraryFilterKey filterKey;
    LibraryFilterSoundbank filterSoundbank;
    LibraryFilterParentFolder filterParentFolder;
    LibraryFilterInstrFamily filterInstrFamily;
    LibraryFilterInstrName filterInstrName;
    LibraryFilterConstrKit filterConstrKit { false };
    LibraryFilterGenre filterGenre;
    LibraryFilterFolder filterFolder;
    LibraryFilterFavorites filterFavorites { 0 };
    LibraryFilterTags filterTags;
    LibraryFilterSampleType filterSampleType { false, false };
    LibraryFilterContainsSample filterContainsSample { 0 };
    LibraryFilterSearch filterSearch;

    std::vector<std::unique_ptr<SQLiteTable>> tables;
    juce::String databaseError;

    std::atomic<bool> invalidatePending { false };

    JUCE_DECLARE_NON_COPYABLE (VelorinLibraryDatabase)
};

/** Copies a library sample's bytes into the file through a complete temporary file renamed
    over the target; returns the target's path, or "" when nothing was written. */
juce::String exportSampleUrlToFile (const juce::String& url, const juce::File& target, VelorinLibraryDatabase& database);
