// The generic kernel set: plain single-precision code, the reference every other set is held to.
// Sums run in one float in index order; loops run in index order, so arrays that partly overlap
// give the element-by-element result.

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/KernelSets.h"
#include "dsp/foundation/VectorLibrary.h"

#include <math.h>

namespace velorin::kernels::generic
{
namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr float maxStart = -1e37f;   // start value of the maximum search (and its answer when nothing exceeds it)
constexpr float minStart = 1e37f;
constexpr int floatAlignment = 8;

float* allocFloats (int n)
{
    // A negative count becomes 0 here; cast straight to size_t it would turn into a huge request.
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

void zero (float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = 0.0f;
}

void maxIndex (const float* src, float* max, int* index, int n)
{
    float best = maxStart;
    int bestIndex = 0;
    for (int i = 0; i < n; ++i)
    {
        // The strict test keeps the first of equal peaks: 2, 5, 5 gives 5 at index 1. A NaN fails
        // it and is passed over.
        if (src[i] > best)
        {
            best = src[i];
            bestIndex = i;
        }
    }
    *max = best;
    *index = bestIndex;
}

void minIndex (const float* src, float* min, int* index, int n)
{
    float best = minStart;
    int bestIndex = 0;
    for (int i = 0; i < n; ++i)
    {
        if (src[i] < best)
        {
            best = src[i];
            bestIndex = i;
        }
    }
    *min = best;
    *index = bestIndex;
}

float sum (const float* src, int n)
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += src[i];
    return total;
}

void mean (const float* src, float* result, int n)
{
    *result = sum (src, n) / static_cast<float> (n);
}

void stdDev (const float* src, float* result, int n)
{
    // The mean needs a full pass before any deviation can be taken. For 1 and 3 it is 2, the
    // squares add up to 2, and 2 / (2 - 1) gives a result of about 1.414.
    const float average = sum (src, n) / static_cast<float> (n);
    float squares = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float d = src[i] - average;
        squares += d * d;
    }
    *result = sqrtf (squares / static_cast<float> (n - 1));
}

void rms (const float* src, float* result, int n)
{
    float squares = 0.0f;
    for (int i = 0; i < n; ++i)
        squares += src[i] * src[i];
    *result = sqrtf (squares / static_cast<float> (n));
}

void maxEvery (float* dst, const float* src, int n)
{
    // When either value is NaN the test is false and src[i] is stored, so a NaN in dst is replaced
    // and one in src is taken over.
    for (int i = 0; i < n; ++i)
        dst[i] = dst[i] > src[i] ? dst[i] : src[i];
}

void add (float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

void addConst (float* dst, float c, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += c;
}

void sub (float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] -= src[i];
}

void mul (float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] *= src[i];
}

void mulConst (float* dst, float c, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] *= c;
}

void div (float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] /= src[i];
}

void addProduct (float* dst, const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += a[i] * b[i];
}

void abs (float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = fabsf (dst[i]);
}

void exp (float* dst, int n)
{
    // Inside this namespace exp names this very function, so the library is reached through expf,
    // which also keeps the work in single precision.
    for (int i = 0; i < n; ++i)
        dst[i] = expf (dst[i]);
}

void sqrt (float* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = sqrtf (dst[i]);
}

void floorLn (float* dst, float level, float value, int n)
{
    // The floor is applied before the logarithm. With level and value both 0.001, an input of 0
    // gives about -6.9 instead of minus infinity.
    for (int i = 0; i < n; ++i)
        dst[i] = logf (dst[i] < level ? value : dst[i]);
}

void dotProduct (const float* a, const float* b, float* result, int n)
{
    float total = 0.0f;
    for (int i = 0; i < n; ++i)
        total += a[i] * b[i];
    *result = total;
}

void thresholdLt (float* dst, float level, float value, int n)
{
    for (int i = 0; i < n; ++i)
        if (dst[i] < level)
            dst[i] = value;
}

void thresholdGt (float* dst, float level, float value, int n)
{
    for (int i = 0; i < n; ++i)
        if (dst[i] > level)
            dst[i] = value;
}

// A negative length would put the Nyquist value before the arrays; it is read from (or written
// to) element 0 then, like a length of 0.
int nyquistIndex (int n)
{
    return n > 0 ? n / 2 : 0;
}

void packSpectrum (float* packed, const float* re, const float* im, int n)
{
    // For n = 8, re holds bins 0 to 4 and im bins 1 to 3: re[4] goes to packed[1], and bin 1 goes
    // to packed[2] and packed[3] from re[1] and im[0]. DC and Nyquist have no imaginary part,
    // which frees the slot.
    packed[0] = re[0];
    packed[1] = re[nyquistIndex (n)];
    for (int k = 1; k < n / 2; ++k)
    {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
}

void unpackSpectrum (float* re, float* im, const float* packed, int n)
{
    // With n below 2 both stores hit re[0], and the Nyquist value, written last, is the one that
    // stays.
    re[0] = packed[0];
    re[nyquistIndex (n)] = packed[1];
    for (int k = 1; k < n / 2; ++k)
    {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
}

void addComplex (float* dst, const float* src, int count)
{
    add (dst, src, 2 * count);
}

void mulSpectrum (float* dst, const float* src, int m)
{
    // Elements 0 and 1 are two separate real values; the complex rule of the loop would mix DC
    // with Nyquist.
    dst[0] *= src[0];
    dst[1] *= src[1];
    for (int k = 1; k < m; ++k)
    {
        // Both parts are copied first because the real result overwrites dst[2k] before the
        // imaginary one is computed. (1 + 2i)(3 + 4i) gives 3 - 8 = -5 and 4 + 6 = 10.
        const float dr = dst[2 * k], di = dst[2 * k + 1];
        const float sr = src[2 * k], si = src[2 * k + 1];
        dst[2 * k] = dr * sr - di * si;
        dst[2 * k + 1] = dr * si + di * sr;
    }
}

void noOp() {}

void phaseSpectrum (float* phase, const float* packed, int m)
{
    phase[0] = pi;
    for (int k = 1; k < m; ++k)
        phase[k] = atan2f (packed[2 * k + 1], packed[2 * k]);
}

void mulAccSpectrum (float* acc, const float* a, const float* b, int m)
{
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];
    for (int k = 1; k < m; ++k)
    {
        // Reading all four inputs before the stores lets acc be the same array as a or b.
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        acc[2 * k] += ar * br - ai * bi;
        acc[2 * k + 1] += ar * bi + ai * br;
    }
}

void magnitudeSpectrum (float* mag, const float* packed, int m)
{
    // The Nyquist value in packed[1] is not read, so it does not show up in the result.
    mag[0] = fabsf (packed[0]);
    for (int k = 1; k < m; ++k)
    {
        const float re = packed[2 * k], im = packed[2 * k + 1];
        mag[k] = sqrtf (re * re + im * im);
    }
}

void conjugateSpectrum (float* packed, int n)
{
    // Starting at 1 leaves packed[1] alone: it is the real Nyquist value, not an imaginary part.
    for (int k = 1; k < n / 2; ++k)
        packed[2 * k + 1] = -packed[2 * k + 1];
}

void wrapPhase (float* dst, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float x = src[i];
        // Floor of the negated turn count rounds up, which is what leaves pi in place and moves
        // -pi to pi. For x = 4 the floor of about -1.14 is -2, so the result is 4 + 6.283 -
        // 12.566, about -2.283.
        dst[i] = x + twoPi + twoPi * floorf (-(x + pi) * inverseTwoPi);
    }
}

void sinCos (float* sines, float* cosines, const float* src, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // The copy lets src be the same array as sines or cosines.
        const float x = src[i];
        sines[i] = sinf (x);
        cosines[i] = cosf (x);
    }
}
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
} // namespace velorin::kernels::generic
