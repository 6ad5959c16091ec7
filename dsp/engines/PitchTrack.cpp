#include "dsp/engines/PitchTrack.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/MonodiaEQ.h"
#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/RingBuffer.h"
#include "dsp/foundation/resample/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>

namespace
{
constexpr int analysisRate = CPTPreProcess::outputRate;
constexpr int resamplerHalfLength = 3;
// Pieces the tracker pre-processes at a time: at the lowest rate they still fit the ring
// beside a frame waiting for analysis.
constexpr int trackerPiece = 4096;
// Spare output room of the resampler beyond the ratio (its look-ahead and rounding).
constexpr int resamplerSlack = 64;
constexpr float lowPassHz = 4000.0f;
constexpr float highPassHz = 30.0f;
constexpr float groupAddend = 1e-15f;
constexpr float tinyPower = 1e-24f;
constexpr float tinyMagnitude = 1e-25f;
constexpr float silencePower = 1e-7f;
constexpr float lowConfidenceDb = 3.5f;
constexpr float thresholdFromHz = 160.0f;
constexpr float harmonicFloor = 0.15f;
constexpr int historyLength = 10;
constexpr int fallbackHistoryEntry = 5;
constexpr double pi = 3.141592653589793;

/** Index of the largest positive value of x[from .. to) (first of equal ones) relative to from;
    0 when none is positive. */
int largestPositive (const float* x, int from, int to)
{
    int best = 0;
    float bestValue = 0.0f;
    for (int i = from; i < to; ++i)
        if (x[i] > bestValue)
        {
            bestValue = x[i];
            best = i - from;
        }
    return best;
}
} // namespace

//==============================================================================
CPTPreProcess::CPTPreProcess (int newInputRate, int newAveraging) : averaging (newAveraging), inputRate (newInputRate) {}

CPTPreProcess::~CPTPreProcess()
{
    resampleDestroyInstance (&resampler);
    Monodia::CEQ::destroyInstance (lowPass);
    Monodia::CEQ::destroyInstance (highPass);
    kvoxfKernelTable.kvoxfFreeFloats (&averaged);
    kvoxfKernelTable.kvoxfFreeFloats (&resampled);
}

float CPTPreProcess::getRatio() const noexcept
{
    return static_cast<float> (inputRate) / static_cast<float> (averaging) / static_cast<float> (outputRate);
}

int CPTPreProcess::createInstance (CPTPreProcess** out, int inputRate, int averaging)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (inputRate < 1 || averaging < 1)
        return errInvalidArgument;
    kvoxfInitialise (-1);
    CPTPreProcess* preProcess = nullptr;
    try
    {
        preProcess = new CPTPreProcess (inputRate, averaging);
        if (preProcess->allocate() != errOk)
        {
            delete preProcess;
            return errOutOfMemory;
        }
    }
    catch (const std::bad_alloc&)
    {
        delete preProcess;
        return errOutOfMemory;
    }
    *out = preProcess;
    return errOk;
}

int CPTPreProcess::destroyInstance (CPTPreProcess*& preProcess)
{
    if (preProcess == nullptr)
        return errInvalidArgument;
    delete preProcess;
    preProcess = nullptr;
    return errOk;
}

int CPTPreProcess::allocate()
{
    if (resampleCreateInstance (&resampler, resamplerHalfLength, maxFramesPerCall, 1, resampleFloatSamples, true) != 0)
        return errOutOfMemory;
    if (Monodia::CEQ::createInstance (&lowPass, outputRate, 1, 3) != errOk
        || Monodia::CEQ::createInstance (&highPass, outputRate, 1, 4) != errOk)
        return errOutOfMemory;
    lowPass->setParameters (lowPassHz, 0.0f, 1.0f);
    highPass->setParameters (highPassHz, 0.0f, 1.0f);

    // The resampler writes into a buffer of its own, sized for the largest output of one call:
    // below 11025 Hz that is more samples than came in.
    resampledCapacity = static_cast<int> (std::ceil (maxFramesPerCall / getRatio())) + resamplerSlack;
    averaged = kvoxfKernelTable.kvoxfAllocFloats (maxFramesPerCall);
    resampled = kvoxfKernelTable.kvoxfAllocFloats (resampledCapacity);
    return errOk;
}

void CPTPreProcess::process (const float* samples, RingBuffer* ring, int& n) noexcept
{
    n = std::clamp (n, 0, static_cast<int> (maxFramesPerCall));
    const float* source = samples;
    int count = n;
    if (averaging > 1)
    {
        count = n / averaging;
        for (int g = 0; g < count; ++g)
        {
            const float* group = samples + static_cast<size_t> (g) * static_cast<size_t> (averaging);
            float sum = group[0];
            for (int i = 1; i < averaging; ++i)
                sum += group[i] + groupAddend;
            averaged[g] = sum / static_cast<float> (averaging);
        }
        source = averaged;
    }

    int produced = count > 0 ? resampleProcess (resampler, source, resampled, getRatio(), 1.0f, 1, count) : 0;
    produced = std::clamp (produced, 0, resampledCapacity);
    lowPass->processInterleaved (resampled, resampled, produced);
    highPass->processInterleaved (resampled, resampled, produced);

    // Unread samples are never overwritten: what does not fit is dropped.
    const int freeSpace = ring->getCapacity() - 1 - ring->getFill();
    n = std::min (produced, freeSpace);
    ring->write (resampled, n);
}

void CPTPreProcess::reset() noexcept
{
    resampleReset (resampler);
    lowPass->reset();
    highPass->reset();
}

int CPTPreProcess::getInputFramesFor (int hop) noexcept
{
    return resampleGetNumInputFramesNeeded (resampler, hop, getRatio(), 1.0f) * averaging;
}

//==============================================================================
CPTAnalysisNew::CPTAnalysisNew (int newSampleRate, int newFftSize, int newFrameLength)
    : sampleRate (newSampleRate), fftSize (newFftSize), frameLength (newFrameLength),
      minOctaveBin (newFftSize * 44 / 8192), minSubharmonicBin (newFftSize * 28 / 8192)
{
}

CPTAnalysisNew::~CPTAnalysisNew()
{
    const auto& t = kvoxfKernelTable;
    t.kvoxfFreeFloats (&window);
    t.kvoxfFreeFloats (&magnitude);
    t.kvoxfFreeFloats (&product);
    t.kvoxfFreeFloats (&work);
    t.kvoxfFreeFloats (&peaks);
    if (fft != nullptr)
        CkvoxfFFT_If::destroyInstance (&fft);
    if (autocorrelationFft != nullptr)
        CkvoxfFFT_If::destroyInstance (&autocorrelationFft);
}

int CPTAnalysisNew::createInstance (CPTAnalysisNew** out, int sampleRate, int fftSize, int frameLength)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (sampleRate < 1 || fftSize < 64 || (fftSize & (fftSize - 1)) != 0 || frameLength < 2 || frameLength > fftSize)
        return errInvalidArgument;
    kvoxfInitialise (-1);
    CPTAnalysisNew* analysis = nullptr;
    try
    {
        analysis = new CPTAnalysisNew (sampleRate, fftSize, frameLength);
        if (analysis->allocate() != errOk)
        {
            delete analysis;
            return errOutOfMemory;
        }
    }
    catch (const std::bad_alloc&)
    {
        delete analysis;
        return errOutOfMemory;
    }
    *out = analysis;
    return errOk;
}

int CPTAnalysisNew::destroyInstance (CPTAnalysisNew*& analysis)
{
    if (analysis == nullptr)
        return errInvalidArgument;
    delete analysis;
    analysis = nullptr;
    return errOk;
}

int CPTAnalysisNew::allocate()
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize;
    window = t.kvoxfAllocFloats (frameLength);
    magnitude = t.kvoxfAllocFloats (n);
    product = t.kvoxfAllocFloats (n / 2);
    work = t.kvoxfAllocFloats (n);
    peaks = t.kvoxfAllocFloats (n);
    t.kvoxfZero (magnitude, n);
    t.kvoxfZero (product, n / 2);
    t.kvoxfZero (work, n);
    t.kvoxfZero (peaks, n);
    for (int i = 0; i < frameLength; ++i)
        window[i] = static_cast<float> ((1.0 - std::cos (2.0 * pi * i / (frameLength - 1))) / 2.0);
    if (CkvoxfFFT_If::createInstance (&fft, n, 1, 0) != errOk
        || CkvoxfFFT_If::createInstance (&autocorrelationFft, n, 1, 0) != errOk)
        return errOutOfMemory;
    return errOk;
}

void CPTAnalysisNew::reset() noexcept
{
    std::fill (std::begin (candidates), std::end (candidates), 0);
    std::fill (std::begin (previousCandidates), std::end (previousCandidates), 0);
    std::fill (std::begin (history), std::end (history), 0.0f);
    harmonicRatio = spread = rms = lastRms = rmsChange = 0.0f;
    previousFrequency = lastFrequency = 0.0f;
    octaveCorrected = false;
    confidenceThreshold = 0.0f;
}

float CPTAnalysisNew::binToHz (float bin) const noexcept
{
    return bin * static_cast<float> (sampleRate) / static_cast<float> (fftSize);
}

void CPTAnalysisNew::spectralAutocorrelation (float* x) noexcept
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize, half = n / 2;
    t.kvoxfZero (x + half, half);
    autocorrelationFft->forward (work, x);
    t.kvoxfMagnitudeSpectrum (product, work, half);
    t.kvoxfMul (product, product, half);
    // The power spectrum as real parts, imaginary parts 0: its inverse is the autocorrelation.
    t.kvoxfZero (work, n);
    work[0] = product[0];
    for (int k = 1; k < half; ++k)
        work[2 * k] = product[k];
    autocorrelationFft->inverse (x, work);
}

float CPTAnalysisNew::refineBin (int a) const noexcept
{
    if (a <= 0)
        return 0.0f;
    // The parabola through (0, p0), (30, p1), (60, p2), walked until it stops rising.
    const double p0 = magnitude[a - 1], p1 = magnitude[a], p2 = magnitude[a + 1];
    auto value = [=] (double d) {
        return p0 * (d - 30.0) * (d - 60.0) / 1800.0 - p1 * d * (d - 60.0) / 900.0 + p2 * d * (d - 30.0) / 1800.0;
    };
    double previous = -static_cast<double> (tinyMagnitude);
    for (int d = 0; d <= 60; ++d)
    {
        const double v = value (d);
        if (! (v > previous))
            return static_cast<float> (a - 1) + static_cast<float> (d - 1) / 30.0f;
        previous = v;
    }
    return static_cast<float> (a - 1);
}

void CPTAnalysisNew::analyse (float* frame, PitchTrackResult& result) noexcept
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize, half = n / 2;

    // 1: level of the frame (negative samples count as silence).
    double sum = 0.0;
    for (int i = 0; i < frameLength; ++i)
        sum += frame[i] > tinyPower ? static_cast<double> (frame[i]) * frame[i] : static_cast<double> (tinyPower);
    rms = static_cast<float> (std::sqrt (sum / frameLength));
    rmsChange = (rms - lastRms) / (rms + 1e-32f);
    lastRms = rms;

    // 2: magnitude spectrum of the windowed frame.
    t.kvoxfMul (frame, window, frameLength);
    t.kvoxfZero (work, n);
    std::memcpy (work, frame, sizeof (float) * static_cast<size_t> (frameLength));
    fft->forward (work, work);
    t.kvoxfMagnitudeSpectrum (magnitude, work, half);
    t.kvoxfZero (magnitude + half, half);

    // 3: below 200 Hz keep only the neighbourhoods of spectral peaks.
    t.kvoxfZero (peaks, n);
    int lo = static_cast<int> (static_cast<long long> (n) * 25 / sampleRate);
    if (lo < 7)
        lo = 6;
    const int hi = static_cast<int> (static_cast<long long> (n) * 200 / sampleRate);
    for (int k = 0; k < lo; ++k)
        peaks[k] = tinyMagnitude;
    for (int k = lo; k < hi; ++k)
        if (magnitude[k] > magnitude[k - 1] && magnitude[k] >= magnitude[k + 1])
            std::memcpy (peaks + k - 4, magnitude + k - 4, sizeof (float) * 9);
    for (int k = std::max (0, hi - 4); k < half; ++k)
        peaks[k] = magnitude[k];

    // 4, 5: spectral autocorrelation, both normalised, combined.
    spectralAutocorrelation (peaks);
    float maxMagnitude = tinyMagnitude, maxCorrelation = tinyMagnitude;
    for (int k = 1; k < half; ++k)
    {
        maxMagnitude = std::max (maxMagnitude, magnitude[k]);
        maxCorrelation = std::max (maxCorrelation, peaks[k]);
    }
    t.kvoxfMulConst (magnitude, 1.0f / maxMagnitude, half);
    t.kvoxfMulConst (peaks, 1.0f / maxCorrelation, half);
    for (int k = 0; k < half; ++k)
        peaks[k] = 0.25f * magnitude[k] + peaks[k];

    // 6: first candidate, beyond the first dip of the combined function.
    int firstDip = 0;
    if (n >= 16)
        for (int k = 1; k <= n / 8; ++k)
            if (peaks[k] < peaks[k + 1] && peaks[k] < peaks[k - 1])
            {
                firstDip = k;
                break;
            }
    t.kvoxfZero (peaks + half, half);
    const int start = std::max (static_cast<int> (static_cast<long long> (n) * 25 / sampleRate), firstDip);
    t.kvoxfZero (peaks, start);
    const int combinedBin = start + largestPositive (peaks, start, n / 4);

    // 7: harmonic product of the combined function.
    auto harmonic = [this, half] (int i, int k) {
        return i < half / k ? (peaks[k * i] + harmonicFloor) / static_cast<float> (k) : harmonicFloor / static_cast<float> (k);
    };
    for (int i = 0; i < half; ++i)
        product[i] = 2.0f * peaks[i] * harmonic (i, 2) * harmonic (i, 3);
    const int productBin = largestPositive (product, 0, half);

    // 8: subharmonic sum.
    t.kvoxfZero (work, n);
    const int top = static_cast<int> (static_cast<long long> (n) * 4000 / sampleRate);
    for (int a = std::max (1, minSubharmonicBin); a < top; ++a)
    {
        const int terms = std::min (9, (n - 1) / a);
        if (terms < 1)
            break;
        float s = 0.0f;
        for (int k = 1; k <= terms; ++k)
            s += peaks[k * a] * 31.0f / static_cast<float> (30 + k);
        s -= 0.25f * peaks[static_cast<int> (a * 0.5)] + 0.1f * peaks[static_cast<int> (a * 0.6666)]
             + 0.1f * peaks[static_cast<int> (a * 0.3333)];
        work[a] = s / static_cast<float> (terms);
    }
    const int subharmonicBin = largestPositive (work, 0, half);

    candidates[0] = productBin;
    candidates[1] = combinedBin;
    candidates[2] = subharmonicBin;
    decide (productBin, subharmonicBin, result);
    std::copy (std::begin (candidates), std::end (candidates), std::begin (previousCandidates));
}

void CPTAnalysisNew::decide (int a, int subharmonicBin, PitchTrackResult& result) noexcept
{
    const int half = fftSize / 2;
    const float previous = lastFrequency, older = history[0];

    // Octave check: a product peak far above the recent pitch with a subharmonic at half of it.
    if (previous > 0.0f && older > 0.0f)
    {
        if (binToHz (static_cast<float> (a)) > 0.9f * (previous + older) || octaveCorrected)
        {
            octaveCorrected = false;
            if (subharmonicBin > minOctaveBin && std::abs (a - 2 * subharmonicBin) <= 0.3f * static_cast<float> (a))
            {
                a = subharmonicBin;
                octaveCorrected = true;
            }
        }
        else
        {
            octaveCorrected = false;
        }
    }

    // Width and flatness of the product peak.
    const int w = static_cast<int> (static_cast<long long> (fftSize) * 25 / sampleRate);
    spread = 0.0f;
    if (a > 0)
    {
        const float level = 0.25f * product[a];
        int lower = 0;
        for (int i = a; i >= 1; --i)
            if (product[i] < level)
            {
                lower = i;
                break;
            }
        int upper = half;
        for (int i = a; i < half; ++i)
            if (product[i] < level)
            {
                upper = i;
                break;
            }
        spread = static_cast<float> (upper - lower) / static_cast<float> (std::max (a >> 3, w));

        const int from = std::max (1, a - w), to = std::min (a + w, half);
        double logSum = 0.0;
        bool anyZero = product[a] <= 0.0f;
        for (int i = from; i < to && ! anyZero; ++i)
        {
            if (product[i] <= 0.0f)
                anyZero = true;
            else
                logSum += std::log (static_cast<double> (product[i]));
        }
        double ratio;
        if (product[a] <= 0.0f)
            ratio = 0.0;
        else if (anyZero || to <= from)
            ratio = 2.0;
        else
            ratio = product[a] / std::exp ((logSum - std::log (static_cast<double> (product[a]))) / (to - from));
        spread += 2.0f - static_cast<float> (std::min (2.0, ratio));
    }

    // Harmonic ratio: how much of the spectrum lies on the candidate's harmonics.
    const float candidateHz = binToHz (static_cast<float> (a));
    float ratio = 1.0f;
    const bool jumped = spread > 1.0f && previous > 0.0f && (previous * 0.75f > candidateHz || previous < 0.75f * candidateHz);
    if (! jumped && a > 0 && rms * rms > silencePower)
    {
        double mean = 0.0;
        for (int k = a; k < half; ++k)
            mean += magnitude[k];
        mean /= std::max (1, half - a);
        double h = 0.0;
        int count = 0;
        for (int k = a; k < fftSize / 4; k += a)
        {
            h += magnitude[k];
            ++count;
        }
        if (mean > 0.0)
            ratio = static_cast<float> (count > 0 ? h / (mean * count) : h / mean);
    }
    harmonicRatio = ratio;
    const float confidence = 10.0f * std::log10 (std::max (ratio, 1e-10f));

    const bool low = (confidence < lowConfidenceDb && candidateHz < thresholdFromHz)
                     || (confidence < confidenceThreshold && candidateHz >= thresholdFromHz);
    float reported;
    if (low)
    {
        if (std::fabs (candidateHz - lastFrequency) > 0.2f * lastFrequency)
            a = static_cast<int> (static_cast<float> (fftSize) * history[fallbackHistoryEntry] / static_cast<float> (sampleRate) + 0.5f);
        reported = binToHz (refineBin (a));
        lastFrequency = reported;
        result.confidence = 0.0f;
    }
    else
    {
        reported = binToHz (refineBin (a));
        for (int i = historyLength - 1; i > 0; --i)
            history[i] = history[i - 1];
        history[0] = previousFrequency;
        previousFrequency = lastFrequency = reported;
        result.confidence = confidence;
    }
    result.frequency = reported;
    result.rms = rms;
    result.rmsChange = rmsChange;
    result.spread = spread;
}

//==============================================================================
CPitchTrack::CPitchTrack (int mode) : fftSize (mode == 0 ? 4096 : 8192), hop (mode == 0 ? 256 : 128) {}

CPitchTrack::~CPitchTrack()
{
    if (preProcess != nullptr)
        CPTPreProcess::destroyInstance (preProcess);
    if (analysis != nullptr)
        CPTAnalysisNew::destroyInstance (analysis);
    if (ring != nullptr)
        RingBuffer::destroy (&ring);
    kvoxfKernelTable.kvoxfFreeFloats (&frame);
}

int CPitchTrack::createInstance (CPitchTrack** out, int sampleRate, int averaging, int mode)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (sampleRate < 8000)
        return errInvalidSampleRate;
    if ((mode != 0 && mode != 1) || averaging < 1)
        return errInvalidArgument;
    kvoxfInitialise (-1);
    CPitchTrack* tracker = nullptr;
    try
    {
        tracker = new CPitchTrack (mode);
        if (RingBuffer::create (&tracker->ring, ringCapacity) != 0)
        {
            delete tracker;
            return errOutOfMemory;
        }
        tracker->frame = kvoxfKernelTable.kvoxfAllocFloats (tracker->fftSize);
        kvoxfKernelTable.kvoxfZero (tracker->frame, tracker->fftSize);
        tracker->primeRing();
        if (CPTPreProcess::createInstance (&tracker->preProcess, sampleRate, averaging) != errOk
            || CPTAnalysisNew::createInstance (&tracker->analysis, analysisRate, tracker->fftSize, tracker->frameLength) != errOk)
        {
            delete tracker;
            return errOutOfMemory;
        }
    }
    catch (const std::bad_alloc&)
    {
        delete tracker;
        return errOutOfMemory;
    }
    *out = tracker;
    return errOk;
}

int CPitchTrack::destroyInstance (CPitchTrack*& tracker)
{
    if (tracker == nullptr)
        return errInvalidArgument;
    delete tracker;
    tracker = nullptr;
    return errOk;
}

void CPitchTrack::primeRing() noexcept
{
    // The first frame then holds frameLength - hop zeros before the first new samples.
    ring->clear();
    ring->setReadIndex (hop - frameLength);
}

int CPitchTrack::process (const float* samples, int n, PitchTrackResult* out) noexcept
{
    if (n < 0 || n > maxFramesPerCall || (n > 0 && samples == nullptr))
        return errInvalidArgument;
    for (int done = 0; done < n;)
    {
        const int piece = std::min (trackerPiece, n - done);
        int appended = piece;
        preProcess->process (samples + done, ring, appended);
        done += piece;
        while (ring->getFill() >= frameLength)
        {
            ring->peek (frame, frameLength);
            analysis->analyse (frame, result);
            maxRms = std::max (maxRms, result.rms);
            if (out != nullptr)
                *out = result;
            ring->skip (hop);
        }
    }
    return errOk;
}

int CPitchTrack::getInputHop() noexcept
{
    return preProcess->getInputFramesFor (hop);
}

void CPitchTrack::reset() noexcept
{
    primeRing();
    result = {};
    maxRms = 0.0f;
    kvoxfKernelTable.kvoxfZero (frame, fftSize);
    preProcess->reset();
    analysis->reset();
}

float CPitchTrack::getConfidenceThreshold() const noexcept
{
    return analysis->getConfidenceThreshold();
}

void CPitchTrack::setConfidenceThreshold (float threshold) noexcept
{
    analysis->setConfidenceThreshold (threshold);
}
