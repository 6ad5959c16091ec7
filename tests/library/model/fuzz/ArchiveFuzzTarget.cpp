// Fuzz entry point for the archive reader and the metadata parser. The input is written to a
// scratch file and opened as an archive (reading every file it lists and its metadata), and
// the same bytes are parsed as metadata text. Broken promises abort, so the fuzzer reports
// them like crashes.

#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankMetadata.h"
#include "tests/common/fuzz/FuzzTarget.h"

namespace
{
using velorin::test::fuzz::check;

/** One scratch file per process, removed at exit. */
struct ScratchFile
{
    // Runs when the static in the entry point is destroyed, so the file outlives the separate fuzz
    // runs.
    ~ScratchFile() { file.deleteFile(); }
    juce::File file = juce::File::createTempFile (".velorin");
};

void exerciseArchive (const juce::File& file)
{
    KTArchive::KTFileArchive archive (file);
    const auto& reader = archive.getReader();

    // A failed open does not end the run: with no files the loop below is skipped, and the
    // metadata read must still give an element or an error text.
    if (archive.getError() != KTArchive::noError)
    {
        check (archive.getNumFiles() == 0 && reader.getNumEntries() == 0 && reader.getRawEntries().isEmpty(),
               "a failed archive has no entries");
        check (archive.createInputStream (0) == nullptr, "a failed archive hands out no stream");
        check (reader.getErrorDescription().isNotEmpty(), "a failure says why");
    }
    else
    {
        check (reader.getRawEntries().size() == reader.getNumEntries(), "one raw entry per record");
        check (reader.getFilePaths().size() == archive.getNumFiles(), "one entry info per path");
    }

    char buffer[4096];

    for (int i = 0; i < archive.getNumFiles(); ++i)
    {
        const auto& info = archive.getEntryInfo (i);
        check (info.size >= 0, "files have a size");
        check (info.path.length() <= KTArchive::Format::maxPathLength, "paths keep to the limit");

        // Empty tokens are kept, so a path such as "a//b" yields an empty part that has to pass
        // the same name check as the others.
        for (const auto& part : juce::StringArray::fromTokens (info.path, "/", ""))
            check (KTArchive::isValidEntryName (part), "every path part is a plain name");

        const auto found = archive.findFileIndex (info.path);
        // Two entries may share a path, in which case the lookup may answer with an earlier index.
        // Comparing paths as well accepts such duplicates but still refuses a wrong match.
        check (found.has_value() && *found <= i && archive.getEntryInfo (*found).path == info.path, "paths are found");

        auto stream = archive.createInputStream (i);
        check (stream != nullptr, "a stream for every file");
        check (stream->getTotalLength() == info.size, "the stream is as long as the file");

        juce::int64 total = 0;
        // A read may return less than the buffer holds, so the loop adds up what arrives until a
        // read gives 0 or a negative result. A stream that stops early then fails the sum below.
        for (int got; (got = stream->read (buffer, (int) sizeof (buffer))) > 0;)
            total += got;

        check (total == info.size, "the whole file can be read");
    }

    const auto metadata = readSoundbankMetadata (archive, [] (double progress)
                                                 { check (progress >= 0.0 && progress <= 1.0, "progress is 0 to 1"); });

    // The parsed dictionary is dropped: the call just runs the parser on whatever element came
    // out.
    if (metadata.wasOk())
        parsePlistDictionary (metadata.element.get());
    else
        check (metadata.errorText.isNotEmpty(), "metadata failures have a text");
}

void exerciseMetadataText (const uint8_t* data, size_t size)
{
    const auto parsed = parseMetadataXml (decodeMetadataText (data, size));

    if (parsed.wasOk())
        parsePlistDictionary (parsed.element.get());
    else
        check (parsed.errorText.startsWith ("Failed to parse metadata xml: "), "parse failures have the parse text");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ScratchFile scratch;

    // A scratch file that cannot be written says nothing about the reader, so the input is skipped
    // without a report.
    if (! scratch.file.replaceWithData (data, size))
        return 0;

    exerciseArchive (scratch.file);
    exerciseMetadataText (data, size);
    return 0;
}
