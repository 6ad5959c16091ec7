/*
 * Checks the conversions between text, bool, int and double one by one, mostly from tables of
 * inputs and expected results. A small helper calls the chosen conversion on a new converter,
 * checks that it reports 0 and returns the output for comparison. The tables concentrate on the
 * edges: halves, signs, trailing characters, overflow, infinities and very long texts.
 */
#include "params/DefaultValueConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kvoxControllableLib::DefaultValueConverter;

namespace
{
// Takes the conversion as a member pointer, so one helper serves all of them. From is deduced from
// both arguments and must match exactly, which is why callers wrap their literals in juce::String.
template <typename From, typename To>
To run (int (DefaultValueConverter::*conversion) (const From&, To&), const From& in)
{
    DefaultValueConverter converter;
    To out {};
    EXPECT_EQ ((converter.*conversion) (in, out), 0);
    return out;
}
} // namespace

TEST (DefaultValueConverter, TextToBoolAcceptsFiveWordsInAnyCaseAndNothingElse)
{
    // The text is compared as a word and not read as a number: "1.0" is true, yet "1.00" and "2"
    // are false. Blanks are not trimmed.
    const std::pair<const char*, bool> cases[] = {
        { "Yes", true }, { "ON", true }, { "TRUE", true }, { "1.0", true }, { "1", true }, { "on", true },
        { "1.00", false }, { "2", false }, { "0.9", false }, { "", false }, { "yes ", false }, { " true", false },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (run (&DefaultValueConverter::stringToBool, juce::String (text)), expected) << text;
}

TEST (DefaultValueConverter, NumbersToBool)
{
    // A double is true only above 0.5, so 0.5 itself, negative numbers and NaN are false. An int
    // is true whenever it is not zero, even at -3.
    EXPECT_FALSE (run (&DefaultValueConverter::doubleToBool, 0.5));
    EXPECT_TRUE (run (&DefaultValueConverter::doubleToBool, 0.5000001));
    EXPECT_FALSE (run (&DefaultValueConverter::doubleToBool, -1.0));
    EXPECT_FALSE (run (&DefaultValueConverter::doubleToBool, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE (run (&DefaultValueConverter::intToBool, -3));
    EXPECT_FALSE (run (&DefaultValueConverter::intToBool, 0));
}

TEST (DefaultValueConverter, DoubleToIntRoundsHalvesToEven)
{
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Adding 0.5 and
    // truncating would turn 2.5 into 3.
    const std::pair<double, int> cases[] = {
        { 2.4999, 2 }, { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { -3.5, -4 }, { -0.4, 0 }, { 7.0, 7 }, { -7.6, -8 },
    };

    for (const auto& [in, expected] : cases)
        EXPECT_EQ (run (&DefaultValueConverter::doubleToInt, in), expected) << in;
}

TEST (DefaultValueConverter, TextToIntReadsLikeAtoi)
{
    // Leading blanks are skipped and reading ends at the first character that does not fit: "
    // -12px" gives -12, and "0x1F" ends at the x with 0. A number too large for an int gives the
    // largest int instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        { "2.7", 2 }, { " -12px", -12 }, { "abc", 0 }, { "0x1F", 0 }, { "+42", 42 }, { "", 0 },
        { "99999999999", std::numeric_limits<int>::max() },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (run (&DefaultValueConverter::stringToInt, juce::String (text)), expected) << text;
}

TEST (DefaultValueConverter, TextToDouble)
{
    EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, juce::String ("1e3")), 1000.0);
    // The comma is not a decimal point, so reading ends there with 2.
    EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, juce::String ("2,5")), 2.0);
    EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, juce::String ("  -0.25x")), -0.25);
    EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, juce::String ("abc")), 0.0);
    EXPECT_TRUE (std::isinf (run (&DefaultValueConverter::stringToDouble, juce::String ("INF"))));
    EXPECT_TRUE (std::isnan (run (&DefaultValueConverter::stringToDouble, juce::String ("nan"))));

    // Exponents too long for the framework's reader, whose int overflowed on them.
    const std::pair<const char*, double> longExponents[] = {
        { "1e-32000000000", 0.0 }, { "-2e+32000000000x", -HUGE_VAL }, { "3E99999999999", HUGE_VAL },
        { "1e+0000000000003", 1000.0 }, { "5e-400", 0.0 },
    };

    // Huge exponents end at zero or at infinity with the sign kept, and the trailing x is still
    // ignored. Leading zeros do not make an exponent large: "1e+0000000000003" is 1000.
    for (const auto& [text, expected] : longExponents)
        EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, juce::String (text)), expected) << text;
}

TEST (DefaultValueConverter, LongTextsAreReadInOnePass)
{
    // 400000 characters with an exponent mark every other one: the reader once indexed each
    // character from the start of the text, 10^11 steps for this one.
    const auto text = "1" + juce::String::repeatedString ("e1", 200000);
    // The text begins "1e1e1". The number ends before the second "e", which leaves 1e1, or 10.
    EXPECT_EQ (run (&DefaultValueConverter::stringToDouble, text), 10.0);
}

TEST (DefaultValueConverter, DoubleToTextHasSixSignificantDigits)
{
    // Digits beyond the sixth are rounded away: 1234567 becomes "1.23457e+06". From a million
    // upwards the exponent form is used, while 100000 is still written in full.
    const std::pair<double, const char*> cases[] = {
        { 0.5, "0.5" }, { 2.0, "2" }, { 100000.0, "100000" }, { 1000000.0, "1e+06" },
        { 1234567.0, "1.23457e+06" }, { 0.00001, "1e-05" }, { -0.125, "-0.125" },
    };

    for (const auto& [in, expected] : cases)
        EXPECT_EQ (run (&DefaultValueConverter::doubleToString, in), juce::String (expected)) << in;
}

TEST (DefaultValueConverter, OtherConversionsAndNullText)
{
    EXPECT_EQ (run (&DefaultValueConverter::intToString, -7), "-7");
    // An int keeps all its digits, whereas the same number as a double would be shortened.
    EXPECT_EQ (run (&DefaultValueConverter::intToString, 1234567), "1234567");
    EXPECT_EQ (run (&DefaultValueConverter::boolToString, true), "true");
    EXPECT_EQ (run (&DefaultValueConverter::boolToString, false), "false");
    EXPECT_EQ (run (&DefaultValueConverter::boolToInt, true), 1);
    EXPECT_EQ (run (&DefaultValueConverter::boolToDouble, true), 1.0);
    EXPECT_EQ (run (&DefaultValueConverter::intToDouble, -3), -3.0);

    DefaultValueConverter converter;
    EXPECT_EQ (converter.getNullText(), "");
}
