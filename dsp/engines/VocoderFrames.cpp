#include "dsp/engines/VocoderFrames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace vocoderframes
{
void shiftInput (float* frame, const float* input, int N, int hop) noexcept
{
    if (hop <= 0)
        return;
    hop = std::min (hop, N);
    std::memmove (frame, frame + hop, sizeof (float) * static_cast<size_t> (N - hop));
    if (input != nullptr)
        std::memcpy (frame + N - hop, input, sizeof (float) * static_cast<size_t> (hop));
    else
        std::fill (frame + N - hop, frame + N, 0.0f);
}

void measureSpectrum (const float* spectrum, float* magnitude, float* phase, int F) noexcept
{
    const int half = F / 2;
    kvoxfKernelTable.kvoxfPhaseSpectrum (phase, spectrum, half);
    kvoxfKernelTable.kvoxfMagnitudeSpectrum (magnitude, spectrum, half);
    magnitude[0] = std::fabs (spectrum[0]) * 0.5f;
    magnitude[half] = std::fabs (spectrum[1]) * 0.5f;
}

void fillCosineTable (float* table, int N, float* ramp, float* sines) noexcept
{
    const double step = 2.0 * 3.14159265358979323846 / static_cast<double> (std::max (N - 1, 1));
    for (int i = 0; i < N; ++i)
        ramp[i] = static_cast<float> (step * i);
    kvoxfKernelTable.kvoxfSinCos (sines, table, ramp, N);
}

void hammingPower (float* window, const float* cosineTable, int N, int power) noexcept
{
    for (int i = 0; i < N; ++i)
    {
        const float h = 0.53836f - 0.46164f * cosineTable[i];
        float value = 1.0f;
        for (int k = 0; k < power; ++k)
            value *= h;
        window[i] = value;
    }
}

void fillExpectedAdvance (float* expectedAdvance, int hop, int F) noexcept
{
    const float step = twoPi * static_cast<float> (hop) / static_cast<float> (F);
    for (int k = 0; k < F; ++k)
        expectedAdvance[k] = static_cast<float> (k) * step;
}

namespace
{
bool isForcedCandidate (const KvoxTransientState_t* previousStates, int bin) noexcept
{
    return previousStates != nullptr
           && ((previousStates[bin] == kvoxOnset) | (previousStates[bin] == kvoxCompressedChange));
}

int distance (int a, int b) noexcept { return std::abs (a - b); }

// isCandidate[m] = 1 where bin m's frequency offset is at most 0 and that of the bin below at
// least least, for m in [from, to).
void markCrossings (int* __restrict isCandidate, const int* __restrict frequency, int from, int to, int least) noexcept
{
    for (int m = from; m < to; ++m)
        isCandidate[m] = static_cast<int> ((frequency[m] - m <= 0) & (frequency[m - 1] - (m - 1) >= least));
}

// isCandidate[m] = 1 also where bin m was an onset or a compressed change, for m in [from, to).
void markForced (int* __restrict isCandidate, const KvoxTransientState_t* __restrict previousStates, int from, int to) noexcept
{
    for (int m = from; m < to; ++m)
        isCandidate[m] |= static_cast<int> ((previousStates[m] == kvoxOnset) | (previousStates[m] == kvoxCompressedChange));
}
} // namespace

int pickPeaks (const PeakPicking& p) noexcept
{
    const int K = p.fftSize, nb = p.numBins, halfK = K / 2;
    const int L = std::max (1, K / 256);
    int* f = p.peakOfBin;
    const float* mag = p.magnitude;

    // Instantaneous frequency of every bin, in bins: the nearest bin, at most halfK - 1; a bin
    // whose frequency rounds below bin 1 (or is not a number, or beyond the int range) keeps its
    // own. Compared before it is truncated, so the loop needs no floor and the compiler runs it
    // in vector registers.
    const float toBins = static_cast<float> (K) / (static_cast<float> (p.analysisHop) * twoPi);
    const float top = static_cast<float> (halfK - 1);
    constexpr float intRange = 2147483648.0f;
    const float* increment = p.phaseIncrement;
    for (int i = 0; i < nb; ++i)
    {
        const float nearest = toBins * increment[i] + 0.5f;
        const int bin = nearest >= top ? halfK - 1 : static_cast<int> (nearest);
        f[i] = nearest >= 1.0f && nearest < intRange ? bin : i;
    }

    // Candidates: the lowest bins always, then where the frequency offset crosses zero from above.
    int* cand = p.candidates;
    int nc = 0;
    for (int m = 1; m < std::min (L, nb); ++m)
        cand[nc++] = m;
    // Whether each bin from L on is a candidate, into the region scratch (its sums are written
    // after the selection) in vector registers, then the candidates gathered from it: whether a
    // bin is one follows no pattern, so every bin is written at the end of the list, which only a
    // candidate extends.
    const KvoxTransientState_t* forcing = p.lowCost ? nullptr : p.previousStates;
    int* isCandidate = p.regionSums;
    if (L < nb)
    {
        // The offset before has to be above 0, or at least 0 in the second group of low bins.
        const int previousOffset = L > 1 ? f[L - 1] - (L - 1) : 1;
        isCandidate[L] = static_cast<int> ((f[L] - L <= 0) & (previousOffset >= (p.lowCost ? 1 : 0)));
        const int lowEnd = p.lowCost ? L + 1 : std::min (2 * L, nb);
        markCrossings (isCandidate, f, L + 1, lowEnd, 0);
        markCrossings (isCandidate, f, std::max (lowEnd, L + 1), nb, 1);
        if (forcing != nullptr)
            markForced (isCandidate, forcing, L, nb);
    }
    for (int m = L; m < nb; ++m)
    {
        cand[nc] = m;
        nc += isCandidate[m];
    }

    // Selection.
    int* selected = p.peaks;
    int ns = 0;
    int j = 0;
    while (j < nc && cand[j] < K / 64)
        selected[ns++] = cand[j++];
    if (j <= 1 && nc > 2)
    {
        if (mag[cand[1]] >= mag[cand[2]] || mag[cand[1]] < mag[cand[0]])
            selected[ns++] = cand[1];
        j = 2;
    }

    if (j < nc && cand[j] < K / 8)
    {
        const int start = std::max (cand[j], 1);
        const int previous = j > 0 ? cand[j - 1] : 0;
        int edge = start;
        while (edge > 0 && distance (f[edge], cand[j]) < distance (f[edge], previous))
            --edge;
        while (j < nc && cand[j] < K / 8)
        {
            const int peak = std::max (cand[j], 1);
            const int next = j + 1 < nc ? cand[j + 1] : halfK;
            int b = peak;
            while (b < halfK - 1 && b < nb - 2 && distance (f[b], cand[j]) < distance (f[b], next))
                ++b;
            const int hi = std::max (0, std::min (b - 1, nb - 2));
            const int lo = std::min (edge + 1, nb - 1);
            if (mag[peak] >= mag[lo] && mag[peak] >= mag[hi] && (ns == 0 || selected[ns - 1] < peak))
                selected[ns++] = peak;
            edge = hi;
            ++j;
        }
    }

    // Without a branch per candidate (on noise whether one is taken follows no pattern): each is
    // written at the end of the list, which only an accepted one extends.
    for (j = std::max (j, 1); j < nc; ++j)
    {
        const int c = cand[j];
        const bool aboveBefore = mag[c] >= mag[cand[j - 1]];
        const bool aboveAfter = j + 1 >= nc || mag[c] >= mag[cand[j + 1]];
        selected[ns] = c;
        ns += static_cast<int> ((aboveBefore & aboveAfter) | isForcedCandidate (p.previousStates, c));
    }

    if (ns == 0)
    {
        std::memcpy (selected, cand, sizeof (int) * static_cast<size_t> (nc));
        ns = nc;
    }
    // The list ends at the top bin. A last peak high up (at or above K/8) is moved there; a
    // lower one is a real peak of its own (a lone tone with nothing accepted above it) and
    // keeps its place, the top bin following it.
    if (ns > 0 && selected[ns - 1] < K / 8 && selected[ns - 1] < nb - 1 && ns < halfK)
        ++ns;
    ns = std::max (ns, 1);
    selected[ns - 1] = nb - 1;

    // Regions: every bin joins the nearest peak by its instantaneous frequency: peak idx - 1 at
    // the first idx from the search start on where its frequency fb lies no farther from peak
    // idx - 1 (a) than from peak idx (c), or at idx = ns. Every step above keeps the peaks in
    // rising order, so that is 2 fb <= a + c, and the sums rise with idx: the sums below 2 fb
    // from the search start on count the steps to the first that holds, regionSearchWidth at a
    // time and without a branch per peak (the sums from ns on count as never below).
    int* sums = p.regionSums;
    for (int idx = 1; idx < ns; ++idx)
        sums[idx] = selected[idx - 1] + selected[idx];
    std::fill (sums + ns, sums + ns + regionSearchWidth, std::numeric_limits<int>::max());
    const int backStep = p.lowCost ? 1 : 3;
    // With the sums rising, the first idx from the search start on whose sum is not below 2 fb is
    // the later of the search start and the first such idx of all, which depends on fb alone: one
    // sweep finds it for every frequency (into the scratch after the sums), and the bins then
    // wait on each other only for the search start.
    bool rising = true;
    for (int idx = 2; idx < ns; ++idx)
        rising &= sums[idx] >= sums[idx - 1];
    if (rising)
    {
        // idx is the first for the frequencies from the last one's on up to half its sum (the
        // padding's sums reach the top).
        int* firstNotBelow = sums + nb + regionSearchWidth;
        int frequency = 0;
        for (int idx = 1; frequency < halfK; ++idx)
        {
            const int last = std::min (sums[idx] / 2, halfK - 1);
            for (; frequency <= last; ++frequency)
                firstNotBelow[frequency] = idx;
        }
        // Bin b searches from max (1, idx(b - 1) - backStep) (from 1 for bin 0), so its idx is
        // max (1, the largest firstNotBelow[f[j]] + backStep j over j <= b, less backStep b): a
        // running maximum, one step per bin instead of three.
        int largest = 0;
        for (int b = 0; b < nb; ++b)
        {
            largest = std::max (largest, firstNotBelow[f[b]] + backStep * b);
            f[b] = selected[std::max (1, largest - backStep * b) - 1];
        }
        return ns;
    }
    int search = 1;
    for (int b = 0; b < nb; ++b)
    {
        const int twice = 2 * f[b];
        int idx = search;
        for (;;)
        {
            int below = 0;
            for (int k = 0; k < regionSearchWidth; ++k)
                below += sums[idx + k] < twice ? 1 : 0;
            idx += below;
            if (below < regionSearchWidth)
                break;
        }
        f[b] = selected[idx - 1];
        search = std::max (1, idx - backStep);
    }
    return ns;
}

float regionFlux (const float* magnitude, const float* reference, int first, int end) noexcept
{
    float change = 0.0f, referenceEnergy = 0.0f;
    for (int b = first; b < end; ++b)
    {
        const float d = magnitude[b] - reference[b];
        const float term = d * d;
        if (term > 1e-14f)
            change += term;
        referenceEnergy += reference[b] * reference[b];
    }
    return change / (1e-24f + referenceEnergy);
}

void rotateRows (CTBuffer<float>& buffer) noexcept
{
    float** rows = buffer.getRows();
    const int n = buffer.getNumRows();
    if (n < 2)
        return;
    float* last = rows[n - 1];
    std::memmove (rows + 1, rows, sizeof (float*) * static_cast<size_t> (n - 1));
    rows[0] = last;
}
} // namespace vocoderframes
