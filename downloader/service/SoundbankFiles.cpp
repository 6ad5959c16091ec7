/*
 * Recognises and builds sound-bank file names and reads an archive's title from its metadata. The
 * title reader answers every failure with empty text, so a caller cannot tell an unreadable
 * archive from an untitled one by the result alone.
 */
#include "downloader/service/SoundbankFiles.h"

#include "library/model/KTFileArchive.h"
#include "library/model/SoundbankMetadata.h"

juce::String getSoundbankFileExtension() { return ".velorin"; }

bool containsSoundbankExtension (const juce::File& file)
{
    // Matches anywhere in the name, so "Bank.velorin.part" counts here but not in
    // hasSoundbankExtension.
    return file.getFileName().contains (getSoundbankFileExtension());
}

bool hasSoundbankExtension (const juce::File& file)
{
    return file.hasFileExtension (getSoundbankFileExtension());
}

juce::File insertSoundbankExtension (const juce::File& file)
{
    if (containsSoundbankExtension (file))
        return file;

    const auto name = file.getFileName();
    // Only the last dot splits the name: "a.b.part" becomes "a.b.velorin.part", and "Bank" without
    // a dot becomes "Bank.velorin".
    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = dot >= 0 ? name.substring (dot) : juce::String();
    const auto stem = dot >= 0 ? name.substring (0, dot) : name;
    return file.getSiblingFile (stem + getSoundbankFileExtension() + extension);
}

juce::String readSoundbankTitle (const juce::File& archive)
{
    const KTArchive::KTFileArchive opened (archive);
    const auto metadata = readSoundbankMetadata (opened, {});

    if (! metadata.wasOk())
        return {};

    const juce::XmlElement* dict = nullptr;
    for (auto* child : metadata.element->getChildIterator())
        if (child->hasTagName ("dict"))
        {
            dict = child;
            break;
        }

    if (dict == nullptr)
        return {};

    // Keys and values alternate as siblings, hence the step of 2: if "title" is the second key, it
    // is found at i = 2 and its value at 3. The end of the list or a child out of this order ends
    // the search.
    for (int i = 0;; i += 2)
    {
        const auto* key = dict->getChildElement (i);
        if (key == nullptr || key->getTagName() != "key")
            return {};

        if (key->getAllSubText() == "title")
        {
            const auto* value = dict->getChildElement (i + 1);
            return value != nullptr ? value->getAllSubText() : juce::String();
        }
    }
}

juce::String readSoundbankTitle (const juce::String& archivePath)
{
    return juce::File::isAbsolutePath (archivePath) ? readSoundbankTitle (juce::File (archivePath)) : juce::String();
}
