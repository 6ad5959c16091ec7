#pragma once

#include "downloader/app/AppModel.h"
#include "downloader/service/DownloadController.h"
#include "downloader/service/ImportController.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>

class App;

/** What the views show of one product. */
enum class ProductStatus
{
    /** Nothing downloaded, queued or paused; also an unknown product and one without titles. */
    missing = 0,
    /** A package is partly downloaded and none is queued or running. */
    paused = 1,
    /** A package waits in the download queue and none is running. */
    queued = 2,
    /** A package is being downloaded. */
    downloading = 3,
    /** Every title is downloaded, not every one installed, and one of the archives is being imported. */
    importing = 4,
    /** Every title is downloaded, not every one installed, and no import of them runs. */
    notImported = 5,
    /** Every title is installed in the library database. */
    installed = 6
};

/** A job for a thread pool that runs one function, giving it the job's stop request as a
    predicate. The pool deletes it when it has run. */
class Task : public juce::ThreadPoolJob
{
public:
    explicit Task (std::function<void (std::function<bool()>)>&& function);

    JobStatus runJob() override;

private:
    std::function<void (std::function<bool()>)> function;
};

/** Runs the function as a `Task` on the pool; the function is asked to stop through its predicate. */
void runAsync (juce::ThreadPool& pool, std::function<void (std::function<bool()>)>&& function);

/**
    What the downloader knows of the signed-in user's products during a run: loads the list from
    the service (with the pictures, see ProductImageCache), keeps it in the model in the chosen
    order, answers each product's status and turns the download and import events into
    per-product notifications.

    Message thread only, apart from its own pool's picture jobs, which work on their own copy of
    the list and come back through posted closures that check the controller still exists. A load
    that a later load or a logout has overtaken is dropped whole: the model and the listeners
    never see it.
*/
class ProductController : public DownloadController::Listener,
                          public ImportController::Listener
{
public:
    /** Told on the message thread; every operation has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Loading the product list, 0 to 1. */
        virtual void productsLoadingProgress (float /*progress*/) {}
        /** The model's product list was replaced or re-sorted. */
        virtual void productsChanged() {}
        /** The list did not load; the message is for the user. */
        virtual void productsLoadingFailed (juce::String /*message*/) {}
        /** A product's download, 0 to 1, with the speed in megabits per second and whether the
            archive is being extracted. */
        virtual void productDownloadProgress (int64_t /*productId*/, float /*progress*/, float /*speed*/, bool /*extracting*/) {}
        /** The product's status may have changed: ask getProductStatus again. */
        virtual void productStatusChanged (int64_t /*productId*/) {}
        virtual void uninstallStarted (int64_t /*productId*/) {}
        /** Empty errors on full success, else one line per file that failed. */
        virtual void uninstallFinished (int64_t /*productId*/, juce::String /*errors*/) {}
    };

    explicit ProductController (App& app);
    ~ProductController() override;

    /** Listens to the download and import controllers (the last step of a successful start). */
    void registerListeners();
    void unregisterListeners();

    /** Adds once; null is ignored. */
    void addListener (Listener* listener);
    /** Safe during a notification. */
    void removeListener (Listener* listener);

    /** Loads the product list and its pictures; called after every successful sign-in. */
    void loadProducts();
    /** Drops the loads under way (their lists never reach the model) and stops their picture
        fetches; the sign-in calls it on logout. */
    void cancelLoading();
    /** Stores the order, re-sorts the list and tells productsChanged. */
    void setSortOrder (ProductSortOrder order);

    /** The cached status, computed when there is none (an unknown id is missing, cached too). */
    ProductStatus getProductStatus (int64_t productId);
    /** The downloaded archive of each of the product's titles, in title order, skipping titles
        without one. Any thread. */
    std::vector<juce::File> getArchiveFiles (const UserProduct& product) const;

    //==============================================================================
    // What a user starts on one product (or all of them) from the product table. Message thread.

    /** Asks for the licence agreement when needed; once accepted, startDownload. */
    void downloadProduct (int64_t productId);
    /** Asks for the licence agreement once; once accepted, downloadProduct for every product in
        the list's order (the first with pending packages starts the idle queue, the others append). */
    void downloadAll();
    /** Queues the product's pending packages (none when every title is downloaded); reached only
        through the agreement. */
    void startDownload (int64_t productId);
    /** Puts the product's pending packages at the head of the queue; another product's running
        download stops and stays partly downloaded. */
    void forceDownload (int64_t productId);
    /** Takes the product's packages out of the queue and ends the download thread: the running
        download is cancelled (its partial file stays for a resume), other products stay queued
        until the next download request. */
    void stopDownloads (int64_t productId);
    /** Starts an import of every downloaded archive of the product. */
    void importProduct (int64_t productId);
    /** Tells uninstallStarted, forgets the product's packages as downloaded and removes its banks
        from the library and deletes their archives on the pool; uninstallFinished follows. */
    void uninstallProduct (int64_t productId);

    /** The pool's part of an uninstall: for each title with an archive in the sound-bank folder,
        removes the bank from the library and deletes the archive (waiting at most
        deletionTimeoutMs for it to be gone). Returns one line per failure ("path: reason"),
        joined with newlines; empty on full success. Any thread. */
    juce::String uninstallJob (const std::vector<juce::String>& titles, const std::function<bool()>& shouldExit);
    /** Rescans the sound-bank folder, tells uninstallFinished and refreshes the status. */
    void finishUninstall (int64_t productId, const juce::String& errors);

    /** How long an uninstall waits for a deleted archive to disappear, and how often it looks. */
    static constexpr int deletionTimeoutMs = 5000;
    static constexpr int deletionPollMs = 200;

    /** Forgets the product's status and tells productStatusChanged. */
    void refreshProductStatus (int64_t productId);
    /** True when every title of the product has an archive in the sound-bank folder (also for a
        product without titles); false for an unknown id. */
    bool allTitlesDownloaded (int64_t productId);
    ProductStatus computeProductStatus (int64_t productId);
    /** Sorts the model's list in its order. */
    void sortProducts();

    /** Waits for the running picture jobs (asking them to stop) and drops the waiting ones; true
        when they all ended within the pool's 5000 ms. */
    bool finishJobs();

    // DownloadController::Listener
    void downloadStarted (int64_t packageId) override;
    void downloadProgressChanged (int64_t packageId, float progress, float speed, bool extracting) override;
    void downloadStopped (int64_t packageId) override;
    void downloadFinished (int64_t packageId, std::vector<juce::String> archives, DownloadErrorMessage error) override;

    // ImportController::Listener
    void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult& result) override;

private:
    void onProductsListed (int generation, std::vector<UserProduct> products, const juce::String& error);
    void updateProductImagesJob (int generation, std::vector<UserProduct>& products, const std::function<bool()>& shouldExit);
    void applyProducts (std::vector<UserProduct> products);
    /** Posts the call to the message thread; it runs only while this controller exists and the
        load of that generation is still the current one. */
    void postForLoad (int generation, std::function<void (ProductController&)> call);
    bool isCurrentLoad (int generation) const { return generation == loadGeneration.load(); }
    void callListeners (const std::function<void (Listener&)>& call);
    /** Posts refreshProductStatus; it runs only while this controller exists. */
    void postRefresh (int64_t productId);

    App& app;

    /** Counts the loads and the cancellations; a load whose number is no longer current is dropped. */
    std::atomic<int> loadGeneration { 0 };
    /** Cleared by the destructor; posted closures check it first. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

public:
    juce::ThreadPool pool;
    juce::ListenerList<Listener> listeners;
    std::map<int64_t, ProductStatus> statusCache;

    JUCE_DECLARE_NON_COPYABLE (ProductController)
};
