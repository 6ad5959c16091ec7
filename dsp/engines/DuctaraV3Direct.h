#pragma once

#include "dsp/engines/DuctaraCoreBase.h"
#include "dsp/foundation/BuffSrc.h"
#include "dsp/foundation/TBuffer.h"

#include <cstdint>

/** The middle layer of a generation-3 engine, in whole hops (see CDuctaraV3Direct). */
class CDuctaraV3DirectIf : public VectorAllocated
{
public:
    virtual ~CDuctaraV3DirectIf() = default;
    virtual int processFirst (const float* const* input, int numInput, float* const* output) = 0;
    virtual int getLatency() = 0;
    virtual int processFirstFast (const float* const* input, int numInput, float* const* output, int mode) = 0;
    virtual void processStep() = 0;
    virtual int feedInput (const float* const* input, int numInput) = 0;
    virtual int readOutput (float* const* output) = 0;
    virtual int getNumSubSteps() = 0;
    virtual int getNumOutputFrames() = 0;
    virtual int getInitialSkip() = 0;
    virtual int getInputFramesForNextHop() = 0;
    virtual int getMaxFramesPerHop() = 0;
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual void reset() = 0;
    virtual int64_t getInputPosition() = 0;
    virtual int flushOutput (float* const* output) = 0;
    virtual int setStereoCouplingMode (int mode) = 0;
    virtual int setCutoffFrequency (float hz) = 0;
    virtual int setFreeze (bool freeze, bool consumeInput) = 0;
    virtual int syncToPosition (int inputTarget, int outputTarget, float& pitch, bool markFlag) = 0;
    virtual int getPositions (int& input, int& output) = 0;
    virtual bool isMarkedPositionReached() = 0;
};

/**
    Drives one processing core hop by hop: feeds it one analysis hop of input, runs its work in
    sub-steps and collects each completed hop's output. It primes the core at the start of a
    stream (the core's initial skip of input is read before the first output), converts
    between the core's read position and the input position of the next output frame, and
    drains the core at the end of a stream.

    Owns the core (deleted with the stage). Real time: init allocates every FIFO and buffer
    for the worst case (the core's minFactor); nothing else allocates, locks or throws. One
    thread at a time.
*/
class CDuctaraV3Direct : public CDuctaraV3DirectIf
{
public:
    CDuctaraV3Direct (CDuctaraCoreBase* core, int numChannels);
    ~CDuctaraV3Direct() override;

    /** Initialises the core and allocates the FIFOs and buffers; 0 or errOutOfMemory. */
    int init();

    int processFirst (const float* const* input, int numInput, float* const* output) override;
    int getLatency() override;
    /** The fast start is not available in this build: errNotAvailable. */
    int processFirstFast (const float* const* input, int numInput, float* const* output, int mode) override;
    void processStep() override;
    /** Queues the input and reads one hop for the core; errInvalidArgument (nothing queued)
        when the rest would not fit the FIFO. A short read leaves the hop silent. */
    int feedInput (const float* const* input, int numInput) override;
    int readOutput (float* const* output) override;
    int getNumSubSteps() override;
    int getNumOutputFrames() override;
    int getInitialSkip() override;
    int getInputFramesForNextHop() override;
    int getMaxFramesPerHop() override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    void reset() override;
    int64_t getInputPosition() override;
    int flushOutput (float* const* output) override;
    int setStereoCouplingMode (int mode) override;
    int setCutoffFrequency (float hz) override;
    int setFreeze (bool freeze, bool consumeInput) override;
    /** Not available in this build: errNotAvailable. */
    int syncToPosition (int inputTarget, int outputTarget, float& pitch, bool markFlag) override;
    int getPositions (int& input, int& output) override;
    bool isMarkedPositionReached() override;

    /** feedInput, the hop's sub-steps, then readOutput when output is given (else 0). */
    int processHop (const float* const* input, int numInput, float* const* output);
    /** As processHop, with one synthesis hop of side input for the core. */
    int processHopWithSide (const float* const* input, const float* const* side, int numInput, float* const* output);
    /** processHopWithSide up to and including feedInput. */
    int feedInputWithSide (const float* const* input, const float* const* side, int numInput);
    int getInputFramesForStepGroup (int i);
    int64_t getInputPositionFromStart();
    void runSubSteps();
    /** Queues input for later hops (the end of a stream); errInvalidArgument when it does not fit. */
    int queueInput (const float* const* input, int numInput);

    CDuctaraCoreBase* getCore() const noexcept { return core; }
    /** FIFO reads that found fewer frames than a hop needed (each gave a silent hop). */
    int getShortReads() const noexcept { return shortReads; }

private:
    int inputOffsetFor (double outputFrames);
    bool readHop (CBuffSrc& fifo, CTBuffer<float>& buffer, int frames, bool partialAllowed);
    static int roomOf (const CBuffSrc& fifo) noexcept;

    int32_t numChannels;
    CDuctaraCoreBase* core;
    CBuffSrc inputFifo, sideFifo, stagingFifo;
    CTBuffer<float> work, sideWork, crossfade;
    int32_t lastHopFrames = 0;
    int32_t flushRemaining = -1;
    int32_t crossfadeLength = 0;
    int32_t transitionOutput = 0;
    int32_t transitionAdjust = 0;
    int32_t inputOffset = 0;
    int32_t analysisHopAtStart = 0;
    int32_t outputPosition = 0;
    int32_t transitionSkip = 0;
    uint8_t inTransition = 0;
    uint8_t primed = 0;
    uint8_t flushStart = 1;
    uint8_t transitionSkipPending = 0;
    uint8_t sideActive = 0;
    float transitionRatio = 1.0f;
    int32_t shortReads = 0;
};
