#pragma once

#include "gui/shell/TabbedComponentLookAndFeel.h"

#include <memory>

namespace juce
{
class AudioDeviceManager;
class AudioDeviceSelectorComponent;
} // namespace juce

class MiscSetupComponent;
class SoundbanksConfigComponent;
class VelorinPlayerInstance;

/**
    The audio page's look: the player's combo boxes (text border 4, 5, 4, 5), light grey labels,
    lists and box texts, sand button texts, all in the medium font (16, or a combo box's own
    label height). Message thread only.
*/
class AudioDeviceSelectorComponentLookAndFeel : public ComboBoxLookAndFeel
{
public:
    AudioDeviceSelectorComponentLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;

    static constexpr float fontHeight = 16.0f;
    static constexpr juce::uint32 textColour = 0xffdfdfdf;
    static constexpr juce::uint32 buttonTextColour = 0xffbfbbb0;
};

/**
    The setup dialog: a tabbed panel with a title tab "Setup" (not clickable), the sound-bank page,
    the preferences page and, when a device manager is given, the framework's audio and MIDI
    device selector; a close button at the tab bar's right end sends "Hide Overlay" (50001)
    through the player's command manager once the click has returned.

    While shown it keeps two component properties: "connector" (the connector that binds the
    preferences page; released first when the dialog goes, so no binding outlives a widget) and
    "velorinPlayer" (the player instance). Message thread only.
*/
class SetupDialogComponent : public juce::Component
{
public:
    /** The device manager may be null (the plug-ins): then there is no "Audio" tab. The player
        and the device manager must outlive the dialog. */
    SetupDialogComponent (VelorinPlayerInstance* player, juce::AudioDeviceManager* deviceManager);
    ~SetupDialogComponent() override;

    /** Makes the tab of that name current; a name no tab has leaves no tab current. */
    void selectTab (const juce::String& tabName);

    juce::TabbedComponent& getTabbedComponent() noexcept { return *tabbedComponent; }
    SoundbanksConfigComponent* getSoundbanksPage() const noexcept { return soundbanksPage; }
    MiscSetupComponent* getPreferencesPage() const noexcept { return preferencesPage; }
    /** Null without a device manager. */
    juce::AudioDeviceSelectorComponent* getAudioPage() const noexcept { return audioPage; }
    juce::Button& getCloseButton() noexcept { return *closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 backgroundColour = 0xff292a2b;
    static constexpr int tabDepth = 30;

private:
    TabbedComponentLookAndFeel tabLookAndFeel; // outlives the tabbed component that draws with it
    std::unique_ptr<juce::TabbedComponent> tabbedComponent;
    std::unique_ptr<juce::Button> closeButton;
    SoundbanksConfigComponent* soundbanksPage = nullptr;
    MiscSetupComponent* preferencesPage = nullptr;
    juce::AudioDeviceSelectorComponent* audioPage = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SetupDialogComponent)
};

/** Builds a setup dialog and shows it over the player's whole main component (overlay flags 2),
    on its page 0 "Soundbanks", 1 "Audio" (the sound banks without a device manager) or
    2 "Preferences"; any other index selects no tab. The preferences page is bound to the
    preferences through a new connector that the dialog keeps. Returns the dialog. */
SetupDialogComponent* showSetupOverlay (VelorinPlayerInstance* player, juce::AudioDeviceManager* deviceManager,
                                        int pageIndex);
