/*
 * Tests the helpers behind the interface: the system information record, the settings file with
 * its move to a new folder, the saver for key mappings and the hover effect. The settings tests
 * work with real files below the test home folder and write under names of their own. Changes to
 * key mappings are saved from the message loop, so that test pumps messages before it reads the
 * stored value. The hover test needs no window and reads the effect from the alpha of a snapshot.
 */
#include "tests/common/TestHostProcessor.h"
#include "tests/common/TestSupport.h"
#include "tests/ui/toolkit/SnapshotSupport.h"
#include "ui/toolkit/support/HoverEffects.h"
#include "ui/toolkit/support/KeyMappingAutoSaver.h"
#include "ui/toolkit/support/SystemInformation.h"

#include <gtest/gtest.h>

using quelmar::SystemInformation;

namespace
{
// Keeps the order of the document. The comparison of string arrays depends on order too, so an
// attribute that moves fails the test just like a missing one.
juce::StringArray attributeNames (const juce::XmlElement& xml)
{
    juce::StringArray names;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.add (xml.getAttributeName (i));
    return names;
}

// The attributes found in every record, in the order they are written. The extra ones of a plug-in
// record follow after them.
const juce::StringArray commonAttributes { "JuceVersion", "OSType",      "OSBuild",       "CPUModel",
                                           "NumCPUs",     "CPUSpeed",    "DeviceDescription", "ProductBuild",
                                           "ProductName", "ProductVersion", "ProductWrapper" };
} // namespace

TEST (SystemInformation, StandaloneAndPluginRecordsInOrder)
{
    // The framework stamps a processor's wrapper type at construction.
    const auto processorOfType = [] (juce::AudioProcessor::WrapperType type) {
        // This setting applies to processors created afterwards, so it has to come before the
        // construction.
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto processor = std::make_unique<velorin::test::TestHostProcessor>();
        // Put back at once, so that processors made later do not inherit the type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return processor;
    };
    // Kept alive for the whole test, because the cases below hold plain pointers to the
    // processors.
    const auto vst3Processor = processorOfType (juce::AudioProcessor::wrapperType_VST3);
    const auto aaxProcessor = processorOfType (juce::AudioProcessor::wrapperType_AAX);
    auto& vst3 = *vst3Processor;
    auto& aax = *aaxProcessor;

    struct Case
    {
        juce::AudioProcessor* processor;
        bool standalone;
        juce::StringArray extra;
        // The expected ProductWrapper and PluginWrapperType. An empty second text means the
        // attribute is absent, as reading a missing attribute gives an empty string.
        juce::String wrapper, pluginWrapper;
    };
    // A plug-in record adds the host attributes, and the wrapper type comes before them when there
    // is a processor to ask. The standalone record adds nothing.
    const Case cases[] = {
        { nullptr, true, {}, "Standalone", {} },
        { &vst3, true, {}, "Standalone", {} }, // a processor does not matter to the standalone program
        { nullptr, false, { "HostType", "HostPath" }, "Plugin", {} },
        { &vst3, false, { "PluginWrapperType", "HostType", "HostPath" }, "Plugin", "VST3" },
        { &aax, false, { "PluginWrapperType", "HostType", "HostPath" }, "Plugin", "AAX" },
    };

    for (const auto& c : cases)
    {
        const auto text = SystemInformation::createText ({ "Velorin", "" }, c.processor, c.standalone);
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        auto xml = juce::parseXML (text);
        // An ASSERT, because the lines below use the parsed record.
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "SystemInfo");

        auto expected = commonAttributes;
        expected.addArray (c.extra);
        EXPECT_EQ (attributeNames (*xml), expected) << c.wrapper << " " << c.pluginWrapper;
        EXPECT_EQ (xml->getStringAttribute ("ProductWrapper"), c.wrapper);
        EXPECT_EQ (xml->getStringAttribute ("PluginWrapperType"), c.pluginWrapper);
        // This value and the next are fixed texts and hold for a 64-bit x86 build; the number of
        // CPUs further down is read from the machine.
        EXPECT_EQ (xml->getStringAttribute ("OSBuild"), "64Bit");
        EXPECT_EQ (xml->getStringAttribute ("ProductBuild"), "x86_64");
        EXPECT_EQ (xml->getStringAttribute ("ProductName"), "Velorin");
        EXPECT_TRUE (xml->hasAttribute ("ProductVersion")); // empty, but present
        EXPECT_EQ (xml->getStringAttribute ("JuceVersion"), "JUCE v7.0.5");
        EXPECT_EQ (xml->getIntAttribute ("NumCPUs"), juce::SystemStats::getNumCpus());
    }

    // The test program is no application: it reports itself as a plug-in.
    auto own = juce::parseXML (SystemInformation::createText ({ "Velorin", "3.0.0" }, nullptr));
    EXPECT_EQ (own->getStringAttribute ("ProductWrapper"), "Plugin");
}

TEST (SystemInformation, ClipboardHoldsExactlyTheText)
{
    // Puts other text there first. If the copy did nothing, this text would be parsed, yield no
    // XML and fail the test.
    juce::SystemClipboard::copyTextToClipboard ("something else");
    ASSERT_TRUE (SystemInformation::copyToClipboard ({ "Velorin", "3.0.0" }, nullptr));
    auto xml = juce::parseXML (juce::SystemClipboard::getTextFromClipboard());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("ProductVersion"), "3.0.0");
}

TEST (SystemInformation, WrapperNamesAndArchitecture)
{
    // The position in this list is the wrapper type's number, so the order must not change.
    const juce::StringArray names { "Undefined", "VST", "VST3", "AudioUnit", "RTAS", "AAX", "Standalone" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (quelmar::getWrapperTypeName (i), names[i]);
    // The first number past the list, and below it the one before its start: both give an empty
    // name rather than an error.
    EXPECT_EQ (quelmar::getWrapperTypeName (7), "");
    EXPECT_EQ (quelmar::getWrapperTypeName (-1), "");
    EXPECT_EQ (quelmar::getBuildArchitecture(), "x86_64");
}

TEST (SettingsFile, OptionsPlaceTheFileInTheConfigurationFolder)
{
    const auto home = velorin::test::testHomeFolder();
    // Each tuple holds the flag for a folder of its own, the expected folder name and the expected
    // file below the home folder. With the flag set, the program's name becomes one more folder
    // level.
    for (const auto& [ownFolder, folder, file] :
         { std::tuple { false, ".config/quelmar", ".config/quelmar/Probe.settings" },
           std::tuple { true, ".config/quelmar/Probe", ".config/quelmar/Probe/Probe.settings" } })
    {
        const auto options = quelmar::makeSettingsFileOptions ("Probe", ownFolder);
        EXPECT_EQ (options.folderName, folder);
        EXPECT_EQ (options.filenameSuffix, "settings");
        EXPECT_TRUE (options.ignoreCaseOfKeyNames);
        EXPECT_FALSE (options.commonToAllUsers);
        // Zero makes PropertiesFile save on each change instead of starting a timer. The check at
        // the end of this test relies on it when it looks for the file right after setValue.
        EXPECT_EQ (options.millisecondsBeforeSaving, 0);
        EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsCompressedBinary);
        EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
        EXPECT_EQ (options.getDefaultFile(), home.getChildFile (file));
    }

    auto properties = quelmar::makeApplicationProperties ("Probe", false);
    auto* settings = properties->getUserSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("Volume", 3);
    EXPECT_EQ (settings->getIntValue ("VOLUME"), 3); // key names without case
    EXPECT_TRUE (home.getChildFile (".config/quelmar/Probe.settings").existsAsFile()); // written at once
}

TEST (SettingsFile, MovesOnlyWhenTheOldFileExistsAndTheNewDoesNot)
{
    auto oldOptions = quelmar::makeSettingsFileOptions ("Mover", false);
    auto newOptions = quelmar::makeSettingsFileOptions ("Mover", true);
    const auto oldFile = oldOptions.getDefaultFile(), newFile = newOptions.getDefaultFile();
    // Clears what an earlier run may have left. Removing the whole new folder also means that the
    // move has to cope with a missing target folder.
    oldFile.deleteFile();
    newFile.getParentDirectory().deleteRecursively();

    // Without an old file the call must not leave an empty new one behind.
    quelmar::migrateSettingsFile (oldOptions, newOptions); // nothing to move
    EXPECT_FALSE (newFile.exists());

    ASSERT_TRUE (oldFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (oldFile.replaceWithText ("old"));
    quelmar::migrateSettingsFile (oldOptions, newOptions);
    EXPECT_FALSE (oldFile.exists());
    EXPECT_EQ (newFile.loadFileAsString(), "old");

    // A different text from the first one, so the two checks below can tell which file kept which
    // content.
    ASSERT_TRUE (oldFile.replaceWithText ("older"));
    quelmar::migrateSettingsFile (oldOptions, newOptions); // both exist: both stay
    EXPECT_EQ (oldFile.loadFileAsString(), "older");
    EXPECT_EQ (newFile.loadFileAsString(), "old");
}

namespace
{
/** A command target with two commands and default keys, so mapping sets have defaults. */
struct TwoCommands : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.addArray ({ 1, 2 }); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "Test", 0);
        // Command 1 gets the command key with A and command 2 gets it with B.
        info.addDefaultKeypress (id == 1 ? 'a' : 'b', juce::ModifierKeys::commandModifier);
    }
    bool perform (const InvocationInfo&) override { return true; }
};
} // namespace

TEST (KeyMappingAutoSaver, RestoresAndWritesEveryChange)
{
    TwoCommands target;
    juce::ApplicationCommandManager commands;
    commands.registerAllCommandsForTarget (&target);
    auto* mappings = commands.getKeyMappings();
    // The first key is the default of command 1. F5 belongs to no default, so finding it later
    // proves that a stored mapping was read.
    const juce::KeyPress ctrlA ('a', juce::ModifierKeys::commandModifier, 0), f5 (juce::KeyPress::F5Key);

    auto properties = quelmar::makeApplicationProperties ("KeyMappings", false);
    auto* settings = properties->getUserSettings();
    const auto file = settings->getFile();

    // A value that is no XML keeps the defaults.
    settings->setValue ("KeyMapping", "not xml");
    {
        // The stored value is read in the constructor, so the mappings can be checked right after
        // this line.
        quelmar::KeyMappingAutoSaver saver (*mappings, *properties);
        EXPECT_EQ (mappings->findCommandForKeyPress (ctrlA), 1);

        juce::ChangeBroadcaster stranger;
        // A call from a broadcaster other than the mapping set must not write anything; the
        // invalid text is still there afterwards.
        saver.changeListenerCallback (&stranger);
        EXPECT_EQ (settings->getValue ("KeyMapping"), "not xml");

        mappings->addKeyPress (1, f5);
        // The mapping set announces changes asynchronously, so the new value appears only after
        // messages have been pumped.
        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return settings->getValue ("KeyMapping") != "not xml"; }));
        auto stored = juce::parseXML (settings->getValue ("KeyMapping"));
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->getTagName(), "KEYMAPPINGS");
        EXPECT_GT (stored->getNumChildElements(), 0);
    }

    // The file holds the change; a new set over a new properties object gets it back.
    juce::ApplicationCommandManager fresh;
    // Starts with the plain defaults, so F5 can reach this set only through the file.
    fresh.registerAllCommandsForTarget (&target);
    auto reopened = quelmar::makeApplicationProperties ("KeyMappings", false);
    EXPECT_EQ (reopened->getUserSettings()->getFile(), file);
    {
        quelmar::KeyMappingAutoSaver saver (*fresh.getKeyMappings(), *reopened);
        EXPECT_EQ (fresh.getKeyMappings()->findCommandForKeyPress (f5), 1);

        fresh.getKeyMappings()->resetToDefaultMappings();
        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] {
            // Parsed anew on each pass, because the value still holds the F5 entry until the
            // change message arrives. An element without children means that nothing differs from
            // the defaults.
            auto xml = juce::parseXML (reopened->getUserSettings()->getValue ("KeyMapping"));
            return xml != nullptr && xml->getNumChildElements() == 0;
        }));
    }
}

TEST (HoverEffects, SecondAttachKeepsTheFirstFactorAndDisabledDrawsFaded)
{
    juce::Component c;
    c.setSize (10, 10);
    // An opaque white child, so the alpha of the snapshot shows the factor of the effect and
    // nothing else.
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } fill;
    fill.setBounds (0, 0, 10, 10);
    c.addAndMakeVisible (fill);

    quelmar::HoverAndDisableStateEffectSetter::attachTo (c, 0.7f);
    quelmar::HoverAndDisableStateEffectSetter::attachTo (c, 0.2f);
    // The setter is kept in the component's own property set. If the property is missing, the cast
    // gives null and the check below stops the test.
    auto* setter = dynamic_cast<quelmar::HoverAndDisableStateEffectSetter*> (
        c.getProperties()[quelmar::HoverAndDisableStateEffectSetter::propertyKey].getObject());
    ASSERT_NE (setter, nullptr);
    EXPECT_FLOAT_EQ (setter->getAlphaFactor(), 0.7f);
    EXPECT_EQ (c.getComponentEffect(), nullptr); // nothing before the first event

    // The change of the enabled state is the first event the setter sees, and it installs the
    // effect.
    c.setEnabled (false);
    ASSERT_NE (c.getComponentEffect(), nullptr);
    // The white pixel at full alpha 255 comes out at about 0.7 * 255 = 178.
    EXPECT_EQ (velorin::test::snapshotOf (c).getPixelAt (5, 5).getAlpha(), juce::roundToInt (0.7f * 255.0f));

    // Enabled with the pointer elsewhere: the effect goes, the object stays for next time.
    c.setEnabled (true);
    EXPECT_EQ (c.getComponentEffect(), nullptr);
    EXPECT_EQ (velorin::test::snapshotOf (c).getPixelAt (5, 5).getAlpha(), 255);
    EXPECT_TRUE (c.getProperties().contains (quelmar::HoverImageEffect::propertyKey));

    // An existing effect keeps its own factor.
    quelmar::HoverImageEffect::applyTo (c, 0.1f);
    EXPECT_FLOAT_EQ (dynamic_cast<quelmar::HoverImageEffect*> (c.getComponentEffect())->getAlphaFactor(), 0.7f);
}
