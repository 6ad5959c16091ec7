// The downloader as a user meets it: the real application object and window, a private keyring,
// a home and library of the test's own, and the local account service with three products. Then
// the built program itself, started on that home.

#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/ProductRow.h"
#include "downloader/app/ui/SoundBankView.h"
#include "downloader/app/ui/WelcomeView.h"
#include "downloader/service/SoundbankDatabase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/downloader/app/ProductActionsFixture.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace velorin::test;

namespace
{
const juce::String endMarker ("***** end of log *****");

struct EndToEnd : AppWithService
{
    juce::Component* view() { return app->getMainWindow()->getView(); }
    std::map<int, juce::File> banks; // package id → the archive it carries

    /** Orchestra (with a picture), Untitled (no sound-bank titles) and Pianos (no picture); each
        package holds its bank behind 3 MB of filler. */
    void serveThreeProducts()
    {
        auto packages = web::json::value::object();
        for (const auto& [id, title] : { std::pair<int, juce::String> { 11, "Orchestra" }, { 21, "Untitled" }, { 31, "Pianos" } })
        {
            banks[id] = writeSoundbankArchive (work.getChildFile ("banks").getChildFile (title + ".velorin"), title);
            const auto package = work.getChildFile ("package-" + juce::String (id) + ".zip");
            writePackage (package, { { "Extra.bin", filler (3000000, id) }, { banks[id].getFileName(), {}, PackageEntry::Kind::file, banks[id] } });
            packages[std::to_string (id)] = web::json::value::parse ("{\"file\": \"" + package.getFullPathName().toStdString() + "\"}");
        }

        auto files = web::json::value::object();
        files["orchestra.png"] = web::json::value::string (writePicture (work.getChildFile ("orchestra.png"), juce::Colours::red).getFullPathName().toStdString());

        serve ("[{ \"product_id\": 1, \"product_name\": \"Orchestra\", \"registration_date\": 300, \"serial_registration_id\": 100,"
               "   \"soundbanks\": [{\"id\": 11, \"name\": \"Orchestra\", \"size_mb\": 3}], \"soundbank_properties\": [\"Orchestra\"],"
               "   \"product_image_url\": \"" + picturesUrl ("orchestra.png") + "\" },"
               " { \"product_id\": 2, \"product_name\": \"Untitled\", \"registration_date\": 200, \"serial_registration_id\": 200,"
               "   \"soundbanks\": [{\"id\": 21, \"name\": \"Untitled\", \"size_mb\": 3}], \"soundbank_properties\": [] },"
               " { \"product_id\": 3, \"product_name\": \"Pianos\", \"registration_date\": 100, \"serial_registration_id\": 300,"
               "   \"soundbanks\": [{\"id\": 31, \"name\": \"Pianos\", \"size_mb\": 3}], \"soundbank_properties\": [\"Pianos\"] }]",
               files, packages);
    }

    /** The row of the product on the sound-bank view, or null. */
    ProductTableComponents::Row* row (int64_t productId)
    {
        if (auto* bankView = soundBankView())
            for (auto& r : bankView->productTable.table.rows)
                if (r->product.productId == productId)
                    return r.get();
        return nullptr;
    }

    juce::String statusOf (int64_t productId)
    {
        auto* r = row (productId);
        return r == nullptr ? juce::String ("<no row>") : r->statusDisplay.statusLabel.getText();
    }

    std::vector<web::json::value> packageRequests (int packageId, int serial)
    {
        return requestsTo ("/rest/downloader/1.0/download/" + juce::String (serial) + "/" + juce::String (packageId));
    }

    /** The bytes of the player's view of a sample: a front end of its own on the same library file. */
    static juce::MemoryBlock readSampleAsThePlayerDoes (const juce::String& title, juce::String& archivePath)
    {
        VelorinLibraryDatabase player;
        player.reloadSoundbanks();
        auto* bank = player.getSoundbankByTitle (title);
        if (bank == nullptr)
            return {};
        archivePath = bank->getFullPathName();
        juce::MemoryBlock bytes;
        if (auto stream = player.openSampleStream ("velorin:" + title + "/Samples/one.wav"))
            stream->readIntoMemoryBlock (bytes);
        return bytes;
    }
};

/** A button of the popup on screen with that text, or null. */
juce::Button* popupButton (juce::Component* popup, const juce::String& text)
{
    if (popup != nullptr)
        for (auto* child : popup->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
    return nullptr;
}
} // namespace

TEST_F (EndToEnd, FirstRunSignInDownloadMoveUninstallThenTheProgramSignsInAgainAndQuitsOnSigint)
{
    serveThreeProducts();
    openApp();
    openWindow();

    // First run: the welcome view; the folder is chosen.
    auto* welcome = dynamic_cast<WelcomeView*> (view());
    ASSERT_NE (welcome, nullptr);
    const auto banksFolder = work.getChildFile ("My Soundbanks");
    {
        DesktopSeams::ScopedFolderChooser chooser ([&] (const juce::String&) { return banksFolder; });
        click (*welcome->button);
    }
    auto* login = dynamic_cast<LoginView*> (view());
    ASSERT_NE (login, nullptr);

    // Sign in with "Stay logged in".
    login->emailEditor.setText ("test@example.com");
    login->passwordEditor.setText ("p@ss w+rd&=");
    click (*login->stayLoggedInButton);
    click (*login->loginButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return soundBankView() != nullptr && row (3) != nullptr; }, serviceTimeoutMs));
    EXPECT_NE (stored ("apiKey"), "<none>");
    EXPECT_EQ (soundBankView()->productTable.table.rows.size(), 3u);
    EXPECT_TRUE (soundBankView()->folderLine.getText().startsWith ("Soundbank Folder: " + banksFolder.getFullPathName() + " ("));

    // "Download" on the product without titles: the agreement first, then its error.
    click (*row (2)->statusDisplay.downloadButton);
    auto* agreement = onScreen<LicenseAgreementOverlay>();
    ASSERT_NE (agreement, nullptr);
    click (agreement->yesButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return message() != "<none>"; }));
    EXPECT_EQ (message(), "Download soundbank: Untitled | Product has no sound bank titles configured");
    click (onScreen<MessageOverlay>()->okButton);

    // "Download" on Pianos: the service drops the body part-way; resuming asks for the rest only.
    service.addHook (web::json::value::parse (R"({"path": "/rest/downloader/1.0/download/300/31", "times": 1, "dropAfterBytes": 1200000})"));
    click (*row (3)->statusDisplay.downloadButton);
    EXPECT_EQ (onScreen<LicenseAgreementOverlay>(), nullptr); // accepted in this sign-in already
    ASSERT_TRUE (pumpMessagesUntil ([this] { return statusOf (3) == "Paused" || packageRequests (31, 300).size() > 1; }, serviceTimeoutMs));
    if (statusOf (3) == "Paused")
        click (*row (3)->statusDisplay.resumeButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return statusOf (3) == "Installed"; }, serviceTimeoutMs));

    const auto requests = packageRequests (31, 300);
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_TRUE (AccountService::header (requests[0], "Range").is_null());
    const auto range = AccountService::header (requests[1], "Range");
    ASSERT_TRUE (range.is_string());
    const juce::String rangeText (range.as_string());
    EXPECT_TRUE (rangeText.startsWith ("bytes=") && rangeText.endsWith ("-")) << rangeText;
    EXPECT_GT (rangeText.fromFirstOccurrenceOf ("=", false, false).getLargeIntValue(), 0);
    EXPECT_EQ (sha256Of (banksFolder.getChildFile ("Pianos.velorin")), sha256Of (banks[31]));

    // The player's front end, on the same file while the downloader runs, reads the sample.
    juce::String archivePath;
    auto sample = readSampleAsThePlayerDoes ("Pianos", archivePath);
    EXPECT_EQ (archivePath, banksFolder.getChildFile ("Pianos.velorin").getFullPathName());
    EXPECT_EQ (sample.toString(), filler (64, 1));

    // Change the folder: the archive, the library row, the model, the setting and the line follow.
    const auto movedFolder = work.getChildFile ("Moved Soundbanks");
    {
        DesktopSeams::ScopedFolderChooser chooser ([&] (const juce::String&) { return movedFolder; });
        click (soundBankView()->changeFolderButton);
    }
    auto* question = onScreen<ConfirmOverlay>();
    ASSERT_NE (question, nullptr);
    click (question->okButton);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return message() == "Move soundbanks | Soundbanks were successfully moved."; },
                                    serviceTimeoutMs));
    EXPECT_FALSE (banksFolder.getChildFile ("Pianos.velorin").exists());
    EXPECT_EQ (sha256Of (movedFolder.getChildFile ("Pianos.velorin")), sha256Of (banks[31]));
    sample = readSampleAsThePlayerDoes ("Pianos", archivePath);
    EXPECT_EQ (archivePath, movedFolder.getChildFile ("Pianos.velorin").getFullPathName());
    EXPECT_EQ (sample.toString(), filler (64, 1));
    EXPECT_EQ (app->getSettings().properties->getValue ("soundbankFolder"), movedFolder.getFullPathName());
    EXPECT_TRUE (soundBankView()->folderLine.getText().startsWith ("Soundbank Folder: " + movedFolder.getFullPathName() + " ("));
    EXPECT_EQ (statusOf (3), "Installed");
    click (onScreen<MessageOverlay>()->okButton);

    // Uninstall through the row's menu.
    click (*row (3)->menuButton);
    auto* uninstall = popupButton (main().getPopup(), "Uninstall");
    ASSERT_NE (uninstall, nullptr);
    click (*uninstall);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return message() == "Uninstall soundbank | Successfully uninstalled soundbank!"; },
                                    serviceTimeoutMs));
    EXPECT_FALSE (movedFolder.getChildFile ("Pianos.velorin").exists());
    EXPECT_EQ (readSampleAsThePlayerDoes ("Pianos", archivePath).getSize(), 0u);
    EXPECT_EQ (statusOf (3), "Missing");

    // Quit.
    closeApp();
    const auto tokenRequests = requestsTo ("/rest/vendrix/v1/tokens").size();
    const auto productRequests = requestsTo ("/rest/downloader/1.0/products").size();
    EXPECT_EQ (tokenRequests, 1u);

    // The real program on that home: the stored keys sign in without a sign-in request; SIGINT
    // ends it cleanly.
    const juce::File program (VELORIN_DOWNLOADER_PROGRAM);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    const auto logBefore = home.logLines().size();
    const auto programPath = program.getFullPathName().toStdString();
    char* argv[] = { const_cast<char*> (programPath.c_str()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, programPath.c_str(), nullptr, nullptr, argv, environ), 0);

    const auto loadedAgain = pumpMessagesUntil ([&] {
        const auto lines = home.logLines();
        for (int i = logBefore; i < lines.size(); ++i)
            if (lines[i].contains ("[ProductController] WARNING: Product has no sound bank titles configured"))
                return true;
        return false;
    }, serviceTimeoutMs);
    ::kill (pid, SIGINT);
    int status = -1;
    const auto ended = pumpMessagesUntil ([&] { return ::waitpid (pid, &status, WNOHANG) == pid; }, serviceTimeoutMs);
    if (! ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
    }
    EXPECT_TRUE (loadedAgain);
    ASSERT_TRUE (ended);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (requestsTo ("/rest/vendrix/v1/tokens").size(), tokenRequests);
    EXPECT_EQ (requestsTo ("/rest/downloader/1.0/products").size(), productRequests + 1);

    juce::StringArray lines;
    for (const auto& line : home.logLines())
        if (line.isNotEmpty())
            lines.add (line);
    // The end of the program's run: the shutdown, the queue emptied as the objects go, the marker.
    ASSERT_GE (lines.size(), 3);
    const auto tail = juce::StringArray (lines.begin() + lines.size() - 3, 3).joinIntoString ("\n");
    EXPECT_TRUE (lines[lines.size() - 3].endsWith ("[App] shutdown")) << tail;
    EXPECT_TRUE (lines[lines.size() - 2].endsWith ("[DownloadController] clearing download queue")) << tail;
    EXPECT_TRUE (lines[lines.size() - 1].endsWith (endMarker)) << tail;

    // Logout in the application clears the keys and the agreement.
    recorder.events.clear();
    openApp();
    openWindow();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return soundBankView() != nullptr; }, serviceTimeoutMs));
    EXPECT_TRUE (app->getSettings().wasSoundbankLicenseAgreementAccepted());
    app->getLoginController().logout();
    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_EQ (stored ("apiKey"), "<none>");
    EXPECT_EQ (stored ("apiToken"), "<none>");
    EXPECT_FALSE (app->getSettings().wasSoundbankLicenseAgreementAccepted());
    EXPECT_NE (dynamic_cast<LoginView*> (view()), nullptr);
}
