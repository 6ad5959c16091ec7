#include "dsp/foundation/resample/FastResample.h"
#include "dsp/foundation/resample/Resample.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
/** One second of interleaved stereo from 44.1 kHz to 48 kHz in blocks of 512 input frames,
    through the windowed-sinc resampler with the half length given as the argument. */
void stereoSecond44100To48000 (benchmark::State& state)
{
    constexpr int channels = 2;
    constexpr int blockFrames = 512;
    constexpr int seconds = 44100;
    const int halfLength = static_cast<int> (state.range (0));

    std::vector<float> input (static_cast<std::size_t> (seconds * channels));
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (0.0421f * static_cast<float> (i / channels) + static_cast<float> (i % channels));
    std::vector<float> output (static_cast<std::size_t> (blockFrames * 2 * channels));

    CResampleBase* resampler = nullptr;
    resampleCreateInstance (&resampler, halfLength, blockFrames, channels, resampleFloatSamples, false);

    for (auto _ : state)
    {
        resampleReset (resampler);
        int produced = 0;
        for (int done = 0; done < seconds; done += blockFrames)
        {
            const int frames = std::min (blockFrames, seconds - done);
            produced += resampleProcess (resampler, input.data() + done * channels, output.data(), 44100.0f, 48000.0f,
                                         channels, frames);
            benchmark::DoNotOptimize (output.data());
        }
        benchmark::DoNotOptimize (produced);
    }

    state.SetItemsProcessed (state.iterations() * seconds);
    resampleDestroyInstance (&resampler);
}
BENCHMARK (stereoSecond44100To48000)->Arg (16)->Arg (32)->Arg (64)->Unit (benchmark::kMillisecond);

/** Ten seconds of one channel from 48 kHz to 44.1 kHz in blocks of 4096 input frames, as a
    loop's sample is brought to the engine rate while it is prepared (half length 24). */
void monoTenSeconds48000To44100 (benchmark::State& state)
{
    constexpr int blockFrames = 4096;
    constexpr int frames = 480000;
    std::vector<float> input (static_cast<std::size_t> (frames));
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f * std::sin (0.0421f * static_cast<float> (i));
    std::vector<float> output (static_cast<std::size_t> (blockFrames * 2));

    CResampleBase* resampler = nullptr;
    resampleCreateInstance (&resampler, 24, blockFrames, 1, resampleFloatSamples, false);

    for (auto _ : state)
    {
        resampleReset (resampler);
        int produced = 0;
        for (int done = 0; done < frames; done += blockFrames)
        {
            const int count = std::min (blockFrames, frames - done);
            produced += resampleProcess (resampler, input.data() + done, output.data(), 48000.0f, 44100.0f, 1, count);
            benchmark::DoNotOptimize (output.data());
        }
        benchmark::DoNotOptimize (produced);
    }

    state.SetItemsProcessed (state.iterations() * frames);
    resampleDestroyInstance (&resampler);
}
BENCHMARK (monoTenSeconds48000To44100)->Unit (benchmark::kMillisecond);
/** One second of 44.1 kHz through the engines' Hermite rate changer in hops of 512 frames at
    the step of 7 semitones up (1.498 input frames per output), for 1 or 2 channels, as an
    efficient core resamples each synthesised hop. */
void fastResampleHops (benchmark::State& state)
{
    constexpr int hop = 512, frames = 44100;
    const int channels = static_cast<int> (state.range (0));
    const float step = std::pow (2.0f, 7.0f / 12.0f);
    std::vector<std::vector<float>> input (static_cast<std::size_t> (channels), std::vector<float> (frames));
    for (auto& channel : input)
        for (std::size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.5f * std::sin (0.0421f * static_cast<float> (i));
    std::vector<std::vector<float>> output (static_cast<std::size_t> (channels), std::vector<float> (hop));
    std::vector<const float*> in (static_cast<std::size_t> (channels));
    std::vector<float*> out (static_cast<std::size_t> (channels));
    for (int c = 0; c < channels; ++c)
        out[static_cast<std::size_t> (c)] = output[static_cast<std::size_t> (c)].data();

    CFastResample resampler (channels, 4096, CFastResample::hermiteType);
    resampler.init();
    for (auto _ : state)
    {
        resampler.reset();
        int produced = 0;
        for (int done = 0; done + hop <= frames; done += hop)
        {
            for (int c = 0; c < channels; ++c)
                in[static_cast<std::size_t> (c)] = input[static_cast<std::size_t> (c)].data() + done;
            produced += resampler.process (in.data(), hop, out.data(), step);
            benchmark::DoNotOptimize (output[0].data());
        }
        benchmark::DoNotOptimize (produced);
    }
    state.SetItemsProcessed (state.iterations() * frames);
}
BENCHMARK (fastResampleHops)->ArgName ("channels")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
