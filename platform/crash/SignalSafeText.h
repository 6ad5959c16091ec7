#pragma once

#include <cstddef>
#include <cstdint>

namespace velorin::crash
{
/**
    Text built in a caller's fixed buffer, for code that may run after a crash signal: no
    allocation, no lock, no locale, nothing from the C library's formatting. Text that does not
    fit is cut off and the object remembers it (hasOverflowed); the buffer always holds a
    terminated string.
*/
class FixedText
{
public:
    FixedText (char* storage, size_t capacityIncludingTerminator) noexcept;

    FixedText& append (const char* text) noexcept;
    FixedText& append (const char* text, size_t length) noexcept;
    FixedText& append (char c) noexcept;

    /** Decimal digits, at least minimumDigits of them (zero-padded). */
    FixedText& appendUnsigned (uint64_t value, int minimumDigits = 1) noexcept;
    FixedText& appendSigned (int64_t value) noexcept;
    FixedText& appendHex (uint64_t value, int minimumDigits = 1) noexcept;

    /** The framework's default text of a double (what juce::String (double) and a default
        std::ostream write: six significant digits, trailing zeros dropped, exponent form below
        1e-4 and from 1e6 on; "nan", "inf", "-inf"). */
    FixedText& appendDouble (double value) noexcept;

    void clear() noexcept;
    const char* text() const noexcept { return storage; }
    size_t length() const noexcept { return used; }
    bool hasOverflowed() const noexcept { return overflowed; }

private:
    char* storage;
    size_t capacity;
    size_t used = 0;
    bool overflowed = false;
};

/** A FixedText with its own storage. */
template <size_t bufferCapacity>
class FixedTextBuffer : public FixedText
{
public:
    FixedTextBuffer() noexcept : FixedText (buffer, bufferCapacity) {}
    FixedTextBuffer (const FixedTextBuffer&) = delete;
    FixedTextBuffer& operator= (const FixedTextBuffer&) = delete;

private:
    char buffer[bufferCapacity] {};
};

/** Length of a terminated string. */
size_t textLength (const char* text) noexcept;

/** True when both texts are equal, ASCII letters compared without case. */
bool equalsIgnoringCase (const char* a, const char* b) noexcept;

/** Reads a whole small file (a /proc file) into the buffer with direct system calls and
    terminates it; the number of bytes read, or -1 when it cannot be opened. */
long readSmallFile (const char* path, char* buffer, size_t capacity) noexcept;

/** Finds the line starting with "<key>:" in text like /proc/meminfo and parses the first
    number after it; false when there is none. */
bool findNumberAfterKey (const char* text, const char* key, uint64_t& value) noexcept;

/** Local date and time of a moment as "YYYY-MM-DDThh:mm:ss.mmm" followed by "Z" when the
    offset from UTC is zero, otherwise "+hh:mm" or "-hh:mm". */
void appendIsoLocalTime (FixedText& text, int64_t utcMilliseconds, int utcOffsetSeconds) noexcept;
} // namespace velorin::crash
