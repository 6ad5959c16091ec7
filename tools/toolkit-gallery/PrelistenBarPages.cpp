// Gallery pages of the browser's prelisten bar inside a real player's main component, wired by the
// player's component connector: at half width beside the loop editor, and alone in browser-only
// mode with prelistening on and every loop filled (load disabled).

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "settings/VelorinColours.h"

namespace
{
constexpr int pageWidth = 1176, pageHeight = 785; // the main component's default size step

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

juce::Image paintPrelistenBar (float scale, bool browserOnly)
{
    const auto sine = writeSwellingSine ("velorin-gallery-prelisten-bar.wav", 22050, 220.0f, 0.2f, 0.75f);
    juce::Image page;
    {
        GalleryPlayerScene scene;
        auto& engine = scene.getEngine();

        if (browserOnly)
        {
            // Every loop holds a sample, so there is nowhere to load to.
            juce::Array<int> loops;
            for (int i = 0; i < VelorinEngine::numLoops; ++i)
            {
                engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (sine.getFullPathName());
                loops.add (i);
            }

            awaitLoopsReady (engine, loops, 60000);
        }

        scene.connect (pageWidth, pageHeight);
        scene.main->setScreenMode (0, ! browserOnly);
        pump (100);

        auto& area = scene.main->getBrowserScreen()->getPrelistenArea();
        if (browserOnly)
        {
            area.setPrelistenEnabled (true);
            area.updateLoadButton();
        }
        pump (40);

        page = paintComponentImage (area, scale, juce::Colour (VelorinColours::nearBlack));
    }

    sine.deleteFile();
    return page;
}

const GalleryPageRegistration barPage { "browser prelisten bar", [] (float scale) { return paintPrelistenBar (scale, false); } };
const GalleryPageRegistration aloneBarPage { "browser prelisten bar alone", [] (float scale) { return paintPrelistenBar (scale, true); } };
} // namespace
