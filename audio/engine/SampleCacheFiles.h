#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/**
    The render disk cache's names and file format.

    A sample key is the lower-case hexadecimal MD5 of the UTF-8 bytes of the sample's identity (32
    characters; sampleIdentity: the address, and for a file on disk also its size and modification
    time); a rendered sample's key adds "-" and the MD5 of its render-state text (65
    characters, "-" at index 32). Only rendered keys are written to the cache, as key + ".rawsample".

    A ".rawsample" file is a mark ("VRSC") and a format number (int32, little-endian), two blocks,
    the forward buffer then the reversed one, and a CRC-32 (IEEE 802.3, as zlib and PNG compute it;
    uint32, little-endian) of every byte before it. A block is the channel count and the sample
    count per channel (int32, little-endian), then every channel's samples as little-endian
    float32, channel 0 first. A file is trusted only when mark, number and checksum are right,
    both headers agree, there are 1 to 65535 channels, the file's size is exactly
    8 + 2 · (8 + 4 · ch · n) + 4 and every sample is a finite number no larger in magnitude than
    kvoxControllableAudio::maximumSampleMagnitude. Files of another format number (those of
    earlier versions carry no mark at all) are refused like damaged ones, so they are rendered
    again rather than misread.
*/
namespace SampleCacheFiles
{
/** The extension of a cache file, with its dot. */
inline constexpr const char* extension = ".rawsample";
}

/** What a sample key hashes for an address: a sound-bank address ("velorin:…") or a name that is
    not an absolute path as it stands; an existing file's path followed by its size and its
    modification time in milliseconds (one per line), so an edited file is not taken for its old
    render. */
juce::String sampleIdentity (const juce::String& url);

/** The sample key of an address and a render-state text (empty: the unprocessed sample's key). */
juce::String makeSampleKey (const juce::String& url, const juce::String& renderStateText);

/** True for a key of a rendered sample (holds "-"). */
bool isRenderedSampleKey (const juce::String& key);

/** Reads one block from the stream: null (and nothing allocated) when the header is impossible
    (channels < 1, count < 0) or the samples it announces are more than the stream has left. */
std::unique_ptr<juce::AudioBuffer<float>> readCachedAudioBuffer (juce::InputStream& stream);

/** Writes one block; false when the stream refused a write. */
bool writeCachedAudioBuffer (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer);

/** The CRC-32 a cache file ends with, of the bytes before it. */
juce::uint32 cacheFileChecksum (const void* data, size_t size);

/** The size a cache file of these buffers must have, or -1 for impossible counts. */
juce::int64 expectedCacheFileSize (int channels, juce::int64 samples);

/** Reads both blocks of a cache file after checking its mark, format number, size, headers and
    checksum; false (buffers reset) for a file that is missing, unreadable, of another format, not
    exactly what its headers announce, not matching its checksum, or whose samples are not all
    finite numbers within kvoxControllableAudio::maximumSampleMagnitude. For a file that exists
    but was refused, problem (when given) says why. */
bool readCacheFile (const juce::File& file, std::unique_ptr<juce::AudioBuffer<float>>& forward,
                    std::unique_ptr<juce::AudioBuffer<float>>& reversed, juce::String* problem = nullptr);

/** Writes a whole cache file of both buffers (mark, format number, blocks, checksum) to the
    stream; false when the stream refused a write. */
bool writeCacheFile (juce::OutputStream& stream, const juce::AudioBuffer<float>& forward,
                     const juce::AudioBuffer<float>& reversed);

/** Writes the cache file to a temporary file beside the target and renames it into place; false
    when anything failed (the target is then left as it was). */
bool writeCacheFile (const juce::File& file, const juce::AudioBuffer<float>& forward,
                     const juce::AudioBuffer<float>& reversed);

/** Deletes the cache files ("*.rawsample") directly inside the folder, then the folder itself
    when nothing else is left in it. */
void deleteCacheFolder (const juce::File& folder);
