// Gallery pages of the player's main component: the browser beside the loop editor at every size
// step of the window (the default step's page without the width in its name) and the browser alone,
// built by a real player instance over the gallery's bank with loops loaded, and wired by the
// player's component connector.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/engine/VelorinEngine.h"
#include "gui/shell/VelorinBoundsConstrainer.h"
#include "gui/shell/VelorinMainComponent.h"

#include <memory>
#include <vector>

namespace
{
constexpr int pageWidth = 1176, pageHeight = 785; // the size step of the default preferred width

juce::Image paintMainComponent (float scale, bool browserOnly, int width = pageWidth, int height = pageHeight)
{
    GalleryPlayerScene scene;
    auto& main = *scene.main;
    scene.fillWithBank (4);
    scene.connect (width, height);
    main.setScreenMode (0, ! browserOnly);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    scene.revealFirstLoopInBrowser();
    return paintComponentImage (main, scale);
}

const GalleryPageRegistration mainComponentPage { "main component", [] (float scale) { return paintMainComponent (scale, false); } };
const GalleryPageRegistration browserOnlyPage { "main component browser only", [] (float scale) { return paintMainComponent (scale, true); } };

const auto otherSizeStepPages = [] {
    std::vector<std::unique_ptr<GalleryPageRegistration>> pages;
    for (const float step : VelorinBoundsConstrainer::getSizeStepWidths())
    {
        const int width = juce::roundToInt (step), height = juce::roundToInt (step / VelorinBoundsConstrainer::aspectRatio);
        if (width != pageWidth)
            pages.push_back (std::make_unique<GalleryPageRegistration> (
                "main component at " + juce::String (width), [width, height] (float scale) { return paintMainComponent (scale, false, width, height); }));
    }
    return pages;
}();
} // namespace
