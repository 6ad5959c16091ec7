/*
 * Saves the engine's state to XML files and loads it back from files and from the library
 * database, checking state, undo history and user warnings after each step. Most tests follow one
 * path: buildState() sets a known state, a bank is saved, the engine is changed, and the load,
 * undo and redo are compared with state strings taken along the way. Those strings are comparable
 * only once the loops have finished loading their samples, so state() waits for that first. Files
 * go to a folder of the fixture's own, while database banks are reached by url through two small
 * SQL helpers.
 */
#include "audio/engine/VelorinLoopMixer.h"
#include "gui/main/UserbankActions.h"
#include "library/database/SQLiteStatement.h"
#include "library/database/SQLiteTransaction.h"
#include "settings/VelorinSettings.h"
#include "tests/gui/GuiTestFixture.h"


using velorin::test::GuiTest;
using velorin::test::TestBank;

namespace
{
class UserbankActions : public GuiTest
{
protected:
    // The folder must exist before a test writes to it, and the destructor removes it with all
    // that the test left inside.
    UserbankActions() { folder.createDirectory(); }
    ~UserbankActions() override { folder.deleteRecursively(); }

    /** Samples and settings on several loops and the master. */
    void buildState()
    {
        // Pairs of loop slot and test sample: loop 7 gets sample 3, which the redo check later
        // looks for by its url.
        for (const auto& [slot, sample] : { std::pair { 0, 0 }, std::pair { 7, 3 }, std::pair { 20, 6 } })
            parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (TestBank::url (sample));

        parameter ("loop7.gain.xyMode").getValue()->setFloat (0.25);
        parameter ("loop20.balance.xyMode").getValue()->setFloat (0.5);
        setTempo (100.0);
        engine().getLoopMixer()->setLoopSoloed (7, true);
        settle();
    }

    /** Another state: other samples, settings, tempo and solo. */
    void changeState()
    {
        // Loop 7 is given another sample and loop 30 gets one that buildState() never set, so a
        // load has to both replace and clear values to get back to the saved state.
        parameter ("loop7.fileName").getValue()->setString (TestBank::url (1));
        parameter ("loop30.fileName").getValue()->setString (TestBank::url (2));
        parameter ("loop20.balance.xyMode").getValue()->setFloat (-0.5);
        setTempo (130.0);
        engine().getLoopMixer()->setLoopSoloed (30, true);
        settle();
    }

    /** Waits until every loop holds its sample. */
    void settle()
    {
        // A failed wait ends only settle(); the calling test carries on with the failure recorded.
        for (int i = 0; i < VelorinEngine::numLoops; ++i)
            ASSERT_TRUE (awaitLoopReady (i)) << i;
    }

    /** The engine state without what follows from preparation rather than from the user. */
    juce::String state()
    {
        settle();
        return engineState();
    }

    // Initialised after the base class, whose renderCache supplies the parent directory. The
    // random number keeps test runs that overlap from sharing, and deleting, one folder.
    juce::File folder = renderCache.getFile().getSiblingFile ("userbanks-" + juce::String (juce::Random::getSystemRandom().nextInt()));
};

// Gives an empty string when no bank has that name, so callers check the result before using it.
// Bound parameters count from 1 but result columns from 0.
juce::String userbankUrl (const juce::String& name)
{
    SQLiteTransaction transaction;
    SQLiteStatement select (transaction, "SELECT url FROM Userbank WHERE name=?;");
    select.bindText (1, name);
    auto& row = select.executeQuery();
    return row.next() ? row.getString (0) : juce::String();
}

// Overwrites the stored XML directly, which lets a test plant text that saving a bank would not
// produce.
void setUserbankState (const juce::String& url, const juce::String& stateXml)
{
    SQLiteTransaction transaction;
    SQLiteStatement update (transaction, "UPDATE Userbank SET stateXml=? WHERE url=?;");
    update.bindText (1, stateXml);
    update.bindText (2, url);
    EXPECT_EQ (update.execute(), 0);
}
} // namespace

TEST_F (UserbankActions, SaveAppendsTheExtensionStoresTheFolderAndStaysOutOfTheHistory)
{
    buildState();
    // An existing extension is accepted in any case, so "X.XML" stays as it is. Another dot in the
    // name does not count as one: "take.v2" becomes "take.v2.xml".
    const std::pair<const char*, const char*> names[] = { { "Session", "Session.xml" }, { "X.XML", "X.XML" }, { "take.v2", "take.v2.xml" } };

    for (const auto& [chosen, written] : names)
    {
        EXPECT_TRUE (saveUserbankToFile (*player, folder.getChildFile (chosen)));
        EXPECT_TRUE (folder.getChildFile (written).existsAsFile()) << written;
    }

    EXPECT_EQ (getUserbankFolder(), folder);
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 3) << "no temporary file is left";

    const auto saved = juce::parseXML (folder.getChildFile ("Session.xml"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getFirstChildElement()->getStringAttribute ("prefix"), "engine");
    EXPECT_TRUE (folder.getChildFile ("Session.xml").loadFileAsString().contains ("\r\n"));
}

TEST_F (UserbankActions, ASaveThatCannotWriteSaysSo)
{
    // A folder that cannot be made: its parent is a plain file (read-only for every user, root too).
    const auto blocker = folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto target = blocker.getChildFile ("Bank.xml");
    SaveUserbankAction save (engine(), target);
    // Performed directly rather than through the undo manager, so that the result of the action
    // itself can be checked.
    EXPECT_FALSE (save.perform());
    EXPECT_FALSE (undoManager().canUndo());

    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].title, "Failed to save Userbank");
    EXPECT_TRUE (user.warnings[0].message.contains (target.getFullPathName()));
}

TEST_F (UserbankActions, LoadUndoAndRedoFromAFileMatchTheStatesAndTheHistory)
{
    buildState();
    const auto saved = state();
    const auto file = folder.getChildFile ("Bank.xml");
    ASSERT_TRUE (saveUserbankToFile (*player, file));

    changeState();
    const auto changed = state();
    // Guards the comparisons below: if both states were equal, a load or undo that did nothing
    // would pass.
    ASSERT_NE (saved, changed);

    loadUserbankFromFile (*player, file);
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Userbank 'Bank'");
    EXPECT_EQ (state(), saved);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (7)) << "the mixer follows the loaded solo";

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (state(), changed);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (30));
    // The whole load, with samples, tempo and solo, is one step, so a single undo empties the
    // history.
    EXPECT_FALSE (undoManager().canUndo());

    // The file changes while the load is undone; the redo reads it anew.
    auto xml = juce::parseXML (file);
    // The saved tempo was 100 and the current one is 130, so 90 after the redo can only come from
    // the edited file, not from a state kept since the first load.
    for (auto* p : xml->getFirstChildElement()->getChildWithTagNameIterator ("p"))
        if (p->getStringAttribute ("name").endsWith ("masterBpm") || p->getStringAttribute ("name").endsWith ("outputBpm"))
            p->setAttribute ("value", "90.0000000000");
    ASSERT_TRUE (xml->writeTo (file));

    ASSERT_TRUE (undoManager().redo());
    EXPECT_DOUBLE_EQ (engine().getMasterBpmParameter()->getValue()->getFloat(), 90.0);
    EXPECT_EQ (parameter ("loop7.fileName").getValue()->getString(), TestBank::url (3));
    // The undo must still lead to the state before the load, although the redo applied different
    // contents.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (state(), changed);
    EXPECT_TRUE (user.warnings.empty());
}

TEST_F (UserbankActions, AFileThatIsNotAStateWarnsAndChangesNothingButIsOneStep)
{
    buildState();
    const auto before = state();
    const auto file = folder.getChildFile ("notes.xml");
    file.replaceWithText ("these are my notes, not a bank");

    loadUserbankFromFile (*player, file);
    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].title, "Failed to restore state");
    EXPECT_EQ (user.warnings[0].message, "The file was not in the expected format");
    EXPECT_EQ (state(), before);
    // The failed load still enters the history, and undoing it must leave the state as it was.
    EXPECT_TRUE (undoManager().canUndo());
    EXPECT_TRUE (undoManager().undo());
    EXPECT_EQ (state(), before);
}

TEST_F (UserbankActions, AStateWithNamesThisVersionLacksIsAppliedWithoutAWarning)
{
    buildState();
    const auto file = folder.getChildFile ("Newer.xml");
    ASSERT_TRUE (saveUserbankToFile (*player, file));
    auto xml = juce::parseXML (file);
    auto* unknown = xml->getFirstChildElement()->createNewChildElement ("p");
    unknown->setAttribute ("name", "featureOfANewerVersion");
    unknown->setAttribute ("value", "1");
    ASSERT_TRUE (xml->writeTo (file));

    setTempo (140.0);
    // One object serves both calls, because undo() relies on what perform() kept. The tempo goes
    // from 140 to the saved 100 and back to 140.
    LoadUserbankAction load (engine(), file);
    EXPECT_TRUE (load.perform());
    EXPECT_TRUE (user.warnings.empty());
    EXPECT_DOUBLE_EQ (engine().getMasterBpmParameter()->getValue()->getFloat(), 100.0);
    EXPECT_TRUE (load.undo());
    EXPECT_DOUBLE_EQ (engine().getMasterBpmParameter()->getValue()->getFloat(), 140.0);
}

TEST_F (UserbankActions, ADatabaseBankLoadsMarksEveryLoopAndBrokenOrUnknownOnesBehave)
{
    buildState();
    const auto saved = state();
    ASSERT_EQ (library().getUserbankRoot()->createUserbank ("Bank A", engine().getControllable()), "");
    const auto url = userbankUrl ("Bank A");
    ASSERT_TRUE (url.isNotEmpty());

    changeState();
    const auto changed = state();

    loadUserbankFromDatabase (*player, url);
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Userbank 'Bank A'");
    // Checked before state() is called, since that waits for the loops to become ready.
    for (int i = 0; i < VelorinEngine::numLoops; ++i)
        EXPECT_TRUE (flag ("loop" + juce::String (i) + ".adjusting")) << i;
    EXPECT_EQ (state(), saved);
    EXPECT_TRUE (user.warnings.empty());
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (state(), changed);

    // The second text is XML cut off inside an attribute, so it cannot be parsed.
    for (const auto* broken : { "", "<state><c prefix=\"engine\"><p name=" })
    {
        setUserbankState (url, broken);
        // Emptied on every pass, so the count of one below belongs to this load alone.
        user.warnings.clear();
        loadUserbankFromDatabase (*player, url);
        ASSERT_EQ (user.warnings.size(), 1u);
        EXPECT_EQ (user.warnings[0].title, "Failed to load Userbank");
        EXPECT_EQ (user.warnings[0].message, "There was an error trying to load the userbank.");
        EXPECT_TRUE (flag ("loop71.adjusting")) << "the loops are marked even so";
        EXPECT_EQ (state(), changed);
    }

    user.warnings.clear();
    // Without this, a step left by an earlier load could satisfy the canUndo() check below. Unlike
    // a bank with broken contents, an unknown url gives no warning.
    undoManager().clearUndoHistory();
    loadUserbankFromDatabase (*player, "userbank:/No Such Bank");
    EXPECT_TRUE (user.warnings.empty());
    EXPECT_EQ (state(), changed);
    EXPECT_TRUE (undoManager().canUndo()) << "still one step, whose undo changes nothing";
    EXPECT_TRUE (undoManager().undo());
    EXPECT_EQ (state(), changed);
}
