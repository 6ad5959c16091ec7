// Gallery pages of the browser's filter bar and the Inspire overlay in a connected player over the
// gallery's bank: the bar in browser-only mode with no filter and with three chosen from its menu,
// and the overlay over the loop editor's half with its help shown and hidden.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/main/UserInteraction.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"

namespace
{
constexpr int mainWidth = 1176, mainHeight = 785; // the size step of the default preferred width

/** Answers each "Select Filter" menu with the next path of texts (a filter, then a choice). */
class ScriptedMenus : public UserInteraction
{
public:
    explicit ScriptedMenus (std::vector<juce::StringArray> pathsToPick) : paths (std::move (pathsToPick)) {}

    int showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        return next < paths.size() ? find (menu, paths[next++], 0) : 0;
    }

private:
    static int find (const juce::PopupMenu& menu, const juce::StringArray& path, int depth)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != path[depth])
                continue;

            if (depth == path.size() - 1)
                return item.subMenu == nullptr ? item.itemID : 0;

            return item.subMenu != nullptr ? find (*item.subMenu, path, depth + 1) : 0;
        }

        return 0;
    }

    std::vector<juce::StringArray> paths;
    size_t next = 0;
};

/** The filter bar of a connected player over the gallery's bank in browser-only mode, after the
    user chose the filters from its menus. */
juce::Image paintBar (float scale, std::vector<juce::StringArray> chosen)
{
    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);
    const auto chosenCount = chosen.size();
    ScriptedMenus menus (std::move (chosen));
    const ScopedUserInteraction scopedMenus (menus);

    GalleryPlayerScene scene;
    scene.fillWithBank (4);
    scene.connect (mainWidth, mainHeight);
    scene.main->setScreenMode (0, false);
    scene.revealFirstLoopInBrowser();

    auto* browser = scene.main->getBrowserScreen();
    if (browser == nullptr)
        return {};

    auto& bar = browser->getFilterArea();
    for (size_t i = 0; i < chosenCount; ++i)
        if (auto* item = bar.getFilterItem ((int) i))
        {
            item->triggerClick();
            scene.settle();
        }

    return paintComponentImage (bar, scale, juce::Colour (VelorinColours::nearBlack));
}

/** The overlay over the loop editor's half of a connected player's main component, opened with
    the filter bar's Inspire button, with one saved pool. */
juce::Image paintOverlay (float scale, bool helpClosed)
{
    juce::Image page;
    {
        GalleryPlayerScene scene;
        // The preferences live as long as the player that holds them.
        auto& settings = *VelorinSettings::retainInstance();
        const bool wasClosed = settings.inpirePoolOverlayHelpWasClosedOnce.get();
        settings.inpirePoolOverlayHelpWasClosedOnce.set (helpClosed);

        scene.fillWithBank (4);
        scene.player->libraryDatabase->createPool ("My Pool", true);
        scene.connect (mainWidth, mainHeight);
        scene.revealFirstLoopInBrowser();

        if (auto* browser = scene.main->getBrowserScreen())
        {
            browser->getFilterArea().getInspireButton().triggerClick();
            scene.settle();
            page = paintComponentImage (*scene.main, scale);
            browser->getFilterArea().getInspireButton().triggerClick();
            scene.settle();
        }

        settings.inpirePoolOverlayHelpWasClosedOnce.set (wasClosed);
        VelorinSettings::releaseInstance();
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    return page;
}

GalleryPageRegistration emptyBarPage { "filter bar", std::function<juce::Image (float)> ([] (float scale) { return paintBar (scale, {}); }) };
GalleryPageRegistration threeFiltersPage { "filter bar three filters", std::function<juce::Image (float)> ([] (float scale) {
                                               return paintBar (scale, { { "Key" }, { "Sample Type", "Loops" }, { "Favorites", "4 stars" } });
                                           }) };
GalleryPageRegistration overlayPage { "inspire overlay", std::function<juce::Image (float)> ([] (float scale) { return paintOverlay (scale, false); }) };
GalleryPageRegistration overlayClosedPage { "inspire overlay help closed",
                                            std::function<juce::Image (float)> ([] (float scale) { return paintOverlay (scale, true); }) };
} // namespace
