#include "dsp/engines/PSOLAAnalysis.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/PitchMarks.h"
#include "dsp/engines/SimpleFilters.h"
#include "dsp/foundation/CrossCorrelation.h"
#include "dsp/foundation/KernelTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

const char* kvoxSPGetVersion() { return "2.2.5+53dd616"; }
const char* kvoxSPGetBuildDate() { return "Oct  4 2025"; }

namespace
{
constexpr int maxChannels = 48;
// Rates from here on are refused: the tiers below end before it.
constexpr float rateLimit = 512000.0f;
// A frame whose peak stays below this is silence: its lag is 0.
constexpr float silenceLevel = 1e-24f;
// Peaks the onset measures must pass before a rise can count as a transient.
constexpr float highOnsetLevel = 0.01f;
constexpr float lowOnsetLevel = 0.1f;
// Below this low-passed peak a plain-mode mark has no confidence.
constexpr float voicedLevel = 0.02f;
constexpr float plainConfidence = 12.0f;
constexpr float transientLevel = 0.7f;
// Onset filters: half the first difference, and a one-pole smoother.
constexpr float firCoefficient = -0.5f;
constexpr float iirCoefficient = -0.9f;
// Keeps the onset ratio finite when both peaks are 0.
constexpr float onsetEpsilon = 1e-31f;
// Correlation values compared at this resolution, so tiny differences do not move the lag.
constexpr float lagResolution = 10000.0f;
// Tolerance scale of the lag search around a tracked period: tighter with a confident pitch.
constexpr float confidentToleranceScale = 0.0625f;
constexpr float unsureToleranceScale = 0.125f;
// A waveform peak must exceed the candidate's own by this factor (squared) to pull the mark.
constexpr float peakAdvantage = 1.25f;
// Without a clearly stronger peak the mark moves onto the top of a peak this close.
constexpr int peakSnapRange = 4;
// The real-time variant's rate tiers: buffer length, minimum and maximum period.
struct RealTimeTier
{
    int bufferLength, minPeriod, maxPeriod;
};
RealTimeTier realTimeTierFor (float sampleRate)
{
    if (sampleRate < 64000.0f)
        return { 8192, 32, 1024 };
    if (sampleRate < 128000.0f)
        return { 16384, 64, 2048 };
    if (sampleRate < 256000.0f)
        return { 32768, 128, 4096 };
    return { 65536, 256, 8192 };
}

/** The rate-dependent constants of the analysis. */
struct RateTier
{
    int base, unvoicedHop, flushLength, bufferLength, minPeriodPlain, minPeriodEnhanced, maxPeriodFactor;
};

RateTier tierFor (float sampleRate)
{
    const int tier = sampleRate < 32000.0f ? 0 : sampleRate < 64000.0f ? 1 : sampleRate < 128000.0f ? 2 : sampleRate < 256000.0f ? 3 : 4;
    static constexpr int factors[] = { 1, 1, 2, 4, 8 };
    const int base = 256 << tier;
    return { base, 2 * base, 16 * base, 64 * base, 64 << tier, 16 << tier, factors[tier] };
}

float onsetStrength (float h, float l)
{
    return std::tanh (((h + onsetEpsilon) / (l + onsetEpsilon) * (h - l) + onsetEpsilon) / (l + h + onsetEpsilon));
}

float largestMagnitude (const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::fabs (x[i]));
    return peak;
}
} // namespace

//==============================================================================
namespace kvoxSPAdapter
{
int CKKF::createInstance (CKKF** out, int size)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    kvoxfInitialise (-1);
    CKKF* kkf = nullptr;
    try
    {
        kkf = new CKKF();
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    if (const int result = kkf->init (size); result != errOk)
    {
        delete kkf;
        return result;
    }
    *out = kkf;
    return errOk;
}

int CKKF::destroyInstance (CKKF*& kkf)
{
    if (kkf == nullptr)
        return errInvalidArgument;
    delete kkf;
    kkf = nullptr;
    return errOk;
}

CKKF::~CKKF()
{
    release();
}

void CKKF::release() noexcept
{
    if (correlator != nullptr)
        CkvoxfCcf_If::destroyInstance (&correlator);
    kvoxfKernelTable.kvoxfFreeFloats (&bufferA);
    kvoxfKernelTable.kvoxfFreeFloats (&bufferB);
    kvoxfKernelTable.kvoxfFreeFloats (&result);
    size = 0;
}

int CKKF::init (int newSize)
{
    release();
    if (newSize < 4 || newSize % 2 != 0)
        return errInvalidArgument;
    try
    {
        if (CkvoxfCcf_If::createInstance (&correlator, newSize / 2, false) != errOk)
            return errOutOfMemory;
        bufferA = kvoxfKernelTable.kvoxfAllocFloats (newSize);
        bufferB = kvoxfKernelTable.kvoxfAllocFloats (newSize);
        result = kvoxfKernelTable.kvoxfAllocFloats (newSize);
    }
    catch (const std::bad_alloc&)
    {
        release();
        return errOutOfMemory;
    }
    size = newSize;
    kvoxfKernelTable.kvoxfZero (bufferA, size);
    kvoxfKernelTable.kvoxfZero (bufferB, size);
    kvoxfKernelTable.kvoxfZero (result, size);
    return errOk;
}

bool CKKF::correlate (const float* a, const float* b, int frameLength) noexcept
{
    const int half = size / 2;
    if (frameLength < 1 || frameLength > half)
        return false;

    const auto& t = kvoxfKernelTable;
    t.kvoxfZero (bufferA, size);
    t.kvoxfZero (bufferB, size);
    std::memcpy (bufferA, a, sizeof (float) * static_cast<size_t> (frameLength));
    std::memcpy (bufferB, b, sizeof (float) * static_cast<size_t> (frameLength));

    // The correlator gives lags -(frameLength - 1) .. frameLength - 1 in order; lag 0 lands on
    // size / 2.
    t.kvoxfZero (result, size);
    const int lengths[2] = { frameLength, frameLength };
    float* lagsStart = result + half - (frameLength - 1);
    correlator->compute (lagsStart, bufferA, bufferB, lengths);
    t.kvoxfMulConst (lagsStart, static_cast<float> (size), 2 * frameLength - 1);
    return true;
}

int countSignChanges (const float* samples, int n) noexcept
{
    int changes = 0;
    for (int i = 1; i < n; ++i)
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++changes;
    return changes;
}
} // namespace kvoxSPAdapter

//==============================================================================
int CPSOLAAnalysisIf::createInstance (CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float sampleRate, int maxPeriod,
                                      int numChannels, bool enhanced, int variant, int bufferLength)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (marks == nullptr || ! std::isfinite (sampleRate) || sampleRate <= 0.0f || sampleRate >= rateLimit)
        return errInvalidArgument;
    if (numChannels < 1 || numChannels > maxChannels || bufferLength < 0 || maxPeriod < -1)
        return errInvalidArgument;
    kvoxfInitialise (-1);
    if (variant != 1)
    {
        CPSOLAAnalysisRT* realTime = nullptr;
        try
        {
            realTime = new CPSOLAAnalysisRT (marks, sampleRate, numChannels);
        }
        catch (const std::bad_alloc&)
        {
            return errOutOfMemory;
        }
        if (realTime->init() != errOk)
        {
            delete realTime;
            return errOutOfMemory;
        }
        *out = realTime;
        return errOk;
    }

    CPSOLAAnalysis* analysis = nullptr;
    try
    {
        analysis = new CPSOLAAnalysis (marks, sampleRate, maxPeriod, numChannels, enhanced, bufferLength);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    // The buffer must hold the two frames a correlation compares.
    if (analysis->getMaxPeriod() < 4 || analysis->getBufferLength() < 4 * analysis->getMaxPeriod())
    {
        delete analysis;
        return errInvalidArgument;
    }
    if (const int result = analysis->init(); result != errOk)
    {
        delete analysis;
        return result;
    }
    *out = analysis;
    return errOk;
}

int CPSOLAAnalysisIf::destroyInstance (CPSOLAAnalysisIf* analysis)
{
    delete analysis;
    return errOk;
}

//==============================================================================
CPSOLAAnalysis::CPSOLAAnalysis (CPitchMarksIf* newMarks, float newSampleRate, int m, int newNumChannels,
                                bool newEnhanced, int newBufferLength)
    : marks (newMarks), numChannels (newNumChannels), sampleRate (newSampleRate), enhanced (newEnhanced)
{
    if (marks->getNumMarks() == 0)
        marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);

    const RateTier tier = tierFor (sampleRate);
    unvoicedHop = tier.unvoicedHop;
    flushLength = tier.flushLength;

    if (m == 0)
    {
        maxPeriod = frameLength = tier.base * 3 / 2;
        halfFrame = frameLength / 2;
        quarterFrame = frameLength / 4;
        minPeriod = frameLength;
        tolerance = halfFrame;
        enhanced = false;
        carriesFraction = true;
    }
    else if (m == -1)
    {
        maxPeriod = frameLength = tier.base;
        unvoicedHop = tier.base / 2;
        halfFrame = frameLength / 2;
        quarterFrame = frameLength / 4;
        minPeriod = quarterFrame;
        tolerance = halfFrame;
        enhanced = false;
    }
    else
    {
        maxPeriod = frameLength = m * tier.maxPeriodFactor;
        halfFrame = frameLength / 2;
        quarterFrame = frameLength / 4;
        tolerance = m < 512 ? frameLength / 8 : m <= 1023 ? frameLength / 16 : frameLength / 4;
        minPeriod = enhanced ? tier.minPeriodEnhanced : tier.minPeriodPlain;
    }

    bufferLength = newBufferLength == 0 ? tier.bufferLength : newBufferLength;
    savedFrameLength = frameLength;
    savedHalfFrame = halfFrame;
    savedQuarterFrame = quarterFrame;
    savedTolerance = tolerance;
    initialPeriod = flushLength / (2 * maxPeriod);
    period = static_cast<float> (initialPeriod);
    expectedLag = 0;
    previousHop = halfFrame;
}

CPSOLAAnalysis::~CPSOLAAnalysis()
{
    const auto& t = kvoxfKernelTable;
    t.kvoxfFreeFloats (&analysisBuffer);
    t.kvoxfFreeFloats (&scratch);
    t.kvoxfFreeFloats (&trackerBuffer);
    if (correlator != nullptr && correlators[0] == nullptr)
        kvoxSPAdapter::CKKF::destroyInstance (correlator);
    for (auto*& c : correlators)
        if (c != nullptr)
            kvoxSPAdapter::CKKF::destroyInstance (c);
    if (tracker != nullptr)
        CPitchTrack::destroyInstance (tracker);
    if (iirFilter != nullptr)
        CSimpleIIRFilter::destroyInstance (iirFilter);
    if (firFilter != nullptr)
        CSimpleFIRFilter::destroyInstance (firFilter);
}

int CPSOLAAnalysis::init()
{
    const auto& t = kvoxfKernelTable;
    try
    {
        analysisBuffer = t.kvoxfAllocFloats (bufferLength);
        scratch = t.kvoxfAllocFloats (4 * maxPeriod);
        t.kvoxfZero (analysisBuffer, bufferLength);
        t.kvoxfZero (scratch, 4 * maxPeriod);
        if (enhanced)
        {
            const int sizes[5] = { maxPeriod / 4, maxPeriod / 2, maxPeriod, 2 * maxPeriod, 4 * maxPeriod };
            for (int i = 0; i < 5; ++i)
                if (kvoxSPAdapter::CKKF::createInstance (&correlators[i], sizes[i] & ~1) != errOk)
                    return errOutOfMemory;
            correlator = correlators[3];
            trackerBuffer = t.kvoxfAllocFloats (bufferLength);
            t.kvoxfZero (trackerBuffer, bufferLength);
            // Fine mode: a hop of 128 samples at 11025 Hz.
            if (CPitchTrack::createInstance (&tracker, static_cast<int> (sampleRate), 1, 1) != errOk)
                return errOutOfMemory;
        }
        else if (kvoxSPAdapter::CKKF::createInstance (&correlator, 2 * maxPeriod) != errOk)
        {
            return errOutOfMemory;
        }
        if (CSimpleFIRFilter::createInstance (&firFilter, firCoefficient) != errOk
            || CSimpleIIRFilter::createInstance (&iirFilter, iirCoefficient) != errOk)
            return errOutOfMemory;
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    return errOk;
}

int CPSOLAAnalysis::reset()
{
    frameLength = savedFrameLength;
    halfFrame = savedHalfFrame;
    quarterFrame = savedQuarterFrame;
    tolerance = savedTolerance;
    if (enhanced)
        correlator = correlators[3];

    // Everything a run reads is cleared, so a run after reset equals one on a new object.
    kvoxfKernelTable.kvoxfZero (analysisBuffer, bufferLength);
    if (trackerBuffer != nullptr)
        kvoxfKernelTable.kvoxfZero (trackerBuffer, bufferLength);
    firFilter->reset();
    iirFilter->reset();
    if (tracker != nullptr)
        tracker->reset();
    trackResult = {};

    analysisPosition = centrePosition = bufferFill = 0;
    lag = expectedLag = hop = 0;
    lagFraction = markFraction = 0.0;
    framesAnalysed = 0;
    trackerFill = trackerPosition = 0;
    peakLevel = lowPeak = lastHighPeak = lastLowPeak = 0.0f;
    confidence = energy = spread = 0.0f;
    previousHop = halfFrame;
    initialPeriod = flushLength / (2 * maxPeriod);
    period = static_cast<float> (initialPeriod);
    marks->keepLast (0);
    marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);
    lastWasTransient = lastButOneWasTransient = false;
    return errOk;
}

void CPSOLAAnalysis::appendInput (const float* const* input, int offset, int n) noexcept
{
    float* dst = analysisBuffer + bufferFill;
    std::memcpy (dst, input[0] + offset, sizeof (float) * static_cast<size_t> (n));
    for (int c = 1; c < numChannels; ++c)
        kvoxfKernelTable.kvoxfAdd (dst, input[c] + offset, n);
    if (enhanced)
    {
        std::memcpy (trackerBuffer + trackerFill, dst, sizeof (float) * static_cast<size_t> (n));
        trackerFill += n;
    }
    bufferFill += n;
}

int CPSOLAAnalysis::process (const float* const* input, int n)
{
    if (input == nullptr || n <= 0)
    {
        searchMarks (false);
        return errOk;
    }

    // Input is taken in pieces that fit the buffers; the search between them frees space.
    for (int done = 0; done < n;)
    {
        int piece = std::min (n - done, getFreeSpace());
        if (enhanced)
            piece = std::min (piece, bufferLength - trackerFill);
        if (piece <= 0)
            break;
        appendInput (input, done, piece);
        done += piece;
        searchMarks (true);
    }
    return errOk;
}

void CPSOLAAnalysis::dropSamples (int n) noexcept
{
    n = std::clamp (n, 0, bufferFill);
    const int rest = bufferFill - n;
    std::memmove (analysisBuffer, analysisBuffer + n, sizeof (float) * static_cast<size_t> (rest));
    // The tail stays zero: a frame may read a little beyond the fill.
    kvoxfKernelTable.kvoxfZero (analysisBuffer + rest, n);
    bufferFill = rest;
}

int CPSOLAAnalysis::findLag() noexcept
{
    lagFraction = 0.0;
    peakLevel = largestMagnitude (analysisBuffer, frameLength);
    if (peakLevel < silenceLevel)
        return 0;

    const int k = correlator->getSize();
    const int half = k / 2;
    correlator->correlate (analysisBuffer, analysisBuffer + halfFrame, frameLength);
    const float* result = correlator->getResult();

    int first = half + expectedLag - tolerance;
    int last = half + expectedLag + tolerance;
    if (first <= half - halfFrame)
    {
        first = half - halfFrame;
        last = first + 2 * tolerance;
    }
    else if (last > half + halfFrame - 1)
    {
        last = half + halfFrame - 2;
        first = last - 2 * tolerance;
    }
    first = std::max (first, 0);
    last = std::min (last, k - 1);

    int chosen = half + expectedLag;
    float best = 0.0f;
    for (int i = first; i <= last; ++i)
    {
        const float value = std::floor (result[i] * lagResolution);
        if (value > best)
        {
            best = value;
            chosen = i;
        }
    }
    // Where between whole samples the correlation peaks: the vertex of a parabola through the
    // chosen value and its neighbours, each divided by the samples that overlap at its lag (the
    // sum over fewer samples would pull the vertex towards lag 0).
    if (best > 0.0f && chosen > 0 && chosen < k - 1)
    {
        auto unbiased = [&] (int index) {
            const int overlap = frameLength - std::abs (index - half);
            return overlap > 0 ? static_cast<double> (result[index]) / overlap : 0.0;
        };
        const double before = unbiased (chosen - 1), at = unbiased (chosen), after = unbiased (chosen + 1);
        const double curvature = before - 2.0 * at + after;
        if (curvature < 0.0)
            lagFraction = std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);
    }
    return chosen - half;
}

void CPSOLAAnalysis::setVoicedFrame (bool voiced) noexcept
{
    if (! voiced)
    {
        frameLength = maxPeriod / 4;
        halfFrame = maxPeriod / 8;
        quarterFrame = maxPeriod / 16;
        if (tolerance > maxPeriod / 16)
            tolerance = maxPeriod / 32;
        return;
    }
    const int whole = static_cast<int> (period);
    frameLength = std::max (std::min (2 * whole, 2 * maxPeriod), 2 * minPeriod);
    halfFrame = frameLength / 2;
    quarterFrame = frameLength / 4;
    const float scale = trackResult.confidence != 0.0f ? confidentToleranceScale : unsureToleranceScale;
    tolerance = std::min (quarterFrame, std::max (static_cast<int> (period * scale), minPeriod / 4));
    expectedLag = halfFrame - std::min (whole, halfFrame);
}

bool CPSOLAAnalysis::track() noexcept
{
    while (trackerPosition <= analysisPosition + std::max (maxPeriod, frameLength))
    {
        trackerHop = tracker->getInputHop();
        // The tracker keeps maxPeriod samples of look-ahead beyond what it consumed.
        if (trackerHop < 1 || maxPeriod + trackerHop >= trackerFill)
            return false;
        tracker->process (trackerBuffer, trackerHop, &trackResult);
        period = trackResult.frequency > 0.0f ? std::min (sampleRate / trackResult.frequency, 2.0f * static_cast<float> (maxPeriod))
                                              : -1.0f;
        trackerPosition += trackerHop;
        trackerFill -= trackerHop;
        std::memmove (trackerBuffer, trackerBuffer + trackerHop, sizeof (float) * static_cast<size_t> (trackerFill));
        setVoicedFrame (std::lround (period) >= 1);
    }
    return true;
}

void CPSOLAAnalysis::chooseCorrelator() noexcept
{
    if (maxPeriod / 8 >= frameLength)
        correlator = correlators[0];
    else if (maxPeriod / 4 >= frameLength)
        correlator = correlators[1];
    else if (maxPeriod / 2 >= frameLength)
        correlator = correlators[2];
    else if (maxPeriod >= frameLength)
        correlator = correlators[3];
    else
        correlator = correlators[4];
}

void CPSOLAAnalysis::refineLag() noexcept
{
    const int candidate = halfFrame - lag;
    if (candidate < 1)
        return;
    auto power = [this] (int j) {
        const float x = analysisBuffer[std::max (1, j)];
        return x * x;
    };

    // A clearly stronger peak within half a period takes the mark (periods of more than four
    // minimum periods). Once a mark sits on the strongest peak the next candidate lands beside
    // it again, so the marks stay on one point of the waveform and their spacing follows its
    // period. (Moving the mark towards a far peak by a step per mark instead would space a run
    // of marks a step short or long, a steady vowel's pitch then coming out 10 to 45 cents off.)
    float strongest = peakAdvantage * power (candidate);
    int taken = 0;
    bool stronger = false;
    if (candidate > 4 * minPeriod)
        for (int o = -(candidate >> 1); o < (candidate >> 1); ++o)
            if (power (candidate + o) > strongest)
            {
                strongest = power (candidate + o);
                taken = o;
                stronger = true;
            }
    // Otherwise the mark holds on the top of its own peak nearby, at any period: the lag is a
    // whole number of samples, and marks laid at it alone would miss a period of 100.23 samples
    // by the same 0.23 every time (4 cents). Without a peak there the candidate stands.
    if (! stronger)
    {
        const int reach = std::min (peakSnapRange, candidate / 8);
        float top = power (candidate);
        for (int o = -reach; o <= reach; ++o)
            if (power (candidate + o) > top)
            {
                top = power (candidate + o);
                taken = o;
            }
    }
    const int refined = lag - taken;
    if (refined > -halfFrame && refined < halfFrame)
        lag = refined;
}

void CPSOLAAnalysis::searchMarks (bool withInput) noexcept
{
    while (bufferFill >= 2 * maxPeriod)
    {
        ++framesAnalysed;
        if (enhanced)
        {
            if (! track() && withInput)
                return;
            const int whole = static_cast<int> (period);
            if (whole > 0 && whole < 2 * minPeriod)
            {
                frameLength = std::max (std::min (2 * whole, 2 * maxPeriod), 2 * minPeriod);
                halfFrame = frameLength / 2;
                quarterFrame = frameLength / 4;
                expectedLag = halfFrame - whole;
                tolerance = std::min (quarterFrame, std::max (static_cast<int> (period * confidentToleranceScale), minPeriod / 4));
            }
            confidence = trackResult.confidence;
            spread = trackResult.spread;
        }
        else
        {
            trackerFill = 0;
            confidence = plainConfidence;
            spread = 0.0f;
        }
        energy = 0.0f;

        if (bufferFill < frameLength)
        {
            --framesAnalysed;
            return;
        }

        centrePosition = analysisPosition + halfFrame;
        if (enhanced)
            chooseCorrelator();
        lag = findLag();
        const int foundLag = lag;
        if (enhanced && confidence != 0.0f)
            refineLag();
        expectedLag = foundLag;
        centrePosition -= lag;
        // The lag is whole samples; laid at it alone, every mark would miss a period of 218.18
        // samples by the same fraction (436 for two periods: 1.4 cents). The fraction is carried
        // from mark to mark instead, so their mean spacing is the measured one.
        double nextFraction = 0.0;
        if (carriesFraction)
        {
            const double exact = centrePosition + markFraction - lagFraction;
            const int rounded = static_cast<int> (std::floor (exact + 0.5));
            if (rounded > analysisPosition)
            {
                nextFraction = exact - rounded;
                centrePosition = rounded;
            }
        }
        hop = centrePosition - analysisPosition;

        if (centrePosition - marks->getLastMarkPosition() < minPeriod / 4)
        {
            if (enhanced)
            {
                // Too close to the last mark: no mark, the frame moves on.
                const int step = std::max (hop, 1);
                if (bufferFill < step)
                    return;
                dropSamples (step);
                analysisPosition += step;
                previousHop = step;
                continue;
            }
            // Too close to the last mark: keep the previous spacing.
            centrePosition = analysisPosition + previousHop;
            hop = previousHop;
            nextFraction = 0.0;
            if (maxPeriod >= 1024)
            {
                frameLength = maxPeriod;
                halfFrame = maxPeriod / 2;
                quarterFrame = maxPeriod / 4;
                tolerance = maxPeriod / 2;
                expectedLag = halfFrame - previousHop;
            }
        }

        if (bufferFill < hop)
            return;

        // Onset measures over the hop: a rise of the high-passed or the smoothed peak.
        firFilter->process (analysisBuffer, scratch, hop);
        peakLevel = largestMagnitude (scratch, hop);
        const bool recentTransient = lastWasTransient || lastButOneWasTransient;
        const float e = (peakLevel > lastHighPeak && peakLevel > highOnsetLevel && ! recentTransient)
                            ? onsetStrength (peakLevel, lastHighPeak) : 0.0f;
        lastHighPeak = peakLevel;

        iirFilter->process (analysisBuffer, scratch, hop);
        lowPeak = largestMagnitude (scratch, hop);
        const float e2 = (lowPeak > lastLowPeak && lowPeak > lowOnsetLevel && ! recentTransient)
                             ? onsetStrength (lowPeak, lastLowPeak) : 0.0f;
        lastLowPeak = lowPeak;

        if (! enhanced && lowPeak < voicedLevel)
            confidence = 0.0f;

        float sumOfSquares = 0.0f;
        kvoxfKernelTable.kvoxfDotProduct (analysisBuffer, analysisBuffer, &sumOfSquares, hop);
        energy = hop > 0 ? sumOfSquares / static_cast<float> (hop) : 0.0f;
        trackResult.rms = energy;
        dropSamples (hop);

        analysisPosition = centrePosition;
        markFraction = nextFraction;
        const float transient = std::max (e, e2);
        marks->addMarkWithPeriod (centrePosition, confidence, energy, transient, spread,
                                  static_cast<float> (halfFrame - expectedLag));
        previousHop = hop;
        lastButOneWasTransient = lastWasTransient;
        lastWasTransient = transient > transientLevel;
    }
}

int CPSOLAAnalysis::skipHop()
{
    dropSamples (unvoicedHop);
    analysisPosition += unvoicedHop;
    markFraction = 0.0;
    marks->addMark (analysisPosition, 0.0f, 0.0f, 0.0f, 0.0f);
    return errOk;
}

int CPSOLAAnalysis::flush()
{
    const int end = analysisPosition + bufferFill;
    const int padTo = std::min (flushLength, bufferLength);
    while (marks->getLastMarkPosition() < end)
    {
        if (bufferFill >= padTo)
            break;
        const int before = marks->getNumMarks();
        const int lastBefore = marks->getLastMarkPosition();
        // Zeros beyond the fill are already there: padding only moves the fill.
        bufferFill = padTo;
        searchMarks (false);
        if (marks->getNumMarks() == before && marks->getLastMarkPosition() == lastBefore)
            break;
    }
    while (marks->getNumMarks() > 0 && marks->getLastMarkPosition() >= end)
        marks->removeLastMark();
    marks->addMark (end, 0.0f, 0.0f, 0.0f, 0.0f);
    return errOk;
}

//==============================================================================
CPSOLAAnalysisRT::CPSOLAAnalysisRT (CPitchMarksIf* newMarks, float newSampleRate, int newNumChannels)
    : marks (newMarks), numChannels (newNumChannels), sampleRate (newSampleRate)
{
    const RealTimeTier tier = realTimeTierFor (sampleRate);
    bufferLength = tier.bufferLength;
    minPeriod = tier.minPeriod;
    maxPeriod = tier.maxPeriod;
    unvoicedHop = tierFor (sampleRate).unvoicedHop;
    period = static_cast<float> (minPeriod);
    marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);
}

CPSOLAAnalysisRT::~CPSOLAAnalysisRT()
{
    kvoxfKernelTable.kvoxfFreeFloats (&buffer);
    if (tracker != nullptr)
        CPitchTrack::destroyInstance (tracker);
}

int CPSOLAAnalysisRT::init()
{
    try
    {
        buffer = kvoxfKernelTable.kvoxfAllocFloats (bufferLength);
        kvoxfKernelTable.kvoxfZero (buffer, bufferLength);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    // Coarse mode: a hop of 256 samples at 11025 Hz.
    return CPitchTrack::createInstance (&tracker, static_cast<int> (sampleRate), 1, 0) == errOk ? errOk : errOutOfMemory;
}

int CPSOLAAnalysisRT::reset()
{
    tracker->reset();
    trackResult = {};
    period = static_cast<float> (minPeriod);
    lastMarkPosition = 0.0;
    inputPosition = 0;
    marks->keepLast (0);
    marks->addMark (0, 0.0f, 0.0f, 0.0f, 0.0f);
    return errOk;
}

int CPSOLAAnalysisRT::process (const float* const* input, int n)
{
    if (input == nullptr || n <= 0)
        return errOk;
    const int largestPiece = std::min (bufferLength, static_cast<int> (CPitchTrack::maxFramesPerCall));
    for (int done = 0; done < n;)
    {
        const int piece = std::min (n - done, largestPiece);
        std::memcpy (buffer, input[0] + done, sizeof (float) * static_cast<size_t> (piece));
        for (int c = 1; c < numChannels; ++c)
            kvoxfKernelTable.kvoxfAdd (buffer, input[c] + done, piece);
        tracker->process (buffer, piece, &trackResult);
        done += piece;
        inputPosition += piece;

        if (trackResult.frequency > 0.0f)
            period = std::min (sampleRate / trackResult.frequency, static_cast<float> (maxPeriod));
        // A period below one sample would lay marks on top of each other.
        const double step = std::max (1.0, static_cast<double> (period));
        while (lastMarkPosition + step <= inputPosition)
        {
            lastMarkPosition += step;
            marks->addMarkWithPeriod (static_cast<int> (lastMarkPosition), trackResult.confidence, trackResult.rms, 0.0f,
                                      trackResult.spread, period);
        }
    }
    return errOk;
}

int CPSOLAAnalysisRT::skipHop()
{
    lastMarkPosition += unvoicedHop;
    marks->addMark (static_cast<int> (lastMarkPosition), 0.0f, 0.0f, 0.0f, 0.0f);
    return errOk;
}

int CPSOLAAnalysisRT::flush()
{
    const int end = inputPosition;
    while (marks->getNumMarks() > 0 && marks->getLastMarkPosition() >= end)
        marks->removeLastMark();
    marks->addMark (end, 0.0f, 0.0f, 0.0f, 0.0f);
    return errOk;
}
