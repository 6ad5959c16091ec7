// Gallery pages of the library browser: the screen beside the loop editor and alone, and the sync
// bar with CORVEL on, each over a real engine with "BrowserOnlyMode" as the main component makes it.

#include "GalleryPages.h"
#include "tools/engine-player/EnginePlayer.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinColours.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

namespace
{
constexpr int screenHeight = 600, halfWidth = 560, fullWidth = 1120;

/** A browser screen bound to a fresh engine as the component connector binds it. */
struct ConnectedBrowser
{
    explicit ConnectedBrowser (bool browserOnly)
        : browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"))
    {
        useGalleryHome();
        player.getEngine().getDispatcher()->addParameter (browserOnlyMode.def, false);
        screen = std::make_unique<BrowserScreen> (player.getEngine());
        screen->connectParameters();
        screen->getSyncArea().connectParameters (*connector, player);
        screen->getPrelistenArea().connectParameters (*connector, player);
        screen->getListArea().connectParameters (player);
        screen->getFilterArea().connectParameters (*connector, player, nullptr);
        browserOnlyMode.set (browserOnly);
    }

    ~ConnectedBrowser()
    {
        connector->disconnectAll();
        screen.reset();
        player.releaseEngine();
    }

    /** Lets the bindings' message-thread deliveries arrive. */
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

    EnginePlayer player;
    kvoxControllableHandle::BoolParamDefHandle browserOnlyMode;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    std::unique_ptr<BrowserScreen> screen;
};

juce::Image paintScreen (float scale, bool browserOnly)
{
    ConnectedBrowser browser (browserOnly);
    browser.screen->setSize (browserOnly ? fullWidth : halfWidth, screenHeight);
    ConnectedBrowser::settle();
    // What shows through where no area covers the screen: the main component's background.
    return paintComponentImage (*browser.screen, scale, juce::Colour (VelorinColours::nearBlack));
}

juce::Image paintSyncBarWithCorvel (float scale)
{
    ConnectedBrowser browser (false);
    browser.screen->setSize (800, screenHeight);

    if (auto* enable = browser.player.getEngine().getPrelistenControllable()->getParameter ("enableCorvelOnPreListening"))
        enable->getValue()->setBool (true);

    ConnectedBrowser::settle();
    return paintComponentImage (browser.screen->getSyncArea(), scale, juce::Colour (VelorinColours::nearBlack));
}

GalleryPageRegistration screenPage { "browser screen", std::function<juce::Image (float)> ([] (float scale) { return paintScreen (scale, false); }) };
GalleryPageRegistration alonePage { "browser screen alone", std::function<juce::Image (float)> ([] (float scale) { return paintScreen (scale, true); }) };
GalleryPageRegistration syncPage { "browser sync bar corvel", std::function<juce::Image (float)> (paintSyncBarWithCorvel) };
} // namespace
