/*
 * Feeds the archive reader byte images built by hand and checks what it exposes: error codes,
 * paths, raw records, lookups and streams. A test describes its records, bytes() lays out header,
 * table and contents, and the result is written to a scratch folder and opened from there. Several
 * refusal tests start from the same good five-record archive and damage a field or two, so that an
 * error can be put down to that change. A refused archive must look empty from every side, which
 * one shared helper checks.
 */
#include "library/model/KTFileArchive.h"

#include "tests/library/model/HandBuiltArchive.h"
#include "tests/library/model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>

using KTArchive::KTFileArchive;
using velorin::test::HandBuiltArchive;
using velorin::test::readAll;
using velorin::test::ScratchFolder;

namespace
{
/** Folder Loops (1), folder Drums (2) inside it, a.wav in Drums, b.wav in Loops, and
    Info.plist at the top level. */
HandBuiltArchive fiveRecordArchive()
{
    // Parents are record numbers counted from 1, with 0 for the top level, whereas raw entry
    // indexes count from 0. Drums is thus record 2 but raw entry 1.
    HandBuiltArchive archive;
    archive.folder (u"Loops", 0)
        .folder (u"Drums", 1)
        .file (u"a.wav", 2, "AAAA", 1700000000)
        .file (u"b.wav", 1, "bb", 1600000000)
        .file (u"Info.plist", 0, "<plist/>");
    return archive;
}

std::vector<uint8_t> bytesOf (const std::string& text)
{
    return { text.begin(), text.end() };
}

// Probes with Info.plist and stream 0 because the five-record archive does hold both, so a table
// that was read in part before the refusal would show up here.
void expectNoFiles (const KTFileArchive& archive)
{
    EXPECT_EQ (archive.getNumFiles(), 0);
    EXPECT_EQ (archive.getReader().getNumEntries(), 0);
    EXPECT_EQ (archive.getReader().getRawEntries().size(), 0);
    EXPECT_FALSE (archive.findFileIndex ("Info.plist").has_value());
    EXPECT_EQ (archive.createInputStream (0), nullptr);
}
} // namespace

TEST (KTFileArchive, ReadsTheFoldersAndFilesOfAHandBuiltArchive)
{
    ScratchFolder scratch;
    KTFileArchive archive (scratch.write ("bank.velorin", fiveRecordArchive().bytes()));

    ASSERT_EQ (archive.getError(), 0);
    const auto& reader = archive.getReader();
    EXPECT_EQ (reader.getNumEntries(), 5);
    EXPECT_EQ (reader.getFilePaths(), juce::StringArray ({ "Loops/Drums/a.wav", "Loops/b.wav", "Info.plist" }));
    // File indexes count files only, while raw indexes count folders too. Loops and Drums come
    // first in the table, so file 0 is raw entry 2.
    EXPECT_EQ (reader.getRawEntryIndex (0), 2);
    EXPECT_EQ (reader.getRawEntryIndex (1), 3);
    EXPECT_EQ (reader.getRawEntryIndex (2), 4);
    // One past the last file gives -1 rather than an index.
    EXPECT_EQ (reader.getRawEntryIndex (3), -1);

    const auto& raw = reader.getRawEntries();
    ASSERT_EQ (raw.size(), 5);
    EXPECT_TRUE (raw[0]->isFolder());
    EXPECT_EQ (raw[1]->name, "Drums");
    EXPECT_EQ (raw[1]->parent, 1);
    EXPECT_EQ (raw[2]->recordSize, 556);
    // The header takes 20 bytes and the five records 556 each, so the contents begin at 20 + 2780
    // = 2800. The four bytes of a.wav put b.wav at 2804.
    EXPECT_EQ (raw[2]->dataOffset, 20 + 5 * 556);
    EXPECT_EQ (raw[3]->dataOffset, 20 + 5 * 556 + 4);

    ASSERT_EQ (archive.getNumFiles(), 3);
    const auto& a = archive.getEntryInfo (0);
    EXPECT_EQ (a.path, "Loops/Drums/a.wav");
    EXPECT_EQ (a.size, 4);
    EXPECT_EQ (a.modificationTime, 1700000000);
    // Equal numbers with different meanings: the parent is record 2, Drums, counted from 1, while
    // raw entry 2 is a.wav itself, counted from 0.
    EXPECT_EQ (a.parent, 2);
    EXPECT_EQ (a.rawEntryIndex, 2);

    const std::pair<const char*, std::string> contents[] = { { "Loops/Drums/a.wav", "AAAA" },
                                                             { "Loops/b.wav", "bb" },
                                                             { "Info.plist", "<plist/>" } };
    for (const auto& [path, expected] : contents)
    {
        const auto index = archive.findFileIndex (path);
        ASSERT_TRUE (index.has_value()) << path;
        auto stream = archive.createInputStream (*index);
        ASSERT_NE (stream, nullptr);
        // The stream is limited to the entry, so its length is that of the contents and not of the
        // archive.
        EXPECT_EQ (stream->getTotalLength(), (juce::int64) expected.size());
        EXPECT_EQ (readAll (*stream), expected) << path;
    }
}

TEST (KTFileArchive, OpenErrors)
{
    ScratchFolder scratch;

    // Starts from a fresh archive on each call, so that a change made for one case cannot reach
    // the next.
    auto withHeader = [] (std::function<void (HandBuiltArchive&)> change)
    {
        auto archive = fiveRecordArchive();
        change (archive);
        return archive.bytes();
    };

    auto shortFile = fiveRecordArchive().bytes();
    // Sixteen bytes hold the four words before the entry count. Magic and format word can be read,
    // and the count is the first thing missing.
    shortFile.resize (16);

    // The files are made only when the loop reaches their case. In these cases 404 means that
    // there is no file at the path, 403 that the file is empty, 402 that the header is not
    // accepted and 401 that there is no usable entry count.
    const struct
    {
        const char* what;
        std::function<juce::File()> make;
        int expected;
    } cases[] = {
        { "no path", [] { return juce::File(); }, 404 },
        { "nothing at the path", [&] { return scratch.get().getChildFile ("missing.velorin"); }, 404 },
        { "a folder", [&] { return scratch.get(); }, 404 },
        { "an empty file", [&] { return scratch.write ("empty.velorin", {}); }, 403 },
        { "three bytes", [&] { return scratch.write ("three.velorin", bytesOf ("KTF")); }, 402 },
        { "wrong magic", [&] { return scratch.write ("m.velorin", withHeader ([] (auto& a) { a.magic = 0x4b544642; })); }, 402 },
        { "format word 2", [&] { return scratch.write ("f2.velorin", withHeader ([] (auto& a) { a.formatWord = 2; })); }, 402 },
        { "format word 0", [&] { return scratch.write ("f0.velorin", withHeader ([] (auto& a) { a.formatWord = 0; })); }, 402 },
        { "entry count 0", [&] { return scratch.write ("c0.velorin", withHeader ([] (auto& a) { a.entryCount = 0; })); }, 401 },
        { "no entry count", [&] { return scratch.write ("c.velorin", shortFile); }, 401 },
    };

    for (const auto& c : cases)
    {
        KTFileArchive archive (c.make());
        EXPECT_EQ (archive.getError(), c.expected) << c.what;
        EXPECT_TRUE (archive.getReader().getErrorDescription().isNotEmpty()) << c.what;
        expectNoFiles (archive);
    }
}

// A damaged or hostile table is refused as a whole before anything is allocated for it or
// any stream can be handed out over bytes that are not there.
TEST (KTFileArchive, RefusesTablesThatDoNotFitTheFile)
{
    ScratchFolder scratch;

    // The intact file has 2800 + 4 + 2 + 8 = 2814 bytes. Six records alone would need 20 + 6 * 556
    // = 3356. Offset 2813 leaves one byte for the four of a.wav, size 9 from offset 2806 ends at
    // 2815, one byte too far, and 100 + INT64_MAX does not fit a signed 64-bit value, so a plain
    // sum of the two cannot be compared with the file size.
    const struct
    {
        const char* what;
        std::function<void (HandBuiltArchive&)> change;
    } cases[] = {
        { "more records than the file holds", [] (auto& a) { a.entryCount = 6; } },
        { "the largest entry count", [] (auto& a) { a.entryCount = 0xffffffffu; } },
        { "table offset past the end", [] (auto& a) { a.entryTableOffset = 0xfffffff0u; } },
        { "contents past the end", [] (auto& a) { a.records[2].dataOffset = 20 + 5 * 556 + 13; } },
        { "size past the end", [] (auto& a) { a.records[4].size = 9; } },
        { "negative offset", [] (auto& a) { a.records[2].dataOffset = -1; } },
        { "offset and size that overflow", [] (auto& a) { a.records[3].size = INT64_MAX; a.records[3].dataOffset = 100; } },
    };

    for (const auto& c : cases)
    {
        // Built anew for each case because change edits the records in place.
        auto built = fiveRecordArchive();
        c.change (built);
        KTFileArchive archive (scratch.write ("bad.velorin", built.bytes()));
        EXPECT_EQ (archive.getError(), 402) << c.what;
        EXPECT_TRUE (archive.getReader().getErrorDescription().isNotEmpty()) << c.what;
        expectNoFiles (archive);
    }
}

TEST (KTFileArchive, RefusesNamesThatAreNotPlainNames)
{
    ScratchFolder scratch;
    // An empty name, the two dot names, either separator and a colon could each change where a
    // joined path leads.
    const std::u16string badNames[] = { u"", u".", u"..", u"a/b", u"a\\b", u"C:x" };

    for (const auto& name : badNames)
    {
        for (const bool asFolder : { false, true })
        {
            // Info.plist is record 1, so a folder with the bad name is record 2, the parent given
            // to a.wav. One bad name refuses the whole archive, including the good first file.
            HandBuiltArchive built;
            built.file (u"Info.plist", 0, "x");

            if (asFolder)
                built.folder (name, 0).file (u"a.wav", 2, "a");
            else
                built.file (name, 0, "a");

            KTFileArchive archive (scratch.write ("names.velorin", built.bytes()));
            // Needed only for the failure message. JUCE's UTF-16 pointer has a 16-bit character
            // type of its own, hence the cast from char16_t.
            const auto shown = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name.c_str())));
            EXPECT_EQ (archive.getError(), 402) << shown << (asFolder ? " (folder)" : " (file)");
            expectNoFiles (archive);
        }
    }

    // Near misses that must pass: three dots, a dot inside a name, spaces with brackets, and a
    // lone dash.
    for (const auto* good : { "...", "a.b", "Beat 1 (120).wav", "-" })
        EXPECT_TRUE (KTArchive::isValidEntryName (good)) << good;
}

TEST (KTFileArchive, RefusesPathsLongerThanTheLimit)
{
    ScratchFolder scratch;
    const std::u16string longName (250, u'n');

    // 17 nested folders of 250 units pass 4096 characters.
    HandBuiltArchive built;
    // The counter doubles as the parent's record number: 0 puts the first folder at the top level,
    // and each later folder goes into the record just before it.
    for (int depth = 0; depth < 17; ++depth)
        built.folder (longName, depth);
    built.file (u"a.wav", 17, "a");

    KTFileArchive deep (scratch.write ("deep.velorin", built.bytes()));
    EXPECT_EQ (deep.getError(), 402);

    // Removes records 16 and 17, leaving 15 nested folders and the file. The file's parent has to
    // follow, since record 17 no longer exists.
    built.records.erase (built.records.begin() + 15, built.records.begin() + 17);
    built.records.back().parent = 15;
    KTFileArchive shallower (scratch.write ("shallow.velorin", built.bytes()));
    ASSERT_EQ (shallower.getError(), 0);
    // Each folder adds 250 units and a separator, and a.wav adds 5, so the path has 15 * 251 + 5 =
    // 3770 characters.
    EXPECT_EQ (shallower.getEntryInfo (0).path.length(), 15 * 251 + 5);
}

TEST (KTFileArchive, ParentsFollowTheOpenFolders)
{
    ScratchFolder scratch;
    // A folder stays open until a later folder is placed beside or above it. A file that names a
    // closed parent is moved to the top level and is no reason to refuse the archive.
    HandBuiltArchive built;
    built.folder (u"A", 0)       // 1
        .folder (u"B", 1)        // 2
        .file (u"x.wav", 2, "")  // in A/B
        .folder (u"C", 0)        // 4, closes A and B
        .file (u"y.wav", 2, "")  // B is closed: top level
        .folder (u"Hollow", 0)   // 6, holds nothing
        .folder (u"D", 0)        // 7
        .file (u"w.wav", 7, "")  // in D
        .file (u"z.wav", 4, ""); // C is closed: top level

    KTFileArchive archive (scratch.write ("tree.velorin", built.bytes()));
    ASSERT_EQ (archive.getError(), 0);
    EXPECT_EQ (archive.getReader().getFilePaths(), juce::StringArray ({ "A/B/x.wav", "y.wav", "D/w.wav", "z.wav" }));
    // Four files and five folders. Hollow yields no path but still counts as an entry.
    EXPECT_EQ (archive.getReader().getNumEntries(), 9);
}

TEST (KTFileArchive, DecodesNamesFromTheWholeField)
{
    ScratchFolder scratch;
    // The name field holds 256 units. With 255 a single zero ends the name; with 256 there is no
    // terminator, and the reader has to stop at the end of the field.
    const std::u16string name255 (255, u'x');
    const std::u16string name256 (256, u'y');

    HandBuiltArchive built;
    built.file (name255, 0, "")
        .file (name256, 0, "")
        .file (std::u16string (u"ab\0cd", 5), 0, "")
        .file (u"\U0001F941 drum.wav", 0, "")       // a pair of surrogates
        .file (std::u16string (1, (char16_t) 0xd800) + u"x", 0, ""); // a lone one

    KTFileArchive archive (scratch.write ("names.velorin", built.bytes()));
    ASSERT_EQ (archive.getError(), 0);
    const auto& paths = archive.getReader().getFilePaths();
    ASSERT_EQ (paths.size(), 5);
    EXPECT_EQ (paths[0], juce::String::repeatedString ("x", 255));
    EXPECT_EQ (paths[1], juce::String::repeatedString ("y", 256));
    // The name ends at the first zero unit, and the units after it are ignored.
    EXPECT_EQ (paths[2], "ab");
    // The units D83E and DD41 are joined into one character, which takes four bytes in UTF-8.
    EXPECT_EQ (paths[3], juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81 drum.wav")));
    // A surrogate without its partner becomes the replacement character U+FFFD, and the x after it
    // is kept.
    EXPECT_EQ (paths[4], juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbdx")));
}

TEST (KTFileArchive, LookupsAreExactAndTheFirstOfEqualPathsWins)
{
    ScratchFolder scratch;
    auto built = fiveRecordArchive();
    // This becomes file 3 with the same path as file 2, so a lookup that let later entries replace
    // earlier ones would return 3 below.
    built.file (u"Info.plist", 0, "second");

    KTFileArchive archive (scratch.write ("bank.velorin", built.bytes()));
    ASSERT_EQ (archive.getError(), 0);
    EXPECT_FALSE (archive.findFileIndex ("loops/b.wav").has_value());
    EXPECT_EQ (archive.findEntryInfo ("loops/b.wav"), nullptr);
    // A lookup needs the full path; the bare file name is not enough.
    EXPECT_FALSE (archive.findFileIndex ("b.wav").has_value());
    EXPECT_EQ (archive.findFileIndex ("Info.plist"), 2);
    ASSERT_NE (archive.findEntryInfo ("Loops/b.wav"), nullptr);
    EXPECT_EQ (archive.findEntryInfo ("Loops/b.wav")->size, 2);
}

TEST (KTFileArchive, StreamsAreIndependentOfTheArchive)
{
    ScratchFolder scratch;
    auto built = fiveRecordArchive();
    built.file (u"empty.wav", 0, "");
    const auto file = scratch.write ("bank.velorin", built.bytes());

    // Declared outside the block so that the streams outlive the archive. The reads below happen
    // after it has been destroyed.
    std::unique_ptr<juce::InputStream> first, second, empty;
    {
        KTFileArchive archive (file);
        ASSERT_EQ (archive.getNumFiles(), 4);
        // An index equal to the count and a negative index both give no stream. An entry without
        // contents, as in file 3, does give one.
        EXPECT_EQ (archive.createInputStream (archive.getNumFiles()), nullptr);
        EXPECT_EQ (archive.createInputStream (-1), nullptr);
        first = archive.createInputStream (0);
        second = archive.createInputStream (0);
        empty = archive.createInputStream (3);
    }

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_NE (empty, nullptr);

    char two[2];
    // Moves only the first stream. The second must still start at byte 0 and give all four
    // letters, after which the first has two left.
    ASSERT_EQ (first->read (two, 2), 2);
    EXPECT_EQ (readAll (*second), "AAAA");
    EXPECT_EQ (readAll (*first), "AA");
    EXPECT_TRUE (first->isExhausted());

    EXPECT_EQ (empty->getTotalLength(), 0);
    EXPECT_EQ (readAll (*empty), "");
}
