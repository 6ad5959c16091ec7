// Fuzz entry point of the package reader's answer parsing: the input is what a server sends. The
// head is looked for and parsed the way the reader does it, and whatever follows it is decoded as
// a chunked body, whole and in pieces of every size the input's first byte picks, which must give
// the same body bytes.

#include "downloader/service/HttpAnswer.h"
#include "tests/common/fuzz/FuzzTarget.h"

#include <algorithm>

using velorin::test::fuzz::check;

namespace
{
std::vector<uint8_t> decode (std::vector<uint8_t> wire, size_t pieceSize, bool& ok, bool& finished)
{
    Api::ChunkedBodyDecoder decoder;
    std::vector<uint8_t> body;
    ok = true;
    for (size_t at = 0; at < wire.size() && ok; at += pieceSize)
    {
        const auto length = std::min (pieceSize, wire.size() - at);
        const auto n = decoder.decode (wire.data() + at, length, ok);
        check (n <= length, "a piece decodes to at most its own length");
        body.insert (body.end(), wire.data() + at, wire.data() + at + n);
    }
    finished = decoder.isFinished();
    return body;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto limit = std::min (size, Api::maxAnswerHeadSize);
    const auto headSize = Api::findEndOfAnswerHead (data, limit);
    check (headSize <= limit, "the head lies inside the input");

    if (headSize > 0)
    {
        std::string error;
        const auto head = Api::parseAnswerHead (data, headSize, error);
        check (head.has_value() || ! error.empty(), "a refused head says why");
        if (head.has_value())
        {
            check (head->status >= 0 && head->status <= 999, "the status has three digits");
            check ((head->framing == Api::HttpAnswerHead::Framing::length) == (head->contentLength >= 0), "a length comes with length framing");
            for (const auto& [name, value] : head->fields)
                check (! name.empty() && name.find_first_of (std::string (":\r\n\0 ", 5)) == std::string::npos, "a field name is a token");
        }
    }

    const std::vector<uint8_t> body (data + headSize, data + size);
    bool wholeOk = false, wholeFinished = false, piecesOk = false, piecesFinished = false;
    const auto whole = decode (body, std::max<size_t> (body.size(), 1), wholeOk, wholeFinished);
    const auto pieces = decode (body, size > 0 ? (size_t) data[0] % 17 + 1 : 1, piecesOk, piecesFinished);
    check (whole == pieces && wholeOk == piecesOk && wholeFinished == piecesFinished, "the pieces do not change the body");
    return 0;
}
