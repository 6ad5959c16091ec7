#pragma once

#include "dsp/foundation/VectorAllocated.h"

#include <cstdint>

class CDuctaraCoreBase;
class CDuctaraV3;

/**
    The generation-3 time-stretch and pitch-shift engine as callers see it: made by mode through
    createInstance, driven through these operations, handed back to destroyInstance.

    Calling order: getInputFramesNeeded (n) before every block (it sets the block length), the
    setters whenever stretch, pitch or formant change (formant first), processFrames with
    exactly the frames asked for, reset on jumps, flushOutput at the end of a stream.

    Real time: createInstance allocates everything; no operation after it allocates, locks or
    throws. The caller serialises every call on one instance.
*/
class CDuctaraProV3If : public VectorAllocated
{
public:
    /** Builds an engine: mode 0 the high-quality core ("Pro V3"), 1 the efficient core, 3 the
        pitch-tracked and 4 the plain monophonic engine (VezerazuVAZEZ3), 2 and every other
        mode the low-cost core.
        maxFramesPerCall at most 1024, sampleRate 8000 to 384000 Hz, 1 to 48 channels,
        minFactor above 0 (the smallest stretch x pitch the engine will take). 0 with out set,
        or an error code with out null; running out of memory gives errOutOfMemory. */
    static int createInstance (CDuctaraProV3If*& out, int maxFramesPerCall, int numChannels, float sampleRate,
                               int mode, float minFactor);
    /** Releases and deletes an engine made by createInstance (null is fine); always 0. The
        caller nulls its pointer. */
    static int destroyInstance (CDuctaraProV3If* instance);

    /** "3.4.9+dd538f9" */
    static const char* getVersion();
    /** "Oct  4 2025" */
    static const char* getBuildDate();

    virtual ~CDuctaraProV3If() = default;
    virtual int processFrames (const float* const* input, int numInput, float* const* output) = 0;
    virtual int getInputFramesNeeded() = 0;
    virtual int getInputFramesNeeded (int numOutput) = 0;
    virtual int getMaxInputFramesNeeded() = 0;
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual int setFormantFactor (float factor) = 0;
    virtual int setEnvelopeOrder (int order) = 0;
    virtual int reset() = 0;
    virtual int flushOutput (float* const* output) = 0;
    virtual int getNumBufferedFrames() = 0;
    virtual int setStereoCouplingMode (int mode) = 0;
    virtual int64_t getInputPosition() = 0;
    virtual int setFreeze (bool freeze, bool consumeInput) = 0;
};

/** The facade over a buffered engine and its exchangeable core. */
class CDuctaraProV3 : public CDuctaraProV3If
{
public:
    /** Takes over the core (through the engine it allocates). Throws std::bad_alloc, in which
        case the core stays the caller's. */
    CDuctaraProV3 (CDuctaraCoreBase* core, int maxFramesPerCall, int numChannels);
    ~CDuctaraProV3() override;

    int processFrames (const float* const* input, int numInput, float* const* output) override;
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int numOutput) override;
    int getMaxInputFramesNeeded() override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int setFormantFactor (float factor) override;
    int setEnvelopeOrder (int order) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override;
    int setStereoCouplingMode (int mode) override;
    int64_t getInputPosition() override;
    int setFreeze (bool freeze, bool consumeInput) override;

    virtual void releaseCore();
    virtual int init();
    virtual CDuctaraCoreBase* getCore();

    CDuctaraV3& getEngine() noexcept { return *engine; }

private:
    CDuctaraV3* engine;
};
