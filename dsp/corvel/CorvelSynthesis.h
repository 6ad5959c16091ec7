#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/corvel/ObjectArray.h"
#include "dsp/foundation/ComplexVector.h"
#include "dsp/foundation/Vector.h"

class CkvoxfFFT_If;

/**
    The resynthesis half of the pitch-correction engine. It takes the analysed frames in order,
    each with its decided ratios, moves every peak's region of bins by each of its ratios with
    phase propagation from the previous output frame, treats approaching onsets and attacks so
    that they are neither smeared nor transposed twice, re-applies the spectral envelope when
    the analysis whitened the frame, and overlap-adds the frames into hop-sized output blocks.

    It keeps the last R frames (the history span plus one frame's worth of hops) and hands back
    the record that drops out of that ring; records still in the ring must stay untouched.

    Real time: init allocates (std::bad_alloc); synthesiseFrame and reset allocate nothing and
    take no lock. One thread at a time.
*/
class CorvelSynthesis
{
public:
    CorvelSynthesis() = default;
    virtual ~CorvelSynthesis();

    CorvelSynthesis (const CorvelSynthesis&) = delete;
    CorvelSynthesis& operator= (const CorvelSynthesis&) = delete;

    /** Allocates everything for frames of frameSize samples advancing by hop at sampleRate. */
    void init (double sampleRate, int frameSize, int hop, int numChannels, float historySpanMs);

    /** Resynthesises frame (null before the first decided frame: hop zeros) into the channels'
        hop buffers; returns the record leaving the ring, or null while the ring is not full.
        The frame's spectra are whitened in place when its envelope was applied. */
    AnalysisFrame* synthesiseFrame (AnalysisFrame* frame, float* const* outputs) noexcept;

    /** Empties the ring and clears the overlap-add accumulators and the owner table. */
    void reset() noexcept;

    /** N / 2 samples. */
    int getLatency() const noexcept { return frameSize / 2; }

    /** R, the frames kept. */
    int getRingLength() const noexcept { return ring.size(); }

private:
    struct Range
    {
        int first = 0;
        int last = -1;
        bool isValid() const noexcept { return last >= first; }
    };

    /** Moves peak's region of src (per-channel interleaved spectra) by ratio into the shift
        buffers and returns the bins written. */
    Range shiftRegion (const SpectralPeak& peak, float ratio, float* const* src) noexcept;
    void addRange (float* const* src, int first, int last, float weight) noexcept;
    void copyToCopyBuffers (const AnalysisFrame& from, int first, int last) noexcept;
    void rotateCopyBuffers (int first, int last, float angle) noexcept;
    void synthesiseOnset (AnalysisFrame& frame, SpectralPeak& peak) noexcept;
    void synthesiseAttack (AnalysisFrame& frame, const SpectralPeak& peak) noexcept;
    /** The largest age of the region's owners and the first bin having it. */
    int oldestOwner (const AnalysisFrame& frame, const SpectralPeak& peak, int& bin) const noexcept;
    float* const* frameSpectra (const AnalysisFrame& frame) noexcept;

    double sampleRate = 44100.0;
    int frameSize = 0;
    int hop = 0;
    int numChannels = 0;
    int numBins = 0;

    Vector<AnalysisFrame*> ring;
    int position = -1;
    Vector<int> owner;

    // Per channel: interleaved complex spectra of numBins values and overlap-add accumulators
    // of frameSize values; channel 0's previous output spectrum is the phase memory.
    Vector<float> output, shifted, copied, previousOutput, accumulator;
    Vector<float*> outputRows, shiftedRows, copiedRows, sourceRows;
    Vector<float> packed, frameWork, inverseCentring, norm, windowValues;
    CkvoxfFFT_If* fft = nullptr;
};
