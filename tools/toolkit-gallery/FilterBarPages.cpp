// Gallery pages of the browser's filter bar and the Inspire overlay: the bar alone on the screen
// with no filter and with three chosen from its menu, and the overlay over the loop editor's half
// with its help shown and hidden.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/InspireOverlay.h"
#include "gui/browser/InspirePoolUIComponentManager.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/main/UserInteraction.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "library/model/LibraryFilterOptions.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "ui/toolkit/layout/OverlayManager.h"

namespace
{
constexpr int barWidth = 1120, barHeight = 33, overlayWidth = 560, overlayHeight = 600;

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

/** The bar in browser-only mode over its own filter options, after the user chose the filters. */
juce::Image paintBar (float scale, std::vector<juce::StringArray> chosen)
{
    useGalleryHome();
    EnginePlayer player;
    kvoxControllableHandle::BoolParamDefHandle browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"));
    kvoxControllableHandle::BoolParamDefHandle inspire (kvoxControllableLib::sharedBoolType->createParameter ("InspireSelectionOnOff"));
    player.getEngine().getDispatcher()->addParameter (browserOnlyMode.def, false);
    player.getEngine().getDispatcher()->addParameter (inspire.def, false);
    browserOnlyMode.set (true);

    LibraryFilterOptions::Ptr options (new LibraryFilterOptions());
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);
    const auto chosenCount = chosen.size();
    ScriptedMenus menus (std::move (chosen));
    const ScopedUserInteraction scopedMenus (menus);

    juce::Image page;

    {
        LibraryFilterArea bar;
        bar.setSize (barWidth, barHeight);
        bar.connectParameters (*connector, player, options.get());

        for (size_t i = 0; i < chosenCount; ++i)
            if (auto* item = bar.getFilterItem ((int) i))
            {
                item->triggerClick();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
            }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        page = paintComponentImage (bar, scale, juce::Colour (VelorinColours::nearBlack));
        connector->disconnectAll();
    }

    player.releaseEngine();
    return page;
}

/** The overlay as the main window shows it over the loop editor's half, with one saved pool. */
juce::Image paintOverlay (float scale, bool helpClosed)
{
    useGalleryHome();
    auto& settings = *VelorinSettings::getInstance();
    const bool wasClosed = settings.inpirePoolOverlayHelpWasClosedOnce.get();
    settings.inpirePoolOverlayHelpWasClosedOnce.set (helpClosed);

    juce::Image page;

    {
        VelorinLibraryDatabase library;
        library.createPool ("My Pool", true);

        InspirePoolUIComponentManager manager;
        manager.setLibrary (&library);

        juce::Component window;
        window.setSize (overlayWidth, overlayHeight);
        auto overlay = quelmar::OverlayManager::create();
        quelmar::OverlayManager::show (*overlay, &window, true);
        overlay->getLayoutComponent().setBounds (window.getLocalBounds());
        quelmar::OverlayManager::getContent (*overlay)->addChild (buildInspireOverlay (manager, &library));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);

        page = paintComponentImage (window, scale, juce::Colour (VelorinColours::nearBlack));
        quelmar::OverlayManager::hide (*overlay, true);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    settings.inpirePoolOverlayHelpWasClosedOnce.set (wasClosed);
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
