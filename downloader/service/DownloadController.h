#pragma once

#include "downloader/service/PackageDownload.h"

#include <deque>
#include <map>
#include <set>

/** The state of one package as the download queue sees it. */
enum class PackageState
{
    notDownloaded = 0,
    queued = 1,
    downloading = 2,
    partlyDownloaded = 3,
    downloaded = 4
};

/** Writes "[DownloadController] text (id: N, name: NAME)" to the log; the name only when the
    products hold the package. */
void logDownloadEvent (const juce::String& text, int64_t packageId, const std::vector<UserProduct>& products);

/** The download queue of the downloader: keeps the queued package ids, answers state and
    progress of every package, keeps the map from sound-bank title to archive in the sound-bank
    folder, and tells its listeners on the message thread about each download.

    Every operation is called on the message thread. The controller works on copies of the
    product list and the sound-bank folder taken on the message thread (at download,
    forceDownload and both notifications); the download thread never reads the application. */
class DownloadController
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void downloadStarted (int64_t packageId) = 0;
        virtual void downloadProgressChanged (int64_t packageId, float progress, float speed, bool extracting) = 0;
        virtual void downloadStopped (int64_t packageId) = 0;
        virtual void downloadFinished (int64_t packageId, std::vector<juce::String> archives, DownloadErrorMessage error) = 0;
    };

    explicit DownloadController (ServiceHost& host);
    ~DownloadController();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void download (const std::vector<int64_t>& packageIds);
    void forceDownload (const std::vector<int64_t>& packageIds);
    /** Takes the ids out of the queue. With stopThread the download thread is also told to end,
        under the same hold of the queue's lock: the running download is cancelled and the ids
        still queued wait for the next download request. */
    void removeFromQueue (const std::vector<int64_t>& packageIds, bool stopThread = false);
    void clearQueue();

    PackageState getPackageState (int64_t packageId) const;
    float getDownloadProgress (int64_t packageId) const;
    bool isDownloading() const;
    void forgetDownloadedPackage (int64_t packageId);
    void rescanSoundbankFolder();
    std::map<juce::String, juce::File> getDownloadedSoundbanks() const;

    /** The application's product list was loaded or re-sorted (forwarded by the application layer). */
    void productsChanged();
    /** The sound-bank folder changed (forwarded by the application layer). */
    void soundbankFolderChanged();

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};

/** The worker thread "Soundbank download": takes package ids from its queue one at a time, runs
    their download tasks and posts what happened to the message thread.

    The queue lock guards the queue; the current package and the stop request are atomics, so the
    thread takes no lock between starting a download and signalling its end. */
class DownloadThread : public juce::Thread
{
public:
    static constexpr int64_t noPackage = -1;

    using TaskFactory = std::function<std::unique_ptr<PackageDownloadTask> (int64_t)>;
    /** Hands a listener call to the message thread: at once when `now` is set and the caller is
        on it, else posted. Either way nothing happens once the controller is gone. */
    using Notifier = std::function<void (std::function<void (DownloadController::Listener&)>, bool now)>;

    DownloadThread (Api::Impl& api, TaskFactory makeTask, Notifier notify, std::function<std::vector<UserProduct>()> products);
    ~DownloadThread() override;

    /** Appends the ids not queued yet (the current package too) and starts the thread. */
    void addToQueue (const std::vector<int64_t>& ids);
    /** Puts the ids at the head, last first; stops a running download not among them (waiting for it). */
    void setQueue (const std::vector<int64_t>& ids);
    /** Takes the ids out of the queue; cancels the running download only when it is among them.
        With stopThread the thread is told to end as well (not waited for): the running download
        is cancelled whatever it is, and the queue stays for the next start. */
    void removeFromQueue (const std::vector<int64_t>& ids, bool stopThread = false);
    /** Empties the queue and stops the running download, waiting for it to end. */
    void clearQueue();

    bool isQueued (int64_t packageId) const;
    bool isDownloaded (int64_t packageId) const;
    void forgetDownloadedPackage (int64_t packageId);
    std::vector<int64_t> getQueue() const;

    /** Called on this thread after every download that did not throw. */
    std::function<void()> finishCallback;

    std::atomic<int64_t> currentPackage { noPackage };
    std::atomic<float> currentProgress { 0.0f };

private:
    void run() override;
    /** Needs the queue lock held; waits only while a download has begun. */
    void stopDownload();
    void ensureRunning();

    Api::Impl& api;
    TaskFactory makeTask;
    Notifier notify;
    std::function<std::vector<UserProduct>()> products;

    std::deque<int64_t> queue;
    std::set<int64_t> downloadedThisRun;
    mutable juce::CriticalSection queueLock;
    mutable juce::CriticalSection downloadedLock;
    std::atomic<bool> stopRequested { false };
    /** Signalled while no download has begun, so a stop never waits for one that has not. */
    juce::WaitableEvent downloadDone { true };
    /** Set once the extraction report of the current download is on its way. */
    std::atomic<bool> extractionReported { false };
};

class DownloadController::Impl : public Api::Listener
{
public:
    Impl (ServiceHost& host, DownloadController& owner);
    ~Impl() override;

    void downloadTimedOut (int64_t packageId) override;

    bool checkProductsHaveTitles (const std::vector<int64_t>& packageIds);
    std::vector<int64_t> filterPackagesToDownload (const std::vector<int64_t>& packageIds) const;
    void rescanSoundbankFolder();
    void takeSnapshot();
    std::vector<UserProduct> products() const;
    juce::String folder() const;

    PackageState getPackageState (int64_t packageId) const;
    float getDownloadProgress (int64_t packageId) const;

    ServiceHost& host;
    juce::ListenerList<DownloadController::Listener> listeners;
    std::map<juce::String, juce::File> soundbankFiles;
    juce::CriticalSection mapLock;

    mutable juce::CriticalSection snapshotLock;
    std::vector<UserProduct> productSnapshot;
    juce::String folderSnapshot;

    /** Cleared by the destructor; posted calls check it on the message thread. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::unique_ptr<DownloadThread> thread;
};
