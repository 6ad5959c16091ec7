// The top bar, its menu area and small browser, the tutorial overlay and the main menu, on the
// test player's real engine and preferences, driven through the components' own entry points.

#include "tests/gui/GuiTestFixture.h"

#include "gui/main/LoopsViewComponent.h"
#include "gui/main/MainCommandIds.h"
#include "gui/main/MainMenuModel.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "params/ParameterTypes.h"
#include "settings/SettingsConverters.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <thread>

using velorin::test::GuiTest;
using velorin::test::TestBank;
using velorin::test::TestMainComponent;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;

namespace
{
using Mods = juce::ModifierKeys;
constexpr std::uint32_t orangeText = 0xffff5c00, inactiveText = 0xffc0bbb1;

// Builds a single left click whose press position equals its current position, given in the
// component's own coordinates.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             Mods (Mods::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                             position, now, 1, false);
}

// Counts exact matches only. Antialiased edge pixels are blends and stay out, so tests compare
// with zero rather than with a fixed count.
int countPixels (const juce::Image& image, std::uint32_t argb)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

    return count;
}

/** The smallest rectangle holding every pixel of that colour. */
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, std::uint32_t argb)
{
    juce::Rectangle<int> found;

    // The empty rectangle stands for "nothing found yet", so the first match starts the area and
    // later ones enlarge it. A colour that is not there gives an empty result.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == argb)
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

    return found;
}

/** Texts of a menu's top-level items, separators as "-". */
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text);

    return texts;
}

// Looks at the top level only, like itemTexts.
juce::StringArray tickedTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
            texts.add (it.getItem().text);

    return texts;
}

/** Answers a menu with the item of that text. */
std::function<int (const juce::PopupMenu&)> choose (const juce::String& text)
{
    // The text is captured by value because the answer is called later, when the menu opens.
    return [text] (const juce::PopupMenu& menu) {
        // True makes the iterator go into sub-menus as well, so an item is found at whatever depth
        // it sits.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return it.getItem().itemID;

        ADD_FAILURE() << "no item " << text;
        // Zero is JUCE's result for a menu closed without a choice, so a missing item fails the
        // test but runs no command.
        return 0;
    };
}

/** Stands in for the application's command target: every menu command with its real short name,
    recording what it is asked to do; the loops view's commands go on to the view. */
struct StandInCommands : juce::ApplicationCommandTarget
{
    explicit StandInCommands (bool standaloneProgram) : standalone (standaloneProgram) {}

    // JUCE moves on to the next target only for commands this one does not list in
    // getAllCommands(). That is how the loops view gets its own commands while the menu commands
    // stop here.
    ApplicationCommandTarget* getNextCommandTarget() override { return next; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const int id : MainCommandIds::getAll())
            if (standalone || id != MainCommandIds::quit)
                ids.add (id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // An id without a short name leaves the info untouched.
        if (MainCommandIds::getShortName (id).isNotEmpty())
        {
            info.shortName = MainCommandIds::getShortName (id);
            // No flags means an enabled, unticked command, so its menu item can be chosen.
            info.flags = 0;
        }
    }

    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);

        // Every command is recorded, but only this one has an effect, and only if a host is set;
        // the plug-in test sets none.
        if (info.commandID == MainCommandIds::showIntro && host != nullptr)
            host->showIntro (true);

        // True tells the command manager that the command was handled.
        return true;
    }

    bool standalone;
    VelorinMainComponentBase* host = nullptr;
    ApplicationCommandTarget* next = nullptr;
    juce::Array<int> performed;
};

/** A player over an engine of the plug-in build (no library, no window). */
struct PluginPlayer : VelorinPlayerInstanceBase
{
    PluginPlayer() : engine (new VelorinEngine (nullptr, false)) {}
    ~PluginPlayer() override
    {
        // Lets go of the engine first and then runs the message loop, so messages still queued are
        // delivered while the undo and command managers exist.
        engine = nullptr;
        pumpMessagesFor (20);
    }

    VelorinEngine& getEngine() override { return *engine; }
    VelorinLibraryDatabase* getLibraryDatabase() override { return nullptr; }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    VelorinMainComponentBase* getMainComponent() override { return nullptr; }

    VelorinEnginePtr engine;
    juce::UndoManager undoManager;
    juce::ApplicationCommandManager commandManager;
};

/** The bar in the test player's main component, connected to its engine as the connector does,
    with "BrowserOnlyMode" in the dispatcher (the main component's parameter) and the stand-in
    command target first in the command manager. */
class TopBar : public GuiTest
{
protected:
    TopBar()
    {
        // The settings are one shared instance that the tests change, so the values found here are
        // kept for the destructor to put back.
        auto& settings = *VelorinSettings::getInstance();
        savedWidth = settings.guiWidthOnStartup.def->getValue()->getInt();
        savedTooltips = settings.m_bEnableTooltips.def->getValue()->getBool();
        savedRealtime = settings.enableMasterRealtimeStretching.def->getValue()->getBool();

        browserOnlyMode = kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode");
        // Added before the bar is connected, so that the parameter is there when the bar's parts
        // connect.
        engine().getDispatcher()->addParameter (browserOnlyMode.get(), false);

        standIn.host = &host();
        auto& commands = player->getCommandManager();
        // Registering makes the commands known with their names; setting the first target decides
        // who performs them. A menu needs both.
        commands.registerAllCommandsForTarget (&standIn);
        commands.setFirstCommandTarget (&standIn);

        host().setSize (1512, 1009);
        host().addAndMakeVisible (bar);
        bar.setBounds (0, 0, 1512, 41);
        // The bar, its menu area and its small browser are each connected on their own; connecting
        // the bar alone is not relied on here.
        bar.connectToEngine (*connector, *player);
        bar.getMenuArea().connectToEngine (*connector, *player);
        bar.getSmallBrowser().connectToEngine (*connector, *player);
        // Lets the first values arrive, so that tests start from a settled bar.
        pumpMessagesFor (30);
    }

    ~TopBar() override
    {
        // The bar is disconnected and taken out of the host while both still exist; the host
        // belongs to the player in the base fixture and outlives the bar.
        connector->disconnectAll();
        host().removeChildComponent (&bar);
        host().showIntro (false);
        player->getCommandManager().setFirstCommandTarget (nullptr);

        auto& settings = *VelorinSettings::getInstance();
        settings.guiWidthOnStartup.def->getValue()->setInt (savedWidth);
        settings.m_bEnableTooltips.def->getValue()->setBool (savedTooltips);
        settings.enableMasterRealtimeStretching.def->getValue()->setBool (savedRealtime);
        pumpMessagesFor (20);
    }

    TestMainComponent& host() { return player->getTestMainComponent(); }

    juce::Image snapshot (juce::Component& component) { return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f); }

    /** Types the text into the tempo field key by key, then return. */
    void typeTempo (const juce::String& text)
    {
        auto& field = bar.getTempoField();
        // With the old text selected, the first key replaces it: typing 128 over 120 gives 128 and
        // not a longer number.
        field.selectAll();

        for (auto character : text)
            field.keyPressed (juce::KeyPress (character, 0, character));

        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessagesFor (20); // the editor tells its listeners through a message
    }

    /** What the preferences file on disk holds for the key, after pending changes are written. */
    juce::String storedPreference (const juce::String& key)
    {
        // Pending changes are delivered first, then saved. A second file object reads the result
        // from disk, so the value cannot come from what the live object holds in memory.
        pumpMessagesFor (30);
        getPreferencesFile()->save();
        VelorinPreferencesFile onDisk (VelorinPreferencesFile::getDefaultLocation());
        return onDisk.getValue (key);
    }

    kvoxControllableAPI::ParameterDefPtr browserOnlyMode;
    StandInCommands standIn { true };
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    TopBarComponent bar;
    int savedWidth = 0;
    bool savedTooltips = true, savedRealtime = false;
};
} // namespace

//==============================================================================
TEST_F (TopBar, ANewOutputTempoWithRealtimeStretchingTurnsBpmOrangeAndAClickOnItAdoptsIt)
{
    // Set before the tempo is typed, since this option decides that the master tempo stays behind
    // when the output tempo changes.
    VelorinSettings::getInstance()->enableMasterRealtimeStretching.def->getValue()->setBool (true);
    pumpMessagesFor (20);
    EXPECT_EQ (bar.getTempoField().getText(), "120");
    EXPECT_EQ (countPixels (snapshot (bar.getRenderButton()), orangeText), 0);
    EXPECT_GT (countPixels (snapshot (bar.getRenderButton()), inactiveText), 0);

    typeTempo ("128");
    // Output 128 against master 120: the two now differ, and that is what switches the button on
    // and turns its text orange below.
    EXPECT_DOUBLE_EQ (number ("master.outputBpm"), 128.0);
    EXPECT_DOUBLE_EQ (number ("master.masterBpm"), 120.0) << "real-time stretching keeps the master";
    pumpMessagesFor (30);
    EXPECT_TRUE (bar.getRenderButton().getToggleState());
    EXPECT_GT (countPixels (snapshot (bar.getRenderButton()), orangeText), 0);

    // The click brings the master up to the output, 120 to 128, so nothing differs any more and
    // the text goes back to its inactive colour.
    bar.getRenderButton().triggerClick();
    // triggerClick() only posts the click. The first wait delivers it, the second lets the changes
    // it causes reach the button.
    pumpMessagesFor (20);
    pumpMessagesFor (30);
    EXPECT_DOUBLE_EQ (number ("master.masterBpm"), 128.0);
    // The trigger has to be back at false after the click, not left standing at true.
    EXPECT_FALSE (flag ("master.renderTrigger"));
    EXPECT_FALSE (bar.getRenderButton().getToggleState());
    const auto after = snapshot (bar.getRenderButton());
    EXPECT_EQ (countPixels (after, orangeText), 0);
    EXPECT_GT (countPixels (after, inactiveText), 0);
}

TEST_F (TopBar, ATempoChangedOnAnotherThreadShowsAfterDelivery)
{
    VelorinSettings::getInstance()->enableMasterRealtimeStretching.def->getValue()->setBool (true);
    pumpMessagesFor (20);
    ASSERT_FALSE (bar.getRenderButton().getToggleState());

    // Here it is the master that moves, to 100 against an output of 120. Joining the thread at
    // once means that only the delivery to the button is still open.
    std::thread worker ([this] { engine().getMasterBpmParameter()->getValue()->setFloat (100.0); });
    worker.join();
    // The button is a component and changes on the message thread, so the state is polled while
    // messages run instead of being read right after the join.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return bar.getRenderButton().getToggleState(); }));
    EXPECT_DOUBLE_EQ (number ("master.outputBpm"), 120.0);
}

TEST_F (TopBar, TheViewModeButtonTogglesBrowserOnlyMode)
{
    auto& button = bar.getViewModeButton();
    button.triggerClick();
    pumpMessagesFor (20);
    pumpMessagesFor (20);
    // The click has to reach the parameter and the parameter the toggle state; checking both
    // catches a button that merely looks pressed.
    EXPECT_TRUE (browserOnlyMode->getValue()->getBool());
    EXPECT_TRUE (button.getToggleState());

    button.triggerClick();
    pumpMessagesFor (20);
    pumpMessagesFor (20);
    EXPECT_FALSE (browserOnlyMode->getValue()->getBool());
    EXPECT_FALSE (button.getToggleState());
}

TEST_F (TopBar, LaysItsPartsOutAtTheirFractionsAndNeverGivesNegativeWidths)
{
    struct Expected
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // The slots are taken from the right edge: 1512 - 48 = 1464 for the view mode, 3 for a spacer
    // gives 1461, 48 for the settings 1413, 3 more 1410, and 39 for the help button 1371. The
    // names count spacers from 1, getSpacer() from 0.
    const Expected table[] = {
        { "menu area", &bar.getMenuArea(), { 0, 0, 49, 41 } },
        { "view mode", &bar.getViewModeButton(), { 1464, 0, 48, 41 } },
        { "settings", &bar.getSettingsButton(), { 1413, 0, 48, 41 } },
        { "help", &bar.getHelpButton(), { 1371, 6, 39, 28 } },
        { "window size", &bar.getWindowSizeButton(), { 1320, 0, 48, 41 } },
        { "tempo field", &bar.getTempoField(), { 1241, 6, 62, 28 } },
        { "render", &bar.getRenderButton(), { 1192, 6, 49, 28 } },
        { "small browser", &bar.getSmallBrowser(), { 72, 6, 1091, 28 } },
        { "spacer 1", &bar.getSpacer (0), { 1461, 0, 3, 41 } },
        { "spacer 5", &bar.getSpacer (4), { 1186, 0, 3, 41 } },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.component->getBounds(), row.bounds) << row.what;

    // Narrower than the fixed parts: the slots taken last (further left) get nothing first.
    for (const int width : { 20, 7, 0 })
    {
        bar.setSize (width, 41);

        for (auto* child : bar.getChildren())
            EXPECT_GE (child->getWidth(), 0) << width << " " << child->getName();

        EXPECT_EQ (bar.getSmallBrowser().getWidth(), 0) << width;
        EXPECT_EQ (bar.getSpacer (4).getWidth(), 0) << width;
        // The view mode button is taken first, from the right, so it is the one that still gets
        // what little there is and must not stick out.
        EXPECT_LE (bar.getViewModeButton().getRight(), juce::jmax (width, 0)) << width;
    }
}

TEST_F (TopBar, MaintainedButtonsKeepTheirEdgeAtAFractionOfTheDiagonalAndTheHelpMarkScales)
{
    EXPECT_EQ (DrawableButtonRelativeEdgeSizeMaintainer::edgeIndentFor (48, 41, 0.13f), 8);
    // The button is 48 x 41, whose diagonal is about 63.1. Both truncations count: 63 × 0.13 =
    // 8.19 becomes 8.
    EXPECT_EQ (bar.getSettingsButton().getEdgeIndent(), 8); // trunc (trunc (63.1) * 0.13)
    EXPECT_EQ (bar.getWindowSizeButton().getEdgeIndent(), 8);
    EXPECT_EQ (bar.getViewModeButton().getEdgeIndent(), 3) << "no maintainer";

    // The window-size square is an outline: the bar shows through its middle.
    const auto sizeButton = bar.createComponentSnapshot (bar.getWindowSizeButton().getBounds(), true, 1.0f);
    EXPECT_EQ (sizeButton.getPixelAt (sizeButton.getWidth() / 2, sizeButton.getHeight() / 2).getARGB(), 0xff292a2bu);

    // The mark is measured by the box around its fill colour; blended edge pixels do not match,
    // hence the tolerance of 2 below.
    const auto small = boundsOfPixels (snapshot (bar.getHelpButton()), 0xffb9b9a4);
    bar.setSize (3024, 82);
    // At twice the size the button is 97 x 82 with a diagonal of about 127.02, so the indent is
    // 127 × 0.13 = 16.51, cut to 16.
    EXPECT_EQ (bar.getSettingsButton().getEdgeIndent(), (int) ((int) std::hypot (97.0, 82.0) * 0.13f));
    const auto large = boundsOfPixels (snapshot (bar.getHelpButton()), 0xffb9b9a4);

    // The mark fills the height inside the 4-pixel borders (less its antialiased edge).
    ASSERT_FALSE (small.isEmpty());
    ASSERT_FALSE (large.isEmpty());
    EXPECT_NEAR (small.getHeight(), 28 - 8, 2);
    EXPECT_NEAR (large.getHeight(), bar.getHelpButton().getHeight() - 8, 2);
    // The same ratio of width to height at both sizes means the mark is scaled and not stretched.
    EXPECT_NEAR ((double) large.getWidth() / large.getHeight(), (double) small.getWidth() / small.getHeight(), 0.08);
    EXPECT_NEAR (large.getCentreX(), bar.getHelpButton().getWidth() / 2, 2);
}

TEST_F (TopBar, TheBarsButtonsOpenTheirMenusAttachedToThemAndRunTheChosenItem)
{
    // Settings: the product menu of the standalone program; the choice reaches the command target.
    user.menuAnswer = choose ("About Velorin");
    bar.getSettingsButton().triggerClick();
    pumpMessagesFor (20);
    ASSERT_EQ (user.menus.size(), 1u);
    EXPECT_EQ (itemTexts (user.menus[0]), juce::StringArray ({ "Setup", "Preferences", "Audio", "-", "Get Demo Soundbanks",
                                                               "Buy Soundbanks Online", "About Velorin",
                                                               "Show License Agreement", "Quit" }));
    EXPECT_EQ (user.menuPlacements[0].targetComponent, &bar.getSettingsButton());
    // Exactly one command was performed, so opening the menu ran nothing by itself.
    EXPECT_EQ (standIn.performed, juce::Array<int> ({ MainCommandIds::about }));

    // Help: the tooltip item names what choosing it would do.
    user.menuAnswer = nullptr;
    auto& tooltips = VelorinSettings::getInstance()->m_bEnableTooltips;
    tooltips.def->getValue()->setBool (true);
    bar.getHelpButton().triggerClick();
    pumpMessagesFor (20);
    // The menu is opened once with tooltips on and once with them off. It offers the opposite of
    // the current state: "Hide Tooltips" while they are on, "Show Tooltips" while they are off.
    tooltips.def->getValue()->setBool (false);
    bar.getHelpButton().triggerClick();
    pumpMessagesFor (20);
    ASSERT_EQ (user.menus.size(), 3u);
    EXPECT_EQ (itemTexts (user.menus[1]), juce::StringArray ({ "Show Intro", "Hide Tooltips", "Online Manual", "Video Tutorials" }));
    EXPECT_EQ (itemTexts (user.menus[2])[1], "Show Tooltips");
    EXPECT_EQ (user.menuPlacements[2].targetComponent, &bar.getHelpButton());

    // The logo's release: the product menu under the area's place on the screen.
    auto& area = bar.getMenuArea();
    // The event starts in the logo button and is converted to the area's coordinates, as a release
    // on the child looks to its parent.
    area.mouseUp (mouseAt (area.getLogoButton(), { 10.0f, 10.0f }).getEventRelativeTo (&area));
    ASSERT_EQ (user.menus.size(), 4u);
    EXPECT_EQ (itemTexts (user.menus[3])[0], "Setup");
    EXPECT_EQ (user.menuPlacements[3].targetComponent, nullptr);
    // This menu is placed by a screen rectangle instead of a component, which is why the target
    // component above is null.
    EXPECT_EQ (user.menuPlacements[3].targetScreenArea, area.getScreenBounds());
}

TEST_F (TopBar, TheSizeMenuTicksTheStoredWidthAndStoresTheChosenOne)
{
    auto& width = VelorinSettings::getInstance()->guiWidthOnStartup;

    // Two rounds are needed: the second starts with "Large" stored, so it shows that the tick
    // moves on and that the old one is gone.
    for (const auto& [choice, pixels] : { std::pair<const char*, int> { "Large", 672 }, { "Medium", 588 } })
    {
        user.menuAnswer = choose (choice);
        bar.getWindowSizeButton().triggerClick();
        pumpMessagesFor (20);
        ASSERT_FALSE (user.menus.empty());
        EXPECT_EQ (user.menuPlacements.back().targetComponent, &bar.getWindowSizeButton());
        EXPECT_EQ (itemTexts (user.menus.back()), juce::StringArray ({ "Small", "Medium", "Large", "Extra Large" }));
        // The choice is a name while the setting is a width in pixels: "Large" stores 672 and
        // "Medium" 588.
        EXPECT_EQ (width.def->getValue()->getInt(), pixels);

        // The file keeps the size's name, which reads back as its width.
        const auto stored = storedPreference ("guiWidthOnStartup");
        int readBack = 0;
        GuiWidthValueConverter().stringToInt (stored, readBack);
        EXPECT_EQ (readBack, pixels) << stored;

        // Opened again without an answer, just to look at the ticks; the stored width stays as it
        // is.
        user.menuAnswer = nullptr;
        bar.getWindowSizeButton().triggerClick();
        pumpMessagesFor (20);
        EXPECT_EQ (tickedTexts (user.menus.back()), juce::StringArray (choice)) << "built anew: only the new size is ticked";
    }
}

//==============================================================================
TEST_F (TopBar, TheMainMenuListsTheCommandsOfItsTableAndRecoloursFromTheEditMenu)
{
    LoopsViewComponent view;
    host().addAndMakeVisible (view);
    view.setBounds (0, 41, 1512, 200);
    view.connectToEngine (*player);
    standIn.next = &view;

    MainMenuModel model;
    EXPECT_TRUE (itemTexts (model.getMenuForIndex (0, "Velorin")).isEmpty()) << "no player, no commands";
    model.setPlayerInstance (player.get());

    EXPECT_EQ (model.getMenuBarNames(), juce::StringArray ({ "Velorin", "Edit", "Help" }));
    // The menu is looked up by its name and the index does not matter: an unknown name at index 0
    // gives an empty menu, and the loop below asks for every menu with index 0.
    EXPECT_EQ (itemTexts (model.getMenuForIndex (0, "Tools")), juce::StringArray());
    EXPECT_EQ (itemTexts (model.getMenuForIndex (1, "Edit")), juce::StringArray ({ "Clear", "Export", "Show", "Key Settings" }));

    // 20002 to 20004 are registered but in no menu.
    for (const auto* name : { "Velorin", "Edit", "Help", "UISize" })
    {
        const auto menu = model.getMenuForIndex (0, name);

        // Sub-menus are searched too, so one of these ids cannot hide a level down.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            EXPECT_FALSE (it.getItem().itemID >= MainCommandIds::loadUserbank && it.getItem().itemID <= MainCommandIds::manageSoundbanks)
                << name << " " << it.getItem().itemID;
    }

    // Shows that the command is known to the manager, so its absence from the menus is the model's
    // choice and not a failed registration.
    ASSERT_NE (player->getCommandManager().getCommandForID (MainCommandIds::loadUserbank), nullptr);

    // Colour entries recolour the selected loops; other ids change nothing.
    view.selectLoop (5);
    view.addToSelection (9, true, false, true);
    // The order matters: 10100 sets a green, 10050 is no colour entry and has to leave that green
    // alone, and 10104 then sets black.
    const std::pair<int, const char*> colours[] = { { 10100, "ff048c3a" }, { 10050, "ff048c3a" }, { 10104, "ff000000" } };

    for (const auto& [id, expected] : colours)
    {
        model.menuItemSelected (id, 1);
        EXPECT_EQ (text ("loop5.colourCode"), expected) << id;
        // Loops 5 and 9 are checked each time, so a change that reached just one of the two
        // selected loops would fail.
        EXPECT_EQ (text ("loop9.colourCode"), expected) << id;
    }

    standIn.next = nullptr;
    host().removeChildComponent (&view);
}

TEST (MainMenuInAPlugIn, HasNeitherAudioNorQuitAndTheTempoFieldIsReadOnly)
{
    PluginPlayer plugin;
    StandInCommands standIn (false);
    plugin.commandManager.registerAllCommandsForTarget (&standIn);
    plugin.commandManager.setFirstCommandTarget (&standIn);

    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    TopBarComponent bar;
    bar.setBounds (0, 0, 1512, 41);
    bar.connectToEngine (*connector, plugin);
    pumpMessagesFor (20);

    EXPECT_EQ (itemTexts (bar.getMenuModel().getMenuForIndex (0, "Velorin")),
               juce::StringArray ({ "Setup", "Preferences", "-", "Get Demo Soundbanks", "Buy Soundbanks Online", "About Velorin",
                                    "Show License Agreement" }));

    auto& field = bar.getTempoField();
    EXPECT_TRUE (field.isReadOnly());
    // The tempo is compared with what the engine had before the keys, so the test does not depend
    // on a particular default.
    const auto before = plugin.engine->getOutputBpmParameter()->getValue()->getFloat();
    field.keyPressed (juce::KeyPress ('9', 0, '9'));
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessagesFor (20);
    EXPECT_DOUBLE_EQ (plugin.engine->getOutputBpmParameter()->getValue()->getFloat(), before);

    // Done while the bar, the connector and the engine all exist; the bar is the first of them to
    // be destroyed.
    connector->disconnectAll();
    plugin.commandManager.setFirstCommandTarget (nullptr);
}

//==============================================================================
TEST_F (TopBar, AUserLoadsALoopChangesTheTempoPicksASizeAndPagesThroughTheIntro)
{
    // A bank sample in the edit loop: the breadcrumb shows its address.
    parameter ("editLoopIndex").getValue()->setInt (4);
    parameter ("loop4.fileName").getValue()->setString (TestBank::url (2));
    ASSERT_TRUE (awaitLoopReady (4));
    auto& browser = bar.getSmallBrowser();
    EXPECT_TRUE (pumpMessagesUntil ([&browser] { return browser.getNumSegments() == 4; }));
    EXPECT_EQ (browser.getSegment (3)->getLabel(), "01drm120_Beat_1");

    // A new output tempo with real-time stretching: "BPM" orange; its click adopts the tempo.
    VelorinSettings::getInstance()->enableMasterRealtimeStretching.def->getValue()->setBool (true);
    pumpMessagesFor (20);
    typeTempo ("128");
    pumpMessagesFor (30);
    EXPECT_GT (countPixels (snapshot (bar.getRenderButton()), orangeText), 0);
    bar.getRenderButton().triggerClick();
    pumpMessagesFor (20);
    pumpMessagesFor (30);
    EXPECT_DOUBLE_EQ (number ("master.masterBpm"), 128.0);
    EXPECT_EQ (countPixels (snapshot (bar.getRenderButton()), orangeText), 0);
    EXPECT_GT (countPixels (snapshot (bar.getRenderButton()), inactiveText), 0);

    // "Medium" from the size menu after "Extra Large" was stored.
    VelorinSettings::getInstance()->guiWidthOnStartup.def->getValue()->setInt (756);
    EXPECT_EQ (storedPreference ("guiWidthOnStartup"), "Extra Large");
    user.menuAnswer = choose ("Medium");
    bar.getWindowSizeButton().triggerClick();
    pumpMessagesFor (20);
    int stored = 0;
    // The file holds a name, so it goes through the converter before it is compared with the width
    // of 588.
    GuiWidthValueConverter().stringToInt (storedPreference ("guiWidthOnStartup"), stored);
    EXPECT_EQ (stored, 588);

    // "Show Intro" from the help menu, three pages on, and closed.
    user.menuAnswer = choose ("Show Intro");
    bar.getHelpButton().triggerClick();
    pumpMessagesFor (20);
    // The host keeps the overlay as a more general type; the cast gives access to its pages and
    // hot spots.
    auto* intro = dynamic_cast<TutorialOverlay*> (host().intro.get());
    ASSERT_NE (intro, nullptr);

    const auto press = [this] (juce::Point<int> at) {
        // Fetched anew for every press, because the host's overlay is gone once it has been
        // closed.
        auto* overlay = host().intro.get();
        overlay->mouseDown (mouseAt (*overlay, at.toFloat()));
    };

    // The intro opens on page 0, and the third press wraps from page 2 back to 0 instead of
    // closing it. The hot spot is asked for again each time rather than kept from the first page.
    for (const int expected : { 1, 2, 0 })
    {
        press (intro->getNextHotSpot().getCentre());
        EXPECT_EQ (intro->getCurrentPage(), expected);
    }

    press (intro->getCloseHotSpot().getCentre());
    // After the closing press the local pointer may no longer be used, so only the host's own
    // pointer is looked at.
    EXPECT_EQ (host().intro.get(), nullptr);
    // Opening came through the menu command as true and closing came back to the host as false,
    // with no other call between them.
    EXPECT_TRUE (host().introCalls == std::vector<bool> ({ true, false }));
}
