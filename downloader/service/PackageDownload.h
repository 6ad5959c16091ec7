#pragma once

#include "downloader/service/ServiceHost.h"

#include <stdexcept>

struct archive;

/** What a listener is told about a failed download: a text for the user and its kind
    (0 none, 1 the service reported a failure, 2 the package is unusable, 3 internal). */
struct DownloadErrorMessage
{
    juce::String text;
    int kind = 0;

    bool operator== (const DownloadErrorMessage& other) const { return text == other.text && kind == other.kind; }
};

/** A failure of the download pipeline: what() is the technical text for the log. */
class DownloadError : public std::runtime_error
{
public:
    DownloadError (const juce::String& technicalText, DownloadErrorMessage newMessage)
        : std::runtime_error (technicalText.toStdString()), message (std::move (newMessage)) {}

    DownloadErrorMessage message;
};

/** The download record of the task: the service layer's record plus the package's total size. */
class DownloadInfo : public Api::SoundBankDownloadInfo
{
public:
    /** Total size in bytes; 0 until the start callback has run. */
    std::atomic<int64_t> totalSize { 0 };
};

/** The partial file and the size file of a package in the sound-bank folder's "temp" folder.
    The package name passes a legal-file-name step; a name with nothing legal left becomes
    "package-" and the id. */
std::pair<juce::File, juce::File> getPackageTemporaryFiles (const Api::SoundBankPackage& package, const juce::String& soundbankFolder);

/** An opened package (any format and filter libarchive knows). Use on one thread. */
class PackageArchiveReader
{
public:
    explicit PackageArchiveReader (const juce::File& archiveFile);
    ~PackageArchiveReader();

    /** The text of a failed opening; empty on success. */
    const juce::String& getOpenError() const { return openError; }

    /** Writes every regular-file entry the filter accepts into the target folder and returns an
        error text, empty on success. Folders, links, devices and entries that would land outside
        the target are skipped. Each entry is written beside its target first; once whole, the
        check (when given) is called with that copy and the target, and only when it returns does
        the copy replace the target by rename. A check that throws leaves the target as it was:
        the copy is deleted and the exception passes on. */
    juce::String extractAll (const juce::File& targetFolder, const std::function<bool (const juce::File&)>& filter,
                             const std::function<void (const juce::File& copy, const juce::File& target)>& check = {});

private:
    juce::File archiveFile;
    archive* handle = nullptr;
    juce::String openError;

    JUCE_DECLARE_NON_COPYABLE (PackageArchiveReader)
};

/** Downloads one package into its partial file and extracts its sound-bank archives into the
    sound-bank folder. Runs on the download thread; the callbacks the service layer calls touch
    only the task's record, the size file and its error. */
class PackageDownloadTask
{
public:
    /** Looks the package and its product up in the given list (copies are kept); throws
        DownloadError with D01 or D02. */
    PackageDownloadTask (int64_t packageId, const std::vector<UserProduct>& products, const juce::String& soundbankFolder);
    /** The same, reading the list and the folder from the application (message thread). */
    PackageDownloadTask (int64_t packageId, const ServiceHost& host);

    /** Downloads and extracts. Returns when the archives were extracted or the download was
        cancelled (then cancelled is true); throws DownloadError on failure. Download thread. */
    void run (Api::Impl& api);

    // The record the request reports on is passed in: these run on other threads while the
    // download thread may already be letting go of its pointer to it.
    void handleDownloadStart (DownloadInfo& record, int64_t total, const juce::String& fileName);
    void handleDownloadProgress (const DownloadInfo& record, int64_t bytes, float speed);
    void handleDownloadFinished (const juce::String& text);

    const UserProduct product;
    const Api::SoundBankPackage package;
    const juce::String soundbankFolder;
    DownloadErrorMessage error;
    bool cancelled = false;
    std::vector<juce::String> extractedFiles;
    /** Asked every 200 ms while the package downloads. */
    std::function<bool()> shouldCancel;
    /** Fraction (0..1), speed in megabits per second, and whether extraction has begun. */
    std::function<void (float, float, bool)> progress;

private:
    void extract();
    void deleteTemporaryFiles() const;

    juce::File partFile, sizeFile;
    juce::WaitableEvent completion { true };
    std::mutex errorLock;
    std::unique_ptr<DownloadInfo> info;
};
