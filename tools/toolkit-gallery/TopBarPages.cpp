// Gallery pages of the main screen's top strip in a connected player over the gallery's bank,
// loop 0's address in the small browser: "top bar" with equal tempos, with the output tempo apart
// from the master tempo; "menu area"; the tutorial
// overlay over the main screen ("tutorial page 1" to "tutorial page 3", opened with "Show Intro"
// and turned by its hot spot); and the menus the top bar's buttons open over the main screen in
// its window, opened by a click ("main menu" from the settings button, "main menu help",
// "main menu window size").

#include "GalleryActions.h"
#include "GalleryPages.h"
#include "GalleryWindows.h"

#include "gui/main/MainCommandIds.h"
#include "gui/main/MenuAreaComponent.h"
#include "gui/main/SmallBrowser.h"
#include "gui/main/TopBarComponent.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"

#include <functional>

namespace
{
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

/** The window and the menu windows over it as the screen shows them, the desktop's black
    wherever a menu stands out past the window (a menu is a window of its own and may). */
juce::Image paintScreen (juce::Component& window, const std::vector<juce::Component*>& menus, float scale)
{
    auto area = window.getScreenBounds();
    for (auto* menu : menus)
        area = area.getUnion (menu->getScreenBounds());

    juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale), juce::roundToInt ((float) area.getHeight() * scale), true);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::black);
    const auto offset = window.getScreenPosition() - area.getPosition();
    g.drawImageAt (paintWithWindows (window, menus, scale), juce::roundToInt ((float) offset.x * scale), juce::roundToInt ((float) offset.y * scale));

    // The menus whole, past the window's edge too.
    g.addTransform (juce::AffineTransform::scale (scale));
    for (auto* menu : menus)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (menu->getScreenPosition() - area.getPosition());
        g.reduceClipRegion (menu->getLocalBounds());
        menu->paintEntireComponent (g, true);
    }

    return picture;
}

/** The main screen, in its window, with the menu a click on the button opens. */
juce::Image paintMenu (const std::function<juce::Component& (TopBarComponent&)>& button, float scale)
{
    auto& scene = mainScreen();
    auto& main = *scene.main;
    auto& clicked = button (topBarOf (scene));
    showOnDesktop (main);
    scene.settle();

    juce::Image picture;
    whileWindowsOpen ([&] { clickThroughPeer (clicked, clicked.getLocalBounds().getCentre(), false); },
                      [&] (const std::vector<juce::Component*>& windows) { picture = paintScreen (main, windows, scale); });
    main.removeFromDesktop();
    main.setVisible (true);
    scene.settle();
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
