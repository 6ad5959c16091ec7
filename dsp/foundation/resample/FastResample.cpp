#include "dsp/foundation/resample/FastResample.h"

#include "dsp/foundation/VectorLibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
// Each output reads the frames position-3 .. position, so three frames of history are kept
// before index 0; the buffer pointer sits one frame further in.
constexpr int historyFrames = 3;
constexpr int bufferLead = historyFrames + 1;
constexpr int invalidArgument = 5000003;
constexpr int badChannelCount = 5000005;

// The Hermite basis of up to one block of fractions mu: the weights of y1, the two slopes and y2
// (2 mu^3 - 3 mu^2 + 1, mu^3 - 2 mu^2 + mu, mu^3 - mu^2, 3 mu^2 - 2 mu^3).
constexpr int block = 64;
struct HermiteBasis
{
    float ofY1[block], ofM1[block], ofM2[block], ofY2[block];
};

float interpolateHermite (float y0, float y1, float y2, float y3, float ofY1, float ofM1, float ofM2, float ofY2) noexcept
{
    const float m1 = ((y1 - y0) + y2 - y1) * 0.5f;
    const float m2 = ((y2 - y1) + y3 - y2) * 0.5f;
    return y1 * ofY1 + m1 * ofM1 + m2 * ofM2 + y2 * ofY2;
}

void hermiteOutputs (float* __restrict out, const float* __restrict y0, const float* __restrict y1,
                     const float* __restrict y2, const float* __restrict y3, const HermiteBasis& basis, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = interpolateHermite (y0[k], y1[k], y2[k], y3[k], basis.ofY1[k], basis.ofM1[k], basis.ofM2[k], basis.ofY2[k]);
}

float interpolateCubic (float y0, float y1, float y2, float y3, float mu, float mu2, float mu3) noexcept
{
    const float a0 = y3 - y2 - y0 + y1;
    const float a1 = y0 - y1 - a0;
    const float a2 = y2 - y0;
    const float a3 = y1;
    return a0 * mu3 + a1 * mu2 + a2 * mu + a3;
}
} // namespace

CFastResample::CFastResample (int numChannels, int newMaxFrames, int type)
    : channels (numChannels), maxFrames (newMaxFrames), useHermite (type == hermiteType)
{
    kvoxfInitialise (-1);
}

CFastResample::~CFastResample()
{
    freeBuffers();
}

void CFastResample::freeBuffers() noexcept
{
    if (buffers == nullptr)
        return;

    for (int ch = 0; ch < channels; ++ch)
        if (buffers[ch] != nullptr)
            kvoxfFree (buffers[ch] - bufferLead);
    kvoxfFree (buffers);
    buffers = nullptr;
}

float CFastResample::hermiteAt (float y0, float y1, float y2, float y3, float mu) noexcept
{
    const float mu2 = mu * mu, mu3 = mu2 * mu;
    return interpolateHermite (y0, y1, y2, y3, 2.0f * mu3 - 3.0f * mu2 + 1.0f, mu3 - 2.0f * mu2 + mu, mu3 - mu2,
                               3.0f * mu2 - 2.0f * mu3);
}

int CFastResample::init()
{
    return init (maxFrames);
}

int CFastResample::init (int newMaxFrames)
{
    if (channels < 1)
        return badChannelCount;
    if (newMaxFrames < 1 || newMaxFrames > INT_MAX - bufferLead)
        return invalidArgument;

    freeBuffers();
    maxFrames = newMaxFrames;

    buffers = static_cast<float**> (kvoxfAllocate (sizeof (float*) * static_cast<std::size_t> (channels), objectAlignment));
    std::fill (buffers, buffers + channels, nullptr);

    const auto floatsPerChannel = static_cast<std::size_t> (maxFrames) + bufferLead;
    try
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* memory = static_cast<float*> (kvoxfAllocate (floatsPerChannel * sizeof (float), objectAlignment));
            std::fill (memory, memory + floatsPerChannel, 0.0f);
            buffers[ch] = memory + bufferLead;
        }
    }
    catch (...)
    {
        freeBuffers();
        throw;
    }

    reset();
    return 0;
}

void CFastResample::reset() noexcept
{
    time = 0.0;
    position = 0;
    fraction = 0.0f;
    leftover = 0;

    if (buffers != nullptr)
        for (int ch = 0; ch < channels; ++ch)
            std::fill (buffers[ch] - historyFrames, buffers[ch] + 1, 0.0f);
}

int CFastResample::getNumInputFramesNeeded (int outputFrames, float step) const noexcept
{
    const float needed = static_cast<float> (outputFrames) * step + 1.0f - static_cast<float> (leftover);
    return static_cast<int> (std::clamp (needed, 0.0f, static_cast<float> (maxFrames - leftover)));
}

int CFastResample::process (const float* const* in, int inputFrames, float* const* out, float step) noexcept
{
    return run (in, inputFrames, out, INT_MAX, step);
}

int CFastResample::processLimited (const float* const* in, int inputFrames, float* const* out, int maxOutputs,
                                   float step) noexcept
{
    return maxOutputs < 0 ? -1 : run (in, inputFrames, out, maxOutputs, step);
}

int CFastResample::run (const float* const* in, int inputFrames, float* const* out, int maxOutputs, float step) noexcept
{
    if (buffers == nullptr || out == nullptr || inputFrames < 0 || inputFrames > maxFrames - leftover
        || (inputFrames > 0 && in == nullptr) || ! std::isfinite (step) || ! (step > 0.0f))
        return -1;

    for (int ch = 0; ch < channels; ++ch)
        if ((inputFrames > 0 && in[ch] == nullptr) || out[ch] == nullptr)
            return -1;

    // New input goes after the frames an earlier limited call did not reach.
    for (int ch = 0; ch < channels; ++ch)
        std::copy (in[ch], in[ch] + inputFrames, buffers[ch] + leftover);

    const int total = leftover + inputFrames;
    int produced = 0;

    // The time runs on in a loop of its own, a block of outputs at a time, and each channel's
    // outputs of the block then come from independent sums (the time kept in locals: the output
    // stores could otherwise alias the members and hold every step up).
    int at[block];
    float mus[block];
    double t = time;
    int whole = position;
    float part = fraction;
    while (whole < total && produced < maxOutputs)
    {
        const int room = std::min (block, maxOutputs - produced);
        int count = 0;
        while (count < room && whole < total)
        {
            at[count] = whole - historyFrames;
            mus[count++] = part;
            t += step;
            whole = static_cast<int> (t);
            part = static_cast<float> (t - whole);
        }
        if (useHermite)
        {
            // The Hermite basis of every output's fraction, in vector registers and once for
            // all channels.
            HermiteBasis basis;
            for (int k = 0; k < count; ++k)
            {
                const float mu = mus[k], mu2 = mu * mu, mu3 = mu2 * mu;
                basis.ofY1[k] = 2.0f * mu3 - 3.0f * mu2 + 1.0f;
                basis.ofM1[k] = mu3 - 2.0f * mu2 + mu;
                basis.ofM2[k] = mu3 - mu2;
                basis.ofY2[k] = 3.0f * mu2 - 2.0f * mu3;
            }
            // Each channel's four frames per output gathered into rows first, so that the sums
            // of the outputs run in vector registers too.
            float taps[4][block];
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* y = buffers[ch];
                for (int k = 0; k < count; ++k)
                {
                    const float* v = y + at[k];
                    taps[0][k] = v[0];
                    taps[1][k] = v[1];
                    taps[2][k] = v[2];
                    taps[3][k] = v[3];
                }
                hermiteOutputs (out[ch] + produced, taps[0], taps[1], taps[2], taps[3], basis, count);
            }
        }
        else
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* y = buffers[ch];
                float* o = out[ch] + produced;
                for (int k = 0; k < count; ++k)
                {
                    const float* v = y + at[k];
                    const float mu = mus[k], mu2 = mu * mu, mu3 = mu2 * mu;
                    o[k] = interpolateCubic (v[0], v[1], v[2], v[3], mu, mu2, mu3);
                }
            }
        produced += count;
    }
    time = t;
    position = whole;
    fraction = part;

    // Keep the history before the first frame not consumed, and that frame onwards.
    const int consumed = std::min (position, total);
    const int kept = total - consumed;
    for (int ch = 0; ch < channels; ++ch)
        std::memmove (buffers[ch] - historyFrames, buffers[ch] + consumed - historyFrames,
                      static_cast<std::size_t> (kept + historyFrames) * sizeof (float));

    leftover = kept;
    time -= consumed;
    position = static_cast<int> (time);
    return produced;
}
