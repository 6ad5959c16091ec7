#include "library/model/SoundbankMetadata.h"

#include "library/model/KTFileArchive.h"
#include "params/TextDecoding.h"
#include "params/XmlTextChecks.h"

#include <cstring>
#include <vector>

namespace
{
const char* const metadataPath = "Info.plist";

constexpr double progressArchiveOpen = 0.5;
constexpr double progressMetadataFound = 0.7;
constexpr double progressParsed = 1.0;

/** The framework's XML parser descends once per nested element, on the calling thread's
    stack (a few hundred bytes a level). Every element costs at least one '<', so capping
    the '<' count caps the depth well inside any thread's stack; a metadata file holds a
    handful of keys (four tags each), far below this. */
constexpr int maxMetadataTags = 1024;

/** A metadata file is a few hundred bytes. Capping what is read bounds the memory taken
    and the time the checks below spend (they rescan the text from each instruction). */
constexpr int maxMetadataBytes = 1024 * 1024; // 1 MB, as the error text says

const char* const parseErrorText = "Failed to parse metadata xml: ";

SoundbankMetadataResult failure (const juce::String& text)
{
    return { nullptr, text };
}

/** Why the text must not reach the XML parser, or empty when it may. */
juce::String checkMetadataXmlIsSafe (const juce::String& text)
{
    int tags = 0;

    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
        if (*p == '<' && ++tags > maxMetadataTags)
            return "more than " + juce::String (maxMetadataTags) + " tags";

    if (const auto hazard = kvoxControllableToolbox::findXmlParserHazard (text); hazard.isNotEmpty())
        return hazard;

    // Entities declared in a DOCTYPE are expanded by the parser, recursively and without a
    // limit; metadata never needs them.
    if (text.containsIgnoreCase ("<!ENTITY"))
        return "entity declarations are not supported";

    return {};
}
} // namespace

juce::String describeArchiveError (int archiveError)
{
    switch (archiveError)
    {
        case KTArchive::noError: return {};
        case KTArchive::errorFileNotFound: return "The specified file does not exist.";
        case KTArchive::errorNotAccessible: return "The specified file is not accessible.";
        case KTArchive::errorArchiveInvalid: return "The specified file is not a valid Velorin soundbank.";
        case KTArchive::errorArchiveEmpty: return "The specified soundbank is empty.";
        default: return "The soundbank you specified could not be opened.";
    }
}

juce::String decodeMetadataText (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // The encoding is decided once, by the first mark: whatever follows a mark is text in that
    // encoding, even when it looks like another mark.
    if (numBytes >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return velorin::decodeUtf16 (bytes + 2, numBytes - 2, true);

    if (numBytes >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return velorin::decodeUtf16 (bytes + 2, numBytes - 2, false);

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return velorin::decodeUtf8 (bytes + 3, numBytes - 3);

    return velorin::decodeUtf8 (bytes, numBytes);
}

SoundbankMetadataResult parseMetadataXml (const juce::String& text)
{
    const auto unsafe = checkMetadataXmlIsSafe (text);

    if (unsafe.isNotEmpty())
        return failure (parseErrorText + unsafe);

    juce::XmlDocument document (text);
    document.setEmptyTextElementsIgnored (true);
    auto element = document.getDocumentElement (false);
    const auto error = document.getLastParseError();

    if (element == nullptr || error.isNotEmpty())
        return failure (parseErrorText + error);

    return { std::move (element), {} };
}

SoundbankMetadataResult readSoundbankMetadata (const KTArchive::KTFileArchive& archive,
                                               std::function<void (double)> progressCallback)
{
    // Held here so that the caller's callback is released before this returns.
    const auto callback = std::move (progressCallback);

    auto report = [&callback] (double progress)
    {
        if (callback)
            callback (progress);
    };

    if (archive.getError() != KTArchive::noError)
        return failure (describeArchiveError (archive.getError()));

    report (progressArchiveOpen);
    const auto fileNumber = archive.findFileIndex (metadataPath);

    if (! fileNumber)
        return failure ("The soundbank you specified doesn't contain required metadata information");

    report (progressMetadataFound);
    juce::MemoryBlock bytes;

    {
        auto stream = archive.createInputStream (*fileNumber);

        if (stream == nullptr)
            return failure ("Could not read the required metadata from soundbank file [1]");

        stream->readIntoMemoryBlock (bytes, maxMetadataBytes + 1);
    }

    const auto text = decodeMetadataText (bytes.getData(), bytes.getSize());

    if (text.isEmpty())
        return failure ("Could not read the required metadata from soundbank file [2]");

    auto result = bytes.getSize() > (size_t) maxMetadataBytes
                      ? failure (juce::String (parseErrorText) + "larger than 1 MB")
                      : parseMetadataXml (text);
    report (progressParsed);
    return result;
}

juce::StringPairArray parsePlistDictionary (const juce::XmlElement* documentElement)
{
    juce::StringPairArray dictionary (true);

    if (documentElement == nullptr)
        return dictionary;

    const juce::XmlElement* dict = nullptr;

    for (auto* child : documentElement->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("dict"))
        {
            dict = child;
            break;
        }
    }

    if (dict == nullptr)
        return dictionary;

    std::vector<const juce::XmlElement*> children;

    for (auto* child : dict->getChildIterator())
        children.push_back (child);

    // Pairs go by position: children 0 and 1, 2 and 3, ...; a pair of the wrong shape is
    // skipped whole. Names compare exactly here (hasTagName would ignore case).
    for (size_t j = 0; j + 1 < children.size(); j += 2)
    {
        const auto* key = children[j];
        const auto* value = children[j + 1];

        if (key->getTagName() == "key" && value->getTagName() == "string")
            dictionary.set (key->getAllSubText(), value->getAllSubText());
    }

    return dictionary;
}
