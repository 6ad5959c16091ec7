/*
 * Replays audio that a chain has already rendered: the chain remembers its latest samples, and a
 * rewind makes the next render return them before new ones. The counting root numbers its samples
 * from 0, so an output value tells which stretch was played, and a helper builds the expected
 * numbers. The tests render first to fill the memory, then rewind or discard, then render again
 * and compare.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/MemorizingAudioChain.h"

using namespace velorin::test;

namespace
{
/** A memorizing chain over a counting root (each output sample says which rendered sample it is). */
struct CountingMemory : MemorizingAudioChain
{
    // The counter already exists when this body runs, although it is declared further down,
    // because member initialisers come first.
    explicit CountingMemory (int memory) : MemorizingAudioChain (new kvoxControllableLib::ForwardToFirstStrategy(), memory)
    {
        setRootSource (counter, true);
    }

    void memoryDiscarded (int samples) override { discarded = samples; }

    std::vector<float> render (int n)
    {
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));
        return std::vector<float> (block.getReadPointer (1), block.getReadPointer (1) + n);
    }

    CountingSource* counter = new CountingSource();
    int discarded = -1;
};

// Stops before the second number, so run (156, 220) has 64 values.
std::vector<float> run (int from, int to)
{
    std::vector<float> out;

    for (int j = from; j < to; ++j)
        out.push_back ((float) j);

    return out;
}
} // namespace

TEST (MemorizingAudioChain, RewindReplaysTheLastSamplesThenContinues)
{
    juce::ReferenceCountedObjectPtr<CountingMemory> chain (new CountingMemory (1000));
    EXPECT_EQ (chain->getMemorySize(), 1024);

    chain->render (256);
    chain->rewind (100);
    EXPECT_EQ (chain->getPendingReplaySamples(), 100);
    // Going back 100 from 256 lands on 156. This render uses up 64 of the 100, which leaves 36.
    EXPECT_EQ (chain->render (64), run (156, 220));

    auto next = chain->render (64);
    auto expected = run (220, 256);
    const auto fresh = run (256, 284);
    expected.insert (expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ (next, expected) << "36 replayed, then 28 newly rendered";

    chain->rewind (2000);
    EXPECT_EQ (chain->getPendingReplaySamples(), 0) << "more than remembered is ignored";
    chain->rewind (0);
    chain->rewind (-5);
    EXPECT_EQ (chain->getPendingReplaySamples(), 0);
}

TEST (MemorizingAudioChain, DiscardAndNoMemory)
{
    juce::ReferenceCountedObjectPtr<CountingMemory> chain (new CountingMemory (1024));
    chain->render (200);
    chain->rewind (50);
    // Asking for more than is there discards the 200 samples rendered so far, and the callback
    // gets that number and not 300. The pending replay of 50 goes with them.
    chain->discardMemory (300);
    EXPECT_EQ (chain->discarded, 200);
    EXPECT_EQ (chain->render (10), run (200, 210)) << "nothing is replayed";

    juce::ReferenceCountedObjectPtr<CountingMemory> plain (new CountingMemory (0));
    EXPECT_EQ (plain->getMemorySize(), 0);
    EXPECT_EQ (plain->render (8), run (0, 8));
    // With no memory the rewind has no effect, and rendering goes on at 8.
    plain->rewind (4);
    EXPECT_EQ (plain->render (4), run (8, 12));
}

TEST (MemorizingAudioChain, BlocksLongerThanTheMemoryKeepTheirLastSamples)
{
    juce::ReferenceCountedObjectPtr<CountingMemory> chain (new CountingMemory (64));
    chain->render (1000);
    EXPECT_EQ (chain->getMemorisedSamples(), 63) << "a ring holds its capacity minus one";
    // 63 is the most that can be replayed here, samples 937 to 999. A rewind of 64 is ignored and
    // not cut down to 63.
    chain->rewind (63);
    EXPECT_EQ (chain->render (63), run (937, 1000));
    chain->rewind (64);
    EXPECT_EQ (chain->getPendingReplaySamples(), 0);
}

TEST (MemorizingAudioChain, OutputDoesNotDependOnTheBlockSize)
{
    std::vector<float> reference;

    for (int blockSize : { 512, 1, 7, 128 })
    {
        juce::ReferenceCountedObjectPtr<CountingMemory> chain (new CountingMemory (4096));
        std::vector<float> out;

        // Each round after the first is 300 samples replayed and 400 new, so the second covers 400
        // to 1099. As 300 is no multiple of 512, 7 or 128, some blocks at those sizes hold both
        // kinds.
        for (int round = 0; round < 4; ++round)
        {
            for (int done = 0; done < 700; done += blockSize)
            {
                const auto piece = chain->render (juce::jmin (blockSize, 700 - done));
                out.insert (out.end(), piece.begin(), piece.end());
            }

            chain->rewind (300);
        }

        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference) << blockSize;
    }
}
