#include "tests/gui/browser/FilterBarTest.h"

#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserSyncArea.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tests/common/TestSupport.h"
#include "ui/toolkit/widgets/AttachedClearingTextEditorButton.h"
#include "tests/gui/MouseEvents.h"

namespace velorin::test
{
namespace
{
const juce::StringArray allOffered { "Instrument", "Key", "BPM", "Genre", "Soundbank", "Folder Type", "Favorites", "Tags", "Sample Type" };

juce::StringArray namesOf (const std::vector<SavedFilter>& saved)
{
    juce::StringArray names;

    for (const auto& filter : saved)
        names.add (filter.name + ":" + juce::String (filter.choiceIndex));

    return names;
}
} // namespace

TEST_F (FilterBar, StartsUnsetAndOffersOneSelectFilterOnceConnected)
{
    LibraryFilterArea unconnected;

    for (int i = 0; i < unconnected.filterItemCount; ++i)
    {
        EXPECT_EQ (unconnected.getFilterItem (i)->getMode(), FilterItemElement::unset);
        EXPECT_EQ (unconnected.getFilterItem (i)->getButtonText(), "");
    }

    EXPECT_EQ (shownItems(), juce::StringArray ("Select Filter"));
    EXPECT_EQ (bar().getFilterItem (0)->getMode(), FilterItemElement::selectFilter);
    EXPECT_EQ (bar().getFilterItem (0)->getSymbol(), "v");
}

TEST_F (FilterBar, SelectFilterMenuOffersInactiveFiltersWithChoicesAsSubMenus)
{
    const int allSamples = countSamples();
    ASSERT_GT (allSamples, 0);

    // Dismissed: the menu was shown at the item and nothing else happens.
    click (*bar().getFilterItem (0));
    ASSERT_EQ (user.menus.size(), 1u);
    EXPECT_EQ (user.menuPlacements.back().targetComponent, bar().getFilterItem (0));
    juce::StringArray subMenus;
    EXPECT_EQ (topLevelTexts (user.menus.back(), &subMenus), allOffered);
    EXPECT_EQ (subMenus, juce::StringArray ({ "Folder Type", "Favorites", "Sample Type" }));
    EXPECT_NE (itemId (user.menus.back(), { "Favorites", "5 stars" }), 0);
    EXPECT_EQ (filterTasksRun(), 0);
    EXPECT_EQ (shownItems(), juce::StringArray ("Select Filter"));

    // A filter without choices is activated on the task's thread; the tree groups by key.
    chooseFilter ({ "Key" });
    EXPECT_EQ (filterTasksRun(), 1);
    EXPECT_EQ (runner.getTitles().strings.getLast(), "Applying Filters...");
    EXPECT_EQ (options().getActiveFilters(), juce::StringArray ("Key"));
    EXPECT_EQ (shownItems(), juce::StringArray ({ "Key", "Select Filter" }));
    EXPECT_EQ (bar().getFilterItem (0)->getMode(), FilterItemElement::activeFilter);
    EXPECT_EQ (bar().getFilterItem (0)->getSymbol(), "x");
    EXPECT_EQ (library().getRootItem()->getChildren().getFirst()->getItemType(),
               library().getRootItem()->getChildren().getLast()->getItemType());
    EXPECT_EQ (countSamples(), allSamples) << "grouping by key keeps every sample that has a key";

    // A choice selects that choice; active names and "Search" are never offered.
    typeSearch ("Groove");
    chooseFilter ({ "Sample Type", "Loops" });
    EXPECT_EQ (options().getChoiceIndex ("Sample Type"), 1);
    EXPECT_EQ (options().getActiveFilters(), juce::StringArray ({ "Key", "Search", "Sample Type" }));
    click (*bar().getFilterItem (2));
    auto offered = allOffered;
    offered.removeString ("Key");
    offered.removeString ("Sample Type");
    EXPECT_EQ (topLevelTexts (user.menus.back()), offered);
}

TEST_F (FilterBar, ThreeActiveFiltersLeaveNoOfferAndRemovingTheMiddleOneKeepsTheOrder)
{
    chooseFilter ({ "Key" });
    chooseFilter ({ "Sample Type", "Loops" });
    chooseFilter ({ "Tags" });
    EXPECT_EQ (shownItems(), juce::StringArray ({ "Key", "Sample Type", "Tags" }));

    click (*bar().getFilterItem (1));
    EXPECT_FALSE (options().isFilterActive ("Sample Type"));
    EXPECT_EQ (options().getActiveFilters(), juce::StringArray ({ "Key", "Tags" }));
    EXPECT_EQ (shownItems(), juce::StringArray ({ "Key", "Tags", "Select Filter" }));
    EXPECT_EQ (bar().getActiveFilterNames(), juce::StringArray ({ "Key", "Tags" }));
    EXPECT_EQ (filterTasksRun(), 4);
}

TEST_F (FilterBar, ItemsDropFiltersThatAreNoLongerActive)
{
    chooseFilter ({ "Key" });
    chooseFilter ({ "Tags" });

    // Revealing a sample elsewhere resets the filters: the items must not keep showing them.
    options().resetAll();
    settle();
    EXPECT_TRUE (bar().getActiveFilterNames().isEmpty());
    EXPECT_EQ (shownItems(), juce::StringArray ("Select Filter"));

    chooseFilter ({ "Tags" });
    options().setFilterActive ("Key", true); // added elsewhere: not shown
    settle();
    EXPECT_EQ (shownItems(), juce::StringArray ({ "Tags", "Select Filter" }));
}

TEST_F (FilterBar, SearchFiltersOnReturnAndTheClearingButtonCommitsAnEmptySearch)
{
    const int allSamples = countSamples();
    typeSearch ("bsa");
    EXPECT_EQ (options().getSearchText(), "bsa");
    EXPECT_TRUE (options().isFilterActive ("Search"));
    EXPECT_EQ (countSamples(), 2) << "the two bass loops";

    AttachedClearingTextEditorButton* clear = nullptr;

    for (auto* child : bar().getSearchEditor().getChildren())
        if (auto* button = dynamic_cast<AttachedClearingTextEditorButton*> (child))
            clear = button;

    ASSERT_NE (clear, nullptr);
    EXPECT_TRUE (clear->isVisible());
    clear->mouseDown (mouseAt (*clear, { 2.0f, 2.0f }));
    settle();
    EXPECT_EQ (bar().getSearchEditor().getText(), "");
    EXPECT_EQ (options().getSearchText(), "");
    EXPECT_FALSE (options().isFilterActive ("Search"));
    EXPECT_EQ (countSamples(), allSamples);
}

//==============================================================================
struct InspireCase
{
    const char* name;
    std::vector<std::vector<const char*>> chosen; // picked from the menu, in order
    const char* search;                           // typed after them, or null
    juce::StringArray saved;                      // name:choiceIndex
    juce::StringArray shownAfter;
};

TEST_F (FilterBar, InspireModePutsTheFiltersAsideAndBringsThemBackInOrder)
{
    const InspireCase cases[] = {
        { "choice and plain", { { "Favorites", "4 stars" }, { "Tags" } }, nullptr, { "Favorites:3", "Tags:-1" }, { "Favorites", "Tags", "Select Filter" } },
        { "none", {}, nullptr, {}, { "Select Filter" } },
        // A search is put aside as "Search" and comes back as an item, without its text.
        { "more than three", { { "Key" }, { "Sample Type", "Mixes" }, { "Tags" } }, "Groove",
          { "Key:-1", "Sample Type:0", "Tags:-1", "Search:-1" }, { "Key", "Sample Type", "Tags" } },
    };

    auto& button = bar().getInspireButton();
    auto* parameter = engine().getDispatcher()->getParameter ("InspireSelectionOnOff");
    ASSERT_NE (parameter, nullptr);

    // The area acts on the state the click produced whichever of the two listeners runs first.
    for (const bool areaListensLast : { false, true })
    {
        if (areaListensLast)
        {
            button.removeListener (&bar());
            button.addListener (&bar());
        }

        for (const auto& c : cases)
        {
            const auto label = juce::String (c.name) + (areaListensLast ? ", area last" : ", area first");
            options().resetAll();
            settle();

            for (const auto& path : c.chosen)
                chooseFilter (path.size() == 1 ? std::initializer_list<const char*> { path[0] }
                                               : std::initializer_list<const char*> { path[0], path[1] });

            if (c.search != nullptr)
                typeSearch (c.search);

            const auto activeBefore = options().getActiveFilters();
            const auto choicesBefore = options().getChoiceIndex ("Sample Type");

            click (button);
            EXPECT_TRUE (parameter->getValue()->getBool()) << label;
            EXPECT_TRUE (button.getToggleState()) << label;
            EXPECT_EQ (namesOf (bar().getSavedFilters()), c.saved) << label;
            EXPECT_TRUE (options().getActiveFilters().isEmpty()) << label;
            EXPECT_EQ (options().getSearchText(), "") << label;
            EXPECT_EQ (bar().getSearchEditor().getText(), "") << label;
            EXPECT_EQ (shownItems(), juce::StringArray ("Select Filter")) << label;

            // Inert while on.
            const auto menusBefore = user.menus.size();
            click (*bar().getFilterItem (0));
            EXPECT_EQ (user.menus.size(), menusBefore) << label;

            const auto tasksBefore = filterTasksRun();
            click (button);
            EXPECT_FALSE (parameter->getValue()->getBool()) << label;
            EXPECT_EQ (filterTasksRun() - tasksBefore, c.saved.size()) << label;
            EXPECT_EQ (options().getActiveFilters(), activeBefore) << label;
            EXPECT_EQ (options().getChoiceIndex ("Sample Type"), choicesBefore) << label;
            EXPECT_EQ (options().getSearchText(), "") << label;
            EXPECT_EQ (shownItems(), c.shownAfter) << label;
            EXPECT_TRUE (bar().getSavedFilters().empty()) << label;
        }
    }
}

TEST_F (FilterBar, FollowsBrowserOnlyModeWithSpacersAndRightSection)
{
    auto& root = *bar().getLayout().getContentRoot();
    using quelmar::Layout::Visibility;

    for (const bool alone : { true, false })
    {
        setBrowserOnly (alone);
        EXPECT_EQ (root.findSection ("*/Spacer_1")->getVisibility(), alone ? Visibility::visible : Visibility::hidden);
        EXPECT_EQ (root.findSection ("*/Spacer_2")->getVisibility(), alone ? Visibility::visible : Visibility::collapsed);
        EXPECT_EQ (root.findSection ("*/RightSection")->getVisibility(), alone ? Visibility::visible : Visibility::collapsed);

        const auto search = root.findSection ("*/Search")->getBounds();
        EXPECT_EQ (alone, search.getRight() < bar().getWidth() - 1) << "the bar ends with the search unless alone";
    }

    // Sizes that follow the field and the button.
    EXPECT_NEAR (bar().getSearchEditor().getFont().getHeight(), 0.75f * (float) bar().getSearchEditor().getHeight(), 0.01f);
    EXPECT_EQ (bar().getInspireButton().getEdgeIndent(), (int) (0.28f * (float) bar().getInspireButton().getHeight()));
}

TEST_F (FilterBar, AnAuditionedSampleKeptByAFilterGoesOnPlaying)
{
    const auto url = TestBank::url (0);
    syncArea().setSelectedSample (url, 1);
    syncArea().setPrelistenActive (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return text ("prelisten.sampleUrl") == url; }, 10000));
    ASSERT_GT (rmsLevel (renderBlocks (40), 0), 0.01);

    chooseFilter ({ "Sample Type", "Loops" });
    EXPECT_EQ (syncArea().getCurrentUrl(), url);
    EXPECT_EQ (text ("prelisten.sampleUrl"), url);
    EXPECT_GT (rmsLevel (renderBlocks (40), 0), 0.01) << "still sounding after the filter change";
}
} // namespace velorin::test

namespace velorin::test
{
TEST_F (FilterBar, TheScreenPaintsWhileTheTaskChangesTheFilters)
{
    // While the task's thread changes the filters the message loop runs on: the screen paints and
    // the tree is read (the thread sanitizer build checks these meet without a race).
    struct Painter : juce::Timer
    {
        Painter (BrowserScreen& screenToPaint, VelorinLibraryDatabase& libraryToRead) : screen (screenToPaint), library (libraryToRead) {}

        void timerCallback() override
        {
            auto picture = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
            topItems = library.getRootItem()->getChildren().size();
            ++paints;
        }

        BrowserScreen& screen;
        VelorinLibraryDatabase& library;
        int paints = 0, topItems = 0;
    };

    Painter painter (*screen, library());
    painter.startTimer (1);

    for (int round = 0; round < 3; ++round)
    {
        chooseFilter ({ "Sample Type", "Loops" });
        chooseFilter ({ "Key" });
        click (*bar().getFilterItem (0));
        click (*bar().getFilterItem (0));
    }

    painter.stopTimer();
    EXPECT_GT (painter.paints, 0);
    EXPECT_EQ (filterTasksRun(), 12);
    EXPECT_TRUE (options().getActiveFilters().isEmpty());
}
} // namespace velorin::test
