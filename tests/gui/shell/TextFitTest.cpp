#include "tests/gui/shell/ShellPages.h"
#include "tests/gui/shell/ShellTestFixture.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/main/BaseLoopComponent.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/shell/AboutComponent.h"
#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "tests/common/TestSupport.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinDocuments.h"
#include "settings/LegibleText.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TextFit.h"
#include "tests/gui/MouseEvents.h"
#include "ui/toolkit/dialogs/DialogBase.h"
#include "ui/toolkit/dialogs/TextEditDialog.h"

#include <set>

namespace velorin::test
{
namespace
{
using TextFitTest = ShellTest;

/** The main component at the size step, laid out as the window shows it. */
void showAtSizeStep (VelorinMainComponent& main, float width)
{
    const int w = juce::roundToInt (width);
    main.setSize (w, juce::roundToInt (width / VelorinBoundsConstrainer::aspectRatio));
    if (auto* look = dynamic_cast<VelorinLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        look->menuFontHeight = (float) (main.getHeight() * 0.019908117); // as the main component sets it
    pumpMessagesFor (20);
}
/** The flags of the dialogs over the whole window and of the questions in the middle of it. */
constexpr int coverAllOverlayFlags = 2, questionFlags = 36;

/** A click on the tab's segment of the ring, where a user points. */
void clickTab (WavelensTab& tab)
{
    auto& ring = *tab.getParentComponent();
    const auto square = tab.getBounds().toFloat();
    const double radius = square.getWidth() * 0.5 * 0.95, angle = tab.getAngle();
    const juce::Point<float> at ((float) (square.getCentreX() + radius * std::sin (angle)), (float) (square.getCentreY() - radius * std::cos (angle)));
    auto* target = ring.getComponentAt (at.roundToInt());
    ASSERT_NE (target, nullptr);
    const auto local = target->getLocalPoint (&ring, at);
    target->mouseDown (mouseAt (*target, local, juce::ModifierKeys::leftButtonModifier));
    target->mouseUp (mouseAt (*target, local));
}

/** The program's own toggles draw "[x] " and their text in the look's toggle font, on the lines
    the look gives them. */
bool velorinToggleText (juce::ToggleButton& toggle, juce::Font& font, juce::String& text, int& maximumLines)
{
    auto* look = dynamic_cast<ToggleButtonLookAndFeel*> (&toggle.getLookAndFeel());
    if (look == nullptr)
        return false;
    font = look->getToggleFont (toggle);
    text = "[x] " + toggle.getButtonText();
    maximumLines = look->getToggleLines (toggle);
    return true;
}
/** The texts drawn in the windows of their own (menus) that `open` opens, as painted at once
    (a menu closes on its timer where no window of the process has the focus); the menus closed
    again. Items with a shortened text record their whole text. */
std::vector<DrawnText> textsOfWindowsOpenedBy (const std::function<void()>& open)
{
    auto& desktop = juce::Desktop::getInstance();
    std::set<juce::Component*> before;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        before.insert (desktop.getComponent (i));

    open();

    std::vector<DrawnText> texts;
    setDrawnTextRecorder ([&texts] (const DrawnText& text) { texts.push_back (text); });
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); before.count (window) == 0 && window->isVisible())
            window->createComponentSnapshot (window->getLocalBounds());
    setDrawnTextRecorder ({});
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (20);
    return texts;
}
} // namespace

TEST_F (TextFitTest, TheMenusTooltipsAndWarningsAreDrawnInLegibleCapitalsAtEverySizeStep)
{
    player->libraryDatabase->rebuildLibrary();
    ASSERT_TRUE (loadBankLoops (2));
    connect();
    pumpMessagesFor (50);

    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const juce::String at = " at " + juce::String (juce::roundToInt (step));
        showAtSizeStep (main(), step);
        const auto expectLegible = [&] (const juce::String& menu, const std::vector<DrawnText>& texts, int items) {
            EXPECT_EQ ((int) texts.size(), items) << menu << at;
            for (const auto& text : texts)
            {
                EXPECT_GE (capHeightOf (text.font), minimumCapHeight - 0.05f) << menu << at << ": " << text.text;
                EXPECT_LE (text.font.getStringWidthFloat (text.text), text.area.getWidth() + 0.5f) << menu << at << ": " << text.text;
            }
        };

        // A right click on a loaded key: the key menu, in the window the framework shows it in.
        BaseLoopComponent* key = nullptr;
        for (auto* slot : main().getLoopsView()->getCurrentSlots())
            if (slot->getLoopIndex() == 1)
                key = slot;
        ASSERT_NE (key, nullptr) << at;
        user.menuAnswer = [&] (const juce::PopupMenu& menu) {
            expectLegible ("key menu", textsOfWindowsOpenedBy ([&] { juce::PopupMenu (menu).showMenuAsync ({}); }), menu.getNumItems());
            return 0;
        };
        const auto centre = key->getLocalBounds().getCentre().toFloat();
        key->mouseDown (mouseAt (*key, centre, juce::ModifierKeys::rightButtonModifier));
        key->mouseUp (mouseAt (*key, centre, juce::ModifierKeys::rightButtonModifier));
        user.menuAnswer = nullptr;
        ASSERT_FALSE (user.menus.empty()) << at;

        // The TIME page's PLAY MODE box opened by a click: its own look's menu.
        auto& wavelens = main().getWavelensScreen()->getComponent();
        for (auto* tab : wavelens.getTabs())
            if (tab->getText() == "TIME" && dynamic_cast<XyModeEditorTime*> (wavelens.getCurrentXyEditor()) == nullptr)
                clickTab (*tab);
        pumpMessagesFor (20);
        auto* time = dynamic_cast<XyModeEditorTime*> (wavelens.getCurrentXyEditor());
        ASSERT_NE (time, nullptr) << at;
        auto& box = time->getPlayModeBox().comboBox;
        expectLegible ("PLAY MODE", textsOfWindowsOpenedBy ([&] { box.showPopup(); }), box.getNumItems());

        // A tooltip, in the look the window draws it with.
        auto& look = dynamic_cast<VelorinLookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel());
        const auto layout = look.createTooltipLayout ("Sync", juce::Colours::white, look.menuFontHeight);
        ASSERT_GT (layout.getNumLines(), 0) << at;
        EXPECT_GE (capHeightOf (layout.getLine (0).runs[0]->font), minimumCapHeight - 0.05f) << "tooltip" << at;
    }

    // A warning box (a dropped file that is no sound bank), in the fonts the look gives its title
    // and message, whatever the window's size.
    juce::AlertWindow warning ("Failed to add Soundbank", "The soundbank 'Delta Bank.velorin' could not be opened.",
                               juce::MessageBoxIconType::WarningIcon);
    auto& look = warning.getLookAndFeel();
    EXPECT_GE (capHeightOf (look.getAlertWindowTitleFont()), minimumCapHeight - 0.05f) << "warning title";
    EXPECT_GE (capHeightOf (look.getAlertWindowMessageFont()), minimumCapHeight - 0.05f) << "warning message";
}

TEST_F (TextFitTest, EveryTextOfEveryScreenEditorPageSetupPageDialogAndOverlayFitsInLegibleCapitalsAtEverySizeStep)
{
    player->libraryDatabase->rebuildLibrary();
    pumpMessagesFor (100);
    // Four loops loaded, as a user sees the screen: their names, letters and the address line show.
    ASSERT_TRUE (loadBankLoops (4));
    connect();
    pumpMessagesFor (50);
    if (auto* browser = main().getBrowserScreen())
        browser->getListArea().getContainer().showItem (TestBank::url (0));
    pumpMessagesFor (50);
    VelorinAudioDeviceManager deviceManager;
    juce::StringArray offenders, small;

    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const juce::String at = " at " + juce::String (juce::roundToInt (step));
        showAtSizeStep (main(), step);

        const auto collect = [&] (const juce::String& screen, juce::Component& root) {
            const auto texts = measureTexts (root, velorinToggleText, FieldText::fits, Layout::asDrawn);
            for (auto& line : texts.notFitting)
                offenders.add (screen + at + ": " + line);
            for (auto& line : texts.belowCapHeight)
                small.add (screen + at + ": " + line);
        };
        collect ("main", main());

        // The filter bar with three filters, chosen as a user chooses them: "Select Filter", then
        // the filter (and its choice) in its menu.
        if (auto* browser = main().getBrowserScreen())
        {
            auto& filters = browser->getFilterArea();
            const auto choose = [&] (std::initializer_list<const char*> path) {
                for (int i = 0; i < filters.filterItemCount; ++i)
                    if (auto* item = filters.getFilterItem (i); item != nullptr && item->isVisible() && item->getButtonText() == LibraryFilterArea::selectFilterText)
                    {
                        user.menuAnswer = [path] (const juce::PopupMenu& menu) { return RecordingUserInteraction::itemId (menu, path); };
                        item->triggerClick();
                        pumpMessagesFor (30);
                        user.menuAnswer = nullptr;
                        return;
                    }
                ADD_FAILURE() << "no \"" << LibraryFilterArea::selectFilterText << "\" to click" << at;
            };
            choose ({ "Key" });
            choose ({ "Sample Type", "Loops" });
            choose ({ "Favorites", "4 stars" });
            EXPECT_EQ (filters.getActiveFilterNames().size(), 3) << at;
            collect ("three filters", main());
            player->libraryDatabase->getFilterOptions().resetAll();
            pumpMessagesFor (30);

            // USERBANKS clicked: its empty column shows the hint to create one.
            auto& columns = browser->getListArea().getContainer();
            if (auto* list = columns.getListBox (0); list != nullptr && list->getComponentForRowNumber (0) != nullptr)
            {
                auto& row = *list->getComponentForRowNumber (0)->getParentComponent();
                const juce::Point<float> middle ((float) row.getWidth() * 0.5f, (float) row.getHeight() * 0.5f);
                row.mouseDown (mouseAt (row, middle, juce::ModifierKeys::leftButtonModifier));
                row.mouseUp (mouseAt (row, middle, juce::ModifierKeys::leftButtonModifier));
                pumpMessagesFor (250); // the columns move to their new places in 150 ms
            }
            EXPECT_EQ (columns.getNumColumns(), 2) << at;
            collect ("user banks", main());
            columns.showItem (TestBank::url (0));
            pumpMessagesFor (30);

            // The Inspire button of the filter bar: the pool overlay over the loop editor, with
            // its help shown and then closed.
            for (const bool helpClosed : { false, true })
            {
                settings().inpirePoolOverlayHelpWasClosedOnce.set (helpClosed);
                filters.getInspireButton().triggerClick();
                pumpMessagesFor (30);
                EXPECT_TRUE (engine().getDispatcher()->getParameter ("InspireSelectionOnOff")->getValue()->getBool()) << at;
                collect (helpClosed ? "Inspire pool" : "Inspire pool with help", main());
                filters.getInspireButton().triggerClick();
                pumpMessagesFor (30);
            }
            settings().inpirePoolOverlayHelpWasClosedOnce.set (false);
        }

        for (const auto& page : { "Soundbanks", "Preferences", "Audio" })
        {
            auto* dialog = showSetupOverlay (player.get(), &deviceManager, 0);
            ASSERT_NE (dialog, nullptr);
            dialog->selectTab (page);
            pumpMessagesFor (20);

            collect (page, *dialog);

            main().hideOverlay();
            pumpMessagesFor (10);
        }

        // The key area's other view: keys instead of pads.
        if (auto* keys = main().getKeyAssignmentArea(); keys != nullptr && keys->getPadKeySwitch() != nullptr)
        {
            keys->getPadKeySwitch()->triggerClick();
            pumpMessagesFor (20);
            collect ("keys", main());
            keys->getPadKeySwitch()->triggerClick();
            pumpMessagesFor (20);
        }

        // Every page of the loop editor, opened by a click on its tab of the ring; the CORVEL
        // page with its notice that the limit of corrected loops is reached.
        settings().maxCorvelInstanceCount.def->getValue()->setInt (1);
        parameter ("loop1.corvel.isEnabled").getValue()->setBool (true);
        pumpMessagesFor (20);
        auto& wavelens = main().getWavelensScreen()->getComponent();
        for (auto* tab : wavelens.getTabs())
        {
            const auto label = tab->getText();
            clickTab (*tab);
            // A tab of the page already shown closes it; the next click opens it.
            if (wavelens.getCurrentXyEditor() == nullptr && wavelens.getCurrentSliceEditor() == nullptr)
                clickTab (*tab);
            pumpMessagesFor (20);
            collect ("editor " + label, main());
        }
        parameter ("loop1.corvel.isEnabled").getValue()->setBool (false);

        // The dialogs, placed as the program places them, painted without their modal loops.
        const auto collectDialog = [&] (const juce::String& name, std::unique_ptr<juce::Component> dialog, bool dimAll, int flags) {
            auto& shown = *dialog;
            const VelorinMainComponent::PlacedDialog placed (main(), *dialog.release(), true, dimAll, flags);
            pumpMessagesFor (10);
            collect (name, shown);
        };
        for (const bool agreementMode : { false, true })
        {
            auto viewer = std::make_unique<LicenseAgreementComponent> (agreementMode);
            viewer->setAgreementText (agreementMode ? "Please review the license agreement for the soundbanks being added" : "",
                                      getLicenseAgreementText());
            auto window = std::make_unique<quelmar::DialogWindow> ("LICENSE AGREEMENT", true);
            window->setContent (viewer.release(), true);
            collectDialog (agreementMode ? "License agreement" : "License", std::move (window), false, coverAllOverlayFlags);
        }
        collectDialog ("Agreement question",
                       quelmar::ChoiceDialog::createTwoButtonDialog ("LICENSE AGREEMENT", "I have read the terms and conditions and I agree to it", "YES", "NO"),
                       true, questionFlags);
        collectDialog ("Error message", quelmar::ChoiceDialog::createMessageDialog ("Failed to add Soundbank", "The file is not a sound bank."), true,
                       questionFlags);
        auto tags = std::make_unique<quelmar::TextEditDialog> ("EDIT TAGS", juce::String());
        tags->setText ("drums, dry");
        collectDialog ("Tags", std::move (tags), true, coverAllOverlayFlags);

        main().showOverlay (BaseLoopComponent::createCorvelLimitWarning (main().getOverlayManager()), BaseLoopComponent::corvelLimitWarningFlags, false);
        pumpMessagesFor (10);
        collect ("CORVEL limit warning", main());
        main().hideOverlay();

        // The about overlay, over the whole window as the menu command shows it.
        auto about = std::make_unique<AboutComponent> (*player);
        auto& shownAbout = *about;
        main().showOverlay (std::make_unique<quelmar::Layout::Section> (juce::String(), std::move (about)), coverAllOverlayFlags, true);
        pumpMessagesFor (20);
        collect ("About", shownAbout);
        main().hideOverlay();
        pumpMessagesFor (10);
    }

    EXPECT_TRUE (offenders.isEmpty()) << offenders.size() << " texts do not fit:\n" << offenders.joinIntoString ("\n");
    EXPECT_TRUE (small.isEmpty()) << small.size() << " texts with capitals below " << minimumCapHeight << " px:\n"
                                  << small.joinIntoString ("\n");
}
} // namespace velorin::test
