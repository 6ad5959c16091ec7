// Filter changes on a generated library of 100,000 samples in a real file: the time from an
// empty top level to a filled one, as the front end's rebuild does.

#include "library/database/DbTables.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/model/LibraryFilter.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>

namespace
{
// Generates one library database in a temporary file and times how long chains of filters take to
// fill their levels from it. The first case that runs pays for the generation through library(),
// which also makes the file the current database; later cases reuse it. runCase builds the filters
// and their chain outside the timed loop. applyChain is the timed part: it links the filters,
// fills the top level and, when asked, walks down through first items.
constexpr int bankCount = 50;
constexpr int topFoldersPerBank = 4;
constexpr int middleFoldersPerTop = 5;
constexpr int leafFoldersPerMiddle = 5;
constexpr int samplesPerLeaf = 20; // 50 x 4 x 5 x 5 x 20 = 100,000

// generateLibrary picks with random() % 25, so the list must keep 25 entries: 12 + 12 names and "
// (N/A)".
const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B",
                                 "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b", " (N/A)" };
const char* const tagNames[] = { "kick", "dark", "bright", "vintage", "loop" };

// Reads in id order, so that sample n gets the same abbreviation on each run. At least one
// instrument must exist, as generateLibrary takes n modulo the list's size.
juce::StringArray allAbbreviations (const juce::File& database)
{
    juce::StringArray abbreviations;
    SQLiteTransaction transaction (SQLiteDatabase (database.getFullPathName()));
    SQLiteStatement query (transaction, "SELECT abbr FROM Instrument ORDER BY id");
    auto& row = query.executeQuery();

    while (row.next())
        abbreviations.add (row.getString (0));

    return abbreviations;
}

/** Creates the tables and writes the library with plain statements. */
juce::File generateLibrary()
{
    const auto folder = juce::File::createTempFile ("velorin-filter-bench");
    folder.createDirectory();
    const auto database = folder.getChildFile ("library.db");
    const SQLiteDatabase db (database.getFullPathName());

    {
        // The block ends this transaction before allAbbreviations opens its own on the same file
        // and before the long insert transaction starts.
        const auto tables = createLibraryTables();
        SQLiteTransaction transaction (db);

        for (const auto& table : tables)
            table->createOrUpdate (transaction);
    }

    const auto abbreviations = allAbbreviations (database);
    // The standard fixes the output of mt19937 for a given seed, so the data repeats between runs.
    // An added or dropped draw changes the rows after it.
    std::mt19937 random (7);
    // One transaction covers more than 500,000 inserts. It is declared before the statements that
    // use it, so they are destroyed first.
    SQLiteTransaction transaction (db);
    SQLiteStatement bank (transaction, "INSERT INTO Soundbank VALUES (?,?,?,?,'',0)");
    SQLiteStatement folderRow (transaction, "INSERT INTO SoundbankFolder VALUES (NULL,?,?,?,?,?)");
    SQLiteStatement rootRow (transaction, "INSERT INTO SoundbankFolder VALUES (NULL,?,?,?,NULL,0)");
    SQLiteStatement sample (transaction, "INSERT INTO Sample VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?)");
    SQLiteStatement ancestor (transaction, "INSERT INTO SampleAncestor VALUES (NULL,?,?)");
    SQLiteStatement tag (transaction, "INSERT INTO SampleTag VALUES (NULL,?,?)");

    // Returns the new row's id, which becomes the parentId of the next level. A parentId of 0
    // selects the root statement, whose SQL already holds level 0, so the argument is not read.
    auto addFolder = [&] (const juce::String& name, const juce::String& url, juce::int64 bankId, juce::int64 parentId, int level) {
        // A bank's root folder has no parent (NULL).
        auto& statement = parentId > 0 ? folderRow : rootRow;
        // SQLite rejects new bindings on a statement that has run and was not reset.
        statement.reset();
        statement.bindText (1, name);
        statement.bindText (2, url);
        statement.bindInt64 (3, bankId);

        if (parentId > 0)
        {
            statement.bindInt64 (4, parentId);
            statement.bindInt (5, level);
        }

        return statement.executeInsert();
    };

    int n = 0;

    for (int b = 1; b <= bankCount; ++b)
    {
        const auto title = "Bank " + juce::String (b);
        bank.reset();
        bank.bindInt64 (1, b);
        bank.bindText (2, "/banks/" + title + ".velorin");
        bank.bindText (3, juce::String (4100 + b % 20));
        bank.bindText (4, title);
        bank.executeInsert();
        const auto root = addFolder (title, "velorin:" + title, b, 0, 0);

        for (int t = 0; t < topFoldersPerBank; ++t)
        {
            const auto topName = t == 0 ? juce::String ("Kick Loops") : "Group " + juce::String (t);
            const auto top = addFolder (topName, "velorin:" + title + "/" + topName, b, root, 1);

            for (int m = 0; m < middleFoldersPerTop; ++m)
            {
                const auto middlePath = title + "/" + topName + "/Set " + juce::String (m);
                const auto middle = addFolder ("Set " + juce::String (m), "velorin:" + middlePath, b, top, 2);

                for (int l = 0; l < leafFoldersPerMiddle; ++l)
                {
                    const auto leafPath = middlePath + "/Part " + juce::String (l);
                    const auto leaf = addFolder ("Part " + juce::String (l), "velorin:" + leafPath, b, middle, 3);

                    for (int s = 0; s < samplesPerLeaf; ++s, ++n)
                    {
                        const auto abbr = abbreviations[n % abbreviations.size()];
                        const auto single = n % 7 == 0;
                        // A single takes no random draw and gets 0; the others get 60 to 179.
                        const auto bpm = single ? 0 : 60 + (int) (random() % 120);
                        const auto name = juce::String::formatted ("%02d", 1 + s) + abbr + juce::String::formatted ("%03d", bpm) + "_Take" + juce::String (n) + ".wav";
                        sample.reset();
                        sample.bindText (1, name);
                        sample.bindText (2, "velorin:" + leafPath + "/" + name);
                        sample.bindInt64 (3, b);
                        sample.bindInt64 (4, leaf);
                        sample.bindText (5, abbr);
                        sample.bindInt (6, bpm);
                        // Cuts the tempo down to tens: 127 gives "120 - 130" and 65 gives "060 -
                        // 070", padded so that text order is also number order.
                        sample.bindText (7, single ? juce::String (" (N/A)") : juce::String::formatted ("%03d - %03d", bpm / 10 * 10, bpm / 10 * 10 + 10));
                        sample.bindText (8, keyNames[random() % 25]);
                        sample.bindInt (9, single ? 3 : (abbr == "mix" ? 1 : 2));
                        sample.bindInt (10, t == 0 ? 1 : 2);
                        sample.bindInt (11, n % 5 == 0 ? 1 + n % 5 + (int) (random() % 5) : 0);
                        const auto id = sample.executeInsert();

                        // One row for each folder above the sample, 400,000 in all, which ties it
                        // directly to the higher levels too.
                        for (auto folderId : { leaf, middle, top, root })
                        {
                            ancestor.reset();
                            ancestor.bindInt64 (1, id);
                            ancestor.bindInt64 (2, folderId);
                            ancestor.executeInsert();
                        }

                        if (n % 10 == 0)
                        {
                            tag.reset();
                            tag.bindInt64 (1, id);
                            tag.bindText (2, tagNames[random() % 5]);
                            tag.executeInsert();
                        }
                    }
                }
            }
        }
    }

    // Gathers the statistics SQLite's planner uses to choose indexes. It has to follow the
    // inserts, or it would describe empty tables.
    SQLiteStatement (transaction, "analyze;").execute();
    return database;
}

// The static is initialised on the first call only, so the cases in one process share one file and
// its path.
const juce::File& library()
{
    static const juce::File file = [] {
        auto generated = generateLibrary();
        SQLiteDatabase::setDatabasePath (generated.getFullPathName());
        return generated;
    }();
    return file;
}

/** Links the chain and fills the top level, opening the first item of each further level when asked. */
int applyChain (const std::vector<LibraryFilter*>& chain, bool openFirstItems)
{
    // The ends get null: for two filters the calls are (null, second) and (first, null). The chain
    // must not be empty, as front() is used below.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i]->setLinks (i > 0 ? chain[i - 1] : nullptr, i + 1 < chain.size() ? chain[i + 1] : nullptr);

    VelorinLibraryItem::List top;
    SQLiteSelectQuery query;
    chain.front()->applyTo (top, nullptr, query);
    auto count = top.size();

    if (openFirstItems)
    {
        VelorinLibraryItem::Ptr item = top.isEmpty() ? nullptr : top[0];

        // Opens one item per level until it meets a sample or an empty level. With 3 top items, 5
        // children under the first and 20 samples under its first child, the count is 28.
        while (item != nullptr && ! item->isSample())
        {
            auto& children = item->getChildren();
            count += children.size();
            item = children.isEmpty() ? nullptr : children[0];
        }
    }

    return count;
}

// One filter of each kind with fixed settings. A chain holds raw pointers into this object, so the
// object must outlive the chain.
struct Filters
{
    LibraryFilterBpm bpm { LibraryFilterBpm::defaultGroupExpression() };
    LibraryFilterKey key;
    LibraryFilterSoundbank soundbank;
    LibraryFilterParentFolder parentFolder;
    LibraryFilterInstrFamily family;
    LibraryFilterInstrName instrument;
    LibraryFilterConstrKit constrKit;
    LibraryFilterGenre genre;
    LibraryFilterFolder folder;
    LibraryFilterFavorites favorites { 3 };
    LibraryFilterTags tags;
    LibraryFilterSampleType sampleType { false, true };
    LibraryFilterSearch search { "kick" };
};

void runCase (benchmark::State& state, const std::function<std::vector<LibraryFilter*> (Filters&)>& chainOf, bool openFirstItems)
{
    // Called for its effect: the library is generated here, before timing starts.
    library();
    Filters filters;
    const auto chain = chainOf (filters);
    int items = 0;

    for (auto _ : state)
        items = applyChain (chain, openFirstItems);

    // The count from the last pass; a different number between two runs means that they did not do
    // the same work.
    state.counters["items"] = items;
}
} // namespace

// The filters are variadic because their commas would otherwise split them into further macro
// parameters. They are listed from the top level down.
#define VELORIN_FILTER_CASE(caseName, open, ...) \
    static void caseName (benchmark::State& state) { runCase (state, [] (Filters& f) { return std::vector<LibraryFilter*> { __VA_ARGS__ }; }, open); } \
    BENCHMARK (caseName)->Unit (benchmark::kMillisecond)

VELORIN_FILTER_CASE (BM_Key, false, &f.key, &f.parentFolder);
VELORIN_FILTER_CASE (BM_Bpm, false, &f.bpm, &f.parentFolder);
VELORIN_FILTER_CASE (BM_Soundbank, false, &f.soundbank, &f.parentFolder);
VELORIN_FILTER_CASE (BM_Genre, false, &f.genre, &f.parentFolder);
VELORIN_FILTER_CASE (BM_Instrument, false, &f.family, &f.instrument);
VELORIN_FILTER_CASE (BM_Tags, false, &f.tags, &f.parentFolder);
VELORIN_FILTER_CASE (BM_FavoritesFolders, false, &f.favorites, &f.folder);
VELORIN_FILTER_CASE (BM_SampleTypeFolders, false, &f.sampleType, &f.folder);
VELORIN_FILTER_CASE (BM_FolderTypeFolders, false, &f.constrKit, &f.folder);
VELORIN_FILTER_CASE (BM_SearchKick, false, &f.search, &f.parentFolder);
VELORIN_FILTER_CASE (BM_InstrumentBpmKeyOpened, true, &f.family, &f.instrument, &f.bpm, &f.key);
