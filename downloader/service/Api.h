#pragma once

#include "downloader/service/CpprestHelpers.h"
#include "downloader/service/DefaultApi.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Api
{
/** One downloadable package of a product. */
struct SoundBankPackage
{
    int64_t id = 0;
    juce::String name;
    int32_t sizeMb = 0;
};
} // namespace Api

/** The downloader's record of one product the user owns. */
struct UserProduct
{
    int64_t productId = 0;
    juce::String productName;
    int64_t registrationDate = 0;
    int64_t serialRegistrationId = 0;
    std::vector<Api::SoundBankPackage> packages;
    /** Titles of the sound banks the product installs, trimmed. */
    std::vector<juce::String> soundbankTitles;
    /** Empty unless the service gave an https address. */
    juce::URL shopUrl;
    juce::URL imageUrl;
    juce::Image image;
};

namespace Api
{
/** The account's credentials; empty texts mean nobody is signed in. */
struct ApiKeys
{
    juce::String apiKey;
    juce::String token;

    bool operator== (const ApiKeys& other) const { return apiKey == other.apiKey && token == other.token; }
    bool operator!= (const ApiKeys& other) const { return ! operator== (other); }
};

enum class LoginResult
{
    success = 0,
    wrongCredentials = 1,
    failed = 2
};

/** Told, on the message thread, when the watchdog has cancelled a stuck download. */
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void downloadTimedOut (int64_t packageId) = 0;
};

/** The service address compiled into this build (an https address ending in "/rest"). */
juce::String defaultServiceBaseUrl();

/** True for https addresses, and for http on the loopback host 127.0.0.1 or localhost. */
bool isAllowedServiceUrl (const juce::URL& url);

/** The downloader's one object for talking to the account service: sign-in, sign-out and the
    product list run as jobs on its own pool; every result is posted to the message thread.

    The key store is guarded by the configuration's lock; the listener list and everything posted
    back are touched only on the message thread. Destroying it ends waiting jobs within 5000 ms
    (they are asked to stop, never killed) and nothing posted afterwards reaches it. */
class Impl : private juce::Timer
{
public:
    using LoginCallback = std::function<void (LoginResult, ApiKeys, juce::String)>;
    using LogoutCallback = std::function<void()>;
    using ProductsCallback = std::function<void (std::vector<UserProduct>, juce::String)>;

    /** Message thread. The base URL must be https (http only on the loopback host); throws
        std::invalid_argument otherwise. */
    explicit Impl (const juce::String& baseUrl = defaultServiceBaseUrl());
    ~Impl() override;

    /** Stores the keys for every later request. Any thread. */
    void setApiKeys (const ApiKeys& keys);
    /** The keys currently stored. Any thread. */
    ApiKeys getApiKeys() const;

    /** Signs in; the callback runs later on the message thread. */
    void login (const juce::String& email, const juce::String& password, LoginCallback callback);
    /** Clears the keys before returning; the callback runs later on the message thread. Nothing is sent. */
    void logout (LogoutCallback callback);
    /** Lists the user's products; the callback runs later on the message thread. */
    void listProducts (ProductsCallback callback);

    /** Message thread; adds once, ignores null. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The HTTP time-out in seconds. */
    const int timeoutSeconds = 60;

    std::shared_ptr<org::openapitools::client::api::ApiConfiguration> getConfiguration() const { return configuration; }

private:
    void loginJob (const juce::String& email, const juce::String& password, const LoginCallback& callback, juce::ThreadPoolJob& job);
    void listProductsJob (const ProductsCallback& callback, juce::ThreadPoolJob& job);
    void timerCallback() override;

    void addJob (const juce::String& name, std::function<void (juce::ThreadPoolJob&)> work);
    UserProduct makeProduct (const org::openapitools::client::model::UserProduct& model) const;

    juce::ThreadPool threadPool;
    std::shared_ptr<org::openapitools::client::api::ApiConfiguration> configuration;
    std::shared_ptr<org::openapitools::client::api::ApiClient> client;
    juce::ListenerList<Listener> listeners;
    bool baseUrlIsLoopback = false;
};
} // namespace Api
