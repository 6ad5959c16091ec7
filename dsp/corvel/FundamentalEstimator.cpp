/*
 * Picks likely fundamentals by letting low peaks compete for the amplitude found at their
 * harmonics. estimate first fixes the candidate and harmonic ranges, then builds one harmonic list
 * per candidate, and finally awards amplitude to the strongest candidate round by round. The lists
 * stay fixed while the shared amplitudes shrink, so a win changes what the others can still
 * collect. init must size the tables before estimate runs.
 */
#include "dsp/corvel/FundamentalEstimator.h"

#include <cmath>

void FundamentalEstimator::init (double newSampleRate, int frameSize, int newPeakCapacity, float newLowestHz, float newHighestHz)
{
    (void) frameSize;
    sampleRate = newSampleRate;
    peakCapacity = newPeakCapacity;
    lowestHz = newLowestHz;
    highestHz = newHighestHz;
    // The most peaks that fit between the candidate limits at two bins per peak.
    candidateCapacity = static_cast<int> (std::ceil (peakCapacity / (sampleRate / 2.0) * (1000.0 - 20.0)));
    // Odd reciprocals: 1, 1/3, 1/5 and so on, so low harmonics count most.
    for (int n = 1; n <= maxHarmonic; ++n)
        weights[n] = 1.0f / static_cast<float> (2 * n - 1);

    harmonics.setSize (candidateCapacity * peakCapacity);
    harmonicCounts.setSize (candidateCapacity);
    scores.setSize (candidateCapacity);
    amplitudes.setSize (peakCapacity);
}

void FundamentalEstimator::setRange (float newLowestHz, float newHighestHz) noexcept
{
    lowestHz = newLowestHz;
    highestHz = newHighestHz;
}

int FundamentalEstimator::estimate (const SpectralPeak* peaks, int numPeaks, const float* magnitude, Candidate* out) noexcept
{
    numPeaks = numPeaks < peakCapacity ? numPeaks : peakCapacity;
    int first = 0;
    while (first < numPeaks && peaks[first].frequency < lowestHz)
        ++first;
    if (first >= numPeaks)
        return 0;

    int lastCandidate = first;
    while (lastCandidate + 1 < numPeaks && peaks[lastCandidate + 1].frequency <= highestHz)
        ++lastCandidate;
    int lastHarmonic = first;
    while (lastHarmonic + 1 < numPeaks && peaks[lastHarmonic + 1].frequency <= harmonicSearchLimitHz)
        ++lastHarmonic;
    if (peaks[first].frequency > harmonicSearchLimitHz)
        return 0;
    // Keeps the candidate lists inside the storage sized by init; the highest candidates are the
    // ones given up.
    if (lastCandidate - first + 1 > candidateCapacity)
        lastCandidate = first + candidateCapacity - 1;

    const int numCandidates = lastCandidate - first + 1;
    float total = 0.0f;
    for (int p = first; p <= lastHarmonic; ++p)
    {
        amplitudes[p] = magnitude[peaks[p].peakBin];
        total += amplitudes[p];
    }

    const double tolerance = std::pow (2.0, toleranceCents / 1200.0);
    for (int c = 0; c < numCandidates; ++c)
    {
        const double fc = peaks[first + c].frequency;
        Harmonic* list = harmonics.data() + c * peakCapacity;
        int count = 0;
        for (int p = first + c; p <= lastHarmonic; ++p)
        {
            const double f = peaks[p].frequency;
            // The two roundings agree only when exactly one whole number lies within the tolerance
            // of f / fc. A ratio of 2.01 gives 2 and 2 and counts as harmonic 2; 2.5 gives 2 and 3
            // and is skipped.
            const double below = std::floor (f * tolerance / fc);
            const double above = std::ceil (f / (fc * tolerance));
            if (below != above || below < 1.0 || below > maxHarmonic)
                continue;
            list[count++] = { p, weights[static_cast<int> (below)] };
        }
        harmonicCounts[c] = count;
        scores[c] = 0.0f;
    }

    const float limit = stopFraction * total;
    for (int iteration = 0; iteration < maxIterations && total > limit; ++iteration)
    {
        int best = -1;
        float bestValue = 0.0f;
        for (int c = 0; c < numCandidates; ++c)
        {
            const Harmonic* list = harmonics.data() + c * peakCapacity;
            float value = 0.0f;
            for (int h = 0; h < harmonicCounts[c]; ++h)
                value += list[h].weight * amplitudes[list[h].peak];
            // The strict comparison lets the lower candidate win a tie and leaves best at -1 when
            // nothing is left to explain.
            if (value > bestValue)
            {
                bestValue = value;
                best = c;
            }
        }
        if (best < 0)
            break;

        const Harmonic* list = harmonics.data() + best * peakCapacity;
        float explained = 0.0f;
        for (int h = 0; h < harmonicCounts[best]; ++h)
        {
            float& amplitude = amplitudes[list[h].peak];
            explained += list[h].weight * amplitude;
            // With amplitudes 1.0, 0.6 and 0.3 at 100, 200 and 300 Hz, the first candidate scores
            // 1.26 and leaves 0, 0.4 and 0.24. The peak at 200 Hz then wins the next round.
            amplitude *= 1.0f - list[h].weight;
        }
        // Accumulates, because a candidate can win again with the remains of its harmonics.
        scores[best] += explained;

        total = 0.0f;
        for (int p = first; p <= lastHarmonic; ++p)
            total += amplitudes[p];
    }

    int selected = 0;
    for (int c = 0; c < numCandidates; ++c)
        if (scores[c] != 0.0f)
            out[selected++] = { first + c, scores[c] };
    return selected;
}
