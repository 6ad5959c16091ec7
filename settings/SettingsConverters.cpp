/*
 * Turns bus indexes, window widths, gigabyte sizes and tooltip delays into display text and back.
 * Apart from bus text handed on to the default converter, each conversion returns 0 and gives
 * unmatched text a fallback value instead of an error. Both width conversions search one table, so
 * a new size needs only a new row.
 */
#include "settings/SettingsConverters.h"

#include <cmath>
#include <limits>

namespace
{
// A text that cannot be read as a delay gives the longest delay the preference allows.
constexpr int unreadableTooltipDelayMs = 4000;

// A width name that is not known gives the "Large" width.
constexpr int unknownGuiWidth = 672;

struct NamedWidth
{
    int width;
    const char* name;
};

constexpr NamedWidth namedWidths[] = {
    { 420, "Extra Small" }, { 504, "Small" }, { 588, "Medium" }, { 672, "Large" }, { 756, "Extra Large" }
};

int roundSaturating (double value) noexcept
{
    // Must come before the clamp, which lets NaN through to the cast.
    if (std::isnan (value))
        return 0;

    // Clamped first because casting a double outside int's range is undefined: "1e9s" makes 1e12
    // ms and ends at 2147483647.
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) std::round (juce::jlimit (lowest, highest, value));
}
} // namespace

//==============================================================================
int OutputBusValueConverter::intToString (const int& in, juce::String& out)
{
    // Widened before doubling so a large index cannot overflow. Bus 3 gives 7, hence "Out 7-8".
    const auto first = 2 * (juce::int64) in + 1;
    out = "Out " + juce::String (first) + "-" + juce::String (first + 1);
    return 0;
}

int OutputBusValueConverter::stringToInt (const juce::String& in, int& out)
{
    const auto text = in.trim();

    if (! text.startsWith ("Out "))
        return DefaultValueConverter::stringToInt (in, out);

    // The first channel number names the bus; channels count from 1, two per bus.
    const auto firstChannel = (juce::int64) parseInt (text.substring (4).trim());
    // The division truncates: first channels 7 and 8 both give bus 3, and 0 gives bus 0.
    out = (int) ((firstChannel - 1) / 2);
    return 0;
}

//==============================================================================
int GuiWidthValueConverter::intToString (const int& in, juce::String& out)
{
    for (const auto& named : namedWidths)
    {
        if (named.width == in)
        {
            out = named.name;
            return 0;
        }
    }

    out = "Custom";
    return 0;
}

int GuiWidthValueConverter::stringToInt (const juce::String& in, int& out)
{
    // Stays in place when no name matches, so "Custom" reads back as 672 whatever the width was.
    out = unknownGuiWidth;

    for (const auto& named : namedWidths)
        if (in == named.name)
            out = named.width;

    return 0;
}

//==============================================================================
int GigaByteValueConverter::doubleToString (const double& in, juce::String& out)
{
    out = juce::String (in, 1) + " GB";
    return 0;
}

int GigaByteValueConverter::stringToDouble (const juce::String& in, double& out)
{
    auto text = in.trim();

    if (text.endsWithIgnoreCase ("gb"))
        text = text.dropLastCharacters (2).trim();

    // "2,5" becomes "2.5", since getDoubleValue takes only a point as the decimal sign.
    if (text.containsChar (',') && ! text.containsChar ('.'))
        text = text.replaceCharacter (',', '.');

    out = text.getDoubleValue();
    return 0;
}

//==============================================================================
int TooltipDelayValueConverter::intToString (const int& in, juce::String& out)
{
    if (in >= 1000)
        out = juce::String (in / 1000.0, 1) + "s";
    else
        out = juce::String (in) + "ms";

    return 0;
}

int TooltipDelayValueConverter::stringToInt (const juce::String& in, int& out)
{
    // Tested before "s", which "500ms" also ends with; the other order would read it as 500
    // seconds.
    if (in.endsWith ("ms"))
        out = parseInt (in.dropLastCharacters (2));
    else if (in.endsWith ("s"))
        out = roundSaturating (in.dropLastCharacters (1).getDoubleValue() * 1000.0);
    else
        out = unreadableTooltipDelayMs;

    return 0;
}
