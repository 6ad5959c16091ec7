#include "library/model/SoundbankMetadata.h"
#include "params/TextDecoding.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const juce::juce_wchar replacement = 0xfffd;

juce::String decode (const std::string& bytes)
{
    return decodeMetadataText (bytes.data(), bytes.size());
}

/** The code points of a string, for comparisons that show exactly what came out. */
std::u32string codePoints (const juce::String& text)
{
    std::u32string points;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        points += (char32_t) p.getAndAdvance();

    return points;
}
} // namespace

TEST (TextDecoding, FirstMarkDecidesTheEncoding)
{
    // A UTF-8 mark followed by a UTF-16 mark: the rest is UTF-8, so FF and FE are ill-formed
    // bytes and the NUL after '<' ends the text.
    const std::string markThenMark ("\xef\xbb\xbf\xff\xfe<\0?\0x\0", 9);
    EXPECT_EQ (codePoints (decode (markThenMark)), (std::u32string { replacement, replacement, U'<' }));

    // A UTF-16 mark followed by bytes that read like a UTF-8 mark are UTF-16 units.
    const std::string utf16ThenUtf8Mark ("\xff\xfe\xef\xbb\xbf\x00", 6);
    EXPECT_EQ (codePoints (decode (utf16ThenUtf8Mark)), (std::u32string { 0xbbef, 0x00bf }));

    EXPECT_EQ (codePoints (decode (std::string ("\xfe\xff\x00\x41\xd8\x3d\xdd\x01", 8))), (std::u32string { U'A', 0x1f501 }));
    EXPECT_EQ (decode ("\xef\xbb\xbf"), juce::String());
    EXPECT_EQ (decode (""), juce::String());
}

TEST (TextDecoding, IllFormedUtf16BecomesReplacementCharacters)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::u32string expected;
    };

    const Case cases[] = {
        { "odd length", std::string ("\xff\xfe" "A\0" "B", 5), { U'A', replacement } },
        { "lone high surrogate at the end", std::string ("\xff\xfe" "A\0" "\x3d\xd8", 6), { U'A', replacement } },
        { "lone high surrogate before a letter", std::string ("\xfe\xff\xd8\x3d\x00\x41", 6), { replacement, U'A' } },
        { "lone low surrogate", std::string ("\xfe\xff\xdc\x00\x00\x42", 6), { replacement, U'B' } },
        { "zero unit ends the text", std::string ("\xfe\xff\x00\x43\x00\x00\x00\x44", 8), { U'C' } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (codePoints (decode (c.bytes)), c.expected) << c.what;
}

TEST (TextDecoding, IllFormedUtf8BecomesOneReplacementPerBrokenPart)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::u32string expected;
    };

    const Case cases[] = {
        { "well-formed", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\xa5\x81", { U'a', 0xe9, 0x20ac, 0x1f941 } },
        { "stray continuation", "a\x80z", { U'a', replacement, U'z' } },
        { "overlong two-byte form", "\xc0\xafz", { replacement, replacement, U'z' } },
        { "overlong three-byte form", "\xe0\x80\xafz", { replacement, replacement, replacement, U'z' } },
        { "surrogate", "\xed\xa0\x80z", { replacement, replacement, replacement, U'z' } },
        { "above U+10FFFF", "\xf4\x90\x80\x80", { replacement, replacement, replacement, replacement } },
        { "cut short before a letter", "\xe2\x82z", { replacement, U'z' } },
        { "cut short at the end", "z\xf0\x9f\xa5", { U'z', replacement } },
        { "zero byte ends the text", std::string ("ab\0cd", 5), { U'a', U'b' } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (codePoints (decode (c.bytes)), c.expected) << c.what;
}

TEST (TextDecoding, UnalignedUtf16IsReadByteByByte)
{
    // The units start at an odd address; the decoder must not read them as 16-bit values there.
    const std::string bytes ("x\xff\xfeH\0i\0", 7);
    EXPECT_EQ (decode (bytes.substr (1)), "Hi");
    EXPECT_EQ (velorin::decodeUtf16 (bytes.data() + 3, 4, false), "Hi");
}

TEST (TextDecoding, MarkThenMarkMetadataGivesTheParseResultOfItsText)
{
    std::string bytes = "\xef\xbb\xbf\xff\xfe";

    for (char c : std::string ("<?xml version=\"1.0\"?><plist><dict></dict></plist>"))
        bytes += std::string { c, '\0' };

    // As UTF-8 the text is two replacement characters and "<": not a document.
    const auto result = parseMetadataXml (decode (bytes));
    EXPECT_FALSE (result.wasOk());
    EXPECT_TRUE (result.errorText.startsWith ("Failed to parse metadata xml: ")) << result.errorText;
}
