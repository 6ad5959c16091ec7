#pragma once

#include "downloader/service/Api.h"

/** The order of the product list. */
enum class ProductSortOrder
{
    /** By product name, ascending ("A-Z"). */
    byName = 0,
    /** Newest registration first ("Most Recent"), the order at start. */
    mostRecent = 1
};

/**
    The plain data of one run of the downloader: who is signed in, the sound-bank folder, the
    product list and its order. It holds no controller state.

    Message thread only; workers take copies of what they need before they leave it. The finders'
    pointers point into `products` and stay valid until the list changes.
*/
class AppModel
{
public:
    /** E-mail of the signed-in account; empty while nobody is signed in. */
    juce::String userName;
    /** The last e-mail that signed in (from the settings at start). */
    juce::String lastLoginName;
    /** The current sound-bank folder. */
    juce::File soundbankFolder;
    /** The signed-in account's products in display order. */
    std::vector<UserProduct> products;
    ProductSortOrder sortOrder = ProductSortOrder::mostRecent;

    /** The first package with the id (products and packages in order), or null after logging
        "WARNING: No soundbank package with ID " and the id. */
    const Api::SoundBankPackage* findSoundBankPackage (int64_t packageId) const;

    /** The first product holding a package with the id, or null after logging
        "WARNING: No product for soundbank package with ID " and the id. */
    const UserProduct* findProductForPackage (int64_t packageId) const;

    /** The first product with the id, or null after logging "WARNING: No product with ID " and
        the id. */
    const UserProduct* findProduct (int64_t productId) const;
    UserProduct* findProduct (int64_t productId);
};
