/*
 * Holds the product list answer as plain values: a response refers to products and a product to
 * its packages, through shared pointers. Beside each value stands a flag that tells a field that
 * was set from one still at its default, and the setters write the two together. The classes
 * derived from FieldListModel name their fields once, in a private forEachField that passes name,
 * value and flag to a visitor. Adding a field therefore means adding the member, its flag, its
 * accessors and a visit line.
 */
#pragma once

#include "downloader/service/model/ModelBase.h"

namespace org::openapitools::client::model
{
/** Two numbers the service sends with the product list; unused by the downloader. */
class UserProductsResponse_meta : public ResponseMeta
{
};

/** One downloadable package of a product. */
class SoundBank : public FieldListModel<SoundBank>
{
public:
    int64_t getId() const { return id; }
    // Raises the flag even for 0, so an id set to 0 differs from one that was never set, although
    // getId returns 0 for both.
    void setId (int64_t value) { id = value; idIsSet = true; }
    bool idIsSetFlag() const { return idIsSet; }
    utility::string_t getName() const { return name; }
    void setName (const utility::string_t& value) { name = value; nameIsSet = true; }
    bool nameIsSetFlag() const { return nameIsSet; }
    int32_t getSizeMb() const { return sizeMb; }
    void setSizeMb (int32_t value) { sizeMb = value; sizeMbIsSet = true; }
    bool sizeMbIsSetFlag() const { return sizeMbIsSet; }

private:
    // forEachField is private; the base template could not call it without this friendship.
    friend class FieldListModel<SoundBank>;

    // Model is deduced, so one list serves a const object for reading and a mutable one for
    // filling. Value and flag are passed as members of the object itself, so a visitor that takes
    // references can change both.
    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("id", model.id, model.idIsSet);
        visit ("name", model.name, model.nameIsSet);
        visit ("size_mb", model.sizeMb, model.sizeMbIsSet);
    }

    int64_t id = 0;
    bool idIsSet = false;
    utility::string_t name;
    bool nameIsSet = false;
    int32_t sizeMb = 0;
    bool sizeMbIsSet = false;
};

/** One product the user owns, as the service lists it. */
class UserProduct : public FieldListModel<UserProduct>
{
public:
    int64_t getProductId() const { return productId; }
    void setProductId (int64_t value) { productId = value; productIdIsSet = true; }
    bool productIdIsSetFlag() const { return productIdIsSet; }
    utility::string_t getProductName() const { return productName; }
    void setProductName (const utility::string_t& value) { productName = value; productNameIsSet = true; }
    bool productNameIsSetFlag() const { return productNameIsSet; }
    utility::string_t getProductShopLink() const { return productShopLink; }
    void setProductShopLink (const utility::string_t& value) { productShopLink = value; productShopLinkIsSet = true; }
    utility::string_t getProductImageUrl() const { return productImageUrl; }
    void setProductImageUrl (const utility::string_t& value) { productImageUrl = value; productImageUrlIsSet = true; }
    int64_t getSerialRegistrationId() const { return serialRegistrationId; }
    void setSerialRegistrationId (int64_t value) { serialRegistrationId = value; serialRegistrationIdIsSet = true; }
    int64_t getRegistrationDate() const { return registrationDate; }
    void setRegistrationDate (int64_t value) { registrationDate = value; registrationDateIsSet = true; }
    // Hands out the list itself: adding a package through this reference leaves soundbanksIsSet
    // unchanged, while setSoundbanks raises it.
    std::vector<std::shared_ptr<SoundBank>>& getSoundbanks() { return soundbanks; }
    const std::vector<std::shared_ptr<SoundBank>>& getSoundbanks() const { return soundbanks; }
    // Copies the vector but not the packages: its pointers still refer to the caller's SoundBank
    // objects, so later changes to those show here too. An empty list counts as set.
    void setSoundbanks (const std::vector<std::shared_ptr<SoundBank>>& value) { soundbanks = value; soundbanksIsSet = true; }
    std::vector<utility::string_t>& getSoundbankProperties() { return soundbankProperties; }
    const std::vector<utility::string_t>& getSoundbankProperties() const { return soundbankProperties; }
    void setSoundbankProperties (const std::vector<utility::string_t>& value) { soundbankProperties = value; soundbankPropertiesIsSet = true; }
    bool soundbankPropertiesIsSetFlag() const { return soundbankPropertiesIsSet; }

private:
    friend class FieldListModel<UserProduct>;

    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("product_id", model.productId, model.productIdIsSet);
        visit ("product_name", model.productName, model.productNameIsSet);
        visit ("product_shop_link", model.productShopLink, model.productShopLinkIsSet);
        visit ("product_image_url", model.productImageUrl, model.productImageUrlIsSet);
        visit ("serial_registration_id", model.serialRegistrationId, model.serialRegistrationIdIsSet);
        visit ("registration_date", model.registrationDate, model.registrationDateIsSet);
        // The elements are shared pointers to another model, so the visitor has to accept this
        // type as well as the numbers, strings and string list around it.
        visit ("soundbanks", model.soundbanks, model.soundbanksIsSet);
        visit ("soundbank_properties", model.soundbankProperties, model.soundbankPropertiesIsSet);
    }

    int64_t productId = 0;
    bool productIdIsSet = false;
    utility::string_t productName;
    bool productNameIsSet = false;
    utility::string_t productShopLink;
    bool productShopLinkIsSet = false;
    utility::string_t productImageUrl;
    bool productImageUrlIsSet = false;
    int64_t serialRegistrationId = 0;
    bool serialRegistrationIdIsSet = false;
    int64_t registrationDate = 0;
    bool registrationDateIsSet = false;
    std::vector<std::shared_ptr<SoundBank>> soundbanks;
    bool soundbanksIsSet = false;
    std::vector<utility::string_t> soundbankProperties;
    bool soundbankPropertiesIsSet = false;
};

/** The answer of the product list: "meta" and the "data" list of products. */
class UserProductsResponse : public FieldListModel<UserProductsResponse>
{
public:
    std::shared_ptr<UserProductsResponse_meta> getMeta() const { return meta; }
    // Raises the flag for a null pointer too, so a true metaIsSetFlag does not prove that getMeta
    // can be dereferenced.
    void setMeta (const std::shared_ptr<UserProductsResponse_meta>& value) { meta = value; metaIsSet = true; }
    bool metaIsSetFlag() const { return metaIsSet; }
    std::vector<std::shared_ptr<UserProduct>>& getData() { return data; }
    // Only the vector is const here; the products behind its pointers can still be changed.
    const std::vector<std::shared_ptr<UserProduct>>& getData() const { return data; }
    void setData (const std::vector<std::shared_ptr<UserProduct>>& value) { data = value; dataIsSet = true; }
    bool dataIsSetFlag() const { return dataIsSet; }

private:
    friend class FieldListModel<UserProductsResponse>;

    template <typename Model, typename Visit>
    static void forEachField (Model& model, Visit&& visit)
    {
        visit ("meta", model.meta, model.metaIsSet);
        visit ("data", model.data, model.dataIsSet);
    }

    // Null until set, unlike the list below, which starts empty and can be walked without asking
    // dataIsSet.
    std::shared_ptr<UserProductsResponse_meta> meta;
    bool metaIsSet = false;
    std::vector<std::shared_ptr<UserProduct>> data;
    bool dataIsSet = false;
};
} // namespace org::openapitools::client::model
