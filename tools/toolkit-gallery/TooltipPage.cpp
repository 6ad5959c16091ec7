// Gallery page "main screen tooltip": a connected player over the gallery's bank with the pointer
// resting on the loop editor's RESET ALL tab until its tooltip shows, in the window the framework
// shows it in.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryWindows.h"

#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{

juce::Image paintTooltip (float scale)
{
    GalleryPlayerScene scene;
    auto& main = *scene.main;
    openOnDesktop (scene);

    juce::Image picture;
    if (auto* screen = main.getWavelensScreen())
        for (auto* tab : screen->getComponent().getTabs())
            if (tab->getText() == "RESET ALL")
                if (const auto point = pointTakingClicks (*tab))
                {
                    const DesktopWindows before;
                    moveMouseThroughPeer (*tab, *point);
                    for (int waited = 0; waited < 5000 && before.added().empty(); waited += 20)
                        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                    if (! before.added().empty())
                        picture = paintWithWindows (main, before.added(), scale);
                }

    main.removeFromDesktop();
    return picture;
}

const GalleryPageRegistration tooltipPage { "main screen tooltip", paintTooltip };
} // namespace
