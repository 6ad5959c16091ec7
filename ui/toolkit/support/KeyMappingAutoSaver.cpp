/*
 * Loads saved key mappings into the set on construction, then listens to the set and writes each
 * change it reports to the user settings.
 */
#include "ui/toolkit/support/KeyMappingAutoSaver.h"

namespace quelmar
{
namespace
{
const char* const keyMappingKey = "KeyMapping";
}

KeyMappingAutoSaver::KeyMappingAutoSaver (juce::KeyPressMappingSet& mappingsToWatch, juce::ApplicationProperties& settingsToWrite)
    : mappings (mappingsToWatch), settings (settingsToWrite)
{
    // Commands must already be registered with the command manager, since the restore skips
    // mappings for commands it does not know.
    if (auto* file = settings.getUserSettings())
        if (auto xml = juce::parseXML (file->getValue (keyMappingKey)))
            mappings.restoreFromXml (*xml);

    mappings.addChangeListener (this);
}

KeyMappingAutoSaver::~KeyMappingAutoSaver()
{
    mappings.removeChangeListener (this);
}

void KeyMappingAutoSaver::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &mappings)
        return;

    // The settings store the XML as text, so the element can be freed here.
    if (auto xml = mappings.createXml (true))
        if (auto* file = settings.getUserSettings())
            file->setValue (keyMappingKey, xml.get());
}
} // namespace quelmar
