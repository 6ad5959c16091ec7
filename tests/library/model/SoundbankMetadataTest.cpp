/*
 * Builds small archives and XML texts by hand and checks what comes back: the text, the parsed
 * dictionary, the error message and the progress reports. MetadataRead takes the whole route from
 * an archive on disk through readSoundbankMetadata, while the dictionary cases parse XML directly
 * and call parsePlistDictionary alone. How far the progress list got tells at which stage a read
 * stopped, so a new failure case should check it along with the message.
 */
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankMetadata.h"

#include "tests/library/model/HandBuiltArchive.h"
#include "tests/library/model/ScratchFolder.h"

#include <gtest/gtest.h>

using KTArchive::KTFileArchive;
using velorin::test::HandBuiltArchive;
using velorin::test::ScratchFolder;

namespace
{
// The XML declaration follows the opening parenthesis at once, because XML allows nothing before
// it, not even a line break.
const char* const plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "http://example.com/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>serial</key>
    <string>VB1-2345</string>
    <key>title</key>
    <string>Deep House</string>
</dict>
</plist>
)";

/** Reads the metadata of an archive holding one file at the given path, recording the
    progress reported. */
struct MetadataRead
{
    MetadataRead (const std::u16string& path, const std::string& contents)
    {
        HandBuiltArchive built;
        const auto slash = path.find (u'/');

        // Records count from 1 and 0 means the top level, so a folder added first is parent 1 of
        // the file after it. "Sounds/Info.plist" becomes the folder "Sounds" as record 1 and
        // "Info.plist" with parent 1. A path is split at its first slash, so one folder level is
        // the limit here.
        if (slash == std::u16string::npos)
            built.file (path, 0, contents);
        else
            built.folder (path.substr (0, slash), 0).file (path.substr (slash + 1), 1, contents);

        // An unrelated last entry, so a lookup that ignored names and took the last file would
        // read "x".
        built.file (u"other.wav", 0, "x");
        KTFileArchive archive (scratch.write ("bank.velorin", built.bytes()));
        result = readSoundbankMetadata (archive, [this] (double p) { progress.push_back (p); });
    }

    // Members are ready before the constructor body runs, so it can write into the folder and the
    // callback can append to the list. The archive is local to that body, so tests look at the
    // result after the archive is gone.
    ScratchFolder scratch;
    std::vector<double> progress;
    SoundbankMetadataResult result;
};

// Gives null for text that is not well formed. It goes round parseMetadataXml, so the dictionary
// cases do not depend on the checks made there.
std::unique_ptr<juce::XmlElement> parse (const char* xml)
{
    return juce::parseXML (juce::String (juce::CharPointer_UTF8 (xml)));
}
} // namespace

TEST (SoundbankMetadata, ReadsInfoPlistFromTheTopLevel)
{
    MetadataRead read (u"Info.plist", plist);
    ASSERT_TRUE (read.result.wasOk()) << read.result.errorText;
    // 0.5 is reported even when no metadata file is found, 0.7 once the file was found, and 1.0
    // even when parsing then fails. The comparison is exact, so the reader must pass these very
    // values.
    EXPECT_EQ (read.progress, (std::vector<double> { 0.5, 0.7, 1.0 }));

    const auto dictionary = parsePlistDictionary (read.result.element.get());
    EXPECT_EQ (dictionary["serial"], "VB1-2345");
    EXPECT_EQ (dictionary["title"], "Deep House");
    EXPECT_EQ (dictionary.size(), 2);
}

TEST (SoundbankMetadata, DecodesEveryTextEncoding)
{
    // The title needs two bytes in UTF-8 for U+00E9 and four for U+1F941, which in UTF-16 is the
    // surrogate pair D83E DD41. A decoder that treats units as whole characters would fail on it.
    const juce::String text (juce::CharPointer_UTF8 ("<plist><dict><key>title</key><string>Caf\xc3\xa9 \xf0\x9f\xa5\x81</string></dict></plist>"));
    const auto expectedTitle = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\xa5\x81"));

    auto utf16 = [&text] (bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
        for (auto* p = text.toUTF16().getAddress(); *p != 0; ++p)
        {
            // The cast to unsigned comes before the shift because the unit type may be signed.
            // D83E then splits into D8 and 3E, written in that order for big endian and as 3E D8
            // for little endian.
            const auto unit = (uint16_t) *p;
            const char high = (char) (unit >> 8), low = (char) (unit & 0xff);
            // The two-character list keeps zero bytes: "C" becomes 00 43 or 43 00, which a C
            // string would cut short.
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }
        return bytes;
    };

    const std::string encodings[] = { text.toStdString(), "\xef\xbb\xbf" + text.toStdString(), utf16 (true), utf16 (false) };

    for (const auto& bytes : encodings)
    {
        MetadataRead read (u"Info.plist", bytes);
        ASSERT_TRUE (read.result.wasOk()) << read.result.errorText;
        EXPECT_EQ (parsePlistDictionary (read.result.element.get())["title"], expectedTitle);
    }
}

TEST (SoundbankMetadata, ErrorTextsForArchivesThatDidNotOpen)
{
    ScratchFolder scratch;
    // The record is still in the file and only the header's count is changed afterwards, so the
    // "empty" message must come from the count.
    auto countZero = HandBuiltArchive().file (u"Info.plist", 0, plist);
    countZero.entryCount = 0;
    auto formatTwo = HandBuiltArchive().file (u"Info.plist", 0, plist);
    formatTwo.formatWord = 2;

    const std::pair<juce::File, const char*> cases[] = {
        { scratch.get().getChildFile ("missing.velorin"), "The specified file does not exist." },
        { scratch.write ("empty.velorin", {}), "The specified file is not accessible." },
        { scratch.write ("format.velorin", formatTwo.bytes()), "The specified file is not a valid Velorin soundbank." },
        { scratch.write ("count.velorin", countZero.bytes()), "The specified soundbank is empty." },
    };

    for (const auto& [file, text] : cases)
    {
        KTFileArchive archive (file);
        // An archive that failed to open is refused before the first report, so not even 0.5
        // arrives.
        int reports = 0;
        const auto result = readSoundbankMetadata (archive, [&] (double) { ++reports; });
        EXPECT_FALSE (result.wasOk());
        EXPECT_EQ (result.errorText, text);
        EXPECT_EQ (reports, 0);
    }

    EXPECT_EQ (describeArchiveError (405), "The soundbank you specified could not be opened.");
    EXPECT_EQ (describeArchiveError (0), "");
}

TEST (SoundbankMetadata, ErrorTextsForMissingOrUnreadableMetadata)
{
    const std::string bomsOnly[] = { "", "\xef\xbb\xbf", "\xfe\xff", "\xff\xfe" };

    // The name must match in case and lie at the top level; the same content under either path
    // counts as missing.
    for (const auto* path : { u"Sounds/Info.plist", u"info.plist" })
    {
        MetadataRead read (path, plist);
        EXPECT_EQ (read.result.errorText, "The soundbank you specified doesn't contain required metadata information");
        EXPECT_EQ (read.progress, (std::vector<double> { 0.5 }));
    }

    // A file holding just a byte order mark decodes to no text. That is an error of its own,
    // raised before parsing, which is why 1.0 is not reported.
    for (const auto& contents : bomsOnly)
    {
        MetadataRead read (u"Info.plist", contents);
        EXPECT_EQ (read.result.errorText, "Could not read the required metadata from soundbank file [2]");
        EXPECT_EQ (read.progress, (std::vector<double> { 0.5, 0.7 }));
    }
}

TEST (SoundbankMetadata, ParseFailuresNameTheCause)
{
    const std::pair<const char*, const char*> broken[] = {
        { "this is not xml", "" }, // the parser gives no description here
        { "<plist><dict></plist>", "unmatched tags" },
        { "<plist>&#x4", "unterminated character reference" }, // the parser would read past the end
        { "<plist>&<a>&#x4;</plist>", "'&' before '<'" },         // the same, inside an "entity"
        { "<plist><?pi?><!-- c -->text</plist>", "a processing instruction before text" }, // the parser would loop
        { "<!DOCTYPE p [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;&a;\">]><p>&a;</p>", "entity declarations are not supported" },
    };

    for (const auto& [contents, description] : broken)
    {
        MetadataRead read (u"Info.plist", contents);
        EXPECT_FALSE (read.result.wasOk());
        EXPECT_EQ (read.result.errorText, "Failed to parse metadata xml: " + juce::String (description));
        EXPECT_EQ (read.progress, (std::vector<double> { 0.5, 0.7, 1.0 }));
    }

    // More than a metadata file could need is not read whole.
    const auto huge = "<plist>" + std::string (1024 * 1024, ' ') + "</plist>";
    // The spaces alone are exactly 1 MB, 1,048,576 bytes, so the 15 bytes of the two tags take the
    // file over the limit.
    MetadataRead hugeRead (u"Info.plist", huge);
    EXPECT_EQ (hugeRead.result.errorText, "Failed to parse metadata xml: larger than 1 MB");
    EXPECT_EQ (hugeRead.progress, (std::vector<double> { 0.5, 0.7, 1.0 }));

    // Nesting deep enough to exhaust the parser's stack is refused before parsing.
    const auto deep = juce::String::repeatedString ("<a>", 200000) + juce::String::repeatedString ("</a>", 200000);
    // At 1,400,000 characters this text is over 1 MB itself, so it goes straight to
    // parseMetadataXml. Only the start of the message is compared, which leaves the wording of the
    // refusal free.
    const auto result = parseMetadataXml (deep);
    EXPECT_FALSE (result.wasOk());
    EXPECT_TRUE (result.errorText.startsWith ("Failed to parse metadata xml: "));
}

// The children of the first dict are taken two by two, and a pair counts only if it is a "key"
// followed by a "string", in lower case. An integer value drops its own pair and the next stays
// aligned, but a stray leading element shifts all that follow: (other, key), then a string without
// partner, gives nothing.
TEST (SoundbankMetadata, PlistDictionaryPairsChildrenByPosition)
{
    const struct
    {
        const char* xml;
        // Expected entries in order, compared with case. "Title" followed by "TITLE" is one entry,
        // which keeps the first spelling and takes the second value.
        juce::StringArray keys, values;
    } cases[] = {
        { "<plist><DICT><key>title</key><string>X</string></DICT></plist>", { "title" }, { "X" } },
        { "<plist><dict><Key>title</Key><String>X</String></dict></plist>", {}, {} },
        { "<plist><dict><key>serial</key><integer>5</integer><key>title</key><string>T</string></dict></plist>",
          { "title" }, { "T" } },
        { "<plist><dict><other/><key>title</key><string>T</string></dict></plist>", {}, {} },
        { "<plist><dict><key>Title</key><string>A</string><key>TITLE</key><string>B</string></dict></plist>",
          { "Title" }, { "B" } },
        { "<plist><dict><key>title</key><string> spaced </string></dict></plist>", { "title" }, { " spaced " } },
        { "<plist><dict><key>a&amp;b</key><string>x<b>y</b>z</string><key>odd</key></dict></plist>",
          { "a&b" }, { "xyz" } },
        { "<plist><array/><dict><key>first</key><string>1</string></dict><dict><key>second</key><string>2</string></dict></plist>",
          { "first" }, { "1" } },
        { "<plist><key>title</key><string>no dict</string></plist>", {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto element = parse (c.xml);
        // Stops on a malformed case, since a null element also gives an empty dictionary and would
        // pass the rows that expect none.
        ASSERT_NE (element, nullptr) << c.xml;
        const auto dictionary = parsePlistDictionary (element.get());
        EXPECT_EQ (dictionary.getAllKeys(), c.keys) << c.xml;
        EXPECT_EQ (dictionary.getAllValues(), c.values) << c.xml;
    }

    EXPECT_EQ (parsePlistDictionary (nullptr).size(), 0);

    const auto element = parse ("<plist><dict><key>Title</key><string>X</string></dict></plist>");
    EXPECT_EQ (parsePlistDictionary (element.get())["title"], "X");
}
