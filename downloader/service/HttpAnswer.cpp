#include "downloader/service/HttpAnswer.h"

#include <algorithm>
#include <cstring>

namespace Api
{
namespace
{
    /** The longest chunk-size line (with extensions) or trailer line taken. */
    constexpr size_t maxLineLength = 4096;
    /** Hex digits of a chunk size: 15 keep it far inside 64 bits. */
    constexpr int maxSizeDigits = 15;

    char lower (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

    bool sameName (const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (char x, char y) { return lower (x) == lower (y); });
    }

    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t");
        if (first == std::string::npos)
            return {};
        return text.substr (first, text.find_last_not_of (" \t") - first + 1);
    }

    bool isTokenChar (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c != '\0' && std::strchr ("!#$%&'*+-.^_`|~", c) != nullptr);
    }

    bool isDigits (const std::string& text)
    {
        return ! text.empty() && std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
    }

    int hexValue (uint8_t c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    /** The comma-separated items of a field value, trimmed, empty items left out. */
    std::vector<std::string> listItems (const std::string& value)
    {
        std::vector<std::string> items;
        size_t start = 0;
        while (start <= value.size())
        {
            const auto end = std::min (value.find (',', start), value.size());
            if (auto item = trimmed (value.substr (start, end - start)); ! item.empty())
                items.push_back (std::move (item));
            start = end + 1;
        }
        return items;
    }
} // namespace

std::string HttpAnswerHead::field (const std::string& name) const
{
    for (const auto& [fieldName, value] : fields)
        if (sameName (fieldName, name))
            return value;
    return {};
}

bool HttpAnswerHead::hasField (const std::string& name) const
{
    return std::any_of (fields.begin(), fields.end(), [&] (const auto& f) { return sameName (f.first, name); });
}

size_t findEndOfAnswerHead (const uint8_t* data, size_t size)
{
    // A bare line feed ends a line too, as lenient clients take it.
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != '\n')
            continue;
        if (i + 1 < size && data[i + 1] == '\n')
            return i + 2;
        if (i + 2 < size && data[i + 1] == '\r' && data[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

std::optional<HttpAnswerHead> parseAnswerHead (const uint8_t* data, size_t size, std::string& error)
{
    std::vector<std::string> lines;
    {
        size_t start = 0;
        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] != '\n')
                continue;
            auto end = i;
            if (end > start && data[end - 1] == '\r')
                --end;
            lines.emplace_back (reinterpret_cast<const char*> (data) + start, end - start);
            start = i + 1;
        }
    }

    while (! lines.empty() && lines.back().empty())
        lines.pop_back();

    if (lines.empty())
    {
        error = "empty answer head";
        return std::nullopt;
    }

    HttpAnswerHead head;
    const auto& statusLine = lines.front();
    // "HTTP/1.x 200 OK": the version, one blank, three digits, then the optional reason.
    if (statusLine.size() < 12 || statusLine.compare (0, 7, "HTTP/1.") != 0 || statusLine[8] != ' '
        || ! isDigits (statusLine.substr (9, 3)) || (statusLine.size() > 12 && statusLine[12] != ' '))
    {
        error = "malformed status line";
        return std::nullopt;
    }
    head.status = std::stoi (statusLine.substr (9, 3));
    head.reason = statusLine.size() > 13 ? trimmed (statusLine.substr (13)) : std::string();

    for (size_t i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto colon = line.find (':');
        if (colon == 0 || colon == std::string::npos
            || ! std::all_of (line.begin(), line.begin() + (std::ptrdiff_t) colon, isTokenChar))
        {
            error = "malformed header field";
            return std::nullopt;
        }
        head.fields.emplace_back (line.substr (0, colon), trimmed (line.substr (colon + 1)));
    }

    bool chunked = false;
    std::string length;
    for (const auto& [name, value] : head.fields)
    {
        if (sameName (name, "Transfer-Encoding"))
        {
            for (const auto& coding : listItems (value))
            {
                // Chunked, once and last, is the only coding a package body may come in.
                if (chunked || ! sameName (coding, "chunked"))
                {
                    error = "unsupported transfer coding \"" + value + "\"";
                    return std::nullopt;
                }
                chunked = true;
            }
        }
        else if (sameName (name, "Content-Length"))
        {
            for (const auto& item : listItems (value))
            {
                if (! isDigits (item) || item.size() > 18 || (! length.empty() && item != length))
                {
                    error = "invalid Content-Length \"" + value + "\"";
                    return std::nullopt;
                }
                length = item;
            }
            if (length.empty())
            {
                error = "invalid Content-Length \"" + value + "\"";
                return std::nullopt;
            }
        }
    }

    if ((head.status >= 100 && head.status < 200) || head.status == 204 || head.status == 304)
        head.framing = HttpAnswerHead::Framing::none;
    else if (chunked)
        head.framing = HttpAnswerHead::Framing::chunked;
    else if (! length.empty())
    {
        head.framing = HttpAnswerHead::Framing::length;
        head.contentLength = std::stoll (length);
    }
    return head;
}

size_t ChunkedBodyDecoder::decode (uint8_t* data, size_t size, bool& ok)
{
    size_t out = 0;
    size_t in = 0;
    const auto fail = [&]
    {
        state = State::failed;
        ok = false;
        return out;
    };

    ok = state != State::failed;
    if (! ok)
        return 0;

    while (in < size && state != State::finished)
    {
        if (state == State::data)
        {
            const auto n = (size_t) std::min<uint64_t> (remaining, size - in);
            if (out != in)
                std::memmove (data + out, data + in, n);
            out += n;
            in += n;
            remaining -= n;
            if (remaining == 0)
                state = State::dataEnd;
            continue;
        }

        const auto c = data[in++];
        switch (state)
        {
            case State::size:
                if (const auto digit = hexValue (c); digit >= 0)
                {
                    if (++sizeDigits > maxSizeDigits)
                        return fail();
                    remaining = remaining * 16 + (uint64_t) digit;
                }
                else if (sizeDigits == 0)
                    return fail();
                else if (c == ';' || c == ' ' || c == '\t')
                    state = State::extension;
                else if (c == '\r')
                    state = State::sizeLineEnd;
                else
                    return fail();
                lineLength = 0;
                break;

            case State::extension:
                if (c == '\r')
                    state = State::sizeLineEnd;
                else if (c == '\n' || ++lineLength > maxLineLength)
                    return fail();
                break;

            case State::sizeLineEnd:
                if (c != '\n')
                    return fail();
                sizeDigits = 0;
                lineLength = 0;
                trailerLineEmpty = true;
                state = remaining == 0 ? State::trailer : State::data;
                break;

            case State::dataEnd:
                if (c != '\r')
                    return fail();
                state = State::dataLineEnd;
                break;

            case State::dataLineEnd:
                if (c != '\n')
                    return fail();
                state = State::size;
                break;

            case State::trailer:
                if (c == '\r')
                    state = State::trailerLineEnd;
                else if (c == '\n' || ++lineLength > maxLineLength)
                    return fail();
                else
                    trailerLineEmpty = false;
                break;

            case State::trailerLineEnd:
                if (c != '\n')
                    return fail();
                lineLength = 0;
                state = trailerLineEmpty ? State::finished : State::trailer;
                trailerLineEmpty = true;
                break;

            case State::data:
            case State::finished:
            case State::failed:
                break;
        }
    }
    return out;
}
} // namespace Api
