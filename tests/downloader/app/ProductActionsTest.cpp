#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/LicenseAgreementOverlay.h"
#include "downloader/service/PackageDownload.h"
#include "downloader/service/SoundbankDatabase.h"
#include "tests/downloader/app/ProductActionsFixture.h"
#include "tests/downloader/common/TestPackages.h"
#include "settings/VelorinDocuments.h"

using namespace velorin::test;

namespace
{
const juce::String acceptedLine ("[LicenseAgreementController] Soundbank license agreement was accepted.");


const std::vector<ProductSpec> fourProducts = {
    { 1, "Alpha", 400, { { 11, "Alpha" } } },
    { 2, "Beta", 300, { { 21, "Beta" } } },
    { 3, "Gamma", 200, { { 31, "Gamma" } } },
    { 4, "Delta", 100, { { 41, "Delta" } } },
};
} // namespace

TEST_F (Actions, TheAgreementGateAsksUntilYesAndAgainAfterASignOut)
{
    ASSERT_TRUE (start (fourProducts));
    auto& settings = app->getSettings();
    ASSERT_FALSE (settings.wasSoundbankLicenseAgreementAccepted());

    // "No": false, nothing starts, the flag stays.
    products().downloadProduct (1);
    auto* panel = onScreen<LicenseAgreementOverlay>();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isAsking());
    EXPECT_EQ (state (11), PackageState::notDownloaded);
    click (panel->noButton);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr);
    EXPECT_EQ (state (11), PackageState::notDownloaded);
    EXPECT_FALSE (settings.wasSoundbankLicenseAgreementAccepted());

    // A panel replaced before an answer never answers: only the second request goes ahead.
    stall (21, 2);
    products().downloadProduct (1);
    auto* replaced = onScreen<LicenseAgreementOverlay>();
    products().downloadProduct (2);
    panel = onScreen<LicenseAgreementOverlay>();
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel, replaced);
    click (panel->yesButton);
    EXPECT_TRUE (settings.wasSoundbankLicenseAgreementAccepted());
    EXPECT_EQ (countLines (acceptedLine), 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return state (21) == PackageState::downloading; }, serviceTimeoutMs));
    EXPECT_EQ (state (11), PackageState::notDownloaded);

    // Accepted: answered at once, without a panel; the line is not written again.
    bool answered = false;
    app->getLicenseAgreementController().ensureAccepted ([&] (bool accepted) { answered = accepted; });
    EXPECT_TRUE (answered);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr);
    products().downloadProduct (3);
    EXPECT_EQ (state (31), PackageState::queued);
    EXPECT_EQ (countLines (acceptedLine), 1);

    // The answer arrives after the panel has gone.
    releaseOnceRequested (21, 2);
    ASSERT_TRUE (waitForIdle());
    recorder.events.clear();
    app->getLoginController().logout();
    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_FALSE (settings.wasSoundbankLicenseAgreementAccepted());

    bool panelGoneWhenAnswered = false;
    app->getLicenseAgreementController().ensureAccepted ([&] (bool accepted)
    {
        answered = accepted;
        panelGoneWhenAnswered = onScreen<LicenseAgreementOverlay>() == nullptr;
    });
    answered = false;
    ASSERT_NE (onScreen<LicenseAgreementOverlay>(), nullptr);
    click (onScreen<LicenseAgreementOverlay>()->yesButton);
    EXPECT_TRUE (answered);
    EXPECT_TRUE (panelGoneWhenAnswered);
}

TEST_F (Actions, ThePanelInBothModes)
{
    ASSERT_TRUE (start ({}));
    ASSERT_EQ (main().getWidth(), 1067);
    ASSERT_EQ (main().getHeight(), 600);

    for (const auto asking : { true, false })
    {
        SCOPED_TRACE (asking ? "asking" : "view");
        bool called = false;
        main().showOverlay (std::make_unique<LicenseAgreementOverlay> (asking ? std::function<void (bool)> ([&] (bool) { called = true; })
                                                                              : std::function<void (bool)>()));
        auto* panel = onScreen<LicenseAgreementOverlay>();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (233, 10, 600, 580));
        EXPECT_EQ (panel->agreementEditor.getBounds(), juce::Rectangle<int> (10, 30, 580, 470));
        EXPECT_EQ (panel->agreementEditor.getText(), getLicenseAgreementText().trim());
        EXPECT_TRUE (panel->agreementEditor.isReadOnly());

        const auto shown = [] (juce::Component& c) { return c.isVisible() && ! c.getBounds().isEmpty(); };
        EXPECT_TRUE (shown (panel->saveButton));
        EXPECT_EQ (shown (panel->statementLabel), asking);
        EXPECT_EQ (shown (panel->yesButton), asking);
        EXPECT_EQ (shown (panel->noButton), asking);
        EXPECT_EQ (shown (panel->closeButton), ! asking);
        EXPECT_EQ ((asking ? panel->noButton : panel->closeButton).getRight(), 600);

        if (! asking)
        {
            click (panel->closeButton);
            EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr);
        }
        EXPECT_FALSE (called);
    }

    // Both languages, at about 20 KB.
    const auto text = getLicenseAgreementText();
    EXPECT_GT (text.getNumBytesAsUTF8(), 15000u);
    EXPECT_TRUE (text.contains ("LICENSE AGREEMENT") && text.contains ("LIZENZVEREINBARUNG"));
}

TEST_F (Actions, SaveAsPdfReplacesTheFileWholeOrNotAtAll)
{
    ASSERT_TRUE (start ({}));
    const auto folder = work.getChildFile ("Saved");
    folder.createDirectory();
    juce::File answer;
    DesktopSeams::ScopedFolderChooser chooser ([&] (const juce::String& title)
    {
        EXPECT_EQ (title, "Please select where to save the file...");
        return answer;
    });

    main().showOverlay (std::make_unique<LicenseAgreementOverlay> (nullptr));
    auto* panel = onScreen<LicenseAgreementOverlay>();
    ASSERT_NE (panel, nullptr);

    // Cancelled: nothing written.
    click (panel->saveButton);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 0);

    // Twice, over a stale file: one complete document.
    const auto target = folder.getChildFile ("Orvane License Agreement.pdf");
    target.replaceWithText ("an older, shorter file");
    answer = folder;
    click (panel->saveButton);
    click (panel->saveButton);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), panel); // the panel stays
    juce::MemoryBlock saved;
    ASSERT_TRUE (target.loadFileAsData (saved));
    EXPECT_EQ (saved.getSize(), 66415u);
    EXPECT_TRUE (saved == getLicenseAgreementPdf());
    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    EXPECT_EQ (bytes.rfind ("%PDF-1.3\n", 0), 0u);
    EXPECT_NE (bytes.find ("/Count 8"), std::string::npos);
    EXPECT_EQ (bytes.substr (bytes.size() - 6), "%%EOF\n");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // The name taken by a folder: the rename fails, and neither a PDF nor a temporary file is left.
    const auto blocked = work.getChildFile ("Blocked");
    blocked.getChildFile ("Orvane License Agreement.pdf").getChildFile ("inside").create();
    answer = blocked;
    click (panel->saveButton);
    EXPECT_TRUE (blocked.getChildFile ("Orvane License Agreement.pdf").isDirectory());
    EXPECT_EQ (blocked.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);
    EXPECT_TRUE (saveLicenseAgreementPdf (blocked).failed());
    EXPECT_TRUE (saveLicenseAgreementPdf (work.getChildFile ("Missing")).failed());
}

TEST_F (Actions, DownloadAllAsksOnceAndQueuesEveryProductInListOrder)
{
    ASSERT_TRUE (start (fourProducts));
    stall (11, 1);

    products().downloadAll();
    auto* panel = onScreen<LicenseAgreementOverlay>();
    ASSERT_NE (panel, nullptr);
    click (panel->yesButton);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr); // one question for all

    // The first product starts the idle queue; the others are appended in list order.
    EXPECT_EQ (queueingOrder(), (std::vector<int> { 11, 21, 31, 41 }));
    for (const auto& [id, name] : { std::pair (1, "Alpha"), std::pair (2, "Beta"), std::pair (3, "Gamma"), std::pair (4, "Delta") })
        EXPECT_EQ (countLines ("[ProductController] Downloading soundbanks for product (id: " + juce::String (id) + ", name: " + name + ")..."), 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return state (11) == PackageState::downloading; }, serviceTimeoutMs));
    for (const int id : { 21, 31, 41 })
        EXPECT_EQ (state (id), PackageState::queued);
    EXPECT_EQ (countLines (acceptedLine), 1);

    releaseOnceRequested (11, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (4) == ProductStatus::installed; }, serviceTimeoutMs));

    // Everything downloaded: nothing logged, queued or told.
    ASSERT_TRUE (waitForIdle());
    pumpMessagesFor (200);
    const auto lines = home.logLines().size();
    events.events.clear();
    products().downloadProduct (2);
    pumpMessagesFor (100);
    EXPECT_EQ (home.logLines().size(), lines);
    EXPECT_TRUE (events.events.isEmpty()) << events.events.joinIntoString (", ");
    EXPECT_EQ (packageRequests (21, 2).size(), 1u);
}

TEST_F (Actions, PausingCancelsTheRunningDownloadAndKeepsTheOthersQueued)
{
    ASSERT_TRUE (start (fourProducts));
    accept();
    stall (11, 1);
    products().downloadAll();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (11) > 0.0f; }, serviceTimeoutMs));
    EXPECT_EQ (status (1), ProductStatus::downloading);

    products().stopDownloads (1);
    ASSERT_TRUE (waitForIdle());
    EXPECT_TRUE (logContains ("[ProductController] stopping downloads for product (id: 1)"));
    EXPECT_EQ (status (1), ProductStatus::paused);
    const auto [partFile, sizeFile] = getPackageTemporaryFiles (app->getModel().findProduct (1)->packages[0], soundbanks.getFullPathName());
    EXPECT_TRUE (partFile.existsAsFile()); // kept for the resume
    for (const int id : { 2, 3, 4 })
        EXPECT_EQ (status (id), ProductStatus::queued) << id;

    // A product that only waits leaves the queue at once, and whoever shows it hears so.
    recorder.events.clear();
    products().stopDownloads (2);
    EXPECT_EQ (status (2), ProductStatus::missing);
    EXPECT_TRUE (recorder.has ("status 2")) << recorder.events.joinIntoString (", ");

    // Nothing downloads until the next request.
    pumpMessagesFor (300);
    EXPECT_FALSE (downloads().isDownloading());
    for (const auto& [packageId, productId] : { std::pair (21, 2), std::pair (31, 3), std::pair (41, 4) })
        EXPECT_TRUE (packageRequests (packageId, productId).empty()) << packageId;

    // Resuming asks for the rest of the package and then takes the others in their order.
    service.release();
    products().downloadProduct (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (1) == ProductStatus::installed && status (4) == ProductStatus::installed; },
                                    serviceTimeoutMs));
    const auto requests = packageRequests (11, 1);
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_FALSE (AccountService::header (requests[1], "Range").is_null());
    EXPECT_EQ (sha256Of (soundbanks.getChildFile ("Alpha.velorin")), sha256Of (banks[11]));
}

TEST_F (Actions, ForcingAProductStopsAnotherOnesDownload)
{
    ASSERT_TRUE (start ({ { 1, "Alpha", 400, { { 11, "Alpha" }, { 12, "Alpha Two" } } },
                          { 2, "Beta", 300, { { 21, "Beta" } } },
                          { 3, "Gamma", 200, { { 31, "Gamma" } } } }));
    accept();
    for (const auto& [packageId, productId] : { std::pair (12, 1), std::pair (21, 2), std::pair (31, 3) })
        stall (packageId, productId);

    // An idle queue takes a product's packages last first: 12 runs, 11 waits.
    products().downloadAll();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (12) > 0.0f; }, serviceTimeoutMs));
    EXPECT_EQ (state (11), PackageState::queued);

    // More of the stopped product waits in the queue: it shows queued.
    products().forceDownload (2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (21) > 0.0f; }, serviceTimeoutMs));
    EXPECT_EQ (state (12), PackageState::partlyDownloaded);
    EXPECT_EQ (status (1), ProductStatus::queued);
    EXPECT_EQ (status (2), ProductStatus::downloading);

    // Nothing more of it waits: it shows paused.
    products().forceDownload (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (31) > 0.0f; }, serviceTimeoutMs));
    EXPECT_EQ (status (2), ProductStatus::paused);
    EXPECT_EQ (status (3), ProductStatus::downloading);
    EXPECT_EQ (status (1), ProductStatus::queued);
    service.release();
    ASSERT_TRUE (waitForIdle());
}

TEST_F (Actions, TheWatchdogLeavesDownloadsThatHaveEndedAlone)
{
    ASSERT_TRUE (start ({ { 1, "Alpha", 200, { { 11, "Alpha" } } }, { 2, "Beta", 100, { { 21, "Beta" } } } }));
    accept();
    // The watchdog's limit shortened from 61 s (still long enough that a download on a slow
    // machine is never taken for a stuck one), and a tick as often as the test can take.
    constexpr int stuckLimitMs = 3000;
    app->getApi().setWatchdogTiming (stuckLimitMs, 50);
    service.addHook (web::json::value::parse (R"({"path": "/rest/downloader/1.0/download/200/21", "times": 1, "status": 503, "body": "busy"})"));

    // One package arrives and is installed; the other one's download fails.
    products().downloadProduct (1);
    products().downloadProduct (2);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (1) == ProductStatus::installed; }, serviceTimeoutMs));
    ASSERT_TRUE (waitForIdle());
    EXPECT_NE (app->getSoundbankDatabase()->findSoundbankByTitle ("Alpha"), nullptr);
    EXPECT_TRUE (logContains ("[Api] Error downloading soundbank package (id: 21): busy (status code: 503)"));

    // Uninstalled at once, and the program runs on for more than two of the watchdog's periods.
    products().uninstallProduct (1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.has ("uninstallFinished 1"); }, serviceTimeoutMs));
    pumpMessagesFor (2 * stuckLimitMs + 500);

    EXPECT_FALSE (logContains ("Time out for stuck download"));
    EXPECT_EQ (packageRequests (11, 1).size(), 1u);
    EXPECT_EQ (packageRequests (21, 2).size(), 1u);
    EXPECT_EQ (countLines ("[SoundbankDatabase] Importing soundbank"), 1);
    EXPECT_EQ (app->getSoundbankDatabase()->findSoundbankByTitle ("Alpha"), nullptr);
    EXPECT_FALSE (soundbanks.getChildFile ("Alpha.velorin").exists());
    EXPECT_EQ (status (1), ProductStatus::missing);
    EXPECT_TRUE (app->getApi().getRunningDownloads().empty());
}

TEST_F (Actions, AnUnknownProductGetsItsLineAndNothingElse)
{
    ASSERT_TRUE (start (fourProducts));
    accept();
    auto& controller = products();

    const struct
    {
        std::function<void()> action;
        juce::String line;
    } cases[] = {
        { [&] { controller.downloadProduct (99); }, "[ProductController] Error downloading soundbanks for product (id: 99): could not find product in model" },
        { [&] { controller.forceDownload (99); }, "[ProductController] WARNING: no product with ID 99" },
        { [&] { controller.stopDownloads (99); }, "[ProductController] WARNING: no product with ID 99" },
        { [&] { controller.importProduct (99); }, "[ProductController] Error importing soundbanks for product (id: 99): could not find product in model" },
        { [&] { controller.uninstallProduct (99); }, "[ProductController] Error uninstalling soundbanks of product (id: 99): could not find product in model" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        const auto before = countLines (c.line);
        events.events.clear();
        c.action();
        pumpMessagesFor (100);
        EXPECT_EQ (countLines (c.line), before + 1);
        EXPECT_FALSE (downloads().isDownloading());
        // Only an uninstall says that it began; it never says it ended.
        for (const auto& event : events.events)
            EXPECT_EQ (event, "uninstallStarted 99");
    }
    EXPECT_TRUE (queueingOrder().empty());
}

TEST_F (Actions, ImportingThenUninstallingAProductOfTwoBanks)
{
    ASSERT_TRUE (start ({ { 5, "Pair", 100, { { 51, "Left" }, { 52, "Right" } } } }));
    auto* database = app->getSoundbankDatabase();
    for (const auto& [packageId, title] : { std::pair (51, "Left"), std::pair (52, "Right") })
        ASSERT_TRUE (banks[packageId].copyFileTo (soundbanks.getChildFile (juce::String (title) + ".velorin")));
    downloads().rescanSoundbankFolder();
    products().refreshProductStatus (5);
    ASSERT_EQ (status (5), ProductStatus::notImported);

    // Both imports run until their ends are told on this thread.
    products().importProduct (5);
    for (const auto* title : { "Left", "Right" })
        EXPECT_TRUE (app->getImportController().isImporting (soundbanks.getChildFile (juce::String (title) + ".velorin"))) << title;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (5) == ProductStatus::installed; }, serviceTimeoutMs));
    EXPECT_TRUE (logContains ("[ProductController] Importing soundbanks for product (id: 5, name: Pair)..."));
    ASSERT_NE (database->findSoundbankByTitle ("Left"), nullptr);
    ASSERT_NE (database->findSoundbankByTitle ("Right"), nullptr);

    events.events.clear();
    products().uninstallProduct (5);
    ASSERT_FALSE (events.events.isEmpty());
    EXPECT_EQ (events.events[0], "uninstallStarted 5");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.has ("uninstallFinished 5"); }, serviceTimeoutMs));
    EXPECT_EQ (events.finishedErrors, juce::StringArray (""));
    EXPECT_TRUE (logContains ("[ProductController] Uninstalling soundbanks of product (id: 5, name: Pair)..."));
    EXPECT_EQ (database->findSoundbankByTitle ("Left"), nullptr);
    EXPECT_EQ (database->findSoundbankByTitle ("Right"), nullptr);
    EXPECT_EQ (soundbanks.getNumberOfChildFiles (juce::File::findFiles, "*.velorin"), 0);
    EXPECT_TRUE (downloads().getDownloadedSoundbanks().empty()); // rescanned
    EXPECT_EQ (status (5), ProductStatus::missing);

    // Nothing left to uninstall: an empty report all the same.
    events.finishedErrors.clear();
    products().uninstallProduct (5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.finishedErrors.size() == 1; }, serviceTimeoutMs));
    EXPECT_EQ (events.finishedErrors[0], "");
}

TEST_F (Actions, AnArchiveThatCannotBeDeletedIsReportedAndBothBanksStillLeave)
{
    ASSERT_TRUE (start ({ { 5, "Pair", 100, { { 51, "Left" }, { 52, "Right" } } } }));
    auto* database = app->getSoundbankDatabase();
    for (const auto& [packageId, title] : { std::pair (51, "Left"), std::pair (52, "Right") })
    {
        const auto archive = soundbanks.getChildFile (juce::String (title) + ".velorin");
        ASSERT_TRUE (banks[packageId].copyFileTo (archive));
        ASSERT_EQ (database->importSoundbank (archive.getFullPathName()).status, 0);
    }
    downloads().rescanSoundbankFolder();

    // Permissions cannot keep one of two files in a folder from being deleted (and root may
    // delete anything), but a non-empty folder cannot be deleted as a file by anyone: the
    // archive's path is taken by one after the folder was scanned.
    const auto stuck = soundbanks.getChildFile ("Right.velorin");
    ASSERT_TRUE (stuck.deleteFile());
    ASSERT_TRUE (stuck.getChildFile ("held").create());

    products().uninstallProduct (5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.has ("uninstallFinished 5"); }, serviceTimeoutMs));
    ASSERT_EQ (events.finishedErrors.size(), 1);
    EXPECT_EQ (events.finishedErrors[0], stuck.getFullPathName() + ": Could not delete file.");
    EXPECT_EQ (database->findSoundbankByTitle ("Left"), nullptr);
    EXPECT_EQ (database->findSoundbankByTitle ("Right"), nullptr);
    EXPECT_FALSE (soundbanks.getChildFile ("Left.velorin").exists());
}

TEST_F (Actions, SignInDownloadThroughTheAgreementPauseResumeImportAndUninstall)
{
    ASSERT_TRUE (start ({ { 6, "Journey", 100, { { 61, "Journey" } } } }));
    auto* database = app->getSoundbankDatabase();
    const auto archive = soundbanks.getChildFile ("Journey.velorin");
    stall (61, 6);

    // Download through the agreement.
    products().downloadProduct (6);
    ASSERT_NE (onScreen<LicenseAgreementOverlay>(), nullptr);
    click (onScreen<LicenseAgreementOverlay>()->yesButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return downloads().getDownloadProgress (61) > 0.0f; }, serviceTimeoutMs));
    EXPECT_EQ (state (61), PackageState::downloading);
    EXPECT_EQ (status (6), ProductStatus::downloading);

    // Pause: out of the queue, the part file stays, no archive yet.
    products().stopDownloads (6);
    ASSERT_TRUE (waitForIdle());
    EXPECT_EQ (state (61), PackageState::partlyDownloaded);
    EXPECT_EQ (status (6), ProductStatus::paused);
    EXPECT_FALSE (archive.exists());

    // Resume: the rest arrives, the import starts by itself and the bank is in the library.
    service.release();
    products().downloadProduct (6);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return status (6) == ProductStatus::installed; }, serviceTimeoutMs));
    EXPECT_EQ (sha256Of (archive), sha256Of (banks[61]));
    const auto installed = database->findSoundbankByTitle ("Journey");
    ASSERT_NE (installed, nullptr);

    // Uninstall: the library row and the archive go.
    products().uninstallProduct (6);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return events.has ("uninstallFinished 6"); }, serviceTimeoutMs));
    EXPECT_EQ (events.finishedErrors, juce::StringArray (""));
    EXPECT_EQ (database->findSoundbankByTitle ("Journey"), nullptr);
    EXPECT_FALSE (archive.exists());
    EXPECT_EQ (status (6), ProductStatus::missing);
}
