#pragma once

#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/MonophonicEngine.h"

/**
    The generation-3 monophonic engine (factory modes 3 and 4): PSOLA analysis and synthesis
    alone, for one melody line or speech. Mode 3 tracks the pitch and places grains without
    resampling them; mode 4 uses the plain analysis and resamples every grain.

    Real time: init allocates everything; no other operation allocates, locks or throws. The
    caller serialises every call on one instance. Formant, envelope order, stereo coupling and
    freeze have no effect; stretch and pitch are taken as given (not quantised, not written
    back).
*/
class VezerazuVAZEZ3 : public CDuctaraProV3If
{
public:
    VezerazuVAZEZ3 (int maxFramesPerCall, int numChannels, float sampleRate, float minFactor, int mode);
    ~VezerazuVAZEZ3() override;

    /** Input frames for outputLength frames from the analysis (null input: the end of the
        stream); 0, the frames rendered before the synthesis ran out, or -1 when none were. */
    int processFrames (const float* const* input, int numInput, float* const* output) override;
    int getInputFramesNeeded() override;
    /** Sets the block length (any n from 1, above maxFramesPerCall too) and answers its input. */
    int getInputFramesNeeded (int numOutput) override;
    int getMaxInputFramesNeeded() override;
    /** 0, stretch and pitch unchanged; 2 (nothing changed) for a value that is not finite or not
        above 0. glide is ignored. */
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int setFormantFactor (float) override { return 0; }
    int setEnvelopeOrder (int) override { return 0; }
    int reset() override;
    /** outputLength while the synthesis still renders after the input ended, then -1. */
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override;
    int setStereoCouplingMode (int) override { return 0; }
    /** The synthesis' read position in input frames. */
    int64_t getInputPosition() override;
    int setFreeze (bool, bool) override { return 0; }

    /** Creates the mark list, the synthesis and the analysis; 0 or errOutOfMemory. */
    virtual int init();
    /** Deletes the mark list, the analysis and the synthesis (the destroy function runs it). */
    virtual void release();

    velorin::engines::MonophonicCore<true>& getCore() noexcept { return core; }

private:
    velorin::engines::MonophonicCore<true> core;
};
