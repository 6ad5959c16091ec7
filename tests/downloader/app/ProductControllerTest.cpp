#include "downloader/service/PackageDownload.h"
#include "tests/downloader/app/AppWithService.h"
#include "tests/downloader/common/TestPackages.h"

using namespace velorin::test;

namespace
{
struct Products : AppWithService
{
    juce::File soundbanks = work.getChildFile ("Soundbanks");

    std::vector<juce::String> names() const
    {
        std::vector<juce::String> list;
        for (const auto& product : app->getModel().products)
            list.push_back (product.productName);
        return list;
    }
};

struct Imports : ImportController::Listener
{
    std::vector<juce::File> finished;
    void importFinished (const juce::File& archive, const SoundbankDatabase::ImportResult&) override { finished.push_back (archive); }
};

juce::String product (int id, const juce::String& name, int date, const juce::String& packages, const juce::String& titles)
{
    return "{ \"product_id\": " + juce::String (id) + ", \"product_name\": \"" + name + "\", \"registration_date\": " + juce::String (date)
           + ", \"serial_registration_id\": " + juce::String (id * 100) + ", \"soundbanks\": [" + packages
           + "], \"soundbank_properties\": [" + titles + "] }";
}
} // namespace

TEST_F (Products, AnEmptyListLoadsInThreeSteps)
{
    serve ("[]");
    ASSERT_TRUE (signInWithStoredKeys (soundbanks));
    ASSERT_EQ (recorder.progress.size(), 3u);
    EXPECT_FLOAT_EQ (recorder.progress[0], 0.0f);
    EXPECT_FLOAT_EQ (recorder.progress[1], 0.1f);
    EXPECT_FLOAT_EQ (recorder.progress[2], 1.0f);
    EXPECT_TRUE (app->getModel().products.empty());
    EXPECT_EQ (recorder.events.joinIntoString (","), "loginStarted,loggedIn,progress,progress,progress,changed");
}

TEST_F (Products, SortOrders)
{
    serve ("[" + product (1, "apple", 300, {}, "\"a\"") + "," + product (2, "Zebra", 100, {}, "\"z\"") + ","
           + product (3, "Apple", 500, {}, "\"A\"") + "," + product (4, "banana", 200, {}, "\"b\"") + ","
           + product (5, "Yak", 400, {}, "\"y\"") + "]");
    ASSERT_TRUE (signInWithStoredKeys (soundbanks));

    const std::pair<ProductSortOrder, std::vector<juce::String>> cases[] = {
        // Upper-case initials A to Z before every lower-case one.
        { ProductSortOrder::byName, { "Apple", "Yak", "Zebra", "apple", "banana" } },
        // Newest registration first (also the order at start).
        { ProductSortOrder::mostRecent, { "Apple", "Yak", "apple", "banana", "Zebra" } },
    };
    EXPECT_EQ (names(), cases[1].second);

    for (const auto& [order, expected] : cases)
    {
        recorder.events.clear();
        app->getProductController().setSortOrder (order);
        EXPECT_EQ (app->getModel().sortOrder, order);
        EXPECT_EQ (names(), expected);
        EXPECT_EQ (recorder.events.joinIntoString (","), "changed");
    }
}

TEST_F (Products, DownloadProgressOfAProductWeighsItsPackagesBySize)
{
    serve ("[" + product (1, "Sized", 100, R"({"id": 11, "name": "First", "size_mb": 100}, {"id": 12, "name": "Second", "size_mb": 300})", "\"S\"")
           + "," + product (2, "Unsized", 200, R"({"id": 21, "name": "First0", "size_mb": 0}, {"id": 22, "name": "Second0", "size_mb": 0})", "\"U\"")
           + "]");
    ASSERT_TRUE (signInWithStoredKeys (soundbanks));

    /** The first package complete in its partial file (its progress 1.0), or no file at all (0). */
    const auto setFirstPackageDone = [&] (int64_t productId, bool done)
    {
        const auto& package = app->getModel().findProduct (productId)->packages[0];
        const auto [partFile, sizeFile] = getPackageTemporaryFiles (package, soundbanks.getFullPathName());
        partFile.deleteFile();
        sizeFile.deleteFile();
        if (done)
        {
            partFile.getParentDirectory().createDirectory();
            partFile.replaceWithText ("0123456789");
            sizeFile.replaceWithText ("10");
        }
    };

    const struct
    {
        int64_t productId;
        int64_t reportingPackage;
        bool firstDone;
        juce::String event;
    } cases[] = {
        { 1, 12, true, "download 1 0.625" },  // (100 × 1 + 300 × 0.5) / 400
        { 1, 12, false, "download 1 0.375" }, // (100 × 0 + 300 × 0.5) / 400
        { 2, 22, true, "download 2 0.750" },  // no sizes: the plain mean of 1 and 0.5
        { 2, 22, false, "download 2 0.250" },
    };

    for (const auto& c : cases)
    {
        setFirstPackageDone (c.productId, c.firstDone);
        recorder.events.clear();
        app->getProductController().downloadProgressChanged (c.reportingPackage, 0.5f, 2.0f, false);
        EXPECT_EQ (recorder.events.joinIntoString (","), c.event);
    }

    // A package of no product: nothing at all.
    recorder.events.clear();
    app->getProductController().downloadProgressChanged (99, 0.5f, 2.0f, false);
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (Products, TheLastArchiveArrivingStartsOneImportAndTheProductEndsInstalled)
{
    const auto bank = writeSoundbankArchive (work.getChildFile ("banks/Strings.velorin"), "Strings");
    const auto package = work.getChildFile ("strings.zip");
    writePackage (package, { { bank.getFileName(), {}, PackageEntry::Kind::file, bank } });
    auto packages = web::json::value::object();
    packages["31"] = web::json::value::parse (R"({"file": ")" + package.getFullPathName().toStdString() + R"("})");
    serve ("[" + product (3, "Strings", 100, R"({"id": 31, "name": "Strings", "size_mb": 1})", "\"Strings\"") + "]",
           web::json::value::object(), packages);
    ASSERT_TRUE (signInWithStoredKeys (soundbanks));

    auto& controller = app->getProductController();
    EXPECT_EQ (controller.getProductStatus (3), ProductStatus::missing);
    Imports imports;
    app->getImportController().addListener (&imports);
    recorder.events.clear();

    app->getDownloadController().download ({ 31 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! imports.finished.empty(); }, serviceTimeoutMs));
    pumpMessagesFor (200);

    ASSERT_EQ (imports.finished.size(), 1u);
    EXPECT_EQ (imports.finished[0], soundbanks.getChildFile ("Strings.velorin"));
    EXPECT_EQ (controller.getProductStatus (3), ProductStatus::installed);
    // Started, finished (the import has begun) and the import's end each told the status.
    int statusEvents = 0;
    for (const auto& event : recorder.events)
        statusEvents += event == "status 3" ? 1 : 0;
    EXPECT_GE (statusEvents, 3);
    EXPECT_EQ (recorder.events[recorder.events.size() - 1], "status 3");
    app->getImportController().removeListener (&imports);
}

TEST_F (Products, AStatusIsComputedOnceUntilARefresh)
{
    serve ("[" + product (4, "Later", 100, R"({"id": 41, "name": "Later", "size_mb": 1})", "\"Later\"") + "]");
    ASSERT_TRUE (signInWithStoredKeys (soundbanks));
    auto& controller = app->getProductController();

    EXPECT_EQ (controller.getProductStatus (4), ProductStatus::missing);
    writeSoundbankArchive (soundbanks.getChildFile ("Later.velorin"), "Later");
    app->getDownloadController().rescanSoundbankFolder();
    EXPECT_EQ (controller.getProductStatus (4), ProductStatus::missing); // the cached answer

    recorder.events.clear();
    controller.refreshProductStatus (4);
    EXPECT_EQ (recorder.events.joinIntoString (","), "status 4");
    EXPECT_EQ (controller.getProductStatus (4), ProductStatus::notImported);

    // A new list forgets every status.
    ASSERT_TRUE (app->getSoundbankDatabase()->importSoundbank (soundbanks.getChildFile ("Later.velorin").getFullPathName()).status == 0);
    EXPECT_EQ (controller.getProductStatus (4), ProductStatus::notImported);
    recorder.events.clear();
    controller.loadProducts();
    ASSERT_TRUE (waitFor ("changed"));
    EXPECT_EQ (controller.getProductStatus (4), ProductStatus::installed);

    // An import ending for an archive that is not in the map changes nothing.
    recorder.events.clear();
    controller.importFinished (work.getChildFile ("Elsewhere.velorin"), {});
    EXPECT_TRUE (recorder.events.isEmpty());
}
