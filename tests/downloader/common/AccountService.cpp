#include "tests/downloader/common/AccountService.h"

#include <cpprest/http_client.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velorin::test
{
AccountService::AccountService (const web::json::value& fixture, bool useTls, const juce::String& certificateName)
    : tls (useTls)
{
    if (tls)
    {
        tlsFolder = juce::File::createTempFile ("-tls");
        tlsFolder.createDirectory();
    }

    const auto fixtureFile = juce::File::createTempFile (".json");
    fixtureFile.replaceWithText (juce::String (fixture.serialize()));

    int toChild[2], fromChild[2];
    if (pipe2 (toChild, O_CLOEXEC) != 0 || pipe2 (fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error ("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2 (&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose (&actions, toChild[1]);
    posix_spawn_file_actions_addclose (&actions, fromChild[0]);

    const std::string python = VELORIN_PYTHON3;
    const std::string script = VELORIN_ACCOUNT_SERVICE_SCRIPT;
    const auto fixturePath = fixtureFile.getFullPathName().toStdString();
    const std::string tlsFlag = "--tls";
    const auto tlsPath = tlsFolder.getFullPathName().toStdString();
    const std::string nameFlag = "--tls-name";
    const auto name = certificateName.toStdString();
    char* argv[] = { const_cast<char*> (python.c_str()), const_cast<char*> (script.c_str()),
                     const_cast<char*> (fixturePath.c_str()),
                     tls ? const_cast<char*> (tlsFlag.c_str()) : nullptr, const_cast<char*> (tlsPath.c_str()),
                     const_cast<char*> (nameFlag.c_str()), const_cast<char*> (name.c_str()), nullptr };

    const int result = posix_spawnp (&pid, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    close (toChild[0]);
    close (fromChild[1]);

    if (result != 0)
        throw std::runtime_error ("could not start the account service");

    stdinPipe = toChild[1];

    std::string line;
    char c = 0;
    while (read (fromChild[0], &c, 1) == 1 && c != '\n')
        line += c;
    close (fromChild[0]);
    fixtureFile.deleteFile();

    port = std::atoi (line.c_str());
    if (port <= 0)
        throw std::runtime_error ("the account service did not report its port");
}

AccountService::~AccountService()
{
    close (stdinPipe);
    int status = 0;
    waitpid (pid, &status, 0);
    if (tls)
        tlsFolder.deleteRecursively();
}

juce::String AccountService::getBaseUrl() const { return getUrl ("/rest"); }

juce::String AccountService::getUrl (const juce::String& path) const
{
    return (tls ? "https://localhost:" : "http://127.0.0.1:") + juce::String (port) + path;
}

void AccountService::trust (web::http::client::http_client_config& config) const
{
    const auto certificate = getCertificateFile().getFullPathName().toStdString();
    config.set_ssl_context_callback ([certificate] (boost::asio::ssl::context& context) { context.load_verify_file (certificate); });
}

web::json::value AccountService::control (const std::string& path, const web::json::value& body)
{
    web::http::client::http_client_config config;
    if (tls)
        trust (config);
    web::http::client::http_client client (getUrl ({}).toStdString(), config);
    web::http::http_request request (path == "/control/log" ? web::http::methods::GET : web::http::methods::POST);
    request.set_request_uri (path);
    if (! body.is_null())
        request.set_body (body);
    auto response = client.request (request).get();
    return response.extract_json (true).get();
}

void AccountService::setFixture (const web::json::value& fixture) { control ("/control/fixture", fixture); }
void AccountService::addHook (const web::json::value& hook) { control ("/control/hook", hook); }
void AccountService::release() { control ("/control/release", web::json::value::object()); }
void AccountService::reset() { control ("/control/reset", web::json::value::object()); }
web::json::value AccountService::requestLog() { return control ("/control/log", {}); }

web::json::value AccountService::header (const web::json::value& request, const std::string& name)
{
    for (const auto& pair : request.at ("headers").as_array())
        if (juce::String (pair.at (0).as_string()).equalsIgnoreCase (juce::String (name)))
            return pair.at (1);
    return web::json::value::null();
}

web::json::value AccountService::defaultFixture()
{
    return web::json::value::parse (R"({
        "accounts": [ { "email": "test@example.com", "password": "p@ss w+rd&=",
                        "api_key": "key-1", "token": "token-1" } ],
        "products": [
            { "product_id": 7, "product_name": "Drum Kit", "product_shop_link": "https://shop.example/7",
              "product_image_url": "http://images.example/7.png", "serial_registration_id": 700,
              "registration_date": 1700000000,
              "soundbanks": [ { "id": 11, "name": "Drums1", "size_mb": 1 }, { "id": 12, "name": "Drums2", "size_mb": 2 } ],
              "soundbank_properties": [ "  Drums One ", "Drums\tTwo\n" ] },
            { "product_id": 8, "product_name": "Keys", "serial_registration_id": 800, "registration_date": 1600000000,
              "soundbanks": [ { "id": 21, "name": "Keys", "size_mb": 3 } ], "soundbank_properties": [ "Keys" ] }
        ],
        "packages": {}
    })");
}
} // namespace velorin::test
