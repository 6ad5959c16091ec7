#pragma once

#include "dsp/engines/DuctaraPro.h"

class CDuctaraMC;
class CPitchMarksIf;
class CPSOLAAnalysisIf;
class CResampleBase;
class CFFTSplit;
namespace PSOLASynthForDuctaraPro { class CPSOLASynthesisIf; }

/**
    The direct high-quality engine's interface: per call a fixed amount of input in, whatever
    output it produced out. Frame counts are per channel.
*/
class CDuctaraProDirectIf
{
public:
    virtual ~CDuctaraProDirectIf() = default;
    /** The first call: the inner engine starts at once. Frames produced, or -1. */
    virtual int processDirect (const float* const* input, int frames, float* const* output) = 0;
    /** Output at once, resampled directly, cross-faded into the processed output later. */
    virtual int processFastStart (const float* const* input, int frames, float* const* output, int lookAhead) = 0;
    virtual int getLatency() = 0;
    virtual int processStep() = 0;
    virtual int setInput (const float* const* input, int frames) = 0;
    virtual int getOutput (float* const* output) = 0;
    virtual int getNumSteps() = 0;
    virtual int getNumOutputFrames() = 0;
    virtual int getStartInputFramesNeeded() = 0;
    virtual int getInputFramesNeeded() = 0;
    virtual int getMaxInputFramesNeeded (float stretch, float pitch) = 0;
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual int reset() = 0;
    virtual double getInputPosition() = 0;
    virtual int flushStep (float* const* output) = 0;
    virtual int setStereoCouplingMode (int mode) = 0;
    virtual int setFormantFactor (float factor) = 0;
    virtual int setEnvelopeOrder (int order) = 0;
};

/**
    The direct high-quality engine: splits the input at about 2000 Hz, time-scales the low band
    with the multi-channel phase vocoder and the high band with pitch-synchronous overlap-add,
    adds both and resamples the sum by the pitch with a windowed-sinc resampler whose ratio
    carries a drift correction.

    Real time: init allocates (every buffer sized for the most extreme accepted setting);
    everything else allocates nothing and takes no lock. One thread at a time.
*/
class CductaraProDirect : public CDuctaraProDirectIf, public CDuctaraProIf
{
public:
    static constexpr int maxChannels = 48;

    CductaraProDirect (int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    ~CductaraProDirect() override;

    /** 0 or errOutOfMemory. */
    virtual int init();

    int processDirect (const float* const* input, int frames, float* const* output) override;
    int processFastStart (const float* const* input, int frames, float* const* output, int lookAhead) override;
    int getLatency() override;
    int processStep() override;
    int setInput (const float* const* input, int frames) override;
    int getOutput (float* const* output) override;
    int getNumSteps() override;
    int getNumOutputFrames() override { return outputFrames; }
    int getStartInputFramesNeeded() override;
    int getInputFramesNeeded() override;
    int getMaxInputFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    double getInputPosition() override;
    int flushStep (float* const* output) override;
    int setStereoCouplingMode (int mode) override;
    int setFormantFactor (float factor) override;
    int setEnvelopeOrder (int order) override;

    // The generation-2 interface's block operations belong to the FIFO engine.
    int processFrames (const float* const*, int, float* const*) override { return 0; }
    int getInputFramesNeeded (int) override { return 0; }
    int getNumBufferedFrames() override { return 0; }
    int flushOutput (float* const* output) override { return flushStep (output); }

    int getBlockLength() const noexcept { return block; }
    int getBufferLength() const noexcept { return bufferLength; }
    int getFadeLength() const noexcept { return fadeLength; }
    int getFlushRemaining() const noexcept { return flushRemaining; }
    float getSplitFrequency() const noexcept { return splitFrequency; }
    float getPitch() const noexcept { return pitch; }
    float getProduct() const noexcept { return product; }

    static int blockFor (float sampleRate) noexcept;

protected:
    /** One call: setInput, the steps, getOutput; frames produced or -1. */
    int runCall (const float* const* input, int frames, float* const* output) noexcept;
    int setStretchPitch (float stretch, float givenPitch, bool fitStretch, float& written, bool glide) noexcept;

    float sampleRate;
    float splitFrequency = 2000.0f;
    float product = 1.0f, synthesisStretch = 1.0f, ratio = 1.0f, pitch = 1.0f, formantWarp = 1.0f;
    int numChannels;
    int mcBlock = 0, bufferLength = 0, halfBlock, block, quarterBlock;
    int outputOffset = 0, blocksDone = 0, mcMaxFrames, positionLead = 0, envelopeOrder = 128, outputFrames = 0;
    int splitFramesHeld = 0, splitFrames = 0, stepIndex = 0, framesNeeded = 0, flushRemaining = 0;
    int positionCorrection = 0, fadeLength = 0, maxFadeLength;
    double outputTimeTotal = 0.0, readTotal = 0.0, targetPosition = 0.0, resamplerTotal = 0.0;
    float driftScale = 0.0f;
    bool analysisEnded = false, fastStartPending = false, fresh = true;
    double innerPosition = 0.0;
    int leftoverFrames = 0, fastStartTaken = 0, fadeFrames = 0;

    float* lowBand[maxChannels] = {};
    float* highBand[maxChannels] = {};
    float* history[maxChannels] = {};
    float* startLeftover[maxChannels] = {};
    float* fadeTail[maxChannels] = {};
    float* interleavedAllocation = nullptr;
    float* interleaved = nullptr;
    float* scratch = nullptr;
    const float* inputPointers[maxChannels] = {};

    CDuctaraMC* inner = nullptr;
    CPitchMarksIf* marks = nullptr;
    CPSOLAAnalysisIf* analysis = nullptr;
    PSOLASynthForDuctaraPro::CPSOLASynthesisIf* synthesis = nullptr;
    CResampleBase* resampler = nullptr;
    CFFTSplit* splitter = nullptr;
};

/**
    The high-quality engine of modes 0 and 1 ("Pro", "Transient", the master tempo): the direct
    engine between an input FIFO and an output FIFO, so every call delivers exactly the block
    asked for. Feed exactly getInputFramesNeeded (blockLength) frames per call.
*/
class CductaraPro : public CductaraProDirect
{
public:
    CductaraPro (int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    ~CductaraPro() override;

    int init() override;

    int processFrames (const float* const* input, int frames, float* const* output) override;
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int outputFrames) override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override { return outFill; }
    double getInputPosition() override;

    int getInputFifoCapacity() const noexcept { return inputCapacity; }

private:
    void afterSetter() noexcept;
    void deliver (float* const* output, int frames) noexcept;

    /** Runs one call over the input FIFO, the part beyond inFill read as silence; frames produced. */
    int runPaddedCall (int frames) noexcept;

    int outputLength, outFill = 0, inFill = 0, latency = 0, framesNeededCache = 0;
    bool firstCall = true, flushing = false;
    long long inputTotal = 0, deliveredTotal = 0, flushTarget = 0, flushCallsLeft = 0;
    float* outputFifo[maxChannels] = {};
    float* inputFifo[maxChannels] = {};
    float* outputAllocations[maxChannels] = {};
    int inputCapacity = 0, outputCapacity = 0, latencyRoom = 0;
    float* callInput[maxChannels] = {};
    float* callOutput[maxChannels] = {};
};
