#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/corvel/CorvelAnalysis.h"
#include "dsp/corvel/CorvelIf.h"
#include "dsp/corvel/CorvelSynthesis.h"
#include "dsp/corvel/ObjectArray.h"
#include "dsp/corvel/PitchRegion.h"
#include "dsp/foundation/BuffSrc.h"
#include "dsp/foundation/TBuffer.h"
#include "dsp/foundation/Vector.h"
#include "dsp/foundation/VectorAllocated.h"

/**
    The pitch-correction engine: cuts the input into frames of N samples (hop N / 8), analyses
    and resynthesises one frame per hop, and delivers the corrected audio in blocks. See
    CorvelIf for the contract; instances come from CorvelIf::createInstance.

    Real time: everything is allocated at creation; process, flush, reset, the setters and
    getPitchClassProfile allocate nothing and take no lock.
*/
class Corvel : public CorvelIf, public VectorAllocated
{
public:
    Corvel() = default;
    virtual ~Corvel();

    /** Allocates everything (std::bad_alloc). */
    void initialise (int maxBlockSize, float sampleRate, int numChannels);

    int process (const float* const* input, int numInputFrames, float* const* output) override;
    int flush (float* const* output) override;
    int reset() override;
    int setBlockSize (int numFrames) override;
    int getNumInputFramesNeeded() override;
    int getLatency() override;
    int setNoteTarget (int pitchClass, float semitones) override;
    float getNoteTarget (int pitchClass) override;
    int setNoteEnabled (int pitchClass, bool enabled) override;
    bool isNoteEnabled (int pitchClass) override;
    int setReferencePitch (float hz) override;
    float getReferencePitch() override;
    int setTargetReferencePitch (float hz) override;
    float getTargetReferencePitch() override;
    int setSensitivity (float s) override;
    float getSensitivity() override;
    int setShortTransientHold (bool on) override;
    int setTransientSensitivity (float t) override;
    float getTransientSensitivity() override;
    int setSmoothingTime (float ms) override;
    float getSmoothingTime() override;
    int setCorrectionAmount (float amount) override;
    float getCorrectionAmount() override;
    int setEnvelopeFrequency (float hz) override;
    float getEnvelopeFrequency() override;
    int setFormantShift (float ratio) override;
    float getFormantShift() override;
    void setFormantCorrection (bool on) override;
    bool isFormantCorrection() override;

    /** The newest frame's fundamentals by pitch class (0 = C), their magnitudes normalised to
        sum 1; twelve zeros before the first frame or without fundamentals. */
    virtual void getPitchClassProfile (float* out);

    /** Frame size N and hop for a sample rate. */
    static int frameSizeFor (double sampleRate) noexcept;

    /** The installed target rows (for inspection). */
    const CorvelAnalysis& getAnalysis() const noexcept { return analysis; }

private:
    void rebuildTargets() noexcept;
    int hopStep (int& produced) noexcept;
    void forwardChannelTransform (float* const* channels, int frames) noexcept;
    void inverseChannelTransform (float* const* channels, int frames) noexcept;
    int transientHoldMs (float t, bool shortHold, float& ms) const noexcept;
    void restartBuffering() noexcept;

    double sampleRate = 44100.0;
    int numChannels = 0;
    int frameSize = 0;
    int hop = 0;
    int maxBlockSize = 0;
    int blockSize = 0;

    CBuffSrc inputFifo, frameFifo, outputFifo;
    CTBuffer<float> inputHop, outputHop, frameBuffers, hopOutputs;

    int producedCounter = 0;
    int latencyAccount = 0;
    int flushRemainder = 0;
    bool aligned = false;

    float sensitivity = 0.25f;
    float transientSensitivity = 1.0f;
    float smoothingMs = 46.0f;
    float referencePitch = 440.0f;
    float targetReferencePitch = 440.0f;
    bool shortTransientHold = false;
    bool tableDirty = true;
    float targets[12] = {};
    bool enabled[12] = {};
    PitchRegion table[CorvelAnalysis::maxTargetRows] = {};

    CorvelAnalysis analysis;
    CorvelSynthesis synthesis;
    ObjectArray<AnalysisFrame> pool;
    Vector<bool> poolInUse;
    bool analysedAny = false;
};
