/*
 * Stretches time with a phase vocoder that runs in small steps, turning each analysis hop of input
 * into one synthesis hop of output per channel. A spectrum goes from the input frame through
 * measuring, peak picking and phase propagation to overlap-add, with one stage per call to
 * process. Channel 0 measures the frequencies, finds the peaks and sets the rotations that the
 * other channels reuse, so it has to run first. All channels share one synthesis spectrum, so a
 * channel's propagate and synthesise must finish before the next channel propagates. Call init,
 * then reset, then setParameters before the first process, because the windows and gains are
 * filled by setParameters.
 */
#include "dsp/engines/PhaseVocoderV3mobile.h"

#include "dsp/engines/VocoderFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vocoderframes;

namespace
{
constexpr int historyRows = 32;
constexpr int outOfRangeStage = -512;

// Doubles from 1 until n is reached: 3000 gives 4096, 4096 stays 4096, and zero or a negative n
// gives 1. n may be at most 2^30, the largest power of two a 32-bit int holds.
int powerOfTwoAtLeast (int n)
{
    int f = 1;
    while (f < n)
        f *= 2;
    return f;
}
} // namespace

CPhaseVocoderV3mobile::CPhaseVocoderV3mobile()
{
    kvoxfInitialise (-1);
}

CPhaseVocoderV3mobile::~CPhaseVocoderV3mobile() = default;

// Allocates for the largest N in use, since setParameters changes the frame length without
// reallocating. The windows and the gain table are still zero afterwards.
int CPhaseVocoderV3mobile::init (int N, int newAnalysisHop, int newSynthesisHop, float newFactor, int newNumChannels)
{
    kvoxfInitialise (-1);
    frameLength = N;
    halfFrame = N / 2;
    analysisHop = newAnalysisHop;
    synthesisHop = outputHop = newSynthesisHop;
    numChannels = newNumChannels;
    factor = newFactor;
    fftSize = powerOfTwoAtLeast (N);
    numBins = fftSize / 2;
    frameCount = peakCount = stage = lastStage = 0;
    allPeaks = 0;

    const int F = fftSize, H = F / 2, ch = numChannels;
    inputFrames.init (ch, 2 * N, true);
    spectra.init (ch, F + 1, true);
    outputAccumulator.init (ch, 2 * N, true);
    analysisPhase.init (ch, H + 1, true);
    synthesisPhase.init (ch, H + 1, true);
    magnitudes.init (ch, H + 1, true);
    magnitudeHistory.init (historyRows, H + 1, true);
    synthesisSpectrum.init (1, F, true);
    states.init (1, H, true);
    analysisPhaseCopy.init (1, H + 1, true);
    synthesisPhaseCopy.init (1, H + 1, true);
    currentPhase.init (1, H + 1, true);
    peakSynthesisPhase.init (1, H + 1, true);
    regionFlux.init (1, H, true);
    peakRotation.init (1, H, true);
    rotationCos.init (1, H, true);
    rotationSin.init (1, H, true);
    phaseIncrement.init (1, H, true);
    fftWork.init (2, F, true);
    expectedAdvance.init (1, F, true);
    analysisWindow.init (1, N, true);
    synthesisWindow.init (1, N, true);
    gainTable.init (1, N, true);
    sinCosScratch.init (3, std::max (H, N), true);
    cosineTable.init (1, N, true);
    peakPhaseScratch.init (1, H, true);
    peaks.init (1, H, true);
    peakOfBin.init (1, H, true);
    peakScratch.init (2, 2 * H + regionSearchWidth, true); // candidates, region sums

    fillCosineTable (cosineTable[0], N, sinCosScratch[0], sinCosScratch[1]);
    fft.reset (new CFFT (F));
    factorInForce = factor;
    hopOfFactorInForce = analysisHop;
    return 0;
}

// Zeroing both hops keeps setParameters from returning early next time, and a factor in force of 0
// matches neither window range, so the window is built again whichever factor comes.
void CPhaseVocoderV3mobile::reset() noexcept
{
    halfFrame = frameLength / 2;
    numBins = fftSize / 2;
    analysisHop = synthesisHop = outputHop = lastStage = frameCount = peakCount = stage = 0;
    factorInForce = 0.0f;
    hopOfFactorInForce = 0;
    allPeaks = 0;
    // The cosine table is left out on purpose: init alone fills it, and setParameters needs it to
    // build the windows.
    for (auto* buffer : { &inputFrames, &spectra, &outputAccumulator, &analysisPhase, &synthesisPhase, &magnitudes,
                          &magnitudeHistory, &synthesisSpectrum, &analysisPhaseCopy, &synthesisPhaseCopy,
                          &currentPhase, &peakSynthesisPhase, &regionFlux, &peakRotation, &rotationCos, &rotationSin,
                          &phaseIncrement, &fftWork, &sinCosScratch, &peakPhaseScratch })
        buffer->clear();
    states.clear();
    peaks.clear();
    peakOfBin.clear();
    peakScratch.clear();
}

// May be called between frames with overlap sums still pending. The order matters: those sums are
// scaled by the old gains before buildGainTable replaces them, and the factor in force is left
// alone once frames have run, because propagate still needs it for the hop already made.
void CPhaseVocoderV3mobile::setParameters (int N, int a, int s, float newFactor) noexcept
{
    if (s == synthesisHop && a == analysisHop)
        return;

    if (a != analysisHop)
        fillExpectedAdvance (expectedAdvance[0], a, fftSize);

    const int N0 = frameLength;
    // One window shape serves all factors below 1.5 and another serves the rest, so it is rebuilt
    // when the factor crosses 1.5 or after a reset. Going from 1.2 to 1.4 keeps the window, 1.4 to
    // 1.6 replaces it.
    if (newFactor < 1.5f)
    {
        if (! (factorInForce > 0.0f && factorInForce < 1.5f))
            hammingPower (analysisWindow[0], cosineTable[0], N0, 2);
    }
    else if (! (factorInForce >= 1.5f))
        hammingPower (analysisWindow[0], cosineTable[0], N0, 3);
    std::memcpy (synthesisWindow[0], analysisWindow[0], sizeof (float) * static_cast<size_t> (N0));

    // Pending overlap sums are rescaled from the old gains to the new ones.
    const bool rescale = frameCount != 0;
    // synthesise multiplies by the new gain later, so a pending sum x becomes x * old / new here
    // and leaves as x * old, the level it was accumulated for. Before the first frame there is
    // nothing to rescale.
    if (rescale)
        for (int c = 0; c < numChannels; ++c)
            kvoxfKernelTable.kvoxfMul (outputAccumulator[c], gainTable[0], N0);

    frameLength = N;
    synthesisHop = outputHop = s;
    buildGainTable();

    if (rescale)
        for (int c = 0; c < numChannels; ++c)
            kvoxfKernelTable.kvoxfDiv (outputAccumulator[c], gainTable[0], N0);

    factor = newFactor;
    analysisHop = a;
    // Before any frame the new factor counts at once. Later, the last frame has already moved the
    // output on by the old hop, so propagate advances the phases once more by the old factor and
    // then takes over the new one.
    if (frameCount == 0)
    {
        factorInForce = factor;
        hopOfFactorInForce = analysisHop;
    }
}

// Sums the window products of the frames that overlap at each place. With N = 4096 and a hop of
// 1024, place 100 adds the products at 100, 1124, 2148 and 3172; the next, 4196, lies past the
// frame and ends the loop.
void CPhaseVocoderV3mobile::buildGainTable() noexcept
{
    const int N = frameLength, s = std::max (synthesisHop, 1);
    const float* aw = analysisWindow[0];
    const float* sw = synthesisWindow[0];
    float* gains = gainTable[0];
    const int overlaps = static_cast<int> (std::lround (static_cast<double> (N) / s));
    for (int i = 0; i < N; ++i)
    {
        const float p = aw[i] * sw[i];
        float sum = p;
        for (int k = 1; k <= overlaps && i + k * s <= N; ++k)
        {
            const int j = (i + k * s) % N;
            sum += aw[j] * sw[j];
        }
        // The first half holds the reciprocal of the sum, which synthesise applies to the finished
        // hop. Both halves fall back to 1 where the sum vanishes, which avoids a division by zero.
        if (i <= N / 2)
            gains[i] = sum > 0.0f ? 1.0f / sum : 1.0f;
        else
            gains[i] = sum < 1e-6f ? 1.0f : p / sum;
    }
}

int CPhaseVocoderV3mobile::process (const float* const* input, float* const* output, int step) noexcept
{
    // Only the markers change. A lastStage of 512 lies above every real stage, so a propagate that
    // follows directly counts as a repeat and not as a fresh frame.
    if (step < -511)
    {
        stage = outOfRangeStage;
        lastStage = 512;
        return outputHop;
    }
    if (step < 0)
    {
        // Step -1 feeds channel 0, step -2 channel 1, and so on. The input moves on without being
        // analysed, so spectra and phases keep their last values.
        const int c = -step - 1;
        stage = 0;
        if (c < numChannels)
            shiftInput (c, input != nullptr ? input[c] : nullptr);
        lastStage = 512;
        return outputHop;
    }

    // Step 8, for instance, is channel 1 at stage 3.
    const int c = step / 5;
    stage = step % 5;
    if (c >= numChannels)
        return outputHop;

    switch (stage)
    {
        case 0:
            shiftInput (c, input != nullptr ? input[c] : nullptr);
            analyse (c);
            break;
        case 1:
            measure (c);
            break;
        case 2:
            // Peaks belong to channel 0 and serve all channels, so the frame is counted once here
            // however many channels there are. classify runs a stage later and therefore sees 1
            // for the first frame.
            if (c == 0)
            {
                pickPeaks();
                ++frameCount;
            }
            break;
        case 3:
            propagate (c);
            break;
        default:
        {
            synthesise (c);
            const int N = frameLength;
            float* acc = outputAccumulator[c];
            if (output != nullptr && output[c] != nullptr)
                std::memcpy (output[c], acc, sizeof (float) * static_cast<size_t> (outputHop));
            // The ranges overlap, hence memmove. The output hop must not exceed the frame length,
            // and the freed tail has to be zero because the next frame is added onto it.
            std::memmove (acc, acc + outputHop, sizeof (float) * static_cast<size_t> (N - outputHop));
            std::fill (acc + N - outputHop, acc + N, 0.0f);
            break;
        }
    }
    lastStage = stage;
    return outputHop;
}

void CPhaseVocoderV3mobile::shiftInput (int c, const float* input) noexcept
{
    vocoderframes::shiftInput (inputFrames[c], input, frameLength, analysisHop);
}

void CPhaseVocoderV3mobile::analyse (int c) noexcept
{
    fft->forwardZeroPhase (spectra[c], inputFrames[c], analysisWindow[0], frameLength, 1.0f / static_cast<float> (fftSize));
}

// For channel 0 the phase increment per analysis hop is the expected advance plus the wrapped
// deviation from it. With a last phase of 1.0, an advance of 2.0 and a new phase of 3.5, the
// deviation is 0.5 and the increment 2.5. The last phase must be read before the copy at the end
// overwrites it.
void CPhaseVocoderV3mobile::measure (int c) noexcept
{
    const int F = fftSize, H = F / 2;
    float* phase = currentPhase[0];
    const float* spectrum = spectra[c];
    measureSpectrum (spectrum, magnitudes[c], phase, F);
    if (c == 0)
    {
        float* scratch = sinCosScratch[0];
        std::memcpy (scratch, analysisPhase[0], sizeof (float) * static_cast<size_t> (H));
        kvoxfKernelTable.kvoxfAdd (scratch, expectedAdvance[0], H);
        float* increment = phaseIncrement[0];
        std::memcpy (increment, phase, sizeof (float) * static_cast<size_t> (H));
        kvoxfKernelTable.kvoxfSub (increment, scratch, H);
        kvoxfKernelTable.kvoxfWrapPhase (increment, increment, H);
        kvoxfKernelTable.kvoxfAdd (increment, expectedAdvance[0], H);
        // Bin 0 is real and its phase can only be 0 or pi, so a change of sign would otherwise
        // read as a frequency.
        increment[0] = expectedAdvance[0][0];
        // Moves the rows on so that row 0 takes the newest frame and row r holds the one r frames
        // back, as classify reads them.
        rotateRows (magnitudeHistory);
        std::memcpy (magnitudeHistory[0], magnitudes[0], sizeof (float) * static_cast<size_t> (H + 1));
    }
    // The packed spectrum keeps the real values of bin 0 and bin H in its first two slots, so
    // their phases come from the sign alone.
    phase[0] = spectrum[0] >= 0.0f ? 0.0f : pi;
    phase[H] = spectrum[1] >= 0.0f ? 0.0f : pi;
    std::memcpy (analysisPhase[c], phase, sizeof (float) * static_cast<size_t> (H + 1));
}

void CPhaseVocoderV3mobile::pickPeaks() noexcept
{
    // propagate clamps in the same way, so the bins it rotates are the ones given an owner here.
    const int nb = std::clamp (numBins, 2, fftSize / 2);
    if (allPeaks)
    {
        for (int i = 0; i < nb; ++i)
            peaks[0][i] = peakOfBin[0][i] = i;
        peakCount = nb;
        return;
    }
    PeakPicking p { fftSize, nb, std::max (analysisHop, 1), phaseIncrement[0], magnitudes[0], nullptr,
                    peaks[0], peakOfBin[0], peakScratch[0], peakScratch[1], true };
    peakCount = vocoderframes::pickPeaks (p);
}

// Marks a peak as an onset when its region's flux against an earlier frame exceeds 1. The
// reference lies r frames back: with N = 4096 and a hop of 256 there are 16 hops per frame and r
// is 2, with a hop of 1024 r is 1. Below 4 hops per frame r is 0 and the frame is compared with
// itself.
void CPhaseVocoderV3mobile::classify() noexcept
{
    const int N = frameLength, H = fftSize / 2;
    const int hopsPerFrame = N / std::max (analysisHop, 1);
    int r = hopsPerFrame > 11 ? 2 : hopsPerFrame / 4;
    // Never before the first analysed frame: the rows before it were never filled, and read as
    // silence they made every partial of the second frame an onset.
    if (frameCount >= 2)
        r = std::min (r, frameCount - 1);
    const float* m = magnitudes[0];
    const float* ref = magnitudeHistory[r];
    const int* pk = peaks[0];
    const int* owner = peakOfBin[0];
    KvoxTransientState_t* st = states[0];
    // Too little history for a meaningful reference right after the start.
    const bool tooEarly = frameCount >= 2 && frameCount <= (N / 8) / std::max (analysisHop, 1);
    int bin = 0;
    for (int k = 0; k < peakCount; ++k)
    {
        const int peak = pk[k];
        const int first = bin;
        // One pass over the bins covers all regions, which relies on peaks and owners both being
        // in ascending order.
        while (bin < H && owner[bin] <= peak)
            ++bin;
        regionFlux[0][k] = vocoderframes::regionFlux (m, ref, first, bin);
        st[peak] = (regionFlux[0][k] > 1.0f && ! tooEarly) ? kvoxOnset : kvoxStationary;
    }
    st[0] = kvoxStationary;
}

void CPhaseVocoderV3mobile::propagate (int c) noexcept
{
    const int F = fftSize, H = F / 2;
    // Stage 2 leaves lastStage at 2, so a normal frame is fresh. Calling stage 3 again straight
    // after stage 4 repeats the hop: the same spectrum sounds on with its phases advanced further.
    const bool fresh = lastStage < stage;
    float* out = synthesisSpectrum[0];
    // Bins from nb up are not written below, so this clearing is what silences them. Without any
    // peaks the whole spectrum stays zero.
    kvoxfKernelTable.kvoxfZero (out, F);
    const int nb = std::clamp (numBins, 2, H);

    if (peakCount != 0)
    {
        KvoxTransientState_t* st = states[0];
        const int* pk = peaks[0];
        const float* analysed = analysisPhase[c];
        float* angle = sinCosScratch[0];
        if (c == 0)
        {
            if (fresh)
                classify();
            float* inc = phaseIncrement[0];
            const float* synthesised = synthesisPhase[0];
            const float* advance = expectedAdvance[0];
            float* newPhase = peakPhaseScratch[0];
            // Peaks advance by their frequency times the synthesis hop the last frame moved on by,
            // the factor in force; after a change of the analysis hop that factor is taken per
            // new analysis hop, or every peak would be misplaced against the frames before it.
            const float advanceFactor = hopOfFactorInForce == analysisHop || analysisHop <= 0
                                      ? factorInForce
                                      : factorInForce * static_cast<float> (hopOfFactorInForce) / static_cast<float> (analysisHop);
            for (int k = 0; k < peakCount; ++k)
            {
                const int b = pk[k];
                if (st[b] == kvoxOnset && fresh)
                {
                    // Gives the increment nearest the expected advance that lands on the analysis
                    // phase. With analysed 1.0, synthesised 0.4 and advance 2.0 it is 0.6, so the
                    // new phase is 1.0 and the rotation 0: the attack keeps its analysed phases.
                    // Repeats of this frame go on with that increment.
                    inc[b] = wrapPhase (analysed[b] - synthesised[b] - advance[b]) + advance[b];
                    newPhase[k] = inc[b] + synthesised[b];
                }
                else
                {
                    // A repeated hop must not reset the phase again, or the attack would sound
                    // twice; the peak advances like any other from here on.
                    if (st[b] == kvoxOnset)
                        st[b] = kvoxStationary;
                    newPhase[k] = inc[b] * advanceFactor + synthesised[b];
                }
            }
            // Keeps the phases from growing with the running time and losing float precision.
            kvoxfKernelTable.kvoxfWrapPhase (newPhase, newPhase, peakCount);
            for (int k = 0; k < peakCount; ++k)
            {
                const int b = pk[k];
                peakSynthesisPhase[0][b] = newPhase[k];
                angle[k] = newPhase[k] - analysed[b];
            }
            kvoxfKernelTable.kvoxfSinCos (sinCosScratch[1], sinCosScratch[2], angle, peakCount);
            for (int k = 0; k < peakCount; ++k)
            {
                const int b = pk[k];
                peakRotation[0][b] = angle[k];
                rotationSin[0][b] = sinCosScratch[1][k];
                rotationCos[0][b] = sinCosScratch[2][k];
            }
        }
        // Every other channel's peak phase is its analysis phase plus channel 0's change,
        // analysisPhase[c] - analysisCopy + synthesisCopy, so its rotation is channel 0's rotation,
        // which peakRotation, rotationCos and rotationSin still hold: identical channels stay identical.
        float* phase = synthesisPhase[c];
        // For channel 0 this overwrites the phases the peaks were advanced from, so it has to come
        // after the loops above.
        std::memcpy (phase, analysed, sizeof (float) * static_cast<size_t> (H + 1));
        const float* in = spectra[c];
        const float* mag = magnitudes[c];
        const int* owner = peakOfBin[0];
        // Each bin turns by its peak's rotation, which keeps the phase relations inside a region
        // as analysed. Bin 0 is left out because its slots hold the two real end bins, set below.
        for (int i = 1; i < nb; ++i)
        {
            const int p = owner[i];
            phase[i] += peakRotation[0][p];
            rotateBin (out, in, i, rotationCos[0][p], rotationSin[0][p]);
        }
        out[0] = std::cos (phase[0]) * 2.0f * mag[0];
        out[1] = std::cos (phase[H]) * 2.0f * mag[H];

        if (c == 0)
        {
            std::memcpy (analysisPhaseCopy[0], analysisPhase[0], sizeof (float) * static_cast<size_t> (H + 1));
            std::memcpy (synthesisPhaseCopy[0], synthesisPhase[0], sizeof (float) * static_cast<size_t> (H + 1));
        }
    }
    // Takes effect after channel 0 has used the old factor; the other channels reuse its rotations
    // and do not read it. synthesise then sees the new value.
    factorInForce = factor;
    hopOfFactorInForce = analysisHop;
}

void CPhaseVocoderV3mobile::synthesise (int c) noexcept
{
    // At a factor of exactly 1 the analysed spectrum is used unrotated, unless every bin is its
    // own peak.
    const bool passThrough = factorInForce == 1.0f && ! allPeaks;
    float* frame = fftWork[1];
    float* acc = outputAccumulator[c];
    fft->inverseOverlapAdd (acc, synthesisWindow[0], frameLength, frame, passThrough ? spectra[c] : synthesisSpectrum[0]);
    // Scales just the hop that process copies out next: no later frame adds to it, while the
    // samples behind it still wait for theirs.
    kvoxfKernelTable.kvoxfMul (acc, gainTable[0], synthesisHop);
}
