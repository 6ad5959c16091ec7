// Forward plus inverse real FFT at N = 256 ... 32768: the FFT class of every kernel set this
// processor runs (Fft/<set>/<N>; FftHop/<set>/<N>/{separate,folded}: a vocoder hop's scaled
// forward and overlap-added inverse) side by side with FFTW's single-precision real transform
// planned with FFTW_MEASURE (Fft/Fftw/<N>). FFTW serves as the yardstick only; the product
// never links it. On a loaded machine compare the two with repetitions run in random order
// (--benchmark_repetitions=15 --benchmark_enable_random_interleaving=true), so that a change of
// load between one benchmark and the next does not show as a ratio.

#include "dsp/foundation/FFT.h"
#include "bench/dsp/foundation/KernelLevels.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int smallestOrder = 8, largestOrder = 15;

std::vector<float> noise (int n)
{
    std::mt19937 random (23);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> values (static_cast<size_t> (n));
    for (auto& v : values)
        v = uniform (random);
    return values;
}

void benchmarkSet (benchmark::State& state, KvoxfKernelTable table, int n)
{
    CkvoxfFFT_If* fft = nullptr;
    if (table.kvoxfCreateFFT (&fft, n, 1, 0) != 0)
    {
        state.SkipWithError ("creating the FFT failed");
        return;
    }
    const auto frame = noise (n);
    std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n));
    for (auto _ : state)
    {
        fft->forward (spectrum.data(), frame.data());
        fft->inverse (back.data(), spectrum.data());
        benchmark::ClobberMemory();
    }
    table.kvoxfDestroyFFT (&fft);
}

/** A vocoder hop's transforms: forward scaled by 1 / N, inverse overlap-added in the zero-phase
    layout, either as the separate steps (transform, product pass, frame written and added) or
    through forwardScaled and inverseOverlapAdd, which fold them into the transforms' passes. */
void benchmarkHop (benchmark::State& state, KvoxfKernelTable table, int n, bool folded)
{
    CkvoxfFFT_If* fft = nullptr;
    if (table.kvoxfCreateFFT (&fft, n, 1, 0) != 0)
    {
        state.SkipWithError ("creating the FFT failed");
        return;
    }
    const auto frame = noise (n);
    const auto window = noise (n);
    const float scale = 1.0f / static_cast<float> (n);
    std::vector<float> spectrum (static_cast<size_t> (n)), back (static_cast<size_t> (n)), accumulator (static_cast<size_t> (n));
    for (auto _ : state)
    {
        if (folded)
        {
            fft->forwardScaled (spectrum.data(), frame.data(), scale);
            fft->inverseOverlapAdd (accumulator.data(), window.data(), n, back.data(), spectrum.data());
        }
        else
        {
            fft->forward (spectrum.data(), frame.data());
            table.kvoxfMulConst (spectrum.data(), scale, n);
            fft->inverse (back.data(), spectrum.data());
            overlapAddZeroPhase (accumulator.data(), back.data(), window.data(), n, n);
        }
        benchmark::ClobberMemory();
    }
    table.kvoxfDestroyFFT (&fft);
}

void benchmarkFftw (benchmark::State& state, int n)
{
    float* samples = fftwf_alloc_real (static_cast<size_t> (n));
    float* back = fftwf_alloc_real (static_cast<size_t> (n));
    fftwf_complex* bins = fftwf_alloc_complex (static_cast<size_t> (n / 2 + 1));
    fftwf_plan forward = fftwf_plan_dft_r2c_1d (n, samples, bins, FFTW_MEASURE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d (n, bins, back, FFTW_MEASURE);

    const auto frame = noise (n);
    std::copy (frame.begin(), frame.end(), samples);
    for (auto _ : state)
    {
        fftwf_execute (forward);
        fftwf_execute (inverse);
        benchmark::ClobberMemory();
    }

    fftwf_destroy_plan (forward);
    fftwf_destroy_plan (inverse);
    fftwf_free (samples);
    fftwf_free (back);
    fftwf_free (bins);
}

void registerFftBenchmarks()
{
    for (int order = smallestOrder; order <= largestOrder; ++order)
    {
        const int n = 1 << order;
        for (const auto& level : velorin::bench::kernelLevels)
        {
            KvoxfKernelTable table;
            if (! velorin::bench::kernelTableAt (level.level, table))
                continue;

            const std::string name = std::string ("Fft/") + level.name + "/" + std::to_string (n);
            benchmark::RegisterBenchmark (name.c_str(), [table, n] (benchmark::State& state) { benchmarkSet (state, table, n); });
            for (const bool folded : { false, true })
            {
                const std::string hop = std::string ("FftHop/") + level.name + "/" + std::to_string (n) + (folded ? "/folded" : "/separate");
                benchmark::RegisterBenchmark (hop.c_str(), [table, n, folded] (benchmark::State& state) { benchmarkHop (state, table, n, folded); });
            }
        }
        const std::string name = "Fft/Fftw/" + std::to_string (n);
        benchmark::RegisterBenchmark (name.c_str(), [n] (benchmark::State& state) { benchmarkFftw (state, n); });
    }
}

const bool registered = (registerFftBenchmarks(), true);
} // namespace
