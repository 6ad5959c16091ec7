/*
 * Generates test sines and measures signals against them. fitSine does the central work, solving
 * for the sine, cosine and constant parts at a known frequency, and gainDb compares two such fits;
 * zeroCrossingFrequency estimates a frequency that is not known beforehand. Frequencies are in
 * cycles per sample, so 441 Hz at 44100 Hz is 0.01. Callers must keep first + count within the
 * signal, since no range is checked.
 */
#include "tests/common/SignalMeasures.h"

#include <algorithm>
#include <cmath>

namespace velorin::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;
}

// The offset is a shift in samples and may be fractional; at 0.25 cycles per sample an offset of 1
// equals a phase of π/2.
std::vector<float> makeSine (std::size_t length, double cyclesPerSample, double amplitude, double phase,
                             double offset)
{
    std::vector<float> signal (length);
    for (std::size_t n = 0; n < length; ++n)
        signal[n] = static_cast<float> (amplitude
                                        * std::sin (twoPi * cyclesPerSample * (static_cast<double> (n) + offset)
                                                    + phase));
    return signal;
}

// Needs at least three samples and a frequency that is not a multiple of 0.5. Otherwise the sine,
// cosine and constant are not independent on the samples and the determinant vanishes.
SineFit fitSine (const std::vector<float>& signal, std::size_t first, std::size_t count, double cyclesPerSample)
{
    // Normal equations of y ≈ a·sin + b·cos + c, solved by Cramer's rule.
    double m[3][3] = {};
    double v[3] = {};
    for (std::size_t i = 0; i < count; ++i)
    {
        const double angle = twoPi * cyclesPerSample * static_cast<double> (i);
        const double basis[3] = { std::sin (angle), std::cos (angle), 1.0 };
        const double y = signal[first + i];
        for (int r = 0; r < 3; ++r)
        {
            v[r] += basis[r] * y;
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }

    auto det3 = [] (const double a[3][3])
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
               + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };

    const double d = det3 (m);
    double solution[3];
    for (int k = 0; k < 3; ++k)
    {
        // For unknown k, column k of the matrix is replaced by the right-hand side.
        double mk[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mk[r][c] = c == k ? v[r] : m[r][c];
        solution[k] = det3 (mk) / d;
    }

    SineFit fit;
    // a·sin x + b·cos x equals A·sin(x + φ) with A = hypot(a, b) and φ = atan2(b, a): a = 3 and b
    // = 4 give 5 and about 0.927 rad.
    fit.amplitude = std::hypot (solution[0], solution[1]);
    fit.phase = std::atan2 (solution[1], solution[0]);

    double residual = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double angle = twoPi * cyclesPerSample * static_cast<double> (i);
        const double e = signal[first + i] - (solution[0] * std::sin (angle) + solution[1] * std::cos (angle) + solution[2]);
        residual += e * e;
    }

    fit.residualRms = std::sqrt (residual / static_cast<double> (count));
    const double sineRms = fit.amplitude / std::sqrt (2.0);
    // The floor keeps the ratio finite when the fit is exact. The fitted constant counts neither
    // as signal nor as residual.
    fit.snrDb = 20.0 * std::log10 (sineRms / std::max (fit.residualRms, 1e-30));
    return fit;
}

double zeroCrossingFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count)
{
    double firstCrossing = -1.0, lastCrossing = -1.0;
    int crossings = 0;

    for (std::size_t i = first + 1; i < first + count; ++i)
    {
        const double a = signal[i - 1], b = signal[i];
        // Strictly below, then at or above zero: a sample of exactly 0 on the way up is counted
        // once.
        if (a < 0.0 && b >= 0.0)
        {
            // With a = -1 and b = 3 the crossing lies 0.25 samples after i - 1.
            const double at = static_cast<double> (i - 1) + a / (a - b);
            if (crossings == 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }

    // N crossings span N - 1 periods: crossings at 10, 110 and 210 give 2 / 200 = 0.01. Fewer than
    // two span no period, and the result is 0.
    return crossings < 2 ? 0.0 : (crossings - 1) / (lastCrossing - firstCrossing);
}

double gainDb (const std::vector<float>& input, const std::vector<float>& output, std::size_t first,
               std::size_t count, double cyclesPerSample)
{
    const auto in = fitSine (input, first, count, cyclesPerSample);
    const auto out = fitSine (output, first, count, cyclesPerSample);
    // Constant offsets are fitted separately and do not affect the level; half the amplitude gives
    // about -6.02 dB.
    return 20.0 * std::log10 (out.amplitude / in.amplitude);
}
} // namespace velorin::test
