#include "downloader/service/PackageDownload.h"
#include "downloader/service/SoundbankFiles.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/service/AccountService.h"
#include "tests/downloader/service/LogCapture.h"
#include "tests/downloader/service/TestPackages.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace velorin::test;

namespace
{
std::vector<UserProduct> fixtureProducts()
{
    UserProduct drums;
    drums.productId = 7;
    drums.serialRegistrationId = 700;
    drums.packages = { { 11, "Drums1", 1 }, { 12, "Drums2", 2 } };
    drums.soundbankTitles = { "Drums One", "Drums Two" };
    return { drums };
}

struct TimeoutListener : Api::Listener
{
    std::vector<int64_t> ids;
    void downloadTimedOut (int64_t packageId) override { ids.push_back (packageId); }
};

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
    juce::File work = testHomeFolder().getChildFile ("downloads-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    juce::File soundbanks = work.getChildFile ("Soundbanks");
    juce::File expected = work.getChildFile ("expected");
    std::vector<PackageEntry> entries {
        { "A.velorin", filler (1000000, 1) },
        { "readme.txt", "read me" },
        { "B.VELORIN", filler (1000, 2) },
        { "Sub", {}, PackageEntry::Kind::folder },
        { "Sub/Keys.velorin", filler (40000, 3) },
    };
    std::unique_ptr<AccountService> service;
    std::unique_ptr<Api::Impl> api;
    TimeoutListener listener;

    PackageDownloads()
    {
        soundbanks.createDirectory();
        writePackage (work.getChildFile ("Drums1.zip"), entries);
        writePackage (work.getChildFile ("Drums2.tar.gz"), entries, true);

        for (const auto& e : entries)
            if (e.kind == PackageEntry::Kind::file)
                expected.getChildFile (e.path).create(), expected.getChildFile (e.path).replaceWithText (e.contents);

        auto fixture = AccountService::defaultFixture();
        fixture["packages"] = web::json::value::parse (
            "{\"11\": {\"file\": \"" + work.getChildFile ("Drums1.zip").getFullPathName().toStdString() + "\", \"filename\": \"Drums1.zip\"},"
            " \"12\": {\"file\": \"" + work.getChildFile ("Drums2.tar.gz").getFullPathName().toStdString() + "\", \"filename\": \"Drums2.tar.gz\"}}");
        service = std::make_unique<AccountService> (fixture);
        startApi();
    }

    ~PackageDownloads() override
    {
        if (api != nullptr)
            api->removeListener (&listener);
        work.deleteRecursively();
    }

    void startApi()
    {
        if (api != nullptr)
            api->removeListener (&listener);
        api = std::make_unique<Api::Impl> (service->getBaseUrl());
        api->setApiKeys ({ "key-1", "token-1" });
        api->addListener (&listener);
    }

    TaskOutcome run (int64_t packageId, std::function<bool()> shouldCancel = {})
    {
        TaskOutcome outcome;
        EXPECT_TRUE (runOnThreadPumping ([&]
        {
            try
            {
                PackageDownloadTask task (packageId, fixtureProducts(), soundbanks.getFullPathName());
                task.shouldCancel = shouldCancel;
                task.progress = [&outcome] (float, float speed, bool extracting)
                {
                    outcome.speeds.push_back (speed);
                    outcome.extractingSeen = outcome.extractingSeen || extracting;
                };
                task.run (*api);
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

    std::pair<juce::File, juce::File> temporaryFiles (int64_t packageId)
    {
        return getPackageTemporaryFiles (fixtureProducts()[0].packages[packageId == 11 ? 0 : 1], soundbanks.getFullPathName());
    }

    web::json::value lastDownloadRequest()
    {
        const auto requests = service->requestLog().as_array();
        return requests.at (requests.size() - 1);
    }

    void hook (int64_t packageId, const std::string& fields)
    {
        service->addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/700/" + std::to_string (packageId)
                                                   + "\", \"times\": 1, " + fields + "}"));
    }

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

        for (const auto speed : outcome.speeds)
            EXPECT_TRUE (std::isfinite (speed) && speed >= 0.0f) << speed;

        const auto request = lastDownloadRequest();
        EXPECT_EQ (AccountService::header (request, "Accept").as_string(), "application/octet-stream");
        EXPECT_EQ (AccountService::header (request, "M-Api-Key").as_string(), "key-1");
        EXPECT_EQ (AccountService::header (request, "User-Agent").as_string(), "");
        EXPECT_TRUE (log.contains ("[Api] Downloaded soundbank package (id: " + juce::String (id) + ")."));
        EXPECT_TRUE (log.contains ("[DownloadController] extracted 2 files for soundbank package (id : " + juce::String (id) + ")"));
        soundbanks.getChildFile ("A.velorin").deleteFile();
    }
}

TEST_F (PackageDownloads, DropsStallsAndRestartsEndWithExactArchives)
{
    for (const int64_t id : { 11, 12 })
    {
        SCOPED_TRACE (id);
        const auto [partFile, sizeFile] = temporaryFiles (id);
        const auto total = work.getChildFile (id == 11 ? "Drums1.zip" : "Drums2.tar.gz").getSize();
        listener.ids.clear();

        // A connection lost after progress takes the watchdog's way at once. (The REST library hands
        // the body on in chunks, so the drops come well after the first ones.)
        hook (id, R"("dropAfterBytes": 200000)");
        auto outcome = run (id);
        EXPECT_TRUE (outcome.cancelled) << outcome.technical << "\n" << log.lines().joinIntoString ("\n");
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });
        EXPECT_TRUE (log.contains ("[API] Time out for stuck download (" + juce::String (id) + ")"));
        EXPECT_EQ (sizeFile.loadFileAsString(), juce::String (total));
        // What was buffered but not yet written when the connection broke is lost, so this may be 0.
        const auto afterDrop = partFile.getSize();
        EXPECT_LE (afterDrop, 200000);

        // A server that ignores Range sends everything again: the file starts over.
        listener.ids.clear();
        hook (id, R"("ignoreRange": true, "dropAfterBytes": 400000)");
        outcome = run (id);
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });
        EXPECT_TRUE (outcome.cancelled);
        EXPECT_EQ (AccountService::header (lastDownloadRequest(), "Range").as_string(), "bytes=" + std::to_string (afterDrop) + "-");
        EXPECT_LE (partFile.getSize(), 400000);

        // The program restarts, and the next attempt stalls until the watchdog gives up on it.
        startApi();
        listener.ids.clear();
        api->setWatchdogTiming (400, 50);
        hook (id, R"("stallAfterBytes": 30000)");
        outcome = run (id);
        EXPECT_TRUE (outcome.cancelled);
        service->release();
        EXPECT_EQ (listener.ids, std::vector<int64_t> { id });

        const auto beforeLast = partFile.getSize();
        outcome = run (id);
        EXPECT_EQ (AccountService::header (lastDownloadRequest(), "Range").as_string(), "bytes=" + std::to_string (beforeLast) + "-");
        expectExactArchives (outcome);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return api->getRunningDownloads().empty(); }));
        soundbanks.getChildFile ("A.velorin").deleteFile();
        startApi();
    }
}

TEST_F (PackageDownloads, SizeFileHoldsExactlyTheTotalOnceStarted)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    EXPECT_EQ (partFile.getFileName(), "Drums1.velorin.part");
    EXPECT_EQ (sizeFile.getFileName(), "Drums1.velorin.size");

    hook (11, R"("stallAfterBytes": 1000)");
    std::atomic<bool> stop { false };
    std::thread downloader ([&]
    {
        PackageDownloadTask task (11, fixtureProducts(), soundbanks.getFullPathName());
        task.shouldCancel = [&] { return stop.load(); };
        task.run (*api);
    });

    ASSERT_TRUE (pumpMessagesUntil ([&, sizeFile = sizeFile] { return sizeFile.existsAsFile() && sizeFile.getSize() > 0; }));
    juce::MemoryBlock bytes;
    sizeFile.loadFileAsData (bytes);
    EXPECT_EQ (bytes.toString(), juce::String (work.getChildFile ("Drums1.zip").getSize()));

    stop = true;
    pumpMessagesUntil ([] { return false; }, 300);
    downloader.join();
    service->release();
    EXPECT_TRUE (partFile.existsAsFile()) << "a cancelled download keeps its files";
    EXPECT_TRUE (sizeFile.existsAsFile());
}

TEST_F (PackageDownloads, ServiceFailuresKeepTheFilesAndReportTheirText)
{
    const std::pair<std::string, juce::String> cases[] = {
        { R"("status": 423, "body": "{\"meta\": {}}")", "The soundbank cannot be downloaded because it is marked as not dowloadable." },
        { R"("status": 503, "body": "busy")", "Internal server error (503)" },
        { R"("status": 404, "body": "gone")", "The serial or soundbank could not be found." },
        { R"("status": 302, "body": "moved")", "Internal server error (302)" },
    };

    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();
    partFile.replaceWithText ("0123456789");

    for (const auto& [fields, text] : cases)
    {
        hook (11, fields);
        const auto outcome = run (11);
        EXPECT_EQ (outcome.error, (DownloadErrorMessage { text, 1 }));
        EXPECT_EQ (partFile.loadFileAsString(), "0123456789") << "no error body reaches the partial file";
    }

    EXPECT_TRUE (log.contains ("[Api] Error downloading soundbank package (id: 11): busy (status code: 503)"));

    // Without keys the headers still go out, empty.
    api->setApiKeys ({});
    const auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Customer not found.", 1 }));
    const auto request = lastDownloadRequest();
    EXPECT_EQ (AccountService::header (request, "M-Api-Key").as_string(), "");
    EXPECT_EQ (AccountService::header (request, "M-Api-Token").as_string(), "");
    EXPECT_EQ (AccountService::header (request, "Range").as_string(), "bytes=10-");
    EXPECT_TRUE (log.contains ("[Api] Soundbank package (id: 11) has partially been downloaded. Resuming from byte 10"));

    // A connection lost before anything arrived reports the REST library's text.
    api->setApiKeys ({ "key-1", "token-1" });
    partFile.deleteFile();
    hook (11, R"("dropAfterBytes": 100)");
    const auto dropped = run (11);
    EXPECT_EQ (dropped.error.kind, 1);
    EXPECT_EQ (dropped.error.text, "Failed to read response body");
    EXPECT_TRUE (listener.ids.empty());
}

TEST_F (PackageDownloads, AnswersThatEndTheResumeLoop)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();

    // A 416 drops both files, so the next attempt starts over instead of asking again.
    partFile.replaceWithText ("junk");
    sizeFile.replaceWithText ("999");
    hook (11, R"("rangeAnswer": 416)");
    auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Internal server error (416)", 1 }));
    EXPECT_FALSE (partFile.exists());
    EXPECT_FALSE (sizeFile.exists());

    // A partial file that already holds the whole package is extracted without a request.
    const auto requestsBefore = service->requestLog().as_array().size();
    work.getChildFile ("Drums1.zip").copyFileTo (partFile);
    sizeFile.replaceWithText (juce::String (partFile.getSize()));
    outcome = run (11);
    expectExactArchives (outcome);
    EXPECT_EQ (service->requestLog().as_array().size(), requestsBefore);
}

TEST_F (PackageDownloads, TwoDownloadersNeverShareAPartialFile)
{
    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();
    const int fd = ::open (partFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);

    const auto outcome = run (11);
    EXPECT_EQ (outcome.error, (DownloadErrorMessage { "Internal error", 3 }));
    ::close (fd);
    EXPECT_EQ (service->requestLog().as_array().size(), 0u);
}

TEST_F (PackageDownloads, UnknownPackagesAndUnusablePackages)
{
    try
    {
        PackageDownloadTask task (99, fixtureProducts(), soundbanks.getFullPathName());
        FAIL();
    }
    catch (const DownloadError& e)
    {
        EXPECT_EQ (e.message, (DownloadErrorMessage { "Internal error (D01)", 3 }));
        EXPECT_TRUE (log.contains ("WARNING: No product for soundbank package with ID 99"));
    }

    const auto [partFile, sizeFile] = temporaryFiles (11);
    partFile.getParentDirectory().createDirectory();

    const std::pair<std::function<void()>, DownloadErrorMessage> cases[] = {
        { [&, p = partFile] { writePackage (p, { { "readme.txt", "only" } }); }, { "Empty soundbank file (E03)", 2 } },
        { [&, p = partFile] { p.replaceWithText ("this is no archive at all"); }, { "Couldn't extract downloaded soundbank package (E02)", 2 } },
        { [&, p = partFile] { writePackage (p, entries, true); juce::MemoryBlock b; p.loadFileAsData (b); b.setSize (b.getSize() / 2); p.replaceWithData (b.getData(), b.getSize()); },
          { "Couldn't extract downloaded soundbank package (E02)", 2 } },
    };

    for (const auto& [makePart, message] : cases)
    {
        makePart();
        sizeFile.replaceWithText (juce::String (partFile.getSize()));
        const auto outcome = run (11);
        EXPECT_EQ (outcome.error, message) << outcome.technical;
        EXPECT_FALSE (partFile.exists());
        EXPECT_FALSE (sizeFile.exists());
    }
}

TEST (PackageExtraction, TakesOnlyArchivesInsideTheFolder)
{
    const auto work = testHomeFolder().getChildFile ("extraction");
    const auto target = work.getChildFile ("banks");
    target.createDirectory();
    target.getChildFile ("A.velorin").replaceWithText ("old");
    const auto package = work.getChildFile ("p.zip");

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
    const juce::File folder ("/data/my.banks");
    const std::pair<const char*, const char*> inserts[] = {
        { "Bank A.part", "Bank A.velorin.part" },
        { "Bank A", "Bank A.velorin" },
        { "Bank A.velorin.part", "Bank A.velorin.part" },
    };
    for (const auto& [name, expected] : inserts)
        EXPECT_EQ (insertSoundbankExtension (folder.getChildFile (name)).getFileName(), expected);

    EXPECT_TRUE (containsSoundbankExtension (folder.getChildFile ("x.velorin.size")));
    EXPECT_FALSE (containsSoundbankExtension (folder.getChildFile ("x.VELORIN")));
    EXPECT_TRUE (hasSoundbankExtension (folder.getChildFile ("x.VELORIN")));
    EXPECT_EQ (getSoundbankFileExtension(), ".velorin");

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
    const auto archive = writeSoundbankArchive (testHomeFolder().getChildFile ("Titled.velorin"), "Grand Piano");
    EXPECT_EQ (readSoundbankTitle (archive), "Grand Piano");
    EXPECT_EQ (readSoundbankTitle (archive.getFullPathName()), "Grand Piano");

    const auto notAnArchive = testHomeFolder().getChildFile ("plain.velorin");
    notAnArchive.replaceWithText ("nothing");
    EXPECT_EQ (readSoundbankTitle (notAnArchive), "");
    EXPECT_EQ (readSoundbankTitle (testHomeFolder().getChildFile ("missing.velorin")), "");
}

TEST (ContentDisposition, FileNames)
{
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
