#include "dsp/engines/DuctaraV3Direct.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/FFT.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double workFramesPerMinFactorHop = 1000.0;
constexpr int resamplerStartFrames = 2; // frames the output resampler makes before its first input frame
constexpr int maxSyncIterations = 257;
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
    pendingOffset = pendingOffsetAt = 0;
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

int CDuctaraV3Direct::positionLatency()
{
    // A core that takes a larger block per hop than its analysis hop (a split before an inner
    // engine) delays its output by the difference too; after a pre-roll of whole blocks that
    // difference is already behind the core's read position.
    const double blockExcess = std::max (core->getAnalysisHopInForce() - core->getAnalysisHop(), 0);
    const double outputPerInput = static_cast<double> (core->getTimeFactor()) * std::max (core->getRepetitions(), 1)
                                  * core->getInversePitch();
    return getLatency() - static_cast<int> (blockExcess * outputPerInput);
}

int CDuctaraV3Direct::processFirstFast (const float* const* input, int numInput, float* const* output, int mode)
{
    if (primed)
        return 0;
    const int hop = core->getInputFramesPerHop();
    const int skip = core->getInitialSkip();
    inputFifo.setInput (input, std::max (numInput, 0));
    for (int i = 0; hop > 0 && i < skip / hop; ++i)
        if (inputFifo.read (work.getRows(), hop))
            core->feedInput (work.getRows());
    if (! inputFifo.storePendingInput())
        inputFifo.reset (false); // never keep pointing into the caller's arrays
    analysisHopAtStart = core->getAnalysisHop();
    const int oldSynthesisHop = core->getSynthesisHop();

    transitionRatio = chooseTransitionRatio (mode);
    if (transitionRatio != 1.0f)
        core->scaleHops (transitionRatio);
    const int newSynthesisHop = core->getSynthesisHop();

    inTransition = 1;
    transitionOutput = 2 - getLatency();
    transitionSkip = fastStartSkip (mode, transitionRatio, oldSynthesisHop, newSynthesisHop, numInput);
    flushStart = 1;
    transitionSkipPending = 1;

    // The first output is the input itself at the new pitch; the frames after it are the
    // material the processed output fades in from.
    const float pitch = core->getPitchFactor();
    const int direct = std::clamp (newSynthesisHop - transitionSkip, 0, std::max (numInput, 0));
    const int fadeInput = std::clamp (crossfadeLength, 0, std::max (numInput, 0) - direct);
    stagingFifo.reset (false);
    stagingFifo.setInput (input, direct + fadeInput);
    stagingFifo.read (work.getRows(), direct);
    stagingFifo.read (crossfade.getRows(), fadeInput);
    stagingFifo.reset (false);
    const int produced = direct > 0 ? core->resampleOutput (work.getRows(), direct, output, pitch) : 0;
    const int fadeFrames = fadeInput > 0 ? core->resampleOutput (crossfade.getRows(), fadeInput, work.getRows(), pitch) : 0;
    crossfadeLength = std::min (fadeFrames, crossfade.getRowLength());
    for (int c = 0; c < numChannels; ++c)
        std::copy (work[c], work[c] + crossfadeLength, crossfade[c]);

    // Positions: the fast start's output is the input itself at the pitch, so the next output
    // frame stands for the input frame after it; the processed output takes over where the
    // skipped latency ends.
    const float timeFactor = core->getTimeFactor();
    const int repetitions = std::max (core->getRepetitions(), 1);
    outputPosition = produced;
    transitionSkip = static_cast<int> (static_cast<float> (transitionSkip) / pitch);
    inputOffset = static_cast<int> (static_cast<float> (produced) * pitch - static_cast<float> (core->getInputPosition()));
    const int resamplerDelay = static_cast<int> (2.0f * pitch / timeFactor);
    // The processed output is dropped for the whole latency, but the pre-roll has already
    // counted a core's larger input block in its read position (see positionLatency).
    const int counted = getLatency() - positionLatency();
    transitionAdjust = inputOffsetFor (-(transitionSkip + transitionOutput + counted + produced)) - resamplerDelay;
    // With repeated analyses the core counts the passes of its last analysis into its read
    // position; after a pre-roll of analyses alone that is every pass, which the processed
    // output's first analysis starts again from none.
    if (repetitions > 1 && core->getRepetitionCounter() == 0)
        transitionAdjust += static_cast<int> (static_cast<double> (core->getAnalysisHop()) * (repetitions - 1) / repetitions);
    inputOffset -= resamplerDelay;
    const int hopChange = static_cast<int> (static_cast<float> (newSynthesisHop - oldSynthesisHop) / pitch);
    transitionSkip += hopChange;
    transitionOutput -= hopChange;
    // The first output covers its input at the pitch's speed, the processed output at the
    // stretch's: keep that many more processed frames (or drop them) that the processed output
    // takes over at the input where the first output ends, neither repeating nor skipping any.
    const double product = static_cast<double> (timeFactor) * repetitions;
    transitionSkip += static_cast<int> (std::lround (produced * (1.0 - product)));

    // The resampler's first frames are its own start-up: drop them.
    const int dropped = std::min (resamplerStartFrames, produced);
    for (int c = 0; c < numChannels; ++c)
        std::copy (output[c] + dropped, output[c] + produced, output[c]);
    return produced - dropped;
}

int CDuctaraV3Direct::pendingDrop() const noexcept
{
    // Frames still to be dropped beyond the latency make the hops up to the fade more; frames
    // kept beyond it are not counted (the hops then give more than the fade needs).
    return transitionSkipPending ? std::min (transitionSkip, 0) : 0;
}

int CDuctaraV3Direct::fastStartSkip (int mode, float ratio, int oldSynthesisHop, int newSynthesisHop, int numInput)
{
    int skip = 0;
    if (mode != 2 && ratio != 1.0f && core->getTimeFactor() > 1.0f)
        skip = std::min (crossfadeLength - oldSynthesisHop + newSynthesisHop, core->getInputFramesPerHop());
    // The first output and the fade's material must come from the input given.
    return std::max (skip, crossfadeLength - numInput + newSynthesisHop);
}

void CDuctaraV3Direct::predictFastStart (int mode, int numInput, int& atLeast, int& atMost)
{
    atLeast = atMost = 0;
    if (primed)
        return;
    // The hops the fast start will scale (the core scales whole hops by a power of two).
    const float ratio = chooseTransitionRatio (mode);
    const int oldSynthesisHop = core->getSynthesisHop();
    const int newSynthesisHop = static_cast<int> (static_cast<float> (oldSynthesisHop) * ratio);
    const int skip = fastStartSkip (mode, ratio, oldSynthesisHop, newSynthesisHop, numInput);
    const int direct = std::clamp (newSynthesisHop - skip, 0, std::max (numInput, 0));
    // The resampler makes one output per pitch step of input, give or take its start.
    const double frames = direct / static_cast<double> (core->getPitchFactor());
    atLeast = std::max (0, static_cast<int> (std::floor (frames)) - 1 - resamplerStartFrames);
    atMost = direct > 0 ? static_cast<int> (std::ceil (frames)) + 1 : 0;
}

int CDuctaraV3Direct::getTransitionFramesAtLeast()
{
    if (! inTransition)
        return 0;
    // The hops up to the fade run until the output passes the fade's length; every hop's
    // resampled count may fall a frame short of the estimate.
    return std::max (0, crossfadeLength / 2);
}

float CDuctaraV3Direct::chooseTransitionRatio (int mode)
{
    if (core->getRepetitions() != 1 || (mode != 0 && mode != 2) || ! core->canScaleHopsForAWhile())
        return 1.0f;
    const int half = core->getFftSize() / 2;
    const int a = core->getAnalysisHop(), s = core->getSynthesisHop();
    float ratio = 2.0f;
    if (s < a)
    {
        for (;;)
        {
            // The analysis hop stays within a quarter frame: at half a frame the frames overlap
            // too little for the vocoder to place an onset, and clicks in the scaled hops were
            // lost (mode 2 compressing by 4).
            if (static_cast<float> (a) * ratio > static_cast<float> (half / 2))
                break;
            const float sum = static_cast<float> (s) * ratio + static_cast<float> (crossfadeLength);
            if (mode == 0 ? sum >= static_cast<float> (half) : sum > static_cast<float> (half))
                break;
            ratio *= 2.0f;
        }
    }
    else
    {
        const int analysisLimit = mode == 0 ? half / 2 : half;
        while (static_cast<float> (a) * ratio <= static_cast<float> (analysisLimit)
               && static_cast<float> (s) * ratio <= static_cast<float> (half))
            ratio *= 2.0f;
    }
    ratio = std::min (ratio * 0.5f, mode == 0 ? 2.0f : 4.0f);
    return std::max (ratio, 1.0f);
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
    if (! inTransition || lastHopFrames == 0)
        return;

    // During a fast start the processed output is dropped until it has made up the latency,
    // then collected in the staging FIFO until the fade can be made; the hops run within one
    // call, each reading its own input.
    const int before = transitionOutput;
    transitionOutput += lastHopFrames;
    if (transitionOutput < 1)
    {
        lastHopFrames = 0;
        if (core->isAnalysisStep (0))
            readHop (inputFifo, work, core->getInputFramesPerHop(), false);
        return;
    }
    if (before < 0)
    {
        const int keep = std::min (transitionOutput, lastHopFrames);
        for (int c = 0; c < numChannels; ++c)
            std::copy (work[c] + lastHopFrames - keep, work[c] + lastHopFrames, work[c]);
        lastHopFrames = keep;
    }
    stagingFifo.setInput (work.getRows(), lastHopFrames);
    if (! stagingFifo.storePendingInput())
        stagingFifo.setInput (work.getRows(), 0); // full: keep what it holds, never the pointers
    lastHopFrames = stagingFifo.getNumFramesAvailable();
    inputOffset = transitionAdjust;
    const int hop = core->getInputFramesPerHop();
    if (core->isAnalysisStep (0) && inputFifo.getNumFramesAvailable() >= hop)
        readHop (inputFifo, work, hop, false);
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
    if (inTransition)
        return readTransitionOutput (output);
    const int frames = lastHopFrames;
    if (frames > 0)
    {
        stagingFifo.setInput (work.getRows(), frames);
        stagingFifo.read (output, frames);
    }
    outputPosition += frames;
    if (pendingOffset != 0 && outputPosition >= pendingOffsetAt)
    {
        inputOffset += pendingOffset;
        pendingOffset = 0;
    }
    return frames;
}

int CDuctaraV3Direct::readTransitionOutput (float* const* output)
{
    if (transitionRatio != 1.0f)
    {
        // Back to the hops of the stretch. The frames made with the larger hops are all
        // delivered: they continue the fast start's output without a jump, and the core's
        // output settles to the smaller hop's delay within one FFT size.
        // A core whose latency depends on the hop delays its output by the difference too.
        const int oldAnalysisHop = core->getAnalysisHop(), oldLatency = positionLatency();
        core->scaleHops (1.0f / transitionRatio);
        // With the smaller hops the output stands one larger-minus-smaller analysis hop closer
        // to the input it comes from (a core that reads the smaller hop at once repeats that
        // much input; one that lets the first smaller hop still read the larger analysis hop
        // does not, and returns to the old hops scaled back). The output follows the frames
        // centred on it, so the change reaches the output half an FFT size after it; the input
        // position moves back then. Measured with single clicks: an onset comes from the later
        // frames once those made after the change outweigh the earlier ones, half an FFT size
        // less one and a half synthesis hops after the change.
        const int newAnalysisHop = static_cast<int> (std::lround (static_cast<float> (oldAnalysisHop) / transitionRatio));
        pendingOffset = newAnalysisHop - oldAnalysisHop;
        if (core->getAnalysisHop() == oldAnalysisHop)
        {
            // The core lets the next hop read the larger analysis hop: no input repeats, the
            // output stays continuous, and only the read position runs ahead by the difference
            // with that hop. The position moves back as soon as that hop has been delivered.
            pendingOffsetAt = outputPosition + lastHopFrames + 1;
        }
        else
        {
            const float settle = static_cast<float> (core->getFftSize() / 2) - 1.5f * static_cast<float> (core->getSynthesisHop());
            pendingOffsetAt = outputPosition + lastHopFrames + static_cast<int> (std::max (settle, 0.0f) / core->getPitchFactor());
        }
        const double inputPerOutput = static_cast<double> (newAnalysisHop) / std::max (core->getRepetitions(), 1)
                                      / (static_cast<double> (core->getInversePitch()) * std::max (core->getSynthesisHop(), 1));
        inputOffset -= static_cast<int> (std::lround ((positionLatency() - oldLatency) * inputPerOutput));
    }
    lastHopFrames = std::min (lastHopFrames, stagingFifo.getNumFramesAvailable());
    stagingFifo.read (output, lastHopFrames);
    stagingFifo.reset (false);
    inTransition = 0;
    crossfadeBlock (output, std::min (lastHopFrames, crossfadeLength));
    outputPosition += lastHopFrames;
    return lastHopFrames;
}

void CDuctaraV3Direct::crossfadeBlock (float* const* channels, int n)
{
    if (n <= 0)
        return;
    const float scale = 1.0f / static_cast<float> (n);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < n; ++i)
            channels[c][i] = (static_cast<float> (n - i) * crossfade[c][i] + static_cast<float> (i) * channels[c][i]) * scale;
}

int CDuctaraV3Direct::getNumSubSteps()
{
    return core->getNumSubSteps (inTransition ? crossfadeLength - transitionOutput - pendingDrop() : 0);
}

int CDuctaraV3Direct::getNumOutputFrames()
{
    if (! inTransition)
        return lastHopFrames;
    const int s = core->getSynthesisHop();
    const float excess = static_cast<float> (s - static_cast<int> (static_cast<float> (s) / transitionRatio)) / core->getPitchFactor();
    return lastHopFrames - static_cast<int> (excess);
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

int CDuctaraV3Direct::syncToPosition (int inputTarget, int outputTarget, float& pitch, bool markFlag)
{
    if (! primed)
        return errNotAvailable;
    const int h = core->getFftSize() / 2;
    const int64_t inputNow = core->getInputPosition() + inputOffset;
    const int64_t g = inputNow + h;
    const int64_t o = static_cast<int64_t> (outputPosition) + h;
    if (inputTarget - g < h || outputTarget - o < h)
        return errInvalidArgument;
    const int64_t base = g - o == -1 ? inputNow : static_cast<int64_t> (outputPosition);
    const auto d = static_cast<float> (inputTarget - g);
    const float s = static_cast<float> (outputTarget - base - h) / d;
    float v = 0.0f;
    if (std::fabs (pitch * s) > 0.001f)
    {
        // The hops chosen for the new factor start from a different read position than the
        // hop in force at the start: correct the stretch for it until it settles.
        const float timeFactor = core->getTimeFactor();
        float x = pitch * s;
        float first = pitch * x;
        core->setHopsForFactor (first);
        int q = core->getAnalysisHop() / core->getRepetitionsFor (first);
        for (int i = 0; i < maxSyncIterations; ++i)
        {
            const float x0 = x;
            core->setHopsForFactor (x);
            q = (q + core->getAnalysisHop() / core->getRepetitionsFor (x)) / 2;
            v = -static_cast<float> (analysisHopAtStart - q) * x0 / d;
            x = s + v;
            if (std::fabs (x - x0) <= 0.001f)
                break;
        }
        float restored = timeFactor;
        core->setHopsForFactor (restored);
    }
    core->setMarkedPosition (static_cast<int> (inputOffset - g + h + inputTarget), markFlag);
    return setStretchPitchFitPitch (s + v, pitch, true);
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
    if (! inTransition)
        return core->getAnalysisHopInForce();
    // A fast start runs every hop up to the end of its fade in one call.
    double acc = transitionOutput + pendingDrop() - crossfadeLength;
    const double g = 1.0 / std::max (core->getPitchFactor(), core->getEffectiveFactor());
    int frames = 0;
    for (int j = 0; static_cast<int64_t> (acc) < 1; ++j)
    {
        acc += core->getSynthesisHopInForce() * g;
        if (core->isAnalysisStep (j))
            frames += core->getInputFramesPerHop();
    }
    return frames;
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
