#pragma once

#include "dsp/engines/VocoderSupport.h"

#include <cmath>

/** Frame work both phase vocoders share. Internal to the engines library. */
namespace vocoderframes
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;

/** x wrapped into (-pi, pi]. */
inline float wrapPhase (float x) noexcept
{
    return std::floor (-(x + pi) / twoPi) * twoPi + x + twoPi;
}

/** Moves the frame left by hop and appends hop frames of input. */
void shiftInput (float* frame, const float* input, int N, int hop) noexcept;

/** Magnitude of every bin (DC and Nyquist halved) and the phase into phase (F/2 values). */
void measureSpectrum (const float* spectrum, float* magnitude, float* phase, int F) noexcept;

/** cos(2 pi i / (N - 1)) for i < N. */
void fillCosineTable (float* table, int N, float* ramp, float* sines) noexcept;

/** (0.53836 - 0.46164 cosineTable[i])^power for i < N. */
void hammingPower (float* window, const float* cosineTable, int N, int power) noexcept;

/** expectedAdvance[k] = k x 2 pi hop / F for k < F. */
void fillExpectedAdvance (float* expectedAdvance, int hop, int F) noexcept;

/** Sums the region search of pickPeaks tests at once. */
constexpr int regionSearchWidth = 8;

/** What peak picking reads and writes. previousStates is null for the low-cost rules. */
struct PeakPicking
{
    int fftSize, numBins, analysisHop;
    const float* phaseIncrement;
    const float* magnitude;
    const KvoxTransientState_t* previousStates;
    int* peaks;
    int* peakOfBin;
    int* candidates;
    int* regionSums; // numBins + regionSearchWidth + fftSize / 2 ints of scratch for the regions
    bool lowCost;
};

/** Picks the peaks of one frame, assigns every bin below numBins to a peak (peakOfBin) and
    returns the number of peaks. */
int pickPeaks (const PeakPicking& p) noexcept;

/** Relative change of the bins [first, end) against the reference magnitudes:
    sum of (m - ref)^2 over terms above 1e-14, over 1e-24 + sum of ref^2. */
float regionFlux (const float* magnitude, const float* reference, int first, int end) noexcept;

/** Rotates the bins [1, numBins) of a packed spectrum by their peak's rotation. */
inline void rotateBin (float* dst, const float* src, int bin, float c, float s) noexcept
{
    const float re = src[2 * bin], im = src[2 * bin + 1];
    dst[2 * bin] = re * c - im * s;
    dst[2 * bin + 1] = im * c + re * s;
}

/** Moves every row of a buffer's row table down by one, the last row becoming row 0. */
void rotateRows (CTBuffer<float>& buffer) noexcept;
} // namespace vocoderframes
