#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CResampleBase;

/**
    One windowed-sinc resampler per channel for non-interleaved audio: the high-quality
    counterpart of CFastResample.

    Construct, init(), then process() with the ratio of input frames per output frame; reset()
    at discontinuities. Memory comes from the vector library's allocation hooks.

    Real time: process() allocates nothing, takes no lock and is noexcept. Not thread-safe:
    one thread per object.
*/
class CHQResample : public VectorAllocated
{
public:
    /** Prepares for channels channels of up to maxFrames frames per call with filters of
        halfLength zero crossings per wing (1 to 120). Allocates nothing. */
    CHQResample (int channels, int maxFrames, int halfLength);
    virtual ~CHQResample();

    /** Makes one single-channel float resampler per channel for maxFrames frames per call;
        returns the first failing result code, else 0. Throws std::bad_alloc. */
    int init (int maxFrames);

    /** Converts frames frames of every channel at ratio input frames per output frame and
        returns the frames produced per channel, or -1 for a bad call (not initialised, null
        arrays, too many frames, bad ratio). */
    int process (const float* const* in, int frames, float* const* out, float ratio) noexcept;

    /** Returns every channel's resampler to its just-made state. */
    void reset() noexcept;

    /** The resampler of one channel (null before init), for its frame-count queries. */
    CResampleBase* getChannelResampler (int channel) const noexcept;

    int getNumChannels() const noexcept { return channels; }
    int getMaxFrames() const noexcept { return maxFrames; }
    int getHalfLength() const noexcept { return halfLength; }

private:
    void destroyResamplers() noexcept;

    const int channels;
    int maxFrames;
    const int halfLength;
    CResampleBase** resamplers = nullptr;
};
