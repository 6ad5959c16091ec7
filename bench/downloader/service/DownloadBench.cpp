// A 200 MiB package fetched from nginx on 127.0.0.1 over http and https: through the downloader's
// own client (Api::Impl::downloadSoundbankPackage) and through libcurl (curl_easy into a file) from
// the same server in the same run; and once more through our client from the local account
// service with the connection dropped at 100 MiB and the download resumed when the watchdog
// reports it (the way the download queue does it).
//
// Run: build/bench/velorin_bench_downloader_service
// At the end it prints our client's rate as a share of libcurl's for each scheme. The counters
// sys_s and user_s are the process's CPU seconds per download. The paired benchmarks download by
// turns through our client and through a rival in one loop, which makes their comparison fairer on
// a machine whose load changes: the curl program (`curl -o FILE`, its own process), libcurl in this
// process (curl_easy writing with fwrite), or the REST library alone with its own file stream.
// Their counters give seconds, system seconds and voluntary context switches (of every thread of
// the process that downloads) per download of each side, and the client's rate as a percentage of
// the rival's in the median round. The file the previous download left is deleted before each
// side's clock starts (freeing 200 MiB of a tmpfs takes tens of milliseconds).
//
// The partial files go to the folder named by VELORIN_BENCH_DOWNLOAD_FOLDER (for example a tmpfs
// such as /dev/shm, or a folder on the disk), else to the temporary folder.

#include "downloader/service/Api.h"
#include "tests/downloader/common/AccountService.h"

#include <benchmark/benchmark.h>
#include <cpprest/filestream.h>
#include <curl/curl.h>

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

using velorin::test::AccountService;

namespace
{
constexpr int64_t packageSize = 200ll * 1024 * 1024;
constexpr int64_t dropAfter = 100ll * 1024 * 1024;
constexpr int64_t packageId = 31;
constexpr int64_t serialId = 700;

/** What one download cost: wall-clock and system seconds, and voluntary context switches (a thread that waits). */
struct Usage
{
    double wall = 0, system = 0, switches = 0;

    Usage& operator+= (const Usage& other)
    {
        wall += other.wall;
        system += other.system;
        switches += other.switches;
        return *this;
    }
};

double secondsOf (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; }

/** This process's system seconds and context switches so far. */
Usage processUsage()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return { 0.0, secondsOf (usage.ru_stime), (double) usage.ru_nvcsw };
}

/** Runs a program and waits for it; true when it exited with 0. Adds what it cost to usage. */
bool runProgramMeasured (std::vector<std::string> arguments, Usage& usage)
{
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    pid_t pid = -1;
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage child {};
    wait4 (pid, &status, 0, &child);
    usage += { (juce::Time::getMillisecondCounterHiRes() - start) * 0.001, secondsOf (child.ru_stime),
               (double) child.ru_nvcsw };
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** A port no one listens on right now. */
int freePort()
{
    const int fd = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    close (fd);
    return ntohs (address.sin_port);
}

bool accepts (int port)
{
    const int fd = socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);
    const bool connected = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    close (fd);
    return connected;
}

/** nginx from the system, run in the foreground as one process with its own configuration in a
    temporary folder: the package under the download path, over http and over https. */
class Nginx
{
public:
    Nginx (const juce::File& folder, const juce::File& package)
    {
        const auto files = folder.getChildFile ("files");
        files.createDirectory();
        package.createSymbolicLink (files.getChildFile (juce::String (packageId)), true);

        cert = folder.getChildFile ("cert.pem");
        const auto key = folder.getChildFile ("key.pem");
        Usage ignored;
        if (! runProgramMeasured ({ "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-keyout",
                            key.getFullPathName().toStdString(), "-out", cert.getFullPathName().toStdString(), "-subj", "/CN=localhost",
                            "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1" }, ignored))
            throw std::runtime_error ("openssl could not make the certificate");

        httpPort = freePort();
        httpsPort = freePort();
        const auto path = folder.getFullPathName();
        const auto config = folder.getChildFile ("nginx.conf");
        config.replaceWithText ("daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                "pid " + path + "/nginx.pid;\nerror_log " + path + "/error.log;\n"
                                "events { worker_connections 64; }\n"
                                "http {\n"
                                "  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  default_type application/octet-stream;\n"
                                "  client_body_temp_path " + path + "/tmp;\n  proxy_temp_path " + path + "/tmp;\n"
                                "  fastcgi_temp_path " + path + "/tmp;\n  uwsgi_temp_path " + path + "/tmp;\n  scgi_temp_path " + path + "/tmp;\n"
                                "  server {\n"
                                "    listen 127.0.0.1:" + juce::String (httpPort) + ";\n"
                                "    listen 127.0.0.1:" + juce::String (httpsPort) + " ssl;\n"
                                "    ssl_certificate " + cert.getFullPathName() + ";\n"
                                "    ssl_certificate_key " + key.getFullPathName() + ";\n"
                                "    location /rest/downloader/1.0/download/" + juce::String (serialId) + "/ { alias " + files.getFullPathName() + "/; }\n"
                                "  }\n"
                                "}\n");
        folder.getChildFile ("tmp").createDirectory();

        std::vector<std::string> arguments { "nginx", "-p", path.toStdString(), "-c", config.getFullPathName().toStdString(),
                                             "-e", (path + "/error.log").toStdString() };
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, "nginx", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error ("nginx could not be started (scripts/setup installs it)");

        for (int i = 0; i < 500 && ! (accepts (httpPort) && accepts (httpsPort)); ++i)
            juce::Thread::sleep (10);
        if (! accepts (httpPort) || ! accepts (httpsPort))
            throw std::runtime_error ("nginx does not answer; see " + path.toStdString() + "/error.log");
    }

    ~Nginx()
    {
        kill (pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);
    }

    juce::String baseUrl (bool https) const
    {
        return https ? "https://localhost:" + juce::String (httpsPort) + "/rest" : "http://127.0.0.1:" + juce::String (httpPort) + "/rest";
    }

    juce::File cert;

private:
    pid_t pid = -1;
    int httpPort = 0, httpsPort = 0;
};

/** The package file and the running servers, made once for every benchmark and removed by main. */
struct Fixture
{
    juce::TemporaryFile folder;
    juce::File package;
    std::unique_ptr<AccountService> service;
    std::unique_ptr<Nginx> nginx;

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
        nginx = std::make_unique<Nginx> (folder.getFile().getChildFile ("nginx"), package);
    }

    juce::File partFile() const
    {
        const auto* chosen = std::getenv ("VELORIN_BENCH_DOWNLOAD_FOLDER");
        const auto target = chosen != nullptr && *chosen != 0 ? juce::File (chosen) : folder.getFile();
        target.createDirectory();
        return target.getChildFile ("Big.velorin.part");
    }

    void removePartial() const
    {
        partFile().deleteFile();
        Api::getPartialRecordFile (partFile()).deleteFile();
    }

    std::string downloadUrl (bool https) const
    {
        return (nginx->baseUrl (https) + "/downloader/1.0/download/" + juce::String (serialId) + "/" + juce::String (packageId)).toStdString();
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

/** The process's CPU seconds so far: system and user. */
std::pair<double, double> cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return { seconds (usage.ru_stime), seconds (usage.ru_utime) };
}

/** Wall-clock seconds per download of each benchmark, for the closing comparison. */
std::map<std::string, double>& secondsPerDownload()
{
    static std::map<std::string, double> table;
    return table;
}

/** Times the body of the loop and sets the CPU counters and the comparison entry. */
class Measure
{
public:
    Measure (benchmark::State& s, std::string newName) : state (s), name (std::move (newName)) {}

    void start()
    {
        cpuAtStart = cpuSeconds();
        wallAtStart = juce::Time::getMillisecondCounterHiRes();
    }

    void stop()
    {
        const auto cpu = cpuSeconds();
        system += cpu.first - cpuAtStart.first;
        user += cpu.second - cpuAtStart.second;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallAtStart) * 0.001;
        ++count;
    }

    ~Measure()
    {
        if (count == 0)
            return;
        state.counters["sys_s"] = system / count;
        state.counters["user_s"] = user / count;
        secondsPerDownload()[name] = wall / count;
    }

private:
    benchmark::State& state;
    std::string name;
    std::pair<double, double> cpuAtStart;
    double wallAtStart = 0, system = 0, user = 0, wall = 0;
    int count = 0;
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

bool partFileIsThePackage (const Fixture& fixture)
{
    return juce::SHA256 (fixture.partFile()).toHexString() == juce::SHA256 (fixture.package).toHexString();
}

/** Our client over the scheme, trusting nginx's certificate for https. */
std::unique_ptr<Api::Impl> makeClient (const Fixture& fixture, bool https)
{
    auto api = std::make_unique<Api::Impl> (fixture.nginx->baseUrl (https));
    api->setApiKeys ({ "key-1", "token-1" });
    if (https)
    {
        auto config = api->getConfiguration()->getHttpConfig();
        const auto cert = fixture.nginx->cert.getFullPathName().toStdString();
        config.set_ssl_context_callback ([cert] (boost::asio::ssl::context& context) { context.load_verify_file (cert); });
        api->getConfiguration()->setHttpConfig (config);
    }
    return api;
}

/** One fresh download of the package through our client; false when it failed or is incomplete. */
bool downloadThroughClient (Api::Impl& api, const Fixture& fixture)
{
    fixture.removePartial();
    int attempts = 0;
    runWhilePumping ([&]
    {
        ClientDownload download (api);
        attempts = download.runToEnd (fixture.partFile());
    });
    return attempts == 1 && fixture.partFile().getSize() == packageSize;
}

size_t writeToFile (char* data, size_t size, size_t count, void* file)
{
    return std::fwrite (data, size, count, static_cast<FILE*> (file));
}

/** One fresh download of the package through libcurl into a file; false when it failed. */
bool downloadThroughLibcurl (const Fixture& fixture, bool https)
{
    fixture.removePartial();
    const auto url = fixture.downloadUrl (https);
    const auto cert = fixture.nginx->cert.getFullPathName().toStdString();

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
    if (https)
        curl_easy_setopt (curl, CURLOPT_CAINFO, cert.c_str());
    const auto result = curl_easy_perform (curl);
    curl_slist_free_all (headers);
    curl_easy_cleanup (curl);
    std::fclose (file);
    return result == CURLE_OK && fixture.partFile().getSize() == packageSize;
}

/** One fresh download of the package by the curl program into a file (its own process); false
    when it failed. What it cost is added to usage. */
bool downloadThroughCurlProgram (const Fixture& fixture, bool https, Usage& usage)
{
    fixture.removePartial();
    std::vector<std::string> arguments { "curl", "-s", "-S", "-f", "-o", fixture.partFile().getFullPathName().toStdString(),
                                         "-H", "Accept: application/octet-stream", "-H", "M-Api-Key: key-1", "-H", "M-Api-Token: token-1" };
    if (https)
        arguments.insert (arguments.end(), { "--cacert", fixture.nginx->cert.getFullPathName().toStdString() });
    arguments.push_back (fixture.downloadUrl (https));
    return runProgramMeasured (arguments, usage) && fixture.partFile().getSize() == packageSize;
}

/** One fresh download through the REST library alone, its own file stream given as the response
    stream when the request is made: what the library reaches without our client around it. */
bool downloadThroughLibraryFileStream (const Fixture& fixture, bool https)
{
    fixture.removePartial();
    web::http::client::http_client_config config;
    config.set_chunksize (1024 * 1024);
    if (https)
    {
        const auto cert = fixture.nginx->cert.getFullPathName().toStdString();
        config.set_ssl_context_callback ([cert] (boost::asio::ssl::context& context) { context.load_verify_file (cert); });
    }

    try
    {
        auto out = concurrency::streams::fstream::open_ostream (fixture.partFile().getFullPathName().toStdString(),
                                                                std::ios::out | std::ios::binary).get();
        web::http::client::http_client client (fixture.nginx->baseUrl (https).toStdString(), config);
        web::http::http_request request (web::http::methods::GET);
        request.set_request_uri ("/downloader/1.0/download/" + std::to_string (serialId) + "/" + std::to_string (packageId));
        request.headers().add ("Accept", "application/octet-stream");
        request.headers().add ("M-Api-Key", "key-1");
        request.headers().add ("M-Api-Token", "token-1");
        request.set_response_stream (out);
        const auto response = client.request (request).get();
        response.content_ready().get();
        out.close().get();
        return response.status_code() == 200 && fixture.partFile().getSize() == packageSize;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void clientDownload (benchmark::State& state, bool https)
{
    auto& fixture = Fixture::get();
    const auto api = makeClient (fixture, https);

    Measure measure (state, std::string ("client ") + (https ? "https" : "http"));
    for (auto _ : state)
    {
        measure.start();
        const bool ok = downloadThroughClient (*api, fixture);
        measure.stop();

        if (! ok)
        {
            state.SkipWithError ("download failed or incomplete");
            return;
        }
    }
    state.SetBytesProcessed (state.iterations() * packageSize);

    if (! partFileIsThePackage (fixture))
        state.SkipWithError ("the downloaded file differs from the package");
}

void libcurlDownload (benchmark::State& state, bool https)
{
    auto& fixture = Fixture::get();
    curl_global_init (CURL_GLOBAL_DEFAULT);

    Measure measure (state, std::string ("libcurl ") + (https ? "https" : "http"));
    for (auto _ : state)
    {
        measure.start();
        const bool ok = downloadThroughLibcurl (fixture, https);
        measure.stop();

        if (! ok)
        {
            state.SkipWithError ("libcurl download failed");
            break;
        }
    }
    state.SetBytesProcessed (state.iterations() * packageSize);
    curl_global_cleanup();
}

void libraryFileStreamDownload (benchmark::State& state, bool https)
{
    auto& fixture = Fixture::get();
    Measure measure (state, std::string ("library file stream ") + (https ? "https" : "http"));
    for (auto _ : state)
    {
        measure.start();
        const bool ok = downloadThroughLibraryFileStream (fixture, https);
        measure.stop();

        if (! ok)
        {
            state.SkipWithError ("download through the library's file stream failed");
            break;
        }
    }
    state.SetBytesProcessed (state.iterations() * packageSize);
}

/** One paired benchmark's result: the cost of one download of each side, and the median over
    the rounds of the rival's time over the client's. */
struct PairedResult
{
    Usage client, rival;
    double medianRatio = 0;
};

/** The measured paired runs by name, for the closing summary. */
std::map<std::string, PairedResult>& pairedResults()
{
    static std::map<std::string, PairedResult> table;
    return table;
}

/** A download in this process, measured by the process's own usage. */
bool measuredInProcess (Usage& usage, const std::function<bool()>& download)
{
    const auto before = processUsage();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const bool ok = download();
    const auto after = processUsage();
    usage += { (juce::Time::getMillisecondCounterHiRes() - start) * 0.001, after.system - before.system, after.switches - before.switches };
    return ok;
}

/** Our client and another downloader by turns in one loop, the order swapped every round, so
    that a load that changes during the run weighs on both alike. The rival adds what its
    download cost to the usage it is given. */
void pairedDownloads (benchmark::State& state, bool https, const std::string& otherName,
                      const std::function<bool (const Fixture&, bool, Usage&)>& other)
{
    auto& fixture = Fixture::get();
    const auto api = makeClient (fixture, https);
    curl_global_init (CURL_GLOBAL_DEFAULT);

    Usage client, rival;
    std::vector<double> ratios; // the rival's time over the client's, one per round
    int round = 0;
    for (auto _ : state)
    {
        const auto before = std::pair (client.wall, rival.wall);
        // The rival's file is deleted before the clock starts, as the rivals' own runs do.
        const auto viaClient = [&]
        {
            fixture.removePartial();
            return measuredInProcess (client, [&] { return downloadThroughClient (*api, fixture); });
        };
        const auto viaOther = [&] { return other (fixture, https, rival); };
        // The first round checks the client's file before the other download replaces it.
        const bool ok = (round % 2 == 0) ? (viaClient() && (round > 0 || partFileIsThePackage (fixture)) && viaOther())
                                         : (viaOther() && viaClient());
        ++round;
        if (! ok)
        {
            state.SkipWithError ("a download failed or differs from the package");
            break;
        }
        ratios.push_back ((rival.wall - before.second) / (client.wall - before.first));
    }
    curl_global_cleanup();
    std::sort (ratios.begin(), ratios.end());
    // The median round: a spell of load elsewhere on the machine moves it less than the mean.
    const auto medianRatio = ratios.empty() ? 0.0 : (ratios[(ratios.size() - 1) / 2] + ratios[ratios.size() / 2]) / 2.0;

    const auto n = (double) std::max (1, round);
    state.counters["client_s"] = client.wall / n;
    state.counters[otherName + "_s"] = rival.wall / n;
    state.counters["client_sys_s"] = client.system / n;
    state.counters[otherName + "_sys_s"] = rival.system / n;
    state.counters["client_csw"] = client.switches / n;
    state.counters[otherName + "_csw"] = rival.switches / n;
    state.counters["rate_pct"] = 100.0 * medianRatio;
    const auto perDownload = [n] (const Usage& u) { return Usage { u.wall / n, u.system / n, u.switches / n }; };
    pairedResults()[otherName + (https ? " https" : " http")] = { perDownload (client), perDownload (rival), medianRatio };
}

/** A rival measured in this process. */
std::function<bool (const Fixture&, bool, Usage&)> inProcess (bool (*download) (const Fixture&, bool))
{
    return [download] (const Fixture& fixture, bool https, Usage& usage)
    {
        fixture.removePartial();
        return measuredInProcess (usage, [&] { return download (fixture, https); });
    };
}

void BM_ClientDownloadDroppedAt100MBResumed (benchmark::State& state)
{
    auto& fixture = Fixture::get();
    Api::Impl api (fixture.service->getBaseUrl());
    api.setApiKeys ({ "key-1", "token-1" });

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.removePartial();
        fixture.service->reset();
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
    if (! partFileIsThePackage (fixture))
        state.SkipWithError ("the downloaded file differs from the package");
}

void BM_ClientDownloadHttp (benchmark::State& state) { clientDownload (state, false); }
void BM_LibcurlDownloadHttp (benchmark::State& state) { libcurlDownload (state, false); }
void BM_ClientDownloadHttps (benchmark::State& state) { clientDownload (state, true); }
void BM_LibcurlDownloadHttps (benchmark::State& state) { libcurlDownload (state, true); }
void BM_LibraryFileStreamHttp (benchmark::State& state) { libraryFileStreamDownload (state, false); }
void BM_LibraryFileStreamHttps (benchmark::State& state) { libraryFileStreamDownload (state, true); }
void BM_PairedClientAndCurlProgramHttp (benchmark::State& state) { pairedDownloads (state, false, "curl", downloadThroughCurlProgram); }
void BM_PairedClientAndCurlProgramHttps (benchmark::State& state) { pairedDownloads (state, true, "curl", downloadThroughCurlProgram); }
void BM_PairedClientAndLibcurlHttp (benchmark::State& state) { pairedDownloads (state, false, "libcurl", inProcess (downloadThroughLibcurl)); }
void BM_PairedClientAndLibcurlHttps (benchmark::State& state) { pairedDownloads (state, true, "libcurl", inProcess (downloadThroughLibcurl)); }
void BM_PairedClientAndLibraryHttp (benchmark::State& state) { pairedDownloads (state, false, "library", inProcess (downloadThroughLibraryFileStream)); }
void BM_PairedClientAndLibraryHttps (benchmark::State& state) { pairedDownloads (state, true, "library", inProcess (downloadThroughLibraryFileStream)); }
} // namespace

BENCHMARK (BM_ClientDownloadHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LibcurlDownloadHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_ClientDownloadHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LibcurlDownloadHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LibraryFileStreamHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_LibraryFileStreamHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_PairedClientAndCurlProgramHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (11);
BENCHMARK (BM_PairedClientAndCurlProgramHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (11);
BENCHMARK (BM_PairedClientAndLibcurlHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (11);
BENCHMARK (BM_PairedClientAndLibcurlHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (11);
BENCHMARK (BM_PairedClientAndLibraryHttp)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (6);
BENCHMARK (BM_PairedClientAndLibraryHttps)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (6);
BENCHMARK (BM_ClientDownloadDroppedAt100MBResumed)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// The message thread and the fixture must end in order: the servers and the package file before
// the framework shuts down.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();

    const auto& table = secondsPerDownload();
    for (const auto* scheme : { "http", "https" })
    {
        const auto client = table.find (std::string ("client ") + scheme);
        const auto curl = table.find (std::string ("libcurl ") + scheme);
        if (client != table.end() && curl != table.end() && client->second > 0)
            std::printf ("%-5s client %.3f s, libcurl %.3f s per download: the client reaches %.0f %% of libcurl's rate\n",
                         scheme, client->second, curl->second, 100.0 * curl->second / client->second);
        const auto library = table.find (std::string ("library file stream ") + scheme);
        if (library != table.end() && curl != table.end() && library->second > 0)
            std::printf ("%-5s the REST library with its own file stream %.3f s per download: %.0f %% of libcurl's rate\n",
                         scheme, library->second, 100.0 * curl->second / library->second);
    }

    for (const auto& [name, result] : pairedResults())
        std::printf ("paired with %-13s the client reaches %.0f %% of its rate (median round; %.3f / %.3f s, system %.3f / %.3f s, "
                     "context switches %.0f / %.0f per download, client / rival)\n",
                     name.c_str(), 100.0 * result.medianRatio, result.client.wall, result.rival.wall, result.client.system,
                     result.rival.system, result.client.switches, result.rival.switches);

    benchmark::Shutdown();
    Fixture::instance().reset();
    return 0;
}
