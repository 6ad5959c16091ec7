#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class ServiceHost;
class VelorinLibraryDatabase;

/** A snapshot of one installed sound bank, reference-counted so a reload of the library cannot
    free it under the caller. */
struct InstalledSoundbank : juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<InstalledSoundbank>;

    juce::int64 id = 0;
    juce::String title;
    juce::String fullPathName;
};

/** The downloader's front to the library database it shares with the player: imports archives
    (a new version replaces the installed bank of the same title), finds, removes and relocates
    banks. Every operation holds the object's lock for its whole run, so no operation walks the
    bank list while another rebuilds it. Construct and destroy on the message thread; the
    operations may run on any thread. */
class SoundbankDatabase
{
public:
    /** 0 imported; 1 archive or metadata unreadable; 2 refused by the database; 3 other failure. */
    struct ImportResult
    {
        int status = 0;
        juce::String error;
        juce::String title;
    };

    explicit SoundbankDatabase (ServiceHost& host);
    ~SoundbankDatabase();

    /** Imports the archive; installed banks of the same title (other ids) are removed only once the
        import succeeded, and an archive without a readable title removes nothing. */
    ImportResult importSoundbank (const juce::String& archivePath);

    /** The installed banks whose title equals the archive's title (after the title step). */
    std::vector<InstalledSoundbank::Ptr> findSoundbanksWithTitle (const juce::String& archivePath);

    /** The first installed bank whose trimmed title equals the title and whose archive exists, or null. */
    InstalledSoundbank::Ptr findSoundbankByTitle (const juce::String& title);

    /** Removes the first bank whose archive path equals the path exactly (the archive stays). */
    juce::Result removeSoundbank (const juce::String& archivePath);

    /** Gives the first bank whose archive path equals oldPath the new path; false when none has it. */
    bool updateSoundbankLocation (const juce::String& oldPath, const juce::String& newPath);

    VelorinLibraryDatabase& getLibrary() { return *database; }

private:
    void logInstalledSoundbanks();
    static InstalledSoundbank::Ptr snapshot (const class VelorinSoundbank& bank);

    ServiceHost& host;
    juce::CriticalSection lock;
    std::unique_ptr<VelorinLibraryDatabase> database;

    JUCE_DECLARE_NON_COPYABLE (SoundbankDatabase)
};

/** The import status for an import error kind: 0 → 1, 1 → 2, anything else → 3. */
int importStatusFromErrorKind (int kind);

/** The title an archive is installed under: its metadata title passed through the sound-bank
    model's title step (an empty title becomes the file name, "/" becomes "-"); empty when the
    archive or its metadata cannot be read. */
juce::String installedTitleOf (const juce::String& archivePath);
