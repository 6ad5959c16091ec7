#include "audio/engine/SampleCacheFiles.h"

#include "audio/sources/MemoryAudioSource.h"

#include <juce_cryptography/juce_cryptography.h>

#include <array>
#include <cstdint>
#include <limits>

namespace
{
constexpr int headerBytes = 8;
constexpr int writeBufferBytes = 16384;
constexpr int maximumChannels = 65535; // a WAV header's 16-bit count

// The file's own framing: a mark and a format number before the blocks, a checksum after them.
// A change of the layout or of what counts as valid content takes the next number, so files of
// an earlier version are rendered again instead of being misread.
constexpr int fileMark = (int) juce::ByteOrder::makeInt ('V', 'R', 'S', 'C');
constexpr int formatNumber = 2;
constexpr int prefixBytes = 8;
constexpr int checksumBytes = 4;

static_assert (sizeof (float) == 4, "cache files hold 32-bit floats");

/** The table of the byte-wise CRC-32 (reflected polynomial 0xEDB88320). */
constexpr std::array<std::uint32_t, 256> makeCrc32Table()
{
    std::array<std::uint32_t, 256> entries {};

    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto value = i;

        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;

        entries[i] = value;
    }

    return entries;
}

constexpr auto crc32Table = makeCrc32Table();

/** CRC-32 as IEEE 802.3, zlib and PNG compute it (reflected polynomial 0xEDB88320, initial value
    and final XOR all ones), one byte at a time through a table. */
class Crc32
{
public:
    void add (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data);

        for (size_t i = 0; i < size; ++i)
            state = crc32Table[(state ^ bytes[i]) & 0xffu] ^ (state >> 8);
    }

    std::uint32_t get() const noexcept { return ~state; }

private:
    std::uint32_t state = 0xffffffffu;
};

/** Passes everything written on to the target and keeps the CRC-32 of it. */
class ChecksummingStream : public juce::OutputStream
{
public:
    explicit ChecksummingStream (juce::OutputStream& destination) : target (destination) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return target.getPosition(); }

    bool write (const void* data, size_t size) override
    {
        crc.add (data, size);
        return target.write (data, size);
    }

    std::uint32_t getChecksum() const noexcept { return crc.get(); }

private:
    juce::OutputStream& target;
    Crc32 crc;
};

/** The CRC-32 of the stream's first count bytes, read from its start; false when it ends early. */
bool checksumOf (juce::InputStream& stream, juce::int64 count, std::uint32_t& checksum)
{
    if (! stream.setPosition (0))
        return false;

    Crc32 crc;
    std::array<char, 65536> chunk;

    while (count > 0)
    {
        const auto wanted = (int) juce::jmin (count, (juce::int64) chunk.size());

        if (stream.read (chunk.data(), wanted) != wanted)
            return false;

        crc.add (chunk.data(), (size_t) wanted);
        count -= wanted;
    }

    checksum = crc.get();
    return true;
}

bool readFloats (juce::InputStream& stream, float* dest, int count)
{
    const auto bytes = (int) sizeof (float) * count;

    if (stream.read (dest, bytes) != bytes)
        return false;

#if JUCE_BIG_ENDIAN
    for (int i = 0; i < count; ++i)
        dest[i] = juce::ByteOrder::swapIfBigEndian (dest[i]);
#endif
    return true;
}

bool writeFloats (juce::OutputStream& stream, const float* source, int count)
{
#if JUCE_BIG_ENDIAN
    for (int i = 0; i < count; ++i)
        if (! stream.writeFloat (source[i]))
            return false;
    return true;
#else
    return stream.write (source, sizeof (float) * (size_t) count);
#endif
}
} // namespace

juce::String sampleIdentity (const juce::String& url)
{
    // A sound bank's address names audio that never changes; a file on disk can be edited or
    // replaced under the same name, so its size and modification time belong to what it is.
    if (url.startsWith ("velorin:") || ! juce::File::isAbsolutePath (url))
        return url;

    const juce::File file (url);

    if (! file.existsAsFile())
        return url;

    return url + "\n" + juce::String (file.getSize()) + "\n" + juce::String (file.getLastModificationTime().toMilliseconds());
}

juce::String makeSampleKey (const juce::String& url, const juce::String& renderStateText)
{
    auto key = juce::MD5 (sampleIdentity (url).toUTF8()).toHexString();

    if (renderStateText.isNotEmpty())
        key << "-" << juce::MD5 (renderStateText.toUTF8()).toHexString();

    return key;
}

bool isRenderedSampleKey (const juce::String& key)
{
    return key.containsChar ('-');
}

juce::uint32 cacheFileChecksum (const void* data, size_t size)
{
    Crc32 crc;
    crc.add (data, size);
    return crc.get();
}

juce::int64 expectedCacheFileSize (int channels, juce::int64 samples)
{
    if (channels < 1 || samples < 0)
        return -1;

    // Counts read from a damaged header can ask for more bytes than any file holds; the
    // product must not overflow on the way to saying so.
    constexpr auto largest = (std::numeric_limits<juce::int64>::max() - prefixBytes - checksumBytes) / 2 - headerBytes;
    if (samples > largest / ((juce::int64) sizeof (float) * channels))
        return -1;

    return prefixBytes + 2 * (headerBytes + (juce::int64) sizeof (float) * channels * samples) + checksumBytes;
}

std::unique_ptr<juce::AudioBuffer<float>> readCachedAudioBuffer (juce::InputStream& stream)
{
    char header[headerBytes];

    // A header cut short would otherwise read as zeros.
    if (stream.read (header, headerBytes) != headerBytes)
        return nullptr;

    const auto channels = (int) juce::ByteOrder::littleEndianInt (header);
    const auto samples = (int) juce::ByteOrder::littleEndianInt (header + 4);

    // The channel table is allocated even for no samples: the count is bounded by what a
    // sound file can hold.
    if (channels < 1 || channels > maximumChannels || samples < 0)
        return nullptr;

    // Checked before anything is allocated: a damaged header must not ask for gigabytes.
    const auto needed = (juce::int64) sizeof (float) * channels * samples;
    const auto remaining = stream.getNumBytesRemaining();

    if (remaining >= 0 && needed > remaining)
        return nullptr;

    auto buffer = std::make_unique<juce::AudioBuffer<float>> (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        if (! readFloats (stream, buffer->getWritePointer (ch), samples))
            return nullptr;

    return buffer;
}

bool writeCachedAudioBuffer (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer)
{
    const int samples = buffer.getNumSamples();

    if (! stream.writeInt (buffer.getNumChannels()) || ! stream.writeInt (samples))
        return false;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (! writeFloats (stream, buffer.getReadPointer (ch), samples))
            return false;

    return true;
}

bool readCacheFile (const juce::File& file, std::unique_ptr<juce::AudioBuffer<float>>& forward,
                    std::unique_ptr<juce::AudioBuffer<float>>& reversed, juce::String* problem)
{
    forward.reset();
    reversed.reset();

    const auto refuse = [&] (const char* why) {
        forward.reset();
        reversed.reset();

        if (problem != nullptr)
            *problem = why;

        return false;
    };

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return file.existsAsFile() ? refuse ("it cannot be opened") : false;

    // A file shorter than the mark reads zeros here, which are no mark either.
    if (stream.readInt() != fileMark || stream.readInt() != formatNumber)
        return refuse ("it is not a cache file of this version");

    const int channels = stream.readInt();
    const int samples = stream.readInt();
    const auto total = stream.getTotalLength();

    if (expectedCacheFileSize (channels, samples) != total)
        return refuse ("its size is not the one its header gives");

    // The reversed block's header must repeat the forward one.
    const auto reversedHeader = prefixBytes + headerBytes + (juce::int64) sizeof (float) * channels * samples;

    if (! stream.setPosition (reversedHeader) || stream.readInt() != channels || stream.readInt() != samples)
        return refuse ("its two blocks have different headers");

    // Any byte changed on disk, in a header or among the samples, changes the checksum.
    std::uint32_t checksum = 0;

    if (! checksumOf (stream, total - checksumBytes, checksum) || (std::uint32_t) stream.readInt() != checksum)
        return refuse ("its checksum does not match its contents");

    if (! stream.setPosition (prefixBytes))
        return refuse ("it cannot be read");

    forward = readCachedAudioBuffer (stream);
    reversed = forward != nullptr ? readCachedAudioBuffer (stream) : nullptr;

    if (forward == nullptr || reversed == nullptr)
        return refuse ("it cannot be read");

    // Rendered audio is all numbers within the bound: a file that holds others was written from
    // damaged memory or by something else, and is as untrustworthy as a changed byte.
    const auto undamaged = [] (const juce::AudioBuffer<float>& buffer) {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (! kvoxControllableAudio::areSamplesUndamaged (buffer.getReadPointer (ch), buffer.getNumSamples()))
                return false;
        return true;
    };

    if (! undamaged (*forward) || ! undamaged (*reversed))
        return refuse ("it holds samples that are not numbers or lie beyond +60 dBFS");

    return true;
}

bool writeCacheFile (juce::OutputStream& stream, const juce::AudioBuffer<float>& forward,
                     const juce::AudioBuffer<float>& reversed)
{
    ChecksummingStream checked (stream);

    if (! checked.writeInt (fileMark) || ! checked.writeInt (formatNumber)
        || ! writeCachedAudioBuffer (checked, forward) || ! writeCachedAudioBuffer (checked, reversed))
        return false;

    return stream.writeInt ((int) checked.getChecksum());
}

bool writeCacheFile (const juce::File& file, const juce::AudioBuffer<float>& forward,
                     const juce::AudioBuffer<float>& reversed)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), writeBufferBytes);

        if (! stream.openedOk() || ! writeCacheFile (stream, forward, reversed))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

void deleteCacheFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + SampleCacheFiles::extension,
                                                            juce::File::findFiles))
        entry.getFile().deleteFile();

    // Succeeds only for an empty folder: other files of the user stay where they are.
    folder.deleteFile();
}
