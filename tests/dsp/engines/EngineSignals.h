#pragma once

#include <cstddef>
#include <vector>

/** Test signals and measures of the engine tests. */
namespace velorin::test
{
/** White noise, uniformly distributed, with the given RMS level. */
std::vector<float> makeNoise (std::size_t length, double rms, unsigned seed);

/** Clicks of the given height every period frames, the first at firstAt: single samples, or
    with width > 1 a raised-cosine pulse of that many frames centred there (a single sample
    can vanish between the points a resampler reads). */
std::vector<float> makeClicks (std::size_t length, std::size_t period, std::size_t firstAt, float height = 1.0f,
                               int width = 1);

/** Positions of the separate bursts of a signal: the largest |sample| of every stretch that
    rises above threshold x the signal's peak, stretches closer than minGap frames joined. */
std::vector<double> findBursts (const std::vector<float>& signal, double threshold, std::size_t minGap);

/** Average power per bin (Hann-windowed frames of fftSize, half overlapping) between two
    frequencies given in cycles per sample, of signal[first .. first + count). */
double bandPower (const std::vector<float>& signal, std::size_t first, std::size_t count, double lowCycles,
                  double highCycles, int fftSize = 4096);

/** Frequency in cycles per sample of the strongest spectral peak of signal[first .. first +
    count): Hann window, zero padding to 8x the next power of two, parabolic interpolation on
    the log magnitude. */
double peakFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count);

/** 1200 log2 (a / b). */
double cents (double a, double b);
} // namespace velorin::test
