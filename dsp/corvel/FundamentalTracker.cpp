/*
 * Follows fundamentals from frame to frame and turns them into pitch ratios for the peaks of a
 * delayed frame. update records the newest frame in each track's ring: estimator candidates are
 * matched first, remaining peaks then bridge gaps, and leftover candidates start new tracks.
 * decide later reads the same rings around an older slot, chooses a smoothed ratio per track and
 * spreads it over the harmonics. Each slot must therefore go through update before decide uses it,
 * and the peak list given to decide must be the one recorded for that slot.
 */
#include "dsp/corvel/FundamentalTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** Keeps the predictor's division finite for a zero last frequency. */
constexpr float predictorEpsilon = 2.2204e-16f;
} // namespace

void FundamentalTrack::init (int ringLength)
{
    peakIndex.setSize (ringLength);
    frequency.setSize (ringLength);
    magnitude.setSize (ringLength);
    state.setSize (ringLength);
    ratio.setSize (ringLength);
    start (0.0f);
}

// Wipes the whole history, since a reused pool entry would otherwise show its former track's
// slots. A gapStart or endAge of -1 means no gap and not ended.
void FundamentalTrack::start (float frequencyHz) noexcept
{
    age = 0;
    gapStart = -1;
    endAge = -1;
    predictedFrequency = frequencyHz;
    predictorWeight = 1.0f;
    lastFrequency = 0.0f;
    peakIndex.fill (-1);
    frequency.clear();
    magnitude.clear();
    state.clear();
    ratio.clear();
}

// Resetting the ratio matters: decide reads 0 as "no earlier decision", and the slot may still
// hold a value from the ring's previous round.
void FundamentalTrack::setSlot (int slot, int peak, float frequencyHz, float magnitudeValue, int newState) noexcept
{
    peakIndex[slot] = peak;
    frequency[slot] = frequencyHz;
    magnitude[slot] = magnitudeValue;
    state[slot] = newState;
    ratio[slot] = 0.0f;
}

void FundamentalTracker::init (int newRingLength, int poolSize, int newPeakCapacity)
{
    ringLength = newRingLength;
    peakCapacity = newPeakCapacity;
    pool.create (poolSize);
    for (auto& track : pool)
        track.init (ringLength);
    inUse.setSize (poolSize);
    active.setSize (poolSize);
    eligible.setSize (poolSize);
    matched.setSize (poolSize);
    decisionOrder.setSize (poolSize);
    listed.setSize (peakCapacity);
    claimedBy.setSize (peakCapacity);
    claimCost.setSize (peakCapacity);
    isCandidate.setSize (peakCapacity);
    harmonicNumber.setSize (peakCapacity);
    unmatchedCandidates.setSize (peakCapacity);
    medianWork.setSize (ringLength);
    reset();
}

void FundamentalTracker::reset() noexcept
{
    for (auto& track : pool)
        track.start (0.0f);
    inUse.clear();
    numActive = 0;
}

// Closes the hole by moving later entries down, so the order of active is kept. The track's data
// is left alone until start clears it for reuse.
void FundamentalTracker::remove (int activePosition) noexcept
{
    inUse[active[activePosition]] = false;
    for (int i = activePosition; i + 1 < numActive; ++i)
        active[i] = active[i + 1];
    --numActive;
}

// matched is indexed by track and holds a position in listed, not a peak index. The listed peaks
// need to be in ascending frequency, because the last one is taken as the highest.
void FundamentalTracker::matchOne (int track, const SpectralPeak* peaks, int previousSlot) noexcept
{
    const float tolerance = static_cast<float> (std::pow (2.0, matchingToleranceCents / 1200.0) - 1.0);
    const float highest = numListed > 0 ? peaks[listed[numListed - 1]].frequency : 0.0f;

    // A track that loses its peak to a cheaper claim is matched again at once; every steal
    // lowers a peak's claim cost strictly, so this ends.
    for (int current = track; current >= 0;)
    {
        FundamentalTrack& t = pool[current];
        matched[current] = -1;
        const float lo = std::min (frequencyLimit, (1.0f - tolerance) * t.predictedFrequency);
        const float hi = std::min (frequencyLimit, (1.0f + tolerance) * t.predictedFrequency);
        if (lo > highest)
            return;

        int best = -1;
        float bestCost = std::numeric_limits<float>::infinity();
        for (int j = 0; j < numListed; ++j)
        {
            const SpectralPeak& p = peaks[listed[j]];
            if (p.frequency < lo || p.frequency > hi)
                continue;
            // A product, so agreement in either magnitude or frequency alone already makes the
            // cost 0. After a gap the stored magnitude is 0, and the cost becomes the peak's
            // magnitude times its distance from the prediction.
            const float cost = std::abs (p.magnitude - t.magnitude[previousSlot]) * std::abs (p.frequency - t.predictedFrequency);
            // A claimed peak can be taken only at a strictly lower cost; on a tie the present
            // holder keeps it.
            if (claimedBy[j] >= 0 && ! (claimCost[j] > cost))
                continue;
            if (cost < bestCost)
            {
                bestCost = cost;
                best = j;
            }
        }
        if (best < 0)
            return;

        const int loser = claimedBy[best];
        claimedBy[best] = current;
        claimCost[best] = bestCost;
        matched[current] = best;
        current = loser;
    }
}

// Clears the claims first, which also makes old claimCost values harmless, as they are read only
// for claimed peaks.
void FundamentalTracker::match (const int* tracks, int numTracks, const SpectralPeak* peaks, int previousSlot) noexcept
{
    for (int j = 0; j < numListed; ++j)
        claimedBy[j] = -1;
    for (int i = 0; i < numTracks; ++i)
        matched[tracks[i]] = -1;
    for (int i = 0; i < numTracks; ++i)
        matchOne (tracks[i], peaks, previousSlot);
}

void FundamentalTracker::update (int slot, const SpectralPeak* peaks, int numPeaks, const FundamentalEstimator::Candidate* candidates,
                                 int numCandidates) noexcept
{
    slot = ringSlot (slot);
    const int previousSlot = ringSlot (slot - 1);
    numPeaks = std::min (numPeaks, peakCapacity);
    numCandidates = std::min (numCandidates, peakCapacity);

    // Ages advance before anything else, so a track's age in this frame equals the frames since
    // its birth, and gapStart and endAge can be compared with it.
    for (int i = 0; i < numActive; ++i)
        ++pool[active[i]].age;

    // Runs backwards because remove shifts the later entries down, and those have already been
    // visited.
    for (int i = numActive; --i >= 0;)
    {
        FundamentalTrack& t = pool[active[i]];
        if (t.isAlive())
            continue;
        // An ended track stays for delayFrames more frames, so decide can still use its earlier
        // slots. Until then each new slot is overwritten as ended, or old data would reappear
        // there.
        if (t.age - t.endAge > delayFrames)
            remove (i);
        else
            t.setSlot (slot, -1, 0.0f, 0.0f, trackStateEnded);
    }

    // Candidates against the alive tracks.
    numListed = 0;
    for (int p = 0; p < numPeaks; ++p)
        isCandidate[p] = false;
    for (int c = 0; c < numCandidates; ++c)
    {
        listed[numListed++] = candidates[c].peak;
        isCandidate[candidates[c].peak] = true;
    }
    int numEligible = 0;
    for (int i = 0; i < numActive; ++i)
        if (pool[active[i]].isAlive())
            eligible[numEligible++] = active[i];
    match (eligible.data(), numEligible, peaks, previousSlot);

    for (int i = 0; i < numEligible; ++i)
    {
        const int index = eligible[i];
        FundamentalTrack& t = pool[index];
        if (matched[index] >= 0)
        {
            const SpectralPeak& p = peaks[listed[matched[index]]];
            t.setSlot (slot, listed[matched[index]], p.frequency, p.magnitude, trackStateMatched);
            // Only a match with a candidate closes the gap. A track continued by another peak
            // below keeps its gapStart and still ends if no candidate returns.
            t.gapStart = -1;
            continue;
        }
        // The first miss opens the gap and the track ends gapFrames later. With gapFrames 3 and a
        // gap from age 10, ages 10 to 12 count as gap and age 13 ends it.
        int newState = trackStateGap;
        if (gapFrames <= 0)
            newState = trackStateEnded;
        else if (t.gapStart == -1)
            t.gapStart = t.age;
        else if (t.age - t.gapStart >= gapFrames)
            newState = trackStateEnded;
        if (newState == trackStateEnded)
            t.endAge = t.age;
        t.setSlot (slot, -1, 0.0f, 0.0f, newState);
    }

    // Remember which candidates found no track before the listed peaks change (listed
    // position c is candidate c).
    int numUnmatched = 0;
    for (int c = 0; c < numCandidates; ++c)
        if (claimedBy[c] < 0)
            unmatchedCandidates[numUnmatched++] = c;

    // Other peaks continue the tracks that are in a gap.
    numListed = 0;
    for (int p = 0; p < numPeaks; ++p)
        if (! isCandidate[p])
            listed[numListed++] = p;
    int numInGap = 0;
    for (int i = 0; i < numActive; ++i)
    {
        const FundamentalTrack& t = pool[active[i]];
        if (t.isAlive() && t.gapStart != -1)
            eligible[numInGap++] = active[i];
    }
    match (eligible.data(), numInGap, peaks, previousSlot);
    for (int i = 0; i < numInGap; ++i)
    {
        const int index = eligible[i];
        if (matched[index] < 0)
            continue;
        const int peak = listed[matched[index]];
        pool[index].setSlot (slot, peak, peaks[peak].frequency, peaks[peak].magnitude, trackStateContinued);
    }

    for (int i = 0; i < numActive; ++i)
    {
        FundamentalTrack& t = pool[active[i]];
        if (t.state[slot] != trackStateMatched && t.state[slot] != trackStateContinued)
            continue;
        const float b = t.frequency[slot];
        // A one-weight adaptive predictor, corrected by the last prediction error. Steady at 200
        // Hz and then 202 Hz, the weight goes from 1 to 1.01 and the next prediction is 204.02 Hz.
        // A new track has a last frequency of 0, so its first match leaves the weight at 1.
        t.predictorWeight += t.lastFrequency / (t.lastFrequency * t.lastFrequency + predictorEpsilon) * (b - t.predictedFrequency);
        t.lastFrequency = b;
        t.predictedFrequency = t.predictorWeight * b;
    }

    // Unmatched candidates start tracks while the pool has room.
    for (int u = 0; u < numUnmatched && numActive < pool.size(); ++u)
    {
        const auto& candidate = candidates[unmatchedCandidates[u]];
        int free = 0;
        // Ends without a bounds check, because the loop condition guarantees fewer active tracks
        // than pool entries.
        while (inUse[free])
            ++free;
        inUse[free] = true;
        active[numActive++] = free;
        FundamentalTrack& t = pool[free];
        const SpectralPeak& p = peaks[candidate.peak];
        // start has to come before setSlot, as it clears every slot.
        t.start (p.frequency);
        t.setSlot (slot, candidate.peak, p.frequency, p.magnitude, trackStateMatched);
    }
}

// Works in three passes: a ratio for each track present in the delayed slot, distribution to the
// peaks, then normalisation of the weights.
void FundamentalTracker::decide (int delayedSlot, int newestSlot, AnalysisFrame& delayed, const PitchRegion* rows, int numRows,
                                 float correction, float smoothing) noexcept
{
    delayedSlot = ringSlot (delayedSlot);
    newestSlot = ringSlot (newestSlot);
    const int delayBack = ringSlot (newestSlot - delayedSlot);
    const int previousSlot = ringSlot (delayedSlot - 1);

    int count = 0;
    for (int i = 0; i < numActive; ++i)
    {
        const int s = pool[active[i]].state[delayedSlot];
        if (s == trackStateMatched || s == trackStateContinued)
            decisionOrder[count++] = active[i];
    }
    // Highest fundamental first, so that the smaller harmonic number claims a shared peak. With
    // tracks at 300 and 200 Hz in the same group, a peak at 600 Hz goes to 300 as harmonic 2, and
    // 200 is refused as harmonic 3.
    std::sort (decisionOrder.data(), decisionOrder.data() + count, [this, delayedSlot] (int a, int b) {
        return pool[a].frequency[delayedSlot] > pool[b].frequency[delayedSlot];
    });

    for (int i = 0; i < count; ++i)
    {
        FundamentalTrack& t = pool[decisionOrder[i]];

        // The median frequency over the delay window around the decided frame.
        const int earliest = std::min ({ t.age, delayBack + delayFrames, ringLength - 1 });
        // Stops just before the ending: at age 20 with endAge 18, the newest slot used lies 3
        // frames back, at age 17.
        const int latest = t.endAge != -1 ? t.age - t.endAge + 1 : 0;
        int n = 0;
        for (int back = earliest; back >= latest; --back)
        {
            const float f = t.frequency[ringSlot (newestSlot - back)];
            // Slots without a peak store frequency 0 and must not pull the median down.
            if (f != 0.0f)
                medianWork[n++] = f;
        }
        float median = t.frequency[delayedSlot];
        if (n > 0)
        {
            std::sort (medianWork.data(), medianWork.data() + n);
            median = (n % 2 == 1) ? medianWork[n / 2] : 0.5f * (medianWork[n / 2 - 1] + medianWork[n / 2]);
        }

        float target = 1.0f;
        for (int r = 0; r < numRows; ++r)
        {
            // The early exit relies on rows being sorted by ascending bounds. A median between two
            // rows keeps the target at 1.
            if (median < rows[r].lowerBound)
                break;
            if (median < rows[r].upperBound)
            {
                // The median selects the row, so a brief excursion does not switch notes, while
                // the ratio is computed from this frame's own frequency.
                target = rows[r].ratioFor (t.frequency[delayedSlot], correction);
                break;
            }
        }

        const float previous = t.ratio[previousSlot];
        // With smoothing 0.9, a previous ratio of 1.0 and a target of 1.06, the result is 1.006. A
        // new track, or one returning from a slot without a peak, goes straight to the target.
        t.ratio[delayedSlot] = previous != 0.0f ? smoothing * previous + (1.0f - smoothing) * target : target;
    }

    SpectralPeak* peaks = delayed.peaks.data();
    const int numPeaks = delayed.peakCount;
    for (int p = 0; p < numPeaks; ++p)
        harmonicNumber[p] = -1;

    const float below = static_cast<float> (std::pow (2.0, -harmonicToleranceCents / 1200.0));
    const float above = static_cast<float> (std::pow (2.0, harmonicToleranceCents / 1200.0));
    // Tracks with a ratio of exactly 1 go first. The harmonic numbers they leave then keep moved
    // tracks from adding to the same peaks at a higher harmonic number.
    for (int group = 0; group < 2; ++group)
    {
        for (int i = 0; i < count; ++i)
        {
            const FundamentalTrack& t = pool[decisionOrder[i]];
            const float x = t.ratio[delayedSlot];
            if ((x == 1.0f) != (group == 0))
                continue;
            const int q = t.peakIndex[delayedSlot];
            if (q < 0 || q >= numPeaks)
                continue;
            const float fq = peaks[q].frequency;
            const float mq = peaks[q].magnitude;
            peaks[q].addRatio (x, mq);

            // The cursor only moves forward through the ascending peaks, so one track counts a
            // peak for at most one harmonic.
            int cursor = q;
            for (int h = 2; h <= maxHarmonic && cursor < numPeaks; ++h)
            {
                const float fn = static_cast<float> (h) * fq;
                if (fn > harmonicCeiling)
                    break;
                while (cursor < numPeaks && peaks[cursor].frequency < fn * below)
                    ++cursor;
                for (; cursor < numPeaks && peaks[cursor].frequency < fn * above; ++cursor)
                {
                    if (harmonicNumber[cursor] == -1 || h <= harmonicNumber[cursor])
                    {
                        harmonicNumber[cursor] = h;
                        // The weight falls with the square of the harmonic number: a quarter of
                        // the fundamental's magnitude at harmonic 2, a ninth at harmonic 3.
                        peaks[cursor].addRatio (x, mq / static_cast<float> (h * h));
                    }
                }
            }
        }
    }

    for (int p = 0; p < numPeaks; ++p)
    {
        SpectralPeak& peak = peaks[p];
        float sum = 0.0f;
        for (int j = 0; j < peak.ratioCount; ++j)
            sum += std::abs (peak.weights[j]);
        // Makes the weights sum to 1, so a peak shared by several ratios keeps its overall level.
        // A zero sum is left as it is to avoid dividing by zero.
        if (sum > 0.0f)
            for (int j = 0; j < peak.ratioCount; ++j)
                peak.weights[j] /= sum;
    }
}
