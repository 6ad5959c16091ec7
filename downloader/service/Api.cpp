#include "downloader/service/Api.h"

#include <stdexcept>

#ifndef VELORIN_SERVICE_BASE_URL
 #error "VELORIN_SERVICE_BASE_URL must name the account service's REST root"
#endif

namespace Api
{
namespace
{
    const char* const apiKeyName = "M-Api-Key";
    const char* const apiTokenName = "M-Api-Token";
    const char* const origin = "velorin-downloader";
    const int pollIntervalMs = 50;
    const int shutdownTimeoutMs = 5000;

    /** Thrown inside a job when the pool asks it to stop. */
    struct JobStopped {};

    bool isLoopbackHost (const juce::String& host)
    {
        return host == "127.0.0.1" || host == "localhost";
    }

    /** Waits for the task on a pool thread, giving up when the job is asked to stop. The task's
        exception is always observed, also when the wait is abandoned. */
    template <typename T>
    T waitForTask (pplx::task<T> task, juce::ThreadPoolJob& job)
    {
        auto done = std::make_shared<juce::WaitableEvent> (true);
        task.then ([done] (pplx::task<T> finished)
        {
            try { finished.get(); } catch (...) {}
            done->signal();
        });

        while (! done->wait (pollIntervalMs))
            if (job.shouldExit())
                throw JobStopped {};

        return task.get();
    }

    /** Replaces the address and the password in a text that goes to the log. */
    juce::String withoutSecrets (juce::String text, const juce::String& email, const juce::String& password)
    {
        for (const auto& secret : { email, password })
            if (secret.isNotEmpty())
                text = text.replace (secret, "***");
        return text;
    }

    class LambdaJob : public juce::ThreadPoolJob
    {
    public:
        LambdaJob (const juce::String& name, std::function<void (juce::ThreadPoolJob&)> newWork)
            : juce::ThreadPoolJob (name), work (std::move (newWork)) {}

        JobStatus runJob() override
        {
            work (*this);
            return jobHasFinished;
        }

    private:
        std::function<void (juce::ThreadPoolJob&)> work;
    };
} // namespace

juce::String defaultServiceBaseUrl() { return VELORIN_SERVICE_BASE_URL; }

bool isAllowedServiceUrl (const juce::URL& url)
{
    const auto scheme = url.getScheme();
    if (scheme == "https")
        return url.getDomain().isNotEmpty();
    return scheme == "http" && isLoopbackHost (url.getDomain());
}

//==============================================================================
Impl::Impl (const juce::String& baseUrl)
    : configuration (std::make_shared<org::openapitools::client::api::ApiConfiguration>()),
      client (std::make_shared<org::openapitools::client::api::ApiClient> (configuration))
{
    const juce::URL url (baseUrl);
    if (! isAllowedServiceUrl (url))
        throw std::invalid_argument ("The service address must be https: " + baseUrl.toStdString());

    baseUrlIsLoopback = url.getScheme() == "http";
    configuration->setBaseUrl (toUtilityString (baseUrl));

    auto httpConfig = configuration->getHttpConfig();
    httpConfig.set_timeout (std::chrono::seconds (timeoutSeconds));
    configuration->setHttpConfig (httpConfig);

    startTimer (5000);
}

Impl::~Impl()
{
    stopTimer();
    threadPool.removeAllJobs (true, shutdownTimeoutMs);
}

void Impl::setApiKeys (const ApiKeys& keys)
{
    configuration->setApiKey (apiKeyName, toUtilityString (keys.apiKey));
    configuration->setApiKey (apiTokenName, toUtilityString (keys.token));
}

ApiKeys Impl::getApiKeys() const
{
    return { fromUtilityString (configuration->getApiKey (apiKeyName)),
             fromUtilityString (configuration->getApiKey (apiTokenName)) };
}

void Impl::addJob (const juce::String& name, std::function<void (juce::ThreadPoolJob&)> work)
{
    threadPool.addJob (new LambdaJob (name, std::move (work)), true);
}

void Impl::login (const juce::String& email, const juce::String& password, LoginCallback callback)
{
    addJob ("Login", [this, email, password, callback] (juce::ThreadPoolJob& job) { loginJob (email, password, callback, job); });
}

void Impl::loginJob (const juce::String& email, const juce::String& password, const LoginCallback& callback, juce::ThreadPoolJob& job)
{
    setApiKeys ({});
    // The address is personal data and stays out of the log.
    juce::Logger::writeToLog ("[Api] Logging in");

    try
    {
        const auto clientId = "client-" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
        org::openapitools::client::api::DefaultApi api (client);
        const auto response = waitForTask (api.vendrixV1TokensPost (toUtilityString (email), toUtilityString (password),
                                                                    origin, toUtilityString (clientId)),
                                           job);

        if (response == nullptr)
            throw CpprestHelpers::ApiError ("no CredentialsResponse", "Internal error (L01)");

        const auto& data = response->getData();
        if (data.empty())
            throw CpprestHelpers::ApiError ("no Credentials", "Internal error (L02)");
        if (data.size() > 1)
            throw CpprestHelpers::ApiError ("more than one Credentials object", "Internal error (L03)");

        setApiKeys ({ fromUtilityString (data.front()->getApiKey()), fromUtilityString (data.front()->getToken()) });
        const auto keys = getApiKeys();
        juce::MessageManager::callAsync ([callback, keys] { callback (LoginResult::success, keys, {}); });
    }
    catch (const JobStopped&)
    {
    }
    catch (const std::exception& e)
    {
        const auto info = describeException (e, {});
        juce::Logger::writeToLog ("[Api] Error logging in: " + withoutSecrets (info.technicalMessage, email, password));
        const auto result = info.statusCode == 401 ? LoginResult::wrongCredentials : LoginResult::failed;
        const auto userMessage = info.userMessage;
        juce::MessageManager::callAsync ([callback, result, userMessage] { callback (result, {}, userMessage); });
    }
}

void Impl::logout (LogoutCallback callback)
{
    juce::Logger::writeToLog ("[Api] Logged out.");
    // Cleared here already, so that no request built from now on carries the old keys.
    setApiKeys ({});
    addJob ("Logout", [this, callback] (juce::ThreadPoolJob&)
    {
        setApiKeys ({});
        juce::MessageManager::callAsync (callback);
    });
}

void Impl::listProducts (ProductsCallback callback)
{
    juce::Logger::writeToLog ("[Api] Listing products...");
    addJob ("List products", [this, callback] (juce::ThreadPoolJob& job) { listProductsJob (callback, job); });
}

void Impl::listProductsJob (const ProductsCallback& callback, juce::ThreadPoolJob& job)
{
    try
    {
        org::openapitools::client::api::DefaultApi api (client);
        const auto response = waitForTask (api.listProducts(), job);

        if (response == nullptr)
            throw CpprestHelpers::ApiError ("no UserProductsResponse", "Internal error (P01)");

        std::vector<UserProduct> products;
        for (const auto& model : response->getData())
            products.push_back (makeProduct (*model));

        juce::Logger::writeToLog ("[Api] Got " + juce::String ((int) products.size()) + " products from the server.");
        juce::MessageManager::callAsync ([callback, products] { callback (products, {}); });
    }
    catch (const JobStopped&)
    {
    }
    catch (const std::exception& e)
    {
        const auto info = describeException (e, { { 401, "Customer not found." } });
        juce::Logger::writeToLog ("[Api] Error listing products: " + info.technicalMessage);
        const auto userMessage = info.userMessage;
        juce::MessageManager::callAsync ([callback, userMessage] { callback ({}, userMessage); });
    }
}

UserProduct Impl::makeProduct (const org::openapitools::client::model::UserProduct& model) const
{
    // Links from the service are followed only over https (plain http only for a loopback test service).
    const auto safeUrl = [this] (const utility::string_t& text)
    {
        const juce::URL url (fromUtilityString (text));
        if (url.getScheme() == "https" && url.getDomain().isNotEmpty())
            return url;
        if (baseUrlIsLoopback && url.getScheme() == "http" && isLoopbackHost (url.getDomain()))
            return url;
        return juce::URL();
    };

    UserProduct product;
    product.productId = model.getProductId();
    product.productName = fromUtilityString (model.getProductName());
    product.registrationDate = model.getRegistrationDate();
    product.serialRegistrationId = model.getSerialRegistrationId();

    for (const auto& bank : model.getSoundbanks())
        product.packages.push_back ({ bank->getId(), fromUtilityString (bank->getName()), bank->getSizeMb() });

    for (const auto& title : model.getSoundbankProperties())
        product.soundbankTitles.push_back (fromUtilityString (title).trim());

    product.shopUrl = safeUrl (model.getProductShopLink());
    product.imageUrl = safeUrl (model.getProductImageUrl());
    return product;
}

void Impl::addListener (Listener* listener)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (listener != nullptr)
        listeners.add (listener);
}

void Impl::removeListener (Listener* listener)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    listeners.remove (listener);
}

void Impl::timerCallback()
{
}
} // namespace Api
