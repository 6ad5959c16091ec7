// Gallery pages of the player's main component at its medium size step: the browser beside the
// loop editor and the browser alone, built by a real player instance over the gallery's bank with
// loops loaded, and wired by the player's component connector.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{
constexpr int pageWidth = 1176, pageHeight = 785; // the size step of the default preferred width

juce::Image paintMainComponent (float scale, bool browserOnly)
{
    GalleryPlayerScene scene;
    auto& main = *scene.main;
    scene.fillWithBank (4);
    scene.connect (pageWidth, pageHeight);
    main.setScreenMode (0, ! browserOnly);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    scene.revealFirstLoopInBrowser();
    return paintComponentImage (main, scale);
}

const GalleryPageRegistration mainComponentPage { "main component", [] (float scale) { return paintMainComponent (scale, false); } };
const GalleryPageRegistration browserOnlyPage { "main component browser only", [] (float scale) { return paintMainComponent (scale, true); } };
} // namespace
