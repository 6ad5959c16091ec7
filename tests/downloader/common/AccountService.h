#pragma once

#include <cpprest/http_client.h>
#include <cpprest/json.h>

#include <juce_core/juce_core.h>

namespace velorin::test
{
/** Runs the local account service (tools/account-service) as a child process for one test and
    talks to its control endpoints. The service ends when this object closes its stdin. */
class AccountService
{
public:
    /** Starts the service with the given fixture (accounts, products, packages); with tls it
        speaks https with a self-signed certificate for the name (localhost also names 127.0.0.1;
        see getCertificateFile). */
    explicit AccountService (const web::json::value& fixture = defaultFixture(), bool tls = false,
                             const juce::String& certificateName = "localhost");
    ~AccountService();

    int getPort() const { return port; }
    /** "http://127.0.0.1:<port>/rest", or "https://localhost:<port>/rest" with tls. */
    juce::String getBaseUrl() const;
    /** The self-signed certificate (PEM) of a tls service. */
    juce::File getCertificateFile() const { return tlsFolder.getChildFile ("cert.pem"); }
    /** Makes clients of this configuration trust the certificate (a tls service only). */
    void trust (web::http::client::http_client_config& config) const;
    juce::String getUrl (const juce::String& path) const;

    void setFixture (const web::json::value& fixture);
    /** Adds a hook: {"path": ..., "status", "reason", "contentType", "body", "stallBeforeHeaders",
        "stallAfterBytes", "dropAfterBytes", "ignoreRange", "rangeAnswer", "noValidators", "chunked", "times"}. */
    void addHook (const web::json::value& hook);
    void release();
    void reset();
    /** The requests received so far (method, path, headers, body, multipart). */
    web::json::value requestLog();
    /** The value of a header of a logged request (names without regard to case), or null when absent. */
    static web::json::value header (const web::json::value& request, const std::string& name);

    /** One account (test@example.com / "p@ss w+rd&=") and two products with packages 11, 12, 21. */
    static web::json::value defaultFixture();

private:
    web::json::value control (const std::string& path, const web::json::value& body);

    bool tls = false;
    juce::File tlsFolder;
    int pid = -1;
    int stdinPipe = -1;
    int port = 0;
};
} // namespace velorin::test
