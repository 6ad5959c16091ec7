/*
 * Turns successive frames of audio into peak records with pitch ratios, handing each frame back a
 * fixed number of calls after it came in. analyseFrame puts the caller's record in a ring and runs
 * the private steps over it in a set order, because each reads what earlier ones left: transform
 * fills the magnitudes and the product array, pickPeaks the ascending peaks and their regions,
 * detectTransients the states, and selectCandidates the list given to the tracker. The tracker
 * then decides the older record lying delayFrames slots back. State that lives between calls is
 * the ring, onsetFrame and the tracker. init has to run first, since it sizes the buffers for the
 * longest delay the setters accept; the setters then only change values within those sizes.
 */
#include "dsp/corvel/CorvelAnalysis.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr double pi = 3.14159265358979323846;
/** Window type of the forward transform: Hann, then raised to the fourth power. */
constexpr int hannWindow = 2;

// NaN is the one value that compares unequal to itself. The setters test for it separately because
// every ordered comparison with NaN is false, so a range check such as hz <= 0 would let it
// through.
bool isNan (float x) noexcept { return x != x; }
} // namespace

CorvelAnalysis::~CorvelAnalysis()
{
    CkvoxfFFT_If::destroyInstance (&fft);
}

// With the defaults, rate 5.9 Hz, depth 98 and capture 50 cents, a half period lasts 84.7 ms, of
// which 28.9 ms lie within the capture width, leaving about 55.9 ms. The early return also keeps
// the asin argument below 1.
double CorvelAnalysis::vibratoDelayMs (double rateHz, double depthCents, double captureCents) noexcept
{
    // The time a sinusoidal vibrato of this rate and depth spends beyond the capture
    // half-width in one half period.
    if (captureCents >= depthCents)
        return 0.0;
    // The sinusoid crosses the band from 0 to the capture width twice per half period, taking asin
    // (c / d) / (2 pi rate) each time; the two crossings together give the subtracted term.
    return (1.0 / (2.0 * rateHz) - std::asin (captureCents / depthCents) / (rateHz * pi)) * 1000.0;
}

int CorvelAnalysis::framesFor (float ms) const noexcept
{
    return static_cast<int> (std::ceil (ms / 1000.0 * sampleRate / hop));
}

// Keeps the member and the tracker's copy of D in step; analyseFrame uses the first to find the
// delayed slot. The default 55.9 ms come to 4.81 hops, so D is 5.
void CorvelAnalysis::updateDelay() noexcept
{
    delayFrames = framesFor (static_cast<float> (vibratoDelayMs (vibratoRate, vibratoDepth, captureCents)));
    tracker.setDelayFrames (delayFrames);
}

void CorvelAnalysis::init (const Config& config)
{
    kvoxfInitialise (-1);
    // Releases the transform of an earlier init, so init can be called again with another
    // configuration.
    CkvoxfFFT_If::destroyInstance (&fft);

    sampleRate = config.sampleRate;
    frameSize = config.frameSize;
    hop = config.hop;
    numChannels = config.numChannels;
    numBins = frameSize / 2 + 1;
    captureCents = config.captureHalfWidthCents;
    transientWindow = config.transientWindow;

    // The lowest rate and the largest depth the setters accept, so the D computed next is the
    // longest that can occur. The ring and the track pool are sized from it and need no new
    // allocation when a setter shortens D.
    vibratoRate = 5.9f;
    vibratoDepth = 98.0f;
    updateDelay();
    // With the default configuration this is 8 + 1 + 26 + 5 = 40 slots. The sum always exceeds D,
    // so the delayed slot never wraps round onto a newer frame.
    historyLength = frameSize / hop + 1 + framesFor (config.historySpanMs) + delayFrames;
    // The peak picker's neighbourhood half-width is 1: at most one peak per two bins.
    peakCapacity = frameSize / 4;

    if (CkvoxfFFT_If::createInstance (&fft, frameSize, 1, hannWindow) != 0 || fft == nullptr)
        throw std::bad_alloc();
    // Edits the transform's own window in place, so each later forward call, including the one on
    // the ramp-weighted frame, uses the raised window.
    float* window = fft->getWindowData();
    for (int i = 0; i < frameSize; ++i)
    {
        const float squared = window[i] * window[i];
        window[i] = squared * squared;
    }

    envelopeEstimator.init (frameSize, sampleRate);
    estimator.init (sampleRate, frameSize, peakCapacity, 20.0f, 1000.0f);
    const int poolSize = estimator.getCandidateCapacity() * (delayFrames + framesFor (config.candidateSpanMs));
    tracker.init (historyLength, poolSize, peakCapacity);

    ring.setSize (historyLength);
    position = -1;
    onsetFrame.setSize (numBins);
    onsetFlags.setSize (peakCapacity);
    // Sized for the longest filter; setTransientClearLength refuses anything above transientWindow
    // for this reason. The lower bound of 1 keeps the buffer from being empty.
    majorityWindow.setSize (std::max (transientWindow, 1));

    transformBuffer.setSize (frameSize);
    weightedFrame.setSize (frameSize);
    timeRamp.setSize (frameSize);
    for (int i = 0; i < frameSize; ++i)
        timeRamp[i] = static_cast<float> (2.0 * i / (frameSize - 1.0) - 1.0);
    product.setSize (numBins);
    binHz.setSize (numBins);
    for (int k = 0; k < numBins; ++k)
        binHz[k] = static_cast<float> (k * sampleRate / frameSize);
    weightedSpectrum.setSize (numBins);
    centring.setSize (numBins);
    for (int k = 0; k < numBins; ++k)
    {
        // Moves the frame's centre to time 0, so a stationary partial has one phase across
        // its main lobe.
        const double angle = k * pi * (frameSize - 1.0) / frameSize;
        *centring.elementAt (k).re = static_cast<float> (std::cos (angle));
        *centring.elementAt (k).im = static_cast<float> (std::sin (angle));
    }
    candidates.setSize (std::max (estimator.getCandidateCapacity(), 1));
    numCandidates = 0;

    clearLength = transientWindow;
    candidateLimit = 1000.0f;
    minimumCandidate = 20.0f;
    tracker.setFrequencyLimit (candidateLimit);
    tracker.setMaxHarmonic (40);
    tracker.setHarmonicTolerance (25.0f);
    candidateThresholdDb = -10.0f;
    tracker.setMatchingTolerance (50.0f);
    setGapTolerance (23.0f);
    tracker.setHarmonicCeiling (3000.0f);
    onsetThreshold = -0.3f;
    attackGain = 1.0f;
    setHoldTime (30.0f);
    smoothingMs = 46.0f;
    correction = 0.0f;
    formantShift = 1.0f;
    globalShift = 1.0f;
    setEnvelopeFrequency (350.0f);
    formantCorrection = false;

    // installTargets keeps the old rows when it refuses a table. Clearing the count first means a
    // refused configuration leaves no targets, not those of an earlier init.
    numTargets = 0;
    installTargets (config.rows, config.numRows);
}

// Drops the pointers without touching the records, which the caller owns. Position returns to -1,
// so the next frame lands in slot 0 and, having no predecessor, starts out as an attack; the
// cleared onsetFrame makes its hold count from that slot. Parameters other than the two formant
// ones keep their values.
void CorvelAnalysis::reset() noexcept
{
    for (int i = 0; i < ring.size(); ++i)
        ring[i] = nullptr;
    position = -1;
    onsetFrame.clear();
    tracker.reset();
    numCandidates = 0;
    formantCorrection = false;
    formantShift = 1.0f;
}

bool CorvelAnalysis::installTargets (const PitchRegion* rows, int numRows) noexcept
{
    // The checks come before the copy, so a refused call leaves the table whole and the copy never
    // runs past the fixed array.
    if (numRows < 0 || numRows > maxTargetRows || (rows == nullptr && numRows > 0))
        return false;
    std::copy (rows, rows + numRows, targets);
    numTargets = numRows;
    // Insertion sort: stable, and the table is small and built nearly in order.
    for (int i = 1; i < numTargets; ++i)
    {
        const PitchRegion row = targets[i];
        int j = i;
        for (; j > 0 && targets[j - 1].frequency > row.frequency; --j)
            targets[j] = targets[j - 1];
        targets[j] = row;
    }
    return true;
}

// The lower bound is the rate init used to size the ring. A slower vibrato would need a longer
// delay: 3 Hz at full depth gives about 110 ms, 10 frames where 5 were planned for.
bool CorvelAnalysis::setVibratoRate (float hz) noexcept
{
    if (isNan (hz) || hz < 5.9f)
        return false;
    vibratoRate = hz;
    updateDelay();
    return true;
}

// The upper bound is the depth init sized the ring for. A depth at or below the capture half-width
// gives a delay of 0, so analyseFrame then returns the very record it was given.
bool CorvelAnalysis::setVibratoDepth (float cents) noexcept
{
    if (isNan (cents) || cents <= 0.0f || cents > 98.0f)
        return false;
    vibratoDepth = cents;
    updateDelay();
    return true;
}

bool CorvelAnalysis::setTransientClearLength (int peaks) noexcept
{
    if (peaks <= 0 || peaks > transientWindow)
        return false;
    clearLength = peaks;
    return true;
}

bool CorvelAnalysis::setCandidateFrequencyLimit (float hz) noexcept
{
    if (isNan (hz) || hz <= 0.0f || hz > 1000.0f)
        return false;
    candidateLimit = hz;
    // The estimator takes both bounds at once, so each of the two range setters passes the other's
    // stored value along with its own.
    estimator.setRange (minimumCandidate, candidateLimit);
    tracker.setFrequencyLimit (hz);
    return true;
}

bool CorvelAnalysis::setMinimumCandidateFrequency (float hz) noexcept
{
    if (isNan (hz) || hz <= 0.0f)
        return false;
    minimumCandidate = hz;
    estimator.setRange (minimumCandidate, candidateLimit);
    return true;
}

bool CorvelAnalysis::setMaxHarmonicNumber (int n) noexcept
{
    if (n <= 0)
        return false;
    tracker.setMaxHarmonic (n);
    return true;
}

bool CorvelAnalysis::setHarmonicTolerance (float cents) noexcept
{
    if (isNan (cents) || cents <= 0.0f)
        return false;
    tracker.setHarmonicTolerance (cents);
    return true;
}

bool CorvelAnalysis::setCandidateThreshold (float db) noexcept
{
    if (isNan (db) || db > 0.0f)
        return false;
    candidateThresholdDb = db;
    return true;
}

bool CorvelAnalysis::setTrackMatchingTolerance (float cents) noexcept
{
    if (isNan (cents) || cents <= 0.0f)
        return false;
    tracker.setMatchingTolerance (cents);
    return true;
}

bool CorvelAnalysis::setGapTolerance (float ms) noexcept
{
    if (isNan (ms) || ms <= 0.0f)
        return false;
    gapFrames = framesFor (ms);
    tracker.setGapFrames (gapFrames);
    return true;
}

bool CorvelAnalysis::setHarmonicCeiling (float hz) noexcept
{
    if (isNan (hz) || hz <= 0.0f)
        return false;
    tracker.setHarmonicCeiling (hz);
    return true;
}

bool CorvelAnalysis::setOnsetThreshold (float threshold) noexcept
{
    if (isNan (threshold) || threshold < -1.0f || threshold > 0.0f)
        return false;
    onsetThreshold = threshold;
    return true;
}

bool CorvelAnalysis::setAttackGain (float gain) noexcept
{
    if (isNan (gain) || gain < 0.0f)
        return false;
    attackGain = gain;
    return true;
}

// Stores frames, not milliseconds, so the value depends on the sampleRate and hop in force at the
// call. detectTransients compares it with the age of an attack.
bool CorvelAnalysis::setHoldTime (float ms) noexcept
{
    if (isNan (ms) || ms <= 0.0f)
        return false;
    holdFrames = framesFor (ms);
    return true;
}

bool CorvelAnalysis::setSmoothingTime (float ms) noexcept
{
    if (isNan (ms) || ms < 0.0f)
        return false;
    smoothingMs = ms;
    return true;
}

bool CorvelAnalysis::setCorrectionAmount (float amount) noexcept
{
    if (isNan (amount))
        return false;
    correction = amount;
    return true;
}

bool CorvelAnalysis::setEnvelopeFrequency (float hz) noexcept
{
    // A resolution of 0 Hz or less would leave the lifter empty and the split undefined.
    if (isNan (hz) || hz <= 0.0f)
        return false;
    envelopeHz = hz;
    envelopeEstimator.setFrequency (hz);
    return true;
}

bool CorvelAnalysis::setFormantShift (float ratio) noexcept
{
    if (isNan (ratio) || ratio <= 0.0f || std::isinf (ratio))
        return false;
    formantShift = ratio;
    return true;
}

bool CorvelAnalysis::setGlobalShift (float ratio) noexcept
{
    if (isNan (ratio) || ratio <= 0.0f || std::isinf (ratio))
        return false;
    globalShift = ratio;
    return true;
}

const AnalysisFrame* CorvelAnalysis::getNewestFrame() const noexcept
{
    return position >= 0 ? ring[position] : nullptr;
}

AnalysisFrame* CorvelAnalysis::analyseFrame (AnalysisFrame* record, const float* const* channels) noexcept
{
    // Refused before the position moves, so a bad call leaves no gap in the ring and the delay
    // count stays right.
    if (record == nullptr || channels == nullptr)
        return nullptr;

    position = (position + 1) % historyLength;
    // Overwrites the pointer stored historyLength calls ago; from here on that older record is no
    // longer referenced by the ring.
    ring[position] = record;
    AnalysisFrame& frame = *record;
    frame.analysisIndex = position;
    frame.peakCount = 0;
    frame.envelopeApplied = false;

    transform (frame, channels);
    pickPeaks (frame);
    detectTransients (frame);
    // Has to follow transform, which compares the phases of channel 0 with those of the weighted
    // spectrum. Turning only one of the two beforehand would spoil that product. The magnitudes
    // are unaffected by the rotation.
    for (int c = 0; c < numChannels; ++c)
        frame.spectra[c].section (0, numBins).multiply (centring.section (0, numBins));

    applyTargets (frame);
    selectCandidates (frame);
    tracker.update (position, frame.peaks.data(), frame.peakCount, candidates.data(), numCandidates);

    // Adding historyLength keeps the remainder from going negative. With D = 5 and H = 40,
    // position 2 looks at slot 37, still empty after a reset; position 5 is the first to find a
    // frame, in slot 0, so the first five calls return null.
    const int delayedSlot = (position - delayFrames + historyLength) % historyLength;
    AnalysisFrame* delayed = ring[delayedSlot];
    if (delayed != nullptr)
    {
        // h = exp (-2.2 hop / (sr · smoothing)): 2.2 time constants make the 10-to-90 % rise.
        const float smoothing = smoothingMs > 0.0f
                                    ? static_cast<float> (std::exp (-2.2 * hop / (sampleRate * smoothingMs / 1000.0)))
                                    : 0.0f;
        // For 46 ms at 44100 Hz and hop 512 the coefficient is exp (-0.555), about 0.574 per
        // frame. A smoothing time of 0 takes the other branch above, which avoids dividing by
        // zero.
        tracker.decide (delayedSlot, position, *delayed, targets, numTargets, correction, smoothing);
    }

    processEnvelope (frame);

    // Works on the newest frame, not the delayed one, so a new attack gain reaches the caller D
    // calls later.
    for (int p = 0; p < frame.peakCount; ++p)
    {
        SpectralPeak& peak = frame.peaks[p];
        if (peak.state == corvelStateAttack)
            for (auto& weight : peak.weights)
                weight *= attackGain;
    }
    return delayed;
}

void CorvelAnalysis::transform (AnalysisFrame& frame, const float* const* channels) noexcept
{
    float* packed = transformBuffer.data();
    for (int c = 0; c < numChannels; ++c)
    {
        fft->forward (packed, channels[c]);
        frame.spectra[c].section (0, numBins).setFromPackedSpectrum (packed);
    }
    const auto spectrum = frame.spectra[0].section (0, numBins);
    spectrum.getMagnitudes (frame.magnitude.all());

    // Where in the frame each band's energy lies: the spectrum of the frame weighted by a ramp
    // from -1 to 1 against the plain spectrum.
    const float* x = channels[0];
    // The ramp goes on before the transform's window, so both spectra of channel 0 carry the same
    // window and differ only by the ramp.
    for (int i = 0; i < frameSize; ++i)
        weightedFrame[i] = timeRamp[i] * x[i];
    fft->forward (packed, weightedFrame.data());
    weightedSpectrum.section (0, numBins).setFromPackedSpectrum (packed);
    const float* plain = frame.spectra[0].real();
    const float* weighted = weightedSpectrum.real();
    // The spectra are read as interleaved real and imaginary parts, which makes this the real part
    // of one times the conjugate of the other. Divided by the plain energy it gives a mean
    // position from -1, the frame's start, to 1, its end; detectTransients does that division per
    // region.
    for (int k = 0; k < numBins; ++k)
        product[k] = plain[2 * k] * weighted[2 * k] + plain[2 * k + 1] * weighted[2 * k + 1];
}

void CorvelAnalysis::pickPeaks (AnalysisFrame& frame) noexcept
{
    const float* m = frame.magnitude.data();
    SpectralPeak* peaks = frame.peaks.data();
    int count = 0;
    // Stays off both end bins so that each peak has two neighbours, which the interpolation below
    // also reads. Strictly above the left but only not below the right yields one peak per
    // plateau: 1, 3, 3, 1 gives a peak at the first 3 alone.
    for (int k = 1; k < numBins - 1 && count < peakCapacity; ++k)
        if (m[k] > m[k - 1] && m[k] >= m[k + 1] && m[k] > 0.0f)
            peaks[count++].initialise (0, k, 0);

    if (count == 0)
    {
        // A frame without peaks has no regions to carry states, so its bins are set directly. Any
        // onset or attack in progress ends here, as the next frame reads these states as its past.
        frame.binState.fill (corvelStateStationary);
        frame.binFrequency.clear();
        frame.peakCount = 0;
        return;
    }

    // Region boundaries at the first minimum between neighbouring peaks.
    peaks[0].regionStart = 0;
    // The regions tile all bins from 0 to numBins - 1 without gap or overlap, which lets later
    // loops fill whole per-bin arrays. The boundary stays below the next peak, because the bin
    // just before a peak is lower than the peak itself.
    for (int i = 0; i + 1 < count; ++i)
    {
        int boundary = peaks[i].peakBin;
        for (int k = boundary + 1; k <= peaks[i + 1].peakBin; ++k)
            if (m[k] < m[boundary])
                boundary = k;
        peaks[i].regionEnd = boundary;
        peaks[i + 1].regionStart = boundary + 1;
    }
    peaks[count - 1].regionEnd = numBins - 1;

    const double binWidth = sampleRate / frameSize;
    for (int i = 0; i < count; ++i)
    {
        const int k = peaks[i].peakBin;
        // Refines the frequency beyond the bin grid, which is 10.77 Hz wide for 4096 samples at
        // 44100 Hz. peakBin keeps the whole bin for looking up per-bin state.
        const auto vertex = interpolation.interpolate ((k - 1) * binWidth, m[k - 1], k * binWidth, m[k], (k + 1) * binWidth, m[k + 1]);
        peaks[i].frequency = static_cast<float> (vertex.x);
        peaks[i].magnitude = static_cast<float> (vertex.y);
    }
    for (int i = 1; i < count; ++i)
    {
        // Whole records move, so each region stays with its peak. applyTargets relies on this
        // ascending order; input that is already sorted costs one comparison per peak.
        const SpectralPeak peak = peaks[i];
        int j = i;
        for (; j > 0 && peaks[j - 1].frequency > peak.frequency; --j)
            peaks[j] = peaks[j - 1];
        peaks[j] = peak;
    }
    frame.peakCount = count;

    // The frequency of the peak covering each bin, for the resynthesis of attacks.
    for (int i = 0; i < count; ++i)
        for (int k = peaks[i].regionStart; k <= peaks[i].regionEnd; ++k)
            frame.binFrequency[k] = peaks[i].frequency;
}

void CorvelAnalysis::detectTransients (AnalysisFrame& frame) noexcept
{
    const int previousSlot = (position - 1 + historyLength) % historyLength;
    const AnalysisFrame* previous = ring[previousSlot];
    // The second test covers a caller passing the same record twice running: pickPeaks has already
    // written to it, so it no longer holds the past.
    if (previous == nullptr || previous == &frame)
    {
        frame.binState.fill (corvelStateAttack);
        return;
    }

    const int count = frame.peakCount;
    SpectralPeak* peaks = frame.peaks.data();
    const float* m = frame.magnitude.data();
    for (int i = 0; i < count; ++i)
    {
        float weighted = 0.0f, energy = 0.0f;
        for (int k = peaks[i].regionStart; k <= peaks[i].regionEnd; ++k)
        {
            weighted += product[k];
            energy += m[k] * m[k];
        }
        // The threshold is negated: -0.3 flags a region whose mean position lies beyond 0.3 on the
        // ramp, about sample 2662 of 4096. A region without energy is never flagged, and the
        // division is skipped.
        onsetFlags[i] = energy > 0.0f && onsetThreshold > -weighted / energy;
    }

    majorityFilter (onsetFlags.data(), count, clearLength, majorityWindow.data());

    for (int i = 0; i < count; ++i)
    {
        SpectralPeak& peak = peaks[i];
        // States are handed on by bin, not by peak, since peaks have no identity from one frame to
        // the next here. The path is stationary, onset approaching while the energy is late,
        // attack once the flag drops, then stationary again after the hold.
        const int before = previous->binState[peak.peakBin];
        const bool flag = onsetFlags[i];
        int state = before;
        bool mark = false;
        if (before == corvelStateUnset || before == corvelStateStationary)
        {
            if (flag)
            {
                state = corvelStateOnsetApproaching;
                mark = true;
            }
        }
        else if (before == corvelStateOnsetApproaching)
        {
            if (! flag)
            {
                state = corvelStateAttack;
                mark = true;
            }
        }
        else if (before == corvelStateAttack)
        {
            // Slot numbers wrap, so the age is taken modulo the ring length: onset slot 38 and
            // current slot 2 with H = 40 give -36, then 4. With a hold of 3 frames the attack
            // covers ages 0 to 3 and ends at 4.
            const int since = ((frame.analysisIndex - onsetFrame[peak.peakBin]) % historyLength + historyLength) % historyLength;
            if (since > holdFrames)
            {
                state = corvelStateStationary;
                mark = true;
            }
        }
        peak.state = state;
        if (mark)
        {
            peak.onsetMarked = true;
            // Each change of state restarts the clock for the whole region, so the hold is counted
            // from the start of the attack, not from the approaching onset.
            for (int k = peak.regionStart; k <= peak.regionEnd; ++k)
                onsetFrame[k] = frame.analysisIndex;
        }
        for (int k = peak.regionStart; k <= peak.regionEnd; ++k)
            frame.binState[k] = state;
    }
}

void CorvelAnalysis::majorityFilter (bool* flags, int count, int width, bool* window) noexcept
{
    const int half = width / 2;
    if (half <= 0 || count < half)
        return;
    for (int i = 0; i < width; ++i)
        window[i] = false;
    // set is the number of true entries the window will still hold once its oldest entry is
    // replaced, which is why push only ever adds to it.
    int write = 0, set = 0;
    auto push = [&] (bool flag) {
        window[write] = flag;
        write = (write + 1) % width;
        set += flag ? 1 : 0;
    };
    for (int i = 0; i < half; ++i)
        push (flags[i]);
    // Filters in place: each pass reads flags[half + i] before writing flags[i], so no result is
    // read back as input. With width 4, the flags 1 0 1 0 0 become 1 1 0 0 0: the gap closes and
    // the thin end drops out.
    for (int i = 0; i < count - half; ++i)
    {
        push (flags[half + i]);
        flags[i] = set >= half;
        // The oldest entry leaves the window at the next push.
        if (window[write])
            --set;
    }
    for (int i = count - half; i < count; ++i)
        flags[i] = false;
}

void CorvelAnalysis::applyTargets (AnalysisFrame& frame) noexcept
{
    if (numTargets == 0)
        return;
    const float top = targets[numTargets - 1].upperBound;
    int row = 0;
    for (int i = 0; i < frame.peakCount; ++i)
    {
        SpectralPeak& peak = frame.peaks[i];
        const float d = peak.frequency;
        if (d > top)
            break;
        // Peaks and rows both ascend, so row never moves back and one pass serves all peaks. A
        // frequency equal to an upper bound belongs to the next row; a peak that falls between
        // rows keeps the ratio it already had.
        while (row < numTargets && d >= targets[row].upperBound)
            ++row;
        if (row < numTargets && d >= targets[row].lowerBound)
            peak.ratios[0] = targets[row].ratioFor (d, correction);
    }
}

void CorvelAnalysis::selectCandidates (AnalysisFrame& frame) noexcept
{
    const int found = estimator.estimate (frame.peaks.data(), frame.peakCount, frame.magnitude.data(), candidates.data());
    int kept = 0;
    float strongest = 0.0f;
    for (int c = 0; c < found; ++c)
    {
        if (frame.peaks[candidates[c].peak].frequency < minimumCandidate)
            continue;
        // Compacts in place, as kept never overtakes c. Candidates below the minimum go first, so
        // a strong low one cannot raise the threshold for the rest.
        candidates[kept++] = candidates[c];
        strongest = std::max (strongest, candidates[c].score);
    }
    // -10 dB is a factor of 0.316, so with a best score of 1 anything under 0.316 is dropped. The
    // setter's upper limit of 0 dB keeps the threshold from rising above the strongest score.
    const float threshold = static_cast<float> (std::pow (10.0, candidateThresholdDb / 20.0)) * strongest;
    numCandidates = 0;
    for (int c = 0; c < kept; ++c)
        if (candidates[c].score >= threshold)
            candidates[numCandidates++] = candidates[c];
}

void CorvelAnalysis::processEnvelope (AnalysisFrame& frame) noexcept
{
    if (! formantCorrection)
    {
        frame.envelopeApplied = false;
        return;
    }
    float* envelope = frame.envelope.data();
    envelopeEstimator.estimate (frame.magnitude.data(), envelope);
    // Taken before the warp, so it is the reciprocal of the frame's own envelope. Taken
    // afterwards, the two arrays would simply cancel.
    for (int k = 0; k < numBins; ++k)
        frame.inverseEnvelope[k] = 1.0f / envelope[k];

    const int order = envelopeEstimator.getOrder();
    // For a frame of 4096 and an order of 128 the split is 2048 / 128 = 16 bins, or 24 with a
    // global shift of 1.5. The clamp comes before the cast to int, so a very large ratio cannot
    // overflow it.
    const double splitValue = order > 0 ? static_cast<double> (frameSize / 2) / order * globalShift : 0.0;
    const int split = static_cast<int> (std::clamp (splitValue, 0.0, static_cast<double> (numBins)));

    // Warps in place; the direction of each walk makes every read see a value not yet
    // written.
    auto warp = [envelope, this] (int first, int end, float factor) {
        if (factor < 1.0f)
        {
            const float last = static_cast<float> (numBins - 1);
            // A factor below 1 reads from higher bins, so the walk goes up: at 0.5, bin 10 takes
            // the value of bin 20. Reads past the top are held at the last bin.
            for (int k = first; k < end; ++k)
                envelope[k] = envelope[static_cast<int> (std::min (static_cast<float> (k) / factor, last))];
        }
        else if (factor > 1.0f)
        {
            // A factor above 1 reads from lower bins, so the walk goes down: at 1.5, bin 23 takes
            // the value of bin 15.
            for (int k = end - 1; k >= first; --k)
                envelope[k] = envelope[static_cast<int> (static_cast<float> (k) / factor)];
        }
    };
    warp (0, split, globalShift);
    warp (split, numBins, formantShift);
    frame.envelopeApplied = true;
}
