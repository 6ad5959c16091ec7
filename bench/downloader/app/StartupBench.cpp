// A later start of the downloader: stored keys, the sound-bank folder chosen before, 100 products
// whose pictures are all in the picture cache. Timed from the construction of the application
// object to the moment its window shows the sound-bank view with a row per product, as the user
// waits for it (the goal is under a second).

#include "downloader/app/App.h"
#include "downloader/app/controllers/ProductImageCache.h"
#include "downloader/app/ui/MainWindow.h"
#include "downloader/app/ui/SoundBankView.h"
#include "library/database/SQLiteDatabase.h"
#include "tests/downloader/common/AccountService.h"

#include <benchmark/benchmark.h>

using velorin::test::AccountService;

namespace
{
constexpr int numProducts = 100;

/** The fixture's account with that many products, each with one package and a picture address. */
web::json::value hundredProducts (const AccountService& service)
{
    juce::String json ("[");
    for (int i = 1; i <= numProducts; ++i)
        json << (i > 1 ? "," : "") << "{ \"product_id\": " << i << ", \"product_name\": \"Product " << i
             << "\", \"registration_date\": " << i << ", \"serial_registration_id\": " << i * 100 << ", \"soundbanks\": [{\"id\": "
             << i * 10 + 1 << ", \"name\": \"Bank " << i << "\", \"size_mb\": 100}], \"soundbank_properties\": [\"Bank " << i
             << "\"], \"product_image_url\": \"" << service.getUrl ("/files/p" + juce::String (i) + ".png") << "\" }";
    json << "]";

    auto fixture = AccountService::defaultFixture();
    fixture["products"] = web::json::value::parse (json.toStdString());
    return fixture;
}

/** A small picture in the cache for every product, so nothing is fetched. */
void fillPictureCache()
{
    const auto folder = getProductImagesFolder();
    folder.createDirectory();
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    for (int i = 1; i <= numProducts; ++i)
        folder.getChildFile ("product" + juce::String (i)).replaceWithData (png.getData(), png.getDataSize());
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

void startToSoundBankView (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    AccountService service;
    service.setFixture (hundredProducts (service));
    setenv ("ORVANE_DOWNLOADER_SERVICE_URL", service.getBaseUrl().toRawUTF8(), 1);

    const auto banks = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Banks");
    banks.createDirectory();
    {
        AppSettings settings;
        settings.setSoundbankFolder (banks.getFullPathName());
        settings.setInitialSoundbankFolderChosenByUser();
        settings.storeApiKeys ({ "key-1", "token-1" });
        settings.save();
    }
    fillPictureCache();

    for (auto _ : state)
    {
        auto app = std::make_unique<App>();
        app->initialise ({});
        const auto shown = pumpUntil ([&] {
            auto* view = dynamic_cast<SoundBankView*> (app->getMainWindow()->getView());
            return view != nullptr && view->productTable.table.rows.size() == (size_t) numProducts;
        }, 30000);

        state.PauseTiming();
        if (! shown)
            state.SkipWithError ("the sound-bank view did not appear");
        app->shutdown();
        app.reset();
        SQLiteDatabase::setDatabasePath ({});
        state.ResumeTiming();
    }

    unsetenv ("ORVANE_DOWNLOADER_SERVICE_URL");
}
} // namespace

BENCHMARK (startToSoundBankView)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
