#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinLibraryItem;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The strip at the bottom of the browser screen that auditions the selected samples. For now it
    keeps the browser's selection and the prelisten switch: turning prelistening on or off
    broadcasts a change, which the list area uses to redraw the playing row.

    Message thread only.
*/
class BrowserPrelistenArea : public juce::Component, public juce::ChangeBroadcaster
{
public:
    BrowserPrelistenArea();
    ~BrowserPrelistenArea() override;

    /** Binds the area to the player's engine; called once by the component connector. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player);

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

    /** The samples selected in the browser's columns, in row order (addresses and database ids);
        empty lists when a folder was chosen. */
    virtual void setSelectedSamples (const juce::StringArray& urls, const juce::Array<juce::int64>& ids);

    /** setSelectedSamples with a single sample. */
    void setSelectedSample (const juce::String& url, juce::int64 id);

    /** The addresses last handed over by setSelectedSamples. */
    const juce::StringArray& getSelectedUrls() const noexcept { return selectedUrls; }
    const juce::Array<juce::int64>& getSelectedIds() const noexcept { return selectedIds; }

    /** Switches prelistening; a change sends a change message. */
    virtual void setPrelistenEnabled (bool shouldBeEnabled);
    bool isPrelistenEnabled() const noexcept { return prelistenEnabled; }

    /** Opens the rating and tags menu for the sample at the place of the event; the columns call
        it on a right-click on a sample row. Until the menu exists it only records the item. */
    virtual void showRatingAndTagsMenu (VelorinLibraryItem* item, const juce::MouseEvent& event);

    /** How often showRatingAndTagsMenu was asked for, and the address of the last item. */
    int getNumRatingMenuRequests() const noexcept { return ratingMenuRequests; }
    const juce::String& getLastRatingMenuUrl() const noexcept { return lastRatingMenuUrl; }

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    juce::StringArray selectedUrls;
    juce::Array<juce::int64> selectedIds;
    bool prelistenEnabled = true;
    int ratingMenuRequests = 0;
    juce::String lastRatingMenuUrl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPrelistenArea)
};
