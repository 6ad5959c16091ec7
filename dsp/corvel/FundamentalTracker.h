#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/corvel/FundamentalEstimator.h"
#include "dsp/corvel/PitchRegion.h"
#include "dsp/foundation/Vector.h"

/** States of a track in one frame. */
enum FundamentalTrackState
{
    trackStateUnset = 0,
    trackStateMatched = 1,
    trackStateGap = 2,
    trackStateContinued = 3,
    trackStateEnded = 4
};

/**
    One fundamental followed from frame to frame. Per-frame data are kept for the last
    ringLength frames, indexed by the analysis ring slot of the frame.
*/
struct FundamentalTrack
{
    int age = 0;
    /** Age when the current gap began, -1 if none. */
    int gapStart = -1;
    /** Age when the track ended, -1 while alive. */
    int endAge = -1;
    float predictedFrequency = 0.0f;
    float lastFrequency = 0.0f;
    float predictorWeight = 1.0f;

    Vector<int> peakIndex;
    Vector<float> frequency;
    Vector<float> magnitude;
    Vector<int> state;
    Vector<float> ratio;

    void init (int ringLength);
    /** A track born in this frame, every slot cleared. */
    void start (float frequencyHz) noexcept;
    /** Writes one slot; the slot's ratio is undecided again. */
    void setSlot (int slot, int peak, float frequencyHz, float magnitudeValue, int newState) noexcept;

    bool isAlive() const noexcept { return endAge == -1; }
};

/**
    Follows fundamentals over time and decides their correction ratios: matches each frame's
    selected candidates (and, for tracks in a gap, other peaks) to the tracks, ends tracks after
    a gap, and for the frame lying delayFrames back decides a smoothed ratio per track and
    hands every harmonic peak a weighted list of ratios.

    Real time: init allocates (std::bad_alloc); everything else does not. One thread at a time.
*/
class FundamentalTracker
{
public:
    FundamentalTracker() = default;
    virtual ~FundamentalTracker() = default;

    /** Pool of poolSize tracks over ringLength frame slots, for frames of up to peakCapacity
        peaks. Starts empty. */
    void init (int ringLength, int poolSize, int peakCapacity);

    /** Frees every track. */
    void reset() noexcept;

    void setMatchingTolerance (float cents) noexcept { matchingToleranceCents = cents; }
    void setGapFrames (int frames) noexcept { gapFrames = frames; }
    void setDelayFrames (int frames) noexcept { delayFrames = frames; }
    void setFrequencyLimit (float hz) noexcept { frequencyLimit = hz; }
    void setMaxHarmonic (int n) noexcept { maxHarmonic = n; }
    void setHarmonicTolerance (float cents) noexcept { harmonicToleranceCents = cents; }
    void setHarmonicCeiling (float hz) noexcept { harmonicCeiling = hz; }

    /** Ages every track, retires ended ones, matches the frame's peaks (ascending frequency)
        and its selected candidates to the tracks and starts tracks for unmatched candidates.
        slot is the frame's ring slot. */
    void update (int slot, const SpectralPeak* peaks, int numPeaks, const FundamentalEstimator::Candidate* candidates,
                 int numCandidates) noexcept;

    /** Decides the ratios of the tracks at delayedSlot (newestSlot is the last updated slot)
        from the target rows (ascending frequency) and writes the weighted ratio lists into the
        delayed frame's peaks. smoothing is the per-frame factor h of ratio = h·previous +
        (1 - h)·target. */
    void decide (int delayedSlot, int newestSlot, AnalysisFrame& delayed, const PitchRegion* rows, int numRows, float correction,
                 float smoothing) noexcept;

    int getNumActive() const noexcept { return numActive; }
    /** The i-th active track, in order of creation. */
    const FundamentalTrack& getActive (int i) const noexcept { return pool[active[i]]; }
    int getPoolSize() const noexcept { return pool.size(); }

private:
    /** Matches the eligible tracks (pool indices, in order) to the listed peaks. */
    void match (const int* eligible, int numEligible, const SpectralPeak* peaks, int previousSlot) noexcept;
    void matchOne (int track, const SpectralPeak* peaks, int previousSlot) noexcept;
    void remove (int activePosition) noexcept;
    int ringSlot (int slot) const noexcept { return (slot % ringLength + ringLength) % ringLength; }

    int ringLength = 0;
    int peakCapacity = 0;
    float matchingToleranceCents = 50.0f;
    int gapFrames = 2;
    int delayFrames = 5;
    float frequencyLimit = 1000.0f;
    int maxHarmonic = 40;
    float harmonicToleranceCents = 25.0f;
    float harmonicCeiling = 3000.0f;

    ObjectArray<FundamentalTrack> pool;
    Vector<bool> inUse;
    Vector<int> active;
    int numActive = 0;

    // Work lists, all preallocated.
    Vector<int> eligible;
    Vector<int> matched;      // per pool track: listed position, -1 if none
    Vector<int> listed;       // peak indices taking part in a matching
    int numListed = 0;
    Vector<int> claimedBy;    // per listed position: pool track, -1 if none
    Vector<float> claimCost;
    Vector<bool> isCandidate; // per peak
    Vector<int> unmatchedCandidates;
    Vector<int> decisionOrder;
    Vector<float> medianWork;
    Vector<int> harmonicNumber;
};
