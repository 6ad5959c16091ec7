#include "downloader/service/model/ProductModels.h"

namespace org::openapitools::client::model
{

//==============================================================================
web::json::value UserProductsResponse_meta::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "count", count, countIsSet);
    writeMember (json, "status", status, statusIsSet);
    return json;
}

bool UserProductsResponse_meta::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "count", count, countIsSet);
    ok = readMember (json, "status", status, statusIsSet) && ok;
    return ok;
}

void UserProductsResponse_meta::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    writePart (*form, prefix, "count", count, countIsSet);
    writePart (*form, prefix, "status", status, statusIsSet);
}

bool UserProductsResponse_meta::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "count", count, countIsSet);
    ok = readPart (*form, prefix, "status", status, statusIsSet) && ok;
    return ok;
}

//==============================================================================
web::json::value SoundBank::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "id", id, idIsSet);
    writeMember (json, "name", name, nameIsSet);
    writeMember (json, "size_mb", sizeMb, sizeMbIsSet);
    return json;
}

bool SoundBank::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "id", id, idIsSet);
    ok = readMember (json, "name", name, nameIsSet) && ok;
    ok = readMember (json, "size_mb", sizeMb, sizeMbIsSet) && ok;
    return ok;
}

void SoundBank::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    writePart (*form, prefix, "id", id, idIsSet);
    writePart (*form, prefix, "name", name, nameIsSet);
    writePart (*form, prefix, "size_mb", sizeMb, sizeMbIsSet);
}

bool SoundBank::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "id", id, idIsSet);
    ok = readPart (*form, prefix, "name", name, nameIsSet) && ok;
    ok = readPart (*form, prefix, "size_mb", sizeMb, sizeMbIsSet) && ok;
    return ok;
}

//==============================================================================
web::json::value UserProduct::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "product_id", productId, productIdIsSet);
    writeMember (json, "product_name", productName, productNameIsSet);
    writeMember (json, "product_shop_link", productShopLink, productShopLinkIsSet);
    writeMember (json, "product_image_url", productImageUrl, productImageUrlIsSet);
    writeMember (json, "serial_registration_id", serialRegistrationId, serialRegistrationIdIsSet);
    writeMember (json, "registration_date", registrationDate, registrationDateIsSet);
    writeMember (json, "soundbanks", soundbanks, soundbanksIsSet);
    writeMember (json, "soundbank_properties", soundbankProperties, soundbankPropertiesIsSet);
    return json;
}

bool UserProduct::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "product_id", productId, productIdIsSet);
    ok = readMember (json, "product_name", productName, productNameIsSet) && ok;
    ok = readMember (json, "product_shop_link", productShopLink, productShopLinkIsSet) && ok;
    ok = readMember (json, "product_image_url", productImageUrl, productImageUrlIsSet) && ok;
    ok = readMember (json, "serial_registration_id", serialRegistrationId, serialRegistrationIdIsSet) && ok;
    ok = readMember (json, "registration_date", registrationDate, registrationDateIsSet) && ok;
    ok = readMember (json, "soundbanks", soundbanks, soundbanksIsSet) && ok;
    ok = readMember (json, "soundbank_properties", soundbankProperties, soundbankPropertiesIsSet) && ok;
    return ok;
}

void UserProduct::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    writePart (*form, prefix, "product_id", productId, productIdIsSet);
    writePart (*form, prefix, "product_name", productName, productNameIsSet);
    writePart (*form, prefix, "product_shop_link", productShopLink, productShopLinkIsSet);
    writePart (*form, prefix, "product_image_url", productImageUrl, productImageUrlIsSet);
    writePart (*form, prefix, "serial_registration_id", serialRegistrationId, serialRegistrationIdIsSet);
    writePart (*form, prefix, "registration_date", registrationDate, registrationDateIsSet);
    writePart (*form, prefix, "soundbanks", soundbanks, soundbanksIsSet);
    writePart (*form, prefix, "soundbank_properties", soundbankProperties, soundbankPropertiesIsSet);
}

bool UserProduct::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "product_id", productId, productIdIsSet);
    ok = readPart (*form, prefix, "product_name", productName, productNameIsSet) && ok;
    ok = readPart (*form, prefix, "product_shop_link", productShopLink, productShopLinkIsSet) && ok;
    ok = readPart (*form, prefix, "product_image_url", productImageUrl, productImageUrlIsSet) && ok;
    ok = readPart (*form, prefix, "serial_registration_id", serialRegistrationId, serialRegistrationIdIsSet) && ok;
    ok = readPart (*form, prefix, "registration_date", registrationDate, registrationDateIsSet) && ok;
    ok = readPart (*form, prefix, "soundbanks", soundbanks, soundbanksIsSet) && ok;
    ok = readPart (*form, prefix, "soundbank_properties", soundbankProperties, soundbankPropertiesIsSet) && ok;
    return ok;
}

//==============================================================================
web::json::value UserProductsResponse::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "meta", meta, metaIsSet);
    writeMember (json, "data", data, dataIsSet);
    return json;
}

bool UserProductsResponse::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "meta", meta, metaIsSet);
    ok = readMember (json, "data", data, dataIsSet) && ok;
    return ok;
}

void UserProductsResponse::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    if (metaIsSet && meta != nullptr)
        form->add (ModelBase::toHttpContent (prefix + "meta", meta));
    writePart (*form, prefix, "data", data, dataIsSet);
}

bool UserProductsResponse::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "meta", meta, metaIsSet);
    ok = readPart (*form, prefix, "data", data, dataIsSet) && ok;
    return ok;
}
} // namespace org::openapitools::client::model
