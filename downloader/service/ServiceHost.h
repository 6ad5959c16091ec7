#pragma once

#include "downloader/service/Api.h"

class SoundbankDatabase;

/** What the download pipeline needs of the downloader's application object. The application
    layer implements it; this layer never reaches upward otherwise. */
class ServiceHost
{
public:
    virtual ~ServiceHost() = default;

    /** The one service object. */
    virtual Api::Impl& getApi() = 0;
    /** A copy of the current product list. Message thread. */
    virtual std::vector<UserProduct> getProducts() const = 0;
    /** Full path of the sound-bank folder. Message thread. */
    virtual juce::String getSoundbankFolder() const = 0;
    /** The sound-bank records of the library database, or null while there are none (the
        database file is not writable). Message thread. */
    virtual SoundbankDatabase* getSoundbankDatabase() = 0;
};

/** The first package with the id in the products' package lists, or null after logging
    "WARNING: No soundbank package with ID " and the id. */
const Api::SoundBankPackage* findSoundBankPackage (const std::vector<UserProduct>& products, int64_t packageId);

/** The first product whose package list holds the id, or null after logging
    "WARNING: No product for soundbank package with ID " and the id. */
const UserProduct* findProductForPackage (const std::vector<UserProduct>& products, int64_t packageId);
