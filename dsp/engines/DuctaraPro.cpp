/*
 * Checks the arguments, builds one of three engine types according to mode, and hands it to the
 * caller as a CDuctaraProIf pointer to be released through destroyInstance. The rest is the facade
 * for modes 2 and 3, whose methods forward to the multi-channel engine it owns and return that
 * engine's results unchanged, except that the input position is converted to double.
 */
#include "dsp/engines/DuctaraPro.h"

#include "dsp/engines/CductaraSOLO.h"
#include "dsp/engines/DuctaraMC.h"
#include "dsp/engines/DuctaraProDirect.h"
#include "dsp/foundation/VectorLibrary.h"

int CDuctaraProIf::createInstance (CDuctaraProIf*& out, int maxFramesPerCall, int numChannels, float sampleRate, int mode)
{
    out = nullptr;
    kvoxfInitialise (-1);
    if (maxFramesPerCall > 1024)
        return errInvalidArgument;
    // Written as a negated range test so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (! (sampleRate >= 8000.0f && sampleRate <= 384000.0f))
        return errInvalidSampleRate;
    if (numChannels < 1 || numChannels > 48)
        return errInvalidChannelCount;
    if (mode == 2 || mode == 3)
    {
        auto* facade = new CductaraClassic();
        out = facade;
        // Modes 2 and 3 become the inner engine's modes 0 and 1. Any non-zero inner result is
        // reported as errOutOfMemory, whatever its own code was.
        if (CDuctaraMCIf::createInstance (facade->engine, maxFramesPerCall, numChannels, sampleRate, mode - 2) != 0)
        {
            delete facade;
            out = nullptr;
            return errOutOfMemory;
        }
        return 0;
    }
    if (mode == 0 || mode == 1)
    {
        auto* engine = new CductaraPro (maxFramesPerCall, numChannels, sampleRate, mode);
        out = engine;
        // On failure out must be cleared again, since it already points at the engine being
        // deleted.
        if (engine->init() != 0)
        {
            delete engine;
            out = nullptr;
            return errOutOfMemory;
        }
        return 0;
    }
    if (mode == 4 || mode == 5)
    {
        auto* monophonic = new CductaraSOLO (maxFramesPerCall, numChannels, sampleRate, mode);
        out = monophonic;
        if (monophonic->init() != 0)
        {
            delete monophonic;
            out = nullptr;
            return errOutOfMemory;
        }
        return 0;
    }
    return errInvalidArgument;
}

int CDuctaraProIf::destroyInstance (CDuctaraProIf*& instance)
{
    if (instance == nullptr)
        return errInvalidArgument;
    delete instance;
    // Clears the caller's own pointer, so a second call with it returns errInvalidArgument instead
    // of deleting twice.
    instance = nullptr;
    return 0;
}

const char* CDuctaraProIf::getVersion()
{
    return "2.2.16+8ae73ed";
}

const char* CDuctaraProIf::getBuildDate()
{
    return "Oct  4 2025";
}

// The facade owns engine, which stays null until createInstance fills it; deleting null does
// nothing.
CductaraClassic::~CductaraClassic()
{
    delete engine;
}

// Like the other forwarding methods, needs a non-null engine, as there is no check here.
int CductaraClassic::processFrames (const float* const* input, int frames, float* const* output)
{
    return engine->processFrames (input, frames, output);
}

int CductaraClassic::getInputFramesNeeded()
{
    return engine->getInputFramesNeeded();
}

int CductaraClassic::getInputFramesNeeded (int outputFrames)
{
    return engine->getInputFramesNeeded (outputFrames);
}

int CductaraClassic::getMaxInputFramesNeeded (float stretch, float pitch)
{
    return engine->getMaxInputFramesNeeded (stretch, pitch);
}

int CductaraClassic::setStretchPitchFitStretch (float& stretch, float pitch, bool glide)
{
    return engine->setStretchPitchFitStretch (stretch, pitch, glide);
}

int CductaraClassic::setStretchPitchFitPitch (float stretch, float& pitch, bool glide)
{
    return engine->setStretchPitchFitPitch (stretch, pitch, glide);
}

int CductaraClassic::reset()
{
    return engine->reset();
}

int CductaraClassic::flushOutput (float* const* output)
{
    return engine->flushOutput (output);
}

int CductaraClassic::getNumBufferedFrames()
{
    return engine->getNumBufferedFrames();
}

int CductaraClassic::setStereoCouplingMode (int mode)
{
    return engine->setStereoCouplingMode (mode);
}

double CductaraClassic::getInputPosition()
{
    // A double holds whole frame counts exactly up to 2^53.
    return static_cast<double> (engine->getInputPosition());
}
