#include "params/NumberText.h"

namespace velorin
{
double parseNumberText (const juce::String& text)
{
    // Any exponent beyond five significant digits already gives inf or 0.
    constexpr size_t longestExponent = 5;

    // One pass over the UTF-8 bytes: the framework's text indexes a character by walking from
    // the start, which made this loop quadratic in the text's length. Everything looked at is
    // ASCII, so byte positions never split a character.
    const auto bytes = text.toStdString();
    const auto at = [&bytes] (size_t i) { return i < bytes.size() ? bytes[i] : '\0'; };
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    std::string shortened;
    size_t copiedUpTo = 0;

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] != 'e' && bytes[i] != 'E')
            continue;

        auto digits = i + 1;

        if (at (digits) == '+' || at (digits) == '-')
            ++digits;

        while (at (digits) == '0')
            ++digits;

        auto end = digits;

        while (isDigit (at (end)))
            ++end;

        if (end - digits > longestExponent)
        {
            shortened.append (bytes, copiedUpTo, digits - copiedUpTo).append ("99999");
            copiedUpTo = end;
        }

        i = end - 1;
    }

    if (copiedUpTo == 0)
        return text.getDoubleValue();

    shortened.append (bytes, copiedUpTo, std::string::npos);
    return juce::String::fromUTF8 (shortened.data(), (int) shortened.size()).getDoubleValue();
}
} // namespace velorin
