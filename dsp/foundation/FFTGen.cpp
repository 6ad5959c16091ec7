// The generic set's FFT: a radix-4 real FFT of its own, in single precision.
//
// A frame of N real samples is taken as N/2 complex values z[j] = x[2j] + i x[2j+1] and
// transformed in place: bit-reversed order, one radix-2 pass when log2 (N/2) is odd, then
// radix-4 passes; a final pass separates the spectra of the even and odd samples and combines
// them into the packed spectrum. The inverse runs the same steps backwards and yields N/2 times
// the signal, which inverse() doubles. The tables (twiddles, bit reversal) are built in single
// precision at the first transform.

#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr int tableAlignment = 8;

/** The number of entries of the integer work table: two sizes and a bit-reversal table of at
    most sqrt (N/2) entries. */
int workTableSize (int fftSize)
{
    return 2 + static_cast<int> (std::sqrt (static_cast<double> (fftSize / 2)));
}

int log2Of (int powerOfTwo)
{
    int bits = 0;
    while ((1 << bits) < powerOfTwo)
        ++bits;
    return bits;
}

int reverseBits (int value, int bits)
{
    int reversed = 0;
    for (int b = 0; b < bits; ++b)
        reversed |= ((value >> b) & 1) << (bits - 1 - b);
    return reversed;
}

/** w^j = e^(-2 pi i j / N) for any j >= 0, from the table of cos and sin for j < N/2. */
inline void twiddleAt (const float* table, int n, int j, float& re, float& im)
{
    j %= n;
    const bool secondHalf = j >= n / 2;   // w^(j + N/2) = -w^j
    const int k = secondHalf ? j - n / 2 : j;
    re = table[2 * k];
    im = -table[2 * k + 1];
    if (secondHalf)
    {
        re = -re;
        im = -im;
    }
}

/** One bin of the packed spectrum from the complex spectrum Z of the sample pairs:
    X = (A + B + T) / 2 with A = Z[k], B = conj Z[M - k], D = A - B, T = -i w^k D
    and w^k = c - i s (c, s = cos, sin of 2 pi k / N). */
inline void combineBin (float ar, float ai, float br, float bi, float c, float s, float& xr, float& xi)
{
    const float dr = ar - br, di = ai - bi;
    xr = 0.5f * (ar + br + (c * di - s * dr));
    xi = 0.5f * (ai + bi - (s * di + c * dr));
}

/** The inverse of combineBin: Z = (P + Q + U) / 2 with P = X[k], Q = conj X[M - k],
    D = P - Q, U = i conj (w^k) D. */
inline void separateBin (float pr, float pim, float qr, float qi, float c, float s, float& zr, float& zi)
{
    const float dr = pr - qr, di = pim - qi;
    zr = 0.5f * (pr + qr - (s * dr + c * di));
    zi = 0.5f * (pim + qi + (c * dr - s * di));
}

/** Applies bin (x, conj y, c, s, out) to every bin k = 1 .. M - 1 of interleaved data, where y
    is the mirrored bin M - k and c, s the cos and sin of 2 pi k / N: bins k and M - k together,
    both read before either is written (cos of bin M - k is -cos of bin k, its sin the same). */
template <typename BinFunction>
inline void forEachMirroredBin (float* data, int half, const float* w, BinFunction bin)
{
    for (int k = 1; k < half / 2; ++k)
    {
        const int j = half - k;
        const float c = w[2 * k], s = w[2 * k + 1];
        const float kr = data[2 * k], ki = data[2 * k + 1];
        const float jr = data[2 * j], ji = data[2 * j + 1];
        bin (kr, ki, jr, -ji, c, s, data[2 * k], data[2 * k + 1]);
        bin (jr, ji, kr, -ki, -c, s, data[2 * j], data[2 * j + 1]);
    }
    const int middle = half / 2;
    const float mr = data[2 * middle], mi = data[2 * middle + 1];
    bin (mr, mi, mr, -mi, w[2 * middle], w[2 * middle + 1], data[2 * middle], data[2 * middle + 1]);
}

inline void multiply (float& re, float& im, float wr, float wi)
{
    const float r = re * wr - im * wi;
    im = re * wi + im * wr;
    re = r;
}
} // namespace

CkvoxfFFTGen::CkvoxfFFTGen (int newFrameLength, int newFftSize, int newWindowType)
    : CkvoxfFFT_If (newFrameLength, newFftSize), windowType (newWindowType)
{
}

CkvoxfFFTGen::~CkvoxfFFTGen()
{
    kvoxfFree (window);
    kvoxfFree (scratch);
    kvoxfFree (workTable);
    kvoxfFree (twiddleTable);
}

void CkvoxfFFTGen::allocate()
{
    const auto n = static_cast<size_t> (fftSize);
    window = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (frameLength), tableAlignment));
    workTable = static_cast<int*> (kvoxfAllocate (sizeof (int) * static_cast<size_t> (workTableSize (fftSize)), tableAlignment));
    workTable[0] = 0;
    workTable[1] = 0;
    twiddleTable = static_cast<float*> (kvoxfAllocate (sizeof (float) * (5 * n / 4 + 1), tableAlignment));
    scratch = static_cast<float*> (kvoxfAllocate (sizeof (float) * n, tableAlignment));
    buildWindow (windowType);
    status |= prepare();
}

int CkvoxfFFTGen::prepare()
{
    return 0;
}

void CkvoxfFFTGen::release()
{
}

void CkvoxfFFTGen::buildTables()
{
    const int n = fftSize;
    const int half = n / 2;

    // cos and sin of 2 pi k / N for k < N/2, from single-precision angles.
    const float delta = 8.0f * std::atan (1.0f) / static_cast<float> (n);
    for (int k = 0; k < half; ++k)
    {
        const float angle = delta * static_cast<float> (k);
        twiddleTable[2 * k] = std::cos (angle);
        twiddleTable[2 * k + 1] = std::sin (angle);
    }

    // Bit reversal of the low floor (bits / 2) bits; an index's reversal combines two lookups.
    const int bits = log2Of (half);
    const int lowBits = bits / 2;
    for (int i = 0; i < (1 << lowBits); ++i)
        workTable[2 + i] = reverseBits (i, lowBits);

    workTable[0] = n;
    workTable[1] = n;
}

void CkvoxfFFTGen::transform (float* data, bool inverseDirection)
{
    if (workTable[0] != fftSize)
        buildTables();

    const int n = fftSize;
    const int half = n / 2;
    const float* w = twiddleTable;

    // The inverse complex transform is the forward one of the conjugate, conjugated.
    const auto conjugateAll = [data, half]
    {
        for (int j = 0; j < half; ++j)
            data[2 * j + 1] = -data[2 * j + 1];
    };

    if (inverseDirection)
    {
        // Undo the final pass.
        const float dc = data[0], nyquist = data[1];
        data[0] = 0.5f * (dc + nyquist);
        data[1] = 0.5f * (dc - nyquist);
        forEachMirroredBin (data, half, w, separateBin);
        conjugateAll();
    }

    // Bit-reversed order of the N/2 complex values.
    const int bits = log2Of (half);
    const int lowBits = bits / 2;
    const int highBits = bits - lowBits;
    for (int i = 0; i < half; ++i)
    {
        // i = high * 2^lowBits + low: its reversal is reverse (low) * 2^highBits + reverse (high),
        // where high has lowBits bits or one more (its lowest bit then moves to the top).
        const int low = i & ((1 << lowBits) - 1);
        const int high = i >> lowBits;
        const int highReversed = (workTable[2 + (high >> (highBits - lowBits))]) | ((high & ((1 << (highBits - lowBits)) - 1)) << lowBits);
        const int reversed = (workTable[2 + low] << highBits) | highReversed;
        if (i < reversed)
        {
            std::swap (data[2 * i], data[2 * reversed]);
            std::swap (data[2 * i + 1], data[2 * reversed + 1]);
        }
    }

    // One radix-2 pass when the number of bits is odd.
    int length = 1;
    if (bits % 2 != 0)
    {
        for (int i = 0; i < half; i += 2)
        {
            const float ar = data[2 * i], ai = data[2 * i + 1];
            const float br = data[2 * i + 2], bi = data[2 * i + 3];
            data[2 * i] = ar + br;
            data[2 * i + 1] = ai + bi;
            data[2 * i + 2] = ar - br;
            data[2 * i + 3] = ai - bi;
        }
        length = 2;
    }

    // Radix-4 passes: four transforms of `length` values (of the inputs 0, 2, 1, 3 mod 4 in that
    // order) into one of 4 length.
    for (; length < half; length *= 4)
    {
        const int step = n / (4 * length);   // w_(4 length)^k = w_N^(k step)
        for (int start = 0; start < half; start += 4 * length)
        {
            for (int k = 0; k < length; ++k)
            {
                float w1r, w1i, w2r, w2i, w3r, w3i;
                twiddleAt (w, n, k * step, w1r, w1i);
                twiddleAt (w, n, 2 * k * step, w2r, w2i);
                twiddleAt (w, n, 3 * k * step, w3r, w3i);

                float* a = data + 2 * (start + k);
                float* b = a + 2 * length;
                float* c = b + 2 * length;
                float* d = c + 2 * length;

                const float ar = a[0], ai = a[1];
                float br = b[0], bi = b[1];   // transform of the inputs 2 mod 4
                float cr = c[0], ci = c[1];   // 1 mod 4
                float dr = d[0], di = d[1];   // 3 mod 4
                multiply (br, bi, w2r, w2i);
                multiply (cr, ci, w1r, w1i);
                multiply (dr, di, w3r, w3i);

                const float t0r = ar + br, t0i = ai + bi;   // A + B
                const float t1r = ar - br, t1i = ai - bi;   // A - B
                const float t2r = cr + dr, t2i = ci + di;   // C + D
                const float t3r = cr - dr, t3i = ci - di;   // C - D
                a[0] = t0r + t2r;
                a[1] = t0i + t2i;
                c[0] = t0r - t2r;
                c[1] = t0i - t2i;
                b[0] = t1r + t3i;   // A - B - i (C - D)
                b[1] = t1i - t3r;
                d[0] = t1r - t3i;   // A - B + i (C - D)
                d[1] = t1i + t3r;
            }
        }
    }

    if (inverseDirection)
    {
        conjugateAll();
        return;
    }

    // The packed spectrum; X[0] and X[M] from Z[0].
    const float zr0 = data[0], zi0 = data[1];
    data[0] = zr0 + zi0;
    data[1] = zr0 - zi0;
    forEachMirroredBin (data, half, w, combineBin);
}

void CkvoxfFFTGen::forward (float* spectrum, const float* frame)
{
    if (spectrum != frame)
        std::memcpy (spectrum, frame, sizeof (float) * static_cast<size_t> (frameLength));
    std::memset (spectrum + frameLength, 0, sizeof (float) * static_cast<size_t> (fftSize - frameLength));
    if (windowType != 0)
        kvoxfKernelTable.kvoxfMul (spectrum, window, frameLength);
    transform (spectrum, false);
}

void CkvoxfFFTGen::inverse (float* frame, const float* spectrum)
{
    std::memcpy (scratch, spectrum, sizeof (float) * static_cast<size_t> (fftSize));
    transform (scratch, true);
    std::memcpy (frame, scratch, sizeof (float) * static_cast<size_t> (frameLength));
    kvoxfKernelTable.kvoxfMulConst (frame, 2.0f, frameLength);
}

namespace velorin::kernels::generic
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType)
{
    return createFft (out, frameLength, zeroPadFactor, windowType,
                      [] (int l, int n, int type) -> CkvoxfFFT_If* { return new CkvoxfFFTGen (l, n, type); });
}

int destroyFFT (CkvoxfFFT_If** fft)
{
    return destroyFft (fft, [] (const CkvoxfFFT_If* object) { return dynamic_cast<const CkvoxfFFTGen*> (object) != nullptr; });
}
} // namespace velorin::kernels::generic
