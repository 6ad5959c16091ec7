#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <utility>

namespace quelmar
{
/** The system-information text for support requests: one XML element "SystemInfo" naming the
    framework, the system, the processor, the product and, inside a plug-in, the host. Building
    it takes 80 to 500 ms (the processor speed is measured), so it is made on request only.
    Message thread. */
struct SystemInformation
{
    using Product = std::pair<juce::String, juce::String>;

    /** The text for the product (name, version) and, in a plug-in, its processor (may be null);
        standalone or plug-in as the running program says. */
    static juce::String createText (const Product& product, juce::AudioProcessor* processor);

    /** The same with the standalone test given by the caller. */
    static juce::String createText (const Product& product, juce::AudioProcessor* processor, bool isStandalone);

    /** Puts the text on the clipboard; true only when the clipboard reads back exactly that text. */
    static bool copyToClipboard (const Product& product, juce::AudioProcessor* processor);
};

/** The name of a plug-in wrapper type by the framework's number (0 "Undefined" to 6
    "Standalone"); empty outside that range. */
juce::String getWrapperTypeName (int index);

/** The architecture this program was built for: "x86_64". */
juce::String getBuildArchitecture();

/** The options of a toolkit application's settings file: "<name>.settings", compressed binary,
    written at every change, key names compared without case, in the user's configuration
    folder under "quelmar" (and "quelmar/<name>" with ownSubFolder). */
juce::PropertiesFile::Options makeSettingsFileOptions (const juce::String& applicationName, bool ownSubFolder);

/** An application-properties object set up with makeSettingsFileOptions; the file opens on first use. */
std::unique_ptr<juce::ApplicationProperties> makeApplicationProperties (const juce::String& applicationName, bool ownSubFolder);

/** Moves the settings file of oldOptions to where newOptions put it, only when the old file
    exists and the new one does not; otherwise, and on failure, nothing changes. */
void migrateSettingsFile (const juce::PropertiesFile::Options& oldOptions, const juce::PropertiesFile::Options& newOptions);
} // namespace quelmar
