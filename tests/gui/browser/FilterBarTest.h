#pragma once

#include "gui/browser/LibraryFilterArea.h"
#include "library/model/LibraryFilterOptions.h"
#include "tests/gui/browser/BrowserTestFixture.h"

#include <initializer_list>

/**
    What the filter-bar and Inspire tests share: the bar connected in the host over the real
    library, clicks delivered as the framework delivers them, menus answered by the texts a user
    reads.
*/
namespace velorin::test
{
class FilterBar : public BrowserTest
{
protected:
    FilterBar();

    LibraryFilterArea& bar() { return screen->getFilterArea(); }
    LibraryFilterOptions& options() { return library().getFilterOptions(); }

    /** Runs every message posted so far, and what those post in turn (a few rounds). */
    void settle();

    /** A click as the user gives it, delivered with everything it starts. */
    void click (juce::Button& button);

    /** The texts of the filter items shown, left to right. */
    juce::StringArray shownItems();

    /** Clicks "Select Filter" and answers the menu with the item at the path (a filter name, then
        a choice for a filter with choices). */
    void chooseFilter (std::initializer_list<const char*> path);

    /** Types the text into the search field key by key and presses Return. */
    void typeSearch (const juce::String& text);

    /** How many "Applying Filters..." tasks have run. */
    int filterTasksRun();

    /** The samples below the library's root as it is now (filtered or not). */
    int countSamples();

    static int itemId (const juce::PopupMenu& menu, std::initializer_list<const char*> path) { return RecordingUserInteraction::itemId (menu, path); }

    /** The top-level texts of the menu, and which of them open sub-menus. */
    static juce::StringArray topLevelTexts (const juce::PopupMenu& menu, juce::StringArray* subMenuTexts = nullptr);
};
} // namespace velorin::test
