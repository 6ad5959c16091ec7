// The answer target's seed corpus (answers to a package request as servers send them, with
// chunked and length-framed bodies, and broken ones) and the words of HTTP heads and chunk framing.

#include "tests/common/fuzz/FuzzTarget.h"

namespace velorin::test::fuzz
{
namespace
{
std::vector<std::string> answers()
{
    return {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nETag: \"a-1\"\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n\r\nhello",
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-14/15\r\nContent-Length: 5\r\n\r\nworld",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;note=first\r\nhello\r\n1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nTrailer-Note: end\r\n\r\n",
        "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */15\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}",
        "HTTP/1.0 200\nServer: x\n\nbody until close",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloXX3\r\nabc\r\n0\r\n\r\n",
    };
}

std::vector<std::string> httpWords()
{
    return { "HTTP/1.1 ", "HTTP/1.0 ", "\r\n", "\r\n\r\n", "\n", ": ", "Content-Length", "Transfer-Encoding", "chunked",
             "Content-Range", "ETag", "0\r\n\r\n", ";", "FFFFFFFFFFFFFFF", "999999999999999999", ",", " ", "\t",
             std::string (1, '\0') };
}
} // namespace

const Target target { [] { return textSeeds ("answer", ".http", answers()); }, noFieldOffsets, httpWords };
} // namespace velorin::test::fuzz
