// A 200 MB package fetched from the local account service: through the downloader's own client
// (Api::Impl::downloadSoundbankPackage), through plain libcurl from the same server for comparison,
// and through our client once more with the connection dropped at 100 MB and the download resumed
// when the watchdog reports it (the way the download queue does it).
//
// Run: build/bench/velorin_bench_downloader_service
// Compare bytes_per_second of the first two, and the time of the third with the first.

#include "downloader/service/Api.h"
#include "tests/downloader/service/AccountService.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using velorin::test::AccountService;

namespace
{
constexpr int64_t packageSize = 200ll * 1024 * 1024;
constexpr int64_t dropAfter = 100ll * 1024 * 1024;
constexpr int64_t packageId = 31;
constexpr int64_t serialId = 700;

/** The package file and the running service, made once for every benchmark and removed by main. */
struct Fixture
{
    juce::TemporaryFile folder;
    juce::File package;
    std::unique_ptr<AccountService> service;

    Fixture()
    {
        folder.getFile().createDirectory();
        package = folder.getFile().getChildFile ("Big.zip");

        // Bytes that do not compress, so no layer can shortcut them.
        juce::FileOutputStream out (package);
        juce::Random random (42);
        juce::HeapBlock<uint32_t> block (1 << 16);
        for (int64_t written = 0; written < packageSize; written += (1 << 18))
        {
            for (int i = 0; i < (1 << 16); ++i)
                block[i] = (uint32_t) random.nextInt();
            out.write (block.getData(), 1 << 18);
        }
        out.flush();

        auto fixture = AccountService::defaultFixture();
        fixture["packages"] = web::json::value::object();
        fixture["packages"][std::to_string (packageId)] = web::json::value::parse (
            "{\"file\": \"" + package.getFullPathName().toStdString() + "\", \"filename\": \"Big.zip\"}");
        service = std::make_unique<AccountService> (fixture);
    }

    juce::File partFile() const { return folder.getFile().getChildFile ("Big.velorin.part"); }

    std::string downloadUrl() const
    {
        return service->getUrl ("/rest/downloader/1.0/download/" + juce::String (serialId) + "/" + juce::String (packageId)).toStdString();
    }

    static std::unique_ptr<Fixture>& instance()
    {
        static std::unique_ptr<Fixture> fixture;
        return fixture;
    }

    static Fixture& get()
    {
        if (instance() == nullptr)
            instance() = std::make_unique<Fixture>();
        return *instance();
    }
};

/** Runs work on a thread while this (message) thread dispatches messages. */
void runWhilePumping (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread thread ([&] { work(); done = true; });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    thread.join();
}

/** One download through our client; waits for its end, or for the watchdog's report. */
class ClientDownload : private Api::Listener
{
public:
    explicit ClientDownload (Api::Impl& apiToUse) : api (apiToUse) { api.addListener (this); }
    ~ClientDownload() override { api.removeListener (this); }

    /** Downloads until the file is complete, starting again after every timed-out attempt. Returns
        the number of attempts, or 0 on a failure. */
    int runToEnd (const juce::File& partFile)
    {
        for (int attempt = 1; attempt <= 5; ++attempt)
        {
            Api::SoundBankDownloadInfo info;
            info.packageId = packageId;
            info.serialRegistrationId = serialId;
            info.partFile = partFile;
            info.onCompleted = [this] (juce::String error)
            {
                const std::lock_guard<std::mutex> guard (lock);
                finished = true;
                failure = error;
                wake.notify_all();
            };

            {
                const std::lock_guard<std::mutex> guard (lock);
                finished = false;
                timedOut = false;
            }
            const auto token = api.downloadSoundbankPackage (info);

            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this] { return (finished && failure.isEmpty()) || timedOut; });
            const bool succeeded = finished && failure.isEmpty();
            guard.unlock();

            token->waitForEnd (10000);
            if (succeeded)
                return attempt;
        }
        return 0;
    }

private:
    void downloadTimedOut (int64_t) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        timedOut = true;
        wake.notify_all();
    }

    Api::Impl& api;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false, timedOut = false;
    juce::String failure;
};

void clientDownload (benchmark::State& state, bool withDrop)
{
    auto& fixture = Fixture::get();
    Api::Impl api (fixture.service->getBaseUrl());
    api.setApiKeys ({ "key-1", "token-1" });

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.partFile().deleteFile();
        fixture.service->reset();
        if (withDrop)
            fixture.service->addHook (web::json::value::parse (
                "{\"path\": \"/rest/downloader/1.0/download/" + std::to_string (serialId) + "/" + std::to_string (packageId)
                + "\", \"times\": 1, \"dropAfterBytes\": " + std::to_string (dropAfter) + "}"));
        state.ResumeTiming();

        int attempts = 0;
        runWhilePumping ([&]
        {
            ClientDownload download (api);
            attempts = download.runToEnd (fixture.partFile());
        });

        if (attempts == 0 || fixture.partFile().getSize() != packageSize)
        {
            state.SkipWithError ("download failed or incomplete");
            return;
        }
        state.counters["attempts"] = attempts;
    }
    state.SetBytesProcessed (state.iterations() * packageSize);

    // The resumed file must be the package, byte for byte.
    if (juce::SHA256 (fixture.partFile()).toHexString() != juce::SHA256 (fixture.package).toHexString())
        state.SkipWithError ("the downloaded file differs from the package");
}

void BM_ClientDownload (benchmark::State& state) { clientDownload (state, false); }
void BM_ClientDownloadDroppedAt100MBResumed (benchmark::State& state) { clientDownload (state, true); }

size_t writeToFile (char* data, size_t size, size_t count, void* file)
{
    return std::fwrite (data, size, count, static_cast<FILE*> (file));
}

void BM_LibcurlDownload (benchmark::State& state)
{
    auto& fixture = Fixture::get();
    const auto url = fixture.downloadUrl();
    curl_global_init (CURL_GLOBAL_DEFAULT);

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.partFile().deleteFile();
        fixture.service->reset();
        state.ResumeTiming();

        auto* file = std::fopen (fixture.partFile().getFullPathName().toRawUTF8(), "wb");
        auto* curl = curl_easy_init();
        curl_slist* headers = nullptr;
        headers = curl_slist_append (headers, "Accept: application/octet-stream");
        headers = curl_slist_append (headers, "M-Api-Key: key-1");
        headers = curl_slist_append (headers, "M-Api-Token: token-1");
        curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, writeToFile);
        curl_easy_setopt (curl, CURLOPT_WRITEDATA, file);
        curl_easy_setopt (curl, CURLOPT_FAILONERROR, 1L);
        const auto result = curl_easy_perform (curl);
        curl_slist_free_all (headers);
        curl_easy_cleanup (curl);
        std::fclose (file);

        if (result != CURLE_OK || fixture.partFile().getSize() != packageSize)
        {
            state.SkipWithError ("libcurl download failed");
            break;
        }
    }
    state.SetBytesProcessed (state.iterations() * packageSize);
    curl_global_cleanup();
}
} // namespace

BENCHMARK (BM_ClientDownload)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_LibcurlDownload)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_ClientDownloadDroppedAt100MBResumed)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The message thread and the fixture must end in order: the service and the package file before
// the framework shuts down.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture::instance().reset();
    return 0;
}
