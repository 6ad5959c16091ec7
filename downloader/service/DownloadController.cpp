/*
 * Queues sound-bank packages, downloads them one after another on a worker thread and tells
 * listeners about it on the message thread. A request refreshes the snapshot of products and
 * folder, drops packages already finished or running and puts the other ids in the queue; run()
 * takes them off, runs a task for each and hands start, progress and end to the notifier. The
 * worker sees products and folder only through the locked snapshot. The queue and the choice of
 * the current package change under one lock, and the worker must have ended before the state it
 * uses is destroyed.
 */
#include "downloader/service/DownloadController.h"

#include "downloader/service/SoundbankFiles.h"

#include <algorithm>

namespace
{
bool contains (const std::vector<int64_t>& ids, int64_t id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

void logDownloadEvent (const juce::String& text, int64_t packageId, const std::vector<UserProduct>& products)
{
    // The bracket stays open here because both endings below close it, one of them after adding
    // the name.
    juce::String line ("[DownloadController] " + text + " (id: " + juce::String (packageId));

    for (const auto& product : products)
        for (const auto& package : product.packages)
            if (package.id == packageId)
            {
                juce::Logger::writeToLog (line + ", name: " + package.name + ")");
                return;
            }

    juce::Logger::writeToLog (line + ")");
}

//==============================================================================
DownloadThread::DownloadThread (Api::Impl& newApi, TaskFactory newMakeTask, Notifier newNotify,
                                std::function<std::vector<UserProduct>()> newProducts)
    : juce::Thread ("Soundbank download"),
      api (newApi),
      makeTask (std::move (newMakeTask)),
      notify (std::move (newNotify)),
      products (std::move (newProducts))
{
}

// The thread has to end here: run() uses members of this class, which are gone by the time the
// base class destructor runs.
DownloadThread::~DownloadThread()
{
    // Asks the running download to stop at its next check and waits for the thread; never kills it.
    signalThreadShouldExit();
    stopRequested = true;
    stopThread (-1);
}

// Call this without the queue lock. A thread that was told to end may itself be waiting for that
// lock in run(), and waiting for it here while holding the lock would never finish.
void DownloadThread::ensureRunning()
{
    // A thread that was told to end may still be winding down: let it finish, then start afresh,
    // so ids queued meanwhile are not left waiting.
    if (isThreadRunning() && threadShouldExit())
        waitForThreadToExit (-1);

    if (! isThreadRunning())
        startThread();
}

void DownloadThread::addToQueue (const std::vector<int64_t>& ids)
{
    {
        const juce::ScopedLock guard (queueLock);
        for (const auto id : ids)
        {
            // Ids already waiting keep their place: with 4 queued, adding 4 and 5 gives 4, 5.
            if (std::find (queue.begin(), queue.end(), id) == queue.end())
            {
                // products() takes the snapshot lock while the queue lock is held. Code that holds
                // the snapshot lock must therefore not ask for the queue lock, or the two threads
                // could block each other.
                logDownloadEvent ("queueing download", id, products());
                queue.push_back (id);
            }
        }
    }
    ensureRunning();
}

void DownloadThread::setQueue (const std::vector<int64_t>& ids)
{
    {
        const juce::ScopedLock guard (queueLock);

        // With nothing running the current package is -1 and stopDownload returns at once.
        // Otherwise the wait happens under the queue lock, which keeps the worker from taking
        // another id before the new order is in place.
        if (! contains (ids, currentPackage.load()))
            stopDownload();

        for (const auto id : ids)
        {
            // An id already waiting is taken out first, so it moves to the head instead of
            // standing in the queue twice.
            if (const auto found = std::find (queue.begin(), queue.end(), id); found != queue.end())
            {
                logDownloadEvent ("removing from download queue", id, products());
                queue.erase (found);
            }

            // The running package simply goes on. The others are pushed to the front one by one,
            // so 1, 2, 3 on an empty queue are downloaded as 3, 2, 1.
            if (id != currentPackage.load())
            {
                logDownloadEvent ("queueing download", id, products());
                queue.push_front (id);
            }
        }
    }
    ensureRunning();
}

void DownloadThread::removeFromQueue (const std::vector<int64_t>& ids, bool stopThread)
{
    const juce::ScopedLock guard (queueLock);

    // Ids that are not in the queue are passed over; the running package is one of these, since
    // run() has already taken it off.
    for (const auto id : ids)
    {
        if (const auto found = std::find (queue.begin(), queue.end(), id); found != queue.end())
        {
            logDownloadEvent ("removing from download queue", id, products());
            queue.erase (found);
        }
    }

    // Without stopThread only a download the caller named is cancelled and the queue goes on.
    if (const auto current = currentPackage.load(); current != noPackage && (stopThread || contains (ids, current)))
    {
        logDownloadEvent ("stopping download", current, products());
        // Only a request: the task notices it at its next check, so the download may still be
        // running when this method returns.
        stopRequested = true;
    }

    // Told while the lock is held, so the thread cannot take the next id off the queue in between.
    if (stopThread)
        signalThreadShouldExit();
}

void DownloadThread::clearQueue()
{
    const juce::ScopedLock guard (queueLock);
    juce::Logger::writeToLog ("[DownloadController] clearing download queue");
    // Emptied before the stop, so the worker finds nothing to go on with once the running download
    // has ended.
    queue.clear();
    stopDownload();
}

void DownloadThread::stopDownload()
{
    // Read once, so the test and the log line speak of the same package even if the download ends
    // meanwhile.
    const auto current = currentPackage.load();
    if (current == noPackage)
        return;

    logDownloadEvent ("stopping download", current, products());
    // Must be set before the wait, as it is what makes the task give up. The wait has no time
    // limit and lasts until run() signals the end of this download.
    stopRequested = true;
    downloadDone.wait (-1);
}

bool DownloadThread::isQueued (int64_t packageId) const
{
    const juce::ScopedLock guard (queueLock);
    return std::find (queue.begin(), queue.end(), packageId) != queue.end();
}

std::vector<int64_t> DownloadThread::getQueue() const
{
    const juce::ScopedLock guard (queueLock);
    return { queue.begin(), queue.end() };
}

// Knows only the packages finished since this object was made; it does not look at the disk.
bool DownloadThread::isDownloaded (int64_t packageId) const
{
    const juce::ScopedLock guard (downloadedLock);
    return downloadedThisRun.count (packageId) != 0;
}

void DownloadThread::forgetDownloadedPackage (int64_t packageId)
{
    const juce::ScopedLock guard (downloadedLock);
    // From here on the package's state is judged by the queue and its temporary files again.
    downloadedThisRun.erase (packageId);
}

void DownloadThread::run()
{
    while (! threadShouldExit())
    {
        int64_t id = noPackage;
        {
            const juce::ScopedLock guard (queueLock);
            // A stop told while this thread waited for the lock leaves the queue as it is.
            if (queue.empty() || threadShouldExit())
                break;

            id = queue.front();
            // Taking the id off and making it current happen under one hold of the lock, so
            // setQueue and removeFromQueue cannot act between the two steps.
            queue.pop_front();
            // Cleared for each download, so a stop meant for the previous one does not cancel this
            // one.
            stopRequested = false;
            extractionReported = false;
            currentProgress = 0.0f;
            // Reset under the lock, together with the current package, so a stop either sees
            // no download or one whose end it can wait for.
            downloadDone.reset();
            currentPackage = id;
        }

        // One copy serves all log lines of this download, even if the product list changes while
        // it runs.
        const auto productList = products();
        logDownloadEvent ("starting download", id, productList);
        notify ([id] (DownloadController::Listener& l) { l.downloadStarted (id); }, false);

        try
        {
            // Created inside the try block, so a std::exception from building the task is reported
            // as a failed download and the queue goes on.
            auto task = makeTask (id);
            // Two things end a download early: the thread being told to exit, or a stop of this
            // package alone.
            task->shouldCancel = [this] { return threadShouldExit() || stopRequested.load(); };
            task->progress = [this, id] (float fraction, float speed, bool extracting)
            {
                // Stored for every report, including those the listeners are not told about,
                // because getDownloadProgress reads it.
                currentProgress = fraction;

                if (extracting)
                {
                    // Set before the report is posted. A transfer report that comes later is then
                    // held back, so listeners do not fall back from extracting to transferring.
                    extractionReported = true;
                    notify ([=] (DownloadController::Listener& l) { l.downloadProgressChanged (id, fraction, speed, true); }, false);
                }
                else if (! extractionReported && juce::MessageManager::getInstance()->isThisTheMessageThread())
                {
                    // Transfer reports already arrive on the message thread; calling the listeners
                    // here keeps them ahead of the extraction report.
                    notify ([=] (DownloadController::Listener& l) { l.downloadProgressChanged (id, fraction, speed, false); }, true);
                }
            };

            task->run (api);

            // A cancelled package is not remembered as downloaded and can be requested again.
            if (! task->cancelled)
            {
                const juce::ScopedLock guard (downloadedLock);
                downloadedThisRun.insert (id);
            }

            logDownloadEvent (task->cancelled ? "cancelled download" : "successfully downloaded", id, productList);

            // Runs before the finish is posted. The controller rebuilds its title map here, so a
            // listener told of the finish finds the new archives in it.
            if (finishCallback)
                finishCallback();

            // Copied because the task is destroyed before the message thread gets to the call. A
            // cancelled download is reported this way too, with an empty error.
            const auto archives = task->extractedFiles;
            notify ([=] (DownloadController::Listener& l) { l.downloadFinished (id, archives, {}); }, false);
        }
        catch (const std::exception& e)
        {
            // Used for exceptions that carry no message for the user; a DownloadError brings its
            // own and replaces it. The technical text goes to the log only.
            DownloadErrorMessage message { "Internal error", 3 };
            if (const auto* downloadError = dynamic_cast<const DownloadError*> (&e))
                message = downloadError->message;

            logDownloadEvent ("error downloading soundbank: " + juce::String::fromUTF8 (e.what()), id, productList);
            notify ([=] (DownloadController::Listener& l) { l.downloadFinished (id, {}, message); }, false);
        }

        // Reset before the signal, so a setQueue that was waiting no longer sees the stopped
        // package as current.
        currentPackage = noPackage;
        downloadDone.signal();
    }
}

//==============================================================================
DownloadController::Impl::Impl (ServiceHost& newHost, DownloadController&)
    : host (newHost)
{
    // Taken before the thread object exists, so the worker has a product list and a folder from
    // its first download on.
    takeSnapshot();

    const std::weak_ptr<bool> weakAlive (alive);
    auto notify = [this, weakAlive] (std::function<void (DownloadController::Listener&)> call, bool now)
    {
        // The call may be delivered after this object is gone. It holds only a weak reference to
        // the flag and touches the listeners after checking it.
        const auto deliver = [this, weakAlive, call]
        {
            // Listener list quirk of g++ 12: it takes the on-stack iterator for a dangling pointer.
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
            if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
                listeners.call ([&] (DownloadController::Listener& l) { call (l); });
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        };

        // The wish for an immediate call counts only on the message thread; from other threads the
        // call is posted all the same.
        if (now && juce::MessageManager::getInstance()->isThisTheMessageThread())
            deliver();
        else
            juce::MessageManager::callAsync (deliver);
    };

    auto makeTask = [this] (int64_t packageId)
    {
        // Runs on the download thread when a package's turn comes, so a queued package uses the
        // products and folder of that moment, not those of the request.
        return std::make_unique<PackageDownloadTask> (packageId, products(), folder());
    };

    thread = std::make_unique<DownloadThread> (host.getApi(), makeTask, notify, [this] { return products(); });
    // Set while the thread is not yet started, so the worker never reads it half written.
    thread->finishCallback = [this] { rescanSoundbankFolder(); };
    // Registered last, because downloadTimedOut uses the thread object.
    host.getApi().addListener (this);
}

DownloadController::Impl::~Impl()
{
    // First of all, so a time-out report cannot queue a package again after the queue has been
    // cleared.
    host.getApi().removeListener (this);
    thread->clearQueue();
    {
        const juce::ScopedLock guard (mapLock);
        soundbankFiles.clear();
    }
    // Waits for the worker to end. What it posted before that is dropped, because the flag is
    // cleared before the message thread can deliver it.
    thread.reset();
    *alive = false;
}

void DownloadController::Impl::takeSnapshot()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The host is asked before the lock is taken, so the worker is held up only for the two moves.
    auto list = host.getProducts();
    auto path = host.getSoundbankFolder();
    const juce::ScopedLock guard (snapshotLock);
    productSnapshot = std::move (list);
    folderSnapshot = std::move (path);
}

std::vector<UserProduct> DownloadController::Impl::products() const
{
    const juce::ScopedLock guard (snapshotLock);
    // Returns a copy, which the caller can go through without the lock while a new snapshot
    // arrives.
    return productSnapshot;
}

juce::String DownloadController::Impl::folder() const
{
    const juce::ScopedLock guard (snapshotLock);
    return folderSnapshot;
}

void DownloadController::Impl::downloadTimedOut (int64_t packageId)
{
    // Goes to the end of the queue without the state filter, so the package that is running at the
    // moment can be queued again.
    thread->addToQueue ({ packageId });
}

bool DownloadController::Impl::checkProductsHaveTitles (const std::vector<int64_t>& packageIds)
{
    const auto list = products();

    for (const auto id : packageIds)
    {
        const auto* product = findProductForPackage (list, id);
        if (product == nullptr)
            return true;

        // One product without titles refuses the whole request: for packages 5 and 7, if only the
        // product of 7 lacks titles, 5 is not queued either. Listeners hear of 7 alone.
        if (product->soundbankTitles.empty())
        {
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
            listeners.call ([id] (DownloadController::Listener& l)
            {
                l.downloadFinished (id, {}, { "Product has no sound bank titles configured", 3 });
            });
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            juce::Logger::writeToLog ("[DownloadController] ERROR: Cannot download sound bank package for product that has no sound bank titles configured (id: "
                                      + juce::String (product->productId) + ", name: " + product->productName + ")");
            return false;
        }
    }
    return true;
}

std::vector<int64_t> DownloadController::Impl::filterPackagesToDownload (const std::vector<int64_t>& packageIds) const
{
    std::vector<int64_t> kept;
    for (const auto id : packageIds)
    {
        const auto state = getPackageState (id);
        // Running and finished packages are left out. Queued ones stay in, because setQueue can
        // move them to the head.
        if (state == PackageState::notDownloaded || state == PackageState::queued || state == PackageState::partlyDownloaded)
            kept.push_back (id);
    }
    return kept;
}

PackageState DownloadController::Impl::getPackageState (int64_t packageId) const
{
    // The order of the tests decides: a package with half its data on disk that also waits in the
    // queue counts as queued, and one finished in this run counts as downloaded before anything
    // else is asked.
    if (thread->isDownloaded (packageId))
        return PackageState::downloaded;
    if (thread->isThreadRunning() && thread->currentPackage.load() == packageId)
        return PackageState::downloading;
    if (thread->isQueued (packageId))
        return PackageState::queued;
    if (getDownloadProgress (packageId) > 0.0f)
        return PackageState::partlyDownloaded;
    return PackageState::notDownloaded;
}

float DownloadController::Impl::getDownloadProgress (int64_t packageId) const
{
    if (thread->isThreadRunning() && thread->currentPackage.load() == packageId)
        return thread->currentProgress.load();

    // This copy has to live as long as the package pointer, which points into it.
    const auto list = products();
    const Api::SoundBankPackage* package = nullptr;
    for (const auto& product : list)
        for (const auto& p : product.packages)
            if (package == nullptr && p.id == packageId)
                package = &p;

    if (package == nullptr)
        return 0.0f;

    // Covers missing or unreadable temporary files: a package finished in this run then counts as
    // 1, any other as 0.
    const float whenUnknown = thread->isDownloaded (packageId) ? 1.0f : 0.0f;
    const auto [partFile, sizeFile] = getPackageTemporaryFiles (*package, folder());
    if (! partFile.existsAsFile() || ! sizeFile.existsAsFile())
        return whenUnknown;

    const auto text = sizeFile.loadFileAsString().trim();
    // Text with anything but digits counts as no size. With "1000" in the size file and 250 bytes
    // in the part file the result is 0.25.
    const auto total = text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getLargeIntValue() : 0;
    return total > 0 ? (float) ((double) partFile.getSize() / (double) total) : whenUnknown;
}

// Called by the download thread after a download and by the message thread on request, hence the
// lock around the map.
void DownloadController::Impl::rescanSoundbankFolder()
{
    const juce::File soundbankFolder (folder());
    auto archives = soundbankFolder.findChildFiles (juce::File::findFiles, false, "*.velorin");
    // Sorted by name, so "the first archive listed" means the same on every file system.
    std::sort (archives.begin(), archives.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    std::map<juce::String, juce::File> found;
    // emplace keeps the first entry for a title, so when a.velorin and b.velorin share one,
    // a.velorin is listed.
    for (const auto& archive : archives)
        found.emplace (readSoundbankTitle (archive), archive);

    // The archives are read without the lock and only the finished map is moved in, so
    // getDownloadedSoundbanks does not wait for the disk.
    const juce::ScopedLock guard (mapLock);
    soundbankFiles = std::move (found);
}

//==============================================================================
DownloadController::DownloadController (ServiceHost& host)
    : impl (std::make_unique<Impl> (host, *this))
{
}

DownloadController::~DownloadController() = default;

void DownloadController::addListener (Listener* listener)
{
    if (listener != nullptr)
        impl->listeners.add (listener);
}

void DownloadController::removeListener (Listener* listener) { impl->listeners.remove (listener); }

void DownloadController::download (const std::vector<int64_t>& packageIds)
{
    // Comes first, because the title check and the state filter below both work on the snapshot.
    impl->takeSnapshot();

    if (! impl->checkProductsHaveTitles (packageIds))
        return;

    const auto ids = impl->filterPackagesToDownload (packageIds);
    // A working thread gets the ids at the end of its queue. Otherwise they go to the head, before
    // ids left from an earlier stop, and setQueue starts the thread.
    if (impl->thread->isThreadRunning() && ! impl->thread->threadShouldExit())
        impl->thread->addToQueue (ids);
    else
        impl->thread->setQueue (ids);
}

void DownloadController::forceDownload (const std::vector<int64_t>& packageIds)
{
    impl->takeSnapshot();
    // Does not check for titles. setQueue cancels a running download that is not in the filtered
    // list and waits for it, so this call can block the message thread for a while.
    impl->thread->setQueue (impl->filterPackagesToDownload (packageIds));
}

void DownloadController::removeFromQueue (const std::vector<int64_t>& packageIds, bool stopThread)
{
    impl->thread->removeFromQueue (packageIds, stopThread);
}
void DownloadController::clearQueue() { impl->thread->clearQueue(); }
PackageState DownloadController::getPackageState (int64_t packageId) const { return impl->getPackageState (packageId); }
float DownloadController::getDownloadProgress (int64_t packageId) const { return impl->getDownloadProgress (packageId); }
// Tells whether the worker thread runs, which also holds for the moments between two packages.
bool DownloadController::isDownloading() const { return impl->thread->isThreadRunning(); }
void DownloadController::forgetDownloadedPackage (int64_t packageId) { impl->thread->forgetDownloadedPackage (packageId); }
void DownloadController::rescanSoundbankFolder() { impl->rescanSoundbankFolder(); }

std::map<juce::String, juce::File> DownloadController::getDownloadedSoundbanks() const
{
    const juce::ScopedLock guard (impl->mapLock);
    return impl->soundbankFiles;
}

void DownloadController::soundbankFolderChanged()
{
    // Has to come before the rescan, which reads the folder from the snapshot.
    impl->takeSnapshot();
    impl->rescanSoundbankFolder();
}

// Tells listeners about packages with partial data on disk that are neither finished in this run,
// queued nor running.
void DownloadController::productsChanged()
{
    impl->takeSnapshot();

    for (const auto& product : impl->products())
    {
        for (const auto& package : product.packages)
        {
            const auto id = package.id;
            if (impl->thread->isDownloaded (id) || impl->thread->isQueued (id)
                || (impl->thread->isThreadRunning() && impl->thread->currentPackage.load() == id))
                continue;

            const auto progress = impl->getDownloadProgress (id);
            if (progress > 0.0f)
            {
                const std::weak_ptr<bool> weakAlive (impl->alive);
                // A plain pointer, used in the posted call only after the flag has shown that the
                // object still exists.
                auto* owner = impl.get();
                juce::MessageManager::callAsync ([owner, weakAlive, id, progress]
                {
                    if (const auto stillAlive = weakAlive.lock(); stillAlive == nullptr || ! *stillAlive)
                        return;
                    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
                    owner->listeners.call ([&] (Listener& l) { l.downloadProgressChanged (id, progress, 0.0f, false); });
                    // Follows the progress at once, with no archives and an empty error, as no
                    // download is running for this package.
                    owner->listeners.call ([&] (Listener& l) { l.downloadFinished (id, {}, {}); });
                    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
                });
            }
        }
    }
}
