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

/** The tables of CRC-32 (reflected polynomial 0xEDB88320) eight bytes at a time: the first is the
    byte-wise table, and entry i of table k is the CRC of byte i followed by k zero bytes. */
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeCrc32Tables()
{
    std::array<std::array<std::uint32_t, 256>, 8> tables {};

    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto value = i;

        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) != 0 ? 0xedb88320u ^ (value >> 1) : value >> 1;

        tables[0][i] = value;
    }

    for (size_t k = 1; k < tables.size(); ++k)
        for (size_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xffu];

    return tables;
}

constexpr auto crc32Tables = makeCrc32Tables();

constexpr std::uint32_t littleEndianWord (const std::uint8_t* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16)
           | ((std::uint32_t) bytes[3] << 24);
}

/** CRC-32 as IEEE 802.3, zlib and PNG compute it (reflected polynomial 0xEDB88320, initial value
    and final XOR all ones), eight bytes per table round and the rest one byte at a time. */
class Crc32
{
public:
    void add (const void* data, size_t size) noexcept
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data);
        const auto& t = crc32Tables;

        for (; size >= 8; size -= 8, bytes += 8)
        {
            const auto low = littleEndianWord (bytes) ^ state;
            const auto high = littleEndianWord (bytes + 4);

            state = t[7][low & 0xffu] ^ t[6][(low >> 8) & 0xffu] ^ t[5][(low >> 16) & 0xffu] ^ t[4][low >> 24]
                    ^ t[3][high & 0xffu] ^ t[2][(high >> 8) & 0xffu] ^ t[1][(high >> 16) & 0xffu] ^ t[0][high >> 24];
        }

        for (; size > 0; --size, ++bytes)
            state = t[0][(state ^ *bytes) & 0xffu] ^ (state >> 8);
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

/** Floats read as stored (little-endian) brought to the machine's byte order. */
void toNativeOrder (float* samples, int count) noexcept
{
#if JUCE_BIG_ENDIAN
    for (int i = 0; i < count; ++i)
        samples[i] = juce::ByteOrder::swapIfBigEndian (samples[i]);
#else
    juce::ignoreUnused (samples, count);
#endif
}

/** Reads a stream from where it stands and keeps the CRC-32 of every byte read, so that a file
    is checked in the same pass that reads it. */
class ChecksummingInput
{
public:
    explicit ChecksummingInput (juce::InputStream& origin) : source (origin) {}

    bool read (void* destination, juce::int64 count)
    {
        // In pieces, so that each is checked while it is still in the processor's cache.
        constexpr juce::int64 pieceBytes = 65536;
        auto* bytes = static_cast<char*> (destination);

        while (count > 0)
        {
            const auto wanted = (int) juce::jmin (count, pieceBytes);

            if (source.read (bytes, wanted) != wanted)
                return false;

            crc.add (bytes, (size_t) wanted);
            bytes += wanted;
            count -= wanted;
        }

        return true;
    }

    /** A little-endian 32-bit number; false when the stream ends first. */
    bool readInt (int& value)
    {
        char bytes[4];

        if (! read (bytes, 4))
            return false;

        value = (int) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }

    /** A block as writeCachedAudioBuffer writes it; null unless its header gives these counts. */
    std::unique_ptr<juce::AudioBuffer<float>> readBlock (int channels, int samples)
    {
        int blockChannels = 0, blockSamples = 0;

        if (! readInt (blockChannels) || ! readInt (blockSamples) || blockChannels != channels || blockSamples != samples)
            return nullptr;

        auto buffer = std::make_unique<juce::AudioBuffer<float>> (channels, samples);

        // Piece by piece, so that each piece is looked at for damage while still in the cache.
        constexpr int pieceSamples = 16384;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dest = buffer->getWritePointer (ch);

            for (int start = 0; start < samples; start += pieceSamples)
            {
                const int count = juce::jmin (pieceSamples, samples - start);

                if (! read (dest + start, (juce::int64) sizeof (float) * count))
                    return nullptr;

                toNativeOrder (dest + start, count);
                undamaged = undamaged && kvoxControllableAudio::areSamplesUndamaged (dest + start, count);
            }
        }

        return buffer;
    }

    /** False once a block read held a sample that is not a number or lies beyond the bound. */
    bool samplesWereUndamaged() const noexcept { return undamaged; }

    std::uint32_t getChecksum() const noexcept { return crc.get(); }

private:
    juce::InputStream& source;
    Crc32 crc;
    bool undamaged = true;
};

bool readFloats (juce::InputStream& stream, float* dest, int count)
{
    const auto bytes = (int) sizeof (float) * count;

    if (stream.read (dest, bytes) != bytes)
        return false;

    toNativeOrder (dest, count);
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

    ChecksummingInput input (stream);
    int mark = 0, format = 0;

    // A file shorter than the mark has no mark either.
    if (! input.readInt (mark) || ! input.readInt (format) || mark != fileMark || format != formatNumber)
        return refuse ("it is not a cache file of this version");

    // The forward block's header, peeked at: the block is read from it below.
    const auto blockStart = stream.getPosition();
    const int channels = stream.readInt();
    const int samples = stream.readInt();

    if (channels > maximumChannels || expectedCacheFileSize (channels, samples) != stream.getTotalLength()
        || ! stream.setPosition (blockStart))
        return refuse ("its size is not the one its header gives");

    // The size matches the counts, so nothing larger than the file is allocated; the reversed
    // block's header must repeat the forward one. Any byte changed on disk, in a header or among
    // the samples, changes the checksum.
    forward = input.readBlock (channels, samples);

    if (forward == nullptr)
        return refuse ("it cannot be read");

    reversed = input.readBlock (channels, samples);

    if (reversed == nullptr)
        return refuse ("its two blocks have different headers");

    if ((std::uint32_t) stream.readInt() != input.getChecksum())
        return refuse ("its checksum does not match its contents");

    // Rendered audio is all numbers within the bound: a file that holds others was written from
    // damaged memory or by something else, and is as untrustworthy as a changed byte.
    if (! input.samplesWereUndamaged())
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
