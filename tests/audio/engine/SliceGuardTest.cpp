#include "LoopTestSupport.h"

#include "audio/engine/ValueCombiners.h"
#include "audio/sources/LevelStages.h"
#include "tests/common/RealTimeProbe.h"

#include <atomic>
#include <random>
#include <thread>

using namespace velorin::test;

namespace
{
constexpr int rampLength = 4000;
constexpr int blockSize = 128;

/** The range chain with a gain stage driven by a gain slice sequencer and its combiner, and a
    reverse sequencer, both re-applied by the end-of-loop event. */
struct SlicedRangeChain
{
    SlicedRangeChain()
    {
        chain->addSource (gainStage.get(), false);
        auto* gain = gainStage->getParameter ("gain");
        gainStage->getParameter ("gainRamp")->getValue()->setInt (0);
        base.value.set (1.0);

        gainSlices = new SliceSequencer (gain, chain->getEventQueue(), *chain->factory);
        auto* slices = gainSlices->getSlicesParameter();
        slices->getValue()->setFloat (1.0);
        gainSlices->setCombiner (new MultiplyingValueCombiner (slices->getValue(), base.def->getValue(), gain->getValue(), nullptr));
        gainSlices->rebuildSliceEvents();

        reverseSlices = new ReverseSliceSequencer (reverse.def, chain->getEventQueue(), *chain->factory,
                                                   chain->memory->getTotalLengthParameter().get(),
                                                   chain->memory->getNextReadPositionParameter().get());
        reverseSlices->rebuildSliceEvents();

        chain->sequencers.add (gainSlices.get());
        chain->sequencers.add (reverseSlices.get());
        chain->setPendingRange (0.25, 0.5);
        chain->start();
    }

    juce::ReferenceCountedObjectPtr<RangeChain> chain { new RangeChain (rampLength) };
    juce::ReferenceCountedObjectPtr<kvoxControllableAudio::GainAudioSource> gainStage { new kvoxControllableAudio::GainAudioSource() };
    kvoxControllableHandle::FloatParamDefHandle base { "gain.xyMode" };
    kvoxControllableHandle::BoolParamDefHandle reverse { kvoxControllableLib::sharedBoolType->createParameter ("reverse") };
    SliceSequencerPtr gainSlices, reverseSlices;
};
} // namespace

// One thread changes snap modes, slice values and the loop range while another renders the
// loop: the rendering thread never waits for a resize (it skips a slice whose list is busy),
// never reads a list being resized (run it under the thread sanitizer) and allocates nothing.
TEST (SliceSequencerGuard, GridChangesWhileRenderingCostTheRenderNothing)
{
    SlicedRangeChain fixture;
    auto& chain = *fixture.chain;

    constexpr int totalBlocks = 3000;
    constexpr int blocksPerEdit = 2;
    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 }, edits { 0 };
    int allocations = -1;

    std::thread renderer ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        RealTimeProbe probe;

        for (int b = 0; b < totalBlocks; ++b)
        {
            while (rendering && edits.load() < blocks.load() / blocksPerEdit)
                std::this_thread::yield();

            chain.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, blockSize));
            blocks.fetch_add (1);
        }

        allocations = probe.getAllocations();
        rendering = false;
    });

    const int modes[] = { 1, 2, 3, 4, 6, 8, 12, 16 };
    std::mt19937 random (11);

    while (rendering)
    {
        auto& sequencer = random() % 2 == 0 ? *fixture.gainSlices : *fixture.reverseSlices;
        sequencer.getSnapModeParameter()->getValue()->setInt (modes[random() % std::size (modes)]);

        {
            const SliceSequencerGuard::ScopedEnter held (fixture.gainSlices->getGuard());
            auto* list = fixture.gainSlices->getSlicesParameter()->getValueList();

            for (auto* entry : list->getValues())
                entry->setFloat (0.25 * (double) (1 + random() % 8));
        }

        if (random() % 8 == 0)
            chain.set ("beginLoopFraction", (double) (random() % 4) / 4.0);

        edits.fetch_add (1);
    }

    renderer.join();
    chain.getEventQueue()->collectGarbage();

    EXPECT_GE (edits.load(), totalBlocks / blocksPerEdit / 2) << "the edits ran while rendering";

    for (auto* sequencer : { fixture.gainSlices.get(), fixture.reverseSlices.get() })
    {
        const int mode = sequencer->getSnapModeParameter()->getValue()->getInt();
        EXPECT_EQ (sequencer->getSlicesParameter()->getValueList()->size(), mode);
        EXPECT_EQ (sequencer->getSliceEvents().size(), mode);
    }

    // Sanitizer builds count no allocations; there the run is about data races.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
}

// While another thread holds a sequencer's guard, the loop begin and the slice events leave the
// slice alone instead of waiting; once it is free they apply it.
TEST (SliceSequencerGuard, ABusySequencerIsSkippedNotWaitedFor)
{
    SlicedRangeChain fixture;
    auto& chain = *fixture.chain;
    auto* list = fixture.gainSlices->getSlicesParameter()->getValueList();
    fixture.gainSlices->getSnapModeParameter()->getValue()->setInt (4);

    for (int i = 0; i < 4; ++i)
        list->getValue (i)->setFloat (0.5 * (i + 1));

    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&] {
        const SliceSequencerGuard::ScopedEnter scope (fixture.gainSlices->getGuard());
        held = true;

        while (! release)
            std::this_thread::yield();
    });

    while (! held)
        std::this_thread::yield();

    auto* gain = fixture.gainStage->getParameter ("gain");
    gain->getValue()->setFloat (1.0);
    EXPECT_FALSE (fixture.gainSlices->tryApplySliceValueAt (0.3));
    chain.set ("beginLoopFraction", 0.3);
    chain.start();
    renderSamples (chain, 1000, blockSize); // across the slice begin at 0.5
    EXPECT_DOUBLE_EQ (gain->getValue()->getFloat(), 1.0);

    release = true;
    holder.join();

    EXPECT_TRUE (fixture.gainSlices->tryApplySliceValueAt (0.3));
    EXPECT_DOUBLE_EQ (gain->getValue()->getFloat(), 1.0); // slice 1 holds 1.0
    chain.start();
    renderSamples (chain, 1000, blockSize);
    EXPECT_DOUBLE_EQ (gain->getValue()->getFloat(), 1.5); // slice 2's event has run
}
