#include "library/model/SoundbankIdentity.h"

#include <limits>

namespace SoundbankIdentity
{
juce::int32 readLeadingInt32 (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 value = 0;
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<juce::int32>::max() + 1;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = juce::jmin (limit, value * 10 + (*p - '0'));
        ++p;
    }

    if (negative)
        value = -value;

    return (juce::int32) juce::jlimit ((juce::int64) std::numeric_limits<juce::int32>::min(),
                                       (juce::int64) std::numeric_limits<juce::int32>::max(), value);
}

juce::String serialPrefixOf (const juce::String& serial)
{
    constexpr int longestPlainPrefix = 4;

    if (serial.length() <= longestPlainPrefix)
        return serial;

    return juce::String (readLeadingInt32 (serial) / serialPrefixDivisor);
}

juce::String makeSoundbankTitle (const juce::String& metadataTitle, const juce::File& archiveFile)
{
    auto title = metadataTitle.isNotEmpty() ? metadataTitle : archiveFile.getFileNameWithoutExtension();
    return title.replaceCharacter ('/', '-');
}
} // namespace SoundbankIdentity
