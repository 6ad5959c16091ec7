#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The strip at the bottom of the browser screen that auditions the selected samples. For now an
    empty strip that remembers the player it was connected to; it broadcasts a change when its
    prelistening is switched.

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

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPrelistenArea)
};
