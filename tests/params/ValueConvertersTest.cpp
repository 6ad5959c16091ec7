/*
 * Checks the text that converters produce for numbers and the numbers they read back from text.
 * Most cases are tables run through four small helpers, which also expect every conversion to
 * report status 0, even for text that holds no number. The tests go from a plain unit suffix to
 * decibels with a threshold for minus infinity and on to minutes and seconds. Showing and reading
 * are checked separately because they are not exact inverses: text loses decimals, and reading
 * accepts forms that are never shown.
 */
#include "params/ValueConverters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kvoxControllableLib;

namespace
{
juce::String showDouble (DefaultValueConverter& converter, double value)
{
    juce::String text;
    // A failed status is recorded but doesn't stop the test, so the caller still compares the text
    // and reports both.
    EXPECT_EQ (converter.doubleToString (value, text), 0);
    return text;
}

juce::String showInt (DefaultValueConverter& converter, int value)
{
    juce::String text;
    EXPECT_EQ (converter.intToString (value, text), 0);
    return text;
}

double readDouble (DefaultValueConverter& converter, const juce::String& text)
{
    // An unlikely start value, so that a converter that reports success without writing a result
    // is noticed instead of passing as 0.
    double value = -12345.0;
    EXPECT_EQ (converter.stringToDouble (text, value), 0);
    return value;
}

int readInt (DefaultValueConverter& converter, const juce::String& text)
{
    int value = -12345;
    EXPECT_EQ (converter.stringToInt (text, value), 0);
    return value;
}
} // namespace

TEST (UnitAppendingConverter, ShowsFixedDecimalsWithUnitAndPlusSign)
{
    UnitAppendingConverter decibels (" dB", 1.0);

    // The plus sign follows the value before rounding: 0.001 prints as "+0.00 dB", while an exact
    // 0.0 has no sign.
    const std::pair<double, const char*> cases[] = {
        { 3.0, "+3.00 dB" }, { -6.0206, "-6.02 dB" }, { 0.0, "0.00 dB" }, { 0.001, "+0.00 dB" },
        { 1234.5678, "+1234.57 dB" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (showDouble (decibels, value), expected) << value;

    // Ints are shown without decimals, whatever number of decimals is used for doubles.
    EXPECT_EQ (showInt (decibels, 5), "+5 dB");
    EXPECT_EQ (showInt (decibels, -5), "-5 dB");
    EXPECT_EQ (showInt (decibels, 0), "0 dB");

    // Conversions it does not replace stay the default converter's.
    juce::String text;
    decibels.boolToString (true, text);
    EXPECT_EQ (text, "true");
    EXPECT_EQ (decibels.getNullText(), "");
}

TEST (UnitAppendingConverter, WithoutDecimalsRoundsHalvesToEvenAndAppliesTheFactor)
{
    UnitAppendingConverter steps (" st", 1.0, 0);
    // Ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4; rounding halves upwards
    // would give 3 for the first.
    EXPECT_EQ (showDouble (steps, 2.5), "+2 st");
    EXPECT_EQ (showDouble (steps, 3.5), "+4 st");
    EXPECT_EQ (showDouble (steps, -2.5), "-2 st");
    // A negative value that rounds to zero must lose its minus sign, or the text would be "-0 st".
    EXPECT_EQ (showDouble (steps, -0.4), "0 st");

    UnitAppendingConverter halves (" st", 0.5);
    // The factor is applied before rounding: 5 * 0.5 = 2.5, which goes to the even 2.
    EXPECT_EQ (showInt (halves, 5), "+2 st");

    UnitAppendingConverter unsigned_ (" st", 1.0, 1, false);
    // 2.25 is exact in binary and so a true tie at one decimal, which goes to the even digit 2.
    // The last argument turns the plus sign off.
    EXPECT_EQ (showDouble (unsigned_, 2.25), "2.2 st");

    UnitAppendingConverter milliseconds (" ms", 1000.0);
    EXPECT_EQ (showDouble (milliseconds, 0.25), "+250.00 ms");
    // Reading divides by the factor that showing multiplies by: 250 / 1000 = 0.25.
    EXPECT_DOUBLE_EQ (readDouble (milliseconds, "250 ms"), 0.25);
    EXPECT_EQ (readInt (milliseconds, "2500 ms"), 2);
}

TEST (UnitAppendingConverter, ReadsTheTextBeforeTheLastUnit)
{
    UnitAppendingConverter decibels (" dB", 1.0);

    // Only the last unit is cut off, so "3 dB dB" leaves "3 dB", which still reads as 3. A missing
    // unit is accepted, and text without a number reads as 0 rather than failing.
    const std::pair<const char*, double> cases[] = {
        { "-6.5 dB", -6.5 }, { "12", 12.0 }, { "3 dB dB", 3.0 }, { "+3.00 dB", 3.0 }, { "loud", 0.0 },
        { "  1e1 dB", 10.0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readDouble (decibels, text), expected) << text;

    // The fraction is dropped, not rounded, so 3.9 gives 3.
    EXPECT_EQ (readInt (decibels, "3.9 dB"), 3);
    EXPECT_EQ (readInt (decibels, "-6 dB"), -6);

    UnitAppendingConverter noUnit ("", 1.0);
    EXPECT_EQ (readDouble (noUnit, "4.5"), 4.5);
    EXPECT_EQ (showDouble (noUnit, 4.5), "+4.50");
}

TEST (DecibelValueConverter, ShowsAndReadsMinusInfinityAtTheThreshold)
{
    DecibelValueConverter decibels (-300.0);

    // The comparison uses the value and not its rounded text: -299.999 is above the threshold, so
    // it is shown as "-300.00 dB" and not as infinity.
    const std::pair<double, const char*> shown[] = {
        { -300.0, "-inf dB" }, { -1000.0, "-inf dB" }, { -299.999, "-300.00 dB" }, { 0.001, "+0.00 dB" },
        { 3.0, "+3.00 dB" }, { -std::numeric_limits<double>::infinity(), "-inf dB" },
    };

    for (const auto& [value, expected] : shown)
        EXPECT_EQ (showDouble (decibels, value), expected) << value;

    EXPECT_EQ (showInt (decibels, -300), "-inf dB");
    EXPECT_EQ (showInt (decibels, -299), "-299 dB");
    EXPECT_EQ (showInt (decibels, 6), "+6 dB");

    // Minus infinity reads back as the threshold itself, which keeps the result finite, and it is
    // recognised with or without the unit.
    const std::pair<const char*, double> read[] = {
        { "-inf dB", -300.0 }, { "-inf", -300.0 }, { "-6.5 dB", -6.5 }, { "12", 12.0 },
        // The infinity text is matched case-sensitively; other spellings are read as numbers.
        { "-INF dB", -std::numeric_limits<double>::infinity() },
    };

    for (const auto& [text, expected] : read)
        EXPECT_EQ (readDouble (decibels, text), expected) << text;

    EXPECT_EQ (readInt (decibels, "-6 dB"), -6);
    EXPECT_EQ (readInt (decibels, "-inf dB"), -300);
}

TEST (SecondsToTimeStringConverter, ShowsMinutesSecondsAndTruncatedMilliseconds)
{
    SecondsToTimeStringConverter time;

    // Minutes are padded to three characters and grow when needed; there is no hours field, so
    // 3725.25 is 62 * 60 + 5.25. Milliseconds are cut off, which keeps 1.9999 from showing as two
    // seconds. NaN is shown as zero.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "  0:00.000" }, { 75.5, "  1:15.500" }, { 3725.25, " 62:05.250" }, { 1.9999, "  0:01.999" },
        { 599.5, "  9:59.500" }, { 60000.0, "1000:00.000" }, { -75.5, " -1:15.500" },
        { std::numeric_limits<double>::quiet_NaN(), "  0:00.000" },
    };

    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ (showDouble (time, seconds), expected) << seconds;

    // Ints are the default converter's.
    EXPECT_EQ (showInt (time, 75), "75");
}

TEST (SecondsToTimeStringConverter, ReadsMinutesSecondsAndUpToThreeFractionDigits)
{
    SecondsToTimeStringConverter time;

    // Without a colon the number is plain seconds. Digits after the third decimal are ignored, so
    // "0:00.1234" gives 0.123, and "1:02.5" is 60 + 2.5. Spaces around the text don't matter, so
    // padded output can be read back.
    const std::pair<const char*, double> cases[] = {
        { "1:02.5", 62.5 }, { "90", 90.0 }, { "0:00.1234", 0.123 }, { "1.05", 1.05 }, { " 2:03.4 ", 123.4 },
        { "abc", 0.0 }, { "  1:15.500", 75.5 }, { " 62:05.250", 3725.25 }, { "", 0.0 },
    };

    // The result may be summed from minutes, seconds and a fraction, so a few units of rounding in
    // the last place are allowed.
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ (readDouble (time, text), expected) << text;
}
