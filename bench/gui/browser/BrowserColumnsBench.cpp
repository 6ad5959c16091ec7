// The browser's columns over one folder of 100,000 samples: painting the list area per frame while
// the sample column scrolls (goal below 8 ms), and a filter change until the columns are open
// again and painted (goal below 50 ms). Run under a display (scripts/with-display).

#include "bench/BenchMain.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/browser/BrowserFolderContainer.h"
#include "gui/browser/BrowserListArea.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "gui/browser/LibraryItemListBoxModel.h"
#include "library/frontend/ProgressTask.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "tools/engine-player/EnginePlayer.h"
#include "tools/engine-player/LibraryGenerator.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace
{
constexpr int numSamples = 100000;
constexpr const char* bankTitle = "Bench Bank";

/** The engine player with a library of its own. */
class LibraryPlayer : public EnginePlayer
{
public:
    VelorinLibraryDatabase* getLibraryDatabase() override { return library.get(); }
    std::unique_ptr<VelorinLibraryDatabase> library { std::make_unique<VelorinLibraryDatabase>() };
};

/** The browser screen over the bank, revealing a sample in the middle of its one folder. */
struct Setup
{
    Setup()
    {
        const auto archive = LibraryGenerator::cachedBank (juce::File (VELORIN_GENERATED_BANKS_DIR), bankTitle, numSamples, numSamples);
        if (archive.existsAsFile())
        {
            const auto result = player.library->addSoundbankWithProgress (archive.getFullPathName());
            imported = std::get_if<juce::int64> (&result) != nullptr;
        }

        screen.setBounds (0, 0, 1000, 800);
        screen.connectParameters();
        screen.getPrelistenArea().connectParameters (*connector, player);
        screen.getListArea().connectParameters (player);
        screen.resized();
        player.library->rebuildLibrary();
        pump (100);
        screen.getListArea().getContainer().showItem (url (numSamples / 2));
        pump (20);
    }

    ~Setup() { player.releaseEngine(); }

    static juce::String url (int index) { return "velorin:" + juce::String (bankTitle) + "/" + LibraryGenerator::samplePath (index, numSamples); }
    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    BrowserFolderContainer& columns() { return screen.getListArea().getContainer(); }

    /** Paints the list area as the window would. */
    void paint()
    {
        auto& area = screen.getListArea();
        juce::Graphics g (frame);
        area.paintEntireComponent (g, true);
    }

    HeadlessTaskRunner runner; // the import runs without a progress window
    ScopedTaskRunner scopedRunner { runner };
    LibraryPlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    BrowserScreen screen { player.getEngine() };
    juce::Image frame { juce::Image::ARGB, 1000, 800, true };
    bool imported = false;
};

std::unique_ptr<Setup> setup;

Setup& getSetup()
{
    if (setup == nullptr)
        setup = std::make_unique<Setup>();
    return *setup;
}

void paintWhileScrolling (benchmark::State& state)
{
    auto& s = getSetup();
    auto& columns = s.columns();
    auto* list = columns.getListBox (columns.getNumColumns() - 1);

    if (! s.imported || list == nullptr || columns.getModel (columns.getNumColumns() - 1)->getNumRows() != numSamples)
    {
        state.SkipWithError ("the bank was not imported or revealed");
        return;
    }

    const int step = 3 * list->getRowHeight(); // three rows per frame, as a wheel turns
    int y = list->getViewport()->getViewPositionY();

    for (auto _ : state)
    {
        y = (y + step) % (numSamples * list->getRowHeight());
        list->getViewport()->setViewPosition (0, y);
        s.paint();
        benchmark::DoNotOptimize (s.frame.getPixelAt (500, 400));
    }
}

void filterChangeToRedrawnColumns (benchmark::State& state)
{
    auto& s = getSetup();
    auto& columns = s.columns();

    if (! s.imported || columns.getNumColumns() < 2)
    {
        state.SkipWithError ("the bank was not imported or revealed");
        return;
    }

    auto& filters = s.player.library->getFilterOptions();
    bool on = false;

    for (auto _ : state)
    {
        auto* before = columns.getModel (columns.getNumColumns() - 1);
        on = ! on;
        filters.selectFilterValue (LibraryFilterOptions::sampleType, on ? 1 : -1);

        // Until the columns stand on a new model of the sample's folder, then one frame.
        for (int guard = 0; guard < 100000 && columns.getModel (columns.getNumColumns() - 1) == before; ++guard)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        s.paint();
        benchmark::DoNotOptimize (s.frame.getPixelAt (500, 400));
    }
}
} // namespace

BENCHMARK (paintWhileScrolling)->Unit (benchmark::kMillisecond);
BENCHMARK (filterChangeToRedrawnColumns)->Unit (benchmark::kMillisecond);

// The player and library the runs kept, let go of before the framework shuts down.
void releaseBenchmarkFixtures()
{
    setup.reset();
}
