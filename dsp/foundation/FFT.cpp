/*
 * Supplies what the FFT classes of the kernel sets have in common: window shapes, checked creation
 * and destruction, and plain versions of the combined operations. createInstance goes through the
 * kernel table to a set's factory; the shared createFft checks the sizes, has the set's callback
 * make the object, then allocates it. The scaled, zero-phase, cross-spectrum and overlap-add
 * methods are built on the virtual forward and inverse, so a class that overrides just those two,
 * such as CkvoxfFFTGen, still offers the rest.
 */
#include "dsp/foundation/FFT.h"

#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr int lastWindowType = 7;
// Doubling this once more would overflow int.
constexpr int largestPowerOfTwo = 1 << 30;
} // namespace

CkvoxfFFT_If::CkvoxfFFT_If (int newFrameLength, int newFftSize)
    : fftSize (newFftSize), frameLength (newFrameLength)
{
}

// Does not free window: the derived class allocates and frees it, as CkvoxfFFTGen does.
CkvoxfFFT_If::~CkvoxfFFT_If() = default;

int CkvoxfFFT_If::createInstance (CkvoxfFFT_If** out, int newFrameLength, int zeroPadFactor, int windowType)
{
    kvoxfInitialise (-1);
    return kvoxfKernelTable.kvoxfCreateFFT (out, newFrameLength, zeroPadFactor, windowType);
}

int CkvoxfFFT_If::destroyInstance (CkvoxfFFT_If** fft)
{
    kvoxfInitialise (-1);
    return kvoxfKernelTable.kvoxfDestroyFFT (fft);
}

int CkvoxfFFT_If::getWindow (float* dst) const
{
    if (dst != nullptr)
        std::memcpy (dst, window, sizeof (float) * static_cast<size_t> (frameLength));
    return frameLength;
}

void CkvoxfFFT_If::setWindow (const float* src)
{
    if (src != nullptr)
        std::memcpy (window, src, sizeof (float) * static_cast<size_t> (frameLength));
    else
        std::memset (window, 0, sizeof (float) * static_cast<size_t> (frameLength));
}

float* CkvoxfFFT_If::getWindowData() noexcept { return window; }
int CkvoxfFFT_If::getFftSize() const noexcept { return fftSize; }
int CkvoxfFFT_If::getFrameLength() const noexcept { return frameLength; }
int CkvoxfFFT_If::getStatus() const noexcept { return status; }

// Needs window allocated already. The symmetric shapes divide by length - 1, which createFft keeps
// at 3 or more. For n = 4 the sine gives about 0.588, 0.951, 0.951, 0.588, while Hamming starts
// and ends at 0.08.
void CkvoxfFFT_If::buildWindow (int windowType)
{
    const int n = frameLength;
    const auto length = static_cast<float> (n);

    switch (windowType)
    {
        case 1:   // sine, without the zero end points
            for (int i = 0; i < n; ++i)
                window[i] = std::sin (static_cast<float> (i + 1) * pi / (length + 1.0f));
            break;

        case 2:   // Hann, without the zero end points
            for (int i = 0; i < n; ++i)
                window[i] = 0.5f * (1.0f - std::cos (static_cast<float> (i + 1) * twoPi / (length + 1.0f)));
            break;

        case 3:   // Hamming, symmetric
            for (int i = 0; i < n; ++i)
                window[i] = 0.54f - 0.46f * std::cos (static_cast<float> (i) * twoPi / (length - 1.0f));
            break;

        case 4:   // Blackman, symmetric
            for (int i = 0; i < n; ++i)
                window[i] = 0.42f - 0.5f * std::cos (static_cast<float> (i) * twoPi / (length - 1.0f))
                            + 0.08f * std::cos (static_cast<float> (2 * i) * twoPi / (length - 1.0f));
            break;

        case 5:   // triangle, and case 6 its square, each value written with its mirror
        case 6:
        {
            // For n = 4 the centre is 1.5 and the triangle 0, 0.667, 0.667, 0; squared, the middle
            // values become 0.444. The loop reaches the whole window because n is even.
            const float centre = (length - 1.0f) / 2.0f;
            for (int i = 0; i < n / 2; ++i)
            {
                float value = 1.0f - (centre - static_cast<float> (i)) / centre;
                if (windowType == 6)
                    value *= value;
                window[i] = value;
                window[n - 1 - i] = value;
            }
            break;
        }

        case lastWindowType:   // zero
            std::memset (window, 0, sizeof (float) * static_cast<size_t> (n));
            break;

        default:   // 0, the rectangle
            for (int i = 0; i < n; ++i)
                window[i] = 1.0f;
            break;
    }
}

// For 5 (three significant bits, not a power of two) the result is 3; for 8 (four bits) it is 4 -
// 1 = 3.
int CkvoxfFFT_If::getOrder (int n)
{
    if (n < 1)
        return 0;
    int bits = 0;
    for (auto v = static_cast<unsigned> (n); v != 0; v >>= 1)
        ++bits;
    return (n & (n - 1)) == 0 ? bits - 1 : bits;
}

void* CkvoxfFFT_If::operator new (std::size_t bytes)
{
    return kvoxfAllocate (bytes, 8);
}

void CkvoxfFFT_If::operator delete (void* block)
{
    kvoxfFree (block);
}

void CkvoxfFFT_If::forwardScaled (float* spectrum, const float* frame, float scale)
{
    forward (spectrum, frame);
    for (int i = 0; i < fftSize; ++i)
        spectrum[i] *= scale;
}

// The whole layout gets transformed when the zero-pad factor is 1 and the window type 0, since
// forward takes frameLength samples of its input and applies the object's own window. Without a
// layout buffer the rows are built in spectrum itself; if that were frame, its first half would be
// overwritten before being read.
void CkvoxfFFT_If::forwardZeroPhase (float* spectrum, const float* frame, const float* frameWindow, int n, float scale,
                                     float* layout)
{
    float* rows = layout != nullptr ? layout : spectrum;
    // Clears the gap between the two ends, which windowToZeroPhase leaves alone and which would
    // otherwise carry old values into the transform.
    std::memset (rows + n / 2, 0, sizeof (float) * static_cast<size_t> (fftSize - n));
    windowToZeroPhase (rows, frame, frameWindow, n, fftSize);
    forwardScaled (spectrum, rows, scale);
}

// For n = 4 and fftSize = 8, samples 2 and 3 go to indices 0 and 1, and samples 0 and 1 to indices
// 6 and 7. The frame's centre thus becomes time zero.
void windowToZeroPhase (float* dst, const float* frame, const float* window, int n, int fftSize) noexcept
{
    const int half = n / 2;
    for (int i = 0; i < half; ++i)
        dst[i] = frame[half + i] * window[half + i];
    for (int i = 0; i < half; ++i)
        dst[fftSize - half + i] = frame[i] * window[i];
}

void CkvoxfFFT_If::forwardProductCrossSpectrum (float* dst, const float* a, const float* b, int shift, float scale,
                                                const float* x, float* scratch)
{
    // The index into b wraps round: with fftSize 8 and shift 3, j = 6 reads b[1]. j + shift must
    // not be negative.
    for (int j = 0; j < fftSize; ++j)
        scratch[j] = a[j] * b[(j + shift) % fftSize];
    forwardScaled (scratch, scratch, scale);
    // Index 1 of a packed spectrum holds the Nyquist value, which is left out here; bin k has its
    // real part at 2k and its imaginary part at 2k + 1.
    dst[0] = scratch[0] * x[0];
    for (int k = 1; k < fftSize / 2; ++k)
        dst[k] = scratch[2 * k] * x[2 * k] + scratch[2 * k + 1] * x[2 * k + 1];
}

// As inverse is not normalised, the accumulator receives N times the signal unless the spectrum
// was already scaled by 1/N.
void CkvoxfFFT_If::inverseOverlapAdd (float* accumulator, const float* frameWindow, int n, float* frame, const float* spectrum)
{
    inverse (frame, spectrum);
    overlapAddZeroPhase (accumulator, frame, frameWindow, n, fftSize);
}

// Undoes the order of windowToZeroPhase: for n = 4 and fftSize = 8, accumulator[0] takes frame[6]
// and accumulator[2] takes frame[0]. It adds to what is there, so the caller clears the
// accumulator before the first frame.
void overlapAddZeroPhase (float* accumulator, const float* frame, const float* window, int n, int fftSize) noexcept
{
    const int half = n / 2;
    for (int i = 0; i < half; ++i)
        accumulator[i] += frame[fftSize - half + i] * window[i];
    for (int i = 0; i < half; ++i)
        accumulator[half + i] += frame[i] * window[half + i];
}

int nextPowerOfTwo (int n)
{
    if (n < 1 || n > largestPowerOfTwo)
        return 0;
    int power = 1;
    while (power < n)
        power <<= 1;
    return power;
}

CkvoxfFFTKit::CkvoxfFFTKit (int newFrameLength, int newFftSize, int newWindowType)
    : CkvoxfFFT_If (newFrameLength, newFftSize), windowType (newWindowType)
{
}

CkvoxfFFTKit::~CkvoxfFFTKit() = default;

namespace velorin::kernels
{
int createFft (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType,
               CkvoxfFFT_If* (*make) (int frameLength, int fftSize, int windowType))
{
    if (out == nullptr)
        return kvoxfInvalidArgument;
    *out = nullptr;

    // nextPowerOfTwo returns its argument exactly when that is a power of two, and 0 above 2^30,
    // so the comparison also refuses oversized values.
    if (zeroPadFactor < 1 || frameLength < 1 || frameLength % 4 != 0
        || nextPowerOfTwo (frameLength) != frameLength || nextPowerOfTwo (zeroPadFactor) != zeroPadFactor)
        return kvoxfInvalidArgument;

    // A window type outside the table would leave the window undefined, and a size beyond the
    // kit's largest (or beyond int) cannot be transformed: both are refused.
    if (windowType < 0 || windowType > lastWindowType)
        return kvoxfInvalidArgument;
    constexpr int largestSize = 1 << velorin::vectorkit::maxFftOrder;
    // Dividing avoids the int overflow that frameLength * zeroPadFactor could cause before the
    // check; the product further down is then known to fit.
    if (frameLength > largestSize / zeroPadFactor)
        return kvoxfInvalidArgument;

    CkvoxfFFT_If* fft = make (frameLength, frameLength * zeroPadFactor, windowType);
    // allocate runs on the finished object, not in its constructor, so that after a throw delete
    // runs the full destructor and releases the buffers obtained so far.
    try
    {
        fft->allocate();
    }
    catch (...)
    {
        delete fft;
        throw;
    }

    // A nonzero status is reported as kvoxfOutOfMemory, whatever value prepare gave, and *out
    // stays null.
    if (fft->getStatus() != 0)
    {
        delete fft;
        return kvoxfOutOfMemory;
    }
    *out = fft;
    return kvoxfOk;
}

int destroyFft (CkvoxfFFT_If** fft, bool (*isOwnClass) (const CkvoxfFFT_If*))
{
    // The null tests come first so that isOwnClass gets a real object. An object of another kernel
    // set is refused and left intact, with the caller's pointer unchanged.
    if (fft == nullptr || *fft == nullptr || ! isOwnClass (*fft))
        return kvoxfInvalidArgument;
    delete *fft;
    *fft = nullptr;
    return kvoxfOk;
}
} // namespace velorin::kernels
