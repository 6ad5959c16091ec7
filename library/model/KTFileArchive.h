#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

/**
    Reading of ".velorin" sound-bank archives.

    An archive is a 20-byte header, a table of 556-byte entry records (files and folders,
    depth-first) and the files' contents stored uncompressed. Every integer is big-endian.
*/
namespace KTArchive
{
/** Fixed values of the archive format. */
namespace Format
{
    /** The four bytes "KTFA" read as one big-endian number. */
    constexpr juce::uint32 magic = 0x4b544641;
    constexpr juce::uint32 headerSize = 20;
    constexpr juce::uint32 formatWord = 1;
    constexpr int recordSize = 556;
    /** UTF-16 code units in a record's name field. */
    constexpr int nameUnits = 256;
    /** Byte offset of the name field inside a record. */
    constexpr int nameOffset = 36;
    /** The size written into folder records; any negative size marks a folder. */
    constexpr juce::int64 folderSize = std::numeric_limits<juce::int64>::min();
    /** Longest file or folder path, in characters, that an archive may hold. Longer paths
        cannot be extracted on common file systems, and the limit keeps the memory that the
        path list takes in proportion to the archive's size. */
    constexpr int maxPathLength = 4096;
} // namespace Format

/** Results of opening an archive. */
enum ArchiveError
{
    noError = 0,
    errorArchiveEmpty = 401,
    errorArchiveInvalid = 402,
    errorNotAccessible = 403,
    errorFileNotFound = 404
};

/** True when the text may stand as an entry's own name: not empty, not "." or "..", and
    holding no "/", "\", ":" or NUL. */
bool isValidEntryName (const juce::String& name);

/**
    Reads the header and the entry table of one archive file and hands out streams over its
    files' contents.

    Opening never throws: the outcome is in getError(), and after a failure the object has no
    entries. Counts, offsets, sizes and names are checked against the file before anything is
    kept, so a damaged or hostile file is refused instead of read. Contents are never loaded;
    createInputStream() streams them from the file.

    Built and queried by one thread at a time; not locked.
*/
class KTFileArchiveReader
{
public:
    /** One decoded entry record. */
    class RawEntry : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<RawEntry>;

        ~RawEntry() override = default;

        /** True for a folder record (negative size). */
        bool isFolder() const noexcept { return size < 0; }

        juce::int32 recordSize = 0;
        juce::int32 reserved1 = 0;
        /** Byte length of a file's contents; negative for a folder. */
        juce::int64 size = 0;
        /** Absolute position of a file's first byte in the archive. */
        juce::int64 dataOffset = 0;
        juce::int32 reserved2 = 0;
        juce::int32 reserved3 = 0;
        /** 1-based number of the record of the containing folder; 0 at the top level. */
        juce::int32 parent = 0;
        /** The entry's own name, never a path. */
        juce::String name;
        /** Last modification of the source file, seconds since 1970-01-01 UTC. */
        juce::int64 modificationTime = 0;
    };

    /** The header fields as read (0 where the file was too short to hold them). */
    struct Header
    {
        juce::uint32 magic = 0;
        juce::uint32 entryTableOffset = 0;
        juce::uint32 reserved = 0;
        juce::uint32 formatWord = 0;
        juce::uint32 entryCount = 0;
    };

    /** Opens the archive and reads its header and entry table. */
    explicit KTFileArchiveReader (const juce::File& archiveFile);
    virtual ~KTFileArchiveReader();

    /** 0 when the archive opened, else one of the ArchiveError codes. */
    int getError() const noexcept { return error; }

    /** Says in words why opening failed, for logs and diagnostics; empty after success. */
    const juce::String& getErrorDescription() const noexcept { return errorDescription; }

    /** The header's entry count, folders included, or 0 when opening failed. */
    int getNumEntries() const noexcept;

    /** The file paths ("Loops/Drums/Beat 1.wav"), folders excluded, in table order; a path's
        position in this list is the file's number. */
    const juce::StringArray& getFilePaths() const noexcept { return filePaths; }

    /** Every record read, in table order. */
    const juce::ReferenceCountedArray<RawEntry>& getRawEntries() const noexcept { return rawEntries; }

    /** The 0-based position in getRawEntries() of a file's record, or -1 for a number out of range. */
    int getRawEntryIndex (int fileNumber) const noexcept;

    /** A new stream over a file's contents, with its own file handle: it may be read on any
        thread and outlives this object. Null for a number out of range or when the archive
        cannot be opened for reading. */
    std::unique_ptr<juce::InputStream> createInputStream (int fileNumber) const;

    const juce::File& getArchiveFile() const noexcept { return archiveFile; }
    const Header& getHeader() const noexcept { return header; }

private:
    int readHeader();
    int readEntryTable();
    int fail (int code, const juce::String& description);

    juce::File archiveFile;
    juce::int64 fileLength = 0;
    Header header;
    juce::ReferenceCountedArray<RawEntry> rawEntries;
    juce::StringArray filePaths;
    juce::Array<int> fileRecordIndices;
    int error = noError;
    juce::String errorDescription;

    JUCE_DECLARE_NON_COPYABLE (KTFileArchiveReader)
};

/**
    The archive handle the rest of the system uses: the reader plus one EntryInfo per file,
    with lookups by path. Paths compare exactly (case-sensitive); with two equal paths the
    first wins. Lookups are linear.

    Built and queried by one thread at a time; the streams it hands out are independent.
*/
class KTFileArchive
{
public:
    /** What the system needs to know of one file in the archive. */
    struct EntryInfo
    {
        juce::String path;
        /** Bytes. */
        juce::int64 size = 0;
        /** Seconds since 1970-01-01 UTC. */
        juce::int64 modificationTime = 0;
        /** Record number of the containing folder, 0 at the top level. */
        juce::int32 parent = 0;
        /** Position of the file's record in the reader's raw entries. */
        int rawEntryIndex = -1;
    };

    /** Opens the archive; check getError() afterwards (a failed archive simply has no files). */
    explicit KTFileArchive (const juce::File& archiveFile);
    ~KTFileArchive();

    int getError() const noexcept { return reader.getError(); }
    int getNumFiles() const noexcept { return (int) entries.size(); }

    /** The EntryInfo of a file; the number must be below getNumFiles(). */
    const EntryInfo& getEntryInfo (int fileNumber) const;

    /** The number of the first file whose path equals the given one exactly. */
    std::optional<int> findFileIndex (const juce::String& path) const;

    /** The EntryInfo of the first file whose path equals the given one exactly, or null. */
    const EntryInfo* findEntryInfo (const juce::String& path) const;

    /** See KTFileArchiveReader::createInputStream(). */
    std::unique_ptr<juce::InputStream> createInputStream (int fileNumber) const;

    const KTFileArchiveReader& getReader() const noexcept { return reader; }

private:
    KTFileArchiveReader reader;
    // Declared after the reader so that it is destroyed first.
    std::vector<EntryInfo> entries;

    JUCE_DECLARE_NON_COPYABLE (KTFileArchive)
};
} // namespace KTArchive
