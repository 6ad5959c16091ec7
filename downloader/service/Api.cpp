#include "downloader/service/Api.h"

#include <cpprest/streams.h>

#include <atomic>
#include <fstream>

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
    /** A package body is copied into the partial file in pieces of this size: packages run to
        hundreds of megabytes, and the REST library's work per piece (tasks handed between
        threads) caps the rate at small ones. */
    constexpr size_t downloadChunkSize = 1024 * 1024;
    const char* const origin = "velorin-downloader";
    const int pollIntervalMs = 50;
    const int shutdownTimeoutMs = 5000;
    const int watchdogTickMs = 5000;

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

juce::String fileNameFromContentDisposition (const juce::String& value)
{
    if (! value.containsChar (';'))
        return {};

    const auto afterSemicolon = value.fromFirstOccurrenceOf (";", false, false);
    if (! afterSemicolon.containsChar ('='))
        return {};

    auto name = afterSemicolon.fromFirstOccurrenceOf ("=", false, false).trim();
    if (name.startsWithChar ('"'))
        name = name.substring (1);
    if (name.endsWithChar ('"'))
        name = name.dropLastCharacters (1);
    return name;
}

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

    startTimer (watchdogTickMs);
}

Impl::~Impl()
{
    *alive = false;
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

//==============================================================================
class DownloadCancellationTokenImpl : public SoundBankDownloadCancellationToken
{
public:
    void cancel() override
    {
        cancelled = true;
        source.cancel();
    }

    bool isCancelled() const override { return cancelled; }
    bool waitForEnd (int timeoutMs) override { return ended.wait (timeoutMs); }
    pplx::cancellation_token getToken() const { return source.get_token(); }

    /** Called once the request has let go of the partial file. */
    void markEnded() { ended.signal(); }

private:
    juce::WaitableEvent ended { true };
    pplx::cancellation_token_source source;
    std::atomic<bool> cancelled { false };
};

/** What the continuations of one download request share. */
struct DownloadState
{
    int64_t packageId = 0;
    /** The partial file's length when the request started. */
    std::atomic<int64_t> base { 0 };
    juce::File partFile;
    std::shared_ptr<DownloadCancellationTokenImpl> token;
    /** Bytes of the body received by this request (from the progress handler). */
    std::atomic<int64_t> received { 0 };
    /** Posts a call on the service object to the message thread; skipped once it is gone. */
    std::function<void (std::function<void (Impl&)>)> post;

    // The speed ring: belongs to the progress handler alone.
    static constexpr int numSpeedSamples = 200;
    std::array<std::pair<int64_t, int64_t>, numSpeedSamples> samples {};
    int nextSample = 0;
};

namespace
{
    const StatusMessageMap downloadStatusMessages {
        { 0, "Internal server error ({statusCode})" },
        { 401, "Customer not found." },
        { 404, "The serial or soundbank could not be found." },
        { 410, "The download file was not found on the server, the soundbank is invalid or the mapping between customer, product and soundbank is erranous." },
        { 423, "The soundbank cannot be downloaded because it is marked as not dowloadable." },
    };

    juce::String fileNameFromHeaders (const web::http::http_headers& headers)
    {
        const auto found = headers.find ("Content-Disposition");
        return found != headers.end() ? fileNameFromContentDisposition (fromUtilityString (found->second)) : juce::String();
    }

    /** The first byte of a "bytes first-last/total" Content-Range, or -1. */
    int64_t contentRangeStart (const web::http::http_headers& headers)
    {
        const auto found = headers.find ("Content-Range");
        if (found == headers.end())
            return -1;

        const auto value = fromUtilityString (found->second).trim();
        if (! value.startsWith ("bytes "))
            return -1;

        const auto first = value.substring (6).upToFirstOccurrenceOf ("-", false, false).trim();
        return first.containsOnly ("0123456789") && first.isNotEmpty() ? first.getLargeIntValue() : -1;
    }

    ApiErrorInfo failureDescription (int status, const juce::String& technical)
    {
        ApiErrorInfo info;
        info.statusCode = status;
        info.technicalMessage = technical;
        applyStatusMessages (info, downloadStatusMessages);
        return info;
    }

    /** The body of a package answer on its way into the partial file. */
    struct BodyCopy
    {
        std::ofstream file;
        std::vector<uint8_t> buffer = std::vector<uint8_t> (downloadChunkSize);
        size_t copied = 0;
    };

    /** Copies the rest of the body into the file, a large piece per step: the REST library's own
        read-to-end goes in 16 KB pieces, a chain of tasks each, which caps the rate far below what a
        local network delivers. Ends with the number of bytes copied; throws when the body breaks off
        or the file cannot be written. */
    pplx::task<size_t> copyBodyToFile (concurrency::streams::streambuf<uint8_t> body, std::shared_ptr<BodyCopy> copy)
    {
        return body.getn (copy->buffer.data(), copy->buffer.size()).then ([body, copy] (size_t count) -> pplx::task<size_t>
        {
            if (count == 0)
                return pplx::task_from_result (copy->copied);

            copy->file.write (reinterpret_cast<const char*> (copy->buffer.data()), (std::streamsize) count);
            if (! copy->file)
                throw std::runtime_error ("Cannot write the partial file");

            copy->copied += count;
            return copyBodyToFile (body, copy);
        });
    }
} // namespace

void Impl::postToMessageThread (std::function<void (Impl&)> call)
{
    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<bool> (alive), call]
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
            call (*this);
    });
}

utility::string_t Impl::buildDownloadPath (int64_t serialRegistrationId, int64_t packageId) const
{
    return juce::String ("/downloader/1.0/download/{serialRegistrationId}/{soundbankId}")
        .replace ("{serialRegistrationId}", juce::String (serialRegistrationId))
        .replace ("{soundbankId}", juce::String (packageId))
        .toStdString();
}

std::map<utility::string_t, utility::string_t> Impl::buildDownloadHeaders (const SoundBankDownloadInfo& info) const
{
    auto headers = configuration->getDefaultHeaders();
    headers["Accept"] = "application/octet-stream";
    headers[apiKeyName] = configuration->getApiKey (apiKeyName);
    headers[apiTokenName] = configuration->getApiKey (apiTokenName);
    headers["User-Agent"] = configuration->getUserAgent();

    if (info.partFile.getFullPathName().isNotEmpty() && info.partFile.existsAsFile())
    {
        const auto length = info.partFile.getSize();
        juce::Logger::writeToLog ("[Api] Soundbank package (id: " + juce::String (info.packageId)
                                  + ") has partially been downloaded. Resuming from byte " + juce::String (length));
        headers["Range"] = "bytes=" + std::to_string (length) + "-";
    }
    return headers;
}

web::http::http_request Impl::buildDownloadRequest (const SoundBankDownloadInfo& info, const utility::string_t& path) const
{
    web::http::http_request request (web::http::methods::GET);
    request.set_request_uri (path);

    for (const auto& [name, value] : buildDownloadHeaders (info))
        request.headers().add (name, value);

    return request;
}

std::shared_ptr<SoundBankDownloadCancellationToken> Impl::downloadSoundbankPackage (SoundBankDownloadInfo& info)
{
    const auto packageId = info.packageId;

    const std::weak_ptr<bool> weakAlive (alive);
    info.onProgress = [this, weakAlive, packageId, callerProgress = info.onProgress] (int64_t bytes, float speed)
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
            runningDownloads[packageId].lastActivity = juce::Time::currentTimeMillis();
        if (callerProgress)
            callerProgress (bytes, speed);
    };

    info.onFinished = [this, weakAlive, packageId, callerFinished = info.onFinished] (juce::String text)
    {
        if (const auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
            runningDownloads.erase (packageId);
        if (callerFinished)
            callerFinished (text);
    };

    juce::Logger::writeToLog ("[Api] Downloading soundbank package (id: " + juce::String (packageId) + ")...");

    auto state = std::make_shared<DownloadState>();
    state->packageId = packageId;
    state->base = info.partFile.existsAsFile() ? info.partFile.getSize() : 0;
    state->partFile = info.partFile;
    state->token = std::make_shared<DownloadCancellationTokenImpl>();
    state->post = [this] (std::function<void (Impl&)> call) { postToMessageThread (std::move (call)); };

    auto request = buildDownloadRequest (info, buildDownloadPath (info.serialRegistrationId, packageId));

    // The partial file must be writable before anything is sent.
    {
        juce::FileOutputStream probe (info.partFile);
        if (probe.failedToOpen())
            throw std::runtime_error ("Cannot open the partial file " + info.partFile.getFullPathName().toStdString());
    }

    auto record = info.guard;
    request.set_progress_handler ([state, record] (web::http::message_direction::direction direction, utility::size64_t transferred)
    {
        if (direction != web::http::message_direction::download)
            return;

        const auto bytes = static_cast<int64_t> (transferred);
        state->received = bytes;
        const auto now = juce::Time::currentTimeMillis();
        state->samples[(size_t) state->nextSample] = { bytes, now };
        state->nextSample = (state->nextSample + 1) % DownloadState::numSpeedSamples;
        const auto reference = state->samples[(size_t) state->nextSample];
        const auto intervalMs = now - reference.second;
        // Megabits per second over the ring; no interval means no measurable speed.
        const auto speed = intervalMs > 0 ? ((double) (bytes - reference.first) / 1000.0 / 1000.0 * 8.0) / ((double) intervalMs * 0.001) : 0.0;

        const auto total = state->base + bytes;
        juce::MessageManager::callAsync ([record, total, speed]
        {
            record->with ([&] (SoundBankDownloadInfo& r) { if (r.onProgress) r.onProgress (total, (float) speed); });
        });
    });

    web::http::client::http_client httpClient (configuration->getBaseUrl(), configuration->getHttpConfig());
    auto responseTask = httpClient.request (request, state->token->getToken());

    responseTask.then ([record, state] (pplx::task<web::http::http_response> task)
    {
        try
        {
            task.get();
        }
        catch (const std::exception& e)
        {
            const auto text = fromUtilityString (e.what()).trim();
            juce::MessageManager::callAsync ([record, text]
            {
                record->with ([&] (SoundBankDownloadInfo& r) { r.onFinished (text); });
            });
            record->with ([&] (SoundBankDownloadInfo& r) { if (r.onCompleted) r.onCompleted (text); });
            state->token->markEnded();
        }
    });

    responseTask.then ([record, state] (web::http::http_response response)
    {
        handleDownloadResponse (response, record, state);
    }).then ([state] (pplx::task<void> task)
    {
        // Failures before the answer are reported above; one in handling the answer ends the request here.
        try { task.get(); } catch (const pplx::task_canceled&) {} catch (...) { state->token->markEnded(); }
    });

    const auto token = std::static_pointer_cast<SoundBankDownloadCancellationToken> (state->token);
    postToMessageThread ([packageId, token] (Impl& impl)
    {
        auto& entry = impl.runningDownloads[packageId];
        entry.lastActivity = juce::Time::currentTimeMillis();
        entry.token = token;
    });

    return token;
}

void Impl::handleDownloadResponse (web::http::http_response response, std::shared_ptr<DownloadRecordGuard> record,
                                   std::shared_ptr<DownloadState> state)
{
    const auto status = response.status_code();

    if (status < 200 || status > 299)
    {
        // Nothing of an unsuccessful answer reaches the partial file; a 416 means the partial file
        // no longer fits the package, so it is dropped and the next attempt starts over.
        auto description = describeErrorResponse (response, downloadStatusMessages);
        if (status == 416)
            state->partFile.deleteFile();
        finishDownload (state, record, description);
        state->token->markEnded();
        return;
    }

    bool append = state->base > 0;
    if (append && status == 206 && contentRangeStart (response.headers()) != state->base)
    {
        state->partFile.deleteFile();
        finishDownload (state, record, failureDescription (status, "Content-Range does not continue the partial file"));
        state->token->markEnded();
        return;
    }

    if (append && status != 206)
    {
        // A full answer to a ranged request: the file starts over.
        append = false;
        state->base = 0;
    }

    const auto total = state->base + static_cast<int64_t> (response.headers().content_length());
    const auto fileName = fileNameFromHeaders (response.headers());
    record->with ([&] (SoundBankDownloadInfo& r) { if (r.onStart) r.onStart (total, fileName); });

    auto copy = std::make_shared<BodyCopy>();
    copy->file.open (state->partFile.getFullPathName().toStdString(),
                     std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (! copy->file.is_open())
        throw std::runtime_error ("Cannot open the partial file " + state->partFile.getFullPathName().toStdString());

    copyBodyToFile (response.body().streambuf(), copy)
        .then ([copy] (pplx::task<size_t> copied)
        {
            copy->file.close();
            return copied.get();
        })
        .then ([record, state] (pplx::task<size_t> copied)
        {
            // The file is closed by now; whatever happens below, the request has let go of it.
            const struct EndMark { std::shared_ptr<DownloadState> s; ~EndMark() { s->token->markEnded(); } } endMark { state };

            try
            {
                copied.get();
                finishDownload (state, record, {});
            }
            catch (const std::exception& e)
            {
                if (state->token->isCancelled())
                    return; // the caller or the watchdog stopped it; nobody waits for a text

                if (state->received > 0)
                {
                    const auto packageId = state->packageId;
                    state->post ([packageId] (Impl& impl) { impl.handleStuckDownload (packageId); });
                    return;
                }

                // Nothing arrived before the connection broke: the REST library's text goes to the user.
                ApiErrorInfo info;
                info.userMessage = fromUtilityString (e.what()).trim();
                info.technicalMessage = info.userMessage;
                finishDownload (state, record, info);
            }
        });
}

void Impl::finishDownload (std::shared_ptr<DownloadState> state, std::shared_ptr<DownloadRecordGuard> record,
                           const ApiErrorInfo& description)
{
    const auto id = juce::String (state->packageId);
    if (description.technicalMessage.isEmpty())
        juce::Logger::writeToLog ("[Api] Downloaded soundbank package (id: " + id + ").");
    else
        juce::Logger::writeToLog ("[Api] Error downloading soundbank package (id: " + id + "): " + description.technicalMessage);

    const auto text = description.userMessage;
    juce::MessageManager::callAsync ([record, text]
    {
        record->with ([&] (SoundBankDownloadInfo& r) { r.onFinished (text); });
    });
    record->with ([&] (SoundBankDownloadInfo& r) { if (r.onCompleted) r.onCompleted (text); });
}

void Impl::setWatchdogTiming (int64_t newStuckLimitMs, int tickMs)
{
    stuckLimitMs = newStuckLimitMs;
    startTimer (tickMs);
}

void Impl::handleStuckDownload (int64_t packageId)
{
    const auto found = runningDownloads.find (packageId);
    if (found == runningDownloads.end() || found->second.token == nullptr || found->second.token->isCancelled())
        return;

    juce::Logger::writeToLog ("[API] Time out for stuck download (" + juce::String (packageId) + ")");
    const auto token = found->second.token;
    runningDownloads.erase (found);
    token->cancel();
    // g++ 12 takes the list's on-stack iterator bookkeeping for a dangling pointer.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([packageId] (Listener& l) { l.downloadTimedOut (packageId); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void Impl::timerCallback()
{
    const auto limit = juce::Time::currentTimeMillis() - stuckLimitMs;
    std::vector<int64_t> stuck;

    for (auto it = runningDownloads.begin(); it != runningDownloads.end();)
    {
        const auto& entry = it->second;
        if (entry.token == nullptr || entry.token->isCancelled())
            it = runningDownloads.erase (it);
        else
        {
            if (entry.lastActivity < limit)
                stuck.push_back (it->first);
            ++it;
        }
    }

    for (const auto id : stuck)
        handleStuckDownload (id);
}
} // namespace Api
