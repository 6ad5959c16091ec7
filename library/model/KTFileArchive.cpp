/*
 * Opens a sound-bank archive by reading the header words and then walking the entry table once,
 * turning nested folder records into full file paths. A failure goes through fail(), which drops
 * what was gathered and hands back the error code. The file number indexes the path list and the
 * list of record positions alike, so both must grow together. KTFileArchive copies the result into
 * its own lookup entries; contents are reached later, through streams that each open the file
 * anew.
 */
#include "library/model/KTFileArchive.h"

#include "params/TextDecoding.h"

#include <array>

namespace KTArchive
{
namespace
{
constexpr int headerBufferBytes = 1024;
constexpr int tableBufferBytes = 32768;
constexpr int smallestBufferBytes = 32;

// Gives null when the file cannot be opened. The buffered stream owns the released file stream
// (the final true) and deletes it. With 32768 bytes wanted, a 300-byte file gets a 300-byte buffer
// and a 20-byte file gets 32.
std::unique_ptr<juce::InputStream> openBufferedStream (const juce::File& file, int wantedBufferBytes,
                                                       juce::int64 fileLength)
{
    auto fileStream = std::make_unique<juce::FileInputStream> (file);

    if (fileStream->failedToOpen())
        return {};

    // A buffer no larger than the file, but never tiny.
    const auto bufferBytes = (int) juce::jmax ((juce::int64) smallestBufferBytes,
                                               juce::jmin ((juce::int64) wantedBufferBytes, fileLength));
    return std::make_unique<juce::BufferedInputStream> (fileStream.release(), bufferBytes, true);
}

/** Reads a big-endian 32-bit word; a short read gives 0 and arrived = false. */
juce::uint32 readWord (juce::InputStream& stream, bool& arrived)
{
    juce::uint8 bytes[4];
    arrived = stream.read (bytes, 4) == 4;
    return arrived ? juce::ByteOrder::bigEndianInt (bytes) : 0;
}

juce::int32 signed32 (const juce::uint8* p) noexcept
{
    return (juce::int32) juce::ByteOrder::bigEndianInt (p);
}

// The sign has to survive: a size field whose first byte is 80 hex comes out negative, and that
// marks the record as a folder.
juce::int64 signed64 (const juce::uint8* p) noexcept
{
    return (juce::int64) juce::ByteOrder::bigEndianInt64 (p);
}

/** Decodes one record; bytes missing at the end of the file read as 0. */
KTFileArchiveReader::RawEntry::Ptr readRawEntry (juce::InputStream& stream)
{
    // Zero-filled first, because a short read leaves the rest of the array untouched and the
    // number of bytes read is not looked at.
    std::array<juce::uint8, Format::recordSize> record {};
    stream.read (record.data(), Format::recordSize);

    auto entry = juce::ReferenceCountedObjectPtr<KTFileArchiveReader::RawEntry> (new KTFileArchiveReader::RawEntry());
    const auto* p = record.data();
    entry->recordSize = signed32 (p);
    entry->reserved1 = signed32 (p + 4);
    entry->size = signed64 (p + 8);
    entry->dataOffset = signed64 (p + 16);
    entry->reserved2 = signed32 (p + 24);
    entry->reserved3 = signed32 (p + 28);
    entry->parent = signed32 (p + 32);
    // The name takes 256 units of 2 bytes, from byte 36 to 547; the time follows at 548, and its 8
    // bytes end the record at 556.
    entry->name = velorin::decodeUtf16 (p + Format::nameOffset, 2 * (size_t) Format::nameUnits, true);
    entry->modificationTime = signed64 (p + Format::nameOffset + 2 * Format::nameUnits);
    return entry;
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

// Names are later joined with "/" into paths, so a name with a separator of its own would pass for
// several levels, and "." or ".." would stand for a folder instead of an entry.
bool isValidEntryName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;

    for (auto c : name)
        if (c == '/' || c == '\\' || c == ':' || c == 0)
            return false;

    return true;
}

//==============================================================================
KTFileArchiveReader::KTFileArchiveReader (const juce::File& file)
    : archiveFile (file)
{
    error = readHeader();

    if (error == noError)
        error = readEntryTable();
}

KTFileArchiveReader::~KTFileArchiveReader() = default;

// Returns the code so that callers can leave in one statement. Clearing the lists matters when the
// table fails halfway, after earlier records were kept. The header keeps its values.
int KTFileArchiveReader::fail (int code, const juce::String& description)
{
    rawEntries.clear();
    filePaths.clear();
    fileRecordIndices.clear();
    errorDescription = description;
    return code;
}

// Asks the error first, because the header still holds its count after a failed opening. The cast
// cannot overflow: counts above the int range were refused with the table.
int KTFileArchiveReader::getNumEntries() const noexcept
{
    return error == noError ? (int) header.entryCount : 0;
}

int KTFileArchiveReader::getRawEntryIndex (int fileNumber) const noexcept
{
    return juce::isPositiveAndBelow (fileNumber, fileRecordIndices.size()) ? fileRecordIndices.getUnchecked (fileNumber)
                                                                           : -1;
}

int KTFileArchiveReader::readHeader()
{
    if (archiveFile == juce::File() || ! archiveFile.exists() || archiveFile.isDirectory())
        return fail (errorFileNotFound, "no file at " + quoted (archiveFile.getFullPathName()));

    // The length is asked before opening, so that nothing is opened (and nothing can block
    // on opening) for special files that report no length.
    fileLength = archiveFile.getSize();

    if (fileLength <= 0)
        return fail (errorNotAccessible, "the file is empty or its length is unknown");

    auto stream = openBufferedStream (archiveFile, headerBufferBytes, fileLength);

    if (stream == nullptr)
        return fail (errorNotAccessible, "the file cannot be opened for reading");

    bool arrived = false;
    header.magic = readWord (*stream, arrived);

    if (! arrived)
        return fail (errorArchiveInvalid, "the file is too short for a header");

    if (header.magic != Format::magic)
        return fail (errorArchiveInvalid, "the file does not start with KTFA");

    // From here on a missing word is not refused but reads as 0. A file cut off after 8 bytes
    // therefore ends up with a count of 0 and is reported as errorArchiveEmpty.
    header.entryTableOffset = readWord (*stream, arrived);
    header.reserved = readWord (*stream, arrived);
    header.formatWord = readWord (*stream, arrived);

    // 0 passes here and is refused when the table is read.
    if (arrived && header.formatWord != 0 && header.formatWord != Format::formatWord)
        return fail (errorArchiveInvalid, "unknown format word " + juce::String (header.formatWord));

    header.entryCount = readWord (*stream, arrived);

    if (header.entryCount == 0)
        return fail (errorArchiveEmpty, "the archive has no entries");

    return noError;
}

int KTFileArchiveReader::readEntryTable()
{
    if (header.formatWord == 0)
        return fail (errorArchiveInvalid, "format word 0");

    // Every record must lie inside the file: a count the file cannot hold is refused before
    // anything is allocated for it.
    const auto tableEnd = (juce::uint64) header.entryTableOffset
                          + (juce::uint64) header.entryCount * (juce::uint64) Format::recordSize;

    // The sum is formed in 64 bits, since count times 556 no longer fits 32 bits from about 7.7
    // million records on. With offset 20 and 3 records the table ends at 20 + 1668 = 1688, so a
    // file of 1687 bytes is refused.
    if (header.entryCount > (juce::uint32) std::numeric_limits<int>::max() || tableEnd > (juce::uint64) fileLength)
        return fail (errorArchiveInvalid,
                     "the entry table of " + juce::String (header.entryCount) + " records ends at byte "
                         + juce::String (tableEnd) + ", past the end of the file (" + juce::String (fileLength)
                         + " bytes)");

    auto stream = openBufferedStream (archiveFile, tableBufferBytes, fileLength);

    if (stream == nullptr)
        return fail (errorNotAccessible, "the file cannot be opened for reading");

    stream->setPosition ((juce::int64) header.entryTableOffset);

    // The folders that enclose the current record, innermost last: record number, path
    // prefix ("Loops/Drums/") and that prefix's length in characters.
    struct OpenFolder
    {
        int number;
        juce::String prefix;
        int prefixLength;
    };
    std::vector<OpenFolder> openFolders;

    const auto count = (int) header.entryCount;
    rawEntries.ensureStorageAllocated (count);

    for (int number = 1; number <= count; ++number)
    {
        auto entry = readRawEntry (*stream);
        rawEntries.add (entry);

        const auto entryText = "entry " + juce::String (number) + " (" + quoted (entry->name) + ")";

        if (! isValidEntryName (entry->name))
            return fail (errorArchiveInvalid, entryText + ": the name is not allowed");

        // Records of a folder follow it directly, so leaving the innermost open folder
        // means it is finished.
        while (! openFolders.empty() && openFolders.back().number != entry->parent)
            openFolders.pop_back();

        // With Loops (record 1, parent 0), Drums (2, parent 1) and Beat 1.wav (3, parent 2)
        // nothing is popped, and the file becomes "Loops/Drums/Beat 1.wav". A record 4 with parent
        // 0 then empties the stack and has no prefix.
        const auto prefix = openFolders.empty() ? juce::String() : openFolders.back().prefix;
        const auto prefixLength = openFolders.empty() ? 0 : openFolders.back().prefixLength;
        // The prefix length is carried along because String::length() counts the characters on
        // each call. In "Loops/Drums/Beat 1.wav" the sum is 12 + 10 = 22.
        const auto pathLength = prefixLength + entry->name.length();

        if (pathLength > Format::maxPathLength)
            return fail (errorArchiveInvalid, entryText + ": the path is longer than "
                                                  + juce::String (Format::maxPathLength) + " characters");

        if (entry->isFolder())
        {
            // The extra 1 is the slash. A folder path of exactly 4096 characters is accepted, but
            // its prefix is 4097 long, so no entry fits inside it.
            openFolders.push_back ({ number, prefix + entry->name + "/", pathLength + 1 });
            continue;
        }

        // Folders have already left the loop body, so the size is not negative. Subtracting,
        // instead of adding offset and size, avoids a 64-bit overflow with huge values. In a
        // 1000-byte file, offset 900 passes with size 100 but not with 101.
        if (entry->dataOffset < 0 || entry->dataOffset > fileLength || entry->size > fileLength - entry->dataOffset)
            return fail (errorArchiveInvalid, entryText + ": its " + juce::String (entry->size) + " bytes at offset "
                                                  + juce::String (entry->dataOffset) + " lie outside the file");

        filePaths.add (prefix + entry->name);
        // Record numbers start at 1, positions in rawEntries at 0.
        fileRecordIndices.add (number - 1);
    }

    return noError;
}

std::unique_ptr<juce::InputStream> KTFileArchiveReader::createInputStream (int fileNumber) const
{
    const auto index = getRawEntryIndex (fileNumber);

    if (index < 0)
        return {};

    const auto& entry = *rawEntries.getUnchecked (index);
    auto fileStream = std::make_unique<juce::FileInputStream> (archiveFile);

    if (fileStream->failedToOpen())
        return {};

    // The subregion stream owns the file stream and shows only this file's bytes, with its
    // position 0 at dataOffset.
    return std::make_unique<juce::SubregionStream> (fileStream.release(), juce::jmax ((juce::int64) 0, entry.dataOffset),
                                                    entry.size, true);
}

//==============================================================================
KTFileArchive::KTFileArchive (const juce::File& archiveFile)
    : reader (archiveFile)
{
    const auto& paths = reader.getFilePaths();
    const auto& raw = reader.getRawEntries();
    entries.reserve ((size_t) paths.size());

    for (int i = 0; i < paths.size(); ++i)
    {
        const auto index = reader.getRawEntryIndex (i);
        const auto& entry = *raw.getUnchecked (index);
        entries.push_back ({ paths[i], entry.size, entry.modificationTime, entry.parent, index });
    }
}

KTFileArchive::~KTFileArchive()
{
    entries.clear();
}

// The range is checked by an assertion in debug builds only. The reference stays valid for the
// archive's lifetime, because the entries do not change after construction.
const KTFileArchive::EntryInfo& KTFileArchive::getEntryInfo (int fileNumber) const
{
    jassert (juce::isPositiveAndBelow (fileNumber, getNumFiles()));
    return entries[(size_t) fileNumber];
}

std::optional<int> KTFileArchive::findFileIndex (const juce::String& path) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == path)
            return (int) i;

    return std::nullopt;
}

// The pointer leads into this archive's own list and must not be used after the archive is gone.
const KTFileArchive::EntryInfo* KTFileArchive::findEntryInfo (const juce::String& path) const
{
    const auto index = findFileIndex (path);
    return index ? &entries[(size_t) *index] : nullptr;
}

std::unique_ptr<juce::InputStream> KTFileArchive::createInputStream (int fileNumber) const
{
    return reader.createInputStream (fileNumber);
}
} // namespace KTArchive
