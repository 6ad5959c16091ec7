// Importing a large generated sound bank into a real library file.

#include "library/database/DbTables.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankArchiveWriter.h"
#include "library/model/SoundbankImport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int topFolders = 20;
constexpr int subFolders = 10;
constexpr int filesPerFolder = 100; // 20 x 10 x 100 = 20,000 samples
constexpr int sampleCount = topFolders * subFolders * filesPerFolder;

const char* const abbreviations[] = { "drm", "bse", "gta", "pna", "syn", "mix", "shk", "QQQ" };
const char* const keys[] = { "C", "c#", "F", "a", "G#" };

/** Writes an archive of nested folders and empty ".wav" files, plus its metadata. The
    records are written directly from names: the files never exist on disk. */
juce::File writeGeneratedArchive (const juce::File& folder)
{
    const auto virtualRoot = folder.getChildFile ("virtual");
    const auto plist = folder.getChildFile ("Info.plist");
    plist.replaceWithText ("<plist><dict><key>title</key><string>Generated</string></dict></plist>");

    std::vector<KTArchive::ArchiveSourceEntry> entries;
    entries.push_back ({ plist, false, plist.getSize(), 0 });

    for (int t = 0; t < topFolders; ++t)
    {
        const auto top = virtualRoot.getChildFile ("Group " + juce::String (t));
        entries.push_back ({ top, true, 0, 0 });
        const auto topNumber = (juce::int32) entries.size();

        for (int s = 0; s < subFolders; ++s)
        {
            const auto sub = top.getChildFile ("Set " + juce::String (s));
            entries.push_back ({ sub, true, 0, topNumber });
            const auto subNumber = (juce::int32) entries.size();

            for (int f = 0; f < filesPerFolder; ++f)
            {
                const auto n = (t * subFolders + s) * filesPerFolder + f;
                const auto name = juce::String::formatted ("%02d%s%03d_Take%d_%s_1.wav", 1 + f % 99,
                                                           abbreviations[n % 8], 60 + n % 120, n, keys[n % 5]);
                entries.push_back ({ sub.getChildFile (name), false, 0, subNumber });
            }
        }
    }

    const auto archive = folder.getChildFile ("Generated.velorin");
    archive.deleteFile();
    juce::FileOutputStream out (archive);
    KTArchive::writeArchiveHeader (out, (juce::uint32) entries.size());
    juce::int64 offset = KTArchive::Format::headerSize + (juce::int64) entries.size() * KTArchive::Format::recordSize;

    for (const auto& entry : entries)
        KTArchive::writeArchiveEntryHeader (out, entry, offset);

    KTArchive::writeArchiveEntryContents (out, entries.front());
    return archive;
}

void createTables (const juce::File& database)
{
    database.deleteFile();
    const auto tables = createLibraryTables();
    SQLiteTransaction transaction (SQLiteDatabase (database.getFullPathName()));

    for (const auto& table : tables)
        table->createOrUpdate (transaction);
}

void BM_ImportSoundbank (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("velorin-import-bench");
    folder.createDirectory();
    const auto archive = writeGeneratedArchive (folder);
    const auto database = folder.getChildFile ("library.db");
    SQLiteDatabase::setDatabasePath (database.getFullPathName());

    for (auto _ : state)
    {
        state.PauseTiming();
        createTables (database);
        state.ResumeTiming();

        auto result = importSoundbank (archive.getFullPathName(), nullptr);

        if (! std::holds_alternative<std::unique_ptr<VelorinSoundbank>> (result))
            state.SkipWithError (std::get<SoundbankImportError> (result).text.toRawUTF8());
    }

    state.counters["samples/s"] = benchmark::Counter (sampleCount, benchmark::Counter::kIsIterationInvariantRate);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ImportSoundbank)->Unit (benchmark::kMillisecond)->MinTime (2.0);
