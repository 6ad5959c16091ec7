#pragma once

#include "downloader/service/ApiClient.h"

#include <juce_core/juce_core.h>

#include <map>
#include <stdexcept>

/** The two texts of a failure of the service layer: one for the user, one for the log. */
struct ApiErrorInfo
{
    juce::String userMessage;
    juce::String technicalMessage;
    /** The HTTP status, or the transport's error number; 0 when there is none. */
    int statusCode = 0;
    /** The answer's reason phrase, or the text of an HTTP-client exception. */
    juce::String detail;
    /** The exception's class name (exceptions only). */
    juce::String typeName;
    /** True when the transport could not connect, resolve the host or timed out on this platform. */
    bool connectionProblem = false;
};

/** Status code to user text; key 0 covers every status without its own entry. A text may hold
    "{statusCode}", replaced by the status in decimal. */
using StatusMessageMap = std::map<int, juce::String>;

namespace CpprestHelpers
{
/** Raised by the service layer for answers of the wrong shape: what() is the technical text,
    userMessage the text for the user. */
class ApiError : public std::runtime_error
{
public:
    ApiError (const juce::String& technicalMessage, const juce::String& newUserMessage)
        : std::runtime_error (technicalMessage.toStdString()), userMessage (newUserMessage) {}

    juce::String userMessage;
};
} // namespace CpprestHelpers

/** Describes an exception of the service layer. Never throws; any thread. */
ApiErrorInfo describeException (const std::exception& e, const StatusMessageMap& statusMessages);

/** Describes an unsuccessful answer; waits until its body has been read. Never throws. */
ApiErrorInfo describeErrorResponse (web::http::http_response response, const StatusMessageMap& statusMessages);

/** Chooses the user text by status and appends the status to the technical text. */
void applyStatusMessages (ApiErrorInfo& info, const StatusMessageMap& statusMessages);

/** The "message" of the "meta" object in the failed answer's body, or the fallback. */
juce::String readErrorMessageFromBody (const org::openapitools::client::api::ApiException& e, const juce::String& fallback);

/** The technical message, followed by the connection hint for connection failures. */
juce::String internetHint (const ApiErrorInfo& info);

/** True for the transport errors that mean "no connection": the Windows HTTP numbers 12029,
    12007, 12002 and this platform's refused connection, unknown host and time-out. */
bool isConnectionError (int statusCode, bool connectionProblem);

/** True when the REST library's exception stands for a failed connection, an unknown host or a
    time-out on this platform. */
bool isConnectionFailure (const web::http::http_exception& e);

utility::string_t toUtilityString (const juce::String& text);
/** The REST library's text as a string; bytes that are not well-formed UTF-8 become U+FFFD and
    the text ends at a zero byte. */
juce::String fromUtilityString (const utility::string_t& text);
/** UTF-8 bytes as the REST library's string type (also UTF-8 here). */
utility::string_t utf8ToUtilityString (const std::string& text);
