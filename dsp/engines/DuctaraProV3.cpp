/*
 * Builds an engine from a mode number and passes the caller's operations on to it. The monophonic
 * modes give an object that is the whole engine; the others give a core, which the CDuctaraProV3
 * facade hands to a buffered CDuctaraV3. Most operations go to that engine, formant and envelope
 * settings straight to the core. Teardown releases the core first, while the engine that leads to
 * it still exists.
 */
#include "dsp/engines/DuctaraProV3.h"

#include "dsp/engines/DuctaraProCore.h"
#include "dsp/engines/DuctaraV3.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/EngineResults.h"
#include "dsp/engines/VezerazuVAZEZ3.h"

#include <new>

namespace
{
constexpr int largestFramesPerCall = 1024;
constexpr float lowestSampleRate = 8000.0f, highestSampleRate = 384000.0f;
constexpr int largestChannelCount = 48;
constexpr int highQualityMode = 0, efficientMode = 1, monophonicModeA = 3, monophonicModeB = 4;
} // namespace

const char* CDuctaraProV3If::getVersion()
{
    return "3.4.9+dd538f9";
}

const char* CDuctaraProV3If::getBuildDate()
{
    return "Oct  4 2025";
}

int CDuctaraProV3If::createInstance (CDuctaraProV3If*& out, int maxFramesPerCall, int numChannels, float sampleRate,
                                     int mode, float minFactor)
{
    out = nullptr;
    if (maxFramesPerCall > largestFramesPerCall)
        return errInvalidArgument;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too;
    // minFactor is tested the same way below.
    if (! (sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate))
        return errInvalidSampleRate;
    if (numChannels < 1 || numChannels > largestChannelCount)
        return errInvalidChannelCount;
    if (! (minFactor > 0.0f))
        return errInvalidArgument;
    if (mode == monophonicModeA || mode == monophonicModeB)
    {
        VezerazuVAZEZ3* monophonic = nullptr;
        try
        {
            monophonic = new VezerazuVAZEZ3 (maxFramesPerCall, numChannels, sampleRate, minFactor, mode);
            out = monophonic;
            if (monophonic->init() == 0)
                return 0;
        }
        catch (const std::bad_alloc&)
        {
        }
        // Reached by a failed init and by bad_alloc alike. The pointer is still null if the
        // constructor threw, which destroyInstance accepts.
        destroyInstance (monophonic);
        out = nullptr;
        return errOutOfMemory;
    }

    CDuctaraCoreBase* core = nullptr;
    CDuctaraProV3* engine = nullptr;
    try
    {
        if (mode == highQualityMode)
            core = new CDuctaraProCore (numChannels, sampleRate, minFactor);
        else if (mode == efficientMode)
            core = new CDuctaraEffV3Core (numChannels, sampleRate, minFactor);
        else
            core = new CDuctaraEffV3mobileCore (numChannels, sampleRate, minFactor);

        // The hops at minFactor must leave a synthesis hop of at least 2 frames, or the
        // engine's frame counts could not advance: the block's hop times minFactor is at least
        // 2 (which also bounds the FIFOs sized for minFactor), and so is the hop the core
        // actually picks for minFactor.
        // The high-quality core takes its hops from an inner efficient core, made only by its
        // init: an efficient core of the same sizes answers for it.
        CDuctaraEffV3Core hopProbe (numChannels, sampleRate, minFactor);
        CDuctaraCoreBase& hopCore = mode == highQualityMode ? static_cast<CDuctaraCoreBase&> (hopProbe) : *core;
        // Outside high-quality mode the probe works on the real core, so its hops are saved here
        // and put back before the engine takes it over.
        const auto hops = hopCore.saveHops();
        float smallest = minFactor;
        hopCore.setHopsForFactor (smallest);
        const int smallestSynthesisHop = hopCore.getSynthesisHop();
        hopCore.restoreHops (hops);
        constexpr int smallestHop = 2;
        // The product is truncated: an analysis hop of 256 with minFactor 0.005 gives 1.28, hence
        // 1, and is refused; 0.01 gives 2.56, hence 2, and passes this half of the test.
        if (static_cast<int> (static_cast<float> (core->getAnalysisHop()) * minFactor) < smallestHop
            || smallestSynthesisHop < smallestHop)
        {
            delete core;
            return errInvalidArgument;
        }

        engine = new CDuctaraProV3 (core, maxFramesPerCall, numChannels);
        // Cleared only once the constructor has returned, so the handler below deletes the core if
        // construction threw and leaves it to the engine if init threw.
        core = nullptr; // the engine owns it now
        out = engine;
        if (engine->init() != 0)
        {
            destroyInstance (engine);
            out = nullptr;
            return errOutOfMemory;
        }
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        if (engine != nullptr)
            destroyInstance (engine);
        delete core;
        out = nullptr;
        return errOutOfMemory;
    }
}

int CDuctaraProV3If::destroyInstance (CDuctaraProV3If* instance)
{
    if (instance == nullptr)
        return 0;
    // Neither release operation is part of the interface, so the concrete type has to be found
    // before the delete.
    if (auto* facade = dynamic_cast<CDuctaraProV3*> (instance))
        facade->releaseCore();
    else if (auto* monophonic = dynamic_cast<VezerazuVAZEZ3*> (instance))
        monophonic->release();
    delete instance;
    return 0;
}

CDuctaraProV3::CDuctaraProV3 (CDuctaraCoreBase* core, int maxFramesPerCall, int numChannels)
{
    // Comes before the engine is made because CDuctaraV3 makes this call in its constructor body,
    // when its direct stage already exists.
    kvoxfInitialise (-1);
    engine = new CDuctaraV3 (core, maxFramesPerCall, numChannels);
}

CDuctaraProV3::~CDuctaraProV3()
{
    delete engine;
}

int CDuctaraProV3::init() { return engine->init(); }
void CDuctaraProV3::releaseCore() { engine->getDirect().getCore()->release(); }
CDuctaraCoreBase* CDuctaraProV3::getCore() { return engine->getDirect().getCore(); }

int CDuctaraProV3::processFrames (const float* const* input, int numInput, float* const* output)
{
    return engine->processFrames (input, numInput, output);
}

int CDuctaraProV3::getInputFramesNeeded() { return engine->getInputFramesNeeded(); }
// Gives -1 and keeps the old block length if numOutput exceeds maxFramesPerCall.
int CDuctaraProV3::getInputFramesNeeded (int numOutput) { return engine->getInputFramesNeeded (numOutput); }
// Not a plain query: it moves the core to the hops of its smallest factor, counts, then restores
// them.
int CDuctaraProV3::getMaxInputFramesNeeded() { return engine->getMaxInputFramesNeeded(); }

int CDuctaraProV3::setStretchPitchFitStretch (float& stretch, float pitch, bool glide)
{
    return engine->setStretchPitchFitStretch (stretch, pitch, glide);
}

int CDuctaraProV3::setStretchPitchFitPitch (float stretch, float& pitch, bool glide)
{
    return engine->setStretchPitchFitPitch (stretch, pitch, glide);
}

int CDuctaraProV3::setFormantFactor (float factor) { return getCore()->setFormantFactor (factor); }
int CDuctaraProV3::setEnvelopeOrder (int order) { return getCore()->setEnvelopeOrder (order); }
int CDuctaraProV3::reset() { return engine->reset(); }
// Returns frames written, not a status: with 600 frames left and blocks of 256, successive calls
// give 256, 256, 88, then -1.
int CDuctaraProV3::flushOutput (float* const* output) { return engine->flushOutput (output); }
int CDuctaraProV3::getNumBufferedFrames() { return engine->getNumBufferedFrames(); }

int CDuctaraProV3::setStereoCouplingMode (int mode)
{
    engine->setStereoCouplingMode (mode);
    return 0;
}

// Frames still waiting in the output FIFO are converted to input time and subtracted: 512 of them
// at stretch 2 take off 256.
int64_t CDuctaraProV3::getInputPosition() { return engine->getInputPosition(); }
int CDuctaraProV3::setFreeze (bool freeze, bool consumeInput) { return engine->setFreeze (freeze, consumeInput); }
