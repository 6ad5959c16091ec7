#include "audio/sources/VariSpeedSource.h"

#include <cmath>

namespace kvoxControllableAudio
{
namespace
{
    constexpr double fractionScale = 4294967296.0; // 2^32: one input sample in fixed point
    constexpr juce::uint64 fractionMask = 0xffffffffu;

    // Room for the interpolation history in front of the fetched input.
    constexpr int historyMargin = 4;
} // namespace

VariSpeedSource::VariSpeedSource (juce::AudioSource* inputSource, int channels)
    : input (inputSource), numChannels (juce::jmax (1, channels))
{
    state.channels.resize ((size_t) numChannels);
    saved.channels.resize ((size_t) numChannels);
    flushBuffers();
}

void VariSpeedSource::setResamplingRatio (double ratio) noexcept
{
    if (! std::isfinite (ratio))
        return;

    ratioValue.store (juce::jlimit (minRatio, maxRatio, ratio), std::memory_order_release);
}

void VariSpeedSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Longer blocks go in pieces, so the input buffer (sized for the highest ratio) stays small:
    // every loop of the engine has one, and they are all made before the first block.
    maxPieceSamples = juce::jlimit (1, maxPieceLength, samplesPerBlockExpected);
    inputBuffer.setSize (numChannels, (int) std::ceil (maxPieceSamples * maxRatio) + historyMargin);
    inputBuffer.clear();

    if (input != nullptr)
        input->prepareToPlay (juce::jmax (1, juce::roundToInt (maxPieceSamples * getResamplingRatio())), sampleRate);

    filterRatio = 0.0;
    flushBuffers();
}

void VariSpeedSource::releaseResources()
{
    if (input != nullptr)
        input->releaseResources();
}

void VariSpeedSource::flushBuffers() noexcept
{
    // No history: the first output is the input's sample at its read position, with no delay.
    for (auto& channel : state.channels)
        channel = ChannelState();

    state.historySize = 0;
    state.fraction = 0;
}

void VariSpeedSource::beginCrossfade()
{
    saved.channels = state.channels; // same size: copies without allocating
    saved.historySize = state.historySize;
    saved.fraction = state.fraction;
}

void VariSpeedSource::endCrossfade()
{
    state.channels = saved.channels;
    state.historySize = saved.historySize;
    state.fraction = saved.fraction;
}

VariSpeedSource::Biquad VariSpeedSource::makeLowPass (double cyclesPerSample) noexcept
{
    // Second-order Butterworth low-pass by the bilinear transform with a pre-warped cutoff.
    const double q = 1.0 / std::sqrt (2.0);
    const double k = std::tan (juce::MathConstants<double>::pi * cyclesPerSample);
    const double norm = 1.0 / (1.0 + k / q + k * k);

    Biquad f;
    f.b0 = k * k * norm;
    f.b1 = 2.0 * f.b0;
    f.b2 = f.b0;
    f.a1 = 2.0 * (k * k - 1.0) * norm;
    f.a2 = (1.0 - k / q + k * k) * norm;
    return f;
}

float VariSpeedSource::runFilter (const Biquad& f, double* z, float x) noexcept
{
    // Transposed direct form II.
    const double in = x;
    const double out = f.b0 * in + z[0];
    z[0] = f.b1 * in - f.a1 * out + z[1];
    z[1] = f.b2 * in - f.a2 * out;
    return (float) out;
}

void VariSpeedSource::updateFilters (double ratio) noexcept
{
    if (ratio == filterRatio)
        return;

    // Keeps the cutoff away from the Nyquist frequency, where the transform degenerates.
    constexpr double highestCutoff = 0.45;
    constexpr double lowestCutoff = 0.001;

    filterRatio = ratio;
    filterInput = ratio > 1.0;
    filterOutput = ratio < 1.0;

    if (filterInput || filterOutput)
        filter = makeLowPass (juce::jlimit (lowestCutoff, highestCutoff, filterInput ? 0.5 / ratio : 0.5 * ratio));
}

void VariSpeedSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;

    if (maxPieceSamples == 0 || input == nullptr)
    {
        info.clearActiveBufferRegion();
        return;
    }

    const double ratio = getResamplingRatio();
    updateFilters (ratio);
    const auto step = (juce::uint64) std::llround (ratio * fractionScale);

    for (int done = 0; done < info.numSamples;)
    {
        const int n = juce::jmin (maxPieceSamples, info.numSamples - done);
        renderPiece (out, info.startSample + done, n, step);
        done += n;
    }
}

void VariSpeedSource::renderPiece (juce::AudioBuffer<float>& out, int start, int numSamples, juce::uint64 step)
{
    const juce::uint64 first = state.fraction;
    const juce::uint64 last = first + (juce::uint64) (numSamples - 1) * step;
    const juce::uint64 end = first + (juce::uint64) numSamples * step;

    // The highest sample an output interpolates from, and where the read position ends up.
    const auto highest = (juce::int64) (last >> 32) + ((last & fractionMask) != 0 ? 1 : 0);
    const auto shift = (juce::int64) (end >> 32);
    const int history = state.historySize;

    // At ratio 1 on a whole sample with no history (the usual case: a loop played at the tempo it
    // was prepared for) output n is input n: the input renders straight into the output, which
    // is what the general path below writes, value for value, without its per-sample loop.
    if (step == (juce::uint64) fractionScale && first == 0 && history == 0 && ! filterInput && ! filterOutput
        && out.getNumChannels() == numChannels)
    {
        // Taking the write pointers marks the output as written, as the general path leaves it;
        // the history stays empty (historySize 0), so none of it is read.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), numChannels, start, numSamples);
        view.clear();
        input->getNextAudioBlock (juce::AudioSourceChannelInfo (&view, 0, numSamples));
        inputPulled += numSamples;
        return;
    }

    // Every sample before the new read position is pulled (even one no output reads), nothing is
    // pulled beyond the last sample an output reads, and samples fetched before are never dropped
    // unread: at ratios below 1 the next piece may still start between them. At ratio 1 this
    // pulls exactly the block and keeps no history, so output n is input n.
    const auto needed = juce::jmax (juce::jmax (highest + 1, shift), (juce::int64) history);
    const int fetch = (int) (needed - history);

    jassert (fetch <= inputBuffer.getNumSamples());

    if (fetch > 0)
    {
        inputBuffer.clear (0, fetch);
        input->getNextAudioBlock (juce::AudioSourceChannelInfo (&inputBuffer, 0, fetch));
        inputPulled += fetch;

        if (filterInput)
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = inputBuffer.getWritePointer (c);
                auto* z = state.channels[(size_t) c].inputFilter;

                for (int i = 0; i < fetch; ++i)
                    samples[i] = runFilter (filter, z, samples[i]);
            }
    }

    const int outChannels = juce::jmin (out.getNumChannels(), numChannels);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = state.channels[(size_t) c];
        const float* fetched = inputBuffer.getReadPointer (c);
        auto sampleAt = [&] (juce::int64 index) {
            return index < history ? channel.history[index] : fetched[index - history];
        };

        if (c < outChannels)
        {
            auto* dest = out.getWritePointer (c, start);
            juce::uint64 position = first;

            for (int k = 0; k < numSamples; ++k, position += step)
            {
                const auto index = (juce::int64) (position >> 32);
                const auto fraction = (juce::uint32) (position & fractionMask);
                const float s0 = sampleAt (index);
                float value = s0;

                if (fraction != 0)
                    value = s0 + (float) (fraction / fractionScale) * (sampleAt (index + 1) - s0);

                dest[k] = filterOutput ? runFilter (filter, channel.outputFilter, value) : value;
            }
        }

        // Keep what the next piece starts from: the sample at the new position and the one after.
        const int kept = (int) (needed - shift);
        float newHistory[3] = {};

        for (int i = 0; i < kept; ++i)
            newHistory[i] = sampleAt (shift + i);

        for (int i = 0; i < 3; ++i)
            channel.history[i] = newHistory[i];
    }

    for (int c = outChannels; c < out.getNumChannels(); ++c)
        out.clear (c, start, numSamples);

    state.historySize = (int) (needed - shift);
    state.fraction = (juce::uint32) (end & fractionMask);
}
} // namespace kvoxControllableAudio
