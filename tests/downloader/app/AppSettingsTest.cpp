/*
 * Exercises AppSettings against a real settings file in a temporary home and, where one is
 * running, a real secret service. Ordinary values wait in memory for a delayed save, an explicit
 * save or the end of the object, while the target of a partial move goes to disk at once. The
 * tests therefore choose with care when they read the file and when a settings object ends. API
 * keys take another path, through the secret store, and the tests search the whole home folder to
 * show that they never reach a file.
 */
#include "downloader/app/AppSettings.h"
#include "platform/secrets/SecretStore.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace velorin::test;

namespace
{
struct Settings : ::testing::Test
{
    ScopedAppHome home;

    juce::File settingsFile() const { return home.applicationData().getChildFile ("Orvane Downloader.settings"); }

    /** The file as the framework reads it. */
    juce::String onDisk (const juce::Identifier& key) const
    {
        // Uses the application's own format options, but with saving turned off, so that looking
        // at the file can never change it.
        auto options = AppSettings::getStorageOptions();
        options.doNotSave = true;
        return juce::PropertiesFile (settingsFile(), options).getValue (key);
    }
};

bool secretServiceAvailable()
{
    // Stores and removes a probe entry, because only a real round trip shows that the service
    // answers. The removal runs only after a successful store and leaves no probe behind.
    return SecretStore::store (AppSettings::credentialsApplicationName, "probe", "probe")
           && SecretStore::remove (AppSettings::credentialsApplicationName, "probe");
}

juce::String stored (const char* entry)
{
    const auto value = SecretStore::lookup (AppSettings::credentialsApplicationName, entry);
    return value ? juce::String (*value) : juce::String ("<none>");
}
} // namespace

TEST_F (Settings, OptionsPlaceAndDefaultsFromAnEmptyFile)
{
    const auto options = AppSettings::getStorageOptions();
    EXPECT_EQ (options.applicationName, "Orvane Downloader");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.folderName, home.applicationData().getFullPathName());
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsCompressedBinary);
    EXPECT_EQ (options.getDefaultFile(), settingsFile());

    // An empty file is put in place first, so the defaults are checked for a file that exists but
    // holds no values.
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().create();
    const AppSettings settings;
    EXPECT_EQ (settings.properties->getFile(), settingsFile());
    EXPECT_TRUE (settings.getLastLoginName().isEmpty());
    // The argument is the fallback, returned because no folder is stored. Once one is stored, the
    // argument is ignored.
    EXPECT_EQ (settings.getSoundbankFolder ("/data/banks"), juce::File ("/data/banks"));
    EXPECT_EQ (settings.getPartiallyMovedSoundbankFolderTarget(), juce::File());
    EXPECT_FALSE (settings.wasInitialSoundbankFolderChosenByUser());
    EXPECT_FALSE (settings.wasSoundbankLicenseAgreementAccepted());
}

TEST_F (Settings, ValuesAreTextsInTheCompressedFormAndComeBack)
{
    {
        // The inner scope matters: the save delay is 3000 ms and the file is read straight
        // afterwards, so the values must be written when the object is destroyed.
        AppSettings settings;
        settings.setLastLoginName ("user@example.com");
        settings.setSoundbankFolder ("/data/banks");
        settings.setInitialSoundbankFolderChosenByUser();
        settings.setSoundbankLicenseAgreementAccepted (false);
    }

    juce::MemoryBlock bytes;
    ASSERT_TRUE (settingsFile().loadFileAsData (bytes));
    // The first four bytes mark the compressed binary form.
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "CPRP");
    EXPECT_EQ (onDisk (AppSettingsKeys::lastLoginName), "user@example.com");
    EXPECT_EQ (onDisk (AppSettingsKeys::soundbankFolder), "/data/banks");
    EXPECT_EQ (onDisk (AppSettingsKeys::wasInitialSoundbankFolderChosenByUser), "1");
    // A refusal is stored as "0" and not left out, so the key exists on disk even though the
    // getter would return false without it.
    EXPECT_EQ (onDisk (AppSettingsKeys::wasSoundbankLicenseAgreementAccepted), "0");

    AppSettings settings;
    EXPECT_EQ (settings.getLastLoginName(), "user@example.com");
    EXPECT_EQ (settings.getSoundbankFolder ("/elsewhere"), juce::File ("/data/banks"));
    EXPECT_TRUE (settings.wasInitialSoundbankFolderChosenByUser());
    EXPECT_FALSE (settings.wasSoundbankLicenseAgreementAccepted());
    settings.setSoundbankLicenseAgreementAccepted (true);
    EXPECT_TRUE (settings.wasSoundbankLicenseAgreementAccepted());
    EXPECT_EQ (settings.properties->getValue (AppSettingsKeys::wasSoundbankLicenseAgreementAccepted), "1");
}

TEST_F (Settings, AChangeReachesTheFileAfterTheDelay)
{
    AppSettings settings;
    settings.setLastLoginName ("late@example.com");
    // Right after the change the value is only in memory, since the 3000 ms delay has not passed.
    EXPECT_TRUE (onDisk (AppSettingsKeys::lastLoginName).isEmpty());

    // The delayed save needs a running message loop, so the wait pumps messages instead of
    // sleeping. The 15 seconds leave ample room beyond the 3-second delay.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return onDisk (AppSettingsKeys::lastLoginName) == "late@example.com"; }, 15000));
}

TEST_F (Settings, SideBySideRunsKeepEachOthersValues)
{
    // Both objects are open before either one saves, so neither has seen the other's value when it
    // was loaded.
    AppSettings first, second;
    first.setLastLoginName ("first@example.com");
    second.setSoundbankFolder ("/second/banks");
    ASSERT_TRUE (first.save());
    // This save must merge with the file: writing only what the second object knows would drop the
    // login name saved just before.
    ASSERT_TRUE (second.save());

    // The second run took the first one's key over without making it its own change.
    first.setLastLoginName ("first-again@example.com");
    ASSERT_TRUE (first.save());
    second.setSoundbankLicenseAgreementAccepted (true);
    ASSERT_TRUE (second.save());

    const AppSettings reader;
    EXPECT_EQ (reader.getLastLoginName(), "first-again@example.com");
    EXPECT_EQ (reader.getSoundbankFolder ({}), juce::File ("/second/banks"));
    EXPECT_TRUE (reader.wasSoundbankLicenseAgreementAccepted());
}

TEST_F (Settings, APartialMoveTargetIsOnDiskAtOnceAndSurvivesAKill)
{
    useFreshChildProcesses();
    // SIGKILL runs no destructors and leaves no time for the delayed save, so the value can
    // survive only if the setter wrote it before returning.
    EXPECT_EXIT (
        {
            AppSettings settings;
            settings.setPartiallyMovedSoundbankFolderTarget ("/moving/target");
            std::raise (SIGKILL);
        },
        ::testing::KilledBySignal (SIGKILL), "");

    AppSettings settings;
    EXPECT_EQ (settings.getPartiallyMovedSoundbankFolderTarget(), juce::File ("/moving/target"));
    settings.setPartiallyMovedSoundbankFolderTarget ({});
    // Clearing is written at once too, as the file is read with no save or delay in between.
    EXPECT_EQ (onDisk (AppSettingsKeys::partiallyMovedSoundbankFolderTarget), "");
    EXPECT_EQ (settings.getPartiallyMovedSoundbankFolderTarget(), juce::File());
}

TEST_F (Settings, CredentialsLiveOnlyInTheSecretService)
{
    // Without a service every lookup would come back empty, so the test is skipped rather than
    // failed.
    if (! secretServiceAvailable())
        GTEST_SKIP() << "no Secret Service: run through scripts/with-secret-service";

    {
        AppSettings settings;
        settings.storeApiKeys ({ "key-3f9a1c", "token-77b2e0" });
        EXPECT_EQ (stored ("apiKey"), "key-3f9a1c");
        EXPECT_EQ (stored ("apiToken"), "token-77b2e0");
        EXPECT_EQ (settings.loadApiKeys(), (Api::ApiKeys { "key-3f9a1c", "token-77b2e0" }));
        settings.setLastLoginName ("someone@example.com");
    }

    // Stored across runs, and never in a file of ours.
    AppSettings settings;
    // A new settings object finds the keys the earlier one stored, so they do not depend on the
    // object that saved them.
    EXPECT_EQ (settings.loadApiKeys(), (Api::ApiKeys { "key-3f9a1c", "token-77b2e0" }));
    EXPECT_TRUE (home.anyFileContains ("someone@example.com")); // the search does find what is there
    EXPECT_FALSE (home.anyFileContains ("key-3f9a1c"));
    EXPECT_FALSE (home.anyFileContains ("token-77b2e0"));

    // An empty credential is removed; two empty ones remove both, as clearing does.
    settings.storeApiKeys ({ "key-only", {} });
    // Storing a pair replaces both entries: the token from before must be gone, not kept beside
    // the new key.
    EXPECT_EQ (stored ("apiKey"), "key-only");
    EXPECT_EQ (stored ("apiToken"), "<none>");
    EXPECT_EQ (settings.loadApiKeys(), (Api::ApiKeys { "key-only", {} }));

    settings.storeApiKeys ({});
    EXPECT_EQ (stored ("apiKey"), "<none>");
    EXPECT_EQ (stored ("apiToken"), "<none>");

    settings.storeApiKeys ({ "key-2", "token-2" });
    settings.clearApiKeys();
    EXPECT_EQ (stored ("apiKey"), "<none>");
    EXPECT_EQ (stored ("apiToken"), "<none>");
    EXPECT_EQ (settings.loadApiKeys(), Api::ApiKeys());
}

TEST_F (Settings, WithoutASecretServiceNothingIsStoredAnywhere)
{
    useFreshChildProcesses();
    // The bus address is changed in a child process only, so the parent keeps its own connection
    // for the checks that follow. The settings object ends in an inner scope because std::_Exit
    // runs no destructors, and the login name would otherwise not be saved.
    EXPECT_EXIT (
        {
            // A session bus that is not there: libsecret fails at once.
            setenv ("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velorin-test-bus", 1);
            unsetenv ("DISPLAY");
            bool nothingFound = false;
            {
                AppSettings settings;
                settings.storeApiKeys ({ "lonely-key-51c", "lonely-token-8d2" });
                nothingFound = settings.loadApiKeys() == Api::ApiKeys();
                settings.setLastLoginName ("offline@example.com");
            }
            std::_Exit (nothingFound ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");

    // The child shared this home folder. Finding its login name shows that ordinary settings still
    // work without the service, and that the searches below look at a file the child really wrote.
    EXPECT_EQ (AppSettings().getLastLoginName(), "offline@example.com");
    EXPECT_FALSE (home.anyFileContains ("lonely-key-51c"));
    EXPECT_FALSE (home.anyFileContains ("lonely-token-8d2"));
    // The parent may have a working service even though the child had none, and then the child's
    // key must not have arrived there.
    if (secretServiceAvailable())
    {
        EXPECT_EQ (stored ("apiKey"), "<none>");
    }
}
