/*
 * Passes each engine call straight to one MonophonicCore held by value, which keeps all the state,
 * and hands its return codes back untouched. No argument is checked here, so limits and errors are
 * the core's to decide. Call init after construction and before processing, as it creates what the
 * core works with and reports failure by its code.
 */
#include "dsp/engines/CductaraSOLO.h"

CductaraSOLO::CductaraSOLO (int maxFramesPerCall, int numChannels, float sampleRate, int mode)
    : core (maxFramesPerCall, numChannels, sampleRate, 0.0f, mode)
{
}

CductaraSOLO::~CductaraSOLO() = default;

int CductaraSOLO::init() { return core.init(); }

int CductaraSOLO::processFrames (const float* const* input, int frames, float* const* output)
{
    return core.processFrames (input, frames, output);
}

int CductaraSOLO::getInputFramesNeeded() { return core.getInputFramesNeeded(); }
int CductaraSOLO::getInputFramesNeeded (int outputFrames) { return core.getInputFramesNeeded (outputFrames); }
int CductaraSOLO::getMaxInputFramesNeeded (float stretch, float pitch) { return core.getMaxInputFramesNeeded (stretch, pitch); }

int CductaraSOLO::setStretchPitchFitStretch (float& stretch, float pitch, bool)
{
    // Same core call as in setStretchPitchFitPitch: neither factor is adjusted here to fit the
    // other.
    return core.setStretchPitch (stretch, pitch);
}

int CductaraSOLO::setStretchPitchFitPitch (float stretch, float& pitch, bool)
{
    return core.setStretchPitch (stretch, pitch);
}

int CductaraSOLO::reset() { return core.reset(); }
int CductaraSOLO::flushOutput (float* const* output) { return core.flushOutput (output); }
int CductaraSOLO::getNumBufferedFrames() { return core.getNumBufferedFrames(); }
