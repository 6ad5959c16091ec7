// Times every arithmetic kernel of every kernel set this processor runs, at 64, 1024 and 16384
// elements. Names read Kernel/<entry>/<set>/<n>.
//
// In-place kernels run again and again on the same data, so each one gets inputs that stay
// ordinary numbers under repetition (no drift into infinities or subnormals, whose speed differs):
// multiplying and dividing by 1, adding small values, idempotent operations. exp and ln have no
// such inputs; they copy fresh inputs in before every call, in every set alike.

#include "bench/dsp/foundation/KernelLevels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
/** Working arrays: dst and out (written), a and b (read), fresh (dst's starting values). */
struct Buffers
{
    std::vector<float> dst, out, a, b, fresh;

    // The fixed seed gives every kernel set the same numbers for a given range and length, so
    // their times compare. One generator runs on through the four arrays, so they differ from each
    // other.
    Buffers (int n, float low, float high)
    {
        std::mt19937 random (17);
        std::uniform_real_distribution<float> uniform (low, high);
        for (auto* v : { &dst, &out, &a, &b })
        {
            v->resize (static_cast<size_t> (n));
            for (auto& x : *v)
                x = uniform (random);
        }
        // Taken before any kernel has run; kernels that cannot repeat on their own results copy it
        // back into dst.
        fresh = dst;
    }

    void fill (std::vector<float>& v, float value) { std::fill (v.begin(), v.end(), value); }

    /** Unit-magnitude complex values after the two real ones, as a spectrum to multiply by. */
    void makeUnitSpectrum (std::vector<float>& v)
    {
        // The first two values stand alone and the rest are pairs of real and imaginary part. At n
        // = 64, k runs from 1 to 31 and fills indices 2 to 63. As cos² + sin² = 1, multiplying by
        // such a pair turns a value without changing its size, so repeated products neither grow
        // nor fade.
        v[0] = 1.0f;
        v[1] = 1.0f;
        for (size_t k = 1; 2 * k + 1 < v.size(); ++k)
        {
            v[2 * k] = std::cos (0.1f * static_cast<float> (k));
            v[2 * k + 1] = std::sin (0.1f * static_cast<float> (k));
        }
    }
};

// One row of the table below: the entry's name, the range its inputs are drawn from and the calls
// that set it up and run it.
struct Kernel
{
    const char* name;
    float low, high;                                          // range of the inputs
    // May be empty, written {} in the table; the caller tests for that first, since calling an
    // empty std::function throws.
    std::function<void (Buffers&)> prepare;                   // once, before timing
    // One timed call. Whatever it does besides the kernel, such as the memcpy in Exp and FloorLn,
    // is part of the reported time in every set.
    std::function<void (const KvoxfKernelTable&, Buffers&, int)> run;
};

// Registered benchmarks keep references to these rows, so the array must last as long as the
// program. Rows that work on complex pairs, such as AddComplex and MulSpectrum, pass n / 2 because
// two floats make one value: at n = 64 they handle 32. Rows whose result is a single number hand
// it to DoNotOptimize, as it would otherwise be a local nobody reads.
const Kernel kernels[] = {
    { "Zero", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfZero (x.dst.data(), n); } },
    { "MaxIndex", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; int i; t.kvoxfMaxIndex (x.a.data(), &v, &i, n); benchmark::DoNotOptimize (v); } },
    { "MinIndex", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; int i; t.kvoxfMinIndex (x.a.data(), &v, &i, n); benchmark::DoNotOptimize (v); } },
    { "Mean", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; t.kvoxfMean (x.a.data(), &v, n); benchmark::DoNotOptimize (v); } },
    { "StdDev", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; t.kvoxfStdDev (x.a.data(), &v, n); benchmark::DoNotOptimize (v); } },
    { "Rms", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; t.kvoxfRms (x.a.data(), &v, n); benchmark::DoNotOptimize (v); } },
    { "MaxEvery", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfMaxEvery (x.dst.data(), x.a.data(), n); } },
    { "Add", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfAdd (x.dst.data(), x.a.data(), n); } },
    { "AddConst", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfAddConst (x.dst.data(), 0.5f, n); } },
    { "Sub", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfSub (x.dst.data(), x.a.data(), n); } },
    { "Mul", -1, 1, [] (auto& x) { x.fill (x.a, 1.0f); }, [] (auto& t, auto& x, int n) { t.kvoxfMul (x.dst.data(), x.a.data(), n); } },
    { "MulConst", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfMulConst (x.dst.data(), 1.0f, n); } },
    { "Div", -1, 1, [] (auto& x) { x.fill (x.a, 1.0f); }, [] (auto& t, auto& x, int n) { t.kvoxfDiv (x.dst.data(), x.a.data(), n); } },
    { "AddProduct", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfAddProduct (x.dst.data(), x.a.data(), x.b.data(), n); } },
    { "Abs", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfAbs (x.dst.data(), n); } },
    { "Exp", -10, 10, {}, [] (auto& t, auto& x, int n) { std::memcpy (x.dst.data(), x.fresh.data(), sizeof (float) * static_cast<size_t> (n)); t.kvoxfExp (x.dst.data(), n); } },
    // Repeated square roots approach 1 and stay there.
    { "Sqrt", 0.5f, 2, {}, [] (auto& t, auto& x, int n) { t.kvoxfSqrt (x.dst.data(), n); } },
    { "FloorLn", 0, 100, {}, [] (auto& t, auto& x, int n) { std::memcpy (x.dst.data(), x.fresh.data(), sizeof (float) * static_cast<size_t> (n)); t.kvoxfFloorLn (x.dst.data(), 1.0f, 1.0f, n); } },
    { "DotProduct", -1, 1, {}, [] (auto& t, auto& x, int n) { float v; t.kvoxfDotProduct (x.a.data(), x.b.data(), &v, n); benchmark::DoNotOptimize (v); } },
    { "ThresholdLt", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfThresholdLt (x.dst.data(), 0.0f, 0.1f, n); } },
    { "ThresholdGt", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfThresholdGt (x.dst.data(), 0.0f, -0.1f, n); } },
    { "PackSpectrum", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfPackSpectrum (x.dst.data(), x.a.data(), x.b.data(), n); } },
    { "UnpackSpectrum", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfUnpackSpectrum (x.dst.data(), x.out.data(), x.a.data(), n); } },
    { "AddComplex", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfAddComplex (x.dst.data(), x.a.data(), n / 2); } },
    { "MulSpectrum", -1, 1, [] (auto& x) { x.makeUnitSpectrum (x.a); }, [] (auto& t, auto& x, int n) { t.kvoxfMulSpectrum (x.dst.data(), x.a.data(), n / 2); } },
    { "PhaseSpectrum", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfPhaseSpectrum (x.out.data(), x.a.data(), n / 2); } },
    { "MulAccSpectrum", -1, 1, [] (auto& x) { x.makeUnitSpectrum (x.a); }, [] (auto& t, auto& x, int n) { t.kvoxfMulAccSpectrum (x.dst.data(), x.a.data(), x.b.data(), n / 2); } },
    { "MagnitudeSpectrum", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfMagnitudeSpectrum (x.out.data(), x.a.data(), n / 2); } },
    { "ConjugateSpectrum", -1, 1, {}, [] (auto& t, auto& x, int n) { t.kvoxfConjugateSpectrum (x.dst.data(), n); } },
    { "WrapPhase", -20, 20, {}, [] (auto& t, auto& x, int n) { t.kvoxfWrapPhase (x.out.data(), x.a.data(), n); } },
    { "SinCos", -10, 10, {}, [] (auto& t, auto& x, int n) { t.kvoxfSinCos (x.dst.data(), x.out.data(), x.a.data(), n); } },
};

// Adds three benchmarks, one per length, for each kernel in each set that can run here.
void registerKernelBenchmarks()
{
    for (const auto& level : velorin::bench::kernelLevels)
    {
        KvoxfKernelTable table;
        // The lookup re-initialises the kernel library, so it happens here, once per set and
        // outside any timing. A set the processor cannot run gets no benchmarks at all.
        if (! velorin::bench::kernelTableAt (level.level, table))
            continue;

        for (const auto& kernel : kernels)
        {
            for (int n : { 64, 1024, 16384 })
            {
                // For example Kernel/Exp/Sse2/1024.
                const std::string name = std::string ("Kernel/") + kernel.name + "/" + level.name + "/" + std::to_string (n);
                // The lambda runs long after this function has returned, so the table and n are
                // copied into it. The kernel can be a reference because it lives in the static
                // array.
                benchmark::RegisterBenchmark (name.c_str(), [table, &kernel, n] (benchmark::State& state)
                                              {
                                                  // The framework may call this function several times
                                                  // while it looks for an iteration count; new buffers
                                                  // let each call start from the same data.
                                                  Buffers buffers (n, kernel.low, kernel.high);
                                                  if (kernel.prepare)
                                                      kernel.prepare (buffers);
                                                  for (auto _ : state)
                                                  {
                                                      kernel.run (table, buffers, n);
                                                      // Makes the compiler treat the written arrays as
                                                      // read, so that it cannot drop stores between
                                                      // iterations.
                                                      benchmark::ClobberMemory();
                                                  }
                                                  // Counts floats, also for the rows that pass n / 2,
                                                  // so rates compare across rows.
                                                  state.SetItemsProcessed (state.iterations() * n);
                                              });
            }
        }
    }
}

// The initialiser registers everything before main runs. It must stay below the kernels array,
// because objects in one source file are initialised from top to bottom and the rows have to exist
// first.
const bool registered = (registerKernelBenchmarks(), true);
} // namespace
