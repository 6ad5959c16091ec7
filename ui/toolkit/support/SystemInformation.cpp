/*
 * Builds a one-element XML report about the machine, the product and the host, and sets up where
 * and how applications keep their settings. The report is gathered as named values first and
 * turned into attributes at the end. The settings helpers share one set of options, so a file's
 * place follows from the application name and the subfolder choice alone.
 */
#include "ui/toolkit/support/SystemInformation.h"

namespace quelmar
{
juce::String SystemInformation::createText (const Product& product, juce::AudioProcessor* processor)
{
    // A running JUCE application object means standalone; without one the code is taken to run
    // inside a host.
    return createText (product, processor, juce::JUCEApplicationBase::isStandaloneApp());
}

juce::String SystemInformation::createText (const Product& product, juce::AudioProcessor* processor, bool isStandalone)
{
    // Values are kept in the order they are set, which becomes the order of the attributes.
    juce::NamedValueSet record;
    record.set ("JuceVersion", juce::SystemStats::getJUCEVersion());
    record.set ("OSType", juce::SystemStats::getOperatingSystemName());
    // Only ever 64-bit builds: the text names the build, not the system's build number.
    record.set ("OSBuild", "64Bit");
    record.set ("CPUModel", juce::SystemStats::getCpuModel());
    record.set ("NumCPUs", juce::SystemStats::getNumCpus());
    record.set ("CPUSpeed", juce::SystemStats::getCpuSpeedInMegahertz());
    record.set ("DeviceDescription", juce::SystemStats::getDeviceDescription());
    record.set ("ProductBuild", getBuildArchitecture());
    record.set ("ProductName", product.first);
    record.set ("ProductVersion", product.second);
    record.set ("ProductWrapper", isStandalone ? "Standalone" : "Plugin");

    if (! isStandalone)
    {
        // Without a processor only the wrapper type is left out; the host's description and path
        // are still reported.
        if (processor != nullptr)
            record.set ("PluginWrapperType", getWrapperTypeName ((int) processor->wrapperType));

        record.set ("HostType", juce::String (juce::PluginHostType().getHostDescription()));
        record.set ("HostPath", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName());
    }

    juce::XmlElement element ("SystemInfo");
    record.copyToXmlAttributes (element);
    return element.toString();
}

bool SystemInformation::copyToClipboard (const Product& product, juce::AudioProcessor* processor)
{
    // The text is built once and kept, both to avoid a second slow build and to have the exact
    // string for the comparison below.
    const auto text = createText (product, processor);
    juce::SystemClipboard::copyTextToClipboard (text);
    // The copy call returns no result, so reading the clipboard back is how a failure shows.
    return juce::SystemClipboard::getTextFromClipboard() == text;
}

juce::String getWrapperTypeName (int index)
{
    static const char* const names[] = { "Undefined", "VST", "VST3", "AudioUnit", "RTAS", "AAX", "Standalone" };
    // Index 3 gives "AudioUnit"; -1 and 7 fail the range check and give an empty string.
    return juce::isPositiveAndBelow (index, (int) std::size (names)) ? names[index] : "";
}

juce::String getBuildArchitecture()
{
    return "x86_64";
}

juce::PropertiesFile::Options makeSettingsFileOptions (const juce::String& applicationName, bool ownSubFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "settings";

    // The framework puts a folder name directly under the home folder on this platform; the
    // user's configuration folder is ~/.config.
    const juce::String folder =
       #if JUCE_LINUX || JUCE_BSD
        ".config/quelmar";
       #else
        "quelmar";
       #endif
    // For the name "Demo" on Linux this gives ".config/quelmar/Demo" with ownSubFolder and
    // ".config/quelmar" without it.
    options.folderName = ownSubFolder ? folder + "/" + applicationName : folder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    // Zero saves at once; a positive delay would gather several changes into one write, and a
    // negative one would wait for an explicit save or the file's destruction.
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::ApplicationProperties> makeApplicationProperties (const juce::String& applicationName, bool ownSubFolder)
{
    auto properties = std::make_unique<juce::ApplicationProperties>();
    // Must come before the first request for a settings file, because the file is opened with the
    // options held at that time.
    properties->setStorageParameters (makeSettingsFileOptions (applicationName, ownSubFolder));
    return properties;
}

// Call it before anything is saved at the new place: once a file is there, the old settings stay
// where they are. A second call after a successful move finds no old file and does nothing.
void migrateSettingsFile (const juce::PropertiesFile::Options& oldOptions, const juce::PropertiesFile::Options& newOptions)
{
    const auto oldFile = oldOptions.getDefaultFile();
    const auto newFile = newOptions.getDefaultFile();

    if (! oldFile.existsAsFile() || newFile.exists())
        return;

    // Succeeds too when the folder already exists; the move needs it in place beforehand.
    if (newFile.getParentDirectory().createDirectory())
        oldFile.moveFileTo (newFile);
}
} // namespace quelmar
