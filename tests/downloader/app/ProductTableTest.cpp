#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/ProductTable.h"
#include "downloader/service/SoundbankDatabase.h"
#include "settings/LegibleText.h"
#include "tests/common/TextFit.h"
#include "tests/downloader/app/ProductActionsFixture.h"

using namespace velorin::test;
using ProductTableComponents::Row;

namespace
{
constexpr juce::uint32 orange = 0xffff5c00, red = 0xffdf1379, green = 0xff2bf02d;

/** What a status display shows: the word, its colour, the names of the visible controls and the
    bar's text when the bar shows. */
struct Shown
{
    juce::String word;
    juce::uint32 colour;
    juce::String controls;
    juce::String barText;
};

Shown shownBy (Row::StatusDisplay& d)
{
    juce::StringArray visible;
    const std::pair<juce::Component*, const char*> controls[] = {
        { d.downloadButton.get(), "download" }, { d.progressBar.get(), "bar" },     { &d.speedLabel, "speed" },
        { d.pauseButton.get(), "pause" },       { d.forceButton.get(), "force" },   { d.resumeButton.get(), "resume" },
        { d.importButton.get(), "import" },
    };
    for (const auto& [control, name] : controls)
        if (control->isVisible())
            visible.add (name);
    return { d.statusLabel.getText(), d.statusLabel.findColour (juce::Label::textColourId).getARGB(), visible.joinIntoString (" "),
             d.progressBar->isVisible() ? d.progressBar->getButtonText() : juce::String() };
}

/** Every visible control of the display has room; the ones hidden have none or are hidden. */
void expectShows (Row::StatusDisplay& d, ProductStatus status, const juce::String& barText = {})
{
    struct Expected
    {
        const char* word;
        juce::uint32 colour;
        const char* controls;
        bool refreshing;
    };
    static const std::map<ProductStatus, Expected> table = {
        { ProductStatus::missing, { "Missing", red, "download", false } },
        { ProductStatus::paused, { "Paused", orange, "bar resume", false } },
        { ProductStatus::queued, { "Downloading", orange, "bar force", false } },
        { ProductStatus::downloading, { "Downloading", orange, "bar speed pause", true } },
        { ProductStatus::importing, { "Downloading", orange, "bar", false } },
        { ProductStatus::notImported, { "Not Imported", orange, "import", false } },
        { ProductStatus::installed, { "Installed", green, "", false } },
    };
    const auto& expected = table.at (status);
    const auto shown = shownBy (d);
    EXPECT_EQ (d.status, status);
    EXPECT_EQ (shown.word, expected.word);
    EXPECT_EQ (juce::String::toHexString ((int) shown.colour), juce::String::toHexString ((int) expected.colour));
    EXPECT_EQ (shown.controls, expected.controls);
    EXPECT_EQ (d.isRefreshing(), expected.refreshing);
    if (barText.isNotEmpty())
    {
        EXPECT_EQ (shown.barText, barText);
    }
    for (auto* child : d.getChildren())
    {
        if (child->isVisible())
        {
            EXPECT_FALSE (child->getBounds().isEmpty()) << child->getName();
        }
    }
}

/** The summary's plain text and the colour of its size part (transparent without one). */
std::pair<juce::String, juce::uint32> summaryOf (const DownloadProgressLabel& label)
{
    const auto& text = label.getText();
    juce::uint32 sizeColour = 0;
    if (text.getNumAttributes() == 3)
        sizeColour = text.getAttribute (1).colour.getARGB();
    return { text.getText(), sizeColour };
}

/** A product record of the list that the service never heard of: it shows as missing. */
UserProduct madeUpProduct (int id, const juce::String& name, std::vector<int> sizesMb = { 1 })
{
    UserProduct product;
    product.productId = id;
    product.productName = name;
    for (const auto size : sizesMb)
        product.packages.push_back ({ id * 10 + (int64_t) product.packages.size(), name, size });
    return product;
}

/**
    The product table as the sound-bank view holds it: the window's view, given the model's list at
    once and again on every productsChanged.
*/
struct Table : Actions,
               ProductController::Listener
{
    ProductTable* table = nullptr;

    ~Table() override
    {
        if (app != nullptr)
            products().removeListener (this);
    }

    bool open (const std::vector<ProductSpec>& specs)
    {
        if (! start (specs))
            return false;
        // The table stands alone in the window: the view controller would put the sound-bank
        // view in its place at the next list change.
        products().removeListener (&app->getViewController());
        auto owned = std::make_unique<ProductTable> (*app);
        table = owned.get();
        table->setProducts (app->getModel().products);
        main().showView (std::move (owned));
        products().addListener (this);
        return table->getWidth() > 0;
    }

    void productsChanged() override { table->setProducts (app->getModel().products); }

    Row& row (int productId)
    {
        for (auto& r : table->table.rows)
            if (r->product.productId == productId)
                return *r;
        ADD_FAILURE() << "no row for " << productId;
        return *table->table.rows.front();
    }
    Row::StatusDisplay& display (int productId) { return row (productId).statusDisplay; }

    juce::StringArray rowNames() const
    {
        juce::StringArray names;
        for (auto& r : table->table.rows)
            names.add (r->nameLabel.getText());
        return names;
    }

    /** Holds the answers for the product's packages (before their first byte, or after the given
        count) until the service is released, starts the product and waits until a package runs
        and its request is in; returns that package. */
    int64_t startHeld (int productId, int stallAfterBytes = 0)
    {
        const auto* product = app->getModel().findProduct (productId);
        if (product == nullptr)
            return 0;
        for (const auto& package : product->packages)
            service.addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/" + std::to_string (productId * 100) + "/"
                                                      + std::to_string (package.id) + "\", \"times\": 1, \"stallAfterBytes\": "
                                                      + std::to_string (stallAfterBytes) + "}"));
        products().downloadProduct (productId);
        int64_t running = 0;
        const auto started = pumpMessagesUntil ([&]
        {
            for (const auto& package : product->packages)
                if (state ((int) package.id) == PackageState::downloading && ! packageRequests ((int) package.id, productId).empty()
                    && (stallAfterBytes == 0 || downloads().getDownloadProgress (package.id) > 0.0f))
                    running = package.id;
            return running != 0 && status (productId) == ProductStatus::downloading;
        }, serviceTimeoutMs);
        EXPECT_TRUE (started);
        pumpMessagesFor (50);
        return running;
    }

    /** Every text of the window, the table's rows among them, fits and has legible capitals, at
        the design size and in the first window on a display smaller than that. */
    void expectTextsFit (const char* when)
    {
        for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
        {
            main().setSize (size.x, size.y);
            velorin::test::expectTextsFit (main(), juce::String (when) + " at " + size.toString());
        }
        main().setSize (1067, 600);
    }

    PopupWindow* popup() { return dynamic_cast<PopupWindow*> (main().getPopup()); }
    juce::TextButton& menuItem (int index) { return *dynamic_cast<juce::TextButton*> (popup()->getChildComponent (index)); }
};

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

} // namespace

//==============================================================================
TEST (ProductTableTexts, SizeTextsShowAtMostTwoDecimalsOfAGigabyte)
{
    const std::pair<std::vector<int>, const char*> cases[] = {
        { {}, "0 MB" },          { { 999 }, "999 MB" },     { { 1000 }, "1 GB" },         { { 1001 }, "1.00 GB" },
        { { 1010 }, "1.01 GB" }, { { 1100 }, "1.1 GB" },    { { 1234 }, "1.23 GB" },      { { 1500 }, "1.5 GB" },
        { { 1999 }, "2.00 GB" }, { { 2000 }, "2 GB" },      { { 12345 }, "12.35 GB" },    { { 123456 }, "123.46 GB" },
        { { 300, 550 }, "850 MB" },
    };
    for (const auto& [sizes, text] : cases)
    {
        std::vector<Api::SoundBankPackage> packages;
        for (const auto size : sizes)
            packages.push_back ({ 1, "p", size });
        EXPECT_EQ (Row::sizeText (packages), text) << text;
    }

    // The summary's remaining size: one decimal, in GB from exactly 1000 MB on.
    const std::pair<float, const char*> remaining[] = { { 0.0f, "0.0 MB" }, { 250.0f, "250.0 MB" }, { 999.97f, "1000.0 MB" },
                                                        { 1000.0f, "1.0 GB" }, { 1500.0f, "1.5 GB" } };
    for (const auto& [mb, text] : remaining)
        EXPECT_EQ (DownloadProgressLabel::remainingText (mb), text) << text;

    EXPECT_EQ (Row::StatusDisplay::percentageText (0.0f, false), "0.0%");
    EXPECT_EQ (Row::StatusDisplay::percentageText (0.4267f, false), "42.7%");
    EXPECT_EQ (Row::StatusDisplay::percentageText (1.0f, true), "100.0% (Extracting...)");
    EXPECT_EQ (Row::StatusDisplay::speedText (0.0f), "0.00 MBit/s");
}

TEST_F (Table, EachRealStatusShowsItsWordColourControlsAndBar)
{
    ASSERT_TRUE (open ({ { 1, "Alpha", 400, { { 11, "Alpha" } }, { 2500 }, {}, juce::Colours::orange },
                         { 2, "Beta", 300, { { 21, "Beta" } }, {}, {}, juce::Colours::teal },
                         { 3, "Gamma", 200, { { 31, "Gamma" } }, {}, {}, juce::Colours::purple } }));
    // Each row shows the picture the service has for its product.
    const std::pair<int, juce::Colour> pictures[] = { { 1, juce::Colours::orange }, { 2, juce::Colours::teal }, { 3, juce::Colours::purple } };
    for (const auto& [id, colour] : pictures)
        EXPECT_EQ (row (id).pictureComponent.getImage().getPixelAt (0, 0), colour) << id;
    expectTextsFit ("three missing");
    EXPECT_EQ (row (1).sizeLabel.getText(), "2.5 GB");
    EXPECT_EQ (row (2).sizeLabel.getText(), "1 MB");
    for (const int id : { 1, 2, 3 })
        expectShows (display (id), ProductStatus::missing);
    accept();

    // Downloading: the texts come with the status, then with each timer tick.
    ASSERT_EQ (startHeld (1, 1200000), 11);
    expectShows (display (1), ProductStatus::downloading);
    EXPECT_TRUE (display (1).progressBar->getButtonText().endsWith ("%"));
    EXPECT_TRUE (display (1).speedLabel.getText().endsWith (" MBit/s"));

    // Queued behind it.
    display (2).downloadButton->triggerClick();
    pumpMessagesFor (50);
    expectShows (display (2), ProductStatus::queued, "In Queue");
    // The footer's summary as the running download's next report writes it.
    products().downloadProgressChanged (11, 0.25f, 3.0f, false);
    ASSERT_TRUE (table->footer.progressLabel->getText().getText().startsWith ("2 downloads queued"));
    expectTextsFit ("downloading, one queued, one missing");

    // Paused: the bar follows each notification at once.
    display (1).pauseButton->triggerClick();
    ASSERT_TRUE (waitForIdle());
    expectShows (display (1), ProductStatus::paused);
    expectShows (display (2), ProductStatus::queued, "In Queue");
    products().downloadProgressChanged (11, 0.4267f, 3.0f, false);
    EXPECT_EQ (display (1).progressBar->getButtonText(), "42.7%");
    products().downloadProgressChanged (11, 1.0f, 0.0f, true);
    EXPECT_EQ (display (1).progressBar->getButtonText(), "100.0% (Extracting...)");
    EXPECT_EQ (display (1).progress, 1.0f);

    // Not imported, then importing and installed by the row's "Import".
    ASSERT_TRUE (banks[31].copyFileTo (soundbanks.getChildFile ("Gamma.velorin")));
    downloads().rescanSoundbankFolder();
    products().refreshProductStatus (3);
    expectShows (display (3), ProductStatus::notImported);
    display (3).importButton->triggerClick();
    pumpMessagesFor (20);
    if (status (3) == ProductStatus::importing) // the import may already be over on a fast machine
    {
        expectShows (display (3), ProductStatus::importing, "Importing...");
    }
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (3) == ProductStatus::installed; }, serviceTimeoutMs));
    expectShows (display (3), ProductStatus::installed);
    EXPECT_NE (app->getSoundbankDatabase()->findSoundbankByTitle ("Gamma"), nullptr);
    // With only the word left, it takes the whole width.
    EXPECT_EQ (display (3).statusLabel.getWidth(), display (3).getWidth());
    expectTextsFit ("paused, queued, installed");
}

TEST_F (Table, TheSummaryCountsQueuedProductsAndTheReportingOne)
{
    ASSERT_TRUE (open ({ { 1, "Alpha", 500, { { 11, "Alpha A" }, { 12, "Alpha B" } }, { 300, 200 } },
                         { 2, "Beta", 400, { { 21, "Beta" } }, { 1125 } },
                         { 3, "Gamma", 300, { { 31, "Gamma" } }, { 0 } },
                         { 4, "Delta", 200, { { 41, "Delta" } }, { 0 } },
                         { 5, "Epsilon", 100, { { 51, "Epsilon" } }, { 7 } } }));
    accept();
    auto& label = *table->footer.progressLabel;
    const auto text = [&] { return summaryOf (label).first; };

    // 300 + 200 MB at a quarter: 125 MB of the package that runs, the other one waiting.
    const auto running = startHeld (1);
    ASSERT_NE (running, 0);
    const auto quarter = 125.0f / (running == 11 ? 300.0f : 200.0f);
    EXPECT_EQ (text(), "");
    products().downloadProgressChanged (running, quarter, 1.0f, false);
    EXPECT_EQ (text(), "1 download queued, 375.0 MB remaining");

    // Queued products whose packages have no size still count; a notification for a product that
    // is not downloading counts only the queue.
    for (const int id : { 3, 4 })
        display (id).downloadButton->triggerClick();
    pumpMessagesFor (50);
    EXPECT_EQ (text(), ""); // each status change empties the line
    products().downloadProgressChanged (51, 0.5f, 1.0f, false);
    EXPECT_EQ (text(), "2 downloads queued, 0.0 MB remaining");

    display (2).downloadButton->triggerClick();
    pumpMessagesFor (50);
    EXPECT_EQ (text(), "");
    products().downloadProgressChanged (running, quarter, 1.0f, false);
    const auto [line, sizeColour] = summaryOf (label);
    EXPECT_EQ (line, "4 downloads queued, 1.5 GB remaining");
    EXPECT_EQ (sizeColour, orange);
    EXPECT_EQ (label.getText().getAttribute (0).colour, label.findColour (juce::Label::textColourId));
    EXPECT_EQ (label.getText().getJustification(), juce::Justification::centred);

    // A new list empties it too.
    products().setSortOrder (ProductSortOrder::byName);
    EXPECT_EQ (text(), "");
}

TEST_F (Table, RowButtonsAndTheRowMenuReachTheQueueTheServiceAndTheLibrary)
{
    ASSERT_TRUE (open ({ { 1, "Alpha", 300, { { 11, "Alpha" } }, {}, "https://shop.example.com/alpha" },
                         { 2, "Beta", 200, { { 21, "Beta" } } },
                         { 3, "Gamma", 100, { { 31, "Gamma" } } } }));
    accept();
    std::vector<juce::URL> opened;
    DesktopSeams::ScopedWebPageOpener opener ([&] (const juce::URL& page) { opened.push_back (page); });

    // "Download" on the first row starts it; the second row's waits; forcing it stops the first.
    ASSERT_EQ (startHeld (1), 11);
    clickOn (*display (2).downloadButton);
    EXPECT_EQ (state (21), PackageState::queued);
    stall (21, 2);
    clickOn (*display (2).forceButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return state (21) == PackageState::downloading && ! packageRequests (21, 2).empty(); },
                                    serviceTimeoutMs));
    EXPECT_NE (state (11), PackageState::downloading);

    // The row menu: 75 high at the dots, at least 150 wide and as wide as its texts need;
    // "Uninstall" only for what is on disk.
    clickOn (*row (2).menuButton);
    ASSERT_NE (popup(), nullptr);
    EXPECT_GE (popup()->getWidth(), 150);
    EXPECT_EQ (popup()->getHeight(), 75);
    EXPECT_EQ (menuItem (0).getButtonText(), "Go to Store Page");
    EXPECT_EQ (menuItem (1).getButtonText(), "Uninstall");
    EXPECT_FALSE (menuItem (1).isEnabled());
    velorin::test::expectTextsFit (main(), "row menu");

    // No shop address: nothing opens, the menu closes.
    menuItem (0).triggerClick();
    pumpMessagesFor (20);
    EXPECT_TRUE (opened.empty());
    EXPECT_EQ (main().getPopup(), nullptr);

    // Pause by the row's button: out of the queue, the request ends.
    display (2).pauseButton->triggerClick();
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (status (2), ProductStatus::paused);
    service.release();

    // The shop page of the first product, from a menu whose rows were rebuilt while it was open.
    row (1).menuButton->triggerClick();
    pumpMessagesFor (20);
    ASSERT_NE (popup(), nullptr);
    products().setSortOrder (ProductSortOrder::byName);
    ASSERT_NE (popup(), nullptr);
    menuItem (0).triggerClick();
    pumpMessagesFor (20);
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0].toString (true), "https://shop.example.com/alpha");
    EXPECT_EQ (main().getPopup(), nullptr);

    // Installed by its own means: "Uninstall" is enabled and takes the bank out of the library.
    ASSERT_TRUE (banks[31].copyFileTo (soundbanks.getChildFile ("Gamma.velorin")));
    downloads().rescanSoundbankFolder();
    products().refreshProductStatus (3);
    clickOn (*display (3).importButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (3) == ProductStatus::installed; }, serviceTimeoutMs));
    ASSERT_NE (app->getSoundbankDatabase()->findSoundbankByTitle ("Gamma"), nullptr);
    clickOn (*row (3).menuButton);
    ASSERT_NE (popup(), nullptr);
    EXPECT_TRUE (menuItem (1).isEnabled());
    products().setSortOrder (ProductSortOrder::mostRecent); // rows rebuilt under the open menu
    menuItem (1).triggerClick();
    pumpMessagesFor (20);
    EXPECT_EQ (main().getPopup(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.has ("uninstallFinished 3"); }, serviceTimeoutMs));
    EXPECT_EQ (app->getSoundbankDatabase()->findSoundbankByTitle ("Gamma"), nullptr);
    expectShows (display (3), ProductStatus::missing);
}

TEST_F (Table, TheHeaderSortsAndEveryRowIsBuiltAnew)
{
    ASSERT_TRUE (open ({ { 1, "Charlie", 300, { { 11, "Charlie" } } },
                         { 2, "Alpha", 200, { { 21, "Alpha" } } },
                         { 3, "Bravo", 100, { { 31, "Bravo" } } } }));
    auto& header = table->header;
    EXPECT_TRUE (header.mostRecentButton->getToggleState());
    EXPECT_FALSE (header.byNameButton->getToggleState());
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Charlie", "Alpha", "Bravo" }));

    // Colours as drawn: the one that is on in orange.
    const auto strongestIs = [] (juce::Button& button, juce::uint32 colour)
    {
        const auto image = render (button);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == juce::Colour (colour))
                    return true;
        return false;
    };
    EXPECT_TRUE (strongestIs (*header.mostRecentButton, orange));
    EXPECT_FALSE (strongestIs (*header.byNameButton, orange));
    EXPECT_TRUE (strongestIs (*header.byNameButton, DownloaderColours::text));

    for (int round = 0; round < 2; ++round) // the second click is on the button that is on already
    {
        std::vector<juce::Component::SafePointer<Row>> before;
        for (auto& r : table->table.rows)
            before.emplace_back (r.get());
        clickOn (*header.byNameButton);
        EXPECT_EQ (rowNames(), juce::StringArray ({ "Alpha", "Bravo", "Charlie" }));
        for (auto& old : before)
            EXPECT_EQ (old.getComponent(), nullptr);
        EXPECT_TRUE (header.byNameButton->getToggleState());
        EXPECT_FALSE (header.mostRecentButton->getToggleState());
    }

    clickOn (*header.mostRecentButton);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Charlie", "Alpha", "Bravo" }));
    EXPECT_TRUE (header.mostRecentButton->getToggleState());
    EXPECT_FALSE (header.byNameButton->getToggleState());

    // The sort controls start at 10 and run into the "Product" column, the columns line up with the rows.
    EXPECT_EQ (header.sortByLabel.getX(), 10);
    EXPECT_GT (header.mostRecentButton->getRight(), header.productLabel.getX());
    // ... with their texts a space apart, and two spaces before the "Product" caption's text.
    const auto captionFont = table->getLookAndFeel().getLabelFont (header.productLabel);
    const auto space = captionFont.getStringWidthFloat (" ");
    const auto textSpan = [] (juce::Component& c, const juce::Font& font, const juce::String& text, juce::Justification justification)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        const auto width = glyphs.getBoundingBox (0, -1, true).getWidth();
        const auto left = justification.testFlags (juce::Justification::left) ? (float) c.getX() : (float) c.getBounds().getCentreX() - width / 2.0f;
        return juce::Range<float> (left, left + width);
    };
    const auto sortBy = textSpan (header.sortByLabel, captionFont, "Sort by:", header.sortByLabel.getJustificationType());
    const auto byName = textSpan (*header.byNameButton, juce::Font (header.byNameButton->fontHeight), "A-Z", juce::Justification::centred);
    const auto mostRecent = textSpan (*header.mostRecentButton, juce::Font (header.mostRecentButton->fontHeight), "Most Recent", juce::Justification::centred);
    const auto product = textSpan (header.productLabel, captionFont, "Product", header.productLabel.getJustificationType());
    const std::tuple<const char*, juce::Range<float>, juce::Range<float>, float> gaps[] = {
        { "\"Sort by:\" to \"A-Z\"", sortBy, byName, space },
        { "\"A-Z\" to \"Most Recent\"", byName, mostRecent, space },
        { "\"Most Recent\" to \"Product\"", mostRecent, product, 2.0f * space },
    };
    for (const auto& [what, before, after, least] : gaps)
        EXPECT_GE (after.getStart() - before.getEnd(), least - 0.01f) << what << ": " << before.getEnd() << " to " << after.getStart();
    auto& first = *table->table.rows.front();
    EXPECT_EQ (header.sizeLabel.getBounds().getHorizontalRange(), first.sizeLabel.getBounds().getHorizontalRange());
    EXPECT_EQ (header.productLabel.getBounds().getHorizontalRange(), first.nameLabel.getBounds().getHorizontalRange());
}

TEST_F (Table, TheListLeavesRoomForItsScrollBarAndShowsItsTopAfterEachRebuild)
{
    ASSERT_TRUE (open ({}));
    auto& viewport = table->viewport;
    auto& footer = table->footer;

    // An account without products: the list says so and what to do, in texts that fit.
    const auto textsOfTheList = [&viewport]
    {
        juce::StringArray texts;
        setDrawnTextRecorder ([&texts] (const DrawnText& text) { texts.add (text.text); });
        viewport.createComponentSnapshot (viewport.getLocalBounds());
        setDrawnTextRecorder ({});
        return texts.joinIntoString ("\n");
    };
    EXPECT_TRUE (textsOfTheList().startsWith ("Your account has no soundbanks yet.\n")) << textsOfTheList();
    expectTextsFit ("no products");

    const auto viewportWidth = viewport.getWidth();
    ASSERT_EQ (viewportWidth, table->getWidth());
    EXPECT_EQ (viewport.getY(), 37);
    EXPECT_EQ (viewport.getBottom(), table->getHeight() - 35);

    const auto list = [] (int count)
    {
        std::vector<UserProduct> products;
        for (int i = 0; i < count; ++i)
            products.push_back (madeUpProduct (100 + i, "Product " + juce::String (i)));
        return products;
    };
    struct Case
    {
        int rows;
        int tableHeight, rowWidth;
        bool scrollBar;
        int footerGap;
    };
    // Empty; one row; rows that fit; an overflowing list right after the empty one; its next layout.
    const Case cases[] = {
        { 0, 0, viewportWidth - 15, false, 0 },
        { 1, 100, viewportWidth - 15, false, 0 },
        { 3, 304, viewportWidth - 15, false, 0 },
        { 0, 0, viewportWidth - 15, false, 0 },
        { 8, 814, viewportWidth - 15, true, 15 },
        { 8, 814, viewportWidth - 30, true, 15 },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE ("case " + juce::String ((int) i));
        if (i == 5)
        {
            table->resized();
        }
        else
        {
            table->setProducts (list (c.rows));
        }
        EXPECT_EQ (textsOfTheList().contains ("no soundbanks"), c.rows == 0);
        EXPECT_EQ (table->table.getHeight(), c.tableHeight);
        EXPECT_EQ (table->table.getWidth(), c.rowWidth);
        EXPECT_EQ (table->header.getWidth(), c.rowWidth);
        EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), c.scrollBar);
        EXPECT_EQ (footer.scrollBarSeparator.isVisible(), c.footerGap > 0);
        EXPECT_EQ (footer.downloadAllButton.getRight(), footer.getWidth() - (c.footerGap > 0 ? 18 : 0));
        // The flex layout takes the missing 2 off the rows' heights, between 1-pixel margins.
        for (auto& row : table->table.rows)
        {
            EXPECT_EQ (row->getWidth(), c.rowWidth);
        }
        if (c.rows > 0)
        {
            EXPECT_EQ (table->table.rows.front()->getY(), 1);
            EXPECT_NEAR (table->table.rows.back()->getBottom(), c.tableHeight - 1, 1);
        }
        if (c.rows == 1)
        {
            EXPECT_EQ (table->table.rows[0]->getBounds(), juce::Rectangle<int> (0, 1, c.rowWidth, 98));
        }
    }

    // Scrolling or resizing closes an open popup; a rebuild shows the top again.
    auto& first = *table->table.rows.front();
    first.menuButton->triggerClick();
    pumpMessagesFor (20);
    ASSERT_NE (popup(), nullptr);
    viewport.setViewPosition (0, 200);
    EXPECT_EQ (main().getPopup(), nullptr);
    EXPECT_EQ (viewport.getViewPositionY(), 200);
    table->table.rows[2]->menuButton->triggerClick();
    pumpMessagesFor (20);
    ASSERT_NE (popup(), nullptr);
    table->setBounds (table->getBounds().withTrimmedBottom (20));
    EXPECT_EQ (main().getPopup(), nullptr);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
    viewport.setViewPosition (0, 300);
    table->setProducts (list (9));
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST_F (Table, OneProductFromDownloadThroughPauseAndResumeToInstalledByClicksOnItsRow)
{
    ASSERT_TRUE (open ({ { 6, "Journey", 200, { { 61, "Journey" } } }, { 7, "Atlas", 100, { { 71, "Atlas" } } } }));
    stall (61, 6);

    // "Download" asks for the agreement first.
    clickOn (*display (6).downloadButton);
    ASSERT_NE (onScreen<LicenseAgreementOverlay>(), nullptr);
    EXPECT_EQ (state (61), PackageState::notDownloaded);
    clickOn (onScreen<LicenseAgreementOverlay>()->yesButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (61) > 0.0f; }, serviceTimeoutMs));
    expectShows (display (6), ProductStatus::downloading);

    // The timer shows the values within a tick: here the held download's own fraction.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return display (6).progressBar->getButtonText()
                                                 == Row::StatusDisplay::percentageText (display (6).progress, false); }, 2000));
    EXPECT_GT (display (6).progress, 0.0f);

    // Pause.
    clickOn (*display (6).pauseButton);
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (state (61), PackageState::partlyDownloaded);
    expectShows (display (6), ProductStatus::paused, Row::StatusDisplay::percentageText (display (6).progress, false));

    // Resume: the rest of the package, then the import, then the library.
    service.release();
    clickOn (*display (6).resumeButton);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (6) == ProductStatus::installed; }, serviceTimeoutMs));
    expectShows (display (6), ProductStatus::installed);
    const auto requests = packageRequests (61, 6);
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_FALSE (AccountService::header (requests[1], "Range").is_null());
    EXPECT_NE (app->getSoundbankDatabase()->findSoundbankByTitle ("Journey"), nullptr);

    // Sorted by the header: the rows follow, the installed word with them.
    clickOn (*table->header.byNameButton);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Atlas", "Journey" }));
    expectShows (display (6), ProductStatus::installed);
    expectShows (display (7), ProductStatus::missing);
}

//==============================================================================
TEST (ProductTableDrawing, WidgetsDrawTheirShapesAndIgnoreHoverPressAndDisabled)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto lookAndFeel = getSharedLookAndFeel();
    const juce::Colour face (0xff292a2b), ink (DownloaderColours::text), track (0xff191919), fill (0xff8c3b0c);
    float progress = 0.0f;

    RoundedEdgesButton pill ("Download");
    PauseDownloadButton pause;
    ResumeDownloadButton resume;
    ForceDownloadButton force;
    ThreeDottedButton dots;
    OutlinedLinearProgressBar bar (&progress);
    pill.setSize (100, 20);
    for (juce::Component* round : std::initializer_list<juce::Component*> { &pause, &resume, &force })
        round->setSize (25, 25);
    dots.setSize (30, 30);
    bar.setSize (100, 20);

    const auto at = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); };
    juce::Component* all[] = { &pill, &pause, &resume, &force, &dots, &bar };
    for (auto* widget : all)
        widget->setLookAndFeel (lookAndFeel.get());

    // Pause: two bars from 6 to 10.5 and 15 to 19.5, the face between and above.
    auto image = render (pause);
    EXPECT_EQ (at (image, 8, 12), ink);
    EXPECT_EQ (at (image, 17, 12), ink);
    EXPECT_EQ (at (image, 12, 12), face);
    EXPECT_EQ (at (image, 8, 4), face);
    EXPECT_EQ (at (image, 0, 0).getAlpha(), 0);

    // Play: the triangle's tip at (19.5, 12), its back edge at x 8.25.
    image = render (resume);
    EXPECT_EQ (at (image, 12, 12), ink);
    EXPECT_EQ (at (image, 17, 12), ink);
    EXPECT_EQ (at (image, 21, 12), face);
    EXPECT_EQ (at (image, 6, 12), face);

    // Arrow and tray: the shaft along x 12 from 4.5 to 13.25, the tray's bottom at y 17 from x 5 to 19.
    image = render (force);
    const auto inked = [&] (int x, int y) { return at (image, x, y).getBrightness() > face.getBrightness() + 0.1f; };
    EXPECT_TRUE (inked (12, 8) || inked (11, 8));
    EXPECT_FALSE (inked (12, 15) || inked (11, 15) || inked (12, 2));
    EXPECT_TRUE (inked (9, 17) || inked (9, 16));
    EXPECT_TRUE (inked (5, 14) || inked (4, 14));
    EXPECT_FALSE (inked (9, 14) || inked (9, 20));

    // Dots: centres at x 3.5, 12.6, 21.7, their tops 15.4 above the bottom, whatever the height.
    for (const int height : { 30, 50 })
    {
        dots.setSize (30, height);
        image = render (dots);
        const auto centreY = height - 15.4f + 3.5f;
        for (const float x : { 3.5f, 12.6f, 21.7f })
            EXPECT_EQ (at (image, (int) x, (int) centreY), ink) << height;
        EXPECT_EQ (at (image, 8, (int) centreY).getAlpha(), 0);
        EXPECT_EQ (at (image, 3, (int) centreY - 6).getAlpha(), 0);
    }

    // The bar: ring, track, and the fill at 0, 0.5, 1 and beyond.
    struct BarCase
    {
        float value;
        int lastFilledX;
    };
    for (const auto& c : { BarCase { 0.0f, -1 }, BarCase { 0.5f, 52 }, BarCase { 1.0f, 96 }, BarCase { 2.0f, 96 } })
    {
        progress = c.value;
        image = render (bar);
        EXPECT_EQ (at (image, 50, 1), face) << c.value;
        EXPECT_EQ (at (image, 50, 18), face) << c.value;
        for (const int x : { 20, 40, 60, 80 })
            EXPECT_EQ (at (image, x, 10), x <= c.lastFilledX ? fill : track) << c.value << " at " << x;
        EXPECT_EQ (at (image, 0, 0).getAlpha(), 0);
    }
    // Its text inside the track, at a fifth of the width per side.
    bar.setButtonText ("42.7%");
    progress = 0.0f;
    image = render (bar);
    int inkPixels = 0;
    for (int x = 0; x < 100; ++x)
        inkPixels += at (image, x, 10).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT (inkPixels, 5);

    // The pill's text stays between its rounded ends, with capitals ten pixels high.
    image = render (pill);
    juce::Rectangle<int> textArea;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (at (image, x, y).getBrightness() > face.getBrightness() + 0.15f)
                textArea = textArea.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : textArea.getUnion ({ x, y, 1, 1 });
    EXPECT_FALSE (textArea.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (10, 1, 80, 18).contains (textArea)) << textArea.toString();
    EXPECT_GE (textArea.getHeight(), 10) << "\"Download\" reads at its row's size";
    EXPECT_EQ (at (image, 50, 0), face);

    // Hovered, pressed and disabled draw the same.
    for (auto* widget : all)
    {
        auto& button = dynamic_cast<juce::Button&> (*widget);
        const auto plain = render (button);
        for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            button.setState (state);
            EXPECT_TRUE (sameImage (render (button), plain)) << typeid (button).name();
        }
        button.setState (juce::Button::buttonNormal);
        button.setEnabled (false);
        EXPECT_TRUE (sameImage (render (button), plain)) << typeid (button).name();
        button.setLookAndFeel (nullptr);
    }
}

TEST (ProductTableDrawing, TheDefaultPictureIsARedCrossInAGreyFrameSharedWhileRowsLive)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto first = ProductTableComponents::getSharedDefaultImage();
    auto second = ProductTableComponents::getSharedDefaultImage();
    EXPECT_EQ (first, second);
    const auto& image = first->image;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 100, 100));
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (80, 20), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (0, 50), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (50, 99), juce::Colour (0xff808080));
    EXPECT_EQ (image.getPixelAt (50, 20).getAlpha(), 0);

    // Once the last holder lets go, the next one gets a fresh picture.
    const std::weak_ptr<ProductTableComponents::Row::DefaultImage> watch = first;
    first.reset();
    second.reset();
    EXPECT_TRUE (watch.expired());
    EXPECT_NE (ProductTableComponents::getSharedDefaultImage(), nullptr);
}
