// One processor kernel set (SSE2, SSE3, SSE4 or AVX). Included inside the set's namespace by a
// file compiled with the set's instruction-set flags, after SimdVec.inl and after it has
// defined `kit` (the kit variant the set calls) and `floatAlignment` (kernel 0's alignment).
// Most entries hand the work to the kit; the rest are the set's own vectorised code. Results
// equal the generic set's within single-precision accuracy, including the edge cases the generic
// set shows for NaN, empty and negative lengths.

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr float maxStart = -1e37f;   // the generic search's start value and its answer when nothing exceeds it
constexpr float minStart = 1e37f;
// Sign bits of the odd lanes, to negate the imaginary parts of interleaved values.
constexpr float alternatingSigns[8] = { 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f };

float* allocFloats (int n)
{
    const size_t count = n > 0 ? static_cast<size_t> (n) : 0;
    return static_cast<float*> (kvoxfAllocate (count * sizeof (float), floatAlignment));
}

void freeFloats (float** floats)
{
    if (floats == nullptr)
        return;
    if (*floats != nullptr)
        kvoxfFree (*floats);
    *floats = nullptr;
}

void zero (float* dst, int n) { kit::zero (dst, n); }

void maxIndex (const float* src, float* max, int* index, int n)
{
    float best = 0.0f;
    int at = 0;
    kit::maxIndex (src, n, &best, &at);
    if (! (best > maxStart))
    {
        best = maxStart;
        at = 0;
    }
    *max = best;
    *index = at;
}

void minIndex (const float* src, float* min, int* index, int n)
{
    float best = 0.0f;
    int at = 0;
    kit::minIndex (src, n, &best, &at);
    if (! (best < minStart))
    {
        best = minStart;
        at = 0;
    }
    *min = best;
    *index = at;
}

// Below the lengths the statistics are defined for, answer what the generic formulas give.
float scalarSum (const float* src, int n)
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += src[i];
    return total;
}

void mean (const float* src, float* result, int n)
{
    if (n < 1)
        *result = 0.0f / static_cast<float> (n);
    else
        kit::mean (src, n, result);
}

void stdDev (const float* src, float* result, int n)
{
    if (n >= 2)
    {
        kit::standardDeviation (src, n, result);
        return;
    }
    const float average = scalarSum (src, n) / static_cast<float> (n);
    float squares = 0.0f;
    for (int i = 0; i < n; ++i)
        squares += (src[i] - average) * (src[i] - average);
    *result = sqrtf (squares / static_cast<float> (n - 1));
}

void rms (const float* src, float* result, int n)
{
    if (n < 1)
    {
        *result = sqrtf (0.0f / static_cast<float> (n));
        return;
    }
    float norm = 0.0f;
    kit::normL2 (src, n, &norm);
    *result = norm / sqrtf (static_cast<float> (n));
}

void maxEvery (float* dst, const float* src, int n) { kit::maxEvery (dst, src, n); }
void add (float* dst, const float* src, int n) { kit::add (dst, src, n); }
void addConst (float* dst, float c, int n) { kit::addConstant (dst, c, n); }
void sub (float* dst, const float* src, int n) { kit::subtract (dst, src, n); }
void mul (float* dst, const float* src, int n) { kit::multiply (dst, src, n); }
void mulConst (float* dst, float c, int n) { kit::multiplyConstant (dst, c, n); }
void div (float* dst, const float* src, int n) { kit::divide (dst, src, n); }
void addProduct (float* dst, const float* a, const float* b, int n) { kit::addProduct (a, b, dst, n); }
void abs (float* dst, int n) { kit::absolute (dst, n); }
void exp (float* dst, int n) { kit::exponential (dst, n); }
void sqrt (float* dst, int n) { kit::squareRoot (dst, n); }

void floorLn (float* dst, float level, float value, int n)
{
    kit::thresholdBelow (dst, n, level, value);
    kit::naturalLog (dst, n);
}

void dotProduct (const float* a, const float* b, float* result, int n) { kit::dotProduct (a, b, n, result); }
void thresholdLt (float* dst, float level, float value, int n) { kit::thresholdBelow (dst, n, level, value); }
void thresholdGt (float* dst, float level, float value, int n) { kit::thresholdAbove (dst, n, level, value); }

// A negative length would put the Nyquist value before the arrays; element 0 serves then.
int nyquistIndex (int n) { return n > 0 ? n / 2 : 0; }

bool overlaps (const float* a, int aCount, const float* b, int bCount)
{
    return aCount > 0 && bCount > 0 && a < b + bCount && b < a + aCount;
}

void packSpectrum (float* packed, const float* re, const float* im, int n)
{
    packed[0] = re[0];
    packed[1] = re[nyquistIndex (n)];

    const int bins = n / 2;   // bins 1 .. bins - 1 are complex
    int k = 1;
    if (! overlaps (packed, n, re, bins + 1) && ! overlaps (packed, n, im, bins - 1))
    {
        // Bin by bin up to a register boundary of the output, whose stores then never straddle
        // cache lines.
        for (; k < bins && reinterpret_cast<uintptr_t> (packed + 2 * k) % sizeof (simd::Reg) != 0; ++k)
        {
            packed[2 * k] = re[k];
            packed[2 * k + 1] = im[k - 1];
        }
        for (; k + simd::lanes <= bins; k += simd::lanes)
        {
            simd::Reg lo, hi;
            simd::interleave (simd::load (re + k), simd::load (im + k - 1), lo, hi);
            simd::store (packed + 2 * k, lo);
            simd::store (packed + 2 * k + simd::lanes, hi);
        }
    }
    for (; k < bins; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void unpackSpectrum (float* re, float* im, const float* packed, int n)
{
    re[0] = packed[0];
    re[nyquistIndex (n)] = packed[1];

    const int bins = n / 2;
    int k = 1;
    if (! overlaps (packed, n, re, bins + 1) && ! overlaps (packed, n, im, bins - 1) && ! overlaps (re, bins + 1, im, bins - 1))
    {
        for (; k < bins && reinterpret_cast<uintptr_t> (re + k) % sizeof (simd::Reg) != 0; ++k)
        {
            re[k] = packed[2 * k];
            im[k - 1] = packed[2 * k + 1];
        }
        for (; k + simd::lanes <= bins; k += simd::lanes)
        {
            simd::Reg real, imag;
            simd::deinterleave (simd::load (packed + 2 * k), simd::load (packed + 2 * k + simd::lanes), real, imag);
            simd::store (re + k, real);
            simd::store (im + k - 1, imag);
        }
    }
    for (; k < bins; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
}

void addComplex (float* dst, const float* src, int count) { kit::add (dst, src, 2 * count); }

void mulSpectrum (float* dst, const float* src, int m)
{
    if (m >= 1)
    {
        kit::multiplyPackedSpectra (src, dst, 2 * m);
        return;
    }
    dst[0] *= src[0];
    dst[1] *= src[1];
}

void noOp() {}

void phaseSpectrum (float* phase, const float* packed, int m)
{
    // Bins 1 .. m - 1 go straight to the kit, so the input is never modified (the output may
    // still be the input itself: element k is written at or below where bin k is read).
    phase[0] = pi;
    if (m > 1)
        kit::complexPhase (packed + 2, phase + 1, m - 1);
}

void mulAccScalar (float* acc, const float* a, const float* b, int from, int floats)
{
    for (int i = from; i < floats; i += 2)
    {
        const float ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
        acc[i] += ar * br - ai * bi;
        acc[i + 1] += ar * bi + ai * br;
    }
}

void mulAccSpectrum (float* acc, const float* a, const float* b, int m)
{
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];

    const int floats = 2 * m;
    int i = 2;
    if (floats > i && ! (simd::partlyOverlap (acc, a, floats) || simd::partlyOverlap (acc, b, floats)))
    {
        // (ar br - ai bi, ai br + ar bi): the same products and sums as the generic set.
        for (; i + simd::lanes <= floats; i += simd::lanes)
        {
            const auto x = simd::load (a + i);
            const auto y = simd::load (b + i);
            const auto straight = x * simd::duplicateEven (y);
            const auto crossed = simd::swapPairs (x) * simd::duplicateOdd (y);
            simd::store (acc + i, simd::load (acc + i) + simd::subtractAddAlternate (straight, crossed));
        }
    }
    mulAccScalar (acc, a, b, i, floats);
}

void magnitudeSpectrum (float* mag, const float* packed, int m)
{
    mag[0] = fabsf (packed[0]);
    if (m > 1)
        kit::complexMagnitude (packed + 2, mag + 1, m - 1);
}

void conjugateSpectrum (float* packed, int n)
{
    // The imaginary parts of bins 1 .. n/2 - 1 sit at the odd positions from 3 to n - 1.
    const int end = 2 * (n / 2);
    int i = 2;
    if (end > i)
    {
        const auto signs = simd::load (alternatingSigns);
        for (; i + simd::lanes <= end; i += simd::lanes)
            simd::store (packed + i, simd::bitXor (simd::load (packed + i), signs));
    }
    for (; i + 1 < end; i += 2)
        packed[i + 1] = -packed[i + 1];
}

void wrapPhase (float* dst, const float* src, int n)
{
    const auto scalar = [=] (int i)
    {
        const float x = src[i];
        dst[i] = x + twoPi + twoPi * floorf (-(x + pi) * inverseTwoPi);
    };

    if (simd::partlyOverlap (dst, src, n))
    {
        for (int i = 0; i < n; ++i)
            scalar (i);
        return;
    }

    const auto p = simd::splat (pi), twoP = simd::splat (twoPi), inverse = simd::splat (inverseTwoPi);
    int i = 0;
    for (; i + simd::lanes <= n; i += simd::lanes)
    {
        const auto x = simd::load (src + i);
        simd::store (dst + i, (x + twoP) + twoP * simd::floor (simd::negate (x + p) * inverse));
    }
    for (; i < n; ++i)
        scalar (i);
}

void sinCos (float* sines, float* cosines, const float* src, int n) { kit::sinCos (src, sines, cosines, n); }
} // namespace

// The set's entries in table order (34 and 35 come from kvoxfInitialise). Constant-initialised:
// no code of this file runs before an entry is called.
const KvoxfKernelTable kernelSet {
    allocFloats,
    freeFloats,
    zero,
    maxIndex,
    minIndex,
    mean,
    stdDev,
    rms,
    maxEvery,
    add,
    addConst,
    sub,
    mul,
    mulConst,
    div,
    addProduct,
    abs,
    exp,
    sqrt,
    floorLn,
    dotProduct,
    thresholdLt,
    thresholdGt,
    packSpectrum,
    unpackSpectrum,
    addComplex,
    mulSpectrum,
    noOp,
    phaseSpectrum,
    mulAccSpectrum,
    magnitudeSpectrum,
    conjugateSpectrum,
    wrapPhase,
    sinCos,
    nullptr,
    nullptr,
    createFFT,
    destroyFFT
};
