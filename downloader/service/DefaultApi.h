#pragma once

#include "downloader/service/ApiClient.h"
#include "downloader/service/model/CredentialModels.h"
#include "downloader/service/model/ProductModels.h"

/** The request header that carries the account's api key. */
inline constexpr const wchar_t* apiKeyHeaderName = L"M-Api-Key";
/** The request header that carries the account's token. */
inline constexpr const wchar_t* apiTokenHeaderName = L"M-Api-Token";

/** A header name as the REST client spells header names (the names are plain ASCII). */
inline utility::string_t headerNameText (const wchar_t* name)
{
    utility::string_t text;
    for (; *name != 0; ++name)
        text += static_cast<char> (*name);
    return text;
}

namespace org::openapitools::client::api
{
/** The two operations of the account service that go through the REST client: signing in and
    listing the user's products. Both return at once with a task; nothing is retried. */
class DefaultApi
{
public:
    explicit DefaultApi (std::shared_ptr<const ApiClient> apiClient);
    virtual ~DefaultApi() = default;

    /** GET /downloader/1.0/products with the stored key headers (each only when not empty). */
    pplx::task<std::shared_ptr<model::UserProductsResponse>> listProducts() const;

    /** POST /vendrix/v1/tokens with the four form fields; never sends the key headers. */
    pplx::task<std::shared_ptr<model::CredentialsResponse>> vendrixV1TokensPost (const utility::string_t& email,
                                                                                 const utility::string_t& password,
                                                                                 const utility::string_t& origin,
                                                                                 const utility::string_t& clientId) const;

private:
    std::shared_ptr<const ApiClient> apiClient;
};
} // namespace org::openapitools::client::api
