#pragma once

#include "dsp/corvel/ObjectArray.h"
#include "dsp/foundation/ComplexVector.h"
#include "dsp/foundation/Vector.h"

/** Transient states of a spectral peak and of the bins of its region. */
enum CorvelPeakState
{
    corvelStateUnset = 0,
    corvelStateStationary = 1,
    corvelStateOnsetApproaching = 2,
    corvelStateAttack = 3
};

/**
    One local maximum of a frame's magnitude spectrum with the bins it owns and the frequency
    ratios the pitch correction decided for it.
*/
struct SpectralPeak
{
    /** Most ratio entries a peak can carry; further claims are ignored. */
    static constexpr int maxRatios = 8;

    int regionStart;
    int peakBin;
    int regionEnd;
    /** Interpolated frequency, Hz, and magnitude. */
    float frequency;
    float magnitude;
    /** A CorvelPeakState. */
    int state;
    /** The state changed in this frame. */
    bool onsetMarked;
    float ratios[maxRatios];
    float weights[maxRatios];
    /** Used entries of ratios and weights; 0 means ratios[0] with weights[0]. */
    int ratioCount;

    /** A new peak: stationary, unmarked, one implicit entry of ratio 1 and weight 1. */
    void initialise (int start, int bin, int end) noexcept
    {
        *this = {};
        regionStart = start;
        peakBin = bin;
        regionEnd = end;
        state = corvelStateStationary;
        ratios[0] = 1.0f;
        weights[0] = 1.0f;
    }

    /** Appends a (ratio, weight) entry; false, changing nothing, when the peak is full. */
    bool addRatio (float ratio, float weight) noexcept
    {
        if (ratioCount >= maxRatios)
            return false;
        ratios[ratioCount] = ratio;
        weights[ratioCount] = weight;
        ++ratioCount;
        return true;
    }
};

/**
    Everything the analysis finds in one frame and the resynthesis reads back: the spectra of
    every channel, channel 0's magnitudes, the envelope, the per-bin transient states and the
    peaks. Records are allocated once (init) and reused frame after frame.

    Real time: init allocates (std::bad_alloc); reinitialise and everything else do not.
*/
struct AnalysisFrame
{
    ObjectArray<ComplexVector> spectra;
    Vector<float> magnitude;
    Vector<float> envelope;
    Vector<float> inverseEnvelope;
    Vector<float> binFrequency;
    Vector<int> binState;
    bool envelopeApplied = false;
    int analysisIndex = -1;
    int synthesisIndex = -1;
    int peakCapacity = 0;
    int channelCount = 0;
    Vector<SpectralPeak> peaks;
    int peakCount = 0;

    /** Allocates for frames of frameSize samples (frameSize / 2 + 1 bins), the given channels
        and room for newPeakCapacity peaks, then reinitialises. */
    void init (int frameSize, int numChannels, int newPeakCapacity)
    {
        const int bins = frameSize / 2 + 1;
        spectra.create (numChannels);
        for (auto& spectrum : spectra)
            spectrum.setSize (bins);
        magnitude.setSize (bins);
        envelope.setSize (bins);
        inverseEnvelope.setSize (bins);
        binFrequency.setSize (bins);
        binState.setSize (bins);
        peaks.setSize (newPeakCapacity);
        peakCapacity = newPeakCapacity;
        channelCount = numChannels;
        reinitialise();
    }

    /** Back to the state after init without allocating: zero spectra and arrays, every bin
        stationary, no peaks, no indices. */
    void reinitialise() noexcept
    {
        for (auto& spectrum : spectra)
            spectrum.section (0, spectrum.size()).clear();
        magnitude.clear();
        envelope.clear();
        inverseEnvelope.clear();
        binFrequency.clear();
        binState.fill (corvelStateStationary);
        envelopeApplied = false;
        analysisIndex = -1;
        synthesisIndex = -1;
        peakCount = 0;
    }

    int getNumBins() const noexcept { return magnitude.size(); }
};
