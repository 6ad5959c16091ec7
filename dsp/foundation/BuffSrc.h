#pragma once

#include "dsp/foundation/VectorAllocated.h"

class RingBuffer;

/**
    A multichannel first-in first-out sample store with zero-copy input. The caller hands in
    blocks of any length, the engine takes out blocks of the length it needs, and the rest waits.
    One ring per channel holds the older frames; beside them the pending input refers to the
    caller's latest block without copying it, until a later setInput or storePendingInput moves
    its unread part into the rings. Reading drains the rings first, then the pending input.

    All frame counts are per channel; channel arrays hold one pointer per channel. The caller's
    arrays must stay valid and unchanged until the next setInput, storePendingInput or reset.

    Real time: only init (with new dimensions), reset (true) and destruction allocate or free;
    every other call is allocation- and lock-free. One thread at a time.
*/
class CBuffSrc : public VectorAllocated
{
public:
    /** No channels and no storage. */
    CBuffSrc() = default;
    virtual ~CBuffSrc();

    /** Prepares numChannels rings of nextPowerOfTwo (capacity) floats (kept when both equal the
        current ones, with the pending input) and sets every ring to hold initialFill frames
        (zeros when clear is set; the fill is kept within capacity and the ring size - 1).
        false, changing nothing, for a channel count or capacity below 1 or a capacity above
        2^30. Throws std::bad_alloc (the storage released). */
    bool init (int numChannels, int capacity, int initialFill, bool clear);

    /** Drops the pending input and empties every ring (indices 0, data zeroed); with freeMemory
        releases everything, back to the constructed state. Always true. */
    bool reset (bool freeMemory);

    /** Stores any pending input first (its unread rest is dropped when the rings are full),
        then records the caller's channels and frame count as the new pending input, without
        copying. false for null channels, a negative count or before init. */
    bool setInput (const float* const* channels, int frames);

    /** Copies the unread part of the pending input into the rings and forgets it; false,
        changing nothing, when the rings would then hold more than the capacity (or their size
        - 1) frames, or when there are no rings. */
    bool storePendingInput();

    /** Ring frames plus unread pending frames; 0 before init. */
    int getNumFramesAvailable() const noexcept;

    int getNumChannels() const noexcept { return numChannels; }
    int getCapacity() const noexcept { return capacity; }

    /** Copies count frames to every channel without consuming them; false, with nothing copied,
        when fewer are available (or count is negative). */
    bool peek (float* const* channels, int count);

    /** As peek, into one channel: the sum of each channel's sample divided by the channel
        count, accumulated in channel order. */
    bool peekMono (float* out, int count);

    /** Consumes count frames (no more than are available): the rings' first, then pending
        ones. Always true. */
    bool skip (int count);

    /** peek, then, when it succeeded, skip the same count. */
    bool read (float* const* channels, int count);
    bool readMono (float* out, int count);

    /** Reads exactly the frames held in the rings (not the pending input); returns their number. */
    int readBuffered (float* const* channels);
    int readBufferedMono (float* out);

private:
    CBuffSrc (const CBuffSrc&) = delete;
    CBuffSrc& operator= (const CBuffSrc&) = delete;

    int ringFill() const noexcept;
    int pendingLeft() const noexcept { return pendingFrames - pendingReadPosition; }
    /** Splits count into the ring part and the pending part; false when fewer are available. */
    bool split (int count, int& ringPart, int& pendingPart) const noexcept;
    void dropPending() noexcept;
    void releaseAll() noexcept;

    int numChannels = 0;
    int capacity = 0;
    int pendingReadPosition = 0;
    int pendingFrames = 0;
    const float** pendingInput = nullptr;
    RingBuffer** rings = nullptr;
    float* monoScratch = nullptr;
};
