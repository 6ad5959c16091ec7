// The products of the downloader's gallery pages as they come from a service: the local account
// service serves them, with a picture of ours each where asked, and the downloader's own client and
// picture cache list and fetch them.

#include "DownloaderScene.h"
#include "tests/downloader/common/AccountService.h"

#include "downloader/app/controllers/ProductImageCache.h"

#include <cmath>
#include <thread>

namespace
{
/** A product picture of ours, 200 x 200 (the rows show 100 x 100): rings and a wave over a
    gradient of the product's own hue. */
juce::Image drawProductPicture (int64_t id)
{
    constexpr int side = 200;
    // The golden rule here is the wrap: fmod keeps the hue below 1, so id 1 gives 0.207 and id 7
    // gives 1.029, wrapped to 0.029. Neighbouring ids land 0.137 apart, and the same id is painted
    // in the same hue on every run.
    const float hue = std::fmod (0.07f + 0.137f * (float) id, 1.0f);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (hue, 0.55f, 0.55f, 1.0f), 0.0f, 0.0f,
                                             juce::Colour::fromHSV (hue, 0.7f, 0.16f, 1.0f), (float) side, (float) side, false));
    g.fillAll();

    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // Diameters 34, 68, 102 and 136 around one centre; the largest reaches x = 208 and y = -8, so
    // the image edge clips it.
    for (int ring = 1; ring <= 4; ++ring)
        g.drawEllipse (juce::Rectangle<float> (34.0f * (float) ring, 34.0f * (float) ring).withCentre ({ 140.0f, 60.0f }), 3.0f);

    juce::Path wave;
    for (int x = 0; x <= side; x += 4)
    {
        const float t = (float) x / (float) side;
        // The second sine is zero at t = 0 and fades to zero at t = 1, so the wave starts and ends
        // at y = 140 whatever its frequency. The id picks 1.5, 1.75, 2 or 2.25 periods: id 4 gets
        // 1.5, id 5 gets 1.75.
        const float y = 140.0f - 34.0f * std::sin (t * juce::MathConstants<float>::twoPi * (1.5f + 0.25f * (float) (id % 4)))
                                     * std::sin (t * juce::MathConstants<float>::pi);
        // The first point has to open the sub-path, or the line would start from the origin.
        x == 0 ? wave.startNewSubPath (0.0f, y) : wave.lineTo ((float) x, y);
    }
    g.setColour (juce::Colour::fromHSV (hue, 0.35f, 1.0f, 1.0f));
    g.strokePath (wave, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

} // namespace

// Builds a fixture from the wanted products, serves it locally and returns what the client parsed
// from the answer. Call it on the message thread, as it runs the dispatch loop while it waits.
std::vector<UserProduct> servedProducts (const std::vector<GalleryProduct>& wanted)
{
    using velorin::test::AccountService;
    AccountService service;
    // A name not yet taken, so the recursive delete at the end removes only this call's pictures.
    const auto pictures = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvane-gallery-pictures", "");
    pictures.createDirectory();

    auto fixture = AccountService::defaultFixture();
    auto products = web::json::value::array();
    auto files = web::json::value::object();

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        const auto& product = wanted[i];
        auto entry = web::json::value::object();
        entry["product_id"] = web::json::value::number (product.id);
        entry["product_name"] = web::json::value::string (product.name.toStdString());

        if (product.withPicture)
        {
            const auto pictureName = "product " + juce::String (product.id) + ".png";
            const auto picture = pictures.getChildFile (pictureName);
            {
                // The stream closes with this block, which flushes the PNG to disk before its path
                // goes into the fixture.
                juce::FileOutputStream out (picture);
                juce::PNGImageFormat().writeImageToStream (drawProductPicture (product.id), out);
            }
            files[pictureName.toStdString()] = web::json::value::string (picture.getFullPathName().toStdString());
            // The URL ends in the same name that keys the files object; a product without a
            // picture gets neither entry.
            entry["product_image_url"] = web::json::value::string (service.getUrl ("/files/" + pictureName).toStdString());
        }

        entry["serial_registration_id"] = web::json::value::number (product.id * 100);
        entry["registration_date"] = web::json::value::number (1700000000 - (int64_t) i * 86400);
        auto banks = web::json::value::array();
        auto titles = web::json::value::array();
        for (size_t b = 0; b < product.sizesMb.size(); ++b)
        {
            auto bank = web::json::value::object();
            // Unique for up to ten banks a product: product 3 has 30 to 39, and an eleventh would
            // take product 4's 40.
            bank["id"] = web::json::value::number (product.id * 10 + (int64_t) b);
            bank["name"] = web::json::value::string (product.name.toStdString());
            bank["size_mb"] = web::json::value::number (product.sizesMb[b]);
            banks[b] = bank;
            titles[b] = web::json::value::string (product.name.toStdString());
        }
        entry["soundbanks"] = banks;
        entry["soundbank_properties"] = titles;
        // Assigning past the end grows the JSON array.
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
        // Stops at the answer or after 30 seconds; without an answer the list stays empty.
        while (! answered && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // The cache fetches on a worker thread, as the product controller runs it.
    std::thread fetch ([&listed] { ProductImageCache::updateProductImages (getProductImagesFolder(), listed, [] { return false; }, [] (float) {}); });
    // The worker uses the list by reference and fetches from the service, so it must finish before
    // the release and the return.
    fetch.join();

    service.release();
    pictures.deleteRecursively();
    return listed;
}

