/*
 * Holds the settings shared by the service calls and turns one operation's parameters into an HTTP
 * request. callApi refuses contradictory arguments first, then adds headers, picks one form of
 * body, sets the address and method, and sends. It takes base URL, client settings and user agent
 * from the shared configuration, but neither default headers nor keys: a caller that wants those
 * sent must put them into the header or query parameters itself. Only the key map is locked, so
 * the other settings must be in place before requests run on other threads.
 */
#include "downloader/service/ApiClient.h"

#include "downloader/service/model/ModelBase.h"
#include "downloader/service/model/MultipartFormData.h"

#include <sstream>

namespace org::openapitools::client::api
{
utility::string_t ApiConfiguration::getBaseUrl() const { return baseUrl; }
void ApiConfiguration::setBaseUrl (const utility::string_t& value) { baseUrl = value; }

std::map<utility::string_t, utility::string_t>& ApiConfiguration::getDefaultHeaders() { return defaultHeaders; }
const std::map<utility::string_t, utility::string_t>& ApiConfiguration::getDefaultHeaders() const { return defaultHeaders; }

utility::string_t ApiConfiguration::getApiKey (const utility::string_t& name) const
{
    // The returned copy is made before the guard is released, so a sign-in on another thread
    // cannot change the text halfway through.
    const std::lock_guard<std::mutex> guard (apiKeyLock);
    const auto found = apiKeys.find (name);
    // An unknown name and a stored empty value look the same to the caller, which lets sign-out
    // overwrite a key with empty text.
    return found != apiKeys.end() ? found->second : utility::string_t();
}

void ApiConfiguration::setApiKey (const utility::string_t& name, const utility::string_t& value)
{
    const std::lock_guard<std::mutex> guard (apiKeyLock);
    apiKeys[name] = value;
}

const web::http::client::http_client_config& ApiConfiguration::getHttpConfig() const { return httpConfig; }
// Affects only later calls, since callApi builds its client from these settings each time.
void ApiConfiguration::setHttpConfig (const web::http::client::http_client_config& value) { httpConfig = value; }
utility::string_t ApiConfiguration::getUserAgent() const { return userAgent; }

//==============================================================================
ApiException::ApiException (int errorCode, const utility::string_t& message, std::shared_ptr<std::istream> newContent)
    : web::http::http_exception (errorCode, message), content (std::move (newContent))
{
}

// Callers share one stream including its read position, so a reader has to clear and rewind it
// first, as readErrorMessageFromBody does.
std::shared_ptr<std::istream> ApiException::getContent() const { return content; }

//==============================================================================
ApiClient::ApiClient (std::shared_ptr<const ApiConfiguration> newConfiguration)
    : configuration (std::move (newConfiguration))
{
}

// The refusals below are thrown from the call itself, not through the returned task, so a caller
// must handle both ways of failing.
pplx::task<web::http::http_response> ApiClient::callApi (const utility::string_t& path,
                                                          const utility::string_t& method,
                                                          const ParameterMap& queryParams,
                                                          const std::shared_ptr<model::IHttpBody>& postBody,
                                                          const ParameterMap& headerParams,
                                                          const ParameterMap& formParams,
                                                          const FileMap& fileParams,
                                                          const utility::string_t& contentType) const
{
    // The body branches below exclude one another; without these checks the form fields or the
    // posted body would be dropped silently.
    if (postBody != nullptr && ! formParams.empty())
        throw ApiException (400, "Cannot have body and form params");

    if (postBody != nullptr && ! fileParams.empty())
        throw ApiException (400, "Cannot have body and file params");

    // The comparison is exact: a type that already carries a boundary is refused, because the
    // boundary is appended below.
    if (! fileParams.empty() && contentType != "multipart/form-data")
        throw ApiException (400, "Operations with file parameters must be called with multipart/form-data");

    for (const auto& [name, part] : fileParams)
        if (part == nullptr || part->getData() == nullptr)
            throw ApiException (400, "File parameter without data: " + name);

    web::http::client::http_client client (configuration->getBaseUrl(), configuration->getHttpConfig());
    web::http::http_request request;

    for (const auto& [name, value] : headerParams)
        request.headers().add (name, value);

    if (! fileParams.empty())
    {
        model::MultipartFormData form;

        for (const auto& [name, value] : formParams)
            form.add (model::ModelBase::toHttpContent (name, value));

        for (const auto& [name, part] : fileParams)
        {
            // The map key becomes the field name. It is set on a copy so that the caller's part
            // keeps its own name.
            auto copy = std::make_shared<model::HttpContent>();
            copy->setName (name);
            copy->setContentDisposition (part->getContentDisposition());
            copy->setContentType (part->getContentType());
            copy->setData (part->getData());
            copy->setFileName (part->getFileName());
            form.add (copy);
        }

        std::ostringstream bytes;
        form.writeTo (bytes);
        request.set_body (bytes.str(), "multipart/form-data; boundary=" + form.getBoundary());
    }
    else if (postBody != nullptr)
    {
        std::ostringstream bytes;
        postBody->writeTo (bytes);
        auto body = bytes.str();
        // Taken before the move below, which leaves the text without a dependable size.
        const auto length = body.size();
        request.set_body (concurrency::streams::bytestream::open_istream (std::move (body)), length, contentType);
    }
    else if (contentType == "application/json")
    {
        // Without form fields a JSON call goes out with no body, not with an empty object.
        if (! formParams.empty())
        {
            auto json = web::json::value::object();
            for (const auto& [name, value] : formParams)
                json[name] = model::ModelBase::toJson (value);
            request.set_body (json);
        }
    }
    else if (! formParams.empty())
    {
        // The query builder serves as form encoder: a = "1" and b = "x y" give "a=1&b=x%20y".
        web::uri_builder form;
        for (const auto& [name, value] : formParams)
            form.append_query (name, value);
        // The text body is UTF-8 and says so, as the service expects.
        request.set_body (form.query(), "application/x-www-form-urlencoded; charset=utf-8");
    }

    web::uri_builder uri (path);
    for (const auto& [name, value] : queryParams)
        uri.append_query (name, value);
    request.set_request_uri (uri.to_uri());
    request.set_method (method);

    // A caller's own user agent wins; adding a second value would join both into one header.
    if (! request.headers().has (web::http::header_names::user_agent))
        request.headers().add (web::http::header_names::user_agent, configuration->getUserAgent());

    // An error status such as 404 still completes the task normally, so the caller has to check
    // the status.
    return client.request (request);
}
} // namespace org::openapitools::client::api
