#include "app/standalone/VelorinPlayerApplication.h"

#include "app/standalone/QuitRequest.h"
#include "app/standalone/SingleInstanceLock.h"
#include "audio/device/VelorinAudioDeviceManager.h"
#include "audio/device/VelorinJackDeviceType.h"
#include "gui/main/UserInteraction.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"
#include "platform/crash/CrashReporting.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "settings/VelorinVersion.h"

namespace
{
constexpr const char* deviceSetupTag = "DEVICESETUP";
constexpr const char* jackTypeName = VelorinJackDeviceType::typeName;

// The parameter types' timers start and stop in this order.
constexpr kvoxControllableLib::SharedParameterType parameterTypes[] = {
    kvoxControllableLib::sharedFloatType,         kvoxControllableLib::sharedStringType,
    kvoxControllableLib::sharedIntType,           kvoxControllableLib::sharedBoolType,
    kvoxControllableLib::sharedIndirectFloatType, kvoxControllableLib::sharedIndirectStringType,
    kvoxControllableLib::sharedIndirectIntType,   kvoxControllableLib::sharedIndirectBoolType,
};
} // namespace

VelorinPlayerApplication::VelorinPlayerApplication (bool startCrashReporting) : crashReportingWanted (startCrashReporting) {}

VelorinPlayerApplication::~VelorinPlayerApplication() = default;

const juce::String VelorinPlayerApplication::getApplicationName()
{
    return juce::String ("Velorin 3") + " Standalone";
}

const juce::String VelorinPlayerApplication::getApplicationVersion()
{
    return VelorinVersion::fullVersion;
}

juce::File VelorinPlayerApplication::getCrashFolder (const juce::File& applicationDataFolder)
{
    return applicationDataFolder.getChildFile ("orvane").getChildFile ("VelorinPlayer").getChildFile ("Crash Reports");
}

std::unique_ptr<juce::XmlElement> VelorinPlayerApplication::makeFirstStartSetup (juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != jackTypeName)
            continue;

        // The JACK type lists the server's clients only when a server answered its scan.
        const auto outputs = type->getDeviceNames (false);

        if (outputs.isEmpty())
            return {};

        const auto defaultIndex = juce::jlimit (0, outputs.size() - 1, type->getDefaultDeviceIndex (false));
        auto setup = std::make_unique<juce::XmlElement> (deviceSetupTag);
        setup->setAttribute ("deviceType", jackTypeName);
        setup->setAttribute ("audioOutputDeviceName", outputs[defaultIndex]);
        return setup;
    }

    return {};
}

void VelorinPlayerApplication::initialise (const juce::String& commandLine)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    // Before anything else: a second player of this user ends here, with exit code 0.
    instanceLock = std::make_unique<SingleInstanceLock>();

    if (instanceLock->isHeldElsewhere())
    {
        instanceLock = nullptr;
        setApplicationReturnValue (0);
        requestProgramQuit();
        return;
    }

    started = true;

    if (crashReportingWanted)
        initCrashReporting (getCrashFolder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));

    setCrashAnnotation ("prodId", productId);
    setCrashAnnotation ("prod", "VelorinPlayer");
    setCrashAnnotation ("ver", VelorinVersion::fullVersion);
    setCrashAnnotation ("prodSvnRevision", VelorinVersion::buildIdentifier);

    for (auto type : parameterTypes)
        type->startAsyncUpdates();

    VelorinSettings::retainInstance();
    preferencesRetained = true;

    if (runCommandLineImport (commandLine))
        return;

    startPlayer();
}

juce::String VelorinPlayerApplication::importPathOf (const juce::String& commandLine)
{
    // The framework joins the program's arguments into one text and puts double quotes around
    // an argument that holds a blank (and only around such one). Exactly that is undone here:
    // any other quoted text stays as it is and names no file.
    const auto trimmed = commandLine.trim();

    if (trimmed.length() > 2 && trimmed.startsWithChar ('"') && trimmed.endsWithChar ('"'))
    {
        const auto inner = trimmed.substring (1, trimmed.length() - 1);

        if (inner.containsChar (' ') && ! inner.containsChar ('"'))
            return inner;
    }

    return trimmed;
}

bool VelorinPlayerApplication::runCommandLineImport (const juce::String& commandLine)
{
    if (commandLine.isEmpty())
        return false;

    const auto path = importPathOf (commandLine);

    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File archive (path);

    if (archive.getFullPathName().isEmpty() || ! archive.existsAsFile())
        return false;

    auto library = std::make_unique<VelorinLibraryDatabase>();
    // The list of installed banks is what tells a second import of an archive from a new one:
    // without it the same archive would be added again as a second bank.
    library->reloadSoundbanks();
    const auto result = library->addSoundbankWithProgress (archive.getFullPathName());

    if (const auto* error = std::get_if<juce::String> (&result))
    {
        UserInteraction::getCurrent().showWarning ("Failed to add soundbank " + commandLine, *error);
        setApplicationReturnValue (importFailedExitCode);
    }

    library->analyze();
    requestProgramQuit();
    library = nullptr;
    return true;
}

void VelorinPlayerApplication::startPlayer()
{
    playerInstance = new VelorinPlayerInstance (true);

    audioSourcePlayer = std::make_unique<juce::AudioSourcePlayer>();
    audioSourcePlayer->setSource (playerInstance->engine->getAudioSource());

    deviceManager = std::make_unique<VelorinAudioDeviceManager>();
    deviceManager->addChangeListener (this);

    std::unique_ptr<juce::XmlElement> savedSetup;

    if (auto* file = getPreferencesFile())
        savedSetup = file->getXmlValue (audioSetupKey);

    if (savedSetup != nullptr && ! savedSetup->hasTagName (deviceSetupTag))
        savedSetup = nullptr;

    if (savedSetup == nullptr)
        savedSetup = makeFirstStartSetup (*deviceManager);

    // A device that cannot be opened leaves the player running without one; the user picks
    // another on the audio page.
    const auto deviceError = deviceManager->initialise (0, 2, savedSetup.get(), true, {}, nullptr);

    if (deviceError.isNotEmpty())
        juce::Logger::writeToLog ("Audio device: " + deviceError);

    deviceManager->addAudioCallback (audioSourcePlayer.get());

    midiCallback = std::make_unique<VelorinStandaloneMidiCallback> (playerInstance->engine.get());
    deviceManager->addMidiInputDeviceCallback ({}, midiCallback.get());

    connector = new VelorinComponentConnector (playerInstance.get());

    if (auto* main = playerInstance->getVelorinMainComponent())
    {
        auto* controllable = playerInstance->engine->getControllable();
        connector->connectByName (controllable, main, {});
        connector->connectComponentTree (controllable, main, {});
    }

    window = std::make_unique<VelorinStandaloneWindow> (getApplicationName(), playerInstance.get(), deviceManager.get());
    window->setVisible (true);
    window->toFront (true);

    if (auto* library = playerInstance->libraryDatabase.get())
        library->reloadSoundbanks();
}

void VelorinPlayerApplication::shutdown()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    if (! started)
        return; // a second start: nothing was set up

    for (auto type : parameterTypes)
        type->stopAsyncUpdates();

    if (connector != nullptr)
    {
        connector->disconnectAll();
        window = nullptr;
        deviceManager->removeAudioCallback (audioSourcePlayer.get());
        deviceManager->removeMidiInputDeviceCallback ({}, midiCallback.get());

        if (auto* file = getPreferencesFile())
        {
            const auto state = deviceManager->createStateXml();
            file->setValue (audioSetupKey, state.get());
            file->saveIfNeeded();
        }

        deviceManager->removeChangeListener (this);
        deviceManager->closeAudioDevice();
        audioSourcePlayer->setSource (nullptr);
        connector = nullptr;
        playerInstance = nullptr;
    }

    if (preferencesRetained)
    {
        preferencesRetained = false;
        VelorinSettings::releaseInstance();
    }

    started = false;
    instanceLock = nullptr;
}

void VelorinPlayerApplication::anotherInstanceStarted (const juce::String&) {}

void VelorinPlayerApplication::changeListenerCallback (juce::ChangeBroadcaster*)
{
    setAudioDeviceAnnotations (deviceManager != nullptr ? deviceManager->getCurrentAudioDevice() : nullptr);
}

juce::JUCEApplicationBase* createApplication()
{
    return new VelorinPlayerApplication();
}
