#include "dsp/engines/DuctaraProCore.h"

#include "dsp/engines/DuctaraV3Direct.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/EngineResults.h"
#include "dsp/engines/FFTSplit.h"
#include "dsp/engines/PSOLAAnalysis.h"
#include "dsp/engines/PSOLASynthesis.h"
#include "dsp/engines/PitchMarks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr float splitFrequencyHz = 1500.0f;
constexpr int outerSteps = 4;           // split, analysis, synthesis, output
constexpr int firstInnerStep = 3;
constexpr int markCapacity = 2048;
constexpr int marksBeforeTrim = 256, marksTrimmed = 128;
constexpr float transientThreshold = 0.7f;
constexpr int resamplerFrames = 4096;
constexpr float largestProduct = 1000.0f;
} // namespace

CDuctaraProCore::CDuctaraProCore (int channels, float rate, float newMinFactor)
    : CDuctaraCoreBase (channels, rate, newMinFactor), resampler (channels, resamplerFrames, CFastResample::hermiteType)
{
}

CDuctaraProCore::~CDuctaraProCore()
{
    CDuctaraProCore::release();
}

void CDuctaraProCore::release()
{
    if (pitchMarks != nullptr)
        CPitchMarksIf::destroyInstance (pitchMarks);
    pitchMarks = nullptr;
    if (analysis != nullptr)
        CPSOLAAnalysisIf::destroyInstance (analysis);
    analysis = nullptr;
    if (synthesis != nullptr)
        PSOLASynthForDuctaraProV3::CPSOLASynthesisIf::destroyInstance (synthesis);
    if (splitter != nullptr)
        CFFTSplitV3::destroyInstance (splitter);
    delete innerEngine;
    innerEngine = nullptr;
    innerCore = nullptr;
}

int CDuctaraProCore::allocate()
{
    CDuctaraCoreBase::reset();
    return 0;
}

void CDuctaraProCore::resetProcessing() {}

int CDuctaraProCore::init()
{
    if (CDuctaraCoreBase::init() != 0)
        return 1;
    release();

    innerCore = new CDuctaraEffV3Core (numChannels, sampleRate, minFactor);
    try
    {
        innerEngine = new CDuctaraV3Direct (innerCore, numChannels);
    }
    catch (...)
    {
        delete innerCore;
        innerCore = nullptr;
        throw;
    }
    if (innerEngine->init() != 0)
        return errOutOfMemory;

    splitterBlock = fftSize / 4;
    splitHop = splitterLatency();
    workBuffer.init (numChannels, fftSize, true);
    splitBuffer.init (numChannels, fftSize, true);
    rederiveHops();
    maxCycleInput = getMaxFramesPerHop();
    // Between two splits the FIFO keeps what the inner hops have not taken: at most one split
    // (up to maxCycleInput plus a splitter hop) beside less than one inner hop.
    splitFifo.init (numChannels, std::max (fftSize / 2, maxCycleInput + splitterBlock + fftSize / 2), 0, false);

    if (CPitchMarksIf::createInstance (&pitchMarks) != 0 || pitchMarks->init (markCapacity) != 0)
        return errOutOfMemory;
    if (resampler.init (fftSize) != 0)
        return 1;
    if (CPSOLAAnalysisIf::createInstance (&analysis, pitchMarks, sampleRate, -1, numChannels, false, 1, maxCycleInput) != 0)
        return errOutOfMemory;
    if (PSOLASynthForDuctaraProV3::CPSOLASynthesisIf::createInstance (&synthesis, pitchMarks, synthesisHop, numChannels,
                                                                     4.0f * static_cast<float> (maxCycleInput), 0)
        != 0)
        return errOutOfMemory;
    synthesis->disableGrainResampling (1);
    synthesis->setTransientThreshold (transientThreshold);
    if (CFFTSplitV3::createInstance (&splitter, static_cast<int> (sampleRate), numChannels, splitFrequencyHz, splitterBlock,
                                     maxCycleInput)
        != 0)
        return errOutOfMemory;
    reset();
    return 0;
}

void CDuctaraProCore::reset()
{
    CDuctaraCoreBase::reset();
    resampler.reset();
    if (innerEngine == nullptr)
        return;
    innerEngine->reset();
    pitchMarks->reset();
    analysis->reset();
    splitter->reset();
    synthesis->reset();
    splitFifo.reset (false);
    workBuffer.clear();
    splitBuffer.clear();
    innerCore->setBypassResampler (true);
    innerCore->setNoiseStartBin (splitFrequencyHz);
    subStepsPerHop = outerSteps;
    hopScale = 1.0f;
    inputStarved = false;
    innerCycleStart = firstInnerStep;
    splitFrames = innerWriteOffset = 0;
    rederiveHops();
}

int CDuctaraProCore::splitHopFor (int a) const noexcept
{
    const int usual = splitterLatency();
    return a < usual && a >= usual - usual / 16 ? a : usual;
}

void CDuctaraProCore::rederiveHops()
{
    analysisHop = innerCore->getAnalysisHop();
    synthesisHop = innerCore->getSynthesisHop();
    // The splitter follows the inner hop the stretch set (not one scaled for a fast start, nor
    // one still returning from it): a stretch its usual hop cannot take whole moves the inner hop
    // a little down, and the splitter then gives exactly that hop a cycle, so the cycle's rate
    // changer runs at 1 with the cycle's input as the stretch asks.
    if (hopScale == 1.0f && innerCore->getDeferredAnalysisHop() == 0)
        splitHop = splitHopFor (analysisHop);
    if (splitter != nullptr)
        splitter->setFrameHop (splitHop);
    analysisHopInForce = std::max (analysisHop, splitHop);
    // Back from larger hops the inner core reads its larger analysis hop once more, then the
    // smaller one: the cycle splits the larger block once and runs as many inner hops as cover it.
    const int next = innerCore->getDeferredAnalysisHop();
    hopReturnPending = next > 0;
    innerHopsPerCycle = hopReturnPending ? 1 + (analysisHopInForce - analysisHop) / next
                                         : std::max (1, analysisHopInForce / std::max (analysisHop, 1));
    synthesisHopInForce = synthesisHop * innerHopsPerCycle;
    innerStepCount = innerEngine->getNumSubSteps();
    innerStepsPerCycle = countInnerSteps();
}

int CDuctaraProCore::countInnerSteps()
{
    const int hops = innerHopsPerCycle;
    const int reps = std::max (innerCore->getRepetitions(), 1);
    int total = 0;
    for (int i = 0; i < hops; ++i)
    {
        int k = innerCore->getRepetitionCounter() + i;
        if (! innerCore->getFreeze())
            k %= reps;
        total += 1 + (k == 0 ? innerCore->getSubStepsPerHop() : innerCore->getSubStepsPerRepeatedHop());
    }
    return total;
}

int CDuctaraProCore::processStep (float* const* input, float* const*, float* const* output, int step)
{
    return processStep (input, output, step);
}

int CDuctaraProCore::processStep (float* const* input, float* const* output, int step)
{
    const int cycleLength = innerStepsPerCycle + outerSteps;
    const int last = cycleLength - 1;
    currentStep = (step + 1) % cycleLength;

    if (step == 0)
    {
        const int frames = getInputFramesPerHop();
        splitFrames = splitter->process (input, splitBuffer.getRows(), workBuffer.getRows(), frames, 0.0f);
        splitFifo.setInput (splitBuffer.getRows(), splitFrames);
        if (innerCore->getRepetitions() > 1 || innerCore->getFreezeConsumesInput() || hopScale > 1.0f)
            innerCore->setNoiseSubstitution (false);
        else if (innerCore->getRepetitionCounter() == 0 && hopScale == 1.0f)
            innerCore->setNoiseSubstitution (true);
        if (hopScale <= 1.0f)
            innerCore->setSideInputEnabled (true);
        innerWriteOffset = 0;
        return 0;
    }
    if (step == 1)
    {
        analysis->process (workBuffer.getRows(), splitFrames);
        if (pitchMarks->getNumMarks() > marksBeforeTrim && synthesis->getLastMarkIndex() > marksTrimmed)
        {
            pitchMarks->keepLast (pitchMarks->getNumMarks() - marksTrimmed);
            synthesis->shiftMarkIndices (-marksTrimmed);
        }
        return 0;
    }
    if (step == 2)
    {
        synthesis->setReadPosition (static_cast<double> (innerEngine->getInputPositionFromStart() + innerCore->getAnalysisHop()));
        synthesis->setOutputBlockSize (synthesisHopInForce);
        synthesis->process (workBuffer.getRows(), splitFrames, workBuffer.getRows());
        splitFrames = 0;
        inputStarved = false;
        innerCycleStart = firstInnerStep;
        return 0;
    }
    if (inputStarved)
    {
        if (step == last)
        {
            if (! splitFifo.storePendingInput())
                ++splitFifoFailures;
            ++starvedCycles;
        }
        return 0;
    }
    if (step < last)
    {
        const int e = (step - innerCycleStart) % (innerStepCount + 1);
        if (e == 0)
        {
            const int need = innerEngine->getInputFramesForNextHop();
            if (splitFifo.getNumFramesAvailable() < need)
            {
                inputStarved = true;
                return 0;
            }
            splitFifo.read (input, need);
            innerEngine->feedInputWithSide (input, workBuffer.offsetRows (innerWriteOffset), need);
            innerEngine->processStep();
        }
        else if (e < innerStepCount)
            innerEngine->processStep();
        else
        {
            innerEngine->readOutput (workBuffer.offsetRows (innerWriteOffset));
            innerCycleStart += innerStepCount + 1;
            innerStepCount = innerEngine->getNumSubSteps();
            innerWriteOffset += synthesisHop;
        }
        return 0;
    }

    // Output step.
    if (! splitFifo.storePendingInput())
        ++splitFifoFailures;
    // This cycle's output; a return to smaller hops has taken effect within it.
    const int h = synthesisHopInForce;
    if (hopReturnPending)
        rederiveHops();
    innerStepCount = innerEngine->getNumSubSteps();
    innerStepsPerCycle = countInnerSteps();
    currentStep = 0;
    firstHop = 0;
    const float r = getCorrectedFactor (correctedTime - idealTime);
    effectiveFactor = r;
    correctedTime += h / static_cast<double> (r);
    outputTime += h / static_cast<double> (pitchFactor);
    idealTime += h / static_cast<double> (pitchFactor);
    hopScale = std::max (hopScale, 1.0f);
    const double time = resampler.getTime();
    const int produced = resampleOutput (workBuffer.getRows(), h, output, r);
    innerCore->restoreAttacks (innerCore->getVocoder().getAttackSplice(), output, produced, h, time, r);
    return produced;
}

int CDuctaraProCore::resampleOutput (float* const* input, int numFrames, float* const* output, float factor)
{
    return resampler.process (input, numFrames, output, factor);
}

void CDuctaraProCore::feedInput (float* const* input)
{
    const int frames = getInputFramesPerHop();
    splitFrames = splitter->process (input, splitBuffer.getRows(), workBuffer.getRows(), frames, 0.0f);
    analysis->process (workBuffer.getRows(), splitFrames);
    synthesis->setOutputBlockSize (0);
    synthesis->process (workBuffer.getRows(), splitFrames, workBuffer.getRows());
    synthesis->setOutputBlockSize (synthesisHopInForce);
    splitFifo.setInput (splitBuffer.getRows(), splitFrames);
    const int hop = innerCore->getAnalysisHop();
    while (hop > 0 && splitFifo.getNumFramesAvailable() >= hop)
    {
        splitFifo.read (input, hop);
        innerCore->feedInput (input);
    }
    if (! splitFifo.storePendingInput())
        ++splitFifoFailures;
    splitFrames = 0;
}

int CDuctaraProCore::getNumSubSteps (int numOutput)
{
    if (numOutput == 0)
        return innerStepsPerCycle + subStepsPerHop;
    const int hops = innerHopsPerCycle;
    const int reps = std::max (innerCore->getRepetitions(), 1);
    double ideal = idealTime, corrected = correctedTime, produced = 0.0;
    int total = 0, j = 0;
    while (static_cast<int64_t> (produced - numOutput) < 1)
    {
        for (int i = 0; i < hops; ++i, ++j)
            total += 1 + ((innerCore->getRepetitionCounter() + j) % reps == 0 ? innerCore->getSubStepsPerHop()
                                                                                : innerCore->getSubStepsPerRepeatedHop());
        total += subStepsPerHop;
        const float f = getCorrectedFactor (corrected - ideal);
        ideal += synthesisHopInForce / static_cast<double> (pitchFactor);
        corrected += synthesisHopInForce / static_cast<double> (f);
        produced += getSynthesisHopInForce() / static_cast<double> (f);
    }
    return total;
}

int CDuctaraProCore::getCurrentStep()
{
    return currentStep;
}

bool CDuctaraProCore::acceptsPair (float stretch, float pitch)
{
    if (! std::isfinite (stretch) || ! std::isfinite (pitch) || ! (stretch > 0.0f) || ! (pitch > 0.0f))
        return false;
    const float product = stretch * pitch;
    if (! (product >= minFactor) || ! (product <= largestProduct))
        return false;
    if (! innerCore->acceptsStretchPitch (product, 1.0f))
        return false;
    // The cycle's output, the inner hops of one split resampled at the slowest rate, must fit.
    const auto hops = innerCore->saveHops();
    const int savedRepetitions = innerCore->getRepetitions();
    float perPass = product / static_cast<float> (innerCore->getRepetitionsFor (product));
    (void) savedRepetitions;
    innerCore->setHopsForFactor (perPass);
    const int a = std::max (innerCore->getAnalysisHop(), 1), s = innerCore->getSynthesisHop();
    innerCore->restoreHops (hops);
    const int cycleOutput = s * std::max (1, std::max (a, splitterLatency()) / a);
    return static_cast<double> (cycleOutput) / (0.5 * pitch) <= getMaxHopOutput();
}

int CDuctaraProCore::setStretchPitch (float& stretch, float& pitch, bool fitPitch, bool glide)
{
    if (! acceptsPair (stretch, pitch))
        return kvoxValueRefused;

    const bool noise = innerCore->getNoiseSubstitution();
    innerCore->setNoiseSubstitution (true);
    float product = stretch * pitch;
    if (innerEngine->setStretchPitchFitStretch (product, 1.0f, false) != 0)
    {
        innerCore->setNoiseSubstitution (noise);
        return kvoxValueRefused;
    }
    innerCore->setNoiseSubstitution (noise);

    pitchFactor = pitch;
    inversePitch = 1.0f / pitch;
    analysisHop = innerCore->getAnalysisHop();
    synthesisHop = innerCore->getSynthesisHop();
    timeFactor = product;
    inverseTimeFactor = 1.0f / timeFactor;
    if (fitPitch)
    {
        pitchFactor = timeFactor / stretch;
        inversePitch = 1.0f / pitchFactor;
        pitch = pitchFactor;
    }
    else
        stretch = timeFactor * inversePitch;

    synthesis->setStretchFactor (timeFactor);
    setCutoffFrequency (sampleRate * 0.5f * inversePitch, false);
    innerCore->getVocoder().setDecayPlayRate (pitchFactor);
    rederiveHops();

    const float excess = stretch - 1.0f;
    innerCore->setNoiseStartBin (stretch > 2.0f ? std::min (excess * excess * excess * splitFrequencyHz, sampleRate * 0.5f)
                                                : splitFrequencyHz);

    // Before the first hop the read position starts from this hop, as in the efficient core.
    if (firstHop)
        hopAtStart = analysisHop;
    // A return to smaller hops still waiting for its hop counts with the hop it returns to.
    const double w = fftSize / 2 - hopAtStart + (hopReturnPending ? innerCore->getDeferredAnalysisHop() : analysisHop);
    const double p = outputTime - (w * inversePitch - w);
    if (glide && ! firstHop)
    {
        idealTime = p;
        effectiveFactor = getCorrectedFactor (correctedTime - p);
    }
    else
    {
        correctedTime = idealTime = p;
        effectiveFactor = pitchFactor;
    }
    innerStepCount = innerEngine->getNumSubSteps();
    innerStepsPerCycle = countInnerSteps();
    timeFactor = innerCore->getTimeFactor();
    return 0;
}

void CDuctaraProCore::setCutoffFrequency (float hz, bool)
{
    innerEngine->setCutoffFrequency (hz);
}

int CDuctaraProCore::setFreeze (bool newFreeze, bool consumeInput)
{
    if (innerEngine->setFreeze (newFreeze, consumeInput) != 0)
        return errInvalidArgument;
    rederiveHops();
    return 0;
}

int64_t CDuctaraProCore::getInputPosition()
{
    return innerEngine->getInputPositionFromStart() - splitterLatency();
}

int64_t CDuctaraProCore::getInputPositionWithOffset()
{
    return innerCore->getInputPositionWithOffset() - splitterLatency();
}

int CDuctaraProCore::setFormantFactor (float factor)
{
    splitter->setFormantFactor (factor);
    return 0;
}

float CDuctaraProCore::getFormantFactor()
{
    return splitter->getFormantFactor();
}

int CDuctaraProCore::setEnvelopeOrder (int order)
{
    splitter->setEnvelopeOrder (order);
    return 0;
}

int CDuctaraProCore::getEnvelopeOrder()
{
    return splitter->getEnvelopeOrder();
}

void CDuctaraProCore::scaleHops (float ratio)
{
    innerCore->scaleHops (ratio);
    hopScale = ratio;
    rederiveHops();
}

int CDuctaraProCore::getInitialSkip()
{
    // Whole split hops: the pre-roll's blocks reach the splitter's lag plus half the inner frame,
    // or fall short of it by less than a hop where the hop does not divide it (see getLatency).
    const int hop = std::max (splitHop, 1);
    return (splitterLatency() + fftSize / 2) / hop * hop;
}

int CDuctaraProCore::getInputFramesPerHop()
{
    return isAnalysisStep (0) ? std::max (analysisHop, analysisHopInForce) : 0;
}

int CDuctaraProCore::getSynthesisHopInForce()
{
    // The resampler's fractional read position is not visible from outside it; the hop in
    // force is the nearest whole answer.
    return synthesisHopInForce;
}

int CDuctaraProCore::getRepetitionCounter() { return innerCore->getRepetitionCounter(); }
int CDuctaraProCore::getRepetitions() { return innerCore->getRepetitions(); }
bool CDuctaraProCore::getFreezeConsumesInput() { return innerCore->getFreezeConsumesInput(); }

int CDuctaraProCore::getLatency()
{
    // The inner core is fed by the cycle's pre-roll, not its own: where its hop (as set, or
    // scaled for a fast start) does not divide half its frame, its first frame is not centred any
    // further into the input; the pre-roll's whole split hops falling short of the splitter's lag
    // plus half the frame centre it that much before the input's start instead, and its output
    // comes that much later.
    double c = innerCore->getLatency() + innerCore->getFirstFrameLead();
    // timeFactor is the inner core's factor per pass; with repeated analyses every input frame
    // stands for all passes, so the delay in output frames is taken at their product.
    const double product = static_cast<double> (timeFactor) * std::max (innerCore->getRepetitions(), 1);
    c += (splitterLatency() + fftSize / 2 - getInitialSkip()) * product * inversePitch;
    const double L = splitHop == analysisHop ? 0.0 : splitterLatency();
    // A split block longer than the inner hop delays the output by the difference, taken at
    // the time factor and the pitch (measured: clicks land where the input put them). Inner
    // hops scaled beyond the split block (a fast start) take one block per hop: no delay.
    if (correctedTime == idealTime)
        return static_cast<int> (std::max (splitHop - analysisHop, 0) * product * inversePitch + (c - idealTime) + 2.0);
    return static_cast<int> (c - L * product * inversePitch) + 2;
}

int CDuctaraProCore::getMaxFramesPerHop()
{
    float factor = minFactor;
    innerCore->setHopsForFactor (factor);
    analysisHop = innerCore->getAnalysisHop();
    synthesisHop = innerCore->getSynthesisHop();
    const float s = static_cast<float> (getInitialSkip() + synthesisHopInForce);
    const float k = static_cast<float> (std::max (getInputFramesPerHop(), 1));
    const int result = static_cast<int> (k * (s / (k * minFactor) + 1.0f));
    float current = timeFactor;
    innerCore->setHopsForFactor (current);
    analysisHop = innerCore->getAnalysisHop();
    synthesisHop = innerCore->getSynthesisHop();
    return result;
}

int CDuctaraProCore::setHopsForFactor (float& factor)
{
    innerCore->setHopsForFactor (factor);
    rederiveHops();
    return innerStepsPerCycle;
}

int CDuctaraProCore::getSubStepsPerRepeatedHop()
{
    return innerCore->getSubStepsPerHop() + outerSteps + 1;
}

int CDuctaraProCore::getSubStepsPerHop()
{
    return (splitterLatency() / std::max (innerCore->getFftSizeDiv64(), 1)) * (innerCore->getSubStepsPerHop() + 1) + outerSteps;
}

int CDuctaraProCore::getFftSizeDiv64()
{
    return splitterLatency();
}

bool CDuctaraProCore::isAnalysisStep (int cycle)
{
    if (innerCore->getFreezeConsumesInput())
        return true;
    // A cycle splits a new block when its inner hops analyse and the split FIFO holds less than
    // a block; with repeated analyses only some cycles do, so later cycles follow the FIFO's
    // level from cycle to cycle.
    const int hops = innerHopsPerCycle;
    const int reps = std::max (innerCore->getRepetitions(), 1);
    const int counter = innerCore->getRepetitionCounter();
    int level = splitFifo.getNumFramesAvailable();
    for (int c = 0;; ++c)
    {
        int need = 0;
        for (int i = c * hops; i < (c + 1) * hops; ++i)
            if ((i + counter) % reps == 0)
                need += analysisHop;
        const bool splits = need > 0 && level < analysisHopInForce;
        if (c >= cycle)
            return splits;
        level += (splits ? analysisHopInForce : 0) - need;
    }
}

void CDuctaraProCore::setMarkedPosition (int position, bool flag)
{
    innerCore->setMarkedPosition (position, flag);
}

bool CDuctaraProCore::isMarkedPositionReached()
{
    return innerCore->isMarkedPositionReached();
}

int CDuctaraProCore::getNumPitchMarks() const noexcept
{
    return pitchMarks != nullptr ? pitchMarks->getNumMarks() : 0;
}
