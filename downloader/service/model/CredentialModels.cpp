#include "downloader/service/model/CredentialModels.h"

namespace org::openapitools::client::model
{

web::json::value CredentialsResponse_meta::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "count", count, countIsSet);
    writeMember (json, "status", status, statusIsSet);
    return json;
}

bool CredentialsResponse_meta::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "count", count, countIsSet);
    ok = readMember (json, "status", status, statusIsSet) && ok;
    return ok;
}

void CredentialsResponse_meta::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    writePart (*form, prefix, "count", count, countIsSet);
    writePart (*form, prefix, "status", status, statusIsSet);
}

bool CredentialsResponse_meta::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "count", count, countIsSet);
    ok = readPart (*form, prefix, "status", status, statusIsSet) && ok;
    return ok;
}

//==============================================================================
web::json::value Credentials::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "api_key", apiKey, apiKeyIsSet);
    writeMember (json, "token", token, tokenIsSet);
    return json;
}

bool Credentials::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "api_key", apiKey, apiKeyIsSet);
    ok = readMember (json, "token", token, tokenIsSet) && ok;
    return ok;
}

void Credentials::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    writePart (*form, prefix, "api_key", apiKey, apiKeyIsSet);
    writePart (*form, prefix, "token", token, tokenIsSet);
}

bool Credentials::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "api_key", apiKey, apiKeyIsSet);
    ok = readPart (*form, prefix, "token", token, tokenIsSet) && ok;
    return ok;
}

//==============================================================================
web::json::value CredentialsResponse::toJson() const
{
    auto json = web::json::value::object();
    writeMember (json, "meta", meta, metaIsSet);
    writeMember (json, "data", data, dataIsSet);
    return json;
}

bool CredentialsResponse::fromJson (const web::json::value& json)
{
    bool ok = readMember (json, "meta", meta, metaIsSet);
    ok = readMember (json, "data", data, dataIsSet) && ok;
    return ok;
}

void CredentialsResponse::toMultipart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix) const
{
    const auto prefix = partPrefix (namePrefix);
    if (metaIsSet && meta != nullptr)
        form->add (ModelBase::toHttpContent (prefix + "meta", meta));
    writePart (*form, prefix, "data", data, dataIsSet);
}

bool CredentialsResponse::fromMultiPart (std::shared_ptr<MultipartFormData> form, const utility::string_t& namePrefix)
{
    const auto prefix = partPrefix (namePrefix);
    bool ok = readPart (*form, prefix, "meta", meta, metaIsSet);
    ok = readPart (*form, prefix, "data", data, dataIsSet) && ok;
    return ok;
}
} // namespace org::openapitools::client::model
