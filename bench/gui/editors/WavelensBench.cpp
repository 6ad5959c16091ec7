// Rendering the loop editor's waveform ring (WavelensComponent::updateWaveformImage) at the sizes
// the editor is shown at, for a short and a long stereo loop. Goal: below 16 ms (one frame at
// 60 Hz). Run under a display (scripts/with-display).

#include "bench/BenchMain.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/editors/WavelensComponent.h"
#include "params/ParameterTypes.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"
#include "tools/engine-player/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <map>
#include <memory>

namespace
{
/** A stereo loop of the given length: a sine under a slow swell (the two channels differ). */
juce::File writeLoop (int seconds)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("loop-" + juce::String (seconds) + "s.wav");
    const int frames = seconds * 44100;
    const auto sample = [frames] (int i) {
        const float position = (float) i / (float) frames;
        const float swell = 0.2f + 0.7f * std::abs (std::sin (juce::MathConstants<float>::pi * 3.0f * position));
        return swell * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 44100.0f);
    };
    return writeStereoWav (file, frames, sample, [&sample] (int i) { return 0.8f * sample (i); });
}

/** One prepared player per loop length, made on first use and kept for the run. */
struct Setup
{
    explicit Setup (int seconds)
    {
        player.getEngine().getEditLoopIndexParameter()->getValue()->setInt (0);
        prepared = player.loadIntoLoops (writeLoop (seconds), { 0 }, 120000);
        component.connectToEngine (*connector, player);
    }

    EnginePlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    WavelensComponent component;
    bool prepared = false;
};

/** The players, released by main while the framework still runs. */
std::map<int, std::unique_ptr<Setup>> setups;

Setup& setupFor (int seconds)
{
    auto& setup = setups[seconds];

    if (setup == nullptr)
        setup = std::make_unique<Setup> (seconds);

    return *setup;
}

void updateWaveformImage (benchmark::State& state)
{
    const int side = (int) state.range (0), seconds = (int) state.range (1);
    auto& setup = setupFor (seconds);

    if (! setup.prepared)
    {
        state.SkipWithError ("the loop was not prepared");
        return;
    }

    setup.component.setSize (side, side); // renders once

    for (auto _ : state)
    {
        setup.component.updateWaveformImage();
        benchmark::DoNotOptimize (setup.component.getWaveformImage().getPixelAt (side / 2, side / 4));
    }
}
} // namespace

void releaseFilterPageSetups(); // FilterXyPageBench.cpp

BENCHMARK (updateWaveformImage)->ArgNames ({ "px", "seconds" })->ArgsProduct ({ { 600, 1200 }, { 1, 60 } })->Unit (benchmark::kMicrosecond);

// The players and pages the runs kept, let go of before the framework shuts down.
void releaseBenchmarkFixtures()
{
    setups.clear();
    releaseFilterPageSetups();
}
