#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CkvoxfFFT_If;

/**
    FFT-based cross-correlation of two real signals of up to maxLength samples each, optionally
    normalised by their standard deviations: c[k] = sum over j of a[j + k] b[j].

    Made by createInstance, destroyed by destroyInstance. compute allocates nothing and takes no
    lock; one thread at a time per object.
*/
class CkvoxfCcf_If : public VectorAllocated
{
public:
    /** Sets *out to null; 5000003 for maxLength below 1 or above 2^28; otherwise makes the
        object with an FFT of nextPowerOfTwo (2 maxLength) (at least 4) points and gives 0, or
        the FFT factory's code. std::bad_alloc destroys the partial object and propagates. */
    static int createInstance (CkvoxfCcf_If** out, int maxLength, bool normalise);

    /** 5000003 for null; otherwise deletes the object, nulls the pointer and gives 0. */
    static int destroyInstance (CkvoxfCcf_If** ccf);

    virtual ~CkvoxfCcf_If();

    /** Correlates a (lengths[0] samples) with b (lengths[1] samples). When result is not null it
        receives getResultLength values: lags -(min - 1) .. max - 1 of the two lengths, in order.
        Also finds the peak over lags 0 .. N/2 - 1. Returns false, doing nothing, when a length
        is below 1 or above maxLength (which would read beyond the work buffers). */
    bool compute (float* result, const float* a, const float* b, const int lengths[2]);

    /** lengths[0] + lengths[1] - 1. */
    static int getResultLength (const int lengths[2]);

    /** The largest value of the last compute over lags 0 .. N/2 - 1, and (p + N - o + 1) mod N
        for its lag p and o the shorter length. */
    float getPeakValue() const noexcept { return peakValue; }
    int getPeakIndex() const noexcept { return peakIndex; }

    int getFftSize() const noexcept { return fftSize; }
    int getMaxLength() const noexcept { return maxLength; }

private:
    CkvoxfCcf_If (int newMaxLength, int newFftSize, bool newNormalise);
    CkvoxfCcf_If (const CkvoxfCcf_If&) = delete;
    CkvoxfCcf_If& operator= (const CkvoxfCcf_If&) = delete;

    /** Makes the FFT and the two buffers; the FFT factory's code. */
    int allocate();

    int fftSize;
    float* bufferA = nullptr;
    float* bufferB = nullptr;
    CkvoxfFFT_If* fft = nullptr;
    bool normalise;
    int peakIndex = 0;
    float peakValue = 0.0f;
    int maxLength;
};
