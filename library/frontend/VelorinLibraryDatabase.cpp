#include "library/frontend/VelorinLibraryDatabase.h"

#include "library/database/DbTables.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/frontend/LibraryTasks.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/SoundbankImport.h"
#include "library/model/SoundbankMetadata.h"

namespace
{
constexpr const char* libraryContentLevel = "Library Content";

/** The file name of a path as this platform's files name it. */
juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

/** The title an archive would be installed under, or "" when its metadata cannot be read
    (the import then reports why). */
juce::String titleOfArchive (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    const KTArchive::KTFileArchive archive (file);
    const auto metadata = readSoundbankMetadata (archive, {});

    if (! metadata.wasOk())
        return {};

    return SoundbankIdentity::makeSoundbankTitle (parsePlistDictionary (metadata.element.get())["title"], file);
}

bool isMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
VelorinSampleLibrary::VelorinSampleLibrary() = default;
VelorinSampleLibrary::~VelorinSampleLibrary() = default;

VelorinLibraryItem::Ptr VelorinSampleLibrary::findItemByPathPrefix (const VelorinLibraryItem::List& items, const juce::String& path)
{
    for (auto* item : items)
        if (path.startsWith (item->getPath()))
            return item;

    return nullptr;
}

//==============================================================================
VelorinLibraryDatabase::VelorinLibraryDatabase()
    : tables (createLibraryTables())
{
    const auto file = getDatabaseFile();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    SQLiteDatabase::setDatabasePath (file.getFullPathName());

    rootItem = new VelorinLibraryRootItem (rootChildren);
    emptyItem = new EmptyItem();

    updateSchema();
    removeScratchInstrument();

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

void VelorinLibraryDatabase::updateSchema()
{
    SQLiteTransaction transaction;
    int outdated = 0;

    for (const auto& table : tables)
        if (table->needsUpdate (transaction))
            ++outdated;

    if (outdated > 0)
    {
        DatabaseUpdateTask task (tables, transaction);
        ProgressTaskRunner::runTask (task);
    }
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

    // Banks of one title share their addresses: a second one would be read from the other's
    // archive.
    const auto title = titleOfArchive (path);

    if (title.isNotEmpty())
        for (auto* bank : getSoundbanks())
            if (bank->getTitle().equalsIgnoreCase (title))
                return juce::String ("A soundbank with the title '" + title + "' is already installed.");

    auto imported = importSoundbank (path, &progress);
    progress = 0.95;

    if (auto* error = std::get_if<SoundbankImportError> (&imported))
    {
        progress = 1.0;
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

    rebuildPending = true;
    triggerAsyncUpdate();
}

void VelorinLibraryDatabase::handleAsyncUpdate()
{
    rebuildPending = false;

    if (invalidatePending.exchange (false))
        rootItem->invalidateTree();

    rebuildLibrary();
}

void VelorinLibraryDatabase::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildLibrary();
}

void VelorinLibraryDatabase::rebuildLibrary()
{
    levelNames.clear();

    for (auto* item : rootChildren)
        item->setParent (nullptr);

    rootChildren.clear();
    rootItem->clearAddressCache();

    VelorinLibraryItem::List available;

    {
        const std::lock_guard<std::mutex> guard (soundbankLock);

        for (auto& bank : soundbanks)
            if (bank->isAvailable() && bank->getRootFolder() != nullptr)
                available.add (bank->getRootFolder());
    }

    rootChildren.add (emptyItem);
    rootChildren.addArray (available);
    unfilteredTopItems = rootChildren;
    levelNames.add (libraryContentLevel);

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
    return rootItem->findItem (url);
}

juce::StringArray VelorinLibraryDatabase::getLevelNames()
{
    if (rootItem->getChildren().isEmpty())
        return { "<No results found in library>" };

    return levelNames;
}
