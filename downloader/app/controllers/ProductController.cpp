#include "downloader/app/controllers/ProductController.h"

#include "downloader/app/App.h"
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
    function ([this] { return shouldExit(); });
    return jobHasFinished;
}

void runAsync (juce::ThreadPool& pool, std::function<void (std::function<bool()>)>&& function)
{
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
    return pool.removeAllJobs (true, jobTimeoutMs);
}

void ProductController::registerListeners()
{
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
    ++loadGeneration;
}

void ProductController::onProductsListed (int generation, std::vector<UserProduct> products, const juce::String& error)
{
    if (error.isNotEmpty())
    {
        callListeners ([] (Listener& l) { l.productsLoadingProgress (1.0f); });
        callListeners ([error] (Listener& l) { l.productsLoadingFailed (error); });
        return;
    }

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
            const auto progress = listLoadedProgress + (1.0f - listLoadedProgress) * fraction;
            postForLoad (generation, [progress] (ProductController& c) { c.callListeners ([progress] (Listener& l) { l.productsLoadingProgress (progress); }); });
        });
    }
    catch (const std::exception& e)
    {
        log ("Error updating product images: " + describeException (e, {}).technicalMessage);
    }

    if (shouldStop())
        return;

    postForLoad (generation, [list = std::move (products)] (ProductController& c) mutable { c.applyProducts (std::move (list)); });
}

void ProductController::applyProducts (std::vector<UserProduct> products)
{
    auto& model = app.getModel();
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
    if (const auto cached = statusCache.find (productId); cached != statusCache.end())
        return cached->second;

    const auto status = computeProductStatus (productId);
    statusCache[productId] = status;
    return status;
}

void ProductController::refreshProductStatus (int64_t productId)
{
    statusCache.erase (productId);
    callListeners ([productId] (Listener& l) { l.productStatusChanged (productId); });
}

bool ProductController::allTitlesDownloaded (int64_t productId)
{
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr)
        return false;

    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    return std::all_of (product->soundbankTitles.begin(), product->soundbankTitles.end(),
                        [&archives] (const juce::String& title) { return archives.count (title) != 0; });
}

ProductStatus ProductController::computeProductStatus (int64_t productId)
{
    const auto* product = productWithId (app.getModel(), productId);
    if (product == nullptr || product->soundbankTitles.empty())
        return ProductStatus::missing;

    const auto archives = app.getDownloadController().getDownloadedSoundbanks();

    if (allTitlesDownloaded (productId))
    {
        auto* database = app.getSoundbankDatabase();
        const auto installed = database != nullptr
                               && std::all_of (product->soundbankTitles.begin(), product->soundbankTitles.end(),
                                               [database] (const juce::String& title) { return database->findSoundbankByTitle (title) != nullptr; });
        if (installed)
            return ProductStatus::installed;

        for (const auto& title : product->soundbankTitles)
            if (const auto archive = archives.find (title); archive != archives.end() && app.getImportController().isImporting (archive->second))
                return ProductStatus::importing;

        return ProductStatus::notImported;
    }

    bool queued = false, paused = false;
    for (const auto& package : product->packages)
    {
        const auto state = app.getDownloadController().getPackageState (package.id);
        if (state == PackageState::downloading)
            return ProductStatus::downloading;
        queued = queued || state == PackageState::queued;
        paused = paused || state == PackageState::partlyDownloaded;
    }

    if (queued)
        return ProductStatus::queued;
    return paused ? ProductStatus::paused : ProductStatus::missing;
}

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
    statusCache.erase (productId);

    // The last archive of the product has arrived: its import starts by itself.
    if (getProductStatus (productId) == ProductStatus::notImported)
    {
        for (const auto& archive : getArchiveFiles (*product))
            app.getImportController().startImport (archive.getFullPathName());
    }

    refreshProductStatus (productId);
}

void ProductController::importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult&)
{
    const auto archives = app.getDownloadController().getDownloadedSoundbanks();
    const auto entry = std::find_if (archives.begin(), archives.end(), [&archive] (const auto& titleAndFile)
    {
        return titleAndFile.second.getFullPathName().equalsIgnoreCase (archive.getFullPathName());
    });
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
