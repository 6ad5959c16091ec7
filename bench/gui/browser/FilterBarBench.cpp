// A filter picked from the filter bar's "Select Filter" menu on a library of 100,000 samples, up
// to the browser screen painted again: the pick, the filter change on the task's thread, the
// library's rebuild on its change message and one paint of the screen at 1120 x 600. The filter
// is removed again, untimed, between two picks. Run with a display (scripts/with-display).

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/BrowserSyncArea.h"
#include "gui/browser/LibraryFilterArea.h"
#include "gui/main/UserInteraction.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "params/ParameterTypes.h"
#include "tools/engine-player/EnginePlayer.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include "bench/library/GeneratedBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int bankSize = 20000, banks = 5; // 100,000 samples
constexpr int screenWidth = 1120, screenHeight = 600;

/** The engine player with the library the benchmark made. */
class LibraryPlayer : public EnginePlayer
{
public:
    // Keeps only a reference, so the library must outlive the player.
    explicit LibraryPlayer (VelorinLibraryDatabase& libraryToUse) : library (libraryToUse) {}
    VelorinLibraryDatabase* getLibraryDatabase() override { return &library; }

private:
    VelorinLibraryDatabase& library;
};

/** Answers the filter menu with the item of the filter (and choice) the benchmark picks. */
class MenuAnswer : public UserInteraction
{
public:
    // Finds the item by its text and returns its ID at once, so no menu opens and nothing waits
    // for a user. An item without a submenu is the answer itself; with one, the choice is looked
    // up inside it, as "Loops" would be under "Sample Type".
    int showMenuWithOptions (const juce::PopupMenu& menu, const juce::PopupMenu::Options&) override
    {
        // The false keeps the iterator on this level; submenus are searched below, and only the
        // one that belongs to the filter.
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        {
            const auto& item = it.getItem();

            if (item.text != filter)
                continue;

            if (item.subMenu == nullptr)
                return item.itemID;

            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu, false); sub.next();)
                if (sub.getItem().text == choice)
                    return sub.getItem().itemID;
        }

        // JUCE's result for a menu closed without a pick.
        return 0;
    }

    juce::String filter, choice;
};

/** Counts the library's change messages: the list area rebuilds its columns on each. */
struct ChangeCounter : juce::ChangeListener
{
    // Change messages arrive on the message thread, which is also where the count is read, so a
    // plain int is enough.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

// Runs the message loop in slices of 1 ms until the condition holds. Sleeping instead would block
// the very thread that has to deliver the change messages.
void pumpUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void BM_FilterPickToRepaint (benchmark::State& state, const char* filter, const char* choice)
{
    // Declared first so that it is destroyed last, after every JUCE object below.
    juce::ScopedJuceInitialiser_GUI gui;
    HeadlessTaskRunner runner;
    const ScopedTaskRunner scopedRunner (runner);
    MenuAnswer answer;
    answer.filter = filter;
    answer.choice = choice;
    const ScopedUserInteraction scopedAnswer (answer);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-filter-bar-bench");
    folder.createDirectory();

    {
        VelorinLibraryDatabase library;
        library.reloadSoundbanks();

        for (int b = 1; b <= banks; ++b)
        {
            const auto title = "Library Bank " + juce::String (b);

            // A bank the library already holds is not imported twice, which matters because each
            // repetition runs this whole function again.
            if (library.getSoundbankByTitle (title) != nullptr)
                continue;

            auto archive = folder.getChildFile (title + ".velorin");

            // Archives stay in the temporary folder and are reused. The file name holds only the
            // title, so bankSize takes effect just when an archive is written.
            if (! archive.existsAsFile())
                archive = velorin::bench::writeGeneratedArchive (folder, title, bankSize, juce::String (9100 + b), "House");

            library.addSoundbankWithProgress (archive.getFullPathName());
        }

        LibraryPlayer player (library);
        kvoxControllableHandle::BoolParamDefHandle browserOnlyMode (kvoxControllableLib::sharedBoolType->createParameter ("BrowserOnlyMode"));
        player.getEngine().getDispatcher()->addParameter (browserOnlyMode.def, false);
        browserOnlyMode.set (true);

        kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());

        {
            BrowserScreen screen (player.getEngine());
            screen.setSize (screenWidth, screenHeight);
            screen.connectParameters();
            screen.getSyncArea().connectParameters (*connector, player);
            screen.getPrelistenArea().connectParameters (*connector, player);
            screen.getListArea().connectParameters (player);
            auto& bar = screen.getFilterArea();
            bar.connectParameters (*connector, player, &library.getFilterOptions());
            // Lets messages left over from the setup be delivered before the counter starts to
            // listen.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            ChangeCounter counter;
            library.addChangeListener (&counter);
            auto& item = *bar.getFilterItem (0);
            int shownItems = 0;

            for (auto _ : state)
            {
                // Read before the click, so that a change arriving during the click still counts.
                const int before = counter.changes;
                item.triggerClick();
                // Both must hold: the library has announced a change and the bar shows the one
                // filter as active.
                pumpUntil ([&] { return counter.changes > before && bar.getActiveFilterNames().size() == 1; });
                auto picture = screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f);
                benchmark::DoNotOptimize (picture);

                state.PauseTiming();
                // Read while the filter is still on; after the removal it would describe the
                // unfiltered library.
                shownItems = library.getRootItem()->getChildren().size();
                // Taken anew, since more than one change may have arrived since the pick.
                const int beforeRemoval = counter.changes;
                item.triggerClick(); // its "x": the filter goes again
                // The next pick has to start from a bar without filters.
                pumpUntil ([&] { return counter.changes > beforeRemoval && bar.getActiveFilterNames().isEmpty(); });
                state.ResumeTiming();
            }

            state.counters["topItems"] = shownItems;
            // The counter lives in this scope, so it must leave the library's listener list before
            // it is destroyed.
            library.removeChangeListener (&counter);
            connector->disconnectAll();
        }

        // Comes after the screen is gone and while the player and library still exist.
        player.releaseEngine();
    }
}

// An empty list has no largest element to dereference, so it gives 0.
double maximum (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}
} // namespace

// Each of the 11 repetitions sets everything up anew and times a single pick; only the aggregates
// are printed, with the slowest pick added as max. Real time is used because part of the work
// happens on another thread, which this thread's CPU time would miss.
BENCHMARK_CAPTURE (BM_FilterPickToRepaint, key, "Key", "")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (11)->UseRealTime()
    ->ComputeStatistics ("max", maximum)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (BM_FilterPickToRepaint, sampleTypeLoops, "Sample Type", "Loops")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (11)->UseRealTime()
    ->ComputeStatistics ("max", maximum)->ReportAggregatesOnly (true);
BENCHMARK_CAPTURE (BM_FilterPickToRepaint, genre, "Genre", "")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (11)->UseRealTime()
    ->ComputeStatistics ("max", maximum)->ReportAggregatesOnly (true);
