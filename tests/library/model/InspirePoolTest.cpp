/*
 * Runs the pool classes on a scratch library database and checks them both through the objects and
 * through direct SQL on the tables. A Pools value opens the library, makes the root item and
 * creates the working pool, so a test starts with one empty pool. Titles go in through the pools,
 * while saved pools are created, loaded, renamed and deleted through the root. The SQL reads show
 * the stored form and leftover rows, which the objects alone would not reveal.
 */
#include "library/model/InspirePool.h"

#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

using velorin::test::LibraryFile;

namespace
{
struct Pools
{
    Pools()
    {
        root = new InspirePoolRootItem();
        working = root->createPool (InspirePool::workingPoolName);
    }

    // Looks the pool up by name on each call. A pool that is not found gives the same empty list
    // as a pool without titles.
    juce::StringArray titlesOf (const juce::String& poolName)
    {
        juce::StringArray titles;

        if (auto pool = root->findPool (poolName))
            for (auto* entry : pool->getChildren())
                titles.add (entry->getName());

        return titles;
    }

    // Declared first so that it is constructed before the pool pointers are set and destroyed
    // after they are released.
    LibraryFile library;
    InspirePoolRootItem::Ptr root;
    InspirePool::Ptr working;
};

juce::StringArray namesOf (const juce::ReferenceCountedArray<InspirePool>& pools)
{
    juce::StringArray names;
    for (auto* pool : pools)
        names.add (pool->getName());
    return names;
}
} // namespace

TEST (InspirePool, TitlesAreKeptExactlyOncePerPool)
{
    Pools pools;
    // createPool returns null for a refused name, so this has to hold before the pointer is
    // dereferenced.
    ASSERT_NE (pools.working, nullptr);
    auto& working = *pools.working;

    EXPECT_TRUE (working.addSoundbank ("Drums"));
    EXPECT_FALSE (working.addSoundbank ("Drums"));
    // Titles are told apart by case, unlike pool names, which the next test finds in any capitals.
    EXPECT_TRUE (working.addSoundbank ("drums"));
    EXPECT_TRUE (working.addSoundbank ("007"));
    EXPECT_FALSE (working.addSoundbank ("007")); // stored as the number 7, still found
    EXPECT_TRUE (working.containsSoundbank ("007"));
    EXPECT_FALSE (working.containsSoundbank ("DRUMS"));
    EXPECT_EQ (pools.library.scratch.rows ("SELECT soundBankTitle FROM InspirePoolSoundbank ORDER BY id"),
               (juce::StringArray { "Drums", "drums", "7" }));

    // Removing a title that the pool does not hold counts as success.
    EXPECT_TRUE (working.removeSoundbank ("absent"));
    EXPECT_TRUE (working.removeSoundbank ("drums"));
    EXPECT_EQ (pools.titlesOf ("WorkingPool"), (juce::StringArray { "Drums", "7" }));

    VelorinLibraryItem::Ptr entry = working.getChildren()[0];
    EXPECT_TRUE (InspirePool::acceptsItem (entry));
    EXPECT_TRUE (working.containsItem (entry));
    VelorinLibraryItem::Ptr empty = new EmptyItem();
    EXPECT_FALSE (InspirePool::acceptsItem (empty));
    EXPECT_FALSE (working.addItem (empty));
}

TEST (InspirePool, CreatingLoadingRenamingAndDeletingPools)
{
    Pools pools;
    auto& root = *pools.root;
    pools.working->addSoundbank ("B");
    pools.working->addSoundbank ("A");

    // The order of the rows matters: "workingpool" collides with the pool made by the fixture, and
    // "SAVED" with the row just before it.
    struct { const char* name; bool created; } creations[] = {
        { "", false }, { "workingpool", false }, { "Saved", true }, { "SAVED", false }, { "Second", true },
    };

    for (const auto& c : creations)
        EXPECT_EQ (root.createPool (c.name) != nullptr, c.created) << c.name;

    EXPECT_EQ (pools.library.scratch.value ("SELECT count(*) FROM InspirePool"), "3");
    EXPECT_EQ (namesOf (root.getSavedPools()), (juce::StringArray { "Saved", "Second" }));

    ASSERT_TRUE (pools.working->copySoundbanksTo (*root.findPool ("Saved")));
    // B before A shows that a copy keeps the order of insertion and does not sort.
    EXPECT_EQ (pools.titlesOf ("Saved"), (juce::StringArray { "B", "A" }));

    // Gives the working pool other contents, so that loading Saved has to drop "other" as well as
    // bring back B and A.
    pools.working->clear();
    pools.working->addSoundbank ("other");
    EXPECT_FALSE (root.loadPool ("WORKINGPOOL"));
    EXPECT_FALSE (root.loadPool ("missing"));
    EXPECT_EQ (root.getActivePoolName(), "");

    EXPECT_TRUE (root.loadPool ("saved"));
    EXPECT_EQ (pools.titlesOf ("WorkingPool"), (juce::StringArray { "B", "A" }));
    EXPECT_EQ (root.getActivePoolName(), "Saved");
    EXPECT_TRUE (root.loadPool ("Second"));
    EXPECT_EQ (pools.library.scratch.rows ("SELECT name FROM InspirePool WHERE active=1"), (juce::StringArray { "Second" }));
    // Second has no titles, so loading it leaves the working pool empty.
    EXPECT_EQ (pools.titlesOf ("WorkingPool"), juce::StringArray());

    // A taken name is refused in any capitals, even when it is the pool's own. Only the last row
    // changes anything.
    struct { const char* from; const char* to; bool renamed; } renames[] = {
        { "missing", "x", false }, { "Saved", "second", false }, { "Saved", "SAVED", false }, { "Saved", "Kept", true },
    };

    for (const auto& r : renames)
        EXPECT_EQ (root.renamePool (r.from, r.to), r.renamed) << r.from << " -> " << r.to;

    EXPECT_TRUE (root.deletePool ("second"));
    // Second was the active pool, so deleting it leaves no active name.
    EXPECT_EQ (root.getActivePoolName(), "");
    EXPECT_FALSE (root.deletePool ("second"));
    EXPECT_EQ (namesOf (root.getSavedPools()), (juce::StringArray { "Kept" }));
    EXPECT_EQ (pools.library.scratch.value ("SELECT count(*) FROM InspirePoolSoundbank WHERE inspirePoolId NOT IN (SELECT id FROM InspirePool)"), "0");
}

TEST (InspirePool, CountsInstalledSamplesOfItsTitles)
{
    Pools pools;
    auto& db = pools.library.scratch;
    // Bank 1 gets two samples and bank 2 three, so the counts below run 0, 2 and 2 + 3 = 5.
    db.exec ("INSERT INTO Soundbank VALUES (1,'/a','0','Drums','',0), (2,'/b','0','007','',0);"
             "INSERT INTO Sample (soundbankId) VALUES (1),(1),(2),(2),(2);");

    EXPECT_EQ (pools.working->countSamples(), 0);
    pools.working->addSoundbank ("Drums");
    EXPECT_EQ (pools.working->countSamples(), 2);
    pools.working->addSoundbank ("007");
    EXPECT_EQ (pools.working->countSamples(), 5);
    // A third title that matches no installed bank, since case counts: the total stays 5.
    pools.working->addSoundbank ("DRUMS");
    EXPECT_EQ (pools.root->getPoolSampleCount ("workingpool"), 5);
    EXPECT_EQ (pools.root->getPoolSampleCount ("missing"), 0);
}

TEST (InspirePool, FailedStatementsReportFalseAndLeaveThePoolsAsTheyWere)
{
    Pools pools;
    auto& root = *pools.root;
    auto saved = root.createPool ("Saved");
    saved->addSoundbank ("A");
    auto& db = pools.library.scratch;

    // Each trigger makes one kind of statement fail inside the database. They are added after
    // Saved and its title exist, so the setup itself is not affected.
    db.exec ("CREATE TRIGGER noRename BEFORE UPDATE OF name ON InspirePool BEGIN SELECT RAISE (ABORT, 'no'); END;"
             "CREATE TRIGGER noDelete BEFORE DELETE ON InspirePool BEGIN SELECT RAISE (ABORT, 'no'); END;"
             "CREATE TRIGGER noActive BEFORE UPDATE OF active ON InspirePool BEGIN SELECT RAISE (ABORT, 'no'); END;");

    EXPECT_FALSE (root.renamePool ("Saved", "Other"));
    EXPECT_FALSE (root.deletePool ("Saved"));
    EXPECT_FALSE (root.loadPool ("Saved"));

    EXPECT_EQ (pools.titlesOf ("Saved"), (juce::StringArray { "A" }));
    // Loading failed at the active flag, and the titles must not have been copied either, although
    // Saved holds A.
    EXPECT_EQ (pools.titlesOf ("WorkingPool"), juce::StringArray());
    EXPECT_EQ (db.rows ("SELECT name,active FROM InspirePool ORDER BY id"), (juce::StringArray { "WorkingPool|0", "Saved|0" }));
}

TEST (InspirePool, ItemsAndDowncasts)
{
    Pools pools;
    EXPECT_EQ (pools.working->getPath(), "inspirePool:WorkingPool");
    EXPECT_EQ (pools.working->getItemType(), 12);
    EXPECT_EQ (asInspirePoolRootItem (pools.root.get()), pools.root.get());
    EXPECT_EQ (asInspirePoolRootItem (pools.working.get()), nullptr);
    EXPECT_EQ (asInspirePool (pools.working.get()), pools.working.get());
    EXPECT_EQ (asInspirePool (new EmptyItem()), nullptr);

    // Built by hand with the pool as its parent, but not in the pool until addItem is called
    // below.
    VelorinLibraryItem::Ptr entry = new InspirePoolSoundbank ("Drums", pools.working.get());
    EXPECT_EQ (entry->getItemType(), 13);
    EXPECT_EQ (entry->getPath(), "inpsirePoolSoundbank:WorkingPool/0");
    EXPECT_TRUE (pools.working->addItem (entry));
    EXPECT_TRUE (isInspireItem (entry));
}
