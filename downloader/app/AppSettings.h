#pragma once

#include "downloader/service/Api.h"
#include "settings/VelorinPreferencesFile.h"

#include <memory>

/** The names of the downloader's settings keys. Values are texts; booleans are "1" and "0". */
namespace AppSettingsKeys
{
/** E-mail address of the last successful sign-in. */
extern const juce::Identifier lastLoginName;
/** Full path of the sound-bank folder. */
extern const juce::Identifier soundbankFolder;
/** Full path of the target of a folder move that has not finished, or empty. */
extern const juce::Identifier partiallyMovedSoundbankFolderTarget;
extern const juce::Identifier wasSoundbankLicenseAgreementAccepted;
extern const juce::Identifier wasInitialSoundbankFolderChosenByUser;
} // namespace AppSettingsKeys

/**
    The downloader's persistent settings: the settings file "Orvane Downloader.settings" in the
    application-data folder (the framework's compressed binary properties form) and the account
    credentials in the desktop's Secret Service.

    Changes reach the file 3000 ms after the last one and when the object ends. Several downloaders
    may run side by side: every write happens under a lock on the file and merges only the keys
    this run changed into what the file holds then, so no run undoes another's values. A file that
    is missing, unreadable or damaged gives the defaults; a failed write keeps the values of the
    run in memory.

    The credentials never reach the settings file or the log; without a Secret Service nothing is
    stored and nothing is found. Message thread, apart from reads through `properties`, which the
    file's own lock guards.
*/
class AppSettings
{
public:
    /** Opens the settings file of the application-data folder. */
    AppSettings();
    /** Writes pending changes. */
    ~AppSettings();

    /** The name the credentials are stored under in the Secret Service. */
    static const char* const credentialsApplicationName;

    /** The settings file's options: name "Orvane Downloader", suffix ".settings", the full path
        of the application-data folder, per user, case-sensitive keys, 3000 ms, compressed binary. */
    static juce::PropertiesFile::Options getStorageOptions();

    juce::String getLastLoginName() const;
    void setLastLoginName (const juce::String& email);

    /** Both credentials from the Secret Service; a missing one (or no service) is empty. */
    Api::ApiKeys loadApiKeys() const;
    /** Stores both credentials; an empty one is removed instead, so two empty texts remove both. */
    void storeApiKeys (const Api::ApiKeys& keys);
    /** Removes both credentials. */
    void clearApiKeys();

    /** The folder of `soundbankFolder`, or the default path when the key is missing. */
    juce::File getSoundbankFolder (const juce::String& defaultPath) const;
    void setSoundbankFolder (const juce::String& path);

    /** The target of an unfinished folder move; an empty file when there is none. */
    juce::File getPartiallyMovedSoundbankFolderTarget() const;
    /** Stores the target (empty to clear) and writes the file at once, so that a move cut short
        by a crash can be resumed at the next start. */
    void setPartiallyMovedSoundbankFolderTarget (const juce::String& path);

    bool wasInitialSoundbankFolderChosenByUser() const;
    /** Stores true. */
    void setInitialSoundbankFolderChosenByUser();

    bool wasSoundbankLicenseAgreementAccepted() const;
    void setSoundbankLicenseAgreementAccepted (bool accepted);

    /** Writes pending changes now (merged); false when the file could not be written. */
    bool save();

private:
    std::unique_ptr<VelorinPreferencesFile> file;

public:
    /** The settings file itself, for reading a key directly (the key names above, the same text
        forms); never null. */
    VelorinPreferencesFile* const properties;

    JUCE_DECLARE_NON_COPYABLE (AppSettings)
};

/** The account service's REST root: the address compiled into the build, or the address in the
    environment variable ORVANE_DOWNLOADER_SERVICE_URL when the service layer accepts it (https,
    or http on the loopback host). */
juce::URL serviceBaseUrl();
