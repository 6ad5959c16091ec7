#pragma once

#include "params/Controllables.h"
#include "params/ParameterHandles.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

/**
    The library browser's filter selection: one text parameter per filter with the choices it
    offers, and the active filter names in the order they were activated. Every change ends in
    an asynchronous, coalesced change message.

    The active list sits under a lock: the browser selects values on a progress-window thread
    while the message thread may be rebuilding the tree from the list; getActiveFilters copies.
*/
class LibraryFilterOptions : public kvoxControllableLib::BasicControllable,
                             public juce::ChangeBroadcaster,
                             public kvoxControllableAPI::ParameterChangeListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LibraryFilterOptions>;

    LibraryFilterOptions();
    ~LibraryFilterOptions() override;

    /** The eleven names, "Show All" first. */
    const juce::StringArray& getFilterNames() const noexcept { return filterNames; }
    /** A copy of the active names, in activation order. Any thread. */
    juce::StringArray getActiveFilters() const;
    bool isFilterActive (const juce::String& filterName) const;
    /** Appends the name (active) or removes it, then sends a change message. Any thread. */
    void setFilterActive (const juce::String& filterName, bool active);
    /** The browser's choice: toggles a filter without choices, selects (index ≥ 0) or
        deactivates (index < 0) one with choices; "Show All" resets. Any thread. */
    void selectFilterValue (const juce::String& filterName, int index);
    /** Deactivates every filter and empties the search text. */
    void resetAll();

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** The parameter of a filter name, or null. */
    kvoxControllableAPI::Parameter* getFilterParameter (const juce::String& filterName) const;
    /** The choice index of a filter's current value (-1 when it equals no choice). */
    int getChoiceIndex (const juce::String& filterName) const;
    /** The trimmed search text. */
    juce::String getSearchText() const;

    static constexpr const char* showAll = "Show All";
    static constexpr const char* instrument = "Instrument";
    static constexpr const char* key = "Key";
    static constexpr const char* bpm = "BPM";
    static constexpr const char* genre = "Genre";
    static constexpr const char* soundbank = "Soundbank";
    static constexpr const char* folderType = "Folder Type";
    static constexpr const char* favorites = "Favorites";
    static constexpr const char* tags = "Tags";
    static constexpr const char* sampleType = "Sample Type";
    static constexpr const char* search = "Search";

private:
    juce::StringArray filterNames;
    mutable std::mutex activeLock;
    juce::StringArray activeFilters;
    std::vector<std::unique_ptr<kvoxControllableHandle::StringParamDefHandle>> handles;
    juce::Array<kvoxControllableAPI::Parameter*> parameters;
};
