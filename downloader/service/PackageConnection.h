#pragma once

#include "downloader/service/HttpAnswer.h"

#include <cpprest/http_client.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

typedef struct ssl_st SSL;

namespace Api
{
/** A failure of a package connection; what() is the text for the user and the log. */
class PackageConnectionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** One GET of a package body over its own TCP connection (TLS through OpenSSL for https), read
    in large pieces on the caller's thread. It takes what the REST client's configuration says
    about certificates (verification on unless switched off, the default CA paths, then the
    configuration's own set-up of the TLS context) and its time-out, which here limits every wait
    for the network. The host name is checked against the certificate and sent for SNI; TLS 1.2
    is the least accepted. No redirect is followed and no proxy is used: the caller sends requests
    through a proxy the other way.

    open and readBody run on one thread; cancel may come from any thread at any time and makes a
    blocked call throw at once. */
class PackageConnection
{
public:
    /** The address is http or https; the fields go out as given (Host and Connection are added). */
    PackageConnection (const web::uri& address, std::vector<std::pair<std::string, std::string>> fields,
                       const web::http::client::http_client_config& config);
    ~PackageConnection();

    /** Connects, sends the request and reads the answer's head (passing over 1xx answers).
        Throws PackageConnectionError. */
    HttpAnswerHead open();

    /** Reads body bytes into the buffer until it is full, the body has ended, or bytes have waited
        flushAfter without the network delivering more. Returns the number read; 0 once the body
        has ended. A body that breaks off before its end, a broken chunk framing, a wait longer
        than the time-out and cancellation throw PackageConnectionError. */
    size_t readBody (uint8_t* buffer, size_t capacity, std::chrono::milliseconds flushAfter);

    /** Makes a waiting or later open or readBody throw. Any thread. */
    void cancel();
    bool isCancelled() const { return cancelled; }

private:
    enum class Received { bytes, wouldBlock, closed, cut };

    void connectSocket();
    void startTls();
    void sendAll (const std::string& data);
    /** One read from the socket or the TLS stream; count is set for Received::bytes. */
    Received receive (uint8_t* buffer, size_t capacity, size_t& count);
    /** Waits until the socket is readable (or writable); false when the time ran out. */
    bool waitFor (bool forWriting, int timeoutMs);
    /** Waits for what the TLS stream asked for after a call that returned result. */
    void waitForTls (int result, const char* what);
    [[noreturn]] void fail (const std::string& text) const;

    const web::uri address;
    const std::vector<std::pair<std::string, std::string>> fields;
    const web::http::client::http_client_config config;
    const bool tls;
    const int timeoutMs;

    int socketFd = -1;
    int cancelFd = -1;
    SSL* ssl = nullptr;
    std::atomic<bool> cancelled { false };

    HttpAnswerHead head;
    /** Body bytes that came in with the head. */
    std::vector<uint8_t> early;
    size_t earlyTaken = 0;
    int64_t remaining = 0;
    ChunkedBodyDecoder chunks;
    bool bodyEnded = false;

public:
    PackageConnection (const PackageConnection&) = delete;
    PackageConnection& operator= (const PackageConnection&) = delete;
};
} // namespace Api
