#include "downloader/service/Api.h"
#include "downloader/service/PackageConnection.h"
#include "downloader/service/PartFileSink.h"

#include <pplx/threadpool.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <stdexcept>
#include <thread>

#ifndef VELORIN_SERVICE_BASE_URL
 #error "VELORIN_SERVICE_BASE_URL must name the account service's REST root"
#endif

namespace Api
{
namespace
{
    const utility::string_t apiKeyName = headerNameText (apiKeyHeaderName);
    const utility::string_t apiTokenName = headerNameText (apiTokenHeaderName);
    /** The HTTP client reads a package body in pieces of this size: every piece costs the REST
        library a few tasks handed between threads, which at its default of 64 KB caps the rate far
        below what a local network delivers. What a lost connection takes with it is the piece
        being read. */
    constexpr size_t downloadChunkSize = 1024 * 1024;
    /** A package read by the downloader's own connection goes to the file in pieces of up to
        this size (over https, 256 KB read a few per cent faster than 1 MB: the piece stays in
        the processor's cache between decryption and the write); a piece waits for more bytes at
        most packageFlushAfter, so a slow network still shows progress. A lost connection takes
        the piece being read with it. */
    constexpr size_t packageReadSize = 256 * 1024;
    constexpr std::chrono::milliseconds packageFlushAfter { 250 };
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

namespace
{
    /** Set up while the program loads: the pool is made on its first use, and is never resized. */
    const size_t restThreadsSetUp = []
    {
        try
        {
            crossplat::threadpool::initialize_with_threads (restLibraryThreads);
            return restLibraryThreads;
        }
        catch (const std::exception&)
        {
            return (size_t) 0;
        }
    }();
} // namespace

size_t getRestLibraryThreads() { return restThreadsSetUp; }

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

//==============================================================================
juce::String PartialDownloadRecord::toText() const
{
    // Header values never hold line ends; they are dropped should a server send any.
    const auto oneLine = [] (const juce::String& text) { return text.removeCharacters ("\r\n"); };
    return "package: " + juce::String (packageId) + "\n"
         + "size: " + juce::String (totalSize) + "\n"
         + "etag: " + oneLine (etag) + "\n"
         + "last-modified: " + oneLine (lastModified) + "\n";
}

std::optional<PartialDownloadRecord> PartialDownloadRecord::fromText (const juce::String& text)
{
    const auto number = [] (const juce::String& value) -> int64_t
    {
        return value.isNotEmpty() && value.containsOnly ("0123456789") && value.length() <= 18 ? (int64_t) value.getLargeIntValue() : -1;
    };

    PartialDownloadRecord record;
    record.packageId = -1;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        if (key == "package")
            record.packageId = number (value);
        else if (key == "size")
            record.totalSize = std::max ((int64_t) 0, number (value));
        else if (key == "etag")
            record.etag = value;
        else if (key == "last-modified")
            record.lastModified = value;
    }

    if (record.packageId < 0)
        return std::nullopt;
    return record;
}

juce::String PartialDownloadRecord::ifRangeValidator() const
{
    // A weak ETag cannot name an exact byte sequence, so it never goes into If-Range.
    if (etag.startsWithChar ('"'))
        return etag;
    return lastModified;
}

juce::File getPartialRecordFile (const juce::File& partFile)
{
    return partFile.withFileExtension ("resume");
}

bool writePartialRecord (const juce::File& partFile, const PartialDownloadRecord& record)
{
    // Written whole beside it and renamed over the old record, but not synced to the disk: the
    // body waits while this runs, and a record lost in a crash only makes the next attempt start over.
    const auto target = getPartialRecordFile (partFile);
    const juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen() || ! out.writeText (record.toText(), false, false, nullptr))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<PartialDownloadRecord> readPartialRecord (const juce::File& partFile)
{
    const auto recordFile = getPartialRecordFile (partFile);
    if (! recordFile.existsAsFile() || recordFile.getSize() > 64 * 1024)
        return std::nullopt;
    return PartialDownloadRecord::fromText (recordFile.loadFileAsString());
}

int64_t resumableLength (const juce::File& partFile, int64_t packageId)
{
    if (partFile.getFullPathName().isEmpty() || ! partFile.existsAsFile())
        return 0;

    const auto length = partFile.getSize();
    const auto record = readPartialRecord (partFile);
    // Without a validator the server cannot tell whether the rest it would send still belongs
    // to the bytes kept here.
    if (length <= 0 || ! record.has_value() || record->packageId != packageId || record->ifRangeValidator().isEmpty())
        return 0;

    return record->totalSize <= 0 || length <= record->totalSize ? length : 0;
}

void discardPartialDownload (const juce::File& partFile)
{
    getPartialRecordFile (partFile).deleteFile();
    if (partFile.existsAsFile())
    {
        juce::FileOutputStream out (partFile);
        if (out.failedToOpen() || ! out.setPosition (0) || out.truncate().failed())
            partFile.deleteFile();
    }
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
    /** Ends the transfer of a download that has already been reported as finished. */
    void stopTransfer() { source.cancel(); }
    pplx::cancellation_token getToken() const { return source.get_token(); }

    /** Called once the request has let go of the partial file. */
    void markEnded() { ended.signal(); }

private:
    juce::WaitableEvent ended { true };
    pplx::cancellation_token_source source;
    std::atomic<bool> cancelled { false };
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

    /** The first byte and the total of a "bytes first-last/total" Content-Range; -1 for what is missing. */
    std::pair<int64_t, int64_t> parseContentRange (const juce::String& value)
    {
        if (! value.startsWith ("bytes "))
            return { -1, -1 };

        const auto number = [] (const juce::String& text)
        {
            const auto digits = text.trim();
            return digits.isNotEmpty() && digits.containsOnly ("0123456789") ? digits.getLargeIntValue() : (int64_t) -1;
        };
        const auto range = value.substring (6);
        return { number (range.upToFirstOccurrenceOf ("-", false, false)), number (range.fromFirstOccurrenceOf ("/", false, false)) };
    }

    ApiErrorInfo failureDescription (int status, const juce::String& technical)
    {
        ApiErrorInfo info;
        info.statusCode = status;
        info.technicalMessage = technical;
        applyStatusMessages (info, downloadStatusMessages);
        return info;
    }

} // namespace

/** The head of a package answer, whichever way it was read. */
struct DownloadAnswer
{
    int status = 0;
    juce::String reason;
    /** A header field's value without surrounding blanks (names without regard to case), or empty. */
    std::function<juce::String (const char*)> field;
    /** The Content-Length; 0 when not given. */
    int64_t contentLength = 0;
};

/** What the continuations of one download request share. */
struct DownloadState
{
    int64_t packageId = 0;
    /** Where the body goes in the partial file: the length it was resumed from, 0 once a full
        answer has arrived. */
    std::atomic<int64_t> base { 0 };
    /** The package size the partial file's record gave; 0 when unknown or not resuming. */
    int64_t expectedTotal = 0;
    juce::File partFile;
    std::shared_ptr<PartFileSink> sink;
    /** Set once the end has been reported, so a transfer stopped afterwards reports nothing more. */
    std::atomic<bool> reported { false };
    std::shared_ptr<DownloadCancellationTokenImpl> token;
    /** Posts a call on the service object to the message thread; skipped once it is gone. */
    std::function<void (std::function<void (Impl&)>)> post;

    // The speed ring: belongs to the sink's write notifications alone.
    static constexpr int numSpeedSamples = 200;
    std::array<std::pair<int64_t, int64_t>, numSpeedSamples> samples {};
    int nextSample = 0;
};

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

std::map<utility::string_t, utility::string_t> Impl::buildDownloadHeaders (const SoundBankDownloadInfo& info, int64_t resumeFrom,
                                                                           const juce::String& validator) const
{
    auto headers = configuration->getDefaultHeaders();
    headers["Accept"] = "application/octet-stream";
    headers[apiKeyName] = configuration->getApiKey (apiKeyName);
    headers[apiTokenName] = configuration->getApiKey (apiTokenName);
    headers["User-Agent"] = configuration->getUserAgent();
    // Defaults never ask for a part of the package on their own.
    headers.erase ("Range");
    headers.erase ("If-Range");

    if (resumeFrom > 0)
    {
        juce::Logger::writeToLog ("[Api] Soundbank package (id: " + juce::String (info.packageId)
                                  + ") has partially been downloaded. Resuming from byte " + juce::String (resumeFrom));
        headers["Range"] = "bytes=" + std::to_string (resumeFrom) + "-";
        if (validator.isNotEmpty())
            headers["If-Range"] = toUtilityString (validator);
    }
    return headers;
}

web::http::http_request Impl::buildDownloadRequest (const SoundBankDownloadInfo& info, const utility::string_t& path,
                                                    int64_t resumeFrom, const juce::String& validator) const
{
    web::http::http_request request (web::http::methods::GET);
    request.set_request_uri (path);

    for (const auto& [name, value] : buildDownloadHeaders (info, resumeFrom, validator))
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

    juce::Logger::writeToLog ("[Api] Downloading soundbank package (id: " + juce::String (packageId) + ")...");

    // The partial file must be writable before anything is sent; a probe leaves no file behind.
    {
        const bool existed = info.partFile.exists();
        const bool opened = ! juce::FileOutputStream (info.partFile).failedToOpen();
        if (! existed)
            info.partFile.deleteFile();
        if (! opened)
            throw std::runtime_error ("Cannot open the partial file " + info.partFile.getFullPathName().toStdString());
    }

    // Only the beginning of this same package is resumed; anything else in the file starts over.
    const auto resumeFrom = resumableLength (info.partFile, packageId);
    const auto partRecord = resumeFrom > 0 ? readPartialRecord (info.partFile) : std::nullopt;
    if (resumeFrom == 0 && info.partFile.getSize() > 0)
    {
        const auto found = readPartialRecord (info.partFile);
        const bool ours = found.has_value() && found->packageId == packageId;
        juce::Logger::writeToLog ("[Api] The partial file of soundbank package (id: " + juce::String (packageId)
                                  + (ours && found->ifRangeValidator().isEmpty() ? ") has no validator to resume it by. Starting over"
                                                                                 : ") does not belong to it. Starting over"));
        discardPartialDownload (info.partFile);
    }

    auto state = std::make_shared<DownloadState>();
    state->packageId = packageId;
    state->base = resumeFrom;
    state->expectedTotal = partRecord.has_value() ? partRecord->totalSize : 0;
    state->partFile = info.partFile;
    state->sink = std::make_shared<PartFileSink>();
    state->token = std::make_shared<DownloadCancellationTokenImpl>();
    state->post = [this] (std::function<void (Impl&)> call) { postToMessageThread (std::move (call)); };

    auto request = buildDownloadRequest (info, buildDownloadPath (info.serialRegistrationId, packageId), resumeFrom,
                                         partRecord.has_value() ? partRecord->ifRangeValidator() : juce::String());

    auto record = info.guard;
    // Progress is counted where the body lands in the file, so it tells what a resume would keep.
    state->sink->onWritten = [weakState = std::weak_ptr<DownloadState> (state), record] (int64_t bytes)
    {
        const auto locked = weakState.lock();
        if (locked == nullptr)
            return;

        auto& s = *locked;
        const auto now = juce::Time::currentTimeMillis();
        s.samples[(size_t) s.nextSample] = { bytes, now };
        s.nextSample = (s.nextSample + 1) % DownloadState::numSpeedSamples;
        const auto reference = s.samples[(size_t) s.nextSample];
        const auto intervalMs = now - reference.second;
        // Megabits per second over the ring; no interval means no measurable speed.
        const auto speed = intervalMs > 0 ? ((double) (bytes - reference.first) / 1000.0 / 1000.0 * 8.0) / ((double) intervalMs * 0.001) : 0.0;

        const auto total = s.base + bytes;
        juce::MessageManager::callAsync ([record, total, speed]
        {
            record->with ([&] (SoundBankDownloadInfo& r) { if (r.onProgress) r.onProgress (total, (float) speed); });
        });
    };

    auto httpConfig = configuration->getHttpConfig();
    httpConfig.set_max_redirects (0);
    if (! httpConfig.proxy().is_specified())
    {
        // The package body is read on a thread of its own, straight off the socket in large pieces.
        auto address = web::uri_builder (configuration->getBaseUrl()).append (request.request_uri()).to_uri();
        std::vector<std::pair<std::string, std::string>> fields;
        for (const auto& [name, value] : request.headers())
            fields.emplace_back (name, value);
        auto connection = std::make_shared<PackageConnection> (address, std::move (fields), httpConfig);
        state->token->getToken().register_callback ([connection] { connection->cancel(); });
        std::thread ([connection, record, state]
        {
            // A write to a connection the server has closed fails with an error instead of a
            // signal that would end the program (the TLS library writes to the socket itself).
            sigset_t pipeSignal;
            sigemptyset (&pipeSignal);
            sigaddset (&pipeSignal, SIGPIPE);
            pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);
            readPackage (connection, record, state);
        }).detach();
    }
    else
    {
        // Through a proxy the REST library reads it.
        request.set_response_stream (concurrency::streams::streambuf<uint8_t> (state->sink));
        httpConfig.set_chunksize (downloadChunkSize);
        // A followed redirect would answer into a stream of the REST library's own, not the partial
        // file: a redirect is reported like any other unsuccessful status.
        web::http::client::http_client httpClient (configuration->getBaseUrl(), httpConfig);
        auto responseTask = httpClient.request (request, state->token->getToken());

        responseTask.then ([record, state] (pplx::task<web::http::http_response> task)
        {
            try
            {
                task.get();
            }
            catch (const std::exception& e)
            {
                failBeforeAnswer (record, state, fromUtilityString (e.what()).trim());
            }
        });

        responseTask.then ([record, state] (web::http::http_response response)
        {
            handleDownloadResponse (response, record, state);
        }).then ([record, state] (pplx::task<void> task)
        {
            // Failures before the answer are reported above; one in handling the answer ends the request here.
            try
            {
                task.get();
            }
            catch (const pplx::task_canceled&)
            {
            }
            catch (const std::exception& e)
            {
                state->token->stopTransfer();
                state->sink->finishWriting();
                ApiErrorInfo failure;
                failure.technicalMessage = failure.userMessage = fromUtilityString (e.what()).trim();
                finishDownload (state, record, failure);
                endRequest (state);
            }
        });
    }

    const auto token = std::static_pointer_cast<SoundBankDownloadCancellationToken> (state->token);
    postToMessageThread ([packageId, token] (Impl& impl)
    {
        // A download may end before its registration arrives: then it is not watched at all.
        if (token->isCancelled() || token->waitForEnd (0))
            return;
        auto& entry = impl.runningDownloads[packageId];
        entry.lastActivity = juce::Time::currentTimeMillis();
        entry.token = token;
    });

    return token;
}

void Impl::failBeforeAnswer (const std::shared_ptr<DownloadRecordGuard>& record, const std::shared_ptr<DownloadState>& state,
                             const juce::String& text)
{
    juce::MessageManager::callAsync ([record, text]
    {
        record->with ([&] (SoundBankDownloadInfo& r) { if (r.onFinished) r.onFinished (text); });
    });
    record->with ([&] (SoundBankDownloadInfo& r) { if (r.onCompleted) r.onCompleted (text); });
    endRequest (state);
}

void Impl::handleDownloadResponse (web::http::http_response response, std::shared_ptr<DownloadRecordGuard> record,
                                   std::shared_ptr<DownloadState> state)
{
    DownloadAnswer answer;
    answer.status = response.status_code();
    answer.reason = fromUtilityString (response.reason_phrase());
    answer.contentLength = static_cast<int64_t> (response.headers().content_length());
    answer.field = [headers = response.headers()] (const char* name)
    {
        const auto found = headers.find (name);
        return found != headers.end() ? fromUtilityString (found->second).trim() : juce::String();
    };

    if (! beginAnswer (answer, record, state))
        return;

    response.content_ready().then ([answer, record, state] (pplx::task<web::http::http_response> body)
    {
        juce::String failure;
        try
        {
            body.get();
        }
        catch (const std::exception& e)
        {
            failure = fromUtilityString (e.what()).trim();
            if (failure.isEmpty())
                failure = "Failed to read response body";
        }
        endAnswer (answer, record, state, failure);
    });
}

void Impl::readPackage (std::shared_ptr<PackageConnection> connection, std::shared_ptr<DownloadRecordGuard> record,
                        std::shared_ptr<DownloadState> state)
{
    HttpAnswerHead head;
    try
    {
        head = connection->open();
    }
    catch (const std::exception& e)
    {
        if (connection->isCancelled())
            endRequest (state); // the caller or the watchdog stopped it; nobody waits for a text
        else
            failBeforeAnswer (record, state, juce::String (e.what()));
        return;
    }

    DownloadAnswer answer;
    answer.status = head.status;
    answer.reason = juce::String::fromUTF8 (head.reason.c_str());
    answer.contentLength = std::max ((int64_t) 0, head.contentLength);
    answer.field = [fields = head] (const char* name) { return juce::String::fromUTF8 (fields.field (name).c_str()); };

    if (! beginAnswer (answer, record, state))
        return;

    juce::String failure;
    try
    {
        // Read in large pieces, each written on this thread before the next is read.
        std::vector<uint8_t> piece (packageReadSize);
        for (;;)
        {
            const auto count = connection->readBody (piece.data(), piece.size(), packageFlushAfter);
            if (count == 0)
                break;
            if (! state->sink->write (piece.data(), count))
            {
                failure = "Cannot write the partial file";
                break;
            }
        }
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    endAnswer (answer, record, state, failure);
}

bool Impl::beginAnswer (const DownloadAnswer& answer, const std::shared_ptr<DownloadRecordGuard>& record,
                        const std::shared_ptr<DownloadState>& state)
{
    const auto status = answer.status;

    if (status < 200 || status > 299)
    {
        // Nothing of an unsuccessful answer reaches the partial file: its body is kept for the log.
        state->sink->keepInMemory();
        return true;
    }

    const auto resumedFrom = state->base.load();
    auto offset = resumedFrom;
    auto packageTotal = answer.contentLength;

    if (status == 206)
    {
        const auto [first, total] = parseContentRange (answer.field ("Content-Range"));
        const bool sameSize = total < 0 || state->expectedTotal <= 0 || total == state->expectedTotal;
        if (first != resumedFrom || ! sameSize)
        {
            state->sink->discard();
            discardPartialDownload (state->partFile);
            state->reported = true;
            state->token->stopTransfer();
            finishDownload (state, record, failureDescription (status, first != resumedFrom ? "Content-Range does not continue the partial file"
                                                                                                : "The package's size changed on the server"));
            endRequest (state);
            return false;
        }
        packageTotal = total >= 0 ? total : resumedFrom + packageTotal;
    }
    else
    {
        // A full answer (also to a ranged request whose "If-Range" no longer matched): the file starts over.
        offset = 0;
        state->base = 0;
    }

    PartialDownloadRecord partRecord;
    partRecord.packageId = state->packageId;
    partRecord.totalSize = packageTotal;
    partRecord.etag = answer.field ("ETag");
    partRecord.lastModified = answer.field ("Last-Modified");
    if (! writePartialRecord (state->partFile, partRecord))
        juce::Logger::writeToLog ("[Api] WARNING: cannot write " + getPartialRecordFile (state->partFile).getFullPathName());

    if (! state->sink->attachFile (state->partFile, offset))
    {
        state->reported = true;
        state->token->stopTransfer();
        finishDownload (state, record, failureDescription (status, "Cannot write the partial file " + state->partFile.getFullPathName()));
        endRequest (state);
        return false;
    }

    const auto total = offset + answer.contentLength;
    const auto fileName = fileNameFromContentDisposition (answer.field ("Content-Disposition"));
    record->with ([&] (SoundBankDownloadInfo& r) { if (r.onStart) r.onStart (total, fileName); });
    return true;
}

void Impl::endAnswer (const DownloadAnswer& answer, const std::shared_ptr<DownloadRecordGuard>& record,
                      const std::shared_ptr<DownloadState>& state, const juce::String& failure)
{
    const auto status = answer.status;

    if (status < 200 || status > 299)
    {
        // A body cut short is described as far as it came.
        ApiErrorInfo info;
        info.statusCode = status;
        info.detail = answer.reason;
        info.technicalMessage = state->sink->takeText();
        state->sink->finishWriting();
        applyStatusMessages (info, downloadStatusMessages);

        // A 416 means the partial file no longer fits the package: the next attempt starts over.
        if (status == 416)
            discardPartialDownload (state->partFile);

        finishDownload (state, record, info);
        endRequest (state);
        return;
    }

    // The file is closed first; whatever happens below, the request has let go of it.
    const bool written = state->sink->finishWriting();
    const struct EndMark { std::shared_ptr<DownloadState> s; ~EndMark() { endRequest (s); } } endMark { state };

    if (state->reported)
        return;

    if (failure.isEmpty() && written)
    {
        finishDownload (state, record, {});
        return;
    }

    if (state->token->isCancelled())
        return; // the caller or the watchdog stopped it; nobody waits for a text

    // Once something has gone into the file, the next attempt resumes after it: the watchdog's
    // way, at once.
    if (state->sink->getBytesWritten() > 0 && written)
    {
        const auto packageId = state->packageId;
        const auto token = state->token;
        state->post ([packageId, token] (Impl& impl) { impl.handleStuckDownload (packageId, token); });
        return;
    }

    // Nothing arrived before the connection broke, or the disk refused it: the text goes to the user.
    ApiErrorInfo info;
    info.userMessage = failure.isNotEmpty() ? failure : juce::String ("Cannot write the partial file");
    info.technicalMessage = info.userMessage;
    finishDownload (state, record, info);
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
        record->with ([&] (SoundBankDownloadInfo& r) { if (r.onFinished) r.onFinished (text); });
    });
    record->with ([&] (SoundBankDownloadInfo& r) { if (r.onCompleted) r.onCompleted (text); });
}

void Impl::endRequest (const std::shared_ptr<DownloadState>& state)
{
    const auto token = state->token;
    token->markEnded();
    // However it ended, the download is no longer watched. The entry goes only when it is this
    // request's (or a progress update's made before the registration): a later download of the
    // same package keeps its own.
    state->post ([packageId = state->packageId, token] (Impl& impl)
    {
        const auto found = impl.runningDownloads.find (packageId);
        if (found != impl.runningDownloads.end() && (found->second.token == token || found->second.token == nullptr))
            impl.runningDownloads.erase (found);
    });
}

void Impl::setWatchdogTiming (int64_t newStuckLimitMs, int tickMs)
{
    stuckLimitMs = newStuckLimitMs;
    startTimer (tickMs);
}

void Impl::handleStuckDownload (int64_t packageId, const std::shared_ptr<SoundBankDownloadCancellationToken>& token)
{
    // A caller that stopped the download meanwhile waits for no one.
    if (token == nullptr || token->isCancelled())
        return;

    juce::Logger::writeToLog ("[API] Time out for stuck download (" + juce::String (packageId) + ")");
    if (const auto found = runningDownloads.find (packageId); found != runningDownloads.end() && found->second.token == token)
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
    std::vector<std::pair<int64_t, std::shared_ptr<SoundBankDownloadCancellationToken>>> stuck;

    for (auto it = runningDownloads.begin(); it != runningDownloads.end();)
    {
        // Only a request that still runs is watched: one that has ended (finished, failed or
        // stopped) or was cancelled is dropped, whatever its last progress.
        const auto& entry = it->second;
        if (entry.token == nullptr || entry.token->isCancelled() || entry.token->waitForEnd (0))
            it = runningDownloads.erase (it);
        else
        {
            if (entry.lastActivity < limit)
                stuck.emplace_back (it->first, entry.token);
            ++it;
        }
    }

    for (const auto& [id, token] : stuck)
        handleStuckDownload (id, token);
}
} // namespace Api
