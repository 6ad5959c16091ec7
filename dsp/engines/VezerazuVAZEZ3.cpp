#include "dsp/engines/VezerazuVAZEZ3.h"

VezerazuVAZEZ3::VezerazuVAZEZ3 (int maxFramesPerCall, int numChannels, float sampleRate, float minFactor, int mode)
    : core (maxFramesPerCall, numChannels, sampleRate, minFactor, mode)
{
}

VezerazuVAZEZ3::~VezerazuVAZEZ3() = default;

int VezerazuVAZEZ3::init() { return core.init(); }
void VezerazuVAZEZ3::release() { core.release(); }

int VezerazuVAZEZ3::processFrames (const float* const* input, int numInput, float* const* output)
{
    return core.processFrames (input, numInput, output);
}

int VezerazuVAZEZ3::getInputFramesNeeded() { return core.getInputFramesNeeded(); }
int VezerazuVAZEZ3::getInputFramesNeeded (int numOutput) { return core.getInputFramesNeeded (numOutput); }
int VezerazuVAZEZ3::getMaxInputFramesNeeded() { return core.getMaxInputFramesNeeded(); }

int VezerazuVAZEZ3::setStretchPitchFitStretch (float& stretch, float pitch, bool)
{
    return core.setStretchPitch (stretch, pitch);
}

int VezerazuVAZEZ3::setStretchPitchFitPitch (float stretch, float& pitch, bool)
{
    return core.setStretchPitch (stretch, pitch);
}

int VezerazuVAZEZ3::reset() { return core.reset(); }
int VezerazuVAZEZ3::flushOutput (float* const* output) { return core.flushOutput (output); }
int VezerazuVAZEZ3::getNumBufferedFrames() { return core.getNumBufferedFrames(); }
int64_t VezerazuVAZEZ3::getInputPosition() { return static_cast<int64_t> (core.getInputPosition()); }
