#pragma once

#include "dsp/foundation/FFT.h"

/**
    The FFT classes of the kernel sets. CkvoxfFFTGen belongs to the generic set and carries a
    radix-4 real FFT of its own; the four others run the vector-primitive kit's real FFT of their
    processor generation. Each set's kvoxfCreateFFT and kvoxfDestroyFFT (declared at the end) make
    and destroy only objects of its own class.
*/
class CkvoxfFFTGen final : public CkvoxfFFT_If
{
public:
    CkvoxfFFTGen (int newFrameLength, int newFftSize, int newWindowType);
    ~CkvoxfFFTGen() override;

    void forward (float* spectrum, const float* frame) override;
    void inverse (float* frame, const float* spectrum) override;
    int prepare() override;
    void release() override;
    void allocate() override;

private:
    void buildTables();
    void transform (float* data, bool inverseDirection);

    int* workTable = nullptr;      // [0], [1]: size the tables were built for; then the bit-reversal table
    float* twiddleTable = nullptr; // cos and sin of 2 pi k / N for k < N/2
    float* scratch = nullptr;      // N floats
    int windowType;
};

/** The state the kit-based classes share: the kit's transform handle and its three buffers. */
class CkvoxfFFTKit : public CkvoxfFFT_If
{
protected:
    CkvoxfFFTKit (int newFrameLength, int newFftSize, int newWindowType);
    ~CkvoxfFFTKit() override;   // defined out of line: no copy of it is built for a processor set

    void* kitHandle = nullptr;     // the kit's transform state, inside kitMemory
    void* kitWork = nullptr;
    void* kitInit = nullptr;
    void* kitMemory = nullptr;
    float* scratch = nullptr;      // N floats
    int windowType;
};

// The four kit-based classes, one per processor set, declared alike; FftKitSet.inl defines each
// over its set's kit variant.
#define VELORIN_DECLARE_FFT_KIT_CLASS(Name)                                                                        \
    class Name final : public CkvoxfFFTKit                                                                         \
    {                                                                                                              \
    public:                                                                                                        \
        Name (int newFrameLength, int newFftSize, int newWindowType);                                              \
        ~Name() override;                                                                                          \
        void forward (float* spectrum, const float* frame) override;                                               \
        void inverse (float* frame, const float* spectrum) override;                                               \
        void forwardScaled (float* spectrum, const float* frame, float scale) override;                            \
        void forwardZeroPhase (float* spectrum, const float* frame, const float* window, int frameLength,         \
                               float scale, float* layout) override;                                               \
        void forwardProductCrossSpectrum (float* dst, const float* a, const float* b, int shift, float scale,      \
                                          const float* x, float* scratch) override;                                \
        void inverseOverlapAdd (float* accumulator, const float* window, int frameLength, float* frame,           \
                                const float* spectrum) override;                                                   \
        int prepare() override;                                                                                    \
        void release() override;                                                                                   \
        void allocate() override;                                                                                  \
    };

VELORIN_DECLARE_FFT_KIT_CLASS (CkvoxfFFTAVX)
VELORIN_DECLARE_FFT_KIT_CLASS (CkvoxfFFTSSE4)
VELORIN_DECLARE_FFT_KIT_CLASS (CkvoxfFFTSSE3)
VELORIN_DECLARE_FFT_KIT_CLASS (CkvoxfFFTSSE2)
#undef VELORIN_DECLARE_FFT_KIT_CLASS

namespace velorin::kernels
{
/** The checks and steps every set's kvoxfCreateFFT shares: *out = null; 5000003 for a zero-pad
    factor below 1, a frame length below 1, not a multiple of 4, or either not a power of two
    (in that order), for a window type outside 0 to 7, and for a size N beyond the largest the
    kit transforms; then make (L, N, windowType), allocate, and 1000001 (object destroyed) when
    the status is not 0. std::bad_alloc destroys the object and propagates. */
int createFft (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType,
               CkvoxfFFT_If* (*make) (int frameLength, int fftSize, int windowType));

/** 5000003 when *fft is null or not isOwnClass; else deletes it, nulls *fft and returns 0. */
int destroyFft (CkvoxfFFT_If** fft, bool (*isOwnClass) (const CkvoxfFFT_If*));

// Kernel table entries 36 and 37 of each set.
namespace generic
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
int destroyFFT (CkvoxfFFT_If** fft);
}
namespace sse2
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
int destroyFFT (CkvoxfFFT_If** fft);
}
namespace sse3
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
int destroyFFT (CkvoxfFFT_If** fft);
}
namespace sse4
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
int destroyFFT (CkvoxfFFT_If** fft);
}
namespace avx
{
int createFFT (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
int destroyFFT (CkvoxfFFT_If** fft);
}
} // namespace velorin::kernels
