/*
 * Changes the duration and pitch of multichannel float audio with a phase vocoder followed by a
 * resampler. Input queues in per-channel rings; a round takes one analysis step from them, has the
 * vocoder turn it into one synthesis step, resamples that by a drift-corrected pitch ratio and
 * appends it to the held output, from which whole blocks are delivered. Channel 0 must go through
 * the vocoder first in each round, because the peaks and phase rotations found there are applied
 * to the other channels. The engine must be initialised before use, and stretch and pitch are set
 * after a reset and before the first round.
 */
#include "dsp/engines/DuctaraMC.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/VectorLibrary.h"
#include "dsp/foundation/resample/FastResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
/** Frames of the resampler's per-call capacity. */
constexpr int resamplerFrames = 16384;
/** Drift correction never lowers the resampling ratio below this share of the pitch. */
constexpr float lowestDriftShare = 0.2f;

// Wraps a phase into -pi up to, but not including, pi by removing whole turns: 4.0 gives floor
// (7.14 / 6.28) = 1 turn, so -2.28. The argument is double so that large sums lose little
// precision before the wrap.
float principal (double phase) noexcept
{
    return static_cast<float> (phase - twoPi * std::floor ((phase + pi) / twoPi));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Vocoder

CDuctaraMCVocoder::CDuctaraMCVocoder (int newFrameSize, int newSynthesisHop, int newAnalysisHop, int newNumChannels)
    : frameSize (newFrameSize), numBins (newFrameSize / 2 + 1), synthesisHop (newSynthesisHop), analysisHop (newAnalysisHop),
      numChannels (newNumChannels), binLimit (newFrameSize / 2)
{
}

CDuctaraMCVocoder::~CDuctaraMCVocoder()
{
    CkvoxfFFT_If::destroyInstance (&fft);
}

// Kept apart from the constructor because it allocates. A failed transform is reported as
// std::bad_alloc, which CDuctaraMC::init turns into a result code.
void CDuctaraMCVocoder::init()
{
    const int n = frameSize;
    analysisBuffers.setSize (numChannels * n);
    // Spectra are packed into frameSize floats per channel: DC at index 0, Nyquist at index 1,
    // then real and imaginary pairs from index 2 for bin 1 upwards.
    spectra.setSize (numChannels * n);
    accumulators.setSize (numChannels * n);
    previousPhases.setSize (numChannels * numBins);
    // Holds three frames of magnitudes used as a ring, so that propagate can compare the current
    // frame with one or two frames back.
    magnitudes.setSize (3 * numBins);
    analysisPhase.setSize (numBins);
    synthesisPhase.setSize (numBins);
    advance.setSize (numBins);
    expected.setSize (numBins);
    peaks.setSize (numBins);
    candidates.setSize (numBins);
    regionOf.setSize (numBins);
    mapped.setSize (numBins);
    onset.setSize (numBins);
    rotationCos.setSize (numBins);
    rotationSin.setSize (numBins);
    rotation.setSize (numBins);
    regionStart.setSize (numBins);
    regionEnd.setSize (numBins);
    window.setSize (n);
    normalisation.setSize (n);
    oldNormalisation.setSize (n);
    work.setSize (n);
    if (CkvoxfFFT_If::createInstance (&fft, n, 1, 0) != 0 || fft == nullptr)
        throw std::bad_alloc();
    // The window has to exist first, since the normalisation is summed from it.
    buildWindow();
    buildNormalisation (normalisation.data(), synthesisHop);
}

void CDuctaraMCVocoder::buildWindow() noexcept
{
    // A Hamming window raised to a power that grows with the overlap (up to 3).
    const int k = std::min (3, static_cast<int> (std::floor (std::log2 (static_cast<double> (frameSize) / analysisHop + 1.0))));
    // A hop of N/2 gives floor (log2 (3)) = 1, N/4 gives 2, and N/8 or less gives 3.
    const int power = k < 2 ? 1 : k;
    for (int i = 0; i < frameSize; ++i)
        window[i] = static_cast<float> (std::pow (0.53836 - 0.46164 * std::cos (twoPi * i / (frameSize - 1.0)), power));
    // Phase that a tone at the centre of each bin gains over one analysis hop; with a hop of N/4
    // bin 1 gains pi/2. It depends on the hop, so it is rebuilt together with the window.
    for (int k2 = 0; k2 < numBins; ++k2)
        expected[k2] = static_cast<float> (k2 * twoPi * analysisHop / frameSize);
}

// Computes the reciprocal of the squared window sum that has built up at each accumulator
// position. The square comes from windowing twice, in analyse and in synthesise. Position i has
// received this frame at i and earlier frames at i + hop, i + 2 × hop and so on, so positions
// beyond the first hop get the factor for a partly built sum.
void CDuctaraMCVocoder::buildNormalisation (float* out, int hop) const noexcept
{
    for (int i = 0; i < frameSize; ++i)
    {
        double sum = 0.0;
        for (int m = 0; m <= frameSize / hop && i + m * hop <= frameSize; ++m)
        {
            // An index that lands exactly on frameSize wraps to window[0] instead of reading past
            // the array.
            const float w = window[(i + m * hop) % frameSize];
            sum += static_cast<double> (w) * w;
        }
        out[i] = sum > 0.0 ? static_cast<float> (1.0 / sum) : 1.0f;
    }
}

// Switches hops between frames without clearing the signal history. Before the first processed
// frame the tables are rebuilt even for equal hops, and the accumulators need no rescaling.
void CDuctaraMCVocoder::reconfigure (int newSynthesisHop, int newAnalysisHop, float newProduct) noexcept
{
    // Both callers pass the synthesis hop divided by the analysis hop, so equal hops also mean an
    // equal product and nothing is left to update.
    if (processed && newSynthesisHop == synthesisHop && newAnalysisHop == analysisHop)
        return;
    // Must be saved before the rebuild below overwrites it, as the rescaling needs the old and the
    // new factors.
    std::copy (normalisation.data(), normalisation.data() + frameSize, oldNormalisation.data());
    const bool analysisChanged = newAnalysisHop != analysisHop;
    synthesisHop = newSynthesisHop;
    analysisHop = newAnalysisHop;
    if (analysisChanged)
        buildWindow();
    buildNormalisation (normalisation.data(), synthesisHop);
    if (processed)
    {
        // Keeps the level continuous across the change of overlap.
        for (int c = 0; c < numChannels; ++c)
        {
            // Accumulators hold raw sums that are normalised only on output. If a factor goes from
            // 0.5 to 0.25, a sum of 2 becomes 4 and still comes out as 1.
            float* acc = accumulators.data() + c * frameSize;
            for (int i = 0; i < frameSize; ++i)
                acc[i] = acc[i] * oldNormalisation[i] / normalisation[i];
        }
    }
    product = newProduct;
}

// Forgets signal history and lifts the bin limit, but keeps the hops, window, normalisation and
// product. Clearing processed also makes the next reconfigure rebuild its tables without
// rescaling.
void CDuctaraMCVocoder::reset() noexcept
{
    analysisBuffers.clear();
    spectra.clear();
    accumulators.clear();
    previousPhases.clear();
    magnitudes.clear();
    analysisPhase.clear();
    synthesisPhase.clear();
    advance.clear();
    onset.clear();
    binLimit = frameSize / 2;
    previousProduct = 1.0f;
    currentMagnitude = 0;
    numPeaks = 0;
    processed = false;
}

// Changing the flag clears the stored phases, so the next frame's advance is measured from phase
// zero; repeating the same value has no effect.
void CDuctaraMCVocoder::setPhaseMemoryPerChannel (bool on) noexcept
{
    if (on != phaseMemoryPerChannel)
        previousPhases.clear();
    phaseMemoryPerChannel = on;
}

// Slides the frame left by one analysis hop and appends exactly analysisHop new samples. It is
// also called on its own while the engine primes the first frame.
void CDuctaraMCVocoder::shiftInput (int channel, const float* input) noexcept
{
    float* buffer = analysisBuffers.data() + channel * frameSize;
    std::memmove (buffer, buffer + analysisHop, sizeof (float) * static_cast<size_t> (frameSize - analysisHop));
    std::copy (input, input + analysisHop, buffer + frameSize - analysisHop);
}

void CDuctaraMCVocoder::analyse (int channel) noexcept
{
    const float* buffer = analysisBuffers.data() + channel * frameSize;
    const int half = frameSize / 2;
    // Zero-phase frame: the centre of the windowed frame moves to sample 0.
    for (int i = 0; i < frameSize; ++i)
    {
        const int from = (i + half) % frameSize;
        work[i] = buffer[from] * window[from];
    }
    float* spectrum = spectra.data() + channel * frameSize;
    fft->forward (spectrum, work.data());
    // Together with the 0.5 in synthesise this puts a factor of 1 / N on the forward and inverse
    // transform pair.
    kvoxfKernelTable.kvoxfMulConst (spectrum, 2.0f / static_cast<float> (frameSize), frameSize);
}

// Turns a measured phase advance into the nearest bin of the frequency behind it. With N = 4096
// and a hop of 1024, an advance of 15.71 maps to bin 10. Results at or below zero fall back to the
// bin itself, and high ones stop at N/2 - 1.
int CDuctaraMCVocoder::mappedBin (int bin) const noexcept
{
    const double m = std::floor (frameSize / (twoPi * analysisHop) * advance[bin] + 0.5);
    if (m <= 0.0)
        return bin;
    if (m > frameSize / 2 - 1)
        return frameSize / 2 - 1;
    return static_cast<int> (m);
}

// Selects the bins whose phases will drive their surroundings. It needs this frame's advance and
// magnitudes, and ends by giving each bin below the limit a region.
void CDuctaraMCVocoder::findPeaks() noexcept
{
    // A bin limit of 0 still leaves one bin, so the peak list and its first region are not empty.
    const int limit = std::clamp (binLimit, 1, frameSize / 2);
    const float* mag = magnitudes.data() + currentMagnitude * numBins;
    for (int j = 0; j < limit; ++j)
        mapped[j] = mappedBin (j);

    int count = 0;
    const int firstTested = std::max (1, frameSize / 256);
    for (int j = 1; j < std::min (firstTested, limit); ++j)
        candidates[count++] = j;
    // A tone pulls the bins below it upwards and those above it downwards. The candidate is where
    // the offset stops being positive: offsets of +2, +1, 0, -1 mark the third bin.
    for (int j = firstTested; j < limit; ++j)
        if (mapped[j] - j <= 0 && mapped[j - 1] - (j - 1) > 0)
            candidates[count++] = j;

    // Below N/256 every bin is a candidate and kept. Above, a candidate must be at least as
    // loud as the edge bins of its region (up to N/8) or its neighbouring candidates: a bin's
    // measured frequency is unambiguous only within N / (2 x analysis hop) bins while a tone's
    // main lobe is wider, so the outer bins of every tone alias to both sides of it and turn
    // up as quiet candidates; kept, they took the lobe's edges with a wrong phase advance
    // (a pure tone came out at 25 to 40 dB SNR in the efficient modes).
    const int lowBand = firstTested;
    const int midBand = std::min (frameSize / 8, limit);
    numPeaks = 0;
    for (int c = 0; c < count; ++c)
    {
        const int p = candidates[c];
        const bool hasLeft = c > 0, hasRight = c + 1 < count;
        bool keep = true;
        if (p >= lowBand && p < midBand)
        {
            // Compared with the edge bins of its region; an end candidate only on the side
            // that has a neighbour.
            if (hasLeft)
            {
                const int neighbour = candidates[c - 1];
                int edge = p;
                // Walks outwards while bins still map at least as close to p as to the
                // neighbouring candidate; the last such bin is the edge. If the first step already
                // fails, the edge is p itself and the test passes.
                for (int b = p - 1; b > neighbour && std::abs (mapped[b] - p) <= std::abs (mapped[b] - neighbour); --b)
                    edge = b;
                keep = keep && mag[p] >= mag[edge];
            }
            if (hasRight)
            {
                const int neighbour = candidates[c + 1];
                int edge = p;
                for (int b = p + 1; b < neighbour && std::abs (mapped[b] - p) <= std::abs (mapped[b] - neighbour); ++b)
                    edge = b;
                keep = keep && mag[p] >= mag[edge];
            }
        }
        else if (p >= midBand)
        {
            // The neighbours are taken from the candidate list, not from the kept peaks, so a
            // candidate can lose to one that is itself dropped. Equal loudness keeps both.
            keep = (! hasLeft || mag[p] >= mag[candidates[c - 1]]) && (! hasRight || mag[p] >= mag[candidates[c + 1]]);
        }
        if (keep)
            peaks[numPeaks++] = p;
    }
    // L - 1 closes the list. It is added after the last peak rather than put in its place: when
    // few candidates survive (a pure tone, small analysis hops, a lowered bin limit) the last
    // one is the tone itself, and replacing it locked the tone's phase to the bin limit's.
    if (numPeaks == 0 || (peaks[numPeaks - 1] != limit - 1 && numPeaks < numBins))
        ++numPeaks;
    // Either fills the added entry or rewrites the same value. The list therefore has at least one
    // peak, rises strictly and ends at limit - 1, which assignRegions needs to reach each bin
    // below the limit.
    peaks[numPeaks - 1] = limit - 1;

    assignRegions (mag, limit);
}

void CDuctaraMCVocoder::assignRegions (const float* mag, int limit) noexcept
{
    // Regions are contiguous and each holds its peak; between two neighbouring peaks the
    // boundary is the quietest bin (the upper region starts there). Assigning every bin to the
    // peak nearest its mapped bin let bins whose measured frequency aliases (a tone's outer
    // main lobe, or a single quiet bin of noise) hand part or all of a tone's lobe to another
    // peak, whose phase then drove it.
    for (int j = 0; j <= peaks[0] && j < limit; ++j)
        regionOf[j] = 0;
    for (int k = 0; k + 1 < numPeaks; ++k)
    {
        // With peaks at 4 and 8 and magnitudes 0.5, 0.1 and 0.3 between them, the boundary is 6:
        // bin 5 joins the lower peak and 6 to 8 the upper. When no bin between is quieter than the
        // upper peak, the boundary stays at that peak and the bins between go to the lower one.
        const int lower = peaks[k], upper = peaks[k + 1];
        int boundary = upper;
        for (int j = lower + 1; j < upper; ++j)
            if (mag[j] < mag[boundary])
                boundary = j;
        for (int j = lower + 1; j < boundary; ++j)
            regionOf[j] = k;
        for (int j = boundary; j <= upper; ++j)
            regionOf[j] = k + 1;
    }
}

// Finds one phase rotation per region from its peak. Turning a whole region by the same angle
// keeps the phase differences between its bins, and so the shape of the tone's lobe.
void CDuctaraMCVocoder::propagate() noexcept
{
    const int limit = std::clamp (binLimit, 1, frameSize / 2);
    const float* current = magnitudes.data() + currentMagnitude * numBins;
    // The index was advanced before this call, so with the current frame in slot 0 the previous
    // one is in slot 2 and the one before that in slot 1.
    const int previousIndex = (currentMagnitude + 2) % 3, beforeIndex = (currentMagnitude + 1) % 3;
    const bool usePrevious = previousProduct > 1.0f && analysisHop == frameSize / 4;
    const float* older = magnitudes.data() + (usePrevious ? previousIndex : beforeIndex) * numBins;

    // Regions are the runs of bins assigned to each peak, in order.
    int start = 0;
    for (int k = 0; k < numPeaks; ++k)
    {
        int end = start;
        while (end < limit && regionOf[end] == k)
            ++end;
        regionStart[k] = start;
        regionEnd[k] = end;
        start = end;

        // An onset is a region whose change carries more energy than the older frame had. Going
        // from 0.1 to 0.25 gives 0.0225 / 0.01 = 2.25 and counts; going to 0.15 gives 0.25 and
        // does not. The tiny starting reference avoids dividing by zero after silence, and a
        // region that merely falls silent does not exceed 1.
        double change = 0.0, reference = 1e-24;
        for (int j = regionStart[k]; j < end; ++j)
        {
            const double d = current[j] - older[j];
            if (std::abs (d) > 1e-7)
                change += d * d;
            reference += static_cast<double> (older[j]) * older[j];
        }
        onset[k] = change / reference > 1.0;

        // Every peak advances from its own last synthesis phase before any region's bins are
        // rewritten.
        const int p = std::min (peaks[k], numBins - 1);
        // At an onset the rotation becomes zero, so the region keeps its measured phases and the
        // attack stays sharp. Otherwise the peak moves on from its last synthesis phase by the
        // measured advance, scaled by the stretch of the previous frame.
        const double phase = onset[k] ? analysisPhase[p] : synthesisPhase[p] + static_cast<double> (previousProduct) * advance[p];
        rotation[k] = principal (phase - analysisPhase[p]);
    }
    for (int k = 0; k < numPeaks; ++k)
    {
        rotationCos[k] = std::cos (rotation[k]);
        rotationSin[k] = std::sin (rotation[k]);
        for (int j = regionStart[k]; j < regionEnd[k]; ++j)
            synthesisPhase[j] = principal (static_cast<double> (analysisPhase[j]) + rotation[k]);
    }
    // Stored after use, because the loop above needs the ratio that was in force when the last
    // frame was written.
    previousProduct = product;
}

// Applies the rotations found from channel 0 to this channel's own spectrum. As all channels turn
// by the same angles, the phase relations between them survive.
void CDuctaraMCVocoder::rotateChannel (int channel) noexcept
{
    const int limit = std::clamp (binLimit, 1, frameSize / 2);
    float* s = spectra.data() + channel * frameSize;
    // DC: 2 × (half its magnitude) × cos (its phase rotated).
    s[0] = s[0] * rotationCos[regionOf[0]];
    s[1] = 0.0f; // Nyquist lies at or above the bin limit
    for (int k = 1; k < frameSize / 2; ++k)
    {
        // Bins from the limit upwards have no region this frame, so they are silenced before
        // regionOf is read.
        if (k >= limit)
        {
            s[2 * k] = s[2 * k + 1] = 0.0f;
            continue;
        }
        const int r = regionOf[k];
        // Both parts are copied first, since writing the real part would spoil the input of the
        // imaginary one.
        const float re = s[2 * k], im = s[2 * k + 1];
        s[2 * k] = re * rotationCos[r] - im * rotationSin[r];
        s[2 * k + 1] = re * rotationSin[r] + im * rotationCos[r];
    }
}

// Overlap-adds one frame and emits the synthesisHop samples that no later frame will touch. The
// half-frame offset undoes the centring done in analyse.
void CDuctaraMCVocoder::synthesise (int channel, float* output) noexcept
{
    const int half = frameSize / 2;
    fft->inverse (work.data(), spectra.data() + channel * frameSize);
    float* acc = accumulators.data() + channel * frameSize;
    for (int i = 0; i < frameSize; ++i)
        acc[i] += 0.5f * work[(i + half) % frameSize] * window[i];
    for (int i = 0; i < synthesisHop; ++i)
        output[i] = acc[i] * normalisation[i];
    // Moves the unfinished sums to the front only after the output was read, then clears the tail
    // so that the next frame adds to silence there.
    std::memmove (acc, acc + synthesisHop, sizeof (float) * static_cast<size_t> (frameSize - synthesisHop));
    std::fill (acc + frameSize - synthesisHop, acc + frameSize, 0.0f);
}

// Reads analysisHop samples and writes synthesisHop samples. Only channel 0 measures phases and
// finds peaks; the rest reuse that result, so it has to come first in each round.
void CDuctaraMCVocoder::process (int channel, const float* input, float* output) noexcept
{
    shiftInput (channel, input);
    analyse (channel);
    if (channel == 0)
    {
        currentMagnitude = (currentMagnitude + 1) % 3;
        float* mag = magnitudes.data() + currentMagnitude * numBins;
        const float* s = spectra.data();
        float* previous = previousPhases.data();
        const int half = frameSize / 2;
        // DC and Nyquist are real numbers, so their phase is just 0 or pi, depending on the sign.
        mag[0] = 0.5f * std::abs (s[0]);
        analysisPhase[0] = s[0] < 0.0f ? static_cast<float> (pi) : 0.0f;
        mag[half] = 0.5f * std::abs (s[1]);
        analysisPhase[half] = s[1] < 0.0f ? static_cast<float> (pi) : 0.0f;
        for (int k = 1; k < half; ++k)
        {
            mag[k] = std::hypot (s[2 * k], s[2 * k + 1]);
            analysisPhase[k] = std::atan2 (s[2 * k + 1], s[2 * k]);
        }
        for (int k = 0; k <= half; ++k)
        {
            // Wraps only the deviation from the expected advance. For bin 10 with a hop of N/4,
            // 15.71 is expected; a phase going from 0 to -2.8 leaves a deviation of 0.34, so the
            // advance is 16.05, or about bin 10.2.
            advance[k] = expected[k] + principal (static_cast<double> (analysisPhase[k]) - previous[k] - expected[k]);
            previous[k] = analysisPhase[k];
        }
        findPeaks();
        propagate();
    }
    rotateChannel (channel);
    synthesise (channel, output);
    processed = true;
}

// ---------------------------------------------------------------------------------------------
// Engine

int CDuctaraMCIf::createInstance (CDuctaraMCIf*& out, int maxFramesPerCall, int numChannels, float sampleRate, int mode)
{
    // Cleared first so that each failing path leaves the caller with a null pointer.
    out = nullptr;
    // Only the upper bound is refused here; counts below 1 are raised to 1 by the constructor.
    if (numChannels > 48)
        return kvoxfInvalidArgument;
    kvoxfInitialise (-1);
    auto* engine = new CDuctaraMC (maxFramesPerCall, numChannels, sampleRate, mode);
    if (engine->init() != 0)
    {
        delete engine;
        return kvoxfOutOfMemory;
    }
    out = engine;
    return kvoxfOk;
}

const char* CDuctaraMCIf::getVersion()
{
    return "2.2.15-VelorinPlayer+2ea9160";
}

const char* CDuctaraMCIf::getBuildDate()
{
    return "Oct  4 2025";
}

// The frame doubles with each doubling of the rate, so from 32 kHz to just below 256 kHz it lasts
// between 64 and 128 ms. Its length sets the hops, the latency and the buffer sizes.
int CDuctaraMC::frameSizeFor (float sampleRate) noexcept
{
    if (sampleRate < 32000.0f)
        return 2048;
    if (sampleRate < 64000.0f)
        return 4096;
    if (sampleRate < 128000.0f)
        return 8192;
    if (sampleRate < 256000.0f)
        return 16384;
    return 32768;
}

CDuctaraMC::CDuctaraMC (int newMaxFramesPerCall, int newNumChannels, float newSampleRate, int mode)
    : sampleRate (newSampleRate), numChannels (std::max (newNumChannels, 1)), pitchInner (mode == 2), maxFramesPerCall (newMaxFramesPerCall)
{
    N = frameSizeFor (sampleRate);
    // Above two channels an extra internal channel 0 carries the average of all inputs and steers
    // the phases: 6 channels become 7, with a weight of 1/6.
    internalChannels = numChannels <= 2 ? numChannels : numChannels + 1;
    channelWeight = internalChannels > 2 ? 1.0f / static_cast<float> (internalChannels - 1) : 1.0f;
    ringLength = 16 * N;
    outputCapacity = 16 * N;
    outputLength = maxFramesPerCall;
    analysisHop = pitchInner ? N / 8 : N / 4;
    synthesisHop = analysisHop;
    analysisStep = analysisHop;
    synthesisStep = synthesisHop;
    binLimit = N / 2;
    driftScale = static_cast<float> (N / 2);
}

CDuctaraMC::~CDuctaraMC()
{
    delete vocoder;
    delete resampler;
    for (int c = 0; c < maxInternalChannels; ++c)
    {
        kvoxfFree (rings[c]);
        // The outputs pointers lie in the middle of these blocks, so the allocation itself is what
        // gets freed.
        kvoxfFree (outputAllocations[c]);
    }
}

int CDuctaraMC::init()
{
    try
    {
        vocoder = new CDuctaraMCVocoder (N, synthesisHop, analysisHop, internalChannels);
        vocoder->init();
        // The smallest accepted product, 0.1, yields the least output per analysis hop and so asks
        // for the most input. The query reconfigures the vocoder, which must therefore be
        // initialised by now. A refused query returns -1 and leaves the 16 N minimum.
        ringLength = std::max (16 * N, getMaxInputFramesNeeded (0.1f, 1.0f));
        for (int c = 0; c < internalChannels; ++c)
        {
            rings[c] = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (ringLength), 32));
            std::memset (rings[c], 0, sizeof (float) * static_cast<size_t> (ringLength));
            outputAllocations[c] = static_cast<float*> (kvoxfAllocate (sizeof (float) * 32 * static_cast<size_t> (N), 32));
            std::memset (outputAllocations[c], 0, sizeof (float) * 32 * static_cast<size_t> (N));
            // History before the output position takes the start latency's negative writes.
            outputs[c] = outputAllocations[c] + 16 * N;
        }
        resampler = new CFastResample (internalChannels, resamplerFrames, CFastResample::hermiteType);
        if (resampler->init() != 0)
            return kvoxfOutOfMemory;
    }
    catch (const std::bad_alloc&)
    {
        return kvoxfOutOfMemory;
    }
    product = 1.0f;
    pitch = 1.0f;
    float stretch = product;
    setStretchPitchFitStretch (stretch, 1.0f, false);
    // Comes last because the call above sets forceResample and a start offset. Clearing them lets
    // the default settings bypass the resampler while the ratio is exactly 1.
    reset();
    return kvoxfOk;
}

// Splits the request into a vocoder stretch by stretch × pitch and a resampling by pitch. Hops are
// whole numbers, so one value has to give: fitStretch keeps the pitch and reports the stretch
// obtained, otherwise the stretch is kept and the pitch reported. A refusal returns before any
// state changes.
int CDuctaraMC::setStretchPitch (float stretch, float newPitch, bool fitStretch, float& written, bool glide) noexcept
{
    if (std::isnan (stretch) || std::isnan (newPitch))
        return kvoxfInvalidArgument;
    const float q = stretch * newPitch;
    // Written as a negated range test so that a product that is not a number, such as zero times
    // infinity, is refused as well.
    if (! (q >= 0.1f && q <= 10.0f))
        return kvoxfInvalidArgument;

    // The analysis hop shrinks as the stretch grows, which keeps the synthesis hop at or below
    // 3N/8 and the output frames well overlapped.
    int hopA;
    if (q <= 1.5f)
        hopA = pitchInner ? N / 8 : N / 4;
    else if (q <= 2.2f)
        hopA = N / 8;
    else if (q <= 3.2f)
        hopA = N / 16;
    else if (q <= 4.2f)
        hopA = N / 32;
    else
        hopA = N / 64;
    // Rounds down to an even hop. With N = 4096, stretch 1.5 and pitch 1.2, q is 1.8 and hopA 512,
    // so 921.6 becomes 920 and the realised product 1.797. The result is then either pitch 1.2
    // with stretch 1.497, or stretch 1.5 with pitch 1.198.
    const int hopS = static_cast<int> (static_cast<float> (hopA) * q) & ~1;
    if (hopS <= 0)
        return kvoxfInvalidArgument;
    const float realised = static_cast<float> (hopS) / static_cast<float> (hopA);
    const float finalPitch = fitStretch ? newPitch : realised / stretch;
    // One round's resampled output (the drift correction lowers the ratio to 0.2 × pitch at
    // most) must fit the output buffers behind a block.
    if (! (finalPitch > 0.0f) || static_cast<double> (hopS) / (lowestDriftShare * finalPitch) + std::max (outputLength, 0) > outputCapacity)
        return kvoxfInvalidArgument;

    product = realised;
    pitch = finalPitch;
    written = fitStretch ? product / pitch : pitch;
    inverseProduct = 1.0 / product;
    inversePitch = 1.0f / pitch;

    if (firstCall)
    {
        // A negative fill sends the first output into the history in front of outputs, where it is
        // not delivered. At N = 4096 and pitch 1.25 this skips 1638 frames, or 2048 with glide.
        outHeld = glide ? -(N / 2) : static_cast<int> (-(N / 2) / pitch);
        inputPosition = -(N / 2);
        flushTarget = -(N / 2);
        latencyOffset = 0;
        synthesisStep = hopS;
    }
    vocoder->reconfigure (hopS, hopA, product);
    analysisHop = hopA;
    synthesisHop = hopS;
    analysisStep = hopA;
    synthesisStep = hopS;
    // Drops earlier drift by aiming at the nominal output time. With glide at pitch 1.25 and N =
    // 4096 the target moves 409.6 frames ahead, matching the longer start skip, and driftRatio
    // makes up for it gradually.
    targetPosition = outputTimeTotal - (glide ? (N / 2) / pitch - N / 2 : 0.0);
    forceResample = true;
    return kvoxfOk;
}

// Keeps the pitch and overwrites stretch with the value that the whole-number hops really give; on
// refusal the argument is left as it was.
int CDuctaraMC::setStretchPitchFitStretch (float& stretch, float newPitch, bool glide)
{
    float written = 0.0f;
    const int result = setStretchPitch (stretch, newPitch, true, written, glide);
    if (result == kvoxfOk)
        stretch = written;
    return result;
}

int CDuctaraMC::setStretchPitchFitPitch (float stretch, float& newPitch, bool glide)
{
    float written = 0.0f;
    const int result = setStretchPitch (stretch, newPitch, false, written, glide);
    if (result == kvoxfOk)
        newPitch = written;
    return result;
}

// Raises the ratio when too much output has been made and lowers it when too little has, so errors
// fade over several rounds. As d is at least 1.25 × |x|, the result stays within 0.2 and 1.8 times
// the pitch. At N = 4096 and pitch 1, x = -1000 gives 0.51 and x = -4000 gives 0.2.
float CDuctaraMC::driftRatio (bool lowerBoundPitch) noexcept
{
    if (static_cast<long long> (readTotal - targetPosition) == 0)
        return pitch;
    const double x = readTotal + resamplerTotal - targetPosition;
    const double d = std::max (static_cast<double> (N / 2), 1.25 * std::abs (x));
    driftScale = static_cast<float> (d);
    const float r = static_cast<float> ((x + d) / d * pitch);
    return lowerBoundPitch ? std::max (pitch, r) : r;
}

// Simulates rounds until the output exceeds the block, less the input already queued, rounded up
// to whole hops. Using a ratio no lower than the pitch assumes less output per hop, so the
// estimate leans towards more input. It also stores currentRatio, which getInputPosition and the
// next round read.
int CDuctaraMC::getInputFramesNeeded()
{
    const float r = driftRatio (true);
    currentRatio = r;
    outPerHop = std::max (static_cast<int> (std::floor (synthesisStep / r)), 1);
    long long needed = -inFill;
    for (long long produced = outHeld; produced <= outputLength; produced += outPerHop)
        needed += analysisStep;
    // The first round also has to fill half an analysis window before it can produce anything.
    if (firstCall)
        needed += N / 2;
    needed = (needed + analysisStep - 1) / analysisStep * analysisStep;
    return static_cast<int> (std::max (needed, 0LL));
}

// The block length is remembered: later processFrames calls deliver exactly this many frames.
int CDuctaraMC::getInputFramesNeeded (int outputFrames)
{
    outputLength = outputFrames;
    return getInputFramesNeeded();
}

// Measures by really applying both ways of fitting the request, then applies the kept product and
// pitch again. The larger answer covers whichever fit the caller chooses; a refused setting gives
// -1.
int CDuctaraMC::getMaxInputFramesNeeded (float stretch, float newPitch)
{
    const float keptProduct = product, keptPitch = pitch;
    float p = newPitch;
    if (setStretchPitchFitPitch (stretch, p, true) != kvoxfOk)
        return -1;
    const int first = getInputFramesNeeded();
    float s = stretch;
    if (setStretchPitchFitStretch (s, newPitch, true) != kvoxfOk)
        return -1;
    const int second = getInputFramesNeeded();
    float restoredPitch = keptPitch;
    setStretchPitchFitPitch (keptProduct / keptPitch, restoredPitch, false);
    return std::max (first, second);
}

// Returns counters, clocks and pitch to their start, while hops and product stay. The rings need
// no clearing, since a zero fill makes their contents unreachable.
int CDuctaraMC::reset()
{
    firstCall = true;
    inFill = outHeld = flushed = 0;
    outputTimeTotal = readTotal = targetPosition = resamplerTotal = 0.0;
    inputPosition = 0.0;
    latencyOffset = 0;
    inverseProduct = appliedInverseProduct = 1.0;
    pitch = inversePitch = currentRatio = 1.0f;
    forceResample = false;
    driftScale = static_cast<float> (N / 2);
    resampler->reset();
    vocoder->reset();
    for (int c = 0; c < internalChannels; ++c)
        std::memset (outputAllocations[c], 0, sizeof (float) * 32 * static_cast<size_t> (N));
    return kvoxfOk;
}

int CDuctaraMC::setStereoCouplingMode (int mode)
{
    if (internalChannels != 2)
        return kvoxfOptionNotAvailable;
    stereoIndependent = mode;
    return kvoxfOk;
}

int CDuctaraMC::setFrequencyLimit (float hz)
{
    if (std::isnan (hz))
        return kvoxfInvalidArgument;
    // Rounds up to whole bins: 16000 Hz at 48 kHz with N = 4096 is 1365.3, so 1366. The engine
    // keeps its own copy because runRound combines it with the limit that the pitch requires.
    const double bins = std::ceil (static_cast<double> (hz) / sampleRate * N);
    binLimit = static_cast<int> (std::clamp (bins, 0.0, static_cast<double> (N / 2)));
    vocoder->setBinLimit (binLimit);
    return kvoxfOk;
}

// Takes the input consumed and subtracts what is still waiting as output. One held output frame
// stands for currentRatio vocoder frames, each worth 1 / product input frames.
int64_t CDuctaraMC::getInputPosition()
{
    return static_cast<int64_t> (inputPosition + latencyOffset - static_cast<double> (outHeld) * appliedInverseProduct * currentRatio);
}

// Moves the remaining input to the front, so that rounds can read from index 0. Requests beyond
// the fill are cut to it.
void CDuctaraMC::dropFromRings (int frames) noexcept
{
    frames = std::clamp (frames, 0, inFill);
    for (int c = 0; c < internalChannels; ++c)
        std::memmove (rings[c], rings[c] + frames, sizeof (float) * static_cast<size_t> (inFill - frames));
    inFill -= frames;
}

void CDuctaraMC::dropInputFrames (int frames) noexcept
{
    dropFromRings (frames);
}

void CDuctaraMC::scaleHops (float factor) noexcept
{
    // The negated test also turns away a factor that is not a number.
    if (! (factor > 0.0f))
        return;
    const int hopA = std::clamp (static_cast<int> (analysisHop * factor), 1, N / 2);
    const int hopS = std::clamp (static_cast<int> (synthesisHop * factor) & ~1, 2, N / 2);
    vocoder->reconfigure (hopS, hopA, static_cast<float> (hopS) / static_cast<float> (hopA));
    analysisHop = analysisStep = hopA;
    synthesisHop = synthesisStep = hopS;
}

void CDuctaraMC::setPhaseMemoryPerChannel (bool on) noexcept
{
    vocoder->setPhaseMemoryPerChannel (on);
}

// Consumes one analysis step from each ring and appends the resulting output. Callers make sure
// that a full step is queued, except on the first round, where the priming pads with silence.
void CDuctaraMC::runRound (bool flushing) noexcept
{
    // A new stretch counts for position reports only once a round uses it. With N = 4096 and a
    // product of 2 the offset is 2048 - 1024 = 1024.
    if (inverseProduct != appliedInverseProduct)
    {
        latencyOffset = static_cast<int> (N / 2 - N / 2 * inverseProduct);
        appliedInverseProduct = inverseProduct;
    }
    if (firstCall)
    {
        // Fill the first half of the analysis window; missing input counts as silence.
        const int priming = (N / analysisStep) / 2 - 1;
        const int needed = (priming + 1) * analysisStep;
        if (inFill < needed)
        {
            for (int c = 0; c < internalChannels; ++c)
                std::fill (rings[c] + inFill, rings[c] + needed, 0.0f);
            inFill = needed;
        }
        for (int step = 0; step < priming; ++step)
        {
            for (int c = 0; c < internalChannels; ++c)
                vocoder->shiftInput (c, rings[c]);
            dropFromRings (analysisStep);
        }
        firstCall = false;
    }

    // Saved before it is replaced, as the flushing branch derives its bin limit from the earlier
    // ratio.
    const float previousRatio = currentRatio;
    const float r = driftRatio (false);
    currentRatio = r;
    // The target advances at the nominal pitch and readTotal at the ratio actually used; their
    // difference is the drift corrected in the next round.
    targetPosition += synthesisStep / static_cast<double> (pitch);
    outputTimeTotal += synthesisStep / static_cast<double> (pitch);
    readTotal += synthesisStep / static_cast<double> (r);

    if (flushing)
    {
        // No bins above the Nyquist frequency the resampling leaves.
        const double nyquist = sampleRate / 2.0;
        const double limitHz = std::min (nyquist, nyquist / previousRatio);
        vocoder->setBinLimit (static_cast<int> (std::clamp (std::ceil (limitHz / sampleRate * N), 0.0, static_cast<double> (N / 2))));
    }
    else if (! pitchInner)
    {
        // Resampling by r moves content up by that factor, so at r = 2 only the lower N/4 bins may
        // remain or the rest would alias. This must be set before the vocoder looks for peaks.
        vocoder->setBinLimit (std::min (binLimit, static_cast<int> (std::ceil (N * 0.5 / r))));
    }

    for (int c = 0; c < internalChannels; ++c)
    {
        roundOutputs[c] = outputs[c] + outHeld;
        vocoder->process (c, rings[c], roundOutputs[c]);
    }
    int produced = synthesisStep;
    if (r != 1.0f || forceResample)
    {
        produced = std::max (resampler->process (roundOutputs, synthesisStep, roundOutputs, r), 0);
        // Collects the difference between whole frames produced and the exact count: 1024 / 1.5 is
        // 682.67, so 683 frames add 0.33. Feeding this into driftRatio stops rounding from
        // building up.
        resamplerTotal += produced - synthesisStep / static_cast<double> (r);
    }
    // Done after all channels have read the step, since it shifts every ring.
    dropFromRings (analysisStep);
    outHeld += produced;
    if (flushing)
        flushed += produced;
    inputPosition += analysisStep;
}

// Queues input, runs rounds until a block is ready and delivers it with result 0. A result of -1
// means refused input or not enough output yet; in the latter case the input stays queued. A null
// input asks for the tail to be flushed.
int CDuctaraMC::processFrames (const float* const* input, int frames, float* const* output)
{
    if (input != nullptr && frames > 0)
    {
        // Input beyond the rings' free room is refused whole.
        if (frames > ringLength - inFill)
            return -1;
        for (int i = 0; i < frames; ++i)
        {
            if (internalChannels == 1)
            {
                rings[0][inFill + i] = input[0][i];
            }
            else if (internalChannels == 2)
            {
                const float l = input[0][i], r = input[1][i];
                // Coupled stereo is processed as a weighted sum and difference, which deliver
                // undoes. For l = 1 and r = 0.5 the rings get 0.8 and 0.4; then 1.2 / 1.2 = 1 and
                // 0.4 / 0.8 = 0.5 come back.
                rings[0][inFill + i] = stereoIndependent != 0 ? l : 0.6f * l + 0.4f * r;
                rings[1][inFill + i] = stereoIndependent != 0 ? r : 0.6f * l - 0.4f * r;
            }
            else
            {
                float sum = 0.0f;
                for (int c = 0; c < numChannels; ++c)
                {
                    sum += input[c][i];
                    rings[c + 1][inFill + i] = input[c][i];
                }
                rings[0][inFill + i] = sum * channelWeight;
            }
        }
        inFill += frames;
    }

    while (inFill >= analysisStep && outHeld < outputLength)
        runRound (false);

    if (input == nullptr && inFill < analysisStep)
    {
        // The start skip (N/2 / pitch output frames) and the half frame of input still in the
        // analysis window (N/2 x stretch output frames): N/2 (1 + product) / pitch.
        const double limit = (N / 2) * (1.0 + product) / pitch;
        // At most one padded round runs per call, so a long tail takes several calls.
        if (flushed < limit)
        {
            // The last partial hop is kept and padded with silence.
            for (int c = 0; c < internalChannels; ++c)
                std::fill (rings[c] + inFill, rings[c] + analysisStep, 0.0f);
            inFill = analysisStep;
            runRound (true);
            // Cuts the surplus of the last round. With N = 4096, product 1.5 and pitch 1 the limit
            // is 5120; a fourth round of 1536 frames reaches 6144, so 1024 frames are taken back.
            if (flushed > limit)
            {
                outHeld -= flushed - static_cast<int> (limit);
                flushed = static_cast<int> (limit);
            }
        }
    }

    if (outHeld < outputLength || outputLength <= 0)
        return -1;
    deliver (output, outputLength);
    return 0;
}

// Requires frames to be no more than outHeld, as the size of the move below would otherwise be
// negative; both callers ensure it. Above two channels the steering channel 0 is left out.
void CDuctaraMC::deliver (float* const* output, int frames) noexcept
{
    for (int i = 0; i < frames; ++i)
    {
        if (internalChannels == 1)
        {
            output[0][i] = outputs[0][i];
        }
        else if (internalChannels == 2)
        {
            const float c0 = outputs[0][i], c1 = outputs[1][i];
            output[0][i] = stereoIndependent != 0 ? c0 : (c0 + c1) / 1.2f;
            output[1][i] = stereoIndependent != 0 ? c1 : (c0 - c1) / 0.8f;
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
                output[c][i] = outputs[c + 1][i];
        }
    }
    for (int c = 0; c < internalChannels; ++c)
        std::memmove (outputs[c], outputs[c] + frames, sizeof (float) * static_cast<size_t> (outHeld - frames));
    outHeld -= frames;
}

// Returns the number of frames written, or -1 when nothing could be delivered. As each call adds
// at most one padded round, a count below the block length does not prove that the tail has ended.
int CDuctaraMC::flushOutput (float* const* output)
{
    // Called for its side effect of refreshing currentRatio, which the flushing round uses for its
    // bin limit.
    getInputFramesNeeded();
    if (processFrames (nullptr, 0, output) == 0)
        return outputLength;
    if (outHeld > 0 && outHeld < outputLength)
    {
        const int frames = outHeld;
        deliver (output, frames);
        return frames;
    }
    return -1;
}
