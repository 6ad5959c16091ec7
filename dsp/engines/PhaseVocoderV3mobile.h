#pragma once

#include "dsp/engines/VocoderSupport.h"

/**
    The low-cost phase vocoder: the frame pipeline of CPhaseVocoderV3 (five stages per channel,
    zero-phase analysis, peak picking with regions, phase-locked propagation with a phase reset
    at onsets) without side input, noise substitution, pre-onset and compressed classes, held
    magnitudes, onset time shift or marked positions. The output is normalised with a gain
    table computed when the hops change. A time factor of exactly 1 (without all-peaks) always
    passes the analysed frames through.

    Real time: init allocates (throws std::bad_alloc); everything else allocates nothing, takes
    no lock and never throws. One thread at a time.
*/
class CPhaseVocoderV3mobile : public VectorAllocated
{
public:
    CPhaseVocoderV3mobile();
    ~CPhaseVocoderV3mobile();

    /** Allocates (and zeroes) every buffer. Returns 0. */
    int init (int N, int analysisHop, int synthesisHop, float factor, int numChannels);
    void reset() noexcept;
    /** Unchanged hops change nothing, not even the factor. */
    void setParameters (int N, int analysisHop, int synthesisHop, float factor) noexcept;
    /** As CPhaseVocoderV3::process without side input. */
    int process (const float* const* input, float* const* output, int step) noexcept;
    int getNumStages() const noexcept { return 5; }
    void setAllPeaks (bool on) noexcept { allPeaks = on; }
    void setNumBins (int bins) noexcept { numBins = bins; }

    int getFftSize() const noexcept { return fftSize; }
    int getNumBins() const noexcept { return numBins; }
    int getAnalysisHop() const noexcept { return analysisHop; }
    int getSynthesisHop() const noexcept { return synthesisHop; }
    int getPeakCount() const noexcept { return peakCount; }
    const int* getPeaks() const noexcept { return peaks[0]; }
    KvoxTransientState_t getState (int bin) const noexcept { return states[0][bin]; }
    int getFrameCount() const noexcept { return frameCount; }
    float getFactor() const noexcept { return factor; }
    const float* getGainTable() const noexcept { return gainTable[0]; }

    CPhaseVocoderV3mobile (const CPhaseVocoderV3mobile&) = delete;
    CPhaseVocoderV3mobile& operator= (const CPhaseVocoderV3mobile&) = delete;

private:
    void shiftInput (int channel, const float* input) noexcept;
    void analyse (int channel) noexcept;
    void measure (int channel) noexcept;
    void pickPeaks() noexcept;
    void classify() noexcept;
    void propagate (int channel) noexcept;
    void synthesise (int channel) noexcept;
    void buildGainTable() noexcept;

    CTBuffer<float> inputFrames, spectra, outputAccumulator, analysisPhase, synthesisPhase, magnitudes,
        magnitudeHistory, synthesisSpectrum;
    CTBuffer<KvoxTransientState_t> states;
    CTBuffer<float> analysisPhaseCopy, synthesisPhaseCopy, currentPhase, peakSynthesisPhase, regionFlux,
        peakRotation, rotationCos, rotationSin, phaseIncrement, fftWork, expectedAdvance, analysisWindow,
        synthesisWindow, gainTable, sinCosScratch, cosineTable, peakPhaseScratch;
    CTBuffer<int> peaks, peakOfBin, peakScratch;
    CScopedPtr<CFFT> fft;

    int32_t frameLength = 0, halfFrame = 0, outputHop = 0, analysisHop = 0, synthesisHop = 0, numChannels = 0,
            numBins = 0, fftSize = 0, frameCount = 0, peakCount = 0, stage = 0, lastStage = 0;
    int32_t hopOfFactorInForce = 0; // the analysis hop factorInForce was set with
    float factorInForce = 0.0f, factor = 1.0f;
    uint8_t allPeaks = 0;
};
