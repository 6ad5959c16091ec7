/*
 * Checks the parsing of an HTTP answer head and the decoding of a chunked body on bytes in memory,
 * without a connection. A head is first measured up to its blank line and only then parsed,
 * whereas the decoder takes a body in pieces and keeps its position between calls. Tables hold the
 * accepted and refused inputs.
 */
#include "downloader/service/HttpAnswer.h"

#include <gtest/gtest.h>

#include <cstring>

using Api::HttpAnswerHead;

namespace
{
// A size of 0 means the head is incomplete; error then stays untouched, which sets this case apart
// from a refused head. Bytes after the blank line are not passed to the parser.
std::optional<HttpAnswerHead> parse (const std::string& text, std::string& error)
{
    const auto* data = reinterpret_cast<const uint8_t*> (text.data());
    const auto size = Api::findEndOfAnswerHead (data, text.size());
    return size == 0 ? std::nullopt : Api::parseAnswerHead (data, size, error);
}

/** Decodes the chunked text fed in pieces of the given size. */
std::string decodeInPieces (const std::string& wire, size_t pieceSize, bool& ok, bool& finished)
{
    Api::ChunkedBodyDecoder decoder;
    std::string body;
    ok = true;
    for (size_t at = 0; at < wire.size() && ok; at += pieceSize)
    {
        std::string piece = wire.substr (at, pieceSize);
        // decode works in place: it leaves the body bytes at the front of the piece and returns
        // their number. It therefore needs a writable copy, of which only the first n bytes are
        // kept.
        const auto n = decoder.decode (reinterpret_cast<uint8_t*> (piece.data()), piece.size(), ok);
        body += piece.substr (0, n);
    }
    finished = decoder.isFinished();
    return body;
}
} // namespace

TEST (HttpAnswerHeads, StatusFieldsAndFraming)
{
    struct Case { const char* wire; int status; const char* reason; HttpAnswerHead::Framing framing; int64_t length; };
    // Chunked framing overrides a Content-Length, so the 99 is dropped and the length is -1. Equal
    // repeated lengths count as one, bare line feeds are accepted, and a 200 with neither field is
    // read until the connection closes.
    const Case cases[] = {
        { "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nETag: \"a\"\r\n\r\n", 200, "OK", HttpAnswerHead::Framing::length, 12 },
        { "HTTP/1.1 206 Partial Content\r\ncontent-length:  5 \r\n\r\n", 206, "Partial Content", HttpAnswerHead::Framing::length, 5 },
        { "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 99\r\n\r\n", 200, "OK", HttpAnswerHead::Framing::chunked, -1 },
        { "HTTP/1.0 200\nServer: x\n\n", 200, "", HttpAnswerHead::Framing::untilClose, -1 },
        { "HTTP/1.1 204 No Content\r\n\r\n", 204, "No Content", HttpAnswerHead::Framing::none, -1 },
        { "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n", 416, "Range Not Satisfiable", HttpAnswerHead::Framing::length, 0 },
        { "HTTP/1.1 200 OK\r\nContent-Length: 7, 7\r\n\r\n", 200, "OK", HttpAnswerHead::Framing::length, 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.wire);
        std::string error;
        const auto head = parse (c.wire, error);
        ASSERT_TRUE (head.has_value()) << error;
        EXPECT_EQ (head->status, c.status);
        EXPECT_EQ (head->reason, c.reason);
        EXPECT_EQ (head->framing, c.framing);
        EXPECT_EQ (head->contentLength, c.length);
    }

    std::string error;
    // Field names match in any case, and the text after the blank line does not belong to the
    // head.
    const auto head = parse ("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n\r\nbody", error);
    ASSERT_TRUE (head.has_value());
    EXPECT_EQ (head->field ("etag"), "\"v1\"");
    EXPECT_EQ (head->field ("Last-Modified"), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ (head->field ("Content-Range"), "");
}

TEST (HttpAnswerHeads, MalformedHeadsAreRefused)
{
    // Lengths that contradict each other, are negative or exceed 64 bits are refused, as is a
    // transfer coding other than a single "chunked".
    const char* const cases[] = {
        "HTTP/2 200 OK\r\n\r\n",
        "HTTP/1.1 20 OK\r\n\r\n",
        "HTTP/1.1 200OK\r\n\r\n",
        "HTTP/1.1 200 OK\r\nNo colon here\r\n\r\n",
        "HTTP/1.1 200 OK\r\n folded: value\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n",
    };
    for (const auto* wire : cases)
    {
        std::string error;
        EXPECT_FALSE (parse (wire, error).has_value()) << wire;
        EXPECT_FALSE (error.empty()) << wire;
    }

    // The 23 bytes are 17 for the status line and 6 for the field, line ends included.
    EXPECT_EQ (Api::findEndOfAnswerHead (reinterpret_cast<const uint8_t*> ("HTTP/1.1 200 OK\r\nA: b\r\n"), 23), 0u)
        << "a head without its blank line is not complete";
}

TEST (ChunkedBodies, DecodeWhereverTheNetworkCutsThePieces)
{
    // Sizes are hexadecimal, so 1A announces the 26 letters. The extension after the semicolon,
    // the trailer and the text behind the final blank line must not reach the body.
    const std::string wire = "5;name=value\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nTrailer: x\r\n\r\nafter the body";
    // Size 1 splits every line end and number, while the largest size delivers the whole text in
    // one call.
    for (size_t pieceSize = 1; pieceSize <= wire.size(); ++pieceSize)
    {
        bool ok = false, finished = false;
        EXPECT_EQ (decodeInPieces (wire, pieceSize, ok, finished), "helloabcdefghijklmnopqrstuvwxyz") << pieceSize;
        EXPECT_TRUE (ok);
        EXPECT_TRUE (finished);
    }

    // A body cut off is not finished; broken framing stops the decoder for good.
    bool ok = false, finished = false;
    // The second chunk announces 3 bytes but 2 arrive: they are delivered, and the state is
    // unfinished without being an error.
    EXPECT_EQ (decodeInPieces ("5\r\nhello\r\n3\r\nab", 4, ok, finished), "helloab");
    EXPECT_TRUE (ok);
    EXPECT_FALSE (finished);

    for (const std::string broken : { "x\r\n", "5\r\nhelloXX", "5\nhello\r\n", "1234567890ABCDEF\r\n", "\r\n", "5\r\nhello\r\n0\r\n\n" })
    {
        // The appended chunks are valid, so a decoder that tolerated the break could reach the
        // end. The comma runs the decoding first and then reads ok.
        EXPECT_EQ ((decodeInPieces (broken + "3\r\nabc\r\n0\r\n\r\n", 3, ok, finished), ok), false) << broken;
        EXPECT_FALSE (finished) << broken;
    }
}
