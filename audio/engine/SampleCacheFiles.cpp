#include "audio/engine/SampleCacheFiles.h"

#include "audio/sources/MemoryAudioSource.h"

#include <juce_cryptography/juce_cryptography.h>

#include <limits>

namespace
{
constexpr int headerBytes = 8;
constexpr int writeBufferBytes = 16384;
constexpr int maximumChannels = 65535; // a WAV header's 16-bit count

static_assert (sizeof (float) == 4, "cache files hold 32-bit floats");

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

juce::int64 expectedCacheFileSize (int channels, juce::int64 samples)
{
    if (channels < 1 || samples < 0)
        return -1;

    // Counts read from a damaged header can ask for more bytes than any file holds; the
    // product must not overflow on the way to saying so.
    constexpr auto largest = std::numeric_limits<juce::int64>::max() / 2 - headerBytes;
    if (samples > largest / ((juce::int64) sizeof (float) * channels))
        return -1;

    return 2 * (headerBytes + (juce::int64) sizeof (float) * channels * samples);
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
                    std::unique_ptr<juce::AudioBuffer<float>>& reversed)
{
    forward.reset();
    reversed.reset();

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    const int channels = stream.readInt();
    const int samples = stream.readInt();

    if (expectedCacheFileSize (channels, samples) != stream.getTotalLength())
        return false;

    // The reversed block's header must repeat the forward one.
    const auto reversedHeader = headerBytes + (juce::int64) sizeof (float) * channels * samples;

    if (! stream.setPosition (reversedHeader) || stream.readInt() != channels || stream.readInt() != samples)
        return false;

    if (! stream.setPosition (0))
        return false;

    forward = readCachedAudioBuffer (stream);
    reversed = forward != nullptr ? readCachedAudioBuffer (stream) : nullptr;

    // A payload that is not all finite numbers was damaged on disk: rendered audio never is.
    const auto finite = [] (const juce::AudioBuffer<float>* buffer) {
        for (int ch = 0; ch < buffer->getNumChannels(); ++ch)
            if (! kvoxControllableAudio::areSamplesFinite (buffer->getReadPointer (ch), buffer->getNumSamples()))
                return false;
        return true;
    };

    if (forward == nullptr || reversed == nullptr || ! finite (forward.get()) || ! finite (reversed.get()))
    {
        forward.reset();
        reversed.reset();
        return false;
    }

    return true;
}

bool writeCacheFile (const juce::File& file, const juce::AudioBuffer<float>& forward,
                     const juce::AudioBuffer<float>& reversed)
{
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream stream (temporary.getFile(), writeBufferBytes);

        if (! stream.openedOk())
            return false;

        if (! writeCachedAudioBuffer (stream, forward) || ! writeCachedAudioBuffer (stream, reversed))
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
