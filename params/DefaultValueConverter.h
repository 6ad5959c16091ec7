#pragma once

#include "params/ControllableAPI.h"

namespace kvoxControllableLib
{
/**
    The converter every parameter type gives its parameters, and the base of the other converters
    (which replace single conversions). Every conversion returns 0. It never changes after
    construction apart from setNullText, so any thread may use it at once.

    Texts: bools read true from "true", "yes", "on", "1" or "1.0" (any case, nothing trimmed) and
    write "true"/"false"; ints are read like atoi and written as plain decimals; doubles are read
    like String::getDoubleValue and written with six significant digits (0.5, 2, 1e+06).
*/
class DefaultValueConverter : public kvoxControllableAPI::ValueConverter
{
public:
    DefaultValueConverter() = default;

    int intToBool (const int& in, bool& out) override;
    int doubleToBool (const double& in, bool& out) override;
    int stringToBool (const juce::String& in, bool& out) override;
    int boolToInt (const bool& in, int& out) override;
    int doubleToInt (const double& in, int& out) override;
    int stringToInt (const juce::String& in, int& out) override;
    int boolToDouble (const bool& in, double& out) override;
    int intToDouble (const int& in, double& out) override;
    int stringToDouble (const juce::String& in, double& out) override;
    int boolToString (const bool& in, juce::String& out) override;
    int intToString (const int& in, juce::String& out) override;
    int doubleToString (const double& in, juce::String& out) override;
    juce::String getNullText() override { return nullText; }

    /** Replaces the text shown for a null value (empty after construction). Set it before the
        converter is shared. */
    void setNullText (const juce::String& newNullText) { nullText = newNullText; }

    /** The nearest int, halves to the even neighbour (the magic-number rounding of the default
        floating-point mode). */
    static int roundToEvenInt (double value) noexcept;

    /** roundToEvenInt for any double: values beyond the int range give its nearest end, NaN gives 0. */
    static int roundToEvenIntSaturating (double value) noexcept;

    /** The runtime library's atoi on the UTF-8 text (clamped to the int range). */
    static int parseInt (const juce::String& text) noexcept;

protected:
    juce::String nullText;
};
} // namespace kvoxControllableLib
