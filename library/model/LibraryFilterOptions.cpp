#include "library/model/LibraryFilterOptions.h"

#include "params/ParameterTypes.h"

LibraryFilterOptions::LibraryFilterOptions()
    : filterNames { showAll, instrument, key, bpm, genre, soundbank, folderType, favorites, tags, sampleType, search }
{
    for (const auto& filterName : filterNames)
    {
        auto* parameter = kvoxControllableLib::sharedStringType->createParameter (filterName);
        addParameter (parameter, false);
        parameters.add (parameter);
        handles.push_back (std::make_unique<kvoxControllableHandle::StringParamDefHandle> (parameter));
    }

    const auto addChoices = [this] (const juce::String& filterName, const juce::StringArray& choices) {
        auto& handle = *handles[(size_t) filterNames.indexOf (filterName)];

        for (const auto& choice : choices)
            handle.choices.add (choice);
    };

    addChoices (folderType, { "Constr.Kits", "Prod.Packs" });
    addChoices (favorites, { "1 star", "2 stars", "3 stars", "4 stars", "5 stars" });
    addChoices (sampleType, { "Mixes", "Loops", "Single" });

    getFilterParameter (search)->addListener (this, false);
}

LibraryFilterOptions::~LibraryFilterOptions()
{
    getFilterParameter (search)->removeListener (this, false);
}

juce::StringArray LibraryFilterOptions::getActiveFilters() const
{
    const std::lock_guard<std::mutex> guard (activeLock);
    return activeFilters;
}

bool LibraryFilterOptions::isFilterActive (const juce::String& filterName) const
{
    const std::lock_guard<std::mutex> guard (activeLock);
    return activeFilters.contains (filterName);
}

void LibraryFilterOptions::setFilterActive (const juce::String& filterName, bool active)
{
    {
        const std::lock_guard<std::mutex> guard (activeLock);

        if (active)
            activeFilters.add (filterName);
        else
            activeFilters.removeString (filterName);
    }

    sendChangeMessage();
}

kvoxControllableAPI::Parameter* LibraryFilterOptions::getFilterParameter (const juce::String& filterName) const
{
    const auto index = filterNames.indexOf (filterName);
    return index >= 0 ? parameters[index] : nullptr;
}

int LibraryFilterOptions::getChoiceIndex (const juce::String& filterName) const
{
    auto* parameter = getFilterParameter (filterName);
    return parameter != nullptr && parameter->getValue() != nullptr ? parameter->getValue()->getChoiceIndex() : -1;
}

juce::String LibraryFilterOptions::getSearchText() const
{
    auto* value = getFilterParameter (search)->getValue();
    return value != nullptr ? value->getString().trim() : juce::String();
}

void LibraryFilterOptions::selectFilterValue (const juce::String& filterName, int index)
{
    if (filterName == showAll)
    {
        resetAll();
        return;
    }

    auto* parameter = getFilterParameter (filterName);

    if (parameter == nullptr)
        return;

    auto* choices = parameter->getChoices();

    if (choices == nullptr || choices->size() == 0)
    {
        setFilterActive (filterName, ! isFilterActive (filterName));
        return;
    }

    if (index < 0)
    {
        if (isFilterActive (filterName))
            setFilterActive (filterName, false);

        return;
    }

    auto choice = index < choices->size() ? choices->getValue (index) : nullptr;

    if (choice != nullptr)
        parameter->getValue()->setFromValue (choice.get());
    else
        parameter->getValue()->setNull();

    if (! isFilterActive (filterName))
        setFilterActive (filterName, true);
    else
        sendChangeMessage();
}

void LibraryFilterOptions::resetAll()
{
    {
        const std::lock_guard<std::mutex> guard (activeLock);
        activeFilters.clear();
    }

    getFilterParameter (search)->getValue()->setString ({});
    sendChangeMessage();
}

void LibraryFilterOptions::parameterChanged (kvoxControllableAPI::ParameterPtr parameter)
{
    if (parameter.get() != getFilterParameter (search))
        return;

    const auto blank = getSearchText().isEmpty();
    const auto active = isFilterActive (search);

    if (blank && active)
        setFilterActive (search, false);
    else if (! blank && ! active)
        setFilterActive (search, true);

    sendChangeMessage();
}
