/*
 * Turns numbers, doubles and times into text in a caller's buffer, and reads small key-and-number
 * files, without using the heap. The number and time writers work out their digits and pass them
 * to the append that takes a length, which alone advances used and records overflow. A cut does
 * not stop a chain of appends: the later ones still run but add nothing, so asking hasOverflowed
 * once at the end is enough. readSmallFile leaves terminated text that findNumberAfterKey can scan
 * directly.
 */
#include "platform/crash/SignalSafeText.h"

#include "platform/crash/SysCalls.h"

#include <cmath>

namespace velorin::crash
{
FixedText::FixedText (char* newStorage, size_t capacityIncludingTerminator) noexcept
    : storage (newStorage), capacity (capacityIncludingTerminator)
{
    clear();
}

void FixedText::clear() noexcept
{
    used = 0;
    overflowed = false;

    // A capacity of 0 has no room even for the terminator, so storage is not touched.
    if (capacity > 0)
        storage[0] = 0;
}

FixedText& FixedText::append (const char* text, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i)
    {
        // One place is kept for the terminator: with a capacity of 4, three characters go in and a
        // fourth sets overflowed. Written as used + 1, the test also holds for a capacity of 0,
        // where capacity - 1 would wrap.
        if (used + 1 >= capacity)
        {
            overflowed = true;
            break;
        }

        storage[used++] = text[i];
    }

    if (capacity > 0)
        storage[used] = 0;

    return *this;
}

// The text must not be null, since textLength reads it at once.
FixedText& FixedText::append (const char* text) noexcept { return append (text, textLength (text)); }

FixedText& FixedText::append (char c) noexcept { return append (&c, 1); }

FixedText& FixedText::appendUnsigned (uint64_t value, int minimumDigits) noexcept
{
    char digits[24];
    int count = 0;

    // Digits come out lowest first, so 305 is stored as 5, 0, 3 and the last loop emits it in
    // reverse. Testing after the body gives the value 0 its one digit.
    do
    {
        digits[count++] = (char) ('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < (int) sizeof (digits));

    // Padding goes behind the highest digit of the reversed array and so prints in front: 7 with
    // minimumDigits 3 gives 007. Widths above 24 are cut to the array's size.
    while (count < minimumDigits && count < (int) sizeof (digits))
        digits[count++] = '0';

    while (count > 0)
        append (digits[--count]);

    return *this;
}

FixedText& FixedText::appendSigned (int64_t value) noexcept
{
    if (value < 0)
    {
        append ('-');
        // Negating after the cast to unsigned also covers the lowest int64_t, whose magnitude does
        // not fit the signed type.
        return appendUnsigned (0 - (uint64_t) value);
    }

    return appendUnsigned ((uint64_t) value);
}

FixedText& FixedText::appendHex (uint64_t value, int minimumDigits) noexcept
{
    char digits[20];
    int count = 0;

    // A 64-bit value has at most 16 hex digits, so this loop needs no bound; the padding below
    // does.
    do
    {
        digits[count++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);

    while (count < minimumDigits && count < (int) sizeof (digits))
        digits[count++] = '0';

    while (count > 0)
        append (digits[--count]);

    return *this;
}

// Scales the value to a six-digit integer and a decimal exponent, then places the point by hand.
// 1234567 becomes mantissa 123457 with exponent 6 and prints as 1.23457e+06.
FixedText& FixedText::appendDouble (double value) noexcept
{
    constexpr int significantDigits = 6; // a default stream's precision
    constexpr uint64_t lowestMantissa = 100000;    // 10^(significantDigits - 1)
    constexpr uint64_t mantissaLimit = 1000000;    // 10^significantDigits

    if (std::isnan (value))
        return append (std::signbit (value) ? "-nan" : "nan");

    // The sign is written before the zero test, so negative zero prints as -0.
    if (std::signbit (value))
        append ('-');

    if (std::isinf (value))
        return append ("inf");

    const long double magnitude = std::fabs ((long double) value);

    if (magnitude == 0)
        return append ('0');

    // The decimal exponent and the six significant digits, rounded to nearest.
    int exponent = (int) std::floor (std::log10 (magnitude));
    uint64_t mantissa = 0;

    // Rounding can push the mantissa out of its six digits, so it is checked and scaled again.
    // 999999.5 starts with exponent 5 and rounds to 1000000; the second pass, with exponent 6,
    // gives 100000 and ends the loop.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto scaled = magnitude / std::pow (10.0L, (long double) (exponent - (significantDigits - 1)));
        mantissa = (uint64_t) std::llround (scaled);

        if (mantissa >= mantissaLimit)
            ++exponent;
        else if (mantissa < lowestMantissa)
            --exponent;
        else
            break;
    }

    if (mantissa >= mantissaLimit)
    {
        mantissa /= 10;
        ++exponent;
    }

    char digits[significantDigits];

    for (int i = significantDigits - 1; i >= 0; --i)
    {
        digits[i] = (char) ('0' + mantissa % 10);
        mantissa /= 10;
    }

    int lastDigit = significantDigits - 1; // the last one that is not a trailing zero

    while (lastDigit > 0 && digits[lastDigit] == '0')
        --lastDigit;

    if (exponent < -4 || exponent >= significantDigits)
    {
        append (digits[0]);

        if (lastDigit > 0)
            append ('.').append (digits + 1, (size_t) lastDigit);

        append ('e').append (exponent < 0 ? '-' : '+');
        return appendUnsigned ((uint64_t) std::abs (exponent), 2);
    }

    if (exponent < 0)
    {
        append ("0.");

        // The zeros between the point and the first digit: 0.00012 has exponent -4, so three are
        // written before 12.
        for (int i = -1; i > exponent; --i)
            append ('0');

        return append (digits, (size_t) lastDigit + 1);
    }

    // The whole part keeps its trailing zeros, which lastDigit leaves out: 100000 has lastDigit 0
    // but exponent 5, so six digits are written. For 1234.5 this writes 1234 and the next step
    // adds .5.
    append (digits, (size_t) exponent + 1);

    if (lastDigit > exponent)
        append ('.').append (digits + exponent + 1, (size_t) (lastDigit - exponent));

    return *this;
}

size_t textLength (const char* text) noexcept
{
    size_t length = 0;

    while (text[length] != 0)
        ++length;

    return length;
}

bool equalsIgnoringCase (const char* a, const char* b) noexcept
{
    const auto lower = [] (char c) { return (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c; };

    for (;; ++a, ++b)
    {
        if (lower (*a) != lower (*b))
            return false;

        // Both characters are equal here, so one terminator means that both texts have ended; a
        // shorter text has already failed the test above.
        if (*a == 0)
            return true;
    }
}

long readSmallFile (const char* path, char* buffer, size_t capacity) noexcept
{
    const auto fd = sys::openFile (path, O_RDONLY);

    if (fd < 0)
    {
        if (capacity > 0)
            buffer[0] = 0;

        return -1;
    }

    size_t used = 0;

    // A read may return less than was asked for, so reading goes on until the end of the file, an
    // error or a full buffer. One byte stays free for the terminator; a longer file is cut to
    // capacity - 1 bytes.
    while (used + 1 < capacity)
    {
        const auto got = sys::readSome ((int) fd, buffer + used, capacity - 1 - used);

        if (got < 0 && errno == EINTR)
            continue;

        // An error after a successful open also ends here, and the bytes read so far are returned
        // rather than -1.
        if (got <= 0)
            break;

        used += (size_t) got;
    }

    buffer[used] = 0;
    sys::closeFile ((int) fd);
    return (long) used;
}

bool findNumberAfterKey (const char* text, const char* key, uint64_t& value) noexcept
{
    const auto keyLength = textLength (key);

    for (const char* line = text; *line != 0;)
    {
        bool matches = true;

        // Stopping at the first mismatch also keeps the scan inside the text, because its
        // terminator matches no character of the key.
        for (size_t i = 0; i < keyLength && matches; ++i)
            matches = line[i] == key[i];

        // The colon must follow directly, so the key MemFree does not match a line that starts
        // with MemFreeable.
        if (matches && line[keyLength] == ':')
        {
            const char* p = line + keyLength + 1;

            while (*p == ' ' || *p == '\t')
                ++p;

            // The first line with the key decides: without a digit there the search ends, and
            // value keeps what it held.
            if (*p < '0' || *p > '9')
                return false;

            uint64_t number = 0;

            for (; *p >= '0' && *p <= '9'; ++p)
                number = number * 10 + (uint64_t) (*p - '0');

            value = number;
            return true;
        }

        while (*line != 0 && *line != '\n')
            ++line;

        if (*line == '\n')
            ++line;
    }

    return false;
}

void appendIsoLocalTime (FixedText& text, int64_t utcMilliseconds, int utcOffsetSeconds) noexcept
{
    constexpr int64_t millisecondsPerDay = 86400000;
    const auto localMilliseconds = utcMilliseconds + (int64_t) utcOffsetSeconds * 1000;

    auto days = localMilliseconds / millisecondsPerDay;
    auto withinDay = localMilliseconds % millisecondsPerDay;

    // Division truncates toward zero, so moments before 1970 need a borrow: -1 ms gives day 0 and
    // -1, which becomes day -1 and 86399999, or 23:59:59.999.
    if (withinDay < 0)
    {
        withinDay += millisecondsPerDay;
        --days;
    }

    // Civil date from a count of days since 1970-01-01 (proleptic Gregorian calendar, eras of
    // 400 years counted from 0000-03-01).
    const int64_t shifted = days + 719468;
    // Rounds down for negative counts too, so dayOfEra stays within 0 to 146096.
    const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const int64_t dayOfEra = shifted - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counting from March puts the leap day at the end of the year, and each five months from
    // March then span 153 days. For 1970-01-01 dayOfYear is 306, which gives monthFromMarch 10,
    // day 1 and month 1.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    const auto hours = withinDay / 3600000;
    const auto minutes = withinDay / 60000 % 60;
    const auto seconds = withinDay / 1000 % 60;
    const auto milliseconds = withinDay % 1000;

    text.appendUnsigned ((uint64_t) year, 4).append ('-');
    text.appendUnsigned ((uint64_t) month, 2).append ('-');
    text.appendUnsigned ((uint64_t) day, 2).append ('T');
    text.appendUnsigned ((uint64_t) hours, 2).append (':');
    text.appendUnsigned ((uint64_t) minutes, 2).append (':');
    text.appendUnsigned ((uint64_t) seconds, 2).append ('.');
    text.appendUnsigned ((uint64_t) milliseconds, 3);

    if (utcOffsetSeconds == 0)
    {
        text.append ('Z');
        return;
    }

    // The sign belongs to the whole offset, so -00:30 keeps its minus.
    const auto offsetMinutes = std::abs (utcOffsetSeconds) / 60;
    text.append (utcOffsetSeconds < 0 ? '-' : '+');
    // An offset of 20700 seconds is 345 minutes and prints as +05:45.
    text.appendUnsigned ((uint64_t) (offsetMinutes / 60), 2).append (':');
    text.appendUnsigned ((uint64_t) (offsetMinutes % 60), 2);
}
} // namespace velorin::crash
