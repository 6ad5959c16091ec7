#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryFilterOptions;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    The bar at the top of the browser screen: the filters of the library, the Inspire button and
    the search field. For now an empty bar that remembers what it was connected to.

    Message thread only.
*/
class LibraryFilterArea : public juce::Component
{
public:
    LibraryFilterArea();
    ~LibraryFilterArea() override;

    /** Binds the area to the player's engine and library filters; called once by the component
        connector. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player,
                            LibraryFilterOptions* filterOptions);

    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

private:
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    LibraryFilterOptions* options = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryFilterArea)
};
