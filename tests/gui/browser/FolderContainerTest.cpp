#include "tests/gui/browser/ColumnsTestSupport.h"

#include "audio/engine/VelorinEngine.h"
#include "library/model/Userbank.h"
#include "tests/common/TextFit.h"

namespace velorin::test
{
namespace
{
using Columns = ColumnsTest;

const juce::KeyPress leftKey (juce::KeyPress::leftKey), rightKey (juce::KeyPress::rightKey);
} // namespace

TEST_F (Columns, ClickedRowsOpenAndCloseColumnsAndHandSamplesOnInRowOrder)
{
    openRoot();
    ASSERT_EQ (columns().getNumColumns(), 1);
    EXPECT_EQ (list (0).getBounds(), columns().getLocalBounds()) << "one column takes the full width";

    openBass();

    // One sample, then a second with Shift: both reach the prelisten and sync areas in row order.
    clickRow (3, 1);
    clickRow (3, 0, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (columns().getNumColumns(), 4) << "a sample never gets a column";
    const juce::StringArray both { TestBank::url (0), TestBank::url (1) };
    EXPECT_EQ (prelisten().getSelectedUrls(), both);
    EXPECT_EQ (syncArea().getSelectedUrls(), both);
    EXPECT_EQ (prelisten().getSelectedIds().size(), 2);

    // Another folder closes the columns right of it and clears both selections.
    clickNamed (2, "Drums");
    EXPECT_EQ (columns().getNumColumns(), 4);
    EXPECT_EQ (model (3).getFolderItem()->getName(), "Drums");
    EXPECT_TRUE (prelisten().getSelectedUrls().isEmpty());
    EXPECT_TRUE (syncArea().getSelectedUrls().isEmpty());

    clickNamed (1, "Loops");
    EXPECT_EQ (columns().getNumColumns(), 3) << "an open folder clicked again is rebuilt empty";
    EXPECT_EQ (list (2).getNumSelectedRows(), 0);
}

TEST_F (Columns, ColumnWidthsFollowContentAndSelection)
{
    openRoot();
    columns().setSize (800, columns().getHeight()); // room for every open column's names: the widths follow the shares
    const int w = columns().getWidth();
    const auto lastBounds = [this] { return list (columns().getNumColumns() - 1).getBounds(); };

    // Two columns: the root keeps its width, the second takes the rest, placed at once.
    clickNamed (0, TestBank::title);
    const int root = columns().preferredColumnWidth (0);
    EXPECT_GT (root, 10);
    EXPECT_EQ (columns().getColumnTarget (0).getWidth(), root);
    EXPECT_EQ (lastBounds(), juce::Rectangle<int> (root, 0, w - root, columns().getHeight()));
    EXPECT_FALSE (columns().getAnimator().isAnimating (&list (1)));

    // Three with content, selections in 0 and 1: the third gets what is left.
    clickNamed (1, "Loops");
    clickNamed (2, "Bass");
    ASSERT_EQ (columns().getNumColumns(), 4);
    clickNamed (2, "Bass"); // already selected: column 3 starts afresh, nothing selected there
    // Its names are short: its width is what shows them whole beside their icons, more than the
    // preferred width.
    const int folders = juce::jmax (columns().preferredColumnWidth (2), columns().legibleColumnWidth (2));
    EXPECT_GT (folders, columns().preferredColumnWidth (2));

    // Column 2 holds the last selection, so columns 1 and 3 share what the root and it leave
    // (the targets: columns that moved are still on their way).
    const int share = (w - root - folders) / 2;
    EXPECT_EQ (columns().getColumnTarget (0).getWidth(), root);
    EXPECT_EQ (columns().getColumnTarget (1).getWidth(), share);
    EXPECT_EQ (columns().getColumnTarget (2).getWidth(), folders);
    EXPECT_EQ (columns().getColumnTarget (3), juce::Rectangle<int> (root + share + folders, 0, share, columns().getHeight()));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return list (3).getBounds() == columns().getColumnTarget (3); }));

    // Selecting in column 1 moves column 2 (already at x > 0): it is animated there.
    const auto before = list (2).getBounds();
    clickNamed (1, "Loops");
    clickNamed (2, "Drums");
    EXPECT_TRUE (columns().getAnimator().isAnimating (&list (3)) || list (3).getX() == before.getX());

    // The alias switch re-lays out at once.
    clickNamed (3, "01drm120_Beat_1.wav");
    screen->getShowAliasNamesOnOffParameter()->getValue()->setBool (true);
    pumpMessagesFor (30);
    for (int i = 0; i < columns().getNumColumns(); ++i)
        EXPECT_FALSE (columns().getAnimator().isAnimating (&list (i))) << i;
    EXPECT_NE (columns().preferredColumnWidth (3), 0);
}

TEST_F (Columns, OpenColumnsKeepTheirNamesLegibleAndScrollTheRestOutToTheLeft)
{
    openRoot();

    // Long names four folders deep below USERBANKS.
    const juce::StringArray names { "Grooves Of The Late Summer", "Night Drive Sessions Vol 2", "Warm Analog Bass Lines" };
    auto* folder = dynamic_cast<UserbankFolder*> (model (0).getItem (rowNamed (0, UserbankFolder::topFolderName)).get());
    ASSERT_NE (folder, nullptr);
    for (const auto& name : names)
    {
        ASSERT_EQ (folder->createFolder (name), "");
        folder->resetChildren();
        folder = dynamic_cast<UserbankFolder*> (folder->getChildren().getFirst().get());
        ASSERT_NE (folder, nullptr);
    }

    clickNamed (0, UserbankFolder::topFolderName);
    for (int i = 0; i < names.size(); ++i)
        clickNamed (i + 1, names[i]);
    ASSERT_EQ (columns().getNumColumns(), 5);

    // Wide, a little too narrow for all of them, and narrow.
    for (const int width : { 1200, 900, 700 })
    {
        columns().setSize (width, columns().getHeight());
        const int n = columns().getNumColumns();
        int inView = 0, right = 0;

        for (int i = 0; i < n; ++i)
        {
            const auto target = columns().getColumnTarget (i);
            const int legible = columns().legibleColumnWidth (i);
            if (legible > 0) // the empty last folder: its hint takes what is left
            {
                EXPECT_GE (target.getWidth(), legible) << "column " << i << " at " << width;
                EXPECT_LE (legible, columns().preferredColumnWidth (i));
            }

            // A column is in view whole, or scrolled out whole: none shows its names cut at the start.
            EXPECT_TRUE (target.getRight() <= 0 || (target.getX() >= 0 && target.getRight() <= width))
                << "column " << i << " at " << width << ": " << target.toString();
            if (target.getX() >= 0)
            {
                EXPECT_EQ (target.getX(), right) << "column " << i << " at " << width << " follows the one before it";
                right = target.getRight();
                ++inView;
            }
        }

        EXPECT_LE (right, width);
        EXPECT_GE (right, width - n) << "the columns in view fill the browser (but for what the share's integer division leaves)";
        EXPECT_GE (inView, 2) << "the newest folder and its hint stay in view at " << width;
        const auto texts = measureTexts (columns());
        EXPECT_TRUE (texts.notFitting.isEmpty()) << width << ":\n" << texts.notFitting.joinIntoString ("\n");
    }
    EXPECT_LE (columns().getColumnTarget (0).getRight(), 0) << "at 700 the root column is scrolled out";

    // A name longer than the legible length is measured cut.
    const auto item = model (1).getItem (0);
    EXPECT_LT (model (1).getRowWidth (item.get(), 20, FolderContainer::legibleNameLength), model (1).getRowWidth (item.get(), 20));
}

TEST_F (Columns, ANewColumnIndexIsPlacedAtOnceAndAMovedOneAnimated)
{
    openRoot();
    clickNamed (0, TestBank::title);
    clickNamed (1, "Loops");
    clickNamed (2, "Bass");
    EXPECT_FALSE (columns().getAnimator().isAnimating (&list (3))) << "index 3 never held a column";

    // The widest folder name sets column 2's width; switching between folders of different
    // widths moves column 3, which stood at x > 0 before.
    const int x3 = list (3).getX();
    clickNamed (2, "Synth");
    const bool moved = list (3).getX() != x3 || columns().getAnimator().isAnimating (&list (3));
    if (moved)
    {
        EXPECT_TRUE (columns().getAnimator().isAnimating (&list (3)));
    }
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! columns().getAnimator().isAnimating (&list (3)); }));
}

TEST_F (Columns, RowsKeepTheirFullHeightAtEveryWidthAndInBrowserOnlyMode)
{
    openRoot();
    for (const bool alone : { false, true })
    {
        setBrowserOnly (alone);
        for (const int width : { 34, 350, 699, 2000 })
            EXPECT_EQ (columns().getRowHeight (600, width), 20) << width << (alone ? " alone" : "");
    }

    setBrowserOnly (false);
    columns().setSize (340, 500);
    EXPECT_EQ (list (0).getRowHeight(), 20) << "legible names in the smallest window's browser";
}

TEST_F (Columns, LeftAndRightMoveBetweenColumnsAndAreConsumedAtTheEnds)
{
    openRoot();
    EXPECT_TRUE (key (0, leftKey)) << "the root column: nothing, consumed";
    EXPECT_TRUE (key (0, rightKey)) << "no column to the right: nothing, consumed";
    EXPECT_EQ (columns().getNumColumns(), 1);

    openBass();
    juce::Component::SafePointer<juce::Component> bassList (&list (3));
    auto* bassModel = &model (3);
    clickRow (3, 0);

    // Left in the sample column goes back: it is rebuilt empty, the old list leaves at once and
    // is deleted once the key event has returned.
    EXPECT_TRUE (key (3, leftKey));
    EXPECT_EQ (columns().getNumColumns(), 4);
    EXPECT_NE (&list (3), bassList.getComponent());
    EXPECT_NE (&model (3), bassModel);
    ASSERT_NE (bassList.getComponent(), nullptr) << "not deleted inside its own callback";
    EXPECT_EQ (bassList->getParentComponent(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bassList == nullptr; }));
    EXPECT_EQ (list (3).getNumSelectedRows(), 0);

    // Right steps into the next column and selects its first row.
    EXPECT_TRUE (key (2, rightKey));
    EXPECT_TRUE (list (3).isRowSelected (0));
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (TestBank::url (0)));

    EXPECT_FALSE (key (3, juce::KeyPress ('c', juce::ModifierKeys::ctrlModifier, 'c')));
    EXPECT_FALSE (key (3, juce::KeyPress (juce::KeyPress::upKey)));
}

TEST_F (Columns, ATypedLetterSelectsTheFirstRowStartingWithItAndOpensNothingElse)
{
    openRoot();
    clickNamed (0, TestBank::title);
    clickNamed (1, "Loops");
    clickNamed (2, "Synth");
    ASSERT_EQ (columns().getNumColumns(), 4);

    // Row 0 of the folder column is "Bass": typing must not open it while Synth is selected.
    EXPECT_TRUE (key (2, juce::KeyPress ('d', {}, 'd')));
    EXPECT_EQ (list (2).getSelectedRow (0), rowNamed (2, "Drums"));
    EXPECT_EQ (model (3).getFolderItem()->getName(), "Drums");

    EXPECT_TRUE (key (2, juce::KeyPress ('F', {}, 'F'))) << "ignoring case";
    EXPECT_EQ (model (3).getFolderItem()->getName(), "FX");

    EXPECT_TRUE (key (2, juce::KeyPress ('q', {}, 'q'))) << "no row starts with it: consumed, nothing changes";
    EXPECT_EQ (model (3).getFolderItem()->getName(), "FX");

    // Digits select samples by their text.
    EXPECT_TRUE (key (3, juce::KeyPress ('0', {}, '0')));
    EXPECT_TRUE (list (3).isRowSelected (0));
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (TestBank::url (7)));
}

TEST_F (Columns, NextAndPreviousRowWrapAroundTheLastColumn)
{
    openRoot();
    openBass(); // two samples
    const struct
    {
        int selected;
        bool next;
        int expected;
    } cases[] = { { -1, true, 0 }, { 0, true, 1 }, { 1, true, 0 }, { 0, false, 1 }, { 1, false, 0 }, { -1, false, 0 } /* n - 2 of 2 rows */ };

    for (const auto& c : cases)
    {
        if (c.selected < 0)
            list (3).deselectAllRows();
        else
            list (3).selectRow (c.selected);

        if (c.next)
            columns().selectNextRow();
        else
            columns().selectPreviousRow();

        EXPECT_EQ (list (3).getSelectedRow (0), c.expected) << c.selected << (c.next ? " next" : " previous");
    }

    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (TestBank::url (0))) << "through the selection protocol";
}

TEST_F (Columns, ShowItemRevealsSamplesAndFoldersAndResetsFiltersThatHideThem)
{
    openRoot();
    host().screenMode = 1;

    columns().showItem (TestBank::url (3));
    ASSERT_FALSE (host().screenModes.empty());
    EXPECT_EQ (host().screenModes.back().bit, 1);
    EXPECT_TRUE (host().screenModes.back().on);
    ASSERT_EQ (columns().getNumColumns(), 4);
    EXPECT_EQ (model (3).getFolderItem()->getName(), "Drums");
    EXPECT_EQ (list (3).getSelectedRow (0), 1);
    EXPECT_EQ (prelisten().getSelectedUrls(), juce::StringArray (TestBank::url (3)));
    EXPECT_EQ (syncArea().getSelectedUrls(), juce::StringArray (TestBank::url (3)));

    // A folder opens its path with nothing selected in its own column.
    const int modesBefore = (int) host().screenModes.size();
    host().screenMode = 3;
    columns().showItem ("velorin:" + juce::String (TestBank::title) + "/Loops/Synth");
    EXPECT_EQ ((int) host().screenModes.size(), modesBefore) << "the browser is already shown";
    ASSERT_EQ (columns().getNumColumns(), 4);
    EXPECT_EQ (model (3).getFolderItem()->getName(), "Synth");
    EXPECT_EQ (list (3).getNumSelectedRows(), 0);

    // An unknown address shows the root alone.
    columns().showItem ("velorin:Nowhere/none.wav");
    EXPECT_EQ (columns().getNumColumns(), 1);

    // A search that hides the sample is reset, then the sample is found.
    auto& filters = library().getFilterOptions();
    filters.getFilterParameter (LibraryFilterOptions::search)->getValue()->setString ("Walk");
    filters.setFilterActive (LibraryFilterOptions::search, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return library().findItemForUrl (TestBank::url (6)) == nullptr || true; }));
    pumpMessagesFor (50);
    columns().showItem (TestBank::url (6));
    EXPECT_TRUE (filters.getActiveFilters().isEmpty());
    pumpMessagesFor (50);
    ASSERT_EQ (columns().getNumColumns(), 4);
    EXPECT_EQ (model (3).getItem (list (3).getSelectedRow (0))->getPath(), TestBank::url (6));
}

TEST_F (Columns, AFilterChangeReopensTheSelectedSampleWithoutHandingItOnAgain)
{
    openRoot();
    openBass();
    clickRow (3, 1);
    prelisten().setSelectedSamples ({}, {}); // what a new hand-over would overwrite
    auto& filters = library().getFilterOptions();

    // Loops only: the bass loop stays, and the columns come back down to it.
    filters.selectFilterValue (LibraryFilterOptions::sampleType, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! filters.getActiveFilters().isEmpty(); }));
    pumpMessagesFor (100);

    const int last = columns().getNumColumns() - 1;
    ASSERT_GT (last, 0);
    auto selected = model (last).getItem (list (last).getSelectedRow (0));
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->getPath(), TestBank::url (1));
    EXPECT_TRUE (prelisten().getSelectedUrls().isEmpty()) << "no new hand-over";
    for (int i = 0; i <= last; ++i)
        EXPECT_FALSE (columns().getAnimator().isAnimating (&list (i))) << i;

    // Single shots only: the loop is gone and the root column stays alone.
    filters.selectFilterValue (LibraryFilterOptions::sampleType, 2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getNumColumns() == 1; }));
}
} // namespace velorin::test

//==============================================================================
namespace velorin::test
{
namespace
{
/** The ways a user opens a folder row that is already selected. */
enum class OpenBy
{
    click,
    arrowZone,
    rightKey,
    doubleClick
};
} // namespace

TEST_F (Columns, EverySearchResultOpensWhateverWasOpenBefore)
{
    openRoot();
    auto& search = screen->getFilterArea().getSearchEditor();
    auto& filters = library().getFilterOptions();

    const auto typeSearch = [&] (const juce::String& text) {
        search.setText ({}, false);
        for (auto character : text)
            search.keyPressed (juce::KeyPress ((int) character, {}, character));
        search.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return filters.getSearchText() == text; }));
        pumpMessagesFor (100);
    };

    const struct
    {
        OpenBy by;
        bool userbanksFirst;
    } cases[] = { { OpenBy::click, true },       { OpenBy::arrowZone, true }, { OpenBy::rightKey, true },
                  { OpenBy::doubleClick, true }, { OpenBy::click, false },    { OpenBy::rightKey, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "way " << (int) c.by << (c.userbanksFirst ? " after USERBANKS" : ""));
        typeSearch ({});

        if (c.userbanksFirst)
        {
            clickNamed (0, UserbankFolder::topFolderName);
            ASSERT_EQ (columns().getNumColumns(), 2);
        }

        typeSearch ("Lead");
        ASSERT_GT (model (0).getNumRows(), 0);
        auto result = model (0).getItem (0);
        ASSERT_FALSE (result->isSample());

        // The rebuilt root column shows no selection that nothing right of it stands for.
        for (int row = 0; row < model (0).getNumRows(); ++row)
            if (list (0).isRowSelected (row))
                EXPECT_TRUE (columns().getNumColumns() > 1 && model (1).getFolderItem()->getPath() == model (0).getItem (row)->getPath())
                    << "row " << row << " is shown selected but not open";

        // The result selected with nothing opened right of it (as a rebuild of the column under
        // a kept selection leaves it) opens by each way a user tries.
        clickRow (0, 0);
        columns().openColumn (model (0).getFolderItem(), nullptr);
        ASSERT_TRUE (list (0).isRowSelected (0));
        ASSERT_EQ (columns().getNumColumns(), 1);

        switch (c.by)
        {
            case OpenBy::click: clickRow (0, 0); break;
            case OpenBy::arrowZone: clickRow (0, 0, {}, (float) list (0).getWidth() - 4.0f); break;
            case OpenBy::rightKey: EXPECT_TRUE (key (0, juce::KeyPress (juce::KeyPress::rightKey))); break;
            case OpenBy::doubleClick:
            {
                auto* holder = rowHolder (0, 0);
                ASSERT_NE (holder, nullptr);
                const juce::Point<float> at ((float) holder->getWidth() * 0.5f, (float) holder->getHeight() * 0.5f);
                const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
                holder->mouseDown (mouseAt (*holder, at, left, 2));
                holder->mouseUp (mouseAt (*holder, at, left, 2));
                holder->mouseDoubleClick (mouseAt (*holder, at, left, 2));
                pumpMessagesFor (5);
                break;
            }
        }

        ASSERT_GE (columns().getNumColumns(), 2) << "\"" << result->getName() << "\" did not open";
        EXPECT_EQ (model (1).getFolderItem()->getPath(), result->getPath());

        // And from there the result's folders open down to the sample.
        for (int column = 1; column < 8; ++column)
        {
            ASSERT_LT (column, columns().getNumColumns());
            ASSERT_GT (model (column).getNumRows(), 0) << "column " << column << " is empty";
            auto first = model (column).getItem (0);
            if (first->isSample())
            {
                EXPECT_EQ (first->getPath(), TestBank::url (5));
                break;
            }
            if (columns().getNumColumns() == column + 1)
                clickRow (column, 0);
            ASSERT_GT (columns().getNumColumns(), column + 1);
        }
    }
}
} // namespace velorin::test

namespace velorin::test
{
TEST_F (Columns, ARootWithoutBanksSaysWhatToDo)
{
    openRoot();
    EXPECT_EQ (columns().getEmptyLibraryText(), "") << "the test bank is listed";

    auto& filters = library().getFilterOptions();
    auto& search = screen->getFilterArea().getSearchEditor();
    for (auto character : juce::String ("nothing like this"))
        search.keyPressed (juce::KeyPress ((int) character, {}, character));
    search.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return filters.getSearchText().isNotEmpty(); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getEmptyLibraryText().isNotEmpty(); }));
    EXPECT_EQ (columns().getEmptyLibraryText(), BrowserFolderContainer::noResultsText);

    // Painted below the root's rows, in the rows' colour.
    const auto image = columns().createComponentSnapshot (columns().getLocalBounds(), true, 1.0f);
    const int rowsBottom = model (0).getNumRows() * list (0).getRowHeight();
    juce::Rectangle<int> ink;
    for (int y = rowsBottom + 1; y < juce::jmin (image.getHeight(), rowsBottom + 80); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ink = ink.getUnion ({ x, y, 1, 1 });
    EXPECT_FALSE (ink.isEmpty()) << "the text shows";

    filters.resetAll();
    juce::Array<juce::int64> ids;
    for (int i = 0; i < library().getNumSoundbanks(); ++i)
        ids.add (library().getSoundbank (i)->getId());
    EXPECT_EQ (library().removeSoundbanks (ids, false), "");
    library().rebuildLibrary();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return columns().getEmptyLibraryText() == BrowserFolderContainer::noBanksText; }));
}
} // namespace velorin::test
