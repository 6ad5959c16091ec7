/*
 * Keeps the library database behind one lock and matches archives to installed banks by title or
 * by path. The constructor creates the database and loads its banks before any operation can walk
 * the list. An import adds the new bank, removes others of the same title, then reloads the list.
 * The find operations hand out snapshots instead of pointers into that list, so their results stay
 * usable after the lock is released.
 */
#include "downloader/service/SoundbankDatabase.h"

#include "downloader/service/SoundbankFiles.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/SoundbankImport.h"
#include "library/model/SoundbankMetadata.h"

int importStatusFromErrorKind (int kind)
{
    // Kinds start at 0 but status 0 means imported, so 0 and 1 move up by one; a kind of 5, say,
    // becomes 3.
    return kind == 0 ? 1 : (kind == 1 ? 2 : 3);
}

juce::String installedTitleOf (const juce::String& archivePath)
{
    const juce::File archive (archivePath);
    const KTArchive::KTFileArchive opened (archive);
    // readSoundbankTitle gives empty text both for an unreadable archive and for one without a
    // title. This check tells them apart: the first returns empty here, the second goes on and
    // gets its file name as title.
    if (! readSoundbankMetadata (opened, {}).wasOk())
        return {};

    return SoundbankIdentity::makeSoundbankTitle (readSoundbankTitle (archive), archive);
}

SoundbankDatabase::SoundbankDatabase (ServiceHost& newHost)
    : host (newHost)
{
    const juce::ScopedLock guard (lock);
    database = std::make_unique<VelorinLibraryDatabase>();
    database->reloadSoundbanks();
    logInstalledSoundbanks();
}

SoundbankDatabase::~SoundbankDatabase()
{
    // Waits for an operation still running on another thread before the library is freed.
    const juce::ScopedLock guard (lock);
    database.reset();
}

void SoundbankDatabase::logInstalledSoundbanks()
{
    juce::Logger::writeToLog ("[SoundbankDatabase] Soundbanks in database:");

    for (const auto* bank : database->getSoundbanks())
    {
        const auto path = bank->getFullPathName();
        // The path is tested as text first, because juce::File expects an absolute path and
        // asserts on a relative one in debug builds.
        const bool available = path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
        juce::Logger::writeToLog ("[SoundbankDatabase] \"" + bank->getTitle() + "\" (" + path + ")" + (available ? "" : " [not available]"));
    }
}

// Copies the fields while the caller holds the lock; the bank itself may be gone after the next
// reload.
InstalledSoundbank::Ptr SoundbankDatabase::snapshot (const VelorinSoundbank& bank)
{
    InstalledSoundbank::Ptr copy (new InstalledSoundbank());
    copy->id = bank.getId();
    copy->title = bank.getTitle();
    copy->fullPathName = bank.getFullPathName();
    return copy;
}

SoundbankDatabase::ImportResult SoundbankDatabase::importSoundbank (const juce::String& archivePath)
{
    const juce::ScopedLock guard (lock);
    const auto quoted = "\"" + archivePath + "\"";
    juce::Logger::writeToLog ("[SoundbankDatabase] Importing soundbank " + quoted);

    // An archive without a title of its own names no installed bank to replace.
    const auto ownTitle = readSoundbankTitle (juce::File (archivePath)).trim();

    // The new bank goes in first: when its import fails, the installed one stays.
    auto imported = ::importSoundbank (archivePath, nullptr);

    if (auto* error = std::get_if<SoundbankImportError> (&imported))
    {
        juce::Logger::writeToLog ("[SoundbankDatabase] Error importing soundbank " + quoted + ": " + error->text);
        return { importStatusFromErrorKind (error->kind), error->text, {} };
    }

    const auto& bank = std::get<std::unique_ptr<VelorinSoundbank>> (imported);
    const auto newId = bank->getId();
    const auto newTitle = bank->getTitle();

    // The gate is the archive's own title, not newTitle: an untitled archive is named after its
    // file, and that name could match an unrelated bank.
    if (ownTitle.isNotEmpty())
    {
        for (const auto* installed : database->getSoundbanks())
        {
            // The id test spares the bank just imported, which has the same title. With ids 4 and
            // 9 under one title and 9 new, only 4 is removed.
            if (installed->getId() != newId && installed->getTitle() == newTitle)
            {
                juce::Logger::writeToLog ("[SoundbankDatabase] Removing existing soundbank: " + quoted);
                database->removeSoundbanks ({ installed->getId() }, false);
            }
        }
    }

    juce::Logger::writeToLog ("[SoundbankDatabase] Imported soundbank " + quoted);
    database->reloadSoundbanks();

    // The tree belongs to the message thread: an import on another thread leaves it to the
    // rebuild the reload schedules there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (auto root = database->getRootItem())
            root->invalidateTree();

    // The title returned is the one the bank was installed under, which can differ from the text
    // in the archive.
    return { 0, {}, newTitle };
}

std::vector<InstalledSoundbank::Ptr> SoundbankDatabase::findSoundbanksWithTitle (const juce::String& archivePath)
{
    const juce::ScopedLock guard (lock);
    // The archive's title goes through the same title step as an installed one, so a "/" in it
    // does not prevent the match.
    const auto title = installedTitleOf (archivePath);

    std::vector<InstalledSoundbank::Ptr> found;
    for (const auto* bank : database->getSoundbanks())
        if (bank->getTitle() == title)
            found.push_back (snapshot (*bank));
    return found;
}

InstalledSoundbank::Ptr SoundbankDatabase::findSoundbankByTitle (const juce::String& title)
{
    const juce::ScopedLock guard (lock);
    const auto wanted = title.trim();

    // A bank whose archive is missing is passed over and the search goes on, so a later bank of
    // the same title can still be found.
    for (const auto* bank : database->getSoundbanks())
        if (bank->getTitle().trim() == wanted && bank->fileExists())
            return snapshot (*bank);

    return nullptr;
}

juce::Result SoundbankDatabase::removeSoundbank (const juce::String& archivePath)
{
    const juce::ScopedLock guard (lock);

    for (const auto* bank : database->getSoundbanks())
    {
        if (bank->getFullPathName() == archivePath)
        {
            const auto errors = database->removeSoundbanks ({ bank->getId() }, false);
            return errors.isEmpty() ? juce::Result::ok() : juce::Result::fail (errors);
        }
    }
    // A path that no bank has counts as success, so removing the same bank twice is no error.
    return juce::Result::ok();
}

bool SoundbankDatabase::updateSoundbankLocation (const juce::String& oldPath, const juce::String& newPath)
{
    const juce::ScopedLock guard (lock);

    for (auto* bank : database->getSoundbanks())
    {
        if (bank->getFullPathName() == oldPath)
        {
            // Changes the record alone; no file is moved here.
            bank->setFullPathName (newPath);
            return true;
        }
    }
    return false;
}
