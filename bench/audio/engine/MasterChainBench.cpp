#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "settings/VelorinSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 128;
// Two seconds at 120 bpm rendered for a master tempo of 90: 88200 × 120 / 90 frames.
constexpr int sampleLength = 117600;

/** One 128-frame block of the master chain with all 72 loops started through their trigger
    requests, each playing a prepared sample of the length a 120 bpm two-second loop has when
    rendered for 90 bpm, handed over as the sample preparation does; output tempo 120 (stretch
    bypassed) or 90 (stretch active, "Pro"). With the second argument 1 the stretch moves by
    0.0001 at every block (set between the timed blocks), as tempo automation would move it. */
void masterChainBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* settings = VelorinSettings::getInstance();
    settings->enableMasterRealtimeStretching.set (true);

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
    chain->getOutputBpmParameter()->getValue()->setFloat ((double) state.range (0));

    for (auto* loop : engine->getLoops())
    {
        auto forward = std::make_unique<juce::AudioBuffer<float>> (2, sampleLength);

        for (int i = 0; i < sampleLength; ++i)
            for (int ch = 0; ch < 2; ++ch)
                forward->setSample (ch, i, 0.01f * (float) std::sin (0.0628 * i * (1 + loop->getLoopIndex() % 7)));

        auto reversed = std::make_unique<juce::AudioBuffer<float>> (*forward);
        reversed->reverse (0, sampleLength);
        const auto key = makeSampleKey ("bench" + juce::String (loop->getLoopIndex()), {});
        loop->getSampleSource()->jobFinished (
            new PreparedSample (key, engine->getSampleManager(), std::move (forward), std::move (reversed)), 0);
        loop->requestTrigger (true, 1.0f);
    }

    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> block (2, blockSize);

    // Every block timed on its own: the median and the 99th percentile go out as counters (µs).
    std::vector<double> blockMicroseconds;
    blockMicroseconds.reserve (1 << 20);

    auto* stretchFactor = chain->getStretchSource()->getParameter ("stretchFactor")->getValue();
    const double stretch = 120.0 / (double) state.range (0);
    const bool moving = state.range (1) != 0;
    int blocks = 0;

    for (auto _ : state)
    {
        if (moving)
            stretchFactor->setFloat (stretch + 0.0001 * (++blocks % 2));

        const auto before = std::chrono::steady_clock::now();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
        const auto after = std::chrono::steady_clock::now();

        if (blockMicroseconds.size() < blockMicroseconds.capacity())
            blockMicroseconds.push_back (std::chrono::duration<double, std::micro> (after - before).count());
    }

    if (! blockMicroseconds.empty())
    {
        std::sort (blockMicroseconds.begin(), blockMicroseconds.end());
        const auto at = [&] (double q) { return blockMicroseconds[(size_t) (q * (double) (blockMicroseconds.size() - 1))]; };
        state.counters["median_us"] = at (0.5);
        state.counters["p99_us"] = at (0.99);
        // The share of one 128-frame block at 44.1 kHz (2902 µs).
        state.counters["median_share"] = at (0.5) / (blockSize / 44100.0 * 1.0e6);
    }

    chain->releaseResources();

    for (auto* loop : engine->getLoops())
        loop->getSampleSource()->jobFinished (nullptr, 0);
}
} // namespace

BENCHMARK (masterChainBlock)->Args ({ 120, 0 })->Args ({ 90, 0 })->Args ({ 90, 1 })->Unit (benchmark::kMicrosecond);
