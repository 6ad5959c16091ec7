#pragma once

#include <cstddef>
#include <vector>

namespace velorin::test::psola
{
/** A tone of fundamental f0 Hz with harmonics up to maxHz, harmonic k at amplitude 1/k, scaled
    to the given peak-free amplitude of the fundamental. */
std::vector<float> makeHarmonicTone (double f0, double sampleRate, std::size_t length, double maxHz = 5000.0,
                                     double amplitude = 0.3);

/** A sung-vowel-like tone: harmonics of f0 up to 5 kHz shaped by formants at 700, 1220 and
    2600 Hz. */
std::vector<float> makeVowelTone (double f0, double sampleRate, std::size_t length, double amplitude = 0.3);

/** The vowel tone with its fundamental gliding linearly from startHz to endHz. */
std::vector<float> makeGlidingVowel (double startHz, double endHz, double sampleRate, std::size_t length,
                                     double amplitude = 0.3);

/** Uniform white noise in [-amplitude, amplitude] from a fixed seed. */
std::vector<float> makeNoise (std::size_t length, double amplitude = 0.5, unsigned seed = 1);

/** The frequency (Hz) near guessHz, within ±20 %, where the Hann-windowed spectrum of
    signal[first .. first + count) peaks, refined to a small fraction of a cent. */
double measureFundamentalHz (const std::vector<float>& signal, std::size_t first, std::size_t count,
                             double sampleRate, double guessHz);

/** 1200 log2 (a / b). */
double centsBetween (double a, double b);

/** Root mean square of signal[first .. first + count). */
double rms (const std::vector<float>& signal, std::size_t first, std::size_t count);
} // namespace velorin::test::psola
