#include "tests/gui/browser/ColumnsTestSupport.h"

#include "library/model/Userbank.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"

namespace velorin::test
{
namespace
{
class UserbankColumns : public ColumnsTest
{
protected:
    /** Opens the root and the user-bank tree's top folder in column 1. */
    void openUserbanks()
    {
        openRoot();
        clickNamed (0, UserbankFolder::topFolderName);
        ASSERT_EQ (columns().getNumColumns(), 2);
    }

    void give (int slot, int sample)
    {
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (TestBank::url (sample));
        ASSERT_TRUE (awaitLoopReady (slot));
    }

    /** A right-click on the column's background; the menu's texts. */
    juce::StringArray rightClickBackground (int column)
    {
        auto& l = list (column);
        const juce::Point<float> below (5.0f, (float) l.getHeight() - 2.0f);
        l.mouseUp (mouseAt (l, below, juce::ModifierKeys::rightButtonModifier));
        pumpMessagesFor (5);
        return lastMenuTexts();
    }

    juce::StringArray rightClickRow (int column, int row)
    {
        user.menus.clear();
        clickRow (column, row, juce::ModifierKeys::rightButtonModifier);
        return lastMenuTexts();
    }

    /** Answers the next name dialog with the text and OK. */
    void typeName (const juce::String& name)
    {
        answerNextDialog ([name] (juce::Component& dialog) {
            if (auto* editor = dynamic_cast<quelmar::TextEditDialog*> (&dialog))
                editor->setText (name);
            return 1;
        });
    }
};
} // namespace

TEST_F (UserbankColumns, MenusOfferWhatTheLoadedLoopsAllow)
{
    openUserbanks();

    // Nothing loaded: a folder offers only "Create Folder"; the empty column shows its hint once.
    EXPECT_EQ (rightClickBackground (1), juce::StringArray ("Create Folder"));
    columns().resized();
    columns().layoutColumns (false);
    ASSERT_NE (columns().getHint (1), nullptr);
    int hints = 0;
    for (auto* child : list (1).getChildren())
        hints += dynamic_cast<UserbankHintComponent*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (hints, 1);
    EXPECT_EQ (columns().getHint (1)->getText().getText(), "CREATE USERBANK\nRight Click here");
    EXPECT_EQ (columns().getHint (1)->getBounds(), list (1).getLocalBounds());

    // Two loops loaded: the keyboard can be saved as a user bank, which is selected at once and
    // shows one row per loaded loop.
    give (0, 0);
    give (1, 2);
    answerMenuWith ("Create Userbank");
    typeName ("Set A");
    EXPECT_EQ (rightClickBackground (1), juce::StringArray ({ "Create Userbank", "Create Folder" }));
    ASSERT_EQ (dialogsSeen.size(), 1);
    EXPECT_TRUE (dialogsSeen[0].startsWith ("SAVE AS USERBANK") || dialogsSeen[0].startsWithIgnoreCase ("Save As Userbank")) << dialogsSeen[0];
    EXPECT_TRUE (dialogsSeen[0].contains ("current content of the keyboard."));

    ASSERT_EQ (columns().getNumColumns(), 3);
    EXPECT_EQ (model (1).getItem (list (1).getSelectedRow (0))->getName(), "Set A");
    EXPECT_EQ (model (2).getFolderItem()->getItemType(), VelorinLibraryItem::userbankType);
    ASSERT_EQ (model (2).getNumRows(), 2);
    EXPECT_EQ (model (2).getItem (0)->getItemType(), VelorinLibraryItem::userbankSampleType);
    EXPECT_EQ (dynamic_cast<UserbankSample*> (model (2).getItem (1).get())->getSampleUrl(), TestBank::url (2));

    // A user bank row, with loops loaded and without.
    const int bankRow = rowNamed (1, "Set A");
    answerMenuWith ({});
    EXPECT_EQ (rightClickRow (1, bankRow), juce::StringArray ({ "Update Userbank", "Delete Userbank", "Create Userbank", "Create Folder" }));
    parameter ("loop0.fileName").getValue()->setString ({});
    parameter ("loop1.fileName").getValue()->setString ({});
    pumpMessagesUntil ([this] { return engine().getNumLoopsWithSample() == 0; });
    EXPECT_EQ (rightClickRow (1, bankRow), juce::StringArray ({ "Delete Userbank", "Create Folder" }));

    // A user-bank sample row offers only "Show in Browser"; sound-bank columns get no menu.
    EXPECT_EQ (rightClickRow (2, 0), juce::StringArray ("Show in Browser"));
}

TEST_F (UserbankColumns, FoldersAreCreatedRenamedAndDeletedOnlyWhenEmpty)
{
    openUserbanks();
    answerMenuWith ("Create Folder");
    typeName ("Drafts");
    rightClickBackground (1);
    ASSERT_EQ (model (1).getNumRows(), 1);
    EXPECT_EQ (list (1).getSelectedRow (0), 0) << "the new folder is selected";
    EXPECT_EQ (columns().getNumColumns(), 3);

    // An empty folder can be deleted; a folder with a child cannot.
    answerMenuWith ({});
    EXPECT_EQ (rightClickRow (1, 0), juce::StringArray ({ "Rename Folder", "Delete Folder", "Create Folder" }));
    answerMenuWith ("Create Folder");
    typeName ("Inner");
    rightClickBackground (2);
    answerMenuWith ({});
    EXPECT_EQ (rightClickRow (1, 0), juce::StringArray ({ "Rename Folder", "Create Folder" }));

    // Rename, then delete the inner folder after confirming.
    answerMenuWith ("Rename Folder");
    typeName ("Sketches");
    rightClickRow (1, 0);
    EXPECT_EQ (model (1).getItem (0)->getName(), "Sketches");

    const int columnsBefore = columns().getNumColumns();
    ASSERT_GE (columnsBefore, 3);
    answerMenuWith ("Delete Folder");
    answerNextDialog ([] (juce::Component&) { return 1; });
    rightClickRow (2, 0);
    EXPECT_TRUE (dialogsSeen.joinIntoString ("\n").contains ("Do you really want to delete the folder 'Inner'?\nThis can not be undone."));
    EXPECT_EQ (model (2).getNumRows(), 0);

    // A user bank and a folder dragged together: only the bank's address (none here).
    EXPECT_EQ (model (1).getDragSourceDescription (juce::SparseSet<int> {}).toString(), "");
}

TEST_F (UserbankColumns, AFailedCommandShowsItsErrorAndRunsNothingAfter)
{
    openUserbanks();
    dialogsSeen.clear();
    answerMenuWith ("Create Folder");
    typeName ("a/b");
    // The error comes in a second dialog, answered once it runs.
    answerNextDialog ([] (juce::Component&) { return 1; });
    rightClickBackground (1);
    pumpMessagesFor (20);

    ASSERT_EQ (dialogsSeen.size(), 2) << dialogsSeen.joinIntoString ("\n");
    EXPECT_TRUE (dialogsSeen[1].containsIgnoreCase ("Create Folder")) << dialogsSeen[1];
    EXPECT_TRUE (dialogsSeen[1].contains ("/")) << dialogsSeen[1];
    EXPECT_EQ (model (1).getNumRows(), 0);
    EXPECT_EQ (columns().getNumColumns(), 2);
}

TEST_F (UserbankColumns, ShowInBrowserRevealsTheSourceSampleAndDragsCarryBanksAndSamples)
{
    openUserbanks();
    give (0, 1);
    give (1, 5);
    answerMenuWith ("Create Userbank");
    typeName ("Set B");
    rightClickBackground (1);
    ASSERT_EQ (columns().getNumColumns(), 3);

    // Banks and samples are dragged, folders skipped, "|" between.
    const auto bankUrl = model (1).getItem (list (1).getSelectedRow (0))->getPath();
    juce::SparseSet<int> both;
    both.addRange ({ 0, 2 });
    EXPECT_EQ (model (2).getDragSourceDescription (both).toString(),
               model (2).getItem (0)->getPath() + "|" + model (2).getItem (1)->getPath());
    juce::SparseSet<int> bankRow;
    bankRow.addRange ({ list (1).getSelectedRow (0), list (1).getSelectedRow (0) + 1 });
    EXPECT_EQ (model (1).getDragSourceDescription (bankRow).toString(), bankUrl);

    // The running column is closed by the command; it leaves at once and is deleted later.
    juce::Component::SafePointer<juce::Component> running (&list (2));
    answerMenuWith ("Show in Browser");
    rightClickRow (2, 1);
    ASSERT_EQ (columns().getNumColumns(), 4);
    EXPECT_EQ (model (3).getItem (list (3).getSelectedRow (0))->getPath(), TestBank::url (5));
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (TestBank::url (5)));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return running == nullptr; }));
}
} // namespace velorin::test
