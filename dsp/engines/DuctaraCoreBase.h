#pragma once

#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

class CAttackSplice;

/**
    The base of every generation-3 processing core: block sizes by sample rate, stretch and pitch
    state, the read position, the drift control of the output resampler and the coupling of
    channels. A core is driven by its direct stage one analysis hop at a time, its work cut into
    sub-steps (processStep); the buffered engine and the factory query it through the same
    operations.

    Lifecycle: construct (block sizes known, nothing allocated), init (allocates, ends in reset),
    process; reset returns every per-stream field to its start value (stereo coupling stays);
    release before deletion.

    Real time: init and allocate allocate; processStep, reset, the setters and getters do not,
    take no lock and never throw. One thread at a time.
*/
class CDuctaraCoreBase : public VectorAllocated
{
public:
    CDuctaraCoreBase (int numChannels, float sampleRate, float minFactor);
    virtual ~CDuctaraCoreBase();

    /** Frees auxiliary objects before deletion; nothing in the base. */
    virtual void release();
    /** Block sizes from the sample rate, then allocate; 0 or non-zero. */
    virtual int init();
    /** Builds the core's processing for the current sizes and ends with the base reset. */
    virtual int allocate() = 0;
    /** Clears the core's processing state; the base reset calls it last. */
    virtual void resetProcessing() = 0;
    /** Sub-step step of the current hop; 0 while the hop is incomplete, else the frames written. */
    virtual int processStep (float* const* input, float* const* side, float* const* output, int step) = 0;
    virtual int processStep (float* const* input, float* const* output, int step) = 0;
    /** Resamples numFrames frames by factor (input frames per output frame); the frames written. */
    virtual int resampleOutput (float* const* input, int numFrames, float* const* output, float factor) = 0;
    /** Takes one analysis hop into the history without output (pre-roll). */
    virtual void feedInput (float* const* input) = 0;
    /** 0: the sub-steps of a complete hop; else those until numOutput output frames are made. */
    virtual int getNumSubSteps (int numOutput) = 0;
    virtual int getCurrentStep() = 0;
    /** Accepts stretch and pitch, quantised to realisable hops; rewrites the pitch (fitPitch) or
        the stretch so that their product is the realised one. 0, or 2 with nothing changed. */
    virtual int setStretchPitch (float& stretch, float& pitch, bool fitPitch, bool glide) = 0;
    virtual void setStereoCouplingMode (int mode);
    virtual void setCutoffFrequency (float hz, bool internal) = 0;
    virtual int setFreeze (bool freeze, bool consumeInput) = 0;
    virtual void reset();
    virtual int64_t getInputPosition();
    virtual int64_t getInputPositionWithOffset();
    virtual void setInputPosition (int64_t position);
    virtual int setFormantFactor (float factor) = 0;
    virtual float getFormantFactor() = 0;
    virtual int setEnvelopeOrder (int order) = 0;
    virtual int getEnvelopeOrder() = 0;
    virtual void scaleHops (float ratio) = 0;
    /** Whether the output stays clean when scaleHops enlarges the hops for a few hops and takes
        them back (what a fast start does); true unless a core says otherwise. */
    virtual bool canScaleHopsForAWhile();
    virtual int getInitialSkip() = 0;
    virtual int getAnalysisHop();
    virtual int getSynthesisHop();
    virtual int getInputFramesPerHop();
    virtual int getAnalysisHopInForce();
    virtual int getSynthesisHopInForce();
    virtual float getSampleRate();
    virtual int getFftSize();
    virtual float getTimeFactor();
    virtual float getPitchFactor();
    virtual float getEffectiveFactor();
    virtual float getInversePitch();
    virtual int getRepetitionCounter();
    virtual int getRepetitions();
    virtual bool getFreezeConsumesInput();
    virtual bool getFreeze();
    virtual int getLatency() = 0;
    virtual int getMaxFramesPerHop() = 0;
    /** Chooses the hops for a time factor, rewrites it to synthesisHop / analysisHop and
        returns the synthesis hop. */
    virtual int setHopsForFactor (float& factor) = 0;
    virtual void setBypassResampler (bool bypass);
    virtual int getSubStepsPerRepeatedHop() = 0;
    virtual int getSubStepsPerHop() = 0;
    virtual int getFftSizeDiv64();
    virtual bool isAnalysisStep (int hopIndex);
    virtual float getMinFactor();
    virtual void setMarkedPosition (int position, bool flag);
    virtual bool isMarkedPositionReached();
    virtual float getMaxFactorPerPass();
    /** 1 up to maxFactorPerPass; else the smallest n >= 2 with factor / n at most 4 and not whole. */
    virtual int getRepetitionsFor (float factor);
    /** Two coupled channels become 0.6 a + 0.4 b and 0.6 a - 0.4 b; three or more hold the sums
        of themselves and the channels above. */
    virtual void encodeChannels (float* const* channels, int numFrames);
    /** Undoes encodeChannels over synthesisHop frames. */
    virtual void decodeChannels (float* const* channels);
    /** Undoes encodeChannels over numFrames frames. */
    void decodeFrames (float* const* channels, int numFrames) noexcept;
    /** Plays the attacks of splice again after the resampler turned numFrames frames of its
        accumulator's output, the first at resampler time time0, into produced outputs at step
        frames per output (see CAttackSplice::beginRestore). */
    void restoreAttacks (CAttackSplice& splice, float* const* output, int produced, int numFrames, double time0,
                         float step) noexcept;
    /** pitchFactor corrected for a drift in frames: speeds up a lagging resampler, slows a
        leading one, by at most a factor 2. */
    virtual float getCorrectedFactor (double drift);

    /** Whether a stretch and pitch pair can be taken at all: finite and positive, a product of
        at most 1000 and at least minFactor, and a hop whose resampled output (synthesis hop /
        (0.5 x pitch), the drift control's slowest rate) fits the engine's buffers. */
    bool acceptsStretchPitch (float stretch, float pitch);
    /** The most output frames one hop may produce: what the engine's hop buffers hold. */
    int getMaxHopOutput() const noexcept;

    /** The four hops, for operations that try other hops and put these back. */
    struct Hops
    {
        int analysis, synthesis, analysisInForce, synthesisInForce;
    };
    Hops saveHops() const noexcept { return { analysisHop, synthesisHop, analysisHopInForce, synthesisHopInForce }; }
    void restoreHops (const Hops& hops) noexcept
    {
        analysisHop = hops.analysis;
        synthesisHop = hops.synthesis;
        analysisHopInForce = hops.analysisInForce;
        synthesisHopInForce = hops.synthesisInForce;
    }

    CDuctaraCoreBase (const CDuctaraCoreBase&) = delete;
    CDuctaraCoreBase& operator= (const CDuctaraCoreBase&) = delete;

protected:
    void setBlockSizes() noexcept;

    float timeFactor = 1.0f;
    float pitchFactor = 1.0f;
    float effectiveFactor = 1.0f;
    float inversePitch = 1.0f;
    float minFactor;
    float sampleRate;
    float inverseTimeFactor = 1.0f;
    float maxFactorPerPass = 6.0f;
    float cutoffHz;
    float driftPeak = 0.0f;
    int32_t numChannels;
    int32_t analysisHop = 0;
    int32_t hopAtStart = 0;
    int32_t synthesisHop = 0;
    int32_t analysisHopInForce = 0;
    int32_t synthesisHopInForce = 0;
    int32_t fftSize = 0;
    int32_t currentStep = 0;
    int32_t subStepsPerHop = 0;
    int32_t firstStepOfHop = 0;
    int32_t halfFft = 0;
    int32_t positionOffset = 0;
    int32_t pitchOffset = 0;
    double inputPosition = 0.0;
    uint8_t firstHop = 1;
    uint8_t bypassResampler = 0;
    double outputTime = 0.0;
    double correctedTime = 0.0;
    double idealTime = 0.0;
    uint8_t freeze = 0;
    uint8_t freezeConsumesInput = 0;
    int32_t repetitions = 1;
    int32_t repetitionCounter = 0;
    int32_t stereoCouplingOff = 0;
};
