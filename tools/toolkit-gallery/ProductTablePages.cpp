// Gallery pages of the downloader's product table: one row in every status with the download
// summary, a row's menu, and a list long enough for the scroll bar. The window and its controllers
// are real, and so is the way the products arrive: the local account service serves them with a
// picture each, and the downloader's own client lists them and its picture cache fetches the
// pictures. The statuses are put straight into the product controller's cache, as the queue and
// the library would leave them.

#include "DownloaderScene.h"
#include "GalleryPages.h"

#include "downloader/app/ui/ProductTable.h"

namespace
{
/** The signed-in window showing the product table over the products with those statuses. */
ProductTable& showTable (DownloaderScene& scene, const std::vector<std::pair<UserProduct, ProductStatus>>& products)
{
    auto& app = scene.application();
    app.getModel().userName = "someone@example.com";
    scene.main().header.loggedIn();

    auto& model = app.getModel();
    model.products.clear();
    for (const auto& [product, status] : products)
    {
        model.products.push_back (product);
        app.getProductController().statusCache[product.productId] = status;
    }

    auto owned = std::make_unique<ProductTable> (app);
    auto& table = *owned;
    table.setProducts (model.products);
    scene.main().showView (std::move (owned));
    return table;
}

/** A row's display as a running download leaves it, with the summary that goes with it. */
void reportProgress (ProductTable& table, int64_t productId, float progress, float speed, bool extracting)
{
    for (auto& row : table.table.rows)
        if (row->product.productId == productId)
        {
            row->statusDisplay.productDownloadProgress (productId, progress, speed, extracting);
            row->statusDisplay.updateProgressText();
        }
    table.footer.progressLabel->productDownloadProgress (productId, progress, speed, extracting);
}

std::vector<std::pair<UserProduct, ProductStatus>> everyStatus()
{
    const auto products = servedProducts ({ { 1, "Midnight Keys", { 850 } },
                                            { 2, "Brass Anthems", { 1200, 300 } },
                                            { 3, "Tape Drums", { 1234 } },
                                            { 4, "Glass Pads", { 420 } },
                                            { 5, "Dusty Vinyl", { 999 } },
                                            { 6, "Orbit Bass", { 1001 } },
                                            { 7, "Field Strings", { 2000 } } });
    const ProductStatus statuses[] = { ProductStatus::missing,   ProductStatus::downloading, ProductStatus::queued,   ProductStatus::paused,
                                       ProductStatus::importing, ProductStatus::notImported, ProductStatus::installed };
    std::vector<std::pair<UserProduct, ProductStatus>> result;
    for (const auto& product : products)
        result.push_back ({ product, statuses[(size_t) (product.productId - 1) % std::size (statuses)] });
    return result;
}

juce::Image paintEveryStatus (float scale, bool withMenu, juce::Point<int> size = { 1067, 600 })
{
    DownloaderScene scene;
    scene.window().setSize (size.x, size.y);
    auto& table = showTable (scene, everyStatus());
    reportProgress (table, 4, 0.4267f, 0.0f, false);
    reportProgress (table, 2, 0.62f, 48.25f, false);
    if (withMenu)
        table.table.rows[1]->menuButton->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return scene.snapshot (scale);
}

juce::Image paintOverflowingList (float scale)
{
    DownloaderScene scene;
    std::vector<GalleryProduct> wanted;
    for (int i = 0; i < 12; ++i)
        wanted.push_back ({ 100 + i, "Sound Bank " + juce::String (i + 1), { 100 * (i + 1) } });
    std::vector<std::pair<UserProduct, ProductStatus>> products;
    for (const auto& product : servedProducts (wanted))
        products.push_back ({ product, product.productId == 101 ? ProductStatus::installed : ProductStatus::missing });
    auto& table = showTable (scene, products);
    table.viewport.setViewPosition (0, 150);
    return scene.snapshot (scale);
}

const GalleryPageRegistration pages[] = {
    { "downloader product table", std::function<juce::Image (float)> ([] (float scale) { return paintEveryStatus (scale, false); }) },
    // The first window on a display smaller than the design size is laid out at its own size.
    { "downloader product table at 800 x 500",
      std::function<juce::Image (float)> ([] (float scale) { return paintEveryStatus (scale, false, { 800, 500 }); }) },
    { "downloader product menu", std::function<juce::Image (float)> ([] (float scale) { return paintEveryStatus (scale, true); }) },
    { "downloader product table overflowing", std::function<juce::Image (float)> (paintOverflowingList) },
};
} // namespace
