/*
 * Tests package downloads from a local test service: the requests sent, the files kept between
 * attempts, resuming, and the extraction of sound banks. The fixture builds packages, serves them,
 * and runs download tasks on another thread while the test thread pumps messages. One-time hooks
 * make the service drop, stall or refuse a request, and the next run shows what was kept. Three
 * files carry the state from one attempt to the next: the partial data, the total size, and a
 * record with the package id and the validators. The remaining tests call the record, extraction
 * and file name functions directly.
 */
#include "downloader/service/PackageDownload.h"
#include "downloader/service/SoundbankFiles.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/common/AccountService.h"
#include "tests/downloader/common/LogCapture.h"
#include "tests/downloader/common/TestPackages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace velorin::test;

namespace
{
// The registration id 700 and the package ids return in the request path that hook() builds, so
// they have to be changed together.
std::vector<UserProduct> fixtureProducts()
{
    UserProduct drums;
    drums.productId = 7;
    drums.serialRegistrationId = 700;
    // 41 and 42 share a name, and so their temporary files.
    drums.packages = { { 11, "Drums1", 1 }, { 12, "Drums2", 2 }, { 41, "Same", 1 }, { 42, "Same", 1 } };
    drums.soundbankTitles = { "Drums One", "Drums Two" };
    return { drums };
}

// Collects the package ids of reported time-outs. Tests clear the list between attempts, so one
// entry stands for one report.
struct TimeoutListener : Api::Listener
{
    std::vector<int64_t> ids;
    void downloadTimedOut (int64_t packageId) override { ids.push_back (packageId); }
};

// What one run left behind. A run that ends in a DownloadError fills only error and technical,
// plus what the progress calls recorded; cancelled then stays false and extracted stays empty.
struct TaskOutcome
{
    bool cancelled = false;
    DownloadErrorMessage error;
    juce::String technical;
    std::vector<juce::String> extracted;
    std::vector<float> speeds;
    bool extractingSeen = false;
};

struct PackageDownloads : ::testing::Test
{
    LogCapture log;
    // The members below are built from this folder in their initialisers, so it has to stay
    // declared before them.
    juce::File work = testHomeFolder().getChildFile ("downloads-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    juce::File soundbanks = work.getChildFile ("Soundbanks");
    juce::File expected = work.getChildFile ("expected");
    // A and Keys are the two banks to be extracted. The text file, the folder entry and B.VELORIN,
    // whose extension is in capitals, must not come out. The 3000000 bytes for A let a drop or
    // stall at a little over a megabyte fall in the middle of the package.
    std::vector<PackageEntry> entries {
        { "A.velorin", {}, PackageEntry::Kind::file, writeSoundbankArchive (work.getChildFile ("banks/A.velorin"), "Alpha", 3000000) },
        { "readme.txt", "read me" },
        { "B.VELORIN", filler (1000, 2) },
        { "Sub", {}, PackageEntry::Kind::folder },
        { "Sub/Keys.velorin", {}, PackageEntry::Kind::file, writeSoundbankArchive (work.getChildFile ("banks/Keys.velorin"), "Keys", 40000) },
    };
    web::json::value fixture;
    std::unique_ptr<AccountService> service;
    std::unique_ptr<Api::Impl> api;
    // Declared after the api and therefore destroyed before it, which is why the destructor
    // removes it from the api first.
    TimeoutListener listener;

    PackageDownloads()
    {
        soundbanks.createDirectory();
        writePackage (work.getChildFile ("Drums1.zip"), entries);
        // The same entries as a compressed tar, so both formats can be held to the same expected
        // files.
        writePackage (work.getChildFile ("Drums2.tar.gz"), entries, true);

        for (const auto& e : entries)
        {
            const auto copy = expected.getChildFile (e.path);
            copy.getParentDirectory().createDirectory();
            // Entries come either from a file on disk or from the text they carry; for a folder
            // entry only its parent is made.
            if (e.sourceFile != juce::File())
                e.sourceFile.copyFileTo (copy);
            else if (e.kind == PackageEntry::Kind::file)
                copy.replaceWithText (e.contents);
        }

        // Both packages hold a file of the same name with different content, so a hash tells which
        // package an installed Same.velorin came from.
        writePackage (work.getChildFile ("Same-A.zip"), { { "Same.velorin", {}, PackageEntry::Kind::file, writeSoundbankArchive (work.getChildFile ("banks/Same-A.velorin"), "Alpha", 2500000) } });
        writePackage (work.getChildFile ("Same-B.zip"), { { "Same.velorin", {}, PackageEntry::Kind::file, writeSoundbankArchive (work.getChildFile ("banks/Same-B.velorin"), "Beta", 2000000) } });

        fixture = AccountService::defaultFixture();
        auto packages = web::json::value::object();
        // Maps each package id to the file the service sends and the name it gives it. Replacing
        // that file later changes the package on the server.
        for (const auto& [id, name] : { std::pair<const char*, const char*> { "11", "Drums1.zip" }, { "12", "Drums2.tar.gz" },
                                        { "41", "Same-A.zip" }, { "42", "Same-B.zip" } })
            packages[id] = web::json::value::parse ("{\"file\": \"" + work.getChildFile (name).getFullPathName().toStdString()
                                                    + "\", \"filename\": \"" + name + "\"}");
        fixture["packages"] = packages;
        service = std::make_unique<AccountService> (fixture);
        startApi();
    }

    ~PackageDownloads() override
    {
        if (api != nullptr)
            api->removeListener (&listener);
        work.deleteRecursively();
    }

    // Builds a fresh client, which also stands for a restart of the program: what the old one held
    // in memory, including changed watchdog timing, is gone, and only the files remain. The client
    // is tied to the address of the given server, so it has to be called again once that server no
    // longer exists.
    void startApi (const AccountService* server = nullptr)
    {
        if (server == nullptr)
            server = service.get();
        if (api != nullptr)
            api->removeListener (&listener);
        api = std::make_unique<Api::Impl> (server->getBaseUrl());
        // Works on a copy of the configuration, which takes effect only when it is set again
        // below. For https the server's own certificate has to be trusted first.
        auto config = api->getConfiguration()->getHttpConfig();
        if (server->getBaseUrl().startsWith ("https:"))
            server->trust (config);
        api->getConfiguration()->setHttpConfig (config);
        api->setApiKeys ({ "key-1", "token-1" });
        api->addListener (&listener);
    }

    // Runs one attempt to its end and turns its result, including a DownloadError, into a
    // TaskOutcome. Messages are pumped meanwhile, because parts of the download may depend on the
    // message loop.
    TaskOutcome run (int64_t packageId, std::function<bool()> shouldCancel = {})
    {
        TaskOutcome outcome;
        EXPECT_TRUE (runOnThreadPumping ([&]
        {
            try
            {
                // Inside the try block because the constructor already throws for an id that no
                // product has.
                PackageDownloadTask task (packageId, fixtureProducts(), soundbanks.getFullPathName());
                task.shouldCancel = shouldCancel;
                task.progress = [&outcome] (float, float speed, bool extracting)
                {
                    outcome.speeds.push_back (speed);
                    outcome.extractingSeen = outcome.extractingSeen || extracting;
                };
                task.run (*api);
                // Skipped if run() throws, so a failed attempt is not reported as cancelled.
                outcome.cancelled = task.cancelled;
                outcome.extracted = task.extractedFiles;
            }
            catch (const DownloadError& e)
            {
                outcome.error = e.message;
                outcome.technical = e.what();
            }
        }));
        return outcome;
    }

    // The partial file and the size file, in that order. The result of the search is dereferenced
    // unchecked, so the id must be one from fixtureProducts().
    std::pair<juce::File, juce::File> temporaryFiles (int64_t packageId)
    {
        return getPackageTemporaryFiles (*findSoundBankPackage (fixtureProducts(), packageId), soundbanks.getFullPathName());
    }

    web::json::value lastDownloadRequest (AccountService* server = nullptr)
    {
        const auto requests = (server != nullptr ? server : service.get())->requestLog().as_array();
        // Needs at least one logged request; with an empty log the index would wrap around.
        return requests.at (requests.size() - 1);
    }

    // Changes the service's answer to the next download of this package only, since times is 1;
    // the attempt after it is served normally. The fields are JSON members without braces, such as
    // "dropAfterBytes": 1200000.
    void hook (int64_t packageId, const std::string& fields, AccountService* server = nullptr)
    {
        (server != nullptr ? server : service.get())->addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/700/" + std::to_string (packageId)
                                                   + "\", \"times\": 1, " + fields + "}"));
    }

    /** What a download that was interrupted earlier leaves beside its partial file. */
    static void writeRecord (const juce::File& partFile, int64_t packageId, int64_t total, const juce::String& etag = {})
    {
        Api::PartialDownloadRecord record;
        record.packageId = packageId;
        record.totalSize = total;
        record.etag = etag;
        Api::getPartialRecordFile (partFile).replaceWithText (record.toText());
    }

    // Checks a finished download by content: just the two banks with the extension in small
    // letters come out, in package order and byte for byte, and the temp folder is empty, so the
    // partial file, size file and record are all gone.
    void expectExactArchives (const TaskOutcome& outcome)
    {
        EXPECT_EQ (outcome.error.text, "") << outcome.technical;
        EXPECT_FALSE (outcome.cancelled);
        ASSERT_EQ (outcome.extracted.size(), 2u);
        EXPECT_EQ (outcome.extracted[0], soundbanks.getChildFile ("A.velorin").getFullPathName());
        EXPECT_EQ (outcome.extracted[1], soundbanks.getChildFile ("Sub/Keys.velorin").getFullPathName());

        for (const auto* name : { "A.velorin", "Sub/Keys.velorin" })
            EXPECT_EQ (sha256Of (soundbanks.getChildFile (name)), sha256Of (expected.getChildFile (name))) << name;

        EXPECT_FALSE (soundbanks.getChildFile ("readme.txt").exists());
        EXPECT_FALSE (soundbanks.getChildFile ("B.VELORIN").exists());
        EXPECT_EQ (soundbanks.getChildFile ("temp").getNumberOfChildFiles (juce::File::findFiles), 0);
    }
};
} // namespace

TEST_F (PackageDownloads, CleanDownloadsOfZipAndTarGz)
{
    for (const int64_t id : { 11, 12 })
    {
        SCOPED_TRACE (id);
        const auto outcome = run (id);
        expectExactArchives (outcome);
        EXPECT_TRUE (outcome.extractingSeen);

        // A speed divided by an elapsed time of zero would be infinite or not a number.
        for (const auto speed : outcome.speeds)
            EXPECT_TRUE (std::isfinite (speed) && speed >= 0.0f) << speed;

        const auto request = lastDownloadRequest();
        EXPECT_EQ (AccountService::header (request, "Accept").as_string(), "application/octet-stream");
        EXPECT_EQ (AccountService::header (request, "M-Api-Key").as_string(), "key-1");
        EXPECT_EQ (AccountService::header (request, "User-Agent").as_string(), "");
        EXPECT_TRUE (log.contains ("[Api] Downloaded soundbank package (id: " + juce::String (id) + ")."));
        EXPECT_TRUE (log.contains ("[DownloadController] extracted 2 files for soundbank package (id : " + juce::String (id) + ")"));
        // Removed so that the next pass has to install it again and cannot pass with the file of
        // this one.
        soundbanks.getChildFile ("A.velorin").deleteFile();
    }
}

TEST_F (PackageDownloads, DropsStallsAndRestartsEndWithExactArchives)
{
    for (const int64_t id : { 11, 12 })
    {
        SCOPED_TRACE (id);
        const auto [partFile, sizeFile] = temporaryFiles (id);
        // The size of the served file is the total that the size file and the record must name.
        const auto total = work.getChildFile (id == 11 ? "Drums1.zip" : "Drums2.tar.gz").getSize();
        listener.ids.clear();

        // A connection lost after progress takes the watchdog's way at once. (The body is read in
        // pieces of a megabyte, so the drops come after the first one.)
        hook (id, R"("dropAfterBytes": 1200000)");
        auto outcome = run (id);
        // A connection lost after progress ends as cancelled plus a time-out report, not as an
        // error, so the caller can try again.
        EXPECT_TRUE (outcome.cancelled) << outcome.technical << "\n" << log.lines().joinIntoString ("\n");
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });
        EXPECT_TRUE (log.contains ("[API] Time out for stuck download (" + juce::String (id) + ")"));
        EXPECT_EQ (sizeFile.loadFileAsString(), juce::String (total));
        // Only the piece being read when the connection broke is lost.
        const auto afterDrop = partFile.getSize();
        EXPECT_LE (afterDrop, 1200000);
        // With pieces of 1048576 bytes and a drop at 1200000, more than 151424 bytes must have
        // been kept.
        EXPECT_GT (afterDrop, 1200000 - 1048576);
        const auto record = Api::readPartialRecord (partFile);
        ASSERT_TRUE (record.has_value());
        EXPECT_EQ (record->packageId, id);
        EXPECT_EQ (record->totalSize, total);
        // A strong ETag begins with a quote and a weak one with W/; only a strong one can vouch
        // for exact bytes.
        EXPECT_TRUE (record->etag.startsWith ("\"")) << record->etag;

        // A server that ignores Range sends everything again: the file starts over.
        listener.ids.clear();
        hook (id, R"("ignoreRange": true, "dropAfterBytes": 1200000)");
        outcome = run (id);
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });
        EXPECT_TRUE (outcome.cancelled);
        EXPECT_EQ (AccountService::header (lastDownloadRequest(), "Range").as_string(), "bytes=" + std::to_string (afterDrop) + "-");
        EXPECT_EQ (AccountService::header (lastDownloadRequest(), "If-Range").as_string(), record->etag.toStdString());
        // Had the full answer been appended to the kept bytes, the file could be larger than the
        // 1200000 bytes sent this time.
        EXPECT_LE (partFile.getSize(), 1200000);

        // The program restarts, and the next attempt stalls until the watchdog gives up on it.
        startApi();
        listener.ids.clear();
        api->setWatchdogTiming (400, 50);
        hook (id, R"("stallAfterBytes": 1100000)");
        outcome = run (id);
        EXPECT_TRUE (outcome.cancelled);
        // Lets go of the answer the service was still holding back, before the next request is
        // made.
        service->release();
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });

        const auto beforeLast = partFile.getSize();
        // This attempt has no hook: it resumes after the stalled bytes, and the hashes show that
        // the joined pieces are exact.
        outcome = run (id);
        EXPECT_EQ (AccountService::header (lastDownloadRequest(), "Range").as_string(), "bytes=" + std::to_string (beforeLast) + "-");
        expectExactArchives (outcome);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return api->getRunningDownloads().empty(); }));
        soundbanks.getChildFile ("A.velorin").deleteFile();
        // A new client brings back the normal watchdog timing for the second package.
        startApi();
    }
}

TEST_F (PackageDownloads, ResumesOnlyThePartialFileOfTheSamePackage)
{
    const auto partFile = temporaryFiles (41).first;
    // The whole test depends on this: both packages use one partial file, and only the record
    // tells whose bytes it holds.
    ASSERT_EQ (partFile, temporaryFiles (42).first);
    const auto installed = soundbanks.getChildFile ("Same.velorin");
    const auto bankB = work.getChildFile ("banks/Same-B.velorin");

    const auto expectB = [&] (const TaskOutcome& outcome)
    {
        EXPECT_EQ (outcome.error.text, "") << outcome.technical;
        EXPECT_EQ (outcome.extracted, std::vector<juce::String> { installed.getFullPathName() });
        EXPECT_EQ (sha256Of (installed), sha256Of (bankB));
        // No Range header means that the kept bytes of the other package were not used.
        EXPECT_TRUE (AccountService::header (lastDownloadRequest(), "Range").is_null());
        EXPECT_EQ (partFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);
        // Removed so that the next call cannot be satisfied by the file installed here.
        installed.deleteFile();
    };

    // A's download broke off; B of the same name starts over and ends as B.
    hook (41, R"("dropAfterBytes": 1200000)");
    EXPECT_TRUE (run (41).cancelled);
    ASSERT_GT (partFile.getSize(), 0);
    expectB (run (42));
    EXPECT_TRUE (log.contains ("[Api] The partial file of soundbank package (id: 42) does not belong to it. Starting over"));

    // A partial file without a record (as older versions left them) is not trusted either.
    juce::MemoryBlock firstBytes;
    work.getChildFile ("Same-A.zip").loadFileAsData (firstBytes);
    // A true beginning of package 41, so its content alone gives no sign that it does not belong
    // to 42.
    firstBytes.setSize (1048576);
    partFile.getParentDirectory().createDirectory();
    partFile.replaceWithData (firstBytes.getData(), firstBytes.getSize());
    expectB (run (42));

    // The package changed on the server since A's partial file was made: the resume names A's
    // ETag, the server sends all of the new file, and the result is the new package.
    hook (41, R"("dropAfterBytes": 1200000)");
    EXPECT_TRUE (run (41).cancelled);
    const auto resumedFrom = partFile.getSize();
    const auto oldTag = Api::readPartialRecord (partFile)->etag;
    // Package 41 now has the content of the other archive on the server, while the record still
    // holds the old ETag.
    work.getChildFile ("Same-B.zip").copyFileTo (work.getChildFile ("Same-A.zip"));
    const auto outcome = run (41);
    const auto request = lastDownloadRequest();
    EXPECT_EQ (AccountService::header (request, "Range").as_string(), "bytes=" + std::to_string (resumedFrom) + "-");
    // With If-Range a server sends the rest only if the tag still matches, and otherwise the whole
    // file. Without it, the end of the new package would be joined to the beginning of the old
    // one.
    EXPECT_EQ (AccountService::header (request, "If-Range").as_string(), oldTag.toStdString());
    EXPECT_EQ (outcome.error.text, "") << outcome.technical;
    EXPECT_EQ (sha256Of (installed), sha256Of (bankB));
    EXPECT_EQ (partFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PackageDownloads, APartialFileWithoutAValidatorStartsOver)
{
    const auto partFile = temporaryFiles (11).first;

    // The server names neither ETag nor Last-Modified, and the connection breaks mid-body.
    hook (11, R"("noValidators": true, "dropAfterBytes": 1200000)");
    EXPECT_TRUE (run (11).cancelled);
    ASSERT_GT (partFile.getSize(), 0);
    const auto record = Api::readPartialRecord (partFile);
    ASSERT_TRUE (record.has_value());
    // Joined so that one check covers both validators.
    EXPECT_EQ (record->etag + record->lastModified, "");

    // Nothing would tell the server which file the kept bytes came from: the next attempt asks
    // for all of it.
    const auto outcome = run (11);
    EXPECT_TRUE (AccountService::header (lastDownloadRequest(), "Range").is_null());
    EXPECT_TRUE (AccountService::header (lastDownloadRequest(), "If-Range").is_null());
    EXPECT_TRUE (log.contains ("[Api] The partial file of soundbank package (id: 11) has no validator to resume it by. Starting over"));
    expectExactArchives (outcome);
}

TEST (PartialDownloadRecords, OnlyThePackagesOwnFileWithAValidatorIsResumed)
{
    const auto partFile = testHomeFolder().getChildFile ("records").getChildFile ("P.velorin.part");
    partFile.getParentDirectory().createDirectory();
    partFile.replaceWithText ("0123456789");

    // The partial file holds 10 bytes, and a row expects either all 10 or 0 to be kept. A strong
    // ETag or a Last-Modified date is enough, and the date also serves beside a weak ETag. Another
    // package's id rules the file out, and so does a size of 5, because 10 bytes cannot be the
    // beginning of 5; a size of 0 does not.
    const struct { const char* record; int64_t kept; } cases[] = {
        { nullptr, 0 },
        { "package: 11\nsize: 40\netag: \"a\"\n", 10 },
        { "package: 11\nsize: 40\nlast-modified: Tue, 29 Dec 2026 01:00:00 GMT\n", 10 },
        { "package: 11\nsize: 0\netag: W/\"a\"\nlast-modified: Tue, 29 Dec 2026 01:00:00 GMT\n", 10 },
        { "package: 11\nsize: 40\netag: W/\"a\"\n", 0 }, // a weak ETag names no exact bytes
        { "package: 11\nsize: 40\netag: \nlast-modified: \n", 0 },
        { "package: 12\nsize: 40\netag: \"a\"\n", 0 },
        { "package: 11\nsize: 5\netag: \"a\"\n", 0 },
    };
    for (const auto& c : cases)
    {
        // The record of the previous row has to go, or the row without a record would still find
        // one.
        Api::getPartialRecordFile (partFile).deleteFile();
        if (c.record != nullptr)
            Api::getPartialRecordFile (partFile).replaceWithText (c.record);
        EXPECT_EQ (Api::resumableLength (partFile, 11), c.kept) << (c.record != nullptr ? c.record : "no record");
    }
    partFile.getParentDirectory().deleteRecursively();
}

TEST_F (PackageDownloads, AnArchiveThatIsNoSoundBankLeavesTheInstalledOneAlone)
{
    // Has the name of the file in the package, so extraction would replace exactly this one.
    const auto installed = writeSoundbankArchive (soundbanks.getChildFile ("Probe Drums.velorin"), "Probe Drums");
    const auto before = sha256Of (installed);
    writePackage (work.getChildFile ("Drums1.zip"), { { "Probe Drums.velorin", "32 bytes of text, not an archive" } });

    const auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "\"Probe Drums.velorin\" is not a valid sound bank", 2 }));
    EXPECT_TRUE (outcome.extracted.empty());
    // The archive has to be checked before it takes the place of the installed file; a check
    // afterwards would come too late.
    EXPECT_EQ (sha256Of (installed), before);
    // Only the installed bank is visible in the folder. Hidden files are left out here and counted
    // on the next line, where a temporary copy with a leading dot would show up.
    EXPECT_EQ (soundbanks.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (soundbanks.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no half-made copy is left";
    EXPECT_EQ (soundbanks.getChildFile ("temp").getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PackageDownloads, HttpsAndAServerThatIsDownWhenTheRetryComes)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);

    // Over https (the test's own certificate trusted), a reset mid-body resumes and ends exact.
    {
        AccountService secure (fixture, true);
        startApi (&secure);
        hook (11, R"("dropAfterBytes": 1200000)", &secure);
        EXPECT_TRUE (run (11).cancelled);
        const auto resumedFrom = partFile.getSize();
        EXPECT_GT (resumedFrom, 0);
        const auto outcome = run (11);
        EXPECT_EQ (AccountService::header (lastDownloadRequest (&secure), "Range").as_string(), "bytes=" + std::to_string (resumedFrom) + "-");
        expectExactArchives (outcome);
    }

    // The connection breaks, and the server is down when the retry comes: a clear error, and
    // the partial file waits for a later attempt, which resumes once the server is back.
    startApi();
    hook (11, R"("dropAfterBytes": 1200000)");
    EXPECT_TRUE (run (11).cancelled);
    const auto resumedFrom = partFile.getSize();
    EXPECT_GT (resumedFrom, 0);

    // Nothing answers at the client's address from here on.
    service.reset();
    const auto down = run (11);
    // Nothing arrived in this attempt, so it is reported as an error and not as a cancelled
    // download, although bytes from the earlier one exist.
    EXPECT_EQ (down.error.kind, 1);
    EXPECT_TRUE (down.error.text.isNotEmpty());
    EXPECT_EQ (partFile.getSize(), resumedFrom);
    EXPECT_TRUE (Api::getPartialRecordFile (partFile).existsAsFile());

    service = std::make_unique<AccountService> (fixture);
    // The new service may have another address, so the client is rebuilt. The resume works from
    // the files alone.
    startApi();
    const auto outcome = run (11);
    EXPECT_EQ (AccountService::header (lastDownloadRequest(), "Range").as_string(), "bytes=" + std::to_string (resumedFrom) + "-");
    expectExactArchives (outcome);
}

TEST_F (PackageDownloads, ChunkedBodiesWholeAndCutOffOverHttpAndHttps)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    for (const bool tls : { false, true })
    {
        SCOPED_TRACE (tls ? "https" : "http");
        // A server of its own for each protocol, on the same package files.
        AccountService server (fixture, tls);
        startApi (&server);

        hook (11, R"("chunked": true)", &server);
        expectExactArchives (run (11));

        // Cut inside a chunk: the pieces already written stay, and the next attempt resumes
        // after them, byte-exact.
        hook (11, R"("chunked": true, "dropAfterBytes": 1200000)", &server);
        EXPECT_TRUE (run (11).cancelled);
        const auto kept = partFile.getSize();
        EXPECT_GT (kept, 0);
        // The cut falls inside a piece that was not complete, so less than the 1200000 bytes sent
        // can be on disk.
        EXPECT_LT (kept, 1200000);
        // The resumed answer is chunked as well, so the rest has to be added correctly without a
        // plain body length.
        hook (11, R"("chunked": true)", &server);
        const auto outcome = run (11);
        EXPECT_EQ (AccountService::header (lastDownloadRequest (&server), "Range").as_string(), "bytes=" + std::to_string (kept) + "-");
        expectExactArchives (outcome);
    }
}

TEST_F (PackageDownloads, CertificatesThatDoNotProveTheServerAreRefused)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    // The reason is part of the error text that the TLS library gives for each kind of refusal.
    struct Case { const char* name; const char* certificateName; bool trusted; const char* reason; };
    const Case cases[] = {
        { "a certificate nobody vouches for", "localhost", false, "self-signed certificate" },
        { "a trusted certificate for another host", "elsewhere.invalid", true, "hostname mismatch" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AccountService server (fixture, true, c.certificateName);
        // Built by hand and not with startApi(), which would trust the certificate of an https
        // server in both cases.
        api = std::make_unique<Api::Impl> (server.getBaseUrl());
        if (c.trusted)
        {
            auto config = api->getConfiguration()->getHttpConfig();
            server.trust (config);
            api->getConfiguration()->setHttpConfig (config);
        }
        api->setApiKeys ({ "key-1", "token-1" });

        const auto outcome = run (11);
        EXPECT_EQ (outcome.error.kind, 1);
        EXPECT_TRUE (outcome.error.text.startsWith ("TLS handshake failed")) << outcome.error.text;
        EXPECT_TRUE (outcome.error.text.contains (c.reason)) << outcome.error.text;
        // (The test's own control requests check the host name too, so they reach only a server for localhost.)
        if (juce::String (c.certificateName) == "localhost")
        {
            EXPECT_EQ (server.requestLog().as_array().size(), 0u) << "no request is sent to a server that did not prove itself";
        }
        // The handshake fails before there is a body, so not even an empty partial file may be
        // left.
        EXPECT_FALSE (partFile.exists());
    }
}

TEST_F (PackageDownloads, AStalledBodyEndsPromptlyWhenStoppedWatchedOrTimedOut)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    // The three ways a silent connection can end: the task is told to stop, the watchdog gives up,
    // or the HTTP client's own time-out expires.
    enum class End { caller, watchdog, idleTimeout };
    for (const bool tls : { false, true })
        for (const auto end : { End::caller, End::watchdog, End::idleTimeout })
        {
            SCOPED_TRACE (juce::String (tls ? "https " : "http ") + (end == End::caller ? "caller" : end == End::watchdog ? "watchdog" : "idle time-out"));
            AccountService server (fixture, tls);
            startApi (&server);
            if (end == End::watchdog)
                api->setWatchdogTiming (500, 100);
            if (end == End::idleTimeout)
            {
                auto config = api->getConfiguration()->getHttpConfig();
                // Shortened to a second so that this limit ends the read before the watchdog,
                // which keeps its normal timing here.
                config.set_timeout (std::chrono::seconds (1));
                api->getConfiguration()->setHttpConfig (config);
            }
            listener.ids.clear();
            log.clear();
            // Without this, bytes from the previous pass would make the caller's stop come at once
            // and turn the download into a resume.
            partFile.deleteFile();

            hook (11, R"("stallAfterBytes": 1100000)", &server);
            const auto started = juce::Time::getMillisecondCounter();
            // Stops as soon as bytes are on disk, so the stop meets a download that has begun. The
            // file is copied into the lambda because C++17 does not let a lambda capture a
            // structured binding by reference.
            const auto outcome = run (11, [&, p = partFile] { return end == End::caller && p.getSize() > 0; });
            const auto tookMs = juce::Time::getMillisecondCounter() - started;
            server.release();

            EXPECT_TRUE (outcome.cancelled);
            EXPECT_GT (partFile.getSize(), 0) << "what arrived is kept for the resume";
            // A read the stop did not reach would hold the task until its 15 s wait for the request's end.
            EXPECT_FALSE (log.mentions ("did not end in time"));
            // Below the 15 s wait, so a task that only ended through that wait fails here as well.
            EXPECT_LT (tookMs, 10000u);
            // A stop by the caller is no time-out and is not reported as one; the other two ends
            // are.
            EXPECT_EQ (listener.ids, end == End::caller ? std::vector<int64_t>() : std::vector<int64_t> { 11 });
        }
}

TEST_F (PackageDownloads, SizeFileHoldsExactlyTheTotalOnceStarted)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    EXPECT_EQ (partFile.getFileName(), "Drums1.velorin.part");
    EXPECT_EQ (sizeFile.getFileName(), "Drums1.velorin.size");

    // The stall keeps the download open, so the files can be examined while the task is still
    // running.
    hook (11, R"("stallAfterBytes": 1100000)");
    // Atomic because this thread sets it while the download thread reads it.
    std::atomic<bool> stop { false };
    std::thread downloader ([&]
    {
        PackageDownloadTask task (11, fixtureProducts(), soundbanks.getFullPathName());
        task.shouldCancel = [&] { return stop.load(); };
        task.run (*api);
    });

    // Existence alone is not enough: the file may be seen between its creation and the writing of
    // its text.
    ASSERT_TRUE (pumpMessagesUntil ([&, sizeFile = sizeFile] { return sizeFile.existsAsFile() && sizeFile.getSize() > 0; }));
    juce::MemoryBlock bytes;
    sizeFile.loadFileAsData (bytes);
    // The whole content is the number in decimal, with no line break after it.
    EXPECT_EQ (bytes.toString(), juce::String (work.getChildFile ("Drums1.zip").getSize()));

    ASSERT_TRUE (pumpMessagesUntil ([p = partFile] { return p.getSize() > 0; }));
    stop = true;
    // The condition is never true, so messages are pumped for the full 300 ms before join() blocks
    // this thread.
    pumpMessagesUntil ([] { return false; }, 300);
    downloader.join();
    service->release();
    EXPECT_TRUE (partFile.existsAsFile()) << "a cancelled download keeps its files";
    EXPECT_TRUE (sizeFile.existsAsFile());
    EXPECT_TRUE (Api::getPartialRecordFile (partFile).existsAsFile());
}

TEST_F (PackageDownloads, ServiceFailuresKeepTheFilesAndReportTheirText)
{
    // The text comes from the status code and not from the body: 423 and 404 have their own, and
    // the others name the code.
    const std::pair<std::string, juce::String> cases[] = {
        { R"("status": 423, "body": "{\"meta\": {}}")", "The soundbank cannot be downloaded because it is marked as not dowloadable." },
        { R"("status": 503, "body": "busy")", "Internal server error (503)" },
        { R"("status": 404, "body": "gone")", "The serial or soundbank could not be found." },
        { R"("status": 302, "body": "moved")", "Internal server error (302)" },
        { R"("status": 500, "body": "oops")", "Internal server error (500)" },
    };

    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();
    partFile.replaceWithText ("0123456789");
    // A matching record with a strong ETag makes the ten bytes resumable, so the failing requests
    // are resumes and could damage the file.
    writeRecord (partFile, 11, work.getChildFile ("Drums1.zip").getSize(), "\"old\"");

    for (const auto& [fields, text] : cases)
    {
        hook (11, fields);
        const auto outcome = run (11);
        EXPECT_EQ (outcome.error, (DownloadErrorMessage { text, 1 }));
        EXPECT_EQ (partFile.loadFileAsString(), "0123456789") << "no error body reaches the partial file";
    }

    // The body of the answer appears in the log only, not in the error text shown above.
    EXPECT_TRUE (log.contains ("[Api] Error downloading soundbank package (id: 11): busy (status code: 503)"));

    // Without keys the headers still go out, empty.
    api->setApiKeys ({});
    const auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Customer not found.", 1 }));
    const auto request = lastDownloadRequest();
    EXPECT_EQ (AccountService::header (request, "M-Api-Key").as_string(), "");
    EXPECT_EQ (AccountService::header (request, "M-Api-Token").as_string(), "");
    // After five failed attempts the resume still starts at byte 10, so none of them changed the
    // file or its record.
    EXPECT_EQ (AccountService::header (request, "Range").as_string(), "bytes=10-");
    EXPECT_TRUE (log.contains ("[Api] Soundbank package (id: 11) has partially been downloaded. Resuming from byte 10"));

    // A connection lost before anything arrived reports the REST library's text and, like any
    // failed fresh download, sends no Range and leaves no empty partial file.
    api->setApiKeys ({ "key-1", "token-1" });
    partFile.deleteFile();
    // The earlier attempts did log a resume, and the check below must see only this one.
    log.clear();
    // 100 bytes are far less than one piece, so nothing is written. That makes the loss an error,
    // where the drops at 1200000 bytes end as cancelled with a time-out report.
    hook (11, R"("dropAfterBytes": 100)");
    const auto dropped = run (11);
    EXPECT_EQ (dropped.error.kind, 1);
    EXPECT_EQ (dropped.error.text, "Failed to read response body");
    EXPECT_TRUE (listener.ids.empty());
    EXPECT_TRUE (AccountService::header (lastDownloadRequest(), "Range").is_null());
    EXPECT_FALSE (log.mentions ("Resuming from byte"));
    // Counts all files in the folder, so the size file and the record must be gone too.
    EXPECT_EQ (partFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);

    hook (11, R"("status": 503, "body": "busy")");
    EXPECT_EQ (run (11).error.text, "Internal server error (503)");
    EXPECT_EQ (partFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PackageDownloads, AnswersThatEndTheResumeLoop)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();

    // A 416 drops both files, so the next attempt starts over instead of asking again.
    partFile.replaceWithText ("junk");
    sizeFile.replaceWithText ("999");
    // Id, size and validator fit the four bytes of junk, so the client does send a range request
    // for the service to refuse.
    writeRecord (partFile, 11, 999, "\"old\"");
    hook (11, R"("rangeAnswer": 416)");
    auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Internal server error (416)", 1 }));
    // Had the files stayed, each new attempt would ask for the same range and be refused again.
    EXPECT_FALSE (partFile.exists());
    EXPECT_FALSE (sizeFile.exists());
    EXPECT_FALSE (Api::getPartialRecordFile (partFile).exists());

    // A partial file that already holds the whole package is extracted without a request.
    const auto requestsBefore = service->requestLog().as_array().size();
    work.getChildFile ("Drums1.zip").copyFileTo (partFile);
    sizeFile.replaceWithText (juce::String (partFile.getSize()));
    // Written without a validator: a file that is already complete needs none, because nothing has
    // to be fetched.
    writeRecord (partFile, 11, partFile.getSize());
    outcome = run (11);
    expectExactArchives (outcome);
    EXPECT_EQ (service->requestLog().as_array().size(), requestsBefore);
}

TEST_F (PackageDownloads, TwoDownloadersNeverShareAPartialFile)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();
    const int fd = ::open (partFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0644);
    // An flock belongs to the open file and not to the process, so this lock also holds against
    // the downloader's own open in the same program. It ends when the descriptor is closed.
    ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);

    const auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Internal error", 3 }));
    ::close (fd);
    // The lock is tried before the service is asked, so a refused download costs no request.
    EXPECT_EQ (service->requestLog().as_array().size(), 0u);
}

TEST_F (PackageDownloads, UnknownPackagesAndUnusablePackages)
{
    try
    {
        PackageDownloadTask task (99, fixtureProducts(), soundbanks.getFullPathName());
        // Reached only if the constructor accepts the unknown id.
        FAIL();
    }
    catch (const DownloadError& e)
    {
        EXPECT_EQ (e.message, (DownloadErrorMessage { "Internal error (D01)", 3 }));
        EXPECT_TRUE (log.contains ("WARNING: No product for soundbank package with ID 99"));
    }

    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();

    // In turn a readable package without a sound bank, a file that is no archive, and a compressed
    // tar cut in half. The first has its own message; the other two share the one for failed
    // extraction.
    const std::pair<std::function<void()>, DownloadErrorMessage> cases[] = {
        { [&, p = partFile] { writePackage (p, { { "readme.txt", "only" } }); }, { "Empty soundbank file (E03)", 2 } },
        { [&, p = partFile] { p.replaceWithText ("this is no archive at all"); }, { "Couldn't extract downloaded soundbank package (E02)", 2 } },
        { [&, p = partFile] { writePackage (p, entries, true); juce::MemoryBlock b; p.loadFileAsData (b); b.setSize (b.getSize() / 2); p.replaceWithData (b.getData(), b.getSize()); },
          { "Couldn't extract downloaded soundbank package (E02)", 2 } },
    };

    for (const auto& [makePart, message] : cases)
    {
        makePart();
        // Size file and record declare the prepared file complete, so the task goes straight to
        // extraction.
        sizeFile.replaceWithText (juce::String (partFile.getSize()));
        writeRecord (partFile, 11, partFile.getSize());
        const auto outcome = run (11);
        EXPECT_EQ (outcome.error, message) << outcome.technical;
        // A package that cannot be used must not stay, since it counts as complete and would fail
        // the same way on each attempt.
        EXPECT_FALSE (partFile.exists());
        EXPECT_FALSE (sizeFile.exists());
    }
}

TEST (PackageExtraction, TakesOnlyArchivesInsideTheFolder)
{
    const auto work = testHomeFolder().getChildFile ("extraction");
    const auto target = work.getChildFile ("banks");
    target.createDirectory();
    // An older file under a name from the package, to show that extraction replaces it.
    target.getChildFile ("A.velorin").replaceWithText ("old");
    const auto package = work.getChildFile ("p.zip");

    // Only the first and the last entry belong in the folder. "Sub/../../Out2.velorin" begins
    // inside it but leads to its parent, so looking at the start of the path is not enough. The
    // link has a valid name and place, yet its content would come from elsewhere.
    writePackage (package, {
        { "A.velorin", "new" },
        { "../Out.velorin", "escape" },
        { "Sub/../../Out2.velorin", "escape" },
        { "/tmp/Abs.velorin", "absolute" },
        { "Link.velorin", "/etc/passwd", PackageEntry::Kind::symlink },
        { "Deep/Keys.velorin", "keys" },
    });

    std::vector<juce::String> taken;
    PackageArchiveReader reader (package);
    EXPECT_EQ (reader.extractAll (target, [&] (const juce::File& f) { taken.push_back (f.getRelativePathFrom (target)); return true; }), "");

    // The callback is given the accepted files only, in package order.
    EXPECT_EQ (taken, (std::vector<juce::String> { "A.velorin", "Deep/Keys.velorin" }));
    EXPECT_EQ (target.getChildFile ("A.velorin").loadFileAsString(), "new");
    EXPECT_FALSE (work.getChildFile ("Out.velorin").exists());
    EXPECT_FALSE (work.getChildFile ("Out2.velorin").exists());
    EXPECT_FALSE (target.getChildFile ("Link.velorin").exists());
    EXPECT_FALSE (juce::File ("/tmp/Abs.velorin").exists());
    work.deleteRecursively();
}

TEST (SoundbankFileNames, ExtensionsAndTemporaryNames)
{
    // The dot in the folder's name must not be mistaken for the start of a file extension.
    const juce::File folder ("/data/my.banks");
    // The extension goes before an existing last one, or to the end if there is none. A name that
    // already contains it stays as it is, so a second call changes nothing.
    const std::pair<const char*, const char*> inserts[] = {
        { "Bank A.part", "Bank A.velorin.part" },
        { "Bank A", "Bank A.velorin" },
        { "Bank A.velorin.part", "Bank A.velorin.part" },
    };
    for (const auto& [name, expected] : inserts)
        EXPECT_EQ (insertSoundbankExtension (folder.getChildFile (name)).getFileName(), expected);

    EXPECT_TRUE (containsSoundbankExtension (folder.getChildFile ("x.velorin.size")));
    // The two checks differ: this one finds the extension anywhere in the name but only in small
    // letters, while the next ignores case and looks at the end.
    EXPECT_FALSE (containsSoundbankExtension (folder.getChildFile ("x.VELORIN")));
    EXPECT_TRUE (hasSoundbankExtension (folder.getChildFile ("x.VELORIN")));
    EXPECT_EQ (getSoundbankFileExtension(), ".velorin");

    // Package names come from the service and must not lead out of the temp folder. Slashes and
    // backslashes are dropped, so "../../etc/x" becomes "....etcx", and a name of which nothing
    // usable remains is replaced by the package id. An extension already in the name is not added
    // twice.
    const std::pair<Api::SoundBankPackage, const char*> packages[] = {
        { { 1, "Drums2", 1 }, "Drums2.velorin.part" },
        { { 2, "Drums.velorin", 1 }, "Drums.velorin.part" },
        { { 3, "..", 1 }, "package-3.velorin.part" },
        { { 4, "/", 1 }, "package-4.velorin.part" },
        { { 5, "\\", 1 }, "package-5.velorin.part" },
        { { 6, "", 1 }, "package-6.velorin.part" },
        { { 7, "../../etc/x", 1 }, "....etcx.velorin.part" },
    };
    for (const auto& [package, expected] : packages)
    {
        const auto [part, size] = getPackageTemporaryFiles (package, "/data/banks");
        EXPECT_EQ (part.getFileName(), expected);
        EXPECT_EQ (part.getParentDirectory().getFullPathName(), "/data/banks/temp");
        EXPECT_TRUE (size.getFileName().endsWith (".velorin.size") || size.getFileName().endsWith (".size"));
    }
}

TEST (SoundbankFileNames, TitlesComeFromTheArchiveMetadata)
{
    // File name and title differ, so the result can only come from inside the archive.
    const auto archive = writeSoundbankArchive (testHomeFolder().getChildFile ("Titled.velorin"), "Grand Piano");
    EXPECT_EQ (readSoundbankTitle (archive), "Grand Piano");
    EXPECT_EQ (readSoundbankTitle (archive.getFullPathName()), "Grand Piano");

    const auto notAnArchive = testHomeFolder().getChildFile ("plain.velorin");
    notAnArchive.replaceWithText ("nothing");
    EXPECT_EQ (readSoundbankTitle (notAnArchive), "");
    // A missing file is treated like an unreadable one, so callers cannot tell the two apart from
    // the title.
    EXPECT_EQ (readSoundbankTitle (testHomeFolder().getChildFile ("missing.velorin")), "");
}

TEST (ContentDisposition, FileNames)
{
    // Quotes around the name are optional, and a header without a value for filename gives no
    // name. The last row shows that the value runs to the end of the header, including later
    // parameters.
    const std::pair<const char*, const char*> cases[] = {
        { "attachment; filename=\"Drums.zip\"", "Drums.zip" },
        { "attachment; filename=Drums.zip", "Drums.zip" },
        { "attachment", "" },
        { "attachment; filename", "" },
        { "attachment; filename=\"a.zip\"; size=3", "a.zip\"; size=3" },
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ (Api::fileNameFromContentDisposition (value), name) << value;
}
