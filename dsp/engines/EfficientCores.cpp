#include "dsp/engines/EfficientCores.h"

#include "dsp/engines/EngineResults.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int stagesPerChannel = 5;
constexpr int resamplerFrames = 4096;
constexpr int allPeaksRepetitions = 7;

// The part of a time factor the whole hops cannot take is left to the rate changer (the pitch is
// fitted by it). Near a rate of 1 the changer's fraction then creeps through a whole sample over
// a few hundred outputs (at 0.8 with hops of 512 and 409, once every 15 ms), and its
// interpolation between samples takes the top octave away in the middle of that creep: a hat's
// decay came out with dips 4 to 7 dB deep every 15 ms. An analysis hop a little larger often
// takes the factor exactly (0.8 as 412 / 515, 5/6 as 430 / 516).
constexpr int exactHopSearchDivisor = 16;     // up to a sixteenth of the hop larger
constexpr double exactHopTolerance = 1e-7;    // a fraction's creep of 0.1 over a million outputs

/** The synthesis hop the factor makes of analysis hop a, with a moved (up to a / 16 larger, or
    smaller with direction -1, the nearest first) to where the factor makes a whole one; a and the
    hop truncated as they were where none is. */
int wholeSynthesisHop (int& a, float factor, int direction)
{
    for (int i = 0; i <= a / exactHopSearchDivisor; ++i)
    {
        const int h = a + direction * i;
        const double exact = static_cast<double> (h) * static_cast<double> (factor);
        const double whole = std::round (exact);
        if (whole >= 1.0 && std::fabs (exact - whole) <= exactHopTolerance * exact)
        {
            a = h;
            return static_cast<int> (whole);
        }
    }
    return static_cast<int> (static_cast<float> (a) * factor);
}
} // namespace

template <typename V, bool lowCost>
CDuctaraEffCoreCommon<V, lowCost>::CDuctaraEffCoreCommon (int channels, float rate, float newMinFactor)
    : CDuctaraCoreBase (channels, rate, newMinFactor), resampler (channels, resamplerFrames, CFastResample::hermiteType)
{
}

template <typename V, bool lowCost>
CDuctaraEffCoreCommon<V, lowCost>::~CDuctaraEffCoreCommon() = default;

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::release()
{
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::init()
{
    if (CDuctaraCoreBase::init() != 0 || resampler.init (fftSize) != 0)
        return 1;
    resampler.reset();
    cutoffHz = sampleRate * 0.5f;
    subStepsPerHop = stagesPerChannel * numChannels;
    return 0;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::allocate()
{
    if (vocoder.init (fftSize, analysisHop, synthesisHop, 1.0f, numChannels) != 0)
        return 1;
    CDuctaraCoreBase::reset();
    return 0;
}

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::runVocoder (float* const* input, float* const* side, float* const* output,
                                                   int step) noexcept
{
    if constexpr (lowCost)
        vocoder.process (input, output, step);
    else
        vocoder.process (input, side, output, step);
}

template <typename V, bool lowCost>
float CDuctaraEffCoreCommon<V, lowCost>::inlineCorrectedFactor (double drift) const noexcept
{
    if (static_cast<int64_t> (drift) == 0)
        return pitchFactor;
    const double D = std::max (static_cast<double> (fftSize / 2), 1.25 * std::fabs (drift));
    return static_cast<float> (std::clamp ((D + drift) / D, 0.5, 2.0)) * pitchFactor;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::processStep (float* const* input, float* const* side, float* const* output,
                                                   int step)
{
    const int S = stagesPerChannel * numChannels;
    currentStep = step;
    if (step == 0)
    {
        inputPosition += analysisHopInForce;
        encodeChannels (input, analysisHop);
        if (side != nullptr)
            encodeChannels (side, synthesisHop);
    }
    if (freezeConsumesInput && repetitionCounter != 0 && currentStep == firstStepOfHop)
        feedInput (input);

    runVocoder (input, side, output, currentStep);

    if (currentStep % S == S - 1)
        repetitionCounter = freeze ? 1 : (repetitionCounter + 1) % std::max (repetitions, 1);
    if (repetitionCounter != 0)
    {
        firstStepOfHop = skippedStages;
        if (currentStep % stagesPerChannel == stagesPerChannel - 1)
            currentStep += skippedStages;
    }
    else
        firstStepOfHop = 0;

    currentStep = (currentStep + 1) % S;
    if (currentStep != firstStepOfHop)
        return 0;
    if (deferredAnalysisHop != 0)
    {
        analysisHop = analysisHopInForce = deferredAnalysisHop;
        deferredAnalysisHop = 0;
    }

    subStepsPerHop = (stagesPerChannel - firstStepOfHop) * numChannels;
    firstHop = 0;
    if constexpr (lowCost)
        effectiveFactor = inlineCorrectedFactor (correctedTime - idealTime);
    else
        effectiveFactor = getCorrectedFactor (correctedTime - idealTime);
    const double d = synthesisHopInForce / static_cast<double> (pitchFactor);
    outputTime += d;
    idealTime += d;
    correctedTime += synthesisHopInForce / static_cast<double> (effectiveFactor);
    decodeChannels (output);
    if (bypassResampler)
        return synthesisHopInForce;
    if constexpr (lowCost)
        return resampleOutput (output, synthesisHopInForce, output, effectiveFactor);
    else
    {
        const double time = resampler.getTime();
        const int produced = resampleOutput (output, synthesisHopInForce, output, effectiveFactor);
        restoreAttacks (vocoder.getAttackSplice(), output, produced, synthesisHopInForce, time, effectiveFactor);
        return produced;
    }
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::processStep (float* const* input, float* const* output, int step)
{
    return processStep (input, nullptr, output, step);
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::resampleOutput (float* const* input, int numFrames, float* const* output,
                                                      float factor)
{
    return resampler.process (input, numFrames, output, factor);
}

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::feedInput (float* const* input)
{
    encodeChannels (input, analysisHop);
    inputPosition += analysisHopInForce;
    for (int c = 0; c < numChannels; ++c)
        runVocoder (input, nullptr, nullptr, -(c + 1));
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getNumSubSteps (int numOutput)
{
    if (numOutput == 0)
        return subStepsPerHop;
    double acc = -numOutput;
    double corrected = correctedTime, ideal = idealTime;
    const int reps = std::max (repetitions, 1);
    int total = 0;
    for (int i = 0; static_cast<int64_t> (acc) < 1; ++i)
    {
        total += (i + repetitionCounter) % reps == 0 ? getSubStepsPerHop() : getSubStepsPerRepeatedHop();
        if constexpr (lowCost)
        {
            const double drift = correctedTime - idealTime;
            if (static_cast<int64_t> (drift) != 0)
                effectiveFactor = inlineCorrectedFactor (drift);
            acc += getSynthesisHopInForce() / static_cast<double> (pitchFactor);
        }
        else
        {
            const float f = getCorrectedFactor (corrected - ideal);
            corrected += synthesisHopInForce / static_cast<double> (f);
            ideal += synthesisHopInForce / static_cast<double> (pitchFactor);
            acc += getSynthesisHopInForce() / static_cast<double> (f);
        }
    }
    return total;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getCurrentStep()
{
    return currentStep;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::setStretchPitch (float& stretch, float& pitch, bool fitPitch, bool glide)
{
    if (! acceptsStretchPitch (stretch, pitch))
        return kvoxValueRefused;

    const float product = stretch * pitch;
    if (product <= maxFactorPerPass)
    {
        if (! freeze && repetitions != 1)
        {
            repetitionCounter = currentStep = 0;
            subStepsPerHop = stagesPerChannel * numChannels;
        }
        repetitions = 1;
    }
    else
    {
        const int reps = getRepetitionsFor (product);
        if (reps != repetitions)
        {
            repetitionCounter = currentStep = 0;
            subStepsPerHop = stagesPerChannel * numChannels;
        }
        repetitions = reps;
    }

    pitchFactor = pitch;
    inversePitch = 1.0f / pitch;
    timeFactor = pitch * stretch / static_cast<float> (repetitions);
    setHopsForFactor (timeFactor);
    inverseTimeFactor = 1.0f / timeFactor;
    if (fitPitch)
    {
        pitchFactor = timeFactor * static_cast<float> (repetitions) / stretch;
        inversePitch = 1.0f / pitchFactor;
        pitch = pitchFactor;
    }
    else
        stretch = timeFactor * inversePitch * static_cast<float> (repetitions);

    const double halfFrame = fftSize / 2;
    if (firstHop)
    {
        inputPosition = -halfFrame;
        if constexpr (! lowCost)
            hopAtStart = analysisHop;
    }

    // A return to smaller hops that still waits for its frame keeps waiting with the new hops.
    const bool returnPending = deferredAnalysisHop != 0;
    deferredAnalysisHop = 0;
    if constexpr (! lowCost)
    {
        if (returnPending)
            vocoder.setParametersAfterNextAnalysis (fftSize, analysisHop, synthesisHop, timeFactor);
        else
            vocoder.setParameters (fftSize, analysisHop, synthesisHop, timeFactor);
    }
    else
        vocoder.setParameters (fftSize, analysisHop, synthesisHop, timeFactor);
    setCutoffFrequency (std::min (cutoffHz, sampleRate * 0.5f * inversePitch), true);
    if constexpr (! lowCost)
        if (! bypassResampler) // inside a split cycle the cycle's rate changer sets it
            vocoder.setDecayPlayRate (pitchFactor);
    vocoder.setAllPeaks (repetitions >= allPeaksRepetitions || (! lowCost && freeze));
    analysisHopInForce = analysisHop;
    synthesisHopInForce = synthesisHop;

    if constexpr (lowCost)
    {
        const double x = halfFrame;
        const double t = outputTime - (x / pitchFactor - x);
        if (! glide || firstHop)
        {
            correctedTime = idealTime = t;
            effectiveFactor = pitchFactor;
        }
        else
        {
            idealTime = t;
            effectiveFactor = inlineCorrectedFactor (correctedTime - t);
        }
    }
    else if (! glide || firstHop)
    {
        const double x = halfFrame - hopAtStart + analysisHop;
        correctedTime = idealTime = outputTime - (x * inversePitch - x);
        const double y = x - halfFrame * inverseTimeFactor;
        if (firstHop)
        {
            pitchOffset = static_cast<int32_t> (y);
            positionOffset = 0;
        }
        else
            positionOffset = static_cast<int32_t> (y - pitchOffset);
        effectiveFactor = pitchFactor;
    }
    else
    {
        const double x = analysisHop - hopAtStart + halfFrame;
        idealTime = outputTime - (x * inversePitch - x);
        positionOffset = static_cast<int32_t> (x - halfFrame * inverseTimeFactor - pitchOffset);
        effectiveFactor = getCorrectedFactor (correctedTime - idealTime);
    }

    if constexpr (! lowCost)
    {
        if (returnPending && vocoder.isAnalysisHopPending())
        {
            deferredAnalysisHop = analysisHop;
            analysisHop = analysisHopInForce = vocoder.getAnalysisHop();
        }
    }

    if (freeze)
        repetitions = 2;
    return 0;
}

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::setCutoffFrequency (float hz, bool internal)
{
    if (! internal)
        cutoffHz = hz;
    const float share = std::clamp (hz / sampleRate, 0.0f, 1.0f);
    vocoder.setNumBins (std::min (fftSize / 2, static_cast<int> (share * static_cast<float> (fftSize))));
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::setFreeze (bool newFreeze, bool consumeInput)
{
    if (newFreeze != (freeze != 0))
    {
        if (! newFreeze)
        {
            vocoder.setAllPeaks (false);
            repetitionCounter = firstStepOfHop = currentStep = 0;
            repetitions = 1;
        }
        else
        {
            if (repetitions > 1)
            {
                freeze = freezeConsumesInput = 0;
                return errInvalidArgument;
            }
            vocoder.setAllPeaks (true);
            repetitions = 2;
        }
        subStepsPerHop = (stagesPerChannel - firstStepOfHop) * numChannels;
    }
    freeze = newFreeze;
    freezeConsumesInput = newFreeze && consumeInput;
    return 0;
}

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::reset()
{
    CDuctaraCoreBase::reset();
    resampler.reset();
    deferredAnalysisHop = 0;
    cutoffHz = sampleRate * 0.5f;
    subStepsPerHop = stagesPerChannel * numChannels;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::setFormantFactor (float)
{
    return 0;
}

template <typename V, bool lowCost>
float CDuctaraEffCoreCommon<V, lowCost>::getFormantFactor()
{
    return 0.0f;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::setEnvelopeOrder (int)
{
    return 0;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getEnvelopeOrder()
{
    return 0;
}

template <typename V, bool lowCost>
void CDuctaraEffCoreCommon<V, lowCost>::scaleHops (float ratio)
{
    synthesisHop = synthesisHopInForce = static_cast<int32_t> (synthesisHop * ratio);
    const auto newAnalysisHop = static_cast<int32_t> (analysisHop * ratio);
    deferredAnalysisHop = 0;
    if constexpr (! lowCost)
    {
        // Back to smaller hops after frames were made: the last frame moved the output on by the
        // larger synthesis hop, so the next one must read the larger analysis hop too, or one
        // small hop of input would be heard twice and its partials would not line up with the
        // frame before. The smaller analysis hop applies from the hop after it.
        if (ratio < 1.0f && deferHopReturn)
        {
            vocoder.setParametersAfterNextAnalysis (fftSize, newAnalysisHop, synthesisHop, timeFactor);
            if (vocoder.isAnalysisHopPending())
            {
                deferredAnalysisHop = newAnalysisHop;
                return;
            }
        }
    }
    analysisHop = analysisHopInForce = newAnalysisHop;
    vocoder.setParameters (fftSize, analysisHop, synthesisHop, timeFactor);
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getInitialSkip()
{
    // Whole hops: the first frame is centred that far into the input.
    const int hop = std::max (analysisHop, 1);
    return (fftSize / 2 + hop - 1) / hop * hop;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getLatency()
{
    const int half = fftSize / 2;
    const int latency = idealTime != correctedTime ? half : static_cast<int> (half * inversePitch);
    return latency - getFirstFrameLead() + (bypassResampler ? 0 : 2);
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getFirstFrameLead()
{
    // Whole hops beyond half the frame centre the first frame that much further into the input:
    // its output comes that much sooner.
    return static_cast<int> (std::lround ((getInitialSkip() - fftSize / 2) * static_cast<double> (timeFactor) * inversePitch));
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getMaxFramesPerHop()
{
    const auto hops = saveHops();
    float factor = minFactor;
    setHopsForFactor (factor);
    const double a = getInputFramesPerHop(), s = synthesisHopInForce;
    const int result = static_cast<int> (a * ((fftSize / 2 + s) / (a * minFactor) + 1.0));
    // The Part restores the hops with setHopsForFactor (timeFactor); putting the saved hops back
    // gives the same hops and leaves the low-cost core's hops in force as they were.
    restoreHops (hops);
    return result;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::setHopsForFactor (float& factor)
{
    const int K = fftSize;
    int a;
    if (repetitions > 1 || factor > maxFactorPerPass)
        a = K / 32;
    else if (lowCost && factor <= 1.5f)
        a = K / 4;
    else if (factor <= 2.2f)
        a = K / 8;
    else if (factor <= 3.2f)
        a = K / 16;
    else if (factor <= 5.2f)
        a = K / 32;
    else if (factor <= 10.0f)
        a = K / 64;
    else
        a = K / 4;
    // Not for repeated hops, nor the smaller hops of larger factors, nor the low-cost core (its
    // frames smear every onset far more than the creep takes away). A core inside a split cycle
    // (no rate changer of its own; the cycle's follows it) moves its hop down: the cycle's
    // splitter then takes the same hop, which it can make no larger than K / 8.
    if (! lowCost && repetitions <= 1 && factor <= 2.2f && a >= K / 8)
        synthesisHop = wholeSynthesisHop (a, factor, bypassResampler ? -1 : 1);
    else
        synthesisHop = static_cast<int32_t> (static_cast<float> (a) * factor);
    analysisHop = a;
    factor = static_cast<float> (synthesisHop) / static_cast<float> (a);
    if constexpr (lowCost)
    {
        analysisHopInForce = analysisHop;
        synthesisHopInForce = synthesisHop;
    }
    return synthesisHop;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getSubStepsPerRepeatedHop()
{
    return (stagesPerChannel - skippedStages) * numChannels;
}

template <typename V, bool lowCost>
int CDuctaraEffCoreCommon<V, lowCost>::getSubStepsPerHop()
{
    return stagesPerChannel * numChannels;
}

template <typename V, bool lowCost>
bool CDuctaraEffCoreCommon<V, lowCost>::isAnalysisStep (int hopIndex)
{
    return (hopIndex + repetitionCounter) % std::max (repetitions, 1) == 0 || freezeConsumesInput;
}

template class CDuctaraEffCoreCommon<CPhaseVocoderV3, false>;
template class CDuctaraEffCoreCommon<CPhaseVocoderV3mobile, true>;

CDuctaraEffV3Core::CDuctaraEffV3Core (int channels, float rate, float newMinFactor)
    : CDuctaraEffCoreCommon (channels, rate, newMinFactor)
{
    vocoder.setNoiseSubstitution (false);
}

void CDuctaraEffV3Core::resetProcessing()
{
    vocoder.reset();
    // Switched on for setParameters only, so that the side window is built for the hop.
    vocoder.setNoiseSubstitution (true);
    vocoder.setParameters (fftSize, analysisHop, synthesisHop, 1.0f);
    vocoder.setNoiseSubstitution (false);
}

void CDuctaraEffV3Core::setMarkedPosition (int position, bool flag)
{
    vocoder.setMarkedPosition (position, flag);
}

bool CDuctaraEffV3Core::isMarkedPositionReached()
{
    return vocoder.getMarkedPosition() <= vocoder.getMarkedOffset();
}

void CDuctaraEffV3Core::setNoiseSubstitution (bool on)
{
    vocoder.setNoiseSubstitution (on);
}

bool CDuctaraEffV3Core::getNoiseSubstitution()
{
    return vocoder.getNoiseSubstitution();
}

void CDuctaraEffV3Core::setSideInputEnabled (bool on)
{
    vocoder.setSideInputEnabled (on);
}

void CDuctaraEffV3Core::setNoiseStartBin (float hz)
{
    const float share = std::clamp (hz / sampleRate, 0.0f, 1.0f);
    vocoder.setNoiseStartBin (static_cast<int> (share * static_cast<float> (fftSize)));
}

CDuctaraEffV3mobileCore::CDuctaraEffV3mobileCore (int channels, float rate, float newMinFactor)
    : CDuctaraEffCoreCommon (channels, rate, newMinFactor)
{
}

void CDuctaraEffV3mobileCore::resetProcessing()
{
    vocoder.reset();
    vocoder.setParameters (fftSize, analysisHop, synthesisHop, 1.0f);
}
