// The key-assignment area from nothing to its first picture: construction, connection to a player
// whose 72 loops hold a sample, and the first paint, in key view and in pad view. The window's
// goal for the whole main screen is 300 ms.

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinEngineDispatcher.h"
#include "gui/main/JobQueueProgressBar.h"
#include "gui/main/KeyAssignmentArea.h"
#include "gui/main/LoopsViewComponent.h"
#include "gui/main/VelorinPlayerInstanceBase.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
struct BenchPlayer : VelorinPlayerInstanceBase
{
    BenchPlayer() : engine (new VelorinEngine (nullptr, true))
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();

        engine->getDispatcher()->addParameter (doubleSize.def, false);
    }

    ~BenchPlayer() override
    {
        engine = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
    }

    VelorinEngine& getEngine() override { return *engine; }
    VelorinLibraryDatabase* getLibraryDatabase() override { return nullptr; }
    juce::UndoManager& getUndoManager() override { return undoManager; }
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    VelorinMainComponentBase* getMainComponent() override { return nullptr; }

    VelorinEnginePtr engine;
    kvoxControllableHandle::BoolParamDefHandle doubleSize { kvoxControllableLib::sharedBoolType->createParameter ("DoubleSizeScreenMode") };
    juce::UndoManager undoManager { undoUnits, undoTransactions };
    juce::ApplicationCommandManager commandManager;
};

/** Every loop of the player holds a one-second sine. */
void fillAllLoops (BenchPlayer& player)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-bench-area-sine.wav");
    constexpr int frames = 44100;
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f));

    juce::WavAudioFormat wav;

    if (auto writer = std::unique_ptr<juce::AudioFormatWriter> (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0)))
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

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
