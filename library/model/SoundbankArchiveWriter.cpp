#include "library/model/SoundbankArchiveWriter.h"

#include "library/model/KTFileArchive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace KTArchive
{
namespace
{
constexpr int outputBufferBytes = 32768;
constexpr int copyChunkBytes = 65536;

// Progress marks of the steps before the contents; the contents fill the rest up to 0.99.
constexpr float progressListing = 0.01f;
constexpr float progressOrdered = 0.02f;
constexpr float progressTableWritten = 0.03f;
constexpr float progressContentsSpan = 0.96f;

enum class NodeKind
{
    regularFile,
    folder,
    other
};

/** What the entry itself is, links not followed: links and special files are never packed. */
NodeKind kindOf (const juce::File& file)
{
    struct stat info;

    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return NodeKind::other;

    if (S_ISREG (info.st_mode))
        return NodeKind::regularFile;

    return S_ISDIR (info.st_mode) ? NodeKind::folder : NodeKind::other;
}

std::vector<juce::File> childrenOf (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    std::vector<juce::File> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, whatToLookFor))
        children.push_back (entry.getFile());

    return children;
}

struct Lister
{
    const juce::String& pattern;
    const juce::File& excluded;
    std::vector<ArchiveSourceEntry>& entries;
    juce::Array<juce::File>& rejected;

    void listFolder (const juce::File& folder, juce::int32 folderNumber, int prefixLength)
    {
        auto files = childrenOf (folder, juce::File::findFiles, pattern);
        auto folders = childrenOf (folder, juce::File::findDirectories, "*");
        std::vector<juce::File> children;
        children.reserve (files.size() + folders.size());

        for (auto& f : files)
            if (f != excluded && kindOf (f) == NodeKind::regularFile)
                children.push_back (f);

        for (auto& f : folders)
            if (kindOf (f) == NodeKind::folder)
                children.push_back (f);

        // Ignoring case first, then exactly, so names that differ only in case keep a fixed order.
        std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
                   {
                       const auto order = a.getFileName().compareIgnoreCase (b.getFileName());
                       return order != 0 ? order < 0 : a.getFileName().compare (b.getFileName()) < 0;
                   });

        for (auto& child : children)
        {
            const auto name = child.getFileName();
            const auto pathLength = prefixLength + name.length();

            if (! isValidEntryName (name) || pathLength > Format::maxPathLength)
            {
                rejected.add (child);
                continue;
            }

            const auto isFolder = kindOf (child) == NodeKind::folder;
            entries.push_back ({ child, isFolder, isFolder ? 0 : child.getSize(), folderNumber });

            if (isFolder)
                listFolder (child, (juce::int32) entries.size(), pathLength + 1);
        }
    }
};

juce::int64 modificationSeconds (const juce::File& file)
{
    const auto milliseconds = file.getLastModificationTime().toMilliseconds();
    constexpr double millisecondsPerSecond = 1000.0;
    return (juce::int64) std::floor ((double) milliseconds / millisecondsPerSecond);
}

void report (const ArchiveWriteRequest& request, float progress)
{
    if (request.progressCallback)
        request.progressCallback (progress);
}

bool cancelled (const ArchiveWriteRequest& request)
{
    return request.cancelQuery && request.cancelQuery();
}

ArchiveWriteResult failure (const juce::String& text)
{
    return { ArchiveWriteResult::Outcome::failed, text };
}

ArchiveWriteResult cancellation()
{
    return { ArchiveWriteResult::Outcome::cancelled, {} };
}
} // namespace

std::vector<ArchiveSourceEntry> listArchiveSourceEntries (const juce::File& sourceFolder, const juce::String& fileNamePattern,
                                                          juce::Array<juce::File>& rejectedEntries,
                                                          const juce::File& excludedFile)
{
    std::vector<ArchiveSourceEntry> entries;
    Lister { fileNamePattern, excludedFile, entries, rejectedEntries }.listFolder (sourceFolder, 0, 0);
    return entries;
}

bool writeArchiveHeader (juce::OutputStream& stream, juce::uint32 entryCount)
{
    bool ok = stream.writeIntBigEndian ((int) Format::magic);
    ok = stream.writeIntBigEndian ((int) Format::headerSize) && ok;
    ok = stream.writeIntBigEndian (0) && ok;
    ok = stream.writeIntBigEndian ((int) Format::formatWord) && ok;
    return stream.writeIntBigEndian ((int) entryCount) && ok;
}

void fillArchiveNameField (const juce::File& fileOrFolder, ArchiveNameField& units)
{
    units.fill (0);
    // The name must outlive the pointer that walks it.
    const auto name = fileOrFolder.getFileName();
    auto source = name.getCharPointer();

    for (size_t i = 0; i < units.size();)
    {
        const auto c = source.getAndAdvance();

        if (c == 0)
            break;

        const auto needsPair = c >= 0x10000;

        if (needsPair && i + 1 >= units.size())
            break;

        if (needsPair)
        {
            const auto offset = (juce::uint32) c - 0x10000;
            units[i++] = (juce::uint16) (0xd800 + (offset >> 10));
            units[i++] = (juce::uint16) (0xdc00 + (offset & 0x3ff));
        }
        else
        {
            units[i++] = (juce::uint16) c;
        }
    }
}

bool writeArchiveEntryHeader (juce::OutputStream& stream, const ArchiveSourceEntry& entry,
                              juce::int64& runningDataOffset)
{
    bool ok = stream.writeIntBigEndian (Format::recordSize);
    ok = stream.writeIntBigEndian (0) && ok;
    ok = stream.writeInt64BigEndian (entry.isFolder ? Format::folderSize : entry.size) && ok;
    ok = stream.writeInt64BigEndian (runningDataOffset) && ok;
    ok = stream.writeIntBigEndian (0) && ok;
    ok = stream.writeIntBigEndian (0) && ok;
    ok = stream.writeIntBigEndian (entry.parentNumber) && ok;

    ArchiveNameField units;
    fillArchiveNameField (entry.file, units);
    std::array<juce::uint8, 2 * std::tuple_size<ArchiveNameField>::value> nameBytes;

    for (size_t i = 0; i < units.size(); ++i)
    {
        nameBytes[2 * i] = (juce::uint8) (units[i] >> 8);
        nameBytes[2 * i + 1] = (juce::uint8) (units[i] & 0xff);
    }

    ok = stream.write (nameBytes.data(), nameBytes.size()) && ok;
    ok = stream.writeInt64BigEndian (modificationSeconds (entry.file)) && ok;

    if (! entry.isFolder)
        runningDataOffset += entry.size;

    return ok;
}

bool writeArchiveEntryContents (juce::OutputStream& stream, const ArchiveSourceEntry& entry)
{
    if (entry.isFolder)
        return true;

    juce::FileInputStream input (entry.file);

    if (input.failedToOpen())
        return false;

    // Exactly the listed size, so the offsets in the table stay true even when the file
    // changed after it was listed; a file that shrank fails.
    juce::HeapBlock<char> buffer (copyChunkBytes);

    for (auto remaining = entry.size; remaining > 0;)
    {
        const auto wanted = (int) juce::jmin ((juce::int64) copyChunkBytes, remaining);
        const auto got = input.read (buffer.get(), wanted);

        if (got <= 0 || ! stream.write (buffer.get(), (size_t) got))
            return false;

        remaining -= got;
    }

    return true;
}

ArchiveWriteResult writeSoundbankArchive (const ArchiveWriteRequest& request)
{
    if (cancelled (request))
        return cancellation();

    report (request, progressListing);
    juce::Array<juce::File> rejected;
    // An earlier archive at the target, when it lies inside the source folder, is about to be
    // replaced and must not be packed into its successor.
    const auto entries = listArchiveSourceEntries (request.sourceFolder, request.fileNamePattern, rejected,
                                                   request.targetFile);

    if (! rejected.isEmpty())
        return failure ("Can't store in a soundbank archive: " + rejected.getFirst().getFullPathName());

    if (cancelled (request))
        return cancellation();

    report (request, progressOrdered);
    const auto& target = request.targetFile;
    const auto cantOpenTarget = "Can't open target file: " + target.getFullPathName();

    if (target.isDirectory())
        return failure (cantOpenTarget);

    // The archive grows under a temporary name beside the target; the temporary file is
    // deleted on every way out that does not move it over the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), outputBufferBytes);

        if (! stream.openedOk())
            return failure (cantOpenTarget);

        if (! writeArchiveHeader (stream, (juce::uint32) entries.size()))
            return failure ("Error writing soundbank header");

        auto runningDataOffset = (juce::int64) Format::headerSize + (juce::int64) Format::recordSize * (juce::int64) entries.size();
        bool recordsOk = true;

        for (const auto& entry : entries)
            recordsOk = writeArchiveEntryHeader (stream, entry, runningDataOffset) && recordsOk;

        if (cancelled (request))
            return cancellation();

        report (request, progressTableWritten);

        if (! recordsOk)
            return failure ("Error writing entry headers");

        bool contentsOk = true;

        if (! entries.empty())
        {
            const auto step = progressContentsSpan / (float) entries.size();

            for (size_t done = 0; done < entries.size(); ++done)
            {
                if (cancelled (request))
                    return cancellation();

                contentsOk = writeArchiveEntryContents (stream, entries[done]) && contentsOk;
                report (request, progressTableWritten + step * (float) (done + 1));
            }
        }

        stream.flush();

        if (! contentsOk || stream.getStatus().failed())
            return failure ("Error writing entry contents");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("Can't replace target file: " + target.getFullPathName());

    return {};
}
} // namespace KTArchive
