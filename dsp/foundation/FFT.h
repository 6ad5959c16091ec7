#pragma once

#include <cstddef>

/**
    A real FFT of one size: forward transform of a windowed, zero-padded frame into the packed
    spectrum (DC, Nyquist, then real and imaginary part of bins 1 .. N/2 - 1, with the standard
    sign X[k] = sum x[j] e^(-2 pi i jk / N)), and the unnormalised inverse (N times the signal).

    Terms: frameLength L (a power of two and a multiple of 4), zeroPadFactor Z (a power of two),
    fftSize N = L Z. Each kernel set has its own implementation; objects are made and destroyed
    only through kernel table entries 36 and 37 (or createInstance and destroyInstance, which use
    them), and the installed kernel set must not change while an object exists.

    Real-time contract: forward and inverse allocate nothing, take no lock and may run on the
    audio thread; creating and destroying allocate. One thread at a time per object; different
    objects may run in parallel.
*/
class CkvoxfFFT_If
{
public:
    /** Creates the installed kernel set's FFT (after kvoxfInitialise (-1)): kvoxfCreateFFT. */
    static int createInstance (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);

    /** Destroys an FFT through the installed set's kvoxfDestroyFFT and nulls the pointer. */
    static int destroyInstance (CkvoxfFFT_If** fft);

    /** The frame's L samples, then N - L zeros, times the window unless the window type is 0,
        transformed into the N floats of spectrum. spectrum may be frame (holding N floats). */
    virtual void forward (float* spectrum, const float* frame) = 0;

    /** The inverse transform of the N-float packed spectrum; its first L samples go to frame.
        Not normalised: forward then inverse gives N times the windowed frame. */
    virtual void inverse (float* frame, const float* spectrum) = 0;

    /** forward with every output multiplied by scale: to the bit forward followed by that
        product (but for results below the normal range). The kit-based sets fold a power of
        two into the transform's last pass instead of a pass of its own. */
    virtual void forwardScaled (float* spectrum, const float* frame, float scale);

    /** forwardScaled of a frame of frameLength samples (even, at most N) times window in the
        zero-phase layout (see windowToZeroPhase; zeros between its two ends): to the bit the
        layout written out and transformed. The kit-based sets read the products in the
        transform's first pass instead of writing the layout, unless layout (N floats) is not
        null: then it receives the whole layout, gap included. spectrum may not be frame. */
    virtual void forwardZeroPhase (float* spectrum, const float* frame, const float* window, int frameLength, float scale,
                                   float* layout);

    /** dst (N/2 floats) = the real cross spectrum of T, the transform (forwardScaled) of
        a[j] b[(j + shift) mod N], with the packed spectrum x: dst[0] = T[0] x[0] (the DC values),
        dst[k] = Re T[k] Re x[k] + Im T[k] Im x[k] for k = 1 .. N/2 - 1. To the bit the products
        written out, transformed and multiplied; scratch (N floats) may serve for that, what it
        holds afterwards is undefined. The kit-based sets read the products in the transform's
        first pass and multiply in its last, writing neither. */
    virtual void forwardProductCrossSpectrum (float* dst, const float* a, const float* b, int shift, float scale, const float* x,
                                              float* scratch);

    /** The inverse transform of the N-float packed spectrum overlap-added into accumulator in
        the zero-phase layout of a frame of frameLength samples (at most N; see
        overlapAddZeroPhase), to the bit what inverse and overlapAddZeroPhase give. frame (N
        floats) may serve as scratch; what it holds afterwards is undefined. The kit-based sets
        overlap-add in the transform's last pass, without the frame written and read again. */
    virtual void inverseOverlapAdd (float* accumulator, const float* window, int frameLength, float* frame,
                                    const float* spectrum);

    /** Creates the transform's own state; 0 on success. */
    virtual int prepare() = 0;

    /** Frees what prepare made. */
    virtual void release() = 0;

    /** Allocates the window and work buffers, builds the window and prepares. Throws
        std::bad_alloc. */
    virtual void allocate() = 0;

    virtual ~CkvoxfFFT_If();

    /** Copies the L window values to dst when it is not null; returns L. */
    int getWindow (float* dst) const;

    /** Copies L values from src into the window, or zeroes it when src is null. */
    void setWindow (const float* src);

    /** The window's L values, which the caller may change in place; used by later forward calls
        unless the window type is 0. */
    float* getWindowData() noexcept;

    /** Fills the window for a window type 0 to 7 (rectangle, sine, Hann, Hamming, Blackman,
        triangle, squared triangle, zero); other types give the rectangle. */
    void buildWindow (int windowType);

    int getFftSize() const noexcept;
    int getFrameLength() const noexcept;

    /** OR of the results of prepare; 0 when ready. */
    int getStatus() const noexcept;

    /** Ceiling of log2 (n) for n >= 1 (the number of significant bits, less one for a power of
        two); 0 below 1. */
    static int getOrder (int n);

    /** FFT objects live in memory from kvoxfAllocate (alignment 8) and return to kvoxfFree. */
    static void* operator new (std::size_t bytes);
    static void operator delete (void* block);

protected:
    CkvoxfFFT_If (int newFrameLength, int newFftSize);

    CkvoxfFFT_If (const CkvoxfFFT_If&) = delete;
    CkvoxfFFT_If& operator= (const CkvoxfFFT_If&) = delete;

    int fftSize;
    int frameLength;
    float* window = nullptr;
    int status = 0;
};

/** dst = frame x window in the zero-phase layout of an fftSize-float transform (n even, at most
    fftSize): the second half at 0 .. n/2, the first half at fftSize - n/2 .. fftSize; the floats
    between are left as they are. */
void windowToZeroPhase (float* dst, const float* frame, const float* window, int n, int fftSize) noexcept;

/** accumulator[0 .. n) += frame x window back in frame order from the zero-phase layout of an
    fftSize-float transform (n even, at most fftSize): accumulator[i] += frame[fftSize - n/2 + i]
    x window[i] and accumulator[n/2 + i] += frame[i] x window[n/2 + i] for i < n/2. */
void overlapAddZeroPhase (float* accumulator, const float* frame, const float* window, int n, int fftSize) noexcept;

/** The smallest power of two at least n (n itself when it is one), for n from 1 to 2^30;
    0 outside that range, where no such int exists. */
int nextPowerOfTwo (int n);
