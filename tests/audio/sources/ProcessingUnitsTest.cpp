/*
 * Checks a processing unit whose engine can be exchanged while it is in use: without an engine,
 * after a refused and an accepted reconfigure, after a reset, and with reconfigure racing process
 * on two threads. The Corvel tests run the real engine and ask getRequiredInputSamples how much
 * input to hand to process. The race test uses FakeUnit instead. Its engines are marked dead by
 * FakeDisposal rather than freed, and EngineRegistry keeps them until the unit is gone, so a late
 * use can be counted.
 */
#include "audio/sources/ProcessingUnits.h"
#include "dsp/corvel/CorvelIf.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using quelmar::AbstractThreadSafeProcessingUnit;
using quelmar::CorvelUnit;
using quelmar::ProcessingUnitConfiguration;

namespace
{
const ProcessingUnitConfiguration at44k (44100.0f, 128);

/** A Corvel unit that shows its engine's note targets. */
struct InspectableCorvelUnit : CorvelUnit
{
    // The pin stays in scope until the target has been read. Without an engine the result is -99,
    // which cannot be mistaken for the -1 the test sets.
    float noteTarget (int pitchClass)
    {
        const Pin pin (*this);
        return pin.instance != nullptr ? pin.instance->getNoteTarget (pitchClass) : -99.0f;
    }
};

/** An engine stand-in that notices being used after its disposal. */
struct FakeEngine
{
    static constexpr int aliveMark = 0x5eed;
    // Atomic because one thread may mark the engine dead while another is looking at it.
    std::atomic<int> mark { aliveMark };
};

/** Disposal marks instances dead instead of freeing them (so a late use is seen, not a crash)
    and notes the thread it ran on. */
struct FakeDisposal : AbstractThreadSafeProcessingUnit<FakeEngine>::InstanceDisposal
{
    FakeDisposal (std::vector<FakeEngine*>& allInstances, std::atomic<int>& disposalsOnRenderer, std::thread::id rendererId)
        : all (allInstances), onRenderer (disposalsOnRenderer), renderer (rendererId)
    {
    }

    using InstanceDisposal::createInstance;

    // The list has no lock. That works because the test calls reconfigure from one thread at a
    // time: once before the second thread starts, then from that thread alone, and it reads the
    // size after the join.
    FakeEngine* createInstance (const ProcessingUnitConfiguration&, const juce::NamedValueSet&) override
    {
        all.push_back (new FakeEngine());
        return all.back();
    }

    bool disposeInstance (FakeEngine* instance) override
    {
        if (std::this_thread::get_id() == renderer)
            onRenderer.fetch_add (1);

        instance->mark.store (0);
        return true;
    }

    std::vector<FakeEngine*>& all;
    std::atomic<int>& onRenderer;
    std::thread::id renderer;
};

/** Every instance made, freed only after the unit is gone. */
struct EngineRegistry
{
    // The registry must be declared before the unit, so that it is destroyed after it.
    ~EngineRegistry()
    {
        for (auto* instance : all)
            delete instance;
    }

    std::vector<FakeEngine*> all;
};

struct FakeUnit : AbstractThreadSafeProcessingUnit<FakeEngine>
{
    FakeUnit (EngineRegistry& registry, std::thread::id rendererId) : all (registry.all), renderer (rendererId) {}

    void markNeedsReset() override {}

    bool configureInstance (const ProcessingUnitConfiguration&, const juce::NamedValueSet&) override { return true; }

    int processInstance (const juce::AudioSourceChannelInfo&, juce::AudioSourceChannelInfo& output) override
    {
        auto* engine = getPinnedInstance();

        // A disposal during the call would show between the two looks.
        if (engine->mark.load() != FakeEngine::aliveMark)
            deadUses.fetch_add (1);

        // The volatile counter keeps the compiler from dropping the empty loop, which widens the
        // gap between the two looks and gives a wrong disposal time to happen.
        for (volatile int spin = 0; spin < 200; ++spin)
        {
        }

        if (engine->mark.load() != FakeEngine::aliveMark)
            deadUses.fetch_add (1);

        return output.numSamples;
    }

    InstanceDisposal* createInstanceDisposal() override { return new FakeDisposal (all, disposalsOnRenderer, renderer); }

    std::vector<FakeEngine*>& all;
    std::thread::id renderer;
    // deadUses counts looks, not calls: a call that starts on a dead engine adds two.
    std::atomic<int> deadUses { 0 }, disposalsOnRenderer { 0 };
};
} // namespace

TEST (CorvelUnit, WithoutAnEngineNothingIsProcessed)
{
    CorvelUnit unit;
    juce::AudioBuffer<float> in (2, 128), out (2, 128);
    in.clear();
    out.clear();
    // A value other than 0, so that an output which was cleared would differ from one left alone.
    out.setSample (0, 5, 0.25f);
    juce::AudioSourceChannelInfo input (&in, 0, 128), output (&out, 0, 128);

    EXPECT_EQ (unit.process (input, output), 0);
    EXPECT_EQ (out.getSample (0, 5), 0.25f) << "the output stays untouched";
    EXPECT_EQ (unit.getRequiredInputSamples (128), 0);

    float profile[12];
    // Filled with ones first, so the twelve zeros must come from getPitchClassProfile.
    std::fill (std::begin (profile), std::end (profile), 1.0f);
    unit.getPitchClassProfile (profile);
    EXPECT_EQ (std::count (std::begin (profile), std::end (profile), 0.0f), 12);

    // An engine below the lowest sample rate cannot be made.
    EXPECT_FALSE (unit.reconfigure (ProcessingUnitConfiguration (8000.0f, 128), {}));
    EXPECT_FALSE (unit.hasInstance());
}

TEST (CorvelUnit, FailedReconfigureKeepsTheWorkingEngineAndResetIsCarriedOutOnce)
{
    InspectableCorvelUnit unit;
    ASSERT_TRUE (unit.reconfigure (at44k, {}));
    // An empty engine asks for more than one block of input. This number is the mark for "just
    // reset" in the rest of the test.
    const int fresh = unit.getRequiredInputSamples (128);
    ASSERT_GT (fresh, 128);

    juce::AudioBuffer<float> in (2, fresh), out (2, 128);
    in.clear();
    juce::AudioSourceChannelInfo input (&in, 0, fresh), output (&out, 0, 128);
    EXPECT_EQ (unit.process (input, output), 128);
    EXPECT_EQ (output.numSamples, 128);
    EXPECT_LT (unit.getRequiredInputSamples (128), fresh) << "the engine holds input now";

    EXPECT_FALSE (unit.reconfigure (ProcessingUnitConfiguration (8000.0f, 128), {}));
    EXPECT_TRUE (unit.hasInstance());
    EXPECT_LT (unit.getRequiredInputSamples (128), fresh) << "the same engine plays on";

    // The pending reset already counts in the required input, before process has carried it out.
    // Were it still pending after the next block, the requirement would be back at `fresh`.
    unit.markNeedsReset();
    EXPECT_EQ (unit.getRequiredInputSamples (128), fresh) << "reset before the block";
    input.numSamples = fresh;
    output.numSamples = 128;
    EXPECT_EQ (unit.process (input, output), 128);
    EXPECT_LT (unit.getRequiredInputSamples (128), fresh) << "and only once";

    unit.setNoteTarget (3, -1.0f);
    EXPECT_EQ (unit.noteTarget (3), -1.0f);
}

TEST (CorvelUnit, ProcessingAllocatesNothing)
{
    CorvelUnit unit;
    ASSERT_TRUE (unit.reconfigure (at44k, {}));
    const int fresh = unit.getRequiredInputSamples (128);
    juce::AudioBuffer<float> in (2, fresh), out (2, 128);
    in.clear();

    // Made after the unit and the buffers, whose allocations are not part of processing.
    velorin::test::RealTimeProbe probe;

    for (int block = 0; block < 20; ++block)
    {
        // The need is asked anew for each block, since it drops once the engine holds input. `in`
        // has `fresh` frames, so no block may ask for more than the first one did.
        const int n = unit.getRequiredInputSamples (128);
        juce::AudioSourceChannelInfo input (&in, 0, n), output (&out, 0, 128);
        unit.setCorrectionAmount (1.0f);
        unit.process (input, output);
    }

    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (probe.getAllocations(), 0);
        EXPECT_EQ (probe.getLocks(), 0);
    }
}

// A thread replaces the engine 1000 times while this one processes: no call ever runs on a
// disposed instance, every block is processed whole, and nothing is disposed of on this thread.
TEST (ThreadSafeProcessingUnit, ReconfiguringWhileProcessingNeverDisposesAnInstanceInUse)
{
    EngineRegistry registry;
    FakeUnit unit (registry, std::this_thread::get_id());
    ASSERT_TRUE (unit.reconfigure (at44k, {}));

    std::atomic<bool> processing { false }, done { false };
    std::thread reconfigurer ([&] {
        // Starts once blocks are being processed, so the two really overlap.
        while (! processing.load())
            std::this_thread::yield();

        for (int i = 0; i < 1000; ++i)
            unit.reconfigure (at44k, {});

        done.store (true);
    });

    juce::AudioBuffer<float> buffer (2, 64);
    int partial = 0;

    // At least one block is processed before `done` is looked at. The flag set at the end of the
    // first round lets the other thread begin.
    do
    {
        juce::AudioSourceChannelInfo info (&buffer, 0, 64), output (&buffer, 0, 64);
        const int r = unit.process (info, output);

        // 0 means the block was not processed at all and is accepted; anything between 0 and 64 is
        // a block cut short.
        if (r != 64 && r != 0)
            ++partial;

        processing.store (true);
    } while (! done.load());

    reconfigurer.join();
    EXPECT_EQ (partial, 0);
    EXPECT_EQ (unit.deadUses.load(), 0);
    EXPECT_EQ (unit.disposalsOnRenderer.load(), 0);
    // One engine from the first reconfigure and 1000 from the thread.
    EXPECT_EQ ((int) unit.all.size(), 1001);
}
