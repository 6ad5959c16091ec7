// Peak picking of the generation-3 vocoders on one 4096-point frame (2048 bins): a frame of
// noise (instantaneous frequencies scattered within two bins of each bin, a peak every few bins)
// and a frame of sixteen steady partials (long regions), in both rule sets.

#include "dsp/engines/VocoderFrames.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int N = 4096, hop = 512, bins = N / 2;

struct Frame
{
    std::vector<float> increment = std::vector<float> (bins), magnitude = std::vector<float> (bins + 1);
};

Frame noiseFrame()
{
    Frame frame;
    std::mt19937 random (5);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    for (int k = 0; k < bins; ++k)
    {
        const float at = static_cast<float> (k) + 4.0f * uniform (random) - 2.0f;
        frame.increment[static_cast<size_t> (k)] = at * vocoderframes::twoPi * hop / N;
        frame.magnitude[static_cast<size_t> (k)] = uniform (random);
    }
    return frame;
}

Frame partialsFrame()
{
    Frame frame;
    for (int k = 0; k < bins; ++k)
    {
        // Every bin reads the frequency of its partial, one every 100 bins.
        const int partial = 100 * (k / 100) + 50;
        frame.increment[static_cast<size_t> (k)] = static_cast<float> (partial) * vocoderframes::twoPi * hop / N;
        frame.magnitude[static_cast<size_t> (k)] = 1.0f / (1.0f + static_cast<float> ((k - partial) * (k - partial)));
    }
    return frame;
}

void pick (benchmark::State& state, const Frame& frame, bool lowCost)
{
    std::vector<KvoxTransientState_t> previous (bins, kvoxStationary);
    std::vector<int> peaks (bins), owners (bins), candidates (bins), sums (2 * bins + vocoderframes::regionSearchWidth);
    const vocoderframes::PeakPicking p { N,          bins,           hop,
                                         frame.increment.data(), frame.magnitude.data(), lowCost ? nullptr : previous.data(),
                                         peaks.data(), owners.data(), candidates.data(), sums.data(), lowCost };
    int count = 0;
    for (auto _ : state)
    {
        count = vocoderframes::pickPeaks (p);
        benchmark::DoNotOptimize (count);
        benchmark::ClobberMemory();
    }
    state.counters["peaks"] = count;
}

void PickPeaksNoise (benchmark::State& state) { pick (state, noiseFrame(), state.range (0) != 0); }
void PickPeaksPartials (benchmark::State& state) { pick (state, partialsFrame(), state.range (0) != 0); }
} // namespace

BENCHMARK (PickPeaksNoise)->ArgName ("lowCost")->Arg (0)->Arg (1);
BENCHMARK (PickPeaksPartials)->ArgName ("lowCost")->Arg (0)->Arg (1);
