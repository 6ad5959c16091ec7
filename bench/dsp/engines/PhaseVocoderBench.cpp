// One hop of the efficient generation-3 vocoder (all five stages for two channels, 4096-point
// frames) on a sustained chord and on decaying noise hits, stretching 1.25 and compressing 0.8:
// the cost of analysis, peaks, classification, propagation and synthesis together per hop.

#include "dsp/engines/PhaseVocoderV3.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int N = 4096, synthesisHop = 512, channels = 2;
constexpr double rate = 44100.0;

std::vector<float> chord (std::size_t length)
{
    std::vector<float> s (length);
    const double notes[] = { 220.0, 277.18, 329.63, 440.0 };
    for (std::size_t i = 0; i < length; ++i)
        for (double hz : notes)
            s[i] += static_cast<float> (0.2 * std::sin (2.0 * M_PI * hz * static_cast<double> (i) / rate));
    return s;
}

// A noise burst starts every 5512 frames and falls by a factor of e each 247 frames, so it has
// died away long before the next. Four seconds hold 32 bursts, and the fixed seed repeats them in
// every run.
std::vector<float> hits (std::size_t length)
{
    std::vector<float> s (length, 0.0f);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    const std::size_t period = static_cast<std::size_t> (0.125 * rate);
    for (std::size_t at = 0; at + period <= length; at += period)
        for (std::size_t i = 0; i < period; ++i)
            s[at + i] = 0.5f * white (random) * static_cast<float> (std::exp (-static_cast<double> (i) / (0.0056 * rate)));
    return s;
}

void hop (benchmark::State& state, const std::vector<float>& signal)
{
    const float factor = static_cast<float> (state.range (0)) / 100.0f;
    // The synthesis hop stays at 512 and the analysis hop carries the factor: 1.25 gives 409.6,
    // rounded to 410, and 0.8 gives 640.
    const int analysisHop = static_cast<int> (std::lround (synthesisHop / factor));
    auto vocoder = std::make_unique<CPhaseVocoderV3>();
    vocoder->init (N, analysisHop, synthesisHop, factor, channels);
    vocoder->reset();
    vocoder->setParameters (N, analysisHop, synthesisHop, factor);
    std::vector<float> left (synthesisHop), right (synthesisHop);
    float* output[] = { left.data(), right.data() };
    std::size_t at = 0;
    for (auto _ : state)
    {
        // Starts the signal over when a full hop no longer fits, so the loop can go on for as many
        // iterations as the library picks without reading past the end.
        if (at + static_cast<std::size_t> (analysisHop) > signal.size())
            at = 0;
        const float* input[] = { signal.data() + at, signal.data() + at };
        // A hop is complete only after the steps for every stage and channel have run in rising
        // order, so an iteration runs them all and its time is the cost of a whole hop.
        for (int step = 0; step < vocoder->getNumStages() * channels; ++step)
            vocoder->process (input, nullptr, output, step);
        at += static_cast<std::size_t> (analysisHop);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
}

void VocoderHopChord (benchmark::State& state) { hop (state, chord (static_cast<std::size_t> (4 * rate))); }
void VocoderHopHits (benchmark::State& state) { hop (state, hits (static_cast<std::size_t> (4 * rate))); }
} // namespace

BENCHMARK (VocoderHopChord)->ArgName ("factorPercent")->Arg (125)->Arg (80);
BENCHMARK (VocoderHopHits)->ArgName ("factorPercent")->Arg (125)->Arg (80);
