/*
 * Checks the starting values of AppModel and the lookups by product and package ID. The lookups
 * are compared by address with elements of the model's own list, which shows that they return
 * pointers into the list and not copies. A log capture runs alongside, because a failed lookup
 * must return null and also leave a warning.
 */
#include "downloader/app/AppModel.h"
#include "tests/downloader/common/LogCapture.h"

#include <gtest/gtest.h>

using namespace velorin::test;

namespace
{
UserProduct product (int64_t id, std::vector<int64_t> packageIds)
{
    // Packages keep the order of the given IDs, so a test can name the expected package by its
    // index.
    UserProduct p;
    p.productId = id;
    p.productName = "Product " + juce::String (id);
    for (const auto packageId : packageIds)
        p.packages.push_back ({ packageId, "Package " + juce::String (packageId), 1 });
    return p;
}
} // namespace

TEST (AppModel, StartsEmptyWithTheNewestFirst)
{
    const AppModel model;
    EXPECT_TRUE (model.userName.isEmpty());
    EXPECT_TRUE (model.lastLoginName.isEmpty());
    EXPECT_EQ (model.soundbankFolder, juce::File());
    EXPECT_TRUE (model.products.empty());
    EXPECT_EQ (model.sortOrder, ProductSortOrder::mostRecent);
    // The numeric values are pinned, so reordering the enumerators fails here.
    EXPECT_EQ ((int) ProductSortOrder::byName, 0);
    EXPECT_EQ ((int) ProductSortOrder::mostRecent, 1);
}

TEST (AppModel, FindersTakeTheFirstMatchAndLogWhatTheyMiss)
{
    AppModel model;
    // Products 2 and 3 share package 30: the first in list order wins.
    model.products = { product (1, { 10, 11 }), product (2, { 20, 30 }), product (3, { 30 }), product (-7, {}) };

    LogCapture log;
    EXPECT_EQ (model.findProduct (3), &model.products[2]);
    // A negative ID is looked up like any other: -7 is in the list and is found, while -1 below is
    // missed because no product has it.
    EXPECT_EQ (model.findProduct (-7), &model.products[3]);
    EXPECT_EQ (std::as_const (model).findProduct (1), &model.products[0]);
    EXPECT_EQ (model.findProductForPackage (30), &model.products[1]);
    EXPECT_EQ (model.findSoundBankPackage (30), &model.products[1].packages[1]);
    EXPECT_EQ (model.findSoundBankPackage (11), &model.products[0].packages[1]);
    // Successful lookups must stay silent, so the three warnings below can come only from the
    // misses.
    EXPECT_TRUE (log.lines().isEmpty());

    EXPECT_EQ (model.findProduct (-1), nullptr);
    EXPECT_EQ (model.findProductForPackage (99), nullptr);
    EXPECT_EQ (model.findSoundBankPackage (-99), nullptr);
    EXPECT_EQ (log.lines(), juce::StringArray ({ "WARNING: No product with ID -1",
                                                 "WARNING: No product for soundbank package with ID 99",
                                                 "WARNING: No soundbank package with ID -99" }));
}
