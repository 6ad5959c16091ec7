#pragma once

#include "downloader/service/SoundbankDatabase.h"

#include <juce_events/juce_events.h>

#include <stdexcept>

/** The downloader's folder in the user's application data: its child "OrvaneDownloader". */
juce::File getApplicationDataFolder();

/** A failure of the folder move: what() for the log, userMessage for the user (the technical
    text when no user text was given). */
class MoveSoundbanksError : public std::runtime_error
{
public:
    MoveSoundbanksError (const juce::String& technicalText, const juce::String& newUserMessage = {})
        : std::runtime_error (technicalText.toStdString()),
          userMessage (newUserMessage.isNotEmpty() ? newUserMessage : technicalText) {}

    juce::String userMessage;
};

/** Moves every file whose name contains ".velorin" from the sound-bank folder tree to the same
    place under a new folder, pointing the library database at each moved archive.

    Nothing is lost when the move is interrupted: each file is copied, flushed and checked for
    its size, the database row is pointed at the copy, and only then is the original deleted.
    Progress and the end are posted to the message thread. */
class MoveSoundbanksJob : public juce::ThreadPoolJob
{
public:
    MoveSoundbanksJob (const juce::String& sourceFolder, juce::int64 totalBytes, const juce::String& targetFolder,
                       std::function<void (float, juce::String)> progress, std::function<void (juce::String)> finished,
                       SoundbankDatabase& database);

    /** Empty when the folder may be a sound-bank folder at all, else "Invalid soundbank folder":
        not the root, the home folder or a folder above it, not the application-data folder or
        anything in it apart from its "soundbanks" child. Any thread. */
    static juce::String checkFolderLocation (const juce::String& folder);

    /** Empty when the target may be used, else the text to show. Message thread. */
    static juce::String checkTargetFolder (const juce::String& currentFolder, const juce::String& targetFolder);

    JobStatus runJob() override;

    /** Copies, checks, relocates the row and deletes the source; false when a stop cut the copy short. */
    bool moveFile (const juce::File& source, const juce::File& destination);
    /** Removes the empty folders below and including the folder, never the one to keep. */
    static bool clearOldFolder (const juce::File& folder, const juce::File& folderToKeep);
    /** Copies the file in blocks, flushed; false when a stop request cut it short; throws on failure. */
    bool copyFile (const juce::File& source, const juce::File& destination);

private:
    void postProgress (float fraction, const juce::String& fileName);

    juce::String sourceFolder;
    juce::int64 totalBytes;
    juce::String targetFolder;
    std::function<void (float, juce::String)> progress;
    std::function<void (juce::String)> finished;
    SoundbankDatabase& database;
};
