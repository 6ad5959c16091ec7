#include "downloader/service/CpprestHelpers.h"

#include "params/TextDecoding.h"

#include <cxxabi.h>
#include <typeinfo>

namespace
{
const juce::String connectionHint ("\n Check your internet connection.");

juce::String demangledTypeName (const std::exception& e)
{
    int status = 0;
    const char* mangled = typeid (e).name();
    std::unique_ptr<char, void (*) (void*)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), std::free);
    juce::String name (status == 0 && demangled != nullptr ? demangled.get() : mangled);
    return name.replace ("class ", "");
}
} // namespace

bool isConnectionFailure (const web::http::http_exception& e)
{
    const auto& code = e.error_code();
    // Windows HTTP: cannot connect, name not resolved, time-out.
    const auto value = code.value();
    if (value == 12029 || value == 12007 || value == 12002)
        return true;

    // Here the REST library reports the socket layer's codes.
    if (code == std::errc::connection_refused || code == std::errc::timed_out || code == std::errc::host_unreachable
        || code == std::errc::network_unreachable || code == std::errc::connection_aborted)
        return true;

    // A host name that cannot be resolved comes as this text with a generic code.
    const juce::String category (code.category().name());
    return category == "asio.netdb" || category == "asio.addrinfo" || juce::String (e.what()) == "Error resolving address";
}

bool isConnectionError (int statusCode, bool connectionProblem)
{
    return connectionProblem || statusCode == 12029 || statusCode == 12007 || statusCode == 12002;
}

ApiErrorInfo describeException (const std::exception& e, const StatusMessageMap& statusMessages)
{
    using org::openapitools::client::api::ApiException;

    ApiErrorInfo info;
    info.typeName = demangledTypeName (e);

    if (const auto* httpError = dynamic_cast<const web::http::http_exception*> (&e))
    {
        info.statusCode = httpError->error_code().value();
        info.detail = fromUtilityString (httpError->what()).trim();

        if (dynamic_cast<const ApiException*> (&e) == nullptr)
            info.connectionProblem = isConnectionFailure (*httpError);
    }

    if (const auto* apiException = dynamic_cast<const ApiException*> (&e))
        info.technicalMessage = readErrorMessageFromBody (*apiException, {});
    else if (const auto* apiError = dynamic_cast<const CpprestHelpers::ApiError*> (&e))
    {
        info.technicalMessage = fromUtilityString (apiError->what());
        info.userMessage = apiError->userMessage;
    }

    if (info.technicalMessage.isEmpty())
        info.technicalMessage = fromUtilityString (e.what());

    applyStatusMessages (info, statusMessages);
    info.technicalMessage << " [" << info.typeName << "]";
    return info;
}

ApiErrorInfo describeErrorResponse (web::http::http_response response, const StatusMessageMap& statusMessages)
{
    ApiErrorInfo info;
    info.statusCode = response.status_code();
    info.detail = fromUtilityString (response.reason_phrase());

    try
    {
        info.technicalMessage = fromUtilityString (response.extract_utf8string (true).get());
    }
    catch (...)
    {
        info.technicalMessage = "Internal server error";
    }

    applyStatusMessages (info, statusMessages);
    return info;
}

void applyStatusMessages (ApiErrorInfo& info, const StatusMessageMap& statusMessages)
{
    info.technicalMessage = info.technicalMessage.trim();

    if (const auto own = statusMessages.find (info.statusCode); own != statusMessages.end())
        info.userMessage = own->second;
    else if (const auto general = statusMessages.find (0); general != statusMessages.end())
        info.userMessage = general->second;
    else if (info.userMessage.isEmpty())
        info.userMessage = internetHint (info);

    info.userMessage = info.userMessage.replace ("{statusCode}", juce::String (info.statusCode));
    info.technicalMessage << " (status code: " << info.statusCode << ")";
}

juce::String readErrorMessageFromBody (const org::openapitools::client::api::ApiException& e, const juce::String& fallback)
{
    std::string bytes;
    if (auto content = e.getContent())
    {
        content->clear();
        content->seekg (0, std::ios::beg);
        bytes.assign (std::istreambuf_iterator<char> (*content), std::istreambuf_iterator<char>());
    }

    // Read with the REST library's reader, as every other answer is: it bounds how deep a body
    // may nest and takes numbers of any length, where the framework's reader recurses without
    // a limit and overflows on integers of more than 18 digits.
    // Its reader still throws on some escapes (a high surrogate without its low one) despite
    // the error code: such a body has no readable message either.
    web::json::value json;
    try
    {
        std::error_code failure;
        json = web::json::value::parse (bytes, failure);
        if (failure)
            return fallback;
    }
    catch (const std::exception&)
    {
        return fallback;
    }

    if (! json.is_object() || ! json.has_field ("meta"))
        return fallback;

    const auto& meta = json.at ("meta");
    if (! meta.is_object() || ! meta.has_field ("message"))
        return fallback;

    const auto& message = meta.at ("message");
    if (message.is_null())
        return {};
    return fromUtilityString (message.is_string() ? message.as_string() : message.serialize());
}

juce::String internetHint (const ApiErrorInfo& info)
{
    if (isConnectionError (info.statusCode, info.connectionProblem))
        return info.technicalMessage + connectionHint;
    return info.technicalMessage;
}

utility::string_t toUtilityString (const juce::String& text) { return text.toStdString(); }
// Texts from the service and the REST library are not trusted to be UTF-8: the framework's own
// reader would run past the end of a cut-short sequence.
juce::String fromUtilityString (const utility::string_t& text) { return velorin::decodeUtf8 (text.data(), text.size()); }
utility::string_t utf8ToUtilityString (const std::string& text) { return text; }
