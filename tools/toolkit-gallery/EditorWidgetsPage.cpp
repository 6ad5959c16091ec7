// Gallery page "loop editor time page play mode menu": a connected player over the gallery's bank,
// its loop editor's TIME page opened by a click on its tab and the PLAY MODE box's menu opened by a
// click on the box, over the main screen (the page's sliders, boxes and Sync button as they stand).

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryWindows.h"

#include "gui/editors/WavelensComponent.h"
#include "gui/editors/WavelensTabs.h"
#include "gui/editors/XyModeEditors.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{

juce::Image paintTimePageMenu (float scale)
{
    GalleryPlayerScene scene;
    auto& main = *scene.main;
    openOnDesktop (scene);

    auto* screen = main.getWavelensScreen();
    if (screen == nullptr)
        return {};

    auto& editor = screen->getComponent();
    for (auto* tab : editor.getTabs())
        if (tab->getText() == "TIME")
            if (const auto point = pointTakingClicks (*tab))
                clickThroughPeer (*tab, *point, false);
    scene.settle();

    auto* time = dynamic_cast<XyModeEditorTime*> (editor.getCurrentXyEditor());
    if (time == nullptr)
        return {};

    auto& box = time->getPlayModeBox().comboBox;
    juce::Image picture;
    whileWindowsOpen ([&] { clickThroughPeer (box, box.getLocalBounds().getCentre(), false); },
                      [&] (const std::vector<juce::Component*>& windows) {
                          juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
                          picture = paintWithWindows (main, windows, scale);
                      });
    main.removeFromDesktop();
    return picture;
}

const GalleryPageRegistration timePageMenu { "loop editor time page play mode menu", paintTimePageMenu };
} // namespace
