/*
 * Turns command IDs into the player's actions: user bank files, the setup overlay, web pages,
 * dialogs and overlays on the main component. The constructor registers the target with the
 * player's command manager, which gets the list from getAllCommands and getCommandInfo and later
 * calls perform. There, true means the command was recognised, even if the user cancelled or no
 * main component was there to show anything.
 */
#include "gui/shell/MainApplicationCommandTarget.h"

#include "gui/main/MainCommandIds.h"
#include "gui/main/UserInteraction.h"
#include "gui/main/UserbankActions.h"
#include "gui/shell/AboutComponent.h"
#include "gui/shell/DesktopHooks.h"
#include "gui/shell/LicenseAgreementComponent.h"
#include "gui/shell/SetupDialogComponent.h"
#include "gui/shell/SoundbanksConfigComponent.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "settings/VelorinDocuments.h"
#include "settings/VelorinSettings.h"
#include "settings/VelorinWebAddresses.h"

namespace
{
constexpr int setupPageSoundbanks = 0, setupPageAudio = 1, setupPagePreferences = 2;
constexpr int coverAllOverlayFlags = 2;
} // namespace

MainApplicationCommandTarget::MainApplicationCommandTarget (juce::AudioDeviceManager* deviceManagerToUse,
                                                           VelorinPlayerInstance* playerInstanceToUse)
    : deviceManager (deviceManagerToUse), playerInstance (playerInstanceToUse)
{
    jassert (playerInstance != nullptr);
    auto& commands = *playerInstance->commandManager;
    // The manager calls getAllCommands and getCommandInfo during this line. Inside a constructor
    // those calls resolve to this class, so overrides in a derived class take no part, and
    // playerInstance must already be set.
    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);
}

// Only clears the first target if it is still this object; a target that has taken the place since
// then is left alone.
MainApplicationCommandTarget::~MainApplicationCommandTarget()
{
    // The command manager may outlive the target; it must not reach it as its first target.
    if (playerInstance != nullptr && playerInstance->commandManager != nullptr
        && playerInstance->commandManager->getFirstCommandTarget (0) == this)
        playerInstance->commandManager->setFirstCommandTarget (nullptr);
}

void MainApplicationCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // A missing engine counts as not standalone. As the constructor does the registration, the
    // engine must exist by then or quit is left out.
    const bool standalone = playerInstance != nullptr && playerInstance->engine != nullptr
                            && playerInstance->engine->isStandaloneBuild();

    for (const auto id : MainCommandIds::getAll())
        if (id != MainCommandIds::quit || standalone)
            commands.add (id);
}

void MainApplicationCommandTarget::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Checked against the full list, so quit gets its name even where getAllCommands leaves it
    // out. For an unknown ID the result stays as the caller prepared it.
    if (! MainCommandIds::getAll().contains (commandID))
        return;

    result.shortName = MainCommandIds::getShortName (commandID);
    // Zero means enabled and unticked, so toggleTooltips does not report its current state through
    // the command info.
    result.flags = 0;
}

bool MainApplicationCommandTarget::perform (const InvocationInfo& info)
{
    using namespace MainCommandIds;

    switch (info.commandID)
    {
        case quit:
            juce::JUCEApplicationBase::quit();
            return true;

        case loadUserbank:
        {
            DesktopHooks::FileRequest request;
            request.kind = DesktopHooks::FileRequest::Kind::openFiles;
            request.title = "Load userbank from XML file";
            request.startLocation = getUserbankFolder();
            request.wildcard = "*.xml";
            // allowMultiple keeps its default of false, so the native chooser yields at most one
            // file. A cancel gives an empty array and nothing is loaded.
            const auto chosen = DesktopHooks::chooseFiles (request);
            if (! chosen.isEmpty())
                loadUserbankFromFile (*playerInstance, chosen.getFirst());
            return true;
        }

        case saveUserbank:
        {
            DesktopHooks::FileRequest request;
            request.kind = DesktopHooks::FileRequest::Kind::saveFile;
            request.title = "Save userbank to XML file";
            request.startLocation = getUserbankFolder();
            request.wildcard = "*.xml";
            const auto chosen = DesktopHooks::chooseFiles (request);
            // With the native chooser the question about overwriting an existing file has already
            // been answered at this point.
            if (! chosen.isEmpty())
                saveUserbankToFile (*playerInstance, chosen.getFirst());
            return true;
        }

        // The qualification is needed because this class has a member function of the same name,
        // which would be found before the ID brought in by the using directive. The same holds for
        // showLicenseAgreement and hideOverlay below.
        case MainCommandIds::manageSoundbanks:
            manageSoundbanks();
            return true;

        case setup:
            showSetupOverlay (playerInstance, deviceManager, setupPageSoundbanks);
            return true;

        case audio:
            showSetupOverlay (playerInstance, deviceManager, setupPageAudio);
            return true;

        case preferences:
            showSetupOverlay (playerInstance, deviceManager, setupPagePreferences);
            return true;

        case getDemoSoundbanks:
            openUrlInBrowser (VelorinWebAddresses::demoSoundbanks);
            return true;

        case buySoundbanks:
            openUrlInBrowser (VelorinWebAddresses::shop);
            return true;

        case onlineManual:
            openUrlInBrowser (VelorinWebAddresses::onlineManual);
            return true;

        case videoTutorials:
            openUrlInBrowser (VelorinWebAddresses::videoTutorials);
            return true;

        case showIntro:
            if (auto* main = playerInstance->getVelorinMainComponent())
                main->showIntro (true);
            return true;

        case toggleTooltips:
        {
            // Taken by reference so that the assignment writes to the setting itself and not to a
            // copy.
            auto& tooltips = VelorinSettings::getInstance()->m_bEnableTooltips;
            tooltips = ! tooltips.get();
            return true;
        }

        case about:
            showAbout();
            return true;

        case MainCommandIds::showLicenseAgreement:
            showLicenseAgreement();
            return true;

        case MainCommandIds::hideOverlay:
            hideOverlay();
            return true;

        // False marks the ID as not handled here. getNextCommandTarget() returns null, so this
        // target names no successor.
        default:
            return false;
    }
}

void MainApplicationCommandTarget::openUrlInBrowser (const juce::String& address)
{
    if (DesktopHooks::openUrl (juce::URL (address)))
        return;

    UserInteraction::getCurrent().showWarning ("Failed to open default web browser",
                                               "Please copy&paste the following URL to your browser: " + address);
}

void MainApplicationCommandTarget::manageSoundbanks()
{
    auto page = std::make_unique<SoundbanksConfigComponent>();
    page->setPlayerInstance (*playerInstance);
    // The window takes its size from its content, so the page needs its size before the launch.
    page->setSize (manageSoundbanksWidth, manageSoundbanksHeight);

    juce::DialogWindow::LaunchOptions options;
    // The page stays with the unique_ptr. runModal() returns only once the window has closed, so
    // the page outlives the window's use of it; a launch that returned at once would leave the
    // window with a dangling pointer.
    options.content.setNonOwned (page.get());
    options.dialogTitle = TRANS ("Manage Soundbanks");
    options.dialogBackgroundColour = juce::Colour (manageSoundbanksBackground);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false; // the player's own title bar
    options.resizable = true;
    options.useBottomRightCornerResizer = true;
    options.componentToCentreAround = nullptr;
    options.runModal();
}

void MainApplicationCommandTarget::showLicenseAgreement()
{
    auto* main = playerInstance->getVelorinMainComponent();
    if (main == nullptr)
        return;

    // Viewer and window live on the stack, which works because the modal call blocks until the
    // dialog closes. The window is declared second and so destroyed first, while the viewer it
    // refers to still exists.
    LicenseAgreementComponent viewer (false);
    viewer.setAgreementText ({}, getLicenseAgreementText());

    quelmar::DialogWindow window ("LICENSE AGREEMENT", true);
    window.setContent (&viewer, false);
    main->showModalDialog (&window, false, false, coverAllOverlayFlags);
}

void MainApplicationCommandTarget::showAbout()
{
    auto* main = playerInstance->getVelorinMainComponent();
    if (main == nullptr)
        return;

    // The section is handed over by unique_ptr, so unlike the licence viewer it can live on after
    // this call returns.
    auto section = std::make_unique<quelmar::Layout::Section> (juce::String(), std::make_unique<AboutComponent> (*playerInstance));
    main->showOverlay (std::move (section), coverAllOverlayFlags, true);
}

void MainApplicationCommandTarget::hideOverlay()
{
    if (auto* main = playerInstance->getVelorinMainComponent())
        main->hideOverlay();

    // Hiding the overlay while Inspire is on re-runs the selection, so a changed pool takes effect.
    auto* dispatcher = playerInstance->engine->getDispatcher();
    // Without a dispatcher or the parameter the step below is skipped.
    auto* inspire = dispatcher != nullptr ? dispatcher->getParameter ("InspireSelectionOnOff") : nullptr;
    if (inspire != nullptr && inspire->getValue()->getBool())
    {
        // The value is already true here, so it is cleared first to make setting it a real change;
        // it ends as it began.
        inspire->getValue()->setBool (false);
        inspire->getValue()->setBool (true);
    }
}
