/*
 * Drives the sound-bank page the way a user does and checks the outcome in the database file, on
 * disk and in painted pixels. A test first opens the page with showPage(), then installs a
 * scripted file chooser and dialog answers, and then clicks, drops or right-clicks. Those scripts
 * have to stand before the action, because the handler asks its questions while it runs. Task
 * titles add up over a test, so checks compare counts rather than look for a single run. A
 * timer-based reader keeps painting the table during one long scenario, so that reads overlap with
 * the handlers' work.
 */
#include "gui/shell/DesktopHooks.h"
#include "tests/gui/MouseEvents.h"
#include "tests/gui/shell/DialogAnswers.h"
#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/SoundbankLibraryFixture.h"

#include "settings/VelorinPreferencesFile.h"

namespace velorin::test
{
namespace
{
// Fully opaque ARGB, which matters because pixelsOf() compares whole colours including alpha.
constexpr juce::uint32 orange = 0xFFFF5C00;

// The helpers that reach the table go through page, which stays null until showPage() has run, so
// each test opens the page before it uses them.
class SoundbankPageTest : public SoundbankLibraryTest
{
protected:
    SoundbankPageTest()
    {
        // The stored folder lives in a file that outlasts a single test, so it is cleared before
        // each one. Otherwise a folder saved earlier could change where a chooser starts.
        forgetSampleFolder();
    }

    juce::TableListBox& table() { return *page->getTable(); }
    juce::TableListBoxModel& model() { return *table().getModel(); }

    /** Presses and releases the mouse on the row's Status cell with the modifiers. */
    void clickRow (int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // A table has components only for rows it currently shows, so the row must exist and be in
        // view. A failed assertion leaves this helper, not the calling test.
        auto* rowComponent = table().getComponentForRowNumber (row);
        ASSERT_NE (rowComponent, nullptr) << row;
        const auto event = mouseAt (*rowComponent, { 20.0f, 5.0f }, mods);
        // Both halves of the click are needed: the table selects an unselected row on the press,
        // but reduces a multiple selection to the clicked row on the release.
        rowComponent->mouseDown (event);
        rowComponent->mouseUp (event);
    }

    /** Clicks the button as a user does and waits until its handler has returned. */
    void click (juce::Button& button)
    {
        bool done = false;
        // triggerClick() only posts a message, so the flag is posted behind it. If the handler
        // runs a message loop of its own, the flag may be set early, but the wait below cannot
        // look at it until the handler has returned, since both share this thread.
        button.triggerClick();
        juce::MessageManager::callAsync ([&done] { done = true; });
        EXPECT_TRUE (pumpMessagesUntil ([&done] { return done; }, 60000));
    }

    // Gives the bank's index in the library's list, which the tests use as its table row, or -1
    // for an unknown title. Look it up again after an import or removal, because the rows shift.
    int rowOf (const juce::String& title)
    {
        for (int row = 0; row < library().getNumSoundbanks(); ++row)
            if (library().getSoundbank (row)->getTitle() == title)
                return row;
        return -1;
    }

    /** The stored "sampleFolder" of the preferences file on disk; "" when the file has none. */
    static juce::String storedSampleFolder()
    {
        // Parses the file itself instead of asking the preferences object, so a value that was set
        // but not saved does not count. A missing or unreadable file gives no XML and ends in the
        // empty string below.
        if (auto xml = juce::parseXML (getPreferencesFile()->getFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "sampleFolder")
                    return value->getStringAttribute ("val");
        return {};
    }

    static void forgetSampleFolder()
    {
        getPreferencesFile()->removeValue ("sampleFolder");
        // Removing the value changes the object in memory; saving brings the file in line, which
        // is what storedSampleFolder() reads.
        getPreferencesFile()->save();
        ASSERT_EQ (storedSampleFolder(), "");
    }

    // Makes a file with an acceptable name and unusable content, so it passes the checks on the
    // extension and fails when the import reads it.
    juce::File writeBrokenArchive (const juce::String& name)
    {
        auto file = bankFolder.getChildFile (name);
        file.replaceWithText ("this is no sound-bank archive");
        return file;
    }

    /** The front end's own text for an archive it cannot add. */
    juce::String importErrorFor (const juce::File& archive)
    {
        // Runs a real import to obtain the text, so the tests need not repeat its wording.
        // Alternative 1 of the result holds the error; with a good archive the bank would be added
        // and the marker "(imported)" returned, which matches no error message.
        std::atomic<double> progress { 0.0 };
        const auto result = library().addSoundbank (archive.getFullPathName(), progress);
        return result.index() == 1 ? std::get<1> (result) : juce::String ("(imported)");
    }

    // Counts the tasks of this title since the test began. It does not reset between actions, so a
    // loop has to note the value beforehand and compare with that.
    int count (const juce::String& taskTitle) { int n = 0;
        for (const auto& title : taskTitles())
            n += title == taskTitle ? 1 : 0;
        return n; }

    static juce::Image paintCell (juce::TableListBoxModel& tableModel, int row, int column, bool selected)
    {
        // The image starts out cleared to transparent, so every pixel that differs afterwards was
        // painted by the cell.
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        tableModel.paintCell (g, row, column, 200, 24, selected);
        return image;
    }

    /** How many pixels of the image are exactly the opaque colour. */
    static int pixelsOf (const juce::Image& image, juce::Colour colour)
    {
        // Blended pixels at the edges of letters do not match, so a count above zero means at
        // least one pixel has the full text colour.
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    }

    // A default colour is transparent black, so for a 200 by 24 cell all 4800 pixels must be
    // untouched.
    static bool isBlank (const juce::Image& image) { return pixelsOf (image, juce::Colour()) == image.getWidth() * image.getHeight(); }
};

/** Reads every row of the table as painting and tooltips do, on each timer tick of the message
    loop, also while the handlers wait for their tasks (for ThreadSanitizer). */
class TableReader : private juce::Timer
{
public:
    // The timer fires on the message thread and uses the table by reference, so a reader must go
    // before the page does. As a local of the test body it is destroyed before the fixture resets
    // page.
    explicit TableReader (juce::TableListBox& tableToRead) : table (tableToRead) { startTimer (2); }
    ~TableReader() override { stopTimer(); }

    int reads = 0;

private:
    void timerCallback() override
    {
        auto& model = *table.getModel();
        juce::Image image (juce::Image::ARGB, 120, 20, true);
        juce::Graphics g (image);

        // Runs one row past the end on purpose: with three banks it reads rows 0 to 3, and row 3
        // has no bank. The row count is asked for again on each pass, as it changes while banks
        // are added or removed.
        for (int row = 0; row <= model.getNumRows(); ++row)
            for (int column : { 1, 2, 4 })
            {
                model.paintCell (g, row, column, 120, 20, row == 0);
                model.getCellTooltip (row, column);
            }

        model.selectedRowsChanged (0);
        ++reads;
    }

    juce::TableListBox& table;
};
} // namespace

TEST_F (SoundbankPageTest, TableListsBanksByTitleAndMarksOnlyTheMissingArchive)
{
    // The path is taken before the file is deleted and the library reloaded, since the reload may
    // replace the bank object.
    const juce::File bravoArchive (library().getSoundbankByTitle ("Bravo Bank")->getFullPathName());
    ASSERT_TRUE (bravoArchive.deleteFile());
    library().reloadSoundbanks(); // as the next start of the player finds it
    showPage();

    // The fixture imported Charlie, Alpha, Bravo, so rows in alphabetical order show that the
    // table sorts by title and not by import.
    ASSERT_EQ (model().getNumRows(), 3);
    for (const auto& [row, title] : { std::pair { 0, "Alpha Bank" }, { 1, "Bravo Bank" }, { 2, "Charlie Bank" } })
        EXPECT_EQ (model().getCellTooltip (row, 4), juce::String (title) + ": " + bankFolder.getChildFile (juce::String (title) + ".velorin").getFullPathName());
    EXPECT_EQ (model().getCellTooltip (1, 1), "Bravo Bank: " + bravoArchive.getFullPathName()) << "the same for every column";
    EXPECT_EQ (model().getCellTooltip (3, 2), "");
    EXPECT_TRUE (isBlank (paintCell (model(), 3, 2, false))) << "a row without a bank paints nothing";

    // Status: "missing" in orange for Bravo only; the other cells are white text.
    EXPECT_GT (pixelsOf (paintCell (model(), 1, 1, false), juce::Colour (orange)), 0);
    EXPECT_TRUE (isBlank (paintCell (model(), 0, 1, false)));
    EXPECT_TRUE (isBlank (paintCell (model(), 2, 1, false)));
    EXPECT_GT (pixelsOf (paintCell (model(), 0, 2, false), juce::Colours::white), 0);
    EXPECT_GT (pixelsOf (paintCell (model(), 0, 4, true), juce::Colour (0xFFCDCDBE)), 0) << "a selected row's text";
    // A path longer than its cell ends in an ellipsis that keeps clear of the next column, at any
    // width of the cell (the ellipsis stands where a whole character ends).
    for (int width = 150; width < 180; ++width)
    {
        juce::Image cell (juce::Image::ARGB, width, 24, true);
        {
            // The inner scope ends the graphics context before the pixels are read, so that all
            // drawing has reached the image.
            juce::Graphics g (cell);
            model().paintCell (g, 0, 4, width, 24, false);
        }
        // Holds the column just after the rightmost painted pixel. Ink last seen at x = 140 gives
        // 141, which passes for a width of 150 because it lies above 75 and not above 144.
        int inkRight = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < cell.getHeight(); ++y)
                if (cell.getPixelAt (x, y).getAlpha() > 0)
                    inkRight = x + 1;
        // Without this lower bound a cell that painted little or nothing would pass the check for
        // the right margin.
        EXPECT_GT (inkRight, width / 2);
        EXPECT_LE (inkRight, width - 6) << "at " << width << " the text's ink ends " << width - inkRight << " px before the next column";
    }

    juce::Image background (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (background);
        model().paintRowBackground (g, 0, 10, 10, true);
    }
    const auto fill = background.getPixelAt (5, 5);
    // 0x66 is 102 of 255, or 40 percent. The image stores colours multiplied by alpha, so they
    // come back rounded: 0xA4 is 164, stored as 65 or 66, and read as about 163 or 165. Hence the
    // tolerance of 2 for red and blue.
    EXPECT_EQ (fill.getAlpha(), 0x66);
    EXPECT_NEAR (fill.getRed(), 0xB9, 2);
    EXPECT_NEAR (fill.getBlue(), 0xA4, 2);

    auto& header = table().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 3);
    // Names are looked up by column id, not by position: the third visible column has id 4.
    EXPECT_EQ (header.getColumnName (1), "Status");
    EXPECT_EQ (header.getColumnName (2), "Name");
    EXPECT_EQ (header.getColumnName (4), "Location");
    EXPECT_TRUE (header.isStretchToFitActive());
    // 80, 80 and 280 stretched to the table: the framework shares the extra width out evenly.
    EXPECT_NEAR (header.getColumnWidth (4) - header.getColumnWidth (1), 280 - 80, 2);
    EXPECT_NEAR (header.getTotalWidth(), table().getVisibleContentWidth(), 2) << "over the table's whole width";
    // Equal starting widths plus equal shares stay equal. A table 740 wide has 300 to spare over
    // 440, which would make the columns 180, 180 and 380.
    EXPECT_EQ (header.getColumnWidth (1), header.getColumnWidth (2));
    EXPECT_EQ (model().getColumnAutoSizeWidth (1), 80);
    // Zero tells the table not to auto-size this column.
    EXPECT_EQ (model().getColumnAutoSizeWidth (4), 0);

    // REMOVE follows any selection, EXPORT WAV exactly one available bank.
    struct Step
    {
        // The first row gets a plain click, which replaces the previous step's selection; the
        // others are added with the command modifier.
        std::vector<int> rows;
        bool removeEnabled, exportEnabled;
    };
    EXPECT_FALSE (page->getRemoveButton()->isEnabled());
    EXPECT_FALSE (page->getExportButton()->isEnabled());
    // Row 1 is Bravo, whose archive was deleted, so it can be removed but not exported. Rows 0 and
    // 2 are both available, yet two banks at once also rule out an export. The last step shows
    // that going back to one row enables it again.
    for (const auto& step : { Step { { 0 }, true, true }, Step { { 1 }, true, false }, Step { { 0, 2 }, true, false },
                              Step { { 2 }, true, true } })
    {
        clickRow (step.rows[0]);
        for (size_t i = 1; i < step.rows.size(); ++i)
            clickRow (step.rows[i], juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);

        EXPECT_EQ (table().getNumSelectedRows(), (int) step.rows.size());
        EXPECT_EQ (page->getRemoveButton()->isEnabled(), step.removeEnabled) << step.rows[0];
        EXPECT_EQ (page->getExportButton()->isEnabled(), step.exportEnabled) << step.rows[0];
    }
}

TEST_F (SoundbankPageTest, AnEmptyTableSaysHowToAddBanks)
{
    auto& shown = showPage();
    shown.setSize (600, 400);
    // A band 80 high that begins 80 below the header. It is worked out on each call, so both
    // snapshots use the table's current bounds.
    const auto hintArea = [&] { return table().getBounds().withTrimmedTop (table().getHeader().getHeight() + 80).withHeight (80); };
    const juce::Colour hint (0xffb9b9a4);
    // The same area is checked with banks present, so the later find cannot come from something
    // that is painted there anyway.
    EXPECT_TRUE (pixelsOfColour (snapshot (shown), hintArea(), hint, 12).isEmpty()) << "banks listed: no hint";

    // The ids are collected first, because removing banks changes the list being walked.
    juce::Array<juce::int64> ids;
    for (int row = 0; row < library().getNumSoundbanks(); ++row)
        ids.add (library().getSoundbank (row)->getId());
    EXPECT_EQ (library().removeSoundbanks (ids, false), "");
    // The banks were removed through the library and not through the page, so the table has to be
    // told to ask for its rows again.
    table().updateContent();
    ASSERT_EQ (model().getNumRows(), 0);
    EXPECT_FALSE (pixelsOfColour (snapshot (shown), hintArea(), hint, 12).isEmpty()) << SoundbanksConfigComponent::emptyTableText;
}

TEST_F (SoundbankPageTest, AddImportsWhatTheUserAgreedToThenOptimisesAndRemembersTheFolder)
{
    showPage();
    const auto delta = writeArchive ("Delta Bank"), echo = writeArchive ("Echo Bank");
    const auto broken = writeBrokenArchive ("Broken Bank.velorin");
    const auto foxtrot = writeArchive ("Foxtrot Bank");

    struct Case
    {
        const char* name;
        juce::Array<juce::File> chosen;
        std::initializer_list<const char*> clicks;
        juce::StringArray imported;
        bool failed;
    };

    // The order matters, as each case starts with the library the previous one left. Delta is
    // declined twice, then imported by the third case, so the last case adds Foxtrot alone.
    // Foxtrot comes before the broken archive and stays imported despite the failure. The third
    // answer there closes the error dialog.
    const Case cases[] = {
        { "cancelled agreement", { delta }, { "CANCEL" }, {}, false },
        { "declined confirmation", { delta }, { "OK", "NO" }, {}, false },
        { "agreed", { delta, echo }, { "OK", "YES" }, { "Delta Bank", "Echo Bank" }, false },
        { "broken second of three", { foxtrot, broken, delta }, { "OK", "YES", "OK" }, { "Foxtrot Bank" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A successful case stores a folder. Cleared here, it cannot hide a missing write in the
        // next case, spoil the check that a failure writes nothing, or move the chooser's start
        // location.
        forgetSampleFolder();
        const auto before = titlesInDatabaseFile();
        const int optimisations = count ("OPTIMIZING DATABASE");

        juce::Array<DesktopHooks::FileRequest> requests;
        DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest& request) {
            requests.add (request);
            return c.chosen;
        });
        DialogAnswers answers (c.clicks);
        click (*page->getAddButton());

        ASSERT_EQ (requests.size(), 1);
        EXPECT_EQ (requests[0].title, "Add Soundbanks");
        EXPECT_EQ (requests[0].wildcard, "*.velorin");
        EXPECT_TRUE (requests[0].allowMultiple);
        EXPECT_EQ (requests[0].startLocation, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
        EXPECT_TRUE (answers.allAnswered());
        EXPECT_TRUE (answers.unexpected.isEmpty()) << answers.unexpected.joinIntoString ("\n");
        ASSERT_GE (answers.shown.size(), 1);
        EXPECT_TRUE (answers.shown[0].contains ("PLEASE REVIEW THE LICENSE AGREEMENT FOR THE SOUNDBANKS BEING ADDED"));

        auto expected = before;
        expected.addArray (c.imported);
        // The arrays are compared element by element and the query returns titles in order, so the
        // added ones must be sorted in.
        expected.sort (false);
        EXPECT_EQ (titlesInDatabaseFile(), expected);
        EXPECT_EQ (model().getNumRows(), expected.size());
        EXPECT_NE (table().getComponentForRowNumber (expected.size() - 1), nullptr) << "the table shows every row";

        if (c.failed)
        {
            ASSERT_EQ (answers.shown.size(), 3);
            EXPECT_TRUE (answers.shown[2].containsIgnoreCase ("Failed to add Soundbank")) << answers.shown[2];
            EXPECT_TRUE (answers.shown[2].contains (importErrorFor (broken))) << answers.shown[2];
            EXPECT_EQ (count ("OPTIMIZING DATABASE"), optimisations) << "no optimisation after a failure";
            EXPECT_EQ (storedSampleFolder(), "") << "the folder is not written after a failure";
        }
        else
        {
            EXPECT_EQ (count ("OPTIMIZING DATABASE"), optimisations + 1) << "optimised even when nothing was accepted";
            // The expected folder is the one the chooser started in, although the chosen archives
            // lie in bankFolder.
            EXPECT_EQ (storedSampleFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName());
        }
    }

    // A cancelled chooser ends the handler: no prompt, no task.
    const auto tasks = taskTitles().size();
    DesktopHooks::ScopedFileChooser cancelled ([] (const DesktopHooks::FileRequest&) { return juce::Array<juce::File>(); });
    DialogAnswers none;
    click (*page->getAddButton());
    EXPECT_TRUE (none.shown.isEmpty());
    EXPECT_EQ (taskTitles().size(), tasks);
}

TEST_F (SoundbankPageTest, DropsTakeOnlySoundBankArchivesAndAskFirst)
{
    auto& shown = showPage();
    const auto golf = writeArchive ("Golf Bank");
    // Written directly because writeArchive() would add a lower-case extension. The file name also
    // differs from the bank's title, so the check further down shows that the title comes from the
    // archive.
    const auto hotel = bankFolder.getChildFile ("HOTEL.VELORIN");
    ASSERT_TRUE (LibraryGenerator::writeBank (hotel, "Hotel Bank", samplesPerBank, samplesPerFolder));
    const auto broken = writeBrokenArchive ("Broken.velorin");

    // One unsuitable file turns down the whole drag. The .wav does not exist, so the answer rests
    // on the name, just as the broken archive is accepted below.
    EXPECT_FALSE (shown.isInterestedInFileDrag ({ golf.getFullPathName(), bankFolder.getChildFile ("loop.wav").getFullPathName() }));
    EXPECT_TRUE (shown.isInterestedInFileDrag ({ hotel.getFullPathName() })) << "capitals are accepted";
    EXPECT_TRUE (shown.isInterestedInFileDrag ({ golf.getFullPathName(), broken.getFullPathName() }));

    const auto drop = [&] (const juce::File& file, std::initializer_list<const char*> clicks) {
        DialogAnswers answers (clicks);
        // The handler is called directly, and the answers are checked as soon as it returns.
        shown.filesDropped ({ file.getFullPathName() }, 10, 10);
        EXPECT_TRUE (answers.allAnswered());
        EXPECT_TRUE (answers.unexpected.isEmpty()) << answers.unexpected.joinIntoString ("\n");
    };

    const auto before = titlesInDatabaseFile();
    for (auto clicks : { std::initializer_list<const char*> { "CANCEL" }, std::initializer_list<const char*> { "OK", "NO" } })
    {
        drop (golf, clicks);
        EXPECT_EQ (titlesInDatabaseFile(), before);
        // Unlike the ADD button, which optimises even when the user declines.
        EXPECT_EQ (count ("OPTIMIZING DATABASE"), 0) << "a declined drop runs no optimisation";
    }

    drop (hotel, { "OK", "YES" });
    EXPECT_TRUE (titlesInDatabaseFile().contains ("Hotel Bank"));
    EXPECT_EQ (model().getNumRows(), 4);
    EXPECT_EQ (count ("OPTIMIZING DATABASE"), 1);

    drop (broken, { "OK", "YES" });
    // After a drop the failure arrives as a recorded warning box and not as a scripted dialog, so
    // two answers are enough here.
    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].title, "Failed to add Soundbank");
    EXPECT_EQ (user.warnings[0].message, importErrorFor (broken));
    EXPECT_EQ (count ("OPTIMIZING DATABASE"), 1);
}

TEST_F (SoundbankPageTest, RemoveAsksThenRemovesRowsAndDeletesArchivesOnlyWhenAsked)
{
    showPage();
    const auto archiveOf = [this] (const char* title) { return bankFolder.getChildFile (juce::String (title) + ".velorin"); };
    const auto remove = [&] (std::vector<int> rows, std::initializer_list<const char*> clicks) {
        // The plain click also drops whatever an earlier, declined removal left selected: after
        // the first call all three rows are still selected when Alpha alone is chosen.
        clickRow (rows[0]);
        for (size_t i = 1; i < rows.size(); ++i)
            clickRow (rows[i], juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
        DialogAnswers answers (clicks);
        click (*page->getRemoveButton());
        EXPECT_TRUE (answers.allAnswered());
        EXPECT_TRUE (answers.unexpected.isEmpty()) << answers.unexpected.joinIntoString ("\n");
        return answers.shown;
    };
    const juce::String warning (" from your library? This will permanently delete your tags and rating for the contained samples "
                                "and can not be undone.\n");

    auto shown = remove ({ 0, 1, 2 }, { "No" });
    ASSERT_EQ (shown.size(), 1);
    EXPECT_TRUE (shown[0].contains ("Are you sure you want to remove the 3 selected soundbanks" + warning)) << shown[0];
    EXPECT_EQ (titlesInDatabaseFile().size(), 3);

    shown = remove ({ rowOf ("Alpha Bank") }, { "No" });
    EXPECT_TRUE (shown[0].contains ("Are you sure you want to remove the soundbank 'Alpha Bank'" + warning)) << shown[0];
    EXPECT_EQ (titlesInDatabaseFile().size(), 3);
    EXPECT_EQ (count ("REMOVING SOUNDBANKS..."), 0);

    // The question about the files follows only after the first "Yes"; "No" to it removes the bank
    // from the library and leaves the archive on disk.
    shown = remove ({ rowOf ("Alpha Bank") }, { "Yes", "No" });
    ASSERT_EQ (shown.size(), 2);
    EXPECT_TRUE (shown[1].contains ("Do you also want to delete the soundbank files from your computer?")) << shown[1];
    EXPECT_EQ (titlesInDatabaseFile(), juce::StringArray ("Bravo Bank", "Charlie Bank"));
    EXPECT_TRUE (archiveOf ("Alpha Bank").existsAsFile());
    EXPECT_EQ (model().getNumRows(), 2);
    EXPECT_EQ (table().getNumSelectedRows(), 0);
    EXPECT_FALSE (page->getRemoveButton()->isEnabled());

    // With Alpha gone, rows 0 and 1 are now Bravo and Charlie.
    remove ({ 0, 1 }, { "Yes", "Yes" });
    EXPECT_TRUE (titlesInDatabaseFile().isEmpty());
    EXPECT_FALSE (archiveOf ("Bravo Bank").exists());
    EXPECT_FALSE (archiveOf ("Charlie Bank").exists());
    EXPECT_TRUE (archiveOf ("Alpha Bank").existsAsFile());
    // One task for each confirmed removal, however many banks it covers: the first took one bank,
    // the second two.
    EXPECT_EQ (count ("REMOVING SOUNDBANKS..."), 2);
    EXPECT_EQ (model().getNumRows(), 0);
}

TEST_F (SoundbankPageTest, WithoutAMainComponentNothingIsAcceptedOrRemoved)
{
    auto& alone = showPage (false);
    alone.setSize (600, 400);
    const auto delta = writeArchive ("Delta Bank");
    // Has no answers to give and records any prompt that appears, for the check at the end.
    DialogAnswers none;

    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest&) { return juce::Array<juce::File> { delta }; });
    // Calls the handler directly, so its effects can be checked on the next line without waiting
    // for a message.
    alone.buttonClicked (alone.getAddButton());
    EXPECT_EQ (titlesInDatabaseFile().size(), 3);
    EXPECT_EQ (count ("OPTIMIZING DATABASE"), 1) << "ADD still optimises";
    EXPECT_NE (storedSampleFolder(), "") << "and remembers the folder";

    alone.filesDropped ({ delta.getFullPathName() }, 1, 1);
    EXPECT_EQ (titlesInDatabaseFile().size(), 3);

    alone.getTable()->selectRow (0);
    alone.buttonClicked (alone.getRemoveButton());
    EXPECT_EQ (titlesInDatabaseFile().size(), 3);
    EXPECT_EQ (count ("REMOVING SOUNDBANKS..."), 0);

    // Gives a prompt that was posted rather than opened at once the time to show up.
    pumpMessagesFor (50);
    EXPECT_TRUE (none.shown.isEmpty()) << none.shown.joinIntoString ("\n");
}

TEST_F (SoundbankPageTest, ExportWritesTheBanksSamplesAndTheMenuRevealsTheArchivesFolder)
{
    showPage();
    const int charlie = rowOf ("Charlie Bank");
    const auto archive = bankFolder.getChildFile ("Charlie Bank.velorin");
    const auto target = testHomeFolder().getNonexistentChildFile ("export", "");
    ASSERT_TRUE (target.createDirectory());

    juce::Array<DesktopHooks::FileRequest> requests;
    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest& request) {
        requests.add (request);
        return juce::Array<juce::File> { target };
    });
    clickRow (charlie);
    click (*page->getExportButton());

    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0].kind, DesktopHooks::FileRequest::Kind::openFolder);
    EXPECT_EQ (requests[0].title, "Select target location for exporting soundbank 'Charlie Bank'");
    EXPECT_EQ (requests[0].startLocation, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    const auto written = target.findChildFiles (juce::File::findFiles, true, "*");
    EXPECT_EQ (written.size(), samplesPerBank);
    KTArchive::KTFileArchive reader (archive);
    ASSERT_EQ (reader.getError(), 0);

    for (int i = 0; i < samplesPerBank; ++i)
    {
        const auto path = LibraryGenerator::samplePath (i, samplesPerFolder);
        const juce::File* exported = nullptr;
        // The leading slash makes the match begin at a folder or file name, so a longer name with
        // the same ending does not count. The pointer kept here stays valid because the list is
        // not changed afterwards.
        for (const auto& file : written)
            if (file.getFullPathName().endsWith ("/" + path))
                exported = &file;
        ASSERT_NE (exported, nullptr) << path;

        std::optional<int> entry;
        // Stops at the first entry whose path ends in the sample's path, which allows for a prefix
        // inside the archive.
        for (int n = 0; n < reader.getNumFiles() && ! entry; ++n)
            if (reader.getEntryInfo (n).path.endsWith (path))
                entry = n;
        ASSERT_TRUE (entry.has_value()) << path;

        juce::MemoryBlock expected, actual;
        reader.createInputStream (*entry)->readIntoMemoryBlock (expected);
        exported->loadFileAsData (actual);
        EXPECT_EQ (actual, expected) << path;
    }

    // Right click: "Open soundbank location" reveals the folder holding the archive.
    juce::Array<juce::File> revealed;
    DesktopHooks::ScopedReveal reveal ([&] (const juce::File& file) { revealed.add (file); });
    user.menuAnswer = [] (const juce::PopupMenu&) { return 1; };
    // Charlie is row 2 of 3, so 2 + 1 is past the end and row 0 is clicked instead. The click on
    // another row first makes Charlie's the second entry in the list of revealed folders.
    clickRow (charlie + 1 < model().getNumRows() ? charlie + 1 : 0, juce::ModifierKeys::rightButtonModifier);
    clickRow (charlie, juce::ModifierKeys::rightButtonModifier);
    ASSERT_FALSE (user.menus.empty());
    juce::PopupMenu::MenuItemIterator items (user.menus.back());
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Open soundbank location");
    ASSERT_EQ (revealed.size(), 2);
    EXPECT_EQ (revealed[1], bankFolder);

    // Row 7 has no component to click, so the model is called directly.
    model().cellClicked (7, 1, mouseAt (table(), { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (revealed.size(), 2) << "a row without a bank reveals nothing";
    target.deleteRecursively();
}

TEST_F (SoundbankPageTest, AddTwoRemoveOneWithItsFileAndExportTheOther)
{
    showPage();
    const auto india = writeArchive ("India Bank"), juliett = writeArchive ("Juliett Bank");
    const auto exportFolder = testHomeFolder().getNonexistentChildFile ("export", "");
    exportFolder.createDirectory();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();

    // The hook captures this variable by reference, so one chooser can hand out the archives first
    // and the export folder later.
    juce::Array<juce::File> nextChoice { india, juliett };
    DesktopHooks::ScopedFileChooser chooser ([&] (const DesktopHooks::FileRequest&) { return nextChoice; });
    // Runs from here to the end of the test, so adding, removing and exporting each overlap with
    // table reads.
    TableReader reader (table());

    {
        DialogAnswers answers { "OK", "YES" };
        click (*page->getAddButton());
        EXPECT_TRUE (answers.allAnswered());
    }
    EXPECT_EQ (titlesInDatabaseFile(), juce::StringArray ("Alpha Bank", "Bravo Bank", "Charlie Bank", "India Bank", "Juliett Bank"));
    EXPECT_EQ (storedSampleFolder(), documents);
    EXPECT_EQ (model().getNumRows(), 5);

    {
        clickRow (rowOf ("India Bank"));
        DialogAnswers answers { "Yes", "Yes" };
        click (*page->getRemoveButton());
        EXPECT_TRUE (answers.allAnswered());
    }
    EXPECT_FALSE (titlesInDatabaseFile().contains ("India Bank"));
    EXPECT_FALSE (india.exists());
    EXPECT_TRUE (juliett.existsAsFile());

    nextChoice = { exportFolder };
    clickRow (rowOf ("Juliett Bank"));
    click (*page->getExportButton());
    EXPECT_EQ (exportFolder.findChildFiles (juce::File::findFiles, true, "*.wav").size(), samplesPerBank);
    // The export used another folder, and the one remembered by ADD must still be stored.
    EXPECT_EQ (storedSampleFolder(), documents);
    // Proves that the reader really ran; without a tick the overlap this test is meant to create
    // would not have happened.
    EXPECT_GT (reader.reads, 0);
    exportFolder.deleteRecursively();
}
} // namespace velorin::test
