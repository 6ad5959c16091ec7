/*
 * Checks the preferences object against the XML file on disk: defaults, the text forms a file may
 * hold, range limits, delayed and immediate writes, and use from several threads. Each test starts
 * with no instance and no file, because the object is a process-wide singleton that loads the file
 * when it is created. A test that needs stored values therefore writes the file first, then calls
 * settings(), and reads results back with storedText(). Delayed writes need the message loop, so
 * tests pump messages before they look for them.
 */
#include "params/ParameterTypes.h"
#include "params/ShortcutValues.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using velorin::test::pumpMessagesUntil;

juce::File preferencesPath()
{
    return VelorinPreferencesFile::getDefaultLocation();
}

/** Starts every test without preferences and without a file, and ends it the same way. */
class VelorinSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object must go before the folder: its deletion writes pending changes, which would
        // otherwise bring the file back.
        VelorinSettings::deleteInstance();
        preferencesPath().getParentDirectory().deleteRecursively();

        // The queues of these shared types carry changes from other threads to the file, so they
        // have to run during each test. TearDown() pairs each start with a stop.
        for (auto* type : { &kvoxControllableLib::sharedBoolType, &kvoxControllableLib::sharedIntType,
                            &kvoxControllableLib::sharedFloatType, &kvoxControllableLib::sharedStringType })
            (*type)->startAsyncUpdates();
    }

    void TearDown() override
    {
        VelorinSettings::deleteInstance();
        preferencesPath().getParentDirectory().deleteRecursively();

        for (auto* type : { &kvoxControllableLib::sharedBoolType, &kvoxControllableLib::sharedIntType,
                            &kvoxControllableLib::sharedFloatType, &kvoxControllableLib::sharedStringType })
            (*type)->stopAsyncUpdates();
    }

    // Writes the same PROPERTIES and VALUE form that storedText() reads. Call it before
    // settings(), which loads the file when it creates the object.
    static void writeFile (const juce::StringPairArray& values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (int i = 0; i < values.size(); ++i)
        {
            auto* e = root.createNewChildElement ("VALUE");
            e->setAttribute ("name", values.getAllKeys()[i]);
            e->setAttribute ("val", values.getAllValues()[i]);
        }

        ASSERT_TRUE (preferencesPath().getParentDirectory().createDirectory());
        ASSERT_TRUE (root.writeTo (preferencesPath()));
    }

    static std::unique_ptr<juce::XmlElement> readFile() { return juce::parseXML (preferencesPath()); }

    // Parses the file anew on each call, so it can be polled while a write is awaited. An absent
    // file, broken XML or an absent key gives a marker text, which sets them apart from a key
    // stored with an empty value.
    static juce::String storedText (const juce::String& key)
    {
        auto xml = readFile();
        auto* e = xml != nullptr ? xml->getChildByAttribute ("name", key) : nullptr;
        return e != nullptr ? e->getStringAttribute ("val") : juce::String ("<missing>");
    }

    // Creates the object on first use and shortens the write delay to 30 ms, so that tests need
    // not wait long. The reference dies with deleteInstance(), so call this again afterwards.
    static VelorinSettings& settings()
    {
        auto* s = VelorinSettings::getInstance();
        getPreferencesFile()->setWriteDelayMs (30);
        return *s;
    }
};
} // namespace

TEST_F (VelorinSettingsTest, DefaultsAndNothingWrittenWhileLoading)
{
    auto& s = settings();

    // The names also serve as keys in the file, so renaming a parameter would orphan the values
    // already stored under it. The order is pinned too, through the index into getParameters().
    const juce::StringArray names { "enablePrelistenSyncOnStartup", "enablePrelistenCorvelSyncOnStartup",
                                    "enableMasterRealtimeStretching", "enableMultipleOutputs", "showPadView",
                                    "WideInspireMode", "m_bEnableTooltips", "prelistenLevel", "prelistenLevelDb",
                                    "prelistenOutputBus", "renderCacheDirectoryName", "renderCacheMaxSizeGb",
                                    "renderCacheMinAvailableGb", "guiWidthOnStartup", "preferredView",
                                    "tooltipDelayMs", "maxCorvelInstanceCount",
                                    "inpirePoolOverlayHelpWasClosedOnce" };
    ASSERT_EQ (s.getParameters().size(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (s.getParameters()[i]->getName(), names[i]);
        EXPECT_EQ (s.getParameter (names[i]), s.getParameters()[i]);
    }

    EXPECT_EQ (s.getParameter ("nothing"), nullptr);

    EXPECT_FALSE (s.enablePrelistenSyncOnStartup.get());
    EXPECT_FALSE (s.enableMasterRealtimeStretching.get());
    EXPECT_TRUE (s.enableMultipleOutputs.get());
    EXPECT_TRUE (s.showPadView.get());
    EXPECT_TRUE (s.m_bEnableTooltips.get());
    // 10^-0.15 is about 0.708, or -3 dB (20 * -0.15). The power is taken in float and then
    // widened, because the exact comparison needs the same rounding as the default.
    EXPECT_EQ (s.prelistenLevel.get(), (double) std::pow (10.0f, -0.15f));
    EXPECT_NEAR (s.prelistenLevelDb.get(), -3.0, 0.001);
    EXPECT_EQ (s.prelistenOutputBus.def->getValue()->getString(), "Out 1-2");
    EXPECT_EQ (s.prelistenOutputBus.def->getChoices()->size(), 16);
    EXPECT_EQ (s.renderCacheDirectoryName.get(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                   .getChildFile ("VelorinPlayer/RenderCache").getFullPathName());
    EXPECT_EQ (s.renderCacheMaxSizeGb.def->getValue()->getString(), "4.0 GB");
    EXPECT_EQ (s.renderCacheMinAvailableGb.get(), 1.0);
    EXPECT_EQ (s.guiWidthOnStartup.def->getValue()->getString(), "Medium");
    EXPECT_EQ (s.preferredView.get(), 1);
    EXPECT_EQ (s.tooltipDelayMs.def->getValue()->getString(), "1.0s");
    EXPECT_EQ (s.maxCorvelInstanceCount.def->getChoices()->size(), 10);
    EXPECT_NEAR (s.prelistenLevelDb.def->getMinimum()->getFloat(), -30.0, 1e-9);
    EXPECT_NEAR (s.prelistenLevelDb.def->getMaximum()->getFloat(), 3.0, 1e-9);

    // 80 ms is well over the 30 ms write delay, so a write queued by loading would be on disk by
    // now.
    velorin::test::pumpMessagesFor (80);
    EXPECT_FALSE (preferencesPath().exists());
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VelorinPlayer").exists());
}

// Texts are read leniently: case does not matter, a comma may stand for the decimal point, units
// are understood, and both YES and 1.0 count as true. A number beyond the range moves to the
// limit, so 12 GB becomes 10.
TEST_F (VelorinSettingsTest, HandWrittenFileWithEveryTextForm)
{
    juce::StringPairArray values;
    values.set ("tooltipDelayMs", "1.1s");
    values.set ("guiWidthOnStartup", "medium");
    values.set ("renderCacheMaxSizeGb", "2,5 GB");
    values.set ("renderCacheMinAvailableGb", "12 GB");
    values.set ("prelistenOutputBus", "Out 31-32");
    values.set ("showPadView", "YES");
    values.set ("WideInspireMode", "1.0");
    values.set ("m_bEnableTooltips", "nope");
    values.set ("prelistenLevel", "0.5");
    values.set ("preferredView", "0");
    values.set ("maxCorvelInstanceCount", "16");
    values.set ("renderCacheDirectoryName", "/cache/here");
    writeFile (values);
    // Kept to prove that loading leaves the file alone, even where the value in memory differs
    // from its text.
    const auto before = preferencesPath().loadFileAsString();

    auto& s = settings();
    EXPECT_EQ (s.tooltipDelayMs.get(), 1100);
    EXPECT_EQ (s.guiWidthOnStartup.get(), 672);
    EXPECT_DOUBLE_EQ (s.renderCacheMaxSizeGb.get(), 2.5);
    EXPECT_DOUBLE_EQ (s.renderCacheMinAvailableGb.get(), 10.0);
    // Choice i names channels 2i + 1 and 2i + 2, so Out 31-32 is index 15, the last of 16.
    EXPECT_EQ (s.prelistenOutputBus.get(), 15);
    EXPECT_TRUE (s.showPadView.get());
    EXPECT_TRUE (s.WideInspireMode.get());
    EXPECT_FALSE (s.m_bEnableTooltips.get());
    EXPECT_EQ (s.prelistenLevel.get(), 0.5);
    EXPECT_EQ (s.preferredView.get(), 0);
    EXPECT_EQ (s.maxCorvelInstanceCount.get(), 16);
    EXPECT_EQ (s.renderCacheDirectoryName.get(), "/cache/here");

    velorin::test::pumpMessagesFor (80);
    EXPECT_EQ (preferencesPath().loadFileAsString(), before);
}

TEST_F (VelorinSettingsTest, ValuesReachingTheAudioThreadStayInRange)
{
    // The level is capped at +3 dB, 10^(3/20) or about 1.413, and floored at 0, while nan and inf
    // give the default. Out 99-100 would be index 49 and is held at 15. For the delay, unreadable
    // text gives 4000 rather than the default of 1000, and 1ms is raised to 50.
    const std::tuple<const char*, const char*, double> cases[] = {
        { "prelistenLevel", "nan", (double) std::pow (10.0f, -0.15f) },
        { "prelistenLevel", "inf", (double) std::pow (10.0f, -0.15f) },
        { "prelistenLevel", "5", std::pow (10.0, 3.0 / 20.0) },
        { "prelistenLevel", "-2", 0.0 },
        { "prelistenLevel", "0", 0.0 },
        { "prelistenOutputBus", "Out 99-100", 15 },
        { "prelistenOutputBus", "-3", 0 },
        { "renderCacheMaxSizeGb", "inf GB", 4.0 },
        { "tooltipDelayMs", "x", 4000 },
        { "tooltipDelayMs", "1ms", 50 },
    };

    for (const auto& [key, text, expected] : cases)
    {
        SCOPED_TRACE (juce::String (key) + " " + text);
        // The previous object has to go before the new file is written, since settings() loads a
        // file only when it builds a new object.
        VelorinSettings::deleteInstance();
        juce::StringPairArray values;
        values.set (key, text);
        writeFile (values);

        auto& s = settings();
        EXPECT_NEAR (s.getParameter (key)->getValue()->getFloat(), expected, 1e-12);

        if (s.prelistenLevel.get() == 0.0)
        {
            EXPECT_EQ (s.prelistenLevelDb.def->getValue()->getString(), "-inf dB");
        }
    }
}

TEST_F (VelorinSettingsTest, ChangesAreWrittenOnceAfterTheDelay)
{
    auto& s = settings();

    // Ten changes in a row end at 1090, which the file holds with one decimal as 1.1s.
    for (int i = 0; i < 10; ++i)
        s.tooltipDelayMs = 1000 + 10 * i;

    s.guiWidthOnStartup = 756;
    // No message has been pumped since the changes, so a file here would mean a write straight
    // from a setter.
    EXPECT_FALSE (preferencesPath().exists());
    ASSERT_TRUE (pumpMessagesUntil ([] { return preferencesPath().exists(); }));

    auto xml = readFile();
    ASSERT_NE (xml, nullptr);
    // Only the two changed keys are stored; parameters left at their defaults stay out of the
    // file.
    EXPECT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (storedText ("tooltipDelayMs"), "1.1s");
    EXPECT_EQ (storedText ("guiWidthOnStartup"), "Extra Large");

    // A change made on another thread reaches the file through the type's queue.
    std::thread ([&] { s.prelistenOutputBus = 15; }).join();
    ASSERT_TRUE (pumpMessagesUntil ([] { return storedText ("prelistenOutputBus") == "Out 31-32"; }));

    // The views without values of their own write their base.
    s.enableMultipleOutputs = false;
    // 0 dB is a gain of 10^0 = 1, so the level key receives 1. In the same way,
    // enableMultipleOutputs is the inverse of enableMasterRealtimeStretching, so false is stored
    // there as true.
    s.prelistenLevelDb = 0.0;
    ASSERT_TRUE (pumpMessagesUntil ([] { return storedText ("prelistenLevel") == "1"; }));
    ASSERT_TRUE (pumpMessagesUntil ([] { return storedText ("enableMasterRealtimeStretching") == "true"; }));
    EXPECT_EQ (storedText ("enableMultipleOutputs"), "<missing>");
    EXPECT_EQ (storedText ("prelistenLevelDb"), "<missing>");
}

TEST_F (VelorinSettingsTest, FoldersAndDeletionWriteAtOnce)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (getSampleFolder(), documents);
    EXPECT_EQ (getUserbankFolder(), documents);

    const auto folder = velorin::test::testHomeFolder().getChildFile ("samples");
    setSampleFolder (folder);
    // Read back without pumping messages, which shows that the folder setters do not wait for the
    // delay.
    EXPECT_EQ (storedText ("sampleFolder"), folder.getFullPathName());
    setUserbankFolder (folder.getChildFile ("banks"));
    EXPECT_EQ (storedText ("userbankFolder"), folder.getChildFile ("banks").getFullPathName());
    EXPECT_EQ (getUserbankFolder(), folder.getChildFile ("banks"));

    // A key that holds no absolute path falls back instead of making a relative file.
    getPreferencesFile()->setValue ("sampleFolder", "relative/path");
    EXPECT_EQ (getSampleFolder(), documents);

    const auto exportFolder = getExportFolder();
    EXPECT_EQ (exportFolder, documents.getChildFile ("VelorinPlayer/ExportedLoops"));
    EXPECT_TRUE (exportFolder.isDirectory());
    EXPECT_EQ (storedText ("exportFolder"), "<missing>");
    EXPECT_TRUE (getDefaultProductFolder().isDirectory());

    // Changes on their way to the file are written by the deletion.
    auto& s = settings();
    s.WideInspireMode = true;
    s.showPadView = false;
    VelorinSettings::deleteInstance();
    EXPECT_EQ (storedText ("WideInspireMode"), "true");
    EXPECT_EQ (storedText ("showPadView"), "false");
    EXPECT_EQ (VelorinSettings::getInstance()->WideInspireMode.get(), true);
    // TearDown() removes only the preferences folder. Left behind, this one would fail the
    // defaults test if that ran later.
    documents.getChildFile ("VelorinPlayer").deleteRecursively();
}

TEST_F (VelorinSettingsTest, AudioThreadReadsWithoutLocksOrAllocations)
{
    auto& s = settings();
    // The audio thread dereferences these pointers directly, so a null must end the test before
    // the thread starts.
    ASSERT_NE (s.prelistenLevel.storedValue, nullptr);
    ASSERT_NE (s.prelistenOutputBus.storedValue, nullptr);
    ASSERT_NE (s.enableMasterRealtimeStretching.storedValue, nullptr);

    kvoxControllableLib::FloatShortcutValue level (s.prelistenLevel.def->getValue());
    kvoxControllableLib::BoolShortcutValue stretching (s.enableMasterRealtimeStretching.def->getValue());
    std::atomic<bool> started { false }, done { false };
    int allocations = -1, locks = -1;
    double sum = 0.0;

    std::thread audio ([&] {
        velorin::test::RealTimeProbe probe;
        started = true;

        // Runs at least 20000 blocks and on until the writer is done, so that the reads overlap
        // the writes.
        for (int block = 0; block < 20000 || ! done.load(); ++block)
        {
            sum += kvoxControllableLib::loadDatum (*s.prelistenLevel.storedValue) + level.get();
            sum += kvoxControllableLib::loadDatum (*s.prelistenOutputBus.storedValue);
            sum += (kvoxControllableLib::loadDatum (*s.enableMasterRealtimeStretching.storedValue) ? 1 : 0)
                   + (stretching.get() ? 1 : 0);
        }

        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });

    // Without this wait, the writes could be over before the first read.
    while (! started.load())
        std::this_thread::yield();

    for (int i = 0; i < 200; ++i)
    {
        s.prelistenLevel = i % 2 == 0 ? 0.5 : 1.0;
        s.prelistenOutputBus = i % 16;
        s.enableMasterRealtimeStretching = i % 2 == 0;
    }

    // Must come before join(), or the audio loop would never end. After the join, the plain
    // counters and the sum can be read here.
    done = true;
    audio.join();
    EXPECT_GT (sum, 0.0);

    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
}

// The count may drop to zero in one thread just as the other retains, so deletion and creation
// have to exclude each other. A retained object must stay whole until its own release.
TEST_F (VelorinSettingsTest, RetainAndReleaseFromTwoThreadsNeverKeepADeletedObject)
{
    std::atomic<int> failures { 0 };

    const auto cycle = [&] {
        for (int i = 0; i < 30; ++i)
        {
            auto* settings = VelorinSettings::retainInstance();

            // With no file present showPadView is true, so false here means the object was not
            // intact. The threads only count failures, and the main thread checks the total after
            // joining them.
            if (settings == nullptr || settings->getParameter ("showPadView") == nullptr)
                ++failures;
            else if (! settings->showPadView.get())
                ++failures;

            VelorinSettings::releaseInstance();
        }
    };

    std::thread a (cycle), b (cycle);
    a.join();
    b.join();
    EXPECT_EQ (failures.load(), 0);

    // The count ends at zero: the next retain builds a new object, whose release deletes it.
    auto* first = VelorinSettings::retainInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (VelorinSettings::getInstance(), first);
    VelorinSettings::releaseInstance();
    velorin::test::pumpMessagesFor (10);
}
