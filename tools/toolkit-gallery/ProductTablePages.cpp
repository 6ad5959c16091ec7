// Gallery pages of the downloader's product table: one row in every status with the download
// summary, a row's menu, and a list long enough for the scroll bar. The window and its controllers
// are real, and so is the way the products arrive: the local account service serves them with a
// picture each, and the downloader's own client lists them and its picture cache fetches the
// pictures. The statuses are put straight into the product controller's cache, as the queue and
// the library would leave them.

#include "DownloaderScene.h"
#include "GalleryPages.h"
#include "tests/downloader/common/AccountService.h"

#include "downloader/app/controllers/ProductImageCache.h"
#include "downloader/app/ui/ProductTable.h"

#include <thread>

namespace
{
struct GalleryProduct
{
    int64_t id;
    juce::String name;
    std::vector<int32_t> sizesMb;
};

/** A product picture of ours, 200 x 200 (the rows show 100 x 100): rings and a wave over a
    gradient of the product's own hue. */
juce::Image drawProductPicture (int64_t id)
{
    constexpr int side = 200;
    const float hue = std::fmod (0.07f + 0.137f * (float) id, 1.0f);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (hue, 0.55f, 0.55f, 1.0f), 0.0f, 0.0f,
                                             juce::Colour::fromHSV (hue, 0.7f, 0.16f, 1.0f), (float) side, (float) side, false));
    g.fillAll();

    g.setColour (juce::Colours::white.withAlpha (0.18f));
    for (int ring = 1; ring <= 4; ++ring)
        g.drawEllipse (juce::Rectangle<float> (34.0f * (float) ring, 34.0f * (float) ring).withCentre ({ 140.0f, 60.0f }), 3.0f);

    juce::Path wave;
    for (int x = 0; x <= side; x += 4)
    {
        const float t = (float) x / (float) side;
        const float y = 140.0f - 34.0f * std::sin (t * juce::MathConstants<float>::twoPi * (1.5f + 0.25f * (float) (id % 4)))
                                     * std::sin (t * juce::MathConstants<float>::pi);
        x == 0 ? wave.startNewSubPath (0.0f, y) : wave.lineTo ((float) x, y);
    }
    g.setColour (juce::Colour::fromHSV (hue, 0.35f, 1.0f, 1.0f));
    g.strokePath (wave, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

/** The products as the downloader gets them from a service: the local account service's fixture
    lists them with the address of a picture of ours each, the downloader's client lists them for
    the fixture's account, and its picture cache fetches the pictures into the home's cache. */
std::vector<UserProduct> servedProducts (const std::vector<GalleryProduct>& wanted)
{
    using velorin::test::AccountService;
    AccountService service;
    const auto pictures = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvane-gallery-pictures", "");
    pictures.createDirectory();

    auto fixture = AccountService::defaultFixture();
    auto products = web::json::value::array();
    auto files = web::json::value::object();

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        const auto& product = wanted[i];
        const auto pictureName = "product " + juce::String (product.id) + ".png";
        const auto picture = pictures.getChildFile (pictureName);
        {
            juce::FileOutputStream out (picture);
            juce::PNGImageFormat().writeImageToStream (drawProductPicture (product.id), out);
        }
        files[pictureName.toStdString()] = web::json::value::string (picture.getFullPathName().toStdString());

        auto entry = web::json::value::object();
        entry["product_id"] = web::json::value::number (product.id);
        entry["product_name"] = web::json::value::string (product.name.toStdString());
        entry["product_image_url"] = web::json::value::string (service.getUrl ("/files/" + pictureName).toStdString());
        entry["serial_registration_id"] = web::json::value::number (product.id * 100);
        entry["registration_date"] = web::json::value::number (1700000000 - (int64_t) i * 86400);
        auto banks = web::json::value::array();
        auto titles = web::json::value::array();
        for (size_t b = 0; b < product.sizesMb.size(); ++b)
        {
            auto bank = web::json::value::object();
            bank["id"] = web::json::value::number (product.id * 10 + (int64_t) b);
            bank["name"] = web::json::value::string (product.name.toStdString());
            bank["size_mb"] = web::json::value::number (product.sizesMb[b]);
            banks[b] = bank;
            titles[b] = web::json::value::string (product.name.toStdString());
        }
        entry["soundbanks"] = banks;
        entry["soundbank_properties"] = titles;
        products[i] = entry;
    }

    fixture["products"] = products;
    fixture["files"] = files;
    service.setFixture (fixture);

    std::vector<UserProduct> listed;
    {
        Api::Impl client (service.getBaseUrl());
        client.setApiKeys ({ "key-1", "token-1" });
        bool answered = false;
        client.listProducts ([&] (std::vector<UserProduct> answer, juce::String) {
            listed = std::move (answer);
            answered = true;
        });
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (! answered && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // The cache fetches on a worker thread, as the product controller runs it.
    std::thread fetch ([&listed] { ProductImageCache::updateProductImages (getProductImagesFolder(), listed, [] { return false; }, [] (float) {}); });
    fetch.join();

    service.release();
    pictures.deleteRecursively();
    return listed;
}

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

juce::Image paintEveryStatus (float scale, bool withMenu)
{
    DownloaderScene scene;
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
    { "downloader product menu", std::function<juce::Image (float)> ([] (float scale) { return paintEveryStatus (scale, true); }) },
    { "downloader product table overflowing", std::function<juce::Image (float)> (paintOverflowingList) },
};
} // namespace
