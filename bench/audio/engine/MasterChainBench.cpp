#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinMasterChain.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "settings/VelorinSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numeric>
#include <vector>

namespace
{
/** CPU time of the calling thread in microseconds. */
double threadCpuMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec / 1.0e3;
}

// Two seconds at 120 bpm rendered for a master tempo of 90: 88200 × 120 / 90 frames.
constexpr int sampleLength = 117600;

/** One block of the master chain with loops started through their trigger requests, each
    playing a prepared sample of the length a 120 bpm two-second loop has when rendered for 90
    bpm, handed over as the sample preparation does; master tempo 120, output tempo the first
    argument (120: stretch bypassed; otherwise the stretch is active, "Pro"). With the second
    argument 1 the stretch moves by 0.0001 at every block (set between the timed blocks), as tempo
    automation would move it. The third argument is the number of loops (1 to 72), the fourth the
    block size in frames; with the fifth 0 the stretch pulls its input only when the engine asks
    for it (as before the input queue), to compare.

    Every block is timed on its own, in CPU time of this thread (what the block costs one core,
    however loaded the machine is); the counters give its mean, median, 99th and 99.9th
    percentiles and the worst block after the first second (µs), and the mean and the 99.9th
    percentile as shares of the block's duration. The benchmark runs in a private home folder
    (BenchMain.cpp), so switching real-time stretching on here leaves the user's preferences alone. */
void masterChainBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* settings = VelorinSettings::retainInstance();
    const bool realtimeBefore = settings->enableMasterRealtimeStretching.get();
    settings->enableMasterRealtimeStretching.set (true);

    const int numLoops = juce::jlimit (1, VelorinEngine::numLoops, (int) state.range (2));
    const int blockSize = (int) state.range (3);

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    chain->getStretchSource()->setInputQueueing (state.range (4) != 0);
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
    chain->getOutputBpmParameter()->getValue()->setFloat ((double) state.range (0));

    for (int i = 0; i < numLoops; ++i)
    {
        auto* loop = engine->getLoops()[i].get();
        auto forward = std::make_unique<juce::AudioBuffer<float>> (2, sampleLength);

        for (int k = 0; k < sampleLength; ++k)
            for (int ch = 0; ch < 2; ++ch)
                forward->setSample (ch, k, 0.01f * (float) std::sin (0.0628 * k * (1 + i % 7)));

        auto reversed = std::make_unique<juce::AudioBuffer<float>> (*forward);
        reversed->reverse (0, sampleLength);
        const auto key = makeSampleKey ("bench" + juce::String (i), {});
        loop->getSampleSource()->jobFinished (
            new PreparedSample (key, engine->getSampleManager(), std::move (forward), std::move (reversed)), 0);
        loop->requestTrigger (true, 1.0f);
    }

    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> block (2, blockSize);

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

        const double before = threadCpuMicroseconds();
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
        const double after = threadCpuMicroseconds();

        if (blockMicroseconds.size() < blockMicroseconds.capacity())
            blockMicroseconds.push_back (after - before);
    }

    const double budget = blockSize / 44100.0 * 1.0e6;
    const auto firstSecond = (std::ptrdiff_t) (44100 / blockSize);

    if ((std::ptrdiff_t) blockMicroseconds.size() > firstSecond)
    {
        // The worst block once the start (the loops' and the stretch's first blocks) is over.
        state.counters["worst_steady_us"] = *std::max_element (blockMicroseconds.begin() + firstSecond, blockMicroseconds.end());
    }

    if (! blockMicroseconds.empty())
    {
        const double mean = std::accumulate (blockMicroseconds.begin(), blockMicroseconds.end(), 0.0)
                            / (double) blockMicroseconds.size();
        std::sort (blockMicroseconds.begin(), blockMicroseconds.end());
        const auto at = [&] (double q) { return blockMicroseconds[(size_t) (q * (double) (blockMicroseconds.size() - 1))]; };
        state.counters["mean_us"] = mean;
        state.counters["median_us"] = at (0.5);
        state.counters["p99_us"] = at (0.99);
        state.counters["p999_us"] = at (0.999);
        state.counters["mean_share"] = mean / budget;
        state.counters["p999_share"] = at (0.999) / budget;
    }

    chain->releaseResources();

    for (int i = 0; i < numLoops; ++i)
        engine->getLoops()[i]->getSampleSource()->jobFinished (nullptr, 0);

    engine = nullptr;
    settings->enableMasterRealtimeStretching.set (realtimeBefore);
    VelorinSettings::releaseInstance();
}
} // namespace

BENCHMARK (masterChainBlock)
    ->ArgNames ({ "output_bpm", "moving", "loops", "block", "queued" })
    ->Args ({ 120, 0, 72, 128, 1 })
    ->Args ({ 90, 0, 72, 128, 1 })
    ->Args ({ 90, 1, 72, 128, 1 })
    ->Args ({ 100, 0, 1, 128, 1 })
    ->Args ({ 100, 0, 8, 128, 1 })
    ->Args ({ 100, 0, 32, 128, 1 })
    ->Args ({ 100, 0, 72, 128, 1 })
    ->Args ({ 100, 0, 72, 64, 1 })
    ->Args ({ 100, 0, 72, 128, 0 })
    ->Args ({ 100, 0, 72, 64, 0 })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
