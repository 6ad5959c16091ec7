// The player from nothing to its first picture: a new player instance (database, engine, main
// component), a user bank of 72 loops loaded into it, the component connector's walk over the
// main component and the first paint at 1176 x 785. Goal: under 300 ms.

#include "gui/main/UserbankActions.h"
#include "gui/shell/VelorinComponentConnector.h"
#include "gui/shell/VelorinMainComponent.h"
#include "gui/shell/VelorinPlayerInstance.h"
#include "params/ParameterTypes.h"
#include "tools/engine-player/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
/** Process-wide parameter updates, as the program starts them. */
struct AsyncUpdates
{
    AsyncUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
    }

    ~AsyncUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
    }
};

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A user-bank file whose 72 loops each hold a one-second sine of its own pitch. */
juce::File writeFullUserbank (const juce::File& folder)
{
    folder.createDirectory();
    VelorinPlayerInstance::Ptr player (new VelorinPlayerInstance (true));
    std::unique_ptr<VelorinMainComponent> main (player->getVelorinMainComponent());
    auto& engine = *player->engine;

    for (int i = 0; i < VelorinEngine::numLoops; ++i)
    {
        const float frequency = 110.0f * std::pow (2.0f, (float) i / 12.0f);
        const auto file = writeStereoWav (folder.getChildFile ("loop" + juce::String (i) + ".wav"), 44100, [frequency] (int n) {
            return 0.5f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) n / 44100.0f);
        });
        engine.getControllable()->getParameter ("loop" + juce::String (i) + ".fileName")->getValue()->setString (file.getFullPathName());
    }

    pump (50);
    const auto bank = folder.getChildFile ("Full Bank.xml");
    saveUserbankToFile (*player, bank);

    main = nullptr;
    player = nullptr;
    pump (50);
    return bank;
}

/** Stages of the start, each including the ones before: the goal is the last. */
enum Stage { instanceBuilt = 0, bankLoaded = 1, treeConnected = 2, firstPaint = 3 };

void playerToFirstPaint (benchmark::State& state)
{
    const auto lastStage = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI gui;
    AsyncUpdates updates;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-bench-player-start");
    const auto bank = writeFullUserbank (folder);

    for (auto _ : state)
    {
        VelorinPlayerInstance::Ptr player (new VelorinPlayerInstance (true));
        std::unique_ptr<VelorinMainComponent> main (player->getVelorinMainComponent());
        VelorinComponentConnector::Ptr connector (new VelorinComponentConnector (player.get()));

        if (lastStage >= bankLoaded)
            loadUserbankFromFile (*player, bank);

        if (lastStage >= treeConnected)
            connector->connectComponentTree (player->engine->getControllable(), main.get());

        if (lastStage >= firstPaint)
        {
            main->setSize (1176, 785);
            pump (1); // the bindings' first notices arrive before the first paint
            auto image = main->createComponentSnapshot (main->getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image);
        }

        state.PauseTiming();
        connector->disconnectAll();
        main = nullptr;
        player = nullptr;
        pump (20);
        state.ResumeTiming();
    }

    folder.deleteRecursively();
}
} // namespace

// Argument: the last stage timed (3, the whole start, is the goal's measure).
BENCHMARK (playerToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (10)->DenseRange (instanceBuilt, firstPaint);
