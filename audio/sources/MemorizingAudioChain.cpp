/*
 * Records the chain's newest output in two rings and plays it back on request before rendering
 * goes on. The distance from read to write index is what waits for replay, and memorised limits
 * how far rewind may go back. Each block first serves pending replay, then renders the rest and
 * records it. Both rings must always move by the same amount, because the index queries look at
 * the first one only.
 */
#include "audio/sources/MemorizingAudioChain.h"

#include "dsp/foundation/RingBuffer.h"

namespace kvoxControllableAudio
{
MemorizingAudioChain::MemorizingAudioChain (kvoxControllableLib::ForwardingStrategy* strategy, int size)
    : CorvelAudioChain (strategy)
{
    setMemorySize (size);
}

MemorizingAudioChain::~MemorizingAudioChain()
{
    deleteRings();
    memorySize = 0;
}

void MemorizingAudioChain::deleteRings()
{
    // The rings are owned here through raw pointers; they are null in a chain built without
    // memory.
    for (auto& ring : rings)
        if (ring != nullptr)
            RingBuffer::destroy (&ring);
}

void MemorizingAudioChain::setMemorySize (int n)
{
    deleteRings();

    if (n <= 0)
    {
        memorySize = 0;
        return;
    }

    // A request for 1000 gives rings of 1024, of which 1023 samples can be remembered.
    memorySize = juce::nextPowerOfTwo (n);

    for (auto& ring : rings)
    {
        RingBuffer::create (&ring, memorySize);

        // A full turn of zeros leaves both indices at the same place.
        for (int i = 0; i < memorySize; ++i)
            ring->push (0.0f);
    }
}

int MemorizingAudioChain::getPendingReplaySamples() const noexcept
{
    // Adding the size before the modulo handles a write index that has wrapped: write 10, read
    // 1000 and size 1024 give 34.
    return rings[0] != nullptr ? (rings[0]->getWriteIndex() - rings[0]->getReadIndex() + memorySize) % memorySize : 0;
}

int MemorizingAudioChain::getReadIndex() const noexcept
{
    return rings[0] != nullptr ? rings[0]->getReadIndex() : 0;
}

int MemorizingAudioChain::getWriteIndex() const noexcept
{
    return rings[0] != nullptr ? rings[0]->getWriteIndex() : 0;
}

void MemorizingAudioChain::rewind (int n)
{
    // A request beyond the remembered count is dropped whole, not shortened: with 500 remembered,
    // rewind (600) does nothing.
    if (rings[0] == nullptr || n <= 0 || memorised < n)
        return;

    for (auto* ring : rings)
        ring->setReadIndex (ring->getReadIndex() - n);
}

void MemorizingAudioChain::discardMemory (int n)
{
    if (rings[0] != nullptr)
        for (auto* ring : rings)
            ring->setReadIndex (ring->getWriteIndex());

    const int m = memorised;
    // The count is cleared before the callback, so an override already sees an empty memory.
    memorised = 0;
    memoryDiscarded (juce::jmin (n, m));
}

void MemorizingAudioChain::memoryDiscarded (int)
{
}

void MemorizingAudioChain::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (memorySize == 0)
    {
        CorvelAudioChain::getNextAudioBlock (info);
        return;
    }

    auto& buffer = *info.buffer;
    const int channels = juce::jmin (2, buffer.getNumChannels());
    int start = info.startSample;
    int remaining = info.numSamples;

    // With 200 samples pending, a block of 512 replays 200 and renders 312.
    const int replay = juce::jmin (remaining, getPendingReplaySamples(), memorised);

    if (replay > 0)
    {
        for (int c = 0; c < 2; ++c)
        {
            if (c < channels)
                rings[(size_t) c]->read (buffer.getWritePointer (c, start), replay);
            else
                rings[(size_t) c]->skip (replay);
        }

        start += replay;
        remaining -= replay;
    }

    // A block filled by replay alone records nothing, so whatever is still pending follows in the
    // next block.
    if (remaining <= 0)
        return;

    CorvelAudioChain::getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, start, remaining));

    // A ring holds at most its capacity minus one samples; older ones would be overwritten anyway.
    const int kept = juce::jmin (remaining, memorySize - 1);
    // Only the newest samples are kept: with a size of 256 and 512 rendered, the last 255 are
    // written, from offset 257.
    const int from = start + remaining - kept;

    for (int c = 0; c < 2; ++c)
    {
        auto* ring = rings[(size_t) c];

        if (c < channels && ! buffer.hasBeenCleared())
        {
            ring->write (buffer.getReadPointer (c, from), kept);
        }
        else
        {
            // A missing or cleared channel is recorded as zeros, so both rings advance equally.
            for (int i = 0; i < kept; ++i)
                ring->push (0.0f);
        }

        // Nothing is pending now; the history stays behind the read index, where rewind can reach
        // it.
        ring->setReadIndex (ring->getWriteIndex());
    }

    memorised = juce::jmin (memorySize - 1, memorised + remaining);
}
} // namespace kvoxControllableAudio
