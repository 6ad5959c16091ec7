#include "params/NumberText.h"

namespace velorin
{
double parseNumberText (const juce::String& text)
{
    // Any exponent beyond five significant digits already gives inf or 0.
    constexpr int longestExponent = 5;
    juce::String shortened;
    int copiedUpTo = 0;

    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] != 'e' && text[i] != 'E')
            continue;

        auto digits = i + 1;

        if (text[digits] == '+' || text[digits] == '-')
            ++digits;

        while (text[digits] == '0')
            ++digits;

        auto end = digits;

        while (juce::CharacterFunctions::isDigit (text[end]))
            ++end;

        if (end - digits > longestExponent)
        {
            shortened << text.substring (copiedUpTo, digits) << "99999";
            copiedUpTo = end;
        }

        i = end - 1;
    }

    if (copiedUpTo == 0)
        return text.getDoubleValue();

    shortened << text.substring (copiedUpTo);
    return shortened.getDoubleValue();
}
} // namespace velorin
