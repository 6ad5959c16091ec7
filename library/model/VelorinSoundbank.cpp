/*
 * Builds a sound bank either from an archive's metadata or from stored column values, and keeps
 * its row and folder tree in step with it. An imported bank gets its id and root folder only in
 * addToDatabase(), which must run before getOrCreateFolder(); the database form has both once
 * constructed. Path and status are guarded by one mutex, which is not held during disk checks or
 * database work.
 */
#include "library/model/VelorinSoundbank.h"

#include "library/database/DbTableGenre.h"
#include "library/database/ProductGenreMap.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/SoundbankMetadata.h"

VelorinSoundbank::VelorinSoundbank (const juce::String& archivePath, std::unique_ptr<juce::XmlElement> metadata)
    : fullPathName (archivePath)
{
    const auto values = parsePlistDictionary (metadata.get());
    metadata.reset();

    // A missing serial becomes "0", which also keeps the genre step below from writing rows for an
    // unidentified product.
    const auto serial = values.containsKey ("serial") ? values["serial"] : juce::String ("0");
    serialPrefix = SoundbankIdentity::serialPrefixOf (serial);
    title = SoundbankIdentity::makeSoundbankTitle (values["title"], juce::File::createFileWithoutCheckingPath (archivePath));
    status = statusOf (archivePath);
    // Needs serialPrefix, set above. A genre found here wins over the one in the metadata.
    genre = ::lookupProductGenre (serialPrefix);

    if (genre.isEmpty() && serialPrefix != "0")
    {
        // Only a missing key gives "Various"; a key with empty text leaves the genre empty, and
        // nothing is written.
        genre = values.containsKey ("genre") ? values["genre"] : juce::String ("Various");

        if (genre.isNotEmpty())
        {
            SQLiteTransaction genreTransaction;
            DbTableGenre::writeGenre (genreTransaction, serialPrefix, genre);
        }
    }
}

VelorinSoundbank::VelorinSoundbank (juce::int64 newId, const juce::String& newPath, const juce::String& newSerialPrefix,
                                    const juce::String& newTitle, const juce::String& newGenre)
    : status (statusOf (newPath)), id (newId), fullPathName (newPath), serialPrefix (newSerialPrefix),
      title (newTitle), genre (newGenre)
{
    // Done in the body, so that the folder lookup receives a bank whose id and other columns are
    // already set.
    rootFolder = SoundbankFolder::findRootFolder (*this);
}

VelorinSoundbank::~VelorinSoundbank() = default;

juce::String VelorinSoundbank::getFullPathName() const
{
    const std::lock_guard<std::mutex> guard (pathLock);
    return fullPathName;
}

int VelorinSoundbank::getStatus() const
{
    const std::lock_guard<std::mutex> guard (pathLock);
    return status;
}

int VelorinSoundbank::statusOf (const juce::String& path)
{
    // Relative paths count as missing before a juce::File is made, since that constructor expects
    // an absolute path.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return soundbankMissing;

    return juce::File (path).existsAsFile() ? soundbankAvailable : soundbankMissing;
}

bool VelorinSoundbank::fileExists() const
{
    // Asks the disk afresh, whereas getStatus() reports what was found when the path was last set.
    return statusOf (getFullPathName()) == soundbankAvailable;
}

void VelorinSoundbank::setFullPathName (const juce::String& newPath)
{
    // Checked before locking, so that a slow disk does not hold up the getters.
    const auto newStatus = statusOf (newPath);

    {
        const std::lock_guard<std::mutex> guard (pathLock);
        fullPathName = newPath;
        status = newStatus;
    }

    // The lock is released by now; threads reading the path need not wait for the database.
    SQLiteTransaction transaction;
    SQLiteStatement update (transaction, "UPDATE Soundbank SET fullPathName=? WHERE id=?;");
    update.bindText (1, newPath);
    update.bindInt64 (2, id);
    update.execute();
}

juce::String VelorinSoundbank::addToDatabase (SQLiteTransaction& transaction)
{
    // The values go by column position, and the NULL in first place leaves the id to SQLite.
    SQLiteStatement insert (transaction, "INSERT INTO Soundbank VALUES (NULL, " + SQLiteUtil::quote (getFullPathName())
                                             + ", " + SQLiteUtil::quote (serialPrefix) + ", " + SQLiteUtil::quote (title)
                                             + ", " + SQLiteUtil::quote (genre) + ", 0);");
    id = insert.executeInsert();

    // A failed insert returns before a root folder is created, so no folder row is written for a
    // bank without a row.
    if (transaction.hasErrors())
        return transaction.getErrorText();

    rootFolder = new SoundbankFolder (title, this, nullptr);
    return rootFolder->insertIntoDatabase (transaction);
}

SoundbankFolder* VelorinSoundbank::getOrCreateFolder (const juce::String& folderPath, SQLiteTransaction& transaction)
{
    jassert (rootFolder != nullptr);

    // Splits at the last slash and recurses on the left part: "Loops/Drums/Kicks" first resolves
    // "Loops/Drums", which first resolves "Loops" under the root. Parents therefore exist before
    // their children.
    const auto slash = folderPath.lastIndexOfChar ('/');

    if (slash < 0)
        return rootFolder->getOrCreateChildFolder (folderPath, transaction);

    auto* parentFolder = getOrCreateFolder (folderPath.substring (0, slash), transaction);
    return parentFolder->getOrCreateChildFolder (folderPath.substring (slash + 1), transaction);
}

juce::ReferenceCountedArray<SoundbankSample> VelorinSoundbank::getAllSamples() const
{
    juce::ReferenceCountedArray<SoundbankSample> samples;

    if (rootFolder != nullptr)
        rootFolder->collectSamples (samples);

    return samples;
}

juce::String lookupProductGenre (const VelorinSoundbank& soundbank)
{
    // Goes by the serial prefix alone and ignores the genre stored in the bank.
    return lookupProductGenre (soundbank.getSerialPrefix());
}
