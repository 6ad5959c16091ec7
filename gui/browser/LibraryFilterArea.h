#pragma once

#include "library/frontend/ProgressTask.h"
#include "params/ControllableAPI.h"
#include "ui/toolkit/layout/LayoutRoot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class InspirePoolUIComponentManager;
class LibraryFilterOptions;
class VelorinPlayerInstanceBase;

namespace kvoxControllableToolbox
{
class ControllableComponentConnector;
}

/**
    One filter item of the filter bar: a text button that shows an active filter's name with an
    "x", or "Select Filter" with a "v". It draws no background. Message thread only.
*/
class FilterItemElement : public juce::Button
{
public:
    /** What the item shows: an active filter, the offer of a new one, or nothing yet. */
    enum Mode
    {
        activeFilter = 0,
        selectFilter = 1,
        unset = 2
    };

    FilterItemElement();

    /** Sets the mode and repaints. */
    void setMode (int newMode);
    int getMode() const noexcept { return mode; }

    /** The symbol drawn at the right for the current mode: "x" or "v". */
    juce::String getSymbol() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int mode = unset;

    static constexpr juce::uint32 textColour = 0xffbfbbb0;
};

/** A filter put aside while the Inspire selection mode is on: its name and its choice index
    (-1 for a filter without choices, or a value that is none of them). */
struct SavedFilter
{
    juce::String name;
    int choiceIndex = -1;
};

/**
    Applies one filter change on its own thread behind the progress window "Applying Filters..."
    (no progress bar, no cancel button): selects the value of a choice filter, or toggles a filter
    without choices. The parameter and the filter options must outlive it.
*/
class ApplyFiltersTask : public VelorinProgressTask
{
public:
    ApplyFiltersTask (kvoxControllableAPI::Parameter& filterParameter, LibraryFilterOptions& filterOptions, int choiceIndex);

    void run() override;

    /** Shows the window and returns when the change has been made. Message thread. */
    void runThread();

    static constexpr const char* title = "Applying Filters...";

private:
    kvoxControllableAPI::Parameter& parameter;
    LibraryFilterOptions& options;
    int value;
};

/**
    The bar at the top of the browser screen: up to three filter items, the Inspire button and the
    search field; in browser-only mode two 1-pixel spacers and an empty right section follow. The
    items show the filters chosen here in the order they were chosen; a filter that stops being
    active in the library's filter options (a reset elsewhere) leaves them. The Inspire button
    switches "InspireSelectionOnOff": on puts the active filters aside and clears them, off brings
    them back. While it is on, outside browser-only mode, the main window shows the Inspire overlay
    with the pool box, which the area's pool manager serves.

    Message thread only, except the filter change inside ApplyFiltersTask.
*/
class LibraryFilterArea : public juce::Component,
                          public juce::ComponentListener,
                          public juce::Button::Listener,
                          public kvoxControllableAPI::ParameterChangeListener,
                          private juce::ChangeListener
{
public:
    /** Builds the bar's layout with three unset items, the Inspire button and the search field,
        and a pool manager without library. */
    LibraryFilterArea();

    /** Deletes the pool manager first, then stops listening and releases the rest. */
    ~LibraryFilterArea() override;

    /** Binds the area to the player's engine and library filters; called once by the component
        connector. */
    void connectParameters (kvoxControllableToolbox::ControllableComponentConnector& connector, VelorinPlayerInstanceBase& player,
                            LibraryFilterOptions* filterOptions);

    /** Shows activeFilterNames in the items: one per name (up to three), then "Select Filter"
        while an item is left; the rest are hidden. */
    void updateFilterItems();

    /** A filter item (remove its filter, or choose a new one from a menu) or the Inspire button. */
    void buttonClicked (juce::Button*) override;

    /** "Search" repaints; "BrowserOnlyMode" and "InspireSelectionOnOff" update the overlay. */
    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Shows or builds the Inspire overlay in the main window, or clears the one this area
        shows, as the Inspire mode and browser-only mode ask. */
    void updateInspireOverlay();

    /** Spacers and right section follow browser-only mode; then the bar is laid out again. */
    void resized() override;

    /** Fonts and insets that follow the size of the search field and the Inspire button. */
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    const juce::StringArray& getActiveFilterNames() const noexcept { return activeFilterNames; }
    const std::vector<SavedFilter>& getSavedFilters() const noexcept { return savedFilters; }
    FilterItemElement* getFilterItem (int index) const;
    juce::TextEditor& getSearchEditor() noexcept { return *searchEditor; }
    juce::DrawableButton& getInspireButton() noexcept { return *inspireButton; }
    InspirePoolUIComponentManager& getPoolManager() noexcept { return *poolManager; }
    quelmar::Layout::LayoutRoot& getLayout() noexcept { return layout; }
    VelorinPlayerInstanceBase* getPlayerInstance() const noexcept { return playerInstance; }

    /** The number of filter items. */
    const int filterItemCount;

    static constexpr const char* selectFilterText = "Select Filter";
    static constexpr juce::uint32 barColour = 0xff292a2b, lightText = 0xffbfbbb0, accent = 0xffff5c00;

    /** The flags the overlay is shown with: it covers the loop editor's side of the window. */
    static constexpr int overlayFlags = 10;

private:
    struct MenuChoice
    {
        juce::String filterName;
        int choiceIndex;
    };

    void buildLayout();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void filterItemClicked (FilterItemElement& item);
    void showSelectFilterMenu (FilterItemElement& item);
    juce::PopupMenu buildSelectFilterMenu (std::vector<MenuChoice>& choices) const;
    void runFilterTask (const juce::String& filterName, int choiceIndex);
    void switchInspireMode();
    void putFiltersAside();
    void restoreFilters();
    bool isInspireModeOn() const;
    bool isBrowserOnly() const;

    quelmar::Layout::LayoutRoot layout { this };
    kvoxControllableAPI::ParameterPtr searchParameter;
    kvoxControllableAPI::ParameterPtr browserOnlyMode;
    juce::TextEditor* searchEditor = nullptr;
    LibraryFilterOptions* filterOptions = nullptr;
    kvoxControllableAPI::ParameterPtr inspireSelectionOnOff;
    VelorinPlayerInstanceBase* playerInstance = nullptr;
    juce::StringArray activeFilterNames;
    std::vector<SavedFilter> savedFilters;
    std::unique_ptr<InspirePoolUIComponentManager> poolManager;

    juce::DrawableButton* inspireButton = nullptr;
    juce::Array<FilterItemElement*> filterItems;
    /** Whether the filters are put aside now (the Inspire mode as the area last acted on it). */
    bool filtersPutAside = false;
    /** A component of the overlay this area showed; null once that overlay is gone. */
    juce::Component::SafePointer<juce::Component> shownOverlayPart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryFilterArea)
};
