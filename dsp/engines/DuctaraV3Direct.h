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
    /** Primes the engine with a fast start: the first output is the input itself (at the
        pitch), the processed output fades in from it once it has made up the latency. mode 0
        or 2 runs the first hops with hops up to 2 (mode 0) or 4 (mode 2) times larger to get
        there sooner; other modes keep the hops. numInput is getInitialSkip frames, the input
        the next hops ask for follows. output must hold getMaxHopOutput frames
        of the core. Returns the frames written (0 when already primed). */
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
    /** Sets the stretch (pitch kept, or rewritten to fit) so that input position inputTarget is
        reached when the output reaches outputTarget (positions as getPositions gives them);
        marks the target for the core's onset handling when markFlag is set. errNotAvailable
        before priming, errInvalidArgument for a target less than FFT size / 2 ahead, 2 when the
        stretch is refused. */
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
    /** The hop scaling of the running (or last) fast start; 1 when none scaled the hops. */
    float getTransitionRatio() const noexcept { return transitionRatio; }
    /** Whether a fast start is still waiting for its fade. */
    bool isInTransition() const noexcept { return inTransition != 0; }
    /** What processFirstFast (mode, numInput) would return now: at least atLeast and at most
        atMost frames (both 0 when primed). Changes nothing. */
    void predictFastStart (int mode, int numInput, int& atLeast, int& atMost);
    /** During a fast start, frames the hops up to the fade give at least (their output is the
        fade's material and more); 0 otherwise. */
    int getTransitionFramesAtLeast();
    /** FIFO reads that found fewer frames than a hop needed (each gave a silent hop). */
    int getShortReads() const noexcept { return shortReads; }

private:
    int inputOffsetFor (double outputFrames);
    /** The latency less what a fast start's pre-roll has already counted in the read position. */
    int positionLatency();
    float chooseTransitionRatio (int mode);
    int fastStartSkip (int mode, float ratio, int oldSynthesisHop, int newSynthesisHop, int numInput);
    /** During a fast start, the processed frames still to be dropped beyond the latency, negated
        (0 when none or once counted in). */
    int pendingDrop() const noexcept;
    int readTransitionOutput (float* const* output);
    /** Fades the first n frames of channels in from the crossfade material. */
    void crossfadeBlock (float* const* channels, int n);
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
    int32_t pendingOffset = 0;   // input offset change still to reach the output after a fast start
    int32_t pendingOffsetAt = 0; // output position where it does
    uint8_t inTransition = 0;
    uint8_t primed = 0;
    uint8_t flushStart = 1;
    uint8_t transitionSkipPending = 0;
    uint8_t sideActive = 0;
    float transitionRatio = 1.0f;
    int32_t shortReads = 0;
};
