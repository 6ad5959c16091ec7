/*
 * Runs a DownloadController against a local HTTP account service and checks package states,
 * listener events and the files left on disk. The fixture writes one zip per package, names them
 * to the service, fills a product list and registers a recorder as listener. Several tests set a
 * hook that stalls or drops one answer, start a download, and pump the message loop until a state
 * or event shows. They then let the service go on and wait until the thread has ended and its last
 * messages are delivered.
 */
#include "downloader/service/DownloadController.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/common/AccountService.h"
#include "tests/downloader/common/LogCapture.h"
#include "tests/downloader/common/TestPackages.h"

#include <gtest/gtest.h>

using namespace velorin::test;

namespace
{
/** Generous: downloads run on background threads, which a loaded machine may start late. */
constexpr int backgroundTimeoutMs = 30000;

/** The application as the download queue sees it: a real service layer, a product list and a folder. */
struct FakeApp : ServiceHost
{
    // getApi dereferences this without a check, so the fixture fills it before it creates the
    // controller.
    std::unique_ptr<Api::Impl> api;
    // Handed out by copy. A test may append a product after the controller was built, and the next
    // getProducts call includes it.
    std::vector<UserProduct> productList;
    juce::String folder;

    Api::Impl& getApi() override { return *api; }
    std::vector<UserProduct> getProducts() const override { return productList; }
    juce::String getSoundbankFolder() const override { return folder; }
    // No database takes part, so the tests cover the controller as it behaves when the host has
    // none.
    SoundbankDatabase* getSoundbankDatabase() override { return nullptr; }
};

// Turns callbacks into short texts such as "started 21", so that order and counts can be compared
// as plain strings. Archives and errors are stored per package id with one entry per finish, so
// entry n of both vectors belongs to the same finish.
struct Recorder : DownloadController::Listener
{
    std::vector<juce::String> events;
    // An empty inner list marks a finish that extracted nothing, as after a stop.
    std::map<int64_t, std::vector<std::vector<juce::String>>> finished;
    std::map<int64_t, std::vector<DownloadErrorMessage>> errors;
    // Turns false at the first callback off the message thread and stays false, because note
    // combines each new result with the old one.
    bool onMessageThreadOnly = true;

    // The callbacks pass through here, so the thread check covers them. The containers have no
    // lock, which relies on callbacks coming on the thread that also reads them.
    void note (const juce::String& event)
    {
        onMessageThreadOnly = onMessageThreadOnly && juce::MessageManager::getInstance()->isThisTheMessageThread();
        events.push_back (event);
    }

    void downloadStarted (int64_t id) override { note ("started " + juce::String (id)); }
    // The two fractions are dropped, since they depend on timing; only the phase and the id are
    // recorded.
    void downloadProgressChanged (int64_t id, float, float, bool extracting) override
    {
        note ((extracting ? "extracting " : "progress ") + juce::String (id));
    }
    void downloadStopped (int64_t id) override { note ("stopped " + juce::String (id)); }
    void downloadFinished (int64_t id, std::vector<juce::String> archives, DownloadErrorMessage error) override
    {
        note ("finished " + juce::String (id));
        finished[id].push_back (archives);
        errors[id].push_back (error);
    }

    // Compares whole texts, so "finished 1" does not count "finished 11".
    int count (const juce::String& event) const { return (int) std::count (events.begin(), events.end(), event); }
};

// The title list may be empty, as for product 9; the controller then refuses to download that
// product's packages.
UserProduct product (int64_t id, int64_t serial, std::vector<Api::SoundBankPackage> packages, std::vector<juce::String> titles)
{
    UserProduct p;
    p.productId = id;
    p.productName = "Product " + juce::String (id);
    p.serialRegistrationId = serial;
    p.packages = std::move (packages);
    p.soundbankTitles = std::move (titles);
    return p;
}

// Google Test builds a new fixture for each test, so no queue, hook or file carries over from one
// to the next.
struct DownloadQueue : ::testing::Test
{
    LogCapture log;
    // The random number keeps test runs that overlap in time out of each other's folder.
    juce::File work = testHomeFolder().getChildFile ("queue-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    juce::File soundbanks = work.getChildFile ("Soundbanks");
    std::map<int64_t, juce::File> archives; // package id → the sound bank it carries
    std::unique_ptr<AccountService> service;
    FakeApp app;
    Recorder recorder;
    std::unique_ptr<DownloadController> controller;

    DownloadQueue()
    {
        soundbanks.createDirectory();
        const std::tuple<int64_t, const char*, const char*> packages[] = {
            { 11, "Drums One", "700" }, { 12, "Drums Two", "700" }, { 21, "Keys", "800" }, { 31, "Bass", "900" } };

        auto fixture = AccountService::defaultFixture();
        auto packageTable = web::json::value::object();

        for (const auto& [id, title, serial] : packages)
        {
            // File name and archive title agree here, so a title found later by the controller can
            // be compared with the file of that name.
            const auto bank = writeSoundbankArchive (work.getChildFile ("banks").getChildFile (juce::String (title) + ".velorin"), title);
            archives[id] = bank;
            const auto package = work.getChildFile ("package-" + juce::String (id) + ".zip");
            // A large non-archive entry gives the stalls and drops room after the first piece read.
            writePackage (package, { { "Extra.bin", filler (3000000, (int) id) }, { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
            packageTable[std::to_string (id)] = web::json::value::parse ("{\"file\": \"" + package.getFullPathName().toStdString() + "\"}");
        }

        // The table is complete before the service is created from it. A later change has to go
        // through setFixture, as the 72 MB test does.
        fixture["packages"] = packageTable;
        service = std::make_unique<AccountService> (fixture);

        app.api = std::make_unique<Api::Impl> (service->getBaseUrl());
        app.api->setApiKeys ({ "key-1", "token-1" });
        app.folder = soundbanks.getFullPathName();
        // The serial is the part of the request path that the hooks name: package 11 of product 7
        // is asked for under 700/11. Product 9 has no titles, which gives the refusal case its
        // input.
        app.productList = { product (7, 700, { { 11, "Drums1", 1 }, { 12, "Drums2", 1 } }, { "Drums One", "Drums Two" }),
                            product (8, 800, { { 21, "Keys", 1 } }, { "Keys" }),
                            product (9, 900, { { 31, "Bass", 1 } }, {}) };

        // Comes last, because the controller works through app, whose API, folder and products
        // must be in place by then.
        controller = std::make_unique<DownloadController> (app);
        controller->addListener (&recorder);
    }

    // The order matters: the controller goes first, so its download ends while the service and the
    // files still exist. release then lets go of answers that are still stalled, and the folder
    // with the packages is deleted last.
    ~DownloadQueue() override
    {
        controller.reset();
        service->release();
        work.deleteRecursively();
    }

    // Changes a single answer, so the request that follows a stall or drop is served in full. The
    // fields argument is JSON text without braces, for example "stallAfterBytes": 1200000; with id
    // 21 and serial 800 the path ends in download/800/21.
    void hook (int64_t id, const std::string& serial, const std::string& fields)
    {
        service->addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/" + serial + "/" + std::to_string (id)
                                                   + "\", \"times\": 1, " + fields + "}"));
    }

    /** Pumps until the thread has ended and everything it posted has been delivered. */
    bool waitForIdle (int timeoutMs = 30000)
    {
        if (! pumpMessagesUntil ([this] { return ! controller->isDownloading(); }, timeoutMs))
            return false;

        // When isDownloading turns false, the last callbacks may still wait in the message queue.
        // This call is queued behind them, so its arrival shows that they have run.
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        return pumpMessagesUntil ([&delivered] { return delivered; });
    }

    // Checks the events of one id against the one before. A new start is allowed anywhere, since a
    // stopped or dropped download begins again, and a finish may follow a start or progress
    // directly, as after a stop. Progress after extracting fails, as do a second extracting in a
    // row and a stopped event in any place.
    void expectOrderedEvents (int64_t id)
    {
        // Each download reports started, then progress, then extracting, then finished.
        juce::String last;
        // The leading blank makes the id match as a whole; without it, id 1 would also pick up the
        // events of 11 and 21.
        const auto key = " " + juce::String (id);
        for (const auto& e : recorder.events)
        {
            if (! e.endsWith (key))
                continue;
            const auto kind = e.upToFirstOccurrenceOf (" ", false, false);
            const bool afterStart = last == "started" || last == "progress";
            const bool allowed = kind == "started" || ((kind == "progress" || kind == "extracting") && afterStart)
                              || (kind == "finished" && (afterStart || last == "extracting"));
            EXPECT_TRUE (allowed) << last << " then " << e;
            last = kind;
        }
    }
};
} // namespace

TEST_F (DownloadQueue, EndToEndThroughStopsDropsAndTheWatchdog)
{
    // Set before the first download, so that the watchdog ends the drop of 12 and the stall of 11
    // well within the time waitForIdle allows.
    app.api->setWatchdogTiming (1500, 50);

    // A product without titles refuses the whole call at once.
    controller->download ({ 31, 11 });
    // Checked without pumping, so the refusal must be reported inside the call. 11 is given up
    // along with 31, although its own product has titles.
    EXPECT_EQ (recorder.events, std::vector<juce::String> { "finished 31" });
    ASSERT_FALSE (recorder.errors[31].empty());
    EXPECT_EQ (recorder.errors[31].front(), (DownloadErrorMessage { "Product has no sound bank titles configured", 3 }));
    EXPECT_TRUE (log.contains ("[DownloadController] ERROR: Cannot download sound bank package for product that has no sound bank titles configured (id: 9, name: Product 9)"));
    EXPECT_FALSE (controller->isDownloading());

    // The first answers fail in three ways: 21 hangs until the test releases it, 12 loses its
    // connection, and 11 hangs until the watchdog steps in, because release has already been
    // called when 11 is requested.
    hook (21, "800", R"("stallAfterBytes": 1200000)");
    hook (12, "700", R"("dropAfterBytes": 1200000)");
    hook (11, "700", R"("stallAfterBytes": 1200000)");

    // Idle: the ids go to the head, last first, so 21 starts.
    controller->download ({ 11, 12, 21 });
    // The state alone is not enough: some bytes must have arrived, or 21 could not count as partly
    // downloaded after the stop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return controller->getPackageState (21) == PackageState::downloading && controller->getDownloadProgress (21) > 0.0f; }, backgroundTimeoutMs));
    EXPECT_EQ (controller->getPackageState (11), PackageState::queued);

    // Forcing another package stops the running one; it stays partly downloaded and is not queued again.
    controller->forceDownload ({ 12 });
    EXPECT_EQ (recorder.count ("finished 21"), 0) << "the stop is reported on the message thread";
    service->release();

    ASSERT_TRUE (waitForIdle());
    // To the listener a stop is a finish with an empty archive list.
    ASSERT_EQ (recorder.finished[21].size(), 1u);
    EXPECT_TRUE (recorder.finished[21].front().empty());
    EXPECT_EQ (controller->getPackageState (21), PackageState::partlyDownloaded);

    // 12 was dropped mid-body and 11 stalled until the watchdog gave up: both came back and finished.
    EXPECT_TRUE (log.contains ("[API] Time out for stuck download (12)"));
    EXPECT_TRUE (log.contains ("[API] Time out for stuck download (11)"));
    EXPECT_EQ (controller->getPackageState (11), PackageState::downloaded);
    EXPECT_EQ (controller->getPackageState (12), PackageState::downloaded);

    // The hook for 21 is used up, so this request runs through and completes the partial package.
    controller->download ({ 21 });
    ASSERT_TRUE (waitForIdle());

    for (const int64_t id : { 11, 12, 21 })
    {
        SCOPED_TRACE (id);
        // A package may finish more than once. 21 has two entries, an empty one from the stop and
        // one with its sound bank, which gives a count of 1.
        int extractions = 0;
        for (const auto& list : recorder.finished[id])
            extractions += list.empty() ? 0 : 1;
        EXPECT_EQ (extractions, 1);
        const auto extracted = soundbanks.getChildFile (archives[id].getFileName());
        // Equal hashes show that the pieces fetched before and after an interruption were joined
        // without a gap or an overlap.
        EXPECT_EQ (sha256Of (extracted), sha256Of (archives[id]));
        expectOrderedEvents (id);
        // A default message means no error: neither the stop of 21 nor the broken attempts of 11
        // and 12 may reach the listener as failures.
        for (const auto& error : recorder.errors[id])
            EXPECT_EQ (error, DownloadErrorMessage());
    }

    const auto map = controller->getDownloadedSoundbanks();
    ASSERT_EQ (map.size(), 3u);
    EXPECT_EQ (map.at ("Drums One"), soundbanks.getChildFile ("Drums One.velorin"));
    EXPECT_EQ (map.at ("Keys"), soundbanks.getChildFile ("Keys.velorin"));
    EXPECT_TRUE (recorder.onMessageThreadOnly);
}

// Makes no request. State and progress are derived from two files, the partial package and the
// text file holding its full size, which are written by hand for package 11.
TEST_F (DownloadQueue, StateAndProgressOfPackagesOnDisk)
{
    const auto [partFile, sizeFile] = getPackageTemporaryFiles (app.productList[0].packages[0], app.folder);
    partFile.getParentDirectory().createDirectory();

    struct Case { const char* part; const char* size; float progress; PackageState state; };
    // Progress is the length of the part file divided by the stored size: 10 bytes of 40 give
    // 0.25, and 10 of 5 give 2.0, as the result is not capped at 1. If the size is absent, zero or
    // not a number, the package counts as not downloaded although the part file exists.
    const Case cases[] = {
        { "0123456789", nullptr, 0.0f, PackageState::notDownloaded },
        { "0123456789", "0", 0.0f, PackageState::notDownloaded },
        { "0123456789", "ten", 0.0f, PackageState::notDownloaded },
        { "0123456789", "40", 0.25f, PackageState::partlyDownloaded },
        { "0123456789", "5", 2.0f, PackageState::partlyDownloaded },
    };

    for (const auto& c : cases)
    {
        partFile.replaceWithText (c.part);
        // Removes the size file of the row before, so a null size means no file wherever that row
        // stands in the table.
        sizeFile.deleteFile();
        if (c.size != nullptr)
            sizeFile.replaceWithText (c.size);

        EXPECT_FLOAT_EQ (controller->getDownloadProgress (11), c.progress) << (c.size ? c.size : "none");
        EXPECT_EQ (controller->getPackageState (11), c.state);
    }

    // An id that belongs to no product yields 0 instead of a failure.
    EXPECT_EQ (controller->getDownloadProgress (999), 0.0f);

    // Reported as partly downloaded when the product list arrives.
    controller->productsChanged();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("finished 11") == 1; }, backgroundTimeoutMs));
    // The last row left 10 bytes against a size of 5, so 11 is partly downloaded and is the one
    // package reported.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "progress 11", "finished 11" }));
}

TEST_F (DownloadQueue, TitleMapTakesTheFirstArchiveByName)
{
    writeSoundbankArchive (soundbanks.getChildFile ("A.velorin"), "Same");
    writeSoundbankArchive (soundbanks.getChildFile ("B.velorin"), "Same");
    soundbanks.getChildFile ("C.velorin.part").replaceWithText ("partial");
    soundbanks.getChildFile ("Broken.velorin").replaceWithText ("no archive");

    // The files were written without the controller, so it is told of the change before the map is
    // read.
    controller->soundbankFolderChanged();
    const auto map = controller->getDownloadedSoundbanks();
    EXPECT_EQ (map.size(), 2u);
    EXPECT_EQ (map.at ("Same"), soundbanks.getChildFile ("A.velorin"));
    EXPECT_EQ (map.at (""), soundbanks.getChildFile ("Broken.velorin"));
}

TEST_F (DownloadQueue, RemovingQueuedIdsLeavesTheRunningDownloadAlone)
{
    hook (21, "800", R"("stallAfterBytes": 1200000)");
    // Later ids go to the head, so 21 runs and 11 waits behind it.
    controller->download ({ 11, 21 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return controller->getDownloadProgress (21) > 0.0f; }, backgroundTimeoutMs));

    controller->removeFromQueue ({ 11 });
    // 11 had not begun, so it falls back to not downloaded, whereas a removed running package
    // keeps its partial file.
    EXPECT_EQ (controller->getPackageState (11), PackageState::notDownloaded);
    EXPECT_EQ (controller->getPackageState (21), PackageState::downloading);

    service->release();
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (controller->getPackageState (21), PackageState::downloaded);
    // Counted after the queue ran empty, when 11 would have had its turn.
    EXPECT_EQ (recorder.count ("started 11"), 0);

    // Naming the running package cancels it; the queue then goes on.
    hook (12, "700", R"("stallAfterBytes": 1200000)");
    controller->download ({ 11, 12 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return controller->getDownloadProgress (12) > 0.0f; }, backgroundTimeoutMs));
    controller->removeFromQueue ({ 12 });
    // The finish must come while the answer is still held back, so cancelling may not depend on
    // the server sending more.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("finished 12") == 1; }, backgroundTimeoutMs));
    service->release();
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (controller->getPackageState (12), PackageState::partlyDownloaded);
    EXPECT_EQ (controller->getPackageState (11), PackageState::downloaded);
}

// Nothing is pumped between the calls, so stop requests hit a thread that may be starting, running
// or ending. A deadlock would hang inside the loop rather than fail a check.
TEST_F (DownloadQueue, SetQueueRightAfterAddToQueueDoesNotDeadlock)
{
    for (int i = 0; i < 20; ++i)
    {
        controller->download ({ 11 });
        controller->forceDownload ({ 12 });
        controller->clearQueue();
    }

    ASSERT_TRUE (waitForIdle());
    // The rounds may or may not have completed 11, so the check just excludes the downloaded state
    // once it is forgotten.
    controller->forgetDownloadedPackage (11);
    EXPECT_NE (controller->getPackageState (11), PackageState::downloaded);
}

TEST_F (DownloadQueue, DestructionClearsTheQueueAndPostedCallsDoNothing)
{
    hook (21, "800", R"("stallAfterBytes": 1200000)");
    controller->download ({ 11, 12, 21 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return controller->getDownloadProgress (21) > 0.0f; }, backgroundTimeoutMs));

    // 21 is still stalled and has not been released, so the destructor has to end a transfer that
    // receives nothing more.
    controller.reset();
    // Taken after the destructor, so the comparison covers just the messages that are delivered
    // later.
    const auto seen = recorder.events.size();
    pumpMessagesFor (200);
    EXPECT_EQ (recorder.events.size(), seen);
    // 12 was next in line and must not start when 21 is broken off.
    EXPECT_EQ (recorder.count ("started 12"), 0);
}

TEST_F (DownloadQueue, LargePackageResetMidBodyResumesFromTheExactByte)
{
    // A 72 MB sound bank in a package the connection breaks off in after 40 MB.
    constexpr int64_t resetAt = 40ll * 1024 * 1024;
    const auto bank = writeSoundbankArchive (work.getChildFile ("banks/Big.velorin"), "Big", 72ll * 1024 * 1024);
    const auto package = work.getChildFile ("package-51.zip");
    writePackage (package, { { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
    // Guards the test itself: if the package had packed down to under 40 MB, the connection would
    // never break inside it.
    ASSERT_GE (package.getSize(), 64ll * 1024 * 1024);

    // The new table holds package 51 alone and replaces the one from the constructor; no other
    // package is requested here.
    auto fixture = AccountService::defaultFixture();
    fixture["packages"] = web::json::value::parse ("{\"51\": {\"file\": \"" + package.getFullPathName().toStdString() + "\"}}");
    service->setFixture (fixture);
    app.productList.push_back (product (10, 1000, { { 51, "Big", 72 } }, { "Big" }));
    hook (51, "1000", "\"dropAfterBytes\": " + std::to_string (resetAt));

    controller->download ({ 51 });
    // Allows more than the default, since the watchdog keeps its own timing here and 72 MB have to
    // be sent and extracted.
    ASSERT_TRUE (waitForIdle (120000));

    EXPECT_TRUE (log.contains ("[API] Time out for stuck download (51)"));
    EXPECT_EQ (controller->getPackageState (51), PackageState::downloaded);
    ASSERT_FALSE (recorder.errors[51].empty());
    EXPECT_EQ (recorder.errors[51].back(), DownloadErrorMessage());
    EXPECT_EQ (sha256Of (soundbanks.getChildFile ("Big.velorin")), sha256Of (bank));

    // The second request asks for the rest from the last byte written: only the piece being read
    // when the connection broke is fetched again.
    std::vector<std::string> ranges;
    // as_array refers into this value, so it must outlive the loop. A request without a Range
    // header is noted as an empty text, which keeps one entry per request in order.
    const auto requests = service->requestLog();
    for (const auto& request : requests.as_array())
        if (request.at ("path").as_string().find ("/download/1000/51") != std::string::npos)
            ranges.push_back (AccountService::header (request, "Range").is_null() ? "" : AccountService::header (request, "Range").as_string());
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_EQ (ranges[0], "");
    ASSERT_TRUE (juce::String (ranges[1]).startsWith ("bytes="));
    // From "bytes=41000000-" this reads 41000000, as the number ends at the dash. The break is at
    // 41943040, so the offset must lie above 40894464: less than 1 MiB may be fetched twice.
    const auto resumedFrom = juce::String (ranges[1]).fromFirstOccurrenceOf ("=", false, false).getLargeIntValue();
    EXPECT_LE (resumedFrom, resetAt);
    EXPECT_GT (resumedFrom, resetAt - 1048576);
}
