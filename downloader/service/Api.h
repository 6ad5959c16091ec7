#pragma once

#include "downloader/service/CpprestHelpers.h"
#include "downloader/service/DefaultApi.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

/** The cancel handle of one running package download; shared by the caller and the watchdog. */
class SoundBankDownloadCancellationToken
{
public:
    virtual ~SoundBankDownloadCancellationToken() = default;
    /** Cancels the running request. Any thread. */
    virtual void cancel() = 0;
    /** True once cancel was called. Any thread. */
    virtual bool isCancelled() const = 0;
    /** Waits until the request has let go of the partial file (it has ended, however it ended);
        false when the time ran out. Any thread. */
    virtual bool waitForEnd (int timeoutMs) = 0;
};

class SoundBankDownloadInfo;

/** Lets request continuations reach a download record only while it exists: the record's
    destructor detaches it, waiting for a callback that is running on it. */
class DownloadRecordGuard
{
public:
    explicit DownloadRecordGuard (SoundBankDownloadInfo* newRecord) : record (newRecord) {}

    /** Calls f with the record when it still exists; returns whether it did. Any thread. */
    template <typename Function>
    bool with (Function&& f)
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        if (record == nullptr)
            return false;
        f (*record);
        return true;
    }

    void detach()
    {
        const std::lock_guard<std::recursive_mutex> guard (lock);
        record = nullptr;
    }

private:
    std::recursive_mutex lock;
    SoundBankDownloadInfo* record;
};

/** The record of one package download. The caller owns it and keeps it until onFinished has run
    or the download was cancelled; callbacks of a destroyed record are skipped. */
class SoundBankDownloadInfo
{
public:
    SoundBankDownloadInfo() = default;
    virtual ~SoundBankDownloadInfo() { guard->detach(); }

    int64_t packageId = 0;
    int64_t serialRegistrationId = 0;
    /** The partial file the body is appended to. */
    juce::File partFile;
    /** Total size in bytes and the answer's file name; on a REST library thread. */
    std::function<void (int64_t, juce::String)> onStart;
    /** Bytes of the package so far and the speed in megabits per second; message thread. */
    std::function<void (int64_t, float)> onProgress;
    /** Empty text on success, else a text for the user; message thread. */
    std::function<void (juce::String)> onFinished;
    /** Optional: the same text as onFinished, called on a REST library thread as soon as the end
        is known, so that a waiting caller learns it even while the message thread is busy. */
    std::function<void (juce::String)> onCompleted;

    const std::shared_ptr<DownloadRecordGuard> guard = std::make_shared<DownloadRecordGuard> (this);

    JUCE_DECLARE_NON_COPYABLE (SoundBankDownloadInfo)
};

/** What a partial file holds the beginning of, kept beside it from the first successful answer
    on: the package, its total size and the server's validators, so that a download resumes only
    the same package and asks the server for the rest only while the file there is unchanged. */
struct PartialDownloadRecord
{
    int64_t packageId = 0;
    /** Total size of the package in bytes; 0 when the service did not say. */
    int64_t totalSize = 0;
    /** The answer's ETag and Last-Modified, empty when not given. */
    juce::String etag, lastModified;

    juce::String toText() const;
    /** Empty for text that is not a record with a package id. */
    static std::optional<PartialDownloadRecord> fromText (const juce::String& text);
    /** The validator a resuming request names in "If-Range": a strong ETag, else Last-Modified, else empty. */
    juce::String ifRangeValidator() const;
};

/** The record beside a partial file: the partial file with its last extension replaced by ".resume". */
juce::File getPartialRecordFile (const juce::File& partFile);

/** Replaces the record beside the partial file as a whole; false when it cannot be written. */
bool writePartialRecord (const juce::File& partFile, const PartialDownloadRecord& record);

/** The record of a partial file, or empty when there is none or it cannot be read. */
std::optional<PartialDownloadRecord> readPartialRecord (const juce::File& partFile);

/** The number of bytes of the partial file a download of the package may keep: its length when it
    holds something, its record names this package and a validator for "If-Range" (a strong ETag
    or Last-Modified), and it is no longer than the package; else 0. */
int64_t resumableLength (const juce::File& partFile, int64_t packageId);

/** Empties the partial file (it keeps its place, so a lock held on it stays valid) and deletes its record. */
void discardPartialDownload (const juce::File& partFile);

struct DownloadState;
struct DownloadAnswer;
class PackageConnection;

/** The threads the REST library runs its network work and every continuation on, in each
    program that links this layer: set when the program loads, before anything asks for them.
    Every piece of a body and every answer is handed between threads of this pool; with one, no
    hand-over wakes a thread. Nothing that runs on the pool may wait for the pool. */
constexpr size_t restLibraryThreads = 1;

/** The number of threads the REST library's pool was given (restLibraryThreads, unless
    something in the program made the pool before this layer was loaded: then 0, unknown). */
size_t getRestLibraryThreads();

/** The service address compiled into this build (an https address ending in "/rest"). */
juce::String defaultServiceBaseUrl();

/** The file name of a Content-Disposition value: the text after the first ";", of that the text
    after the first "=", trimmed, without quotation marks at its ends; empty without ";" or "=". */
juce::String fileNameFromContentDisposition (const juce::String& value);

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

    /** Starts the download of one package into its partial file and returns its cancel handle at
        once. The download resumes after what the file holds only when its record names the same
        package (see resumableLength), asking with "If-Range" for the rest of an unchanged package;
        any other partial file starts over. The body goes straight into the file once a successful
        status has arrived; nothing of an unsuccessful answer reaches it. Download thread. Throws
        when the partial file cannot be opened; nothing is sent then. */
    std::shared_ptr<SoundBankDownloadCancellationToken> downloadSoundbankPackage (SoundBankDownloadInfo& info);

    /** The stuck-download limit and the watchdog's period (defaults 61 s and 5000 ms). Message thread. */
    void setWatchdogTiming (int64_t stuckLimitMs, int tickMs);

    /** One watched download: the time of its registration or latest progress and its handle
        (null for an entry a progress update made before the registration arrived). */
    struct RunningDownload
    {
        int64_t lastActivity = 0;
        std::shared_ptr<SoundBankDownloadCancellationToken> token;
    };

    /** The watched downloads by package id. Message thread only. */
    const std::map<int64_t, RunningDownload>& getRunningDownloads() const { return runningDownloads; }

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

    utility::string_t buildDownloadPath (int64_t serialRegistrationId, int64_t packageId) const;
    std::map<utility::string_t, utility::string_t> buildDownloadHeaders (const SoundBankDownloadInfo& info, int64_t resumeFrom,
                                                                         const juce::String& validator) const;
    web::http::http_request buildDownloadRequest (const SoundBankDownloadInfo& info, const utility::string_t& path,
                                                  int64_t resumeFrom, const juce::String& validator) const;
    static void handleDownloadResponse (web::http::http_response response, std::shared_ptr<DownloadRecordGuard> record,
                                        std::shared_ptr<DownloadState> state);
    /** Reads the package over a connection of its own: the head, then the body straight into the
        partial file in large pieces, all on the calling thread. */
    static void readPackage (std::shared_ptr<PackageConnection> connection, std::shared_ptr<DownloadRecordGuard> record,
                             std::shared_ptr<DownloadState> state);
    /** What either way of reading does with an answer's head: checks the status, the range and
        the validators, and sets the sink up for the body. False when the request has ended here. */
    static bool beginAnswer (const DownloadAnswer& answer, const std::shared_ptr<DownloadRecordGuard>& record,
                             const std::shared_ptr<DownloadState>& state);
    /** Ends the request once the body has been read (failure empty) or broke off (its text). */
    static void endAnswer (const DownloadAnswer& answer, const std::shared_ptr<DownloadRecordGuard>& record,
                           const std::shared_ptr<DownloadState>& state, const juce::String& failure);
    /** Ends a request that failed before its answer arrived. */
    static void failBeforeAnswer (const std::shared_ptr<DownloadRecordGuard>& record, const std::shared_ptr<DownloadState>& state,
                                  const juce::String& text);
    static void finishDownload (std::shared_ptr<DownloadState> state, std::shared_ptr<DownloadRecordGuard> record,
                                const ApiErrorInfo& description);
    /** Marks the request as ended (it has let go of the partial file) and posts the removal of
        its watch entry. Any thread. */
    static void endRequest (const std::shared_ptr<DownloadState>& state);
    /** Logs, cancels and tells the listeners, unless the download was cancelled meanwhile; used
        by the watchdog and for a connection lost mid-body. Message thread. */
    void handleStuckDownload (int64_t packageId, const std::shared_ptr<SoundBankDownloadCancellationToken>& token);
    void postToMessageThread (std::function<void (Impl&)> call);

    void addJob (const juce::String& name, std::function<void (juce::ThreadPoolJob&)> work);
    UserProduct makeProduct (const org::openapitools::client::model::UserProduct& model) const;

    juce::ThreadPool threadPool;
    std::shared_ptr<org::openapitools::client::api::ApiConfiguration> configuration;
    std::shared_ptr<org::openapitools::client::api::ApiClient> client;
    juce::ListenerList<Listener> listeners;
    std::map<int64_t, RunningDownload> runningDownloads;
    bool baseUrlIsLoopback = false;
    int64_t stuckLimitMs = (timeoutSeconds + 1) * 1000;
    /** Cleared by the destructor; calls posted to the message thread check it first. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace Api
