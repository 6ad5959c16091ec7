#pragma once

#include "dsp/engines/AttackSplice.h"
#include "dsp/engines/DecayEnvelope.h"
#include "dsp/engines/VocoderSupport.h"

#include <algorithm>

/**
    The phase vocoder of the efficient generation-3 core: one analysis hop of input per channel
    becomes one synthesis hop of output per channel. Each frame is analysed with an FFT, every
    bin's instantaneous frequency measured, spectral peaks picked with a region of bins around
    each, each peak's phase advanced by its frequency times the time factor (synthesis hop /
    analysis hop), every bin of a region rotated by its peak's phase change, onset peaks reset
    to their analysis phase, and the frame resynthesised and overlap-added. Pitch is changed
    outside, by resampling the output.

    The work of one hop is split into five stages per channel (process with step = 5 x channel
    + stage), so that an owner can bound the work of one call to about one transform. Channel 0
    also classifies its peaks (stationary, pre-onset, onset, compressed change) before its
    phases are propagated. An optional side input can replace the noise-like bins above a start
    bin ("noise substitution").

    Each attack is played as the input has it, placed where the stretch puts it and crossfaded
    into the synthesised output a few milliseconds after it (CAttackSplice).

    With a time factor of exactly 1 the vocoder passes the analysed frames through unchanged
    (the input returns delayed by frameLength - analysisHop) and returns to that state at onsets.

    Real time: the constructor and init allocate (init throws std::bad_alloc); reset,
    setParameters, process and the setters allocate nothing, take no lock and never throw.
    One thread at a time.
*/
class CPhaseVocoderV3 : public VectorAllocated
{
public:
    CPhaseVocoderV3();
    ~CPhaseVocoderV3();

    /** Allocates every buffer for frame length N (a power of two >= 2048 for the cores), the
        given hops and channels. Contents are undefined until reset. Returns 0. */
    int init (int N, int analysisHop, int synthesisHop, float factor, int numChannels);

    /** Clears every stream state; setParameters must follow before process. */
    void reset() noexcept;

    /** Sets hops and time factor (synthesis hop / analysis hop), rebuilding windows and tables
        when the hops change; returns the factor in store. */
    float setParameters (int N, int analysisHop, int synthesisHop, float factor) noexcept;
    /** As setParameters, for a hop change that follows a frame which moved the output on by the
        synthesis hop in force: the synthesis hop applies now, while the next frame still reads
        the analysis hop in force (so its input follows its place in the output), and the new
        analysis hop applies from the frame after it. */
    float setParametersAfterNextAnalysis (int N, int analysisHop, int synthesisHop, float factor) noexcept;
    /** Whether an analysis hop from setParametersAfterNextAnalysis still waits for its frame. */
    bool isAnalysisHopPending() const noexcept { return pendingAnalysisHop != 0; }

    /** Runs one stage: step = 5 x channel + stage (0 analyse, 1 measure, 2 pick peaks, 3
        propagate, 4 synthesise and write synthesisHop frames to output[channel]); steps -511 ..
        -1 shift one analysis hop of input[-step - 1] in without analysing; below -511 only the
        stage markers change. side may be null. Returns the output hop. */
    int process (const float* const* input, const float* const* side, float* const* output, int step) noexcept;

    int getNumStages() const noexcept { return 5; }

    /** Makes every bin below numBins its own peak (freeze, many repetitions); ends pass-through. */
    void setAllPeaks (bool on) noexcept;
    void setNoiseSubstitution (bool on) noexcept { noiseSubstitution = on; }
    bool getNoiseSubstitution() const noexcept { return noiseSubstitution != 0; }
    void setSideInputEnabled (bool on) noexcept { sideInputEnabled = on; }
    /** Marks an input position (frames relative to the current frame's centre) as an onset. */
    void setMarkedPosition (int position, bool enable) noexcept;
    void setNumBins (int bins) noexcept
    {
        numBins = bins;
        onsetBinsLeft = true; // bins the last frame did not reach may still hold an onset
    }
    void setNoiseStartBin (int bin) noexcept { noiseStartBin = bin; }

    /** A circular overlap-add gain table for the window product p = a x b at the hop:
        gains[i] = 1 / sum over k < round(N / hop) of p((i + k hop) mod N), a sum below 1e-6
        counting as 1. work holds two rows of N floats. */
    static void computeGainTable (float* gains, const float* windowA, const float* windowB, int N, int hop,
                                  CTBuffer<float>& work) noexcept;

    // Read-only views for tests and owners.
    int getFftSize() const noexcept { return fftSize; }
    int getNumBins() const noexcept { return numBins; }
    int getNoiseStartBin() const noexcept { return noiseStartBin; }
    int getAnalysisHop() const noexcept { return analysisHop; }
    int getSynthesisHop() const noexcept { return synthesisHop; }
    int getPeakCount() const noexcept { return peakCount; }
    const int* getPeaks() const noexcept { return peaks[0]; }
    KvoxTransientState_t getState (int bin) const noexcept { return states[0][bin]; }
    int getTransientOffset() const noexcept { return transientOffset; }
    int getFrameCount() const noexcept { return frameCount; }
    int getStage() const noexcept { return stage; }
    int getLastStage() const noexcept { return lastStage; }
    int getMarkedPosition() const noexcept { return markedPosition; }
    int getMarkedOffset() const noexcept { return markedOffset; }
    bool isPassingThrough() const noexcept { return passThrough != 0; }
    float getFactor() const noexcept { return factor; }
    const float* getInputFrame (int channel) const noexcept { return inputFrame (channel); }
    const CDecayEnvelope& getDecayEnvelope() const noexcept { return decayEnvelope; }
    /** The pitch factor the output is resampled by afterwards (see CDecayEnvelope::setPlayRate). */
    void setDecayPlayRate (float rate) noexcept { decayEnvelope.setPlayRate (rate); }
    /** The attacks it splices, to be restored after the output is resampled. */
    CAttackSplice& getAttackSplice() noexcept { return attackSplice; }

    CPhaseVocoderV3 (const CPhaseVocoderV3&) = delete;
    CPhaseVocoderV3& operator= (const CPhaseVocoderV3&) = delete;

private:
    void shiftInput (int channel, const float* input) noexcept;
    void shiftInputFrame (int channel, const float* input) noexcept;
    /** The current input frame and output accumulator of a channel (frameLength floats each). */
    float* inputFrame (int channel) noexcept { return inputFrames[channel] + frameStart[0][channel]; }
    const float* inputFrame (int channel) const noexcept { return inputFrames[channel] + frameStart[0][channel]; }
    float* accumulator (int channel) noexcept { return outputAccumulator[channel] + frameStart[1][channel]; }
    /** Moves channel c's accumulator on by the output hop. */
    void advanceAccumulator (int channel) noexcept;
    void analyse (int channel) noexcept;
    void measure (int channel) noexcept;
    void analyseSide (int channel, const float* side) noexcept;
    void pickPeaks() noexcept;
    void classify() noexcept;
    void propagate (int channel, bool markNoise) noexcept;
    void synthesise (int channel) noexcept;
    void buildSideWindowUpper (int hop) noexcept;
    void mirrorSideWindow (int hop) noexcept;
    void markNoiseBin (int bin) noexcept;
    /** Turns this frame's noise marks (channel 0, after marking) into the shares each bin has
        reached: the side over substitutionRampFrames frames, at powers summing to 1. */
    void rampSubstitution (int numBinsInUse) noexcept;
    /** Brings channel c's side frame (inverse transformed, windowed again) back to the energy of
        its masked spectrum, spread: what the side window keeps of the side frame itself. */
    void keepSideFrameLevel (int c, float* sideSignal, float spread) noexcept;
    void findSteadyPartials (int numBinsInUse) noexcept;
    void carriedDecayGains (float advanceFactor) noexcept;
    /** Fresh frames after an onset that carry its bins (0 for the first frame's onsets and at a
        factor of 1). */
    int onsetFramesCarried() const noexcept;
    /** The weight an attack at the given offsets from its onset frame's centre has in the frame
        age fresh frames later (analysis window where it lies in that frame's input times
        synthesis window where it lies in its output). */
    float attackWeight (int inputOffset, int outputOffset, int age) const noexcept;
    /** The gain of an onset frame's onset bins that are carried after it (sets onsetGainAlone
        for the others); notes where its attack lies. */
    float onsetFrameGain() noexcept;
    /** The onset frame's gains for its tonal and its carried onset bins, fitted to the hit's body
        over the first span after an attack at offsets u0 (input) and v0 (output) from the frame's
        centre. */
    void bodyGains (int u0, int v0, float& alone, float& withCarry) const noexcept;
    /** How much the input after an attack at offset u0 from the frame centre is a low tone rather
        than a noise (0 .. 1; channel 0 over bodyGains' span). */
    float toneShareAfter (int u0) const noexcept;
    /** The factor the peaks' phases advance by per analysis hop (the synthesis hop in force over
        the analysis hop, per new analysis hop after a change of it). */
    float advanceFactorInForce() const noexcept;
    /** Sets regionCoherence's gains for channel c from how far this frame's locked phases stray
        from a steady continuation of the last frame's. */
    void regionLevelGains (int c, float advanceFactor, int numBinsInUse) noexcept;
    /** Sets the span of this frame's output that the onset gate silences (see synthesise). */
    void placeOnsetGate (bool fresh) noexcept;
    /** Silences channel c's frame over the gate's spans; channel 0 counts what it took out. */
    void gateFrame (int c) noexcept;
    /** The offset from the frame centre of an attack in the input frame's later half (a span whose
        energy rises out of the span before it), 0 when there is none. */
    int attackAhead() const noexcept;

    CTBuffer<float> inputFrames, spectra, sideFrames, outputAccumulator, analysisPhase, synthesisPhase,
        heldMagnitude, sideOverlap, magnitudes, magnitudeHistory, synthesisSpectrum;
    // Each channel's input frame and output accumulator slide along a row this many frames long;
    // frameStart holds where they begin (row 0 input, row 1 output, per channel).
    static constexpr int slidingRowFrames = 4;
    CTBuffer<int> frameStart;
    CTBuffer<KvoxTransientState_t> states, previousStates;
    CTBuffer<KvoxTransientState_t> binState; // per bin: its peak's state this frame (propagate's bin loop)
    CTBuffer<float> binRotation;             // per bin: its peak's rotation (regionLevelGains)
    int32_t binRotationFrame = -1;           // the frame binRotation was taken for
    CTBuffer<float> peakSynthesisPhase, regionFlux, timeCentroid, peakRotation, rotationCos,
        rotationSin, phaseIncrement, timeWeighted, regionEnergy, fftWork, expectedAdvance, analysisWindow,
        synthesisWindow, windowProduct, normalisation, sinCosScratch, cosineTable, peakPhaseScratch, sideWindow,
        noiseMask, toneMask, timeRamp;
    // Per bin: the share of the side signal a bin marked as noise has reached (see rampSubstitution).
    CTBuffer<float> substitution;
    static constexpr int substitutionRampFrames = 3;
    static constexpr float maxSideFrameGain = 2.0f;
    bool substitutionHeld = false; // some bin's share may be above 0
    // Bins of an onset that has passed the frame centre advance on their own until it has left
    // the frame: row 0 their rotation, rows 1 and 2 its sine and cosine.
    CTBuffer<float> onsetRotation;
    CTBuffer<int> carriedBin; // per bin: 1 when this frame carries it (as onsetRotation has it)
    // The bins propagate sets from a phase and a magnitude (pre-onsets, shifted onsets): their
    // bins, and per bin its magnitude and gain.
    CTBuffer<int> polarBin;
    CTBuffer<float> polarScratch;
    // Per peak: the gain that keeps its region's level where the frames overlap out of step
    // (rows: coherence sum, energy, gain; see regionLevelGains).
    CTBuffer<float> regionCoherence;
    CTBuffer<int> peaks, peakOfBin, peakScratch;
    CTBuffer<int> onsetFramesLeft; // per bin: fresh frames that still carry the onset it took part in
    bool onsetBinsLeft = true;     // some bin's onsetFramesLeft may be above 0
    CTBuffer<int> onsetAge;        // per bin: the history row of the last frame it was an onset in
    CTBuffer<int> steadyPartial;   // per peak bin: 1 when the peak is a steady partial (kept from noise marking)
    CScopedPtr<CFFT> fft;

    int32_t frameLength = 0, halfFrame = 0, outputHop = 0, analysisHop = 0, synthesisHop = 0, numChannels = 0,
            numBins = 0, noiseStartBin = 0, fftSize = 0, frameCount = 0, peakCount = 0, stage = 0, lastStage = 0,
            normalisationPending = 0;
    int32_t hopOfFactorInForce = 0; // the analysis hop factorInForce was set with
    int32_t pendingAnalysisHop = 0; // applies after the next frame (setParametersAfterNextAnalysis)
    float factorInForce = 0.0f, factor = 1.0f, transientGain = 1.0f;
    int32_t markedPosition = 0, markedOffset = 0, transientOffset = 0;
    uint8_t allPeaks = 0, noiseSubstitution = 0, sideInputEnabled = 0, passThrough = 1, markEnabled = 1;
    bool carriedBins = false;   // this frame has bins of an earlier onset advancing on their own
    // Per onset age (fresh frames since the onset): the gain that brings a carried frame's centre
    // to the level the input has at the frame centre (see carriedDecayGains).
    static constexpr int maxCarriedAge = 64;
    float carriedGain[maxCarriedAge + 1] {};
    bool carriedAgeInUse[maxCarriedAge + 1] {}; // ages of this frame's carried bins (only theirs are measured)
    static constexpr float maxCarriedGain = 2.0f;
    // A carried frame whose attack weight exceeds this keeps gain 1; the others are counted at the
    // mean of the gains they get on drum decays (1 .. maxCarriedGain) when the onset's gain is set.
    static constexpr float attackShareOfRaisedFrame = 0.25f, meanCarriedGain = 1.5f;
    static constexpr int bodySpanDivisor = 16; // the span bodyGains fits over, a fraction of the frame
    // toneShareAfter: log10 of power over difference power where a noise ends and a tone begins.
    static constexpr float noiseDecades = 1.0f, toneDecades = 2.0f;
    // Where the attack of the last onset lies: frames from the centre of its frame's input and output.
    int32_t attackOffset = 0, attackOutputOffset = 0;
    // The onset bins' gain of this frame (onsetFrameGain) for bins carried after it and for the
    // others, within these bounds.
    float onsetGain = 1.0f, onsetGainAlone = 1.0f;
    // Repeated hops since the last fresh analysis, and before it.
    int32_t repeatedSinceFresh = 0, repeatedBeforeThis = 0;
    static constexpr float minOnsetGain = 0.25f, maxOnsetGain = 4.0f;
    static constexpr float maxRegionLevelGain = 2.0f;
    static constexpr int maxOverlaps = 256;
    float overlapProducts[maxOverlaps] {}; // the window products overlapping at one output sample
    // The onset gate: while frames after an onset still reach back across its place in the output,
    // the part of each that sounds input from after the attack before that place is silenced
    // (gateFirst .. gateEnd of the accumulator, rising to 1 over gateRamp before gateEnd), and
    // gateDeficit holds the window products taken out, so the overlap there is normalised by the
    // frames that still sound.
    CTBuffer<float> gateDeficit;
    int32_t gateAt = 0;        // the onset's place in the accumulator
    int32_t gateInputLead = 0; // the frame centre's input position after the attack
    int32_t gateFirst = 0, gateEnd = 0, gateRamp = 0, lastInputShift = 0;
    int32_t deficitUntil = 0; // the accumulator holds a deficit below this place
    // A frame before an attack its input holds later on is silenced from the attack's place in the
    // output on (to the end of the frame; 0: no such span); aheadGated: the last fresh frame was.
    int32_t aheadFirst = 0;
    bool aheadGated = false;
    bool gateActive = false, deficitHeld = false;
    bool tonalHighBand = false; // the band above the noise start is held mostly by steady partials
    // Attacks played as the input has them (see CAttackSplice); spliceShift: the input channel 0
    // moved on by since the splice last looked.
    CAttackSplice attackSplice;
    int32_t spliceShift = 0;
    // Brings each finished output hop's decays back to the input's envelope (see CDecayEnvelope).
    CDecayEnvelope decayEnvelope;
};
