/*
 * Measures how fast a CorvelIf engine works through ten seconds of a synthesised stereo tone, once
 * with formant correction off and once with it on. The tone is built before the measured loop;
 * each iteration then creates an engine, sets it up, streams the tone through it and destroys it.
 * The two counters come from clock reads around each process call, so they leave out creation and
 * setup, which the library's own time per iteration includes.
 */
#include "dsp/corvel/CorvelIf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 128;
constexpr double seconds = 10.0;

/** A sung-like stereo tone: 20 partials, vibrato, 30 cents sharp of A3. */
std::vector<float> voice (size_t length, float gain)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<float> out (length);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        // The vibrato swings 20 cents either way, 5.5 times a second, so the frequency runs
        // between about 221.2 and 226.4 Hz.
        const double f = 223.8 * std::pow (2.0, 20.0 / 1200.0 * std::sin (twoPi * 5.5 * t));
        double sum = 0.0;
        for (int n = 1; n <= 20; ++n)
            sum += std::sin (n * phase) / n;
        out[i] = static_cast<float> (gain * 0.2 * sum);
        // Adding up the phase keeps the wave continuous while the frequency moves; the sine of f
        // times t would make the pitch swings grow with time.
        phase += twoPi * f / sampleRate;
    }
    return out;
}

/** Ten seconds of stereo audio in 128-frame blocks, the way a host streams it. Reports the
    real-time factor (audio time over processing time) and the slowest single block. */
void correctStereoVoice (benchmark::State& state)
{
    const bool formants = state.range (0) != 0;
    const size_t length = static_cast<size_t> (seconds * sampleRate);
    const auto left = voice (length, 1.0f), right = voice (length, 0.7f);
    std::vector<float> outL (blockSize), outR (blockSize);
    float* outputs[] = { outL.data(), outR.data() };

    double worstMicroseconds = 0.0, totalSeconds = 0.0;
    for (auto _ : state)
    {
        CorvelIf* engine = nullptr;
        CorvelIf::createInstance (&engine, blockSize, static_cast<float> (sampleRate), 2);
        engine->setCorrectionAmount (1.0f);
        engine->setFormantCorrection (formants);
        // 441000 frames give 3445 whole blocks; the last 40 frames are not processed.
        for (size_t position = 0; position + blockSize <= length; position += blockSize)
        {
            const float* inputs[] = { left.data() + position, right.data() + position };
            const auto start = std::chrono::steady_clock::now();
            engine->process (inputs, blockSize, outputs);
            const auto end = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro> (end - start).count();
            worstMicroseconds = std::max (worstMicroseconds, us);
            totalSeconds += us * 1e-6;
        }
        benchmark::DoNotOptimize (outL.data());
        CorvelIf::destroyInstance (&engine);
    }
    state.counters["realTimeFactor"] = seconds * static_cast<double> (state.iterations()) / totalSeconds;
    state.counters["worstBlockUs"] = worstMicroseconds;
}
} // namespace

BENCHMARK (correctStereoVoice)->Arg (0)->Arg (1)->ArgName ("formants")->Unit (benchmark::kMillisecond)->Iterations (2);
