#pragma once

#include "dsp/foundation/VectorAllocated.h"

/**
    A cheap rate changer by cubic or Hermite (Catmull-Rom) interpolation with a fractional
    step, for the engines' rate changes where a windowed sinc costs too much. Outputs lie
    every step input frames and lag the input by two frames; four input frames feed each
    output, so it aliases where the windowed-sinc resampler does not.

    Construct, init(), then any number of process() or processLimited() calls; reset() at
    discontinuities. Memory comes from the vector library's allocation hooks.

    Real time: process() and processLimited() allocate nothing, take no lock and are
    noexcept. Not thread-safe: one thread per object.
*/
class CFastResample : public VectorAllocated
{
public:
    /** Interpolation types of the constructor. */
    enum Type
    {
        cubicType = 0,
        hermiteType = 1
    };

    /** Prepares for channels channels (1 or more) and up to maxFrames input frames per call;
        type 1 selects the Hermite form, anything else the cubic form. Allocates nothing. */
    CFastResample (int channels, int maxFrames, int type);
    virtual ~CFastResample();

    /** Allocates the per-channel buffers for maxFrames frames per call; 0, or 5000003 for a
        bad frame or channel count. Throws std::bad_alloc. */
    int init (int maxFrames);
    int init();

    /** Interpolates inputFrames frames of every channel at the given step (input frames per
        output, above 0) into out, which must hold them all (about inputFrames / step).
        Returns outputs per channel, or -1, changing nothing, for a bad call: not initialised,
        null arrays, more than maxFrames frames (counting those carried), or a bad step. */
    int process (const float* const* in, int inputFrames, float* const* out, float step) noexcept;

    /** As process(), but stops after maxOutputs outputs; the input frames not yet reached
        stay for the next call, which appends its input after them. */
    int processLimited (const float* const* in, int inputFrames, float* const* out, int maxOutputs,
                        float step) noexcept;

    /** Clears the time, the carried frames and the history. */
    void reset() noexcept;

    /** Input frames to pass for about outputFrames outputs at the step, less those carried;
        never more than one call accepts. */
    int getNumInputFramesNeeded (int outputFrames, float step) const noexcept;

    int getNumChannels() const noexcept { return channels; }
    int getMaxFrames() const noexcept { return maxFrames; }
    bool isHermite() const noexcept { return useHermite; }
    /** Input frames held back by processLimited() for the next call. */
    int getLeftover() const noexcept { return leftover; }
    /** Where the next call's first output lies: input frames from the first frame it is given
        (carried frames first), before the lag of two. */
    double getTime() const noexcept { return time; }

    /** The Hermite (Catmull-Rom) curve through y1 and y2 at mu in [0, 1), as the Hermite form
        interpolates. */
    static float hermiteAt (float y0, float y1, float y2, float y3, float mu) noexcept;

private:
    int run (const float* const* in, int inputFrames, float* const* out, int maxOutputs, float step) noexcept;
    void freeBuffers() noexcept;

    float** buffers = nullptr; // per channel; each pointer sits historyFrames + 1 floats in
    int position = 0;          // whole part of the time
    float fraction = 0.0f;
    const int channels;
    int maxFrames;
    int leftover = 0;
    double time = 0.0;
    const bool useHermite;
};
