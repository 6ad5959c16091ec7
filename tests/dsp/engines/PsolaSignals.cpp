/*
 * Builds the test signals for the pitch tests sample by sample in double precision and measures
 * what comes back. The tone makers sum sines at multiples of a fundamental; the vowel ones weight
 * them with a fixed formant curve relative to the first harmonic, so the fundamental's weight is
 * 1. The frequency measurement evaluates a windowed spectrum at single, freely chosen frequencies
 * rather than on an FFT grid, which lets it search between bins. No state is kept between calls,
 * so equal arguments repeat equal results.
 */
#include "PsolaSignals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace velorin::test::psola
{
namespace
{
constexpr double twoPi = 6.283185307179586;

double formantGain (double hz)
{
    // Three resonances of about 100 Hz bandwidth over a gentle tilt.
    const double formants[3] = { 700.0, 1220.0, 2600.0 };
    const double widths[3] = { 110.0, 120.0, 160.0 };
    double gain = 0.05;
    for (int i = 0; i < 3; ++i)
    {
        // One width away from its centre a resonance has fallen to half its height: at 810 Hz, d
        // is 1 for the first and its term is 0.5. The divisor i + 1 makes the peaks 1, 1/2 and 1/3
        // high.
        const double d = (hz - formants[i]) / widths[i];
        gain += 1.0 / (1.0 + d * d) / (i + 1);
    }
    return gain;
}

/** Hann-windowed DTFT magnitude at hz. */
double spectrumAt (const std::vector<float>& signal, std::size_t first, std::size_t count, double sampleRate, double hz)
{
    double re = 0.0, im = 0.0;
    const double w = twoPi * hz / sampleRate;
    for (std::size_t i = 0; i < count; ++i)
    {
        // The window reaches zero at both ends by dividing by count - 1, so count has to be at
        // least 2. The caller also keeps first + count within the signal, as nothing here checks
        // it.
        const double hann = 0.5 - 0.5 * std::cos (twoPi * static_cast<double> (i) / static_cast<double> (count - 1));
        const double x = hann * signal[first + i];
        re += x * std::cos (w * static_cast<double> (i));
        im -= x * std::sin (w * static_cast<double> (i));
    }
    return std::hypot (re, im);
}
} // namespace

std::vector<float> makeHarmonicTone (double f0, double sampleRate, std::size_t length, double maxHz, double amplitude)
{
    std::vector<float> tone (length);
    for (std::size_t n = 0; n < length; ++n)
    {
        double sum = 0.0;
        // f0 must be positive for this loop to end. At 220 Hz and a 5000 Hz limit it adds 22
        // harmonics, the last at 4840 Hz; maxHz is not compared with half the sample rate.
        for (int k = 1; k * f0 <= maxHz; ++k)
            sum += std::sin (twoPi * k * f0 * static_cast<double> (n) / sampleRate) / k;
        tone[n] = static_cast<float> (amplitude * sum);
    }
    return tone;
}

std::vector<float> makeVowelTone (double f0, double sampleRate, std::size_t length, double amplitude)
{
    std::vector<double> gains;
    for (int k = 1; k * f0 <= 5000.0; ++k)
        gains.push_back (formantGain (k * f0));
    // Needs f0 in (0, 5000], otherwise gains holds no first entry.
    const double g1 = gains[0];
    std::vector<float> tone (length);
    for (std::size_t n = 0; n < length; ++n)
    {
        double sum = 0.0;
        // Here k counts from 0, so entry k is harmonic k + 1. The phase offset grows with the
        // square of k (0, 0.7, 2.8, ...), which keeps the harmonics from all starting in phase.
        for (std::size_t k = 0; k < gains.size(); ++k)
            sum += gains[k] / g1 * std::sin (twoPi * static_cast<double> (k + 1) * f0 * static_cast<double> (n) / sampleRate + 0.7 * static_cast<double> (k * k));
        // Dividing by the number of harmonics bounds the level: at 200 Hz there are 25, so
        // amplitude 0.3 gives a fundamental of 0.024.
        tone[n] = static_cast<float> (amplitude * sum / static_cast<double> (gains.size()) * 2.0);
    }
    return tone;
}

std::vector<float> makeGlidingVowel (double startHz, double endHz, double sampleRate, std::size_t length, double amplitude)
{
    // Harmonic k of the vowel at its formant gain for the current fundamental; phases accumulate.
    std::vector<float> tone (length);
    // One running phase per harmonic, matching the k <= 64 bound below. That bound takes over from
    // the 5000 Hz limit once f0 is under 78.125 Hz.
    std::vector<double> phases (64, 0.0);
    for (std::size_t n = 0; n < length; ++n)
    {
        const double f0 = startHz + (endHz - startHz) * static_cast<double> (n) / static_cast<double> (length);
        const double g1 = formantGain (f0);
        double sum = 0.0;
        int count = 0;
        for (int k = 1; k * f0 <= 5000.0 && k <= 64; ++k)
        {
            // The phase is summed step by step because multiplying the current f0 by n would bend
            // the pitch: a glide from 100 to 200 Hz would then sound at 300 Hz by its end.
            phases[static_cast<std::size_t> (k - 1)] += twoPi * k * f0 / sampleRate;
            sum += formantGain (k * f0) / g1 * std::sin (phases[static_cast<std::size_t> (k - 1)] + 0.7 * (k - 1) * (k - 1));
            ++count;
        }
        // The divisor follows the number of harmonics under 5000 Hz, which changes during the
        // glide; the floor of 1 yields silence instead of 0 / 0 when there are none.
        tone[n] = static_cast<float> (amplitude * sum / std::max (count, 1) * 2.0);
    }
    return tone;
}

std::vector<float> makeNoise (std::size_t length, double amplitude, unsigned seed)
{
    // A local generator makes the sequence depend on the seed alone, not on earlier calls.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-amplitude, amplitude);
    std::vector<float> noise (length);
    for (auto& x : noise)
        x = static_cast<float> (distribution (generator));
    return noise;
}

double measureFundamentalHz (const std::vector<float>& signal, std::size_t first, std::size_t count,
                             double sampleRate, double guessHz)
{
    // A coarse scan, then golden-section refinement around the best point.
    double best = guessHz, bestValue = -1.0;
    // About 200 spectra are taken, 0.2 % of the guess apart: for 220 Hz, from 176 to 264 Hz in
    // steps of 0.44 Hz.
    for (double hz = guessHz * 0.8; hz <= guessHz * 1.2; hz += guessHz * 0.002)
    {
        const double value = spectrumAt (signal, first, count, sampleRate, hz);
        if (value > bestValue)
        {
            bestValue = value;
            best = hz;
        }
    }
    // The bracket is one scan step either side of the best point, and is taken to hold a single
    // peak. Forty rounds shrink it by 0.618 each, to some 4e-9 of its width.
    double lo = best - guessHz * 0.002, hi = best + guessHz * 0.002;
    const double ratio = 0.6180339887498949;
    for (int i = 0; i < 40; ++i)
    {
        const double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        if (spectrumAt (signal, first, count, sampleRate, a) > spectrumAt (signal, first, count, sampleRate, b))
            hi = b;
        else
            lo = a;
    }
    return 0.5 * (lo + hi);
}

double centsBetween (double a, double b)
{
    // Positive when a is the higher: 440 against 220 gives 1200. Both must be positive.
    return 1200.0 * std::log2 (a / b);
}

double rms (const std::vector<float>& signal, std::size_t first, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double> (signal[first + i]) * signal[first + i];
    return count > 0 ? std::sqrt (sum / static_cast<double> (count)) : 0.0;
}
} // namespace velorin::test::psola
