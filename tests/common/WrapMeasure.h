#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace velorin::test
{
/** What a listener hears where a loop's last sample is followed by its first. */
struct WrapMeasure
{
    /** The level across the wrap against the loop's usual level, in dB: the windowed level
        farthest from the usual one (negative for a dip). */
    double levelChangeDb = 0.0;

    /** The largest step between two neighbouring samples around the wrap over the largest step
        in the half of the loop away from it: above 1, the wrap jumps further than the signal
        moves elsewhere. */
    double stepRatio = 0.0;
};

/**
    Measures a loop's wrap, or (with join) the same around any other sample of the loop, as a
    reference for signals whose level varies by itself. The level is the RMS over windows of
    window samples (for a sine, one period), slid sample by sample across the join (the loop's
    end to its start, or the sample before join to join), against the median of such windows over
    the whole loop (sampled every window). Steps are looked at within one window of the join.
*/
inline WrapMeasure measureWrap (const std::vector<float>& loop, int window, int join = 0)
{
    WrapMeasure result;
    const int n = (int) loop.size();

    if (window < 1 || n < 4 * window)
        return result;

    const auto at = [&] (int i) { return (double) loop[(size_t) (((i % n) + n) % n)]; };

    const auto rms = [&] (int first) {
        double sum = 0.0;

        for (int i = 0; i < window; ++i)
            sum += at (first + i) * at (first + i);

        return std::sqrt (sum / window);
    };

    std::vector<double> middle;
    double middleStep = 0.0;

    for (int first = 0; first + window <= n; first += window)
        middle.push_back (rms (first));

    // Steps away from the join: the half of the loop opposite it.
    for (int i = join + n / 4; i < join + 3 * n / 4; ++i)
        middleStep = std::max (middleStep, std::abs (at (i + 1) - at (i)));

    std::nth_element (middle.begin(), middle.begin() + (long) middle.size() / 2, middle.end());
    const double reference = middle[middle.size() / 2];

    // Windows that hold the join: they start from window - 1 samples before it to one before it.
    for (int first = join - window + 1; first <= join - 1; ++first)
    {
        const double level = rms (first);
        const double db = 20.0 * std::log10 (std::max (level, 1.0e-9) / std::max (reference, 1.0e-9));

        if (std::abs (db) > std::abs (result.levelChangeDb))
            result.levelChangeDb = db;
    }

    double wrapStep = 0.0;

    for (int i = join - window; i < join + window; ++i)
        wrapStep = std::max (wrapStep, std::abs (at (i + 1) - at (i)));

    result.stepRatio = middleStep > 0.0 ? wrapStep / middleStep : 0.0;
    return result;
}
} // namespace velorin::test
