#include "library/frontend/VelorinLibraryDatabase.h"

#include "library/database/DbTables.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/frontend/LibraryTasks.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankImport.h"

namespace
{
constexpr const char* libraryContentLevel = "Library Content";

/** The file name of a path as this platform's files name it. */
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

bool isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
VelorinSampleLibrary::VelorinSampleLibrary()
    : filterOptions (new LibraryFilterOptions())
{
    filterOptions->addChangeListener (this);
}

VelorinSampleLibrary::~VelorinSampleLibrary()
{
    filterOptions->removeChangeListener (this);
}

VelorinLibraryItem::Ptr VelorinSampleLibrary::findItemByPathPrefix (const VelorinLibraryItem::List& items, const juce::String& path)
{
    for (auto* item : items)
        if (path.startsWith (item->getPath()))
            return item;

    return nullptr;
}

//==============================================================================
VelorinLibraryDatabase::VelorinLibraryDatabase (ProgressTaskRunner* startUpRunner)
    : tables (createLibraryTables())
{
    const auto file = getDatabaseFile();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    SQLiteDatabase::setDatabasePath (file.getFullPathName());

    rootItem = new VelorinLibraryRootItem (rootChildren);
    userbankRoot = new UserbankFolder (UserbankFolder::topFolderName, nullptr, 0);
    inspireRoot = new InspirePoolRootItem();
    emptyItem = new EmptyItem();

    // Nothing more is asked of a file that cannot hold the library: every transaction on it
    // would only fail again.
    if (const auto problem = SQLiteDatabase (file.getFullPathName()).checkWritable(); problem.isNotEmpty())
    {
        databaseError = "The library database '" + file.getFullPathName() + "' cannot be opened for writing: " + problem;
        return;
    }

    updateSchema (startUpRunner != nullptr ? *startUpRunner : ProgressTaskRunner::getCurrent());
    removeScratchInstrument();

    bool haveWorkingPool = false;

    for (auto* pool : inspireRoot->getChildren())
        haveWorkingPool = haveWorkingPool || pool->getName() == InspirePool::workingPoolName;

    if (! haveWorkingPool)
        inspireRoot->createPool (InspirePool::workingPoolName);

    SQLiteDatabase().pragma ("cache_size=30000");
}

VelorinLibraryDatabase::~VelorinLibraryDatabase()
{
    cancelPendingUpdate();

    for (auto* item : rootChildren)
        item->setParent (nullptr);

    rootChildren.clear();
    unfilteredTopItems.clear();
    emptyItem = nullptr;
    inspireRoot = nullptr;
    userbankRoot = nullptr;
    rootItem = nullptr;

    const std::lock_guard<std::mutex> guard (soundbankLock);

    // Trees first: their items point at the banks.
    for (auto& bank : soundbanks)
        bank->releaseRootFolder();

    soundbanks.clear();
    retiredSoundbanks.clear();
}

juce::File VelorinLibraryDatabase::getDatabaseFile()
{
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Without a Documents folder the home folder holds the library.
    if (documents == juce::File())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    return documents.getChildFile ("VelorinPlayer").getChildFile ("VelorinV3Library.db");
}

void VelorinLibraryDatabase::updateSchema (ProgressTaskRunner& runner)
{
    SQLiteTransaction transaction;
    int outdated = 0;

    for (const auto& table : tables)
        if (table->needsUpdate (transaction))
            ++outdated;

    if (outdated > 0)
    {
        DatabaseUpdateTask task (tables, transaction);
        runner.run (task);
    }

    const auto indexesAdded = addQueryIndexes (transaction);

    // The planner's statistics follow a schema that changed; imports keep them current after.
    if ((outdated > 0 || indexesAdded) && transaction.commitOrRollback())
        analyzeLibrary (transaction);
}

bool VelorinLibraryDatabase::addQueryIndexes (SQLiteTransaction& transaction)
{
    // Indexes that the browser's filter queries read instead of the table: the tempo groups
    // by the very expression the tempo filter groups by, the search's names below a folder,
    // and the instrument names and families the search compares.
    const auto tempoGroup = juce::String (LibraryFilterBpm::defaultGroupExpression()).replace ("s.bpm", "bpm");
    const juce::StringPairArray indexes ([&] {
        juce::StringPairArray list;
        list.set ("idx_Sample_tempoGroup_bpm_sampleType", "Sample (" + tempoGroup + ",bpm,sampleType)");
        list.set ("idx_Sample_parentId_instrAbbr_name", "Sample (parentId,instrAbbr,name)");
        list.set ("idx_Instrument_abbr_name_family", "Instrument (abbr,name,family)");
        return list;
    }());

    bool added = false;
    SQLiteStatement exists (transaction, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name=?;");

    for (int i = 0; i < indexes.size(); ++i)
    {
        const auto& name = indexes.getAllKeys()[i];
        exists.reset();
        exists.bindText (1, name);

        auto& row = exists.executeQuery();

        if (row.next() && row.getInt (0) > 0)
            continue;

        SQLiteStatement (transaction, "CREATE INDEX IF NOT EXISTS " + name + " ON " + indexes.getAllValues()[i] + ";").execute();
        added = true;
    }

    return added;
}

void VelorinLibraryDatabase::removeScratchInstrument()
{
    SQLiteTransaction transaction;
    SQLiteStatement (transaction, "DELETE FROM Instrument WHERE abbr='cut' AND name='Scratch';").execute();
}

//==============================================================================
void VelorinLibraryDatabase::reloadSoundbanks()
{
    std::vector<std::unique_ptr<VelorinSoundbank>> loaded;

    if (databaseError.isEmpty())
    {
        SQLiteTransaction transaction;
        SQLiteStatement query (transaction, "SELECT * from Soundbank ORDER BY title;");
        auto& row = query.executeQuery();

        while (row.next())
            loaded.push_back (std::make_unique<VelorinSoundbank> (row.getInt64 (0), row.getString (1), row.getString (2),
                                                                  row.getString (3), row.getString (4)));
    }

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);
        retireSoundbanks (soundbanks);
        soundbanks = std::move (loaded);
    }

    scheduleRebuild (false);
}

void VelorinLibraryDatabase::retireSoundbanks (std::vector<std::unique_ptr<VelorinSoundbank>>& banks)
{
    for (auto& bank : banks)
    {
        bank->releaseRootFolder();
        retiredSoundbanks.push_back (std::move (bank));
    }

    banks.clear();
}

void VelorinLibraryDatabase::analyze()
{
    SQLiteTransaction transaction;
    SQLiteStatement (transaction, "analyze;").execute();
}

int VelorinLibraryDatabase::getNumSoundbanks()
{
    const std::lock_guard<std::mutex> guard (soundbankLock);
    return (int) soundbanks.size();
}

VelorinSoundbank* VelorinLibraryDatabase::getSoundbank (int index)
{
    const std::lock_guard<std::mutex> guard (soundbankLock);
    return index >= 0 && index < (int) soundbanks.size() ? soundbanks[(size_t) index].get() : nullptr;
}

juce::Array<VelorinSoundbank*> VelorinLibraryDatabase::getSoundbanks()
{
    const std::lock_guard<std::mutex> guard (soundbankLock);
    juce::Array<VelorinSoundbank*> list;

    for (auto& bank : soundbanks)
        list.add (bank.get());

    return list;
}

VelorinSoundbank* VelorinLibraryDatabase::getSoundbankById (juce::int64 id)
{
    const std::lock_guard<std::mutex> guard (soundbankLock);

    for (auto& bank : soundbanks)
        if (bank->getId() == id)
            return bank.get();

    return nullptr;
}

VelorinSoundbank* VelorinLibraryDatabase::getSoundbankByTitle (const juce::String& title)
{
    const std::lock_guard<std::mutex> guard (soundbankLock);

    for (auto& bank : soundbanks)
        if (bank->getTitle() == title)
            return bank.get();

    return nullptr;
}

int VelorinLibraryDatabase::compareSoundbankTitles (const VelorinSoundbank& a, const VelorinSoundbank& b)
{
    return a.getTitle().compareNatural (b.getTitle(), false);
}

int VelorinLibraryDatabase::findSoundbankInsertIndex (const juce::Array<VelorinSoundbank*>& list, const VelorinSoundbank& bank)
{
    int first = 0;
    int last = list.size();

    while (first < last)
    {
        if (compareSoundbankTitles (bank, *list[first]) == 0)
            return first + 1;

        const auto halfway = (first + last) / 2;

        if (halfway == first)
            return compareSoundbankTitles (bank, *list[halfway]) >= 0 ? first + 1 : first;

        if (compareSoundbankTitles (bank, *list[halfway]) >= 0)
            first = halfway;
        else
            last = halfway;
    }

    return first;
}

AddSoundbankResult VelorinLibraryDatabase::addSoundbank (const juce::String& path, std::atomic<double>& progress)
{
    progress = 0.0;
    const auto fileName = fileNameOf (path);

    for (auto* bank : getSoundbanks())
    {
        if (fileNameOf (bank->getFullPathName()) != fileName)
            continue;

        // The same archive, moved: record its new place.
        if (bank->getFullPathName() != path)
        {
            bank->setFullPathName (path);
            scheduleRebuild (false);
        }

        return bank->getId();
    }

    if (databaseError.isNotEmpty())
    {
        progress = 1.0;
        return databaseError;
    }

    // Banks of one title share their addresses: a second one would be read from the other's
    // archive.
    auto imported = importSoundbank (path, &progress, [this] (const juce::String& title) {
        for (auto* bank : getSoundbanks())
            if (bank->getTitle().equalsIgnoreCase (title))
                return juce::String ("A soundbank with the title '" + title + "' is already installed.");

        return juce::String();
    });

    progress = 0.95;

    if (auto* error = std::get_if<SoundbankImportError> (&imported))
    {
        progress = 1.0;

        if (error->kind == SoundbankImportError::titleRefused)
            return error->text;

        // What the database refused is no fault of the archive.
        if (error->kind == SoundbankImportError::databaseError)
            return juce::String ("The soundbank '" + fileName + "' could not be written to the library database '"
                                 + SQLiteDatabase().getPath() + "'.\n " + error->text);

        return juce::String ("The soundbank '" + fileName + "' could not be opened.\n " + error->text);
    }

    auto bank = std::move (std::get<std::unique_ptr<VelorinSoundbank>> (imported));
    const auto id = bank->getId();

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);
        juce::Array<VelorinSoundbank*> list;

        for (auto& existing : soundbanks)
            list.add (existing.get());

        const auto index = findSoundbankInsertIndex (list, *bank);
        banksForWorkingPool.add (bank.get());
        soundbanks.insert (soundbanks.begin() + index, std::move (bank));
    }

    progress = 1.0;
    scheduleRebuild (true);
    return id;
}

juce::String VelorinLibraryDatabase::removeSoundbanks (juce::Array<juce::int64> ids, bool deleteFiles)
{
    juce::StringArray filesToDelete;

    if (deleteFiles)
        for (auto id : ids)
            if (auto* bank = getSoundbankById (id))
                if (bank->fileExists())
                    filesToDelete.add (bank->getFullPathName());

    SQLiteTransaction transaction;
    const char* const statements[] = {
        "DELETE FROM SampleTag WHERE sampleID IN (SELECT id FROM Sample WHERE soundbankId=?);",
        "DELETE FROM SampleAncestor WHERE sampleID IN (SELECT id FROM Sample WHERE soundbankId=?);",
        "DELETE FROM Sample WHERE soundbankId=?;",
        "DELETE FROM SoundbankFolder WHERE soundbankId=?;",
        "DELETE FROM Soundbank WHERE id=?;",
    };

    std::vector<std::unique_ptr<SQLiteStatement>> prepared;

    for (const auto* sql : statements)
        prepared.push_back (std::make_unique<SQLiteStatement> (transaction, sql));

    for (auto id : ids)
    {
        for (auto& statement : prepared)
        {
            statement->reset();
            statement->bindInt64 (1, id);
            statement->execute();
        }
    }

    prepared.clear();

    if (transaction.hasErrors())
    {
        transaction.markFailed();
        transaction.commitOrRollback();
        return transaction.getErrorText();
    }

    // Files go only once the rows are gone for good.
    if (transaction.commitOrRollback())
    {
        SQLiteStatement (transaction, "analyze;").execute();
        SQLiteStatement (transaction, "vacuum;").execute();

        for (const auto& file : filesToDelete)
            juce::File (file).deleteFile();

        reloadSoundbanks();
    }

    return transaction.getErrorText();
}

//==============================================================================
std::unique_ptr<juce::InputStream> VelorinLibraryDatabase::openSampleStream (const juce::String& url)
{
    const auto colon = url.indexOfChar (':');
    const auto titleEnd = colon >= 0 ? url.indexOfChar (colon + 1, '/') : -1;
    const auto title = colon < 0 ? juce::String() : (titleEnd < 0 ? url.substring (colon + 1) : url.substring (colon + 1, titleEnd));
    const auto firstSlash = url.indexOfChar ('/');
    const auto entryPath = firstSlash >= 0 ? url.substring (firstSlash + 1) : juce::String();

    juce::String archivePath;

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);

        for (auto& bank : soundbanks)
        {
            if (bank->getTitle() == title)
            {
                if (bank->getStatus() == soundbankAvailable)
                    archivePath = bank->getFullPathName();

                break;
            }
        }
    }

    if (archivePath.isEmpty() || ! juce::File::isAbsolutePath (archivePath) || ! juce::File (archivePath).existsAsFile())
        return nullptr;

    const KTArchive::KTFileArchive archive { juce::File (archivePath) };
    const auto index = archive.findFileIndex (entryPath);

    if (! index.has_value())
        return nullptr;

    return archive.createInputStream (*index);
}

AddSoundbankResult VelorinLibraryDatabase::addSoundbankWithProgress (const juce::String& path)
{
    AddSoundbankTask task (*this, path);
    ProgressTaskRunner::runTask (task);

    // A rebuild the task posted runs before the caller looks at the tree.
    handleUpdateNowIfNeeded();
    return task.getResult();
}

bool VelorinLibraryDatabase::runAndNotify (const std::function<bool()>& function, bool notify)
{
    const auto result = function();

    if (result && notify)
        sendChangeMessage();

    return result;
}

//==============================================================================
void VelorinLibraryDatabase::scheduleRebuild (bool invalidateFirst)
{
    if (invalidateFirst)
        invalidatePending = true;

    if (isMessageThread())
    {
        handleAsyncUpdate();
        return;
    }

    triggerAsyncUpdate();
}

void VelorinLibraryDatabase::handleAsyncUpdate()
{
    juce::Array<VelorinSoundbank*> newBanks;

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);
        newBanks.swapWith (banksForWorkingPool);
    }

    // New banks join the working pool while no saved pool is loaded.
    if (! newBanks.isEmpty() && getActivePoolName().isEmpty())
        for (auto* bank : newBanks)
            addSoundbankToWorkingPool (bank);

    if (invalidatePending.exchange (false))
        rootItem->invalidateTree();

    rebuildLibrary();
}

void VelorinLibraryDatabase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildLibrary();
}

//==============================================================================
LibraryFilter* VelorinLibraryDatabase::getFilterForName (const juce::String& name)
{
    auto& options = getFilterOptions();

    if (name == LibraryFilterOptions::bpm) return &filterBpm;
    if (name == LibraryFilterOptions::key) return &filterKey;
    if (name == LibraryFilterOptions::soundbank) return &filterSoundbank;
    if (name == LibraryFilterOptions::instrument) return &filterInstrFamily;
    if (name == LibraryFilterOptions::genre) return &filterGenre;
    if (name == LibraryFilterOptions::tags) return &filterTags;

    if (name == LibraryFilterOptions::folderType)
    {
        filterConstrKit.setFlag (options.getChoiceIndex (name) > 0);
        return &filterConstrKit;
    }

    if (name == LibraryFilterOptions::favorites)
    {
        filterFavorites.setMinimumRating (options.getChoiceIndex (name) + 1);
        return &filterFavorites;
    }

    if (name == LibraryFilterOptions::sampleType)
    {
        const auto index = options.getChoiceIndex (name);
        filterSampleType.setSampleTypes (index == 0, index == 2);
        return &filterSampleType;
    }

    if (name == LibraryFilterOptions::search)
    {
        const auto text = options.getSearchText();

        if (text.isEmpty())
            return nullptr;

        filterSearch.setSearchText (text);
        return &filterSearch;
    }

    return nullptr;
}

std::vector<LibraryFilter*> VelorinLibraryDatabase::buildFilterChain (int& numNonListFilters)
{
    const auto active = getFilterOptions().getActiveFilters();
    std::vector<LibraryFilter*> chain;
    numNonListFilters = 0;

    for (const auto& name : active)
    {
        auto* filter = getFilterForName (name);

        if (filter == nullptr)
            continue;

        if (filter->isListFilter())
        {
            chain.push_back (filter);

            if (filter == &filterInstrFamily)
                chain.push_back (&filterInstrName);
        }
        else
        {
            chain.insert (chain.begin(), filter);
            ++numNonListFilters;
        }
    }

    if (numNonListFilters == active.size() && ! active.contains (LibraryFilterOptions::search))
        chain.push_back (&filterFolder);
    else if (! active.contains (LibraryFilterOptions::instrument))
        chain.push_back (&filterParentFolder);

    for (size_t i = 0; i < chain.size(); ++i)
        chain[i]->setLinks (i > 0 ? chain[i - 1] : nullptr, i + 1 < chain.size() ? chain[i + 1] : nullptr);

    return chain;
}

void VelorinLibraryDatabase::rebuildLibrary()
{
    levelNames.clear();

    for (auto* item : rootChildren)
        item->setParent (nullptr);

    rootChildren.clear();
    rootItem->clearAddressCache();

    VelorinLibraryItem::List available;
    juce::StringArray availableIds;
    size_t total = 0;

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);
        total = soundbanks.size();

        for (auto& bank : soundbanks)
        {
            if (bank->isAvailable())
            {
                availableIds.add (juce::String (bank->getId()));

                if (bank->getRootFolder() != nullptr)
                    available.add (bank->getRootFolder());
            }
        }
    }

    if (! getFilterOptions().getActiveFilters().isEmpty())
    {
        int numNonListFilters = 0;
        const auto chain = buildFilterChain (numNonListFilters);
        baseQuery = SQLiteSelectQuery();

        if ((size_t) availableIds.size() < total)
        {
            baseQuery.addInnerJoin ("Soundbank", "sb", "s.soundbankId=sb.id");
            baseQuery.appendWhere ("s.soundbankId IN (" + availableIds.joinIntoString (",") + ")");
        }

        if (! chain.empty())
            chain.front()->applyTo (rootChildren, nullptr, baseQuery);

        for (auto* filter : chain)
            if (filter->isListFilter())
                levelNames.add (filter->getTitle());
    }
    else
    {
        rootChildren.add (userbankRoot.get());
        rootChildren.add (emptyItem);
        rootChildren.addArray (available);
        unfilteredTopItems = rootChildren;
        levelNames.add (libraryContentLevel);
    }

    for (auto* item : rootChildren)
        item->setParent (rootItem.get());

    sendChangeMessage();
}

VelorinLibraryItem::Ptr VelorinLibraryDatabase::getRootItem()
{
    return rootItem.get();
}

VelorinLibraryItem::Ptr VelorinLibraryDatabase::findItemForUrl (const juce::String& url)
{
    if (getFilterOptions().getActiveFilters().isEmpty())
        return rootItem->findItem (url);

    for (auto* item : unfilteredTopItems)
        if (auto found = item->findItem (url))
            return found;

    return nullptr;
}

VelorinLibraryItem::Ptr VelorinLibraryDatabase::findDeepestItemForPath (const juce::String& path)
{
    VelorinLibraryItem::Ptr current = rootItem.get();

    for (;;)
    {
        const auto children = current->getChildren();
        VelorinLibraryItem::Ptr match;

        for (auto* child : children)
        {
            if (child->isSample())
                break;

            if (path.startsWith (child->getPath()))
                match = child;
        }

        if (match == nullptr)
            return current;

        current = match;
    }
}

VelorinLibraryItem::Ptr VelorinLibraryDatabase::findItemToReveal (const juce::String& path, juce::int64 sampleId)
{
    const auto active = getFilterOptions().getActiveFilters();
    int numNonListFilters = 0;

    if (active.isEmpty())
        return findDeepestItemForPath (path);

    auto chain = buildFilterChain (numNonListFilters);

    if (numNonListFilters == active.size())
        return findDeepestItemForPath (path);

    if (sampleId == 0)
    {
        auto deepest = findDeepestItemForPath (path);

        if (deepest.get() != rootItem.get())
            return deepest;

        VelorinLibraryItem::Ptr best = rootItem.get();
        auto candidates = rootChildren;

        for (bool matched = true; matched;)
        {
            matched = false;

            for (auto* candidate : candidates)
            {
                const auto component = candidate->getPathComponent();

                if (component.isEmpty() || path.contains (component))
                {
                    best = candidate;
                    candidates = candidate->getChildren();
                    matched = true;
                    break;
                }
            }
        }

        return best;
    }

    filterContainsSample.setSampleId (sampleId);
    filterContainsSample.setLinks (nullptr, chain.empty() ? nullptr : chain.front());

    if (! chain.empty())
        chain.front()->setLinks (&filterContainsSample, chain.front()->getNext());

    VelorinLibraryItem::List level;
    SQLiteSelectQuery query;
    filterContainsSample.applyTo (level, nullptr, query);

    for (auto* item : level)
        item->setParent (rootItem.get());

    // Each level keeps the one above alive: addresses are built through the parents.
    std::vector<VelorinLibraryItem::List> levels { level };
    VelorinLibraryItem::Ptr current = rootItem.get();

    while (! levels.back().isEmpty() && ! levels.back()[0]->isSample())
    {
        current = levels.back()[0];
        levels.push_back (current->getChildren());
    }

    // The chain is linked again as the tree shows it.
    buildFilterChain (numNonListFilters);
    return findDeepestItemForPath (current->getPath());
}

juce::StringArray VelorinLibraryDatabase::getLevelNames()
{
    if (rootItem->getChildren().isEmpty())
        return { "<No results found in library>" };

    return levelNames;
}

//==============================================================================
InspirePool::Ptr VelorinLibraryDatabase::getWorkingPool()
{
    return inspireRoot->findPool (InspirePool::workingPoolName);
}

bool VelorinLibraryDatabase::addSoundbankToWorkingPool (VelorinSoundbank* soundbank)
{
    return runAndNotify ([this, soundbank] {
        const auto pool = getWorkingPool();
        return pool != nullptr && soundbank != nullptr && pool->addSoundbank (soundbank->getTitle());
    }, true);
}

bool VelorinLibraryDatabase::removeSoundbankFromWorkingPool (VelorinSoundbank* soundbank)
{
    return runAndNotify ([this, soundbank] {
        const auto pool = getWorkingPool();
        return pool != nullptr && soundbank != nullptr && pool->removeSoundbank (soundbank->getTitle());
    }, true);
}

bool VelorinLibraryDatabase::isSoundbankInWorkingPool (VelorinSoundbank* soundbank)
{
    const auto pool = getWorkingPool();
    return pool != nullptr && soundbank != nullptr && pool->containsSoundbank (soundbank->getTitle());
}

juce::ReferenceCountedArray<InspirePool> VelorinLibraryDatabase::getSavedPools()
{
    return inspireRoot->getSavedPools();
}

bool VelorinLibraryDatabase::createPool (const juce::String& name, bool load)
{
    const auto working = getWorkingPool();

    // Without a working pool there is nothing to save.
    if (working == nullptr)
        return false;

    const auto pool = inspireRoot->createPool (name);

    if (pool == nullptr)
        return false;

    working->copySoundbanksTo (*pool);
    return load ? loadPool (name) : true;
}

bool VelorinLibraryDatabase::loadPool (const juce::String& name)
{
    return runAndNotify ([this, &name] { return inspireRoot->loadPool (name); }, true);
}

juce::String VelorinLibraryDatabase::getActivePoolName()
{
    return inspireRoot->getActivePoolName();
}

bool VelorinLibraryDatabase::deletePool (const juce::String& name)
{
    return runAndNotify ([this, &name] { return inspireRoot->deletePool (name); }, true);
}

bool VelorinLibraryDatabase::renamePool (const juce::String& oldName, const juce::String& newName)
{
    return runAndNotify ([&] { return inspireRoot->renamePool (oldName, newName); }, true);
}

int VelorinLibraryDatabase::getPoolSampleCount (const juce::String& name)
{
    return inspireRoot->getPoolSampleCount (name);
}

int VelorinLibraryDatabase::getWorkingPoolSampleCount()
{
    return inspireRoot->getPoolSampleCount (InspirePool::workingPoolName);
}

//==============================================================================
void VelorinLibraryDatabase::setTags (juce::Array<juce::int64> sampleIds, juce::String text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " ,;", "\"'");

    juce::StringArray tags;

    for (auto token : tokens)
    {
        if (token.startsWithChar ('"') || token.startsWithChar ('\''))
        {
            token = token.substring (1);

            if (token.endsWithChar ('"') || token.endsWithChar ('\''))
                token = token.dropLastCharacters (1);
        }

        token = token.trim();

        if (token.isNotEmpty())
            tags.add (token);
    }

    SQLiteTransaction transaction;
    SQLiteStatement select (transaction, "SELECT tag FROM SampleTag WHERE sampleId=?;");
    SQLiteStatement remove (transaction, "DELETE FROM SampleTag WHERE sampleId=? AND tag=?;");
    SQLiteStatement insert (transaction, "INSERT INTO SampleTag VALUES (null, ?, ?);");

    for (auto id : sampleIds)
    {
        auto toAdd = tags;
        juce::StringArray toDelete;

        select.reset();
        select.bindInt64 (1, id);
        auto& row = select.executeQuery();

        while (row.next())
        {
            const auto stored = row.getString (0);

            if (toAdd.contains (stored))
                toAdd.removeString (stored);
            else if (sampleIds.size() == 1)
                toDelete.add (stored);
        }

        for (const auto& tag : toDelete)
        {
            remove.reset();
            remove.bindInt64 (1, id);
            remove.bindText (2, tag);
            remove.execute();
        }

        for (const auto& tag : toAdd)
        {
            insert.reset();
            insert.bindInt64 (1, id);
            insert.bindText (2, tag);
            insert.executeInsert();
        }
    }

    if (transaction.hasErrors())
        transaction.markFailed();
}

juce::String VelorinLibraryDatabase::getTags (juce::int64 sampleId)
{
    SQLiteTransaction transaction;
    SQLiteStatement select (transaction, "SELECT tag FROM SampleTag WHERE sampleId=?;");
    select.bindInt64 (1, sampleId);
    auto& row = select.executeQuery();
    juce::StringArray tags;

    while (row.next())
    {
        auto tag = row.getString (0);

        if (tag.containsAnyOf (" ,;"))
        {
            if (! tag.startsWithChar ('"'))
                tag = "\"" + tag;

            if (! tag.endsWithChar ('"'))
                tag << "\"";
        }

        tags.add (tag);
    }

    return tags.joinIntoString (", ");
}

void VelorinLibraryDatabase::setRating (juce::Array<juce::int64> sampleIds, int rating)
{
    SQLiteTransaction transaction;
    SQLiteStatement update (transaction, "UPDATE Sample SET rating=" + juce::String (rating) + " WHERE id=?");

    for (auto id : sampleIds)
    {
        update.reset();
        update.bindInt64 (1, id);
        update.execute();
    }

    if (transaction.hasErrors())
        transaction.markFailed();
}

int VelorinLibraryDatabase::getRating (juce::int64 sampleId)
{
    SQLiteTransaction transaction;
    SQLiteStatement select (transaction, "SELECT rating FROM Sample WHERE id=" + juce::String (sampleId));
    auto& row = select.executeQuery();
    return row.next() ? row.getInt (0) : 0;
}

//==============================================================================
juce::StringArray VelorinLibraryDatabase::findReplacementSamples (const juce::StringArray& urls, juce::Array<bool> wideFlags,
                                                                  juce::StringArray& familiesOut)
{
    juce::StringArray result;

    if (urls.isEmpty())
        return result;

    juce::StringArray ids;

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);

        for (auto& bank : soundbanks)
            if (bank->isAvailable())
                ids.add (juce::String (bank->getId()));
    }

    const auto working = getWorkingPool();
    const auto poolId = working != nullptr ? working->getId() : (juce::int64) -1;

    SQLiteTransaction transaction;

    const auto statementFor = [&] (const char* instrumentMatch) {
        return "SELECT rs.url, ri.family FROM Sample os INNER JOIN Instrument oi ON oi.abbr=os.instrAbbr"
               " INNER JOIN Instrument ri ON "
               + juce::String (instrumentMatch)
               + " INNER JOIN Sample rs ON rs.instrAbbr=ri.abbr AND os.sampleType=rs.sampleType"
                 " INNER JOIN Soundbank sb ON sb.id=rs.soundBankId"
                 " INNER JOIN InspirePoolSoundbank ips ON ips.soundBankTitle=sb.title"
                 " INNER JOIN InspirePool ip ON ip.id=ips.inspirePoolId"
                 " WHERE os.url=? AND rs.url!=? AND ip.id="
               + juce::String (poolId) + " AND sb.id IN (" + ids.joinIntoString (",") + ") ORDER BY random() LIMIT 1";
    };

    SQLiteStatement sameName (transaction, statementFor ("ri.name=oi.name"));
    SQLiteStatement sameGroup (transaction, statementFor ("ri.wideGroup=oi.wideGroup"));

    for (int j = 0; j < urls.size(); ++j)
    {
        const auto wide = j < wideFlags.size() && wideFlags[j];
        auto& statement = wide ? sameGroup : sameName;
        statement.reset();
        statement.bindText (1, urls[j]);
        statement.bindText (2, urls[j]);
        auto& row = statement.executeQuery();

        if (row.next())
        {
            result.add (row.getString (0));
            familiesOut.add (row.getString (1));
        }
        else
        {
            result.add (urls[j]);
            familiesOut.add ({});
        }
    }

    return result;
}

SoundbankSample::Ptr VelorinLibraryDatabase::createSampleForUrl (const juce::String& url)
{
    SQLiteTransaction transaction;
    SQLiteSelectQuery query;
    query.setSelect (SoundbankSample::getSampleColumns());
    query.setFrom ("Sample", "s");
    query.addInnerJoin ("Instrument", "i", "i.abbr=s.instrAbbr");
    query.setWhere ("s.url=?");

    SQLiteStatement statement (transaction, query.toString());
    statement.bindText (1, url);
    auto& row = statement.executeQuery();

    if (! row.next())
        return nullptr;

    return new SoundbankSample (row.getString (0), nullptr, nullptr, row);
}

juce::String VelorinLibraryDatabase::getUserbankStateForSamples (const juce::StringArray& urls, juce::Array<int>& loopIndicesOut)
{
    SQLiteTransaction transaction;

    for (int i = 0; i < urls.size(); ++i)
        loopIndicesOut.insert (0, 0);

    if (urls.isEmpty())
        return {};

    const auto& first = urls[0];
    const auto lastSlash = first.lastIndexOfChar ('/');
    const auto userbankUrl = (lastSlash >= 0 ? first.substring (0, lastSlash) : first)
                                 .replace (LibraryScheme::userbankSample, LibraryScheme::userbank);

    SQLiteStatement select (transaction, "SELECT id,stateXml FROM Userbank WHERE url=?;");
    select.bindText (1, userbankUrl);
    auto& row = select.executeQuery();

    if (! row.next())
        return {};

    const auto userbankId = row.getInt64 (0);
    const auto state = row.getString (1);

    juce::StringArray indices;

    for (const auto& url : urls)
        indices.add (juce::String (url.fromLastOccurrenceOf ("/", false, false).getIntValue()));

    SQLiteStatement loops (transaction, "SELECT loopIndex FROM UserbankSample WHERE userbankId=" + juce::String (userbankId)
                                            + " AND loopIndex IN (" + indices.joinIntoString (",") + ");");
    auto& loopRow = loops.executeQuery();

    while (loopRow.next())
    {
        const auto value = loopRow.getInt (0);

        for (int i = 0; i < urls.size(); ++i)
            if (urls[i].endsWith ("/" + juce::String (value)))
                loopIndicesOut.set (i, value);
    }

    return state;
}

//==============================================================================
juce::String exportSampleUrlToFile (const juce::String& url, const juce::File& target, VelorinLibraryDatabase& database)
{
    auto stream = database.openSampleStream (url);

    if (stream == nullptr)
        return {};

    // The target is replaced only by a complete copy.
    juce::TemporaryFile temporary (target);

    {
        constexpr size_t bufferSize = 16384;
        juce::FileOutputStream out (temporary.getFile(), bufferSize);

        if (! out.openedOk())
            return {};

        const auto expected = stream->getTotalLength();
        const auto written = out.writeFromInputStream (*stream, -1);
        out.flush();

        if (out.getStatus().failed() || (expected >= 0 && written != expected))
            return {};
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return {};

    return target.getFullPathName();
}
