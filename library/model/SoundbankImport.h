#pragma once

#include "library/model/VelorinSoundbank.h"

#include <atomic>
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
        databaseError = 1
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
    it goes. It does not check whether a bank of the same title is installed: callers decide.
*/
SoundbankImportResult importSoundbank (const juce::String& archivePath, std::atomic<double>* progress);
