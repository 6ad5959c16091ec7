#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelorinPlayerInstanceBase;

/**
    The middle of the browser screen, where the library's drill-down columns go. For now an empty
    area that remembers the player it was connected to.

    Message thread only.
*/
class BrowserListArea : public juce::Component
{
public:
    BrowserListArea();
    ~BrowserListArea() override;

    /** Binds the area to the player; called once by the component connector. */
    void connectParameters (VelorinPlayerInstanceBase& player);

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListArea)
};
