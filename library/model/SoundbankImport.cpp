#include "library/model/SoundbankImport.h"

#include "library/database/DbTableInstrument.h"
#include "library/database/DbTables.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankIdentity.h"
#include "library/model/SoundbankMetadata.h"

#include <optional>

namespace
{
constexpr double progressOpening = 0.05;
constexpr double metadataProgressSpan = 0.1;
constexpr double progressWriting = 0.15;
constexpr double progressSamples = 0.2;
constexpr double samplesProgressSpan = 0.7;
/** Negative: a size in KiB rather than in pages. Larger caches cost more in allocating and
    faulting in their pages than they save in writes: with 64 MiB a 100,000-sample import took
    about a third more processor time than with 8 MiB; with 2 MiB it spills pages to the file
    all the time. */
constexpr int importCacheKiB = -8192;

/** The tables whose indexes a bulk import builds afresh. */
const juce::StringArray& bulkTables()
{
    static const juce::StringArray tables { "Sample", "SampleAncestor" };
    return tables;
}

int countAudioFiles (const KTArchive::KTFileArchive& archive)
{
    int count = 0;

    for (int i = 0; i < archive.getNumFiles(); ++i)
        if (archive.getEntryInfo (i).path.endsWithIgnoreCase (".wav"))
            ++count;

    return count;
}

/** True when the bank brings at least as many samples as the library holds: then building the
    sample indexes once over all rows costs less than keeping them in order row by row, which
    gets dearer the larger the tables. Measured through the import tool: 1.5 to 2 times as fast
    into an empty library, a little faster for 100,000 samples into 100,000, two to three times
    slower for 20,000 samples into 100,000. */
bool importInBulk (SQLiteTransaction& transaction, int samplesInBank)
{
    return samplesInBank > 0 && SuspendedIndexes::countRows (transaction, "Sample", samplesInBank + 1) <= samplesInBank;
}

void report (std::atomic<double>* progress, double value)
{
    if (progress != nullptr)
        progress->store (value);
}

SoundbankImportError databaseError (const juce::String& text)
{
    return { SoundbankImportError::databaseError, text };
}
} // namespace

SoundbankImportResult importSoundbank (const juce::String& archivePath, std::atomic<double>* progress)
{
    return importSoundbank (archivePath, progress, {});
}

SoundbankImportResult importSoundbank (const juce::String& archivePath, std::atomic<double>* progress,
                                       const SoundbankTitleCheck& checkTitle)
{
    report (progress, progressOpening);

    const auto archiveFile = juce::File::isAbsolutePath (archivePath) ? juce::File (archivePath) : juce::File();
    const KTArchive::KTFileArchive archive (archiveFile);

    auto metadata = readSoundbankMetadata (archive, [progress] (double x) {
        report (progress, progressOpening + metadataProgressSpan * x);
    });

    if (! metadata.wasOk())
        return SoundbankImportError { SoundbankImportError::archiveError, metadata.errorText };

    if (checkTitle != nullptr)
    {
        const auto title = SoundbankIdentity::makeSoundbankTitle (parsePlistDictionary (metadata.element.get())["title"],
                                                                  juce::File::createFileWithoutCheckingPath (archivePath));

        if (auto refusal = checkTitle (title); refusal.isNotEmpty())
            return SoundbankImportError { SoundbankImportError::titleRefused, refusal };
    }

    report (progress, progressWriting);

    SQLiteTransaction transaction;

    // A large bank touches many index pages; a bigger page cache than the default on the
    // import's own connection keeps most of them in memory until the commit.
    SQLiteStatement (transaction, "PRAGMA cache_size=" + juce::String (importCacheKiB) + ";").execute();

    auto bank = std::make_unique<VelorinSoundbank> (archivePath, std::move (metadata.element));

    const auto bankError = bank->addToDatabase (transaction);

    if (bankError.isNotEmpty())
    {
        transaction.markFailed();
        transaction.commitOrRollback();
        return databaseError (bankError);
    }

    report (progress, progressSamples);

    // Part of the transaction: whatever ends it early leaves the indexes as they were.
    std::optional<SuspendedIndexes> suspended;

    if (importInBulk (transaction, countAudioFiles (archive)))
        suspended.emplace (transaction, bulkTables());

    auto statements = std::make_unique<SampleStatementCache> (transaction);
    juce::String currentFolderPath;
    SoundbankFolder* currentFolder = nullptr;
    bool inMixFolder = false;
    const auto numFiles = archive.getNumFiles();

    for (int i = 0; i < numFiles; ++i)
    {
        report (progress, progressSamples + samplesProgressSpan * i / numFiles);

        const auto& path = archive.getEntryInfo (i).path;

        if (! path.endsWithIgnoreCase (".wav"))
            continue;

        // A file at the top of the archive lies in the bank's root folder.
        const auto slash = path.lastIndexOfChar ('/');
        const auto folderPath = slash >= 0 ? path.substring (0, slash) : juce::String();
        const auto fileName = path.substring (slash + 1);

        const auto folderChanged = currentFolder == nullptr || folderPath != currentFolderPath;

        if (folderChanged)
            currentFolder = slash >= 0 ? bank->getOrCreateFolder (folderPath, transaction) : bank->getRootFolder();

        SoundbankSample::Ptr sample = new SoundbankSample (fileName, bank.get(), currentFolder, transaction, {}, statements.get());

        // The first file of each run of files in one folder decides whether they are mixes.
        if (folderChanged)
        {
            inMixFolder = sample->getInstrumentAbbreviation() == "mix";
            currentFolderPath = folderPath;
        }

        sample->setFromMixFolder (inMixFolder);

        const auto sampleError = sample->insertIntoDatabase (transaction, statements.get());

        if (sampleError.isNotEmpty())
        {
            transaction.markFailed();
            transaction.commitOrRollback();
            return databaseError (sampleError);
        }
    }

    statements.reset();

    if (suspended.has_value())
        suspended->restore();

    DbTableInstrument::addUnknownInstruments (transaction);

    if (transaction.hasErrors())
    {
        transaction.markFailed();
        transaction.commitOrRollback();
        return databaseError (transaction.getErrorText());
    }

    if (! transaction.commitOrRollback())
        return databaseError (transaction.getErrorText());

    // The browser's queries are planned from statistics of the library as it is now.
    analyzeLibrary (transaction);
    return bank;
}
