#include "downloader/app/controllers/ProductImageCache.h"
#include "tests/downloader/app/AppWithService.h"
#include "tests/downloader/common/LogCapture.h"
#include "tests/downloader/common/TestPackages.h"

#include <thread>

using namespace velorin::test;

namespace
{
struct ImageCache : ::testing::Test
{
    LogCapture log;
    juce::File work = testHomeFolder().getNonexistentChildFile ("image-cache", "");
    juce::File folder = work.getChildFile ("images");
    AccountService service;
    std::vector<float> progress;

    ImageCache()
    {
        writePicture (work.getChildFile ("red.png"), juce::Colours::red);
        auto fixture = AccountService::defaultFixture();
        fixture["files"] = web::json::value::parse (R"({"my picture.png": ")" + work.getChildFile ("red.png").getFullPathName().toStdString()
                                                    + R"(", "red.png": ")" + work.getChildFile ("red.png").getFullPathName().toStdString() + R"("})");
        service.setFixture (fixture);
    }

    ~ImageCache() override
    {
        service.release();
        work.deleteRecursively();
    }

    UserProduct product (int64_t id, const juce::String& name, const juce::String& file)
    {
        UserProduct p;
        p.productId = id;
        p.productName = name;
        if (file.isNotEmpty())
            p.imageUrl = juce::URL (service.getUrl ("/files/" + file));
        return p;
    }

    void update (std::vector<UserProduct>& products, std::function<bool()> shouldStop = [] { return false; })
    {
        ProductImageCache::updateProductImages (folder, products, shouldStop, [this] (float f) { progress.push_back (f); });
    }

    int fileRequests() const
    {
        int count = 0;
        const auto requests = const_cast<AccountService&> (service).requestLog();
        for (const auto& request : requests.as_array())
            count += juce::String (request.at ("path").as_string()).startsWith ("/files/") ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F (ImageCache, FetchesMissingPicturesAndUsesCachedFilesWithoutARequest)
{
    // Product 42's file is there already: its address (a file the service does not have) is never asked for.
    writePicture (folder.getChildFile ("product42"), juce::Colours::blue);
    std::vector<UserProduct> products = { product (42, "Cached", "absent.png"), product (43, "No Address", {}),
                                          product (44, "Spaced", "my picture.png") };
    update (products);

    EXPECT_EQ (products[0].image.getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_FALSE (products[1].image.isValid());
    EXPECT_EQ (products[2].image.getPixelAt (0, 0), juce::Colours::red);
    ASSERT_EQ (progress.size(), 2u);
    EXPECT_FLOAT_EQ (progress[0], 0.0f);
    EXPECT_FLOAT_EQ (progress[1], 2.0f / 3.0f);

    // The body as the server sent it, under "product" + id, and nothing else in the folder.
    EXPECT_EQ (sha256Of (folder.getChildFile ("product44")), sha256Of (work.getChildFile ("red.png")));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // Spaces go out as "%20" and into the log as they are.
    const auto requests = service.requestLog();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (juce::String (requests.as_array().at (0).at ("path").as_string()), "/files/my%20picture.png");
    EXPECT_TRUE (log.contains ("[ProductImageCache] Downloading product image: " + service.getUrl ("/files/my picture.png")));
    EXPECT_TRUE (log.contains ("[ProductImageCache] Missing product image for product No Address"));

    // A second run asks the service for nothing.
    progress.clear();
    for (auto& p : products)
        p.image = {};
    update (products);
    EXPECT_EQ (fileRequests(), 1);
    EXPECT_EQ (progress.size(), 2u);
    EXPECT_TRUE (products[2].image.isValid());
}

TEST_F (ImageCache, AFirstFailedFetchEndsTheUpdateWithoutPicturesOrProgress)
{
    std::vector<UserProduct> products = { product (1, "Gone", "absent.png"), product (2, "There", "red.png") };
    update (products);

    EXPECT_FALSE (products[0].image.isValid());
    EXPECT_FALSE (products[1].image.isValid());
    EXPECT_TRUE (progress.empty());
    EXPECT_EQ (fileRequests(), 1);
    EXPECT_FALSE (folder.getChildFile ("product1").exists());
    EXPECT_TRUE (log.contains ("[ProductImageCache] Could not download product image (status code: 404)."));
    EXPECT_TRUE (log.contains ("[ProductImageCache] Won't downloading images for other products."));
}

TEST_F (ImageCache, AFolderThatCannotBeMadeIsLoggedAndTheFirstFetchEndsTheUpdate)
{
    work.createDirectory();
    folder.replaceWithText ("a file where the folder belongs");
    std::vector<UserProduct> products = { product (1, "There", "red.png") };
    update (products);

    EXPECT_FALSE (products[0].image.isValid());
    EXPECT_TRUE (log.mentions ("[ProductImageCache] Error creating image cache directory: "));
    EXPECT_TRUE (log.contains ("[ProductImageCache] Error caching product image"));
    EXPECT_TRUE (log.contains ("[ProductImageCache] Won't downloading images for other products."));
}

TEST_F (ImageCache, AStopRequestCancelsAFetchThatWaits)
{
    service.addHook (web::json::value::parse (R"({"path": "/files/red.png", "stallBeforeHeaders": true})"));
    std::vector<UserProduct> products = { product (1, "Slow", "red.png") };
    std::atomic<bool> stop { false };
    std::thread worker ([&] { update (products, [&] { return stop.load(); }); });

    while (fileRequests() == 0)
        std::this_thread::yield();
    stop = true;
    worker.join(); // returns long before the service's stall would end by itself

    EXPECT_FALSE (products[0].image.isValid());
    EXPECT_FALSE (folder.getChildFile ("product1").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
