/*
 * Turns analysed frames into audio by moving the bins around each spectral peak to a new pitch and
 * overlap-adding the results. synthesiseFrame drives it: it stores the frame in a ring, builds one
 * mixed spectrum per channel peak by peak, then transforms and accumulates it. Stationary peaks
 * stamp their bins in owner with the ring slot, and the onset and attack paths use that stamp to
 * find an older frame to continue from. The shifted and copied buffers are scratch shared by these
 * paths, so a result has to be added to the output before the next one overwrites it.
 */
#include "dsp/corvel/CorvelSynthesis.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float twoPi = 6.2831853071795864769f;
constexpr int hannWindow = 2;

/** Nearest integer, halves away from zero. */
int roundHalfAway (float x) noexcept { return static_cast<int> (x < 0.0f ? std::ceil (x - 0.5f) : std::floor (x + 0.5f)); }

// Works in place on interleaved real and imaginary pairs, with last included and no bounds check,
// so the range has to be clipped beforehand.
void rotate (float* z, int first, int last, float angle) noexcept
{
    const float c = std::cos (angle), s = std::sin (angle);
    for (int k = first; k <= last; ++k)
    {
        const float re = z[2 * k], im = z[2 * k + 1];
        z[2 * k] = re * c - im * s;
        z[2 * k + 1] = re * s + im * c;
    }
}
} // namespace

CorvelSynthesis::~CorvelSynthesis()
{
    CkvoxfFFT_If::destroyInstance (&fft);
}

// Sizes the per-channel buffers before taking the row pointers into them; resizing a buffer later
// without refreshing its rows would leave them dangling. A second call replaces the FFT instance.
void CorvelSynthesis::init (double newSampleRate, int newFrameSize, int newHop, int newNumChannels, float historySpanMs)
{
    kvoxfInitialise (-1);
    CkvoxfFFT_If::destroyInstance (&fft);
    sampleRate = newSampleRate;
    frameSize = newFrameSize;
    hop = newHop;
    numChannels = newNumChannels;
    numBins = frameSize / 2 + 1;

    // Window length in hops, plus the history span rounded up to hops, plus one. With 4096-sample
    // frames, a hop of 512 and 50 ms at 44100 Hz that is 8 + 5 + 1 = 14 slots.
    const int ringLength = frameSize / hop + static_cast<int> (std::ceil (historySpanMs / 1000.0 * sampleRate / hop)) + 1;
    ring.setSize (ringLength);
    position = -1;
    owner.setSize (numBins);

    const int spectrumFloats = 2 * numBins;
    output.setSize (numChannels * spectrumFloats);
    shifted.setSize (numChannels * spectrumFloats);
    copied.setSize (numChannels * spectrumFloats);
    previousOutput.setSize (spectrumFloats);
    accumulator.setSize (numChannels * frameSize);
    outputRows.setSize (numChannels);
    shiftedRows.setSize (numChannels);
    copiedRows.setSize (numChannels);
    sourceRows.setSize (numChannels);
    for (int c = 0; c < numChannels; ++c)
    {
        outputRows[c] = output.data() + c * spectrumFloats;
        shiftedRows[c] = shifted.data() + c * spectrumFloats;
        copiedRows[c] = copied.data() + c * spectrumFloats;
    }

    if (CkvoxfFFT_If::createInstance (&fft, frameSize, 1, hannWindow) != 0 || fft == nullptr)
        throw std::bad_alloc();
    float* window = fft->getWindowData();
    windowValues.setSize (frameSize);
    for (int i = 0; i < frameSize; ++i)
    {
        // Raises the FFT object's own window to its fourth power in place; windowValues keeps a
        // copy for the synthesis side, so the two have to stay equal for norm to fit.
        const float squared = window[i] * window[i];
        window[i] = squared * squared;
        windowValues[i] = window[i];
    }
    packed.setSize (frameSize);
    frameWork.setSize (frameSize);

    inverseCentring.setSize (spectrumFloats);
    for (int k = 0; k < numBins; ++k)
    {
        // This phase ramp amounts to a delay of (frameSize - 1) / 2 samples. It moves the time
        // origin of a spectrum whose phases refer to the frame's centre back to the frame's start.
        const double angle = -k * pi * (frameSize - 1.0) / frameSize;
        inverseCentring[2 * k] = static_cast<float> (std::cos (angle));
        inverseCentring[2 * k + 1] = static_cast<float> (std::sin (angle));
    }

    // Overlap-add gain of analysis and synthesis windows (w⁴ each) at each output position.
    norm.setSize (frameSize);
    Vector<float> sum (frameSize);
    const int overlaps = (frameSize + hop - 1) / hop;
    // Each round adds one squared window and slides the sum by a hop, the same movement the
    // accumulator makes in synthesiseFrame.
    for (int round = 0; round < overlaps; ++round)
    {
        for (int i = 0; i < frameSize; ++i)
            sum[i] += windowValues[i] * windowValues[i];
        std::copy (sum.data() + hop, sum.data() + frameSize, sum.data());
        std::fill (sum.data() + frameSize - hop, sum.data() + frameSize, 0.0f);
    }
    // A position without any window gain gets 0 instead of a division by zero. synthesiseFrame
    // reads only the first hop entries.
    for (int i = 0; i < frameSize; ++i)
        norm[i] = sum[i] > 0.0f ? 1.0f / sum[i] : 0.0f;
}

// The records in the ring are forgotten, not handed back, so whoever owns them has to reclaim them
// separately.
void CorvelSynthesis::reset() noexcept
{
    for (int i = 0; i < ring.size(); ++i)
        ring[i] = nullptr;
    position = -1;
    accumulator.clear();
    owner.clear();
    // The phase memory too: after a reset the output must be that of a fresh engine.
    previousOutput.clear();
}

// The returned rows live in the shared sourceRows table and are valid only until the next call,
// which repoints them at another frame.
float* const* CorvelSynthesis::frameSpectra (const AnalysisFrame& frame) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        sourceRows[c] = frame.spectra[c].real();
    return sourceRows.data();
}

// Mixes into the output spectrum, last included. A negative first is clipped, but a range reaching
// past the top bin is dropped as a whole. A negative weight subtracts, which synthesiseAttack
// relies on.
void CorvelSynthesis::addRange (float* const* src, int first, int last, float weight) noexcept
{
    first = std::max (first, 0);
    if (last >= numBins || first > last)
        return;
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = outputRows[c];
        const float* in = src[c];
        for (int i = 2 * first; i <= 2 * last + 1; ++i)
            out[i] += weight * in[i];
    }
}

// Expects a range already clipped to the spectrum. Bins outside it keep whatever an earlier peak
// left there, so later steps may use only this range.
void CorvelSynthesis::copyToCopyBuffers (const AnalysisFrame& from, int first, int last) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        std::copy (from.spectra[c].real() + 2 * first, from.spectra[c].real() + 2 * last + 2, copiedRows[c] + 2 * first);
}

void CorvelSynthesis::rotateCopyBuffers (int first, int last, float angle) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        rotate (copiedRows[c], first, last, angle);
}

// Translates the region as a block by the distance its peak moves, rather than stretching it, then
// decides the phases. Only the returned range of the shift buffers is meaningful, and the next
// call overwrites it.
CorvelSynthesis::Range CorvelSynthesis::shiftRegion (const SpectralPeak& peak, float ratio, float* const* src) noexcept
{
    const float peakInBins = std::max (peak.frequency / static_cast<float> (sampleRate / frameSize), 0.0f);
    // The distance is in fractional bins: a 440 Hz peak with 10 Hz bins sits at 44, and a ratio of
    // 1.05 moves it by 2.2.
    const float shift = (ratio - 1.0f) * peakInBins;
    const float x = static_cast<float> (std::max (peak.regionStart - 1, 0)) + shift;
    const float startValue = std::ceil (x);
    const float endValue = std::floor (static_cast<float> (peak.regionEnd) + shift);
    // Tested as floats before the conversion to int, because huge values would not fit. The
    // negated comparison also turns a NaN shift into an empty range.
    if (! (startValue <= endValue) || endValue < 0.0f || startValue > static_cast<float> (numBins - 1))
        return {};
    int start = static_cast<int> (std::max (startValue, 0.0f));
    int end = static_cast<int> (std::min (endValue, static_cast<float> (numBins - 1)));
    if (start > end)
        return {};

    // Splits the shift into a whole step s and a fraction f for linear interpolation. A shift of
    // 2.2 gives s = 3 and f = 0.8, so bin k takes 0.2 of bin k - 3 and 0.8 of bin k - 2, which is
    // position k - 2.2.
    const int s = static_cast<int> (std::ceil (shift));
    const float f = static_cast<float> (s) - shift;
    for (int c = 0; c < numChannels; ++c)
    {
        float* dst = shiftedRows[c];
        const float* in = src[c];
        for (int k = start; k <= end; ++k)
        {
            // Source bins outside the spectrum count as zero, so regions at the edges fade out
            // instead of reading out of bounds.
            const int a = k - s, b = k - s + 1;
            const float are = a >= 0 && a < numBins ? in[2 * a] : 0.0f;
            const float aim = a >= 0 && a < numBins ? in[2 * a + 1] : 0.0f;
            const float bre = b >= 0 && b < numBins ? in[2 * b] : 0.0f;
            const float bim = b >= 0 && b < numBins ? in[2 * b + 1] : 0.0f;
            dst[2 * k] = are * (1.0f - f) + bre * f;
            dst[2 * k + 1] = aim * (1.0f - f) + bim * f;
        }
    }

    // A region moved upwards spreads: one more bin continues the slope of the region's top.
    const float width = static_cast<float> (peak.regionEnd - peak.regionStart + 1);
    // width * (ratio - 1) is how many bins the region would grow if it were stretched. With 5 bins
    // and ratio 1.05 the threshold is 0.75, so a leftover fraction of 0.2 adds nothing. Below
    // ratio 1 the threshold exceeds 1 and no bin is added.
    if ((static_cast<float> (peak.regionEnd) + shift) - static_cast<float> (end) > 1.0f - width * (ratio - 1.0f) && end < numBins - 1)
    {
        ++end;
        // The distance from the moved top to the extra bin: a top at 48.2 leaves 0.8 to bin 49.
        // Magnitude and phase are both extrapolated that far from the two highest source bins.
        const float d = std::ceil (x) - x;
        const int top = std::min (peak.regionEnd, numBins - 1);
        const int below = std::max (top - 1, 0);
        for (int c = 0; c < numChannels; ++c)
        {
            const float* in = src[c];
            const float m1 = std::hypot (in[2 * top], in[2 * top + 1]);
            const float m0 = std::hypot (in[2 * below], in[2 * below + 1]);
            const float p1 = std::atan2 (in[2 * top + 1], in[2 * top]);
            const float p0 = std::atan2 (in[2 * below + 1], in[2 * below]);
            const float m = m1 + (m1 - m0) * d;
            const float phase = p1 + (p1 - p0) * d;
            shiftedRows[c][2 * end] = m * std::cos (phase);
            shiftedRows[c][2 * end + 1] = m * std::sin (phase);
        }
    }

    if (peak.state == corvelStateStationary && peak.onsetMarked)
    {
        // Here the region keeps its own phases and gains only what the frequency change adds over
        // one hop. A shift of 2.2 bins with frameSize 4096 and hop 512 gives 2π * 2.2 / 8, about
        // 1.73 radians.
        const float angle = twoPi / static_cast<float> (frameSize) * shift * static_cast<float> (hop);
        for (int c = 0; c < numChannels; ++c)
            rotate (shiftedRows[c], start, end, angle);
        return { start, end };
    }

    // Phase propagation: the moved partial continues the phase the previous output frame had
    // at its new position, advanced by one hop of the new frequency.
    const int centre = std::min (roundHalfAway (static_cast<float> (peak.peakBin) * ratio), numBins - 1);
    // The peak's new position, kept inside the spectrum because it indexes the phase memory. That
    // memory is rewritten only after all peaks are done, so every peak sees the previous frame.
    const int memoryBin = std::max (centre, 0);
    const float phase = static_cast<float> (hop) * ratio * peak.frequency / static_cast<float> (sampleRate) * twoPi
                        + std::atan2 (previousOutput[2 * memoryBin + 1], previousOutput[2 * memoryBin]);
    const float cosPhase = std::cos (phase), sinPhase = std::sin (phase);
    float* dst0 = shiftedRows[0];
    // Channel 0 keeps its interpolated magnitudes, but all bins of the region take one common
    // phase.
    for (int k = start; k <= end; ++k)
    {
        const float m = std::hypot (dst0[2 * k], dst0[2 * k + 1]);
        dst0[2 * k] = m * cosPhase;
        dst0[2 * k + 1] = m * sinPhase;
    }
    const int offset = centre - peak.peakBin;
    for (int c = 1; c < numChannels; ++c)
    {
        float* dst = shiftedRows[c];
        const float* in = src[c];
        const float* in0 = src[0];
        for (int k = start; k <= end; ++k)
        {
            const int at = std::clamp (k - offset, 0, numBins - 1);
            // Other channels keep their phase difference to channel 0, measured at the unshifted
            // source bin, so the relation between channels survives the move.
            const float angle = std::atan2 (in[2 * at + 1], in[2 * at]) - std::atan2 (in0[2 * at + 1], in0[2 * at]) + phase;
            const float m = std::hypot (dst[2 * k], dst[2 * k + 1]);
            dst[2 * k] = m * std::cos (angle);
            dst[2 * k + 1] = m * std::sin (angle);
        }
    }
    return { start, end };
}

int CorvelSynthesis::oldestOwner (const AnalysisFrame& frame, const SpectralPeak& peak, int& bin) const noexcept
{
    const int ringLength = ring.size();
    int oldest = -1;
    bin = peak.regionStart;
    for (int k = std::max (peak.regionStart, 0); k <= std::min (peak.regionEnd, numBins - 1); ++k)
    {
        // Ring distance in frames; the second modulo handles wrap-around. With 14 slots, current
        // slot 2 and owner 12, the remainder is -10 and the age 4.
        const int age = ((frame.synthesisIndex - owner[k]) % ringLength + ringLength) % ringLength;
        if (age > oldest)
        {
            oldest = age;
            bin = k;
        }
    }
    return oldest;
}

// Replaces the region with an extrapolation of the older frame that last held it as stationary,
// using that frame's own peaks and ratios.
void CorvelSynthesis::synthesiseOnset (AnalysisFrame& frame, SpectralPeak& peak) noexcept
{
    int bin = 0;
    const int age = oldestOwner (frame, peak, bin);
    // Age 0 means the stamp names the current frame's own slot, and -1 an empty region. Neither
    // offers older material, so the frame's own bins are added unmoved.
    const AnalysisFrame* older = age > 0 ? ring[owner[bin]] : nullptr;
    if (older == nullptr)
    {
        addRange (frameSpectra (frame), peak.regionStart, peak.regionEnd, 1.0f);
        return;
    }

    // The onset has not happened yet in the older frame: continue what was there.
    const float binHz = static_cast<float> (sampleRate / frameSize);
    const float low = static_cast<float> (peak.regionStart) * binHz;
    const float high = static_cast<float> (peak.regionEnd + 1) * binHz;
    float* const* copies = copiedRows.data();
    for (int i = 0; i < older->peakCount; ++i)
    {
        const SpectralPeak& q = older->peaks[i];
        if (q.frequency < low || q.frequency > high)
            continue;
        const int first = std::max (q.regionStart - 1, 0);
        const int last = std::min (q.regionEnd, numBins - 1);
        if (first > last)
            continue;
        copyToCopyBuffers (*older, first, last);
        // Advances the old phases by the age * hop samples that have passed since that frame, so
        // that the partial arrives where a steady tone would be now.
        rotateCopyBuffers (first, last, twoPi / static_cast<float> (sampleRate) * static_cast<float> (age * hop) * q.frequency);
        const int entries = std::max (q.ratioCount, 1);
        for (int j = 0; j < entries; ++j)
        {
            if (q.ratios[j] != 1.0f)
            {
                peak.ratios[j] = q.ratios[j];
                peak.weights[j] = q.weights[j];
                const Range range = shiftRegion (q, q.ratios[j], copies);
                if (range.isValid())
                    addRange (shiftedRows.data(), range.first, range.last, q.weights[j]);
            }
            else
            {
                addRange (copies, first, last, q.weights[j]);
            }
        }
    }
}

// Splits the region into a part predicted from an older frame, which is transposed, and the
// remainder, which is not. With a single ratio of 1 nothing moves and the split is skipped.
void CorvelSynthesis::synthesiseAttack (AnalysisFrame& frame, const SpectralPeak& peak) noexcept
{
    const int entries = std::max (peak.ratioCount, 1);
    if (entries == 1 && peak.ratios[0] == 1.0f)
    {
        addRange (frameSpectra (frame), peak.regionStart, peak.regionEnd, peak.weights[0]);
        return;
    }

    int bin = 0;
    const int age = oldestOwner (frame, peak, bin);
    const AnalysisFrame* older = ring[owner[bin]];
    const int first = std::max (peak.regionStart - 1, 0);
    const int last = std::min (peak.regionEnd, numBins - 1);
    if (older == nullptr || first > last)
    {
        addRange (frameSpectra (frame), peak.regionStart, peak.regionEnd, 1.0f);
        return;
    }

    // What the older stationary spectrum explains is moved; the new part of the attack stays
    // where it is.
    copyToCopyBuffers (*older, first, last);
    rotateCopyBuffers (first, last, static_cast<float> (age * hop) * twoPi / static_cast<float> (sampleRate) * older->binFrequency[peak.peakBin]);
    // Adding the frame and subtracting the prediction leaves the new energy in place. If a bin
    // holds 1.0 and the prediction 0.7 in phase, 0.3 stays and 0.7 goes through the ratios below.
    addRange (frameSpectra (frame), first, last, 1.0f);
    addRange (copiedRows.data(), first, last, -1.0f);
    for (int j = 0; j < entries; ++j)
    {
        if (peak.ratios[j] != 1.0f)
        {
            const Range range = shiftRegion (peak, peak.ratios[j], copiedRows.data());
            if (range.isValid())
                addRange (shiftedRows.data(), range.first, range.last, peak.weights[j]);
        }
        else
        {
            addRange (copiedRows.data(), peak.regionStart, peak.regionEnd, peak.weights[j]);
        }
    }
}

// The output spectrum starts at zero, so bins not reached by any peak's contribution stay silent.
AnalysisFrame* CorvelSynthesis::synthesiseFrame (AnalysisFrame* frame, float* const* outputs) noexcept
{
    output.clear();
    const int ringLength = ring.size();
    // Fetched before the slot is overwritten below; it is null until the ring has gone round once.
    AnalysisFrame* released = position != -1 ? ring[(position + 1) % ringLength] : nullptr;

    if (frame == nullptr)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill (outputs[c], outputs[c] + hop, 0.0f);
        return released;
    }

    position = (position + 1) % ringLength;
    ring[position] = frame;
    frame->synthesisIndex = position;

    // Whitens the caller's record in place, so a frame must be passed in only once. Older frames
    // in the ring stay whitened, and the copies taken from them are too.
    if (frame->envelopeApplied)
        for (int c = 0; c < numChannels; ++c)
            frame->spectra[c].section (0, numBins).multiplyByReal (frame->inverseEnvelope.all());

    for (int p = 0; p < frame->peakCount; ++p)
    {
        SpectralPeak& peak = frame->peaks[p];
        switch (peak.state)
        {
            case corvelStateStationary:
            {
                // Only stationary peaks claim bins, so during an onset or attack the stamps still
                // point to the last steady frame.
                for (int k = std::max (peak.regionStart, 0); k <= std::min (peak.regionEnd, numBins - 1); ++k)
                    owner[k] = frame->synthesisIndex;
                const int entries = std::max (peak.ratioCount, 1);
                for (int j = 0; j < entries; ++j)
                {
                    if (peak.ratios[j] != 1.0f)
                    {
                        const Range range = shiftRegion (peak, peak.ratios[j], frameSpectra (*frame));
                        if (range.isValid())
                            addRange (shiftedRows.data(), range.first, range.last, peak.weights[j]);
                    }
                    else
                    {
                        addRange (frameSpectra (*frame), peak.regionStart, peak.regionEnd, peak.weights[j]);
                    }
                }
                break;
            }
            case corvelStateOnsetApproaching:
                synthesiseOnset (*frame, peak);
                break;
            case corvelStateAttack:
                synthesiseAttack (*frame, peak);
                break;
            default:
                break;
        }
    }

    // The phase memory: only channel 0's phases are ever read, and only at a few bins, so the
    // spectrum is kept and its phases taken when needed.
    std::copy (outputRows[0], outputRows[0] + 2 * numBins, previousOutput.data());

    const float scale = 1.0f / static_cast<float> (frameSize);
    // This loop changes the spectrum in place, which is why the phase memory had to be saved
    // first: it must hold phases without the centring ramp.
    for (int c = 0; c < numChannels; ++c)
    {
        float* spectrum = outputRows[c];
        for (int k = 0; k < numBins; ++k)
        {
            const float re = spectrum[2 * k], im = spectrum[2 * k + 1];
            const float cr = inverseCentring[2 * k], ci = inverseCentring[2 * k + 1];
            // The envelope is applied by output bin, after the peaks have moved, so the partials
            // change pitch under an envelope that this step leaves in place.
            float gain = frame->envelopeApplied ? frame->envelope[k] : 1.0f;
            spectrum[2 * k] = (re * cr - im * ci) * gain;
            spectrum[2 * k + 1] = (re * ci + im * cr) * gain;
        }
        ComplexVector::Section (spectrum, numBins).getPackedSpectrum (packed.data());
        float* samples = frameWork.data();
        fft->inverse (samples, packed.data());

        float* acc = accumulator.data() + c * frameSize;
        for (int i = 0; i < frameSize; ++i)
            acc[i] += samples[i] * scale * windowValues[i];
        // The first hop samples are final, because the next frame starts one hop later and no
        // longer reaches them.
        for (int i = 0; i < hop; ++i)
            outputs[c][i] = acc[i] * norm[i];
        std::copy (acc + hop, acc + frameSize, acc);
        std::fill (acc + frameSize - hop, acc + frameSize, 0.0f);
    }
    return released;
}
