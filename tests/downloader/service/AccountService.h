#pragma once

#include <cpprest/json.h>

#include <juce_core/juce_core.h>

namespace velorin::test
{
/** Runs the local account service (tools/account-service) as a child process for one test and
    talks to its control endpoints. The service ends when this object closes its stdin. */
class AccountService
{
public:
    /** Starts the service with the given fixture (accounts, products, packages). */
    explicit AccountService (const web::json::value& fixture = defaultFixture());
    ~AccountService();

    int getPort() const { return port; }
    /** "http://127.0.0.1:<port>/rest" */
    juce::String getBaseUrl() const;
    juce::String getUrl (const juce::String& path) const;

    void setFixture (const web::json::value& fixture);
    /** Adds a hook: {"path": ..., "status", "reason", "contentType", "body", "stallBeforeHeaders",
        "stallAfterBytes", "dropAfterBytes", "ignoreRange", "rangeAnswer", "times"}. */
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

    int pid = -1;
    int stdinPipe = -1;
    int port = 0;
};
} // namespace velorin::test
