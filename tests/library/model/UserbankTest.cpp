/*
 * Saves, updates, renames and deletes user banks through a folder tree and compares the results
 * with the rows in a scratch library. FakeEngine supplies the loop parameters whose values a bank
 * stores, both as state XML and as one sample row for each loaded loop. The operations return an
 * empty string on success and a message on failure, so tests compare that first and then look at
 * the tables. They do not hand back the new item, which is why the helpers of UserbankLibrary look
 * it up by name.
 */
#include "library/model/Userbank.h"
#include "params/Controllables.h"
#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"

#include "tests/library/model/LibraryFixture.h"

#include <gtest/gtest.h>

using velorin::test::LibraryFile;

namespace
{
/** Stands in for the engine: "loop0.fileName" … "loop71.fileName". */
struct FakeEngine
{
    FakeEngine()
    {
        // Six octaves of twelve keys, loops 0 to 71, the same range that getLoopKeyName is tested
        // over, C1 to B6.
        constexpr int loops = 72;

        for (int i = 0; i < loops; ++i)
        {
            auto* parameter = kvoxControllableLib::sharedStringType->createParameter ("loop" + juce::String (i) + ".fileName");
            controllable->addParameter (parameter, false);
            fileNames.push_back (std::make_unique<kvoxControllableHandle::StringParamDefHandle> (parameter));
        }
    }

    // Writes through the handle, so the value shows up in the controllable that is passed to the
    // bank. An empty address unloads the loop. The index is not checked and must be from 0 to 71.
    void load (int loop, const juce::String& url) { *fileNames[(size_t) loop] = url; }

    // Set before the constructor body, which adds the parameters to it, and declared before the
    // handles, so the handles are destroyed first.
    juce::ReferenceCountedObjectPtr<kvoxControllableLib::BasicControllable> controllable { new kvoxControllableLib::BasicControllable() };
    std::vector<std::unique_ptr<kvoxControllableHandle::StringParamDefHandle>> fileNames;
};

struct UserbankLibrary
{
    // Declared first, so the library file is there before the top folder is made and is destroyed
    // after it.
    LibraryFile library;
    // The root has no parent and no row of its own; the folder table lists just the folders
    // created below it.
    UserbankFolder::Ptr top { new UserbankFolder (UserbankFolder::topFolderName, nullptr, 0) };
    FakeEngine engine;

    // Compares the type as well as the name, because a folder and a user bank may share a name and
    // the cast relies on the type. The match is exact in case, and the result is null if there is
    // none. The pointer carries no ownership.
    UserbankFolder* folder (UserbankFolder& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name && child->getItemType() == VelorinLibraryItem::userbankFolderType)
                return static_cast<UserbankFolder*> (child);

        return nullptr;
    }

    Userbank* userbank (UserbankFolder& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name && child->getItemType() == VelorinLibraryItem::userbankType)
                return static_cast<Userbank*> (child);

        return nullptr;
    }

    // Sorted by id, so the comparison does not depend on the order in which SQLite happens to
    // return rows.
    juce::StringArray sampleRows() { return library.scratch.rows ("SELECT name,userbankId,loopIndex,sampleUrl FROM UserbankSample ORDER BY id"); }
};
} // namespace

TEST (Userbank, CreatingStoresTheStateAndOneRowPerLoadedLoop)
{
    UserbankLibrary lib;
    // Three kinds of address: a file inside a soundbank, a bare name with an upper-case extension
    // and an absolute path. The names below must lose the folder and the extension of each.
    lib.engine.load (0, "velorin:Bank/Kicks/Kick 01.wav");
    lib.engine.load (2, "Drum 2.WAV");
    lib.engine.load (13, "/home/user/Shaker.wav");

    ASSERT_EQ (lib.top->createUserbank ("Set A", lib.engine.controllable.get()), "");
    // A row name is the key name padded on the left to three characters, " - " and the bare file
    // name. Loop 2 gives " D1 - Drum 2" and loop 13 gives "C#2 - Shaker". The address itself is
    // stored unchanged.
    EXPECT_EQ (lib.sampleRows(), (juce::StringArray { " C1 - Kick 01|1|0|velorin:Bank/Kicks/Kick 01.wav", " D1 - Drum 2|1|2|Drum 2.WAV",
                                                       "C#2 - Shaker|1|13|/home/user/Shaker.wav" }));

    const auto state = lib.library.scratch.value ("SELECT stateXml FROM Userbank");
    EXPECT_TRUE (state.startsWith ("<?xml")) << state;
    EXPECT_TRUE (state.contains ("\r\n"));
    EXPECT_TRUE (state.contains ("<state>"));
    EXPECT_TRUE (state.contains ("<c prefix=\"engine\">"));
    EXPECT_TRUE (state.contains ("<p name=\"loop13.fileName\" value=\"/home/user/Shaker.wav\"/>"));
    EXPECT_EQ (lib.library.scratch.value ("SELECT url FROM Userbank"), "userbank:USERBANKS/Set A");

    auto* bank = lib.userbank (*lib.top, "Set A");
    ASSERT_NE (bank, nullptr);
    ASSERT_EQ (bank->getChildren().size(), 3);
    // Children stand in loop order, so the third is loop 13. Its id is the loop index, not the id
    // of its row.
    auto* shaker = dynamic_cast<UserbankSample*> (bank->getChildren()[2].get());
    ASSERT_NE (shaker, nullptr);
    EXPECT_EQ (shaker->getSampleUrl(), "/home/user/Shaker.wav");
    EXPECT_EQ (shaker->getId(), 13);

    // An update replaces the rows and the state and keeps the save time.
    lib.library.scratch.exec ("UPDATE Userbank SET lastModified=42");
    lib.engine.load (0, "");
    lib.engine.load (5, "Clap.wav");
    EXPECT_EQ (bank->updateUserbank (lib.engine.controllable.get()), "");
    // Loop 0 has lost its row, and loop 5 stands between 2 and 13 although it was loaded last:
    // rows are written in loop order.
    EXPECT_EQ (lib.sampleRows(), (juce::StringArray { " D1 - Drum 2|1|2|Drum 2.WAV", " F1 - Clap|1|5|Clap.wav",
                                                       "C#2 - Shaker|1|13|/home/user/Shaker.wav" }));
    // 42 was put there by hand, so an update that wrote the current time would show.
    EXPECT_EQ (lib.library.scratch.value ("SELECT lastModified FROM Userbank"), "42");
    EXPECT_TRUE (lib.library.scratch.value ("SELECT stateXml FROM Userbank").contains ("Clap.wav"));

    EXPECT_EQ (bank->deleteUserbank(), "");
    // Deleting a bank removes its sample rows as well as its own row.
    EXPECT_EQ (lib.sampleRows(), juce::StringArray());
    EXPECT_EQ (lib.library.scratch.value ("SELECT count(*) FROM Userbank"), "0");
}

TEST (Userbank, AddressesFollowFoldersAndRenames)
{
    UserbankLibrary lib;
    ASSERT_EQ (lib.top->createFolder ("Live Sets"), "");
    auto* live = lib.folder (*lib.top, "Live Sets");
    ASSERT_NE (live, nullptr);
    ASSERT_EQ (live->createFolder ("Old"), "");
    ASSERT_EQ (live->createUserbank ("Set A", lib.engine.controllable.get()), "");
    auto* old = lib.folder (*live, "Old");
    ASSERT_NE (old, nullptr);
    ASSERT_EQ (old->createUserbank ("Deep", lib.engine.controllable.get()), "");

    EXPECT_EQ (live->getPath(), "userfolder:USERBANKS/Live Sets");
    auto* setA = lib.userbank (*live, "Set A");
    ASSERT_NE (setA, nullptr);
    EXPECT_EQ (setA->getPath(), "userbank:USERBANKS/Live Sets/Set A");
    // Never stored, so its address can come only from its parent and the loop index 5; the name
    // "x" plays no part.
    VelorinLibraryItem::Ptr loop5 = new UserbankSample ("x", setA, 5, "x.wav");
    EXPECT_EQ (loop5->getPath(), "usersample:USERBANKS/Live Sets/Set A/5");
    EXPECT_EQ (loop5->getId(), 5);

    // Renaming in other case is allowed; the stored addresses below follow.
    EXPECT_EQ (live->renameFolder ("LIVE SETS"), "");
    // The address is stored in every row, so a rename has to rewrite the folder, its subfolder and
    // the banks in both. "Deep", two levels down, shows that the change does not stop at direct
    // children.
    EXPECT_EQ (lib.library.scratch.rows ("SELECT url FROM UserbankFolder ORDER BY id"),
               (juce::StringArray { "userfolder:USERBANKS/LIVE SETS", "userfolder:USERBANKS/LIVE SETS/Old" }));
    EXPECT_EQ (lib.library.scratch.rows ("SELECT url FROM Userbank ORDER BY id"),
               (juce::StringArray { "userbank:USERBANKS/LIVE SETS/Set A", "userbank:USERBANKS/LIVE SETS/Old/Deep" }));

    auto* renamed = lib.folder (*lib.top, "LIVE SETS");
    ASSERT_NE (renamed, nullptr);
    // Checks the address in memory, which has to agree with the stored one.
    EXPECT_EQ (lib.userbank (*renamed, "Set A")->getPath(), "userbank:USERBANKS/LIVE SETS/Set A");

    EXPECT_EQ (renamed->deleteFolder(), "");
    EXPECT_EQ (lib.top->getChildren().size(), 0);
    EXPECT_EQ (lib.library.scratch.value ("SELECT count(*) FROM Userbank"), "2"); // unreachable, not deleted
}

TEST (Userbank, NamesAreRefusedBeforeAnythingIsWritten)
{
    UserbankLibrary lib;
    ASSERT_EQ (lib.top->createFolder ("Drums"), "");
    ASSERT_EQ (lib.top->createFolder ("Keys"), "");
    ASSERT_EQ (lib.top->createUserbank ("Set", lib.engine.controllable.get()), "");
    auto* keys = lib.folder (*lib.top, "Keys");

    // The calls are wrapped in lambdas so that they run after the snapshot below is taken.
    // Duplicates are found without regard to case, and the message quotes the new spelling, not
    // the existing one.
    struct { std::function<juce::String()> call; const char* message; } cases[] = {
        { [&] { return lib.top->createFolder (""); }, "You must enter a name for your new folder" },
        { [&] { return keys->renameFolder (""); }, "You must enter a name for your new folder" },
        { [&] { return lib.top->createFolder ("a/b"); }, "A name must not contain '/'." },
        { [&] { return keys->renameFolder ("a/b"); }, "A name must not contain '/'." },
        { [&] { return lib.top->createUserbank ("a/b", lib.engine.controllable.get()); }, "A name must not contain '/'." },
        { [&] { return lib.top->createFolder ("DRUMS"); }, "A folder named 'DRUMS' already exists." },
        { [&] { return keys->renameFolder ("drums"); }, "A folder named 'drums' already exists." },
        { [&] { return lib.top->createUserbank ("SET", lib.engine.controllable.get()); }, "A userbank named 'SET' already exists." },
    };

    // Both tables are read in one query. UNION ALL needs equal column counts, so a column added to
    // UserbankFolder means changing the list for Userbank.
    const auto before = lib.library.scratch.rows ("SELECT * FROM UserbankFolder UNION ALL SELECT id,name,url,parentId FROM Userbank");

    for (const auto& c : cases)
        EXPECT_EQ (c.call(), c.message);

    EXPECT_EQ (lib.library.scratch.rows ("SELECT * FROM UserbankFolder UNION ALL SELECT id,name,url,parentId FROM Userbank"), before);

    // A folder and a user bank may share a name.
    EXPECT_EQ (lib.top->createUserbank ("Drums", lib.engine.controllable.get()), "");
}

TEST (Userbank, FailedWritesAreRolledBack)
{
    UserbankLibrary lib;
    lib.engine.load (0, "Kick.wav");
    auto& db = lib.library.scratch;

    // RAISE (ABORT) undoes just the statement that it stops. Whatever earlier statements of the
    // operation wrote disappears only if the whole transaction is rolled back, and that is what
    // the row checks show. The trigger's text must also reach the returned message.
    db.exec ("CREATE TRIGGER noBank BEFORE INSERT ON Userbank BEGIN SELECT RAISE (ABORT, 'no bank'); END;");
    EXPECT_TRUE (lib.top->createUserbank ("Set", lib.engine.controllable.get()).contains ("no bank"));
    EXPECT_EQ (db.value ("SELECT count(*) FROM UserbankSample"), "0");
    // Without this the creation below would fail too.
    db.exec ("DROP TRIGGER noBank");

    ASSERT_EQ (lib.top->createUserbank ("Set", lib.engine.controllable.get()), "");
    Userbank::Ptr bank = lib.userbank (*lib.top, "Set");
    const auto state = db.value ("SELECT stateXml FROM Userbank");

    db.exec ("CREATE TRIGGER noSample BEFORE INSERT ON UserbankSample BEGIN SELECT RAISE (ABORT, 'no sample'); END;");
    // A different file, so a state or a row that was wrongly kept from the failed update would
    // differ from the old one.
    lib.engine.load (0, "Snare.wav");
    EXPECT_TRUE (bank->updateUserbank (lib.engine.controllable.get()).contains ("no sample"));
    // The update replaces the state and the sample rows. Only the second part fails here, so the
    // old state proves that both belong to one transaction.
    EXPECT_EQ (db.value ("SELECT stateXml FROM Userbank"), state);
    EXPECT_EQ (db.rows ("SELECT name FROM UserbankSample"), (juce::StringArray { " C1 - Kick" }));

    db.exec ("CREATE TRIGGER noFolder BEFORE INSERT ON UserbankFolder BEGIN SELECT RAISE (ABORT, 'no folder'); END;");
    EXPECT_TRUE (lib.top->createFolder ("F").contains ("no folder"));

    db.exec ("CREATE TRIGGER noDelete BEFORE DELETE ON Userbank BEGIN SELECT RAISE (ABORT, 'kept'); END;");
    EXPECT_TRUE (bank->deleteUserbank().contains ("kept"));
    // The bank's own row refuses to go, so its sample row must still be there as well.
    EXPECT_EQ (db.value ("SELECT count(*) FROM UserbankSample"), "1");
}

TEST (Userbank, LoopKeyNames)
{
    // The octave is loop / 12 + 1 and the note is loop % 12: 13 gives C#2, and 71 gives 5 with
    // remainder 11, so B6. There is no padding here, unlike in the stored sample names.
    struct { int loop; const char* name; } cases[] = { { 0, "C1" }, { 1, "C#1" }, { 12, "C2" }, { 13, "C#2" }, { 71, "B6" } };

    for (const auto& c : cases)
        EXPECT_EQ (getLoopKeyName (c.loop), c.name);
}
