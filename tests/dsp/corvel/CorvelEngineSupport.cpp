/*
 * Streams test signals through an engine and measures the pitch of what comes back. EngineHandle
 * ties an instance to a scope, runEngine collects the whole output by calling process until the
 * input is used up and then flush, and meanFrequency reduces a stretch of such output to one
 * figure in hertz.
 */
#include "tests/dsp/corvel/CorvelEngineSupport.h"

#include <algorithm>
#include <cmath>

namespace velorin::test
{
// The result code is dropped, so a refused argument shows only as a null engine; a test that may
// meet one checks the member first.
EngineHandle::EngineHandle (int maxBlockSize, float sampleRate, int numChannels)
{
    CorvelIf::createInstance (&engine, maxBlockSize, sampleRate, numChannels);
}

EngineHandle::~EngineHandle()
{
    if (engine != nullptr)
        CorvelIf::destroyInstance (&engine);
}

Channels runEngine (CorvelIf& engine, const Channels& input, const std::function<int (int call)>& nextBlockSize)
{
    const size_t channels = input.size();
    const size_t length = input[0].size();
    Channels output (channels);
    // 65536 frames per channel bound both a single request and a single delivery, so larger block
    // sizes need larger buffers.
    std::vector<std::vector<float>> block (channels, std::vector<float> (1 << 16));
    std::vector<std::vector<float>> feed (channels, std::vector<float> (1 << 16));
    std::vector<float*> out (channels), in (channels);
    for (size_t c = 0; c < channels; ++c)
    {
        out[c] = block[c].data();
        in[c] = feed[c].data();
    }

    size_t position = 0;
    for (int call = 0;; ++call)
    {
        engine.setBlockSize (nextBlockSize (call));
        int got = 0;
        if (position < length)
        {
            const size_t needed = static_cast<size_t> (engine.getNumInputFramesNeeded());
            // With 300 samples left and 512 asked for, 300 go in and the next pass starts
            // flushing.
            const size_t take = std::min (needed, length - position);
            for (size_t c = 0; c < channels; ++c)
                std::copy_n (input[c].begin() + static_cast<long> (position), take, feed[c].begin());
            position += take;
            got = engine.process (in.data(), static_cast<int> (take), out.data());
        }
        else
        {
            got = engine.flush (out.data());
            if (got == 0)
                break;
        }
        for (size_t c = 0; c < channels; ++c)
            output[c].insert (output[c].end(), block[c].begin(), block[c].begin() + got);
    }
    return output;
}

double meanFrequency (const std::vector<float>& signal, double sampleRate, size_t first, size_t count, double lowHz, double highHz)
{
    constexpr double twoPi = 6.283185307179586;
    std::vector<double> windowed (count);
    for (size_t i = 0; i < count; ++i)
        windowed[i] = signal[first + i] * 0.5 * (1.0 - std::cos (twoPi * static_cast<double> (i) / static_cast<double> (count)));
    double weighted = 0.0, total = 0.0;
    // Over one second a Hann window spreads a steady partial across 4 Hz, so steps of 0.05 Hz
    // sample each peak densely.
    for (double f = lowHz; f <= highHz; f += 0.05)
    {
        // Goertzel-style rotation keeps the DFT of one frequency cheap and accurate.
        const double step = twoPi * f / sampleRate;
        const double c = std::cos (step), s = std::sin (step);
        double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
        for (size_t i = 0; i < count; ++i)
        {
            re += windowed[i] * pr;
            im -= windowed[i] * pi;
            const double nr = pr * c - pi * s;
            pi = pr * s + pi * c;
            pr = nr;
        }
        const double power = re * re + im * im;
        weighted += power * f;
        total += power;
    }
    // Silence or an empty range has no power and yields 0 instead of a NaN.
    return total > 0.0 ? weighted / total : 0.0;
}
} // namespace velorin::test
