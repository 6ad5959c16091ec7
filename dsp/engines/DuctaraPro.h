#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CDuctaraMCIf;

/**
    The generation-2 time-stretch and pitch-shift interface. Frame counts are per channel,
    channels are separate float arrays, stretch is the ratio of output to input duration and
    pitch a frequency ratio. Create with createInstance, destroy with destroyInstance.

    Real time: processing, frame-count queries, setters and reset allocate nothing and take
    no lock. One thread at a time.
*/
class CDuctaraProIf : public VectorAllocated
{
public:
    static constexpr int errNotReady = 5000001;
    static constexpr int errNotAvailable = 5000002;
    static constexpr int errInvalidArgument = 5000003;
    static constexpr int errInvalidSampleRate = 5000004;
    static constexpr int errInvalidChannelCount = 5000005;
    static constexpr int errOutOfMemory = 1000001;

    /** Modes 2 and 3: the efficient engine. maxFramesPerCall at most 1024, sampleRate 8000 to
        384000, 1 to 48 channels. */
    static int createInstance (CDuctaraProIf*& out, int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    static int destroyInstance (CDuctaraProIf*& instance);
    static const char* getVersion();
    static const char* getBuildDate();

    virtual ~CDuctaraProIf() = default;
    /** 0, or -1 when the block cannot be filled yet. */
    virtual int processFrames (const float* const* input, int frames, float* const* output) = 0;
    virtual int getInputFramesNeeded() = 0;
    virtual int getInputFramesNeeded (int outputFrames) = 0;
    virtual int getMaxInputFramesNeeded (float stretch, float pitch) = 0;
    virtual int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) = 0;
    virtual int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) = 0;
    virtual int reset() = 0;
    virtual int flushOutput (float* const* output) = 0;
    virtual int getNumBufferedFrames() = 0;
    virtual int setStereoCouplingMode (int mode) = 0;
    virtual int setFormantFactor (float factor) = 0;
    virtual int setEnvelopeOrder (int order) = 0;
    virtual double getInputPosition() = 0;
};

/** The efficient generation-2 engine (modes 2 and 3): a facade over the multi-channel engine.
    Formant factor and envelope order do nothing here. */
class CductaraClassic : public CDuctaraProIf
{
public:
    CductaraClassic() = default;
    ~CductaraClassic() override;

    int processFrames (const float* const* input, int frames, float* const* output) override;
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int outputFrames) override;
    int getMaxInputFramesNeeded (float stretch, float pitch) override;
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override;
    int setStereoCouplingMode (int mode) override;
    int setFormantFactor (float) override { return 0; }
    int setEnvelopeOrder (int) override { return 0; }
    double getInputPosition() override;

    CDuctaraMCIf* engine = nullptr;
};
