#pragma once

#include "audio/engine/PreparedSample.h"
#include "settings/VelorinSettings.h"
#include "tests/common/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace velorin::test
{
/** The ramp's scale for buffers that go through the render cache, which refuses magnitudes
    beyond 1000: a power of two, so the scaled ramp stays exact. */
inline constexpr float cachedRampScale = 1.0f / 1024.0f;

/** A buffer of channels channels whose sample i of channel c is scale · ((c + 1) · 1000 + i)
    (exact in float for a power-of-two scale). */
inline std::unique_ptr<juce::AudioBuffer<float>> makeRampBuffer (int channels, int samples, float scale = 1.0f)
{
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer->setSample (c, i, scale * (float) ((c + 1) * 1000 + i));

    return buffer;
}

/** The same ramp back to front. */
inline std::unique_ptr<juce::AudioBuffer<float>> makeReversedRampBuffer (int channels, int samples, float scale = 1.0f)
{
    auto buffer = makeRampBuffer (channels, samples, scale);
    buffer->reverse (0, samples);
    return buffer;
}

/** Writes a 16-bit WAV file of the channels at the rate; false when it could not be written. */
inline bool writeWavFile (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    std::vector<const float*> pointers;

    for (const auto& channel : channels)
        pointers.push_back (channel.data());

    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
}

/** Empties folder and makes its "cache" child the render cache, with room enough to write, so
    that a test's renders never meet another test's. */
inline void useFreshRenderCache (const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
    auto* settings = VelorinSettings::getInstance();
    settings->renderCacheMinAvailableGb.set (0.5);
    settings->renderCacheDirectoryName.set (folder.getChildFile ("cache").getFullPathName());
    pumpMessagesFor (50);
}
} // namespace velorin::test
