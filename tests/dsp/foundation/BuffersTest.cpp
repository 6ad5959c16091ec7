/*
 * Pins down the behaviour of the three buffer classes on small cases whose contents can be worked
 * out by hand. The ring tests follow the read, write and last-write positions through wrap-around,
 * the CBuffSrc tests follow frames from the caller's pending input through the rings and out
 * again, and the CTBuffer test checks row storage. Output arrays are often filled beforehand with
 * a value the code under test would not produce, so an untouched element can be told from a
 * written one. Exact float comparison is right here because samples are mostly just moved.
 */
#include "dsp/foundation/BuffSrc.h"
#include "dsp/foundation/ResultCodes.h"
#include "dsp/foundation/RingBuffer.h"
#include "dsp/foundation/TBuffer.h"
#include "dsp/foundation/VectorLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------------------------
// RingBuffer

struct RingOwner
{
    RingBuffer* ring = nullptr;
    // Runs even when an ASSERT leaves the test early. If create failed, ring is null and destroy
    // merely returns an error code.
    ~RingOwner() { RingBuffer::destroy (&ring); }
};

TEST (RingBuffer, RoundsTheCapacityUpAndStartsZeroed)
{
    RingOwner owner;
    ASSERT_EQ (RingBuffer::create (&owner.ring, 1000), kvoxfOk);
    EXPECT_EQ (owner.ring->getCapacity(), 1024);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (owner.ring->getData()[i], 0.0f);
    EXPECT_EQ (owner.ring->getReadIndex(), 0);
    EXPECT_EQ (owner.ring->getWriteIndex(), 0);

    // Capacities without a power of two to round to are refused.
    for (int capacity : { 0, -5, (1 << 30) + 1 })
    {
        // The pointer starts out non-null, its own address, so that the null check below proves
        // create cleared it on failure. For the last capacity the next power of two would be 2^31,
        // which an int cannot hold.
        RingBuffer* ring = reinterpret_cast<RingBuffer*> (&ring);
        EXPECT_EQ (RingBuffer::create (&ring, capacity), kvoxfInvalidArgument) << capacity;
        EXPECT_EQ (ring, nullptr);
    }

    RingBuffer* none = nullptr;
    EXPECT_EQ (RingBuffer::destroy (&none), kvoxfInvalidArgument);
}

TEST (RingBuffer, WritesAndReadsWrapAroundTheEnd)
{
    RingOwner owner;
    ASSERT_EQ (RingBuffer::create (&owner.ring, 8), kvoxfOk);
    auto& ring = *owner.ring;

    const std::vector<float> first { 1, 2, 3, 4, 5, 6 };
    ring.write (first.data(), 6);
    std::vector<float> out (6);
    ring.read (out.data(), 5);
    // The last index is where the latest write began, here 0, not where it ended. Reading 5 of the
    // 6 values leaves one, the 6 at position 5.
    EXPECT_EQ (ring.getLastIndex(), 0);
    EXPECT_EQ (ring.getFill(), 1);

    // 5 more: positions 6, 7, then 0, 1, 2.
    const std::vector<float> second { 7, 8, 9, 10, 11 };
    ring.write (second.data(), 5);
    // This write began at 6 and ended at (6 + 5) % 8 = 3.
    EXPECT_EQ (ring.getLastIndex(), 6);
    EXPECT_EQ (ring.getWriteIndex(), 3);
    // Starts at position 5 with the value left over from the first write, then crosses the end of
    // the ring to positions 0 to 2.
    ring.read (out.data(), 6);
    EXPECT_EQ (out, (std::vector<float> { 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ (ring.getFill(), 0);

    // A push counts as a write of one: it lands at 3, which becomes the last index, and moves the
    // write index to 4.
    ring.push (42.0f);
    EXPECT_EQ (ring.getLastIndex(), 3);
    EXPECT_EQ (ring.getData()[3], 42.0f);
    EXPECT_EQ (ring.getWriteIndex(), 4);

    // Indices are wrapped into 0 to 7 in both directions: -3 + 8 = 5 and 9 - 8 = 1.
    ring.setReadIndex (-3);
    EXPECT_EQ (ring.getReadIndex(), 5);
    ring.setReadIndex (9);
    EXPECT_EQ (ring.getReadIndex(), 1);

    ring.clear();
    // With indices kept in 0 to 7, a sum of 0 means that all three are 0.
    EXPECT_EQ (ring.getReadIndex() + ring.getWriteIndex() + ring.getLastIndex(), 0);
    EXPECT_EQ (ring.getData()[3], 0.0f);
}

TEST (RingBuffer, MoreThanTheCapacityStaysInsideTheRing)
{
    // 20 floats into 8: as if written one by one, the last 8 remain, and nothing beyond the
    // ring is touched (a sanitizer build would see it).
    RingOwner owner;
    ASSERT_EQ (RingBuffer::create (&owner.ring, 8), kvoxfOk);
    std::vector<float> values (20);
    std::iota (values.begin(), values.end(), 0.0f);
    owner.ring->write (values.data(), 20);
    EXPECT_EQ (owner.ring->getWriteIndex(), 20 % 8);
    // Values 12 to 19 are the survivors; 12 sits at 12 % 8 = 4 and 16 at 0.
    for (int i = 12; i < 20; ++i)
        EXPECT_EQ (owner.ring->getData()[i % 8], static_cast<float> (i));

    std::vector<float> out (20);
    // Reading is not limited by the fill either: from read index 0 the ring's 8 values repeat, so
    // out[0], out[8] and out[16] are all 16.
    owner.ring->read (out.data(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (out[static_cast<size_t> (i)], owner.ring->getData()[i % 8]);
}

// ---------------------------------------------------------------------------------------------
// CBuffSrc

std::vector<float*> pointers (std::vector<std::vector<float>>& channels)
{
    // The pointers hold only as long as the channel vectors are not resized.
    std::vector<float*> result;
    for (auto& c : channels)
        result.push_back (c.data());
    return result;
}

TEST (CBuffSrc, StartsWithItsInitialFillOfZeros)
{
    CBuffSrc fifo;
    EXPECT_EQ (fifo.getNumFramesAvailable(), 0);
    ASSERT_TRUE (fifo.init (2, 1024, 512, true));
    EXPECT_EQ (fifo.getNumFramesAvailable(), 512);

    // Prefilled with 9 so that the zeros found later must have come from the read.
    std::vector<std::vector<float>> out (2, std::vector<float> (512, 9.0f));
    auto outs = pointers (out);
    ASSERT_TRUE (fifo.read (outs.data(), 512));
    for (const auto& channel : out)
        for (float v : channel)
            ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (fifo.getNumFramesAvailable(), 0);

    // Refused dimensions change nothing.
    EXPECT_FALSE (fifo.init (0, 1024, 0, true));
    // The channel count of 2 checked below is the one from the successful init.
    EXPECT_FALSE (fifo.init (2, 0, 0, true));
    EXPECT_EQ (fifo.getNumChannels(), 2);
}

TEST (CBuffSrc, KeepsTheRestOfABlockForTheNext)
{
    // 300 frames in, 256 out, 300 new in: the 44 old frames move into the rings and the next
    // 256 frames are those 44 followed by the first 212 new ones.
    CBuffSrc fifo;
    ASSERT_TRUE (fifo.init (2, 1024, 0, true));
    std::vector<std::vector<float>> first (2, std::vector<float> (300)), second (2, std::vector<float> (300));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
        {
            // Each value names its channel and its position in the whole stream: channel 1, frame
            // 256 is 1256. A swapped channel or a lost frame therefore shows up as a wrong number.
            first[static_cast<size_t> (c)][static_cast<size_t> (i)] = static_cast<float> (1000 * c + i);
            second[static_cast<size_t> (c)][static_cast<size_t> (i)] = static_cast<float> (1000 * c + 300 + i);
        }
    auto firstIn = pointers (first), secondIn = pointers (second);
    std::vector<std::vector<float>> out (2, std::vector<float> (256));
    auto outs = pointers (out);

    ASSERT_TRUE (fifo.setInput (firstIn.data(), 300));
    ASSERT_TRUE (fifo.read (outs.data(), 256));
    ASSERT_TRUE (fifo.setInput (secondIn.data(), 300));
    // 44 frames kept from the first block plus the 300 still pending.
    EXPECT_EQ (fifo.getNumFramesAvailable(), 344);
    // Takes just what the rings hold and returns how many frames that was, without going on into
    // the pending input.
    EXPECT_EQ (fifo.readBuffered (outs.data()), 44);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 44; ++i)
            ASSERT_EQ (out[static_cast<size_t> (c)][static_cast<size_t> (i)], static_cast<float> (1000 * c + 256 + i));

    // Nothing left in the rings: reading buffered frames gives none and leaves the input.
    EXPECT_EQ (fifo.readBuffered (outs.data()), 0);
    EXPECT_EQ (fifo.getNumFramesAvailable(), 300);
}

TEST (CBuffSrc, TheBlockSizesDoNotChangeTheStream)
{
    // A stereo sine fed in random block sizes and taken out in blocks of 128 comes out whole and
    // in order, whichever way it was cut.
    constexpr int total = 20000, block = 128;
    // The two channels differ in frequency as well as phase, so mixing them up cannot go
    // unnoticed.
    std::vector<std::vector<float>> signal (2, std::vector<float> (total));
    for (int i = 0; i < total; ++i)
    {
        signal[0][static_cast<size_t> (i)] = std::sin (0.01f * static_cast<float> (i));
        signal[1][static_cast<size_t> (i)] = std::cos (0.013f * static_cast<float> (i));
    }

    CBuffSrc fifo;
    // Blocks of up to 700 frames fit easily, since the loop below drains the stream until fewer
    // than 128 frames remain: at most 127 old frames are waiting when the next block arrives.
    ASSERT_TRUE (fifo.init (2, 1000, 0, true));
    std::mt19937 random (4);
    std::uniform_int_distribution<int> sizes (1, 700);

    std::vector<std::vector<float>> received (2);
    std::vector<std::vector<float>> out (2, std::vector<float> (block));
    auto outs = pointers (out);
    for (int position = 0; position < total;)
    {
        // The last block is cut so that exactly 20000 frames are fed.
        const int frames = std::min (sizes (random), total - position);
        const float* in[2] = { signal[0].data() + position, signal[1].data() + position };
        ASSERT_TRUE (fifo.setInput (in, frames));
        position += frames;
        while (fifo.getNumFramesAvailable() >= block)
        {
            ASSERT_TRUE (fifo.read (outs.data(), block));
            for (int c = 0; c < 2; ++c)
                received[static_cast<size_t> (c)].insert (received[static_cast<size_t> (c)].end(), out[static_cast<size_t> (c)].begin(), out[static_cast<size_t> (c)].end());
        }
    }

    // 20000 / 128 is 156 whole blocks, 19968 frames; the final 32 stay in the buffer.
    ASSERT_EQ (received[0].size(), static_cast<size_t> (total / block * block));
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < received[0].size(); ++i)
            ASSERT_EQ (received[static_cast<size_t> (c)][i], signal[static_cast<size_t> (c)][i]) << "channel " << c << " frame " << i;
}

TEST (CBuffSrc, UnderflowAndOverflowChangeNothing)
{
    CBuffSrc fifo;
    ASSERT_TRUE (fifo.init (1, 1024, 0, true));
    std::vector<float> input (1024, 1.0f), out (8, 5.0f);
    const float* in[1] = { input.data() };
    float* outs[1] = { out.data() };

    ASSERT_TRUE (fifo.setInput (in, 4));
    // A peek for more than is there fails as a whole: it does not hand out the 4 frames it has,
    // and the count stays.
    EXPECT_FALSE (fifo.peek (outs, 5));
    EXPECT_EQ (out, std::vector<float> (8, 5.0f));
    EXPECT_EQ (fifo.getNumFramesAvailable(), 4);

    // Rings of 1024 floats hold 1023 frames: 1023 are stored, one more is refused and stays
    // pending (still readable).
    ASSERT_TRUE (fifo.setInput (in, 1019));
    // The 4 frames from before are already in the rings by now, so 4 + 1019 = 1023 are stored.
    EXPECT_TRUE (fifo.storePendingInput());
    EXPECT_EQ (fifo.getNumFramesAvailable(), 1023);
    ASSERT_TRUE (fifo.setInput (in, 1));
    EXPECT_FALSE (fifo.storePendingInput());
    // The count covers the rings and the refused frame alike: 1023 + 1.
    EXPECT_EQ (fifo.getNumFramesAvailable(), 1024);

    // A capacity of 1000 (rings of 1024) stores up to 1000 frames.
    CBuffSrc smaller;
    ASSERT_TRUE (smaller.init (1, 1000, 0, true));
    ASSERT_TRUE (smaller.setInput (in, 1000));
    EXPECT_TRUE (smaller.storePendingInput());
    ASSERT_TRUE (smaller.setInput (in, 1));
    // The requested capacity is the limit, not the rounded ring size, so the 1001st frame is
    // refused although the ring has floats to spare.
    EXPECT_FALSE (smaller.storePendingInput());

    EXPECT_FALSE (fifo.setInput (nullptr, 4));
    // Without init there are no channels to take input for, and the call reports failure.
    CBuffSrc uninitialised;
    EXPECT_FALSE (uninitialised.setInput (in, 4));
}

TEST (CBuffSrc, MixesChannelsForMonoReads)
{
    CBuffSrc fifo;
    ASSERT_TRUE (fifo.init (2, 64, 0, true));
    std::vector<float> ones (40, 1.0f), threes (40, 3.0f);
    const float* in[2] = { ones.data(), threes.data() };
    ASSERT_TRUE (fifo.setInput (in, 40));
    ASSERT_TRUE (fifo.storePendingInput());
    // Now 40 frames lie in the rings and another 40 are pending, which makes the read below cross
    // from one to the other.
    ASSERT_TRUE (fifo.setInput (in, 40));

    // 30 frames from the rings and 20 from the pending input, mixed alike.
    std::vector<float> mono (50);
    ASSERT_TRUE (fifo.skip (10));
    // The skip took 10 from the rings, leaving 30 there. The mix is the mean of the channels, (1 +
    // 3) / 2 = 2, not their sum, and 20 pending frames remain.
    ASSERT_TRUE (fifo.readMono (mono.data(), 50));
    for (float v : mono)
        ASSERT_EQ (v, 2.0f);
    EXPECT_EQ (fifo.getNumFramesAvailable(), 20);
}

TEST (CBuffSrc, SameDimensionsKeepTheContents)
{
    CBuffSrc fifo;
    ASSERT_TRUE (fifo.init (1, 16, 0, true));
    std::vector<float> input { 1, 2, 3, 4, 5 };
    const float* in[1] = { input.data() };
    ASSERT_TRUE (fifo.setInput (in, 5));
    ASSERT_TRUE (fifo.storePendingInput());

    // The fill becomes the new initial fill; the data stays.
    ASSERT_TRUE (fifo.init (1, 16, 3, false));
    // Five frames were stored, yet 3 are available: the initial fill replaces the old count. What
    // they contain is the start of the old data.
    EXPECT_EQ (fifo.getNumFramesAvailable(), 3);
    std::vector<float> out (3);
    float* outs[1] = { out.data() };
    ASSERT_TRUE (fifo.read (outs, 3));
    EXPECT_EQ (out, (std::vector<float> { 1, 2, 3 }));

    // An initial fill beyond the capacity is held to it.
    ASSERT_TRUE (fifo.init (1, 10, 500, true));
    EXPECT_EQ (fifo.getNumFramesAvailable(), 10);

    ASSERT_TRUE (fifo.reset (false));
    EXPECT_EQ (fifo.getNumFramesAvailable(), 0);
    // Unlike the call above it, this one is also checked to drop the channels.
    ASSERT_TRUE (fifo.reset (true));
    EXPECT_EQ (fifo.getNumChannels(), 0);
    EXPECT_EQ (fifo.getNumFramesAvailable(), 0);
}

// ---------------------------------------------------------------------------------------------
// CTBuffer

struct Region
{
    // An element of three 4-byte members, so that sizing rows in floats would come out too small.
    int start, end;
    float strength;
};

TEST (CTBuffer, OwnsRowsOfAnyElementType)
{
    CTBuffer<float> empty;
    // On a buffer without rows, clear and offsetRows must do no harm, and release may be called
    // twice.
    empty.clear();
    EXPECT_EQ (empty.offsetRows (4), nullptr);
    empty.release();
    empty.release();

    // Rows of an element bigger than a float still hold rowLength elements.
    CTBuffer<Region> regions;
    // Comparing against a count taken beforehand leaves out whatever else is allocated. The check
    // is for at least 3 * 100 * 12 = 3600 bytes, as the buffer may need more than its elements.
    const auto before = kvoxfGetAllocatedBytes();
    regions.init (3, 100, true);
    EXPECT_GE (kvoxfGetAllocatedBytes() - before, static_cast<int64_t> (3 * 100 * sizeof (Region)));
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 100; ++i)
        {
            // Read before being written, to see the zeroing asked for by the last argument of
            // init.
            ASSERT_EQ (regions[r][i].end, 0);
            regions[r][i] = { r, i, 1.5f };
        }
    EXPECT_EQ (regions[2][99].end, 99);

    // offsetRows views every row from the offset on.
    Region** shifted = regions.offsetRows (10);
    // Entry 0 of a shifted row is element 10 of the real row, and end was set to the element's
    // index. The view shares the storage, so only 90 elements follow its start.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (shifted[r][0].end, 10);

    // init again frees the old rows first; clear zeroes.
    regions.init (2, 50, false);
    EXPECT_EQ (regions.getNumRows(), 2);
    EXPECT_EQ (regions.getRowLength(), 50);
    // The preceding init did not ask for zeroing, so the element is only read after this clear.
    regions.clear();
    EXPECT_EQ (regions[1][49].strength, 0.0f);
    regions.release();
    EXPECT_EQ (regions.getNumRows(), 0);
}
} // namespace
