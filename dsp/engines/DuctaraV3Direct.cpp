#include "dsp/engines/DuctaraV3Direct.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/FFT.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double workFramesPerMinFactorHop = 1000.0;
}

CDuctaraV3Direct::CDuctaraV3Direct (CDuctaraCoreBase* newCore, int newNumChannels)
    : numChannels (newNumChannels), core (newCore)
{
    kvoxfInitialise (-1);
}

CDuctaraV3Direct::~CDuctaraV3Direct()
{
    delete core;
}

int CDuctaraV3Direct::init()
{
    if (core->init() != 0)
        return errOutOfMemory;
    const int maxPerHop = core->getMaxFramesPerHop();
    const int perHop = core->getInputFramesPerHop();
    inputFifo.init (numChannels, maxPerHop, 0, false);
    sideFifo.init (numChannels, maxPerHop, 0, false);
    const double staging = perHop * static_cast<double> (core->getMaxFactorPerPass()) / core->getMinFactor();
    stagingFifo.init (numChannels, static_cast<int> (std::min (staging, 1.0e9)), 0, false);
    // Work holds one hop's input and its output, which the setters keep within getMaxHopOutput.
    const double byMinFactor = core->getMinFactor() * perHop * workFramesPerMinFactorHop;
    const int workFrames = std::max ({ static_cast<int> (std::min (byMinFactor, 1.0e9)), maxPerHop,
                                       core->getMaxHopOutput(), 2 * core->getFftSize() });
    work.init (numChannels, workFrames, true);
    sideWork.init (numChannels, maxPerHop, true);
    crossfade.init (numChannels, core->getFftSize(), true);
    CDuctaraV3Direct::reset();
    return 0;
}

void CDuctaraV3Direct::reset()
{
    core->reset();
    inputFifo.reset (false);
    stagingFifo.reset (false);
    crossfadeLength = core->getAnalysisHop() / 4;
    work.clear();
    flushRemaining = -1;
    lastHopFrames = transitionOutput = transitionAdjust = inputOffset = transitionSkip = 0;
    inTransition = primed = transitionSkipPending = sideActive = 0;
    flushStart = 1;
    transitionRatio = 1.0f;
    analysisHopAtStart = core->getAnalysisHop();
    outputPosition = -getLatency();
}

int CDuctaraV3Direct::roomOf (const CBuffSrc& fifo) noexcept
{
    const int capacity = fifo.getCapacity();
    return std::min (capacity, nextPowerOfTwo (capacity) - 1);
}

bool CDuctaraV3Direct::readHop (CBuffSrc& fifo, CTBuffer<float>& buffer, int frames, bool partialAllowed)
{
    if (frames <= 0)
        return true;
    if (fifo.read (buffer.getRows(), frames))
        return true;
    // Fewer frames than a hop: the hop is silent (never the samples of an earlier hop), or at
    // the end of a stream the last frames followed by silence.
    const int available = partialAllowed ? fifo.getNumFramesAvailable() : 0;
    for (int c = 0; c < buffer.getNumRows(); ++c)
        std::fill (buffer[c], buffer[c] + std::min (frames, buffer.getRowLength()), 0.0f);
    if (available > 0)
        fifo.read (buffer.getRows(), available);
    if (! partialAllowed)
        ++shortReads;
    return false;
}

int CDuctaraV3Direct::inputOffsetFor (double outputFrames)
{
    const double inputPerOutput = static_cast<double> (core->getAnalysisHop()) / core->getRepetitions()
                                  / (static_cast<double> (core->getInversePitch()) * core->getSynthesisHop());
    return static_cast<int> (-outputFrames * inputPerOutput - static_cast<double> (core->getInputPosition()));
}

int CDuctaraV3Direct::processFirst (const float* const* input, int numInput, float* const* output)
{
    const int latency = getLatency();
    if (primed)
        return 0;
    const int hop = core->getInputFramesPerHop();
    const int skip = getInitialSkip();
    analysisHopAtStart = core->getAnalysisHop();
    outputPosition = -latency;

    inputFifo.setInput (input, numInput);
    for (int i = 0; i < skip / hop - 1; ++i)
        if (inputFifo.read (work.getRows(), hop))
            core->feedInput (work.getRows());
    readHop (inputFifo, work, hop, false);
    if (! inputFifo.storePendingInput())
        inputFifo.reset (false); // never keep pointing into the caller's arrays
    runSubSteps();
    flushStart = 1;

    const int written = output != nullptr ? readOutput (output) : 0;
    inputOffset = inputOffsetFor (latency - written);
    primed = 1;
    return written;
}

int CDuctaraV3Direct::getLatency()
{
    return core->getLatency();
}

int CDuctaraV3Direct::processFirstFast (const float* const*, int, float* const*, int)
{
    return errNotAvailable;
}

void CDuctaraV3Direct::processStep()
{
    if (transitionSkipPending)
    {
        transitionOutput += transitionSkip;
        transitionSkipPending = 0;
    }
    const int step = core->getCurrentStep();
    lastHopFrames = core->processStep (work.getRows(), sideActive ? sideWork.getRows() : nullptr, work.getRows(), step);
}

int CDuctaraV3Direct::queueInput (const float* const* input, int numInput)
{
    if (numInput <= 0)
        return 0;
    if (inputFifo.getNumFramesAvailable() + numInput > roomOf (inputFifo))
        return errInvalidArgument;
    inputFifo.setInput (input, numInput);
    inputFifo.storePendingInput();
    return 0;
}

int CDuctaraV3Direct::feedInput (const float* const* input, int numInput)
{
    // A repeated hop reuses the last analysis and reads nothing.
    const int hop = core->isAnalysisStep (0) ? core->getInputFramesPerHop() : 0;
    const int rest = inputFifo.getNumFramesAvailable() + std::max (numInput, 0) - hop;
    if (rest > roomOf (inputFifo))
        return errInvalidArgument;
    primed = 1;
    inputFifo.setInput (input, std::max (numInput, 0));
    readHop (inputFifo, work, hop, false);
    inputFifo.storePendingInput();
    return 0;
}

int CDuctaraV3Direct::readOutput (float* const* output)
{
    const int frames = lastHopFrames;
    if (frames > 0)
    {
        stagingFifo.setInput (work.getRows(), frames);
        stagingFifo.read (output, frames);
    }
    outputPosition += frames;
    return frames;
}

int CDuctaraV3Direct::getNumSubSteps()
{
    return core->getNumSubSteps (inTransition ? crossfadeLength - transitionOutput : 0);
}

int CDuctaraV3Direct::getNumOutputFrames()
{
    return lastHopFrames;
}

int CDuctaraV3Direct::getInitialSkip()
{
    return primed ? 0 : core->getInitialSkip();
}

int CDuctaraV3Direct::getInputFramesForNextHop()
{
    return getInputFramesForStepGroup (0);
}

int CDuctaraV3Direct::getMaxFramesPerHop()
{
    return core->getMaxFramesPerHop();
}

int CDuctaraV3Direct::setStretchPitchFitStretch (float& stretch, float pitch, bool glide)
{
    if (inTransition)
        return kvoxValueRefused;
    float pitchCopy = pitch;
    return core->setStretchPitch (stretch, pitchCopy, false, glide);
}

int CDuctaraV3Direct::setStretchPitchFitPitch (float stretch, float& pitch, bool glide)
{
    if (inTransition)
        return kvoxValueRefused;
    float stretchCopy = stretch;
    return core->setStretchPitch (stretchCopy, pitch, true, glide);
}

int64_t CDuctaraV3Direct::getInputPosition()
{
    return core->getInputPositionWithOffset() + inputOffset;
}

int CDuctaraV3Direct::flushOutput (float* const* output)
{
    const int K = core->getFftSize();
    if (flushStart)
    {
        flushRemaining = inputFifo.getNumFramesAvailable() + K / 2
                         + core->getAnalysisHop() * ((K / 2) / std::max (core->getSynthesisHop(), 1) + 1);
        flushStart = 0;
    }
    if (flushRemaining < 0)
        return -1;
    work.clear();
    const int frames = getInputFramesForNextHop();
    flushRemaining -= frames;
    // The last real input goes through the core too, followed by silence.
    readHop (inputFifo, work, frames, true);
    runSubSteps();
    return readOutput (output);
}

int CDuctaraV3Direct::setStereoCouplingMode (int mode)
{
    core->setStereoCouplingMode (mode);
    return 0;
}

int CDuctaraV3Direct::setCutoffFrequency (float hz)
{
    core->setCutoffFrequency (hz, false);
    return 0;
}

int CDuctaraV3Direct::setFreeze (bool freeze, bool consumeInput)
{
    return core->setFreeze (freeze, consumeInput);
}

int CDuctaraV3Direct::syncToPosition (int, int, float&, bool)
{
    return errNotAvailable;
}

int CDuctaraV3Direct::getPositions (int& input, int& output)
{
    const int K = core->getFftSize();
    input = static_cast<int> (core->getInputPosition() + K + inputOffset);
    output = K + outputPosition;
    return output;
}

bool CDuctaraV3Direct::isMarkedPositionReached()
{
    return core->isMarkedPositionReached() && ! inTransition;
}

int CDuctaraV3Direct::processHop (const float* const* input, int numInput, float* const* output)
{
    const int fed = feedInput (input, numInput);
    if (fed != 0)
        return -fed;
    runSubSteps();
    return output != nullptr ? readOutput (output) : 0;
}

int CDuctaraV3Direct::feedInputWithSide (const float* const* input, const float* const* side, int numInput)
{
    const int frames = core->getSynthesisHop();
    sideFifo.setInput (side, frames);
    readHop (sideFifo, sideWork, frames, false);
    sideFifo.storePendingInput();
    sideActive = 1;
    return feedInput (input, numInput);
}

int CDuctaraV3Direct::processHopWithSide (const float* const* input, const float* const* side, int numInput,
                                          float* const* output)
{
    const int fed = feedInputWithSide (input, side, numInput);
    if (fed != 0)
        return -fed;
    runSubSteps();
    return output != nullptr ? readOutput (output) : 0;
}

int CDuctaraV3Direct::getInputFramesForStepGroup (int i)
{
    if (! core->isAnalysisStep (i))
        return 0;
    return core->getAnalysisHopInForce();
}

int64_t CDuctaraV3Direct::getInputPositionFromStart()
{
    return core->getInputPosition() + inputOffset;
}

void CDuctaraV3Direct::runSubSteps()
{
    const int steps = getNumSubSteps();
    for (int i = 0; i < steps; ++i)
        processStep();
}
