// The product table of a large account: 500 products, each with two packages. Run with a display
// (scripts/with-display). Goals: building the rows and painting the table once under 150 ms; one
// progress notification through all 500 rows and the download summary under 1 ms.

#include "downloader/app/App.h"
#include "downloader/app/ui/ProductTable.h"
#include "library/database/SQLiteDatabase.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numProducts = 500;

/** The application with a list of made-up products in its model, every one queued but the first,
    which downloads. */
struct LargeAccount
{
    juce::ScopedJuceInitialiser_GUI gui;
    App app;

    LargeAccount()
    {
        auto& products = app.getModel().products;
        for (int i = 0; i < numProducts; ++i)
        {
            UserProduct product;
            product.productId = 1000 + i;
            product.productName = "Sound Bank " + juce::String (i + 1);
            product.packages = { { product.productId * 10, product.productName + " A", 300 + i },
                                 { product.productId * 10 + 1, product.productName + " B", 200 } };
            products.push_back (product);
            app.getProductController().statusCache[product.productId] = i == 0 ? ProductStatus::downloading : ProductStatus::queued;
        }
    }

    ~LargeAccount() { SQLiteDatabase::setDatabasePath ({}); }
};

void BM_SetProductsAndFirstPaint (benchmark::State& state)
{
    LargeAccount account;
    ProductTable table (account.app);
    table.setBounds (0, 0, 1067, 550);
    for (auto _ : state)
    {
        table.setProducts (account.app.getModel().products);
        auto image = table.createComponentSnapshot (table.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
    state.counters["rows"] = (double) table.table.rows.size();
}
BENCHMARK (BM_SetProductsAndFirstPaint)->Unit (benchmark::kMillisecond);

void BM_OneProgressNotificationWithSummary (benchmark::State& state)
{
    LargeAccount account;
    ProductTable table (account.app);
    table.setBounds (0, 0, 1067, 550);
    table.setProducts (account.app.getModel().products);
    auto& controller = account.app.getProductController();
    const auto productId = account.app.getModel().products.front().productId;
    float progress = 0.0f;
    for (auto _ : state)
    {
        // What the product controller tells its listeners for one report of the download thread.
        progress = progress < 0.99f ? progress + 0.001f : 0.0f;
        controller.listeners.call ([&] (ProductController::Listener& l) { l.productDownloadProgress (productId, progress, 25.0f, false); });
    }
    state.counters["summary chars"] = (double) table.footer.progressLabel->getText().getText().length();
}
BENCHMARK (BM_OneProgressNotificationWithSummary)->Unit (benchmark::kMicrosecond);
} // namespace
