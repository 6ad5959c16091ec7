/*
 * Checks the rows of the library browser's columns: the text and width they get, where their parts
 * lie, what they paint, and what they hand over when dragged. Each test opens the columns first,
 * because the models, lists and row components are reached by column index. Clicks and parameter
 * changes are followed by pumped messages where the result arrives through the message loop, and
 * audio advances by rendered blocks. Painting is judged by exact pixel values of snapshots,
 * audition by comparing the row and its glow with the prelisten chain.
 */
#include "tests/gui/browser/ColumnsTestSupport.h"
#include "tests/common/TextFit.h"

#include "audio/engine/VelorinPrelistenChain.h"
#include "library/model/Userbank.h"
#include "tools/engine-player/LibraryGenerator.h"

#include <atomic>
#include <thread>

namespace velorin::test
{
namespace
{
using Rows = ColumnsTest;

/** The colour of a pixel of a component as it would show (ARGB). */
juce::uint32 pixelOf (juce::Component& component, int x, int y)
{
    // Scale 1.0 makes one image pixel equal one component pixel. The snapshot holds only this
    // component and its children, so whatever they leave unpainted stays transparent instead of
    // showing the parent.
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (x, y).getARGB();
}

// Looks for an exact ARGB match, so a shape is found only if it covers at least one pixel
// completely; blended edge pixels do not count.
bool anyPixel (const juce::Image& image, juce::uint32 argb)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == argb)
                return true;
    return false;
}
} // namespace

TEST_F (Rows, TextsAndMeasuredWidthsOfItems)
{
    openRoot();
    // Without alias names a sample loses one ".wav" from its end, so "x.wav.wav" gives "x.wav",
    // while a folder keeps its dots. With alias names on, a sample without a description shows its
    // full name, extension included.
    const struct
    {
        VelorinLibraryItem::Ptr item;
        bool alias;
        const char* text;
    } cases[] = {
        { new UserbankSample ("Kick 01.wav", nullptr, 0, {}), false, "Kick 01" },
        { new UserbankSample ("a.b.wav", nullptr, 0, {}), false, "a.b" },
        { new UserbankSample ("x.wav.wav", nullptr, 0, {}), false, "x.wav" },
        { new UserbankSample ("Plain", nullptr, 0, {}), false, "Plain" },
        { new UserbankFolder ("My.Folder", nullptr, 7), false, "My.Folder" },
        { new UserbankFolder ("My.Folder", nullptr, 7), true, "My.Folder" },
        { new UserbankSample ("Kick 01.wav", nullptr, 0, {}), true, "Kick 01.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LibraryItemListBoxModel::getRowText (c.item.get(), c.alias), juce::String (c.text)) << c.text;

    // With alias names on, a sound-bank sample shows its description.
    openBass();
    auto sample = model (3).getItem (0);
    auto* bankSample = dynamic_cast<SoundbankSample*> (sample.get());
    ASSERT_NE (bankSample, nullptr);
    EXPECT_EQ (LibraryItemListBoxModel::getRowText (sample.get(), true), bankSample->getDescription());
    EXPECT_EQ (rowComponent (3, 0)->getText(), "01bsa120_Groove_c_1");
    screen->getShowAliasNamesOnOffParameter()->getValue()->setBool (true);
    // The row takes up the new setting through the message loop, so its text is read only after
    // pumping.
    pumpMessagesFor (30);
    EXPECT_EQ (rowComponent (3, 0)->getText(), bankSample->getDescription());
    screen->getShowAliasNamesOnOffParameter()->getValue()->setBool (false);
    pumpMessagesFor (30);

    // The width is measured without the first ".wav" on: "x.wav.wav" as "x".
    VelorinLibraryItem::Ptr doubled = new UserbankSample ("x.wav.wav", nullptr, 0, {});
    VelorinLibraryItem::Ptr plain = new UserbankSample ("x", nullptr, 0, {});
    VelorinLibraryItem::Ptr longer = new UserbankSample ("x.wav", nullptr, 0, {});
    EXPECT_EQ (model (3).getRowWidth (doubled.get(), 20), model (3).getRowWidth (plain.get(), 20));
    EXPECT_EQ (model (3).getRowWidth (longer.get(), 20), model (3).getRowWidth (plain.get(), 20));
    // A strict comparison: the same text must come out wider for the larger second argument, which
    // a constant width would not satisfy.
    EXPECT_GT (model (3).getRowWidth (plain.get(), 40), model (3).getRowWidth (plain.get(), 20));

    // The rows' text stays inside its row (glyphs taller than the row lost their lower part to
    // the next row) and keeps capitals of at least ten pixels in the full 20-pixel row.
    EXPECT_LE (LibraryItemRowComponent::getTextFont (20.0f).getHeight(), 20.0f);
    // Together with the line above this brackets the font size: small enough for the row, large
    // enough to read.
    EXPECT_GE (capHeightOf (LibraryItemRowComponent::getTextFont (20.0f)), minimumCapHeight);
}

TEST_F (Rows, PartsOfARowAndTheInspireTickBox)
{
    openRoot();
    const int bankRow = rowNamed (0, TestBank::title);
    auto* row = rowComponent (0, bankRow);
    ASSERT_NE (row, nullptr);
    row->setSize (200, 30);

    // In a 200 x 30 row the icon is a 30-pixel square ending 5 pixels before the right edge (165 +
    // 30 = 195), and the text fills 5 to 165. With the box on, the text starts 1.5 row heights
    // further right, 5 + 45 = 50, which leaves 165 - 50 = 115.
    const struct
    {
        bool inspire;
        juce::Rectangle<int> tick, text, icon;
    } cases[] = {
        { false, { 5, 0, 0, 30 }, { 5, 0, 160, 30 }, { 165, 0, 30, 30 } },
        { true, { 5, 0, 30, 30 }, { 50, 0, 115, 30 }, { 165, 0, 30, 30 } },
    };

    for (const auto& c : cases)
    {
        screen->getInspireSelectionOnOffParameter()->getValue()->setBool (c.inspire);
        pumpMessagesFor (20);
        // Fetched and sized again after each switch, so the bounds are checked at 200 x 30
        // whatever the switch did to the column.
        row = rowComponent (0, bankRow);
        row->setSize (200, 30);
        EXPECT_EQ (row->getPartBounds (0), c.tick) << c.inspire;
        EXPECT_EQ (row->getPartBounds (1), c.text) << c.inspire;
        EXPECT_EQ (row->getPartBounds (2), c.icon) << c.inspire;
    }

    // Only the tick box takes the mouse; a press there toggles the bank in the working pool.
    EXPECT_TRUE (row->hitTest (10, 10));
    EXPECT_FALSE (row->hitTest (100, 10));
    auto* bank = row->getItem()->getSoundbank();
    // Compared with the state found here, not a fixed one; the second press puts the bank back as
    // it was.
    const bool before = library().isSoundbankInWorkingPool (bank);
    row->mouseDown (mouseAt (*row, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (library().isSoundbankInWorkingPool (bank), before);
    row->mouseDown (mouseAt (*row, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (library().isSoundbankInWorkingPool (bank), before);

    // The switch on widens the root column by room for the box.
    const int withBox = columns().preferredColumnWidth (0);
    screen->getInspireSelectionOnOffParameter()->getValue()->setBool (false);
    pumpMessagesFor (20);
    // The same 1.5 row heights by which the text moved above. The cast cuts fractions: a row
    // height of 25 gives 37.
    EXPECT_EQ (withBox - columns().preferredColumnWidth (0), (int) (columns().getCurrentRowHeight() * 1.5));
    EXPECT_FALSE (rowComponent (0, bankRow)->hitTest (10, 10));
}

TEST_F (Rows, ColoursOfContainerListAreaSelectionAndTheEmptyItem)
{
    openRoot();
    clickNamed (0, TestBank::title);
    auto& area = screen->getListArea();
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    {
        // The context ends with this block, so the drawing is complete before a pixel is read.
        // Calling paint directly leaves out the area's children, which would cover its own colour.
        juce::Graphics g (image);
        area.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), 0xff292a2bu);

    const int bankRow = rowNamed (0, TestBank::title);
    auto* selected = rowComponent (0, bankRow);
    EXPECT_EQ (pixelOf (*selected, 1, 1), 0xffb9b9a4u) << "selected row";

    // Below the last row the column shows the container's colour; a column's left edge its line.
    auto& l = list (1);
    // Holds only while the rows of column 1 end above this point; a bank with enough folders to
    // fill the column would put a row here.
    EXPECT_EQ (pixelOf (l, l.getWidth() / 2, l.getHeight() - 2), 0xff191919u);
    EXPECT_EQ (pixelOf (l, 0, l.getHeight() - 2), 0xff292a2bu);

    // The empty item shows only its dashes, even when selected.
    const int emptyRow = [this] {
        for (int r = 0; r < model (0).getNumRows(); ++r)
            if (model (0).getItem (r)->getItemType() == VelorinLibraryItem::emptyItemType)
                return r;
        return -1;
    }();
    ASSERT_GE (emptyRow, 0);
    auto* empty = rowComponent (0, emptyRow);
    // Forces the selected state on the component itself, without going through a click.
    empty->update (emptyRow, true);
    auto snapshot = empty->createComponentSnapshot (empty->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (1, 1).getAlpha(), 0) << "no selection fill";
    bool dashes = false;
    // Scans the whole middle line, since a single fixed pixel could fall into a gap between
    // dashes.
    for (int x = 0; x < snapshot.getWidth(); ++x)
        dashes = dashes || snapshot.getPixelAt (x, snapshot.getHeight() / 2).getAlpha() > 0;
    EXPECT_TRUE (dashes) << "the dashes";
}

TEST_F (Rows, TheAuditionedRowShowsPauseArcAndGlowUntilTheAuditionStops)
{
    openRoot();
    openBass();
    clickRow (3, 1);

    auto chain = engine().getPrelistenChain();
    chain->loadSampleAsync (TestBank::url (1));
    // Loading is asynchronous; the parameter taking on the address is the sign that the chain has
    // the sample.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return text ("prelisten.sampleUrl") == TestBank::url (1); }));

    // Real audio comes out, and the row's arc follows the play position.
    const auto output = renderBlocks (40);
    EXPECT_GT (rmsLevel (output, 0), 0.01);
    auto* row = rowComponent (3, 1);
    // Polled by hand after rendering, so the check does not depend on a timer. Without rendered
    // blocks the play position would not have moved from the start.
    row->pollProgress();
    EXPECT_GT (row->getProgress(), 0.0f);
    EXPECT_NEAR (row->getProgress(), chain->getPlayProgress(), 1.0e-6);

    auto image = row->createComponentSnapshot (row->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (anyPixel (image, 0xffff5c00u)) << "the playing icon";
    EXPECT_FALSE (anyPixel (rowComponent (3, 0)->createComponentSnapshot (rowComponent (3, 0)->getLocalBounds(), true, 1.0f), 0xffff5c00u));

    // The glow lies under the played row.
    auto* folderModel = dynamic_cast<FolderListBoxModel*> (&model (3));
    ASSERT_NE (folderModel, nullptr);
    auto* glow = folderModel->getUnderlay();
    ASSERT_NE (glow, nullptr);
    auto* holder = rowHolder (3, 1);
    // Sharing a parent puts both bounds in the same coordinates, which is what makes comparing
    // their centres meaningful.
    EXPECT_EQ (glow->getParentComponent(), holder->getParentComponent());
    EXPECT_EQ (glow->getBounds().getCentreY(), holder->getBounds().getCentreY());
    EXPECT_EQ (glow->getRowArea().getHeight(), list (3).getRowHeight());

    // Prelistening starts off: a click in the row's icon zone switches it on, another off.
    const float iconX = (float) list (3).getWidth() - 3.0f;
    EXPECT_FALSE (prelisten().isPrelistenEnabled());
    clickRow (3, 1, {}, iconX);
    EXPECT_TRUE (prelisten().isPrelistenEnabled());
    clickRow (3, 1, {}, iconX);
    EXPECT_FALSE (prelisten().isPrelistenEnabled());

    // No audition, no glow.
    chain->loadSampleAsync ({});
    ASSERT_TRUE (pumpMessagesUntil ([this] { return text ("prelisten.sampleUrl").isEmpty(); }));
    EXPECT_EQ (folderModel->getUnderlay(), nullptr);
}

TEST_F (Rows, TheGlowScrollsWithItsRowInALongFolder)
{
    ASSERT_TRUE (importGeneratedBank (100, 100));
    openRoot();
    columns().showItem (generatedUrl (60));
    const int last = columns().getNumColumns() - 1;
    ASSERT_GT (last, 0);
    ASSERT_EQ (model (last).getNumRows(), 100);
    // The row is asked for rather than assumed to be 60, and the next line confirms that it holds
    // the wanted sample.
    const int played = list (last).getSelectedRow (0);
    ASSERT_EQ (model (last).getItem (played)->getPath(), generatedUrl (60));

    // Selected through the list, as a click does, so the row becomes the played one.
    list (last).deselectAllRows();
    list (last).selectRow (played);
    engine().getPrelistenChain()->loadSampleAsync (generatedUrl (60));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return text ("prelisten.sampleUrl") == generatedUrl (60); }));

    auto* folderModel = dynamic_cast<FolderListBoxModel*> (&model (last));
    ASSERT_NE (folderModel, nullptr);
    ASSERT_NE (folderModel->getUnderlay(), nullptr);

    // Scrolled away and back: the glow stays centred on the played row in the row holder.
    const int h = list (last).getRowHeight();
    for (const int top : { 0, 30 * h, 55 * h })
    {
        list (last).getViewport()->setViewPosition (0, top);
        pumpMessagesFor (10);
        // The expected centre does not contain the scroll offset, because the glow moves along
        // with the holder: row 60 at height 20 stays at 60 * 20 + 10 = 1210 for every position.
        EXPECT_EQ (folderModel->getUnderlay()->getBounds().getCentreY(), played * h + h / 2) << top;
    }

    // Drag descriptions: a folder row hands over its first 73 samples.
    juce::SparseSet<int> folderRow;
    // JUCE ranges exclude their end, so r to r + 1 is exactly one row.
    folderRow.addRange ({ list (last - 1).getSelectedRow (0), list (last - 1).getSelectedRow (0) + 1 });
    const auto urls = juce::StringArray::fromTokens (model (last - 1).getDragSourceDescription (folderRow).toString(), "|", {});
    ASSERT_EQ (urls.size(), FolderListBoxModel::maxDraggedFolderSamples);
    EXPECT_EQ (urls[0], model (last).getItem (0)->getPath());
    // Index 72 is the last of the 73, so both ends of the cut list are checked for order.
    EXPECT_EQ (urls[72], model (last).getItem (72)->getPath());
}

TEST_F (Rows, DragsCarryAvailableSamplesOnly)
{
    openRoot();
    openBass();
    const auto rows = [] (std::initializer_list<int> list) {
        juce::SparseSet<int> set;
        for (int r : list)
            set.addRange ({ r, r + 1 });
        return set;
    };

    EXPECT_EQ (model (3).getDragSourceDescription (rows ({ 1 })).toString(), TestBank::url (1));
    EXPECT_EQ (model (3).getDragSourceDescription (rows ({ 0, 1 })).toString(), TestBank::url (0) + "|" + TestBank::url (1));
    EXPECT_EQ (model (3).getDragSourceDescription ({}).toString(), "");
    // One folder alone stands for the samples directly inside it; two selected folders, checked
    // below, give nothing.
    EXPECT_EQ (model (2).getDragSourceDescription (rows ({ rowNamed (2, "Bass") })).toString(), TestBank::url (0) + "|" + TestBank::url (1));
    EXPECT_EQ (model (0).getDragSourceDescription (rows ({ rowNamed (0, TestBank::title) })).toString(), "") << "holds folders only";
    EXPECT_EQ (model (2).getDragSourceDescription (rows ({ 0, 1 })).toString(), "") << "folders are skipped";

    // A bank whose archive is gone: nothing of it can be dragged.
    juce::TemporaryFile archive (".velorin");
    ASSERT_TRUE (LibraryGenerator::writeBank (archive.getFile(), "Gone Bank", 3, 3));
    const auto added = library().addSoundbankWithProgress (archive.getFile().getFullPathName());
    ASSERT_NE (std::get_if<juce::int64> (&added), nullptr);
    pumpMessagesFor (50);
    columns().showItem ("velorin:Gone Bank/" + LibraryGenerator::samplePath (1, 3));
    const int last = columns().getNumColumns() - 1;
    ASSERT_GT (last, 0);
    // Deleted only after the sample is shown and selected, so the row still exists while its
    // archive does not.
    ASSERT_TRUE (archive.getFile().deleteFile());
    const int selectedRow = list (last).getSelectedRow (0);
    ASSERT_GE (selectedRow, 0);
    EXPECT_EQ (model (last).getDragSourceDescription (rows ({ selectedRow })).toString(), "");
    EXPECT_FALSE (isAvailableSample (model (last).getItem (selectedRow).get(), &library()));
    EXPECT_FALSE (isAvailableSample (model (2).getItem (0).get(), &library())) << "a folder";
}

TEST_F (Rows, RowsPollTheAuditionWhileTheLoaderSwapsSamplesAndFiltersChangeElsewhere)
{
    openRoot();
    openBass();
    clickRow (3, 0);
    auto chain = engine().getPrelistenChain();
    auto& filters = library().getFilterOptions();

    std::atomic<bool> done { false };
    // Nothing between here and the join may return early, such as an ASSERT: destroying a thread
    // that is still joinable ends the program.
    std::thread worker ([&] {
        for (int i = 0; i < 40; ++i)
        {
            chain->loadSampleAsync (TestBank::url (i % 2));
            // Sets the filter on every third pass and clears it on the others. The last pass, i =
            // 39, sets it, so it has to be cleared again after the join.
            filters.selectFilterValue (LibraryFilterOptions::sampleType, i % 3 == 0 ? 1 : -1);
        }
        done = true;
    });

    while (! done)
    {
        renderBlocks (1);
        // The column count is tested before each row, since a filter change handled while pumping
        // can rebuild the columns, and column 3 may then be gone.
        for (int r = 0; r < 2 && columns().getNumColumns() == 4; ++r)
            if (auto* row = rowComponent (3, r))
                row->pollProgress();
        pumpMessagesFor (1);
    }
    worker.join();

    filters.selectFilterValue (LibraryFilterOptions::sampleType, -1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return filters.getActiveFilters().isEmpty(); }));
    pumpMessagesFor (50);
    // The number of columns left depends on how the two threads interleaved, so only a minimum is
    // required; the main result is that the loop ran to its end.
    EXPECT_GE (columns().getNumColumns(), 1);
}
} // namespace velorin::test
