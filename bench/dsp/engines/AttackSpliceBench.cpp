// An attack found and taken from a 4096-point input frame for two channels, with the splice's
// band at 1 (copied) and below it (low-passed for a pitch raised 7 semitones).

#include "dsp/engines/AttackSplice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int N = 4096, channels = 2, shift = 512;

void AttackSpliceCapture (benchmark::State& state)
{
    const float band = static_cast<float> (state.range (0)) / 100.0f;
    // Silence, then a decaying click a little after the frame centre.
    std::vector<float> frame (N, 0.0f);
    for (int i = N / 2 + 100; i < N; ++i)
        frame[static_cast<std::size_t> (i)] =
            0.8f * static_cast<float> (std::exp (-(i - N / 2 - 100) / 200.0) * std::sin (0.3 * i));
    CAttackSplice splice;
    splice.init (N, channels);
    for (auto _ : state)
    {
        splice.reset();
        splice.setBand (band);
        splice.feed (frame.data(), shift);
        splice.findAttack (frame.data(), shift, 1.25f);
        for (int c = 0; c < channels; ++c)
            splice.capture (c, frame.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (AttackSpliceCapture)->ArgName ("bandPercent")->Arg (100)->Arg (67);
