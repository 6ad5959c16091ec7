/*
 * Resamples non-interleaved audio by holding an array of single-channel resamplers, one per
 * channel, and giving each the same frame count and ratio. The constructor only stores the sizes
 * and calls kvoxfInitialise(); init() builds the array and has to succeed before process() can
 * produce anything. The array pointer doubles as the initialised state: it is null before init()
 * and after destroyResamplers().
 */
#include "dsp/foundation/resample/HQResample.h"

#include "dsp/foundation/resample/Resample.h"
#include "dsp/foundation/VectorLibrary.h"

#include <algorithm>

CHQResample::CHQResample (int numChannels, int newMaxFrames, int newHalfLength)
    : channels (numChannels), maxFrames (newMaxFrames), halfLength (newHalfLength)
{
    kvoxfInitialise (-1);
}

CHQResample::~CHQResample()
{
    destroyResamplers();
}

void CHQResample::destroyResamplers() noexcept
{
    if (resamplers == nullptr)
        return;

    for (int ch = 0; ch < channels; ++ch)
        resampleDestroyInstance (&resamplers[ch]);
    kvoxfFree (resamplers);
    resamplers = nullptr;
}

int CHQResample::init (int newMaxFrames)
{
    if (channels < 1 || channels > CResampleBase::maxChannels)
        return resampleBadChannelCount;

    destroyResamplers();
    maxFrames = newMaxFrames;

    resamplers = static_cast<CResampleBase**> (
        kvoxfAllocate (sizeof (CResampleBase*) * static_cast<std::size_t> (channels), objectAlignment));
    // With null entries, destroyResamplers() can run over a partly built array when a later
    // channel fails.
    std::fill (resamplers, resamplers + channels, nullptr);

    try
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const int result = resampleCreateInstance (&resamplers[ch], halfLength, maxFrames, 1, resampleFloatSamples, false);
            if (result != resampleOk)
            {
                destroyResamplers();
                return result;
            }
        }
    }
    catch (...)
    {
        destroyResamplers();
        throw;
    }

    return resampleOk;
}

int CHQResample::process (const float* const* in, int frames, float* const* out, float ratio) noexcept
{
    if (resamplers == nullptr || in == nullptr || out == nullptr)
        return -1;
    for (int ch = 0; ch < channels; ++ch)
        if (in[ch] == nullptr || out[ch] == nullptr)
            return -1;

    int produced = 0;
    for (int ch = 0; ch < channels; ++ch)
    {
        // The ratio goes in as the input rate against an output rate of 1, so a ratio of 2 yields
        // about half as many frames. The resamplers have equal settings and see equal calls, so
        // the last channel's count stands for them all.
        produced = resampleProcess (resamplers[ch], in[ch], out[ch], ratio, 1.0f, 1, frames);
        if (produced < 0)
            return -1;
    }
    return produced;
}

void CHQResample::reset() noexcept
{
    if (resamplers != nullptr)
        for (int ch = 0; ch < channels; ++ch)
            resampleReset (resamplers[ch]);
}

CResampleBase* CHQResample::getChannelResampler (int channel) const noexcept
{
    return resamplers != nullptr && channel >= 0 && channel < channels ? resamplers[channel] : nullptr;
}
