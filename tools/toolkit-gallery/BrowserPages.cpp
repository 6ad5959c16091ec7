// Gallery pages of the library browser: the screen beside the loop editor and alone, and the sync
// bar with CORVEL on, each cut out of a real player's main component over the gallery's bank with
// loops loaded and the first loop's sample shown in the columns.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/shell/VelorinMainComponent.h"

#include <functional>

namespace
{
constexpr int mainWidth = 1176, mainHeight = 785; // the size step of the default preferred width

/** The part of the browser screen of a connected player, browser alone or beside the loop
    editor; before runs on the scene once it is connected. */
juce::Image paintInPlayer (float scale, bool browserOnly, const std::function<juce::Component& (BrowserScreen&)>& part,
                           const std::function<void (GalleryPlayerScene&)>& before = {})
{
    GalleryPlayerScene scene;
    scene.fillWithBank (4);
    scene.connect (mainWidth, mainHeight);
    scene.main->setScreenMode (0, ! browserOnly);
    if (before != nullptr)
        before (scene);
    scene.revealFirstLoopInBrowser();

    auto* screen = scene.main->getBrowserScreen();
    return screen != nullptr ? paintComponentImage (part (*screen), scale) : juce::Image();
}

juce::Component& wholeScreen (BrowserScreen& screen)
{
    return screen;
}

juce::Image paintSyncBarWithCorvel (float scale)
{
    return paintInPlayer (
        scale, false, [] (BrowserScreen& screen) -> juce::Component& { return screen.getSyncArea(); },
        [] (GalleryPlayerScene& scene) {
            if (auto* enable = scene.getEngine().getPrelistenControllable()->getParameter ("enableCorvelOnPreListening"))
                enable->getValue()->setBool (true);
        });
}

GalleryPageRegistration screenPage { "browser screen", std::function<juce::Image (float)> ([] (float scale) { return paintInPlayer (scale, false, wholeScreen); }) };
GalleryPageRegistration alonePage { "browser screen alone",
                                    std::function<juce::Image (float)> ([] (float scale) { return paintInPlayer (scale, true, wholeScreen); }) };
GalleryPageRegistration syncPage { "browser sync bar corvel", std::function<juce::Image (float)> (paintSyncBarWithCorvel) };
} // namespace
