/*
 * Keeps track of the folder that holds the soundbanks and moves its content to another folder on
 * request. A move runs through checks, a confirmation by the user and a job on the pool, whose
 * callbacks either report an error or switch the model and the settings to the new folder. The
 * target is stored in the settings before the job starts and cleared after the switch, so a target
 * found later marks an interrupted move, which the user may continue once the product list is
 * there. Callbacks that arrive late hold weak references and do nothing when their object is gone.
 */
#include "downloader/app/controllers/SoundbankFolderController.h"

#include "downloader/app/App.h"
#include "downloader/app/controllers/ViewController.h"
#include "downloader/service/MoveSoundbanksJob.h"

#include <sys/stat.h>

using FolderListener = SoundbankFolderController::Listener;

namespace
{
const juce::String moveTitle ("Move soundbanks");

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("[SoundbankFolderController] " + text);
}

juce::String quoted (const juce::File& folder)
{
    return "\"" + folder.getFullPathName() + "\"";
}

/** The device of the folder, or of its nearest parent that exists; -1 when none can be read. */
juce::int64 deviceOf (juce::File folder)
{
    // Climbs until stat succeeds, since a newly chosen folder need not exist yet: for "/a/b/c"
    // with only "/a" present, it tries "/a/b/c", then "/a/b", and answers with the device of "/a".
    for (;;)
    {
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) == 0)
            return (juce::int64) info.st_dev;

        const auto parent = folder.getParentDirectory();
        // The root is its own parent, which ends the climb.
        if (parent == folder)
            return -1;
        folder = parent;
    }
}
} // namespace

//==============================================================================
SoundbankFolderController::SoundbankFolderController (App& app) : impl (std::make_unique<Impl> (app)) {}
SoundbankFolderController::~SoundbankFolderController() = default;

juce::File SoundbankFolderController::getDefaultSoundbankFolder()
{
    return getApplicationDataFolder().getChildFile ("soundbanks");
}

// Needs the settings and the product controller to be in place. Only the default folder is
// created; a different folder from the settings is taken as it is.
void SoundbankFolderController::initialise()
{
    const auto defaultFolder = getDefaultSoundbankFolder();
    defaultFolder.createDirectory();
    impl->setSoundbankFolder (impl->app.getSettings().getSoundbankFolder (defaultFolder.getFullPathName()));
    impl->app.getProductController().addListener (impl.get());
}

// Counterpart of the registration in initialise.
void SoundbankFolderController::deinit()
{
    impl->app.getProductController().removeListener (impl.get());
}

// Asks running jobs to stop and waits at most 5000 ms for them; waiting jobs are dropped.
void SoundbankFolderController::finishJobs()
{
    impl->pool.removeAllJobs (true, 5000);
}

void SoundbankFolderController::addListener (Listener* listener)
{
    if (listener != nullptr)
        impl->listeners.add (listener);
}

void SoundbankFolderController::removeListener (Listener* listener)
{
    impl->listeners.remove (listener);
}

void SoundbankFolderController::moveSoundbanksTo (const juce::File& newFolder)
{
    impl->moveSoundbanksTo (newFolder);
}

// Returns the reason when the location is refused, with nothing changed, and an empty string on
// success. It writes the model and settings directly, so soundbankFolderChanged is not told, and
// the choice is stored even when it equals the folder already in the model.
juce::String SoundbankFolderController::setInitialSoundbankFolder (const juce::File& folder)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (const auto error = MoveSoundbanksJob::checkFolderLocation (folder.getFullPathName()); error.isNotEmpty())
        return error;

    auto& settings = impl->app.getSettings();
    impl->app.getModel().soundbankFolder = folder;
    settings.setSoundbankFolder (folder.getFullPathName());
    settings.setInitialSoundbankFolderChosenByUser();
    return {};
}

//==============================================================================
SoundbankFolderController::Impl::Impl (App& newApp) : app (newApp) {}

SoundbankFolderController::Impl::~Impl()
{
    // Late callbacks of the job find nothing from here on; then the pool asks the job to stop.
    masterReference.clear();
    pool.removeAllJobs (true, 5000);
}

void SoundbankFolderController::Impl::callListeners (const std::function<void (FolderListener&)>& call)
{
    // Listener list quirk of g++ 12: it takes the on-stack iterator for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([&] (FolderListener& l) { call (l); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Setting the current folder again writes no settings and tells nobody. Otherwise the model and
// settings are updated before the listeners are called, so they read the new folder when they ask
// for it.
void SoundbankFolderController::Impl::setSoundbankFolder (const juce::File& folder)
{
    auto& model = app.getModel();
    if (folder == model.soundbankFolder)
        return;

    log ("Using soundbank folder " + quoted (folder));
    model.soundbankFolder = folder;
    app.getSettings().setSoundbankFolder (folder.getFullPathName());
    callListeners ([] (FolderListener& l) { l.soundbankFolderChanged(); });
}

// Walks the whole folder tree on the calling thread. A negative size counts as 0, so it cannot
// lower the sum.
juce::int64 SoundbankFolderController::Impl::getTotalSoundbankSize() const
{
    juce::int64 total = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (app.getModel().soundbankFolder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
        total += juce::jmax ((juce::int64) 0, entry.getFileSize());
    return total;
}

// A device that cannot be read (-1) counts as the same volume, which leaves the space warning out
// of the confirmation.
bool SoundbankFolderController::Impl::areOnDifferentVolumes (const juce::File& a, const juce::File& b)
{
    const auto deviceA = deviceOf (a), deviceB = deviceOf (b);
    return deviceA >= 0 && deviceB >= 0 && deviceA != deviceB;
}

// Works on plain values only, without reading the disk or the model.
juce::String SoundbankFolderController::Impl::composeMoveConfirmationText (const juce::File& newFolder, bool downloadsActive,
                                                                           bool otherVolume, juce::int64 freeBytes,
                                                                           juce::int64 totalBytes)
{
    juce::String text = "All downloaded soundbanks will be moved to\n" + quoted (newFolder) + ".\nThis may take some time.";

    if (downloadsActive)
        text << "\n\nCurrent downloads will be paused.\nYou can resume them afterwards.";

    // Warns only when the space is strictly too small: 2 GB free for 5 GB of soundbanks gives the
    // warning, exactly 5 GB free does not. The user can still go ahead.
    if (otherVolume && freeBytes < totalBytes)
        text << "\n\nThe disk containing the new soundbank folder only has " << juce::File::descriptionOfSizeInBytes (freeBytes)
             << " free space available." << "\nAll soundbanks take up " << juce::File::descriptionOfSizeInBytes (totalBytes)
             << " in total.\nMoving them to the new location may fail.";

    text << "\n\nAre you sure you want to move all soundbanks?";
    return text;
}

// The size 0 used for a shared volume never shows up in the text, because the warning also
// requires a different volume.
juce::String SoundbankFolderController::Impl::buildMoveConfirmationText (const juce::File& newFolder, bool downloadsActive) const
{
    const auto otherVolume = areOnDifferentVolumes (newFolder, app.getModel().soundbankFolder);
    // Sizes are measured only when they can matter: a large folder takes a while to walk.
    const auto freeBytes = otherVolume ? newFolder.getBytesFreeOnVolume() : (juce::int64) 0;
    const auto totalBytes = otherVolume ? getTotalSoundbankSize() : (juce::int64) 0;
    return composeMoveConfirmationText (newFolder, downloadsActive, otherVolume, freeBytes, totalBytes);
}

// Each refusal is reported through moveSoundbanksFinished with a message, without a
// moveSoundbanksStarted before it. A listener must therefore accept a finish that had no start.
void SoundbankFolderController::Impl::moveSoundbanksTo (const juce::File& newFolder)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto current = app.getModel().soundbankFolder;

    if (newFolder == current)
    {
        callListeners ([] (FolderListener& l) {
            l.moveSoundbanksFinished ("The selected folder is the same as the current soundbank folder,\nso there is nothing to do.");
        });
        return;
    }

    if (current.getFullPathName().isEmpty() || ! current.exists())
    {
        // Nothing to move, but the new folder must still be one a sound-bank folder may be.
        if (const auto error = MoveSoundbanksJob::checkFolderLocation (newFolder.getFullPathName()); error.isNotEmpty())
        {
            log ("Cannot move soundbanks: " + error);
            callListeners ([error] (FolderListener& l) { l.moveSoundbanksFinished (error); });
            return;
        }
        // Switches at once: no confirmation, no job and no stored target, and the download queue
        // is left alone.
        finishMove (newFolder);
        return;
    }

    if (const auto error = MoveSoundbanksJob::checkTargetFolder (current.getFullPathName(), newFolder.getFullPathName());
        error.isNotEmpty())
    {
        log ("Cannot move soundbanks: " + error);
        callListeners ([error] (FolderListener& l) { l.moveSoundbanksFinished (error); });
        return;
    }

    // The download state only adds a paragraph to the text; the queue is not touched until the
    // user confirms.
    const auto text = buildMoveConfirmationText (newFolder, app.getDownloadController().isDownloading());
    app.getViewController().showConfirmation (moveTitle, text,
                                              [weak = juce::WeakReference<Impl> (this), newFolder] (bool confirmed) {
                                                  // The answer comes later through a callback, when
                                                  // this object may already be gone.
                                                  if (confirmed && weak != nullptr)
                                                      weak->startMove (newFolder);
                                              });
}

// Reached after a confirmation, for a new move as well as for a continued one. The queue is
// cleared first, before the job begins to move files out of the current folder.
void SoundbankFolderController::Impl::startMove (const juce::File& newFolder)
{
    log ("Moving soundbanks to " + quoted (newFolder) + "...");
    app.getDownloadController().clearQueue();
    // Stored before the job exists, so that an interruption at any later point leaves a trace for
    // checkForPartialMove.
    app.getSettings().setPartiallyMovedSoundbankFolderTarget (newFolder.getFullPathName());
    // Told before the launch, because the launch itself can report a finish when there is no
    // database.
    callListeners ([] (FolderListener& l) { l.moveSoundbanksStarted(); });
    launchMoveJob (newFolder);
}

void SoundbankFolderController::Impl::launchMoveJob (const juce::File& newFolder)
{
    auto* database = app.getSoundbankDatabase();
    if (database == nullptr)
    {
        // Without a writable library the rows could not follow the files: nothing moves.
        const juce::String error ("Error moving soundbanks to \"" + newFolder.getFullPathName() + "\"");
        log ("Error move soundbanks: " + error);
        callListeners ([error] (FolderListener& l) { l.moveSoundbanksFinished (error); });
        return;
    }

    // Measured before the job is added, while the files are still all in the current folder.
    const auto total = getTotalSoundbankSize();
    const juce::WeakReference<Impl> weak (this);

    auto progress = [weak] (float fraction, juce::String fileName) {
        if (weak != nullptr)
            weak->callListeners ([fraction, fileName] (FolderListener& l) { l.moveSoundbanksProgress (fraction, fileName); });
    };

    // On an error the model keeps the old folder and the stored target stays in the settings, so
    // checkForPartialMove can offer to continue later. Only a result without an error reaches
    // finishMove.
    auto finished = [weak, newFolder] (juce::String error) {
        if (weak == nullptr)
            return;
        if (error.isNotEmpty())
        {
            log ("Error move soundbanks: " + error);
            weak->callListeners ([error] (FolderListener& l) { l.moveSoundbanksFinished (error); });
            return;
        }
        weak->finishMove (newFolder);
    };

    // The source path is read now, while the model still names the old folder. The final argument
    // hands the job to the pool, which deletes it after the run.
    pool.addJob (new MoveSoundbanksJob (app.getModel().soundbankFolder.getFullPathName(), total, newFolder.getFullPathName(),
                                        std::move (progress), std::move (finished), *database),
                 true);
}

// The order matters: the folder is switched before the stored target is cleared. If the app ends
// between the two steps, the next run finds a target equal to its folder, and checkForPartialMove
// ignores it. Listeners hear soundbankFolderChanged first, then the finish with an empty message,
// which means success.
void SoundbankFolderController::Impl::finishMove (const juce::File& newFolder)
{
    setSoundbankFolder (newFolder);
    app.getSettings().setPartiallyMovedSoundbankFolderTarget ({});
    log ("Successfully moved soundbanks.");
    callListeners ([] (FolderListener& l) { l.moveSoundbanksFinished ({}); });
}

// This notification also comes after a re-sort, so the check can run many times in one run and
// must be harmless when repeated.
void SoundbankFolderController::Impl::productsChanged()
{
    checkForPartialMove();
}

void SoundbankFolderController::Impl::checkForPartialMove()
{
    const auto target = app.getSettings().getPartiallyMovedSoundbankFolderTarget();
    // An empty target means no move was recorded; one equal to the current folder belongs to a
    // move that had already switched over.
    if (target == juce::File() || target == app.getModel().soundbankFolder)
        return;

    // The target of the move that runs now is not an interrupted one.
    if (pool.getNumJobs() > 0)
        return;

    log ("Soundbanks were moved only partially in last app run.");
    // Posted so that the dialog opens after the current round of listener calls has returned, not
    // in the middle of it.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Impl> (this), target] {
        if (weak == nullptr)
            return;

        const auto text = "The app was interrupted while moving soundbanks.\nSome soundbanks haven't been moved to the new location at\n"
                          + quoted (target) + "\n\nDo you want to continue moving soundbanks?";
        weak->app.getViewController().showConfirmation (moveTitle, text, [weak, target] (bool confirmed) {
            // Checked a second time, because the object can go away while the dialog is open.
            if (weak == nullptr)
                return;
            // Continuing runs the same path as a new move, with the stored target. Declining
            // clears the target, so the question does not come back; soundbanks that were already
            // moved stay where they are.
            if (confirmed)
                weak->startMove (target);
            else
                weak->app.getSettings().setPartiallyMovedSoundbankFolderTarget ({});
        });
    });
}
