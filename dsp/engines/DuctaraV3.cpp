#include "dsp/engines/DuctaraV3.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/FFT.h"

#include <algorithm>

namespace
{
int roomOf (const CBuffSrc& fifo) noexcept
{
    const int capacity = fifo.getCapacity();
    return std::min (capacity, nextPowerOfTwo (capacity) - 1);
}
} // namespace

CDuctaraV3::CDuctaraV3 (CDuctaraCoreBase* core, int newMaxFramesPerCall, int newNumChannels)
    : direct (core, newNumChannels), blockLength (newMaxFramesPerCall), maxFramesPerCall (newMaxFramesPerCall),
      numChannels (newNumChannels)
{
    kvoxfInitialise (-1);
}

CDuctaraV3::~CDuctaraV3() = default;

int CDuctaraV3::init()
{
    if (direct.init() != 0)
        return errOutOfMemory;
    const int K = direct.getCore()->getFftSize();
    const int maxInput = getMaxInputFramesNeeded();
    inputFifo.init (numChannels, maxInput, 0, true);
    sideFifo.init (numChannels, maxInput, 0, true);
    // Beside a block waiting for the caller the output FIFO takes the largest hop output.
    outputFifo.init (numChannels, 2 * std::max (K, blockLength) + direct.getCore()->getMaxHopOutput(), 0, true);
    work.init (numChannels, std::max (2 * K, direct.getCore()->getMaxHopOutput()), true);
    sideWork.init (numChannels, 2 * K, true);
    reset();
    return 0;
}

int CDuctaraV3::reset()
{
    inputFifo.reset (false);
    outputFifo.reset (false);
    work.clear();
    outputBalance = framesNeeded = 0;
    firstCall = 1;
    flushing = 0;
    fastStartNow = 0;
    direct.reset();
    return 0;
}

bool CDuctaraV3::readInput (int frames)
{
    return readInput (frames, work);
}

bool CDuctaraV3::readInput (int frames, CTBuffer<float>& into)
{
    if (frames <= 0 || (frames <= into.getRowLength() && inputFifo.read (into.getRows(), frames)))
        return true;
    // Fewer frames than asked: silence, never what the buffer held before.
    for (int c = 0; c < numChannels; ++c)
        std::fill (into[c], into[c] + std::min (frames, into.getRowLength()), 0.0f);
    ++shortReads;
    return false;
}

int CDuctaraV3::fastStartFrames()
{
    if (fastStartMode < 0 || ! firstCall)
        return 0;
    int atLeast = 0, atMost = 0;
    direct.predictFastStart (fastStartMode, direct.getInitialSkip(), atLeast, atMost);
    const bool fits = atLeast >= blockLength && atMost <= work.getRowLength() && atMost + blockLength <= roomOf (outputFifo);
    return fits ? atLeast : 0;
}

int CDuctaraV3::primeFast()
{
    // The fast start reads its input again after the pre-roll, so input and output must not
    // share a buffer: the input goes to the side work, which no hop has used yet.
    const int skip = direct.getInitialSkip();
    readInput (skip, sideWork);
    const int written = direct.processFirstFast (sideWork.getRows(), skip, work.getRows(), fastStartMode);
    if (written < 0)
        return written;
    // Nothing to drop: the fast start's output begins with the first input frame.
    outputBalance = 0;
    pushOutput (written);
    return 0;
}

int CDuctaraV3::processTransitionHop (int frames)
{
    // The hops up to a fast start's fade run in one call and take more input than one hop:
    // all but the last work buffer of it is queued in the direct stage first.
    const int chunk = work.getRowLength();
    while (frames > chunk)
    {
        readInput (chunk);
        if (direct.queueInput (work.getRows(), chunk) != 0)
            return errInvalidArgument;
        frames -= chunk;
    }
    readInput (frames);
    return direct.processHop (work.getRows(), frames, work.getRows());
}

void CDuctaraV3::pushOutput (int frames)
{
    // Frames are produced against the latency still to drop (outputBalance below 0).
    outputBalance += frames;
    if (outputBalance <= 0)
        return;
    const int keep = std::min (outputBalance, frames);
    outputFifo.setInput (work.offsetRows (frames - keep), keep);
    outputFifo.storePendingInput();
}

int CDuctaraV3::processFrames (const float* const* input, int numInput, float* const* output)
{
    return processFrames (input, nullptr, numInput, output);
}

int CDuctaraV3::processFrames (const float* const* input, const float* const* side, int numInput, float* const* output)
{
    if (numInput < framesNeeded || numInput < 0 || inputFifo.getNumFramesAvailable() + numInput > roomOf (inputFifo))
        return errInvalidArgument;
    flushing = 0;
    inputFifo.setInput (input, numInput);
    if (side != nullptr)
        sideFifo.setInput (side, blockLength);

    // A setter between the count and this call may have changed what the fast start gives.
    if (firstCall && fastStartNow && fastStartFrames() > 0)
    {
        const int result = primeFast();
        if (result < 0)
        {
            inputFifo.storePendingInput();
            return result;
        }
        firstCall = 0;
    }
    else if (firstCall)
    {
        fastStartNow = 0;
        const int skip = direct.getInitialSkip();
        readInput (skip);
        const int written = direct.processFirst (work.getRows(), skip, work.getRows());
        if (written < 0)
        {
            inputFifo.storePendingInput();
            return written;
        }
        pushOutput (written);
        firstCall = 0;
    }

    while (outputFifo.getNumFramesAvailable() < blockLength)
    {
        const int frames = direct.getInputFramesForNextHop();
        int written;
        if (direct.isInTransition())
            written = processTransitionHop (frames);
        else
        {
            readInput (frames);
            if (side != nullptr)
            {
                const int sideFrames = direct.getCore()->getSynthesisHop();
                if (! sideFifo.read (sideWork.getRows(), sideFrames))
                    sideWork.clear();
                written = direct.processHopWithSide (work.getRows(), sideWork.getRows(), frames, work.getRows());
            }
            else
                written = direct.processHop (work.getRows(), frames, work.getRows());
        }
        if (written < 0)
        {
            inputFifo.storePendingInput();
            return written;
        }
        pushOutput (written);
    }

    inputFifo.storePendingInput();
    if (side != nullptr)
        sideFifo.storePendingInput();
    if (! outputFifo.read (output, blockLength))
        return -1;
    return 0;
}

int CDuctaraV3::getInputFramesNeeded()
{
    CDuctaraCoreBase* core = direct.getCore();
    // At least one output frame is counted per hop, so the count always ends.
    const int step = std::max (1, static_cast<int> (core->getSynthesisHopInForce() / core->getEffectiveFactor() - 1.0f));
    int have = outputFifo.getNumFramesAvailable();
    int need = -inputFifo.getNumFramesAvailable();
    if (firstCall)
    {
        const int skip = direct.getInitialSkip();
        need += skip;
        const int fastFrames = fastStartFrames();
        fastStartNow = fastFrames > 0;
        if (fastStartNow)
            have += fastFrames;
        else
            have += step - direct.getLatency();
    }
    if (! firstCall && direct.isInTransition() && have < blockLength)
    {
        // The hops up to the fade form one step group; after it the fast start's hop scaling is
        // taken back (counted with the smaller output and the larger input per hop).
        need += direct.getInputFramesForStepGroup (0);
        have += direct.getTransitionFramesAtLeast();
        const float ratio = std::max (direct.getTransitionRatio(), 1.0f);
        const int after = std::max (1, static_cast<int> (core->getSynthesisHopInForce() / ratio / core->getEffectiveFactor() - 1.0f));
        for (; have < blockLength; have += after)
            need += core->getAnalysisHopInForce();
    }
    for (int i = 0; have < blockLength; ++i)
    {
        need += direct.getInputFramesForStepGroup (i);
        have += step;
    }
    need = std::max (need, 0);
    framesNeeded = need;
    if (need != 0)
        stretchInForce = stretch;
    return need;
}

int CDuctaraV3::getInputFramesNeeded (int numOutput)
{
    if (numOutput > maxFramesPerCall)
        return -1;
    blockLength = numOutput;
    return getInputFramesNeeded();
}

int CDuctaraV3::getMaxInputFramesNeeded()
{
    CDuctaraCoreBase* core = direct.getCore();
    const auto hops = core->saveHops();
    float factor = core->getMinFactor();
    core->setHopsForFactor (factor);
    const int perHop = direct.getInputFramesForNextHop();
    const int synth = core->getSynthesisHop();
    int total = direct.getInitialSkip();
    const int step = std::max (1, static_cast<int> (synth - 1.0));
    for (int i = -direct.getLatency(); i < maxFramesPerCall; i += step)
        total += perHop;
    // Back to the hops of the present factor (a core with an inner core re-derives from it),
    // then exactly the hops that were in force.
    float present = core->getTimeFactor();
    core->setHopsForFactor (present);
    core->restoreHops (hops);
    return total;
}

int CDuctaraV3::setStretchPitchFitStretch (float& newStretch, float newPitch, bool glide)
{
    float s = newStretch;
    const int result = direct.setStretchPitchFitStretch (s, newPitch, glide);
    if (result != 0)
        return result;
    newStretch = stretch = s;
    pitch = newPitch;
    if (firstCall)
        outputBalance = -direct.getLatency();
    return 0;
}

int CDuctaraV3::setStretchPitchFitPitch (float newStretch, float& newPitch, bool glide)
{
    float p = newPitch;
    const int result = direct.setStretchPitchFitPitch (newStretch, p, glide);
    if (result != 0)
        return result;
    stretch = newStretch;
    newPitch = pitch = p;
    if (firstCall)
        outputBalance = -direct.getLatency();
    return 0;
}

int CDuctaraV3::flushOutput (float* const* output)
{
    if (! flushing && ! firstCall)
    {
        // What the caller gave beyond the last hop goes through the engine too.
        flushing = 1;
        const int held = inputFifo.getNumFramesAvailable();
        for (int done = 0; done < held;)
        {
            const int frames = std::min (held - done, work.getRowLength());
            inputFifo.read (work.getRows(), frames);
            if (direct.queueInput (work.getRows(), frames) != 0)
                break;
            done += frames;
        }
    }
    while (! firstCall && outputFifo.getNumFramesAvailable() < blockLength)
    {
        const int written = direct.flushOutput (work.getRows());
        if (written < 1)
            break;
        pushOutput (written);
    }
    const int available = outputFifo.getNumFramesAvailable();
    if (available >= blockLength)
    {
        outputFifo.read (output, blockLength);
        return blockLength;
    }
    if (available == 0)
        return -1;
    outputFifo.read (output, available);
    return available;
}

int CDuctaraV3::getNumBufferedFrames()
{
    return outputFifo.getNumFramesAvailable();
}

void CDuctaraV3::setStereoCouplingMode (int mode)
{
    direct.setStereoCouplingMode (mode);
}

void CDuctaraV3::setCutoffFrequency (float hz)
{
    direct.setCutoffFrequency (hz);
}

int64_t CDuctaraV3::getInputPosition()
{
    return direct.getInputPosition() - static_cast<int64_t> (getNumBufferedFrames() / stretchInForce);
}

int CDuctaraV3::setFreeze (bool freeze, bool consumeInput)
{
    return direct.setFreeze (freeze, consumeInput);
}
