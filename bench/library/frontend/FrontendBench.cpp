// The library as its user meets it. Banks go in through the front end as the import tool adds
// them (open the library, check the title, import, commit); tags and ratings are set through
// the front end; filters are chosen and the list rebuilt as the browser does it. Nothing is
// analysed or tuned by hand on the way.

#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"

#include "bench/library/GeneratedBank.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr int bankSize = 20000;
constexpr int banksInFullLibrary = 5; // 100,000 samples

/** A private home folder for the run: the front end keeps its database under it. */
struct BenchHome
{
    BenchHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");
        folder.getChildFile ("home").createDirectory();
    }

    ~BenchHome() { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("velorin-frontend-bench") };
    // Left to the end of the process: shutting the framework down from this object's
    // destructor, after the framework's own statics made later are gone, crashed at exit.
    juce::ScopedJuceInitialiser_GUI* framework = new juce::ScopedJuceInitialiser_GUI();
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
};

BenchHome& home()
{
    static BenchHome shared;
    return shared;
}

juce::File archiveFor (const juce::String& title, int samples, int number = 0)
{
    const auto file = home().folder.getChildFile (title + ".velorin");

    if (! file.existsAsFile())
        velorin::bench::writeGeneratedArchive (home().folder, title, samples, juce::String (9100 + number),
                                               number % 2 == 0 ? "House" : "Hip Hop");

    return file;
}

/** Adds one archive the way velorin-import does: a front end of its own, the installed banks
    read, the archive added in a progress task. */
void addAsTheToolDoes (const juce::File& archive, benchmark::State* state)
{
    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    const auto result = library.addSoundbankWithProgress (archive.getFullPathName());

    if (const auto* error = std::get_if<juce::String> (&result); error != nullptr && state != nullptr)
        state->SkipWithError (error->toRawUTF8());
}

juce::Array<juce::int64> sampleIdsWhere (const juce::String& condition)
{
    juce::Array<juce::int64> ids;
    SQLiteTransaction transaction;
    SQLiteStatement select (transaction, "SELECT id FROM Sample WHERE " + condition);
    auto& row = select.executeQuery();

    while (row.next())
        ids.add (row.getInt64 (0));

    return ids;
}

/** A library file of five imported banks of 20,000 samples, a tenth of them tagged and a
    fifth rated, made once through the front end and copied where a benchmark needs it. */
const juce::File& fullLibrary()
{
    static const juce::File file = [] {
        home();
        const auto database = VelorinLibraryDatabase::getDatabaseFile();
        database.getParentDirectory().deleteRecursively();

        for (int b = 1; b <= banksInFullLibrary; ++b)
            addAsTheToolDoes (archiveFor ("Library Bank " + juce::String (b), bankSize, b), nullptr);

        {
            VelorinLibraryDatabase library;
            library.reloadSoundbanks();
            const char* const tagTexts[] = { "kick dark", "bright", "vintage", "loop \"deep cut\"" };

            for (int t = 0; t < 4; ++t)
                library.setTags (sampleIdsWhere ("id % 40 = " + juce::String (t * 10)), tagTexts[t]);

            for (int rating = 1; rating <= 5; ++rating)
                library.setRating (sampleIdsWhere ("id % 25 = " + juce::String (rating * 5 % 25)), rating);
        }

        const auto copy = home().folder.getChildFile ("full-library.db");
        database.copyFileTo (copy);
        return copy;
    }();

    return file;
}

void prepareDatabase (bool holdsFullLibrary)
{
    home();
    const auto database = VelorinLibraryDatabase::getDatabaseFile();
    database.getParentDirectory().deleteRecursively();

    if (holdsFullLibrary)
    {
        const auto& full = fullLibrary();
        database.getParentDirectory().createDirectory();
        full.copyFileTo (database);
    }
}

/** Arguments: samples in the bank, and 1 when the library already holds 100,000 samples. */
void BM_ImportToolPath (benchmark::State& state)
{
    const auto samples = (int) state.range (0);
    const auto holdsFullLibrary = state.range (1) != 0;
    const auto archive = archiveFor ("Added Bank " + juce::String (samples), samples);

    if (holdsFullLibrary)
        fullLibrary();

    for (auto _ : state)
    {
        state.PauseTiming();
        prepareDatabase (holdsFullLibrary);
        state.ResumeTiming();

        addAsTheToolDoes (archive, &state);
    }

    state.counters["samples/s"] = benchmark::Counter ((double) samples, benchmark::Counter::kIsIterationInvariantRate);
}

/** The full library behind one front end, as the browser holds it. */
VelorinLibraryDatabase& browsedLibrary()
{
    static auto* library = [] {
        prepareDatabase (true);
        auto* made = new VelorinLibraryDatabase();
        made->reloadSoundbanks();
        return made;
    }();

    return *library;
}

/** One filter chosen (value index, or -1 for filters without choices) and the list rebuilt. */
void runFilterChange (benchmark::State& state, const char* filterName, int index)
{
    auto& library = browsedLibrary();
    auto& options = library.getFilterOptions();

    if (juce::String (filterName) == LibraryFilterOptions::search)
        options.getFilterParameter (LibraryFilterOptions::search)->getValue()->setString ("kick");

    int items = 0;

    for (auto _ : state)
    {
        options.selectFilterValue (filterName, index);
        library.rebuildLibrary();

        state.PauseTiming();
        items = library.getRootItem()->getChildren().size();
        options.resetAll();
        library.rebuildLibrary();
        state.ResumeTiming();
    }

    state.counters["items"] = items;
}

/** A fixed piece of SQLite work in which none of our code takes part: 100,000 rows named as
    the generated banks name their samples, in an in-memory database, searched with LIKE and
    grouped by folder, as the search filter's statement does. On a shared machine the same run
    can take twice as long at one time as at another; read beside the figures above and below
    (it runs first and last), a figure here far from its usual one tells such a slow spell apart
    from a change in the library's own code. */
void BM_MachineReference (benchmark::State& state)
{
    constexpr const char* setUp =
        "CREATE TABLE t (id INTEGER PRIMARY KEY, folder INTEGER, name TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
        " INSERT INTO t SELECT i, i / 100, printf ('%02dsyn%03d_Take%d_%s_1.wav', 1 + i % 99, 60 + i * 7 % 120, i,"
        " substr ('CFGDAEB', 1 + i % 7, 1)) FROM n;"
        "CREATE INDEX t_folder_name ON t (folder, name);";
    constexpr const char* search = "SELECT folder, count(1) FROM t WHERE name LIKE '%kick%' OR name LIKE '%ake7%' GROUP BY folder;";

    sqlite3* db = nullptr;
    sqlite3_open (":memory:", &db);

    if (sqlite3_exec (db, setUp, nullptr, nullptr, nullptr) != SQLITE_OK)
        state.SkipWithError (sqlite3_errmsg (db));

    for (auto _ : state)
        for (int pass = 0; pass < 4; ++pass)
            if (sqlite3_exec (db, search, nullptr, nullptr, nullptr) != SQLITE_OK)
                state.SkipWithError (sqlite3_errmsg (db));

    sqlite3_close (db);
}

double maximum (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}
} // namespace

BENCHMARK (BM_MachineReference)->Name ("BM_MachineReference/first")->Unit (benchmark::kMillisecond)->Iterations (1)
    ->Repetitions (5)->UseRealTime()->ReportAggregatesOnly (true);

BENCHMARK (BM_ImportToolPath)
    ->ArgNames ({ "samples", "fullLibrary" })
    ->Args ({ 20000, 0 })
    ->Args ({ 100000, 0 })
    ->Args ({ 20000, 1 })
    ->Args ({ 100000, 1 })
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (3)
    ->UseRealTime();

#define VELORIN_FILTER_CHANGE(caseName, filterName, index)                                                        \
    static void caseName (benchmark::State& state) { runFilterChange (state, filterName, index); }              \
    BENCHMARK (caseName)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (21)->UseRealTime()       \
        ->ComputeStatistics ("max", maximum)->ReportAggregatesOnly (true)

VELORIN_FILTER_CHANGE (BM_FilterInstrument, LibraryFilterOptions::instrument, -1);
VELORIN_FILTER_CHANGE (BM_FilterKey, LibraryFilterOptions::key, -1);
VELORIN_FILTER_CHANGE (BM_FilterBpm, LibraryFilterOptions::bpm, -1);
VELORIN_FILTER_CHANGE (BM_FilterGenre, LibraryFilterOptions::genre, -1);
VELORIN_FILTER_CHANGE (BM_FilterSoundbank, LibraryFilterOptions::soundbank, -1);
VELORIN_FILTER_CHANGE (BM_FilterFolderTypeKits, LibraryFilterOptions::folderType, 0);
VELORIN_FILTER_CHANGE (BM_FilterFolderTypePacks, LibraryFilterOptions::folderType, 1);
VELORIN_FILTER_CHANGE (BM_FilterFavorites3, LibraryFilterOptions::favorites, 2);
VELORIN_FILTER_CHANGE (BM_FilterTags, LibraryFilterOptions::tags, -1);
VELORIN_FILTER_CHANGE (BM_FilterSampleTypeLoops, LibraryFilterOptions::sampleType, 1);
VELORIN_FILTER_CHANGE (BM_FilterSampleTypeMixes, LibraryFilterOptions::sampleType, 0);
VELORIN_FILTER_CHANGE (BM_FilterSearchKick, LibraryFilterOptions::search, -1);

BENCHMARK (BM_MachineReference)->Name ("BM_MachineReference/last")->Unit (benchmark::kMillisecond)->Iterations (1)
    ->Repetitions (5)->UseRealTime()->ReportAggregatesOnly (true);
