// The render-cache target's seed corpus: cache files as the cache writes them (mono and stereo,
// empty and with samples) and damaged ones; the header fields are what the mutations aim at.

#include "audio/engine/SampleCacheFiles.h"
#include "tests/common/fuzz/FuzzTarget.h"

namespace velorin::test::fuzz
{
namespace
{
/** The bytes the cache writes for a sample of this shape: a ramp forward, the same reversed. */
Bytes cacheFileBytes (int channels, int samples)
{
    juce::AudioBuffer<float> forward (channels, samples), reversed (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            forward.setSample (ch, i, (float) (i + ch) / (float) juce::jmax (1, samples));
            reversed.setSample (ch, samples - 1 - i, forward.getSample (ch, i));
        }

    juce::MemoryOutputStream stream;
    writeCachedAudioBuffer (stream, forward);
    writeCachedAudioBuffer (stream, reversed);
    const auto* bytes = static_cast<const uint8_t*> (stream.getData());
    return Bytes (bytes, bytes + stream.getDataSize());
}

Seeds cacheSeeds()
{
    Seeds seeds {
        { "stereo.rawsample", cacheFileBytes (2, 64) },
        { "mono.rawsample", cacheFileBytes (1, 5) },
        { "empty.rawsample", cacheFileBytes (2, 0) },
        { "many-channels.rawsample", cacheFileBytes (9, 3) },
    };

    auto truncated = cacheFileBytes (2, 16);
    truncated.resize (truncated.size() - 3);
    seeds.push_back ({ "truncated.rawsample", truncated });

    auto otherHeader = cacheFileBytes (1, 8);
    otherHeader[8 + 4 * 8] = 2; // the reversed block claims two channels
    seeds.push_back ({ "headers-differ.rawsample", otherHeader });

    seeds.push_back ({ "huge-header.rawsample", { 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f } });

    // Found by the replay: no samples but 2^28 channels, whose channel table alone took gigabytes;
    // and a header cut short after its channel count.
    seeds.push_back ({ "huge-channel-count.rawsample", { 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0 } });
    auto halfHeader = cacheFileBytes (2, 64);
    halfHeader.resize (halfHeader.size() / 2 + 4);
    seeds.push_back ({ "half-header.rawsample", halfHeader });
    return seeds;
}

/** The channel and sample counts of both blocks, wherever the input's size puts them. */
std::vector<size_t> headerOffsets (size_t length)
{
    std::vector<size_t> offsets { 0, 4 };

    if (length >= 16)
    {
        offsets.push_back (length / 2);
        offsets.push_back (length / 2 + 4);
    }

    return offsets;
}

std::vector<std::string> noWords()
{
    return { std::string (4, '\0'), std::string (4, '\xff') };
}
} // namespace

const Target target { cacheSeeds, headerOffsets, noWords };
} // namespace velorin::test::fuzz
