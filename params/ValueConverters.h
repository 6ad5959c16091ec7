#pragma once

#include "params/DefaultValueConverter.h"

namespace kvoxControllableLib
{
/**
    Shows numbers with a unit: the value times a display factor, with a fixed number of decimals
    (ints and, with decimal places of 0 or less, doubles as rounded integers, halves to even), the
    unit appended and "+" before positive values. Reading takes the text before the last occurrence
    of the unit and divides the number by the display factor. With unit " dB": 3 shows as "+3.00 dB",
    -6.0206 as "-6.02 dB", 0 as "0.00 dB".

    Fixed after construction; any thread may use it. Making text allocates: not for the audio thread.
*/
class UnitAppendingConverter : public DefaultValueConverter
{
public:
    /** Decimal places of 0 or less show doubles as rounded integers; ints never show decimals. */
    UnitAppendingConverter (const juce::String& unit, double displayFactor, int decimalPlaces = 2,
                            bool showPlusSign = true);

    int stringToInt (const juce::String& in, int& out) override;
    int stringToDouble (const juce::String& in, double& out) override;
    int intToString (const int& in, juce::String& out) override;
    int doubleToString (const double& in, juce::String& out) override;

protected:
    /** The number and the unit, with "+" in front when the value is positive and that is wanted. */
    juce::String withUnit (const juce::String& number, bool isPositive) const;

    /** The part of the text before the last occurrence of the unit, else the whole text. */
    juce::String numberPart (const juce::String& text) const;

    const juce::String unit;
    const int decimalPlaces;
    const bool showPlusSign;
    const double displayFactor;
};

//==============================================================================
/**
    Shows decibels with the unit " dB" and two decimals; values at or below the threshold show as
    "-inf dB", and texts beginning with "-inf" read as the threshold. With threshold -300: -300
    shows "-inf dB", -299.999 shows "-300.00 dB", 0.001 shows "+0.00 dB".
*/
class DecibelValueConverter : public UnitAppendingConverter
{
public:
    explicit DecibelValueConverter (double threshold);

    int stringToInt (const juce::String& in, int& out) override;
    int stringToDouble (const juce::String& in, double& out) override;
    int intToString (const int& in, juce::String& out) override;
    int doubleToString (const double& in, juce::String& out) override;

protected:
    bool beginsWithInfinity (const juce::String& text) const;

    const juce::String infinityText { "-inf" };
    const double threshold;
};

//==============================================================================
/**
    Shows seconds as minutes, seconds and milliseconds in the form "%3d:%02d.%03d" (75.5 shows as
    "  1:15.500"), milliseconds truncated. Reads "m:ss.fff", "ss.fff" or "ss" (at most three
    fraction digits count; "1:02.5" reads as 62.5). A negative time shows as its magnitude with a
    "-" before the minutes; such a text does not read back as the same value.
*/
class SecondsToTimeStringConverter : public DefaultValueConverter
{
public:
    SecondsToTimeStringConverter() = default;

    int stringToDouble (const juce::String& in, double& out) override;
    int doubleToString (const double& in, juce::String& out) override;
};
} // namespace kvoxControllableLib
