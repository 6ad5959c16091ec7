/*
 * Tests what is built on top of imported banks: sample pools, the filtered tree, lookups by
 * address, tags and ratings, and export. Each test starts with two small banks, three drum samples
 * and two keyboard samples, and the expected counts and names follow from their file names. Filter
 * options drive the tree: a selection changes the filter chain, and the tree is rebuilt either
 * directly through rebuildLibrary or later on the message thread. Tests that rely on the second
 * way wait by pumping messages.
 */
#include "library/frontend/LibraryTasks.h"
#include "library/frontend/VelorinLibraryDatabase.h"

#include "tests/library/frontend/FrontendFixture.h"

using velorin::test::FrontendTest;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::readAll;

namespace
{
// Counts change messages in portions: settle pumps for 30 ms, then returns the count and sets it
// back to zero, so each call covers just the step before it.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& source) : broadcaster (source) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Delivers what is pending and returns how many messages arrived since the last call. */
    int settle()
    {
        pumpMessagesFor (30);
        const auto received = count;
        count = 0;
        return received;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

juce::StringArray namesOf (const VelorinLibraryItem::List& items)
{
    juce::StringArray names;
    for (auto* item : items)
        names.add (item->getName());
    return names;
}

// Describes the filter chain in order. A filter that forms a tree level shows its title, and one
// that merely narrows the query shows its condition after "fixed: ".
juce::StringArray chainTitles (VelorinLibraryDatabase& library)
{
    int nonList = 0;
    juce::StringArray titles;

    for (auto* filter : library.buildFilterChain (nonList))
        titles.add (filter->isListFilter() ? filter->getTitle() : juce::String ("fixed: ") + filter->getFixedCondition());

    return titles;
}
} // namespace

class LibraryTree : public FrontendTest
{
protected:
    void SetUp() override
    {
        // Created here and not as a plain member, so that a test body finds both banks imported
        // and the tree current.
        library = std::make_unique<VelorinLibraryDatabase>();
        drumsId = idOf (library->addSoundbankWithProgress (archive ("Drums", "Drums", { { "Loops/Kicks/01drm100_Kick_1.wav", "kick 1" },
                                                                                        { "Loops/Kicks/02drm120_Kick_1.wav", "kick 2" },
                                                                                        { "Loops/03shk100_Shake_1.wav", "shake" } }).getFullPathName()));
        keysId = idOf (library->addSoundbankWithProgress (archive ("Keys", "Keys", { { "Pads/01pna100_Soft_C_1.wav", "soft" },
                                                                                    { "Pads/02pna090_Warm_a_1.wav", "warm" } }).getFullPathName()));
    }

    // Releases the library before the fixture's destructor deletes the database file.
    void TearDown() override { library.reset(); }

    juce::int64 sampleId (const juce::String& name) const
    {
        // Searches by file name alone, across banks, so a name must be unique among the imported
        // samples.
        return value ("SELECT id FROM Sample WHERE name='" + name + "'").getLargeIntValue();
    }

    std::unique_ptr<VelorinLibraryDatabase> library;
    juce::int64 drumsId = 0, keysId = 0;
};

TEST_F (LibraryTree, ANewDatabaseHasTheWorkingPoolAndImportsJoinIt)
{
    EXPECT_EQ (rows ("SELECT name FROM InspirePool"), (juce::StringArray { "WorkingPool" }));
    EXPECT_EQ (rows ("SELECT soundBankTitle FROM InspirePoolSoundbank"), (juce::StringArray { "Drums", "Keys" }));
    // Three samples from Drums and two from Keys.
    EXPECT_EQ (library->getWorkingPoolSampleCount(), 5);
    EXPECT_EQ (library->getWorkingPoolSampleCount(), library->getPoolSampleCount ("WorkingPool"));

    // While a saved pool is loaded, new banks stay out of the working pool.
    ASSERT_TRUE (library->createPool ("Only Drums", false));
    ASSERT_TRUE (library->removeSoundbankFromWorkingPool (library->getSoundbankById (keysId)));
    ASSERT_TRUE (library->createPool ("Saved", true));
    EXPECT_EQ (library->getActivePoolName(), "Saved");
    idOf (library->addSoundbankWithProgress (archive ("Bass", "Bass", { { "B/01bse100_Low_e_1.wav", "b" } }).getFullPathName()));
    // Drums alone is left: Keys was removed above, and Bass arrived while "Saved" was active.
    EXPECT_EQ (rows ("SELECT soundBankTitle FROM InspirePoolSoundbank WHERE inspirePoolId=1"), (juce::StringArray { "Drums" }));
}

TEST_F (LibraryTree, PoolChangesAnnounceTrueResultsOnce)
{
    ChangeCounter counter (*library);
    // Clears the messages left over from the imports in SetUp.
    counter.settle();
    auto* drums = library->getSoundbankById (drumsId);

    // The cases run in order and build on each other. Creating "set" fails because "Set" exists,
    // so names collide regardless of case, while loading "workingPool" fails because lookup does
    // respect case. "Kept" can be deleted only after the rename, and a second delete finds
    // nothing.
    struct { std::function<bool()> call; bool result; int messages; } cases[] = {
        { [&] { return library->addSoundbankToWorkingPool (drums); }, false, 0 }, // already there
        { [&] { return library->isSoundbankInWorkingPool (drums); }, true, 0 },
        { [&] { return library->removeSoundbankFromWorkingPool (drums); }, true, 1 },
        { [&] { return library->createPool ("Set", false); }, true, 0 },
        { [&] { return library->createPool ("set", true); }, false, 0 },
        { [&] { return library->createPool ("Loaded", true); }, true, 1 },
        { [&] { return library->loadPool ("workingPool"); }, false, 0 },
        { [&] { return library->renamePool ("Set", "Kept"); }, true, 1 },
        { [&] { return library->deletePool ("Kept"); }, true, 1 },
        { [&] { return library->deletePool ("Kept"); }, false, 0 },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (cases[i].call(), cases[i].result) << i;
        EXPECT_EQ (counter.settle(), cases[i].messages) << i;
    }

    EXPECT_TRUE (library->arePoolsAvailable());
    // "Set" was renamed and deleted, so "Loaded" is the one saved pool left.
    EXPECT_EQ (library->getSavedPools().size(), 1);
}

TEST_F (LibraryTree, TopLevelsChainsAndLevelNames)
{
    juce::StringArray top;
    for (auto* item : library->getRootItem()->getChildren())
        top.add (item->getPath());
    EXPECT_EQ (top, (juce::StringArray { "userfolder:USERBANKS", "", "velorin:Drums", "velorin:Keys" }));
    EXPECT_EQ (library->getLevelNames(), (juce::StringArray { "Library Content" }));

    auto& options = library->getFilterOptions();

    // Fixed conditions come before the list levels, whatever the order of selection: in the last
    // case Key is chosen first but follows both conditions. Instrument adds two levels, families
    // and instruments. In the fixed filters here the stored value is the index plus one, so
    // Favorites 2 gives a rating of at least 3.
    struct { std::vector<std::pair<const char*, int>> selections; juce::StringArray chain; } cases[] = {
        { { { "Favorites", 2 } }, { "fixed: s.rating>=3", "Library Content" } },
        { { { "Search", 0 } }, { "Parent Folders" } }, // a blank search gives no filter
        { { { "Instrument", 0 }, { "BPM", 0 } }, { "Instrument Families", "Instruments", "BPM" } },
        { { { "Key", 0 }, { "Sample Type", 0 }, { "Folder Type", 1 } }, { "fixed: s.folderType=2", "fixed: s.sampleType=1", "Key", "Parent Folders" } },
    };

    for (const auto& c : cases)
    {
        // Selections add up, so each case has to start from cleared options.
        options.resetAll();
        for (const auto& [name, index] : c.selections)
            options.selectFilterValue (name, index);
        EXPECT_EQ (chainTitles (*library), c.chain);
    }

    // Rebuilt on the message thread when the options announce the change.
    options.resetAll();
    options.selectFilterValue ("Key", 0);
    options.selectFilterValue ("BPM", 0);
    // The options announce the change asynchronously; reading the level names straight away could
    // still show the old tree.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return library->getLevelNames().contains ("BPM"); }));
    EXPECT_EQ (library->getLevelNames(), (juce::StringArray { "Key", "BPM", "Parent Folders" }));
    // The drum files carry no key and are gathered under " (N/A)", while the two keyboard files
    // supply C and a.
    EXPECT_EQ (namesOf (library->getRootItem()->getChildren()), (juce::StringArray { " (N/A)", "C", "a" }));

    // Addresses resolve in the unfiltered tree of the last plain rebuild.
    EXPECT_NE (library->findItemForUrl ("velorin:Drums/Loops/Kicks"), nullptr);

    // No sample has been tagged, so a tag filter matches nothing and the level names turn into a
    // notice.
    options.selectFilterValue ("Tags", 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return library->getLevelNames().isEmpty() || library->getRootItem()->getChildren().isEmpty(); }));
    EXPECT_EQ (library->getLevelNames(), (juce::StringArray { "<No results found in library>" }));
}

TEST_F (LibraryTree, FindsItemsToReveal)
{
    const juce::String kick = "velorin:Drums/Loops/Kicks/01drm100_Kick_1.wav";
    // The search stops at the folder, since samples are not items of this tree.
    EXPECT_EQ (library->findDeepestItemForPath (kick)->getPath(), "velorin:Drums/Loops/Kicks");
    // An address in an unknown bank still yields an item and not null, so a caller has something
    // to show.
    EXPECT_EQ (library->findDeepestItemForPath ("velorin:Nowhere/x.wav")->getItemType(), 16);
    EXPECT_EQ (library->findItemToReveal (kick, 0)->getPath(), "velorin:Drums/Loops/Kicks");
    EXPECT_EQ (library->findItemByPathPrefix (library->getRootItem()->getChildren(), kick)->getPath(), "");

    auto& options = library->getFilterOptions();
    options.selectFilterValue ("Key", 0);
    library->rebuildLibrary();

    // With a key level on top, the folder is found through the sample's id: "Kicks" below "
    // (N/A)", as the kick has no key.
    auto revealed = library->findItemToReveal (kick, sampleId ("01drm100_Kick_1.wav"));
    ASSERT_NE (revealed, nullptr);
    EXPECT_EQ (revealed->getName(), "Kicks");
    EXPECT_EQ (revealed->getParent()->getName(), " (N/A)");
}

TEST_F (LibraryTree, FiltersRestrictedToAvailableBanks)
{
    // No archive exists at the new path, so the bank counts as unavailable. The base query then
    // names just the Drums id, and the keys C and a, which come from Keys, vanish from the tree.
    library->getSoundbankById (keysId)->setFullPathName ("/moved/away.velorin");
    library->getFilterOptions().selectFilterValue ("Key", 0);
    library->rebuildLibrary();

    EXPECT_TRUE (library->getBaseQuery().toString().contains (
        "INNER JOIN Soundbank sb ON s.soundbankId=sb.id WHERE s.soundbankId IN (" + juce::String (drumsId) + ") "));
    EXPECT_EQ (namesOf (library->getRootItem()->getChildren()), (juce::StringArray { " (N/A)" }));
}

TEST_F (LibraryTree, TagsRatingsAndLookups)
{
    const auto kick = sampleId ("01drm100_Kick_1.wav");
    const auto soft = sampleId ("01pna100_Soft_C_1.wav");

    // Commas and semicolons both separate tags, and quotes hold "dark pad" together as one.
    library->setTags ({ kick }, "drum, \"dark pad\";loop");
    // Rows come in the order of the (sampleId, tag) index.
    EXPECT_EQ (library->getTags (kick), "\"dark pad\", drum, loop");
    // Setting tags adds to those a sample already has, whereas an empty text clears them for the
    // given samples and leaves others alone.
    library->setTags ({ kick, soft }, "new");
    EXPECT_EQ (library->getTags (kick), "\"dark pad\", drum, loop, new");
    library->setTags ({ kick }, "");
    EXPECT_EQ (library->getTags (kick), "");
    EXPECT_EQ (library->getTags (soft), "new");

    library->setRating ({ kick, soft }, 4);
    EXPECT_EQ (library->getRating (kick), 4);
    // An id without a sample reads as unrated, not as an error.
    EXPECT_EQ (library->getRating (999999), 0);

    auto sample = library->createSampleForUrl ("velorin:Keys/Pads/01pna100_Soft_C_1.wav");
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getId(), soft);
    EXPECT_EQ (sample->getKey(), "C");
    EXPECT_EQ (library->createSampleForUrl ("velorin:Keys/none.wav"), nullptr);

    // A replacement comes from the working pool and is never the sample itself.
    juce::StringArray families;
    // Soft can be replaced by Warm, the other sample of its bank. Shake is the only one of its
    // kind in the pool, so its address comes back unchanged. Both lists still get one entry per
    // address, which keeps them aligned with the input.
    const auto replaced = library->findReplacementSamples ({ "velorin:Keys/Pads/01pna100_Soft_C_1.wav", "velorin:Drums/Loops/03shk100_Shake_1.wav" },
                                                           { true }, families);
    EXPECT_EQ (replaced, (juce::StringArray { "velorin:Keys/Pads/02pna090_Warm_a_1.wav", "velorin:Drums/Loops/03shk100_Shake_1.wav" }));
    EXPECT_EQ (families, (juce::StringArray { "Keys", "" }));
}

TEST_F (LibraryTree, UserbankStatesForDroppedSamples)
{
    exec ("INSERT INTO Userbank VALUES (4, 'Set A', 'userbank:USERBANKS/Live/Set A', 0, 0, '<state/>');"
          "INSERT INTO UserbankSample VALUES (NULL, ' C1 - x', 4, 0, 'x.wav'), (NULL, ' D1 - y', 4, 2, 'y.wav');");

    juce::Array<int> loops;
    // One number comes back per address, in order and with repeats kept. The two addresses ending
    // in 2 give 2, and the one ending in 5 matches nothing inserted above and gives 0.
    EXPECT_EQ (library->getUserbankStateForSamples ({ "usersample:USERBANKS/Live/Set A/2", "usersample:USERBANKS/Live/Set A/5",
                                                      "usersample:USERBANKS/Live/Set A/2" }, loops), "<state/>");
    EXPECT_EQ (loops, (juce::Array<int> { 2, 0, 2 }));

    juce::Array<int> none;
    // An unknown userbank gives no state, but the list still gets its entry for the address.
    EXPECT_EQ (library->getUserbankStateForSamples ({ "usersample:USERBANKS/Gone/1" }, none), "");
    EXPECT_EQ (none, (juce::Array<int> { 0 }));
}

TEST_F (LibraryTree, ExportReproducesTheBankTree)
{
    const auto target = scratch.get().getChildFile ("export");
    target.createDirectory();
    target.getChildFile ("Drums/Loops").createDirectory();
    // One target file exists already, so the export has to replace its contents as well as create
    // new files.
    target.getChildFile ("Drums/Loops/03shk100_Shake_1.wav").replaceWithText ("old contents");

    ExportSoundbankTask task (*library->getSoundbankById (drumsId), target, *library);
    // Runs on the fixture's headless runner, and the result can be read as soon as the call
    // returns.
    ProgressTaskRunner::runTask (task);
    EXPECT_EQ (runner.getTitles().strings.getLast(), "Exporting Soundbank\n'Drums'");
    EXPECT_EQ (task.getResult().filesWritten, 3);
    EXPECT_EQ (task.getResult().skipped, juce::StringArray());

    struct { const char* path; const char* contents; } files[] = {
        { "Drums/Loops/Kicks/01drm100_Kick_1.wav", "kick 1" },
        { "Drums/Loops/Kicks/02drm120_Kick_1.wav", "kick 2" },
        { "Drums/Loops/03shk100_Shake_1.wav", "shake" },
    };

    for (const auto& f : files)
        EXPECT_EQ (target.getChildFile (f.path).loadFileAsString(), f.contents) << f.path;

    EXPECT_EQ (target.findChildFiles (juce::File::findFiles, true).size(), 3); // no temporary files left
    // An address without a sample returns no path and must not leave an empty file behind.
    EXPECT_EQ (exportSampleUrlToFile ("velorin:Drums/none.wav", target.getChildFile ("none.wav"), *library), "");
    EXPECT_FALSE (target.getChildFile ("none.wav").exists());
}

TEST_F (LibraryTree, ExportWritesOnlyInsideTheTarget)
{
    // A bank whose title climbs out of the target, and a link inside the target leading out.
    exec ("UPDATE Soundbank SET title='..' WHERE id=" + juce::String (keysId));
    // The title was changed through another connection, so the library has to read its banks
    // again. The bank pointer is fetched after this for the same reason.
    library->reloadSoundbanks();

    const auto target = scratch.get().getChildFile ("export");
    const auto outside = scratch.get().getChildFile ("outside");
    target.createDirectory();
    outside.createDirectory();
    auto* keys = library->getSoundbankById (keysId);
    ASSERT_NE (keys, nullptr);

    {
        ExportSoundbankTask task (*keys, target, *library);
        ProgressTaskRunner::runTask (task);
        EXPECT_EQ (task.getResult().filesWritten, 0);
        // Both samples of the bank are reported as skipped, so the refusal is visible to the
        // caller.
        EXPECT_EQ (task.getResult().skipped.size(), 2);
    }

    // The link takes the place of the folder the Drums export would use and points to the outside
    // folder. This is an assertion because the rest proves nothing without the link.
    ASSERT_TRUE (outside.createSymbolicLink (target.getChildFile ("Drums"), true));

    {
        ExportSoundbankTask task (*library->getSoundbankById (drumsId), target, *library);
        ProgressTaskRunner::runTask (task);
        EXPECT_EQ (task.getResult().filesWritten, 0);
        // The title is harmless this time, so the three samples are skipped because of where the
        // link leads, not because of their names.
        EXPECT_EQ (task.getResult().skipped.size(), 3);
    }

    EXPECT_EQ (outside.findChildFiles (juce::File::findFiles, true).size(), 0);
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0);
}
