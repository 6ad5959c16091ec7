/*
 * Converts between bool, int, double and text; each conversion writes its result to out and
 * returns 0, so a caller gets no error code for unreadable text. Doubles become ints through
 * roundToEvenInt and text becomes ints through parseInt, static helpers that need no converter
 * object. The conversions share no state.
 */
#include "params/DefaultValueConverter.h"
#include "params/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace kvoxControllableLib
{
int DefaultValueConverter::intToBool (const int& in, bool& out)
{
    // Negative ints count as true, while doubleToBool takes -1.0 as false.
    out = in != 0;
    return 0;
}

int DefaultValueConverter::doubleToBool (const double& in, bool& out)
{
    out = in > 0.5; // 0.5 and NaN give false
    return 0;
}

int DefaultValueConverter::stringToBool (const juce::String& in, bool& out)
{
    // Stays false for text that matches no word, the empty string included.
    out = false;

    for (auto* word : { "true", "yes", "on", "1", "1.0" })
    {
        if (in.equalsIgnoreCase (word))
        {
            out = true;
            break;
        }
    }

    return 0;
}

int DefaultValueConverter::boolToInt (const bool& in, int& out)
{
    out = in ? 1 : 0;
    return 0;
}

int DefaultValueConverter::roundToEvenInt (double value) noexcept
{
    // Adding 1.5 * 2^52 pushes the fraction out of the mantissa, so the hardware's
    // round-half-to-even does the rounding; the low 32 bits of the pattern are the result.
    constexpr double magic = 6755399441055744.0;
    // For int-range values the sum lies between 2^52 and 2^53, where doubles are exactly 1 apart:
    // 2.5 becomes magic + 2 and 3.5 becomes magic + 4.
    const double rounded = value + magic;

    std::uint64_t bits = 0;
    std::memcpy (&bits, &rounded, sizeof (bits));
    // The low 32 bits of magic are zero, and -1 turns them into 0xffffffff, which reads back as
    // -1. Values outside the int range wrap: 4294967301.0 gives 5.
    return (int) (std::int32_t) (std::uint32_t) (bits & 0xffffffffu);
}

int DefaultValueConverter::roundToEvenIntSaturating (double value) noexcept
{
    // Comparisons with NaN are false, so jlimit would let it through.
    if (std::isnan (value))
        return 0;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return roundToEvenInt (juce::jlimit (lowest, highest, value));
}

int DefaultValueConverter::doubleToInt (const double& in, int& out)
{
    out = roundToEvenInt (in);
    return 0;
}

int DefaultValueConverter::parseInt (const juce::String& text) noexcept
{
    // strtol reads what atoi reads; clamping keeps numbers that do not fit from being undefined.
    const auto parsed = std::strtol (text.toRawUTF8(), nullptr, 10);
    // "12abc" gives 12, "abc" gives 0 and "3000000000" gives 2147483647.
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(),
                               (long) std::numeric_limits<int>::max(), parsed);
}

int DefaultValueConverter::stringToInt (const juce::String& in, int& out)
{
    out = parseInt (in);
    return 0;
}

int DefaultValueConverter::boolToDouble (const bool& in, double& out)
{
    out = in ? 1.0 : 0.0;
    return 0;
}

int DefaultValueConverter::intToDouble (const int& in, double& out)
{
    out = (double) in;
    return 0;
}

int DefaultValueConverter::stringToDouble (const juce::String& in, double& out)
{
    out = velorin::parseNumberText (in);
    return 0;
}

int DefaultValueConverter::boolToString (const bool& in, juce::String& out)
{
    out = in ? "true" : "false";
    return 0;
}

int DefaultValueConverter::intToString (const int& in, juce::String& out)
{
    out = juce::String (in);
    return 0;
}

int DefaultValueConverter::doubleToString (const double& in, juce::String& out)
{
    // General notation with six significant digits, whatever the global locale says.
    std::ostringstream stream;
    // A new stream takes the global locale, which may write a decimal comma. 1234567.0 becomes
    // 1.23457e+06, so digits can be lost.
    stream.imbue (std::locale::classic());
    stream << in;
    out = juce::String (stream.str());
    return 0;
}
} // namespace kvoxControllableLib
