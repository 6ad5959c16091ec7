#include "tests/gui/browser/ColumnsTestSupport.h"

#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "gui/main/LoopsViewComponent.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinIcons.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"

namespace velorin::test
{
namespace
{
using quelmar::Layout::Visibility;

constexpr juce::uint32 accent = 0xffff5c00, lightText = 0xffbfbbb0;

/** Below this RMS level a rendered block counts as silence (the bank's sines play near 0.5). */
constexpr double silence = 1.0e-5, audible = 0.01;

/**
    The prelisten strip in the browser screen of the test host, beside a real loops view connected
    to the engine, so the strip finds the loops view and its "mappingMode" as in the player.
*/
class Prelisten : public ColumnsTest
{
protected:
    Prelisten()
    {
        VelorinSettings::getInstance()->showPadView = false;
        loopsView = std::make_unique<LoopsViewComponent>();
        host().addAndMakeVisible (*loopsView);
        loopsView->setBounds (500, 0, 500, 200);
        loopsView->connectToEngine (*player);
        loopsView->createKeyComponents();
        pumpMessagesFor (10);
    }

    ~Prelisten() override
    {
        if (screen != nullptr)
            host().removeChildComponent (screen.get());
        screen.reset();
        host().removeChildComponent (loopsView.get());
        loopsView.reset();
        VelorinSettings::getInstance()->showPadView = false;
    }

    BrowserPrelistenArea& area() { return prelisten(); }
    VelorinPrelistenChain& chain() { return *engine().getPrelistenChain(); }

    /** Clicks a button as the user does, then lets the loader and the listeners run. */
    void press (juce::Button& button)
    {
        button.triggerClick();
        pumpMessagesFor (5);
    }

    bool awaitPlaying (const juce::String& url) { return pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl") == url; }, 10000); }

    /** Opens the columns down to the test bank's folder (Bass, Drums, Synth) in column 3. */
    void openFolder (const juce::String& name)
    {
        clickNamed (0, TestBank::title);
        clickNamed (1, "Loops");
        clickNamed (2, name);
        ASSERT_EQ (columns().getNumColumns(), 4);
    }

    /** Gives the loop a sample of the test bank and waits until it holds it. */
    void fill (int loopIndex, int sample = 7)
    {
        parameter ("loop" + juce::String (loopIndex) + ".fileName").getValue()->setString (TestBank::url (sample));
    }

    /** The path the button shows now. */
    static juce::Path shownPath (juce::DrawableButton& button)
    {
        auto* drawable = dynamic_cast<juce::DrawablePath*> (button.getCurrentImage());
        return drawable != nullptr ? drawable->getPath() : juce::Path();
    }

    /** The database id of a bank sample. */
    juce::int64 idOf (int sample) { return library().createSampleForUrl (TestBank::url (sample))->getId(); }

    /** Every item of the menu and its sub-menus (text, id, colour). */
    static std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            items.push_back (it.getItem());
        return items;
    }

    /** Right-clicks the row of the last column, answering the menu with the id. */
    void rightClickAnswering (int row, int answer)
    {
        user.menuAnswer = [answer] (const juce::PopupMenu&) { return answer; };
        clickRow (3, row, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    }

    /** The next tags dialog: records its starting text, types the text and closes with result. */
    void answerTagsDialog (const juce::String& typed, int result)
    {
        answerNextDialog ([this, typed, result] (juce::Component& dialog) {
            auto* edit = dynamic_cast<quelmar::TextEditDialog*> (&dialog);
            tagsDialogStart = edit != nullptr ? edit->getText() : "<not a text dialog>";
            if (edit != nullptr)
                edit->editor.setText (typed, true);
            return result;
        });
    }

    std::unique_ptr<LoopsViewComponent> loopsView;
    juce::String tagsDialogStart;
};
} // namespace

TEST_F (Prelisten, ASelectionPreparesCorrectionPlayIsHeardAndStopsAndTheRowIconDoesTheSame)
{
    openRoot();
    parameter ("prelisten.corvel.sensitivityFactor").getValue()->setFloat (0.9);
    parameter ("prelisten.corvel.transientFactor").getValue()->setFloat (2.0);
    renderBlocks (4);
    openFolder ("Bass");

    // Selecting a bass sample only sets the bass correction defaults: nothing is heard.
    clickRow (3, 0);
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (0));
    EXPECT_FALSE (area().isPrelistenEnabled());
    EXPECT_DOUBLE_EQ (number ("prelisten.corvel.sensitivityFactor"), 0.0);
    EXPECT_DOUBLE_EQ (number ("prelisten.corvel.transientFactor"), (double) 1.1f);
    EXPECT_EQ (text ("prelisten.sampleUrl"), "");
    EXPECT_LT (rmsLevel (renderBlocks (20), 0), silence);
    const juce::Rectangle<float> iconArea (0, 0, 50, 50);
    EXPECT_EQ (shownPath (area().getPlaySampleButton()), createPlayIconPath (iconArea));

    // Play: the sample is heard, the button shows pause.
    int listened = 0;
    struct Counter : juce::ChangeListener
    {
        int& count;
        explicit Counter (int& c) : count (c) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    } counter (listened);
    area().addChangeListener (&counter);

    press (area().getPlaySampleButton());
    EXPECT_TRUE (area().isPrelistenEnabled());
    ASSERT_TRUE (awaitPlaying (TestBank::url (0)));
    EXPECT_GT (rmsLevel (renderBlocks (40), 0), audible);
    EXPECT_TRUE (area().getPlaySampleButton().getToggleState());
    EXPECT_EQ (shownPath (area().getPlaySampleButton()), createPauseIconPath (iconArea));

    // Play again stops the chain with an empty address.
    press (area().getPlaySampleButton());
    ASSERT_TRUE (awaitPlaying ({}));
    EXPECT_LT (rmsLevel (renderBlocks (20), 10), silence);
    EXPECT_FALSE (area().getPlaySampleButton().getToggleState());

    // The icon zone of the sample's row switches the same way.
    const float iconX = (float) list (3).getWidth() - 3.0f;
    clickRow (3, 0, {}, iconX);
    EXPECT_TRUE (area().isPrelistenEnabled());
    ASSERT_TRUE (awaitPlaying (TestBank::url (0)));
    EXPECT_GT (rmsLevel (renderBlocks (40), 0), audible);
    EXPECT_EQ (shownPath (area().getPlaySampleButton()), createPauseIconPath (iconArea));
    clickRow (3, 0, {}, iconX);
    EXPECT_FALSE (area().isPrelistenEnabled());
    ASSERT_TRUE (awaitPlaying ({}));

    pumpMessagesFor (10);
    EXPECT_EQ (listened, 4) << "each switch tells the list area";
    area().removeChangeListener (&counter);
}

TEST_F (Prelisten, StepsThroughSeveralSelectedSamplesOrTheColumnForOne)
{
    openRoot();
    openFolder ("Drums");
    clickRow (3, 0);
    clickRow (3, 2, juce::ModifierKeys::shiftModifier);
    const juce::StringArray drums { TestBank::url (2), TestBank::url (3), TestBank::url (4) };
    ASSERT_EQ (area().getSelectedUrls(), drums);
    const auto ids = area().getSelectedIds();
    press (area().getPlaySampleButton());
    ASSERT_TRUE (awaitPlaying (TestBank::url (2)));

    // Three selected while another sample is current: the first of them becomes current.
    area().setSelectedSample (TestBank::url (5), idOf (5));
    ASSERT_TRUE (awaitPlaying (TestBank::url (5)));
    area().setSelectedSamples (drums, ids);
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (2));
    ASSERT_TRUE (awaitPlaying (TestBank::url (2)));

    press (area().getNextSampleButton());
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (3));
    area().setSelectedSamples (drums, ids);
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (3)) << "kept while still selected";

    press (area().getNextSampleButton());
    press (area().getNextSampleButton());
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (2)) << "next on the last wraps to the first";
    press (area().getPreviousSampleButton());
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (4)) << "previous on the first wraps to the last";
    ASSERT_TRUE (awaitPlaying (TestBank::url (4)));
    EXPECT_EQ (list (3).getNumSelectedRows(), 3) << "stepping leaves the column's selection alone";

    // One selected: the buttons move the column's selection, and what plays follows.
    clickRow (3, 1);
    ASSERT_TRUE (awaitPlaying (TestBank::url (3)));
    press (area().getNextSampleButton());
    EXPECT_EQ (list (3).getSelectedRow (0), 2);
    EXPECT_EQ (area().getSelectedUrls(), juce::StringArray (TestBank::url (4)));
    ASSERT_TRUE (awaitPlaying (TestBank::url (4)));
    press (area().getPreviousSampleButton());
    press (area().getPreviousSampleButton());
    EXPECT_EQ (list (3).getSelectedRow (0), 0);
    EXPECT_EQ (area().getCurrentUrl(), TestBank::url (2));
    ASSERT_TRUE (awaitPlaying (TestBank::url (2)));
}

TEST_F (Prelisten, LoadPutsTheSampleIntoTheFirstEmptyLoopAsOneUndoStep)
{
    connect();
    for (int loop = 0; loop < 3; ++loop)
        fill (loop);
    for (int loop = 0; loop < 3; ++loop)
        ASSERT_TRUE (awaitLoopReady (loop));
    loopsView->selectLoop (1);
    loopsView->addToSelection (2, true, false, true);

    // The chain's pitch and formant as the sync bar or a test left them.
    chain().getDuctaraSource()->getParameter ("pitchSemitones")->getValue()->setInt (5);
    chain().getDuctaraSource()->getParameter ("formantFactor")->getValue()->setFloat (1.25);

    const juce::String kick = "velorin:Bank/Drums/Kick 01.wav";
    area().setSelectedSample (kick, 42);
    ASSERT_TRUE (area().getLoadSampleButton().isEnabled());
    press (area().getLoadSampleButton());

    EXPECT_EQ (text ("loop3.fileName"), kick);
    EXPECT_EQ (undoManager().getUndoDescription(), "Load Sample 'Kick 01'");
    EXPECT_EQ (loopsView->getSelection(), juce::Array<int> ({ 3 }));
    EXPECT_EQ (parameter ("loop3.pitchSemitones.xyMode").getValue()->getInt(), 5);
    EXPECT_DOUBLE_EQ (number ("loop3.formantFactor.xyMode"), 1.25);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (text ("loop3.fileName"), "");
    EXPECT_EQ (text ("loop2.fileName"), TestBank::url (7)) << "only the loaded loop goes back";
    EXPECT_FALSE (undoManager().canUndo()) << "the load was one step";
}

TEST_F (Prelisten, WithEveryLoopFilledLoadIsDisabledAndDoesNothing)
{
    connect();
    for (int loop = 0; loop < VelorinEngine::numLoops; ++loop)
        fill (loop);
    for (int loop = 0; loop < VelorinEngine::numLoops; ++loop)
        ASSERT_TRUE (awaitLoopReady (loop));

    loopsView->sendChangeMessage(); // as after a drop or a load
    pumpMessagesFor (10);
    EXPECT_FALSE (area().getLoadSampleButton().isEnabled());

    area().setSelectedSample (TestBank::url (0), idOf (0));
    const auto before = engineState();
    area().loadSelectedSampleToKey();
    press (area().getLoadSampleButton());
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (engineState(), before);

    // One loop emptied again: the button follows the loops view's next change.
    parameter ("loop40.fileName").getValue()->setString ({});
    ASSERT_TRUE (awaitTotalLength (40, [] (int length) { return length == 0; }));
    loopsView->sendChangeMessage();
    pumpMessagesFor (10);
    EXPECT_TRUE (area().getLoadSampleButton().isEnabled());
}

TEST_F (Prelisten, MappingModeDecidesTheSliceGridAndSwitchesTheLoopsViewToKeys)
{
    connect();
    auto& settings = *VelorinSettings::getInstance();
    auto& mappingMode = *loopsView->getMappingModeParameter();
    auto& combo = area().getMappingModeCombo();
    ASSERT_EQ (combo.getNumItems(), 4);
    EXPECT_FALSE (area().getSliceRasterCombo().isEnabled()) << "Standard at start";

    struct Case
    {
        const char* mode;
        bool gridEnabled;
        bool keysAfter;
    };

    for (const Case c : { Case { "Chromatic", false, true }, Case { "Retro Sampler", false, true }, Case { "Slices", true, true },
                          Case { "Standard", false, false } })
    {
        // A different mode first, so every case is a real change.
        mappingMode.getValue()->setString (juce::String (c.mode) == "Slices" ? "Standard" : "Slices");
        pumpMessagesFor (10);
        settings.showPadView = true;
        pumpMessagesFor (10);

        int id = 0;
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == c.mode)
                id = combo.getItemId (i);
        ASSERT_NE (id, 0) << c.mode;
        combo.setSelectedId (id, juce::sendNotificationSync);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return mappingMode.getValue()->getString() == c.mode; })) << c.mode;
        pumpMessagesFor (10);

        EXPECT_EQ (area().getSliceRasterCombo().isEnabled(), c.gridEnabled) << c.mode;
        EXPECT_EQ (settings.showPadView.get(), ! c.keysAfter) << c.mode;

        ASSERT_TRUE (getPreferencesFile()->saveIfNeeded());
        juce::PropertiesFile written (VelorinPreferencesFile::getDefaultLocation(), VelorinPreferencesFile::getPreferencesOptions());
        EXPECT_EQ (written.getValue ("showPadView"), settings.showPadView.def->getValue()->getString()) << c.mode;
    }

    // The slice-grid box writes the loop editor's snap grid.
    auto& grid = area().getSliceRasterCombo();
    for (int i = 0; i < grid.getNumItems(); ++i)
        if (grid.getItemText (i) == "1/8 Note")
            grid.setSelectedId (grid.getItemId (i), juce::sendNotificationSync);
    EXPECT_EQ (host().activeSnapMode.get(), "1/8 Note");
}

TEST_F (Prelisten, TheRightSectionShowsOnlyInBrowserOnlyMode)
{
    connect();
    auto& root = *area().getLayout().getContentRoot();

    for (const bool alone : { true, false, true })
    {
        setBrowserOnly (alone);
        area().resized();
        const auto expected = alone ? Visibility::visible : Visibility::collapsed;
        EXPECT_EQ (root.findSection ("*/Spacer_2")->getVisibility(), expected) << alone;
        EXPECT_EQ (root.findSection ("*/RightSection")->getVisibility(), expected) << alone;
        EXPECT_EQ (root.findSection ("*/RightSection")->getComponent()->isVisible(), alone);
    }
}

TEST_F (Prelisten, TheAreaStopsListeningWhenTheBrowserGoes)
{
    connect();
    auto& mappingMode = *loopsView->getMappingModeParameter();

    host().removeChildComponent (screen.get());
    screen.reset();

    // Under the address sanitizer a listener left behind shows up here as a use after free.
    loopsView->sendChangeMessage();
    mappingMode.getValue()->setString ("Slices");
    pumpMessagesFor (20);
    fill (0);
    ASSERT_TRUE (awaitLoopReady (0));
    loopsView->sendChangeMessage();
    pumpMessagesFor (20);
    EXPECT_EQ (mappingMode.getValue()->getString(), "Slices");
}

TEST_F (Prelisten, RatingMenuShowsTheRatingAndWritesItForEverySelectedSample)
{
    openRoot();
    openFolder ("Drums");
    library().setRating ({ idOf (2) }, 3);

    // One sample rated 3: its item is the accent, the others light, "no rating" darker.
    clickRow (3, 0);
    rightClickAnswering (0, 0);
    ASSERT_EQ (user.menus.size(), 1u);
    const auto items = itemsOf (user.menus.back());
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.text);
    EXPECT_EQ (texts, juce::StringArray ({ "Tags", "Favorites", "*****", "*", "**", "***", "****", "*****" }));
    ASSERT_EQ (items.size(), 8u);
    EXPECT_EQ (items[2].itemID, 6);
    EXPECT_EQ (items[2].colour, juce::Colour (0xff88857du));
    for (int stars = 1; stars <= 5; ++stars)
    {
        EXPECT_EQ (items[(size_t) stars + 2].itemID, stars);
        EXPECT_EQ (items[(size_t) stars + 2].colour, juce::Colour (stars == 3 ? accent : lightText)) << stars;
    }
    EXPECT_EQ (library().getRating (idOf (2)), 3) << "dismissed: nothing written";

    // Each choice writes to every selected sample; the first "*****" removes the rating.
    clickRow (3, 1, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (area().getSelectedIds().size(), 2);
    for (const auto& [answer, stored] : { std::pair { 4, 4 }, std::pair { 6, 0 }, std::pair { 1, 1 } })
    {
        rightClickAnswering (1, answer);
        EXPECT_EQ (library().getRating (idOf (2)), stored) << answer;
        EXPECT_EQ (library().getRating (idOf (3)), stored) << answer;
        EXPECT_EQ (library().getRating (idOf (4)), 0) << "not selected";
    }

    const auto menus = user.menus.size();
    rightClickAnswering (1, 0);
    EXPECT_EQ (user.menus.size(), menus + 1);
    for (const auto& item : itemsOf (user.menus.back()))
        EXPECT_NE (item.colour, juce::Colour (accent)) << "several selected: no current rating";

    // Nothing selected: a choice writes nothing.
    area().setSelectedSamples ({}, {});
    user.menuAnswer = [] (const juce::PopupMenu&) { return 5; };
    auto item = library().createSampleForUrl (TestBank::url (2));
    area().showRatingAndTagsMenu (item.get(), mouseAt (area(), { 1.0f, 1.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (library().getRating (idOf (2)), 1);
}

TEST_F (Prelisten, RatingUnderTheFavoritesFilterRebuildsTheColumns)
{
    library().setRating ({ idOf (2) }, 5);
    library().getFilterOptions().selectFilterValue (LibraryFilterOptions::favorites, 3); // 4 stars and more
    openRoot();
    openFolder ("Drums");
    ASSERT_EQ (model (3).getNumRows(), 1) << "only the five-star loop";

    clickRow (3, 0);
    rightClickAnswering (0, 2);
    EXPECT_EQ (library().getRating (idOf (2)), 2);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return rowNamed (0, TestBank::title) < 0; }))
        << "the tree was rebuilt without the loop and the columns followed";
    library().getFilterOptions().resetAll();
}

TEST_F (Prelisten, TagsDialogEditsOneSamplesTagsAndAddsToSeveral)
{
    openRoot();
    openFolder ("Drums");
    const auto a = idOf (2), b = idOf (3);
    library().setTags ({ a }, "drum \"dark pad\"");
    library().setTags ({ b }, "loop");

    // One sample: the dialog starts with its tags; cancelling keeps them.
    clickRow (3, 0);
    answerTagsDialog ("gone", 0);
    rightClickAnswering (0, BrowserPrelistenArea::tagsResult);
    EXPECT_EQ (tagsDialogStart, "\"dark pad\", drum");
    EXPECT_EQ (dialogsSeen.size(), 1);
    EXPECT_TRUE (dialogsSeen[0].contains (BrowserPrelistenArea::tagsDialogTitle)) << dialogsSeen[0];
    EXPECT_EQ (library().getTags (a), "\"dark pad\", drum");

    // Confirmed: exactly the typed tags.
    answerTagsDialog ("kick, 'dark pad'", 1);
    rightClickAnswering (0, BrowserPrelistenArea::tagsResult);
    EXPECT_EQ (library().getTags (a), "\"dark pad\", kick");

    // Several: the dialog starts empty and the typed tags are added to each, none deleted.
    clickRow (3, 1, juce::ModifierKeys::shiftModifier);
    answerTagsDialog ("fill", 1);
    rightClickAnswering (1, BrowserPrelistenArea::tagsResult);
    EXPECT_EQ (tagsDialogStart, "");
    EXPECT_EQ (library().getTags (a), "\"dark pad\", fill, kick");
    EXPECT_EQ (library().getTags (b), "fill, loop");

    answerTagsDialog ("", 1);
    rightClickAnswering (1, BrowserPrelistenArea::tagsResult);
    EXPECT_EQ (library().getTags (b), "fill, loop") << "an empty text wipes nothing the user was not shown";

    // One sample confirmed empty: all its tags are deleted.
    clickRow (3, 1);
    answerTagsDialog ("", 1);
    rightClickAnswering (1, BrowserPrelistenArea::tagsResult);
    EXPECT_EQ (library().getTags (b), "");
    EXPECT_EQ (library().getTags (a), "\"dark pad\", fill, kick");
}
} // namespace velorin::test
