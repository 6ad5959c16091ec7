#include "dsp/engines/AttackSplice.h"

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
// The band's low-pass: a Blackman-windowed sinc of 2 x N / kernelDivisor + 1 taps.
constexpr int kernelDivisor = 128;
constexpr double halfTurn = 3.14159265358979323846;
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
                continue;
            }
            const float* h = kernel[0];
            for (int i = 0; i < length; ++i)
            {
                const int at = first + i;
                float sum = 0.0f;
                for (int j = std::max (-taps, -at); j <= taps && at + j < frameLength; ++j)
                    sum += h[j + taps] * in[at + j];
                segment[i] = sum;
            }
        }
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
