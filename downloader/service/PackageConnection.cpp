/*
 * Fetches the body of one HTTP GET over a non-blocking socket of its own, with OpenSSL on top for
 * https. open has to come first: it connects, sends the request and parses the head, and leaves in
 * head, early, remaining and bodyEnded the state from which readBody works. Both take their bytes
 * through receive, which reports wouldBlock instead of waiting for input, so each caller decides
 * how long to wait. Waits on the socket go through waitFor, which polls it together with an
 * eventfd; cancel sets a flag and writes to that eventfd, which wakes the other thread.
 */
#include "downloader/service/PackageConnection.h"

#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Api
{
namespace
{
    /** The text the REST client gives for a body that broke off; the downloader shows both alike. */
    const char* const truncatedBodyText = "Failed to read response body";
    /** What the TLS stream reads from the socket at a time: about a record, so a record's head
        and body come in one read, while what is decrypted stays in the processor's cache until
        it is copied out (a read-ahead of 1 MB cost a third of the rate). */
    constexpr size_t readAheadBytes = 16 * 1024;

    std::string errnoText (int error) { return std::strerror (error); }

    // Empties OpenSSL's error queue for this thread, oldest entry first, so two entries give
    // "first; second". An empty queue gives "unknown error".
    std::string tlsErrorText()
    {
        std::string text;
        while (const auto code = ERR_get_error())
        {
            char buffer[256] = {};
            ERR_error_string_n (code, buffer, sizeof (buffer));
            text += (text.empty() ? "" : "; ") + std::string (buffer);
        }
        return text.empty() ? "unknown error" : text;
    }

    bool isIpLiteral (const std::string& host)
    {
        // Large enough for either address form; only whether the parsing worked matters, the bytes
        // are dropped.
        in6_addr address {};
        return inet_pton (AF_INET, host.c_str(), &address) == 1 || inet_pton (AF_INET6, host.c_str(), &address) == 1;
    }

    int64_t millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    }
} // namespace

// Touches no network. The eventfd is made here so that cancel works even before open, and if
// making it failed, connectSocket reports that. A configured time-out of 30 s becomes 30000; zero
// becomes -1, which poll takes as no limit.
PackageConnection::PackageConnection (const web::uri& newAddress, std::vector<std::pair<std::string, std::string>> newFields,
                                      const web::http::client::http_client_config& newConfig)
    : address (newAddress),
      fields (std::move (newFields)),
      config (newConfig),
      tls (newAddress.scheme() == "https"),
      // No time-out at all waits as long as it takes (cancellation still ends the wait).
      timeoutMs (newConfig.timeout<std::chrono::milliseconds>().count() > 0 ? (int) newConfig.timeout<std::chrono::milliseconds>().count() : -1),
      cancelFd (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

PackageConnection::~PackageConnection()
{
    if (ssl != nullptr)
        SSL_free (ssl);
    // Closed separately, because SSL_set_fd leaves the descriptor's ownership with the caller.
    if (socketFd >= 0)
        ::close (socketFd);
    if (cancelFd >= 0)
        ::close (cancelFd);
}

void PackageConnection::cancel()
{
    // The flag is set before the write, so a thread woken by the eventfd finds it set and fail
    // picks the cancellation text. Nothing reads the eventfd's counter back, so it stays readable
    // and later polls return at once too.
    cancelled = true;
    const uint64_t one = 1;
    if (cancelFd >= 0)
        [[maybe_unused]] const auto written = ::write (cancelFd, &one, sizeof (one));
}

// Once cancelled is set, it replaces whatever text was passed, since a cancellation often shows up
// as some other error. That is why callers that react to a cancellation pass an empty text.
void PackageConnection::fail (const std::string& text) const
{
    throw PackageConnectionError (cancelled ? std::string ("The download was cancelled") : text);
}

bool PackageConnection::waitFor (bool forWriting, int waitMs)
{
    pollfd polled[2] = { { socketFd, (short) (forWriting ? POLLOUT : POLLIN), 0 }, { cancelFd, POLLIN, 0 } };
    for (;;)
    {
        if (cancelled)
            fail ({});
        // A result above zero may also mean an error or a hang-up on the socket, so true only
        // tells the caller to repeat its call, which then gets the data or the error. Zero is the
        // time-out and gives false.
        const auto result = ::poll (polled, 2, waitMs);
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            fail ("Failed to wait for the connection: " + errnoText (errno));
        if (cancelled || polled[1].revents != 0)
            fail ({});
        return result > 0;
    }
}

void PackageConnection::connectSocket()
{
    if (cancelFd < 0)
        fail ("Cannot create an event: " + errnoText (errno));

    const auto host = address.host();
    // A port that is not above 0 counts as not given, so https falls back to 443 and http to 80.
    const auto port = std::to_string (address.port() > 0 ? address.port() : (tls ? 443 : 80));

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const auto result = ::getaddrinfo (host.c_str(), port.c_str(), &hints, &found); result != 0)
        fail ("Cannot resolve " + host + ": " + gai_strerror (result));

    std::string failure = "no address";
    for (auto* candidate = found; candidate != nullptr; candidate = candidate->ai_next)
    {
        const int fd = ::socket (candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd < 0)
        {
            failure = errnoText (errno);
            continue;
        }

        // Stored before the connection stands, because waitFor polls this member, and because the
        // destructor then closes the descriptor if the wait throws.
        socketFd = fd;
        int error = 0;
        if (::connect (fd, candidate->ai_addr, candidate->ai_addrlen) != 0)
        {
            error = errno;
            if (error == EINPROGRESS)
            {
                try
                {
                    // The time-out counts for each address: with 30 s and two silent addresses,
                    // connecting can take 60 s.
                    error = waitFor (true, timeoutMs) ? 0 : ETIMEDOUT;
                }
                catch (...)
                {
                    ::freeaddrinfo (found);
                    throw;
                }
                // Being writable only means that the attempt is over; SO_ERROR tells whether it
                // succeeded, and puts 0 into error if so.
                socklen_t length = sizeof (error);
                if (error == 0 && ::getsockopt (fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }

        if (error == 0)
        {
            const int on = 1;
            ::setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
            ::freeaddrinfo (found);
            return;
        }

        failure = errnoText (error);
        ::close (fd);
        // Reset so the destructor cannot close this number again, which by then may belong to
        // another open file.
        socketFd = -1;
    }

    ::freeaddrinfo (found);
    fail ("Failed to connect to " + host + ":" + port + ": " + failure);
}

// Returns once the socket is ready in the direction OpenSSL asked for, which may be reading even
// during a write; the caller then repeats the same call. Any other outcome throws. It must
// directly follow the failed call on the same thread, as SSL_get_error looks at that thread's
// error queue.
void PackageConnection::waitForTls (int result, const char* what)
{
    switch (SSL_get_error (ssl, result))
    {
        case SSL_ERROR_WANT_READ:
            if (! waitFor (false, timeoutMs))
                fail (std::string (what) + ": the connection timed out");
            return;
        case SSL_ERROR_WANT_WRITE:
            if (! waitFor (true, timeoutMs))
                fail (std::string (what) + ": the connection timed out");
            return;
        default:
            break;
    }

    const auto verified = SSL_get_verify_result (ssl);
    if (verified != X509_V_OK)
        fail (std::string (what) + ": " + X509_verify_cert_error_string (verified));
    fail (std::string (what) + ": " + tlsErrorText());
}

void PackageConnection::startTls()
{
    // The same set-up the REST client gives its TLS context: the system's CA paths, then what the
    // configuration adds (a test or a deployment may trust a certificate of its own).
    boost::asio::ssl::context context (boost::asio::ssl::context::tls_client);
    context.set_options (boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2
                         | boost::asio::ssl::context::no_sslv3);
    context.set_default_verify_paths();
    if (const auto& setUp = config.get_ssl_context_callback())
        setUp (context);
    // Comes after the configuration's callback, so the callback cannot lower the limit.
    SSL_CTX_set_min_proto_version (context.native_handle(), TLS1_2_VERSION);
    // Records are taken from the socket many at a time, not header and body in two reads each.
    SSL_CTX_set_read_ahead (context.native_handle(), 1);
    SSL_CTX_set_default_read_buffer_len (context.native_handle(), readAheadBytes);

    // The SSL object holds its own reference to the underlying SSL_CTX, so it outlives the local
    // context that is destroyed on return.
    ssl = SSL_new (context.native_handle());
    if (ssl == nullptr)
        fail ("Cannot start TLS: " + tlsErrorText());

    const auto host = address.host();
    SSL_set_verify (ssl, config.validate_certificates() ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    auto* parameters = SSL_get0_param (ssl);
    X509_VERIFY_PARAM_set_hostflags (parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the certificate's IP entries and sent without SNI, which carries
    // host names only. A name is both checked and sent.
    if (isIpLiteral (host))
    {
        if (X509_VERIFY_PARAM_set1_ip_asc (parameters, host.c_str()) != 1)
            fail ("Cannot check the certificate against " + host);
    }
    else if (X509_VERIFY_PARAM_set1_host (parameters, host.c_str(), host.size()) != 1 || SSL_set_tlsext_host_name (ssl, host.c_str()) != 1)
        fail ("Cannot check the certificate against " + host);

    SSL_set_fd (ssl, socketFd);
    // A stale entry in the queue would make SSL_get_error report a failure where the stream only
    // wants to wait.
    ERR_clear_error();
    for (;;)
    {
        const auto result = SSL_connect (ssl);
        if (result == 1)
            return;
        waitForTls (result, "TLS handshake failed");
    }
}

void PackageConnection::sendAll (const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        if (tls)
        {
            ERR_clear_error();
            // After a want-read or want-write, OpenSSL expects the same data again; sent has not
            // moved, so the repeated call passes the same pointer and length.
            const auto result = SSL_write (ssl, data.data() + sent, (int) (data.size() - sent));
            if (result > 0)
                sent += (size_t) result;
            else
                waitForTls (result, "Failed to send the request");
            continue;
        }

        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // signal that would end the process.
        const auto result = ::send (socketFd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (result > 0)
            sent += (size_t) result;
        else if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (! waitFor (true, timeoutMs))
                fail ("Failed to send the request: the connection timed out");
        }
        else if (result < 0 && errno != EINTR)
            fail ("Failed to send the request: " + errnoText (errno));
    }
}

PackageConnection::Received PackageConnection::receive (uint8_t* buffer, size_t capacity, size_t& count)
{
    // Checked on each read as well, because a connection that always has data ready would not
    // reach waitFor.
    if (cancelled)
        fail ({});

    // Bytes that came with the head go out first, in as many calls as the buffer needs: 20 bytes
    // with a capacity of 8 leave as 8, 8 and 4.
    if (earlyTaken < early.size())
    {
        count = std::min (capacity, early.size() - earlyTaken);
        std::memcpy (buffer, early.data() + earlyTaken, count);
        earlyTaken += count;
        return Received::bytes;
    }

    if (tls)
    {
        ERR_clear_error();
        const auto result = SSL_read (ssl, buffer, (int) std::min (capacity, (size_t) (1 << 30)));
        if (result > 0)
        {
            count = (size_t) result;
            return Received::bytes;
        }
        switch (SSL_get_error (ssl, result))
        {
            // Callers poll only after this answer: OpenSSL may still hold bytes it has already
            // read from the socket, which poll would not see.
            case SSL_ERROR_WANT_READ: return Received::wouldBlock;
            case SSL_ERROR_WANT_WRITE:
                // Waited for here, because the callers answer wouldBlock by waiting for input
                // only.
                if (! waitFor (true, timeoutMs))
                    fail ("Failed to read response body: the connection timed out");
                return Received::wouldBlock;
            case SSL_ERROR_ZERO_RETURN: return Received::closed;
            default: return Received::cut; // a reset, or an end without the peer's close_notify
        }
    }

    const auto result = ::recv (socketFd, buffer, capacity, 0);
    if (result > 0)
    {
        count = (size_t) result;
        return Received::bytes;
    }
    if (result == 0)
        return Received::closed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return Received::wouldBlock;
    return Received::cut;
}

HttpAnswerHead PackageConnection::open()
{
    connectSocket();
    if (tls)
        startTls();

    const auto defaultPort = tls ? 443 : 80;
    auto request = "GET " + address.resource().to_string() + " HTTP/1.1\r\n";
    // The port is named only when it differs from the scheme's default: https on 8443 adds
    // ":8443", on 443 nothing.
    request += "Host: " + address.host() + (address.port() > 0 && address.port() != defaultPort ? ":" + std::to_string (address.port()) : "") + "\r\n";
    for (const auto& [name, value] : fields)
    {
        // A field that would end a line early could add fields of its own.
        if (name.find_first_of ("\r\n:") != std::string::npos || value.find_first_of ("\r\n") != std::string::npos)
            fail ("Refused to send the header field \"" + name + "\": it holds a line end");
        request += name + ": " + value + "\r\n";
    }
    request += "Connection: close\r\n\r\n";
    sendAll (request);

    std::vector<uint8_t> received;
    for (;;)
    {
        // The head arrives in small pieces; what follows it is the beginning of the body.
        uint8_t piece[16 * 1024];
        size_t count = 0;
        const auto result = receive (piece, sizeof (piece), count);
        if (result == Received::wouldBlock)
        {
            if (! waitFor (false, timeoutMs))
                fail ("Failed to read HTTP status line: the connection timed out");
            continue;
        }
        if (result != Received::bytes)
            fail ("Failed to read HTTP status line");

        received.insert (received.end(), piece, piece + count);
        // One piece can hold several heads, such as a 100 with the 200 right behind it, so the
        // bytes in hand are used up before more are read. The break leads back to the next
        // receive; continue looks at what followed an interim head.
        for (;;)
        {
            // The search is limited to the longest head allowed, and 0 means that no complete head
            // was found within it.
            const auto headSize = findEndOfAnswerHead (received.data(), std::min (received.size(), maxAnswerHeadSize));
            if (headSize == 0)
            {
                if (received.size() >= maxAnswerHeadSize)
                    fail ("The answer's head is too long");
                break;
            }

            std::string error;
            auto parsed = parseAnswerHead (received.data(), headSize, error);
            if (! parsed.has_value())
                fail ("Malformed answer: " + error);
            received.erase (received.begin(), received.begin() + (std::ptrdiff_t) headSize);

            // An interim answer (100 Continue and the like) is followed by the real one.
            if (parsed->status >= 100 && parsed->status < 200)
                continue;

            head = std::move (*parsed);
            early = std::move (received);
            earlyTaken = 0;
            remaining = head.contentLength;
            // A body known to be empty is ended at once, so readBody returns 0 without waiting for
            // a network that has nothing to send.
            bodyEnded = head.framing == HttpAnswerHead::Framing::none
                     || (head.framing == HttpAnswerHead::Framing::length && remaining == 0);
            return head;
        }
    }
}

size_t PackageConnection::readBody (uint8_t* buffer, size_t capacity, std::chrono::milliseconds flushAfter)
{
    const auto started = std::chrono::steady_clock::now();
    size_t filled = 0;

    while (filled < capacity && ! bodyEnded)
    {
        // Never 0 here, since a body of known length ends when remaining reaches 0. With 1000
        // bytes remaining and space for 4096, 1000 are asked for, so nothing past the body is
        // read.
        auto room = capacity - filled;
        if (head.framing == HttpAnswerHead::Framing::length)
            room = (size_t) std::min<int64_t> ((int64_t) room, remaining);

        size_t count = 0;
        const auto received = receive (buffer + filled, room, count);
        switch (received)
        {
            case Received::bytes:
                if (head.framing == HttpAnswerHead::Framing::chunked)
                {
                    bool ok = true;
                    // Decoding happens in place over the bytes just read, and only the decoded
                    // count advances filled, so the next read overwrites leftover framing. A piece
                    // of pure framing adds 0 and the loop goes on.
                    filled += chunks.decode (buffer + filled, count, ok);
                    if (! ok)
                        fail (std::string (truncatedBodyText) + ": broken chunk framing");
                    bodyEnded = chunks.isFinished();
                }
                else
                {
                    filled += count;
                    if (head.framing == HttpAnswerHead::Framing::length)
                    {
                        remaining -= (int64_t) count;
                        bodyEnded = remaining == 0;
                    }
                }
                break;

            case Received::wouldBlock:
            {
                // Bytes in hand wait for more only so long: a slow network still shows progress.
                const auto waited = millisecondsSince (started);
                // The time runs from the start of this call, not from the first byte.
                if (filled > 0 && waited >= flushAfter.count())
                    return filled;
                const auto waitMs = filled > 0 ? (int) std::min<int64_t> (flushAfter.count() - waited, timeoutMs) : timeoutMs;
                if (! waitFor (false, waitMs))
                {
                    if (filled > 0)
                        return filled;
                    fail (std::string (truncatedBodyText) + ": the connection timed out");
                }
                break;
            }

            case Received::closed:
            case Received::cut:
                // Only a body that runs until the end of the connection may end here, and only
                // at a clean end (over TLS the peer's close_notify), which tells an end from a cut.
                if (head.framing != HttpAnswerHead::Framing::untilClose || received == Received::cut)
                    fail (truncatedBodyText);
                bodyEnded = true;
                break;
        }
    }
    return filled;
}
} // namespace Api
