/*
 * Drives Api::Impl against a local AccountService and checks what reaches the caller, the log and
 * the key store. The fixture starts the service, points a client at it and captures the log.
 * Results come through callbacks that need the message loop to run, so login and listProducts pump
 * messages until the callback has filled an outcome struct, and the tests read as if the calls
 * were synchronous. One-time hooks replace the service's normal answer to bring about a failure.
 * The last test needs no service and checks which addresses the client accepts.
 */
#include "downloader/service/Api.h"
#include "tests/common/TestSupport.h"
#include "tests/downloader/common/AccountService.h"
#include "tests/downloader/common/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using velorin::test::AccountService;
using velorin::test::pumpMessagesUntil;

namespace
{
const juce::String email ("test@example.com");
// The space, plus, ampersand and equals sign have a meaning of their own in a form body, so a
// password sent unescaped would arrive split or altered.
const juce::String password ("p@ss w+rd&=");

// The callback assigns the whole struct at once, so arrived doubles as the condition the pump
// waits for.
struct LoginOutcome
{
    bool arrived = false;
    bool onMessageThread = false;
    Api::LoginResult result = Api::LoginResult::failed;
    Api::ApiKeys keys;
    juce::String text;
};

struct ProductsOutcome
{
    bool arrived = false;
    std::vector<UserProduct> products;
    juce::String text;
};

// Members are built in this order and destroyed in reverse: the client needs the service's address
// to be created, and it goes away before the service it talks to and the log capture.
struct ServiceLayer : ::testing::Test
{
    velorin::test::LogCapture log;
    AccountService service;
    std::unique_ptr<Api::Impl> api = std::make_unique<Api::Impl> (service.getBaseUrl());

    LoginOutcome login (const juce::String& address = email, const juce::String& secret = password)
    {
        LoginOutcome outcome;
        api->login (address, secret, [&] (Api::LoginResult result, Api::ApiKeys keys, juce::String text)
        {
            outcome = { true, juce::MessageManager::getInstance()->isThisTheMessageThread(), result, keys, text };
        });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.arrived; }));
        return outcome;
    }

    ProductsOutcome listProducts()
    {
        ProductsOutcome outcome;
        api->listProducts ([&] (std::vector<UserProduct> products, juce::String text) { outcome = { true, products, text }; });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return outcome.arrived; }));
        return outcome;
    }

    // The fields are a raw JSON fragment pasted behind a comma, so they must not be empty. Path
    // "/x" with "status": 503 gives {"path": "/rest/x", "times": 1, "status": 503}.
    void hook (const std::string& path, const std::string& fields)
    {
        service.addHook (web::json::value::parse (R"({"path": "/rest)" + path + R"(", "times": 1, )" + fields + "}"));
    }

    void expectNoSecretsLogged()
    {
        for (const auto& line : log.lines())
        {
            EXPECT_FALSE (line.contains (email)) << line;
            EXPECT_FALSE (line.contains (password)) << line;
            EXPECT_FALSE (line.contains ("key-1") || line.contains ("token-1")) << line;
        }
    }
};
} // namespace

TEST_F (ServiceLayer, SignsInAndListsTheFixtureProducts)
{
    const auto signedIn = login();
    EXPECT_TRUE (signedIn.onMessageThread);
    EXPECT_EQ (signedIn.result, Api::LoginResult::success);
    EXPECT_EQ (signedIn.keys, (Api::ApiKeys { "key-1", "token-1" }));
    EXPECT_EQ (signedIn.text, "");
    EXPECT_TRUE (log.contains ("[Api] Logging in"));

    // The body's first field, up to the first ampersand, must be a client id made of two digit
    // groups, eight and six long.
    const auto signInBody = juce::String (service.requestLog().at (0).at ("body").as_string());
    EXPECT_TRUE (std::regex_match (signInBody.upToFirstOccurrenceOf ("&", false, false).toStdString(),
                                   std::regex ("client_id=client-[0-9]{8}-[0-9]{6}"))) << signInBody;

    const auto listed = listProducts();
    EXPECT_EQ (listed.text, "");
    // Stops the test on a wrong count, because the checks below index into the list.
    ASSERT_EQ (listed.products.size(), 2u);
    const auto& drums = listed.products[0];
    EXPECT_EQ (drums.productId, 7);
    EXPECT_EQ (drums.productName, "Drum Kit");
    EXPECT_EQ (drums.serialRegistrationId, 700);
    EXPECT_EQ (drums.registrationDate, 1700000000);
    ASSERT_EQ (drums.packages.size(), 2u);
    EXPECT_EQ (drums.packages[1].id, 12);
    EXPECT_EQ (drums.packages[1].name, "Drums2");
    EXPECT_EQ (drums.packages[1].sizeMb, 2);
    EXPECT_EQ (drums.soundbankTitles, (std::vector<juce::String> { "Drums One", "Drums\tTwo" }));
    EXPECT_EQ (drums.shopUrl.toString (false), "https://shop.example/7");
    EXPECT_TRUE (drums.imageUrl.isEmpty()) << "plain http links from the service are not followed";
    EXPECT_TRUE (log.contains ("[Api] Got 2 products from the server."));

    expectNoSecretsLogged();
}

TEST_F (ServiceLayer, SignInFailures)
{
    struct Case
    {
        std::string hookFields;
        Api::LoginResult result;
        juce::String text, logLine;
    };

    // An empty hookFields leaves the service to answer by itself, and the loop then sends a wrong
    // password. An empty text accepts whatever non-empty text arrives, and an empty logLine skips
    // the log check. Status 200 with no credentials, or with two, still counts as a failed
    // sign-in. The last row's answer repeats the address and the password: the user sees them,
    // while the log line must have them masked.
    const Case cases[] = {
        { "", Api::LoginResult::wrongCredentials, "Invalid email or password", {} },
        { R"("status": 200, "body": "{\"data\": []}")", Api::LoginResult::failed, "Internal error (L02)",
          "[Api] Error logging in: no Credentials (status code: 0) [CpprestHelpers::ApiError]" },
        { R"("status": 200, "body": "{\"data\": [{\"api_key\": \"a\"}, {\"api_key\": \"b\"}]}")", Api::LoginResult::failed,
          "Internal error (L03)", {} },
        { R"("status": 503, "body": "<html>")", Api::LoginResult::failed, "error calling vendrixV1TokensPost: Service Unavailable", {} },
        { R"("status": 200, "body": "not json")", Api::LoginResult::failed, {}, {} },
        { R"("status": 401, "body": "{\"meta\": {\"message\": \"Unknown test@example.com / p@ss w+rd&=\"}}")",
          Api::LoginResult::wrongCredentials, "Unknown test@example.com / p@ss w+rd&=",
          "[Api] Error logging in: Unknown *** / *** (status code: 401) [org::openapitools::client::api::ApiException]" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hookFields);
        // Starts from keys that are set, so the check for empty keys below shows that the failure
        // cleared them.
        api->setApiKeys ({ "old", "old" });

        if (! c.hookFields.empty())
            hook ("/vendrix/v1/tokens", c.hookFields);

        const auto outcome = login (email, c.hookFields.empty() ? juce::String ("wrong") : password);
        EXPECT_EQ (outcome.result, c.result);
        EXPECT_EQ (outcome.keys, Api::ApiKeys());
        EXPECT_EQ (api->getApiKeys(), Api::ApiKeys()) << "a failed sign-in leaves no keys";
        // Without an expected text this compares the outcome with itself and passes; the next
        // check still requires some text.
        EXPECT_EQ (outcome.text, c.text.isNotEmpty() ? c.text : outcome.text);
        EXPECT_TRUE (outcome.text.isNotEmpty());
        EXPECT_TRUE (c.logLine.isEmpty() || log.contains (c.logLine)) << log.lines().joinIntoString ("\n");
    }

    expectNoSecretsLogged();
}

TEST_F (ServiceLayer, SignInWithoutAServiceGivesTheConnectionHint)
{
    // The inner block ends the service but keeps its port number, so the sign-in goes to a port
    // where that service no longer listens.
    int closedPort = 0;
    {
        AccountService gone;
        closedPort = gone.getPort();
    }

    api = std::make_unique<Api::Impl> ("http://127.0.0.1:" + juce::String (closedPort) + "/rest");
    const auto outcome = login();
    EXPECT_EQ (outcome.result, Api::LoginResult::failed);
    EXPECT_TRUE (outcome.text.endsWith ("\n Check your internet connection.")) << outcome.text;
}

TEST_F (ServiceLayer, ProductListFailures)
{
    api->setApiKeys ({ "key-1", "token-1" });

    // The second row sends the product id as a JSON string instead of a number, so it fails while
    // the answer is being read, not by its HTTP status.
    const std::pair<std::string, juce::String> cases[] = {
        { R"("status": 401, "body": "{}")", "Customer not found." },
        { R"("status": 200, "body": "{\"data\": [{\"product_id\": \"7\"}]}")", "not a number" },
        { R"("status": 200, "contentType": "text/plain", "body": "x")", "error calling listProducts: unexpected response type: text/plain" },
    };

    for (const auto& [fields, text] : cases)
    {
        hook ("/downloader/1.0/products", fields);
        const auto outcome = listProducts();
        EXPECT_TRUE (outcome.products.empty());
        EXPECT_EQ (outcome.text, text);
    }

    // The request itself went well here and the reading failed, so the log gives status code 0 and
    // the exception's type.
    EXPECT_TRUE (log.contains ("[Api] Error listing products: not a number (status code: 0) [web::json::json_exception]"))
        << log.lines().joinIntoString ("\n");

    // A list without products is a success: the text stays empty, unlike in the failures above.
    hook ("/downloader/1.0/products", R"("status": 200, "body": "{\"data\": []}")");
    const auto empty = listProducts();
    EXPECT_TRUE (empty.products.empty());
    EXPECT_EQ (empty.text, "");
    EXPECT_TRUE (log.contains ("[Api] Got 0 products from the server."));
}

TEST_F (ServiceLayer, LogoutClearsTheKeysAtOnceAndSendsNothing)
{
    api->setApiKeys ({ "key-1", "token-1" });

    bool called = false;
    api->logout ([&] { called = true; });
    // Checked before any messages are pumped, so the keys must be gone when logout returns, not
    // when its callback runs.
    EXPECT_EQ (api->getApiKeys(), Api::ApiKeys());
    EXPECT_TRUE (log.contains ("[Api] Logged out."));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return called; }));
    EXPECT_EQ (service.requestLog().as_array().size(), 0u);
}

TEST_F (ServiceLayer, DestructionEndsAJobWaitingOnTheService)
{
    service.addHook (web::json::value::parse (R"({"path": "/rest/vendrix/v1/tokens", "stallBeforeHeaders": true})"));

    bool called = false;
    api->login (email, password, [&] (auto, auto, auto) { called = true; });
    // Waits until the service has recorded the request, so that the client is destroyed with a job
    // under way and not before it was sent.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return service.requestLog().as_array().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    // The service is still holding back its answer here, so the destructor has to end the wait by
    // itself. The unsigned subtraction stays right even if the millisecond counter wraps.
    api.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 5000u);

    service.release();
    // Lets the loop run a little after the service is released, so that a late callback would show
    // up in called.
    velorin::test::pumpMessagesFor (100);
    EXPECT_FALSE (called);
}

TEST_F (ServiceLayer, KeyStoreIsSafeAcrossThreads)
{
    std::atomic<bool> stop { false };
    std::thread reader ([&]
    {
        while (! stop)
        {
            const auto keys = api->getApiKeys();
            // The store starts empty and the writer sets keys with this prefix, so a torn read
            // would show as something else.
            EXPECT_TRUE (keys.apiKey.isEmpty() || keys.apiKey.startsWith ("key-"));
        }
    });

    for (int i = 0; i < 2000; ++i)
        api->setApiKeys ({ "key-" + juce::String (i), "token-" + juce::String (i) });

    // The reader must be joined while the client still exists, since its loop reads from it.
    stop = true;
    reader.join();
}

TEST (ServiceAddress, OnlyHttpsOrTheLoopbackHost)
{
    // Plain http passes for the loopback host alone, by number or by name. The constructor applies
    // the rule too and throws for a refused address.
    const std::pair<const char*, bool> cases[] = {
        { "https://accounts.example/rest", true },
        { "http://127.0.0.1:8080/rest", true },
        { "http://localhost:8080/rest", true },
        { "http://accounts.example/rest", false },
        { "ftp://accounts.example/rest", false },
    };

    for (const auto& [url, allowed] : cases)
        EXPECT_EQ (Api::isAllowedServiceUrl (juce::URL (url)), allowed) << url;

    EXPECT_THROW (Api::Impl ("http://accounts.example/rest"), std::invalid_argument);
    EXPECT_TRUE (Api::defaultServiceBaseUrl().startsWith ("https://"));
    EXPECT_TRUE (Api::defaultServiceBaseUrl().endsWith ("/rest"));
}
