#pragma once

#include "dsp/foundation/VectorAllocated.h"

/**
    One power-of-two ring of floats with read, write and last indices. Every index step is taken
    modulo the capacity (AND with the mask); the ring keeps no fill count and checks nothing
    against it: a write may pass the read index and a read the write index, and users keep their
    own counts. Fill = write index - read index (modulo the capacity), so a ring holds at most
    capacity - 1 floats apart from the empty state.

    Made by create, destroyed by destroy (or delete); memory from the vector library's hooks.
    Real time: every operation but create and destroy is allocation- and lock-free. One thread at
    a time.
*/
class RingBuffer : public VectorAllocated
{
public:
    /** Sets *out to null, then makes a ring of nextPowerOfTwo (requestedCapacity) zeroed floats
        with all indices 0 and stores it in *out; 0, or 5000003 (nothing made) for a capacity
        outside 1 .. 2^30. On std::bad_alloc the partial ring is freed, *out stays null and the
        exception propagates. */
    static int create (RingBuffer** out, int requestedCapacity);

    /** 5000003 when *ring is null; otherwise frees it, nulls *ring and gives 0. */
    static int destroy (RingBuffer** ring);

    ~RingBuffer();

    /** Copies n floats in from the write index on, wrapping at the end; last index = the old
        write index, write index advanced by n. Nothing for n of 0 or less. More than the
        capacity leaves the last capacity floats, as writing them one by one would. */
    void write (const float* src, int n) noexcept;

    /** Copies n floats out from the read index on, wrapping; last index = the old read index,
        read index advanced by n. Nothing for n of 0 or less. */
    void read (float* dst, int n) noexcept;

    /** As read, without moving the read index (last index = read index). */
    void peek (float* dst, int n) noexcept;

    /** Stores one float at the write index (last index = write index) and advances it by 1. */
    void push (float value) noexcept;

    /** Advances the read index by n (modulo the capacity). */
    void skip (int n) noexcept;

    /** read index = (index + capacity) AND mask, so an index from minus the capacity upwards
        lands in the ring. */
    void setReadIndex (int index) noexcept;

    /** read index = 0, write index = fill AND mask; the data stays. */
    void resetIndices (int fill) noexcept;

    /** All indices 0 and every float 0. */
    void clear() noexcept;

    int getReadIndex() const noexcept { return readIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }
    int getLastIndex() const noexcept { return lastIndex; }
    int getCapacity() const noexcept { return capacity; }
    /** (write index - read index) modulo the capacity. */
    int getFill() const noexcept { return (writeIndex - readIndex) & mask; }
    const float* getData() const noexcept { return data; }

private:
    RingBuffer() = default;
    RingBuffer (const RingBuffer&) = delete;
    RingBuffer& operator= (const RingBuffer&) = delete;

    void copyOut (float* dst, int from, int n) const noexcept;

    int readIndex = 0;
    int writeIndex = 0;
    int lastIndex = 0;
    int capacity = 0;
    int mask = 0;
    float* data = nullptr;
};
