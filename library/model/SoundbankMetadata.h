#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace KTArchive { class KTFileArchive; }

/** Either the parsed metadata document or the text that says why it could not be read. */
struct SoundbankMetadataResult
{
    /** The document element, owned by whoever holds the result; null on failure. */
    std::unique_ptr<juce::XmlElement> element;
    /** Empty on success. */
    juce::String errorText;

    bool wasOk() const noexcept { return element != nullptr; }
};

/** The message shown to the user for an archive's open error (0 gives an empty text). */
juce::String describeArchiveError (int archiveError);

/**
    Finds the top-level "Info.plist" in an opened archive and parses it as XML.

    The progress callback (may be empty) gets 0.5 once the archive is known to be open, 0.7
    once the file was found and 1.0 after parsing; it is released before the function
    returns. A metadata file larger than 1 MB is refused as a parse failure without being
    read whole. Never throws; a bad archive or bad metadata gives an error text. Any thread.
*/
SoundbankMetadataResult readSoundbankMetadata (const KTArchive::KTFileArchive& archive,
                                               std::function<void (double)> progressCallback);

/** Turns the bytes of a metadata file into text: UTF-16 in the byte order of its mark when they
    begin with a UTF-16 byte-order mark, otherwise UTF-8 (a UTF-8 byte-order mark is skipped and
    decides the encoding). Ill-formed bytes become U+FFFD; the text ends at the first zero
    character. */
juce::String decodeMetadataText (const void* data, size_t numBytes);

/**
    Parses metadata text (metadata-sized: the checks take time in proportion to the length
    times the number of processing instructions) as an XML document.

    Documents nested deeper than a metadata file could need, or declaring entities, are
    refused as parse failures before they reach the XML parser, so no input can exhaust the
    stack or expand without bound. The error text on failure is "Failed to parse metadata
    xml: " followed by the description.
*/
SoundbankMetadataResult parseMetadataXml (const juce::String& text);

/**
    Reads the key/value pairs of a property list's "dict" element into a dictionary with
    case-insensitive keys. A key met again keeps its first spelling and position and takes
    the later value. A null element or one without a "dict" child gives an empty dictionary.
    Reads the element, does not take it over.
*/
juce::StringPairArray parsePlistDictionary (const juce::XmlElement* documentElement);
