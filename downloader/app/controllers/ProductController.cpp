/*
 * Loads the account's product list, works out a status per product and turns requests on products
 * into downloads, imports and deletions. A load goes from the service to a pool job that fetches
 * pictures, then back to the message thread, where the model's list is replaced. A load number
 * drops results of an overtaken load, and the `alive` flag drops callbacks that come after the
 * controller has ended. Statuses are computed on demand and cached, so code that changes what a
 * status rests on must have it refreshed. Pool jobs post their results instead of touching model,
 * cache or listeners.
 */
#include "downloader/app/controllers/ProductController.h"

#include "downloader/app/App.h"
#include "downloader/app/controllers/LicenseAgreementController.h"
#include "downloader/app/controllers/ProductImageCache.h"
#include "downloader/service/SoundbankDatabase.h"

#include <algorithm>

namespace
{
/** The loading progress once the list is there and the pictures begin. */
constexpr float listLoadedProgress = 0.1f;

void log (const juce::String& text)
{
    juce::Logger::writeToLog ("[ProductController] " + text);
}

void warnNoProductForPackage (int64_t packageId)
{
    log ("WARNING: no product for soundbank package ID " + juce::String (packageId));
}

/** The model's product of the package, without the model's own warning line. */
const UserProduct* productOfPackage (const AppModel& model, int64_t packageId)
{
    for (const auto& product : model.products)
        for (const auto& package : product.packages)
            if (package.id == packageId)
                return &product;
    return nullptr;
}

std::vector<int64_t> packageIdsOf (const UserProduct& product)
{
    std::vector<int64_t> ids;
    for (const auto& package : product.packages)
        ids.push_back (package.id);
    return ids;
}

// Null on a miss, without a log line, so that callers choose their own message. The pointer goes
// stale with the next change of the list.
UserProduct* productWithId (AppModel& model, int64_t productId)
{
    for (auto& product : model.products)
        if (product.productId == productId)
            return &product;
    return nullptr;
}
} // namespace

//==============================================================================
Task::Task (std::function<void (std::function<bool()>)>&& newFunction)
    : juce::ThreadPoolJob ("Task"),
      function (std::move (newFunction))
{
}

juce::ThreadPoolJob::JobStatus Task::runJob()
{
    // The function gets the stop request as a callable, so long work can ask for it between steps.
    // Capturing `this` holds because the pool deletes the task only after runJob has returned.
    function ([this] { return shouldExit(); });
    return jobHasFinished;
}

void runAsync (juce::ThreadPool& pool, std::function<void (std::function<bool()>)>&& function)
{
    // `true` hands the task to the pool, which deletes it once it is done.
    pool.addJob (new Task (std::move (function)), true);
}

//==============================================================================
ProductController::ProductController (App& newApp)
    : app (newApp)
{
}

ProductController::~ProductController()
{
    *alive = false;
    // The jobs post to this controller and read its load number: they end before it goes.
    finishJobs();
}

bool ProductController::finishJobs()
{
    constexpr int jobTimeoutMs = 5000;
    // Running jobs are asked to stop, waiting ones are dropped, and the wait ends after 5 s at the
    // latest; false means that a job was still running then.
    return pool.removeAllJobs (true, jobTimeoutMs);
}

void ProductController::registerListeners()
{
    // Both controllers must exist by now, and unregisterListeners must run while they still do.
    app.getDownloadController().addListener (this);
    app.getImportController().addListener (this);
}

void ProductController::unregisterListeners()
{
    app.getImportController().removeListener (this);
    app.getDownloadController().removeListener (this);
}

void ProductController::addListener (Listener* listener)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (listener != nullptr)
        listeners.add (listener);
}

void ProductController::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ProductController::callListeners (const std::function<void (Listener&)>& call)
{
    // Listener list quirk of g++ 12: it takes the on-stack iterator for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([&] (Listener& l) { call (l); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

// Called on a pool thread; the tests run on the message thread just before the call, so an
// overtaken load is caught even when its message was already waiting. If load 3 posts its progress
// and a sign-in then raises the number to 4, the message of load 3 does nothing.
void ProductController::postForLoad (int generation, std::function<void (ProductController&)> call)
{
    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<bool> (alive), generation, call = std::move (call)]
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive && isCurrentLoad (generation))
            call (*this);
    });
}

//==============================================================================
void ProductController::loadProducts()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Raising the number first overtakes a load still running: its posts and its picture job fail
    // isCurrentLoad from here on.
    const auto generation = ++loadGeneration;

    callListeners ([] (Listener& l) { l.productsLoadingProgress (0.0f); });
    statusCache.clear();

    app.getApi().listProducts ([this, weakAlive = std::weak_ptr<bool> (alive), generation] (std::vector<UserProduct> products, juce::String error)
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive && isCurrentLoad (generation))
            onProductsListed (generation, std::move (products), error);
    });
}

void ProductController::cancelLoading()
{
    // No job is stopped here: a running picture job sees the changed number the next time it asks
    // shouldStop, and its list is not applied.
    ++loadGeneration;
}

void ProductController::onProductsListed (int generation, std::vector<UserProduct> products, const juce::String& error)
{
    if (error.isNotEmpty())
    {
        // A failed load also ends the progress at 1 before the error is told. The model keeps the
        // products it had.
        callListeners ([] (Listener& l) { l.productsLoadingProgress (1.0f); });
        callListeners ([error] (Listener& l) { l.productsLoadingFailed (error); });
        return;
    }

    // A std::function must be copyable; with shared ownership a copy of the closure shares the
    // list instead of duplicating it.
    auto owned = std::make_shared<std::vector<UserProduct>> (std::move (products));
    runAsync (pool, [this, generation, owned] (std::function<bool()> shouldExit)
    {
        updateProductImagesJob (generation, *owned, shouldExit);
    });
}

void ProductController::updateProductImagesJob (int generation, std::vector<UserProduct>& products, const std::function<bool()>& shouldExit)
{
    // An overtaken load stops fetching as a stopped job does.
    const auto shouldStop = [this, generation, shouldExit] { return shouldExit() || ! isCurrentLoad (generation); };

    postForLoad (generation, [] (ProductController& c) { c.callListeners ([] (Listener& l) { l.productsLoadingProgress (listLoadedProgress); }); });

    try
    {
        ProductImageCache::updateProductImages (getProductImagesFolder(), products, shouldStop, [this, generation] (float fraction)
        {
            // Having the list counts as the first tenth: pictures at 0.5 give 0.1 + 0.9 * 0.5 =
            // 0.55, and pictures at 1 give 1.
            const auto progress = listLoadedProgress + (1.0f - listLoadedProgress) * fraction;
            postForLoad (generation, [progress] (ProductController& c) { c.callListeners ([progress] (Listener& l) { l.productsLoadingProgress (progress); }); });
        });
    }
    catch (const std::exception& e)
    {
        // Pictures are not essential: after an error the list still goes on to the model, unless
        // the load was stopped or overtaken.
        log ("Error updating product images: " + describeException (e, {}).technicalMessage);
    }

    if (shouldStop())
        return;

    // The list is moved out of the shared vector, so `products` is spent after this line.
    // `mutable` lets the closure move it once more into applyProducts.
    postForLoad (generation, [list = std::move (products)] (ProductController& c) mutable { c.applyProducts (std::move (list)); });
}

void ProductController::applyProducts (std::vector<UserProduct> products)
{
    auto& model = app.getModel();
    // Pointers into the old list are stale from here on. Sorting comes before the notification, so
    // listeners find the display order.
    model.products = std::move (products);
    sortProducts();

    for (const auto& product : model.products)
        if (product.soundbankTitles.empty())
            log ("WARNING: Product has no sound bank titles configured (id: " + juce::String (product.productId) + ", name: "
                 + product.productName + ")");

    callListeners ([] (Listener& l) { l.productsLoadingProgress (1.0f); });
    callListeners ([] (Listener& l) { l.productsChanged(); });
}

//==============================================================================
void ProductController::setSortOrder (ProductSortOrder order)
{
    app.getModel().sortOrder = order;
    sortProducts();
    callListeners ([] (Listener& l) { l.productsChanged(); });
}

void ProductController::sortProducts()
{
    auto& model = app.getModel();
    // std::sort needs a strict order, so equal elements must give false both ways round. It is not
    // stable either: products with the same date, or the same name, come in no fixed order.
    std::sort (model.products.begin(), model.products.end(), [&model] (const UserProduct& a, const UserProduct& b)
    {
        if (model.sortOrder == ProductSortOrder::mostRecent)
            return b.registrationDate < a.registrationDate;
        // Code points, case-sensitive: every upper-case initial before every lower-case one.
        return a.productName.compare (b.productName) < 0;
    });
}

//==============================================================================
ProductStatus ProductController::getProductStatus (int64_t productId)
{
    // A cached status stays until its entry is erased, so a change in downloads or imports goes
    // unseen here until refreshProductStatus or a similar erase has run.
    if (const auto cached = statusCache.find (productId); cached != statusCache.end())
        return cached->second;

    const auto status = computeProductStatus (productId);
    statusCache[productId] = status;
    return status;
}

// Erases and tells, but computes nothing: the new status is worked out when somebody next asks
// getProductStatus.
void ProductController::refreshProductStatus (int64_t productId)
{
    statusCache.erase (productId);
    callListeners ([productId] (Listener& l) { l.productStatusChanged (productId); });
}

// A product without titles gives true, since all_of holds for an empty list; callers that need
// otherwise test the titles first. An unknown id gives false.
bool ProductController::allTitlesDownloaded (int64_t productId)
{
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
        return false;

    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    return std::all_of (product->soundbankTitles.begin(), product->soundbankTitles.end(),
                        [&archives] (const juce::String& title) { return archives.count (title) != 0; });
}

// Archives decide first: with every title on disk, the package states are not looked at. Otherwise
// a downloading package outranks a queued one, and a queued one outranks a partly downloaded one,
// so a product with one paused and one queued package is `queued`.
ProductStatus ProductController::computeProductStatus (int64_t productId)
{
    const auto* product = productWithId (app.getModel(), productId);
    // Without the test for titles, a product that has none would pass allTitlesDownloaded and,
    // given a database, count as installed.
    if (product == nullptr || product->soundbankTitles.empty())
        return ProductStatus::missing;

    const auto archives = app.getDownloadController().getDownloadedSoundbanks();

    if (allTitlesDownloaded (productId))
    {
        auto* database = app.getSoundbankDatabase();
        // One title unknown to the library is enough to fail this, and without a database nothing
        // counts as installed.
        const auto installed = database != nullptr
                               && std::all_of (product->soundbankTitles.begin(), product->soundbankTitles.end(),
                                               [database] (const juce::String& title) { return database->findSoundbankByTitle (title) != nullptr; });
        if (installed)
            return ProductStatus::installed;

        // One archive being imported makes the whole product `importing`, even when its other
        // titles are in the library already.
        for (const auto& title : product->soundbankTitles)
            if (const auto archive = archives.find (title); archive != archives.end() && app.getImportController().isImporting (archive->second))
                return ProductStatus::importing;

        return ProductStatus::notImported;
    }

    bool queued = false, paused = false;
    for (const auto& package : product->packages)
    {
        const auto state = app.getDownloadController().getPackageState (package.id);
        // Nothing outranks this state, so the loop can end. The other two are only noted, as a
        // queued package may follow a paused one and must still win.
        if (state == PackageState::downloading)
            return ProductStatus::downloading;
        queued = queued || state == PackageState::queued;
        paused = paused || state == PackageState::partlyDownloaded;
    }

    if (queued)
        return ProductStatus::queued;
    return paused ? ProductStatus::paused : ProductStatus::missing;
}

// Titles without an archive are skipped, so the result can be shorter than the title list, or
// empty.
std::vector<juce::File> ProductController::getArchiveFiles (const UserProduct& product) const
{
    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    std::vector<juce::File> files;
    for (const auto& title : product.soundbankTitles)
        if (const auto archive = archives.find (title); archive != archives.end())
            files.push_back (archive->second);
    return files;
}

//==============================================================================
void ProductController::downloadStarted (int64_t packageId)
{
    if (const auto* product = productOfPackage (app.getModel(), packageId))
        refreshProductStatus (product->productId);
    else
        warnNoProductForPackage (packageId);
}

void ProductController::downloadProgressChanged (int64_t packageId, float progress, float speed, bool extracting)
{
    const auto* product = productOfPackage (app.getModel(), packageId);
    if (product == nullptr)
        return;

    auto& downloads = app.getDownloadController();
    int64_t totalMb = 0;
    double weighted = 0.0, plainSum = 0.0;
    for (const auto& package : product->packages)
    {
        // The package of the event takes the value just reported, the others are asked for theirs.
        // Fractions count by size: 300 MB at 0.5 and 100 MB at 1 give (150 + 100) / 400 = 0.625,
        // where the plain mean would be 0.75.
        const auto fraction = package.id == packageId ? progress : downloads.getDownloadProgress (package.id);
        totalMb += package.sizeMb;
        weighted += (double) package.sizeMb * (double) fraction;
        plainSum += (double) fraction;
    }

    // Packages without a stated size weigh the same: the plain mean of their fractions.
    const auto productProgress = totalMb > 0 ? (float) (weighted / (double) totalMb)
                                             : (product->packages.empty() ? 0.0f : (float) (plainSum / (double) product->packages.size()));
    const auto productId = product->productId;
    callListeners ([=] (Listener& l) { l.productDownloadProgress (productId, productProgress, speed, extracting); });
}

void ProductController::downloadStopped (int64_t packageId)
{
    // A stop calls for the same new look at the product as a finish does; the two empty arguments
    // are not used there.
    downloadFinished (packageId, {}, {});
}

void ProductController::downloadFinished (int64_t packageId, std::vector<juce::String>, DownloadErrorMessage)
{
    const auto* product = productOfPackage (app.getModel(), packageId);
    if (product == nullptr)
    {
        warnNoProductForPackage (packageId);
        return;
    }

    const auto productId = product->productId;
    // The cached status may date from before the archive arrived; without this erase the next test
    // could read it and the import would not start.
    statusCache.erase (productId);

    // The last archive of the product has arrived: its import starts by itself.
    if (getProductStatus (productId) == ProductStatus::notImported)
        importProduct (productId);

    // The test above has put a status into the cache again, and importProduct may have outdated
    // it, so it is erased once more before listeners are told.
    refreshProductStatus (productId);
}

// The event names a file, while a status belongs to a product: the path leads to the title, and
// the title to the product. Paths are compared without regard to case.
void ProductController::importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult&)
{
    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    const auto entry = std::find_if (archives.begin(), archives.end(), [&archive] (const auto& titleAndFile)
    {
        return titleAndFile.second.getFullPathName().equalsIgnoreCase (archive.getFullPathName());
    });
    // An archive that is not among the downloaded ones has no title here, so no product is
    // refreshed.
    if (entry == archives.end())
        return;

    for (const auto& product : app.getModel().products)
    {
        if (std::find (product.soundbankTitles.begin(), product.soundbankTitles.end(), entry->first) != product.soundbankTitles.end())
        {
            refreshProductStatus (product.productId);
            return;
        }
    }
}

//==============================================================================
void ProductController::downloadProduct (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The agreement panel can outlast this controller, so the answer tests the flag before it uses
    // `this`.
    const std::weak_ptr<bool> weakAlive (alive);
    app.getLicenseAgreementController().ensureAccepted ([this, weakAlive, productId] (bool accepted)
    {
        if (const auto stillAlive = weakAlive.lock(); accepted && stillAlive != nullptr && *stillAlive)
            startDownload (productId);
    });
}

void ProductController::downloadAll()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const std::weak_ptr<bool> weakAlive (alive);
    app.getLicenseAgreementController().ensureAccepted ([this, weakAlive] (bool accepted)
    {
        const auto stillAlive = weakAlive.lock();
        if (! accepted || stillAlive == nullptr || ! *stillAlive)
            return;

        // The ids first: a download request may not change the list, but nothing here relies on it.
        std::vector<int64_t> ids;
        for (const auto& product : app.getModel().products)
            ids.push_back (product.productId);
        // The user is asked once: a yes is stored before this callback runs, so the ensureAccepted
        // inside downloadProduct answers at once and opens no further panel.
        for (const auto id : ids)
            downloadProduct (id);
    });
}

void ProductController::startDownload (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
    {
        log ("Error downloading soundbanks for product (id: " + juce::String (productId) + "): could not find product in model");
        return;
    }

    // A product without titles counts as downloaded, but asking to download it must still reach
    // the download controller, which refuses it and tells the user why.
    if (! product->soundbankTitles.empty() && allTitlesDownloaded (productId))
        return;

    log ("Downloading soundbanks for product (id: " + juce::String (productId) + ", name: " + product->productName + ")...");

    app.getDownloadController().download (packageIdsOf (*product));

    // Told in a later message, after the download controller has taken the request and the caller
    // has returned.
    postRefresh (productId);
}

void ProductController::forceDownload (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
    {
        log ("WARNING: no product with ID " + juce::String (productId));
        return;
    }

    // The download controller keeps the pending packages (none, queued or partly downloaded).
    app.getDownloadController().forceDownload (packageIdsOf (*product));
}

void ProductController::stopDownloads (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    log ("stopping downloads for product (id: " + juce::String (productId) + ")");

    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
    {
        log ("WARNING: no product with ID " + juce::String (productId));
        return;
    }

    const auto ids = packageIdsOf (*product);
    // One hold of the queue's lock, taken by the download controller: the ids leave the queue and
    // the thread is told to end, so no other product's package starts in between.
    app.getDownloadController().removeFromQueue (ids, true);

    // A package that was only waiting leaves without a word from the download thread: the product's
    // status is worked out again and told now (a running one reports its stop again later).
    refreshProductStatus (productId);
}

void ProductController::importProduct (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
    {
        log ("Error importing soundbanks for product (id: " + juce::String (productId) + "): could not find product in model");
        return;
    }

    log ("Importing soundbanks for product (id: " + juce::String (productId) + ", name: " + product->productName + ")...");

    // Goes over the archives that are on disk; with none of them nothing is started and only the
    // refresh follows.
    for (const auto& archive : getArchiveFiles (*product))
        app.getImportController().startImport (archive.getFullPathName());

    postRefresh (productId);
}

void ProductController::uninstallProduct (int64_t productId)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    callListeners ([productId] (Listener& l) { l.uninstallStarted (productId); });

    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
    {
        log ("Error uninstalling soundbanks of product (id: " + juce::String (productId) + "): could not find product in model");
        return;
    }

    log ("Uninstalling soundbanks of product (id: " + juce::String (productId) + ", name: " + product->productName + ")...");

    for (const auto& package : product->packages)
        app.getDownloadController().forgetDownloadedPackage (package.id);

    const std::weak_ptr<bool> weakAlive (alive);
    // The titles are copied into the job, since the model's list may be replaced while it runs.
    pool.addJob ([this, weakAlive, productId, titles = product->soundbankTitles]
    {
        const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
        const auto errors = uninstallJob (titles, [job] { return job != nullptr && job->shouldExit(); });

        // The job must not reach listeners or the cache from its own thread, so it posts the error
        // text; the flag is tested there, right before finishUninstall.
        juce::MessageManager::callAsync ([this, weakAlive, productId, errors]
        {
            if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
                finishUninstall (productId, errors);
        });
    });
}

// Runs on a pool thread. A title leaves the library first, then its file is deleted; a failed step
// is noted and the work goes on, so one file can add two lines. Titles without an archive are
// skipped. An empty result means that no step reported an error.
juce::String ProductController::uninstallJob (const std::vector<juce::String>& titles, const std::function<bool()>& shouldExit)
{
    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    auto* database = app.getSoundbankDatabase();
    juce::StringArray errors;

    for (const auto& title : titles)
    {
        const auto entry = archives.find (title);
        if (entry == archives.end())
            continue;

        const auto& file = entry->second;
        if (database != nullptr)
            if (const auto removed = database->removeSoundbank (file.getFullPathName()); removed.failed())
                errors.add (file.getFullPathName() + ": " + removed.getErrorMessage());

        // Deleted whether or not the library knew it. A file that lingers after a successful
        // delete (a pending delete on some systems) is waited for, but not for ever.
        bool gone = file.deleteFile();
        // `gone` starts as the result of the delete, so a refused delete skips the wait. Reaching
        // the time limit or being asked to stop while the file is still there turns it false, and
        // the file is then reported as not deleted.
        for (int waitedMs = 0; gone && file.existsAsFile(); waitedMs += deletionPollMs)
        {
            if (waitedMs >= deletionTimeoutMs || shouldExit())
                gone = false;
            else
                juce::Thread::sleep (deletionPollMs);
        }

        if (! gone)
            errors.add (file.getFullPathName() + ": Could not delete file.");
    }

    return errors.joinIntoString ("\n");
}

void ProductController::finishUninstall (int64_t productId, const juce::String& errors)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // The rescan comes before the refresh, so that a status worked out afterwards rests on the
    // folder without the deleted archives.
    app.getDownloadController().rescanSoundbankFolder();
    callListeners ([productId, errors] (Listener& l) { l.uninstallFinished (productId, errors); });
    refreshProductStatus (productId);
}

// Lets the calling method finish before listeners are told. No load number is needed, since only
// the id is carried along: if the product has left the list by then, its status comes out as
// missing.
void ProductController::postRefresh (int64_t productId)
{
    const std::weak_ptr<bool> weakAlive (alive);
    juce::MessageManager::callAsync ([this, weakAlive, productId]
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
            refreshProductStatus (productId);
    });
}
