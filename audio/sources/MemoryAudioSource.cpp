/*
 * Keeps the play position, length and looping flag in parameter storage and renders blocks from a
 * buffer in memory. A block loads the position once, moves a 64-bit copy of it through silence and
 * sample copies, and stores it back, so the position carries playback from block to block. One
 * lock covers both this work and the buffer swap, while listeners are told after it is released.
 * File loading checks the reader, fills a fresh buffer, zeroes damaged samples and only then hands
 * the buffer over through the same swap. The free functions at the end test, repair or reverse
 * samples and write an empty WAV file.
 */
#include "audio/sources/MemoryAudioSource.h"

#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kvoxControllableAudio
{
using kvoxControllableLib::loadDatum;
using kvoxControllableLib::storeDatum;

namespace
{
    // Clamps where a plain cast would wrap: 2147483700 becomes 2147483647, not a negative number.
    int saturateToInt (juce::int64 value) noexcept
    {
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(), value);
    }

    void clearRegion (juce::AudioBuffer<float>& out, int start, int numSamples) noexcept
    {
        if (numSamples > 0)
            out.clear (start, numSamples);
    }
} // namespace

MemoryAudioSource::MemoryAudioSource()
    : sourceLooping (kvoxControllableLib::sharedBoolType->createParameter ("sourceLooping"))
{
    totalLength.defaultValue.set (0);
    nextReadPosition.defaultValue.set (0);
    nextReadPosition.minimum.set (0);
    // The upper bound refers to the totalLength value instead of a constant, because setBuffer
    // changes the length.
    nextReadPosition.maximum.forwardTo (totalLength.value);
    sourceLooping.defaultValue.set (false);
    // The default is false but the current value starts true, so a new source loops until the
    // parameter is changed.
    sourceLooping.value.set (true);

    addParameter (nextReadPosition.def, true);
    addParameter (totalLength.def, true);
    addParameter (sourceLooping.def, true);
}

MemoryAudioSource::~MemoryAudioSource() = default;

void MemoryAudioSource::prepareToPlay (int, double)
{
}

void MemoryAudioSource::releaseResources()
{
}

// Falls back to 0 when the parameter has no stored datum.
int MemoryAudioSource::readPosition() const noexcept
{
    auto* stored = nextReadPosition.storedValue;
    return stored != nullptr ? loadDatum (*stored) : 0;
}

// Stores straight into the datum and tells no listener. A caller whose change must be heard calls
// informListeners itself, as getNextAudioBlock and setBuffer do.
void MemoryAudioSource::writeReadPosition (int position) noexcept
{
    if (auto* stored = nextReadPosition.storedValue)
        storeDatum (*stored, position);
}

void MemoryAudioSource::setNextReadPosition (juce::int64 newPosition)
{
    // Narrowed to the parameter's 32 bits like any other write of it; rendering copes with the
    // negative positions this can give.
    writeReadPosition ((int) newPosition);
}

juce::int64 MemoryAudioSource::getNextReadPosition() const
{
    return readPosition();
}

juce::int64 MemoryAudioSource::getTotalLength() const
{
    auto* stored = totalLength.storedValue;
    return stored != nullptr ? loadDatum (*stored) : 0;
}

bool MemoryAudioSource::isLooping() const
{
    auto* stored = sourceLooping.storedValue;
    return stored != nullptr && loadDatum (*stored);
}

void MemoryAudioSource::setLooping (bool)
{
}

void MemoryAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    {
        // Held for the whole block, so setBuffer cannot replace the buffer, and then delete it,
        // while samples are being copied from it.
        const juce::ScopedLock sl (bufferLock);
        renderLocked (info);
    }

    // Outside the lock: whoever swaps buffers never waits for these listeners.
    nextReadPosition.def->informListeners (0, false);
}

void MemoryAudioSource::renderLocked (const juce::AudioSourceChannelInfo& info) noexcept
{
    auto& out = *info.buffer;
    // Read once per block: a change of the flag during rendering takes effect with the next block.
    const bool looping = isLooping();
    const int length = buffer != nullptr ? buffer->getNumSamples() : 0;
    const int sourceChannels = buffer != nullptr ? buffer->getNumChannels() : 0;

    if (buffer == nullptr || sourceChannels == 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // A looping empty buffer would wrap by a length of zero: it plays silence and stays put.
    if (looping && length == 0)
    {
        info.clearActiveBufferRegion();
        return;
    }

    // 64 bits leave room to negate the lowest int and to count past the highest one; the result is
    // brought back to int at the end.
    juce::int64 position = readPosition();
    int remaining = info.numSamples;
    int start = info.startSample;

    while (remaining > 0)
    {
        // Before the buffer (a narrowed 64-bit position): silence until the start is reached.
        if (position < 0)
        {
            // With position -100 and 256 samples to fill, 100 are silent and the remaining 156
            // come from sample 0 onwards.
            const int silent = (int) juce::jmin ((juce::int64) remaining, -position);
            clearRegion (out, start, silent);
            position += silent;
            start += silent;
            remaining -= silent;
            continue;
        }

        // The position is not negative here, so the remainder is a valid index. A stored position
        // equal to the length, left by a block that ended exactly there, becomes 0.
        if (looping)
            position %= length;

        // A position past the end gives a negative distance, clamped to 0. When looping, the
        // position is below the length, so at least one sample is copied per pass and the loop
        // ends. Length 1000, position 900, 256 wanted: 100 are copied, the position wraps to 0,
        // and 156 more follow.
        const int count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) remaining, (juce::int64) length - position);

        if (count > 0)
            for (int channel = 0; channel < out.getNumChannels(); ++channel)
                out.copyFrom (channel, start, *buffer, channel % sourceChannels, (int) position, count);

        position += count;
        remaining -= count;
        start += count;

        if (! looping)
        {
            // Played once, the same block copies 100 samples, clears 156 and leaves the position
            // at 1156.
            clearRegion (out, start, remaining);
            position += remaining;
            break;
        }
    }

    // Saturating keeps a source that runs on long after its end at the highest int. Wrapping to a
    // negative position would bring it back to the start and play the buffer again.
    writeReadPosition (saturateToInt (position));
}

void MemoryAudioSource::setBuffer (juce::AudioBuffer<float>* newBuffer, bool deleteOld)
{
    juce::AudioBuffer<float>* previous;

    {
        const juce::ScopedLock sl (bufferLock);
        previous = buffer;
        buffer = newBuffer;

        if (auto* stored = totalLength.storedValue)
            storeDatum (*stored, newBuffer != nullptr ? newBuffer->getNumSamples() : 0);

        // Reset under the same lock as the swap, so no block pairs the old position with the new
        // buffer.
        writeReadPosition (0);
    }

    totalLength.def->informListeners (0, false);
    nextReadPosition.def->informListeners (0, false);

    // Deleted after the lock is released, when rendering can no longer reach it. Passing the
    // current buffer again must not delete it, hence the comparison.
    if (deleteOld && previous != newBuffer)
        delete previous;
}

void MemoryAudioSource::beginCrossfade()
{
    // There is one slot: a second call before endCrossfade overwrites the first saved position.
    savedReadPosition = readPosition();
}

void MemoryAudioSource::endCrossfade()
{
    writeReadPosition (savedReadPosition);
}

int MemoryAudioSource::loadFromFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return loadFromReader (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file)));
}

int MemoryAudioSource::loadFromFile (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is resolved against the working
    // directory first.
    if (! juce::File::isAbsolutePath (path))
        return loadFromFile (juce::File::getCurrentWorkingDirectory().getChildFile (path));

    return loadFromFile (juce::File (path));
}

int MemoryAudioSource::loadFromReader (std::unique_ptr<juce::AudioFormatReader> reader)
{
    constexpr juce::int64 maximumLength = (juce::int64) 1 << 31;

    if (reader == nullptr)
        return 1;

    if (reader->numChannels == 0)
        return 2;

    if (reader->lengthInSamples <= 0)
        return 3;

    // The largest length accepted is 2147483647, so the cast to int below cannot lose bits.
    if (reader->lengthInSamples >= maximumLength)
        return 4;

    const auto length = (int) reader->lengthInSamples;
    auto loaded = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, length);
    reader->read (loaded.get(), 0, length, 0, true, true);

    // A float file may hold NaN, infinities or damaged values far beyond any signal: they play as
    // silence instead of poisoning the chain or blasting the speakers.
    replaceDamagedSamples (*loaded);
    sampleRate = reader->sampleRate;
    // The rate must be copied before this. The reader goes before the swap, so listeners told by
    // setBuffer run after it has let go of its file.
    reader.reset();

    setBuffer (loaded.release(), true);
    return 0;
}

//==============================================================================
namespace
{
    /** A float whose exponent bits are all set is a NaN or an infinity. */
    constexpr std::uint32_t exponentBits = 0x7f800000u;

    // Tests the bits, which still works where the compiler may assume that NaN never occurs.
    // memcpy reads them without breaking the aliasing rules.
    inline bool isNonFinite (const float* sample) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, sample, sizeof (bits));
        return (bits & exponentBits) == exponentBits;
    }

    /** Without its sign a float's bits order like its magnitude, NaN and the infinities above
        every finite value: one comparison finds both kinds of damage. */
    constexpr std::uint32_t magnitudeBits = 0x7fffffffu;
    constexpr std::uint32_t largestUndamagedBits = 0x447a0000u; // 1000.0f

    // Changing maximumSampleMagnitude without its bit pattern stops the build here.
    static_assert (maximumSampleMagnitude == 1000.0f, "largestUndamagedBits holds the bits of maximumSampleMagnitude");

    // -1000.0f is 0xc47a0000; without its sign it equals the limit and is kept. A NaN such as
    // 0x7fc00000 lies above it.
    inline bool isDamaged (const float* sample) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, sample, sizeof (bits));
        return (bits & magnitudeBits) > largestUndamagedBits;
    }
} // namespace

bool areSamplesFinite (const float* samples, int count) noexcept
{
    // Branch-free, so that the loop vectorises.
    std::uint32_t found = 0;

    for (int i = 0; i < count; ++i)
        found |= (std::uint32_t) isNonFinite (samples + i);

    return found == 0;
}

int replaceNonFiniteSamples (float* samples, int count) noexcept
{
    // Data without non-finite values is only read, never written.
    if (areSamplesFinite (samples, count))
        return 0;

    int replaced = 0;

    for (int i = 0; i < count; ++i)
        if (isNonFinite (samples + i))
        {
            samples[i] = 0.0f;
            ++replaced;
        }

    return replaced;
}

bool areSamplesUndamaged (const float* samples, int count) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < count; ++i)
        found |= (std::uint32_t) isDamaged (samples + i);

    return found == 0;
}

juce::int64 replaceDamagedSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    // 64 bits, because the count runs over all channels and their sum can exceed an int.
    juce::int64 replaced = 0;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        if (areSamplesUndamaged (buffer.getReadPointer (channel), buffer.getNumSamples()))
            continue;

        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (isDamaged (samples + i))
            {
                samples[i] = 0.0f;
                ++replaced;
            }
    }

    return replaced;
}

juce::AudioBuffer<float>* createReversedCopy (const juce::AudioBuffer<float>& source)
{
    const int length = source.getNumSamples();
    auto* reversed = new juce::AudioBuffer<float> (source.getNumChannels(), length);

    for (int channel = 0; channel < source.getNumChannels(); ++channel)
    {
        const auto* from = source.getReadPointer (channel);
        auto* to = reversed->getWritePointer (channel);

        // Every sample is written, which matters because a new AudioBuffer is not cleared. With
        // length 4, to[0] takes from[3] and to[3] takes from[0].
        for (int j = 0; j < length; ++j)
            to[j] = from[length - 1 - j];
    }

    return reversed;
}

bool writeEmptyWavFile (const juce::File& file)
{
    constexpr double headerSampleRate = 44100.0;
    constexpr unsigned int headerChannels = 2;
    constexpr int headerBits = 16;
    constexpr size_t streamBufferBytes = 16384;

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);

    if (! stream->openedOk())
        return false;

    // FileOutputStream opens an existing file at its end, so the old content has to be cut off
    // before the header is written.
    stream->setPosition (0);
    stream->truncate();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), headerSampleRate, headerChannels, headerBits, {}, 0));

    // Without a writer the stream still belongs to the unique_ptr, which closes it.
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    // Leaving the function destroys the writer, which completes the header and closes the file.
    return true;
}
} // namespace kvoxControllableAudio
