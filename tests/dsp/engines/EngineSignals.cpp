#include "EngineSignals.h"

#include "dsp/engines/VocoderSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace velorin::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> hann (std::size_t n)
{
    std::vector<float> w (n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * static_cast<double> (i) / static_cast<double> (n)));
    return w;
}

/** Power of every bin 0 .. size/2 of a packed spectrum. */
std::vector<double> binPowers (const std::vector<float>& spectrum, int size)
{
    std::vector<double> power (static_cast<std::size_t> (size / 2 + 1));
    power[0] = static_cast<double> (spectrum[0]) * spectrum[0];
    power.back() = static_cast<double> (spectrum[1]) * spectrum[1];
    for (int k = 1; k < size / 2; ++k)
        power[static_cast<std::size_t> (k)] = static_cast<double> (spectrum[2 * k]) * spectrum[2 * k]
                                              + static_cast<double> (spectrum[2 * k + 1]) * spectrum[2 * k + 1];
    return power;
}
} // namespace

std::vector<float> makeNoise (std::size_t length, double rms, unsigned seed)
{
    std::mt19937 random (seed);
    const double limit = rms * std::sqrt (3.0);
    std::uniform_real_distribution<double> uniform (-limit, limit);
    std::vector<float> noise (length);
    for (auto& s : noise)
        s = static_cast<float> (uniform (random));
    return noise;
}

std::vector<float> makeClicks (std::size_t length, std::size_t period, std::size_t firstAt, float height, int width)
{
    std::vector<float> clicks (length, 0.0f);
    const int half = width / 2;
    for (std::size_t i = firstAt; i < length; i += period)
        for (int k = -half; k <= half; ++k)
        {
            const long at = static_cast<long> (i) + k;
            if (at < 0 || at >= static_cast<long> (length))
                continue;
            const double shape = width > 1 ? 0.5 + 0.5 * std::cos (twoPi * k / (width + 1)) : 1.0;
            clicks[static_cast<std::size_t> (at)] = static_cast<float> (height * shape);
        }
    return clicks;
}

std::vector<double> findBursts (const std::vector<float>& signal, double threshold, std::size_t minGap)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max (peak, std::fabs (s));
    const float level = static_cast<float> (threshold) * peak;

    std::vector<double> bursts;
    std::size_t lastAbove = 0, best = 0;
    bool inBurst = false;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const float a = std::fabs (signal[i]);
        if (a < level)
            continue;
        if (inBurst && i - lastAbove < minGap)
        {
            if (a > std::fabs (signal[best]))
                best = i;
        }
        else
        {
            if (inBurst)
                bursts.push_back (static_cast<double> (best));
            inBurst = true;
            best = i;
        }
        lastAbove = i;
    }
    if (inBurst)
        bursts.push_back (static_cast<double> (best));
    return bursts;
}

double bandPower (const std::vector<float>& signal, std::size_t first, std::size_t count, double lowCycles,
                  double highCycles, int fftSize)
{
    CFFT fft (fftSize);
    const auto window = hann (static_cast<std::size_t> (fftSize));
    std::vector<float> frame (static_cast<std::size_t> (fftSize)), spectrum (static_cast<std::size_t> (fftSize));
    const int lowBin = static_cast<int> (std::ceil (lowCycles * fftSize));
    const int highBin = std::min (fftSize / 2, static_cast<int> (std::floor (highCycles * fftSize)));
    double total = 0.0;
    int frames = 0;
    for (std::size_t start = first; start + static_cast<std::size_t> (fftSize) <= first + count;
         start += static_cast<std::size_t> (fftSize / 2))
    {
        for (int i = 0; i < fftSize; ++i)
            frame[static_cast<std::size_t> (i)] = signal[start + static_cast<std::size_t> (i)] * window[static_cast<std::size_t> (i)];
        fft.forward (spectrum.data(), frame.data());
        const auto power = binPowers (spectrum, fftSize);
        for (int k = lowBin; k <= highBin; ++k)
            total += power[static_cast<std::size_t> (k)];
        ++frames;
    }
    return frames == 0 || highBin < lowBin ? 0.0 : total / (frames * (highBin - lowBin + 1));
}

double peakFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count)
{
    int size = 1;
    while (static_cast<std::size_t> (size) < count)
        size *= 2;
    size *= 8;
    CFFT fft (size);
    const auto window = hann (count);
    std::vector<float> frame (static_cast<std::size_t> (size), 0.0f), spectrum (static_cast<std::size_t> (size));
    for (std::size_t i = 0; i < count; ++i)
        frame[i] = signal[first + i] * window[i];
    fft.forward (spectrum.data(), frame.data());
    const auto power = binPowers (spectrum, size);
    std::size_t best = 1;
    for (std::size_t k = 1; k + 1 < power.size(); ++k)
        if (power[k] > power[best])
            best = k;
    const double a = std::log (power[best - 1] + 1e-300), b = std::log (power[best] + 1e-300),
                 c = std::log (power[best + 1] + 1e-300);
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double> (best) + offset) / size;
}

double cents (double a, double b)
{
    return 1200.0 * std::log2 (a / b);
}
} // namespace velorin::test
