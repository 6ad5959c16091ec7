#pragma once

#include "dsp/engines/DuctaraPro.h"
#include "dsp/engines/MonophonicEngine.h"

/**
    The generation-2 monophonic engine (factory modes 4 and 5): PSOLA analysis and synthesis
    alone, for one melody line or speech. Mode 4 tracks the pitch and places grains without
    resampling them; mode 5 uses the plain analysis and resamples every grain.

    Real time: the factory's initialisation allocates everything; no other operation allocates,
    locks or throws. The caller serialises every call on one instance. Formant, envelope order
    and stereo coupling have no effect; the input position is always 0.
*/
class CductaraSOLO : public CDuctaraProIf
{
public:
    CductaraSOLO (int maxFramesPerCall, int numChannels, float sampleRate, int mode);
    /** Deletes the mark list, the analysis and the synthesis. */
    ~CductaraSOLO() override;

    /** Creates the mark list, the synthesis and the analysis; 0 or errOutOfMemory. */
    int init();

    int processFrames (const float* const* input, int frames, float* const* output) override;
    int getInputFramesNeeded() override;
    int getInputFramesNeeded (int outputFrames) override;
    int getMaxInputFramesNeeded (float stretch, float pitch) override;
    /** Stretch and pitch go to the synthesis unchanged; errInvalidArgument (nothing changed) for
        a factor that is not finite or not above 0. glide is ignored. */
    int setStretchPitchFitStretch (float& stretch, float pitch, bool glide) override;
    int setStretchPitchFitPitch (float stretch, float& pitch, bool glide) override;
    int reset() override;
    int flushOutput (float* const* output) override;
    int getNumBufferedFrames() override;
    int setStereoCouplingMode (int) override { return 0; }
    int setFormantFactor (float) override { return 0; }
    int setEnvelopeOrder (int) override { return 0; }
    double getInputPosition() override { return 0.0; }

    velorin::engines::MonophonicCore<false>& getCore() noexcept { return core; }

private:
    velorin::engines::MonophonicCore<false> core;
};
