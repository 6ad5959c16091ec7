// Gallery pages of the setup dialog over the main component, one per tab (the audio page over a
// device manager with a JACK device open on a private dummy server, and over one with nothing
// open), and of the about overlay.

#include "GalleryPages.h"
#include "GalleryPlayerScene.h"

#include "audio/device/VelorinAudioDeviceManager.h"
#include "gui/main/MainCommandIds.h"
#include "gui/shell/MainApplicationCommandTarget.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "library/frontend/ProgressTask.h"
#include "tests/common/ScopedDummyJackServer.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
constexpr int mainWidth = 1176, mainHeight = 785; // the size step of the default preferred width

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A player over the gallery's bank with loops loaded and its main component connected; the
    command runs through the player's command manager with the device manager given, and the main
    component is pictured with what it then shows. */
juce::Image paintAfterCommand (float scale, int commandId, juce::AudioDeviceManager* deviceManager)
{
    useGalleryHome();
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner (runner);

    juce::Image picture;
    {
        GalleryPlayerScene scene;
        scene.fillWithBank (4);
        scene.connect (mainWidth, mainHeight);
        scene.revealFirstLoopInBrowser();
        {
            MainApplicationCommandTarget commands (deviceManager, scene.player.get());
            scene.player->commandManager->invokeDirectly (commandId, false);
            scene.settle();
            picture = paintComponentImage (*scene.main, scale);
            scene.main->hideOverlay();
        }
    }
    pump (20);
    return picture;
}

juce::Image paintSetup (float scale, int commandId)
{
    VelorinAudioDeviceManager deviceManager;
    return paintAfterCommand (scale, commandId, &deviceManager);
}

juce::Image paintAudioWithDevice (float scale)
{
    velorin::test::ScopedDummyJackServer server;
    VelorinAudioDeviceManager deviceManager;
    juce::String jackOutput;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
        {
            type->scanForDevices();
            jackOutput = type->getDeviceNames (false)[0];
        }
    const auto error = deviceManager.initialise (0, 2, nullptr, false, jackOutput, nullptr);
    if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
        juce::Logger::writeToLog ("setup dialog audio: no JACK device opened (" + error + "); the page shows none");

    auto picture = paintAfterCommand (scale, MainCommandIds::audio, &deviceManager);
    deviceManager.closeAudioDevice();
    return picture;
}

const GalleryPageRegistration soundbanksTab { "setup dialog soundbanks", [] (float scale) { return paintSetup (scale, MainCommandIds::setup); } };
const GalleryPageRegistration preferencesTab { "setup dialog preferences",
                                               [] (float scale) { return paintSetup (scale, MainCommandIds::preferences); } };
const GalleryPageRegistration audioTabNoDevice { "setup dialog audio no device",
                                                 [] (float scale) { return paintSetup (scale, MainCommandIds::audio); } };
const GalleryPageRegistration audioTab { "setup dialog audio", paintAudioWithDevice };
const GalleryPageRegistration aboutOverlay { "about overlay",
                                             [] (float scale) { return paintAfterCommand (scale, MainCommandIds::about, nullptr); } };
} // namespace
