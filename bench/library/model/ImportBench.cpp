// Importing a large generated sound bank into a real library file.

#include "library/database/DbTables.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/SoundbankImport.h"

#include "bench/library/GeneratedBank.h"

#include <benchmark/benchmark.h>

namespace
{
// Times importSoundbank on one generated archive, giving each iteration a newly created database
// so that no import meets the rows of an earlier one.
constexpr int sampleCount = 20000;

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
    const auto archive = velorin::bench::writeGeneratedArchive (folder, "Generated", sampleCount);
    const auto database = folder.getChildFile ("library.db");
    // importSoundbank is told only the archive, so the target database has to be set before the
    // loop.
    SQLiteDatabase::setDatabasePath (database.getFullPathName());

    for (auto _ : state)
    {
        // Deleting the file and creating the tables stays out of the measured time.
        state.PauseTiming();
        createTables (database);
        state.ResumeTiming();

        auto result = importSoundbank (archive.getFullPathName(), nullptr);

        if (! std::holds_alternative<std::unique_ptr<VelorinSoundbank>> (result))
            state.SkipWithError (std::get<SoundbankImportError> (result).text.toRawUTF8());
    }

    // The library multiplies the count by the iterations before dividing by the time: 3 imports in
    // 6 seconds show 10,000.
    state.counters["samples/s"] = benchmark::Counter (sampleCount, benchmark::Counter::kIsIterationInvariantRate);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_ImportSoundbank)->Unit (benchmark::kMillisecond)->MinTime (2.0);
