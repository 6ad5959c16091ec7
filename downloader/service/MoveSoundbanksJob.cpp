#include "downloader/service/MoveSoundbanksJob.h"

#include <unistd.h>

namespace
{
const int blockSize = 16384;
const juce::String invalidFolderText ("Invalid soundbank folder");

/** The file-system root, the home folder and every folder above it are never sound-bank folders. */
bool isProtectedFolder (const juce::File& folder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder == juce::File ("/") || folder == home || home.isAChildOf (folder);
}
} // namespace

juce::File getApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("OrvaneDownloader");
}

MoveSoundbanksJob::MoveSoundbanksJob (const juce::String& source, juce::int64 total, const juce::String& target,
                                      std::function<void (float, juce::String)> newProgress,
                                      std::function<void (juce::String)> newFinished, SoundbankDatabase& newDatabase)
    : juce::ThreadPoolJob ("Move soundbanks"),
      sourceFolder (source),
      totalBytes (total),
      targetFolder (target),
      progress (std::move (newProgress)),
      finished (std::move (newFinished)),
      database (newDatabase)
{
}

juce::String MoveSoundbanksJob::checkFolderLocation (const juce::String& folder)
{
    if (! juce::File::isAbsolutePath (folder))
        return invalidFolderText;

    const juce::File target (folder);
    const auto appData = getApplicationDataFolder();

    if (isProtectedFolder (target) || target == appData
        || (target.isAChildOf (appData) && target != appData.getChildFile ("soundbanks")))
        return invalidFolderText;

    return {};
}

juce::String MoveSoundbanksJob::checkTargetFolder (const juce::String& currentFolder, const juce::String& targetPath)
{
    if (const auto error = checkFolderLocation (targetPath); error.isNotEmpty())
        return error;

    const juce::File target (targetPath);

    const auto children = target.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    int visible = 0;
    for (const auto& child : children)
        if (! child.isHidden())
            ++visible;

    if (visible == 0)
        return {};

    if (visible == 1 && juce::File::isAbsolutePath (currentFolder) && juce::File (currentFolder).isAChildOf (target))
        return {};

    return "Could not move soundbanks!\nThe selected folder is not empty.";
}

void MoveSoundbanksJob::postProgress (float fraction, const juce::String& fileName)
{
    juce::MessageManager::callAsync ([call = progress, fraction, fileName] { if (call) call (fraction, fileName); });
}

juce::ThreadPoolJob::JobStatus MoveSoundbanksJob::runJob()
{
    juce::String result;

    try
    {
        juce::Logger::writeToLog ("[MoveSoundbanksJob] Beginning moving soundbanks from \"" + sourceFolder + "\" to \"" + targetFolder + "\"");

        const auto source = juce::File::isAbsolutePath (sourceFolder) ? juce::File (sourceFolder) : juce::File();
        const auto target = juce::File::isAbsolutePath (targetFolder) ? juce::File (targetFolder) : juce::File();

        if (source != juce::File() && (isProtectedFolder (source) || target == juce::File() || isProtectedFolder (target)))
            throw MoveSoundbanksError (invalidFolderText);

        if (source != juce::File() && source.isDirectory() && source != target)
        {
            if (const auto created = target.createDirectory(); created.failed())
                throw MoveSoundbanksError ("Error creating directory \"" + target.getFullPathName() + "\": " + created.getErrorMessage());

            // The whole list is taken before the first move, so moved files are never met again.
            const auto files = source.findChildFiles (juce::File::findFiles, true, "*");
            juce::int64 moved = 0;

            for (const auto& file : files)
            {
                if (shouldExit())
                    break;

                if (! file.getFileName().contains (".velorin"))
                    continue;

                // A target inside the source is already the destination of what lies in it.
                if (file.isAChildOf (target))
                    continue;

                const auto destination = target.getChildFile (file.getRelativePathFrom (source));
                const auto fraction = totalBytes > 0 ? juce::jlimit (0.0f, 1.0f, (float) ((double) moved / (double) totalBytes)) : 0.0f;
                postProgress (fraction, file.getFileName());

                const auto parent = destination.getParentDirectory();
                if (const auto created = parent.createDirectory(); created.failed())
                    throw MoveSoundbanksError ("Error creating directory \"" + parent.getFullPathName() + "\": " + created.getErrorMessage());

                if (! moveFile (file, destination))
                    break;

                juce::Logger::writeToLog ("[MoveSoundbanksJob] Moved " + file.getFullPathName());
                moved += juce::jmax ((juce::int64) 0, destination.getSize());
            }

            if (! shouldExit())
            {
                if (target.isAChildOf (source))
                    clearOldFolder (source, target);
                else if (! clearOldFolder (source, {}))
                    juce::Logger::writeToLog ("[MoveSoundbanksJob] Error deleting old soundbank folder \"" + sourceFolder
                                              + "\". It might contain files that are not known to the Downloader.");
            }
        }

        result = shouldExit() ? juce::String ("Cancelled moving soundbanks") : juce::String();
    }
    catch (const MoveSoundbanksError& e)
    {
        juce::Logger::writeToLog ("[MoveSoundbanksJob] " + juce::String::fromUTF8 (e.what()));
        result = e.userMessage;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("[MoveSoundbanksJob] " + juce::String::fromUTF8 (e.what()));
        result = juce::String::fromUTF8 (e.what());
    }

    juce::MessageManager::callAsync ([call = finished, result] { if (call) call (result); });
    return jobHasFinished;
}

bool MoveSoundbanksJob::moveFile (const juce::File& source, const juce::File& destination)
{
    if (shouldExit())
        return false;
    if (source == destination)
        return true;

    if (! copyFile (source, destination))
        return false;

    // The row follows the file before the original goes, so it always points at a whole archive.
    if (source.getFileExtension().equalsIgnoreCase (".velorin")
        && ! database.updateSoundbankLocation (source.getFullPathName(), destination.getFullPathName()))
        juce::Logger::writeToLog ("[MoveSoundbanksJob] Error updating soundbank location in Velorin library database");

    source.deleteFile();
    return true;
}

bool MoveSoundbanksJob::copyFile (const juce::File& source, const juce::File& destination)
{
    const auto userText = "Error moving soundbanks to \"" + targetFolder + "\"";

    juce::FileInputStream in (source);
    if (in.failedToOpen())
        throw MoveSoundbanksError ("Error reading from " + source.getFullPathName() + ": " + in.getStatus().getErrorMessage(), userText);

    bool complete = false;
    {
        juce::FileOutputStream out (destination, blockSize);
        if (out.failedToOpen())
            throw MoveSoundbanksError ("Error writing to " + destination.getFullPathName() + ": " + out.getStatus().getErrorMessage(), userText);

        out.setPosition (0);
        out.truncate();

        juce::HeapBlock<char> buffer (blockSize);
        bool writeFailed = false;
        for (;;)
        {
            if (shouldExit())
                break;

            const auto count = in.read (buffer, blockSize);
            if (count > 0 && ! out.write (buffer, (size_t) count))
            {
                writeFailed = true;
                break;
            }
            if (count < blockSize)
            {
                complete = true;
                break;
            }
        }

        out.flush();
        if (writeFailed || out.getStatus().failed())
        {
            complete = false;
            if (! shouldExit())
            {
                destination.deleteFile();
                throw MoveSoundbanksError ("Error copying " + source.getFullPathName(), userText);
            }
        }
    }

    if (! complete)
    {
        destination.deleteFile();
        return false;
    }

    if (destination.getSize() != source.getSize())
    {
        destination.deleteFile();
        throw MoveSoundbanksError ("Error copying " + source.getFullPathName(), userText);
    }

    return true;
}

bool MoveSoundbanksJob::clearOldFolder (const juce::File& folder, const juce::File& folderToKeep)
{
    if (folderToKeep != juce::File() && folder == folderToKeep)
        return false;

    bool allCleared = true;
    for (const auto& child : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        allCleared = clearOldFolder (child, folderToKeep) && allCleared;

    if (! allCleared)
        return false;

    // Deleting a folder succeeds only when it is empty: files are never removed here.
    return ::rmdir (folder.getFullPathName().toRawUTF8()) == 0;
}
