/*
 * Drives either phase vocoder through one template, so the same test code can run on both classes.
 * A vocoder is first made and set up for its pair of hops, then fed consecutive hops of input
 * while its output is collected in buffers that advance by the synthesis hop. The overloads of
 * runStep hide the one difference in the call, the side input.
 */
#pragma once

#include "dsp/engines/PhaseVocoderV3.h"
#include "dsp/engines/PhaseVocoderV3mobile.h"

#include <functional>
#include <memory>
#include <vector>

namespace velorin::test
{
using Channels = std::vector<std::vector<float>>;

inline void runStep (CPhaseVocoderV3& v, const float* const* in, const float* const* side, float* const* out, int step)
{
    v.process (in, side, out, step);
}

// Chosen at compile time by the vocoder's type. The side pointers are accepted and dropped, so a
// side input passed to runHops has no effect with this class.
inline void runStep (CPhaseVocoderV3mobile& v, const float* const* in, const float* const*, float* const* out, int step)
{
    v.process (in, out, step);
}

/** A vocoder as a core prepares it: init, reset, setParameters with the hops' factor. */
template <typename Vocoder>
std::unique_ptr<Vocoder> makeVocoder (int channels, int analysisHop, int synthesisHop, int N = 4096)
{
    auto vocoder = std::make_unique<Vocoder>();
    vocoder->init (N, analysisHop, synthesisHop, 1.0f, channels);
    vocoder->reset();
    // The cast comes before the division to keep the fraction: hops of 512 and 640 give 1.25,
    // where integer division would give 1.
    vocoder->setParameters (N, analysisHop, synthesisHop, static_cast<float> (synthesisHop) / analysisHop);
    return vocoder;
}

/** Runs whole hops of input through the vocoder, 5 x channels steps each, as a core does.
    side (optional) gives synthesisHop frames per hop; afterStep runs after every step. */
template <typename Vocoder>
Channels runHops (Vocoder& vocoder, const Channels& input, int analysisHop, int synthesisHop, const Channels* side = nullptr,
                  const std::function<void (int hop, int step)>& afterStep = {})
{
    const int channels = static_cast<int> (input.size());
    // Frames after the last whole hop are left out: 1000 frames at a hop of 256 make 3 hops, 768
    // frames. The first channel sets the count, so input needs at least one channel and the others
    // must be no shorter.
    const int hops = static_cast<int> (input[0].size()) / analysisHop;
    Channels output (input.size(), std::vector<float> (static_cast<std::size_t> (hops * synthesisHop)));
    std::vector<const float*> in (input.size()), sideIn (input.size());
    std::vector<float*> out (input.size());
    for (int hop = 0; hop < hops; ++hop)
    {
        for (int c = 0; c < channels; ++c)
        {
            in[static_cast<std::size_t> (c)] = input[static_cast<std::size_t> (c)].data() + hop * analysisHop;
            out[static_cast<std::size_t> (c)] = output[static_cast<std::size_t> (c)].data() + hop * synthesisHop;
            if (side != nullptr)
                sideIn[static_cast<std::size_t> (c)] = (*side)[static_cast<std::size_t> (c)].data() + hop * synthesisHop;
        }
        // The pointers stay put for all steps of a hop, 10 of them in stereo, and only move on
        // with the next hop.
        for (int step = 0; step < 5 * channels; ++step)
        {
            runStep (vocoder, in.data(), side != nullptr ? sideIn.data() : nullptr, out.data(), step);
            if (afterStep)
                afterStep (hop, step);
        }
    }
    return output;
}
} // namespace velorin::test
