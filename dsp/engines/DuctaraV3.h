#pragma once

#include "dsp/engines/DuctaraV3Direct.h"

/** The buffered generation-3 engine (see CDuctaraV3). */
class CDuctaraV3If : public VectorAllocated
{
public:
    virtual ~CDuctaraV3If() = default;
    virtual int processFrames (const float* const* input, int numInput, float* const* output) = 0;
    virtual int getInputFramesNeeded() = 0;
    virtual int getInputFramesNeeded (int numOutput) = 0;
    virtual int getMaxInputFramesNeeded() = 0;
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual int reset() = 0;
    virtual int flushOutput (float* const* output) = 0;
    virtual int getNumBufferedFrames() = 0;
    virtual void setStereoCouplingMode (int mode) = 0;
    virtual void setCutoffFrequency (float hz) = 0;
    virtual int64_t getInputPosition() = 0;
    virtual int setFreeze (bool freeze, bool consumeInput) = 0;
};

/**
    The outer layer of a generation-3 engine: takes any number of input frames per call, hands
    out exactly the number of output frames asked for, hides the engine's latency and drains
    the engine at the end of a stream, with FIFOs around its direct stage.

    Caller protocol: getInputFramesNeeded (n) before every block, then processFrames with
    exactly that many input frames; flushOutput at the end until it answers -1.

    Real time: init allocates every FIFO and buffer for the worst case (minFactor); nothing
    else allocates, locks or throws. One thread at a time.
*/
class CDuctaraV3 : public CDuctaraV3If
{
public:
    CDuctaraV3 (CDuctaraCoreBase* core, int maxFramesPerCall, int numChannels);
    ~CDuctaraV3() override;

    int init();

    /** 0; errInvalidArgument (nothing consumed) for fewer input frames than asked for or more
        than the input FIFO can keep; a negative error of the direct stage. */
    int processFrames (const float* const* input, int numInput, float* const* output) override;
    /** The same with a side input of blockLength frames for the core. */
    int processFrames (const float* const* input, const float* const* side, int numInput, float* const* output);
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int numOutput) override;
    int getMaxInputFramesNeeded() override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override;
    void setStereoCouplingMode (int mode) override;
    void setCutoffFrequency (float hz) override;
    int64_t getInputPosition() override;
    int setFreeze (bool freeze, bool consumeInput) override;

    /** Starts every stream (after construction or reset) with the direct stage's fast start in
        the given mode (0 to 2, see CDuctaraV3Direct::processFirstFast); below 0, the default,
        primes with the whole latency. The first output is then the input itself at the pitch,
        which the processed output fades in from, and the first block needs no more input
        than the initial skip. A stream whose first block the fast start cannot fill or whose
        first output would not fit the buffers is primed as usual. Stretch and pitch are
        refused until the fade. */
    void setFastStart (int mode) noexcept { fastStartMode = mode; }
    /** Whether the present stream started (or will start) with the fast start. */
    bool isFastStarting() const noexcept { return fastStartNow != 0; }

    CDuctaraV3Direct& getDirect() noexcept { return direct; }
    /** Input FIFO reads that found fewer frames than asked (each gave silence), here and in the
        direct stage. */
    int getShortReads() const noexcept { return shortReads + direct.getShortReads(); }

private:
    void pushOutput (int frames);
    bool readInput (int frames);
    bool readInput (int frames, CTBuffer<float>& into);
    /** What the fast start gives at least when it can fill the first block, else 0. */
    int fastStartFrames();
    int primeFast();
    int processTransitionHop (int frames);

    CDuctaraV3Direct direct;
    int32_t blockLength;
    int32_t maxFramesPerCall;
    int32_t outputBalance = 0;
    int32_t framesNeeded = 0;
    int32_t numChannels;
    uint8_t firstCall = 1;
    uint8_t flushing = 0;
    float stretch = 1.0f;
    float stretchInForce = 1.0f;
    float pitch = 1.0f;
    CBuffSrc inputFifo, sideFifo, outputFifo;
    CTBuffer<float> work, sideWork;
    int32_t shortReads = 0;
    int32_t fastStartMode = -1;
    uint8_t fastStartNow = 0;
};
