/*
 * Downloads one soundbank package into a partial file and unpacks its sound banks into the
 * soundbank folder. PackageDownloadTask::run locks the partial file, goes straight to extraction
 * if it is already whole, and otherwise starts a request and polls for its end or a cancellation.
 * The request reports through callbacks on the download record; the last one stores any error
 * under errorLock before it signals completion. extract then drives PackageArchiveReader, which
 * writes each bank beside its target, has it checked and renames it into place. Extraction removes
 * the temporary files whether it works or not, while a broken-off download keeps a partial file
 * that holds bytes.
 */
#include "downloader/service/PackageDownload.h"

#include "downloader/service/SoundbankFiles.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The result points into products, so it is valid only while that vector stays unchanged. An
// unknown ID is logged and gives nullptr.
const Api::SoundBankPackage* findSoundBankPackage (const std::vector<UserProduct>& products, int64_t packageId)
{
    for (const auto& product : products)
        for (const auto& package : product.packages)
            if (package.id == packageId)
                return &package;

    juce::Logger::writeToLog ("WARNING: No soundbank package with ID " + juce::String (packageId));
    return nullptr;
}

// Searches in the same order as findSoundBankPackage, so if an ID occurs twice, both still settle
// on the same entry and the product is the one that holds the package.
const UserProduct* findProductForPackage (const std::vector<UserProduct>& products, int64_t packageId)
{
    for (const auto& product : products)
        for (const auto& package : product.packages)
            if (package.id == packageId)
                return &product;

    juce::Logger::writeToLog ("WARNING: No product for soundbank package with ID " + juce::String (packageId));
    return nullptr;
}

std::pair<juce::File, juce::File> getPackageTemporaryFiles (const Api::SoundBankPackage& package, const juce::String& soundbankFolder)
{
    auto name = juce::File::createLegalFileName (package.name.trim());
    // A name with nothing usable left, such as "..", is replaced by one made from the ID:
    // "package-42" for ID 42.
    if (name.isEmpty() || name.containsOnly ("."))
        name = "package-" + juce::String (package.id);

    const auto tempFolder = juce::File (soundbankFolder).getChildFile ("temp");
    const auto partFile = insertSoundbankExtension (tempFolder.getChildFile (name + ".part"));
    const auto sizeFile = insertSoundbankExtension (partFile.withFileExtension ("size"));
    // The partial file comes first and the size file second; run unpacks the pair in that order.
    return { partFile, sizeFile };
}

//==============================================================================
namespace
{
const int copyBufferSize = 16834;
const int openBlockSize = 1024;

juce::String archiveErrorText (archive* handle)
{
    // libarchive gives a null pointer when it has recorded no error.
    const char* text = archive_error_string (handle);
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String ("unknown error");
}

/** True when no existing folder between the root and the file is a symbolic link. */
bool staysInside (const juce::File& root, const juce::File& target)
{
    // Also what lets the loop below end: climbing from a file that is not under root would never
    // meet root.
    if (! target.isAChildOf (root))
        return false;

    // For "a/b/x" this looks at "a/b" and then "a". Folders that do not exist yet are no links and
    // pass.
    for (auto folder = target.getParentDirectory(); folder != root; folder = folder.getParentDirectory())
        if (folder.isSymbolicLink())
            return false;

    return ! target.isSymbolicLink();
}
} // namespace

PackageArchiveReader::PackageArchiveReader (const juce::File& file)
    : archiveFile (file), handle (archive_read_new())
{
    archive_read_support_filter_all (handle);
    archive_read_support_format_all (handle);

    // The constructor does not throw for an archive it cannot open; the text is kept and
    // extractAll returns it.
    if (archive_read_open_filename (handle, file.getFullPathName().toRawUTF8(), openBlockSize) != ARCHIVE_OK)
        openError = "Error opening archive: " + archiveErrorText (handle);
}

PackageArchiveReader::~PackageArchiveReader()
{
    archive_read_close (handle);
    archive_read_free (handle);
}

// Returns an empty string on success, otherwise the text of the first failure; targets already
// renamed by then stay in place. filter decides by target path before anything is written. check
// sees the finished copy before it replaces the target and may throw to refuse it. The handle only
// reads forward, so one reader serves one extraction.
juce::String PackageArchiveReader::extractAll (const juce::File& targetFolder, const std::function<bool (const juce::File&)>& filter,
                                               const std::function<void (const juce::File&, const juce::File&)>& check)
{
    if (openError.isNotEmpty())
        return openError;

    std::vector<char> buffer ((size_t) copyBufferSize);

    for (;;)
    {
        archive_entry* entry = nullptr;
        const auto result = archive_read_next_header (handle, &entry);

        if (result == ARCHIVE_EOF)
            return {};

        // A warning still gives a usable entry; anything worse would silently cut the package short.
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            return "Error reading archive: " + archiveErrorText (handle);

        // Only regular files with data of their own are unpacked. For skipped entries, the next
        // header call passes over the data.
        if (archive_entry_filetype (entry) != AE_IFREG || archive_entry_hardlink (entry) != nullptr)
            continue;

        // Null when the stored name cannot be converted to UTF-8; the raw name is then used.
        const char* utf8Path = archive_entry_pathname_utf8 (entry);
        const auto path = juce::String::fromUTF8 (utf8Path != nullptr ? utf8Path : archive_entry_pathname (entry));

        // getChildFile would take an absolute path as it stands and ignore targetFolder, so such
        // entries are dropped first.
        if (path.isEmpty() || juce::File::isAbsolutePath (path) || path.startsWithChar ('/'))
            continue;

        const auto target = targetFolder.getChildFile (path);
        // ".." parts are already resolved in target, so "../x" is refused here. The filter is
        // asked last, because the one extract passes records each path it accepts.
        if (! staysInside (targetFolder, target) || ! filter (target))
            continue;

        const auto parent = target.getParentDirectory();
        if (const auto created = parent.createDirectory(); created.failed())
            return "Error creating directory \"" + parent.getFullPathName() + "\": " + created.getErrorMessage();

        // Written beside the target and renamed over it once whole, so an old archive is never lost half-way.
        const auto partial = parent.getChildFile ("." + target.getFileName() + ".extracting");
        std::unique_ptr<juce::FileOutputStream> out;
        {
            // A leftover from an interrupted run has to go, as FileOutputStream continues at the
            // end of an existing file.
            partial.deleteFile();
            out = std::make_unique<juce::FileOutputStream> (partial, copyBufferSize);
        }

        if (out->failedToOpen())
            return "Error opening file for writing: " + target.getFullPathName();

        juce::String failure;
        for (;;)
        {
            // Zero is the end of this entry, a negative count an error.
            const auto count = archive_read_data (handle, buffer.data(), buffer.size());
            if (count == 0)
                break;

            if (count < 0)
            {
                failure = "Error reading archive: " + archiveErrorText (handle);
                break;
            }

            if (! out->write (buffer.data(), (size_t) count))
            {
                failure = "Error writing to \"" + target.getFullPathName() + "\"";
                break;
            }
        }

        if (failure.isEmpty())
        {
            // The framework's flush also syncs the file to the disk: the copy is whole on the disk
            // before it takes the installed archive's name, so a crash leaves the old or the new one.
            out->flush();
            // The stream buffers its output, so a full disk may only show in the status after the
            // flush.
            if (out->getStatus().failed())
                failure = "Error writing to \"" + target.getFullPathName() + "\"";
        }

        // Closes the file before check opens it and before it is renamed.
        out.reset();

        if (failure.isEmpty() && check)
        {
            try
            {
                check (partial, target);
            }
            catch (...)
            {
                partial.deleteFile();
                throw;
            }
        }

        // Both names are in the same folder, so rename replaces an existing target in one step,
        // without a moment in which neither is there.
        if (failure.isEmpty() && std::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            failure = "Error deleting existing target file \"" + target.getFullPathName() + "\"";

        if (failure.isNotEmpty())
        {
            partial.deleteFile();
            return failure;
        }
    }
}

//==============================================================================
namespace
{
// Turns a missing product into an exception, so the constructor can use the result directly in its
// initialiser list.
const UserProduct& lookUpProduct (const std::vector<UserProduct>& products, int64_t packageId)
{
    if (const auto* product = findProductForPackage (products, packageId))
        return *product;
    throw DownloadError ("No product containing this soundbank package", { "Internal error (D01)", 3 });
}

const Api::SoundBankPackage& lookUpPackage (const std::vector<UserProduct>& products, int64_t packageId)
{
    if (const auto* package = findSoundBankPackage (products, packageId))
        return *package;
    throw DownloadError ("No soundbank package with id " + juce::String (packageId), { "Internal error (D02)", 3 });
}

const int pollIntervalMs = 200;
const int requestEndTimeoutMs = 15000;

/** An exclusive advisory lock on the partial file, so two downloader processes never append to
    one file. Held for the whole download. */
class PartFileLock
{
public:
    // O_CREAT means that an empty partial file exists from here on, which run removes if nothing
    // arrives. It is not truncated, so bytes from an earlier attempt survive.
    explicit PartFileLock (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // LOCK_NB gives up at once instead of waiting for the other holder. The lock belongs to
        // this opening of the file, so a second task in the same process is kept out too.
        locked = fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0;
    }

    ~PartFileLock()
    {
        // Closing the descriptor also releases the lock.
        if (fd >= 0)
            ::close (fd);
    }

    bool isLocked() const { return locked; }

private:
    int fd = -1;
    bool locked = false;
};
} // namespace

PackageDownloadTask::PackageDownloadTask (int64_t packageId, const std::vector<UserProduct>& products, const juce::String& folder)
    : product (lookUpProduct (products, packageId)),
      package (lookUpPackage (products, packageId)),
      soundbankFolder (folder)
{
}

PackageDownloadTask::PackageDownloadTask (int64_t packageId, const ServiceHost& host)
    : PackageDownloadTask (packageId, host.getProducts(), host.getSoundbankFolder())
{
}

void PackageDownloadTask::handleDownloadStart (DownloadInfo& record, int64_t total, const juce::String&)
{
    sizeFile.replaceWithText (juce::String (total), false, false, nullptr);
    record.totalSize = total;
}

void PackageDownloadTask::handleDownloadProgress (const DownloadInfo& record, int64_t bytes, float speed)
{
    // An unknown total, 0 or less, reports 0 instead of dividing by it; 50 of 200 bytes report
    // 0.25. The final false marks the download stage; run passes true when extraction begins.
    const auto total = record.totalSize.load();
    if (progress)
        progress (total > 0 ? (float) ((double) bytes / (double) total) : 0.0f, speed, false);
}

void PackageDownloadTask::handleDownloadFinished (const juce::String& text)
{
    {
        const std::lock_guard<std::mutex> guard (errorLock);
        // An empty text means success and leaves error untouched.
        if (text.isNotEmpty())
            error = { text, 1 };
    }
    completion.signal();
}

void PackageDownloadTask::run (Api::Impl& api)
{
    std::tie (partFile, sizeFile) = getPackageTemporaryFiles (package, soundbankFolder);

    if (partFile.getParentDirectory().createDirectory().failed())
        throw DownloadError ("Couldn't create temporary download directory", { "Cannot access soundbank folder (E01)", 3 });

    // Lives until run returns, so extraction and the removal of the files are covered as well.
    const PartFileLock lock (partFile);
    if (! lock.isLocked())
        throw DownloadError ("The partial file is in use by another download: " + partFile.getFullPathName(), { "Internal error", 3 });

    // A package that arrived whole before (the answer to a resume would be 416) is extracted as it
    // is, when its record says it is this package.
    if (const auto record = Api::readPartialRecord (partFile);
        record.has_value() && record->packageId == package.id && record->totalSize > 0 && partFile.getSize() == record->totalSize)
    {
        // The same report a finished download gives before extraction, so callers see one sequence
        // in both cases.
        if (progress)
            progress (1.0f, 0.0f, true);
        extract();
        return;
    }

    info = std::make_unique<DownloadInfo>();
    info->packageId = package.id;
    info->serialRegistrationId = product.serialRegistrationId;
    info->partFile = partFile;
    // The request calls these through its guard on the record, which keeps the record alive while
    // they run; the task's own pointer to it is reset on the download thread meanwhile.
    auto* record = info.get();
    info->onStart = [this, record] (int64_t total, juce::String fileName) { handleDownloadStart (*record, total, fileName); };
    info->onProgress = [this, record] (int64_t bytes, float speed) { handleDownloadProgress (*record, bytes, speed); };
    info->onFinished = [] (juce::String) {};
    // The end is taken from the REST library's thread, so a finished body counts as finished
    // even when the message thread is busy when a stop is asked for.
    info->onCompleted = [this] (juce::String text) { handleDownloadFinished (text); };

    // The callbacks have to be in place before this call, because the request may use them as soon
    // as it starts.
    auto token = api.downloadSoundbankPackage (*info);

    while (! completion.wait (pollIntervalMs))
    {
        const bool stop = (shouldCancel && shouldCancel()) || token->isCancelled();
        if (stop && ! completion.wait (0))
        {
            token->cancel();
            cancelled = true;
            break;
        }
    }

    // The next attempt may only touch the partial file once this request has let go of it.
    if (! token->waitForEnd (requestEndTimeoutMs))
        juce::Logger::writeToLog ("[DownloadController] WARNING: request for soundbank package (id : " + juce::String (package.id) + ") did not end in time");

    token.reset();
    info.reset();

    DownloadErrorMessage failure;
    {
        const std::lock_guard<std::mutex> guard (errorLock);
        failure = error;
    }

    // An empty partial file (nothing arrived, or the service layer dropped what no longer fitted
    // the package) is not left behind, nor are the files that describe it.
    if (partFile.getSize() == 0 && (failure.text.isNotEmpty() || cancelled))
        deleteTemporaryFiles();

    if (failure.text.isNotEmpty())
        throw DownloadError (failure.text, failure);

    // A cancelled download without an error text returns normally, with nothing extracted and any
    // bytes received left in the partial file.
    if (! cancelled)
    {
        if (progress)
            progress (1.0f, 0.0f, true);
        extract();
    }
}

void PackageDownloadTask::extract()
{
    const auto id = juce::String (package.id);
    juce::Logger::writeToLog ("[DownloadController] extracting soundbank package (id : " + id + ")...");

    std::vector<juce::String> written;
    juce::String failure;
    try
    {
        PackageArchiveReader reader (partFile);
        failure = reader.extractAll (juce::File (soundbankFolder), [&written] (const juce::File& target)
        {
            if (target.getFileExtension() != getSoundbankFileExtension())
                return false;
            // Recorded before the file is written, so the list counts only once extractAll has
            // succeeded.
            written.push_back (target.getFullPathName());
            return true;
        },
        [] (const juce::File& copy, const juce::File& target)
        {
            // An installed bank is only ever replaced by one that reads as a sound bank.
            if (readSoundbankTitle (copy).isEmpty())
            {
                const auto text = "\"" + target.getFileName() + "\" is not a valid sound bank";
                throw DownloadError (text + " (no readable archive with a title)", { text, 2 });
            }
        });
    }
    catch (...)
    {
        // The reader was local to the try block, so the archive is already closed when its file is
        // deleted.
        deleteTemporaryFiles();
        throw;
    }

    // Runs on failure too: a whole but unusable package left here would pass the check at the
    // start of run and fail the same way on each attempt.
    deleteTemporaryFiles();

    if (failure.isNotEmpty())
        throw DownloadError (failure, { "Couldn't extract downloaded soundbank package (E02)", 2 });

    // An archive that reads well but holds no sound bank counts as a failure, not as an empty
    // success.
    if (written.empty())
        throw DownloadError ("Invalid archive: doesn't contain any file with extension '" + getSoundbankFileExtension() + "'",
                             { "Empty soundbank file (E03)", 2 });

    // Set only when everything worked, so a failed extraction does not publish its paths.
    extractedFiles = written;
    juce::Logger::writeToLog ("[DownloadController] extracted " + juce::String ((int) written.size())
                              + " files for soundbank package (id : " + id + ")");
}

void PackageDownloadTask::deleteTemporaryFiles() const
{
    partFile.deleteFile();
    sizeFile.deleteFile();
    // The record goes along with the partial file it describes, since run uses it to decide
    // whether a download can be skipped.
    Api::getPartialRecordFile (partFile).deleteFile();
}
