#include "settings/VelorinPreferencesFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A fresh folder below the test home, removed again at the end. */
struct ScratchFolder
{
    ScratchFolder() : folder (velorin::test::testHomeFolder().getNonexistentChildFile ("prefs", "")) { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** Collects the lines written to the framework's logger. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return juce::parseXML (file);
}

/** A properties document whose one value holds elements nested the given number of levels. */
juce::MemoryBlock deeplyNested (int levels)
{
    juce::MemoryOutputStream out;
    out << "<PROPERTIES><VALUE name=\"a\">";

    for (int i = 0; i < levels; ++i)
        out << "<a>";

    for (int i = 0; i < levels; ++i)
        out << "</a>";

    out << "</VALUE></PROPERTIES>";
    return out.getMemoryBlock();
}

const char* deviceSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\"/>";
} // namespace

TEST (VelorinPreferencesFile, OptionsAndPlace)
{
    const auto options = VelorinPreferencesFile::getPreferencesOptions();
    EXPECT_EQ (options.applicationName, "Velorin Player V3");
    EXPECT_EQ (options.filenameSuffix, "xml");
    EXPECT_EQ (options.folderName, "orvane");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    EXPECT_EQ (VelorinPreferencesFile::getDefaultLocation(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("orvane/Velorin Player V3.xml"));
}

TEST (VelorinPreferencesFile, WritesOnlyWhenSomethingWasSetAndKeepsXmlValuesAsElements)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("sub/Prefs.xml");
    {
        VelorinPreferencesFile prefs (path);
        EXPECT_TRUE (prefs.saveIfNeeded());
        EXPECT_FALSE (path.exists());
        EXPECT_FALSE (path.getParentDirectory().exists());

        prefs.setValue ("standaloneAudioSetup", deviceSetup);
        prefs.setValue ("sampleFolder", "/tmp/x");
        EXPECT_TRUE (prefs.hasPendingChanges());
        EXPECT_TRUE (prefs.save());
        EXPECT_FALSE (prefs.hasPendingChanges());
    }

    auto xml = readXml (path);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    EXPECT_EQ (xml->getNumChildElements(), 2);
    auto* setup = xml->getChildByAttribute ("name", "standaloneAudioSetup");
    ASSERT_NE (setup, nullptr);
    ASSERT_NE (setup->getChildByName ("DEVICESETUP"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "sampleFolder")->getStringAttribute ("val"), "/tmp/x");

    VelorinPreferencesFile again (path);
    EXPECT_EQ (again.getValue ("sampleFolder"), "/tmp/x");
    EXPECT_TRUE (again.getXmlValue ("standaloneAudioSetup")->hasTagName ("DEVICESETUP"));
}

// A value element holding text followed by elements: the framework's one-line writer passes a null
// line break for it and crashed the player at every start. Such values read as they stand, and
// those that hold none read as the framework's writer gives them.
TEST (VelorinPreferencesFile, ValuesWithTextBesideElementsReadAsTheyStand)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("Velorin Player V3.xml");

    struct Case
    {
        const char* stored;
        const char* read;
        bool textBesideElements;
    };

    const Case cases[] = {
        { "<A>t<B><C/></B></A>", "<A>t<B><C/></B></A>", true },
        { "<A x=\"1 &amp; &quot;2&quot;\">a &lt; b<B/>c<B><C y=\"&lt;\">d</C>e</B></A>",
          "<A x=\"1 &amp; &quot;2&quot;\">a &lt; b<B/>c<B><C y=\"&lt;\">d</C>e</B></A>", true },
        { "<DEVICESETUP deviceType=\"ALSA\"><CHANNELS a=\"1\"/></DEVICESETUP>",
          "<DEVICESETUP deviceType=\"ALSA\"><CHANNELS a=\"1\"/></DEVICESETUP>", false },
        { "<A>  <B/>\n  <B>x</B> </A>", "<A><B/><B>x</B></A>", false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (path.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"x\">")
                                           + c.stored + "</VALUE>\n</PROPERTIES>\n"));
        VelorinPreferencesFile prefs (path);
        EXPECT_EQ (prefs.getValue ("x"), juce::String (c.read)) << c.stored;
        EXPECT_FALSE (prefs.getDamagedFileKeptAside().exists()) << c.stored;

        if (! c.textBesideElements)
        {
            EXPECT_EQ (juce::String (c.read), juce::parseXML (c.read)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        }
    }

    // Written by the player itself, such a value comes back unchanged.
    path.deleteFile();
    {
        VelorinPreferencesFile prefs (path);
        prefs.setValue ("x", "<A>t<B><C/></B>u</A>");
        ASSERT_TRUE (prefs.save());
    }
    VelorinPreferencesFile again (path);
    EXPECT_EQ (again.getValue ("x"), "<A>t<B><C/></B>u</A>");
}

TEST (VelorinPreferencesFile, WritesMergeWithChangesOfAnotherWriter)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("Prefs.xml");
    {
        VelorinPreferencesFile seed (path);
        seed.setValue ("shared", "old");
        seed.setValue ("gone", "soon");
        seed.setValue ("standaloneAudioSetup", deviceSetup);
        ASSERT_TRUE (seed.save());
    }

    VelorinPreferencesFile first (path), second (path);
    first.setValue ("first", "1");
    first.removeValue ("gone");
    ASSERT_TRUE (first.save());

    // The second writer changes its own key; it neither brings back "gone" nor loses "first".
    second.setValue ("second", "2");
    second.setValue ("shared", "new");
    ASSERT_TRUE (second.save());
    EXPECT_EQ (second.getValue ("first"), "1");
    EXPECT_FALSE (second.containsKey ("gone"));

    // Taking the file's keys over does not make them this writer's changes.
    first.setValue ("first", "1b");
    ASSERT_TRUE (first.save());

    VelorinPreferencesFile reader (path);
    EXPECT_EQ (reader.getValue ("first"), "1b");
    EXPECT_EQ (reader.getValue ("second"), "2");
    EXPECT_EQ (reader.getValue ("shared"), "new");
    EXPECT_FALSE (reader.containsKey ("gone"));
    EXPECT_TRUE (reader.getXmlValue ("standaloneAudioSetup")->hasTagName ("DEVICESETUP"));

    // The framework's own save path writes nothing.
    second.setValue ("second", "3");
    EXPECT_FALSE (static_cast<juce::PropertiesFile&> (second).save());
    EXPECT_EQ (VelorinPreferencesFile (path).getValue ("second"), "2");
}

TEST (VelorinPreferencesFile, BinaryFormsAreTheFrameworksAndMergeLikeXml)
{
    ScratchFolder scratch;

    for (const auto format : { juce::PropertiesFile::storeAsCompressedBinary, juce::PropertiesFile::storeAsBinary })
    {
        auto options = VelorinPreferencesFile::getPreferencesOptions();
        options.storageFormat = format;
        options.millisecondsBeforeSaving = -1;
        const auto path = scratch.file ("Prefs-" + juce::String ((int) format) + ".settings");

        VelorinPreferencesFile first (path, options), second (path, options);
        first.setValue ("first", "1");
        first.setValue ("text", juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f"));
        ASSERT_TRUE (first.save());
        second.setValue ("second", "2");
        ASSERT_TRUE (second.save());

        // The framework reads what we wrote...
        juce::PropertiesFile framework (path, [&] { auto o = options; o.doNotSave = true; return o; }());
        EXPECT_TRUE (framework.isValidFile());
        EXPECT_EQ (framework.getValue ("first"), "1");
        EXPECT_EQ (framework.getValue ("second"), "2");
        EXPECT_EQ (framework.getValue ("text"), juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f"));

        // ... and we read what the framework wrote.
        const auto frameworkPath = scratch.file ("Framework-" + juce::String ((int) format) + ".settings");
        {
            juce::PropertiesFile written (frameworkPath, options);
            written.setValue ("a", "b");
            ASSERT_TRUE (written.save());
        }
        EXPECT_EQ (VelorinPreferencesFile (frameworkPath, options).getValue ("a"), "b");

        // A cut-off file is damaged: kept aside, the defaults are used.
        CapturingLogger log;
        const auto size = path.getSize();
        juce::MemoryBlock bytes;
        ASSERT_TRUE (path.loadFileAsData (bytes));
        ASSERT_TRUE (path.replaceWithData (bytes.getData(), (size_t) size / 2));
        VelorinPreferencesFile damaged (path, options);
        EXPECT_FALSE (damaged.containsKey ("first"));
        EXPECT_TRUE (damaged.getDamagedFileKeptAside().existsAsFile());
    }
}

TEST (VelorinPreferencesFile, DelayedWriteCoalescesOnTheMessageThread)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("Prefs.xml");
    VelorinPreferencesFile prefs (path);
    prefs.setWriteDelayMs (40);

    for (int i = 0; i < 20; ++i)
        prefs.setValue ("count", i);

    EXPECT_FALSE (path.exists());
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return path.exists(); }));
    EXPECT_EQ (VelorinPreferencesFile (path).getValue ("count"), "19");
    EXPECT_FALSE (prefs.hasPendingChanges());
}

TEST (VelorinPreferencesFile, DestructionWritesWhatIsPending)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("Prefs.xml");
    std::thread ([&] {
        VelorinPreferencesFile prefs (path);
        prefs.setValue ("late", "yes");
    }).join();

    EXPECT_EQ (VelorinPreferencesFile (path).getValue ("late"), "yes");
    velorin::test::pumpMessagesFor (10); // the callback posted for the object finds it gone
}

TEST (VelorinPreferencesFile, AWriteStillWaitingWhenTheFileGoesLeavesNoTimerBehind)
{
    // The delayed write once went through a framework timer that nobody could stop: when the
    // message loop ended first it stayed registered, and the leak check of `make sanitize`
    // reported it with the scheduler it kept.
    ScratchFolder scratch;
    const auto path = scratch.file ("Prefs.xml");
    {
        VelorinPreferencesFile prefs (path);
        prefs.setWriteDelayMs (60000);
        prefs.setValue ("late", "yes");
    }

    EXPECT_EQ (VelorinPreferencesFile (path).getValue ("late"), "yes");
}

TEST (VelorinPreferencesFile, DamagedFilesAreKeptAsideAndGiveAnEmptySet)
{
    const auto text = [] (const char* t) { return juce::MemoryBlock (t, std::strlen (t)); };
    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "truncated", text ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/>") },
        { "binary", juce::MemoryBlock ("\x00\x01\xff\xfe\x13\x37garbage", 13) },
        { "empty", juce::MemoryBlock() },
        { "other root", text ("<OTHER><VALUE name=\"a\" val=\"1\"/></OTHER>") },
        // The framework's text reader once ran past the end of the file's last, cut-short sequence.
        { "not UTF-8", text ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/></PROPERTIES>\n\xf0") },
        // The framework's properties object once parsed the file itself before the checked read,
        // and its XML reader read past its buffer on this one.
        { "read past its end by the framework",
          text ("\xef\xbb\xbf<PROPERTIES>N10__cxxabiv\xef\xbb\xbf<PROPERTIES><LVAUE nqme=\"a\" val=\"1\"/></PR117__class"
                "\xff\xffype_infoOPEETIERTIESS>>") },
        // The framework's text decoder read one byte past a file holding only a byte-order mark.
        { "byte-order mark only", text ("\xef\xbb\xbf") },
        // The framework's XML reader looped for ever on a processing instruction followed by
        // text, and ran out of stack on deep nesting; the writer reads each value as XML too.
        { "processing instruction before text",
          text ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"a\" val=\"1\"/><?x?>text</PROPERTIES>") },
        { "escaped processing instruction in a value",
          text ("<PROPERTIES><VALUE name=\"a\" val=\"&lt;a&gt;&lt;?x?&gt;text&lt;/a&gt;\"/></PROPERTIES>") },
        { "nested 100,000 levels", deeplyNested (100000) },
    };

    ScratchFolder scratch;
    const auto path = scratch.file ("Velorin Player V3.xml");

    for (const auto& [what, bytes] : damaged)
    {
        SCOPED_TRACE (what);
        // (replaceWithData deletes the file for no bytes)
        ASSERT_TRUE (bytes.isEmpty() ? path.create().wasOk() : path.replaceWithData (bytes.getData(), bytes.getSize()));
        CapturingLogger log;

        VelorinPreferencesFile prefs (path);
        EXPECT_EQ (prefs.getAllProperties().size(), 0);
        EXPECT_FALSE (path.exists());
        const auto keptAside = prefs.getDamagedFileKeptAside();
        ASSERT_TRUE (keptAside.existsAsFile());
        EXPECT_TRUE (keptAside.getFileName().startsWith ("Velorin Player V3.xml.damaged"));

        juce::MemoryBlock kept;
        keptAside.loadFileAsData (kept);
        // (as text: the framework's comparison hands its empty blocks' null data to memcmp)
        EXPECT_EQ (std::string (kept.begin(), kept.end()), std::string (bytes.begin(), bytes.end()));
        ASSERT_EQ (log.lines.size(), 1);
        EXPECT_TRUE (log.lines[0].startsWith ("VelorinSettings\tWARN")) << log.lines[0];

        // The next write makes a sound file again.
        prefs.setValue ("a", "2");
        EXPECT_TRUE (prefs.save());
        EXPECT_EQ (VelorinPreferencesFile (path).getValue ("a"), "2");
        path.deleteFile();
    }

    // The first one kept its name; the later ones were numbered.
    EXPECT_TRUE (scratch.file ("Velorin Player V3.xml.damaged").existsAsFile());
    EXPECT_TRUE (scratch.file ("Velorin Player V3.xml.damaged.3").existsAsFile());
}

TEST (VelorinPreferencesFile, UnreadableFileStaysAndWritesFailLoudly)
{
    ScratchFolder scratch;
    const auto path = scratch.file ("Prefs.xml");
    {
        VelorinPreferencesFile seed (path);
        seed.setValue ("kept", "1");
        ASSERT_TRUE (seed.save());
    }

    // A folder in the file's place cannot be read by anyone, also not by a privileged user.
    const auto blocked = scratch.file ("Blocked.xml");
    blocked.getChildFile ("inside").createDirectory();

    CapturingLogger log;
    VelorinPreferencesFile prefs (blocked);
    EXPECT_EQ (prefs.getAllProperties().size(), 0);
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (prefs.getDamagedFileKeptAside(), juce::File());

    prefs.setValue ("x", "1");
    EXPECT_FALSE (prefs.save());
    EXPECT_TRUE (prefs.hasPendingChanges());
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_TRUE (log.lines[0].contains ("WARN")) << log.lines[0];
    EXPECT_TRUE (log.lines[1].contains ("ERROR") && log.lines[1].contains ("not written")) << log.lines[1];

    if (::geteuid() != 0)
    {
        ::chmod (path.getFullPathName().toRawUTF8(), 0);
        VelorinPreferencesFile noAccess (path);
        EXPECT_TRUE (path.existsAsFile());
        EXPECT_EQ (noAccess.getDamagedFileKeptAside(), juce::File());
        noAccess.setValue ("other", "2");
        EXPECT_FALSE (noAccess.save());
        ::chmod (path.getFullPathName().toRawUTF8(), 0644);
    }
}

TEST (VelorinPreferencesFile, MigrationCopiesFromAnotherPlaceOnly)
{
    ScratchFolder scratch;
    const auto older = scratch.file ("old/Prefs.xml");
    {
        VelorinPreferencesFile seed (older);
        seed.setValue ("a", "1");
        seed.setValue ("b", "2");
        ASSERT_TRUE (seed.save());
    }
    const auto olderBytes = older.loadFileAsString();

    VelorinPreferencesFile fresh (scratch.file ("new/Prefs.xml"));
    fresh.setWriteDelayMs (-1);
    EXPECT_EQ (fresh.migrateFrom (older), 2);
    EXPECT_EQ (fresh.getValue ("b"), "2");
    EXPECT_TRUE (fresh.hasPendingChanges());
    EXPECT_EQ (older.loadFileAsString(), olderBytes);

    // The same place, a missing older file or an existing new file: nothing is copied.
    VelorinPreferencesFile same (older);
    EXPECT_EQ (same.migrateFrom (older), 0);
    VelorinPreferencesFile noOlder (scratch.file ("other/Prefs.xml"));
    EXPECT_EQ (noOlder.migrateFrom (scratch.file ("missing.xml")), 0);
    ASSERT_TRUE (fresh.save());
    VelorinPreferencesFile existing (fresh.getFile());
    EXPECT_EQ (existing.migrateFrom (older), 0);
}

TEST (VelorinPreferencesFile, TwoProcessesKeepEachOthersKeysAndReadersSeeWholeDocuments)
{
    const auto path = VelorinPreferencesFile::getDefaultLocation();
    path.getParentDirectory().deleteRecursively();
    {
        VelorinPreferencesFile seed (path);
        seed.setValue ("standaloneAudioSetup", deviceSetup);
        ASSERT_TRUE (seed.save());
    }

    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (juce::StringArray { VELORIN_SETTINGS_HELPER, "keep", "100" }, 0));
    ASSERT_TRUE (second.start (juce::StringArray { VELORIN_SETTINGS_HELPER, "exit", "100" }, 0));

    int reads = 0;

    while (first.isRunning() || second.isRunning())
    {
        auto xml = readXml (path);
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (xml->hasTagName ("PROPERTIES"));
        ++reads;
    }

    EXPECT_EQ (first.getExitCode(), 0u);
    EXPECT_EQ (second.getExitCode(), 0u);
    EXPECT_GT (reads, 0);

    VelorinPreferencesFile result (path);
    EXPECT_EQ (result.getValue ("keep.counter"), "99");
    EXPECT_EQ (result.getValue ("tooltipDelayMs"), "199ms");
    EXPECT_EQ (result.getValue ("exit.counter"), "99");
    EXPECT_EQ (result.getValue ("showPadView"), "false");

    for (int key = 0; key < 5; ++key)
    {
        EXPECT_EQ (result.getValue ("keep.key" + juce::String (key)), juce::String (95 + key));
        EXPECT_EQ (result.getValue ("exit.key" + juce::String (key)), juce::String (95 + key));
    }

    auto setup = result.getXmlValue ("standaloneAudioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
    path.getParentDirectory().deleteRecursively();
}
