/*
 * Turns raw UTF-16 bytes into a juce::String: units are read in the requested byte order, mapped
 * singly or as a surrogate pair to code points, and gathered in a small buffer that is flushed to
 * the result whenever it fills up.
 */
#include "library/model/Utf16Text.h"

namespace velorin
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;

bool isHighSurrogate (juce::uint32 unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (juce::uint32 unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }
} // namespace

juce::String decodeUtf16 (const void* bytes, size_t numUnits, bool bigEndian)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);

    auto unitAt = [data, bigEndian] (size_t index) -> juce::uint32
    {
        const auto* p = data + 2 * index;
        return bigEndian ? juce::ByteOrder::bigEndianShort (p) : juce::ByteOrder::littleEndianShort (p);
    };

    juce::String result;
    juce::juce_wchar chunk[256];
    size_t chunkLength = 0;

    auto append = [&] (juce::juce_wchar c)
    {
        chunk[chunkLength++] = c;

        if (chunkLength == std::size (chunk))
        {
            // The buffer has no terminating zero, so its length must be passed along.
            result += juce::String (juce::CharPointer_UTF32 (chunk), chunkLength);
            chunkLength = 0;
        }
    };

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto unit = unitAt (i);

        if (unit == 0)
            break;

        // The bound check comes first: a high surrogate in the last unit must not read past the
        // input.
        if (isHighSurrogate (unit) && i + 1 < numUnits && isLowSurrogate (unitAt (i + 1)))
        {
            const auto low = unitAt (++i);
            // For example, 0xd83d 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
            append ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
        }
        else if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            append (replacementCharacter);
        }
        else
        {
            append ((juce::juce_wchar) unit);
        }
    }

    // Without this last flush, a text shorter than 256 code points would come out empty.
    if (chunkLength > 0)
        result += juce::String (juce::CharPointer_UTF32 (chunk), chunkLength);

    return result;
}
} // namespace velorin
