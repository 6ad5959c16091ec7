#include "params/TextDecoding.h"

namespace velorin
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

bool isHighSurrogate (juce::uint32 unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (juce::uint32 unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }

/** Collects code points in a small block and appends them to the string a block at a time, so
    long texts are not built one character at a time. */
class TextCollector
{
public:
    void append (juce::juce_wchar c)
    {
        chunk[length++] = c;

        if (length == std::size (chunk))
            flush();
    }

    juce::String finish()
    {
        flush();
        return std::move (result);
    }

private:
    void flush()
    {
        if (length > 0)
            result += juce::String (juce::CharPointer_UTF32 (chunk), length);

        length = 0;
    }

    juce::String result;
    juce::juce_wchar chunk[256];
    size_t length = 0;
};
} // namespace

juce::String decodeUtf16 (const void* bytes, size_t numBytes, bool bigEndian)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    const auto numUnits = numBytes / 2;

    auto unitAt = [data, bigEndian] (size_t index) -> juce::uint32
    {
        const auto* p = data + 2 * index;
        return bigEndian ? (juce::uint32) ((p[0] << 8) | p[1]) : (juce::uint32) ((p[1] << 8) | p[0]);
    };

    TextCollector text;

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto unit = unitAt (i);

        if (unit == 0)
            return text.finish();

        if (isHighSurrogate (unit) && i + 1 < numUnits && isLowSurrogate (unitAt (i + 1)))
        {
            const auto low = unitAt (++i);
            text.append ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
        }
        else if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            text.append (replacementCharacter);
        }
        else
        {
            text.append ((juce::juce_wchar) unit);
        }
    }

    if (numBytes % 2 != 0)
        text.append (replacementCharacter);

    return text.finish();
}

juce::String decodeUtf8 (const void* bytes, size_t numBytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    TextCollector text;
    size_t i = 0;

    while (i < numBytes)
    {
        const juce::uint32 lead = data[i];

        if (lead == 0)
            break;

        if (lead < 0x80)
        {
            text.append ((juce::juce_wchar) lead);
            ++i;
            continue;
        }

        // The length of the sequence and the range its second byte must lie in: the narrowed
        // ranges after E0, ED, F0 and F4 rule out overlong forms, surrogates and values above
        // U+10FFFF (the table of well-formed byte sequences in the Unicode standard).
        size_t length = 0;
        juce::uint32 secondLow = 0x80, secondHigh = 0xbf, value = 0;

        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; value = lead & 0x1f; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; value = lead & 0x0f; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; value = lead & 0x07; }

        if (lead == 0xe0) secondLow = 0xa0;
        if (lead == 0xed) secondHigh = 0x9f;
        if (lead == 0xf0) secondLow = 0x90;
        if (lead == 0xf4) secondHigh = 0x8f;

        if (length == 0)
        {
            text.append (replacementCharacter);
            ++i;
            continue;
        }

        // Take continuation bytes while they fit; a sequence cut short is one ill-formed part.
        size_t taken = 1;

        for (; taken < length && i + taken < numBytes; ++taken)
        {
            const juce::uint32 next = data[i + taken];
            const auto low = taken == 1 ? secondLow : 0x80u;
            const auto high = taken == 1 ? secondHigh : 0xbfu;

            if (next < low || next > high)
                break;

            value = (value << 6) | (next & 0x3f);
        }

        text.append (taken == length ? (juce::juce_wchar) value : replacementCharacter);
        i += taken;
    }

    return text.finish();
}
} // namespace velorin
