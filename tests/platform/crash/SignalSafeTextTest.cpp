/*
 * Compares the text helpers of the crash path with outside references: the JUCE string class for
 * doubles, the C library's calendar for dates, and fixed expected strings elsewhere. Each test
 * writes into a fixed-size buffer on the stack and reads it back as a C string. Hand-picked edge
 * cases come first, and the number and date tests then add random values from fixed seeds, so a
 * failure repeats on the next run. The last test also reads the live /proc/meminfo, so it needs
 * Linux.
 */
#include "platform/crash/SignalSafeText.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace velorin::crash;

namespace
{
std::string doubleText (double value)
{
    FixedTextBuffer<64> text;
    text.appendDouble (value);
    return text.text();
}
} // namespace

// The crash path writes CPU figures as the framework writes a double; they must agree.
TEST (SignalSafeText, DoublesReadAsTheFrameworkWritesThem)
{
    // Many entries sit beside a point where rounding changes the digit count: to six significant
    // digits 99.99999 becomes 100, while 99.999949 stays 99.9999.
    const double table[] = { 0.0, -0.0, 1.0, -1.0, 0.5, 12.5, 100.0, 99.99999, 99.999949, 33.333333333,
                             1e-4, 9.99999e-5, 0.000123456789, 123456.0, 999999.0, 999999.5, 1e6, 1234567.0,
                             2.5e-7, 6.02214076e23, 44100.0, 48000.0, 0.1, 0.3, 1.0 / 3.0, 250.0, 1e15 };

    for (auto value : table)
        EXPECT_EQ (doubleText (value), juce::String (value).toStdString()) << value;

    EXPECT_EQ (doubleText (std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ (doubleText (-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ (doubleText (std::numeric_limits<double>::quiet_NaN()), "nan");

    juce::Random random (79);

    for (int i = 0; i < 20000; ++i)
    {
        // Log-uniform over the range CPU shares and sizes take, and beyond.
        const auto value = std::pow (10.0, random.nextDouble() * 16.0 - 8.0) * (random.nextBool() ? 1 : -1);
        ASSERT_EQ (doubleText (value), juce::String (value).toStdString()) << value;
    }
}

TEST (SignalSafeText, CutsOffWhatDoesNotFitAndSaysSo)
{
    FixedTextBuffer<8> text;
    // The 3 is a minimum digit count, so 56 is written as 056. Seven characters then fill the
    // buffer, whose eighth byte holds the terminator; an exact fit is not an overflow.
    text.append ("1234").appendUnsigned (56, 3);
    EXPECT_STREQ (text.text(), "1234056");
    EXPECT_FALSE (text.hasOverflowed());

    text.append ('x');
    EXPECT_STREQ (text.text(), "1234056");
    EXPECT_TRUE (text.hasOverflowed());

    text.clear();
    // The full text would be -42 followed by 00beef, nine characters, so the last two are dropped.
    text.appendSigned (-42).appendHex (0xbeef, 6);
    EXPECT_STREQ (text.text(), "-4200be"); // cut after seven characters
}

TEST (SignalSafeText, LocalTimeHasMillisecondsAndItsOffset)
{
    struct Case
    {
        // Milliseconds since 1970 in UTC; the offset is in seconds, positive east of Greenwich,
        // and is added to get the local time.
        int64_t utcMs;
        int offsetSeconds;
        const char* expected;
    };

    // The cases cover a leap day, offsets that move the date back over midnight, offsets with
    // minutes, and a time before 1970. There -1 ms must round down to second 59 with 999 ms, not
    // towards zero.
    const Case cases[] = {
        { 0, 0, "1970-01-01T00:00:00.000Z" },
        { 1709164805123, 0, "2024-02-29T00:00:05.123Z" },
        { 1709164805123, 3600, "2024-02-29T01:00:05.123+01:00" },
        { 1709164805123, -5 * 3600, "2024-02-28T19:00:05.123-05:00" },
        { 1709164805123, 5 * 3600 + 45 * 60, "2024-02-29T05:45:05.123+05:45" },
        { 1709164805123, -30 * 60, "2024-02-28T23:30:05.123-00:30" },
        { -1, 0, "1969-12-31T23:59:59.999Z" },
        { 4102444799999, 0, "2099-12-31T23:59:59.999Z" },
    };

    for (const auto& c : cases)
    {
        FixedTextBuffer<48> text;
        appendIsoLocalTime (text, c.utcMs, c.offsetSeconds);
        EXPECT_STREQ (text.text(), c.expected);
    }

    // Against the C library's calendar over many days.
    juce::Random random (7);

    for (int i = 0; i < 2000; ++i)
    {
        // The remainder keeps the sign of the random number, so dates fall up to about 253 years
        // before or after 1970 and the year keeps four digits.
        const auto seconds = (time_t) (random.nextInt64() % 8000000000LL);
        tm utc {};
        gmtime_r (&seconds, &utc);
        char expected[48];
        std::snprintf (expected, sizeof (expected), "%04d-%02d-%02dT%02d:%02d:%02d.000Z", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);

        FixedTextBuffer<48> text;
        appendIsoLocalTime (text, (int64_t) seconds * 1000, 0);
        ASSERT_STREQ (text.text(), expected) << seconds;
    }
}

TEST (SignalSafeText, FindsNumbersOfProcFileKeys)
{
    // Values follow their key after spaces or a tab. The Broken line has a unit but no digits, so
    // its key is found without a number.
    const char* meminfo = "MemTotal:       16318340 kB\nMemFree:  1 kB\nCommitted_AS:   123 kB\nVmRSS:\t42 kB\n"
                          "Broken: kB\nMemTotalX: 9 kB\n";
    uint64_t value = 0;

    EXPECT_TRUE (findNumberAfterKey (meminfo, "MemTotal", value));
    EXPECT_EQ (value, 16318340u);
    EXPECT_TRUE (findNumberAfterKey (meminfo, "Committed_AS", value));
    EXPECT_EQ (value, 123u);
    EXPECT_TRUE (findNumberAfterKey (meminfo, "VmRSS", value));
    EXPECT_EQ (value, 42u);
    EXPECT_FALSE (findNumberAfterKey (meminfo, "Broken", value));
    EXPECT_FALSE (findNumberAfterKey (meminfo, "Free", value)); // only at a line's start
    EXPECT_FALSE (findNumberAfterKey (meminfo, "SwapTotal", value));

    char text[8192];
    ASSERT_GT (readSmallFile ("/proc/meminfo", text, sizeof (text)), 0);
    EXPECT_TRUE (findNumberAfterKey (text, "MemAvailable", value));
    // The buffer still holds the text of the previous read, so this also shows that a failed read
    // empties it.
    EXPECT_EQ (readSmallFile ("/no/such/file", text, sizeof (text)), -1);
    EXPECT_STREQ (text, "");
}
