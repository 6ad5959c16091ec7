// Gallery page "key context menu": a connected player over the gallery's bank, with the menu a
// right click on a loaded key opens and its "Clear" entry under the mouse, its sub-menu open.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"
#include "GalleryWindows.h"

#include "gui/main/BaseLoopComponent.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/shell/VelorinMainComponent.h"

namespace
{
constexpr int clickedLoop = 1;

juce::Image paintKeyContextMenuPage (float scale)
{
    GalleryPlayerScene scene;
    auto& main = *scene.main;
    openOnDesktop (scene);

    BaseLoopComponent* key = nullptr;
    if (auto* view = main.getLoopsView())
        for (auto* slot : view->getCurrentSlots())
            if (slot->getLoopIndex() == clickedLoop)
                key = slot;

    if (key == nullptr)
        return {};

    juce::Image picture;
    whileWindowsOpen ([&] { clickThroughPeer (*key, key->getLocalBounds().getCentre(), true); },
                      [&] (const std::vector<juce::Component*>& windows) {
                          // The mouse on the first entry, "Clear", opens its sub-menu beside it.
                          auto* menu = windows.front();
                          moveMouseThroughPeer (*menu, { menu->getWidth() / 2, 12 });
                          DesktopWindows withMenu;
                          for (int waited = 0; waited < 2000 && withMenu.added().empty(); waited += 20)
                              juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                          juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
                          auto shown = windows;
                          for (auto* subMenu : withMenu.added())
                              shown.push_back (subMenu);
                          picture = paintWithWindows (main, shown, scale);
                      });
    main.removeFromDesktop();
    return picture;
}

const GalleryPageRegistration keyContextMenuPage { "key context menu", std::function<juce::Image (float)> (paintKeyContextMenuPage) };
} // namespace
