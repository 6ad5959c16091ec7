#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>

namespace quelmar
{
/** Keeps a key-mapping set in a settings file: restores it from the value "KeyMapping" when
    created (a missing or non-XML value keeps the defaults) and writes the differences from the
    defaults back at every change. Must not outlive the mapping set or the properties.
    Message thread only. */
class KeyMappingAutoSaver : public juce::ChangeListener
{
public:
    KeyMappingAutoSaver (juce::KeyPressMappingSet& mappingsToWatch, juce::ApplicationProperties& settingsToWrite);
    ~KeyMappingAutoSaver() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::KeyPressMappingSet& mappings;
    juce::ApplicationProperties& settings;

    JUCE_DECLARE_NON_COPYABLE (KeyMappingAutoSaver)
};
} // namespace quelmar
