#include "SourcesTestSupport.h"

#include "tests/common/RealTimeProbe.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
constexpr int sampleRate = 44100;
constexpr int blockSize = 128;
constexpr int renderedSeconds = 10;
constexpr int bufferLength = 4096;
constexpr int blocksPerEdit = 4;

juce::AudioBuffer<float>* sineBuffer (double cyclesPerSample)
{
    return makeBuffer (2, bufferLength, [cyclesPerSample] (int, int j) {
        return (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * j);
    });
}
} // namespace

// The rendering thread renders ten seconds of a crossfading chain over a memory source while
// another thread adds, moves and removes position-jump events and swaps the source's buffer.
TEST (RealTimeRendering, CrossThreadEditsCostTheRenderingThreadNoAllocation)
{
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    memory->setBuffer (sineBuffer (0.01), true);

    juce::ReferenceCountedObjectPtr<EventCrossfadeAudioChain> chain (
        new EventCrossfadeAudioChain (new ForwardToFirstStrategy()));
    chain->setRootSource (memory.get(), false);
    chain->addSource (new ScalingFilter (0.5f), true);
    chain->prepareToPlay (blockSize, sampleRate);

    auto* timeline = chain->getEventQueue()->getTimeline();
    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 }, performed { 0 };
    std::atomic<int> edits { 0 };
    int allocations = -1, locks = -1;

    std::thread renderer ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        RealTimeProbe probe;

        for (int done = 0; done < renderedSeconds * sampleRate; done += blockSize)
        {
            // Paced by the editing thread, so the edits spread over the whole render.
            while (edits.load() < blocks.load() / blocksPerEdit)
                std::this_thread::yield();

            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            blocks.fetch_add (1);
        }

        allocations = probe.getAllocations();
        locks = probe.getLocks();
        rendering = false;
    });

    std::mt19937 random (7);
    juce::ReferenceCountedArray<LoggingEvent> mine;
    while (rendering)
    {
        const double now = timeline->getCurrentTime();
        std::uniform_int_distribution<int> ahead (0, 4 * blockSize), target (0, bufferLength - 1);

        auto* event = new LoggingEvent (random() % 4, now + ahead (random));
        const int jumpTo = target (random);
        auto* source = memory.get();
        event->action = [source, jumpTo, &performed] {
            source->setNextReadPosition (jumpTo);
            performed.fetch_add (1);
        };
        chain->addEvent (event);
        mine.add (event);

        if (mine.size() > 8)
        {
            mine[(int) (random() % (unsigned) mine.size())]->setTime (now + ahead (random));
            chain->removeEvent (mine.getFirst().get());
            mine.remove (0);
        }

        const int edit = edits.fetch_add (1) + 1;

        if (edit % 16 == 0)
            memory->setBuffer (sineBuffer (0.001 * (1 + edit % 50)), true);
    }

    renderer.join();
    chain->getEventQueue()->collectGarbage();
    memory->setBuffer (nullptr, true); // the source does not own its buffer: before any early return

    EXPECT_GE (edits.load(), blocks.load() / blocksPerEdit) << "the edits ran while rendering";

    if (! RealTimeProbe::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    EXPECT_EQ (allocations, 0);

    // Short locks only. Per piece: the queue's scan, the time's listener list (entered twice
    // around the call) and the memory source's buffer lock; a block is one piece. Per performed
    // event: its mark and the tail's buffer lock, and up to two more pieces (before the event, and
    // where its crossfade ends inside the rest).
    const int locksPerBlock = 4;
    const int locksPerEvent = 2 + 2 * locksPerBlock;
    EXPECT_GT (performed.load(), 0);
    EXPECT_LE (locks, blocks.load() * locksPerBlock + performed.load() * locksPerEvent);
}
