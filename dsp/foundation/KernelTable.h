#pragma once

class CkvoxfFFT_If;

/**
    The kernel table: 38 entry points in a fixed order, filled by kvoxfInitialise with the kernel
    set of the installed level (VectorLibrary.h). Callers reach kernels only through it:
    kvoxfKernelTable.kvoxfAdd (dst, src, n).

    All vectors are float arrays with 32-bit signed lengths and no alignment requirement; "dst" is
    read and written in place. The element-wise entries do nothing for a length of 0 or less; the
    statistics entries need a length of at least 1 (kvoxfStdDev at least 2). The packed-spectrum
    entries write their DC (and Nyquist) result before they look at the length.

    Packed spectrum of an FFT of size n: [0] the DC value, [1] the Nyquist value, then real and
    imaginary part of bins 1 .. n/2 - 1 at 2k and 2k + 1. m counts bins including element 0.

    Every set computes the same results (the generic set exactly as written below; the others
    within single-precision accuracy). No entry locks; only kvoxfAllocFloats allocates and only it
    and kvoxfCreateFFT throw (std::bad_alloc).
*/
struct KvoxfKernelTable
{
    /** 0: n floats from kvoxfAllocate, aligned for the set (8, 16 or 32 bytes); contents undefined. */
    float* (*kvoxfAllocFloats) (int n);
    /** 1: frees *floats when not null and sets it to null. */
    void (*kvoxfFreeFloats) (float** floats);
    /** 2: dst[i] = 0. */
    void (*kvoxfZero) (float* dst, int n);
    /** 3: the largest value above -1e37 and its first index, else (-1e37, 0). */
    void (*kvoxfMaxIndex) (const float* src, float* max, int* index, int n);
    /** 4: the smallest value below 1e37 and its first index, else (1e37, 0). */
    void (*kvoxfMinIndex) (const float* src, float* min, int* index, int n);
    /** 5: sum / n. */
    void (*kvoxfMean) (const float* src, float* mean, int n);
    /** 6: square root of (sum of (x - mean)²) / (n - 1). */
    void (*kvoxfStdDev) (const float* src, float* sd, int n);
    /** 7: square root of (sum of x²) / n. */
    void (*kvoxfRms) (const float* src, float* rms, int n);
    /** 8: dst[i] = dst[i] > src[i] ? dst[i] : src[i]. */
    void (*kvoxfMaxEvery) (float* dst, const float* src, int n);
    /** 9: dst[i] += src[i]. */
    void (*kvoxfAdd) (float* dst, const float* src, int n);
    /** 10: dst[i] += c. */
    void (*kvoxfAddConst) (float* dst, float c, int n);
    /** 11: dst[i] -= src[i]. */
    void (*kvoxfSub) (float* dst, const float* src, int n);
    /** 12: dst[i] *= src[i]. */
    void (*kvoxfMul) (float* dst, const float* src, int n);
    /** 13: dst[i] *= c. */
    void (*kvoxfMulConst) (float* dst, float c, int n);
    /** 14: dst[i] /= src[i]. */
    void (*kvoxfDiv) (float* dst, const float* src, int n);
    /** 15: dst[i] += a[i] * b[i]. */
    void (*kvoxfAddProduct) (float* dst, const float* a, const float* b, int n);
    /** 16: dst[i] = its absolute value. */
    void (*kvoxfAbs) (float* dst, int n);
    /** 17: dst[i] = e^dst[i]. */
    void (*kvoxfExp) (float* dst, int n);
    /** 18: dst[i] = square root of dst[i]. */
    void (*kvoxfSqrt) (float* dst, int n);
    /** 19: dst[i] = ln (dst[i] < level ? value : dst[i]). */
    void (*kvoxfFloorLn) (float* dst, float level, float value, int n);
    /** 20: sum of a[i] * b[i]. */
    void (*kvoxfDotProduct) (const float* a, const float* b, float* result, int n);
    /** 21: dst[i] = value where dst[i] < level. */
    void (*kvoxfThresholdLt) (float* dst, float level, float value, int n);
    /** 22: dst[i] = value where dst[i] > level. */
    void (*kvoxfThresholdGt) (float* dst, float level, float value, int n);
    /** 23: split form (re: n/2 + 1 values, im: bins 1 .. n/2 - 1 at k - 1) to packed form of n floats. */
    void (*kvoxfPackSpectrum) (float* packed, const float* re, const float* im, int n);
    /** 24: packed form of n floats to split form. */
    void (*kvoxfUnpackSpectrum) (float* re, float* im, const float* packed, int n);
    /** 25: count interleaved complex values: dst += src. */
    void (*kvoxfAddComplex) (float* dst, const float* src, int count);
    /** 26: dst *= src for packed spectra of m bins (DC and Nyquist as reals). */
    void (*kvoxfMulSpectrum) (float* dst, const float* src, int m);
    /** 27: does nothing. */
    void (*kvoxfNoOp)();
    /** 28: phase[0] = pi; phase[k] = atan2 (Im X[k], Re X[k]) for k = 1 .. m - 1. */
    void (*kvoxfPhaseSpectrum) (float* phase, const float* packed, int m);
    /** 29: acc += a * b for packed spectra of m bins. */
    void (*kvoxfMulAccSpectrum) (float* acc, const float* a, const float* b, int m);
    /** 30: mag[0] = |DC|; mag[k] = |X[k]| for k = 1 .. m - 1. */
    void (*kvoxfMagnitudeSpectrum) (float* mag, const float* packed, int m);
    /** 31: negates the imaginary parts of bins 1 .. n/2 - 1 of a packed spectrum of n floats. */
    void (*kvoxfConjugateSpectrum) (float* packed, int n);
    /** 32: dst[i] = src[i] wrapped into (-pi, pi]. */
    void (*kvoxfWrapPhase) (float* dst, const float* src, int n);
    /** 33: sines[i] = sin (src[i]), cosines[i] = cos (src[i]). */
    void (*kvoxfSinCos) (float* sines, float* cosines, const float* src, int n);
    /** 34: position of bin's real part in the packed spectrum (2 bin). */
    int (*kvoxfSpectrumRealIndex) (int bin, int halfSize);
    /** 35: position of bin's imaginary part (2 bin + 1; bin 0's slot holds the Nyquist value). */
    int (*kvoxfSpectrumImagIndex) (int bin, int halfSize);
    /** 36: creates the set's FFT object; a result code. */
    int (*kvoxfCreateFFT) (CkvoxfFFT_If** out, int frameLength, int zeroPadFactor, int windowType);
    /** 37: destroys an FFT object made by the same set; a result code. */
    int (*kvoxfDestroyFFT) (CkvoxfFFT_If** fft);
};

/** The installed kernels, empty until the first kvoxfInitialise (which runs during static
    initialisation). Read without synchronisation. */
extern KvoxfKernelTable kvoxfKernelTable;

/** The installers of the kernel sets: each writes entries 0-33, 36 and 37 and returns its level.
    The entries of a processor set may only be called on a processor that has its instructions. */
int kvoxfInstallGenericKernels (KvoxfKernelTable& table);
int kvoxfInstallSse2Kernels (KvoxfKernelTable& table);
int kvoxfInstallSse3Kernels (KvoxfKernelTable& table);
int kvoxfInstallSse4Kernels (KvoxfKernelTable& table);
int kvoxfInstallAvxKernels (KvoxfKernelTable& table);
