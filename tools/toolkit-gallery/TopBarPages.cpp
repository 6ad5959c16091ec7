// Gallery pages of the main screen's top strip: "top bar" (1512 x 41 with equal tempos, different
// tempos and a hovered breadcrumb segment), "menu area", "tutorial page 1" to "tutorial page 3"
// (the overlay over a 1512 x 987 main screen) and "main menu" (the menus "Velorin", "Edit",
// "Help" and "UISize" as the application look-and-feel draws them).

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/main/MainCommandIds.h"
#include "gui/main/MainMenuModel.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "ui/assets/VelorinFonts.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <cstdlib>

namespace
{
constexpr int margin = 20, captionHeight = 22, barWidth = 1512, barHeight = 41, gap = 14;
constexpr int standardItemHeight = 24, columnGap = 12;

/** The player behind the pages, with the application's commands and their menu names. */
struct TopBarGalleryPlayer : EnginePlayer, juce::ApplicationCommandTarget
{
    TopBarGalleryPlayer()
    {
        commandManager.registerAllCommandsForTarget (this);
        commandManager.setFirstCommandTarget (this);
    }

    ~TopBarGalleryPlayer() override { commandManager.setFirstCommandTarget (nullptr); }

    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray (MainCommandIds::getAll()); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.shortName = MainCommandIds::getShortName (id);
        info.flags = 0;
    }
    bool perform (const InvocationInfo&) override { return true; }
};

/** Keeps the engine's preferences out of the user's own. */
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::Image paintTopBarPage (float scale)
{
    useGalleryHome();
    auto& realtime = VelorinSettings::getInstance()->enableMasterRealtimeStretching;
    const bool savedRealtime = realtime.def->getValue()->getBool();
    realtime.def->getValue()->setBool (true);

    TopBarGalleryPlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    TopBarComponent bar;
    bar.setBounds (0, 0, barWidth, barHeight);
    bar.connectToEngine (*connector, player);
    bar.getMenuArea().connectToEngine (*connector, player);
    player.engine->getOutputBpmParameter()->getValue()->setFloat (120.0);
    player.engine->getMasterBpmParameter()->getValue()->setFloat (120.0);
    bar.getSmallBrowser().setPath ("velorin:Urban Grooves/Loops/Drums/Breakbeats/04drm094_SoulBreak_2.wav");
    pump (60);
    bar.getSmallBrowser().getAnimator().cancelAllAnimations (true);

    constexpr int rows = 3, width = 2 * margin + barWidth;
    constexpr int height = 2 * margin + rows * (captionHeight + barHeight + gap);
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));

    int y = margin;
    const auto row = [&] (const juce::String& text) {
        drawCaption (g, text, { margin, y, barWidth, captionHeight });
        paintComponentAt (g, bar, { margin, y + captionHeight });
        y += captionHeight + barHeight + gap;
    };

    row ("master and output tempo equal (120 bpm): BPM grey");

    player.engine->getOutputBpmParameter()->getValue()->setFloat (128.0);
    pump (60);
    row ("output tempo 128, master 120 with real-time stretching: BPM orange");

    auto& browser = bar.getSmallBrowser();
    browser.setSize (420, browser.getHeight());
    browser.setHoveredButton (browser.getSegment (1));
    browser.getAnimator().cancelAllAnimations (true);
    row ("small browser 420 wide, segment \"Loops\" hovered: expanded, the last takes the rest");

    connector->disconnectAll();
    realtime.def->getValue()->setBool (savedRealtime);
    return page;
}

juce::Image paintMenuAreaPage (float scale)
{
    MenuAreaComponent area;
    const int sizes[] = { 49, 98 };
    constexpr int width = 2 * margin + 49 + columnGap + 98, height = 2 * margin + captionHeight + 82;
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));
    drawCaption (g, "menu area at 49 x 41 and 98 x 82", { margin, margin, width - 2 * margin, captionHeight });

    int x = margin;
    for (const int w : sizes)
    {
        area.setSize (w, w * barHeight / 49);
        paintComponentAt (g, area, { x, margin + captionHeight });
        x += w + columnGap;
    }

    return page;
}

juce::Image paintTutorialPage (int pageIndex, float scale)
{
    TutorialOverlay overlay;
    overlay.setBounds (0, 0, 1512, 987);

    const auto& next = overlay.getNextHotSpot();
    const auto now = juce::Time::getCurrentTime();
    const auto at = next.getCentre().toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &overlay, &overlay, now, at, now, 1, false);

    for (int i = 0; i < pageIndex; ++i)
        overlay.mouseDown (press);

    juce::Image page (juce::Image::ARGB, juce::roundToInt (overlay.getWidth() * scale), juce::roundToInt (overlay.getHeight() * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    overlay.paintEntireComponent (g, true);
    return page;
}

/** Draws one menu as the popup window lays it out: each item at its ideal size inside the look's
    border. */
juce::Rectangle<int> drawMenu (juce::Graphics& g, VelorinLookAndFeel& look, const juce::PopupMenu& menu, juce::Point<int> origin)
{
    const int border = look.getPopupMenuBorderSize();
    int width = 0, height = 0;
    std::vector<std::pair<juce::PopupMenu::Item, int>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        int w = 0, h = 0;
        const auto& item = it.getItem();
        look.getIdealPopupMenuItemSize (item.text, item.isSeparator, standardItemHeight, w, h);
        width = juce::jmax (width, w + (item.subMenu != nullptr ? standardItemHeight : 0));
        items.push_back ({ item, h });
        height += h;
    }

    const juce::Rectangle<int> bounds (origin.x, origin.y, width + 2 * border, height + 2 * border);
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (bounds.getPosition());
    g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight()); // the background fills its whole clip
    look.drawPopupMenuBackground (g, bounds.getWidth(), bounds.getHeight());

    int y = border;
    for (const auto& [item, h] : items)
    {
        look.drawPopupMenuItem (g, { border, y, width, h }, item.isSeparator, item.isEnabled, false, item.isTicked,
                                item.subMenu != nullptr, item.text, item.shortcutKeyDescription, nullptr, nullptr);
        y += h;
    }

    return bounds;
}

juce::Image paintMainMenuPage (float scale)
{
    useGalleryHome();
    VelorinLookAndFeel look;
    TopBarGalleryPlayer player;
    MainMenuModel model;
    model.setPlayerInstance (&player);

    constexpr int width = 900, height = 330;
    juce::Image page (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (page);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (VelorinColours::charcoal));

    // "Edit" is the key context menu; without a loops view its commands are not registered here,
    // so only its four sub-menu headers are drawn.
    int x = margin;
    for (const auto* name : { "Velorin", "Edit", "Help", "UISize" })
    {
        drawCaption (g, juce::String ("\"") + name + "\"", { x, margin, 200, captionHeight });
        x = drawMenu (g, look, model.getMenuForIndex (0, name), { x, margin + captionHeight }).getRight() + columnGap;
    }

    model.setPlayerInstance (nullptr);
    return page;
}

const GalleryPageRegistration topBarPage { "top bar", std::function<juce::Image (float)> (paintTopBarPage) };
const GalleryPageRegistration menuAreaPage { "menu area", std::function<juce::Image (float)> (paintMenuAreaPage) };
const GalleryPageRegistration tutorialPage1 { "tutorial page 1", std::function<juce::Image (float)> ([] (float s) { return paintTutorialPage (0, s); }) };
const GalleryPageRegistration tutorialPage2 { "tutorial page 2", std::function<juce::Image (float)> ([] (float s) { return paintTutorialPage (1, s); }) };
const GalleryPageRegistration tutorialPage3 { "tutorial page 3", std::function<juce::Image (float)> ([] (float s) { return paintTutorialPage (2, s); }) };
const GalleryPageRegistration mainMenuPage { "main menu", std::function<juce::Image (float)> (paintMainMenuPage) };
} // namespace
