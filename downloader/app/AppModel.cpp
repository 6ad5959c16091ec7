/*
 * Looks up products and packages by id in `products`: the package finders hand over to global
 * functions of the same names, the product finder walks the list itself.
 */
#include "downloader/app/AppModel.h"

#include "downloader/service/ServiceHost.h"

const Api::SoundBankPackage* AppModel::findSoundBankPackage (int64_t packageId) const
{
    return ::findSoundBankPackage (products, packageId);
}

const UserProduct* AppModel::findProductForPackage (int64_t packageId) const
{
    return ::findProductForPackage (products, packageId);
}

const UserProduct* AppModel::findProduct (int64_t productId) const
{
    // The cast shares one search: the other overload only reads the list.
    return const_cast<AppModel*> (this)->findProduct (productId);
}

UserProduct* AppModel::findProduct (int64_t productId)
{
    for (auto& product : products)
        if (product.productId == productId)
            return &product;

    juce::Logger::writeToLog ("WARNING: No product with ID " + juce::String (productId));
    return nullptr;
}
