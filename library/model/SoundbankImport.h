#pragma once

#include "library/model/VelorinSoundbank.h"

#include <atomic>
#include <functional>
#include <memory>
#include <variant>

/** Why an import failed. */
struct SoundbankImportError
{
    enum Kind
    {
        /** The archive or its metadata could not be read; nothing was written. */
        archiveError = 0,
        /** The database refused the bank; everything the import wrote was rolled back. */
        databaseError = 1,
        /** The caller's title check refused the bank; nothing was written. */
        titleRefused = 2
    };

    int kind = archiveError;
    juce::String text;
};

/** The imported bank (complete with id and root folder, owned by the caller) or the error. */
using SoundbankImportResult = std::variant<std::unique_ptr<VelorinSoundbank>, SoundbankImportError>;

/**
    Reads a sound-bank archive into the library database in one transaction: the Soundbank
    row, one row per folder and one Sample row (with its SampleAncestor rows) per ".wav" file.
    Only the entry table and the metadata are read, never the audio.

    Runs on the calling thread until done; writes the progress (0.05 to 0.9, may be null) as
    it goes. It does not check whether a bank of the same title is installed: callers decide,
    through checkTitle when they want to (below).
*/
SoundbankImportResult importSoundbank (const juce::String& archivePath, std::atomic<double>* progress);

/** Given the title an archive would be installed under, says why it must not be ("" lets
    the import go on). */
using SoundbankTitleCheck = std::function<juce::String (const juce::String& title)>;

/** The same import, asking checkTitle once the metadata is read and before anything is
    written, so the archive is opened only once; a refusal is an error of kind titleRefused
    with the check's text. */
SoundbankImportResult importSoundbank (const juce::String& archivePath, std::atomic<double>* progress,
                                       const SoundbankTitleCheck& checkTitle);
