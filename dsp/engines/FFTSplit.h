#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CkvoxfFFT_If;

namespace velorin::engines
{
/**
    The true spectral envelope of a magnitude spectrum: iterated cepstral smoothing of the
    log-magnitudes, each pass lifting the smooth curve onto the peaks it missed, until no peak
    exceeds the envelope by more than a factor e. At most 64 passes run per compute, so the cost
    on the audio thread is bounded.

    Real time: creation allocates; setOrder and compute do not and take no lock. One thread at a
    time. isV3 selects the generation-3 starting order (N / 8 instead of N / 32).
*/
template <bool isV3>
class SpectralEnvelopeImpl : public VectorAllocated
{
public:
    static constexpr int maxIterations = 64;

    explicit SpectralEnvelopeImpl (int fftSize);
    virtual ~SpectralEnvelopeImpl();

    /** Makes the FFT and the buffers: 0, or errOutOfMemory when the FFT cannot be made. Throws
        std::bad_alloc. */
    int allocate();

    /** Keeps order cepstral coefficients (clamped to 0 .. N/2) under a cos^2 lifter. */
    void setOrder (int newOrder) noexcept;
    int getOrder() const noexcept { return order; }

    /** magnitudes: N floats whose first N/2 hold bin magnitudes (overwritten with working
        values); envelope: N floats receiving the envelope duplicated per float of a packed
        spectrum (pair k holds bin k's value twice). Returns the passes it took. */
    int compute (float* magnitudes, float* envelope) noexcept;

    /** The number of passes of the last compute. */
    int getLastIterations() const noexcept { return lastIterations; }

    /** data[j] = data[j / 2] for j = n - 1 down to 0: n/2 values spread into pairs. */
    static void duplicateIntoPairs (float* data, int n) noexcept;
    /** Zeroes the imaginary parts of bins 1 .. n/2 - 1 of a packed spectrum of n floats. */
    static void zeroImaginaryParts (float* packed, int n) noexcept;

private:
    SpectralEnvelopeImpl (const SpectralEnvelopeImpl&) = delete;
    SpectralEnvelopeImpl& operator= (const SpectralEnvelopeImpl&) = delete;

    int fftSize;
    int order = 0;
    float threshold = 1.0f;   // natural-log units: a factor e above the envelope
    float* cepstrum = nullptr;
    float* previous = nullptr;
    float* lifter = nullptr;
    CkvoxfFFT_If* fft = nullptr;
    int lastIterations = 0;
};

/**
    A short-time Fourier band splitter (hop N/2 unless setFrameHop makes it shorter, sine window
    on analysis and synthesis). Per channel it gives a first output (generation 2: the low band;
    generation 3: the full band) and the high band above the split frequency; a formant factor
    other than 1 first warps the spectral envelope (below 1 moves formants up). The outputs lag
    the input by N/2 frames.

    Real time: creation allocates; everything else allocates nothing and takes no lock. process
    takes any amount of input in pieces that fit its buffers and returns whole hops, so the
    caller's output arrays must hold the input count plus N/2 frames. One thread at a time.
*/
template <bool isV3>
class FFTSplitImpl : public VectorAllocated
{
public:
    static constexpr int maxChannels = 48;

    FFTSplitImpl (int sampleRate, int numChannels, float splitFrequency, int fftSize, int bufferLength);
    virtual ~FFTSplitImpl();

    /** Allocates buffers, window, FFT and envelope estimator: 0 or errOutOfMemory. Throws
        std::bad_alloc. */
    int allocate();

    /** Appends numFrames frames of input (plus offset; null input appends a frame hop of zeros) and
        writes every finished hop to the two output sets; returns the frames written per
        channel, a multiple of the frame hop. */
    int process (const float* const* input, float* const* firstOutput, float* const* highOutput, int numFrames,
                 float offset) noexcept;
    /** Clears every buffer, restores the split bin and the formant factor 1. */
    void reset() noexcept;
    /** Sets the formant factor; a value that is not finite or not above 0 keeps the previous one. */
    void setFormantFactor (float factor) noexcept;
    /** Sets the envelope order (see the .cpp for each generation's scaling). */
    void setEnvelopeOrder (int newOrder) noexcept;
    /** Sets the split frequency in Hz (non-finite values are ignored). */
    void setSplitFrequency (float frequency) noexcept;
    /** Sets the hop between frames (clamped to N/4 .. N/2; N/2 until set): each frame is then
        2 x hop long under its sine window, zero-padded to N, so the bins stay those of N. The
        outputs keep the lag they had (N/2 from a reset); process then returns multiples of the
        hop. Allocates nothing. */
    void setFrameHop (int hop) noexcept;
    int getFrameHop() const noexcept { return frameHop; }

    /** Appends up to numFrames input frames (plus offset) without processing; returns how many
        fitted. */
    int appendInput (const float* const* input, int numFrames, float offset) noexcept;
    /** Copies numFrames finished frames into the two output sets at outputOffset and shifts both
        accumulators on. */
    void readOutput (float* const* firstOutput, float* const* highOutput, int numFrames, int outputOffset) noexcept;
    /** Drops numFrames input frames from the front. */
    void discardInput (int numFrames) noexcept;

    float getFormantFactor() const noexcept { return formantFactor; }
    int getEnvelopeOrder() const noexcept { return envelopeEstimator->getOrder(); }
    int getNominalSplitBin() const noexcept { return nominalSplitBin; }
    float getSplitBin (int channel) const noexcept { return splitBin[channel]; }
    int getFftSize() const noexcept { return fftSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getInputFill() const noexcept { return inputFill; }
    int getWarpStartBin() const noexcept { return warpStartBin; }
    /** Passes of the envelope estimator in the last formant-warped hop. */
    int getLastEnvelopeIterations() const noexcept { return envelopeEstimator->getLastIterations(); }

private:
    FFTSplitImpl (const FFTSplitImpl&) = delete;
    FFTSplitImpl& operator= (const FFTSplitImpl&) = delete;

    int runHops (float* const* firstOutput, float* const* highOutput) noexcept;
    void processHop (int channel) noexcept;
    float adaptiveSplitBin() noexcept;
    void warpEnvelope() noexcept;
    void highPass (int bin) noexcept;
    void makeWindow() noexcept;
    int binOf (float frequency) const noexcept;

    float sampleRate;
    float splitFrequency;
    float formantFactor = 1.0f;
    float splitBin[maxChannels] = {};
    int numChannels;
    int inputFill = 0;
    int outputPending = 0;
    int bufferLength;
    int fftSize;
    int hopSize;
    int frameHop;
    int nominalSplitBin = 0;
    int warpStartBin = 0;
    float* inputBuffers[maxChannels] = {};
    float* fullAccumulators[maxChannels] = {};
    float* highAccumulators[maxChannels] = {};
    float* work = nullptr;
    float* magnitude = nullptr;
    float* envelope = nullptr;
    float* window = nullptr;
    CkvoxfFFT_If* fft = nullptr;
    SpectralEnvelopeImpl<isV3>* envelopeEstimator = nullptr;
};
} // namespace velorin::engines

/** The spectral-envelope estimator of the generation-2 splitter. */
class CSpectralEnvelope final : public velorin::engines::SpectralEnvelopeImpl<false>
{
public:
    using SpectralEnvelopeImpl::SpectralEnvelopeImpl;
    /** Sets *out to null; 0, or errOutOfMemory when the FFT of size fftSize (a power of two
        from 16) cannot be made. Memory exhaustion throws std::bad_alloc. */
    static int createInstance (CSpectralEnvelope** out, int fftSize);
    static int destroyInstance (CSpectralEnvelope*& envelope);
};

/** The spectral-envelope estimator of the generation-3 splitter. */
class CSpectralEnvelopeV3 final : public velorin::engines::SpectralEnvelopeImpl<true>
{
public:
    using SpectralEnvelopeImpl::SpectralEnvelopeImpl;
    static int createInstance (CSpectralEnvelopeV3** out, int fftSize);
    static int destroyInstance (CSpectralEnvelopeV3*& envelope);
};

/** The generation-2 band splitter: low band and high band at an adaptive split bin. */
class CFFTSplit final : public velorin::engines::FFTSplitImpl<false>
{
public:
    using FFTSplitImpl::FFTSplitImpl;
    /** Sets *out to null; errInvalidSampleRate below 8000 Hz, errInvalidChannelCount outside
        1 .. 48, errInvalidArgument for a non-finite split frequency or a buffer length below N,
        errOutOfMemory when the FFT of size fftSize cannot be made (fftSize: a power of two from
        16). bufferLength 0 means 32 x fftSize. */
    static int createInstance (CFFTSplit** out, int sampleRate, int numChannels, float splitFrequency, int fftSize,
                               int bufferLength);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CFFTSplit*& splitter);
};

/** The generation-3 band splitter: full band and high band at a fixed split bin. */
class CFFTSplitV3 final : public velorin::engines::FFTSplitImpl<true>
{
public:
    using FFTSplitImpl::FFTSplitImpl;
    static int createInstance (CFFTSplitV3** out, int sampleRate, int numChannels, float splitFrequency, int fftSize,
                               int bufferLength);
    static int destroyInstance (CFFTSplitV3*& splitter);
};
