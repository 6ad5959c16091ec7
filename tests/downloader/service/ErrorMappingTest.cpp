/*
 * Checks how a failure becomes a text for the user, a technical text and a status code, whether it
 * starts as an exception, an HTTP error answer or a real transport failure. Table rows pair an
 * input with its expected results, in part with a map from status to user text. Further tests
 * cover what this rests on: the conversion between string types and the reading of a message from
 * a JSON error body. Local services supply the answers, so the real REST client takes part.
 */
#include "downloader/service/CpprestHelpers.h"
#include "tests/downloader/common/AccountService.h"

#include <gtest/gtest.h>

using org::openapitools::client::api::ApiException;

namespace
{
std::shared_ptr<std::istream> body (const std::string& text) { return std::make_shared<std::stringstream> (text); }

// Entry 0 is the fallback for a status without its own entry: 503 gives "Internal server error
// (503)", while 404 gets its own text.
const StatusMessageMap downloadMap { { 0, "Internal server error ({statusCode})" },
                                     { 401, "Customer not found." },
                                     { 404, "The serial or soundbank could not be found." } };
} // namespace

TEST (ErrorMapping, ComposedResultsOfExceptions)
{
    const juce::String apiExceptionType ("org::openapitools::client::api::ApiException");
    const juce::String apiErrorType ("CpprestHelpers::ApiError");

    // raise throws the failure, so the catch block receives it by reference with its real type,
    // which the technical text must name.
    struct Case
    {
        std::function<void()> raise;
        StatusMessageMap map;
        juce::String user, technical;
        int status;
    };

    // A map entry decides the user text first, with 0 matching when the status has no entry. Next
    // come the message in the body, the user text of an ApiError, or the text of the exception
    // itself. The technical text ignores the map. Line ends are trimmed, so "broken\n" gives
    // "broken", and the connection hint is added only where no map text applies.
    const Case cases[] = {
        { [] { throw ApiException (401, "error calling x: Unauthorized", body (R"({"meta": {"message": "M"}})")); }, {},
          "M", "M (status code: 401) [" + apiExceptionType + "]", 401 },
        { [] { throw ApiException (401, "error calling x: Unauthorized", body (R"({"meta": {}})")); }, {},
          "error calling x: Unauthorized", "error calling x: Unauthorized (status code: 401) [" + apiExceptionType + "]", 401 },
        { [] { throw ApiException (401, "error calling x: Unauthorized", body ("not json")); }, { { 401, "Customer not found." } },
          "Customer not found.", "error calling x: Unauthorized (status code: 401) [" + apiExceptionType + "]", 401 },
        { [] { throw CpprestHelpers::ApiError ("no Credentials", "Internal error (L02)"); }, {},
          "Internal error (L02)", "no Credentials (status code: 0) [" + apiErrorType + "]", 0 },
        { [] { throw CpprestHelpers::ApiError ("no Credentials", "Internal error (L02)"); }, { { 0, "Zero wins" } },
          "Zero wins", "no Credentials (status code: 0) [" + apiErrorType + "]", 0 },
        { [] { throw std::runtime_error ("broken\n"); }, {}, "broken", "broken (status code: 0) [std::runtime_error]", 0 },
        { [] { throw web::http::http_exception (12007, "name not resolved"); }, {},
          "name not resolved\n Check your internet connection.", "name not resolved (status code: 12007) [web::http::http_exception]", 12007 },
        { [] { throw web::http::http_exception (12007, "name not resolved"); }, { { 0, "Map text" } },
          "Map text", "name not resolved (status code: 12007) [web::http::http_exception]", 12007 },
        { [] { throw ApiException (503, "x", body ("")); }, { { 0, "Down {statusCode}, {statusCode}" } },
          "Down 503, 503", "x (status code: 503) [" + apiExceptionType + "]", 503 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.technical.toStdString());
        try
        {
            c.raise();
        }
        catch (const std::exception& e)
        {
            const auto info = describeException (e, c.map);
            EXPECT_EQ (info.userMessage, c.user);
            EXPECT_EQ (info.technicalMessage, c.technical);
            EXPECT_EQ (info.statusCode, c.status);
        }
    }
}

TEST (ErrorMapping, DescribedAnswersFromTheService)
{
    velorin::test::AccountService service;
    web::http::client::http_client client (service.getUrl ({}).toStdString());

    // The body is trimmed for the technical text, so " busy \n" becomes "busy". With an empty body
    // nothing precedes the status, which leaves the leading blank in the third row.
    const std::tuple<int, const char*, juce::String, juce::String> cases[] = {
        { 404, "gone", "The serial or soundbank could not be found.", "gone (status code: 404)" },
        { 503, " busy \n", "Internal server error (503)", "busy (status code: 503)" },
        { 401, "", "Customer not found.", " (status code: 401)" },
    };

    for (const auto& [status, text, user, technical] : cases)
    {
        // Serializing the text escapes its line break. The hook serves one request, so each row
        // gets its own answer.
        service.addHook (web::json::value::parse ("{\"path\": \"/echo\", \"times\": 1, \"status\": " + std::to_string (status)
                                                  + ", \"body\": " + web::json::value::string (text).serialize() + "}"));
        const auto info = describeErrorResponse (client.request (web::http::methods::GET, "/echo").get(), downloadMap);
        EXPECT_EQ (info.userMessage, user);
        EXPECT_EQ (info.technicalMessage, technical);
        EXPECT_EQ (info.statusCode, status);
    }
}

TEST (ErrorMapping, TransportFailuresOfThisPlatformGetTheConnectionHint)
{
    // What the REST library reports here for a refused connection, an unknown host and a time-out.
    int closedPort = 0;
    {
        // Lives in this block only. Afterwards its port number is known but nothing listens there,
        // so a connection is refused.
        velorin::test::AccountService service;
        closedPort = service.getPort();
    }

    velorin::test::AccountService stalling;
    // No headers are ever sent, so the client's own limit of 300 ms has to end the request.
    stalling.addHook (web::json::value::parse (R"({"path": "/echo", "stallBeforeHeaders": true})"));

    web::http::client::http_client_config shortTimeout;
    shortTimeout.set_timeout (std::chrono::milliseconds (300));

    // The top-level name "invalid" is reserved and does not resolve, which gives a lookup failure
    // on any network.
    const std::pair<std::string, web::http::client::http_client_config> targets[] = {
        { "http://127.0.0.1:" + std::to_string (closedPort), {} },
        { "http://no-such-host.invalid", {} },
        { stalling.getUrl ({}).toStdString(), shortTimeout },
    };

    for (const auto& [url, config] : targets)
    {
        SCOPED_TRACE (url);
        web::http::client::http_client client (url, config);

        try
        {
            // The request runs asynchronously; get rethrows its failure here.
            client.request (web::http::methods::GET, "/echo").get();
            ADD_FAILURE() << "no failure";
        }
        catch (const web::http::http_exception& e)
        {
            const auto info = describeException (e, {});
            // Error codes differ between platforms, so a failed check prints the category and
            // value that went unrecognised.
            EXPECT_TRUE (info.connectionProblem) << e.error_code().category().name() << " " << e.error_code().value() << " " << e.what();
            EXPECT_TRUE (info.userMessage.endsWith ("\n Check your internet connection.")) << info.userMessage;
        }
    }

    // Lets go of the request the service still holds, before its destructor runs.
    stalling.release();
}

TEST (ErrorMapping, StringConversionsKeepUtf8)
{
    const juce::String text (L"Gr\u00fc\u00dfe \u266b");
    EXPECT_EQ (fromUtilityString (toUtilityString (text)), text);
    // The round trip alone would also pass with another encoding. The length pins UTF-8: 7
    // characters take 11 bytes, two each for the umlaut and the sharp s and three for the note.
    // The literal is split because the hex escape would otherwise take in the letter e.
    EXPECT_EQ (toUtilityString (text).size(), std::string ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xab").size());
}

TEST (ErrorMapping, TextsFromTheServiceThatAreNotUtf8BecomeReplacementCharacters)
{
    // A sequence cut short at the end of a text once made the conversion read past the text.
    const juce::String replaced (L"caf\ufffd");
    // The first text ends after one byte of a three-byte sequence, the next after two bytes of a
    // four-byte one. Either remainder becomes a single replacement character.
    EXPECT_EQ (fromUtilityString ("caf\xe9"), replaced);
    EXPECT_EQ (fromUtilityString ("caf\xf0\x9f"), replaced);

    // The closing quote follows a lead byte that expects another byte. The body must still be read
    // as JSON and its message used.
    const ApiException failure (401, "error calling listProducts: Unauthorized", body ("{\"meta\": {\"message\": \"caf\xc3\"}}"));
    EXPECT_TRUE (describeException (failure, {}).technicalMessage.startsWith (replaced));
}

TEST (ErrorMapping, ErrorBodiesWithLongNumbersOrDeepNestingAreReadSafely)
{
    // A 40-digit integer once overflowed the JSON reader's arithmetic; a body nested 60000 levels
    // deep ran its recursion off the stack; an escaped high surrogate without its low one made
    // the next reader throw past its error code.
    const std::string longNumber = R"({"id": )" + std::string (40, '1') + R"(, "meta": {"message": "M"}})";
    const std::string deep = R"({"meta": {"message": "M"}, "x": )" + std::string (60000, '[') + std::string (60000, ']') + "}";

    // An overlong number elsewhere does not hide the message, and a number as message is read as
    // text. A null message counts as present and does not bring back the fallback. Excessive
    // nesting, an array at the top and two high surrogates in a row do.
    const std::pair<std::string, juce::String> cases[] = {
        { longNumber, "M" },
        { deep, "error calling x: Unauthorized" },
        { R"({"meta": {"message": 42}})", "42" },
        { R"({"meta": {"message": null}})", "" },
        { R"([{"meta": {"message": "M"}}])", "error calling x: Unauthorized" },
        { R"({"meta": {"message": "\ud83c\ud801"}})", "error calling x: Unauthorized" },
    };

    for (const auto& [text, message] : cases)
    {
        const ApiException failure (401, "error calling x: Unauthorized", body (text));
        // Cut to 60 characters, or a failure would print 120000 brackets.
        EXPECT_EQ (readErrorMessageFromBody (failure, "error calling x: Unauthorized"), message) << text.substr (0, 60);
    }
}
