#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
class AudioDeviceManager;
}

class VelorinPlayerInstance;

/**
    The player's menu commands (ids in MainCommandIds): their short names and what each does. The
    standalone window and the plug-in editor derive from it; it registers its commands with the
    player's command manager and makes itself the manager's first target while it lives (a target
    that takes that place later hands unknown commands on to its parents, which lead here).

    "Quit" exists only when the player's engine is the standalone program's. Without a device
    manager (the plug-ins) "Audio" opens the setup overlay on its sound-bank page.

    Message thread only. The commands that show a chooser or a dialog window block in a modal loop
    until the user closes it.
*/
class MainApplicationCommandTarget : public juce::ApplicationCommandTarget
{
public:
    /** Neither is owned; the device manager may be null, the player and its main component must
        outlive the target's use. */
    MainApplicationCommandTarget (juce::AudioDeviceManager* deviceManager, VelorinPlayerInstance* playerInstance);
    ~MainApplicationCommandTarget() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** Opens the address in the default web browser; when that fails, tells the user the address
        in a warning box so that it can be copied. */
    static void openUrlInBrowser (const juce::String& address);

    juce::AudioDeviceManager* deviceManager;
    VelorinPlayerInstance* playerInstance;

    /** The size of the "Manage Soundbanks" window's page and its background. */
    static constexpr int manageSoundbanksWidth = 650, manageSoundbanksHeight = 300;
    static constexpr juce::uint32 manageSoundbanksBackground = 0xff0d0d0d;

private:
    void manageSoundbanks();
    void showLicenseAgreement();
    void showAbout();
    void hideOverlay();

    JUCE_DECLARE_NON_COPYABLE (MainApplicationCommandTarget)
};
