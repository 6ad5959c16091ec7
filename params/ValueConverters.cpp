/*
 * Converts numbers to display text and back, passing results through the out reference and
 * returning 0. UnitAppendingConverter scales by a display factor and adds sign and unit, and its
 * reading side strips the unit and divides again. DecibelValueConverter handles values at or below
 * its threshold itself and leaves the others to that base class. SecondsToTimeStringConverter
 * works separately, with minutes, seconds and milliseconds.
 */
#include "params/ValueConverters.h"

#include "params/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

namespace kvoxControllableLib
{
namespace
{
    // The value rounded to the nearest integer (halves to even) in plain decimals, without the
    // int range's limits and never as "-0".
    juce::String roundedDecimal (double value)
    {
        auto rounded = std::nearbyint (value);

        // A value such as -0.4 rounds to -0.0, which compares equal to 0.0; assigning 0.0 drops
        // the sign that would print as "-0".
        if (rounded == 0.0)
            rounded = 0.0;

        // The largest double has 309 digits before the decimal point, so the buffer also has room
        // for a minus sign and the terminator.
        char text[400];
        std::snprintf (text, sizeof (text), "%.0f", rounded);
        return juce::String (text);
    }

    // Fixed notation with the given decimals, as the classic locale's output stream writes it.
    juce::String fixedDecimal (double value, int decimals)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream.setf (std::ios::fixed, std::ios::floatfield);
        stream.precision (decimals);
        stream << value;
        return juce::String (stream.str());
    }
} // namespace

//==============================================================================
UnitAppendingConverter::UnitAppendingConverter (const juce::String& newUnit, double newDisplayFactor,
                                                int newDecimalPlaces, bool shouldShowPlusSign)
    : unit (newUnit), decimalPlaces (newDecimalPlaces), showPlusSign (shouldShowPlusSign),
      displayFactor (newDisplayFactor)
{
}

// Only the plus is added here, since a negative number brings its own minus. The callers judge
// isPositive by the unscaled, unrounded input, so zero gets no plus.
juce::String UnitAppendingConverter::withUnit (const juce::String& number, bool isPositive) const
{
    return (isPositive && showPlusSign ? "+" : "") + number + unit;
}

juce::String UnitAppendingConverter::numberPart (const juce::String& text) const
{
    // Cutting at the last occurrence also drops whatever follows the unit. Text without the unit
    // is passed on whole, so a bare number can be typed.
    if (unit.isNotEmpty())
        if (const auto index = text.lastIndexOf (unit); index >= 0)
            return text.substring (0, index);

    return text;
}

int UnitAppendingConverter::doubleToString (const double& in, juce::String& out)
{
    const auto shown = in * displayFactor;
    out = withUnit (decimalPlaces <= 0 ? roundedDecimal (shown) : fixedDecimal (shown, decimalPlaces), in > 0.0);
    return 0;
}

int UnitAppendingConverter::intToString (const int& in, juce::String& out)
{
    // Scaling in double keeps a product beyond the int range printable. decimalPlaces plays no
    // part here: 5 with a factor of 0.5 gives 2.5 and shows as "2".
    out = withUnit (roundedDecimal ((double) in * displayFactor), in > 0);
    return 0;
}

int UnitAppendingConverter::stringToDouble (const juce::String& in, double& out)
{
    // Undoes the display scaling, so displayFactor must not be zero: with a factor of 100, 0.25
    // shows as 25 and 25 reads back as 0.25.
    out = velorin::parseNumberText (numberPart (in)) / displayFactor;
    return 0;
}

// With a factor of 10, "25.7" is read as 25, divided to 2.5 and rounded to the even 2.
int UnitAppendingConverter::stringToInt (const juce::String& in, int& out)
{
    // The number is read as an int first, so a fraction in the text is dropped before dividing.
    out = roundToEvenIntSaturating ((double) parseInt (numberPart (in)) / displayFactor);
    return 0;
}

//==============================================================================
DecibelValueConverter::DecibelValueConverter (double newThreshold)
    : UnitAppendingConverter (" dB", 1.0), threshold (newThreshold)
{
}

bool DecibelValueConverter::beginsWithInfinity (const juce::String& text) const
{
    return text.startsWith (infinityText);
}

int DecibelValueConverter::doubleToString (const double& in, juce::String& out)
{
    // The threshold itself counts as infinity: with -100, an input of -100 gives the infinity text
    // and -99.5 a number. NaN fails the comparison and takes the numeric path.
    if (threshold >= in)
    {
        out = infinityText + unit;
        return 0;
    }

    return UnitAppendingConverter::doubleToString (in, out);
}

int DecibelValueConverter::intToString (const int& in, juce::String& out)
{
    if (threshold >= (double) in)
    {
        out = infinityText + unit;
        return 0;
    }

    return UnitAppendingConverter::intToString (in, out);
}

int DecibelValueConverter::stringToDouble (const juce::String& in, double& out)
{
    if (beginsWithInfinity (in))
    {
        out = threshold;
        return 0;
    }

    return UnitAppendingConverter::stringToDouble (in, out);
}

int DecibelValueConverter::stringToInt (const juce::String& in, int& out)
{
    if (beginsWithInfinity (in))
    {
        out = roundToEvenIntSaturating (threshold);
        return 0;
    }

    return UnitAppendingConverter::stringToInt (in, out);
}

//==============================================================================
int SecondsToTimeStringConverter::doubleToString (const double& in, juce::String& out)
{
    constexpr int secondsPerMinute = 60;
    constexpr double millisecondsPerSecond = 1000.0;

    const bool negative = in < 0.0;
    auto magnitude = std::isnan (in) ? 0.0 : std::abs (in);
    // Converting a double beyond the int range to int is undefined, so huge and infinite inputs
    // are capped before the cast; NaN has already become zero.
    magnitude = std::min (magnitude, (double) std::numeric_limits<int>::max());

    const auto wholeSeconds = (int) magnitude;
    const auto minutes = wholeSeconds / secondsPerMinute;
    const auto seconds = wholeSeconds % secondsPerMinute;
    // The fraction is truncated, so 0.9996 gives 999 and not a four-digit 1000. For 75.25 the
    // parts are 1 minute, 15 seconds and 250 milliseconds.
    const auto milliseconds = (int) ((magnitude - secondsPerMinute * (double) minutes - seconds) * millisecondsPerSecond);

    char minutesText[16];
    // The sign is written as text because an int zero cannot carry it: -5.5 has 0 minutes and must
    // still show "-0:05.500", padded to three characters before the colon.
    std::snprintf (minutesText, sizeof (minutesText), negative ? "-%d" : "%d", minutes);

    char text[48];
    std::snprintf (text, sizeof (text), "%3s:%02d.%03d", minutesText, seconds, milliseconds);
    out = juce::String (text);
    return 0;
}

int SecondsToTimeStringConverter::stringToDouble (const juce::String& in, double& out)
{
    constexpr int maxFractionDigits = 3;

    auto rest = in.trim();
    int minutes = 0;

    // Text without a colon is taken as seconds alone, and these are not limited to 59: "90" gives
    // 90.0.
    if (rest.containsChar (':'))
    {
        minutes = parseInt (rest.upToFirstOccurrenceOf (":", false, false));
        rest = rest.fromFirstOccurrenceOf (":", false, false);
    }

    double fraction = 0.0;

    if (rest.containsChar ('.'))
    {
        // Digits after the third are dropped, not rounded. The divisor follows the number of
        // digits kept, so "5" means 5/10 and "05" means 5/100.
        const auto digits = rest.fromFirstOccurrenceOf (".", false, false).substring (0, maxFractionDigits);
        fraction = parseInt (digits) / std::pow (10.0, digits.length());
        rest = rest.upToFirstOccurrenceOf (".", false, false);
    }

    // For "1:15.25" the parts are 1 minute, 15 seconds and 25/100, which add up to 75.25.
    out = parseInt (rest) + 60.0 * minutes + fraction;
    return 0;
}
} // namespace kvoxControllableLib
