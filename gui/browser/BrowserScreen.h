#pragma once

#include "params/ControllableAPI.h"
#include "params/ParameterHandles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BrowserListArea;
class BrowserPrelistenArea;
class BrowserSyncArea;
class LibraryFilterArea;
class VelorinEngine;

/**
    The library browser's screen: the filter area, the sync area, the list area and the prelisten
    area stacked from top to bottom, each bar 5.45 % of the screen's height. It defines the
    browser's two screen-wide switches, "InspireSelectionOnOff" and "ShowAliasNamesOnOff", as
    parameters of the engine's dispatcher (saved with the engine's state), follows
    "BrowserOnlyMode" once connected, and turns a sideways drag into a request to show the loop
    editor beside it.

    Message thread only. It paints nothing itself.
*/
class BrowserScreen : public juce::Component, public kvoxControllableAPI::ParameterChangeListener
{
public:
    /** Makes the areas and adds both switches to the engine's dispatcher. */
    explicit BrowserScreen (VelorinEngine& engineToUse);

    /** Stops listening to "BrowserOnlyMode" when connected, then deletes the areas (filter, list,
        prelisten, sync). The switches stay in the dispatcher. */
    ~BrowserScreen() override;

    /** Finds "BrowserOnlyMode" in the dispatcher and follows it; called once by the component
        connector. Until then the list area is not placed. */
    void connectParameters();

    /** "BrowserOnlyMode" changed: lays the areas out again. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    void resized() override;

    /** A drag of more than 10 pixels sideways asks the main component for the loop editor. */
    void mouseDrag (const juce::MouseEvent& event) override;

    /** The first browser screen among the component's parents (not the component), or null. */
    static BrowserScreen* findParentBrowserScreen (const juce::Component* component);

    /** The height of each bar for a screen of that height: 5.45 % of it, rounded half to even. */
    static int barHeightFor (int screenHeight);

    BrowserSyncArea& getSyncArea() noexcept { return *syncArea; }
    BrowserPrelistenArea& getPrelistenArea() noexcept { return *prelistenArea; }
    BrowserListArea& getListArea() noexcept { return *listArea; }
    LibraryFilterArea& getFilterArea() noexcept { return *filterArea; }
    VelorinEngine& getEngine() noexcept { return *engine; }

    kvoxControllableAPI::Parameter* getInspireSelectionOnOffParameter() const noexcept { return inspireSelectionOnOff.def; }
    kvoxControllableAPI::Parameter* getShowAliasNamesOnOffParameter() const noexcept { return showAliasNamesOnOff.def; }

    /** The gap between the filter and the sync area, in pixels. */
    static constexpr int gapBelowFilterArea = 2;

    /** Horizontal drag distance, in pixels, that a drag must exceed to show the loop editor. */
    static constexpr int dragThreshold = 10;

private:
    VelorinEngine* engine;
    kvoxControllableAPI::ParameterPtr browserOnlyMode;
    kvoxControllableHandle::BoolParamDefHandle inspireSelectionOnOff;
    kvoxControllableHandle::BoolParamDefHandle showAliasNamesOnOff;
    std::unique_ptr<BrowserSyncArea> syncArea;
    std::unique_ptr<BrowserPrelistenArea> prelistenArea;
    std::unique_ptr<BrowserListArea> listArea;
    std::unique_ptr<LibraryFilterArea> filterArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserScreen)
};
