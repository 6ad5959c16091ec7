#include "dsp/engines/PhaseVocoderV3.h"

#include "dsp/engines/VocoderFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

using namespace vocoderframes;

namespace
{
constexpr int historyRows = 32;
constexpr float smallestNormal = 1.17549435e-38f;
constexpr float normalisationFloor = 1e-5f;
constexpr int outOfRangeStage = -512;
// The onset gate, in fractions of the frame: how far before the earliest sample of a frame's
// content from after the attack it starts (the frequency-domain gains smear an attack over about
// that much), the samples it ends before the onset (the attack rises from there), its ramps, and
// the least share of the overlap a gated place is normalised by.
constexpr int gateMarginDivisor = 8, gateGuardDivisor = 512, gateRampDivisor = 256;
constexpr float leastKeptOverlap = 0.2f;
// An onset gates when the input's energy over a span after its attack is this many times that
// over the span before (6 dB).
constexpr int gateRiseDivisor = 128;
constexpr float gateRise = 4.0f;

int powerOfTwoAtLeast (int n)
{
    int f = 1;
    while (f < n)
        f *= 2;
    return f;
}

void zero (CTBuffer<float>& buffer) noexcept { buffer.clear(); }

// stray[i] = analysed[i] + rotation[i] (bin i's peak rotation) - previous[i] - increment[i] x
// factor, for bins 1 .. n - 1, summed in that order.
void strayFromSteady (float* __restrict stray, const float* __restrict rotation, const float* __restrict analysed,
                      const float* __restrict previous, const float* __restrict increment, float factor, int n) noexcept
{
    for (int i = 1; i < n; ++i)
        stray[i] = analysed[i] + rotation[i] - previous[i] - increment[i] * factor;
}

// energy[i] = magnitude[i]^2 and coherent[i] = energy[i] x cosine[i] for bins 1 .. n - 1.
void weightByEnergy (float* __restrict energy, float* __restrict coherent, const float* __restrict magnitude,
                     const float* __restrict cosine, int n) noexcept
{
    for (int i = 1; i < n; ++i)
    {
        const float e = magnitude[i] * magnitude[i];
        energy[i] = e;
        coherent[i] = e * cosine[i];
    }
}

// For the bins [1, n) after a fresh frame, from each bin's state: the previous state, the history
// row of its last onset (1 for an onset, one older up to historyRows otherwise) and the fresh
// frames that still carry its onset (carried for an onset, none for a pre-onset, one less
// otherwise). Returns whether any bin still carries one.
int advanceOnsetAges (KvoxTransientState_t* __restrict previous, int* __restrict age, int* __restrict left,
                      const KvoxTransientState_t* __restrict state, int carried, int n) noexcept
{
    int stillLeft = 0;
    for (int i = 1; i < n; ++i)
    {
        const KvoxTransientState_t s = state[i];
        previous[i] = s;
        const bool onset = s == kvoxOnset;
        const int older = std::min (age[i] + 1, historyRows), frames = left[i];
        const int fewer = s == kvoxPreOnset ? 0 : frames - (frames > 0 ? 1 : 0);
        age[i] = onset ? 1 : older;
        const int now = onset ? carried : fewer;
        left[i] = now;
        stillLeft |= now > 0 ? 1 : 0;
    }
    return stillLeft;
}
} // namespace

CPhaseVocoderV3::CPhaseVocoderV3()
{
    kvoxfInitialise (-1);
}

CPhaseVocoderV3::~CPhaseVocoderV3() = default;

int CPhaseVocoderV3::init (int N, int newAnalysisHop, int newSynthesisHop, float newFactor, int newNumChannels)
{
    kvoxfInitialise (-1);
    frameLength = N;
    halfFrame = N / 2;
    analysisHop = newAnalysisHop;
    synthesisHop = outputHop = newSynthesisHop;
    numChannels = newNumChannels;
    factor = newFactor;
    factorInForce = 0.0f;
    hopOfFactorInForce = 0;
    fftSize = powerOfTwoAtLeast (N);
    numBins = noiseStartBin = fftSize / 2;
    frameCount = peakCount = stage = lastStage = 0;
    allPeaks = noiseSubstitution = sideInputEnabled = 0;
    markEnabled = 1;

    const int F = fftSize, H = F / 2, ch = numChannels;
    inputFrames.init (ch, slidingRowFrames * N, false);
    spectra.init (ch, F + 1, false);
    sideFrames.init (ch, N, false);
    outputAccumulator.init (ch, slidingRowFrames * N, false);
    frameStart.init (2, ch, false);
    analysisPhase.init (ch, H + 1, false);
    synthesisPhase.init (ch, H + 1, false);
    heldMagnitude.init (ch, H + 1, false);
    sideOverlap.init (ch, 2 * N, false);
    magnitudes.init (ch, H + 1, false);
    magnitudeHistory.init (historyRows, H + 1, false);
    synthesisSpectrum.init (1, F, false);
    states.init (1, H, false);
    previousStates.init (1, H, false);
    peakSynthesisPhase.init (1, H + 1, false);
    regionFlux.init (1, H, false);
    timeCentroid.init (1, H, false);
    peakRotation.init (1, H, false);
    rotationCos.init (1, H, false);
    rotationSin.init (1, H, false);
    phaseIncrement.init (1, H, false);
    timeWeighted.init (1, F, false);
    regionEnergy.init (1, H, false);
    fftWork.init (2, F, false);
    expectedAdvance.init (1, F, false);
    analysisWindow.init (1, N, false);
    synthesisWindow.init (1, N, false);
    windowProduct.init (1, N, false);
    normalisation.init (2, N, false);
    sinCosScratch.init (3, std::max (H, N), false);
    cosineTable.init (1, N, false);
    peakPhaseScratch.init (1, H, false);
    regionCoherence.init (3, H, false);
    sideWindow.init (1, F, false);
    noiseMask.init (1, F, false);
    toneMask.init (1, F, false);
    substitution.init (1, H + 1, true);
    timeRamp.init (1, F, false);
    peaks.init (1, H, false);
    peakOfBin.init (1, H, false);
    peakScratch.init (2, 2 * H + regionSearchWidth, false); // candidates, region sums
    onsetRotation.init (3, H, false);
    carriedBin.init (1, H, false);
    binRotation.init (1, H, false);
    binState.init (1, H, false);
    polarBin.init (1, H, false);
    polarScratch.init (2, H, false);
    onsetFramesLeft.init (1, H, false);
    onsetAge.init (1, H, false);
    steadyPartial.init (1, H, false);
    gateDeficit.init (1, 2 * N, false);
    attackSplice.init (N, ch);
    decayEnvelope.init (N, numChannels);

    fillCosineTable (cosineTable[0], N, sinCosScratch[0], sinCosScratch[1]);
    for (int i = 0; i < F; ++i)
        timeRamp[0][i] = 2.0f * static_cast<float> (i) / static_cast<float> (F) - 1.0f;
    fft.reset (new CFFT (F));
    buildSideWindowUpper (synthesisHop);
    mirrorSideWindow (synthesisHop);
    factorInForce = factor;
    hopOfFactorInForce = analysisHop;
    return 0;
}

void CPhaseVocoderV3::reset() noexcept
{
    halfFrame = frameLength / 2;
    numBins = noiseStartBin = fftSize / 2;
    analysisHop = synthesisHop = outputHop = normalisationPending = pendingAnalysisHop = 0;
    factorInForce = 0.0f;
    hopOfFactorInForce = 0;
    frameCount = peakCount = stage = lastStage = 0;
    binRotationFrame = -1;
    markedPosition = markedOffset = transientOffset = attackOffset = attackOutputOffset = 0;
    onsetGain = onsetGainAlone = 1.0f;
    repeatedSinceFresh = repeatedBeforeThis = 0;
    passThrough = markEnabled = 1;
    allPeaks = noiseSubstitution = sideInputEnabled = 0;
    zero (inputFrames);
    zero (sideFrames);
    zero (substitution);
    substitutionHeld = false;
    zero (outputAccumulator);
    frameStart.clear();
    zero (analysisPhase);
    zero (synthesisPhase);
    zero (heldMagnitude);
    zero (sideOverlap);
    states.clear();
    previousStates.clear();
    zero (magnitudeHistory);
    zero (normalisation);
    std::fill (normalisation[1], normalisation[1] + frameLength, smallestNormal);
    buildSideWindowUpper (synthesisHop);
    mirrorSideWindow (synthesisHop);
    peaks.clear();
    peakOfBin.clear();
    peakScratch.clear();
    onsetFramesLeft.clear();
    onsetBinsLeft = false;
    std::fill (onsetAge[0], onsetAge[0] + fftSize / 2, historyRows);
    steadyPartial.clear();
    tonalHighBand = false;
    zero (gateDeficit);
    gateActive = deficitHeld = false;
    gateAt = gateInputLead = gateFirst = gateEnd = lastInputShift = deficitUntil = 0;
    attackSplice.reset();
    spliceShift = 0;
    decayEnvelope.reset();
}

void CPhaseVocoderV3::buildSideWindowUpper (int hop) noexcept
{
    const int c = fftSize / 2;
    if (c - hop <= 0)
        return;
    float* w = sideWindow[0];
    std::fill (w + c, w + fftSize, 0.0f);
    if (hop > 0)
    {
        const float denominator = static_cast<float> (std::max (2 * hop - 1, 1));
        for (int j = 0; j < hop; ++j)
            w[c + hop - 1 - j] = std::sin (pi * static_cast<float> (j) / denominator);
    }
}

void CPhaseVocoderV3::mirrorSideWindow (int hop) noexcept
{
    const int c = fftSize / 2;
    if (c - hop <= 0)
        return;
    float* w = sideWindow[0];
    std::fill (w, w + c, 0.0f);
    for (int k = 0; k < hop; ++k)
        w[c - 1 - k] = w[c + k];
}

float CPhaseVocoderV3::setParameters (int N, int a, int s, float newFactor) noexcept
{
    pendingAnalysisHop = 0;
    if (! (s == synthesisHop && a == analysisHop))
    {
        const int F = fftSize;
        if (a != analysisHop)
            fillExpectedAdvance (expectedAdvance[0], a, F);

        const int N0 = frameLength;
        int power = 0;
        if (a > N0 / 8)
            power = 1;
        else if (newFactor >= 1.5f && (factorInForce < 1.5f || analysisHop >= N0 / 4))
            power = 3;
        else if (newFactor < 1.5f && (factorInForce <= 0.0f || factorInForce >= 1.5f || analysisHop >= N0 / 4))
            power = 4;
        if (power != 0)
            hammingPower (analysisWindow[0], cosineTable[0], N0, power);

        if (newFactor >= 0.75f && factorInForce < 0.75f)
            std::memcpy (synthesisWindow[0], analysisWindow[0], sizeof (float) * static_cast<size_t> (N0));
        else if (newFactor < 0.75f && (factorInForce <= 0.0f || factorInForce >= 1.0f))
        {
            // A window that rises slowly and falls fast: a compressed frame keeps its attack.
            float* w = synthesisWindow[0];
            for (int i = 0; i < N0 / 2; ++i)
            {
                const float g = 0.5f - 0.5f * cosineTable[0][i];
                float rising = g;
                for (int k = 2; k <= 10 && rising != 0.0f; ++k)
                {
                    rising *= g;
                    if (rising < 1e-20f)
                        rising = 0.0f;
                }
                w[i] = rising;
                w[N0 - 1 - i] = g * g * g;
            }
        }

        std::memcpy (windowProduct[0], analysisWindow[0], sizeof (float) * static_cast<size_t> (N));
        kvoxfKernelTable.kvoxfMul (windowProduct[0], synthesisWindow[0], N);
        normalisationPending = N0 / 2 + s;
        if (noiseSubstitution)
            buildSideWindowUpper (s);

        frameLength = N;
        factor = newFactor;
        synthesisHop = outputHop = s;
        analysisHop = a;

        float whole = 0.0f, firstHop = 0.0f;
        for (int i = 0; i < N / 2; ++i)
        {
            whole += analysisWindow[0][N / 2 + i];
            if (i < s)
                firstHop += analysisWindow[0][N / 2 + i];
        }
        transientGain = firstHop > 0.0f ? std::min (4.0f, whole / firstHop) : 1.0f;
        setMarkedPosition (markedPosition, markEnabled != 0);
        if (frameCount == 0)
        {
            factorInForce = factor;
            hopOfFactorInForce = analysisHop;
        }
    }

    if (factor != 1.0f)
        passThrough = 0;
    return factor;
}

float CPhaseVocoderV3::setParametersAfterNextAnalysis (int N, int a, int s, float newFactor) noexcept
{
    if (a == analysisHop || analysisHop <= 0 || frameCount == 0)
        return setParameters (N, a, s, newFactor);
    const float result = setParameters (N, analysisHop, s, newFactor);
    pendingAnalysisHop = a;
    return result;
}

void CPhaseVocoderV3::setAllPeaks (bool on) noexcept
{
    allPeaks = on;
    if (on)
        passThrough = 0;
}

void CPhaseVocoderV3::setMarkedPosition (int position, bool enable) noexcept
{
    markedPosition = position;
    markEnabled = enable;
    // Without a hop (after reset, before setParameters) there is no offset within a hop.
    if (analysisHop <= 0)
    {
        markedOffset = 0;
        return;
    }
    const int h = analysisHop / 2;
    int wrapped = (position + h) % analysisHop;
    markedOffset = std::max (wrapped - h, -h);
}

int CPhaseVocoderV3::process (const float* const* input, const float* const* side, float* const* output,
                              int step) noexcept
{
    const bool sideUsable = sideInputEnabled && side != nullptr;
    if (step < -511)
    {
        stage = outOfRangeStage;
        lastStage = 512;
        return outputHop;
    }
    if (step < 0)
    {
        const int c = -step - 1;
        stage = 0;
        if (c < numChannels)
            shiftInput (c, input != nullptr ? input[c] : nullptr);
        lastStage = 512;
        return outputHop;
    }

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
            if (sideUsable)
                analyseSide (c, side[c]);
            break;
        case 2:
            if (c == 0)
            {
                pickPeaks();
                ++frameCount;
            }
            break;
        case 3:
            propagate (c, sideUsable && noiseSubstitution);
            if (sideUsable)
            {
                kvoxfKernelTable.kvoxfMul (fftWork[0], noiseMask[0], fftSize);
                kvoxfKernelTable.kvoxfMul (synthesisSpectrum[0], toneMask[0], fftSize);
            }
            break;
        default:
        {
            synthesise (c);
            const int N = frameLength;
            float* acc = accumulator (c);
            if (sideUsable)
            {
                float* sideSignal = fftWork[0];
                fft->inverse (sideSignal, sideSignal);
                float spread = 0.0f;
                kvoxfKernelTable.kvoxfDotProduct (sideSignal, sideSignal, &spread, std::min (N, fftSize));
                kvoxfKernelTable.kvoxfMul (sideSignal, sideWindow[0], std::min (N, fftSize));
                keepSideFrameLevel (c, sideSignal, spread);
                kvoxfKernelTable.kvoxfAdd (sideOverlap[c], sideSignal, N);
                if (! passThrough)
                    kvoxfKernelTable.kvoxfAdd (acc, sideOverlap[c], synthesisHop);
                float* so = sideOverlap[c];
                std::memmove (so, so + outputHop, sizeof (float) * static_cast<size_t> (N - outputHop));
                std::fill (so + N - outputHop, so + N, 0.0f);
                std::fill (so + N / 2, so + N, 0.0f);
                float* sf = sideFrames[c];
                std::memmove (sf + N / 2 - synthesisHop, sf + N / 2, sizeof (float) * static_cast<size_t> (N / 2));
                std::fill (sf + N / 2, sf + N, 0.0f);
            }
            if (c == 0 && spliceShift > 0)
            {
                attackSplice.feed (inputFrame (0), spliceShift);
                attackSplice.setBand (static_cast<float> (numBins) / static_cast<float> (fftSize / 2));
                // Not with repeated hops: the output then moves on by several synthesis hops per
                // analysis, and every frame holds the attack.
                if (! passThrough && ! allPeaks && repeatedBeforeThis == 0)
                    attackSplice.findAttack (inputFrame (0), spliceShift, factor);
                spliceShift = 0;
            }
            attackSplice.capture (c, inputFrame (c));
            attackSplice.apply (c, acc, outputHop);
            if (c == numChannels - 1)
                attackSplice.advance (outputHop);
            if (c == 0)
                decayEnvelope.addFrameCentre (halfFrame);
            decayEnvelope.process (c, acc, outputHop,
                                   ! passThrough && ! allPeaks && repeatedSinceFresh == 0 && repeatedBeforeThis == 0);
            if (output != nullptr && output[c] != nullptr)
                std::memcpy (output[c], acc, sizeof (float) * static_cast<size_t> (outputHop));
            advanceAccumulator (c);
            if (c == numChannels - 1 && deficitHeld)
            {
                float* d = gateDeficit[0];
                std::memmove (d, d + outputHop, sizeof (float) * static_cast<size_t> (N - outputHop));
                std::fill (d + N - outputHop, d + N, 0.0f);
                gateAt -= outputHop;
                deficitUntil -= outputHop;
                deficitHeld = deficitUntil > 0;
                gateEnd = gateFirst = 0;
            }
            if (c == numChannels - 1 && normalisationPending == N / 2)
                mirrorSideWindow (synthesisHop);
            if (c == numChannels - 1 && pendingAnalysisHop != 0)
            {
                // This frame read the larger hop and moved the output on by the new synthesis
                // hop: the next frame's phases advance as the new hops have it.
                const int a = pendingAnalysisHop;
                setParameters (frameLength, a, synthesisHop, factor);
                hopOfFactorInForce = a;
            }
            break;
        }
    }
    lastStage = stage;
    return outputHop;
}

void CPhaseVocoderV3::shiftInput (int c, const float* input) noexcept
{
    shiftInputFrame (c, input);
    decayEnvelope.pushInput (c, input, std::min (analysisHop, frameLength));
    if (c == 0)
        lastInputShift = spliceShift = analysisHop;
    if (c == 0 && markedPosition > -(frameLength / 2))
        markedPosition -= analysisHop;
}

// The frames slide along rows several frames long: a hop moves the frame's start on, and only
// when the row's end is reached is the frame moved back to the row's beginning (instead of every
// frame being moved by one hop each time).
void CPhaseVocoderV3::shiftInputFrame (int c, const float* input) noexcept
{
    const int N = frameLength, hop = std::min (analysisHop, N);
    if (hop <= 0)
        return;
    int& start = frameStart[0][c];
    float* row = inputFrames[c];
    if (start + hop + N > slidingRowFrames * N)
    {
        std::memmove (row, row + start + hop, sizeof (float) * static_cast<size_t> (N - hop));
        start = 0;
    }
    else
        start += hop;
    float* frame = row + start;
    if (input != nullptr)
        std::memcpy (frame + N - hop, input, sizeof (float) * static_cast<size_t> (hop));
    else
        std::fill (frame + N - hop, frame + N, 0.0f);
}

// Everything in the accumulator's row after its frame is zero, so the hop the frame moves on by
// comes in as silence.
void CPhaseVocoderV3::advanceAccumulator (int c) noexcept
{
    const int N = frameLength, hop = std::min (outputHop, N), length = slidingRowFrames * N;
    int& start = frameStart[1][c];
    float* row = outputAccumulator[c];
    if (start + hop + N > length)
    {
        std::memmove (row, row + start + hop, sizeof (float) * static_cast<size_t> (N - hop));
        std::fill (row + N - hop, row + length, 0.0f);
        start = 0;
    }
    else
        start += hop;
}

void CPhaseVocoderV3::analyse (int c) noexcept
{
    const int N = frameLength, F = fftSize;
    float* row0 = fftWork[0];
    float* row1 = fftWork[1];
    // Every spectrum is scaled by 1 / F (a power of two) in the transform's last pass, and the
    // windowed frame in its zero-phase layout (zeros between its ends when the frame is shorter
    // than the transform) is read by its first pass; channel 0 keeps that layout in row 1, written
    // by the same pass (classify reads it), and row 0 takes it weighted by time.
    const float scale = 1.0f / static_cast<float> (F);
    fft->forwardZeroPhase (spectra[c], inputFrame (c), analysisWindow[0], N, scale, c == 0 ? row1 : nullptr);
    if (c != 0)
        return;

    // Weighted by time relative to the frame centre (position 0 of the zero-phase layout: the
    // ramp of F entries from -1, rotated by half), transformed and multiplied with the spectrum
    // into the real cross spectrum Re (T(k) conj X(k)), DC the product of the DC values.
    fft->forwardProductCrossSpectrum (timeWeighted[0], row1, timeRamp[0], F / 2, scale, spectra[0], row0);
}

void CPhaseVocoderV3::measure (int c) noexcept
{
    const int F = fftSize, H = F / 2;
    // This frame's phases are measured in place of the last frame's; channel 0 first takes the
    // phases the last frame's would advance to, which its frequencies are measured against.
    float* phase = analysisPhase[c];
    float* expected = sinCosScratch[0];
    const float* advance = expectedAdvance[0];
    if (c == 0)
        for (int i = 0; i < H; ++i)
            expected[i] = phase[i] + advance[i];
    const float* spectrum = spectra[c];
    measureSpectrum (spectrum, magnitudes[c], phase, F);
    if (c == 0)
    {
        float* increment = phaseIncrement[0];
        for (int i = 0; i < H; ++i)
            increment[i] = phase[i] - expected[i];
        kvoxfKernelTable.kvoxfWrapPhase (increment, increment, H);
        kvoxfKernelTable.kvoxfAdd (increment, advance, H);
        increment[0] = advance[0];
        // The first frame after a reset has no earlier phases to measure against: every bin is
        // taken at its centre frequency.
        if (frameCount == 0)
            std::memcpy (increment, advance, sizeof (float) * static_cast<size_t> (H));

        rotateRows (magnitudeHistory);
        std::memcpy (magnitudeHistory[0], magnitudes[0], sizeof (float) * static_cast<size_t> (H + 1));
    }
    phase[0] = spectrum[0] >= 0.0f ? 0.0f : pi;
    phase[H] = spectrum[1] >= 0.0f ? 0.0f : pi;
}

void CPhaseVocoderV3::analyseSide (int c, const float* side) noexcept
{
    const int N = frameLength, F = fftSize;
    if (c == 0)
    {
        kvoxfKernelTable.kvoxfZero (noiseMask[0], F);
        noiseMask[0][0] = noiseMask[0][1] = 1.0f;
        std::fill (toneMask[0], toneMask[0] + F, 1.0f);
    }
    if (side != nullptr)
        std::memcpy (sideFrames[c] + N / 2, side, sizeof (float) * static_cast<size_t> (synthesisHop));
    float* row0 = fftWork[0];
    kvoxfKernelTable.kvoxfZero (row0, F);
    std::memcpy (row0, sideFrames[c], sizeof (float) * static_cast<size_t> (N));
    kvoxfKernelTable.kvoxfMul (row0, sideWindow[0], std::min (N, F));
    fft->forward (row0, row0);
    kvoxfKernelTable.kvoxfMulConst (row0, 1.0f / static_cast<float> (F), F);
}

void CPhaseVocoderV3::pickPeaks() noexcept
{
    const int nb = std::clamp (numBins, 2, fftSize / 2);
    if (allPeaks)
    {
        for (int i = 0; i < nb; ++i)
            peaks[0][i] = peakOfBin[0][i] = i;
        peakCount = nb;
        return;
    }
    PeakPicking p { fftSize, nb, std::max (analysisHop, 1), phaseIncrement[0], magnitudes[0], previousStates[0],
                    peaks[0], peakOfBin[0], peakScratch[0], peakScratch[1], false };
    peakCount = vocoderframes::pickPeaks (p);
}

void CPhaseVocoderV3::classify() noexcept
{
    const int N = frameLength, F = fftSize, H = F / 2;
    const int L = std::max (1, F / 256);
    const float w = std::min (1.0f, static_cast<float> (analysisHop) / static_cast<float> (N / 8));
    const bool wide = allPeaks != 0;
    const float low = wide ? -0.5f : -0.2f;
    const float high = wide ? 0.5f : 0.1f;
    const float global = wide ? -0.5f : (factor >= 1.5f ? -0.25f : -0.225f);

    const int hop = std::max (analysisHop, 1);
    // The reference lies about a quarter frame back, but never before the first analysed
    // frame: the rows before it were never filled, and read as silence they made every partial
    // of the second frame an onset (its phase reset against the first frame's).
    const int r = std::min ((N / hop) / 4 + 1, std::max (frameCount - 1, 1));
    const float* m = magnitudes[0];
    // A region measures its change against the frame of its last onset when that is more
    // recent than the reference: against the older frame the decay after an attack counted as
    // another onset one or two frames later, and that frame's phase reset came out of step with
    // the frames propagated from the first, leaving a hole in the decay. Only down to the
    // analysis hop of products up to 3.2 (N / 16): with smaller hops (repeated analyses) the
    // onsets that follow are what keeps a click where the position says.
    const int* age = onsetAge[0];
    const bool fromLastOnset = analysisHop >= N / 16;
    const auto referenceFor = [&] (int first, int end) {
        int row = r;
        for (int b = first; fromLastOnset && b < end; ++b)
            row = std::min (row, age[b]);
        return magnitudeHistory[std::max (row, 1)];
    };
    const float* tw = timeWeighted[0];
    const int* pk = peaks[0];
    const int* owner = peakOfBin[0];
    KvoxTransientState_t* st = states[0];
    float* flux = regionFlux[0];
    float* centroid = timeCentroid[0];
    float* energy = regionEnergy[0];

    st[0] = kvoxStationary;
    flux[0] = 0.0f;
    centroid[0] = 0.0f;

    // The lowest bins form one group.
    float lowEnergy = 0.0f, toneEnergy = 1e-24f, toneCentroid = 0.0f;
    {
        float groupEnergy = 0.0f, groupWeighted = 0.0f;
        for (int b = 1; b < L; ++b)
        {
            const float e = m[b] * m[b];
            groupEnergy += e;
            groupWeighted += tw[b];
            if (b <= L / 2)
                lowEnergy += e;
            else
            {
                toneEnergy += e;
                toneCentroid -= tw[b];
            }
        }
        const float groupFlux = vocoderframes::regionFlux (m, referenceFor (1, L), 1, L);
        const float groupCentroid = -groupWeighted / (1e-24f + groupEnergy);
        const float groupShare = L > 1 ? lowEnergy / static_cast<float> (L - 1) : 0.0f;
        for (int k = 0; k < std::min (L - 1, peakCount); ++k)
        {
            flux[k] = groupFlux;
            energy[k] = groupShare;
        }
        for (int b = 0; b < L - 1; ++b)
            centroid[b] = groupCentroid;
    }

    // Every further peak with its region.
    int bin = std::max (L - 2, 0);
    for (int k = std::max (L - 2, 0); k < peakCount; ++k)
    {
        const int peak = pk[k];
        const int first = bin;
        int row = r; // as referenceFor has it
        while (bin < H && owner[bin] <= peak)
        {
            row = std::min (row, age[bin]);
            ++bin;
        }
        // The region's energy, time weight and flux (as regionFlux has it) in one pass: four sums,
        // each in the order of the bins, that do not wait on each other.
        const float* reference = magnitudeHistory[std::max (fromLastOnset ? row : r, 1)];
        float e = 0.0f, weighted = 0.0f, change = 0.0f, referenceEnergy = 0.0f;
        for (int b = first; b < bin; ++b)
        {
            e += m[b] * m[b];
            weighted += tw[b];
            const float d = m[b] - reference[b];
            const float term = d * d;
            change += term > 1e-14f ? term : 0.0f;
            referenceEnergy += reference[b] * reference[b];
        }
        flux[k] = change / (1e-24f + referenceEnergy);
        centroid[peak] = -weighted / (1e-24f + e);
        energy[k] = 1e-24f + e;
        toneCentroid -= weighted;
        toneEnergy += energy[k];
    }
    const float E = toneEnergy + lowEnergy;
    const float G = toneCentroid / (toneEnergy + 1e-24f);

    float sumA = 0.0f, sumB = 0.0f, sumC = 0.0f;
    bool onsetFound = false;
    const bool firstFrame = frameCount == 1;
    const KvoxTransientState_t* prevStates = previousStates[0];
    for (int k = 0; k < peakCount; ++k)
    {
        const int b = pk[k];
        const float f = flux[k], c = centroid[b], e = energy[k];
        const KvoxTransientState_t prev = prevStates[b];
        KvoxTransientState_t cls;
        // A change the frame before saw late in its window lies in that frame too: when it is
        // also the reference (no older frame yet), its flux cannot show and the change counts
        // through its place in this frame.
        if (f <= 0.75f && ! (r == 1 && prev == kvoxPreOnset))
            cls = kvoxStationary;
        else if (c <= w * low || G <= global)
        {
            cls = firstFrame ? kvoxOnset : kvoxPreOnset;
            sumA += e;
        }
        else if (c < w * high || prev == kvoxPreOnset)
        {
            const bool strong = (f <= 5.0f && prev == kvoxPreOnset) || (f > 5.0f && prev != kvoxOnset);
            if (strong && analysisHop / std::max (N / 4, 1) < frameCount)
            {
                cls = kvoxOnset;
                sumB += e;
                onsetFound = true;
            }
            else
                cls = kvoxStationary;
        }
        else if (factor == factorInForce || prev != kvoxOnset)
        {
            if (factorInForce >= 0.5f)
                cls = firstFrame ? kvoxOnset : kvoxStationary;
            else
            {
                cls = kvoxCompressedChange;
                sumC += e;
            }
        }
        else
        {
            cls = kvoxPreOnset;
            sumA += e;
        }
        st[b] = cls;
    }

    transientOffset = 0;
    int attackAt = 0; // frames from the centre, signed
    if (onsetFound)
    {
        float* frame = fftWork[1];
        kvoxfKernelTable.kvoxfAbs (frame, N);
        float largest = 0.0f;
        int i = 0;
        kvoxfKernelTable.kvoxfMaxIndex (frame, &largest, &i, N);
        // The onset is where the attack begins, the earliest sample of the frame that reaches half
        // its largest: a snare's largest sample lies anywhere in its first milliseconds of noise,
        // and the attack placed by it came out up to 8 ms late.
        attackAt = i >= N / 2 ? i - F : i;
        int earliest = attackAt;
        for (int offset = attackAt - 1; offset > -N / 2; --offset)
            if (frame[offset >= 0 ? offset : F + offset] >= 0.5f * largest)
                earliest = offset;
        // Where that lies outside the hop around the centre, the frame holds a steady sound from
        // its beginning (it did not begin here) and its largest sample places the frame.
        if (earliest > -analysisHop && earliest <= analysisHop)
            i = earliest >= 0 ? earliest : earliest + N;
        attackAt = i >= N / 2 ? i - N : i;
        transientOffset = i <= analysisHop ? i : (i > N - analysisHop ? i - N : 0);
    }

    auto relabel = [&] (KvoxTransientState_t from, KvoxTransientState_t to) {
        for (int k = 0; k < peakCount; ++k)
            if (st[pk[k]] == from)
                st[pk[k]] = to;
    };

    const int mark = markedPosition, h = analysisHop / 2;
    if (mark <= N / 2 && markEnabled && mark >= markedOffset - h)
    {
        if (mark <= markedOffset + h)
        {
            transientOffset = markedOffset;
            relabel (kvoxPreOnset, kvoxOnset);
        }
        else
        {
            relabel (kvoxOnset, kvoxPreOnset);
            if (factor == 1.0f)
                passThrough = 1;
        }
        return;
    }

    bool resumePassThrough = false;
    // An onset found here takes the pre-onsets with it when it holds a fifth of the changed
    // energy: with the analysis hop of products 2.2 to 3.2 (N / 16) a kick's partials sat as
    // pre-onsets in the onset frame, rebuilt from the silence before it, and the attack came out
    // as a hole. Not with smaller hops (larger products, repeated analyses), where the frames
    // overlap so much that onsets taken early put clicks where the position does not say.
    const bool onsetTakesPreOnsets = onsetFound && analysisHop >= N / 16 && sumB > 0.2f * (sumA + sumB);
    // A hit whose body follows its attack has its energy late in the frame whose centre the attack
    // has reached, and as a pre-onset it waited a frame more: its attack then lay more than a hop
    // before the centre, too far to be placed, and came out late and cut. An attack this close to
    // the centre is the onset of this frame.
    const bool attackAtCentre = onsetFound && attackAt <= analysisHop / 2 && attackAt > -analysisHop;
    if (sumB / E > 0.2f || onsetTakesPreOnsets || attackAtCentre)
    {
        relabel (kvoxPreOnset, kvoxOnset);
        if (factor == 1.0f && mark > -(N / 2))
            resumePassThrough = true;
    }
    if (sumA / E > 0.2f && G < w * low && sumB < sumA && ! attackAtCentre)
    {
        relabel (kvoxOnset, kvoxPreOnset);
        return;
    }
    if (sumC / E > 0.4f)
        relabel (kvoxStationary, kvoxCompressedChange);
    if (resumePassThrough)
        passThrough = 1;
}

void CPhaseVocoderV3::markNoiseBin (int bin) noexcept
{
    noiseMask[0][2 * bin] = noiseMask[0][2 * bin + 1] = 1.0f;
    toneMask[0][2 * bin] = toneMask[0][2 * bin + 1] = 0.0f;
}

void CPhaseVocoderV3::rampSubstitution (int numBinsInUse) noexcept
{
    // A bin that turns to the side signal in the middle of a decay (the frames after a hit carry
    // it, the later ones mark it as noise) would swap at once the vocoder's long frames, which
    // still sound for half a frame on either side of the switch, for the side's short ones: the
    // two noises, unrelated, lost up to 3 dB before the switch and stood up to 3 dB over after
    // it, and the decay correction, matching both together, raised the snare's tone with them
    // (a 1.5 to 2 dB rise 35 to 45 ms into a snare at 5/6 and +3 or +7 semitones). Each marked
    // bin takes the side over a few frames, at powers summing to 1.
    float* share = substitution[0];
    float* side = noiseMask[0];
    float* own = toneMask[0];
    constexpr float step = 1.0f / static_cast<float> (substitutionRampFrames);
    for (int i = std::max (noiseStartBin, 1); i < numBinsInUse; ++i)
    {
        if (side[2 * i] == 0.0f)
        {
            share[i] = 0.0f;
            continue;
        }
        share[i] = std::min (1.0f, share[i] + step);
        if (share[i] < 1.0f)
        {
            side[2 * i] = side[2 * i + 1] = std::sqrt (share[i]);
            own[2 * i] = own[2 * i + 1] = std::sqrt (1.0f - share[i]);
        }
    }
    substitutionHeld = true;
}

void CPhaseVocoderV3::keepSideFrameLevel (int c, float* sideSignal, float spread) noexcept
{
    // The side frame is short (two synthesis hops about the centre), its spectrum masked to the
    // noise bins: those bins' inverse spreads over the whole frame, and the side window, taken
    // again, kept only part of it; in a decay, where only some bins are marked, the side came out
    // up to 2 dB under the input's band. The frame is brought back to the energy the masked
    // spectrum holds, as the side window keeps it of the side frame itself (at most 6 dB up).
    const int centre = fftSize / 2, h = std::min (synthesisHop, centre);
    if (h <= 0 || ! (spread > 0.0f))
        return;
    const float* x = sideFrames[c] + centre - h;
    const float* w = sideWindow[0] + centre - h;
    float once = 0.0f, twice = 0.0f;
    for (int i = 0; i < 2 * h; ++i)
    {
        const float q = w[i] * w[i] * x[i] * x[i];
        once += q;
        twice += q * w[i] * w[i];
    }
    float kept = 0.0f;
    kvoxfKernelTable.kvoxfDotProduct (sideSignal + centre - h, sideSignal + centre - h, &kept, 2 * h);
    if (! (kept > 0.0f) || ! (once > 0.0f))
        return;
    const float gain = std::clamp (std::sqrt (twice / once * spread / kept), 1.0f, maxSideFrameGain);
    if (gain > 1.0f)
        kvoxfKernelTable.kvoxfMulConst (sideSignal + centre - h, gain, 2 * h);
}

void CPhaseVocoderV3::propagate (int c, bool markNoise) noexcept
{
    const int F = fftSize, H = F / 2, N = frameLength;
    const bool fresh = lastStage < stage;
    markNoise = markNoise && c == 0;
    if (c == 0 && peakCount != 0 && fresh)
        classify();
    if (c == 0)
    {
        if (fresh)
        {
            repeatedBeforeThis = repeatedSinceFresh;
            repeatedSinceFresh = 0;
        }
        else
            ++repeatedSinceFresh;
    }
    if (frameCount == 1)
        transientOffset = 0;
    const float shift = static_cast<float> (transientOffset) - static_cast<float> (transientOffset) * factorInForce;

    float* out = synthesisSpectrum[0];
    kvoxfKernelTable.kvoxfZero (out, F);
    const int nb = std::clamp (numBins, 2, H);

    // A bin still holding an earlier onset advances on its own (below), unless it follows a
    // tone: a bin whose own frequency lies nearer its peak than itself belongs to that peak's
    // partial (a kick's falling sine, a decaying tone), and advancing it on its own broke the
    // partial's shape and left a hole in its decay.
    const float toBins = static_cast<float> (F) / (twoPi * static_cast<float> (std::max (analysisHop, 1)));
    const auto carries = [&, inc = phaseIncrement[0], left = onsetFramesLeft[0], owner = peakOfBin[0],
                          st = states[0]] (int i) {
        const KvoxTransientState_t s = st[owner[i]];
        if (left[i] <= 0 || (s != kvoxStationary && s != kvoxCompressedChange))
            return false;
        const float own = inc[i] * toBins;
        return std::fabs (own - static_cast<float> (i)) <= std::fabs (own - static_cast<float> (owner[i]));
    };
    // Whether an onset bin will be carried in the frames after this one (as carries has it).
    const auto willCarry = [&, inc = phaseIncrement[0], owner = peakOfBin[0]] (int i) {
        const float own = inc[i] * toBins;
        return onsetFramesCarried() > 0
               && std::fabs (own - static_cast<float> (i)) <= std::fabs (own - static_cast<float> (owner[i]));
    };
    int marked = 0;

    if (peakCount != 0)
    {
        KvoxTransientState_t* st = states[0];
        const int* pk = peaks[0];
        if (c == 0)
        {
            float* inc = phaseIncrement[0];
            const float* analysed = analysisPhase[0];
            const float* synthesised = synthesisPhase[0];
            const float* advance = expectedAdvance[0];
            float* newPhase = peakPhaseScratch[0];
            // Peaks advance by their frequency times the synthesis hop the last frame moved on by,
            // the factor in force; after a change of the analysis hop that factor is taken per
            // new analysis hop, or every peak would be misplaced against the frames before it.
            const float advanceFactor = advanceFactorInForce();
            for (int k = 0; k < peakCount; ++k)
            {
                const int b = pk[k];
                if (frameCount == 1 && fresh)
                {
                    // No frame before the first to advance from: it keeps its analysis phases.
                    newPhase[k] = analysed[b];
                }
                else if (st[b] == kvoxOnset && fresh)
                {
                    inc[b] = wrapPhase (analysed[b] - synthesised[b] - advance[b]) + advance[b];
                    newPhase[k] = inc[b] + synthesised[b];
                }
                else
                {
                    if (st[b] == kvoxOnset)
                        st[b] = kvoxStationary;
                    newPhase[k] = inc[b] * advanceFactor + synthesised[b];
                }
            }
            kvoxfKernelTable.kvoxfWrapPhase (newPhase, newPhase, peakCount);
            float* angle = sinCosScratch[0];
            for (int k = 0; k < peakCount; ++k)
            {
                const int b = pk[k];
                peakSynthesisPhase[0][b] = newPhase[k];
                peakRotation[0][b] = angle[k] = newPhase[k] - analysed[b];
            }
            kvoxfKernelTable.kvoxfSinCos (sinCosScratch[1], sinCosScratch[2], angle, peakCount);
            for (int k = 0; k < peakCount; ++k)
            {
                rotationSin[0][pk[k]] = sinCosScratch[1][k];
                rotationCos[0][pk[k]] = sinCosScratch[2][k];
            }

            // A rotation shared by a whole region keeps the region's delay as analysed, so an onset
            // still inside later frames would come out again (synthesis hop - analysis hop) later
            // in each of them. Its bins advance by their own frequency instead until it has left
            // the frame, which keeps every later frame's share of it where the onset frame put it.
            float* turn = onsetRotation[0];
            int* carriedHere = carriedBin[0];
            const int* ageOfBin = onsetAge[0];
            bool anyCarried = false;
            turn[0] = 0.0f; // the DC bin never turns, but the sine and cosine below start there
            std::fill (carriedAgeInUse, carriedAgeInUse + maxCarriedAge + 1, false);
            for (int i = 1; i < nb && onsetBinsLeft; ++i)
            {
                const bool carried = fresh && carries (i);
                carriedHere[i] = carried ? 1 : 0;
                turn[i] = 0.0f;
                if (carried)
                {
                    turn[i] = wrapPhase (inc[i] * advanceFactor + synthesised[i] - analysed[i]);
                    anyCarried = true;
                    carriedAgeInUse[std::clamp (ageOfBin[i], 0, maxCarriedAge)] = true;
                }
            }
            carriedBins = anyCarried;
            if (carriedBins)
            {
                kvoxfKernelTable.kvoxfSinCos (onsetRotation[1], onsetRotation[2], turn, nb);
                carriedDecayGains (advanceFactor);
            }

            // Noise substitution is for noise: a steady partial (a region that hardly changed
            // since the reference frame, whose peak and both neighbours share one frequency) keeps
            // its own bins, and a band above the noise start held mostly by steady partials is not
            // substituted at all. The side signal follows one period; over the partials of a chord
            // it put energy between them and the partials of the other notes.
            if (fresh && markNoise)
                findSteadyPartials (nb);
        }

        const bool levelled = fresh && frameCount > 1 && ! passThrough && ! allPeaks;
        if (levelled)
            regionLevelGains (c, advanceFactorInForce(), nb);
        const float* levelGain = regionCoherence[2];
        // Not while an onset is still in the analysis frame: its frames are not steady, and the
        // attack's copy they hold (a fifth of a click's height) must not be raised.
        const int onsetLeftFrame = std::min (halfFrame / std::max (analysisHop, 1) + 1, historyRows);
        // Every bin the loop below reaches takes its analysed phase plus its turn; the others keep
        // the analysed phase.
        float* phase = synthesisPhase[c];
        const float* analysedPhase = analysisPhase[c];
        phase[0] = analysedPhase[0];
        std::memcpy (phase + nb, analysedPhase + nb, sizeof (float) * static_cast<size_t> (H + 1 - nb));
        const float* in = spectra[c];
        const float* mag = magnitudes[c];
        float* held = heldMagnitude[c];
        const int* owner = peakOfBin[0];
        const KvoxTransientState_t* prevStates = previousStates[0];
        if (c == 0 && fresh)
            onsetGain = onsetFrameGain();
        const float* rotCos = rotationCos[0];
        const float* rotSin = rotationSin[0];
        const float* rot = peakRotation[0];
        const float* centroid = timeCentroid[0];
        // Everything the loop reads is in locals: its stores through float pointers would
        // otherwise make the compiler load each member again for every bin.
        const int* age = onsetAge[0];
        const int* carriedHere = carriedBin[0];
        const int* steady = steadyPartial[0];
        const float* turn = onsetRotation[0];
        const float* turnSin = onsetRotation[1];
        const float* turnCos = onsetRotation[2];
        const bool anyCarried = carriedBins, tonal = tonalHighBand;
        const int noiseStart = noiseStartBin;
        const float gainWithCarry = onsetGain, gainAlone = onsetGainAlone;
        const float shiftStep = shift * twoPi / static_cast<float> (N);
        int* polarBins = polarBin[0];
        KvoxTransientState_t* stateOfBin = binState[0];
        float* polarAngle = sinCosScratch[0];
        float* polarRadius = polarScratch[0];
        float* polarGain = polarScratch[1];
        int polarCount = 0;
        // Bins whose last onset lies further back get their region's level gain (none unless levelled).
        const int levelledAfter = levelled ? onsetLeftFrame : std::numeric_limits<int>::max();
        // The loop, built for each combination of carried bins and noise marking, so that a frame
        // without them tests neither for every bin.
        const auto binLoop = [&] (auto withCarried, auto withNoise) {
            for (int i = 1; i < nb; ++i)
            {
                const int p = owner[i];
                const KvoxTransientState_t s = st[p];
                stateOfBin[i] = s;
                if (decltype (withCarried)::value && carriedHere[i] != 0)
                {
                    phase[i] = analysedPhase[i] + turn[i];
                    if (prevStates[i] != kvoxOnset)
                        held[i] = mag[i];
                    const float gain = carriedGain[std::clamp (age[i], 0, maxCarriedAge)];
                    rotateBin (out, in, i, turnCos[i] * gain, turnSin[i] * gain);
                    continue;
                }
                phase[i] = analysedPhase[i] + rot[p];
                if (s == kvoxStationary || s == kvoxCompressedChange)
                {
                    if (prevStates[i] != kvoxOnset)
                        held[i] = mag[i];
                    const float gain = age[i] > levelledAfter ? levelGain[p] : 1.0f;
                    rotateBin (out, in, i, rotCos[p] * gain, rotSin[p] * gain);
                    if (decltype (withNoise)::value && i >= noiseStart && prevStates[i] != kvoxOnset && s != kvoxCompressedChange
                        && centroid[p] < 0.3f && steady[p] == 0 && ! tonal)
                    {
                        ++marked;
                        markNoiseBin (i);
                    }
                }
                else if (s == kvoxPreOnset)
                {
                    polarBins[polarCount] = i;
                    polarAngle[polarCount] = phase[i];
                    polarRadius[polarCount] = held[i];
                    polarGain[polarCount++] = 1.0f;
                }
                else
                {
                    const float gain = willCarry (i) ? gainWithCarry : gainAlone;
                    if (shift == 0.0f)
                    {
                        rotateBin (out, in, i, rotCos[p], rotSin[p]);
                        out[2 * i] *= gain;
                        out[2 * i + 1] *= gain;
                    }
                    else
                    {
                        phase[i] += static_cast<float> (i) * shiftStep;
                        polarBins[polarCount] = i;
                        polarAngle[polarCount] = phase[i];
                        polarRadius[polarCount] = mag[i];
                        polarGain[polarCount++] = gain;
                    }
                }
            }
        };
        const bool noiseMarked = markNoise && ! tonal;
        if (anyCarried)
        {
            if (noiseMarked)
                binLoop (std::true_type {}, std::true_type {});
            else
                binLoop (std::true_type {}, std::false_type {});
        }
        else if (noiseMarked)
            binLoop (std::false_type {}, std::true_type {});
        else
            binLoop (std::false_type {}, std::false_type {});
        // The bins set from a phase and a magnitude, their sines and cosines taken together.
        if (polarCount > 0)
        {
            float* sines = sinCosScratch[1];
            float* cosines = sinCosScratch[2];
            kvoxfKernelTable.kvoxfSinCos (sines, cosines, polarAngle, polarCount);
            for (int j = 0; j < polarCount; ++j)
            {
                const int i = polarBins[j];
                out[2 * i] = cosines[j] * polarRadius[j] * polarGain[j];
                out[2 * i + 1] = sines[j] * polarRadius[j] * polarGain[j];
            }
        }
        out[0] = std::cos (phase[0]) * 2.0f * mag[0];
        out[1] = std::cos (phase[H]) * 2.0f * mag[H];
    }

    if (markNoise && noiseStartBin < nb)
    {
        int kept = 0;
        const int* steady = steadyPartial[0];
        const int* owner = peakOfBin[0];
        if (peakCount != 0)
            for (int i = std::max (noiseStartBin, 1); i < nb; ++i)
                kept += steady[owner[i]];
        const float span = static_cast<float> (nb - noiseStartBin - kept);
        if (! tonalHighBand && span > 0.0f && (span - static_cast<float> (marked)) / span < 0.25f)
            for (int i = std::max (noiseStartBin, 0); i < nb; ++i)
                if (peakCount == 0 || i == 0 || steady[owner[i]] == 0)
                    markNoiseBin (i);
        rampSubstitution (nb);
    }
    else if (c == 0 && substitutionHeld)
    {
        zero (substitution);
        substitutionHeld = false;
    }

    if (c == 0)
        placeOnsetGate (fresh);

    if (c == numChannels - 1)
    {
        KvoxTransientState_t* prevStates = previousStates[0];
        const KvoxTransientState_t* st = states[0];
        const int* owner = peakOfBin[0];
        int* left = onsetFramesLeft[0];
        // Carried for the frames onsetFramesCarried gives. Also while compressing, where a
        // region's rotation put each later frame's share of the attack (analysis hop - synthesis
        // hop) earlier than the last, a smear before the hit that also made it louder; not for the
        // first frame's onsets, which have nothing before them to be echoed against.
        const int carried = onsetFramesCarried();
        int* age = onsetAge[0];
        int stillLeft = 0;
        // Each bin's state as its peak has it: taken by the bin loop above (which ran when there
        // are peaks), so that these loops run in vector registers.
        if (peakCount == 0)
            for (int i = 1; i < nb; ++i)
                binState[0][i] = st[owner[i]];
        const KvoxTransientState_t* stateOfBin = binState[0];
        if (fresh)
            stillLeft = advanceOnsetAges (prevStates, age, left, stateOfBin, carried, nb);
        else
            for (int i = 1; i < nb; ++i)
            {
                prevStates[i] = stateOfBin[i];
                left[i] = 0; // repeated hops keep their own treatment of an onset
            }
        onsetBinsLeft = stillLeft != 0;
        factorInForce = factor;
        hopOfFactorInForce = analysisHop;
    }
}

// A carried bin keeps its onset in place by advancing at its own frequency, which plays the
// frame at the input's speed: at output offset t from its centre it sounds what the input holds
// at offset age x (synthesis hop - analysis hop) + t, where the stretched output should sound the
// input at offset t / factor. Over a decay the first is quieter, and the frames after an onset
// left a hole in it. The carried bins are raised by the ratio of the two, each summed over the
// frame with the weight the synthesis gives it (read from the windowed frame of channel 0).
// Never lowered, and at most 2x: the bins' own frequencies keep the frame only partly in step
// with the input, so part of its louder beginning already reaches the centre (raised further,
// a hat's decay came out up to 6 dB above the input's at stretch 2), and a frame whose later
// part is silent has nothing to raise.
void CPhaseVocoderV3::carriedDecayGains (float advanceFactor) noexcept
{
    const int N = frameLength, F = fftSize, half = N / 2;
    const float* frame = fftWork[1]; // zero-phase layout: offset k at k, offset -k at F - k
    const float* window = analysisWindow[0] + half;
    const float* product = windowProduct[0] + half;
    const auto sampleAt = [&] (int offset, float& value) {
        if (offset <= -half || offset >= half || window[std::abs (offset)] < 1e-2f)
            return false;
        value = frame[offset >= 0 ? offset : F + offset] / window[std::abs (offset)];
        return true;
    };
    const float perAge = static_cast<float> (analysisHop) * (advanceFactor - 1.0f);
    const float inverseFactor = 1.0f / std::max (advanceFactor, 1e-3f);
    constexpr int stride = 4;
    const int oldest = std::min (maxCarriedAge, onsetFramesCarried() + 1);
    std::fill (carriedGain, carriedGain + maxCarriedAge + 1, 1.0f);
    for (int age = 1; age <= oldest; ++age)
    {
        const int later = static_cast<int> (std::lround (perAge * static_cast<float> (age)));
        float gain = 1.0f;
        if (carriedAgeInUse[age] && later > 0 && later < half)
        {
            double sounded = 0.0, wanted = 0.0;
            for (int t = -half + 1; t < half; t += stride)
            {
                const float weight = product[t] * product[t];
                float heard = 0.0f, meant = 0.0f;
                if (weight < 1e-6f || ! sampleAt (later + t, heard)
                    || ! sampleAt (static_cast<int> (std::lround (static_cast<float> (t) * inverseFactor)), meant))
                    continue;
                sounded += static_cast<double> (weight) * heard * heard;
                wanted += static_cast<double> (weight) * meant * meant;
            }
            if (wanted > 0.0)
                gain = sounded > 0.0 ? static_cast<float> (std::sqrt (wanted / sounded)) : maxCarriedGain;
        }
        // The gain is for the decay: a frame that still holds much of the attack keeps it at its
        // level (the onset frame's gain counts on that), or the attack came out up to 6 dB loud.
        if (attackWeight (attackOffset, attackOutputOffset, age) > attackShareOfRaisedFrame)
            gain = 1.0f;
        carriedGain[age] = std::clamp (gain, 1.0f, maxCarriedGain);
    }
}

int CPhaseVocoderV3::onsetFramesCarried() const noexcept
{
    if (frameCount <= 1 || synthesisHop == analysisHop)
        return 0;
    // While stretching the attack leaves the synthesis frame first, and its bins' phases then put
    // it into the frame from the other end; carried on for a further quarter frame, that copy lies
    // where the synthesis window has fallen to a sixth and less, while the region rotation the bins
    // returned to put a copy of the attack that still lies in the input frame near the centre of
    // the output frame (an echo a fifth of a click's height and more at products above 4).
    if (synthesisHop > analysisHop)
        return (halfFrame + halfFrame / 2) / synthesisHop;
    return halfFrame / std::max (analysisHop, 1);
}

float CPhaseVocoderV3::attackWeight (int inputOffset, int outputOffset, int age) const noexcept
{
    const int half = halfFrame, u = inputOffset - age * analysisHop, v = outputOffset - age * synthesisHop;
    if (u <= -half || u >= half || v <= -half || v >= half)
        return 0.0f;
    return analysisWindow[0][half + u] * synthesisWindow[0][half + v];
}

// The attack of an onset comes out of this frame and of the frames that carry its bins after it,
// each weighted by its analysis window where the attack lies in its input and by its synthesis
// window where it lies in its output; the frames before it rebuilt the attack's bins from what
// they held and add nothing to it. The output divides by the window products of every frame that
// overlaps there. The onset's bins get the gain that makes the sum equal that divisor, so the hit
// keeps its level: a fixed gain (the whole half window over its first synthesis hop) was right
// for an attack sounded by the onset frame alone, and with the carried frames added on top a
// click came out 4 to 8 dB louder than it went in. The carried frames raised for the decay are
// counted at the mean gain they get. A bin that follows a tone is not carried: the frames after
// it place the tone as analysed, each from its own copy of the attack on (onsetGainAlone).
float CPhaseVocoderV3::onsetFrameGain() noexcept
{
    const int half = halfFrame;
    const int u0 = transientOffset, v0 = static_cast<int> (std::lround (static_cast<float> (u0) * factorInForce));
    bool anyOnset = false;
    for (int k = 0; k < peakCount; ++k)
        if (states[0][peaks[0][k]] == kvoxOnset)
        {
            attackOffset = u0;
            attackOutputOffset = v0;
            anyOnset = true;
            break;
        }
    const float own = attackWeight (u0, v0, 0);
    // With repeated hops the output moves on by several synthesis hops per analysis and every
    // frame holds the attack: the fixed gain of a lone onset frame serves there.
    onsetGainAlone = u0 == 0 ? transientGain
                             : std::min (1.5f, windowProduct[0][half] / windowProduct[0][half + u0]) * transientGain;
    if (own < 1e-3f || repeatedBeforeThis > 0)
        return onsetGainAlone;
    const float* product = windowProduct[0] + half;
    const int s = std::max (synthesisHop, 1);
    float divisor = 0.0f;
    // Frames before the onset that were silenced from the attack on add nothing there.
    const int lastSounding = aheadGated ? v0 : half;
    for (int v = v0 % s - (half / s + 1) * s; v < half && v <= lastSounding; v += s)
        if (v > -half)
            divisor += product[v];
    float carried = 0.0f;
    const int frames = onsetFramesCarried();
    for (int age = 1; age <= frames; ++age)
    {
        const float w = attackWeight (u0, v0, age);
        carried += w > attackShareOfRaisedFrame ? w : w * meanCarriedGain;
    }
    float alone = divisor / own, withCarry = (divisor - carried) / own;
    // Stretching, a tone's gains are fitted to its body (see bodyGains).
    const float tone = anyOnset && synthesisHop > analysisHop ? toneShareAfter (u0) : 0.0f;
    if (tone > 0.0f)
    {
        float bodyAlone = 0.0f, bodyWithCarry = 0.0f;
        bodyGains (u0, v0, bodyAlone, bodyWithCarry);
        alone += tone * (bodyAlone - alone);
        withCarry += tone * (bodyWithCarry - withCarry);
    }
    onsetGainAlone = std::clamp (alone, minOnsetGain, maxOnsetGain);
    return std::clamp (withCarry, minOnsetGain, maxOnsetGain);
}

// A low tone changes little from sample to sample, a noise as much as it sounds: the input's power
// over the body's span against that of its first difference, from 10 (a tone near 2 kHz, or a
// noise with a steep low-pass) to 100 (near 700 Hz; a kick's 150 Hz is 2000, a snare's noise over
// its tone about 1).
float CPhaseVocoderV3::toneShareAfter (int u0) const noexcept
{
    const int half = halfFrame;
    const float* x = inputFrame (0) + half;
    const int span = std::max (2, frameLength / bodySpanDivisor);
    double power = 0.0, change = 0.0;
    for (int t = std::max (u0, -half + 1) + 1; t < std::min (u0 + span, half); ++t)
    {
        const double d = static_cast<double> (x[t]) - x[t - 1];
        power += static_cast<double> (x[t]) * x[t];
        change += d * d;
    }
    if (! (change > 0.0))
        return 0.0f;
    const auto decades = static_cast<float> (std::log10 (power / change));
    return std::clamp ((decades - noiseDecades) / (toneDecades - noiseDecades), 0.0f, 1.0f);
}

// The gains are fitted to the first milliseconds of the hit's body, not to the attack's own
// sample: the onset frame's windows at the attack and a few milliseconds after it differ, most for
// an attack far from the frame's centre, and a gain that made the attack's sample right made the
// body after it wrong. An attack a third of a hop before the centre, where both windows rise after
// it, had the onset frame's gain (1.46) carry on over the body as the windows reached their top: a
// kick's body came out up to 1.8 dB above the input's (stretch 1, +7 semitones), and equal kicks,
// placed differently against the hop, up to 1.9 dB apart (stretch 1.25). At each place of the span
// the onset frame's bins are to make up the divisor (every overlapping frame's window product,
// without the frames before the onset that were silenced from the attack on) less what the other
// frames sound there: the carried frames from the attack on, at the gain they have so soon after it
// (about 1), and a tone's later frames from their own copy of the attack on. Least squares, each
// place weighted by the onset frame's own weight. The span is the splice's hold (a sixteenth of
// the frame), after which the vocoder is heard. This holds for a tone, whose frames add in step;
// a noise's frames play different stretches of it and add out of step, and fitted so a snare's
// body came out up to 1.4 dB lower: a noise keeps the gains set at its attack (onsetFrameGain
// blends the two by toneShareAfter). Compressing, the frames after the onset sound it before its
// place and the onset gate takes them out: there the attack's gains serve.
void CPhaseVocoderV3::bodyGains (int u0, int v0, float& alone, float& withCarry) const noexcept
{
    const int half = halfFrame, s = std::max (synthesisHop, 1), a = std::max (analysisHop, 1);
    const float* product = windowProduct[0] + half;
    const float* analysis = analysisWindow[0] + half;
    const float* synthesis = synthesisWindow[0] + half;
    constexpr int stride = 4;
    const int frames = std::min (onsetFramesCarried(), maxCarriedAge);
    const int reach = half / s + 1, span = std::max (stride, frameLength / bodySpanDivisor);
    double leftAlone = 0.0, leftWithCarry = 0.0, weights = 0.0;
    for (int t = 0; t < span && u0 + t < half && v0 + t < half; t += stride)
    {
        const int v = v0 + t;
        const double w = static_cast<double> (analysis[u0 + t]) * synthesis[v];
        double divisor = 0.0, later = 0.0, carried = 0.0;
        for (int k = -reach; k <= reach; ++k)
        {
            const int x = v - k * s;
            if (x <= -half || x >= half || (k < 0 && aheadGated))
                continue;
            divisor += product[x];
            if (k >= 1 && u0 + k * (s - a) <= v)
                later += product[x];
        }
        for (int age = 1; age <= frames; ++age)
            carried += static_cast<double> (attackWeight (u0 + t, v0 + t, age));
        leftAlone += w * (divisor - later);
        leftWithCarry += w * (divisor - carried);
        weights += w * w;
    }
    alone = weights > 0.0 ? static_cast<float> (leftAlone / weights) : onsetGainAlone;
    withCarry = weights > 0.0 ? static_cast<float> (leftWithCarry / weights) : onsetGainAlone;
}

float CPhaseVocoderV3::advanceFactorInForce() const noexcept
{
    return hopOfFactorInForce == analysisHop || analysisHop <= 0
               ? factorInForce
               : factorInForce * static_cast<float> (hopOfFactorInForce) / static_cast<float> (analysisHop);
}

// A region's bins turn with its peak, which continues the peak's partial; the other bins of a
// noise region then stray from a steady continuation of the last frame, and the overlapping frames
// add partly out of step. The overlap-add divides by the window products as if they added in step,
// so noise came out 1 to 5 dB too low (most while compressing, where 16 and more frames overlap)
// while the attacks, reset to their analysed phases, kept their level: after a snare's attack
// its noisy tail fell 2 to 4 dB below the input's. Each region gets the gain that
// brings the overlap's power back, with the region's coherence c (the energy-weighted cosine of
// its bins' stray) taken between adjacent frames and c^d between frames d hops apart. A steady
// partial does not stray (c = 1, gain 1).
void CPhaseVocoderV3::regionLevelGains (int c, float advanceFactor, int nb) noexcept
{
    float* gains = regionCoherence[2];
    const int* pk = peaks[0];
    const int s = std::max (synthesisHop, 1), half = halfFrame;
    int overlaps = 0;
    double sum = 0.0;
    for (int v = -(half / s) * s; v < half && overlaps < maxOverlaps; v += s)
        if (v > -half)
        {
            overlapProducts[overlaps++] = windowProduct[0][half + v];
            sum += windowProduct[0][half + v];
        }
    if (overlaps < 2 || overlaps >= maxOverlaps || sum <= 0.0)
    {
        for (int k = 0; k < peakCount; ++k)
            gains[pk[k]] = 1.0f;
        return;
    }
    // The overlap's power against the in-step sum is the sum over d of c^d lags[d].
    float lags[maxOverlaps];
    for (int d = 0; d < overlaps; ++d)
    {
        double r = 0.0;
        for (int j = 0; j + d < overlaps; ++j)
            r += static_cast<double> (overlapProducts[j]) * overlapProducts[j + d];
        lags[d] = static_cast<float> ((d == 0 ? r : 2.0 * r) / (sum * sum));
    }

    const float* previous = synthesisPhase[c]; // still the last frame's
    const float* analysed = analysisPhase[c];
    const float* inc = phaseIncrement[0];
    const float* rot = peakRotation[0];
    const float* m = magnitudes[c];
    const int* owner = peakOfBin[0];
    float* stray = sinCosScratch[0];
    // Each bin's peak rotation first (once a frame: every channel's bins turn alike), so that the
    // rest of its stray runs in vector registers.
    float* rotationOfBin = binRotation[0];
    if (binRotationFrame != frameCount)
        for (int i = 1; i < nb; ++i)
            rotationOfBin[i] = rot[owner[i]];
    binRotationFrame = frameCount;
    strayFromSteady (stray, rotationOfBin, analysed, previous, inc, advanceFactor, nb);
    stray[0] = 0.0f;
    kvoxfKernelTable.kvoxfWrapPhase (stray, stray, nb);
    kvoxfKernelTable.kvoxfSinCos (sinCosScratch[1], sinCosScratch[2], stray, nb);
    // Each bin's energy (into the stray's row) and its coherent part (into the sines' row).
    float* binEnergy = sinCosScratch[0];
    float* binCoherent = sinCosScratch[1];
    weightByEnergy (binEnergy, binCoherent, m, sinCosScratch[2], nb);
    float* coherence = regionCoherence[0];
    float* energy = regionCoherence[1];
    for (int k = 0; k < peakCount; ++k)
        coherence[pk[k]] = energy[pk[k]] = 0.0f;
    // Summed in registers while the owner stays the same (its bins mostly follow one another),
    // in the order of the bins as before.
    for (int i = 1; i < nb;)
    {
        const int p = owner[i];
        float coherent = coherence[p], total = energy[p];
        for (; i < nb && owner[i] == p; ++i)
        {
            coherent += binCoherent[i];
            total += binEnergy[i];
        }
        coherence[p] = coherent;
        energy[p] = total;
    }
    // The polynomial in c for eight peaks at a time, each in its own lane.
    constexpr int group = 8;
    for (int k0 = 0; k0 < peakCount; k0 += group)
    {
        const int count = std::min (group, peakCount - k0);
        float coh[group], power[group];
        for (int j = 0; j < group; ++j)
        {
            const int p = pk[k0 + std::min (j, count - 1)];
            coh[j] = energy[p] > 0.0f ? std::clamp (coherence[p] / energy[p], 0.0f, 1.0f) : 1.0f;
            power[j] = 0.0f;
        }
        for (int d = overlaps - 1; d >= 0; --d)
            for (int j = 0; j < group; ++j)
                power[j] = power[j] * coh[j] + lags[d];
        for (int j = 0; j < count; ++j)
            gains[pk[k0 + j]] = power[j] > 0.0f ? std::clamp (1.0f / std::sqrt (power[j]), 1.0f, maxRegionLevelGain) : 1.0f;
    }
}

void CPhaseVocoderV3::findSteadyPartials (int nb) noexcept
{
    const float toBins = static_cast<float> (fftSize) / (twoPi * static_cast<float> (std::max (analysisHop, 1)));
    const float* inc = phaseIncrement[0];
    const float* flux = regionFlux[0];
    const int* pk = peaks[0];
    int* steady = steadyPartial[0];
    for (int k = 0; k < peakCount; ++k)
    {
        const int b = pk[k];
        bool partial = b >= 2 && b + 1 < nb && flux[k] < 0.1f;
        if (partial)
        {
            const float own = inc[b] * toBins;
            partial = std::fabs (own - static_cast<float> (b)) < 1.0f && std::fabs (inc[b - 1] * toBins - own) < 0.5f
                      && std::fabs (inc[b + 1] * toBins - own) < 0.5f;
        }
        steady[b] = partial ? 1 : 0;
    }
    float steadyEnergy = 0.0f, bandEnergy = 1e-24f;
    const float* m = magnitudes[0];
    const int* owner = peakOfBin[0];
    for (int i = std::max (noiseStartBin, 1); i < nb; ++i)
    {
        const float e = m[i] * m[i];
        bandEnergy += e;
        if (steady[owner[i]] != 0)
            steadyEnergy += e;
    }
    tonalHighBand = steadyEnergy > 0.3f * bandEnergy;
}

void CPhaseVocoderV3::synthesise (int c) noexcept
{
    const int N = frameLength, F = fftSize;
    float* frame = fftWork[1];
    const float* spectrum = passThrough ? spectra[c] : synthesisSpectrum[0];
    float* acc = accumulator (c);
    if (! passThrough && (gateEnd > gateFirst || aheadFirst > 0))
    {
        fft->inverse (frame, spectrum);
        gateFrame (c);
        overlapAddZeroPhase (acc, frame, synthesisWindow[0], N, F);
    }
    else
        fft->inverseOverlapAdd (acc, synthesisWindow[0], N, frame, spectrum);

    const int s = synthesisHop;
    if (c == 0 && normalisationPending > -(N / 2))
    {
        float* gains = normalisation[0];
        float* sum = normalisation[1];
        kvoxfKernelTable.kvoxfAdd (sum, windowProduct[0], N);
        std::fill (gains, gains + s, 1.0f);
        kvoxfKernelTable.kvoxfThresholdLt (sum, normalisationFloor, normalisationFloor, s);
        kvoxfKernelTable.kvoxfDiv (gains, sum, s);
        std::memmove (sum, sum + outputHop, sizeof (float) * static_cast<size_t> (N - outputHop));
        std::fill (sum + N - outputHop, sum + N, 0.0f);
        normalisationPending -= outputHop;
    }
    kvoxfKernelTable.kvoxfMul (acc, normalisation[0], s);
    if (deficitHeld)
    {
        const float* deficit = gateDeficit[0];
        const float* gains = normalisation[0];
        for (int i = 0; i < s; ++i)
            if (deficit[i] > 0.0f)
            {
                const float sum = 1.0f / gains[i];
                acc[i] *= sum / std::max (sum - deficit[i], leastKeptOverlap * sum);
            }
    }
}

// While compressing, every frame after an onset places the attack (and what follows it) earlier
// than the onset frame did, by (analysis hop - synthesis hop) per frame: at output place p a frame
// sounds the input at its centre's input position + (p - its centre), which after the onset
// frame lies after the attack for places up to age x (analysis - synthesis hop) before the onset.
// Summed, those shares were a smooth skirt rising to -23 dB of a click in the 40 ms before it.
// They are silenced, from a margin before the first such place (the smear of the bins' gains) to
// just before the onset, in every frame while the onset lies in its output.
void CPhaseVocoderV3::placeOnsetGate (bool fresh) noexcept
{
    const int N = frameLength;
    gateFirst = gateEnd = aheadFirst = 0;
    gateRamp = std::max (1, N / gateRampDivisor);
    // Stretching, the frames after an onset place it later than the onset frame: none reaches back.
    // Nor while a change of hop waits for its frame.
    if (passThrough || allPeaks || frameCount <= 1 || synthesisHop >= analysisHop || pendingAnalysisHop != 0)
    {
        gateActive = aheadGated = false;
        return;
    }
    bool onset = false;
    for (int k = 0; fresh && k < peakCount && ! onset; ++k)
        onset = states[0][peaks[0][k]] == kvoxOnset;
    // Only an attack that rises out of what came before: the body of a snare makes onsets in the
    // frames after its attack too, and a gate placed at each of them silenced the body before it.
    if (onset)
    {
        const float* in = inputFrame (0) + halfFrame + attackOffset;
        const int span = std::max (1, N / gateRiseDivisor);
        const int before = std::min (span, halfFrame + attackOffset), after = std::min (span, halfFrame - attackOffset);
        double earlier = 0.0, later = 0.0;
        for (int i = 1; i <= before; ++i)
            earlier += static_cast<double> (in[-i]) * in[-i];
        for (int i = 0; i < after; ++i)
            later += static_cast<double> (in[i]) * in[i];
        onset = later > gateRise * earlier && before > 0 && after > 0;
    }
    // A frame before an attack places it (and what follows) later than the onset frame will, by
    // (analysis - synthesis hop) per frame: after the attack's place it is silenced, and the onset
    // frame and those after it sound the hit alone (onsetFrameGain counts on that).
    if (fresh)
        aheadGated = false;
    if (! onset && fresh)
    {
        const int ahead = attackAhead();
        if (ahead > 0)
        {
            // Closed at the attack's place: the onset frame's gain counts on these frames adding nothing there.
            aheadFirst = halfFrame + static_cast<int> (std::lround (static_cast<float> (ahead) * factor)) - gateRamp;
            if (aheadFirst + 2 * gateRamp >= N)
                aheadFirst = 0;
            else
            {
                deficitUntil = N;
                deficitHeld = aheadGated = true;
            }
        }
    }
    if (onset)
    {
        gateActive = true;
        gateAt = halfFrame + attackOutputOffset;
        gateInputLead = -attackOffset;
    }
    else if (gateActive && fresh)
        gateInputLead += lastInputShift;
    const int guard = std::max (1, N / gateGuardDivisor);
    if (! gateActive || gateAt - guard <= 0 || gateAt > N)
    {
        gateActive = false;
        return;
    }
    const int contentAfterAttack = halfFrame - gateInputLead;
    gateEnd = gateAt - guard;
    gateFirst = std::max (0, std::min (contentAfterAttack, gateEnd) - N / gateMarginDivisor);
    if (gateEnd - gateFirst < 2 * gateRamp)
        gateFirst = gateEnd = 0;
    else
    {
        deficitUntil = std::max (deficitUntil, gateEnd);
        deficitHeld = true;
    }
}

int CPhaseVocoderV3::attackAhead() const noexcept
{
    const int N = frameLength, span = std::max (1, N / gateRiseDivisor);
    const float* in = inputFrame (0);
    double largest = 0.0;
    for (int i = halfFrame; i < N; ++i)
        largest = std::max (largest, static_cast<double> (in[i]) * in[i]);
    if (largest <= 0.0)
        return 0;
    double earlier = 0.0;
    for (int i = halfFrame - span; i < halfFrame; ++i)
        earlier += static_cast<double> (in[i]) * in[i];
    // Spans of the later half in turn; an attack rises out of the span before and reaches a
    // quarter of the later half's largest sample's energy over the span.
    for (int first = halfFrame; first + span <= N; first += span)
    {
        double later = 0.0, top = 0.0;
        for (int i = first; i < first + span; ++i)
        {
            const double e = static_cast<double> (in[i]) * in[i];
            later += e;
            top = std::max (top, e);
        }
        if (later > gateRise * earlier && top >= 0.25 * largest)
            return first - halfFrame;
        earlier = later;
    }
    return 0;
}

void CPhaseVocoderV3::gateFrame (int c) noexcept
{
    const int F = fftSize, half = halfFrame;
    float* frame = fftWork[1]; // zero-phase layout: place p of the accumulator at p - half
    float* deficit = gateDeficit[0];
    const float* product = windowProduct[0];
    const float step = 1.0f / static_cast<float> (gateRamp + 1);
    for (int p = gateFirst; p < gateEnd; ++p)
    {
        float g = 0.0f;
        if (p < gateFirst + gateRamp)
            g = 1.0f - static_cast<float> (p - gateFirst + 1) * step;
        else if (p >= gateEnd - gateRamp)
            g = static_cast<float> (p - (gateEnd - gateRamp) + 1) * step;
        const int t = p - half;
        frame[t >= 0 ? t : F + t] *= g;
        if (c == 0)
            deficit[p] += product[p] * (1.0f - g);
    }
    if (aheadFirst <= 0)
        return;
    for (int p = aheadFirst; p < frameLength; ++p)
    {
        const float g = p < aheadFirst + gateRamp ? 1.0f - static_cast<float> (p - aheadFirst + 1) * step : 0.0f;
        const int t = p - half;
        frame[t >= 0 ? t : F + t] *= g;
        if (c == 0)
            deficit[p] += product[p] * (1.0f - g);
    }
}

void CPhaseVocoderV3::computeGainTable (float* gains, const float* windowA, const float* windowB, int N, int hop,
                                        CTBuffer<float>& work) noexcept
{
    float* product = work[0];
    float* sum = work[1];
    std::memcpy (product, windowA, sizeof (float) * static_cast<size_t> (N));
    kvoxfKernelTable.kvoxfMul (product, windowB, N);
    const int overlaps = hop > 0 ? static_cast<int> (std::lround (static_cast<double> (N) / hop)) : 1;
    for (int i = 0; i < N; ++i)
    {
        float s = 0.0f;
        for (int k = 0; k < overlaps; ++k)
            s += product[(i + static_cast<long long> (k) * hop) % N];
        sum[i] = s;
    }
    for (int i = 0; i < N; ++i)
        gains[i] = sum[i] < 1e-6f ? 1.0f : 1.0f / sum[i];
}
