/*
 * Drives the filter bar through its own widgets and reads back what it shows. Construction
 * connects the screen and settles, so a test starts with the binding messages delivered. Actions
 * that click or type end in settle(), which lets callers check results straight away.
 */
#include "tests/gui/browser/FilterBarTest.h"

#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TestSupport.h"

namespace velorin::test
{
namespace
{
// Counts depth-first without the item itself: two samples beside a folder of three give 5.
int countSamplesBelow (VelorinLibraryItem& item)
{
    int count = 0;

    for (auto* child : item.getChildren())
        count += child->isSample() ? 1 : countSamplesBelow (*child);

    return count;
}

/** Rounds of posting a marker and running the queue up to it: a change posts its listeners'
    messages, which may post their own. */
constexpr int settleRounds = 4;
} // namespace

FilterBar::FilterBar()
{
    connect();
    settle();
}

void FilterBar::settle()
{
    for (int round = 0; round < settleRounds; ++round)
    {
        // Shared with the callback, which may still run after a wait that timed out. Messages run
        // in posting order, so a set flag means everything posted before the marker has run.
        auto reached = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([reached] { *reached = true; });
        EXPECT_TRUE (pumpMessagesUntil ([reached] { return *reached; }));
    }
}

void FilterBar::click (juce::Button& button)
{
    // triggerClick() only posts the click; settling delivers it.
    button.triggerClick();
    settle();
}

juce::StringArray FilterBar::shownItems()
{
    juce::StringArray texts;

    for (int i = 0; i < bar().filterItemCount; ++i)
        if (auto* item = bar().getFilterItem (i); item != nullptr && item->isVisible())
            texts.add (item->getButtonText());

    return texts;
}

void FilterBar::chooseFilter (std::initializer_list<const char*> path)
{
    const auto shown = shownItems();
    ASSERT_TRUE (shown.contains (LibraryFilterArea::selectFilterText)) << shown.joinIntoString (", ");

    // The captured list does not own its strings' array, so the answer is cleared before
    // returning, while the caller's list is still alive.
    user.menuAnswer = [path] (const juce::PopupMenu& menu) { return itemId (menu, path); };
    click (*bar().getFilterItem (shown.indexOf (LibraryFilterArea::selectFilterText)));
    user.menuAnswer = nullptr;
}

void FilterBar::typeSearch (const juce::String& text)
{
    auto& editor = bar().getSearchEditor();

    // Keys add to whatever the field already holds; an empty text sends Return alone.
    for (auto character : text)
        editor.keyPressed (juce::KeyPress ((int) character, {}, character));

    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
}

int FilterBar::filterTasksRun()
{
    int count = 0;

    for (const auto& title : runner.getTitles())
        if (title == ApplyFiltersTask::title)
            ++count;

    return count;
}

int FilterBar::countSamples()
{
    auto root = library().getRootItem();
    return root != nullptr ? countSamplesBelow (*root) : 0;
}

juce::StringArray FilterBar::topLevelTexts (const juce::PopupMenu& menu, juce::StringArray* subMenuTexts)
{
    juce::StringArray texts;

    // The false keeps the iterator out of sub-menus. Separators are listed as "---", so indices
    // match menu positions.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        texts.add (item.isSeparator ? "---" : item.text);

        if (subMenuTexts != nullptr && item.subMenu != nullptr)
            subMenuTexts->add (item.text);
    }

    return texts;
}
} // namespace velorin::test
