/*
 * Builds the sign-in and product-list requests, sends them through the shared ApiClient and turns
 * the answers into model objects. Each operation first picks its media types and gathers its
 * headers or form fields, then hands over to send(), whose chained steps check status and content
 * type before the JSON is parsed. An unsupported media type throws straight out of the call, while
 * a failure found in the answer surfaces when the returned task is read.
 */
#include "downloader/service/DefaultApi.h"

#include <set>
#include <sstream>

namespace org::openapitools::client::api
{
namespace
{
    const utility::string_t jsonType = "application/json";

    // An empty set of media types counts as JSON; the name only serves the error texts.
    struct Operation
    {
        utility::string_t name;
        std::set<utility::string_t> produces, consumes;
    };

    utility::string_t chooseResponseType (const Operation& operation)
    {
        if (operation.produces.empty() || operation.produces.count (jsonType) != 0)
            return jsonType;
        if (operation.produces.count ("multipart/form-data") != 0)
            return "multipart/form-data";
        // Raised on this side before anything is sent, so this 400 is no answer of the service.
        throw ApiException (400, "DefaultApi->" + operation.name + " does not produce any supported media type");
    }

    utility::string_t chooseRequestType (const Operation& operation)
    {
        // listProducts names no request type and so gets JSON; the sign-in names only the
        // url-encoded form and falls through to the third choice.
        if (operation.consumes.empty() || operation.consumes.count (jsonType) != 0)
            return jsonType;
        if (operation.consumes.count ("multipart/form-data") != 0)
            return "multipart/form-data";
        if (operation.consumes.count ("application/x-www-form-urlencoded") != 0)
            return "application/x-www-form-urlencoded";
        throw ApiException (415, "DefaultApi->" + operation.name + " does not consume any supported media type");
    }

    /** The body of an answer that has arrived whole, read on the spot: waiting for the REST
        library's own task here would hold one of its threads, which may be the only one. */
    std::shared_ptr<std::istream> bodyStream (const web::http::http_response& response)
    {
        // The argument true reads the text whatever Content-Type the answer names, so an HTML
        // error page can still reach the exception.
        return std::make_shared<std::stringstream> (response._get_impl()->extract_utf8string (true));
    }

    /** Sends the request and reads the answer into a fresh model of type Model. */
    template <typename Model>
    pplx::task<std::shared_ptr<Model>> send (const ApiClient& client, const Operation& operation,
                                             const utility::string_t& path, const utility::string_t& method,
                                             ApiClient::ParameterMap headers, const ApiClient::ParameterMap& form,
                                             const utility::string_t& responseType, const utility::string_t& requestType)
    {
        // The map is this function's own copy; a default header of the same name is replaced.
        headers["Accept"] = responseType;
        auto handler = client.getResponseHandler();
        // The steps below can run after the caller's Operation is gone, so they capture copies of
        // the name and the handler.
        const auto name = operation.name;

        // Nothing below waits: the answer is taken once its body has arrived whole.
        return client.callApi (path, method, {}, nullptr, headers, form, {}, requestType)
            .then ([] (web::http::http_response response) { return response.content_ready(); })
            .then ([handler, name, responseType] (web::http::http_response response)
            {
                // Called ahead of the checks, so the handler also sees the status and headers of
                // failed answers.
                if (handler)
                    handler (response.status_code(), response.headers());

                // Statuses below 400 go on to the next check. The body travels with the exception,
                // so whoever catches it can look for the service's own message.
                if (response.status_code() >= 400)
                    throw ApiException (response.status_code(), "error calling " + name + ": " + response.reason_phrase(), bodyStream (response));

                const auto& answerHeaders = response.headers();
                // An answer without a Content-Type is accepted. The comparison looks for a part of
                // the text, so "application/json; charset=utf-8" passes for "application/json".
                if (const auto found = answerHeaders.find (web::http::header_names::content_type); found != answerHeaders.end())
                    if (found->second.find (responseType) == utility::string_t::npos)
                        throw ApiException (500, "error calling " + name + ": unexpected response type: " + found->second, bodyStream (response));

                // This gives the text itself, not a task, and the next step receives it as its
                // argument.
                return response._get_impl()->extract_string();
            })
            .then ([name, responseType] (const utility::string_t& body)
            {
                auto result = std::make_shared<Model>();

                // chooseResponseType may settle on multipart, but only JSON can be turned into a
                // model here.
                if (responseType != jsonType)
                    throw ApiException (500, "error calling " + name + ": unsupported response type");

                // Fields of the wrong kind are kept at their defaults; the conversion result is not an error here.
                result->fromJson (web::json::value::parse (body));
                return result;
            });
    }
} // namespace

DefaultApi::DefaultApi (std::shared_ptr<const ApiClient> newApiClient)
    : apiClient (std::move (newApiClient))
{
}

pplx::task<std::shared_ptr<model::UserProductsResponse>> DefaultApi::listProducts() const
{
    const Operation operation { "listProducts", { jsonType }, {} };
    const auto configuration = apiClient->getConfiguration();
    auto headers = configuration->getDefaultHeaders();
    const auto responseType = chooseResponseType (operation);
    const auto requestType = chooseRequestType (operation);

    // Set after the default headers, so a stored key replaces a default of the same name; an empty
    // one adds no header at all.
    for (const auto* name : { apiKeyHeaderName, apiTokenHeaderName })
    {
        const auto keyName = headerNameText (name);
        if (auto value = configuration->getApiKey (keyName); ! value.empty())
            headers[keyName] = std::move (value);
    }

    return send<model::UserProductsResponse> (*apiClient, operation, "/downloader/1.0/products", "GET",
                                              std::move (headers), {}, responseType, requestType);
}

pplx::task<std::shared_ptr<model::CredentialsResponse>> DefaultApi::vendrixV1TokensPost (const utility::string_t& email,
                                                                                         const utility::string_t& password,
                                                                                         const utility::string_t& origin,
                                                                                         const utility::string_t& clientId) const
{
    const Operation operation { "vendrixV1TokensPost", { jsonType }, { "application/x-www-form-urlencoded" } };
    const auto configuration = apiClient->getConfiguration();
    const auto responseType = chooseResponseType (operation);
    const auto requestType = chooseRequestType (operation);

    // All four fields go into the map even when empty, unlike the key headers of listProducts.
    const ApiClient::ParameterMap form { { "email", email }, { "password", password }, { "origin", origin }, { "client_id", clientId } };
    return send<model::CredentialsResponse> (*apiClient, operation, "/vendrix/v1/tokens", "POST",
                                             configuration->getDefaultHeaders(), form, responseType, requestType);
}
} // namespace org::openapitools::client::api
