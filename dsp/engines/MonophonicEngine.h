#pragma once

#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

class CPitchMarksIf;
class CPSOLAAnalysisIf;
namespace velorin::engines { class PSOLASynthesisOperations; }

namespace velorin::engines
{
/**
    The monophonic time-stretch and pitch-shift engine: PSOLA alone, for one melody line or
    speech. A pitch-mark analysis runs over the input and a PSOLA synthesis places grains at
    the marks; the mark list is pruned as it grows. isV3 selects the generation-3 behaviour
    (generation-3 synthesis with the sample rate as reference rate, a minimum factor, the read
    position as input position); the generation-2 twin differs in its estimates.

    Modes: generation 3 mode 3 and generation 2 mode 4 track the pitch (enhanced analysis, grains
    placed without resampling); generation 3 mode 4 and generation 2 mode 5 use the plain analysis
    and resample every grain. In every mode the synthesis copies transient regions (clicks, drum
    hits, plosives) unstretched, each once, with its onset at its stretched time.

    Real time: init allocates everything; no other operation allocates, locks or throws. The
    caller serialises every call on one instance.
*/
template <bool isV3>
class MonophonicCore : public VectorAllocated
{
public:
    static constexpr int maxChannels = 48;
    static constexpr int markCapacity = 2048;
    static constexpr int markTrimThreshold = 1024;
    static constexpr int markTrimCount = 128;

    /** Result of a refused stretch or pitch: generation 3 answers 2, generation 2 5000003. */
    static constexpr int refusedFactor = isV3 ? 2 : 5000003;

    MonophonicCore (int maxFramesPerCall, int numChannels, float sampleRate, float minFactor, int mode);
    virtual ~MonophonicCore();

    /** Creates the mark list, the synthesis and the analysis for the mode; 0 or errOutOfMemory. */
    int init();
    /** Deletes the mark list, the analysis and the synthesis. */
    void release() noexcept;

    /** Analyses the input (null: the input has ended) and renders outputLength frames: 0, the
        frames rendered before the synthesis ran out, or -1 when none were. */
    int processFrames (const float* const* input, int numInput, float* const* output);
    int getInputFramesNeeded();
    /** Sets the block length (any n from 1) and answers the input frames it needs. */
    int getInputFramesNeeded (int numOutput);
    /** Generation 3: the most input a block can need. */
    int getMaxInputFramesNeeded() const;
    /** Generation 2: the most input a block can need at this stretch and pitch. */
    int getMaxInputFramesNeeded (float newStretch, float newPitch) const;
    /** Passes stretch and pitch to the synthesis unchanged; a value that is not finite or not
        above 0 is refused (refusedFactor) and nothing changes. */
    int setStretchPitch (float newStretch, float newPitch);
    int reset();
    /** Renders from what is buffered after the input ended: outputLength, or -1 when nothing is
        left. */
    int flushOutput (float* const* output);
    int getNumBufferedFrames();
    /** Generation 3: the synthesis' read position; generation 2: 0. */
    double getInputPosition();

    int getBlock() const noexcept { return block; }
    int getStepLength() const noexcept { return stepLength; }
    int getOutputLength() const noexcept { return outputLength; }
    int getMinInputFrames() const noexcept { return minInputFrames; }
    int getMode() const noexcept { return mode; }
    float getStretch() const noexcept { return stretch; }
    float getPitch() const noexcept { return pitch; }
    bool isEnded() const noexcept { return endOfInput; }
    CPitchMarksIf* getMarks() const noexcept { return pitchMarks; }
    PSOLASynthesisOperations* getSynthesis() const noexcept { return synthesis; }
    /** Whether this mode tracks the pitch (and places grains without resampling). */
    bool isPitchTracked() const noexcept { return mode == (isV3 ? 3 : 4); }

private:
    MonophonicCore (const MonophonicCore&) = delete;
    MonophonicCore& operator= (const MonophonicCore&) = delete;
    int estimateNeed();

    CPitchMarksIf* pitchMarks = nullptr;
    CPSOLAAnalysisIf* analysis = nullptr;
    PSOLASynthesisOperations* synthesis = nullptr;
    int maxFramesPerCall;
    int outputLength;
    int framesNeeded = 0;
    int minInputFrames;
    int block;
    int stepLength;
    int numChannels;
    float sampleRate;
    float stretch = 1.0f;
    float pitch = 1.0f;
    float minFactor;
    bool endOfInput = false;
    int mode;
    float* outputs[maxChannels] = {};
};
} // namespace velorin::engines
