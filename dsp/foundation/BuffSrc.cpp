/*
 * Queues samples in two stages, per-channel rings for older frames and a borrowed caller block for
 * the newest, and serves reads across both as one stream. Reads are built from peek and skip, and
 * split decides how many frames each stage supplies. All rings are written and skipped by equal
 * counts, so ring 0 speaks for the fill of every channel. A null rings pointer marks the state
 * before init, in which numChannels is 0 and the channel loops do nothing.
 */
#include "dsp/foundation/BuffSrc.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/RingBuffer.h"

#include <algorithm>
#include <cstring>

CBuffSrc::~CBuffSrc()
{
    releaseAll();
}

// The channel count is zeroed last because the loop needs it to find the rings. Nulling the
// pointers makes a second call, such as the destructor's after reset (true), find nothing to
// release.
void CBuffSrc::releaseAll() noexcept
{
    if (rings != nullptr)
        for (int c = 0; c < numChannels; ++c)
            RingBuffer::destroy (&rings[c]);
    kvoxfFree (rings);
    kvoxfFree (pendingInput);
    kvoxfFree (monoScratch);
    rings = nullptr;
    pendingInput = nullptr;
    monoScratch = nullptr;
    numChannels = capacity = pendingReadPosition = pendingFrames = 0;
}

bool CBuffSrc::init (int newNumChannels, int newCapacity, int initialFill, bool clear)
{
    const int ringSize = nextPowerOfTwo (newCapacity);
    if (newNumChannels < 1 || ringSize == 0)
        return false;

    if (newNumChannels != numChannels || newCapacity != capacity)
    {
        releaseAll();
        try
        {
            const auto channels = static_cast<size_t> (newNumChannels);
            monoScratch = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (newCapacity), objectAlignment));
            pendingInput = static_cast<const float**> (kvoxfAllocate (sizeof (float*) * channels, objectAlignment));
            // The entries are null before any ring is created, so if a create throws, releaseAll
            // meets created rings or null and no indeterminate pointers.
            std::fill (pendingInput, pendingInput + channels, nullptr);
            rings = static_cast<RingBuffer**> (kvoxfAllocate (sizeof (RingBuffer*) * channels, objectAlignment));
            std::fill (rings, rings + channels, nullptr);
            numChannels = newNumChannels;
            capacity = newCapacity;
            for (int c = 0; c < numChannels; ++c)
                RingBuffer::create (&rings[c], ringSize);
        }
        catch (...)
        {
            releaseAll();
            throw;
        }
    }

    // The mono scratch holds capacity frames and a ring at most its size - 1.
    const int fill = std::clamp (initialFill, 0, std::min (capacity, ringSize - 1));
    for (int c = 0; c < numChannels; ++c)
    {
        if (clear)
            rings[c]->clear();
        // Clearing also returns the indices to 0, so the fill has to be set after it.
        rings[c]->resetIndices (fill);
    }
    return true;
}

void CBuffSrc::dropPending() noexcept
{
    if (pendingInput != nullptr)
        std::fill (pendingInput, pendingInput + numChannels, nullptr);
    pendingReadPosition = 0;
    pendingFrames = 0;
}

bool CBuffSrc::reset (bool freeMemory)
{
    if (freeMemory)
    {
        releaseAll();
        return true;
    }
    dropPending();
    for (int c = 0; c < numChannels; ++c)
        rings[c]->clear();
    return true;
}

int CBuffSrc::ringFill() const noexcept
{
    return rings != nullptr ? rings[0]->getFill() : 0;
}

bool CBuffSrc::storePendingInput()
{
    if (pendingFrames == 0)
    {
        dropPending();
        return true;
    }
    if (rings == nullptr)
        return false;

    // The test covers the whole block before anything is written, so channels cannot end up with
    // different fills. With capacity 1000, 900 frames in the rings and 150 unread, 1050 is too
    // many and nothing moves.
    const int total = pendingLeft() + ringFill();
    if (total > capacity || total > rings[0]->getCapacity() - 1)
        return false;

    if (pendingLeft() > 0)
        for (int c = 0; c < numChannels; ++c)
            rings[c]->write (pendingInput[c] + pendingReadPosition, pendingLeft());

    dropPending();
    return true;
}

bool CBuffSrc::setInput (const float* const* channels, int frames)
{
    if (channels == nullptr || frames < 0 || pendingInput == nullptr)
        return false;

    // Has to run before the pointers are replaced, since they are the only record of the previous
    // block.
    storePendingInput();
    for (int c = 0; c < numChannels; ++c)
        pendingInput[c] = channels[c];
    pendingFrames = frames;
    pendingReadPosition = 0;
    return true;
}

int CBuffSrc::getNumFramesAvailable() const noexcept
{
    return rings == nullptr ? 0 : pendingLeft() + ringFill();
}

bool CBuffSrc::split (int count, int& ringPart, int& pendingPart) const noexcept
{
    if (count < 0 || rings == nullptr)
        return count == 0;
    // With 100 ring frames and 50 unread pending ones, a count of 120 splits into 100 and 20; a
    // count of 160 yields only 150 and is refused.
    ringPart = std::min (count, ringFill());
    pendingPart = std::min (pendingLeft(), count - ringPart);
    return ringPart + pendingPart == count;
}

bool CBuffSrc::peek (float* const* channels, int count)
{
    int ringPart = 0, pendingPart = 0;
    if (! split (count, ringPart, pendingPart))
        return false;

    for (int c = 0; c < numChannels; ++c)
    {
        rings[c]->peek (channels[c], ringPart);
        if (pendingPart > 0)
            std::memcpy (channels[c] + ringPart, pendingInput[c] + pendingReadPosition, sizeof (float) * static_cast<size_t> (pendingPart));
    }
    return true;
}

bool CBuffSrc::peekMono (float* out, int count)
{
    int ringPart = 0, pendingPart = 0;
    if (! split (count, ringPart, pendingPart))
        return false;

    std::fill (out, out + count, 0.0f);
    const auto channels = static_cast<float> (numChannels);
    for (int c = 0; c < numChannels; ++c)
    {
        rings[c]->peek (monoScratch, ringPart);
        for (int i = 0; i < ringPart; ++i)
            out[i] += monoScratch[i] / channels;
        // Without a pending block this is a null pointer plus 0, and the loop below it runs zero
        // times.
        const float* pending = pendingInput[c] + pendingReadPosition;
        for (int i = 0; i < pendingPart; ++i)
            out[ringPart + i] += pending[i] / channels;
    }
    return true;
}

bool CBuffSrc::skip (int count)
{
    if (count <= 0 || rings == nullptr)
        return true;

    const int fill = ringFill();
    // Pending frames are consumed only once the rings are drained, which keeps the stream in
    // order: with 100 ring frames, skipping 120 moves the pending position by 20.
    const int fromRings = std::min (count, fill);
    for (int c = 0; c < numChannels; ++c)
        rings[c]->skip (fromRings);
    pendingReadPosition += std::min (count - fromRings, pendingLeft());
    return true;
}

bool CBuffSrc::read (float* const* channels, int count)
{
    return peek (channels, count) && skip (count);
}

bool CBuffSrc::readMono (float* out, int count)
{
    return peekMono (out, count) && skip (count);
}

int CBuffSrc::readBuffered (float* const* channels)
{
    // Asking for exactly the ring fill makes split assign nothing to the pending block. Before
    // init the count is 0 and so is the result.
    const int n = ringFill();
    peek (channels, n);
    skip (n);
    return n;
}

int CBuffSrc::readBufferedMono (float* out)
{
    const int n = ringFill();
    peekMono (out, n);
    skip (n);
    return n;
}
