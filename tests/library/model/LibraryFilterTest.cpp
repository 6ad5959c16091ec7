/*
 * Checks the library filters at two levels: the SQL text they build, and the item trees that this
 * SQL yields from a small imported library. Filters are linked into a chain, the first one fills
 * the top level through applyTo, and deeper levels appear as getChildren is called. The options
 * tests cover which filters are active, the change messages and access from a second thread. The
 * last test runs many chains twice, once with subclasses that use simpler SQL, and requires the
 * same rows in the same order.
 */
#include "library/model/LibraryFilter.h"
#include "library/model/LibraryFilterOptions.h"
#include "library/model/SoundbankImport.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "library/database/SQLiteUtil.h"

#include "tests/common/TestSupport.h"
#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using velorin::test::buildArchive;
using velorin::test::LibraryFile;
using velorin::test::plistText;
using velorin::test::ScratchFolder;

namespace
{
// Taken from the class, so the statements expected below follow the grouping expression instead of
// repeating it.
const juce::String bpmExpression = LibraryFilterBpm::defaultGroupExpression();

/** One filter of each list kind, and the search. */
struct ListFilters
{
    // Two tests unpack this struct with structured bindings, which go by position. The order of
    // the members must match the name lists there.
    LibraryFilterBpm bpm { bpmExpression };
    LibraryFilterKey key;
    LibraryFilterSoundbank soundbank;
    LibraryFilterGenre genre;
    LibraryFilterInstrFamily family;
    LibraryFilterInstrName instrument;
    LibraryFilterParentFolder parentFolder;
    LibraryFilterTags tags;
};

/** Two banks (and a second bank titled "Alpha"), nested folders, tags, ratings, one-shots. */
struct FixtureLibrary
{
    // Sample data comes from the file names: 01drm090_Kick_1.wav gives instrument drm at 90 BPM,
    // the C in 01pna100_Soft_C_1.wav is the key, and the final s in 03drm000_Hit_s.wav marks a
    // one-shot. Renaming a file therefore changes the groups expected in the tests.
    FixtureLibrary()
    {
        importBank ("Alpha", plistText ("Alpha", "410100123"),
                    { { "Drums/Kicks/01drm090_Kick_1.wav", "" }, { "Drums/Kicks/02drm120_Kick_1.wav", "" },
                      { "Drums/Hits/03drm000_Hit_s.wav", "" }, { "Keys/01pna100_Soft_C_1.wav", "" },
                      { "Keys/02pna029_Slow_a_1.wav", "" } });
        importBank ("Beta", plistText ("Beta", "420200001"),
                    { { "Drums/01drm095_Beat_1.wav", "" }, { "Bass/01bse095_Groove_e_1.wav", "" },
                      { "Bass/Deep/02bse140_Sub_e_1.wav", "" } });
        // Shares title and serial number with the first bank but is a separate archive, so
        // grouping by title has two banks to merge.
        importBank ("Alpha2", plistText ("Alpha", "410100123"), { { "Pads/01pad080_Air_C_1.wav", "" } });

        const auto& db = library.scratch;
        // Leaves three tag rows on two samples, since the groove sample carries both tags, and
        // four rated samples: two in key C and two in key e. The expected lists below depend on
        // this spread.
        db.exec ("INSERT INTO SampleTag (sampleId, tag) SELECT id, 'kick' FROM Sample WHERE name IN ('01drm090_Kick_1.wav', '01bse095_Groove_e_1.wav');"
                 "INSERT INTO SampleTag (sampleId, tag) SELECT id, 'dark' FROM Sample WHERE name='01bse095_Groove_e_1.wav';"
                 "UPDATE Sample SET rating=3 WHERE name='01pna100_Soft_C_1.wav';"
                 "UPDATE Sample SET rating=4 WHERE name='01bse095_Groove_e_1.wav';"
                 "UPDATE Sample SET rating=5 WHERE name IN ('02bse140_Sub_e_1.wav', '01pad080_Air_C_1.wav');");
    }

    // The file list is taken by value because Info.plist is put in front of it. Only the kind of
    // result is checked; the returned bank is dropped, and the tests work from the rows that the
    // import left in the database.
    void importBank (const juce::String& name, const juce::String& plist, velorin::test::ArchiveContents files)
    {
        files.insert (files.begin(), { "Info.plist", plist });
        auto result = importSoundbank (buildArchive (scratch, name, files).getFullPathName(), nullptr);
        EXPECT_TRUE (std::holds_alternative<std::unique_ptr<VelorinSoundbank>> (result));
    }

    /** Links the filters into a chain and fills a top level from a fresh query. */
    VelorinLibraryItem::List topLevel (const std::vector<LibraryFilter*>& chain)
    {
        // The ends of the chain get null links. Every filter is relinked on each call, so links
        // from an earlier chain do not remain.
        for (size_t i = 0; i < chain.size(); ++i)
            chain[i]->setLinks (i > 0 ? chain[i - 1] : nullptr, i + 1 < chain.size() ? chain[i + 1] : nullptr);

        VelorinLibraryItem::List items;
        SQLiteSelectQuery query;
        // Only the first filter is called; the others are reached through the links.
        chain.front()->applyTo (items, nullptr, query);
        return items;
    }

    LibraryFile library;
    ScratchFolder scratch;
};

juce::StringArray namesOf (const VelorinLibraryItem::List& items)
{
    juce::StringArray names;
    for (auto* item : items)
        names.add (item->getName());
    return names;
}

// Returns a borrowed pointer, to be used only while the list keeps the item, or null when no item
// has that name. With equal names the first one wins.
VelorinLibraryItem* named (const VelorinLibraryItem::List& items, const juce::String& name)
{
    for (auto* item : items)
        if (item->getName() == name)
            return item;
    return nullptr;
}

/** Every sample name below the items, depth first. */
juce::StringArray samplesBelow (const VelorinLibraryItem::List& items)
{
    // Descends through getChildren, so each level below gets listed on the way. Repeats are kept:
    // a sample that stands in two tag groups appears twice.
    juce::StringArray names;

    for (auto* item : items)
    {
        if (item->isSample())
            names.add (item->getName());
        else
            names.addArray (samplesBelow (item->getChildren()));
    }

    return names;
}
} // namespace

TEST (LibraryFilter, EachLevelBuildsItsStatement)
{
    ListFilters filters;
    auto& [bpm, key, soundbank, genre, family, instrument, parentFolder, tags] = filters;
    // The quote has to be doubled in the SQL text, while the percent sign goes through as it
    // stands.
    LibraryFilterSearch search ("it's 50%");

    struct
    {
        // Applied in order to one query. Joins add up, but the last filter decides the selected
        // columns and the grouping: soundbank followed by genre selects sg.name and keeps both
        // joins.
        std::vector<LibraryFilter*> filters;
        // The condition that is in the query before a filter runs. One case ends in " AND " and
        // must not produce a second AND when the tempo limits are added.
        juce::String where;
        juce::String statement;
    } cases[] = {
        { { &key }, {}, "SELECT s.key,count(1) FROM Sample s GROUP BY s.key" },
        { { &bpm }, "s.rating>=2", "SELECT " + bpmExpression + " as bpmGroup_, count (1) FROM Sample s WHERE s.rating>=2 AND s.bpm > 30 AND s.sampleType != 3 GROUP BY bpmGroup_ ORDER BY s.bpm" },
        { { &bpm }, "s.id=1 AND ", "SELECT " + bpmExpression + " as bpmGroup_, count (1) FROM Sample s WHERE s.id=1 AND s.bpm > 30 AND s.sampleType != 3 GROUP BY bpmGroup_ ORDER BY s.bpm" },
        { { &soundbank }, {}, "SELECT sb.title,count(1) FROM Sample s INNER JOIN Soundbank sb ON s.soundbankId=sb.id GROUP BY sb.title" },
        { { &soundbank, &genre }, {}, "SELECT sg.name,count(1) FROM Sample s INNER JOIN Soundbank sb ON s.soundbankId=sb.id INNER JOIN SoundbankGenre sg ON sg.serialPrefix=sb.serialPrefix GROUP BY sg.name" },
        { { &family }, {}, "SELECT i.family,count(1) FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr GROUP BY i.family ORDER BY i.familySortNo" },
        { { &family, &instrument }, {}, "SELECT i.name,count(1) FROM Sample s INNER JOIN Instrument i ON i.abbr=s.instrAbbr GROUP BY i.name ORDER BY i.nameSortNo" },
        { { &parentFolder }, {}, "SELECT DISTINCT sf.name,count(1),sf.id FROM Sample s INNER JOIN SoundbankFolder sf ON sf.id=s.parentId GROUP BY sf.id ORDER BY sf.url" },
        { { &tags }, {}, "SELECT st.tag,count(1) FROM Sample s LEFT JOIN SampleTag st ON s.id=st.sampleId GROUP BY st.tag" },
        { { &search, &family }, {}, "SELECT i.family,count(1) FROM Sample s INNER JOIN SoundbankFolder sfs ON s.parentId=sfs.id INNER JOIN Instrument i ON i.abbr=s.instrAbbr GROUP BY i.family ORDER BY i.familySortNo" },
    };

    for (const auto& c : cases)
    {
        SQLiteSelectQuery query;
        // The caller supplies the table and the alias s, which the joins and columns of the
        // filters refer to. dumpTree does the same.
        query.setFrom ("Sample", "s");
        query.setWhere (c.where);

        for (auto* filter : c.filters)
            filter->buildValueListQuery (query);

        EXPECT_EQ (query.toString(), c.statement);
    }

    // Conditions that hold without a value having been picked. The key filter has none and gives
    // empty text.
    struct { LibraryFilter* filter; juce::String condition; } fixed[] = {
        { &tags, " s.id IN (SELECT st2.sampleId FROM SampleTag st2)" },
        { &search, " (s.id IN (SELECT id FROM Sample WHERE name LIKE '%it''s 50%%'"
                   " UNION ALL SELECT id FROM Sample WHERE parentId IN (SELECT id FROM SoundbankFolder WHERE name LIKE '%it''s 50%%')"
                   " UNION ALL SELECT sampleId FROM SampleTag WHERE tag LIKE '%it''s 50%%'"
                   " UNION ALL SELECT id FROM Sample WHERE instrAbbr IN (SELECT abbr FROM Instrument WHERE name LIKE '%it''s 50%%' OR family LIKE '%it''s 50%%'))"
                   " AND (s.name LIKE '%it''s 50%%' OR sfs.name LIKE '%it''s 50%%' OR i.name LIKE '%it''s 50%%' OR i.family LIKE '%it''s 50%%'"
                   " OR (SELECT COUNT (*) FROM SampleTag sts WHERE sts.sampleId=s.id AND sts.tag LIKE '%it''s 50%%')>0))" },
        { &key, "" },
    };

    for (const auto& f : fixed)
        EXPECT_EQ (f.filter->getFixedCondition(), f.condition);

    LibraryFilterFavorites favorites (3);
    // The two flags choose type 1 or type 3; with neither set the filter stands for type 2.
    LibraryFilterSampleType mixes (true, false), singles (false, true), loops;
    LibraryFilterConstrKit kits, packs (true);
    LibraryFilterContainsSample contains (42);
    EXPECT_EQ (favorites.getFixedCondition(), "s.rating>=3");
    EXPECT_EQ (mixes.getFixedCondition(), "s.sampleType=1");
    EXPECT_EQ (singles.getFixedCondition(), "s.sampleType=3");
    EXPECT_EQ (loops.getFixedCondition(), "s.sampleType=2");
    EXPECT_EQ (kits.getFixedCondition(), "s.folderType=1");
    EXPECT_EQ (packs.getFixedCondition(), "s.folderType=2");
    EXPECT_EQ (contains.getFixedCondition(), "s.id=42");

    // An empty left side adds no AND, and a left side that already ends in one does not get
    // another.
    EXPECT_EQ (LibraryFilter::joinConditions ("", "b"), "b");
    EXPECT_EQ (LibraryFilter::joinConditions ("a", "b"), "a AND b");
    EXPECT_EQ (LibraryFilter::joinConditions ("a AND ", "b"), "a AND b");
}

TEST (LibraryFilter, ConditionsNestFromTheLastLevelUp)
{
    FixtureLibrary fixture;
    LibraryFilterFavorites favorites (1);
    LibraryFilterKey key;
    LibraryFilterBpm bpm (bpmExpression);

    // Ratings of 1 or more leave four samples, two in C and two in e. The slow sample in key a has
    // no rating, so its key does not appear.
    auto keys = fixture.topLevel ({ &favorites, &key, &bpm });
    EXPECT_EQ (namesOf (keys), (juce::StringArray { "C", "e" }));

    auto* e = named (keys, "e");
    ASSERT_NE (e, nullptr);
    // Another list filter follows, so this item holds tempo groups and not samples.
    EXPECT_FALSE (e->containsSamples());
    // The value of the group itself comes first, followed by the conditions of the levels above.
    EXPECT_EQ (e->getQuery().getWhere(), "s.key='e' AND s.rating>=1");

    auto& tempos = e->getChildren();
    // The two samples in key e have 95 and 140 BPM.
    EXPECT_EQ (namesOf (tempos), (juce::StringArray { "090 - 100", "140 - 150" }));
    EXPECT_TRUE (tempos[0]->containsSamples());
    // On the last level the items hold samples. The condition reads from the innermost value
    // outwards, and the tempo filter's own limits come at the end.
    EXPECT_EQ (tempos[0]->getQuery().getWhere(),
               bpmExpression + "='090 - 100' AND s.key='e' AND s.rating>=1 AND s.bpm > 30 AND s.sampleType != 3");
    EXPECT_EQ (samplesBelow (tempos), (juce::StringArray { "01bse095_Groove_e_1.wav", "02bse140_Sub_e_1.wav" }));
}

TEST (LibraryFilter, FilteredTrees)
{
    FixtureLibrary fixture;
    LibraryFilterTags tags;
    LibraryFilterParentFolder parentFolder;
    LibraryFilterBpm bpm (bpmExpression);
    LibraryFilterKey key;
    LibraryFilterSearch search ("KICK");

    // Tags: untagged samples are absent on every level; a sample is listed once per group.
    auto tagged = fixture.topLevel ({ &tags, &parentFolder });
    EXPECT_EQ (namesOf (tagged), (juce::StringArray { "dark", "kick" }));
    // The group dark holds the groove sample alone; kick holds the drum sample and the groove
    // sample again, which makes three rows from two samples.
    EXPECT_EQ (samplesBelow (tagged), (juce::StringArray { "01bse095_Groove_e_1.wav", "01drm090_Kick_1.wav", "01bse095_Groove_e_1.wav" }));

    auto withTagsFirst = fixture.topLevel ({ &tags, &key });
    // The same three rows through key groups. The drum sample has no key in its name and still
    // gets a group.
    EXPECT_EQ (samplesBelow (withTagsFirst).size(), 3);

    // Tempo groups: no one-shots, nothing of 30 BPM or less.
    auto tempos = fixture.topLevel ({ &bpm, &parentFolder });
    // The lower bound belongs to the group: 80 BPM falls in "080 - 090" and 100 BPM in "100 -
    // 110".
    EXPECT_EQ (namesOf (tempos), (juce::StringArray { "080 - 090", "090 - 100", "100 - 110", "120 - 130", "140 - 150" }));
    EXPECT_FALSE (samplesBelow (tempos).contains ("03drm000_Hit_s.wav"));
    EXPECT_FALSE (samplesBelow (tempos).contains ("02pna029_Slow_a_1.wav"));

    // Search, case-blind, through names, folders and tags.
    auto found = fixture.topLevel ({ &search, &parentFolder });
    // Bass is found only through the kick tag on its groove sample, as no name in that folder
    // contains the word. Deep has no match and is absent.
    EXPECT_EQ (namesOf (found), (juce::StringArray { "Kicks", "Bass" }));

    // A NULL value gives an item with an empty name that selects the empty text.
    fixture.library.scratch.exec ("UPDATE Sample SET key=NULL WHERE name='01drm095_Beat_1.wav'");
    auto keys = fixture.topLevel ({ &key });
    ASSERT_NE (named (keys, ""), nullptr);
    EXPECT_EQ (named (keys, "")->getPathComponent(), "s.key=''");
}

TEST (LibraryFilter, FolderContentTree)
{
    FixtureLibrary fixture;
    LibraryFilterFavorites favorites (3);
    LibraryFilterFolder folders;

    // Top folders holding matching samples at any depth; the two banks titled Alpha merge.
    auto top = fixture.topLevel ({ &favorites, &folders });
    // Three stars or more leave the soft piano and the pad under Alpha, from two different banks,
    // and the two bass samples under Beta.
    EXPECT_EQ (namesOf (top), (juce::StringArray { "Alpha", "Beta" }));

    auto* beta = named (top, "Beta");
    ASSERT_NE (beta, nullptr);
    EXPECT_FALSE (beta->containsSamples());
    auto& betaFolders = beta->getChildren();
    // Beta also has a Drums folder, but its only sample is unrated, so the folder is left out.
    EXPECT_EQ (namesOf (betaFolders), (juce::StringArray { "Bass" }));

    // Bass holds a matching sample of its own: it lists only that, not Deep.
    ASSERT_TRUE (betaFolders[0]->containsSamples());
    EXPECT_EQ (namesOf (betaFolders[0]->getChildren()), (juce::StringArray { "01bse095_Groove_e_1.wav" }));

    // Takes away the only match that lies directly in Bass. The one in Deep remains, so Bass must
    // now list the folder Deep in place of a sample.
    fixture.library.scratch.exec ("UPDATE Sample SET rating=0 WHERE name='01bse095_Groove_e_1.wav'");
    auto again = fixture.topLevel ({ &favorites, &folders });
    // A reference into the tree held by again, which has to stay alive while it is used.
    auto& bass = named (again, "Beta")->getChildren()[0]->getChildren();
    EXPECT_EQ (namesOf (bass), (juce::StringArray { "Deep" }));
    EXPECT_EQ (samplesBelow (bass), (juce::StringArray { "02bse140_Sub_e_1.wav" }));

    // Without any condition the direct counts still run: Bass lists its own sample.
    LibraryFilterFolder alone;
    auto everything = fixture.topLevel ({ &alone });
    auto* betaAgain = named (everything, "Beta");
    ASSERT_NE (betaAgain, nullptr);
    auto* bassAgain = named (betaAgain->getChildren(), "Bass");
    ASSERT_NE (bassAgain, nullptr);
    EXPECT_TRUE (bassAgain->containsSamples());
    EXPECT_EQ (namesOf (bassAgain->getChildren()), (juce::StringArray { "01bse095_Groove_e_1.wav" }));
}

//==============================================================================
TEST (LibraryFilterOptions, NamesChoicesAndSelection)
{
    LibraryFilterOptions::Ptr options (new LibraryFilterOptions());
    EXPECT_EQ (options->getFilterNames(), (juce::StringArray { "Show All", "Instrument", "Key", "BPM", "Genre", "Soundbank",
                                                               "Folder Type", "Favorites", "Tags", "Sample Type", "Search" }));

    struct { const char* name; juce::StringArray choices; } choiceCases[] = {
        { "Folder Type", { "Constr.Kits", "Prod.Packs" } },
        { "Favorites", { "1 star", "2 stars", "3 stars", "4 stars", "5 stars" } },
        { "Sample Type", { "Mixes", "Loops", "Single" } },
        { "Key", {} },
        { "Search", {} },
    };

    for (const auto& c : choiceCases)
    {
        auto* choices = options->getFilterParameter (c.name)->getChoices();
        juce::StringArray texts;
        // getChoices may return null for a filter without a choice list; the loop then ends at
        // once, and the texts stay empty as Key and Search expect.
        for (int i = 0; choices != nullptr && i < choices->size(); ++i)
            texts.add (choices->getValue (i)->getString());
        EXPECT_EQ (texts, c.choices) << c.name;
    }

    // JUCE delivers change messages later through the message loop, so the count means something
    // only after messages have been pumped.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    options->addChangeListener (&counter);

    // Without choices the index makes no difference, and selecting an active filter again switches
    // it off. Key goes on, off and on again, so it ends up behind BPM and Tags.
    options->selectFilterValue ("Key", 0);
    options->selectFilterValue ("BPM", 7);
    options->selectFilterValue ("Tags", -1);
    options->selectFilterValue ("Key", 0);
    options->selectFilterValue ("Key", 0);
    EXPECT_EQ (options->getActiveFilters(), (juce::StringArray { "BPM", "Tags", "Key" }));

    options->selectFilterValue ("Favorites", 2);
    EXPECT_TRUE (options->isFilterActive ("Favorites"));
    // The index counts choices from 0, so 2 is "3 stars".
    EXPECT_EQ (options->getFilterParameter ("Favorites")->getValue()->getString(), "3 stars");
    EXPECT_EQ (options->getChoiceIndex ("Favorites"), 2);
    EXPECT_TRUE (velorin::test::pumpMessagesUntil ([&] { return counter.count > 0; }));
    // Lets late messages from the earlier selections arrive before the counter is reset; otherwise
    // they would be counted with the next one.
    velorin::test::pumpMessagesFor (20);

    counter.count = 0;
    options->selectFilterValue ("Favorites", 4);
    velorin::test::pumpMessagesFor (20);
    // Moving to another choice sends a single message and keeps the filter active, where a
    // repeated selection of Key would have switched it off.
    EXPECT_EQ (counter.count, 1);
    EXPECT_TRUE (options->isFilterActive ("Favorites"));
    EXPECT_EQ (options->getChoiceIndex ("Favorites"), 4);

    // For a filter with choices -1 means no choice and deactivates it. For Tags above the same
    // index switched the filter on.
    options->selectFilterValue ("Favorites", -1);
    EXPECT_FALSE (options->isFilterActive ("Favorites"));

    // A blank search never activates; a real one does; Show All resets and empties it.
    options->getFilterParameter ("Search")->getValue()->setString ("   ");
    // Activation follows the text through the message loop. Checking at once would prove nothing,
    // so the blank text is given time to have an effect.
    velorin::test::pumpMessagesFor (20);
    EXPECT_FALSE (options->isFilterActive ("Search"));
    options->getFilterParameter ("Search")->getValue()->setString (" kick ");
    EXPECT_TRUE (velorin::test::pumpMessagesUntil ([&] { return options->isFilterActive ("Search"); }));
    // The blanks around the word are trimmed.
    EXPECT_EQ (options->getSearchText(), "kick");

    options->selectFilterValue ("Show All", 3);
    EXPECT_EQ (options->getActiveFilters(), juce::StringArray());
    EXPECT_EQ (options->getSearchText(), "");
    // A late message about the emptied text must not bring Search back, so the state is checked
    // once more after pumping.
    velorin::test::pumpMessagesFor (20);
    EXPECT_FALSE (options->isFilterActive ("Search"));

    // The counter is destroyed before options at the end of the test, so it has to be taken off
    // the listener list while it still exists.
    options->removeChangeListener (&counter);
}

TEST (LibraryFilterOptions, SelectionOnAnotherThreadWhileTheListIsRead)
{
    LibraryFilterOptions::Ptr options (new LibraryFilterOptions());
    std::atomic<bool> done { false };

    // Key and BPM are each selected 250 times. Since a repeated selection toggles and the number
    // is even, both must be off at the end.
    std::thread selector ([&] {
        for (int i = 0; i < 500; ++i)
            options->selectFilterValue (i % 2 == 0 ? "Key" : "BPM", 0);
        // Set after the last selection, so that the loop below reads the list for as long as it is
        // being changed.
        done = true;
    });

    while (! done)
    {
        // Held as a copy, so the size that is checked cannot change under the selecting thread. It
        // is at most 2 because only two filters are selected.
        const auto active = options->getActiveFilters();
        EXPECT_LE (active.size(), 2);
    }

    // Must come before the last check, and a thread that is still joinable when destroyed would
    // end the program.
    selector.join();
    EXPECT_EQ (options->getActiveFilters(), juce::StringArray());
}

namespace
{
/** The search filter with the plain statement: its match tested on every row of the library. */
class PlainSearch : public LibraryFilterSearch
{
public:
    using LibraryFilterSearch::LibraryFilterSearch;

    // Replaces only the condition. The aliases sfs and i have to come from joins made elsewhere in
    // the statement, as this text uses them without declaring them. The leading blank matches the
    // condition of the base class.
    juce::String getFixedCondition() const override
    {
        // The percent signs are added before quoting, so the whole pattern becomes one SQL text
        // with any quotes in it doubled.
        const auto p = SQLiteUtil::quote ("%" + text + "%");
        return " (s.name LIKE " + p + " OR sfs.name LIKE " + p + " OR i.name LIKE " + p + " OR i.family LIKE " + p
               + " OR (SELECT COUNT (*) FROM SampleTag sts WHERE sts.sampleId=s.id AND sts.tag LIKE " + p + ")>0)";
    }

    // Stores the text for the condition above and hands it to the base class too. Calling
    // setSearchText alone would leave the condition on the previous text.
    void setText (const juce::String& newText)
    {
        text = newText;
        setSearchText (newText);
    }

private:
    juce::String text;
};

/** The tag filter with the plain condition: each sample's tags counted. */
class PlainTags : public LibraryFilterTags
{
public:
    // Gives 1 for a sample with at least one tag and 0 for the others, so it can stand as a
    // condition by itself.
    juce::String getFixedCondition() const override { return " (SELECT 0 < COUNT (*) FROM SampleTag st2 WHERE st2.sampleId=s.id)"; }
};

/** The folder filter with the plain statement: every sample below a folder joined, then grouped. */
class PlainFolder : public LibraryFilterFolder
{
protected:
    void buildFolderQuery (SQLiteSelectQuery& query, VelorinLibraryItem* parent, const juce::String& condition) const override
    {
        query.setSelect ("sf.name,sf.id");
        query.setFrom ("SoundbankFolder", "sf");
        // SampleAncestor links a sample to the folders above it, so the two joins give a row for
        // each pair of folder and sample below it. Grouping by name reduces them to one row per
        // name, which also merges the top folders of banks with equal titles.
        query.addInnerJoin ("SampleAncestor", "sa", "sa.folderId=sf.id");
        query.addInnerJoin ("Sample", "s", "sa.sampleId=s.id");
        query.setGroupBy ("sf.name");
        // Top folders have NULL as parent. They need IS NULL, because in SQL a comparison with =
        // is never true for NULL.
        query.setWhere (parent != nullptr ? "sf.parentId=" + juce::String (parent->getId()) : juce::String ("sf.parentId IS NULL"));

        // Appended only when there is a condition, as a bare AND at the end would not be valid
        // SQL.
        if (condition.isNotEmpty())
            query.appendWhere (" AND " + condition);
    }
};

/** Every row of the statement, all columns as text, in the order they come. */
juce::StringArray rowsOf (const juce::String& sql)
{
    juce::StringArray rows;
    SQLiteTransaction transaction;
    SQLiteStatement statement (transaction, sql);
    // One row object that next() moves along the result, so its columns must be copied out before
    // the following step.
    auto& row = statement.executeQuery();

    while (row.next())
    {
        juce::StringArray columns;

        for (int c = 0; c < statement.getColumnCount(); ++c)
            columns.add (row.getString (c));

        // Joining the columns lets a single string comparison cover a whole row. With one column
        // the bare value comes out, which the last test uses to build a list of ids.
        rows.add (columns.joinIntoString ("|"));
    }

    return rows;
}

/** The whole tree below the items as the browser would list it, and beside each level of value
    groups every row of that level's statement (counts included). */
void dumpTree (VelorinLibraryItem::List& items, juce::StringArray& out, int depth = 0)
{
    for (auto* item : items)
    {
        const auto indent = juce::String::repeatedString (" ", depth);
        // Besides the name, a line holds type, sample flag, path component, id and path, so that a
        // difference in any of them fails the comparison. The indent records the depth.
        out.add (indent + item->getName() + "|" + juce::String (item->getItemType()) + "|" + (item->containsSamples() ? "1" : "0") + "|"
                 + item->getPathComponent() + "|" + juce::String (item->getId()) + "|" + item->getPath());

        // Samples are the leaves of the tree and have no statement of their own to compare.
        if (item->isSample())
            continue;

        if (auto* group = dynamic_cast<FilteringLibraryItem*> (item))
            if (auto* next = group->getFilter()->getNext(); next != nullptr && next->isListFilter()
                                                            && dynamic_cast<LibraryFilterFolder*> (next) == nullptr)
            {
                // A copy, so that adding the table, joins and grouping leaves the group's own
                // query as it was for getChildren below. Folder levels are skipped here because
                // their SQL comes from buildFolderQuery.
                auto query = group->getQuery();
                query.setFrom ("Sample", "s");
                next->buildValueListQuery (query);
                out.addArray (rowsOf (query.toString()));
            }

        dumpTree (item->getChildren(), out, depth + 1);
    }
}
} // namespace

TEST (LibraryFilter, SearchTagAndFolderLevelsGiveTheRowsOfThePlainStatementsInTheirOrderAloneAndWithEveryOtherFilter)
{
    FixtureLibrary fixture;

    // More of what a search meets: three banks with folders, instruments that share an
    // abbreviation ("mid" and "fxl" are each two instruments), unknown abbreviations, tags that
    // match or not, ratings and a user bank.
    velorin::test::ArchiveContents gamma { { "Kick Room/01mid100_Soft_C_1.wav", "" }, { "Kick Room/02fxl120_Rise_1.wav", "" },
                                           { "Kick Room/Deep/03xyz090_Odd_e_1.wav", "" }, { "Snares/04sna095_Crack_s.wav", "" },
                                           { "Snares/05mid080_KICKER_a_1.wav", "" }, { "Mixes/06mix110_All 50%_1.wav", "" },
                                           { "Mixes/07mix110_It's_1.wav", "" }, { "Pads/08pad070_Kickstart_C_1.wav", "" } };
    fixture.importBank ("Gamma", plistText ("Gamma", "430300002", "Techno"), gamma);
    fixture.importBank ("Delta", plistText ("Delta", "440400003"),
                        { { "Fx/01fxl100_Boom_1.wav", "" }, { "Fx/Kicks/02drm130_Kick_D_1.wav", "" }, { "Bass/03bss090_Low_e_1.wav", "" } });
    // The tag "Kick drum" goes to samples whose names do not contain kick, so only the tag can
    // find them. The ratings run from 0 to 5 by id, so a limit of 3 splits the library. The user
    // bank has a matching name but adds no samples.
    fixture.library.scratch.exec ("INSERT INTO SampleTag (sampleId, tag) SELECT id, 'Kick drum' FROM Sample WHERE name LIKE '%Low%' OR name LIKE '%Air%';"
                                  "INSERT INTO SampleTag (sampleId, tag) SELECT id, 'soft' FROM Sample WHERE name LIKE '%Soft%';"
                                  "INSERT INTO SampleTag (sampleId, tag) SELECT id, 'it''s' FROM Sample WHERE name LIKE '%Rise%';"
                                  "UPDATE Sample SET rating=id % 6;"
                                  "INSERT INTO Userbank (name, url, parentId, lastModified, stateXml) VALUES ('My Kicks', 'velorin-user:/My Kicks', NULL, 0, '');");

    ListFilters filters;
    // Bound by position to the members of ListFilters. The chains below hold pointers to these
    // filters, which therefore have to live until the end of the test.
    auto& [bpm, key, soundbank, genre, family, instrument, parentFolder, tags] = filters;
    LibraryFilterFavorites favorites (3);
    LibraryFilterSampleType loops;
    LibraryFilterConstrKit kits;
    LibraryFilterSampleType mixes (true, false);
    LibraryFilterConstrKit packs (true);
    LibraryFilterFolder folders;
    LibraryFilterSearch search;
    // The versions with simpler SQL that take the place of search, folders and tags when the
    // expected rows are made.
    PlainSearch plain;
    PlainFolder plainFolders;
    PlainTags plainTags;

    // Chains as the front end builds them: non-list filters first, a list filter last.
    const std::vector<std::vector<LibraryFilter*>> chains {
        { &search, &parentFolder }, { &search, &key, &bpm, &parentFolder }, { &search, &family, &instrument },
        { &search, &soundbank, &genre }, { &search, &tags, &parentFolder }, { &favorites, &search, &key },
        { &loops, &kits, &search, &parentFolder }, { &search, &bpm, &instrument },
        // Only non-list filters: the folder-content tree.
        { &favorites, &folders }, { &loops, &folders }, { &mixes, &folders }, { &kits, &folders }, { &packs, &folders },
        { &tags, &folders }, { &favorites, &tags, &loops, &folders }, { &tags, &parentFolder }, { &favorites, &tags, &key, &bpm },
    };

    int compared = 0;

    // Covers upper and lower case, a single letter, a quote that needs doubling and a text found
    // in none of the names. The percent sign and the underscore act as LIKE wildcards, so "_e_"
    // matches an e with any character on each side.
    for (const auto* text : { "kick", "KICK", "a", "mid", "Brass", "Drum", "Techno", "Rise", "it's", "50%", "_e_", "soft", "nothing like it" })
    {
        // Both searches need the same text before the chains run, or the rows would differ for
        // that reason alone.
        search.setSearchText (text);
        plain.setText (text);

        for (const auto& chain : chains)
        {
            auto withPlain = chain;
            // std::replace takes the old and the new value as one type, hence the casts to the
            // base pointer. Where a chain lacks the filter, nothing is replaced.
            std::replace (withPlain.begin(), withPlain.end(), static_cast<LibraryFilter*> (&search), static_cast<LibraryFilter*> (&plain));
            std::replace (withPlain.begin(), withPlain.end(), static_cast<LibraryFilter*> (&folders), static_cast<LibraryFilter*> (&plainFolders));
            std::replace (withPlain.begin(), withPlain.end(), static_cast<LibraryFilter*> (&tags), static_cast<LibraryFilter*> (&plainTags));

            // Also as the front end starts when a bank's archive is missing: the others only.
            const auto dump = [&] (const std::vector<LibraryFilter*>& links, bool someBanksOnly) {
                // Relinked for every dump because both chains share the filters that are not
                // replaced. Otherwise key, for example, could still point to the plain search when
                // the other chain is run.
                for (size_t i = 0; i < links.size(); ++i)
                    links[i]->setLinks (i > 0 ? links[i - 1] : nullptr, i + 1 < links.size() ? links[i + 1] : nullptr);

                VelorinLibraryItem::List items;
                SQLiteSelectQuery query;

                if (someBanksOnly)
                {
                    // Has the alias and condition of the soundbank filter's own join, which chains
                    // with that filter ask for again on this query.
                    query.addInnerJoin ("Soundbank", "sb", "s.soundbankId=sb.id");
                    // The ids are read first and joined with commas, which gives a condition of
                    // the form s.soundbankId IN (1,3,4).
                    query.setWhere ("s.soundbankId IN (" + rowsOf ("SELECT id FROM Soundbank WHERE title != 'Beta'").joinIntoString (",") + ")");
                }

                // Besides filling the items, this builds the top level's statement in query, from
                // where it is read back below.
                links.front()->applyTo (items, nullptr, query);
                juce::StringArray out;

                out.addArray (rowsOf (query.toString())); // the top level's statement

                // The tree is walked here, while the links still belong to this chain. The next
                // dump relinks the same filters, and levels opened after that would follow the
                // wrong chain.
                dumpTree (items, out);
                return out;
            };

            for (const bool someBanksOnly : { false, true })
            {
                const auto expected = dump (withPlain, someBanksOnly);
                const auto actual = dump (chain, someBanksOnly);
                // A mismatch is recorded without ending the loops, so one run reports every search
                // text and chain that differs.
                EXPECT_EQ (actual, expected) << "search \"" << text << "\", chain of " << chain.size() << (someBanksOnly ? ", some banks" : "");
                compared += expected.size();
            }
        }
    }

    EXPECT_GT (compared, 1000); // the library gave the comparison something to compare
}
