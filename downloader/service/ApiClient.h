#pragma once

#include "downloader/service/model/HttpContent.h"
#include "downloader/service/model/IHttpBody.h"

#include <cpprest/http_client.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace org::openapitools::client::api
{
/** Where requests go and what every request carries: base URL, default headers, the account's
    keys, client settings and user agent.

    The base URL, default headers and client settings are set once, before requests are built.
    The key store is written by sign-in and sign-out while requests are built on other threads,
    so it has a lock of its own; every key read returns a copy. */
class ApiConfiguration
{
public:
    ApiConfiguration() = default;
    virtual ~ApiConfiguration() = default;

    utility::string_t getBaseUrl() const;
    void setBaseUrl (const utility::string_t& value);

    std::map<utility::string_t, utility::string_t>& getDefaultHeaders();
    const std::map<utility::string_t, utility::string_t>& getDefaultHeaders() const;

    /** The value stored under the key name, or empty text. Any thread. */
    utility::string_t getApiKey (const utility::string_t& name) const;
    /** Stores or replaces the value; an empty value counts as absent for requests. Any thread. */
    void setApiKey (const utility::string_t& name, const utility::string_t& value);

    const web::http::client::http_client_config& getHttpConfig() const;
    void setHttpConfig (const web::http::client::http_client_config& value);

    utility::string_t getUserAgent() const;

private:
    utility::string_t baseUrl;
    std::map<utility::string_t, utility::string_t> defaultHeaders;
    std::map<utility::string_t, utility::string_t> apiKeys;
    mutable std::mutex apiKeyLock;
    web::http::client::http_client_config httpConfig;
    utility::string_t userAgent;
};

//==============================================================================
/** The exception every operation raises when a call fails: the HTTP status (or 400, 415, 500 for
    failures the client finds itself), a message and, for failed answers, the answer's body. */
class ApiException : public web::http::http_exception
{
public:
    ApiException (int errorCode, const utility::string_t& message, std::shared_ptr<std::istream> content = {});

    std::shared_ptr<std::istream> getContent() const;
    const std::map<utility::string_t, utility::string_t>& getHeaders() const { return headers; }

private:
    std::shared_ptr<std::istream> content;
    std::map<utility::string_t, utility::string_t> headers;
};

//==============================================================================
/** Turns the parameters of one operation into an HTTP request and sends it. Every call makes its
    own HTTP client and request; nothing is shared between calls but the configuration. */
class ApiClient
{
public:
    using ResponseHandler = std::function<void (web::http::status_code, const web::http::http_headers&)>;
    using ParameterMap = std::map<utility::string_t, utility::string_t>;
    using FileMap = std::map<utility::string_t, std::shared_ptr<model::HttpContent>>;

    explicit ApiClient (std::shared_ptr<const ApiConfiguration> configuration);
    virtual ~ApiClient() = default;

    std::shared_ptr<const ApiConfiguration> getConfiguration() const { return configuration; }
    const ResponseHandler& getResponseHandler() const { return responseHandler; }

    /** Builds and sends one request; returns at once with the task of its answer. Refusals
        (code 400) are raised before anything is sent; transport failures fail the task. */
    pplx::task<web::http::http_response> callApi (const utility::string_t& path,
                                                  const utility::string_t& method,
                                                  const ParameterMap& queryParams,
                                                  const std::shared_ptr<model::IHttpBody>& postBody,
                                                  const ParameterMap& headerParams,
                                                  const ParameterMap& formParams,
                                                  const FileMap& fileParams,
                                                  const utility::string_t& contentType) const;

private:
    std::shared_ptr<const ApiConfiguration> configuration;
    ResponseHandler responseHandler;
};
} // namespace org::openapitools::client::api
