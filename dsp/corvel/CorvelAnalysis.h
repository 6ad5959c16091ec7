#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/corvel/FundamentalEstimator.h"
#include "dsp/corvel/FundamentalTracker.h"
#include "dsp/corvel/PitchRegion.h"
#include "dsp/corvel/QuadraticPeakInterpolation.h"
#include "dsp/corvel/SpectralEnvelopeEstimation.h"
#include "dsp/foundation/ComplexVector.h"
#include "dsp/foundation/Vector.h"

class CkvoxfFFT_If;

/**
    The analysis half of the pitch-correction engine. Each call analyses one frame of N samples
    per channel (hop N / 8): spectra, channel 0's magnitudes, where in the frame each band's
    energy lies, the spectral peaks with their regions, interpolated frequencies and transient
    states, the fundamentals found in them and followed over time, and, for the frame lying
    the vibrato delay D back, the correction ratio of every peak. That delayed frame is what
    the call returns, ready for resynthesis. With formant correction on it also estimates and
    warps the spectral envelope.

    The records belong to the caller (the engine's frame pool); the analysis keeps pointers to
    the last H of them, which must stay untouched while they are in its ring.

    Real time: init allocates (std::bad_alloc); analyseFrame, reset and every setter allocate
    nothing and take no lock. One thread at a time.
*/
class CorvelAnalysis
{
public:
    /** Most target rows: 7 octaves of 12 pitch classes. */
    static constexpr int maxTargetRows = 84;

    struct Config
    {
        double sampleRate = 44100.0;
        int frameSize = 4096;
        int hop = 512;
        int numChannels = 1;
        /** Target rows installed at init (any order). */
        const PitchRegion* rows = nullptr;
        int numRows = 0;
        float captureHalfWidthCents = 50.0f;
        float historySpanMs = 300.0f;
        float candidateSpanMs = 23.0f;
        int transientWindow = 30;
    };

    CorvelAnalysis() = default;
    virtual ~CorvelAnalysis();

    CorvelAnalysis (const CorvelAnalysis&) = delete;
    CorvelAnalysis& operator= (const CorvelAnalysis&) = delete;

    /** Allocates everything for the configuration and sets every parameter to its default. */
    void init (const Config& config);

    /** Analyses one frame into record (channel arrays of N samples each; channel 0 is the one
        analysed for pitch) and returns the record of the frame D frames back, whose ratios are
        now decided, or null while the history is shorter. */
    AnalysisFrame* analyseFrame (AnalysisFrame* record, const float* const* channels) noexcept;

    /** Forgets every frame and track; switches formant correction off, formant shift to 1. */
    void reset() noexcept;

    /** N / 2 + D · hop samples. */
    int getLatency() const noexcept { return frameSize / 2 + delayFrames * hop; }

    /** Copies the rows and sorts them by frequency; false, keeping the old rows, for more than
        maxTargetRows rows or a null pointer with rows. */
    bool installTargets (const PitchRegion* rows, int numRows) noexcept;

    // Parameter setters: false, changing nothing, for NaN or a value outside the range named.
    /** Hz, at least 5.9; recomputes D. */
    bool setVibratoRate (float hz) noexcept;
    /** Cents, above 0 and at most 98; recomputes D. */
    bool setVibratoDepth (float cents) noexcept;
    /** Peaks in the transient detector's majority filter, 1 to 30. */
    bool setTransientClearLength (int peaks) noexcept;
    /** Hz, above 0 and at most 1000. */
    bool setCandidateFrequencyLimit (float hz) noexcept;
    /** Hz, above 0. */
    bool setMinimumCandidateFrequency (float hz) noexcept;
    /** Above 0. */
    bool setMaxHarmonicNumber (int n) noexcept;
    /** Cents, above 0. */
    bool setHarmonicTolerance (float cents) noexcept;
    /** dB relative to the strongest candidate, at most 0. */
    bool setCandidateThreshold (float db) noexcept;
    /** Cents, above 0. */
    bool setTrackMatchingTolerance (float cents) noexcept;
    /** ms, above 0; converted to frames. */
    bool setGapTolerance (float ms) noexcept;
    /** Hz, above 0. */
    bool setHarmonicCeiling (float hz) noexcept;
    /** -1 to 0: a region is an onset when its energy lies later than minus this in the frame. */
    bool setOnsetThreshold (float threshold) noexcept;
    /** At least 0. */
    bool setAttackGain (float gain) noexcept;
    /** ms, above 0; converted to frames. */
    bool setHoldTime (float ms) noexcept;
    /** ms, at least 0. */
    bool setSmoothingTime (float ms) noexcept;
    /** Any number: 0 leaves the pitch, 1 moves it onto the target. */
    bool setCorrectionAmount (float amount) noexcept;
    /** Hz, above 0; also the envelope estimator's resolution. */
    bool setEnvelopeFrequency (float hz) noexcept;
    /** Scaling of the envelope above the split, above 0. */
    bool setFormantShift (float ratio) noexcept;
    /** Scaling of the envelope below the split, above 0. */
    bool setGlobalShift (float ratio) noexcept;
    void setFormantCorrection (bool on) noexcept { formantCorrection = on; }

    float getSmoothingTime() const noexcept { return smoothingMs; }
    float getCorrectionAmount() const noexcept { return correction; }
    float getEnvelopeFrequency() const noexcept { return envelopeHz; }
    float getFormantShift() const noexcept { return formantShift; }
    float getGlobalShift() const noexcept { return globalShift; }
    bool isFormantCorrection() const noexcept { return formantCorrection; }

    /** Derived sizes: D, H, P, Q, M, the gap G and the hold in frames. */
    int getDelayFrames() const noexcept { return delayFrames; }
    int getHistoryLength() const noexcept { return historyLength; }
    int getPeakCapacity() const noexcept { return peakCapacity; }
    int getCandidateCapacity() const noexcept { return estimator.getCandidateCapacity(); }
    int getTrackPoolSize() const noexcept { return tracker.getPoolSize(); }
    int getGapFrames() const noexcept { return gapFrames; }
    int getHoldFrames() const noexcept { return holdFrames; }
    int getNumBins() const noexcept { return frameSize / 2 + 1; }

    /** The transient detector's majority filter over the onset flags of count peaks in
        frequency order: with at least width / 2 peaks, a flag stays set only when at least
        half the width of flags around it is set, and the last width / 2 flags are cleared;
        with fewer peaks the flags stay as they are. window needs room for width entries. */
    static void majorityFilter (bool* flags, int count, int width, bool* window) noexcept;

    /** The vibrato delay T in ms for the given rate, depth and capture half-width. */
    static double vibratoDelayMs (double rateHz, double depthCents, double captureCents) noexcept;

    /** The installed rows, ascending. */
    const PitchRegion* getTargets() const noexcept { return targets; }
    int getNumTargets() const noexcept { return numTargets; }

    /** The newest analysed frame (null before the first) and its candidates that passed the
        threshold. */
    const AnalysisFrame* getNewestFrame() const noexcept;
    const FundamentalEstimator::Candidate* getCandidates() const noexcept { return candidates.data(); }
    int getNumCandidates() const noexcept { return numCandidates; }

    const FundamentalTracker& getTracker() const noexcept { return tracker; }

private:
    void transform (AnalysisFrame& frame, const float* const* channels) noexcept;
    void pickPeaks (AnalysisFrame& frame) noexcept;
    void detectTransients (AnalysisFrame& frame) noexcept;
    void applyTargets (AnalysisFrame& frame) noexcept;
    void selectCandidates (AnalysisFrame& frame) noexcept;
    void processEnvelope (AnalysisFrame& frame) noexcept;
    int framesFor (float ms) const noexcept;
    void updateDelay() noexcept;

    double sampleRate = 44100.0;
    int frameSize = 0;
    int hop = 0;
    int numChannels = 0;
    int numBins = 0;
    float captureCents = 50.0f;
    int historyLength = 0;
    int delayFrames = 0;
    int peakCapacity = 0;
    int transientWindow = 30;

    // Parameters.
    float vibratoRate = 5.9f;
    float vibratoDepth = 98.0f;
    int clearLength = 30;
    float candidateLimit = 1000.0f;
    float minimumCandidate = 20.0f;
    float candidateThresholdDb = -10.0f;
    float onsetThreshold = -0.3f;
    float attackGain = 1.0f;
    int holdFrames = 0;
    int gapFrames = 0;
    float smoothingMs = 46.0f;
    float correction = 0.0f;
    float envelopeHz = 350.0f;
    float formantShift = 1.0f;
    float globalShift = 1.0f;
    bool formantCorrection = false;

    PitchRegion targets[maxTargetRows] = {};
    int numTargets = 0;

    CkvoxfFFT_If* fft = nullptr;
    QuadraticPeakInterpolation interpolation;
    SpectralEnvelopeEstimation envelopeEstimator;
    FundamentalEstimator estimator;
    FundamentalTracker tracker;

    Vector<AnalysisFrame*> ring;
    int position = -1;
    Vector<int> onsetFrame;
    Vector<bool> onsetFlags;
    Vector<bool> majorityWindow;

    Vector<float> transformBuffer;
    Vector<float> weightedFrame;
    Vector<float> timeRamp;
    Vector<float> product;
    Vector<float> binHz;
    ComplexVector weightedSpectrum;
    ComplexVector centring;
    Vector<FundamentalEstimator::Candidate> candidates;
    int numCandidates = 0;
};
