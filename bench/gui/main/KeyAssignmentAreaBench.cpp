// The key-assignment area from nothing to its first picture: construction, connection to a player
// whose 72 loops hold a sample, and the first paint, in key view and in pad view. The window's
// goal for the whole main screen is 300 ms.

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "tools/engine-player/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** The player behind the benchmark, with the main component's "DoubleSizeScreenMode". */
struct BenchPlayer : EnginePlayer
{
    BenchPlayer() { engine->getDispatcher()->addParameter (doubleSize.def, false); }
    ~BenchPlayer() override { releaseEngine(); }

    kvoxControllableHandle::BoolParamDefHandle doubleSize { kvoxControllableLib::sharedBoolType->createParameter ("DoubleSizeScreenMode") };
};

/** Every loop of the player holds a one-second sine. */
void fillAllLoops (BenchPlayer& player)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-bench-area-sine.wav");
    constexpr int frames = 44100;
    writeStereoWav (file, frames, [] (int i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f); });

    auto& engine = player.getEngine();

    for (int i = 0; i < VelorinEngine::numLoops; ++i)
        engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (file.getFullPathName());

    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    for (auto* loop : engine.getLoops())
        while (loop->getSampleLength() <= 0 && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    file.deleteFile();
}

void constructConnectAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const bool pads = state.range (0) != 0;
    VelorinSettings::getInstance()->showPadView = pads;
    BenchPlayer player;
    fillAllLoops (player);

    for (auto _ : state)
    {
        kvoxControllableToolbox::ControllableComponentConnector::Ptr connector (new kvoxControllableToolbox::ControllableComponentConnector());
        auto area = std::make_unique<KeyAssignmentArea>();
        area->setSize (1008, 330);
        area->getLoopsViewComponent()->connectToEngine (player);
        area->getLoopsViewComponent()->createKeyComponents();
        area->getProgressBar()->connectToEngine (player);
        area->connectToEngine (*connector, player);
        // The preference's notice (the view mode) arrives as a message, before the first paint.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        auto image = area->createComponentSnapshot (area->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);

        state.PauseTiming();
        connector->disconnectAll();
        area.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (constructConnectAndPaint)->Arg (0)->Arg (1)->ArgName ("pads")->Unit (benchmark::kMillisecond)->UseRealTime();
