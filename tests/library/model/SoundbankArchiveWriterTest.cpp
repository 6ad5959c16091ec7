/*
 * Packs small folder trees, built on disk in a ScratchFolder, with
 * KTArchive::writeSoundbankArchive and checks the outcome, the error text and the files left
 * behind. Finished archives are read back through KTFileArchive or, for the exact layout, compared
 * with the bytes of a HandBuiltArchive. The cancel query doubles as a probe: counting its calls
 * lets a test stop the writer, or change the source, at a known step. The tests for cancelling and
 * failed copies put an older archive at the target first, since it must survive.
 */
#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankArchiveWriter.h"

#include "tests/library/model/HandBuiltArchive.h"
#include "tests/library/model/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using KTArchive::ArchiveWriteRequest;
using KTArchive::KTFileArchive;
using velorin::test::HandBuiltArchive;
using velorin::test::readAll;
using velorin::test::ScratchFolder;

namespace
{
const juce::String drumName = juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81 beat.wav"); // U+1F941, outside the BMP

std::vector<uint8_t> bytesOfFile (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** Names of the files in a folder, so tests can see that no temporary file was left. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Takes folders as well as files but does not descend, so anything left beside the archive
    // shows up.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A directory is listed in no fixed order, so the names are sorted before a test compares
    // them.
    names.sort (false);
    return names;
}

ArchiveWriteRequest requestFor (const juce::File& source, const juce::File& target)
{
    // The name pattern, progress callback and cancel query keep their defaults; a test that needs
    // one sets it on the returned request.
    ArchiveWriteRequest request;
    request.sourceFolder = source;
    request.targetFile = target;
    return request;
}
} // namespace

TEST (SoundbankArchiveWriter, PacksATreeDepthFirstAndReadsBack)
{
    ScratchFolder scratch;
    const auto source = scratch.get().getChildFile ("source");
    scratch.writeText ("source/Drums/kick.wav", "K");
    scratch.writeText ("source/Drums/Sub/deep.wav", "D");
    // Drums and drums must be two folders on disk, so the test needs a file system that tells case
    // apart; on one that does not, lower.wav would land beside kick.wav and the records below
    // would differ.
    scratch.writeText ("source/drums/lower.wav", "L");
    scratch.writeText ("source/Drums Extra/snare.wav", "S");
    scratch.writeText ("source/.hidden.wav", "H");
    scratch.writeText ("source/empty.wav", "");
    scratch.writeText ("source/Info.plist", "<plist/>");
    scratch.writeText ("source/notes.txt", "not packed");
    scratch.writeText ("source/Docs/readme.txt", "not packed");
    scratch.writeText ("source/" + drumName, "B");

    auto request = requestFor (source, scratch.get().getChildFile ("bank.velorin"));
    // The pattern picks files, not folders: readme.txt is left out, yet its folder Docs still gets
    // a record.
    request.fileNamePattern = "*.wav;*.plist";
    const auto result = KTArchive::writeSoundbankArchive (request);
    ASSERT_TRUE (result.wasWritten()) << result.errorText;

    KTFileArchive archive (request.targetFile);
    ASSERT_EQ (archive.getError(), 0);

    // Siblings by name ignoring case ("Drums" before "drums" by exact order), each folder
    // followed by its whole subtree, so Drums Extra cannot split Drums from its files.
    juce::StringArray records;
    // Each record becomes name@parent, with a slash after folders. The parent is the one-based
    // position of the folder's record, 0 meaning the top level: Sub is the fifth record, so
    // deep.wav reads deep.wav@5.
    for (auto* raw : archive.getReader().getRawEntries())
        records.add (raw->name + "@" + juce::String (raw->parent) + (raw->isFolder() ? "/" : ""));

    juce::StringArray expectedRecords ({ ".hidden.wav@0", "Docs@0/", "Drums@0/", "kick.wav@3", "Sub@3/", "deep.wav@5",
                                         "drums@0/", "lower.wav@7", "Drums Extra@0/", "snare.wav@9", "empty.wav@0",
                                         "Info.plist@0" });
    expectedRecords.add (drumName + "@0");
    EXPECT_EQ (records, expectedRecords);

    // Files are numbered without the folders: five of the thirteen records are folders, so eight
    // paths remain, in record order.
    const std::pair<juce::String, std::string> expected[] = {
        { ".hidden.wav", "H" },         { "Drums/kick.wav", "K" },        { "Drums/Sub/deep.wav", "D" },
        { "drums/lower.wav", "L" },     { "Drums Extra/snare.wav", "S" }, { "empty.wav", "" },
        { "Info.plist", "<plist/>" },   { drumName, "B" },
    };

    ASSERT_EQ (archive.getNumFiles(), (int) std::size (expected));
    for (int i = 0; i < archive.getNumFiles(); ++i)
    {
        EXPECT_EQ (archive.getEntryInfo (i).path, expected[i].first);
        auto stream = archive.createInputStream (i);
        ASSERT_NE (stream, nullptr);
        EXPECT_EQ (readAll (*stream), expected[i].second) << expected[i].first;
    }
}

// The layout is the file format other programs read: compare the whole output with a
// hand-built archive of the same tree.
TEST (SoundbankArchiveWriter, WritesTheFormatByteForByte)
{
    ScratchFolder scratch;
    const auto source = scratch.get().getChildFile ("source");
    const auto file = scratch.writeText ("source/F/a.wav", "xyz");
    const auto folder = file.getParentDirectory();
    constexpr juce::int64 fileSeconds = 1700000123, folderSeconds = 1600000456;
    // juce::Time counts milliseconds, hence the factor of 1000. The times are set after a.wav is
    // written, because creating a file in F changes the folder's own modification time.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (fileSeconds * 1000)));
    ASSERT_TRUE (folder.setLastModificationTime (juce::Time (folderSeconds * 1000)));

    const auto target = scratch.get().getChildFile ("bank.velorin");
    ASSERT_TRUE (KTArchive::writeSoundbankArchive (requestFor (source, target)).wasWritten());

    HandBuiltArchive expected;
    // Parent 0 puts F at the top level and parent 1 puts a.wav in the first record, F. The folder
    // call takes no time, so it is filled in on the record afterwards.
    expected.folder (u"F", 0).file (u"a.wav", 1, "xyz", fileSeconds);
    expected.records[0].modificationTime = folderSeconds;
    EXPECT_EQ (bytesOfFile (target), expected.bytes());
}

TEST (SoundbankArchiveWriter, ReportsProgressPerEntry)
{
    ScratchFolder scratch;
    for (auto* name : { "source/a.wav", "source/b.wav", "source/c/d.wav" })
        scratch.writeText (name, "x");

    std::vector<float> progress;
    auto request = requestFor (scratch.get().getChildFile ("source"), scratch.get().getChildFile ("bank.velorin"));
    request.progressCallback = [&] (float p) { progress.push_back (p); };
    ASSERT_TRUE (KTArchive::writeSoundbankArchive (request).wasWritten());

    // The tree has four entries, as folder c counts too. After the three early steps the next 0.96
    // is shared evenly: 0.03 + 0.24 = 0.27 after the first entry, and 0.99 after the fourth.
    const float expected[] = { 0.01f, 0.02f, 0.03f, 0.27f, 0.51f, 0.75f, 0.99f };
    ASSERT_EQ (progress.size(), std::size (expected));
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_NEAR (progress[i], expected[i], 1.0e-5f) << i; // float sums of 0.96 / 4
}

// Cancelling at any of the checks reports it and leaves the earlier archive as it was,
// with no partial archive or temporary file beside it.
TEST (SoundbankArchiveWriter, CancellingLeavesTheTargetAsItWas)
{
    ScratchFolder scratch;
    scratch.writeText ("source/a.wav", "aaa");
    scratch.writeText ("source/b.wav", "bbb");
    const auto target = scratch.writeText ("out/bank.velorin", "old archive");

    // Checks: 1 at the start, 2 after listing, 3 after the table, 4 and 5 before each file.
    for (int cancelAt = 1; cancelAt <= 5; ++cancelAt)
    {
        int calls = 0;
        auto request = requestFor (scratch.get().getChildFile ("source"), target);
        // Answers yes at one check and no at the others. If the writer made fewer checks than
        // cancelAt, the write would complete and the test for wasCancelled would fail.
        request.cancelQuery = [&] { return ++calls == cancelAt; };

        const auto result = KTArchive::writeSoundbankArchive (request);
        EXPECT_TRUE (result.wasCancelled()) << cancelAt;
        EXPECT_TRUE (result.errorText.isEmpty());
        EXPECT_EQ (target.loadFileAsString(), "old archive") << cancelAt;
        EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ("bank.velorin")) << cancelAt;
    }
}

TEST (SoundbankArchiveWriter, FailuresKeepTheEarlierArchive)
{
    ScratchFolder scratch;
    const auto source = scratch.get().getChildFile ("source");
    const auto doomed = scratch.writeText ("source/a.wav", "aaa");
    scratch.writeText ("source/b.wav", "bbb");
    const auto target = scratch.writeText ("out/bank.velorin", "old archive");

    // The first file disappears between listing and copying.
    int calls = 0;
    auto request = requestFor (source, target);
    // Used as a hook, not to cancel: the fourth check comes right before a.wav is copied, when the
    // list and the table are already done, so the deletion surfaces as a copy error.
    request.cancelQuery = [&]
    {
        if (++calls == 4)
            doomed.deleteFile();
        return false;
    };

    const auto result = KTArchive::writeSoundbankArchive (request);
    EXPECT_EQ (result.outcome, KTArchive::ArchiveWriteResult::Outcome::failed);
    EXPECT_EQ (result.errorText, "Error writing entry contents");
    EXPECT_EQ (calls, 5); // every entry was still attempted
    EXPECT_EQ (target.loadFileAsString(), "old archive");
    EXPECT_EQ (namesIn (target.getParentDirectory()), juce::StringArray ("bank.velorin"));
}

TEST (SoundbankArchiveWriter, TargetsThatCannotBeWritten)
{
    ScratchFolder scratch;
    scratch.writeText ("source/a.wav", "a");
    const auto source = scratch.get().getChildFile ("source");

    // The first target lies in a folder that does not exist, which the writer does not create; the
    // second is itself a folder.
    for (const auto& target : { scratch.get().getChildFile ("missing/bank.velorin"), scratch.get() })
    {
        const auto result = KTArchive::writeSoundbankArchive (requestFor (source, target));
        EXPECT_EQ (result.errorText, "Can't open target file: " + target.getFullPathName());
    }
}

TEST (SoundbankArchiveWriter, AnEmptyFolderGivesAnArchiveTheReaderCallsEmpty)
{
    ScratchFolder scratch;
    scratch.get().getChildFile ("source").createDirectory();
    const auto target = scratch.get().getChildFile ("bank.velorin");

    ASSERT_TRUE (KTArchive::writeSoundbankArchive (requestFor (scratch.get().getChildFile ("source"), target)).wasWritten());
    // With no entries the file still has 20 bytes. Writing it counts as success; it is opening it
    // that gives an error.
    EXPECT_EQ (target.getSize(), 20);
    EXPECT_EQ (KTFileArchive (target).getError(), 401);
}

// A name the reader would refuse fails the write up front instead of producing an archive
// nobody can open.
TEST (SoundbankArchiveWriter, RefusesNamesAnArchiveCannotHold)
{
    ScratchFolder scratch;
    scratch.writeText ("source/ok.wav", "a");
    // The colon is what makes this name unacceptable. ok.wav beside it shows that one such name
    // fails the whole write.
    const auto bad = scratch.writeText ("source/Intro: part 1.wav", "b");
    const auto target = scratch.get().getChildFile ("bank.velorin");

    const auto result = KTArchive::writeSoundbankArchive (requestFor (scratch.get().getChildFile ("source"), target));
    EXPECT_EQ (result.errorText, "Can't store in a soundbank archive: " + bad.getFullPathName());
    EXPECT_FALSE (target.exists());
}

TEST (SoundbankArchiveWriter, SkipsLinksAndSpecialFiles)
{
    ScratchFolder scratch;
    const auto source = scratch.get().getChildFile ("source");
    const auto real = scratch.writeText ("source/real.wav", "r");
    ASSERT_TRUE (real.createSymbolicLink (source.getChildFile ("link.wav"), false));
    ASSERT_TRUE (source.createSymbolicLink (source.getChildFile ("loop"), false)); // a cycle
    // Opening a pipe that has no writer for reading blocks, so a packer that treated this one as a
    // file would hang here rather than fail.
    ASSERT_EQ (mkfifo (source.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    const auto target = scratch.get().getChildFile ("bank.velorin");
    ASSERT_TRUE (KTArchive::writeSoundbankArchive (requestFor (source, target)).wasWritten());
    EXPECT_EQ (KTFileArchive (target).getReader().getFilePaths(), juce::StringArray ("real.wav"));
}

// Writing again to an archive inside the source folder replaces it; the earlier archive is
// not packed into the new one.
TEST (SoundbankArchiveWriter, AnEarlierArchiveInsideTheSourceIsNotPacked)
{
    ScratchFolder scratch;
    const auto source = scratch.get().getChildFile ("source");
    scratch.writeText ("source/a.wav", "a");
    const auto target = source.getChildFile ("bank.velorin");

    // The first run creates the archive inside the source folder; the second finds it there and
    // must leave it out of the list.
    for (int run = 0; run < 2; ++run)
    {
        ASSERT_TRUE (KTArchive::writeSoundbankArchive (requestFor (source, target)).wasWritten()) << run;
        EXPECT_EQ (KTFileArchive (target).getReader().getFilePaths(), juce::StringArray ("a.wav")) << run;
    }
}
