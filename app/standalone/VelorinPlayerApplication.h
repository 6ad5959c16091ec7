#pragma once

#include "app/standalone/VelorinStandaloneMidiCallback.h"
#include "app/standalone/VelorinStandaloneWindow.h"
#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinPlayerInstance.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

class SingleInstanceLock;

/**
    The standalone program's application object. initialise starts the player: crash reporting
    and its annotations, the parameter types' timers, the preferences, an import-only run when
    the command line names a sound-bank file, else the player instance, the audio device (the
    saved setup, else JACK when a server answers, else the system's default; none at all is no
    obstacle), the MIDI inputs, the widget connections and the window. shutdown takes it all down
    in reverse and saves the audio setup.

    One player per user: initialise first takes a per-user lock (SingleInstanceLock); a second
    start quits at once with exit code 0 and does nothing else. The framework's single-instance
    lock is not used (it is one file for all users of the machine).

    Message thread only.
*/
class VelorinPlayerApplication : public juce::JUCEApplication, public juce::ChangeListener
{
public:
    /** startCrashReporting: whether initialise arms crash reporting (a test process leaves it). */
    explicit VelorinPlayerApplication (bool startCrashReporting = true);
    ~VelorinPlayerApplication() override;

    /** "Velorin 3 Standalone". */
    const juce::String getApplicationName() override;
    /** The full version with its build identifier. */
    const juce::String getApplicationVersion() override;
    /** True: the per-user lock in initialise decides instead of the framework's global one. */
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    /** Does nothing: a second start never reaches this program (see the class comment). */
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Refreshes the seven audio-device crash annotations from the open device (or empties them). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The product's fixed identifier in crash reports. */
    static constexpr const char* productId = "{676467A0-930C-4DDB-90E0-344E1AB7FBCB}";

    /** The exit code of an import run that failed. */
    static constexpr int importFailedExitCode = 2;

    /** The preference holding the audio device manager's state. */
    static constexpr const char* audioSetupKey = "standaloneAudioSetup";

    /** The crash folder under the given application-data folder ("orvane/VelorinPlayer/Crash Reports"). */
    static juce::File getCrashFolder (const juce::File& applicationDataFolder);

    /** The device state to start with when no setup was saved: JACK's default output when a JACK
        server answers; null otherwise (the device manager then opens the system's default). */
    static std::unique_ptr<juce::XmlElement> makeFirstStartSetup (juce::AudioDeviceManager& manager);

    /** The path a command line names for an import: the trimmed text, or, when it is one
        argument the framework put in double quotes because it holds a blank, that argument.
        Other quoted text is left quoted (and names no file). */
    static juce::String importPathOf (const juce::String& commandLine);

    std::unique_ptr<VelorinStandaloneWindow> window;
    VelorinPlayerInstance::Ptr playerInstance;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::AudioSourcePlayer> audioSourcePlayer;
    VelorinComponentConnector::Ptr connector;
    std::unique_ptr<VelorinStandaloneMidiCallback> midiCallback;

private:
    /** The command-line import: true when the command line named an existing file (the run then
        ends there). */
    bool runCommandLineImport (const juce::String& commandLine);
    void startPlayer();

    const bool crashReportingWanted;
    std::unique_ptr<SingleInstanceLock> instanceLock;
    bool started = false;
    bool preferencesRetained = false;

    JUCE_DECLARE_NON_COPYABLE (VelorinPlayerApplication)
};

/** The framework's factory hook: a new application object. */
juce::JUCEApplicationBase* createApplication();
