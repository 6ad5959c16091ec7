#pragma once

#include "dsp/foundation/Vector.h"
#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

class CkvoxfFFT_If;
class CFastResample;

/**
    The generation-2 multi-channel efficient engine's interface: time-stretch and pitch-shift of
    up to 48 non-interleaved channels. Frame counts are per channel; stretch is the ratio of
    output to input duration, pitch a frequency ratio.

    Real time: processFrames, flushOutput, the frame-count queries, the setters and reset
    allocate nothing and take no lock. One thread at a time.
*/
class CDuctaraMCIf : public VectorAllocated
{
public:
    virtual ~CDuctaraMCIf() = default;
    /** Queues frames of input (null input flushes) and fills one output block; 0, or -1 when
        the block cannot be filled yet (or the input does not fit: nothing of it is queued). */
    virtual int processFrames (const float* const* input, int frames, float* const* output) = 0;
    virtual int getInputFramesNeeded() = 0;
    /** Sets the output block length first. */
    virtual int getInputFramesNeeded (int outputFrames) = 0;
    /** The most input one block can need at that stretch and pitch; -1 if refused. */
    virtual int getMaxInputFramesNeeded (float stretch, float pitch) = 0;
    /** Keeps pitch; the realised stretch is written back. */
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    /** Keeps stretch; the realised pitch is written back. */
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual int reset() = 0;
    /** Delivers what is left: a full block (its length returned), a last partial block (its
        length), or -1 when nothing is left. */
    virtual int flushOutput (float* const* output) = 0;
    virtual int getNumBufferedFrames() = 0;
    /** 1: left and right processed independently, 0: matrixed. Two channels only. */
    virtual int setStereoCouplingMode (int mode) = 0;
    /** No output above this frequency, Hz. */
    virtual int setFrequencyLimit (float hz) = 0;
    /** The input frame corresponding to the next output frame. */
    virtual int64_t getInputPosition() = 0;

    /** Creates an engine; mode 2 is the high-quality mode's inner engine. 5000003 for more
        than 48 channels, 1000001 when initialisation fails. */
    static int createInstance (CDuctaraMCIf*& out, int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    static const char* getVersion();
    static const char* getBuildDate();
};

/**
    The phase vocoder of the multi-channel engine: one analysis and synthesis per internal
    channel and hop, with peaks, onsets and phase rotations found on the reference channel 0
    and applied to every channel so that inter-channel phase relations survive.
*/
class CDuctaraMCVocoder : public VectorAllocated
{
public:
    CDuctaraMCVocoder (int frameSize, int synthesisHop, int analysisHop, int numChannels);
    ~CDuctaraMCVocoder();

    /** Allocates (std::bad_alloc). */
    void init();
    void reconfigure (int synthesisHop, int analysisHop, float product) noexcept;
    void reset() noexcept;
    void setBinLimit (int bins) noexcept { binLimit = bins; }
    int getBinLimit() const noexcept { return binLimit; }
    void setPhaseMemoryPerChannel (bool on) noexcept;

    /** Moves one analysis hop of input into the channel's window (priming: no transform). */
    void shiftInput (int channel, const float* input) noexcept;
    /** Runs the five steps for one channel (channel 0 first each round), writing one
        synthesis hop of output. */
    void process (int channel, const float* input, float* output) noexcept;

    int getAnalysisHop() const noexcept { return analysisHop; }
    int getSynthesisHop() const noexcept { return synthesisHop; }
    int getNumPeaks() const noexcept { return numPeaks; }
    const int* getPeaks() const noexcept { return peaks.data(); }

private:
    void buildWindow() noexcept;
    void buildNormalisation (float* out, int hop) const noexcept;
    void analyse (int channel) noexcept;
    void findPeaks() noexcept;
    void assignRegions (const float* magnitude, int limit) noexcept;
    void propagate() noexcept;
    void rotateChannel (int channel) noexcept;
    void synthesise (int channel, float* output) noexcept;
    int mappedBin (int bin) const noexcept;

    const int frameSize;
    const int numBins;
    int synthesisHop, analysisHop;
    const int numChannels;
    int binLimit;
    float product = 1.0f, previousProduct = 1.0f;
    bool processed = false;
    bool phaseMemoryPerChannel = false;

    Vector<float> analysisBuffers;   // channels x N
    Vector<float> spectra;           // channels x N, packed
    Vector<float> accumulators;      // channels x 2N
    Vector<float> previousPhases;    // channels x bins
    Vector<float> magnitudes;        // 3 x bins: current, previous, before
    int currentMagnitude = 0;
    Vector<float> analysisPhase, synthesisPhase, advance, expected;
    Vector<int> peaks, candidates, regionOf, mapped;
    Vector<int> regionStart, regionEnd; // per peak: its bins [start, end), possibly empty
    int numPeaks = 0;
    Vector<bool> onset;
    Vector<float> rotation, rotationCos, rotationSin;
    Vector<float> window, normalisation, oldNormalisation, work;
    CkvoxfFFT_If* fft = nullptr;
};

/**
    The multi-channel efficient engine: matrixes the channels, time-scales them by stretch x
    pitch with the phase vocoder and resamples by the pitch with drift correction.
*/
class CDuctaraMC : public CDuctaraMCIf
{
public:
    /** More than two channels use one more internal channel (the mean), so 48 channels need
        49 slots. */
    static constexpr int maxInternalChannels = 49;

    CDuctaraMC (int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    ~CDuctaraMC() override;

    /** 0 or 1000001. */
    int init();

    int processFrames (const float* const* input, int frames, float* const* output) override;
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int outputFrames) override;
    int getMaxInputFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override { return outHeld; }
    int setStereoCouplingMode (int mode) override;
    int setFrequencyLimit (float hz) override;
    int64_t getInputPosition() override;

    /** Drops up to frames of queued input. */
    void dropInputFrames (int frames) noexcept;
    /** Scales both hops by factor (analysis hop at least 1, synthesis hop even) and
        reconfigures the vocoder. */
    void scaleHops (float factor) noexcept;
    /** Per-channel phase memory on or off; a change clears the previous phases. */
    void setPhaseMemoryPerChannel (bool on) noexcept;

    int getAnalysisHop() const noexcept { return analysisHop; }
    int getSynthesisHop() const noexcept { return synthesisHop; }
    int getBinLimit() const noexcept { return binLimit; }

    // For the high-quality engine, which drives this one as its low-band engine.
    /** Sets the buffered-output count (negative: start latency still to skip). */
    void setBufferedFrames (int frames) noexcept { outHeld = frames; }
    void setInputPosition (double position) noexcept { inputPosition = position; }
    /** The owner resamples itself: no resampling of unchanged ratios. */
    void clearForceResample() noexcept { forceResample = false; }
    int getFrameSize() const noexcept { return N; }
    float getProduct() const noexcept { return product; }

    static int frameSizeFor (float sampleRate) noexcept;

private:
    int setStretchPitch (float stretch, float pitch, bool fitStretch, float& written, bool glide) noexcept;
    float driftRatio (bool lowerBoundPitch) noexcept;
    void runRound (bool flushing) noexcept;
    void dropFromRings (int frames) noexcept;
    /** De-matrixes frames of output and moves the rest to the front. */
    void deliver (float* const* output, int frames) noexcept;

    CDuctaraMCVocoder* vocoder = nullptr;
    float* rings[maxInternalChannels] = {};
    float* outputs[maxInternalChannels] = {};
    float* outputAllocations[maxInternalChannels] = {};
    float product = 1.0f, channelWeight = 1.0f, pitch = 1.0f, currentRatio = 1.0f, inversePitch = 1.0f, sampleRate;
    double inverseProduct = 1.0, appliedInverseProduct = 1.0;
    int internalChannels, numChannels;
    int ringLength, outputCapacity, outputLength, outPerHop = 0, inFill = 0, outHeld = 0, flushed = 0;
    int analysisHop, synthesisHop, analysisStep, synthesisStep, N;
    int flushTarget = 0, latencyOffset = 0, binLimit;
    double inputPosition = 0.0;
    bool firstCall = true, pitchInner, forceResample = false;
    double outputTimeTotal = 0.0, readTotal = 0.0, targetPosition = 0.0, resamplerTotal = 0.0;
    float driftScale;
    CFastResample* resampler = nullptr;
    int stereoIndependent = 0;
    int maxFramesPerCall;
    float* roundOutputs[maxInternalChannels] = {};
};
