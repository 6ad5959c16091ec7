#include "dsp/engines/PSOLASynthesis.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/PitchMarks.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/resample/Resample.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace velorin::engines
{
namespace
{
constexpr int defaultCapacity = 131072;
constexpr int defaultPreRoll = 8192;
constexpr float referenceRateOfDefaults = 44100.0f;
// Generation 2 keeps this much input history before the current mark; generation 3 its pre-roll.
constexpr int keptHistory = 4096;
constexpr int fadeLengthV2 = 32768;
constexpr int fadeLengthV3 = 16384;
// Fractional input positions in 1/32768 sample; table positions in 1/128 entry.
constexpr int fractionBits = 15;
constexpr int fractionOne = 1 << fractionBits;
constexpr int tableSubSteps = 128;
constexpr int tableEnd = 768 * tableSubSteps;
constexpr double pi = 3.141592653589793;

bool isUsableFactor (float x) { return std::isfinite (x) && x > 0.0f; }
} // namespace

template <class Interface, bool isV3>
PSOLASynthesisImpl<Interface, isV3>::PSOLASynthesisImpl (CPitchMarksIf* newMarks, int newOutputBlockSize,
                                                         int newNumChannels, float referenceRate, int capacity)
    : marks (newMarks), numChannels (newNumChannels), outputBlockSize (newOutputBlockSize),
      fadeLength (isV3 ? fadeLengthV3 : fadeLengthV2)
{
    if constexpr (isV3)
    {
        preRoll = static_cast<int> (referenceRate * static_cast<float> (defaultPreRoll) / referenceRateOfDefaults);
        if (capacity == 0)
            capacity = static_cast<int> (referenceRate * static_cast<float> (defaultCapacity) / referenceRateOfDefaults);
    }
    else
    {
        preRoll = defaultPreRoll;
        if (capacity == 0)
            capacity = defaultCapacity;
    }
    inputCapacity = outputCapacity = capacity;
}

template <class Interface, bool isV3>
PSOLASynthesisImpl<Interface, isV3>::~PSOLASynthesisImpl()
{
    const auto& t = kvoxfKernelTable;
    for (int c = 0; c < maxChannels; ++c)
    {
        t.kvoxfFreeFloats (&inputMemory[c]);
        t.kvoxfFreeFloats (&outputMemory[c]);
    }
    t.kvoxfFreeFloats (&fadeTable);
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::allocate()
{
    const auto& t = kvoxfKernelTable;
    const int length = preRoll + inputCapacity;
    fadeTable = t.kvoxfAllocFloats (fadeLength);
    for (int c = 0; c < numChannels; ++c)
    {
        inputMemory[c] = t.kvoxfAllocFloats (length);
        outputMemory[c] = t.kvoxfAllocFloats (length);
        t.kvoxfZero (inputMemory[c], length);
        t.kvoxfZero (outputMemory[c], length);
        inputBuffers[c] = inputMemory[c] + preRoll;
        outputBuffers[c] = outputMemory[c] + preRoll;
    }
    buildTables();
    reset();
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::buildTables() noexcept
{
    // Kaiser-windowed sinc over 3 input samples on each side, 256 entries per sample.
    const double i0Beta = CResampleBase::besselI0 (kaiserBeta);
    sincTable[0] = sincCutoff;
    for (int i = 1; i < sincTableLength; ++i)
    {
        const double t = static_cast<double> (i) / sincResolution;
        const double u = static_cast<double> (i) / (sincTableLength - 1);
        const double window = CResampleBase::besselI0 (kaiserBeta * std::sqrt (1.0 - u * u)) / i0Beta;
        sincTable[i] = static_cast<float> (window * std::sin (pi * sincCutoff * t) / (pi * t));
    }
    for (int i = 1; i < sincTableLength; ++i)
        sincDelta[i - 1] = sincTable[i] - sincTable[i - 1];
    sincDelta[sincTableLength - 1] = 0.0f;

    // sin^3 rise from 0 to 1.
    for (int i = 0; i < fadeLength; ++i)
    {
        const double s = std::sin (static_cast<double> (i) * (pi / 2.0) / (fadeLength - 1));
        fadeTable[i] = static_cast<float> (s * s * s);
    }
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::transientReserve (int period, int repeats) const noexcept
{
    // Taken once per call: re-evaluated after every grain it would grow with each repeat of a
    // mark as fast as the output does, and a held read position would never end the loop.
    const long long reserve = static_cast<long long> (transientMode) * period * repeats;
    return static_cast<int> (std::clamp (reserve, 0LL, static_cast<long long> (std::max (0, outputCapacity - outputBlockSize))));
}

template <class Interface, bool isV3>
bool PSOLASynthesisImpl<Interface, isV3>::isTransientMark (int index) const
{
    return marks->getTransient (index) > transientThreshold;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::getSincTableValue (int index) const noexcept
{
    return index >= 0 && index < sincTableLength ? sincTable[index] : 0.0f;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::setFade (int length) noexcept
{
    fadeStep = length < 2 ? static_cast<float> (fadeLength)
                          : static_cast<float> (fadeLength - 1) / static_cast<float> (length - 1);
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::rise (int j) const noexcept
{
    const int index = static_cast<int> (static_cast<float> (j) * fadeStep + 0.5f);
    return fadeTable[std::min (index, fadeLength - 1)];
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::inputAt (int channel, int index) const noexcept
{
    // Outside the buffer (pre-roll included) the input counts as silence.
    return index >= -preRoll && index < inputCapacity ? inputBuffers[channel][index] : 0.0f;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::interpolate (int channel, int index, int fraction) const noexcept
{
    auto weight = [this] (int p) {
        const int entry = p >> 7;
        return sincTable[entry] + static_cast<float> (p & (tableSubSteps - 1)) / static_cast<float> (tableSubSteps) * sincDelta[entry];
    };
    float sum = 0.0f;
    int p = static_cast<int> ((static_cast<long long> (fraction) * resampleStep) >> fractionBits);
    for (int i = index; p < tableEnd; --i, p += resampleStep)
        sum += inputAt (channel, i) * weight (p);
    p = fraction != 0 ? static_cast<int> ((static_cast<long long> (fractionOne - fraction) * resampleStep) >> fractionBits)
                      : resampleStep;
    for (int i = index + 1; p < tableEnd - tableSubSteps; ++i, p += resampleStep)
        sum += inputAt (channel, i) * weight (p);
    return sum * resampleGain;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::interpolateAt (int channel, double position, bool roundFraction) const noexcept
{
    int index = static_cast<int> (std::floor (position));
    const double fraction = (position - index) * fractionOne;
    int f = roundFraction ? static_cast<int> (fraction + 0.5) : static_cast<int> (fraction);
    if (f >= fractionOne)
    {
        ++index;
        f -= fractionOne;
    }
    return interpolate (channel, index, f);
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::clipOutput (int start, int length, int& first, int& end) const noexcept
{
    first = std::max (0, -preRoll - start);
    end = std::min (length, outputCapacity - start);
    // A caller that sizes the capacity as documented never gets here.
    assert (first == 0 || length <= 0);
    assert (end == length || length <= 0);
    end = std::max (end, first);
}

//==============================================================================
template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::setStartPosition (int position)
{
    markIndex = std::max (0, marks->findNearestMark (0, position));
    if (position >= 0)
    {
        const int markAt = marks->getMarkPosition (markIndex);
        readPosition = markAt >= 0 ? markAt : position;
        inputEndPosition = static_cast<int> (readPosition) - currentPeriod;
    }
    else
    {
        readPosition = position;
        inputEndPosition = 0;
    }
    inputFill = 0;
    grainPeriod = 0;
    periodCarry = 0.0;
    previousTransientPosition = 0;
    onsetMarkPosition = -1;
    markPosition = 0;
    lastMarkIndex = 0;
    repeatCount = 1;
    return static_cast<int> (readPosition);
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::reset()
{
    readPosition = 0.0;
    inputFill = outputEnd = outputReady = 0;
    inputEndPosition = previousTransientPosition = markPosition = 0;
    onsetMarkPosition = -1;
    currentPeriod = grainPeriod = 0;
    periodCarry = 0.0;
    markIndex = lastMarkIndex = 0;
    repeatCount = 1;
    setStretchFactor (1.0f);
    setPitchFactor (1.0f);

    // Cleared so a run after reset equals a run on a new object (grains read the pre-rolls).
    const int length = preRoll + inputCapacity;
    for (int c = 0; c < numChannels; ++c)
    {
        kvoxfKernelTable.kvoxfZero (inputMemory[c], length);
        kvoxfKernelTable.kvoxfZero (outputMemory[c], length);
    }
    return errOk;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::shiftMarkIndices (int delta)
{
    if (delta < lastMarkIndex)
    {
        markIndex += delta;
        lastMarkIndex += delta;
    }
    return errOk;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::setOutputBlockSize (int n)
{
    outputBlockSize = n;
    return getInputFramesNeeded();
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::setPitchFactor (float pitch)
{
    // A factor of 0, below 0 or not finite would stop the grain loop from advancing.
    if (! isUsableFactor (pitch))
        return resampleStep;
    pitchFactor = pitch;
    inversePitch = 1.0f / pitch;
    resampleStep = static_cast<int> (std::min (256.0f, 256.0f / pitch) * 128.0f + 0.5f);
    if (inversePitch > 1.0f)
    {
        resampleGain = 0.99f;
        estimateScale = inversePitch;
    }
    else
    {
        resampleGain = 0.99f / pitch;
        estimateScale = 1.0f;
    }
    return resampleStep;
}

template <class Interface, bool isV3>
bool PSOLASynthesisImpl<Interface, isV3>::disableGrainResampling (int disable)
{
    grainResampling = disable == 0;
    return grainResampling;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::setStretchFactor (float stretch)
{
    if (! isUsableFactor (stretch))
        return 1.0f / stretchFactor;
    stretchFactor = stretch;
    readAdvance = 1.0f / stretch;
    stretchScale = std::max (readAdvance, 1.0f);
    return readAdvance;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::setTransientMode (int mode)
{
    transientMode = static_cast<unsigned char> (mode & 0xff);
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::setTransientSearchRange (int range)
{
    transientSearchRange = range;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::setTransientThreshold (float threshold)
{
    transientThreshold = threshold;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::getCurrentPeriod()
{
    const int nearest = marks->findNearestMark (std::max (0, markIndex - 1), static_cast<int> (readPosition));
    if (nearest < 0 || ! (marks->getConfidence (nearest) > 0.0f))
        return -1.0f;
    return static_cast<float> (marks->getMarkPeriod (nearest));
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::getCurrentEnergy()
{
    return marks->getEnergy (markIndex);
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::getCurrentSpread()
{
    return std::fabs (marks->getSpread (markIndex));
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::setFreeze (bool freeze)
{
    if (freeze)
    {
        readAdvance = 0.0f;
    }
    else
    {
        readAdvance = 1.0f / stretchFactor;
        stretchScale = std::max (readAdvance, 1.0f);
    }
}

template <class Interface, bool isV3>
double PSOLASynthesisImpl<Interface, isV3>::getReadPosition()
{
    if constexpr (isV3)
        return readPosition - static_cast<double> (outputEnd) * readAdvance;
    else
        return readPosition;
}

template <class Interface, bool isV3>
float PSOLASynthesisImpl<Interface, isV3>::setReadPosition (double x)
{
    if constexpr (isV3)
        if (x < readPosition)
            lastMarkIndex = 0;
    const double written = static_cast<double> (outputEnd) * readAdvance;
    readPosition = written + x;
    return static_cast<float> (written);
}

//==============================================================================
template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::writeNormalGrainPlain (int a, int period, int spacing, int mark, int limit) noexcept
{
    if (pitchFactor < 1.0f)
        a = isV3 ? std::min (static_cast<int> (std::floor (static_cast<float> (a) * pitchFactor + 0.5f)), a)
                 : static_cast<int> (std::min (static_cast<float> (a) * pitchFactor, static_cast<float> (a)));
    const int b = bufferIndexOf (mark);
    const float scaledPeriod = static_cast<float> (period) * inversePitch;

    outputReady = outputEnd - a;
    int first, end;
    clipOutput (outputReady, a, first, end);
    setFade (a);
    for (int c = 0; c < numChannels; ++c)
        for (int j = first; j < end; ++j)
            outputBuffers[c][outputReady + j] += rise (j) * inputAt (c, b - a + j);

    const int r = isV3 ? std::min (period, spacing) : static_cast<int> (std::min (static_cast<float> (period), scaledPeriod));
    outputReady += a;
    clipOutput (outputReady, r, first, end);
    setFade (r);
    // The fall keeps its length, so it still sums to 1 with the next grain's rise; it stops
    // short of an onset that a transient copy will bring.
    const int kept = static_cast<int> (std::clamp (static_cast<long long> (limit) - mark, 0LL, static_cast<long long> (std::max (r, 0))));
    end = std::min (end, kept);
    for (int c = 0; c < numChannels; ++c)
        for (int j = first; j < end; ++j)
            outputBuffers[c][outputReady + j] = (1.0f - rise (j)) * inputAt (c, b + j);

    const int zeroEnd = spacing + 1;
    clipOutput (outputReady, zeroEnd, first, end);
    first = std::max (first, kept);
    for (int c = 0; c < numChannels; ++c)
        for (int j = first; j < end; ++j)
            outputBuffers[c][outputReady + j] = 0.0f;

    outputEnd = outputReady + spacing;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::writeNormalGrainResampled (int a, int spacing, double lead, int mark, int limit) noexcept
{
    // The grain's mark belongs lead output samples after where it is placed: it is read that
    // much earlier, so the grains join in phase at the exact output period.
    const double b = bufferIndexOf (mark) - lead * pitchFactor;
    const int leftInput = static_cast<int> (std::floor (static_cast<float> (a) * pitchFactor + 0.5f));
    outputReady = outputEnd - a;
    int first, end;
    clipOutput (outputReady, a, first, end);
    setFade (a);
    for (int c = 0; c < numChannels; ++c)
        for (int j = first; j < end; ++j)
        {
            const float e = rise (j);
            float& o = outputBuffers[c][outputReady + j];
            o = (1.0f - e) * o + e * interpolateAt (c, b - leftInput + static_cast<double> (j) * pitchFactor, true);
        }

    outputReady += a;
    const int length = spacing;
    clipOutput (outputReady, length, first, end);
    // Input from limit on (an onset a transient copy will bring) is left out.
    const double stop = static_cast<double> (limit) - static_cast<double> (inputEndPosition - inputFill);
    for (int c = 0; c < numChannels; ++c)
        for (int k = first; k < end; ++k)
        {
            const double at = b + static_cast<double> (k) * pitchFactor;
            outputBuffers[c][outputReady + k] = at < stop ? interpolateAt (c, at, true) : 0.0f;
        }
    outputEnd = outputReady + length;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::firstTransientBetween (int last, int index) const
{
    for (int i = last + 1; i < index; ++i)
        if (isTransientMark (i))
            return i;
    return index;
}

template <class Interface, bool isV3>
bool PSOLASynthesisImpl<Interface, isV3>::isPendingTransient (int index, int copiedPosition) const
{
    return index >= 0 && index < marks->getNumMarks() && isTransientMark (index) && marks->getMarkPosition (index) > copiedPosition;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::onsetOf (int index) noexcept
{
    const int position = marks->getMarkPosition (index);
    if (position == onsetMarkPosition)
        return onsetPosition;
    if (position >= inputEndPosition)
        return position;
    // The analysis flags the mark that closes the segment holding the onset, which may lie
    // anywhere in it: a copy anchored at the mark would put an early onset out of place by up
    // to a segment times the stretch.
    const int segmentStart = index > 0 ? marks->getMarkPosition (index - 1) + 1 : position - transientSearchRange;
    const int first = std::max (segmentStart, inputEndPosition - inputFill - preRoll);
    // The level of a sample: the sum over the channels of its magnitude.
    const auto levelAt = [this] (int at) {
        float level = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            level += std::fabs (inputAt (c, bufferIndexOf (at)));
        return level;
    };
    float peak = 0.0f;
    for (int at = first; at <= position; ++at)
        peak = std::max (peak, levelAt (at));
    int onset = position;
    constexpr float onsetFraction = 0.125f;
    for (int at = first; at <= position && peak > 0.0f; ++at)
        if (levelAt (at) >= onsetFraction * peak)
        {
            onset = at;
            break;
        }
    onsetMarkPosition = position;
    onsetPosition = onset;
    return onset;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::selectTransientAware (int index, int lastIndex, double position,
                                                                int copiedPosition) noexcept
{
    if (transientMode == 0 || index < 0)
        return index;
    const int count = marks->getNumMarks();
    // A grain at the copied mark or before it would bring its onset a second time.
    if (lastIndex >= 0 && index <= lastIndex && isTransientMark (lastIndex) && marks->getMarkPosition (lastIndex) <= copiedPosition)
    {
        index = lastIndex + 1;
        if (index >= count)
            return -1;
    }
    // A transient mark is never skipped, however many marks a compressing read position passes.
    index = firstTransientBetween (lastIndex, index);
    if (isPendingTransient (index, copiedPosition))
    {
        // Not before the read position reaches its onset: the mark before it goes on meanwhile.
        if (position < onsetOf (index) && index - 1 >= std::max (lastIndex, 0)
            && ! (isTransientMark (index - 1) && marks->getMarkPosition (index - 1) <= copiedPosition))
            --index;
    }
    else if (isPendingTransient (index + 1, copiedPosition) && position >= onsetOf (index + 1))
    {
        ++index;
    }
    return index;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::transientEnd (int index) const
{
    // The range counts output samples: a resampled copy reads pitch input samples per output
    // sample, a plain one one. (Scaled by 1 / pitch instead, a resampled copy at pitch 0.5 would
    // last four times the range, and a compressing read position would jump over everything
    // the copy's extra length stands for.)
    const bool resampled = grainResampling && pitchFactor != 1.0f;
    const float speed = resampled ? pitchFactor : 1.0f;
    int beyond = index;
    int distance = marks->findMarkBeyond (beyond, static_cast<int> (static_cast<float> (transientSearchRange) * speed));
    if (distance < 0)
        return -1;
    // The next transient region starts within the segment its mark closes: this one ends before.
    for (int i = index + 1; i < beyond; ++i)
        if (isTransientMark (i))
        {
            distance = marks->getMarkPosition (std::max (index, i - 1)) - marks->getMarkPosition (index);
            break;
        }
    return marks->getMarkPosition (index) + distance;
}

template <class Interface, bool isV3>
typename PSOLASynthesisImpl<Interface, isV3>::TransientPlacement
    PSOLASynthesisImpl<Interface, isV3>::placeTransient (int index, int onset, int endPosition, int placedMark, int writtenEnd,
                                                         double position, bool resampled) const noexcept
{
    // Output samples between the copy's start and its onset, at least (the onset is copied whole).
    constexpr int entryMargin = 64;
    const double speed = resampled ? static_cast<double> (pitchFactor) : 1.0;
    TransientPlacement place {};
    // The read position belongs at writtenEnd: the onset goes where that mapping puts it.
    const double shift = readAdvance > 0.0f ? (position - onset) / readAdvance : 0.0;
    place.onsetAt = static_cast<int> (std::floor (writtenEnd - shift + 0.5));
    place.start = std::max (0, std::min (place.onsetAt - entryMargin, placedMark));
    place.onsetAt = std::max (place.onsetAt, place.start + entryMargin);
    const double after = std::max (0, endPosition - onset) / speed;
    place.end = std::min (outputCapacity, place.onsetAt + static_cast<int> (std::floor (after + 0.5)));
    const int period = std::max (0, marks->getMarkDistance (index));
    place.overlap = std::clamp (static_cast<int> (std::floor (static_cast<float> (period) * inversePitch + 0.5f)), 0,
                                std::max (0, place.end - place.onsetAt));
    place.nextReadPosition = readAdvance > 0.0f ? onset + static_cast<double> (place.end - place.onsetAt) * readAdvance : position;
    return place;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::writeTransient (const TransientPlacement& place, int onset, bool resampled) noexcept
{
    const int left = place.onsetAt - place.start;
    const int length = place.end - place.start;
    const int f = std::max (1, left >> 4); // entry cross-fade over a sixteenth of the left part
    setFade (f);
    int first, end;
    clipOutput (place.start, length, first, end);
    const double origin = static_cast<double> (bufferIndexOf (onset));
    for (int c = 0; c < numChannels; ++c)
        for (int u = first; u < end; ++u)
        {
            const int fromOnset = u - left;
            const float x = resampled ? interpolateAt (c, origin + static_cast<double> (fromOnset) * pitchFactor, false)
                                      : inputAt (c, bufferIndexOf (onset) + fromOnset);
            float& o = outputBuffers[c][place.start + u];
            if (u < f)
            {
                const float t = rise (u);
                o = (1.0f - t) * o + t * x;
            }
            else
            {
                o = x;
            }
        }
    outputEnd = place.end;
    outputReady = place.end - place.overlap;

    // A plain grain adds its rise onto the end of the copy, as it would onto a grain's fall: the
    // copy's end gets that fall, or the overlap would come out up to twice as loud. (A resampled
    // grain cross-fades from what is there.)
    if (resampled)
        return;
    int overlap = place.overlap;
    if (pitchFactor < 1.0f)
        overlap = isV3 ? std::min (static_cast<int> (std::floor (static_cast<float> (overlap) * pitchFactor + 0.5f)), overlap)
                       : static_cast<int> (std::min (static_cast<float> (overlap) * pitchFactor, static_cast<float> (overlap)));
    const int fallStart = outputEnd - overlap;
    clipOutput (fallStart, overlap, first, end);
    setFade (overlap);
    for (int c = 0; c < numChannels; ++c)
        for (int j = first; j < end; ++j)
            outputBuffers[c][fallStart + j] *= 1.0f - rise (j);
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::trimInput() noexcept
{
    const int keep = isV3 ? preRoll : keptHistory;
    int excess = inputFill + markPosition - inputEndPosition - currentPeriod * repeatCount - keep;
    excess = std::min (excess, inputFill);
    if (excess <= 0)
        return;
    // The pre-roll moves with the buffer, so the history before index 0 stays readable.
    const int kept = preRoll + inputFill - excess;
    for (int c = 0; c < numChannels; ++c)
    {
        std::memmove (inputMemory[c], inputMemory[c] + excess, sizeof (float) * static_cast<size_t> (kept));
        kvoxfKernelTable.kvoxfZero (inputMemory[c] + kept, excess);
    }
    inputFill -= excess;
}

template <class Interface, bool isV3>
void PSOLASynthesisImpl<Interface, isV3>::handOut (float* const* output, int n) noexcept
{
    outputEnd -= n;
    outputReady -= n;
    const int moved = std::clamp (outputEnd, 0, outputCapacity - n);
    for (int c = 0; c < numChannels; ++c)
    {
        if (output != nullptr && output[c] != nullptr)
            std::memcpy (output[c], outputBuffers[c], sizeof (float) * static_cast<size_t> (n));
        std::memmove (outputBuffers[c], outputBuffers[c] + n, sizeof (float) * static_cast<size_t> (moved));
    }
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::process (const float* const* input, int n, float* const* output)
{
    if (n < 0 || (n > 0 && input == nullptr) || outputBlockSize < 0 || outputBlockSize > outputCapacity)
        return -1;
    // The capacity is fixed at creation: input that does not fit is refused as a whole.
    if (n > inputCapacity - inputFill)
        return -1;

    if (n > 0)
    {
        for (int c = 0; c < numChannels; ++c)
            std::memcpy (inputBuffers[c] + inputFill, input[c], sizeof (float) * static_cast<size_t> (n));
        inputFill += n;
        inputEndPosition += n;
    }

    if (inputFill == 0)
    {
        if (outputReady >= outputBlockSize)
            handOut (output, outputBlockSize);
        return 0;
    }

    // Bounds the work of one call even for marks that would not advance the output.
    int grainsLeft = outputCapacity + outputBlockSize + 1024;
    const int target = outputBlockSize + transientReserve (currentPeriod, repeatCount);
    while (outputReady < target)
    {
        if (--grainsLeft < 0)
            return -1;

        int index = marks->findNearestMark (lastMarkIndex, static_cast<int> (readPosition));
        if (index < 0 && repeatCount == 1)
            index = lastMarkIndex;
        if (index < 0 || index >= marks->getNumMarks())
            return -1;

        index = selectTransientAware (index, lastMarkIndex, readPosition, previousTransientPosition);
        if (index < 0)
            return -1;
        markIndex = index;

        grainPeriod = marks->getMarkDistance (markIndex);
        if (grainPeriod < 0)
            grainPeriod = static_cast<int> (static_cast<float> (currentPeriod) * pitchFactor + 0.5f);
        markPosition = marks->getMarkPosition (markIndex);

        const bool resampled = grainResampling && pitchFactor != 1.0f;
        if (transientMode != 0 && isPendingTransient (markIndex, previousTransientPosition))
        {
            // The region from just before the onset to the next transient (or the range limit)
            // is copied unstretched, its onset placed where the read position maps it. Without a
            // mark beyond the range yet, the copy ends at its mark.
            const int onset = onsetOf (markIndex);
            const int regionEnd = std::max (transientEnd (markIndex), markPosition);
            const auto place = placeTransient (markIndex, onset, regionEnd, outputReady, outputEnd, readPosition, resampled);
            writeTransient (place, onset, resampled);
            previousTransientPosition = markPosition;
            grainPeriod = std::max (0, marks->getMarkDistance (markIndex));
            periodCarry = 0.0;
            repeatCount = 1;
            lastMarkIndex = markIndex;
            currentPeriod = place.overlap;
            readPosition = place.nextReadPosition;
            continue;
        }

        // Grains lie on whole samples: the fraction of the scaled period each one leaves out
        // is carried to the next, so the output period is right on average. Rounded alone,
        // every grain would miss it the same way (a fifth up a 200-sample period: 133.5
        // samples, always made 134), and the pitch would be several cents off.
        const double exact = static_cast<double> (grainPeriod) * inversePitch + periodCarry;
        const double lead = periodCarry;
        const int spacing = std::max (0, static_cast<int> (std::floor (exact + 0.5)));
        periodCarry = std::clamp (exact - spacing, -0.5, 0.5);
        // A grain reaching into the segment of a transient mark still to be copied stops
        // short of its onset, or the onset would come out once per repeat of the grain.
        // (A few samples early: the interpolator reaches three samples ahead.)
        constexpr int onsetGuard = 4;
        const int limit = transientMode != 0 && isPendingTransient (markIndex + 1, previousTransientPosition)
                              ? onsetOf (markIndex + 1) - onsetGuard
                              : std::numeric_limits<int>::max();
        if (resampled)
            writeNormalGrainResampled (currentPeriod, spacing, lead, markPosition, limit);
        else
            writeNormalGrainPlain (currentPeriod, grainPeriod, spacing, markPosition, limit);

        repeatCount = markIndex == lastMarkIndex ? repeatCount + 1 : 1;
        lastMarkIndex = markIndex;
        currentPeriod = outputEnd - outputReady;
        if constexpr (isV3)
            readPosition += static_cast<double> (currentPeriod) * readAdvance;
        else
            readPosition += static_cast<double> (grainPeriod) * inversePitch * readAdvance;
    }

    trimInput();
    handOut (output, outputBlockSize);
    return 0;
}

template <class Interface, bool isV3>
int PSOLASynthesisImpl<Interface, isV3>::getInputFramesNeeded()
{
    if (marks->getNumMarks() == 0)
        return -1;

    int need = 0;
    int ready = outputReady;
    int repeats = repeatCount;
    int period = currentPeriod;
    int lastIndex = lastMarkIndex;
    int transientPosition = previousTransientPosition;
    double position = readPosition;
    double step = outputEnd - outputReady;
    const int startGrainPeriod = grainPeriod;

    // Every normal pass advances the simulated output by at least 2 and a mark is copied only
    // once, so the dry run ends; the guard bounds it as process is bounded.
    const int target = outputBlockSize + transientReserve (period, repeats);
    int passesLeft = outputCapacity + outputBlockSize + 1024;
    while (ready < target)
    {
        if (--passesLeft < 0)
            return -1;
        int index = marks->findNearestMark (lastIndex, static_cast<int> (position));
        if (index >= 0 && index == lastIndex && isTransientMark (index))
            index = lastIndex + 1;
        if (index < 0)
            return index;
        index = selectTransientAware (index, lastIndex, position, transientPosition);
        if (index < 0)
            return -1;

        int distance = marks->getMarkDistance (index);
        if (distance < 0)
            return -1;

        if (transientMode != 0 && isPendingTransient (index, transientPosition))
        {
            const int regionEnd = transientEnd (index);
            if (regionEnd < 0)
                return -1;
            const bool resampled = grainResampling && pitchFactor != 1.0f;
            const int onset = onsetOf (index);
            const auto place = placeTransient (index, onset, regionEnd, ready, ready + static_cast<int> (step), position, resampled);
            // A resampled copy reads a few samples past its end.
            constexpr int interpolatorReach = 4;
            need = std::max (need, regionEnd + (resampled ? interpolatorReach : 0) - inputEndPosition);
            transientPosition = marks->getMarkPosition (index);
            position = place.nextReadPosition;
            ready = place.end - place.overlap;
            step = place.overlap;
            period = place.overlap;
            repeats = 1;
            lastIndex = index;
            continue;
        }
        need = std::max (need, marks->getMarkPosition (index)
                                   + static_cast<int> (static_cast<float> (distance) * estimateScale * stretchScale)
                                   - inputEndPosition);

        repeats = index == lastIndex ? repeats + 1 : 1;
        ready += static_cast<int> (step);
        period = std::max (2, static_cast<int> (std::floor (static_cast<float> (distance) * inversePitch + 0.5f)));
        if constexpr (isV3)
            position += std::floor (static_cast<double> (startGrainPeriod) * inversePitch * readAdvance);
        else
            position += static_cast<double> (distance) * inversePitch * readAdvance;
        step = period;
        lastIndex = index;
    }
    return std::max (need, 0);
}

template class PSOLASynthesisImpl<PSOLASynthForDuctaraPro::CPSOLASynthesisIf, false>;
template class PSOLASynthesisImpl<PSOLASynthForDuctaraProV3::CPSOLASynthesisIf, true>;
} // namespace velorin::engines

//==============================================================================
namespace
{
constexpr int maxSynthesisChannels = 48;

template <class Synthesis, class Interface>
int createSynthesis (Interface** out, CPitchMarksIf* marks, int outputBlockSize, int numChannels, float referenceRate,
                     int capacity)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (numChannels < 1 || numChannels > maxSynthesisChannels)
        return errInvalidChannelCount;
    if (marks == nullptr || outputBlockSize < 0 || capacity < 0 || ! std::isfinite (referenceRate) || referenceRate <= 0.0f)
        return errInvalidArgument;

    kvoxfInitialise (-1);
    Synthesis* synthesis = nullptr;
    try
    {
        synthesis = new Synthesis (marks, outputBlockSize, numChannels, referenceRate, capacity);
        if (synthesis->getInputCapacity() < 1 || synthesis->getInputCapacity() > (1 << 28))
        {
            delete synthesis;
            return errInvalidArgument;
        }
        synthesis->allocate();
    }
    catch (const std::bad_alloc&)
    {
        delete synthesis;
        return errOutOfMemory;
    }
    *out = synthesis;
    return errOk;
}

template <class Interface>
int destroySynthesis (Interface*& synthesis)
{
    if (synthesis == nullptr)
        return errInvalidArgument;
    delete synthesis;
    synthesis = nullptr;
    return errOk;
}
} // namespace

namespace PSOLASynthForDuctaraPro
{
int CPSOLASynthesisIf::createInstance (CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputBlockSize, int numChannels,
                                       int capacity)
{
    // Generation 2 has no reference rate; the one of its defaults keeps them unscaled.
    return createSynthesis<CPSOLASynthesis> (out, marks, outputBlockSize, numChannels, 44100.0f, capacity);
}

int CPSOLASynthesisIf::destroyInstance (CPSOLASynthesisIf*& synthesis)
{
    return destroySynthesis (synthesis);
}
} // namespace PSOLASynthForDuctaraPro

namespace PSOLASynthForDuctaraProV3
{
int CPSOLASynthesisIf::createInstance (CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputBlockSize, int numChannels,
                                       float referenceRate, int capacity)
{
    return createSynthesis<CPSOLASynthesis> (out, marks, outputBlockSize, numChannels, referenceRate, capacity);
}

int CPSOLASynthesisIf::destroyInstance (CPSOLASynthesisIf*& synthesis)
{
    return destroySynthesis (synthesis);
}
} // namespace PSOLASynthForDuctaraProV3
