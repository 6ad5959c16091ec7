/*
 * Drives the application through its soundbank folder controller, view controller and views, then
 * checks what each action left in the model, the settings, the log, on disk and on screen. Most
 * tests store the traces of an earlier run, open the application and its window against the local
 * service and wait for the sound-bank view before acting. Folders holds that set-up and the
 * helpers for answers, imports and look-ups, while FolderEvents records the controller's events as
 * texts that tests compare. Settings and service data must be in place before the application
 * opens, and FolderEvents must be unregistered before it is destroyed.
 */
#include "downloader/app/ui/DesktopSeams.h"
#include "downloader/app/ui/SoundBankView.h"
#include "downloader/app/ui/WelcomeView.h"
#include "downloader/service/MoveSoundbanksJob.h"
#include "downloader/service/SoundbankDatabase.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/downloader/app/AppWithService.h"
#include "tests/downloader/common/TestPackages.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace velorin::test;

namespace
{
// The one refusal in the table of refused folders that is expected to leave no log line.
const juce::String nothingToDo ("The selected folder is the same as the current soundbank folder,\nso there is nothing to do.");
const juce::String notEmpty ("Could not move soundbanks!\nThe selected folder is not empty.");

/** What the folder controller tells, as short texts, and what was on disk and on screen then. */
struct FolderEvents : SoundbankFolderController::Listener
{
    // Must be set before the listener is registered, because soundbankFolderChanged uses it
    // without a null check.
    App* app = nullptr;
    juce::StringArray events;
    // Gets one text for each "changed" event that comes while a progress panel is open, so its
    // size also tells how often the folder changed during moves.
    juce::StringArray progressTexts;
    // Stays empty until a move starts.
    juce::String targetOnDiskAtStart;

    void moveSoundbanksStarted() override
    {
        events.add ("started");
        // What a crash now would leave: the settings file as another run reads it.
        targetOnDiskAtStart = AppSettings().getPartiallyMovedSoundbankFolderTarget().getFullPathName();
    }
    // The fraction is dropped, so an event reads "progress Strings.velorin" and can be compared
    // without knowing how far the move had come.
    void moveSoundbanksProgress (float, juce::String fileName) override { events.add ("progress " + fileName); }
    // An empty error means success, which is recorded as "finished: " with nothing after the
    // space.
    void moveSoundbanksFinished (juce::String error) override { events.add ("finished: " + error); }
    void soundbankFolderChanged() override
    {
        // A folder can also change without a move, and then there may be no panel to read; the
        // event is recorded either way.
        events.add ("changed");
        // The panel still shows the last file the move reported.
        if (auto* overlay = app->getViewController().progressOverlay.getComponent())
            progressTexts.add (overlay->statusLabel.getText());
    }

    // True after success and failure alike, since only the prefix is compared. Events pile up over
    // a test, so one that waits for a second move must clear them first or the earlier end would
    // satisfy the wait at once.
    bool finished() const
    {
        for (const auto& e : events)
            if (e.startsWith ("finished: "))
                return true;
        return false;
    }
};

/**
    A later run of the real application: the folder chosen in an earlier run, signed in with
    stored keys against the local service, the sound-bank view on screen.
*/
struct Folders : AppWithService
{
    // Only a path at this point: storeEarlierRun creates the folder, so a first-run test starts
    // without it.
    juce::File soundbanks = work.getChildFile ("Soundbanks");
    FolderEvents folderEvents;

    ~Folders() override
    {
        // The application belongs to a base class and outlives folderEvents, so the controller
        // would be left with a dangling listener without this. The pointer is null when no
        // application is open.
        if (app != nullptr)
            app->getSoundbankFolderController().removeListener (&folderEvents);
    }

    /** Stores what an earlier run would have left: the folder, the first-run flag and the keys. */
    void storeEarlierRun (bool withKeys = true)
    {
        // Has to run before openApp: it writes through a settings object of its own, and the
        // application finds the result in the settings file.
        soundbanks.createDirectory();
        AppSettings settings;
        settings.setSoundbankFolder (soundbanks.getFullPathName());
        settings.setInitialSoundbankFolderChosenByUser();
        // Without keys the next run has a folder and the first-run flag but nothing to sign in
        // with.
        if (withKeys)
            settings.storeApiKeys ({ "key-1", "token-1" });
        settings.save();
    }

    /** Opens the application and its window; the folder listener hears everything after the
        view controller. */
    void openAll()
    {
        // The order counts: the controllers exist only once openApp has made the application, and
        // folderEvents needs its application pointer before the first event can reach it.
        openApp();
        openWindow();
        folderEvents.app = app.get();
        app->getSoundbankFolderController().addListener (&folderEvents);
    }

    // Returns false when either wait runs out, so callers assert on it before they touch the view.
    // The defaults give a user without products or packages.
    bool startSignedIn (const juce::String& productsJson = "[]", const web::json::value& packages = web::json::value::object())
    {
        storeEarlierRun();
        // The service must have its answers ready before the window opens, because the sign-in
        // with the stored keys starts from there.
        serve (productsJson, web::json::value::object(), packages);
        openAll();
        return waitFor ("changed") && pumpMessagesUntil ([this] { return soundBankView() != nullptr; }, serviceTimeoutMs);
    }

    /** Answers the confirmation on screen as the user does. */
    void answer (bool ok)
    {
        auto* panel = onScreen<ConfirmOverlay>();
        // A fatal assertion in a helper leaves only the helper: the calling test records the
        // failure but runs on.
        ASSERT_NE (panel, nullptr);
        click (ok ? panel->okButton : panel->cancelButton);
    }

    // Reads the running application's own properties, not the file; tests build a fresh
    // AppSettings to see the disk. "<missing>" tells a key that was never written from one that
    // was cleared to an empty text.
    juce::String stored (const char* key) const { return app->getSettings().properties->getValue (key, "<missing>"); }

    // Counts lines, not occurrences, and covers everything logged so far, so a test that repeats
    // an action compares the count before and after it.
    int countLines (const juce::String& text) const
    {
        int count = 0;
        for (const auto& line : home.logLines())
            count += line.contains (text) ? 1 : 0;
        return count;
    }

    /** Imports the archive through the application's import controller; true on success. */
    bool install (const juce::File& archive)
    {
        struct Waiter : ImportController::Listener
        {
            // -1 stands for "no result yet". Any status from 0 up ends the wait, but only 0 makes
            // install return true.
            int status = -1;
            void importFinished (const juce::File&, const SoundbankDatabase::ImportResult& result) override { status = result.status; }
        } waiter;
        app->getImportController().addListener (&waiter);
        // Started after the listener is in place, so that even an immediate result is heard.
        app->getImportController().startImport (archive.getFullPathName());
        const auto done = pumpMessagesUntil ([&] { return waiter.status >= 0; }, serviceTimeoutMs);
        // Runs after a time-out too, because the waiter lives on this stack frame and must not
        // stay registered once the function returns.
        app->getImportController().removeListener (&waiter);
        return done && waiter.status == 0;
    }

    /** "title @ path" of every bank in the library. */
    juce::StringArray libraryRows()
    {
        juce::StringArray rows;
        for (const auto* bank : app->getSoundbankDatabase()->getLibrary().getSoundbanks())
            rows.add (bank->getTitle() + " @ " + bank->getFullPathName());
        // Sorting frees the expected text from the order of import: "Drums" comes before "Strings"
        // even when Strings was imported first.
        rows.sort (false);
        return rows;
    }
};
} // namespace

// A refusal consists of a single "finished" event with the reason: no "started", no question, and
// no trace in the model, the settings or the folder.
TEST_F (Folders, RefusedFoldersChangeNothingAndSayWhy)
{
    ASSERT_TRUE (startSignedIn());
    auto& folders = app->getSoundbankFolderController();
    const auto userHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto appData = getApplicationDataFolder();
    const auto full = work.getChildFile ("Full");
    full.createDirectory();
    // Makes the folder non-empty for the last case, and is checked after every case to show that
    // no refusal touches other files.
    full.getChildFile ("someone's.txt").replaceWithText ("mine");

    // The last field says whether the refusal is logged.
    const std::tuple<const char*, juce::File, juce::String, bool> cases[] = {
        { "the current folder", soundbanks, nothingToDo, false },
        { "the root", juce::File ("/"), "Invalid soundbank folder", true },
        { "the home folder", userHome, "Invalid soundbank folder", true },
        { "above the home folder", userHome.getParentDirectory(), "Invalid soundbank folder", true },
        { "the application data", appData, "Invalid soundbank folder", true },
        { "in the application data", appData.getChildFile ("logs"), "Invalid soundbank folder", true },
        { "a folder with a file", full, notEmpty, true },
    };

    for (const auto& [what, folder, text, logged] : cases)
    {
        SCOPED_TRACE (what);
        // Leaves only this case's events for the joined comparison below.
        folderEvents.events.clear();
        // The log keeps the lines of earlier cases: five refusals have been logged before the last
        // case, so only the difference shows that it added exactly one.
        const auto linesBefore = countLines ("[SoundbankFolderController] Cannot move soundbanks: ");
        folders.moveSoundbanksTo (folder);
        // Gives a late event or a second message time to appear before the checks.
        pumpMessagesFor (20);

        EXPECT_EQ (folderEvents.events.joinIntoString ("|"), "finished: " + text);
        EXPECT_EQ (message(), "Move soundbanks | " + text);
        EXPECT_EQ (countLines ("[SoundbankFolderController] Cannot move soundbanks: ") - linesBefore, logged ? 1 : 0);
        EXPECT_EQ (app->getModel().soundbankFolder, soundbanks);
        EXPECT_EQ (stored ("soundbankFolder"), soundbanks.getFullPathName());
        // "<missing>" and not an empty text: a refused folder is turned down before the key is
        // ever written, so a later run has nothing to continue.
        EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), "<missing>");
        EXPECT_TRUE (full.getChildFile ("someone's.txt").existsAsFile());
    }

    // Paths compare as this platform does: another letter case is another folder, and a new one.
    folderEvents.events.clear();
    folders.moveSoundbanksTo (work.getChildFile ("soundbanks"));
    // Getting the question instead of the "nothing to do" text proves that "soundbanks" and
    // "Soundbanks" count as two folders.
    EXPECT_NE (onScreen<ConfirmOverlay>(), nullptr);
    answer (false);
    EXPECT_TRUE (folderEvents.events.isEmpty());
}

// The default folder lies inside the application data, where the refusal test shows another
// subfolder being turned down, so this checks the exception to that rule.
TEST_F (Folders, CancelChangesNothingAndTheDefaultFolderMayBeChosenWhenEmpty)
{
    ASSERT_TRUE (startSignedIn());
    const auto archive = writeSoundbankArchive (soundbanks.getChildFile ("Strings.velorin"), "Strings");
    const auto target = getApplicationDataFolder().getChildFile ("soundbanks");
    ASSERT_TRUE (target.isDirectory()); // made at every start
    const auto settingsFile = AppSettings::getStorageOptions().getDefaultFile();
    // Brings the file level with memory before the snapshot; otherwise the save after the cancel
    // could write unrelated pending changes and spoil the comparison.
    app->getSettings().save();
    const auto settingsBefore = settingsFile.loadFileAsString();

    app->getSoundbankFolderController().moveSoundbanksTo (target);
    auto* question = onScreen<ConfirmOverlay>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->titleLabel.getText(), "Move soundbanks");
    EXPECT_EQ (question->textLabel.getText(), "All downloaded soundbanks will be moved to\n\"" + target.getFullPathName()
                                                  + "\".\nThis may take some time.\n\nAre you sure you want to move all soundbanks?");
    answer (false);
    pumpMessagesFor (100);

    EXPECT_TRUE (folderEvents.events.isEmpty());
    EXPECT_EQ (onScreen<ConfirmOverlay>(), nullptr);
    EXPECT_EQ (countLines ("[SoundbankFolderController] Moving"), 0);
    EXPECT_EQ (app->getModel().soundbankFolder, soundbanks);
    // Forces out any change that the cancelled move might have left in memory only, which
    // comparing the untouched file would miss.
    app->getSettings().save();
    EXPECT_EQ (settingsFile.loadFileAsString(), settingsBefore);
    EXPECT_TRUE (archive.existsAsFile());
}

TEST_F (Folders, AConfirmedMoveCarriesArchivesRowsAndTheFolderLine)
{
    ASSERT_TRUE (startSignedIn());
    const auto strings = writeSoundbankArchive (soundbanks.getChildFile ("Strings.velorin"), "Strings", 200000);
    // Lies in a subfolder so that the move has to keep relative paths: "Kits/Drums.velorin" must
    // arrive as "Kits/Drums.velorin" below the target.
    const auto drums = writeSoundbankArchive (soundbanks.getChildFile ("Kits/Drums.velorin"), "Drums");
    soundbanks.getChildFile ("notes.txt").replaceWithText ("the user's own file");
    ASSERT_TRUE (install (strings));
    ASSERT_TRUE (install (drums));
    // Taken before the move, to compare with the file found at the target afterwards.
    const auto stringsBytes = sha256Of (strings);

    // The same pointer is read again after the move, so the view has to survive it and update its
    // folder line in place.
    auto* view = soundBankView();
    ASSERT_NE (view, nullptr);
    // Compared only up to the bracket, because the free space that follows depends on the machine.
    EXPECT_TRUE (view->folderLine.getText().startsWith ("Soundbank Folder: " + soundbanks.getFullPathName() + " ("));

    // Does not exist yet; a confirmed move creates its target.
    const auto target = work.getChildFile ("Moved Banks");
    app->getSoundbankFolderController().moveSoundbanksTo (target);
    answer (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return folderEvents.finished(); }, serviceTimeoutMs));

    // Started, progress per archive (shown on the panel), the folder, then success.
    EXPECT_EQ (folderEvents.events[0], "started");
    // The events carry bare file names, without "Kits/". No order between the two archives is
    // assumed, here or in the panel text below.
    EXPECT_TRUE (folderEvents.events.contains ("progress Strings.velorin"));
    EXPECT_TRUE (folderEvents.events.contains ("progress Drums.velorin"));
    // One text means one "changed" event for the whole move, not one per archive.
    ASSERT_EQ (folderEvents.progressTexts.size(), 1);
    EXPECT_TRUE (folderEvents.progressTexts[0] == "Moving \"Strings.velorin\"..." || folderEvents.progressTexts[0] == "Moving \"Drums.velorin\"...")
        << folderEvents.progressTexts[0];
    // The folder is switched before success is reported, so a listener that reacts to "finished"
    // already finds the new folder in the model.
    EXPECT_EQ (folderEvents.events[folderEvents.events.size() - 2], "changed");
    EXPECT_EQ (folderEvents.events[folderEvents.events.size() - 1], "finished: ");
    // The target has to be on disk by the time the move starts, since a run that dies midway can
    // be continued only from that entry.
    EXPECT_EQ (folderEvents.targetOnDiskAtStart, target.getFullPathName());
    EXPECT_EQ (message(), "Move soundbanks | Soundbanks were successfully moved.");
    EXPECT_EQ (app->getViewController().progressOverlay.getComponent(), nullptr);

    EXPECT_EQ (app->getModel().soundbankFolder, target);
    EXPECT_EQ (stored ("soundbankFolder"), target.getFullPathName());
    // Empty rather than missing: the key was written at the start and cleared at the end, so the
    // next run offers nothing.
    EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), "");
    EXPECT_EQ (AppSettings().getSoundbankFolder ({}), target); // on disk already
    EXPECT_EQ (sha256Of (target.getChildFile ("Strings.velorin")), stringsBytes);
    EXPECT_EQ (libraryRows().joinIntoString ("\n"), "Drums @ " + target.getChildFile ("Kits/Drums.velorin").getFullPathName() + "\n"
                                                        + "Strings @ " + target.getChildFile ("Strings.velorin").getFullPathName());
    EXPECT_TRUE (soundbanks.getChildFile ("notes.txt").existsAsFile()); // not ours: it stays where it was
    EXPECT_TRUE (view->folderLine.getText().startsWith ("Soundbank Folder: " + target.getFullPathName() + " ("));
    EXPECT_EQ (countLines ("[SoundbankFolderController] Moving soundbanks to \"" + target.getFullPathName() + "\"..."), 1);
    EXPECT_EQ (countLines ("[SoundbankFolderController] Using soundbank folder \"" + target.getFullPathName() + "\""), 1);
    EXPECT_EQ (countLines ("[SoundbankFolderController] Successfully moved soundbanks."), 1);

    // The download controller rescanned the new folder.
    const auto known = app->getDownloadController().getDownloadedSoundbanks();
    // Asserted first because at() throws for a name that is not in the map.
    ASSERT_EQ (known.count ("Strings"), 1u);
    EXPECT_EQ (known.at ("Strings"), target.getChildFile ("Strings.velorin"));
}

// Three stages share one application: a move that fails, the offer to continue declined, and the
// offer accepted for another target. The stored target is what carries each stage into the next.
TEST_F (Folders, AFailedMoveKeepsTheTargetAndTheNextListLoadOffersToContinue)
{
    ASSERT_TRUE (startSignedIn());
    const auto archive = writeSoundbankArchive (soundbanks.getChildFile ("Strings.velorin"), "Strings");
    ASSERT_TRUE (install (archive));

    // A target below a file cannot be created: the job fails and nothing moves.
    const auto blocker = work.getChildFile ("blocker");
    blocker.replaceWithText ("a file");
    const auto impossible = blocker.getChildFile ("Banks");
    app->getSoundbankFolderController().moveSoundbanksTo (impossible);
    answer (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return folderEvents.finished(); }, serviceTimeoutMs));
    // The full wording is taken from the event, checked by its beginning only, and then required
    // unchanged in the message and the log.
    const auto error = folderEvents.events[folderEvents.events.size() - 1].fromFirstOccurrenceOf ("finished: ", false, false);
    EXPECT_TRUE (error.startsWith ("Error creating directory ")) << error;
    EXPECT_FALSE (folderEvents.events.contains ("changed"));
    EXPECT_EQ (message(), "Move soundbanks | " + error);
    EXPECT_EQ (countLines ("[SoundbankFolderController] Error move soundbanks: " + error), 1);
    EXPECT_EQ (app->getModel().soundbankFolder, soundbanks);
    // A failed move keeps its target, unlike a refused folder, which never stores one. The offer
    // to continue below depends on this.
    EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), impossible.getFullPathName());
    EXPECT_TRUE (archive.existsAsFile());

    // A re-sort is a list change: the prompt comes once per change; "Cancel" clears the key for good.
    const auto prompt = "The app was interrupted while moving soundbanks.\nSome soundbanks haven't been moved to the new location at\n\""
                        + impossible.getFullPathName() + "\"\n\nDo you want to continue moving soundbanks?";
    app->getProductController().setSortOrder (ProductSortOrder::byName);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return onScreen<ConfirmOverlay>() != nullptr; }));
    EXPECT_EQ (onScreen<ConfirmOverlay>()->textLabel.getText(), prompt);
    EXPECT_EQ (countLines ("[SoundbankFolderController] Soundbanks were moved only partially in last app run."), 1);
    answer (false);
    EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), "");
    // Read through a fresh settings object: the cleared key must have reached the disk, or the
    // next run would ask again.
    EXPECT_EQ (AppSettings().getPartiallyMovedSoundbankFolderTarget(), juce::File());
    // A different order from the one set above, so the list changes once more; with the key
    // cleared, this change must bring no question.
    app->getProductController().setSortOrder (ProductSortOrder::mostRecent);
    pumpMessagesFor (100);
    EXPECT_EQ (onScreen<ConfirmOverlay>(), nullptr);
    EXPECT_EQ (countLines ("moved only partially"), 1);

    // A target left by a run that ended mid-move: "OK" finishes the move from the folder that is
    // still current.
    const auto target = work.getChildFile ("Later");
    // Set directly in the running application's settings: the target is looked up at a list
    // change, not just once at the start.
    app->getSettings().setPartiallyMovedSoundbankFolderTarget (target.getFullPathName());
    // The failed move's "finished" is still recorded and would end the wait below before the
    // second move has run.
    folderEvents.events.clear();
    // Differs again from the current order, mostRecent, and so triggers the list change that
    // brings the offer.
    app->getProductController().setSortOrder (ProductSortOrder::byName);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return onScreen<ConfirmOverlay>() != nullptr; }));
    answer (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return folderEvents.finished(); }, serviceTimeoutMs));
    EXPECT_EQ (folderEvents.events[folderEvents.events.size() - 1], "finished: ");
    EXPECT_EQ (app->getModel().soundbankFolder, target);
    EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), "");
    EXPECT_EQ (libraryRows().joinIntoString ("\n"), "Strings @ " + target.getChildFile ("Strings.velorin").getFullPathName());
}

// With the current folder gone there is nothing to carry over, so the controller switches to the
// new folder at once, but only after the same checks as for a real move.
TEST_F (Folders, AMissingCurrentFolderIsReplacedWithoutAMoveButNeverByAForbiddenOne)
{
    ASSERT_TRUE (startSignedIn());
    soundbanks.deleteRecursively();
    auto& folders = app->getSoundbankFolderController();

    folders.moveSoundbanksTo (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    // Compared right after the call, without pumping messages: the refusal is reported before
    // moveSoundbanksTo returns.
    EXPECT_EQ (folderEvents.events.joinIntoString ("|"), "finished: Invalid soundbank folder");
    EXPECT_EQ (app->getModel().soundbankFolder, soundbanks);

    folderEvents.events.clear();
    const auto target = work.getChildFile ("Fresh");
    folders.moveSoundbanksTo (target);
    // Also complete when the call returns. The missing "started" shows that no move began,
    // although the user gets the same success message as after one.
    EXPECT_EQ (folderEvents.events.joinIntoString ("|"), "changed|finished: "); // no question: nothing to move
    EXPECT_EQ (app->getModel().soundbankFolder, target);
    EXPECT_EQ (stored ("soundbankFolder"), target.getFullPathName());
    EXPECT_EQ (stored ("partiallyMovedSoundbankFolderTarget"), "");
    EXPECT_EQ (message(), "Move soundbanks | Soundbanks were successfully moved.");
}

TEST_F (Folders, TheConfirmationWarnsAboutRunningDownloadsAndStopsThemFirst)
{
    const auto bank = writeSoundbankArchive (work.getChildFile ("banks/Choir.velorin"), "Choir");
    // The package lies outside the soundbank folder, so it is not among the files to be moved.
    const auto package = work.getChildFile ("package-51.zip");
    writePackage (package, { { "Extra.bin", filler (3000000, 51) }, { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
    auto packages = web::json::value::object();
    // Keyed by the soundbank id, 51, which the product list below uses too. The download path
    // 500/51 joins the serial registration id and this id.
    packages["51"] = web::json::value::parse ("{\"file\": \"" + package.getFullPathName().toStdString() + "\"}");
    ASSERT_TRUE (startSignedIn ("[{ \"product_id\": 5, \"product_name\": \"Choir\", \"registration_date\": 1, \"serial_registration_id\": 500, "
                                "\"soundbanks\": [{\"id\": 51, \"name\": \"Choir\", \"size_mb\": 1}], \"soundbank_properties\": [\"Choir\"] }]",
                                packages));
    // The transfer stalls after 1200000 bytes while 3000000 filler bytes come ahead of the bank,
    // so the download is still running when the move is requested. Without the stall it could be
    // over before the question appears.
    service.addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/download/500/51\", \"times\": 1, \"stallAfterBytes\": 1200000}"));
    app->getSettings().setSoundbankLicenseAgreementAccepted (true);
    app->getProductController().downloadProduct (5);
    // The paragraph about paused downloads depends on a download being active at the moment the
    // question is composed.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return app->getDownloadController().getPackageState (51) == PackageState::downloading; },
                                    serviceTimeoutMs));

    const auto target = work.getChildFile ("Elsewhere");
    app->getSoundbankFolderController().moveSoundbanksTo (target);
    auto* question = onScreen<ConfirmOverlay>();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->textLabel.getText().contains ("\n\nCurrent downloads will be paused.\nYou can resume them afterwards.\n\n"));
    EXPECT_TRUE (app->getDownloadController().isDownloading()); // asking stops nothing

    answer (true);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return folderEvents.finished(); }, serviceTimeoutMs));
    // Comes only after the move has ended, so the move cannot have relied on the held transfer
    // running to its end.
    service.release();
    EXPECT_EQ (folderEvents.events[folderEvents.events.size() - 1], "finished: ");
    EXPECT_FALSE (app->getDownloadController().isDownloading());
    const auto log = home.logLines().joinIntoString ("\n");
    // Positions in the joined log stand for time: the queue is cleared before the job begins to
    // move files.
    EXPECT_LT (log.indexOf ("[DownloadController] clearing download queue"), log.indexOf ("[MoveSoundbanksJob] Beginning moving"));
    EXPECT_EQ (app->getModel().soundbankFolder, target);
}

// Calls the helper functions directly, so sizes and volumes can be chosen freely and no
// application is needed.
TEST (MoveConfirmation, SpaceParagraphsOnlyForAnotherVolumeWithTooLittleRoom)
{
    using Impl = SoundbankFolderController::Impl;
    const juce::File target ("/media/other/Banks");
    const juce::int64 gb = 1024 * 1024 * 1024;
    // 3.4 times 1073741824, cut to 3650722201 bytes, which the text shows as "3.4 GB" with one
    // decimal.
    const auto total = (juce::int64) (3.4 * (double) gb);

    // The two flags say that downloads are running and that the target is on another volume; free
    // and total bytes follow. With both flags set and 1.0 GB free for 3.4 GB, both optional
    // paragraphs appear, downloads first.
    EXPECT_EQ (Impl::composeMoveConfirmationText (target, true, true, gb, total),
               "All downloaded soundbanks will be moved to\n\"/media/other/Banks\".\nThis may take some time."
               "\n\nCurrent downloads will be paused.\nYou can resume them afterwards."
               "\n\nThe disk containing the new soundbank folder only has 1.0 GB free space available."
               "\nAll soundbanks take up 3.4 GB in total.\nMoving them to the new location may fail."
               "\n\nAre you sure you want to move all soundbanks?");

    // Expected twice: once with too little room but the same volume, where the space is not asked
    // about, and once on another volume with free equal to total, which still counts as enough.
    const auto plain = "All downloaded soundbanks will be moved to\n\"/media/other/Banks\".\nThis may take some time."
                       "\n\nAre you sure you want to move all soundbanks?";
    EXPECT_EQ (Impl::composeMoveConfirmationText (target, false, false, gb, total), plain); // same volume
    EXPECT_EQ (Impl::composeMoveConfirmationText (target, false, true, total, total), plain); // room enough

    // Volumes: the nearest existing parent's device; the same folder tree is one volume.
    const auto here = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // None of the three folders exists, so the search climbs to the temporary folder itself and
    // compares it with itself.
    EXPECT_FALSE (Impl::areOnDifferentVolumes (here.getChildFile ("not/there/yet"), here));
    // On Linux /proc is a file system of its own, which gives a second volume on every machine
    // without mounting anything.
    EXPECT_TRUE (Impl::areOnDifferentVolumes (juce::File ("/proc/self"), here));
}

//==============================================================================
TEST_F (Folders, TheViewControllerTurnsEventsIntoViewsAndFixedTexts)
{
    ASSERT_TRUE (startSignedIn());
    // The handlers are called directly with made-up results, so each text can be checked without a
    // real download, import or uninstall.
    auto& views = app->getViewController();

    // Download errors: kind 2 loses its final full stops before the advice; a package the model
    // no longer holds is named by its id.
    const juce::String advice (". Please try downloading the soundbank again. If the problem persists, contact the Orvane support.");
    const std::tuple<juce::String, int, juce::String> downloads[] = {
        { "Couldn't extract downloaded soundbank package (E02)", 2, "Couldn't extract downloaded soundbank package (E02)" + advice },
        { "No soundbank in the package...", 2, "No soundbank in the package" + advice },
        { "Server error (E11).", 1, "Server error (E11)." },
    };
    for (const auto& [text, kind, shown] : downloads)
    {
        // The product list is empty, so package 77 is unknown to the model and the title falls
        // back to the number.
        views.downloadFinished (77, {}, { text, kind });
        EXPECT_EQ (message(), "Download soundbank: 77 | " + shown);
    }

    // Import statuses: fixed texts; the title names the file, status 2 ends with the full path.
    const auto archive = work.getChildFile ("In Here/Bank One.velorin");
    const std::pair<int, juce::String> imports[] = {
        { 1, "The soundbank seems to be corrupt. Please try downloading it again. If the problem persists, contact the Orvane support." },
        { 2, "Error importing the soundbank into the Velorin library. You can try importing it manually in the Velorin player. "
             "The downloaded soundbank can be found here: " + archive.getFullPathName() },
        { 3, "An unknown error occurred" },
    };
    for (const auto& [status, shown] : imports)
    {
        // The result's own text must not show up: the message is chosen by the status alone. The
        // archive need not exist, as only its name and path are used.
        views.importFinished (archive, { status, "the result's own text", {} });
        EXPECT_EQ (message(), "Download soundbank: Bank One.velorin | " + shown);
    }

    // Uninstall: a wait message without buttons, replaced by the outcome.
    views.uninstallStarted (1);
    ASSERT_NE (onScreen<MessageOverlay>(), nullptr);
    EXPECT_FALSE (onScreen<MessageOverlay>()->okButton.isVisible());
    EXPECT_EQ (message(), "Uninstall soundbank | Uninstalling soundbank. Please wait...");
    // An empty error means success here too, while any other text is shown as it stands.
    views.uninstallFinished (1, {});
    EXPECT_EQ (message(), "Uninstall soundbank | Successfully uninstalled soundbank!");
    views.uninstallFinished (1, "/a/b: busy");
    EXPECT_EQ (message(), "Uninstall soundbank | /a/b: busy");
    views.productsLoadingFailed ("No connection");
    EXPECT_EQ (message(), "Error loading products | No connection");

    // A re-sort keeps the view; loggedIn outside the loading view changes nothing.
    auto* view = soundBankView();
    app->getProductController().setSortOrder (ProductSortOrder::byName);
    views.loggedIn();
    pumpMessagesFor (50);
    EXPECT_EQ (soundBankView(), view);

    // Progress of a move after its panel was replaced does nothing.
    views.moveSoundbanksStarted();
    ASSERT_NE (views.progressOverlay.getComponent(), nullptr);
    views.moveSoundbanksProgress (0.5f, "A.velorin");
    EXPECT_EQ (views.progressOverlay->statusLabel.getText(), "Moving \"A.velorin\"...");
    views.moveSoundbanksFinished ("Cancelled moving soundbanks");
    EXPECT_EQ (views.progressOverlay.getComponent(), nullptr);
    // The late progress must neither bring the panel back nor replace the outcome message, which
    // is still on screen below.
    views.moveSoundbanksProgress (0.7f, "B.velorin");
    EXPECT_EQ (message(), "Move soundbanks | Cancelled moving soundbanks");
}

TEST_F (Folders, TheSoundBankViewLayoutAndFolderLine)
{
    ASSERT_TRUE (startSignedIn());
    auto* view = soundBankView();
    ASSERT_NE (view, nullptr);
    // The view starts below the top 35 and ends at 580, which leaves 20 of the 600 design height
    // beneath it.
    ASSERT_EQ (view->getBounds(), juce::Rectangle<int> (0, 35, 1067, 545));

    // "Change Folder" as wide as its text needs in the legible font (134; at least 110).
    EXPECT_EQ (view->folderLine.getBounds(), juce::Rectangle<int> (0, 0, 930, 36));
    EXPECT_EQ (view->divider.getBounds(), juce::Rectangle<int> (930, 0, 3, 36));
    EXPECT_EQ (view->changeFolderButton.getBounds(), juce::Rectangle<int> (933, 0, 134, 36));
    EXPECT_EQ (view->productTable.getBounds(), juce::Rectangle<int> (0, 36, 1067, 509));

    // "Soundbank Folder: " + path + " (" + free space + " available) ", ending with a space.
    const auto text = view->folderLine.getText();
    const auto prefix = "Soundbank Folder: " + soundbanks.getFullPathName() + " (";
    ASSERT_TRUE (text.startsWith (prefix)) << text;
    ASSERT_TRUE (text.endsWith (" available) ")) << text;
    // Cuts out just the free space. Its number depends on the disk, so only the unit at its end is
    // checked.
    const auto size = text.substring (prefix.length()).upToFirstOccurrenceOf (" available) ", false, false);
    const auto units = juce::StringArray { " bytes", " KB", " MB", " GB" };
    EXPECT_TRUE (std::any_of (units.begin(), units.end(), [&] (const juce::String& unit) { return size.endsWith (unit); })) << size;

    // Every text of the view fits, at the design size and in the first window on a smaller
    // display, where a path too long for the line loses characters from its middle.
    for (const auto& size : { juce::Point<int> (1067, 600), juce::Point<int> (800, 500) })
    {
        main().setSize (size.x, size.y);
        expectTextsFit (main(), "sound-bank view at " + size.toString());
    }
    // The window still has the 800 x 500 size from the last pass of the loop, which the shortened
    // path below depends on.
    const auto path = soundbanks.getFullPathName();
    // Cut at the last " (", because the path itself may contain one.
    const auto shown = view->folderLine.getText().fromFirstOccurrenceOf ("Soundbank Folder: ", false, false).upToLastOccurrenceOf (" (", false, false);
    // The path must match the original up to the mark that replaces the lost characters, still end
    // in the folder's own name, and be shorter overall.
    EXPECT_TRUE (shown.contains (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) && path.startsWith (shown.upToFirstOccurrenceOf (juce::CharPointer_UTF8 ("\xe2\x80\xa6"), false, false))
                 && shown.endsWith ("/Soundbanks") && shown.length() < path.length()) << shown;
    EXPECT_TRUE (view->folderLine.getText().endsWith (" available) "));
    // The full path returns with the width, so shortening works from the stored path and not from
    // the text shown before.
    main().setSize (1067, 600);
    EXPECT_TRUE (view->folderLine.getText().startsWith (prefix));

    // The two dark lines: one physical pixel at least.
    EXPECT_FLOAT_EQ (SoundBankView::lineThickness (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (SoundBankView::lineThickness (2.0f), 1.0f);
    // At a scale of about 0.5 one unit would cover half a pixel, so the line grows to 1067 / 533,
    // about 2 units, which makes one physical pixel again. At a scale of 2 it stays at 1 unit.
    EXPECT_FLOAT_EQ (SoundBankView::lineThickness (533.0f / 1067.0f), 1067.0f / 533.0f);
    // Rows 0 and 35 are the first and last of the 36-high folder line, where the dark lines lie;
    // row 37 is already below it.
    const auto picture = view->createComponentSnapshot ({ 0, 0, 40, 40 }, false, 1.0f);
    EXPECT_EQ (picture.getPixelAt (2, 0).getARGB(), 0xff191919u);
    EXPECT_EQ (picture.getPixelAt (2, 35).getARGB(), 0xff191919u);
    EXPECT_EQ (picture.getPixelAt (2, 37).getARGB() == 0xff191919u, false);

    // "Change Folder" through the chooser at the current folder; cancelling changes nothing.
    juce::String askedTitle;
    juce::File askedAt;
    // Stands in for the desktop's folder dialog while it is in scope. Returning an empty file is
    // how a cancelled dialog answers.
    DesktopSeams::ScopedFolderChooser chooser ([&] (const juce::String& title, const juce::File& start) {
        askedTitle = title;
        askedAt = start;
        return juce::File();
    });
    click (view->changeFolderButton);
    EXPECT_EQ (askedTitle, "Choose soundbank folder");
    EXPECT_EQ (askedAt, soundbanks);
    EXPECT_TRUE (folderEvents.events.isEmpty());
    // Cancelling is not treated as choosing an invalid folder, so no message appears.
    EXPECT_EQ (message(), "<none>");
}

//==============================================================================
TEST_F (Folders, AFirstRunShowsTheWelcomeViewWhateverIsStored)
{
    // Only keys are stored, without the first-run flag that storeEarlierRun sets, and the flag is
    // what decides.
    AppSettings().storeApiKeys ({ "key-1", "token-1" });
    openAll();
    // Long enough for a sign-in request to reach the service if one were wrongly sent, which gives
    // the empty request list below its meaning.
    pumpMessagesFor (200);
    auto* welcome = dynamic_cast<WelcomeView*> (app->getMainWindow()->getView());
    ASSERT_NE (welcome, nullptr);
    EXPECT_TRUE (requestsTo ("/rest").empty()); // no sign-in behind it
    const auto defaultFolder = getApplicationDataFolder().getChildFile ("soundbanks");
    EXPECT_EQ (app->getModel().soundbankFolder, defaultFolder);
    EXPECT_TRUE (defaultFolder.isDirectory());

    // Layout in the 1067 × 545 view: panel less 230 fixed, shared 0.6 : 1.
    EXPECT_EQ (welcome->titleLabel.getBounds(), juce::Rectangle<int> (71, 71, 925, 30));
    // 545 - 142 - 230 = 173 are free. The part above the text takes 0.6 of 1.6 shares, about 65,
    // so the text starts near 71 + 30 + 65 = 166; the tolerance of 1 allows for rounding.
    const auto free = 545.0f - 2 * 71 - 230;
    EXPECT_NEAR (welcome->textLabel.getY(), 71 + 30 + free * 0.6f / 1.6f, 1.0);
    EXPECT_EQ (welcome->textLabel.getHeight(), 150);
    // 100, or as wide as "Set Folder" needs in legible capitals.
    EXPECT_EQ (welcome->button->getWidth(), juce::jmax (100, welcome->button->getFittingWidth (30)));
    // Makes sure that the text, and not the minimum of 100, sets the width in this case.
    EXPECT_GT (welcome->button->getWidth(), 100);
    EXPECT_EQ (welcome->button->getHeight(), 30);
    EXPECT_NEAR (welcome->button->getBounds().getCentreX(), 1067 / 2, 1.0);
    EXPECT_NEAR (welcome->button->getY(), welcome->textLabel.getBottom() + 10, 1.0);
    EXPECT_EQ (welcome->titleLabel.getText(), "Select soundbank folder");
    EXPECT_EQ (welcome->textLabel.getText(), "Please choose your soundbank folder by clicking the button below.\n\nThe Downloader will save all "
                                             "soundbanks in the selected folder.\n\nYou can change the folder any time later.");
    EXPECT_EQ (welcome->button->getButtonText(), "Set Folder");

    // Cancel keeps the view; a forbidden folder is refused; a good one is taken.
    juce::File answer;
    juce::File askedAt;
    // Captures by reference, so each later assignment to answer decides what the next click
    // receives. It starts empty, which makes the first click a cancel.
    DesktopSeams::ScopedFolderChooser chooser ([&] (const juce::String& title, const juce::File& start) {
        EXPECT_EQ (title, "Choose soundbank folder");
        askedAt = start;
        return answer;
    });
    click (*welcome->button);
    EXPECT_EQ (askedAt, defaultFolder);
    EXPECT_EQ (app->getMainWindow()->getView(), welcome);
    // The flag must stay unset, or the next run would skip this view although no folder was
    // chosen.
    EXPECT_FALSE (app->getSettings().wasInitialSoundbankFolderChosenByUser());

    answer = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    click (*welcome->button);
    EXPECT_EQ (message(), "Choose soundbank folder | Invalid soundbank folder");
    EXPECT_EQ (app->getMainWindow()->getView(), welcome);
    EXPECT_FALSE (app->getSettings().wasInitialSoundbankFolderChosenByUser());
    // A refused choice leaves the default folder in use.
    EXPECT_EQ (app->getModel().soundbankFolder, defaultFolder);

    answer = work.getChildFile ("My Banks");
    click (*welcome->button);
    // Another view is on screen now, so the welcome pointer is not used from here on.
    EXPECT_NE (dynamic_cast<LoginView*> (app->getMainWindow()->getView()), nullptr);
    EXPECT_EQ (app->getModel().soundbankFolder, answer);
    EXPECT_EQ (stored ("soundbankFolder"), answer.getFullPathName());
    EXPECT_TRUE (app->getSettings().wasInitialSoundbankFolderChosenByUser());
    EXPECT_TRUE (folderEvents.events.isEmpty()); // no move, no listener
    EXPECT_EQ (countLines ("[SoundbankFolderController] Using soundbank folder \"" + answer.getFullPathName()), 0);
}

TEST_F (Folders, TheWelcomeViewDrawsOnlyItsBackdropWhenTooSmall)
{
    openAll();
    // A separate view beside the one in the window, so that it can be given sizes the window would
    // not allow.
    WelcomeView view (*app);
    // Two margins of 71 need 142, so a width of 140 leaves no room for a panel and even the middle
    // pixel shows the backdrop.
    view.setSize (140, 300);
    const auto picture = view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (picture.getPixelAt (70, 150).getARGB(), 0xff191919u);
    // At 300 the panel gets 158 across, and the point (75, 75) lies just inside its corner at (71,
    // 71).
    view.setSize (300, 300);
    EXPECT_EQ (view.createComponentSnapshot (view.getLocalBounds(), false, 1.0f).getPixelAt (75, 75).getARGB(), 0xff292a2bu);

    // The button keeps its orange box without text when too narrow for it.
    view.button->setSize (10, 30);
    const auto button = view.button->createComponentSnapshot (view.button->getLocalBounds(), false, 1.0f);
    EXPECT_EQ (button.getPixelAt (5, 15).getARGB(), 0xffff5c00u);
}

TEST_F (Folders, LaterRunsSignInWithStoredKeysOrShowTheSignInView)
{
    // Told after the view controller (the lists call the latest listener first): what it showed.
    struct ViewSpy : LoginController::Listener
    {
        App* app = nullptr;
        juce::StringArray views;
        // Notes the dynamic type of the view on screen. A view must be present, because typeid
        // throws on a dereferenced null pointer.
        void note() { views.add (typeid (*app->getMainWindow()->getView()).name()); }
        void loginStarted() override { note(); }
        void loggedOut() override { note(); }
    } spy;

    storeEarlierRun();
    openApp();
    spy.app = app.get();
    // Registered before the window opens, so that the first sign-in event is not missed.
    app->getLoginController().addListener (&spy);
    openWindow();
    ASSERT_TRUE (waitFor ("loginStarted"));
    // Exactly one entry: the loading view was already up at loginStarted, and no loggedOut came
    // before it.
    EXPECT_EQ (spy.views.joinIntoString ("|"), typeid (LoginLoadingView).name());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return soundBankView() != nullptr; }, serviceTimeoutMs));
    // The stored keys were enough, so no new token was requested.
    EXPECT_TRUE (requestsTo ("/rest/vendrix/v1/tokens").empty());

    app->getLoginController().removeListener (&spy);
    closeApp();

    // Done between the runs, while no application is open that could write the old keys back.
    AppSettings().clearApiKeys();
    // Events and views of the first run would otherwise mix with those of the second in the checks
    // below.
    recorder.events.clear();
    spy.views.clear();
    openApp();
    // The second run is a new application object, and the old pointer is no longer valid.
    spy.app = app.get();
    app->getLoginController().addListener (&spy);
    openWindow();
    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_EQ (spy.views.joinIntoString ("|"), typeid (LoginView).name());
    EXPECT_NE (dynamic_cast<LoginView*> (app->getMainWindow()->getView()), nullptr);
    // The spy belongs to the test body and is destroyed before the fixture closes the application.
    app->getLoginController().removeListener (&spy);
}

TEST_F (Folders, AnUnwritableLibraryShowsOnlyItsMessageWhoseOkQuits)
{
    useFreshChildProcesses();
    // The block runs in a child process, so the change of user and environment cannot affect other
    // tests. Its exit code tells the outcome: 0 for the right message whose button quits, 2 if the
    // user could not be switched, 3 for a wrong screen, and 4 if the button did not quit.
    EXPECT_EXIT (
        {
            const auto database = VelorinLibraryDatabase::getDatabaseFile();
            database.getParentDirectory().createDirectory();
            database.create();
            ::chmod (database.getFullPathName().toRawUTF8(), 0444);
            for (const auto& folder : { home.getFolder(), home.getFolder().getChildFile (".config"), home.applicationData() })
            {
                // These folders are opened to everyone because the process may continue as another
                // user, who must still be able to write here. Only the database file stays
                // read-only.
                folder.createDirectory();
                ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
            }
            storeEarlierRun (false);
            if (::geteuid() == 0)
            {
                // The unprivileged user needs the display's cookie to open the window.
                if (const auto* cookie = std::getenv ("XAUTHORITY"))
                {
                    // The original may be readable by its owner alone, so it is copied and opened
                    // up while the process still has root's rights.
                    const auto copy = home.getFolder().getChildFile ("xauthority");
                    juce::File (cookie).copyFileTo (copy);
                    ::chmod (copy.getFullPathName().toRawUTF8(), 0644);
                    // Points the display connection at the readable copy, and has to happen before
                    // the window is opened.
                    setenv ("XAUTHORITY", copy.getFullPathName().toRawUTF8(), 1);
                }
                // Root could write to the database despite its read-only mode, so the test must
                // give up those rights. The group goes first, because after setuid the process may
                // no longer change it.
                if (::setgid (65534) != 0 || ::setuid (65534) != 0)
                    std::_Exit (2);
            }

            openAll();
            pumpMessagesFor (100);
            auto* panel = onScreen<MessageOverlay>();
            const auto right = panel != nullptr && app->getMainWindow()->getView() == nullptr
                               && panel->titleLabel.getText() == "Database is not writable"
                               && panel->textLabel.getText() == "Please make sure that you have write access to \"" + database.getFullPathName() + "\"."
                               && recorder.events.isEmpty();
            if (panel != nullptr)
                click (panel->okButton);
            const auto quit = juce::MessageManager::getInstance()->hasStopMessageBeenSent();
            closeApp();
            std::_Exit (right ? (quit ? 0 : 4) : 3);
        },
        ::testing::ExitedWithCode (0), "");
}
