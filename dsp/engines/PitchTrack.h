#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CkvoxfFFT_If;
class CResampleBase;
class RingBuffer;
namespace Monodia { class CEQ; }

/** What the pitch tracker reports per hop. */
struct PitchTrackResult
{
    float frequency;    ///< Hz; 0 or less means no pitch
    float confidence;   ///< dB
    float rms;
    float rmsChange;
    float spread;       ///< width and flatness of the harmonic-product peak
};

/**
    The tracker's input stage: optional averaging, resampling to 11025 Hz into its own buffer,
    a 4000 Hz low-pass and a 30 Hz high-pass (which passes through at this rate), appended to the
    tracker's ring without ever overwriting unread samples.

    Real time: creation allocates; process and reset do not and take no lock. One thread at a
    time.
*/
class CPTPreProcess : public VectorAllocated
{
public:
    static constexpr int outputRate = 11025;
    static constexpr int maxFramesPerCall = 16384;

    /** Sets *out to null; 0, errInvalidArgument for a rate below 1 or averaging below 1, or
        errOutOfMemory. */
    static int createInstance (CPTPreProcess** out, int inputRate, int averaging);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CPTPreProcess*& preProcess);

    virtual ~CPTPreProcess();

    /** Takes n input samples (at most maxFramesPerCall; averaging keeps floor (n / averaging) of
        them) and appends what they become at 11025 Hz to ring; n becomes the number appended. */
    void process (const float* samples, RingBuffer* ring, int& n) noexcept;
    /** Resets the resampler in place and clears both filters. */
    void reset() noexcept;

    /** Input samples at the input rate that make hop samples at 11025 Hz. */
    int getInputFramesFor (int hop) noexcept;

private:
    CPTPreProcess (int inputRate, int averaging);
    CPTPreProcess (const CPTPreProcess&) = delete;
    CPTPreProcess& operator= (const CPTPreProcess&) = delete;
    int allocate();
    float getRatio() const noexcept;

    CResampleBase* resampler = nullptr;
    Monodia::CEQ* lowPass = nullptr;
    Monodia::CEQ* highPass = nullptr;
    float* averaged = nullptr;    // maxFramesPerCall floats
    float* resampled = nullptr;   // the largest output of one call
    int resampledCapacity = 0;
    int averaging;
    int inputRate;
};

/**
    The analysis of one 1024-sample frame at 11025 Hz: a spectrum, three candidate bins (harmonic
    product, spectrum plus spectral autocorrelation, subharmonic sum), an octave check against the
    previous results, a confidence in dB and a spread.

    Real time: creation allocates; analyse and reset do not and take no lock. One thread at a time.
*/
class CPTAnalysisNew : public VectorAllocated
{
public:
    static int createInstance (CPTAnalysisNew** out, int sampleRate, int fftSize, int frameLength);
    static int destroyInstance (CPTAnalysisNew*& analysis);

    virtual ~CPTAnalysisNew();

    /** Analyses frameLength samples (windowed in place) into result. */
    void analyse (float* frame, PitchTrackResult& result) noexcept;
    /** Clears the history, the previous frequencies and candidates, the octave flag and the
        confidence threshold. */
    void reset() noexcept;

    /** Replaces peaks[0 .. N/2) (a magnitude spectrum) by its autocorrelation over bin spacings:
        peaks (N floats) [k] = sum over j of peaks[j] peaks[j + k], times N. */
    void spectralAutocorrelation (float* peaks) noexcept;

    float getConfidenceThreshold() const noexcept { return confidenceThreshold; }
    void setConfidenceThreshold (float threshold) noexcept { confidenceThreshold = threshold; }
    bool isOctaveCorrected() const noexcept { return octaveCorrected; }
    int getProductBin() const noexcept { return candidates[0]; }
    int getCombinedBin() const noexcept { return candidates[1]; }
    int getSubharmonicBin() const noexcept { return candidates[2]; }

private:
    CPTAnalysisNew (int sampleRate, int fftSize, int frameLength);
    CPTAnalysisNew (const CPTAnalysisNew&) = delete;
    CPTAnalysisNew& operator= (const CPTAnalysisNew&) = delete;
    int allocate();
    float binToHz (float bin) const noexcept;
    float refineBin (int a) const noexcept;
    void decide (int productBin, int subharmonicBin, PitchTrackResult& result) noexcept;

    int candidates[3] = {};
    int previousCandidates[3] = {};
    float harmonicRatio = 0.0f;
    float spread = 0.0f;
    float rms = 0.0f, lastRms = 0.0f;
    float rmsChange = 0.0f;
    int sampleRate;
    int fftSize;
    int frameLength;
    int minOctaveBin;
    int minSubharmonicBin;
    bool octaveCorrected = false;
    float* window = nullptr;
    float* magnitude = nullptr;
    float* product = nullptr;
    float* work = nullptr;
    float* peaks = nullptr;
    float history[10] = {};
    float previousFrequency = 0.0f, lastFrequency = 0.0f;
    float confidenceThreshold = 0.0f;
    CkvoxfFFT_If* fft = nullptr;
    CkvoxfFFT_If* autocorrelationFft = nullptr;
};

/**
    The fundamental-frequency tracker: works at 11025 Hz whatever the input rate, analysing a
    frame of 1024 samples every hop (coarse mode 0: hop 256, FFT 4096; fine mode 1: hop 128,
    FFT 8192).

    Real time: createInstance allocates; process, reset and the accessors do not and take no lock.
    One thread at a time.
*/
class CPitchTrack : public VectorAllocated
{
public:
    static constexpr int ringCapacity = 16384;
    static constexpr int maxFramesPerCall = 16384;

    /** Sets *out to null; errInvalidSampleRate below 8000 Hz, errInvalidArgument for a mode other
        than 0 and 1 or averaging below 1, errOutOfMemory (what was built is destroyed). */
    static int createInstance (CPitchTrack** out, int sampleRate, int averaging, int mode);
    /** errInvalidArgument for null; otherwise destroys it, nulls the pointer and gives 0. */
    static int destroyInstance (CPitchTrack*& tracker);

    virtual ~CPitchTrack();

    /** Takes n samples (at most 16384, else errInvalidArgument) and analyses every frame they
        complete; out receives the last frame's result and keeps its contents when none
        completed. 0. */
    int process (const float* samples, int n, PitchTrackResult* out) noexcept;
    /** Input samples at the input rate that make one hop at 11025 Hz. */
    int getInputHop() noexcept;
    /** Primes the ring as at creation and clears the results, the pre-processing and the
        analysis. */
    void reset() noexcept;
    float getMaxRms() const noexcept { return maxRms; }
    float getConfidenceThreshold() const noexcept;
    void setConfidenceThreshold (float threshold) noexcept;

    int getHop() const noexcept { return hop; }
    int getFftSize() const noexcept { return fftSize; }
    int getFrameLength() const noexcept { return frameLength; }
    const PitchTrackResult& getResult() const noexcept { return result; }
    CPTAnalysisNew& getAnalysis() noexcept { return *analysis; }

private:
    CPitchTrack (int mode);
    CPitchTrack (const CPitchTrack&) = delete;
    CPitchTrack& operator= (const CPitchTrack&) = delete;
    void primeRing() noexcept;

    CPTPreProcess* preProcess = nullptr;
    CPTAnalysisNew* analysis = nullptr;
    RingBuffer* ring = nullptr;
    int fftSize;
    int hop;
    int frameLength = 1024;
    float* frame = nullptr;
    float maxRms = 0.0f;
    PitchTrackResult result {};
};
