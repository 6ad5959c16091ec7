#pragma once

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/TBuffer.h"
#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

/** The class of a spectral peak in one frame, and after the frame of every bin of its region. */
enum KvoxTransientState_t : int32_t
{
    kvoxStationary = 0,      ///< phase locked to its peak
    kvoxPreOnset = 1,        ///< the change lies later in the frame than its centre
    kvoxOnset = 2,           ///< phase reset to the analysis phase
    kvoxCompressedChange = 3 ///< a change under strong compression: locked, never replaced by side signal
};

/**
    One FFT object of the installed kernel set, frame length = size, no zero padding and no
    window: forward gives the packed spectrum, inverse the unnormalised signal (size times it).

    Real time: construction allocates (throws std::bad_alloc); forward and inverse do not.
*/
class CFFT : public VectorAllocated
{
public:
    explicit CFFT (int size);
    ~CFFT();

    void forward (float* spectrum, const float* frame) noexcept { fft->forward (spectrum, frame); }
    /** The zero-phase layout of frame x window transformed and scaled (CkvoxfFFT_If::forwardZeroPhase). */
    void forwardZeroPhase (float* spectrum, const float* frame, const float* window, int frameLength, float scale,
                           float* layout = nullptr) noexcept
    {
        fft->forwardZeroPhase (spectrum, frame, window, frameLength, scale, layout);
    }
    /** The cross spectrum of a x rotated b with x (CkvoxfFFT_If::forwardProductCrossSpectrum). */
    void forwardProductCrossSpectrum (float* dst, const float* a, const float* b, int shift, float scale, const float* x,
                                      float* scratch) noexcept
    {
        fft->forwardProductCrossSpectrum (dst, a, b, shift, scale, x, scratch);
    }
    /** forward times scale (CkvoxfFFT_If::forwardScaled). */
    void forwardScaled (float* spectrum, const float* frame, float scale) noexcept { fft->forwardScaled (spectrum, frame, scale); }
    void inverse (float* frame, const float* spectrum) noexcept { fft->inverse (frame, spectrum); }
    /** The inverse overlap-added into accumulator (CkvoxfFFT_If::inverseOverlapAdd); frame is scratch. */
    void inverseOverlapAdd (float* accumulator, const float* window, int frameLength, float* frame, const float* spectrum) noexcept
    {
        fft->inverseOverlapAdd (accumulator, window, frameLength, frame, spectrum);
    }
    int getSize() const noexcept { return size; }

    CFFT (const CFFT&) = delete;
    CFFT& operator= (const CFFT&) = delete;

private:
    CkvoxfFFT_If* fft = nullptr;
    int size;
};

/** The owning-pointer interface: deletes what it holds on destruction and on reset. */
template <typename T>
class CScopedPtrIf
{
public:
    virtual ~CScopedPtrIf() = default;
    /** Deletes the held object when newObject differs from it, then holds newObject. */
    virtual void reset (T* newObject) = 0;
};

/** One owning pointer. */
template <typename T>
class CScopedPtr : public CScopedPtrIf<T>
{
public:
    CScopedPtr() = default;
    ~CScopedPtr() override { delete object; }

    void reset (T* newObject) override
    {
        if (newObject != object)
        {
            delete object;
            object = newObject;
        }
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }

    CScopedPtr (const CScopedPtr&) = delete;
    CScopedPtr& operator= (const CScopedPtr&) = delete;

private:
    T* object = nullptr;
};
