#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace velorin::test
{
/** amplitude · sin(2π · cyclesPerSample · (n + offset) + phase) for n = 0 .. length-1. */
std::vector<float> makeSine (std::size_t length, double cyclesPerSample, double amplitude = 1.0,
                             double phase = 0.0, double offset = 0.0);

/** The least-squares fit of a sine of known frequency (plus a constant) to a signal. */
struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0;        // of sin(2π f n + phase), n counted from the first sample fitted
    double residualRms = 0.0;  // what the fitted sine does not explain
    double snrDb = 0.0;        // sine power over residual power
};

/** Fits a sine of the given frequency to signal[first .. first+count). */
SineFit fitSine (const std::vector<float>& signal, std::size_t first, std::size_t count, double cyclesPerSample);

/** Frequency in cycles per sample from the upward zero crossings of signal[first .. first+count),
    each located by linear interpolation between its two samples. */
double zeroCrossingFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count);

/** How far measured lies from expected, in cents: 1200 log2 (measured / expected). */
inline double centsBetween (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}

/** Level in dB of a signal's fitted sine relative to the input's fitted sine of the same frequency. */
double gainDb (const std::vector<float>& input, const std::vector<float>& output, std::size_t first,
               std::size_t count, double cyclesPerSample);
} // namespace velorin::test
