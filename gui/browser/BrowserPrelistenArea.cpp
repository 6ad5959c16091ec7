#include "gui/browser/BrowserPrelistenArea.h"

#include "library/model/VelorinLibraryItem.h"

BrowserPrelistenArea::BrowserPrelistenArea() = default;

BrowserPrelistenArea::~BrowserPrelistenArea() = default;

void BrowserPrelistenArea::connectParameters (kvoxControllableToolbox::ControllableComponentConnector&, VelorinPlayerInstanceBase& player)
{
    playerInstance = &player;
}

void BrowserPrelistenArea::setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids)
{
    selectedUrls = urls;
    selectedIds = ids;
}

void BrowserPrelistenArea::setSelectedSample (const juce::String& url, juce::int64 id)
{
    setSelectedSamples (juce::StringArray (url), juce::Array<juce::int64> (id));
}

void BrowserPrelistenArea::setPrelistenEnabled (bool shouldBeEnabled)
{
    if (prelistenEnabled == shouldBeEnabled)
        return;

    prelistenEnabled = shouldBeEnabled;
    sendChangeMessage();
}

void BrowserPrelistenArea::showRatingAndTagsMenu (VelorinLibraryItem* item, const juce::MouseEvent&)
{
    ++ratingMenuRequests;
    lastRatingMenuUrl = item != nullptr ? item->getPath() : juce::String();
}
