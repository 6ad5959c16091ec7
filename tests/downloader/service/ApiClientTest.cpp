#include "downloader/service/Api.h"
#include "downloader/service/DefaultApi.h"
#include "tests/downloader/common/AccountService.h"

#include <gtest/gtest.h>

using namespace org::openapitools::client;
using velorin::test::AccountService;

namespace
{
struct ClientFixture : ::testing::Test
{
    AccountService service;
    std::shared_ptr<api::ApiConfiguration> configuration = std::make_shared<api::ApiConfiguration>();
    std::shared_ptr<api::ApiClient> client;

    ClientFixture()
    {
        configuration->setBaseUrl (service.getBaseUrl().toStdString());
        client = std::make_shared<api::ApiClient> (configuration);
    }

    web::json::value lastRequest()
    {
        auto log = service.requestLog();
        return log.as_array().size() > 0 ? log.as_array().at (log.as_array().size() - 1) : web::json::value::null();
    }

    template <typename Operation>
    static std::pair<int, std::string> apiFailure (Operation&& operation)
    {
        try
        {
            operation();
        }
        catch (const api::ApiException& e)
        {
            return { e.error_code().value(), e.what() };
        }
        return { 0, {} };
    }
};

std::shared_ptr<model::HttpContent> filePart (const std::string& data)
{
    auto part = std::make_shared<model::HttpContent>();
    part->setContentDisposition ("form-data");
    part->setFileName ("a.bin");
    part->setContentType ("application/octet-stream");
    part->setData (std::make_shared<std::stringstream> (data));
    return part;
}

struct StringBody : model::IHttpBody
{
    void writeTo (std::ostream& stream) override { stream << "raw"; }
};
} // namespace

TEST_F (ClientFixture, ContradictoryArgumentsAreRefusedBeforeSending)
{
    const auto body = std::make_shared<StringBody>();
    const api::ApiClient::FileMap files { { "f", filePart ("x") } };

    const std::tuple<std::shared_ptr<model::IHttpBody>, api::ApiClient::ParameterMap, api::ApiClient::FileMap, const char*, const char*> cases[] = {
        { body, { { "a", "1" } }, files, "multipart/form-data", "Cannot have body and form params" },
        { body, {}, files, "multipart/form-data", "Cannot have body and file params" },
        { nullptr, {}, files, "application/json", "Operations with file parameters must be called with multipart/form-data" },
    };

    for (const auto& [postBody, form, fileParams, type, text] : cases)
    {
        const auto [code, message] = apiFailure ([&] { client->callApi ("/echo", "POST", {}, postBody, {}, form, fileParams, type); });
        EXPECT_EQ (code, 400);
        EXPECT_EQ (message, text);
    }

    EXPECT_EQ (service.requestLog().as_array().size(), 0u);
}

TEST_F (ClientFixture, JsonCallWithoutFormSendsNoBodyAndAnEmptyUserAgent)
{
    auto response = client->callApi ("/echo", "GET", { { "b", "2" }, { "a", "x y" } }, nullptr, { { "X-One", "1" } }, {}, {}, "application/json").get();
    EXPECT_EQ (response.status_code(), 200);

    const auto request = lastRequest();
    EXPECT_EQ (request.at ("path").as_string(), "/rest/echo?a=x%20y&b=2");
    EXPECT_EQ (request.at ("body").as_string(), "");
    EXPECT_TRUE (AccountService::header (request, "Content-Type").is_null());
    EXPECT_EQ (AccountService::header (request, "User-Agent").as_string(), "");
    EXPECT_EQ (AccountService::header (request, "X-One").as_string(), "1");
}

TEST_F (ClientFixture, UserAgentHeaderParameterWinsInAnyCase)
{
    client->callApi ("/echo", "GET", {}, nullptr, { { "user-agent", "Mine" } }, {}, {}, "application/json").get();
    EXPECT_EQ (AccountService::header (lastRequest(), "User-Agent").as_string(), "Mine");
}

TEST_F (ClientFixture, JsonFormAndRawBodies)
{
    client->callApi ("/echo", "POST", {}, nullptr, {}, { { "b", "2" }, { "a", "1" } }, {}, "application/json").get();
    auto request = lastRequest();
    EXPECT_EQ (request.at ("body").as_string(), R"({"a":"1","b":"2"})");
    EXPECT_EQ (AccountService::header (request, "Content-Type").as_string(), "application/json");

    client->callApi ("/echo", "POST", {}, std::make_shared<StringBody>(), {}, {}, {}, "text/x-mine").get();
    request = lastRequest();
    EXPECT_EQ (request.at ("body").as_string(), "raw");
    EXPECT_EQ (AccountService::header (request, "Content-Type").as_string(), "text/x-mine");
}

TEST_F (ClientFixture, MultipartBodyParsesOnTheServer)
{
    const api::ApiClient::ParameterMap form { { "title", "Grüße" } };
    client->callApi ("/echo", "POST", {}, nullptr, {}, form, { { "upload", filePart (std::string ("\0\x01zz", 4)) } }, "multipart/form-data").get();

    const auto request = lastRequest();
    ASSERT_TRUE (request.has_field ("multipart")) << request.serialize();
    const auto& parts = request.at ("multipart").as_array();
    ASSERT_EQ (parts.size(), 2u);
    EXPECT_EQ (parts.at (0).at ("name").as_string(), "title");
    EXPECT_EQ (parts.at (0).at ("data").as_string(), juce::String (L"Gr\u00c3\u00bc\u00c3\u009fe").toStdString()); // UTF-8 bytes as latin-1
    EXPECT_EQ (parts.at (1).at ("name").as_string(), "upload");
    EXPECT_EQ (parts.at (1).at ("filename").as_string(), "a.bin");
    EXPECT_EQ (parts.at (1).at ("data").as_string().size(), 4u);
}

TEST_F (ClientFixture, SignInWireForm)
{
    configuration->setApiKey ("M-Api-Key", "stored-key");
    api::DefaultApi api (client);
    auto task = api.vendrixV1TokensPost ("test@example.com", "p@ss w+rd&=", "velorin-downloader", "");
    const auto request = (task.then ([] (pplx::task<std::shared_ptr<model::CredentialsResponse>> t) { try { t.get(); } catch (...) {} }).wait(), lastRequest());
    EXPECT_EQ (request.at ("body").as_string(), "client_id=&email=test@example.com&origin=velorin-downloader&password=p@ss%20w%2Brd%26%3D");
    EXPECT_EQ (AccountService::header (request, "Content-Type").as_string(), "application/x-www-form-urlencoded; charset=utf-8");
    EXPECT_EQ (AccountService::header (request, "Accept").as_string(), "application/json");
    EXPECT_TRUE (AccountService::header (request, "M-Api-Key").is_null());
    EXPECT_EQ (request.at ("path").as_string(), "/rest/vendrix/v1/tokens");

    const auto response = task.get();
    ASSERT_EQ (response->getData().size(), 1u);
    EXPECT_EQ (response->getData()[0]->getToken(), "token-1");

    EXPECT_THROW (api.vendrixV1TokensPost (juce::String (L"\u00e9@x").toStdString(), "a;b", "", "").get(), api::ApiException);
    EXPECT_EQ (lastRequest().at ("body").as_string(), "client_id=&email=%C3%A9@x&origin=&password=a%3Bb");
}

TEST_F (ClientFixture, ProductListSendsOnlyTheKeysThatAreSet)
{
    api::DefaultApi api (client);
    const auto keyHeaders = [this]
    {
        const auto request = lastRequest();
        return std::make_pair (AccountService::header (request, "M-Api-Key"), AccountService::header (request, "M-Api-Token"));
    };

    EXPECT_THROW (api.listProducts().get(), api::ApiException);
    EXPECT_TRUE (keyHeaders().first.is_null());
    EXPECT_TRUE (keyHeaders().second.is_null());

    configuration->setApiKey ("M-Api-Key", "key-1");
    EXPECT_THROW (api.listProducts().get(), api::ApiException);
    EXPECT_EQ (keyHeaders().first.as_string(), "key-1");
    EXPECT_TRUE (keyHeaders().second.is_null());

    configuration->setApiKey ("M-Api-Token", "token-1");
    const auto products = api.listProducts().get();
    EXPECT_EQ (products->getData().size(), 2u);
    EXPECT_EQ (AccountService::header (lastRequest(), "Content-Type").is_null(), true);
}

TEST_F (ClientFixture, OperationFailures)
{
    api::DefaultApi api (client);
    const auto tokens = "/rest/vendrix/v1/tokens";
    const auto signIn = [&] { api.vendrixV1TokensPost ("a", "b", "c", "d").get(); };

    auto [code, text] = apiFailure (signIn);
    EXPECT_EQ (code, 401);
    EXPECT_EQ (text, "error calling vendrixV1TokensPost: Unauthorized");

    service.addHook (web::json::value::parse (R"({"path": "/rest/downloader/1.0/products", "status": 500, "reason": "", "body": "oops", "times": 1})"));
    std::tie (code, text) = apiFailure ([&] { api.listProducts().get(); });
    EXPECT_EQ (code, 500);
    EXPECT_EQ (text, "error calling listProducts: ");

    service.addHook (web::json::value::parse (std::string (R"({"path": ")") + tokens + R"(", "status": 200, "contentType": "text/html", "body": "<p>", "times": 1})"));
    std::tie (code, text) = apiFailure (signIn);
    EXPECT_EQ (code, 500);
    EXPECT_EQ (text, "error calling vendrixV1TokensPost: unexpected response type: text/html");

    service.addHook (web::json::value::parse (std::string (R"({"path": ")") + tokens + R"(", "status": 200, "body": "{}", "times": 1})"));
    const auto empty = api.vendrixV1TokensPost ("a", "b", "c", "d").get();
    EXPECT_FALSE (empty->dataIsSetFlag());
    EXPECT_TRUE (empty->getData().empty());

    service.addHook (web::json::value::parse (std::string (R"({"path": ")") + tokens + R"(", "status": 200, "body": "not json", "times": 1})"));
    EXPECT_THROW (signIn(), web::json::json_exception);
}

TEST (ApiConfiguration, MissingAndEmptyKeysReadAsEmpty)
{
    api::ApiConfiguration configuration;
    EXPECT_EQ (configuration.getApiKey ("M-Api-Key"), "");
    configuration.setApiKey ("M-Api-Key", "");
    EXPECT_EQ (configuration.getApiKey ("M-Api-Key"), "");
    EXPECT_EQ (configuration.getUserAgent(), "");
    EXPECT_EQ (configuration.getHttpConfig().timeout(), std::chrono::seconds (30));
}

TEST_F (ClientFixture, AnswersKeepComingWhileEveryRestThreadHasAnAnswerWhoseBodyIsStillOnItsWay)
{
    // Each failing answer's body stops after two bytes until the service is released: anything
    // that waited for a body on a thread of the REST library would hold that thread, and the pool
    // has fewer threads than answers waiting.
    ASSERT_EQ (Api::getRestLibraryThreads(), Api::restLibraryThreads);
    const size_t failing = Api::restLibraryThreads + 3;
    service.addHook (web::json::value::parse ("{\"path\": \"/rest/downloader/1.0/products\", \"status\": 503, \"body\": \"not now\", "
                                              "\"stallAfterBytes\": 2, \"times\": " + std::to_string (failing) + "}"));
    configuration->setApiKey ("M-Api-Key", "key-1");
    configuration->setApiKey ("M-Api-Token", "token-1");
    api::DefaultApi api (client);

    using Call = pplx::task<std::shared_ptr<model::UserProductsResponse>>;
    const auto whenEnded = [] (const Call& call)
    {
        auto ended = std::make_shared<juce::WaitableEvent> (true);
        call.then ([ended] (Call t) { try { t.get(); } catch (...) {} ended->signal(); });
        return ended;
    };

    std::vector<Call> stalled;
    for (size_t i = 0; i < failing; ++i)
        stalled.push_back (api.listProducts());
    for (int i = 0; i < 1000 && service.requestLog().as_array().size() < failing; ++i)
        juce::Thread::sleep (10);

    // Answered whole at once, while every failing body is still on its way.
    const auto passing = api.listProducts();
    EXPECT_TRUE (whenEnded (passing)->wait (10000));

    std::vector<std::shared_ptr<juce::WaitableEvent>> ends;
    for (const auto& call : stalled)
        ends.push_back (whenEnded (call));
    service.release();

    for (size_t i = 0; i < failing; ++i)
    {
        ASSERT_TRUE (ends[i]->wait (10000)) << "call " << i << " never ended";
        const auto [code, text] = apiFailure ([&] { stalled[i].get(); });
        EXPECT_EQ (code, 503);
        EXPECT_EQ (text, "error calling listProducts: Service Unavailable");
    }
    EXPECT_EQ (passing.get()->getData().size(), 2u);
}
