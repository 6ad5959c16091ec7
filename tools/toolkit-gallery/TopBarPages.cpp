// Gallery pages of the main screen's top strip in a connected player over the gallery's bank,
// loop 0's address in the small browser: "top bar" with equal tempos, with the output tempo apart
// from the master tempo; "menu area"; the tutorial
// overlay over the main screen ("tutorial page 1" to "tutorial page 3", opened with "Show Intro"
// and turned by its hot spot); and the menus the top bar's buttons open, drawn over the main screen
// below the button a user clicked ("main menu" from the settings button, "main menu help",
// "main menu window size").

#include "GalleryActions.h"
#include "GalleryPages.h"

#include "gui/main/MainCommandIds.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/VelorinLookAndFeel.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"

#include <functional>

namespace
{
constexpr int standardItemHeight = 24;

/** The main screen of the top-bar pictures, real-time stretching on so the tempos may differ. */
GalleryPlayerScene& mainScreen()
{
    return sharedScene ("main screen", [] (GalleryPlayerScene& scene) {
        VelorinSettings::getInstance()->enableMasterRealtimeStretching = true;
        scene.fillWithBank (4);
        scene.addCommands();
        scene.connect (defaultWindowWidth, defaultWindowHeight);
        scene.main->setScreenMode (0, true);
        scene.main->setVisible (true); // as in its window, so clicks reach it

        // The window's size steps set the menus' font from the height, as they do in the window.
        VelorinBoundsConstrainer constrainer (scene.main.get());
        scene.main->setBoundsConstrainer (&constrainer);
        scene.main->updateBoundsConstrainer();
        scene.main->setBoundsConstrainer (nullptr);
        scene.revealFirstLoopInBrowser();
    });
}

TopBarComponent& topBarOf (GalleryPlayerScene& scene)
{
    return *scene.main->getTopBar();
}

/** The tempos set, the bar as the screen shows it. */
juce::Image paintTopBar (double outputTempo, float scale)
{
    auto& scene = mainScreen();
    scene.getEngine().getMasterBpmParameter()->getValue()->setFloat (120.0);
    scene.getEngine().getOutputBpmParameter()->getValue()->setFloat (outputTempo);
    scene.settle();
    return paintComponentImage (topBarOf (scene), scale);
}

juce::Image paintMenuArea (float scale)
{
    auto& scene = mainScreen();
    return paintComponentImage (topBarOf (scene).getMenuArea(), scale);
}

/** The tutorial opened by "Show Intro" and turned by clicks on its next hot spot. */
juce::Image paintTutorialPage (int pageIndex, float scale)
{
    auto& scene = mainScreen();

    scene.player->getCommandManager().invokeDirectly (MainCommandIds::showIntro, false);

    scene.settle();
    juce::Image picture;

    if (auto* overlay = scene.main->getTutorialOverlay())
    {
        for (int i = 0; i < pageIndex; ++i)
            clickAt (*scene.main, scene.main->getLocalPoint (overlay, overlay->getNextHotSpot().getCentre().toFloat()));

        picture = paintComponentImage (*scene.main, scale);
        clickAt (*scene.main, scene.main->getLocalPoint (overlay, overlay->getCloseHotSpot().getCentre().toFloat()));
    }

    scene.settle();
    return picture;
}

/** Keeps the menu a click opens, with where it opens, instead of showing it. */
struct MenuCatcher : UserInteraction
{
    int showMenuWithOptions (const juce::PopupMenu& shown, const juce::PopupMenu::Options& options) override
    {
        menu = shown;
        target = options.getTargetComponent();
        return 0;
    }

    juce::PopupMenu menu;
    juce::Component* target = nullptr;
};

/** The items of the menu with their heights and the width they share, as the popup window lays
    them out inside the look's border. */
struct MenuLayout
{
    MenuLayout (juce::LookAndFeel& look, const juce::PopupMenu& menu) : border (look.getPopupMenuBorderSize())
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            int w = 0, h = 0;
            const auto& item = it.getItem();
            look.getIdealPopupMenuItemSize (item.text, item.isSeparator, standardItemHeight, w, h);
            width = juce::jmax (width, w + (item.subMenu != nullptr ? standardItemHeight : 0));
            items.push_back ({ item, h });
            height += h;
        }
    }

    juce::Rectangle<int> boundsAt (juce::Point<int> origin) const { return { origin.x, origin.y, width + 2 * border, height + 2 * border }; }

    /** Draws the menu with its top left at the origin. */
    void draw (juce::Graphics& g, juce::LookAndFeel& look, juce::Point<int> origin) const
    {
        const auto bounds = boundsAt (origin);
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
    }

    int border, width = 0, height = 0;
    std::vector<std::pair<juce::PopupMenu::Item, int>> items;
};

/** The main screen with the menu that a click on the button opens, below the button and inside
    the window. */
juce::Image paintMenu (const std::function<juce::Component& (TopBarComponent&)>& button, float scale)
{
    auto& scene = mainScreen();
    MenuCatcher catcher;
    const ScopedUserInteraction scopedCatcher (catcher);
    auto& clicked = button (topBarOf (scene));
    clickOn (clicked);

    auto picture = paintComponentImage (*scene.main, scale);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    auto& look = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto below = scene.main->getLocalArea (&clicked, clicked.getLocalBounds());

    // Below the button, kept inside the window.
    const MenuLayout layout (look, catcher.menu);
    const int x = juce::jmin (below.getX(), scene.main->getWidth() - layout.boundsAt ({}).getWidth());
    layout.draw (g, look, { x, below.getBottom() });
    return picture;
}

GalleryPageRegistration topBarPage { "top bar", "main screen", [] (float scale) { return paintTopBar (120.0, scale); } };
GalleryPageRegistration tempoPage { "top bar tempo differs", "main screen", [] (float scale) { return paintTopBar (128.0, scale); } };
GalleryPageRegistration menuAreaPage { "menu area", "main screen", paintMenuArea };
GalleryPageRegistration tutorialPage1 { "tutorial page 1", "main screen", [] (float scale) { return paintTutorialPage (0, scale); } };
GalleryPageRegistration tutorialPage2 { "tutorial page 2", "main screen", [] (float scale) { return paintTutorialPage (1, scale); } };
GalleryPageRegistration tutorialPage3 { "tutorial page 3", "main screen", [] (float scale) { return paintTutorialPage (2, scale); } };
GalleryPageRegistration mainMenuPage { "main menu", "main screen", [] (float scale) {
                                          return paintMenu ([] (TopBarComponent& bar) -> juce::Component& { return bar.getSettingsButton(); }, scale);
                                      } };
GalleryPageRegistration helpMenuPage { "main menu help", "main screen", [] (float scale) {
                                          return paintMenu ([] (TopBarComponent& bar) -> juce::Component& { return bar.getHelpButton(); }, scale);
                                      } };
GalleryPageRegistration sizeMenuPage { "main menu window size", "main screen", [] (float scale) {
                                          return paintMenu ([] (TopBarComponent& bar) -> juce::Component& { return bar.getWindowSizeButton(); }, scale);
                                      } };
} // namespace
