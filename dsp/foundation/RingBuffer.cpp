/*
 * Moves floats through a power-of-two ring where an AND with the mask replaces the modulo. create
 * sets capacity and mask as a pair that the later index steps rely on. write and copyOut split a
 * transfer at the array's end; read and peek share copyOut and differ in whether the read index
 * moves.
 */
#include "dsp/foundation/RingBuffer.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/ResultCodes.h"

#include <algorithm>
#include <cstring>

int RingBuffer::create (RingBuffer** out, int requestedCapacity)
{
    if (out == nullptr)
        return kvoxfInvalidArgument;
    *out = nullptr;

    const int size = nextPowerOfTwo (requestedCapacity);
    if (size == 0)
        return kvoxfInvalidArgument;

    auto* ring = new RingBuffer();
    // The ring is not yet in *out, so nobody else could free it if the allocation throws.
    try
    {
        ring->data = static_cast<float*> (kvoxfAllocate (sizeof (float) * static_cast<size_t> (size), objectAlignment));
    }
    catch (...)
    {
        delete ring;
        throw;
    }
    ring->capacity = size;
    ring->mask = size - 1;
    std::memset (ring->data, 0, sizeof (float) * static_cast<size_t> (size));
    *out = ring;
    return kvoxfOk;
}

int RingBuffer::destroy (RingBuffer** ring)
{
    if (ring == nullptr || *ring == nullptr)
        return kvoxfInvalidArgument;
    delete *ring;
    *ring = nullptr;
    return kvoxfOk;
}

RingBuffer::~RingBuffer()
{
    kvoxfFree (data);
}

void RingBuffer::write (const float* src, int n) noexcept
{
    if (n <= 0)
        return;
    lastIndex = writeIndex;
    int position = writeIndex;
    for (int done = 0; done < n;)
    {
        // A chunk ends at the request or at the array's end. With capacity 8, write index 6 and n
        // = 5, it copies 2 floats to 6 and 7, then 3 from 0 on, and the write index ends at 3.
        const int chunk = std::min (n - done, capacity - position);
        std::memcpy (data + position, src + done, sizeof (float) * static_cast<size_t> (chunk));
        done += chunk;
        position = (position + chunk) & mask;
    }
    writeIndex = position;
}

void RingBuffer::copyOut (float* dst, int from, int n) const noexcept
{
    int position = from;
    for (int done = 0; done < n;)
    {
        const int chunk = std::min (n - done, capacity - position);
        std::memcpy (dst + done, data + position, sizeof (float) * static_cast<size_t> (chunk));
        done += chunk;
        position = (position + chunk) & mask;
    }
}

void RingBuffer::read (float* dst, int n) noexcept
{
    if (n <= 0)
        return;
    lastIndex = readIndex;
    copyOut (dst, readIndex, n);
    readIndex = (readIndex + n) & mask;
}

void RingBuffer::peek (float* dst, int n) noexcept
{
    if (n <= 0)
        return;
    lastIndex = readIndex;
    copyOut (dst, readIndex, n);
}

void RingBuffer::push (float value) noexcept
{
    lastIndex = writeIndex;
    data[writeIndex] = value;
    writeIndex = (writeIndex + 1) & mask;
}

void RingBuffer::skip (int n) noexcept
{
    // A negative n steps back: with capacity 8, index 1 and n = -3 give -2, masked to 6.
    readIndex = (readIndex + n) & mask;
}

void RingBuffer::setReadIndex (int index) noexcept
{
    readIndex = (index + capacity) & mask;
}

void RingBuffer::resetIndices (int fill) noexcept
{
    readIndex = 0;
    // A fill equal to the capacity masks to 0 and so reads as empty.
    writeIndex = fill & mask;
}

void RingBuffer::clear() noexcept
{
    readIndex = writeIndex = lastIndex = 0;
    std::memset (data, 0, sizeof (float) * static_cast<size_t> (capacity));
}
