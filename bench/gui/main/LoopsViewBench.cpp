// One full repaint of the loops view at the main screen's size (1512 x 212) with all 72 loops
// loaded: the keys in one row with their solo/mute strips and the loop info line, and 12 pads.
// Run with a display (scripts/with-display).

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/LoopsViewComponent.h"
#include "params/ParameterTypes.h"
#include "tools/engine-player/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
juce::File writeSine()
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-bench-sine", ".wav");
    constexpr int frames = 44100;
    return writeStereoWav (file, frames, [&] (int i) {
            const float value = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f);
        return value;
    });
}

/** The view at 1512 x 212 over an engine whose 72 loops hold a sine; keys or pads. */
void benchmarkRepaint (benchmark::State& state, bool pads)
{
    juce::ScopedJuceInitialiser_GUI gui;
    {
        EnginePlayer player;
        auto& engine = player.getEngine();
        LoopsViewComponent view;
        view.setBounds (0, 0, 1512, 212);
        view.connectToEngine (player);

        const auto sine = writeSine();

        juce::Array<int> everyLoop;
        for (int i = 0; i < VelorinEngine::numLoops; ++i)
            everyLoop.add (i);
        player.loadIntoLoops (sine, everyLoop, 60000);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        if (pads)
        {
            view.setViewMode (1);
            view.setNumLoopsPerRow (1, 12);
        }
        else
        {
            view.setNumRows (0, 1);
            view.setNumLoopsPerRow (0, 72);
        }

        view.selectLoop (3);
        view.addToSelection (5, false, false, false); // several selected: outlines drawn

        int loaded = 0;

        for (auto* loop : engine.getLoops())
            loaded += loop->getSampleSource()->getCurrentSample() != nullptr ? 1 : 0;

        state.counters["loadedLoops"] = loaded;
        juce::Image image (juce::Image::ARGB, 1512, 212, true);

        for (auto _ : state)
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }

        sine.deleteFile();
    }
}
} // namespace

static void BM_RepaintKeysOneRowWithSoloMuteAndLoopInfo (benchmark::State& state)
{
    benchmarkRepaint (state, false);
}

static void BM_RepaintTwelvePads (benchmark::State& state)
{
    benchmarkRepaint (state, true);
}

BENCHMARK (BM_RepaintKeysOneRowWithSoloMuteAndLoopInfo)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RepaintTwelvePads)->Unit (benchmark::kMillisecond);
