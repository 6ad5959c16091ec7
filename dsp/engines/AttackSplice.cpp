#include "dsp/engines/AttackSplice.h"

#include "dsp/foundation/resample/FastResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// In fractions of the frame (a frame of 4096 samples: 1 / 4096 of it is a sample at 44.1 kHz).
// The splice rises over rampIn, plays the input alone over before + hold around the attack and
// hands over to the vocoder over rampOut.
constexpr int rampInDivisor = 32, beforeDivisor = 32, holdDivisor = 16, rampOutDivisor = 16;
// An attack: the power over a short span rises this many times over that of the longer span
// before it, and above a floor (silence and dither start nothing).
constexpr int shortSpanDivisor = 128, longSpanDivisor = 16;
constexpr double rise = 16.0, powerFloor = 1e-8;
// Where it begins: the first sample of the rise reaching this share of its largest.
constexpr float beginShare = 0.25f;
// Before the segment, over guard, the output is held to headroom x the stretched input's peak
// over each block (widened by a block either side) and at least floorShare of the attack's.
constexpr int guardDivisor = 4, blockDivisor = 64;
constexpr float headroom = 1.5f, floorShare = 0.003f;
// Restored after the resampler, in output frames (fractions of the frame): the attack at the
// output's pace from N / coreBeforeDivisor before its onset to N / coreAfterDivisor after it,
// the pace moving to the resampled one over N / turnBeforeDivisor before and N /
// turnAfterDivisor after (so a kick's first half wave is not held back against the pitched ones
// after it: that lopsided wave sounded as a low thump before the attack); faded in and out over
// restoreEdge frames at its ends, where it is already the resampled splice. Below minRestoreStep
// (more than two octaves down) nothing is restored.
constexpr int coreBeforeDivisor = 1024, turnBeforeDivisor = 256, coreAfterDivisor = 256, turnAfterDivisor = 128;
constexpr double restoreEdge = 8.0, minRestoreStep = 0.25;
// The resampler reads its outputs this many frames behind its time.
constexpr double resamplerLag = 2.0;
// The band's low-pass: a Blackman-windowed sinc of 2 x N / kernelDivisor + 1 taps.
constexpr int kernelDivisor = 128;
constexpr double halfTurn = 3.14159265358979323846;

// sum[i] += weight x x[i] for i < n.
void addScaled (float* __restrict sum, const float* __restrict x, float weight, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sum[i] += weight * x[i];
}
} // namespace

void CAttackSplice::init (int N, int channels)
{
    frameLength = N;
    numChannels = channels;
    rampIn = std::max (1, N / rampInDivisor);
    before = std::max (1, N / beforeDivisor);
    hold = std::max (1, N / holdDivisor);
    rampOut = std::max (1, N / rampOutDivisor);
    length = rampIn + before + hold + rampOut;
    guard = std::max (1, N / guardDivisor);
    block = std::max (1, N / blockDivisor);
    guardBlocks = (guard + rampIn + block - 1) / block;
    release = static_cast<float> (std::exp (-1.0 / block));
    segments.init (maxSplices * channels, length, true);
    history.init (1, 2 * N, true);
    envelopes.init (maxSplices, guardBlocks, true);
    follow.init (1, maxSplices * channels, true);
    taps = std::max (1, N / kernelDivisor);
    kernel.init (1, 2 * taps + 1, true);
    band = 1.0f;
    weights.init (1, length, false);
    restoreInput.init (maxRestores * channels, length, true);
    coreBefore = std::max (1, N / coreBeforeDivisor);
    turnBefore = std::max (1, N / turnBeforeDivisor);
    coreAfter = std::max (1, N / coreAfterDivisor);
    turnAfter = std::max (1, N / turnAfterDivisor);
    restoreSpan = coreBefore + turnBefore + coreAfter + turnAfter + 4;
    restoreScratch.init (channels, restoreSpan, true);
    restoreWeight.init (1, restoreSpan, true);
    const auto raised = [] (double x) { return static_cast<float> (0.5 - 0.5 * std::cos (halfTurn * x)); };
    const int fadeFrom = rampIn + before + hold;
    for (int i = 0; i < length; ++i)
        weights[0][i] = i < rampIn ? raised ((i + 1.0) / (rampIn + 1.0))
                        : i < fadeFrom ? 1.0f
                                       : raised (1.0 - (i - fadeFrom + 1.0) / (rampOut + 1.0));
    reset();
}

void CAttackSplice::reset() noexcept
{
    for (auto& s : splices)
        s = {};
    quietUntil = 0;
    history.clear();
    historyEnd = 0;
    for (auto& r : restores)
        r = {};
    for (auto& r : restoreOfSplice)
        r = -1;
    emitted = restored = 0;
    restoreCount = 0;
}

void CAttackSplice::setBand (float share) noexcept
{
    share = std::clamp (share, 0.05f, 1.0f);
    if (share == band)
        return;
    band = share;
    if (share >= 1.0f)
        return;
    // Cut off at share x half the sample rate.
    const double cutoff = 0.5 * share;
    float* h = kernel[0];
    double sum = 0.0;
    for (int j = -taps; j <= taps; ++j)
    {
        const double x = 2.0 * halfTurn * cutoff * j;
        const double sinc = j == 0 ? 1.0 : std::sin (x) / x;
        const double w = static_cast<double> (j + taps) / (2.0 * taps);
        const double blackman = 0.42 - 0.5 * std::cos (2.0 * halfTurn * w) + 0.08 * std::cos (4.0 * halfTurn * w);
        h[j + taps] = static_cast<float> (sinc * blackman);
        sum += h[j + taps];
    }
    for (int j = 0; j <= 2 * taps; ++j)
        h[j] = static_cast<float> (h[j] / sum);
}

void CAttackSplice::feed (const float* in, int shift) noexcept
{
    const int N = frameLength;
    shift = std::clamp (shift, 0, N);
    // A ring: what entered the frame with this shift goes in after what entered before.
    float* h = history[0];
    const int first = std::min (shift, 2 * N - historyEnd);
    std::memcpy (h + historyEnd, in + N - shift, sizeof (float) * static_cast<size_t> (first));
    std::memcpy (h, in + N - shift + first, sizeof (float) * static_cast<size_t> (shift - first));
    historyEnd = (historyEnd + shift) % (2 * N);
}

bool CAttackSplice::isActive() const noexcept
{
    for (const auto& s : splices)
        if (s.active)
            return true;
    return false;
}

void CAttackSplice::findAttack (const float* in, int shift, float factor) noexcept
{
    const int N = frameLength, half = N / 2;
    quietUntil -= shift;
    if (shift <= 0 || factor <= 0.0f)
        return;
    const int shortSpan = std::max (1, N / shortSpanDivisor), longSpan = std::max (1, N / longSpanDivisor);
    const int first = std::max (half, quietUntil);
    // The segment after the attack and the short span must lie in the frame.
    const int end = std::min (half + shift, N - std::max (hold + rampOut + taps, 2 * shortSpan));
    if (first >= end)
        return;
    double earlier = 0.0, later = 0.0;
    for (int i = first - longSpan; i < first; ++i)
        earlier += static_cast<double> (in[i]) * in[i];
    for (int i = first; i < first + shortSpan; ++i)
        later += static_cast<double> (in[i]) * in[i];
    const double shortToLong = static_cast<double> (longSpan) / shortSpan;
    int found = -1;
    for (int i = first; i < end; ++i)
    {
        if (later > powerFloor * shortSpan && later * shortToLong > rise * std::max (earlier, 0.0))
        {
            found = i;
            break;
        }
        const double leaving = static_cast<double> (in[i - longSpan]) * in[i - longSpan];
        const double passing = static_cast<double> (in[i]) * in[i];
        const double entering = static_cast<double> (in[i + shortSpan]) * in[i + shortSpan];
        earlier += passing - leaving;
        later += entering - passing;
    }
    if (found < 0)
        return;
    float largest = 0.0f;
    for (int i = found; i < found + 2 * shortSpan; ++i)
        largest = std::max (largest, std::fabs (in[i]));
    int onset = found;
    while (onset < found + 2 * shortSpan && std::fabs (in[onset]) < beginShare * largest)
        ++onset;

    Splice* slot = nullptr;
    for (auto& s : splices)
        if (! s.active)
        {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        return;
    const int lead = rampIn + before;
    const int at = half + static_cast<int> (std::lround (static_cast<double> (onset - half) * factor));
    slot->input = onset - lead;
    slot->start = at - lead;
    slot->active = slot->start + length > 0;
    slot->fresh = slot->active;
    slot->floor = floorShare * largest;
    // Stretching, the input alone holds a shorter time: its decay runs at the input's speed.
    slot->cut = hold - std::max (hold / 4, static_cast<int> (std::lround (hold / std::max (1.0f, factor))));
    // The stretched input's peak over each block before the segment: output place p sounds the
    // input (p - at) / factor from the attack.
    const float* h = history[0];
    const int frameStart = historyEnd + N; // the ring place of the frame's place 0, less 2 N
    float* envelope = envelopes[static_cast<int> (slot - splices)];
    for (int b = 0; b < guardBlocks; ++b)
    {
        const int p = slot->start - guard + b * block;
        const int from = onset + static_cast<int> (std::floor ((p - block - at) / factor));
        const int to = onset + static_cast<int> (std::ceil ((p + 2 * block - at) / factor));
        float peak = 0.0f;
        for (int i = std::max (from, -N); i < std::min (to, 0); ++i)
            peak = std::max (peak, std::fabs (h[(frameStart + i) % (2 * N)]));
        for (int i = std::max (from, 0); i < std::min (to, N); ++i)
            peak = std::max (peak, std::fabs (in[i]));
        envelope[b] = peak;
    }
    for (int c = 0; c < numChannels; ++c)
        follow[0][static_cast<int> (slot - splices) * numChannels + c] = 0.0f;
    noteRestore (static_cast<int> (slot - splices), at, slot->cut);
    // No second attack inside this one's segment, in the input nor (compressing) in the output.
    quietUntil = onset + static_cast<int> (std::ceil ((hold + rampOut + lead) / std::min (1.0, static_cast<double> (factor))));
}

void CAttackSplice::capture (int c, const float* in) noexcept
{
    for (int k = 0; k < maxSplices; ++k)
        if (splices[k].fresh && c < numChannels)
        {
            const int first = splices[k].input;
            float* segment = segments[k * numChannels + c];
            if (band >= 1.0f)
            {
                const int from = std::max (0, first), to = std::min (frameLength, first + length);
                std::fill (segment, segment + length, 0.0f);
                if (to > from)
                    std::memcpy (segment + (from - first), in + from, sizeof (float) * static_cast<size_t> (to - from));
            }
            else
                lowPass (segment, in, first);
            const int r = restoreOfSplice[k];
            if (r >= 0)
            {
                std::memcpy (restoreInput[r * numChannels + c], segment, sizeof (float) * static_cast<size_t> (length));
                restores[r].captured = c == numChannels - 1;
            }
        }
}

void CAttackSplice::lowPass (float* segment, const float* in, int first) const noexcept
{
    const float* h = kernel[0];
    // The places whose taps all lie inside the frame, one tap at a time over all of them (in vector
    // registers; each place still sums its taps in their order), the others tap by tap as far as
    // the frame reaches.
    const int inner = std::clamp (taps - first, 0, length);
    const int innerEnd = std::clamp (frameLength - taps - first, inner, length);
    const auto edge = [&] (int i) {
        const int at = first + i;
        float sum = 0.0f;
        for (int j = std::max (-taps, -at); j <= taps && at + j < frameLength; ++j)
            sum += h[j + taps] * in[at + j];
        segment[i] = sum;
    };
    for (int i = 0; i < inner; ++i)
        edge (i);
    std::fill (segment + inner, segment + innerEnd, 0.0f);
    for (int j = 0; j <= 2 * taps; ++j)
        addScaled (segment + inner, in + first + inner - taps + j, h[j], innerEnd - inner);
    for (int i = innerEnd; i < length; ++i)
        edge (i);
}

void CAttackSplice::apply (int c, float* acc, int count) noexcept
{
    for (int k = 0; k < maxSplices; ++k)
    {
        const Splice& s = splices[k];
        if (! s.active || c >= numChannels)
            continue;
        const int guardFirst = s.start - guard, guardEnd = std::min (count, s.start + rampIn);
        if (guardFirst < count && guardEnd > 0)
        {
            const float* envelope = envelopes[k];
            float held = follow[0][k * numChannels + c];
            for (int p = std::max (0, guardFirst); p < guardEnd; ++p)
            {
                held = std::max (std::fabs (acc[p]), held * release);
                const float most = std::max (headroom * envelope[(p - guardFirst) / block], s.floor);
                if (held > most)
                    acc[p] *= most / held;
            }
            follow[0][k * numChannels + c] = held;
        }
        const float* segment = segments[k * numChannels + c];
        const float* weight = weights[0];
        const int heldTo = s.start + rampIn + before + hold - s.cut;
        const int from = std::max (0, s.start), to = std::min (count, s.start + length - s.cut);
        for (int p = from; p < to; ++p)
        {
            const int q = p - s.start;
            acc[p] += weight[p < heldTo ? q : q + s.cut] * (segment[q] - acc[p]);
        }
    }
}

void CAttackSplice::advance (int hop) noexcept
{
    emitted += hop;
    for (auto& s : splices)
    {
        s.fresh = false;
        if (s.active)
        {
            s.start -= hop;
            s.active = s.start + length - s.cut > 0;
        }
    }
}

void CAttackSplice::noteRestore (int splice, int at, int cut) noexcept
{
    restoreOfSplice[splice] = -1;
    for (int r = 0; r < maxRestores; ++r)
        if (! restores[r].active)
        {
            restores[r] = { emitted + at, 0, -before, hold - cut, true, false, false };
            restoreOfSplice[splice] = r;
            return;
        }
}

void CAttackSplice::beginRestore (int produced, int numFrames, double time0, double step) noexcept
{
    callFirst = emitted - numFrames;
    callTime = time0 - resamplerLag;
    callStep = step;
    callProduced = std::max (produced, 0);
    callOutput = restored;
    restored += callProduced;
    restoreNext = 0;
    restoreCount = 0;
}

bool CAttackSplice::nextRestore() noexcept
{
    restoreCount = 0;
    for (; restoreNext < maxRestores; ++restoreNext)
    {
        Restore& r = restores[restoreNext];
        if (! r.active || ! r.captured)
            continue;
        if (! (callStep >= minRestoreStep))
        {
            r.active = false;
            continue;
        }
        // Output k reads accumulator frame callFirst + callTime + k step; the restore spans
        // [regionFrom, regionTo] of the accumulator's frames around the onset, inside the splice.
        const double onsetAt = static_cast<double> (r.onset - callFirst) - callTime;
        const double regionFrom = std::max<double> (r.from, -(coreBefore + turnBefore) * callStep);
        const double regionTo = std::min<double> (r.to, (coreAfter + turnAfter) * callStep);
        const double coreFrom = std::max (-coreBefore * callStep, 0.5 * regionFrom);
        const double coreTo = std::min (coreAfter * callStep, 0.5 * regionTo);
        const auto first = static_cast<int64_t> (std::ceil ((onsetAt + regionFrom) / callStep));
        const auto end = static_cast<int64_t> (std::floor ((onsetAt + regionTo) / callStep)) + 1;
        if (first >= callProduced)
            continue;
        if (end <= 0)
        {
            r.active = false;
            continue;
        }
        if (! r.placed)
        {
            r.output = callOutput + static_cast<int64_t> (std::llround (onsetAt / callStep));
            r.placed = true;
        }
        const int from = static_cast<int> (std::max<int64_t> (first, 0));
        const int to = static_cast<int> (std::min<int64_t> ({ end, static_cast<int64_t> (callProduced), from + static_cast<int64_t> (restoreSpan) }));
        r.active = end > to;
        const int lead = rampIn + before;
        float* weight = restoreWeight[0];
        for (int k = from; k < to; ++k)
        {
            const double x = static_cast<double> (k) * callStep - onsetAt;
            const auto d = static_cast<double> (callOutput + k - r.output);
            double u = 0.0;
            if (x < coreFrom)
                u = 0.5 + 0.5 * std::cos (halfTurn * (x - regionFrom) / (coreFrom - regionFrom));
            else if (x > coreTo)
                u = 0.5 - 0.5 * std::cos (halfTurn * (x - coreTo) / (regionTo - coreTo));
            const double place = lead + (1.0 - u) * d + u * x;
            const double whole = std::floor (place);
            const auto i = static_cast<int> (whole);
            const auto mu = static_cast<float> (place - whole);
            weight[k - from] = static_cast<float> (std::clamp (std::min (x - regionFrom, regionTo - x) / restoreEdge, 0.0, 1.0));
            for (int c = 0; c < numChannels; ++c)
            {
                const float* y = restoreInput[restoreNext * numChannels + c];
                const auto at = [&] (int j) { return j >= 0 && j < length ? y[j] : 0.0f; };
                const float y0 = at (i - 1), y1 = at (i), y2 = at (i + 1), y3 = at (i + 2);
                // As the resampler reads the splice where the pace is its own.
                restoreScratch[c][k - from] = mu == 0.0f ? y1 : CFastResample::hermiteAt (y0, y1, y2, y3, mu);
            }
        }
        restoreFirst = from;
        restoreCount = to - from;
        ++restoreNext;
        return restoreCount > 0 || nextRestore();
    }
    return false;
}

void CAttackSplice::applyRestore (float* const* output) noexcept
{
    const float* weight = restoreWeight[0];
    for (int c = 0; c < numChannels; ++c)
    {
        float* out = output[c] + restoreFirst;
        const float* in = restoreScratch[c];
        for (int i = 0; i < restoreCount; ++i)
            out[i] += weight[i] * (in[i] - out[i]);
    }
}
