/*
 * Correlates two real signals through the frequency domain: compute copies both into zero-padded
 * work buffers, transforms them, multiplies one spectrum by the conjugate of the other and
 * transforms the product back. createInstance picks the FFT size and hands out the object once
 * allocate has succeeded; destroyInstance is its counterpart. The buffers and the peak fields
 * belong to the object and are overwritten by the next successful compute, so read the peak before
 * calling it again.
 */
#include "dsp/foundation/CrossCorrelation.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace
{
// 2 maxLength must stay a power of two an int can hold, within what the FFT transforms.
constexpr int largestMaxLength = 1 << 28;
// The FFT's smallest size; a maxLength of 1 (2 points) gets it.
constexpr int smallestFftSize = 4;
} // namespace

CkvoxfCcf_If::CkvoxfCcf_If (int newMaxLength, int newFftSize, bool newNormalise)
    : fftSize (newFftSize), normalise (newNormalise), maxLength (newMaxLength)
{
}

int CkvoxfCcf_If::createInstance (CkvoxfCcf_If** out, int maxLength, bool normalise)
{
    if (out == nullptr)
        return kvoxfInvalidArgument;
    *out = nullptr;
    if (maxLength < 1 || maxLength > largestMaxLength)
        return kvoxfInvalidArgument;

    kvoxfInitialise (-1);
    // With N at least 2 maxLength, the na + nb - 1 lags cannot wrap onto each other, so the
    // circular result equals the linear one. A maxLength of 5 gives 10, rounded up to 16.
    auto* ccf = new CkvoxfCcf_If (maxLength, std::max (smallestFftSize, nextPowerOfTwo (2 * maxLength)), normalise);
    int result = kvoxfOk;
    try
    {
        result = ccf->allocate();
    }
    catch (...)
    {
        delete ccf;
        throw;
    }
    if (result != kvoxfOk)
    {
        delete ccf;
        return result;
    }
    *out = ccf;
    return kvoxfOk;
}

int CkvoxfCcf_If::destroyInstance (CkvoxfCcf_If** ccf)
{
    if (ccf == nullptr || *ccf == nullptr)
        return kvoxfInvalidArgument;
    delete *ccf;
    *ccf = nullptr;
    return kvoxfOk;
}

int CkvoxfCcf_If::allocate()
{
    // Zero-pad factor 1 and window type 0: compute pads the buffers itself, and forward must leave
    // the samples unweighted.
    if (const int result = kvoxfKernelTable.kvoxfCreateFFT (&fft, fftSize, 1, 0); result != kvoxfOk)
        return result;
    bufferA = kvoxfKernelTable.kvoxfAllocFloats (fftSize);
    bufferB = kvoxfKernelTable.kvoxfAllocFloats (fftSize);
    return kvoxfOk;
}

CkvoxfCcf_If::~CkvoxfCcf_If()
{
    if (fft != nullptr)
        kvoxfKernelTable.kvoxfDestroyFFT (&fft);
    kvoxfKernelTable.kvoxfFreeFloats (&bufferA);
    kvoxfKernelTable.kvoxfFreeFloats (&bufferB);
}

int CkvoxfCcf_If::getResultLength (const int lengths[2])
{
    return lengths[0] + lengths[1] - 1;
}

bool CkvoxfCcf_If::compute (float* result, const float* a, const float* b, const int lengths[2])
{
    const int na = lengths[0], nb = lengths[1];
    if (na < 1 || nb < 1 || na > maxLength || nb > maxLength)
        return false;

    const auto& t = kvoxfKernelTable;
    const int n = fftSize;
    t.kvoxfZero (bufferA, n);
    t.kvoxfZero (bufferB, n);
    std::memcpy (bufferA, a, sizeof (float) * static_cast<size_t> (na));
    std::memcpy (bufferB, b, sizeof (float) * static_cast<size_t> (nb));

    float deviationA = 0.0f, deviationB = 0.0f;
    // Taken before the transforms, which overwrite the buffers in place, and over the samples
    // without their padding.
    if (normalise)
    {
        t.kvoxfStdDev (bufferA, &deviationA, na);
        t.kvoxfStdDev (bufferB, &deviationB, nb);
    }

    // A conj (B), scaled by 1/N against the unscaled inverse: the circular correlation, lag k at
    // index k and negative lags at the end.
    fft->forward (bufferA, bufferA);
    fft->forward (bufferB, bufferB);
    t.kvoxfConjugateSpectrum (bufferB, n);
    t.kvoxfMulSpectrum (bufferA, bufferB, n / 2);
    t.kvoxfMulConst (bufferA, 1.0f / static_cast<float> (n), n);

    const int shorter = std::min (na, nb);
    if (normalise)
        t.kvoxfMulConst (bufferA, 1.0f / (static_cast<float> (shorter) * deviationA * deviationB), n);
    fft->inverse (bufferA, bufferA);

    if (result != nullptr)
    {
        // For na = 4, nb = 3 and n = 8, total is 6 and negative 2: lags -2 and -1 come from
        // indices 6 and 7, then lags 0 to 3 from indices 0 to 3.
        const int total = na + nb - 1;
        const int negative = std::min (total, shorter - 1);
        std::memcpy (result, bufferA + n - shorter + 1, sizeof (float) * static_cast<size_t> (negative));
        std::memcpy (result + negative, bufferA, sizeof (float) * static_cast<size_t> (total - negative));
    }

    int p = 0;
    // Runs even when result is null. Negative lags sit in the upper half and are not searched.
    t.kvoxfMaxIndex (bufferA, &peakValue, &p, n / 2);
    peakIndex = (p + n - shorter + 1) % n;
    return true;
}
