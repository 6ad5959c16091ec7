#pragma once

#include "downloader/service/Api.h"

#include <functional>
#include <vector>

/** The folder of the product picture cache: "images" in the application-data folder. */
juce::File getProductImagesFolder();

/**
    The product picture cache: one file per product, named "product" + the product id, holding the
    picture exactly as the server sent it. A file that exists is used as it is and never fetched
    again; missing ones are fetched one after another from the product's image address.

    Free operations without state of their own; run on a worker thread (never the message thread,
    the fetches wait for the network).
*/
namespace ProductImageCache
{
/** Gives every product its picture from the cache, fetching the missing files first. Stops before
    the next product once shouldStop answers true (a fetch that is waiting is then cancelled);
    onProgress gets i / n after the i-th product's picture (counted from 0). The first fetch that
    leaves no file ends the update. Exceptions of the HTTP client (no connection, an address it
    cannot parse) pass through to the caller. */
void updateProductImages (const juce::File& folder, std::vector<UserProduct>& products, const std::function<bool()>& shouldStop,
                          const std::function<void (float)>& onProgress);

/** Creates the folder; a failure is only logged. */
void createCacheFolder (const juce::File& folder);
} // namespace ProductImageCache
