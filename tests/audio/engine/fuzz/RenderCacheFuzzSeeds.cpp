// The render-cache target's seed corpus: cache files as the cache writes them (mono and stereo,
// empty and with samples) and damaged ones, most with their checksum renewed so that the reader
// gets past it; the header fields are what the mutations aim at.

#include "audio/engine/SampleCacheFiles.h"
#include "tests/common/fuzz/FuzzTarget.h"

#include <cstring>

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
    writeCacheFile (stream, forward, reversed);
    const auto* bytes = static_cast<const uint8_t*> (stream.getData());
    return Bytes (bytes, bytes + stream.getDataSize());
}

/** The bytes with their last four replaced by the checksum of the others. */
Bytes withChecksum (Bytes bytes)
{
    const auto checksum = cacheFileChecksum (bytes.data(), bytes.size() - 4);

    for (size_t i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = (uint8_t) (checksum >> (8 * i));

    return bytes;
}

/** A cache file's mark and format number before the bytes, their checksum after. */
Bytes framed (const Bytes& blocks)
{
    Bytes bytes { 'V', 'R', 'S', 'C', 2, 0, 0, 0 };
    bytes.insert (bytes.end(), blocks.begin(), blocks.end());
    bytes.resize (bytes.size() + 4);
    return withChecksum (bytes);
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
    otherHeader[8 + 8 + 4 * 8] = 2; // the reversed block claims two channels
    seeds.push_back ({ "headers-differ.rawsample", withChecksum (otherHeader) });

    auto changedByte = cacheFileBytes (2, 16);
    changedByte[40] ^= 0x40;
    seeds.push_back ({ "changed-byte.rawsample", changedByte });

    auto beyondBound = cacheFileBytes (1, 4);
    const float huge = 1.0e30f;
    std::memcpy (beyondBound.data() + 16, &huge, sizeof (huge));
    seeds.push_back ({ "beyond-bound.rawsample", withChecksum (beyondBound) });

    seeds.push_back ({ "huge-header.rawsample", framed ({ 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f }) });

    // Found by the replay: no samples but 2^28 channels, whose channel table alone took gigabytes;
    // and a header cut short after its channel count.
    seeds.push_back ({ "huge-channel-count.rawsample", framed ({ 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0 }) });
    auto halfHeader = cacheFileBytes (2, 64);
    halfHeader.resize (halfHeader.size() / 2 + 4);
    seeds.push_back ({ "half-header.rawsample", halfHeader });
    return seeds;
}

/** The channel and sample counts of both blocks, wherever the input's size puts them. */
std::vector<size_t> headerOffsets (size_t length)
{
    std::vector<size_t> offsets { 8, 12 };

    if (length >= 28)
    {
        offsets.push_back (8 + (length - 12) / 2);
        offsets.push_back (8 + (length - 12) / 2 + 4);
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
