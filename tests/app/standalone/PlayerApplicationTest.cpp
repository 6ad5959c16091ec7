// The application object's start-up and shutdown, run as the framework runs them, with a
// private runtime folder for the per-user lock.

#include "app/standalone/QuitRequest.h"
#include "app/standalone/SingleInstanceLock.h"
#include "app/standalone/VelorinPlayerApplication.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/ProgressTask.h"
#include "platform/crash/CrashReporting.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/ScopedDummyJackServer.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
// The crash annotations that describe the open audio device. One test fills them with a stale
// value before a start, another expects each to be empty once the device is closed.
const char* const deviceKeys[] = { "audioDeviceType",        "audioDeviceName",
                                   "audioDeviceBitDepth",    "audioDeviceBufferSize",
                                   "audioDeviceSampleRate",  "audioDeviceNumInputChannels",
                                   "audioDeviceNumOutputChannels" };

// Gives each test a private runtime folder, a JACK server name nobody answers to and an empty
// sound bank library, then runs the application object through start() and shutdown(). Quit
// requests and warnings are recorded instead of acted on, so a test can go on after the program
// has asked to quit and inspect what start-up built. The destructor takes down whatever a test
// left running before it restores the environment.
class PlayerApplication : public ::testing::Test
{
protected:
    PlayerApplication()
    {
        // TemporaryFile only picks a name; the folder has to be made before the variable points to
        // it.
        runtime.getFile().createDirectory();
        const char* previous = std::getenv ("XDG_RUNTIME_DIR");
        // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
        // keeps a variable that was unset apart from one that was set to an empty string, so the
        // destructor can restore either state.
        previousRuntime = previous != nullptr ? juce::String (previous) : juce::String();
        hadRuntime = previous != nullptr;
        setenv ("XDG_RUNTIME_DIR", runtime.getFile().getFullPathName().toRawUTF8(), 1);
        // No start may reach a JACK server of the user's; a test that wants one starts its own.
        const char* jack = std::getenv ("JACK_DEFAULT_SERVER");
        previousJackServer = jack != nullptr ? juce::String (jack) : juce::String();
        hadJackServer = jack != nullptr;
        // The process id keeps the name apart from that of another test process: process 4242 asks
        // for "velorin-test-no-server-4242".
        setenv ("JACK_DEFAULT_SERVER", ("velorin-test-no-server-" + juce::String ((int) getpid())).toRawUTF8(), 1);
        // Removes the whole folder of the database, so the tests can count sound banks from zero.
        VelorinLibraryDatabase::getDatabaseFile().getParentDirectory().deleteRecursively();
    }

    ~PlayerApplication() override
    {
        // A test that called shutdown() itself has no player instance left, and neither has an
        // import run, so shutdown() is not repeated for them. This catches a test that ended early
        // on a failed ASSERT.
        if (app != nullptr && app->playerInstance != nullptr)
            app->shutdown();

        // The application goes first, while its runtime folder and both variables are still in
        // place.
        app = nullptr;
        velorin::test::pumpMessagesFor (20);

        if (hadRuntime)
            setenv ("XDG_RUNTIME_DIR", previousRuntime.toRawUTF8(), 1);
        else
            unsetenv ("XDG_RUNTIME_DIR");

        // The folder may hold files by now, which TemporaryFile's own clean-up would not remove
        // with it.
        runtime.getFile().deleteRecursively();

        if (hadJackServer)
            setenv ("JACK_DEFAULT_SERVER", previousJackServer.toRawUTF8(), 1);
        else
            unsetenv ("JACK_DEFAULT_SERVER");
    }

    /** Makes the application object (crash reporting stays off in a test process) and runs its
        start-up with the command line. */
    VelorinPlayerApplication& start (const juce::String& commandLine)
    {
        app = nullptr; // one application object at a time, as the framework keeps it
        app = std::make_unique<VelorinPlayerApplication> (false);
        app->initialise (commandLine);
        velorin::test::pumpMessagesFor (20);
        return *app;
    }

    // The order of these members matters: each scoped object refers to the one declared before it,
    // and `app` is last so that it is destroyed before anything it may use.
    HeadlessTaskRunner runner;
    ScopedTaskRunner scopedRunner { runner };
    velorin::test::RecordingUserInteraction user;
    ScopedUserInteraction scopedUser { user };
    int quits = 0;
    ScopedQuitRequest quit { [this] { ++quits; } };
    juce::TemporaryFile runtime;
    juce::String previousRuntime, previousJackServer;
    bool hadRuntime = false, hadJackServer = false;
    std::unique_ptr<VelorinPlayerApplication> app;
};
} // namespace

// Looks at the parts after a normal start, then calls shutdown() and looks again while the
// application object still exists. The device manager and the source player outlive shutdown(),
// which is why they can still be asked about their device and source.
TEST_F (PlayerApplication, StartsThePlayerAndTakesItDownSavingTheAudioSetup)
{
    // With the key gone beforehand, finding it at the end proves that this shutdown wrote it.
    getPreferencesFile()->removeValue (VelorinPlayerApplication::audioSetupKey);
    auto& player = start ("");

    EXPECT_EQ (player.getApplicationName(), "Velorin 3 Standalone");
    EXPECT_EQ (player.getApplicationVersion(), "3.7.0+e43906e");
    EXPECT_TRUE (player.moreThanOneInstanceAllowed());
    EXPECT_EQ (quits, 0);
    ASSERT_NE (player.playerInstance, nullptr);
    ASSERT_NE (player.window, nullptr);
    EXPECT_TRUE (player.window->isVisible());
    EXPECT_EQ (player.window->getContentComponent(), player.playerInstance->getVelorinMainComponent());
    EXPECT_EQ (player.window->getName(), "Velorin 3 Standalone");
    EXPECT_NE (player.deviceManager, nullptr);
    EXPECT_NE (player.midiCallback, nullptr);
    EXPECT_NE (player.connector, nullptr);
    EXPECT_EQ (player.midiCallback->engine, player.playerInstance->engine.get());
    EXPECT_EQ (player.playerInstance->engine->getAudioSource(), player.audioSourcePlayer->getCurrentSource());
    EXPECT_TRUE (player.playerInstance->engine->isStandaloneBuild());

    EXPECT_EQ (crashAnnotations.getValue ("prodId"), VelorinPlayerApplication::productId);
    EXPECT_TRUE (juce::Uuid (juce::String (VelorinPlayerApplication::productId).removeCharacters ("{}")).toDashedString().isNotEmpty());
    EXPECT_EQ (crashAnnotations.getValue ("prod"), "VelorinPlayer");
    EXPECT_EQ (crashAnnotations.getValue ("ver"), "3.7.0+e43906e");
    EXPECT_EQ (crashAnnotations.getValue ("prodSvnRevision"), "e43906e");

    player.shutdown();

    EXPECT_EQ (player.window, nullptr);
    EXPECT_EQ (player.connector, nullptr);
    EXPECT_EQ (player.playerInstance, nullptr);
    EXPECT_EQ (player.audioSourcePlayer->getCurrentSource(), nullptr);
    EXPECT_EQ (player.deviceManager->getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (getPreferencesFile()->containsKey (VelorinPlayerApplication::audioSetupKey));

    // Written at once: the file on disk has it.
    juce::XmlDocument document (getPreferencesFile()->getFile());
    const auto onDisk = document.getDocumentElement();
    ASSERT_NE (onDisk, nullptr);
    EXPECT_TRUE (onDisk->toString().contains (VelorinPlayerApplication::audioSetupKey));
}

// Import needs the full path of an existing file. Each of these command lines misses that in its
// own way and must open the player as usual, with return value 0 and no warning that the text was
// not understood as a file.
TEST_F (PlayerApplication, ACommandLineThatNamesNoExistingFileStartsThePlayer)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto archive = velorin::test::TestBank::archive();
    // Quotes the framework never adds (around an argument without a blank) stay part of the text.
    const auto plainArchive = folder.getFile().getChildFile ("bank.velorin");
    // The copy exists at a path without blanks, so the quotes alone keep that command line from
    // being an import.
    ASSERT_TRUE (archive.copyFileTo (plainArchive));

    const juce::String commandLines[] = {
        folder.getFile().getFullPathName(),                 // a folder
        archive.getFileName(),                              // a relative path
        "\"" + plainArchive.getFullPathName() + "\"",       // quoted without a blank: no path
        "'" + archive.getFullPathName() + "'",              // in single quotes: no path
        folder.getFile().getChildFile ("missing.velorin").getFullPathName(),
    };

    for (const auto& commandLine : commandLines)
    {
        SCOPED_TRACE (commandLine);
        // start() destroys the application of the previous round, so `player` must not be used
        // beyond its own round.
        auto& player = start (commandLine);
        EXPECT_EQ (quits, 0);
        EXPECT_NE (player.playerInstance, nullptr);
        ASSERT_NE (player.window, nullptr);
        EXPECT_TRUE (player.window->isVisible());
        player.shutdown();
        EXPECT_EQ (player.getApplicationReturnValue(), 0);
    }

    // A library object of the test's own, reloaded from what is stored, shows the result of all
    // the rounds together.
    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    EXPECT_TRUE (library.getSoundbanks().isEmpty()) << "nothing was imported";
    folder.getFile().deleteRecursively();
}

// The import is finished when start() returns, and the quit request has been made by then.
TEST_F (PlayerApplication, AnImportRunAddsTheBankAndQuitsWithoutWindowOrDevice)
{
    // The blanks in front and the line break behind must be trimmed before the text is taken as a
    // path.
    auto& player = start ("  " + velorin::test::TestBank::archive().getFullPathName() + "\n");

    EXPECT_EQ (quits, 1);
    EXPECT_EQ (player.getApplicationReturnValue(), 0);
    EXPECT_EQ (player.window, nullptr);
    EXPECT_EQ (player.playerInstance, nullptr);
    EXPECT_EQ (player.deviceManager, nullptr);
    EXPECT_TRUE (user.warnings.empty());
    player.shutdown();

    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    ASSERT_EQ (library.getSoundbanks().size(), 1);
    EXPECT_EQ (library.getSoundbanks()[0]->getTitle(), velorin::test::TestBank::title);
}

TEST_F (PlayerApplication, AnArchivePathWithBlanksImportsAndTheSameArchiveTwiceIsOneBank)
{
    // `velorin "/…/My Banks/Test Bank.velorin"`: one argument, which the framework hands over in
    // double quotes because it holds a blank.
    const juce::TemporaryFile folder;
    const auto archive = folder.getFile().getChildFile ("My Banks").getChildFile ("Test Bank.velorin");
    ASSERT_TRUE (archive.getParentDirectory().createDirectory());
    ASSERT_TRUE (velorin::test::TestBank::archive().copyFileTo (archive));
    const auto commandLine = "\"" + archive.getFullPathName() + "\"";

    // `quits` belongs to the fixture and keeps counting over both runs, hence 1 and then 2. The
    // second run also reports success, although the bank is already there.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run);
        auto& player = start (commandLine);
        EXPECT_EQ (quits, run + 1);
        EXPECT_EQ (player.getApplicationReturnValue(), 0);
        EXPECT_EQ (player.window, nullptr) << "an import run";
        EXPECT_TRUE (user.warnings.empty());
        player.shutdown();
    }

    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    ASSERT_EQ (library.getSoundbanks().size(), 1) << "a second import of the same archive adds no second bank";
    // The bank keeps the path of the archive it was imported from.
    EXPECT_EQ (library.getSoundbanks()[0]->getFullPathName(), archive.getFullPathName());
    folder.getFile().deleteRecursively();
}

TEST_F (PlayerApplication, AFailedImportWarnsWithTheCommandLineAndTheLibrarysTextAndExitsWithTwo)
{
    const juce::TemporaryFile junk (".velorin");
    ASSERT_TRUE (junk.getFile().replaceWithText ("no sound bank at all"));
    // The two blanks at the end tell the two uses of the text apart: they are dropped to find the
    // file, but kept in the title of the warning.
    const auto commandLine = junk.getFile().getFullPathName() + "  ";

    // The expected text comes from the library itself, by trying the same file directly. The inner
    // scope closes that library object before the application opens its own.
    juce::String expectedError;
    {
        VelorinLibraryDatabase library;
        const auto result = library.addSoundbankWithProgress (junk.getFile().getFullPathName());
        ASSERT_NE (std::get_if<juce::String> (&result), nullptr);
        expectedError = std::get<juce::String> (result);
    }

    auto& player = start (commandLine);

    EXPECT_EQ (quits, 1);
    EXPECT_EQ (player.getApplicationReturnValue(), 2);
    EXPECT_EQ (player.window, nullptr);
    EXPECT_EQ (player.deviceManager, nullptr);
    ASSERT_EQ (user.warnings.size(), 1u);
    EXPECT_EQ (user.warnings[0].title, "Failed to add soundbank " + commandLine) << "the command line as given";
    EXPECT_EQ (user.warnings[0].message, expectedError);
    EXPECT_TRUE (expectedError.isNotEmpty());
    player.shutdown();
}

// The test holds the lock itself and so plays the running program. The second start is given an
// archive to import, so that an import made in spite of the lock would show up in the library.
TEST_F (PlayerApplication, ASecondStartOfTheSameUserQuitsWithZeroAndDoesNothingElse)
{
    const SingleInstanceLock running;
    ASSERT_TRUE (running.isHeld());
    EXPECT_EQ (SingleInstanceLock::getDefaultLockFile().getParentDirectory(), runtime.getFile());

    auto& second = start (velorin::test::TestBank::archive().getFullPathName());

    EXPECT_EQ (quits, 1);
    EXPECT_EQ (second.getApplicationReturnValue(), 0);
    EXPECT_EQ (second.playerInstance, nullptr);
    EXPECT_EQ (second.window, nullptr);
    EXPECT_EQ (second.deviceManager, nullptr);
    second.shutdown();

    VelorinLibraryDatabase library;
    library.reloadSoundbanks();
    EXPECT_TRUE (library.getSoundbanks().isEmpty()) << "the second start imported nothing";

    // `running` is still in scope, so a further attempt must fail. This also shows that the second
    // application's shutdown did not give up a lock it never held.
    const SingleInstanceLock again;
    EXPECT_FALSE (again.isHeld());
    EXPECT_TRUE (again.isHeldElsewhere());
}

TEST_F (PlayerApplication, AFirstStartTakesJackWhenAServerAnswersAndTheNextStartRestoresIt)
{
    // The server is local to the test and stops before the fixture's destructor runs. The loop
    // therefore destroys the application at the end of each round, while the server still answers.
    const velorin::test::ScopedDummyJackServer server (44100, 128);

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    getPreferencesFile()->removeValue (VelorinPlayerApplication::audioSetupKey);

    // The first round has no saved setup and has to choose JACK by itself; the second finds the
    // setup that the first one's shutdown saved.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run == 0 ? "first start" : "second start");

        // Without this, the wait for "JACK" in the second round could be met at once by the values
        // left from the first.
        for (auto* key : deviceKeys)
            crashAnnotations.set (key, "stale");

        auto& player = start ("");
        auto* device = player.deviceManager->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getTypeName(), "JACK");
        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([] { return crashAnnotations.getValue ("audioDeviceType") == "JACK"; }));
        EXPECT_EQ (crashAnnotations.getValue ("audioDeviceName"), device->getName());
        EXPECT_EQ (crashAnnotations.getValue ("audioDeviceSampleRate"), "44100");
        EXPECT_EQ (crashAnnotations.getValue ("audioDeviceBufferSize"), "128");
        EXPECT_EQ (crashAnnotations.getValue ("audioDeviceNumInputChannels"), "0");
        EXPECT_EQ (crashAnnotations.getValue ("audioDeviceNumOutputChannels"), "2");
        // The depth has no fixed expectation here; it only has to have been written again.
        EXPECT_NE (crashAnnotations.getValue ("audioDeviceBitDepth"), "stale");

        player.shutdown();
        const auto saved = getPreferencesFile()->getXmlValue (VelorinPlayerApplication::audioSetupKey);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("deviceType"), "JACK");
        app = nullptr;
    }
}

TEST_F (PlayerApplication, ClosingTheDeviceEmptiesTheDeviceAnnotations)
{
    const velorin::test::ScopedDummyJackServer server (44100, 128);

    if (! server.isRunning())
        GTEST_SKIP() << "jackd could not be started";

    getPreferencesFile()->removeValue (VelorinPlayerApplication::audioSetupKey);
    auto& player = start ("");
    // The annotations must be filled first, or finding them empty later would prove nothing.
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([] { return crashAnnotations.getValue ("audioDeviceType") == "JACK"; }));
    // As the audio page closes it: no device chosen.
    auto setup = player.deviceManager->getAudioDeviceSetup();
    // Empty names for both directions mean no device, so applying the setup closes the open one.
    setup.inputDeviceName = setup.outputDeviceName = {};
    player.deviceManager->setAudioDeviceSetup (setup, true);
    velorin::test::pumpMessagesFor (50);

    for (auto* key : deviceKeys)
        EXPECT_EQ (crashAnnotations.getValue (key), "") << key;
}
