// The archive target's seed corpus, the fields its mutations aim at and the words of its metadata.

#include "tests/common/fuzz/FuzzTarget.h"

#include "tests/library/model/HandBuiltArchive.h"

namespace velorin::test::fuzz
{
namespace
{
const char* const plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Example//DTD PLIST 1.0//EN\" \"http://example.com/plist.dtd\">\n"
                          "<plist version=\"1.0\">\n<dict>\n"
                          "  <key>serial</key>\n  <string>VB1-2345</string>\n"
                          "  <key>title</key>\n  <string>Deep House</string>\n"
                          "  <key>genre</key>\n  <string>House-Techno</string>\n"
                          "</dict>\n</plist>\n";

// The iterator pair copies by length, so zero bytes inside the UTF-16 texts are kept.
std::vector<uint8_t> bytesOf (const std::string& text)
{
    return { text.begin(), text.end() };
}

// Adds a zero high byte to each character, so "T" becomes 54 00. This is right for ASCII input
// only.
std::string utf16LittleEndian (const std::string& ascii)
{
    std::string out = "\xff\xfe";
    for (auto c : ascii)
        out += std::string { c, '\0' };
    return out;
}
Seeds archiveSeeds()
{
    Seeds seeds;

    // The second argument is the parent's record number, counted from 1, with 0 for the top level:
    // "Drums" lies in record 1 and "Beat 1.wav" in record 2. Two later seeds start from this
    // archive.
    HandBuiltArchive bank;
    bank.folder (u"Loops", 0)
        .folder (u"Drums", 1)
        .file (u"Beat 1.wav", 2, "RIFF....WAVE", 1700000000)
        .file (u"b.wav", 1, "bb")
        .file (u"Info.plist", 0, plist);
    seeds.push_back ({ "bank.velorin", bank.bytes() });

    // Parents need not be the latest folder: "y.wav" comes after "C", record 4, but belongs to
    // "B", record 2. Two top-level files share the name "Info.plist", so the lookup meets a
    // duplicate.
    HandBuiltArchive tree;
    tree.folder (u"A", 0)
        .folder (u"B", 1)
        .file (u"x.wav", 2, "")
        .folder (u"C", 0)
        .file (u"y.wav", 2, "yy")
        .file (u"\U0001F941 drum.wav", 4, "d")
        .file (u"Info.plist", 0, utf16LittleEndian ("<plist><dict><key>title</key><string>T</string></dict></plist>"))
        .file (u"Info.plist", 0, "second");
    seeds.push_back ({ "tree.velorin", tree.bytes() });

    HandBuiltArchive oneFolder;
    oneFolder.folder (u"Only", 0);
    seeds.push_back ({ "folder-only.velorin", oneFolder.bytes() });

    HandBuiltArchive nested;
    // One file is in a folder and the other is in lower case, so neither is the top-level
    // "Info.plist".
    nested.folder (u"Sounds", 0).file (u"Info.plist", 1, plist).file (u"info.plist", 0, plist);
    seeds.push_back ({ "nested-metadata.velorin", nested.bytes() });

    HandBuiltArchive empty;
    seeds.push_back ({ "empty.velorin", empty.bytes() });

    // A copy, because the truncated seed below still needs the unchanged archive.
    auto formatZero = bank;
    formatZero.formatWord = 0;
    seeds.push_back ({ "format-zero.velorin", formatZero.bytes() });

    auto truncated = bank.bytes();
    // A 20-byte header, two whole records of 556 bytes and 100 bytes of the third make 1232, so
    // the file ends inside a record.
    truncated.resize (20 + 556 * 2 + 100);
    seeds.push_back ({ "truncated.velorin", truncated });

    HandBuiltArchive badName;
    badName.file (u"Info.plist", 0, plist).folder (u"..", 0).file (u"evil.wav", 2, "x");
    seeds.push_back ({ "bad-name.velorin", badName.bytes() });

    HandBuiltArchive longName;
    // The explicit length 5 keeps the zero unit in the middle of the name; without it the string
    // would end after "ab".
    longName.file (std::u16string (256, u'n'), 0, "n").file (std::u16string (u"ab\0cd", 5), 0, "ab");
    seeds.push_back ({ "long-name.velorin", longName.bytes() });

    seeds.push_back ({ "plist.xml", bytesOf (plist) });
    seeds.push_back ({ "plist-utf16.xml", bytesOf (utf16LittleEndian (plist)) });
    seeds.push_back ({ "plist-odd.xml",
                       bytesOf ("\xef\xbb\xbf<plist><!-- note --><DICT><key>a&amp;b</key><string><![CDATA[<x>]]></string>"
                                "<key>n</key><integer>5</integer><Key>c</Key><string attr='1'>&#x41;&#66;</string>"
                                "</DICT></plist>") });
    seeds.push_back ({ "entities.xml", bytesOf ("<!DOCTYPE p [<!ENTITY a \"x\">]><p>&a;</p>") });
    // Inputs that once found faults.
    seeds.push_back ({ "hex-reference-at-end.xml", bytesOf ("<a>&#x4") });
    seeds.push_back ({ "markup-entity.xml", bytesOf ("<a>&<b>&#x4;</a>") });
    seeds.push_back ({ "instruction-before-text.xml", bytesOf ("<a><?x?>b</a>") });
    // The first mark decides, so the UTF-16 bytes after it are read as UTF-8.
    seeds.push_back ({ "utf8-mark-then-utf16-mark.xml", bytesOf ("\xef\xbb\xbf" + utf16LittleEndian (plist)) });
    return seeds;
}

/** Offsets of the header words and of every record's fields. */
std::vector<size_t> archiveFieldOffsets (size_t length)
{
    std::vector<size_t> offsets { 0, 4, 8, 12, 16 };
    constexpr size_t recordFields[] = { 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 548 };

    // A record that is cut off still gets all its offsets, so some can lie past the end. With 1232
    // bytes the last record starts at 1132 and its last offset is 1680.
    for (size_t record = 20; record < length; record += 556)
        for (auto field : recordFields)
            offsets.push_back (record + field);

    return offsets;
}

std::vector<std::string> metadataWords()
{
    return { "<key>", "</string>", "<dict>", "<!DOCTYPE", "<?xml", "&#x", "&amp;", "\xef\xbb\xbf", "\xff\xfe", "\xfe\xff" };
}
} // namespace

// Holds the functions and not their results, so no seed is built until one of them is called.
const Target target { archiveSeeds, archiveFieldOffsets, metadataWords };
} // namespace velorin::test::fuzz
