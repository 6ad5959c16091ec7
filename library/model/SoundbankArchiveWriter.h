#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <vector>

namespace KTArchive
{
/** What writeSoundbankArchive() packs, where to, and how it reports. */
struct ArchiveWriteRequest
{
    /** The folder whose contents are packed; the folder itself gets no record. */
    juce::File sourceFolder;
    /** The archive to write. It is replaced only when the new archive is complete. */
    juce::File targetFile;
    /** Wildcard (or several, separated by ";") that files must match to be packed; folders are always taken. */
    juce::String fileNamePattern { "*" };
    /** Called on the writing thread with the progress, 0 to 1. May be empty. */
    std::function<void (float)> progressCallback;
    /** Asked on the writing thread; true stops the work. May be empty. */
    std::function<bool()> cancelQuery;
};

/** The outcome of writeSoundbankArchive(). */
struct ArchiveWriteResult
{
    enum class Outcome
    {
        written,
        cancelled,
        failed
    };

    Outcome outcome = Outcome::written;
    /** Why the write failed; empty unless the outcome is failed. */
    juce::String errorText;

    bool wasWritten() const noexcept { return outcome == Outcome::written; }
    bool wasCancelled() const noexcept { return outcome == Outcome::cancelled; }
};

/** One file or folder to be packed, as listed before anything is written. */
struct ArchiveSourceEntry
{
    juce::File file;
    bool isFolder = false;
    /** The file's length when it was listed; exactly this many bytes are packed. */
    juce::int64 size = 0;
    /** 1-based position in the list of the containing folder, 0 at the top level. */
    juce::int32 parentNumber = 0;
};

using ArchiveNameField = std::array<juce::uint16, 256>;

/**
    Packs a folder tree into one ".velorin" archive.

    Files and folders are listed depth-first, siblings ordered by name ignoring case; links
    and special files are skipped. The archive is written to a temporary file beside the
    target and moved over the target only when it is complete, so a cancelled or failed run
    leaves any earlier archive untouched and no partial one behind.

    Runs on the caller's thread (meant for a progress-window thread); the callbacks are
    called on that thread.
*/
ArchiveWriteResult writeSoundbankArchive (const ArchiveWriteRequest& request);

/** Lists the packable contents of a folder depth-first, in archive order. Entries whose
    names or paths an archive cannot hold are reported in rejectedEntries, not listed; the
    excluded file (the archive being written) is left out. */
std::vector<ArchiveSourceEntry> listArchiveSourceEntries (const juce::File& sourceFolder, const juce::String& fileNamePattern,
                                                          juce::Array<juce::File>& rejectedEntries,
                                                          const juce::File& excludedFile = {});

/** Writes the 20-byte header; true when every write succeeded. */
bool writeArchiveHeader (juce::OutputStream& stream, juce::uint32 entryCount);

/** Writes one 556-byte record; for a file, advances runningDataOffset by its size. True when
    every write succeeded. */
bool writeArchiveEntryHeader (juce::OutputStream& stream, const ArchiveSourceEntry& entry,
                              juce::int64& runningDataOffset);

/** Fills the name field with the entry's own name as UTF-16 units, zero-padded. A name
    longer than the field is cut, never inside a surrogate pair. */
void fillArchiveNameField (const juce::File& fileOrFolder, ArchiveNameField& units);

/** Copies a file's listed size of bytes into the stream (nothing for a folder). True when
    all of them were copied. */
bool writeArchiveEntryContents (juce::OutputStream& stream, const ArchiveSourceEntry& entry);
} // namespace KTArchive
