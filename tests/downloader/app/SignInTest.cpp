#include "downloader/app/controllers/ProductImageCache.h"
#include "tests/downloader/app/AppWithService.h"

using namespace velorin::test;

namespace
{
const juce::String email ("test@example.com");
const juce::String password ("p@ss w+rd&=");
const char* const tokensPath = "/rest/vendrix/v1/tokens";
const char* const productsPath = "/rest/downloader/1.0/products";

struct SignIn : AppWithService
{
    SignIn()
    {
        writePicture (work.getChildFile ("drums.png"), juce::Colours::red);
        writePicture (work.getChildFile ("keys.png"), juce::Colours::blue);
        auto files = web::json::value::object();
        files["drums.png"] = web::json::value::string (work.getChildFile ("drums.png").getFullPathName().toStdString());
        files["keys.png"] = web::json::value::string (work.getChildFile ("keys.png").getFullPathName().toStdString());
        serve (R"([
            { "product_id": 7, "product_name": "Drum Kit", "registration_date": 1700000000, "serial_registration_id": 700,
              "product_image_url": ")" + picturesUrl ("drums.png") + R"(",
              "soundbanks": [ { "id": 11, "name": "Drums1", "size_mb": 1 } ], "soundbank_properties": [ "Drums One" ] },
            { "product_id": 8, "product_name": "Keys", "registration_date": 1600000000, "serial_registration_id": 800,
              "product_image_url": ")" + picturesUrl ("keys.png") + R"(",
              "soundbanks": [ { "id": 21, "name": "Keys", "size_mb": 3 } ], "soundbank_properties": [ "Keys" ] },
            { "product_id": 9, "product_name": "Loose Ends", "registration_date": 1500000000, "serial_registration_id": 900,
              "soundbanks": [], "soundbank_properties": [] } ])",
               files);
    }

    void signInStoredEarlier (const juce::String& lastLoginName, const Api::ApiKeys& keys)
    {
        AppSettings settings;
        settings.setLastLoginName (lastLoginName);
        settings.storeApiKeys (keys);
    }
};

void expectProgress (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ (actual[i], expected[i]) << i;
}
} // namespace

TEST_F (SignIn, StayLoggedInStoresBothKeysAndLoadsTheListWithPictures)
{
    auto& run = openApp();
    run.getLoginController().login (email, password, true);
    ASSERT_TRUE (waitFor ("changed"));

    EXPECT_EQ (recorder.events.joinIntoString (","), "loginStarted,loggedIn,progress,progress,progress,progress,progress,changed");
    // 0, 0.1, then 0.1 + 0.9 i / n after the pictures of products 0 and 1; the third has no address.
    expectProgress (recorder.progress, { 0.0f, 0.1f, 0.1f, 0.1f + 0.9f / 3.0f, 1.0f });
    EXPECT_TRUE (recorder.onMessageThreadOnly);

    EXPECT_EQ (run.getModel().userName, email);
    EXPECT_EQ (run.getModel().lastLoginName, email);
    EXPECT_EQ (run.getSettings().getLastLoginName(), email);
    EXPECT_EQ (stored ("apiKey"), "key-1");
    EXPECT_EQ (stored ("apiToken"), "token-1");

    // Newest first; pictures from the service, kept in the cache.
    ASSERT_EQ (run.getModel().products.size(), 3u);
    EXPECT_EQ (run.getModel().products[0].productId, 7);
    EXPECT_EQ (run.getModel().products[0].image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (run.getModel().products[1].image.getPixelAt (1, 1), juce::Colours::blue);
    EXPECT_FALSE (run.getModel().products[2].image.isValid());
    const auto images = home.applicationData().getChildFile ("images");
    EXPECT_EQ (getProductImagesFolder(), images);
    EXPECT_TRUE (images.getChildFile ("product7").existsAsFile());
    EXPECT_TRUE (images.getChildFile ("product8").existsAsFile());
    EXPECT_FALSE (images.getChildFile ("product9").exists());

    closeApp();
    EXPECT_TRUE (logContains ("[ProductController] WARNING: Product has no sound bank titles configured (id: 9, name: Loose Ends)"));
    EXPECT_TRUE (logContains ("[ProductImageCache] Missing product image for product Loose Ends"));
    EXPECT_TRUE (logContains ("[LoginController] Logging in"));
    EXPECT_TRUE (logContains ("[LoginController] Storing API keys"));
    // The address and the keys stay out of the log and every file; the last login name is a
    // setting (the form shows it), not a secret.
    EXPECT_FALSE (logContains (email));
    for (const auto* secret : { "key-1", "token-1", "p@ss" })
        EXPECT_FALSE (home.anyFileContains (secret)) << secret;
}

TEST_F (SignIn, OutcomesOfASignInWithEmailAndPassword)
{
    struct Case
    {
        const char* name;
        juce::String email, password;
        std::string hookBody; // a sign-in answer of the service, or empty for none
        bool stayLoggedIn;
        juce::String events;
        juce::String fieldsSent; // the body's end, as the service received it
    };
    const Case cases[] = {
        { "success without staying", email, password, {}, false, "loginStarted,loggedIn,progress",
          "&email=test@example.com&origin=velorin-downloader&password=p@ss%20w%2Brd%26%3D" },
        { "wrong password", email, "wrong", {}, true,
          "loginStarted,loginFailed: Email or password is incorrect!,loggedOut",
          "&email=test@example.com&origin=velorin-downloader&password=wrong" },
        { "empty fields are sent", {}, {}, {}, true, "loginStarted,loginFailed: Email or password is incorrect!,loggedOut",
          "&email=&origin=velorin-downloader&password=" },
        { "malformed answer", email, password, R"({"meta": {"status": 200}, "data": []})", true,
          "loginStarted,loginFailed: Internal error (L02),loggedOut",
          "&email=test@example.com&origin=velorin-downloader&password=p@ss%20w%2Brd%26%3D" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.reset();
        signInStoredEarlier ("earlier@example.com", { "old-key", "old-token" });
        if (! c.hookBody.empty())
            service.addHook (web::json::value::parse (R"({"path": ")" + std::string (tokensPath) + R"(", "body": )"
                                                      + web::json::value::string (c.hookBody).serialize() + "}"));

        auto& run = openApp();
        recorder.events.clear();
        run.getLoginController().login (c.email, c.password, c.stayLoggedIn);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.has ("loggedIn") || recorder.has ("loggedOut"); }, serviceTimeoutMs));
        EXPECT_EQ (recorder.events.joinIntoString (","), c.events);

        const auto signIns = requestsTo (tokensPath);
        ASSERT_EQ (signIns.size(), 1u);
        const juce::String body (signIns[0].at ("body").as_string());
        EXPECT_TRUE (body.endsWith (c.fieldsSent)) << body;

        if (recorder.has ("loggedIn"))
        {
            // A sign-in without "Stay logged in" clears the keys of an earlier one.
            EXPECT_EQ (stored ("apiKey"), "<none>");
            EXPECT_EQ (stored ("apiToken"), "<none>");
            EXPECT_EQ (run.getModel().lastLoginName, email);
            ASSERT_TRUE (waitFor ("changed"));
        }
        else
        {
            // A failed sign-in changes neither the last login name nor the stored keys.
            EXPECT_EQ (run.getModel().lastLoginName, "earlier@example.com");
            EXPECT_EQ (run.getModel().userName, "");
            EXPECT_EQ (stored ("apiKey"), "old-key");
            EXPECT_EQ (stored ("apiToken"), "old-token");
        }
        closeApp();
    }
}

TEST_F (SignIn, StoredKeysSignInWithoutARequestAndAFailingListKeepsThem)
{
    struct Case
    {
        Api::ApiKeys keys;
        juce::String lastLoginName;
        bool listLoads;
    };
    const Case cases[] = {
        { { "key-1", "token-1" }, "earlier@example.com", true },
        { { "key-1", "" }, "", false },  // one value is enough to try; the service refuses it
        { { "", "token-1" }, "earlier@example.com", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keys.apiKey + "/" + c.keys.token);
        service.reset();
        signInStoredEarlier (c.lastLoginName, c.keys);
        auto& run = openApp();
        recorder.events.clear();

        EXPECT_TRUE (run.getLoginController().loginWithStoredApiKeys());
        EXPECT_TRUE (recorder.events.isEmpty()); // posted, not run at once
        ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.has ("changed") || recorder.has ("loggedOut"); }, serviceTimeoutMs));

        EXPECT_EQ (run.getModel().userName, c.lastLoginName);
        EXPECT_EQ (run.getApi().getApiKeys(), c.keys);
        EXPECT_TRUE (requestsTo (tokensPath).empty());
        const auto lists = requestsTo (productsPath);
        ASSERT_EQ (lists.size(), 1u);
        EXPECT_EQ (AccountService::header (lists[0], "M-Api-Key"),
                   c.keys.apiKey.isEmpty() ? web::json::value::null() : web::json::value::string (c.keys.apiKey.toStdString()));
        EXPECT_EQ (AccountService::header (lists[0], "M-Api-Token"),
                   c.keys.token.isEmpty() ? web::json::value::null() : web::json::value::string (c.keys.token.toStdString()));

        if (c.listLoads)
            EXPECT_EQ (recorder.events.joinIntoString (","), "loginStarted,loggedIn,progress,progress,progress,progress,progress,changed");
        else
            EXPECT_EQ (recorder.events.joinIntoString (","), "loginStarted,loggedIn,progress,progress,loadingFailed: Customer not found.,loggedOut");

        // The stored keys stay either way.
        EXPECT_EQ (stored ("apiKey"), c.keys.apiKey.isEmpty() ? "<none>" : c.keys.apiKey);
        EXPECT_EQ (stored ("apiToken"), c.keys.token.isEmpty() ? "<none>" : c.keys.token);
        closeApp();
    }

    // Nothing stored: only loggedOut, and nothing is asked of the service.
    service.reset();
    AppSettings().clearApiKeys();
    auto& run = openApp();
    recorder.events.clear();
    run.getLoginController().loginWithStoredApiKeys();
    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_EQ (recorder.events.joinIntoString (","), "loggedOut");
    EXPECT_EQ (service.requestLog().size(), 0u);
}

TEST_F (SignIn, LogoutClearsTheStoredKeysAtOnceAndTellsLoggedOutWhenTheServiceLetGo)
{
    auto& run = openApp();
    run.getLoginController().login (email, password, true);
    ASSERT_TRUE (waitFor ("changed"));
    ASSERT_EQ (stored ("apiKey"), "key-1");

    run.getLoginController().logout();
    EXPECT_EQ (stored ("apiKey"), "<none>");
    EXPECT_EQ (stored ("apiToken"), "<none>");
    EXPECT_EQ (run.getApi().getApiKeys(), Api::ApiKeys());
    EXPECT_FALSE (recorder.has ("loggedOut")); // it comes from the service layer's completion
    EXPECT_EQ (run.getModel().userName, email);

    ASSERT_TRUE (waitFor ("loggedOut"));
    EXPECT_EQ (run.getModel().userName, "");
    EXPECT_EQ (run.getModel().lastLoginName, email);
    closeApp();
    EXPECT_TRUE (logContains ("[LoginController] Logging out"));
    EXPECT_TRUE (logContains ("[DownloadController] clearing download queue"));
}

TEST_F (SignIn, AListOvertakenByALogoutIsDropped)
{
    service.addHook (web::json::value::parse (R"({"path": ")" + std::string (productsPath) + R"(", "stallBeforeHeaders": true})"));
    auto& run = openApp();
    run.getLoginController().login (email, password, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return requestsTo (productsPath).size() == 1; }, serviceTimeoutMs));

    run.getLoginController().logout();
    ASSERT_TRUE (waitFor ("loggedOut"));
    service.release();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return logContains ("[Api] Got 3 products from the server."); }, serviceTimeoutMs));
    pumpMessagesFor (300); // delivers the completion posted right after that line

    EXPECT_TRUE (run.getModel().products.empty());
    EXPECT_FALSE (recorder.has ("changed"));
    expectProgress (recorder.progress, { 0.0f });
}

TEST_F (SignIn, APictureJobOvertakenByANewerSignInIsDroppedAndStopsItsFetch)
{
    service.addHook (web::json::value::parse (R"({"path": "/files/drums.png", "stallBeforeHeaders": true, "times": 1})"));
    auto& run = openApp();
    run.getLoginController().login (email, password, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return requestsTo ("/files/").size() == 1; }, serviceTimeoutMs));

    recorder.events.clear();
    run.getLoginController().login (email, password, false);
    ASSERT_TRUE (waitFor ("changed"));
    pumpMessagesFor (300);

    // Only the newer load reached the model and the listeners, with its own pictures.
    EXPECT_EQ (recorder.events.joinIntoString (","), "loginStarted,loggedIn,progress,progress,progress,progress,progress,changed");
    ASSERT_EQ (run.getModel().products.size(), 3u);
    EXPECT_TRUE (run.getModel().products[0].image.isValid());
    EXPECT_EQ (requestsTo ("/files/drums.png").size(), 2u);
}

TEST_F (SignIn, QuittingWithAListAndAPictureFetchInFlightEndsBoth)
{
    // A picture fetch that the service never answers is cancelled when the pool asks its job to
    // stop, well inside the pool's 5000 ms, so no thread is killed.
    service.addHook (web::json::value::parse (R"({"path": "/files/drums.png", "stallBeforeHeaders": true})"));
    auto& run = openApp();
    run.getLoginController().login (email, password, false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return requestsTo ("/files/").size() == 1; }, serviceTimeoutMs));
    EXPECT_TRUE (run.getProductController().finishJobs());

    // And a list request still waiting when the application goes.
    service.addHook (web::json::value::parse (R"({"path": ")" + std::string (productsPath) + R"(", "stallBeforeHeaders": true})"));
    run.getProductController().loadProducts();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return requestsTo (productsPath).size() == 2; }, serviceTimeoutMs));
    closeApp();
    service.release();
    pumpMessagesFor (300); // whatever was posted meanwhile finds nothing to run on
    EXPECT_FALSE (recorder.has ("changed"));
}
