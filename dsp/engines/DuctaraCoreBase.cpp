/*
 * Holds the state the stretch and pitch cores share: FFT and hop sizes, factors, read position and
 * channel coupling. The sizes follow from the sample rate alone and are set in the constructor and
 * again in init, before allocate builds the derived core. encodeChannels couples channels in place
 * and decodeFrames undoes it, also on the attack rows of restoreAttacks, so both must see the same
 * coupling mode. getCorrectedFactor turns drift into a bounded resampling rate, and
 * acceptsStretchPitch tests a pair's hop against the slowest such rate.
 */
#include "dsp/engines/DuctaraCoreBase.h"

#include "dsp/engines/AttackSplice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float largestProduct = 1000.0f;
constexpr float largestRatePerPass = 4.0f;
} // namespace

// allocate is pure virtual and cannot run before the derived object exists, so building the
// processing is left to init.
CDuctaraCoreBase::CDuctaraCoreBase (int newNumChannels, float newSampleRate, float newMinFactor)
    : minFactor (newMinFactor), sampleRate (newSampleRate), cutoffHz (newSampleRate * 0.5f), numChannels (newNumChannels)
{
    kvoxfInitialise (-1);
    setBlockSizes();
}

CDuctaraCoreBase::~CDuctaraCoreBase() = default;

// The hop is an eighth of the FFT size in each branch; reset relies on this when it rebuilds the
// hops as fftSize / 8.
void CDuctaraCoreBase::setBlockSizes() noexcept
{
    int hop;
    if (sampleRate < 32000.0f)
        fftSize = 2048, hop = 256;
    else if (sampleRate < 64000.0f)
        fftSize = 4096, hop = 512;
    else if (sampleRate < 128000.0f)
        fftSize = 8192, hop = 1024;
    else if (sampleRate < 256000.0f)
        fftSize = 16384, hop = 2048;
    else
        fftSize = 32768, hop = 4096;
    analysisHop = hopAtStart = synthesisHop = hop;
    analysisHopInForce = synthesisHopInForce = hop;
    halfFft = fftSize / 2;
}

void CDuctaraCoreBase::release() {}

int CDuctaraCoreBase::init()
{
    setBlockSizes();
    return allocate();
}

void CDuctaraCoreBase::setStereoCouplingMode (int mode)
{
    stereoCouplingOff = mode;
}

void CDuctaraCoreBase::reset()
{
    analysisHop = synthesisHop = analysisHopInForce = synthesisHopInForce = fftSize / 8;
    halfFft = fftSize / 2;
    currentStep = subStepsPerHop = firstStepOfHop = positionOffset = pitchOffset = 0;
    freeze = freezeConsumesInput = bypassResampler = 0;
    outputTime = correctedTime = idealTime = 0.0;
    driftPeak = 0.0f;
    // Reading starts half a frame before the input's first sample, at -2048 for an FFT size of
    // 4096, so reported positions can be negative.
    inputPosition = -static_cast<double> (fftSize / 2);
    timeFactor = pitchFactor = effectiveFactor = inversePitch = inverseTimeFactor = 1.0f;
    repetitions = 1;
    repetitionCounter = 0;
    firstHop = 1;
    // Runs last so that the derived core finds the base fields already at their start values.
    resetProcessing();
}

int64_t CDuctaraCoreBase::getInputPosition()
{
    const int reps = std::max (repetitions, 1);
    // The share of the analysis hop already covered by its repetitions. With 3 repetitions,
    // counter 1 gives 0, counter 2 gives 1/3 and counter 0, wrapped round, gives 2/3. With one
    // repetition it is 0.
    const double done = static_cast<double> ((repetitionCounter + reps - 1) % reps) / reps;
    return static_cast<int64_t> (inputPosition + done * analysisHopInForce);
}

int64_t CDuctaraCoreBase::getInputPositionWithOffset()
{
    return getInputPosition() + positionOffset;
}

void CDuctaraCoreBase::setInputPosition (int64_t position)
{
    inputPosition = static_cast<double> (position);
}

int CDuctaraCoreBase::getAnalysisHop() { return analysisHop; }
int CDuctaraCoreBase::getSynthesisHop() { return synthesisHop; }
int CDuctaraCoreBase::getInputFramesPerHop() { return analysisHopInForce; }
int CDuctaraCoreBase::getAnalysisHopInForce() { return analysisHopInForce; }
int CDuctaraCoreBase::getSynthesisHopInForce() { return synthesisHopInForce; }
float CDuctaraCoreBase::getSampleRate() { return sampleRate; }
int CDuctaraCoreBase::getFftSize() { return fftSize; }
float CDuctaraCoreBase::getTimeFactor() { return timeFactor; }
float CDuctaraCoreBase::getPitchFactor() { return pitchFactor; }
float CDuctaraCoreBase::getEffectiveFactor() { return effectiveFactor; }
float CDuctaraCoreBase::getInversePitch() { return inversePitch; }
int CDuctaraCoreBase::getRepetitionCounter() { return repetitionCounter; }
int CDuctaraCoreBase::getRepetitions() { return repetitions; }
bool CDuctaraCoreBase::getFreezeConsumesInput() { return freezeConsumesInput != 0; }
bool CDuctaraCoreBase::getFreeze() { return freeze != 0; }
void CDuctaraCoreBase::setBypassResampler (bool bypass) { bypassResampler = bypass; }
int CDuctaraCoreBase::getFftSizeDiv64() { return fftSize >> 6; }
bool CDuctaraCoreBase::isAnalysisStep (int) { return true; }
bool CDuctaraCoreBase::canScaleHopsForAWhile() { return true; }
float CDuctaraCoreBase::getMinFactor() { return minFactor; }
void CDuctaraCoreBase::setMarkedPosition (int, bool) {}
bool CDuctaraCoreBase::isMarkedPositionReached() { return true; }
float CDuctaraCoreBase::getMaxFactorPerPass() { return maxFactorPerPass; }

int CDuctaraCoreBase::getRepetitionsFor (float factor)
{
    // Negated so that NaN also returns 1 instead of entering the loop.
    if (! (factor > maxFactorPerPass))
        return 1;
    for (int n = 2;; ++n)
    {
        const float perPass = n == 2 ? factor * 0.5f : factor / static_cast<float> (n);
        // Factor 8 gives 4 at n = 2, which is within the limit but whole, so n = 3 is taken with
        // 2.67 per pass.
        if (perPass <= largestRatePerPass && perPass != std::floor (perPass))
            return n;
        if (n > 100000)
            return n; // only reached by factors far beyond what the setters accept
    }
}

void CDuctaraCoreBase::encodeChannels (float* const* channels, int numFrames)
{
    if (numChannels == 2)
    {
        if (stereoCouplingOff != 0)
            return;
        float* first = channels[0];
        float* second = channels[1];
        for (int i = 0; i < numFrames; ++i)
        {
            const float a = first[i], b = second[i];
            first[i] = 0.6f * a + 0.4f * b;
            second[i] = 0.6f * a - 0.4f * b;
        }
    }
    else if (numChannels > 2)
    {
        // Runs from the second-last channel down, so each adds a neighbour that is already a sum:
        // 1, 2, 3, 4 becomes 10, 9, 7, 4.
        for (int i = 0; i < numFrames; ++i)
            for (int k = numChannels - 2; k >= 0; --k)
                channels[k][i] += channels[k + 1][i];
    }
}

void CDuctaraCoreBase::decodeChannels (float* const* channels)
{
    decodeFrames (channels, synthesisHop);
}

void CDuctaraCoreBase::restoreAttacks (CAttackSplice& splice, float* const* output, int produced, int numFrames,
                                       double time0, float step) noexcept
{
    if (produced <= 0)
        return;
    splice.beginRestore (produced, numFrames, time0, step);
    while (splice.nextRestore())
    {
        // The rows are decoded before applyRestore puts them into the output, with their own frame
        // count, which need not be synthesisHop.
        decodeFrames (splice.restoreRows(), splice.restoreFrames());
        splice.applyRestore (output);
    }
}

void CDuctaraCoreBase::decodeFrames (float* const* channels, int numFrames) noexcept
{
    if (numChannels == 2)
    {
        if (stereoCouplingOff != 0)
            return;
        float* first = channels[0];
        float* second = channels[1];
        for (int i = 0; i < numFrames; ++i)
        {
            // Both samples are read before either is overwritten. Inputs 1 and 0.5 were coded as
            // 0.8 and 0.4; their sum 1.2 / 1.2 gives 1 and their difference 0.4 / 0.8 gives 0.5.
            const float a = first[i], b = second[i];
            first[i] = (a + b) / 1.2f;
            second[i] = (a - b) / 0.8f;
        }
    }
    else if (numChannels > 2)
    {
        // Runs upwards, the reverse of the encoder: each channel must subtract its neighbour while
        // that still holds its sum.
        for (int i = 0; i < numFrames; ++i)
            for (int k = 0; k < numChannels - 1; ++k)
                channels[k][i] -= channels[k + 1][i];
    }
}

float CDuctaraCoreBase::getCorrectedFactor (double drift)
{
    // The cast truncates, so a drift of less than one frame either way counts as none and ends the
    // correction.
    if (static_cast<int64_t> (drift) == 0)
    {
        driftPeak = 0.0f;
        return pitchFactor;
    }
    // The peak is held until the drift is gone, so the correction shrinks in proportion to the
    // drift: after a drift of 2000, D stays at 2500 and a drift of 1000 gives 1.4.
    driftPeak = std::max (driftPeak, static_cast<float> (1.25 * std::fabs (drift)));
    const double D = std::max (static_cast<double> (3 * synthesisHopInForce), static_cast<double> (driftPeak));
    // With a hop of 512, D is at least 1536, so a drift of 768 gives 1.5 and -768 gives 0.5. As D
    // is at least 1.25 times the drift, the ratio stays within 0.2 to 1.8 and only the lower bound
    // takes effect.
    const double r = std::clamp ((D + drift) / D, 0.5, 2.0);
    return static_cast<float> (r) * pitchFactor;
}

int CDuctaraCoreBase::getMaxHopOutput() const noexcept
{
    // The engines' hop buffers hold 2 x FFT size frames.
    return 2 * fftSize;
}

bool CDuctaraCoreBase::acceptsStretchPitch (float stretch, float pitch)
{
    if (! std::isfinite (stretch) || ! std::isfinite (pitch) || ! (stretch > 0.0f) || ! (pitch > 0.0f))
        return false;
    const float product = stretch * pitch;
    // A product that overflows to infinity fails the upper test.
    if (! (product >= minFactor) || ! (product <= largestProduct))
        return false;

    // Try the hops for this pair and put the present ones back.
    const auto hops = saveHops();
    const int reps = product > maxFactorPerPass ? getRepetitionsFor (product) : 1;
    // saveHops does not cover repetitions, so it is kept apart and set for the trial, where
    // setHopsForFactor may read it.
    const int savedRepetitions = repetitions;
    repetitions = reps;
    float perPass = product / static_cast<float> (reps);
    const int hop = setHopsForFactor (perPass);
    repetitions = savedRepetitions;
    restoreHops (hops);
    // The 0.5 matches the lower bound in getCorrectedFactor and must change with it. For an FFT
    // size of 4096 the limit is 8192: a hop of 512 passes at pitch 0.125 and fails at 0.1, which
    // needs about 10240.
    return hop >= 1 && static_cast<double> (hop) / (0.5 * pitch) <= getMaxHopOutput();
}
