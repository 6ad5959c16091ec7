// The monophonic engines on a sung-vowel-like tone (220 Hz, harmonics to 5 kHz under formants
// at 700, 1220 and 2600 Hz) over stretch {0.5, 0.8, 1, 1.25, 2} x pitch {1, 2^(-5/12), 2^(7/12)}:
// the pitch error of the fundamental (median and largest, cents), the level change (dB) and the
// speed (x realtime) per mode.

#include "tests/dsp/engines/PsolaSignals.h"

#include "dsp/engines/MonophonicEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace velorin::test::psola;
using velorin::engines::MonophonicCore;

constexpr double rate = 44100.0;
constexpr double fundamental = 220.0;
constexpr int blockSize = 256;

// Streams the input through a new engine block by block and returns what comes out. seconds
// receives the wall time of the loop alone, without construction and setup. A negative count or a
// failed call ends the loop, and the output so far is returned.
template <bool isV3>
std::vector<float> render (int mode, float stretch, float pitch, const std::vector<float>& input, double& seconds)
{
    MonophonicCore<isV3> engine (blockSize, 1, static_cast<float> (rate), 0.05f, mode);
    engine.init();
    engine.setStretchPitch (stretch, pitch);
    std::vector<float> output, in, block (blockSize);
    // Room for the stretched length plus slack, so that appending need not reallocate inside the
    // timed loop: 88200 frames at stretch 2 reserve 241936.
    output.reserve (static_cast<size_t> (input.size() * stretch) + 65536);
    float* out[1] = { block.data() };
    size_t consumed = 0;
    const auto start = std::chrono::steady_clock::now();
    while (consumed < input.size())
    {
        const int need = engine.getInputFramesNeeded (blockSize);
        if (need < 0)
            break;
        // Past the end of the input the block is filled up with zeros, because the engine is
        // handed exactly the number of frames it asked for.
        in.assign (static_cast<size_t> (need), 0.0f);
        for (size_t i = 0; i < in.size() && consumed + i < input.size(); ++i)
            in[i] = input[consumed + i];
        const float* inPtr[1] = { in.data() };
        if (engine.processFrames (inPtr, need, out) != 0)
            break;
        consumed += static_cast<size_t> (need);
        output.insert (output.end(), block.begin(), block.end());
    }
    seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return output;
}

template <bool isV3>
void monophonicMode (benchmark::State& state)
{
    const int mode = static_cast<int> (state.range (0));
    const auto vowel = makeVowelTone (fundamental, rate, static_cast<size_t> (2 * rate));
    const float stretches[] = { 0.5f, 0.8f, 1.0f, 1.25f, 2.0f };
    const float pitches[] = { 1.0f, std::pow (2.0f, -5.0f / 12.0f), std::pow (2.0f, 7.0f / 12.0f) };
    std::vector<double> errors, levels;
    double audioSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state)
    {
        // The lists restart with each iteration while the two time sums run on, so errors and
        // levels describe one pass over the grid.
        errors.clear();
        levels.clear();
        for (float stretch : stretches)
            for (float pitch : pitches)
            {
                double seconds = 0.0;
                const auto out = render<isV3> (mode, stretch, pitch, vowel, seconds);
                wallSeconds += seconds;
                // Speed counts seconds of input, not of output: stretch 2 adds the same two
                // seconds as stretch 0.5.
                audioSeconds += static_cast<double> (vowel.size()) / rate;
                // The window of 16384 frames sits around the middle, away from the engine's start
                // and the zero-padded end. The output must hold at least that many frames, as the
                // start index is unsigned; stretch 0.5 gives about 44100.
                const size_t middle = out.size() / 2;
                const double hz = measureFundamentalHz (out, middle - 8192, 16384, rate, fundamental * pitch);
                errors.push_back (std::fabs (centsBetween (hz, fundamental * pitch)));
                levels.push_back (20.0 * std::log10 (rms (out, middle - 8192, 16384) / rms (vowel, 20000, 16384)));
            }
    }
    // Five stretches by three pitches give 15 errors, so after sorting index 7 is the median and
    // the last one the largest.
    std::sort (errors.begin(), errors.end());
    state.counters["median_cents"] = errors[errors.size() / 2];
    state.counters["max_cents"] = errors.back();
    state.counters["level_dB_min"] = *std::min_element (levels.begin(), levels.end());
    state.counters["level_dB_max"] = *std::max_element (levels.begin(), levels.end());
    state.counters["x_realtime"] = audioSeconds / wallSeconds;
}
} // namespace

BENCHMARK_TEMPLATE (monophonicMode, true)->Arg (3)->Arg (4)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_TEMPLATE (monophonicMode, false)->Arg (4)->Arg (5)->Iterations (1)->Unit (benchmark::kMillisecond);
