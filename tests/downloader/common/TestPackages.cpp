#include "tests/downloader/common/TestPackages.h"

#include "library/model/SoundbankArchiveWriter.h"
#include "tests/common/TestSupport.h"

#include <juce_cryptography/juce_cryptography.h>

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace velorin::test
{
void writePackage (const juce::File& target, const std::vector<PackageEntry>& entries, bool tarGz)
{
    auto* writer = archive_write_new();
    if (tarGz)
    {
        archive_write_add_filter_gzip (writer);
        archive_write_set_format_pax_restricted (writer);
    }
    else
    {
        archive_write_set_format_zip (writer);
    }

    target.deleteFile();
    if (archive_write_open_filename (writer, target.getFullPathName().toRawUTF8()) != ARCHIVE_OK)
        throw std::runtime_error ("cannot write the test package");

    for (const auto& e : entries)
    {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname_utf8 (entry, e.path.toRawUTF8());
        std::string bytes = e.contents.toStdString();
        if (e.sourceFile != juce::File())
        {
            juce::MemoryBlock block;
            e.sourceFile.loadFileAsData (block);
            bytes.assign (static_cast<const char*> (block.getData()), block.getSize());
        }

        if (e.kind == PackageEntry::Kind::folder)
        {
            archive_entry_set_filetype (entry, AE_IFDIR);
            archive_entry_set_perm (entry, 0755);
        }
        else if (e.kind == PackageEntry::Kind::symlink)
        {
            archive_entry_set_filetype (entry, AE_IFLNK);
            archive_entry_set_symlink (entry, bytes.c_str());
            archive_entry_set_perm (entry, 0777);
        }
        else
        {
            archive_entry_set_filetype (entry, AE_IFREG);
            archive_entry_set_perm (entry, 0644);
            archive_entry_set_size (entry, (la_int64_t) bytes.size());
        }

        archive_write_header (writer, entry);
        if (e.kind == PackageEntry::Kind::file)
            archive_write_data (writer, bytes.data(), bytes.size());
        archive_entry_free (entry);
    }

    archive_write_close (writer);
    archive_write_free (writer);
}

juce::String filler (int numBytes, int seed)
{
    juce::Random random (seed);
    std::string text ((size_t) numBytes, ' ');
    for (auto& c : text)
        c = (char) ('a' + random.nextInt (26));
    return juce::String (text);
}

juce::File writeSoundbankArchive (const juce::File& target, const juce::String& title, int64_t sampleBytes)
{
    const auto source = juce::File::createTempFile ("bank-source");
    source.getChildFile ("Info.plist").create();
    source.getChildFile ("Info.plist").replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>serial</key><string>1234</string><key>title</key><string>" + title + "</string>"
        "<key>genre</key><string>Drums</string></dict></plist>");
    source.getChildFile ("Samples/one.wav").create();
    if (sampleBytes == 64)
    {
        source.getChildFile ("Samples/one.wav").replaceWithText (filler (64, 1));
    }
    else
    {
        juce::FileOutputStream out (source.getChildFile ("Samples/one.wav"));
        juce::Random random (sampleBytes);
        std::vector<int32_t> block (1 << 16);
        for (int64_t written = 0; written < sampleBytes; written += (int64_t) block.size() * 4)
        {
            for (auto& word : block)
                word = random.nextInt();
            out.write (block.data(), (size_t) std::min<int64_t> ((int64_t) block.size() * 4, sampleBytes - written));
        }
    }

    target.getParentDirectory().createDirectory();
    KTArchive::ArchiveWriteRequest request;
    request.sourceFolder = source;
    request.targetFile = target;
    const auto result = KTArchive::writeSoundbankArchive (request);
    source.deleteRecursively();

    if (! result.wasWritten())
        throw std::runtime_error ("cannot write the test sound bank");
    return target;
}

juce::String sha256Of (const juce::File& file)
{
    return juce::SHA256 (file).toHexString();
}

bool runOnThreadPumping (const std::function<void()>& work, int timeoutMs)
{
    std::atomic<bool> done { false };
    std::thread thread ([&] { work(); done = true; });
    const bool finished = pumpMessagesUntil ([&] { return done.load(); }, timeoutMs);
    thread.join();
    return finished;
}
} // namespace velorin::test
