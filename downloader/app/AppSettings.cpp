/*
 * Reads and writes the downloader's persistent values and picks the service address. Plain values
 * go through one properties file as texts, while the two credentials go through the secret store,
 * one entry each. Setters of plain values change them in memory and leave the writing to the
 * file's delay, except for the target of an unfinished move, which is written at once. Paths are
 * tested on reading, so a text that is not an absolute path is not handed on as a folder.
 */
#include "downloader/app/AppSettings.h"

#include "downloader/service/MoveSoundbanksJob.h"
#include "platform/secrets/SecretStore.h"
#include "settings/VelorinPreferencesFile.h"

#include <cstdlib>

namespace AppSettingsKeys
{
// These texts are the keys inside the users' settings files: after renaming one, the value saved
// under the old name counts as missing.
const juce::Identifier lastLoginName ("lastLoginName");
const juce::Identifier soundbankFolder ("soundbankFolder");
const juce::Identifier partiallyMovedSoundbankFolderTarget ("partiallyMovedSoundbankFolderTarget");
const juce::Identifier wasSoundbankLicenseAgreementAccepted ("wasSoundbankLicenseAgreementAccepted");
const juce::Identifier wasInitialSoundbankFolderChosenByUser ("wasInitialSoundbankFolderChosenByUser");
} // namespace AppSettingsKeys

namespace
{
const char* const apiKeyEntry = "apiKey";
const char* const apiTokenEntry = "apiToken";
const int saveDelayMs = 3000;

// getBoolValue reads the text as a number, so "1" is true, while a word such as "true" would read
// back as false.
juce::String boolText (bool value) { return value ? "1" : "0"; }

void storeOrRemove (const char* entry, const juce::String& secret)
{
    const std::string application (AppSettings::credentialsApplicationName);

    if (secret.isEmpty())
        SecretStore::remove (application, entry);
    else
        SecretStore::store (application, entry, secret.toStdString());
}

juce::String lookUp (const char* entry)
{
    const auto secret = SecretStore::lookup (AppSettings::credentialsApplicationName, entry);
    return secret ? juce::String::fromUTF8 (secret->c_str()) : juce::String();
}
} // namespace

const char* const AppSettings::credentialsApplicationName = "Orvane Downloader";

juce::PropertiesFile::Options AppSettings::getStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvane Downloader";
    options.filenameSuffix = ".settings";
    // A full path works here because the options join the folder to a base directory, and joining
    // an absolute path gives that path itself.
    options.folderName = getApplicationDataFolder().getFullPathName();
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    // The merging writes hold their own lock on the file.
    options.processLock = nullptr;
    return options;
}

// `file` is declared before `properties`, so it is built when its pointer is taken; swapping the
// two members would read it too early.
AppSettings::AppSettings()
    : file (std::make_unique<VelorinPreferencesFile> (getStorageOptions().getDefaultFile(), getStorageOptions())),
      properties (file.get())
{
}

AppSettings::~AppSettings() = default;

bool AppSettings::save() { return file->saveIfNeeded(); }

juce::String AppSettings::getLastLoginName() const
{
    return properties->getValue (AppSettingsKeys::lastLoginName);
}

void AppSettings::setLastLoginName (const juce::String& email)
{
    properties->setValue (AppSettingsKeys::lastLoginName, email);
}

Api::ApiKeys AppSettings::loadApiKeys() const
{
    // The order must match the fields of ApiKeys: both are plain texts, so a swap would compile.
    return { lookUp (apiKeyEntry), lookUp (apiTokenEntry) };
}

void AppSettings::storeApiKeys (const Api::ApiKeys& keys)
{
    storeOrRemove (apiKeyEntry, keys.apiKey);
    storeOrRemove (apiTokenEntry, keys.token);
}

void AppSettings::clearApiKeys()
{
    storeApiKeys ({});
}

juce::File AppSettings::getSoundbankFolder (const juce::String& defaultPath) const
{
    // A stored path that is not absolute (a damaged value) counts as missing.
    const auto path = properties->getValue (AppSettingsKeys::soundbankFolder, defaultPath);
    // With "Banks" stored and "/data/Banks" as the default, the stored text fails this test and
    // the default is used. If the default is relative too, the result is an empty File, which
    // callers must expect.
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);
    return juce::File::isAbsolutePath (defaultPath) ? juce::File (defaultPath) : juce::File();
}

void AppSettings::setSoundbankFolder (const juce::String& path)
{
    properties->setValue (AppSettingsKeys::soundbankFolder, path);
}

juce::File AppSettings::getPartiallyMovedSoundbankFolderTarget() const
{
    const auto path = properties->getValue (AppSettingsKeys::partiallyMovedSoundbankFolderTarget);
    // An empty text is not an absolute path, so a cleared key and a missing one both give an empty
    // File.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void AppSettings::setPartiallyMovedSoundbankFolderTarget (const juce::String& path)
{
    properties->setValue (AppSettingsKeys::partiallyMovedSoundbankFolderTarget, path);
    file->save();
}

bool AppSettings::wasInitialSoundbankFolderChosenByUser() const
{
    return properties->getBoolValue (AppSettingsKeys::wasInitialSoundbankFolderChosenByUser, false);
}

void AppSettings::setInitialSoundbankFolderChosenByUser()
{
    properties->setValue (AppSettingsKeys::wasInitialSoundbankFolderChosenByUser, boolText (true));
}

bool AppSettings::wasSoundbankLicenseAgreementAccepted() const
{
    return properties->getBoolValue (AppSettingsKeys::wasSoundbankLicenseAgreementAccepted, false);
}

void AppSettings::setSoundbankLicenseAgreementAccepted (bool accepted)
{
    properties->setValue (AppSettingsKeys::wasSoundbankLicenseAgreementAccepted, boolText (accepted));
}

juce::URL serviceBaseUrl()
{
    // An unset variable and an empty one both mean no override. A refused address is logged
    // without its text, and the default is used.
    if (const auto* fromEnvironment = std::getenv ("ORVANE_DOWNLOADER_SERVICE_URL"); fromEnvironment != nullptr && *fromEnvironment != 0)
    {
        const juce::URL url (juce::String::fromUTF8 (fromEnvironment));
        if (Api::isAllowedServiceUrl (url))
            return url;

        juce::Logger::writeToLog ("[App] Ignoring ORVANE_DOWNLOADER_SERVICE_URL: the address must be https");
    }

    return juce::URL (Api::defaultServiceBaseUrl());
}
