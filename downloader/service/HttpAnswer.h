#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Api
{
/** The head of an HTTP/1.x answer as the package reader takes it from the wire: the status line
    and the header fields, with how the body is framed. */
struct HttpAnswerHead
{
    enum class Framing { none, length, chunked, untilClose };

    int status = 0;
    std::string reason;
    /** Field names as sent, values without surrounding blanks, in the order received. */
    std::vector<std::pair<std::string, std::string>> fields;
    Framing framing = Framing::untilClose;
    /** The Content-Length for Framing::length; -1 otherwise. */
    int64_t contentLength = -1;

    /** The value of the first field of this name (names compared without regard to case), or empty. */
    std::string field (const std::string& name) const;
    bool hasField (const std::string& name) const;
};

/** The longest answer head the reader accepts. */
constexpr size_t maxAnswerHeadSize = 64 * 1024;

/** The number of bytes the head takes at the start of the data (through the blank line after
    the fields), or 0 when the blank line has not arrived yet. */
size_t findEndOfAnswerHead (const uint8_t* data, size_t size);

/** Parses a complete head (the bytes findEndOfAnswerHead counted) of the answer to a GET.
    Empty, with the reason in error, for a malformed status line or field, a Content-Length that
    is not one number, or a transfer coding other than chunked. */
std::optional<HttpAnswerHead> parseAnswerHead (const uint8_t* data, size_t size, std::string& error);

/** Takes the framing out of a chunked body as it arrives, in place. One body, one thread. */
class ChunkedBodyDecoder
{
public:
    /** Removes the chunk framing from the bytes, moving the body bytes among them to the front,
        and returns how many body bytes the front now holds. Bytes after the body's end are
        ignored. False in ok when the framing is broken (then nothing more is taken). */
    size_t decode (uint8_t* data, size_t size, bool& ok);

    /** True once the last chunk and the trailer have arrived. */
    bool isFinished() const { return state == State::finished; }

private:
    enum class State { size, extension, sizeLineEnd, data, dataEnd, dataLineEnd, trailer, trailerLineEnd, finished, failed };

    State state = State::size;
    uint64_t remaining = 0;
    int sizeDigits = 0;
    size_t lineLength = 0;
    bool trailerLineEmpty = true;
};
} // namespace Api
