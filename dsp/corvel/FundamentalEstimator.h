#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/foundation/Vector.h"

/**
    Finds fundamental-frequency candidates among a frame's spectral peaks with a harmonic sieve:
    every low peak collects the peaks lying on its harmonics, and the candidate that explains
    the most remaining amplitude wins that amplitude, round after round.

    Real time: init allocates (std::bad_alloc); estimate does not. One thread at a time.
*/
class FundamentalEstimator
{
public:
    /** A selected candidate: index into the frame's peak list and its score. */
    struct Candidate
    {
        int peak;
        float score;
    };

    static constexpr int maxHarmonic = 40;
    static constexpr int maxIterations = 30;
    static constexpr float toleranceCents = 29.0f;
    static constexpr float harmonicSearchLimitHz = 10000.0f;
    /** The sieve stops once the unexplained amplitude falls below this share of the total. */
    static constexpr float stopFraction = 0.01f;

    FundamentalEstimator() = default;
    virtual ~FundamentalEstimator() = default;

    /** Sizes for peak lists of up to peakCapacity peaks of frames of frameSize samples at
        sampleRate, with candidates from lowestHz up to highestHz. */
    void init (double sampleRate, int frameSize, int peakCapacity, float lowestHz, float highestHz);

    /** The candidate range, Hz. */
    void setRange (float lowestHz, float highestHz) noexcept;

    /** Q, the most candidates a frame can have. */
    int getCandidateCapacity() const noexcept { return candidateCapacity; }

    /** Runs the sieve on the peaks (ascending frequency) of a frame with the given magnitude
        spectrum; writes the candidates with a non-zero score, in peak order, into out (room for
        getCandidateCapacity entries) and returns their number. */
    int estimate (const SpectralPeak* peaks, int numPeaks, const float* magnitude, Candidate* out) noexcept;

private:
    struct Harmonic
    {
        int peak;
        float weight;
    };

    double sampleRate = 0.0;
    int peakCapacity = 0;
    int candidateCapacity = 0;
    float lowestHz = 20.0f;
    float highestHz = 1000.0f;
    float weights[maxHarmonic + 1] = {};

    Vector<Harmonic> harmonics;   // candidateCapacity lists of peakCapacity entries
    Vector<int> harmonicCounts;
    Vector<float> scores;
    Vector<float> amplitudes;
};
