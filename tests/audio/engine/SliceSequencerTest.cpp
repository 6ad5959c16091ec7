/*
 * Tests for a sequencer that gives a parameter one value and one timed event per slice of the
 * loop. The snap mode sets the number of slices, and changing it resizes the value list and renews
 * the events together. An event writes its slice's value as the chain renders, while starting the
 * chain first applies the slice in force just before the loop begin. The last test uses on/off
 * slices, which also move the read position.
 */
#include "LoopTestSupport.h"

#include "audio/engine/ValueCombiners.h"

using namespace velorin::test;

namespace
{
constexpr int rampLength = 4000;

// The range and default matter: a sequencer built on this parameter starts with sixteen slices of
// 1.0 and takes 2.0 as the maximum of its slices.
struct GainTarget
{
    GainTarget()
    {
        gain.minimum.set (0.0);
        gain.maximum.set (2.0);
        gain.defaultValue.set (1.0);
    }

    kvoxControllableHandle::FloatParamDefHandle gain { "gain" };
};

std::vector<double> valuesOf (SliceSequencer& sequencer)
{
    std::vector<double> values;

    for (auto* v : sequencer.getSlicesParameter()->getValueList()->getValues())
        values.push_back (v->getFloat());

    return values;
}

// Writes into the entries already there and does not resize the list, so the mode must be set
// first: four values need a list of at least four. Entries beyond the given values keep what they
// had.
void setValues (SliceSequencer& sequencer, const std::vector<double>& values)
{
    auto* list = sequencer.getSlicesParameter()->getValueList();

    for (size_t i = 0; i < values.size(); ++i)
        list->getValue ((int) i)->setFloat (values[i]);
}

// Takes effect before it returns: callers read the resized values and the new events straight
// afterwards.
void setMode (SliceSequencer& sequencer, int mode)
{
    sequencer.getSnapModeParameter()->getValue()->setInt (mode);
}
} // namespace

TEST (SliceSequencer, NewSequencerHasOneValueAndOneEventPerSlice)
{
    RangeChain chain (rampLength);
    GainTarget target;
    SliceSequencerPtr sequencer (new SliceSequencer (target.gain.def, chain.getEventQueue(), *chain.factory));
    // Needed once after construction; later mode changes renew the events without it.
    sequencer->rebuildSliceEvents();

    EXPECT_EQ (valuesOf (*sequencer), std::vector<double> (16, 1.0));
    const auto& events = sequencer->getSliceEvents();
    ASSERT_EQ (events.size(), 16);

    for (int i = 0; i < 16; ++i)
    {
        // Times are fractions of the loop, so slice 4 begins at 0.25 and slice 15, the last, at
        // 0.9375; no slice event stands at 1.0.
        EXPECT_DOUBLE_EQ (events[i]->getTime(), i / 16.0);
        EXPECT_EQ (events[i]->getPriority(), 2);
        EXPECT_EQ (events[i]->getQueue(), chain.getEventQueue());
    }

    EXPECT_EQ (events[0]->describeParameters(), "SliceEvent for gain.slices (Priority=2)");
    // The snap times can be worked out from the mode, so they are transient, while the mode and
    // the slice values are not.
    EXPECT_FALSE (sequencer->getParameter ("gain.snapMode")->isTransient());
    EXPECT_FALSE (sequencer->getParameter ("gain.slices")->isTransient());
    EXPECT_TRUE (sequencer->getParameter ("gain.snapTimes")->isTransient());
    EXPECT_EQ (sequencer->getSlicesParameter()->getMaximum()->getFloat(), 2.0);
}

TEST (SliceSequencer, ResizingKeepsOrPicksValuesProportionally)
{
    RangeChain chain (rampLength);
    GainTarget target;
    SliceSequencerPtr sequencer (new SliceSequencer (target.gain.def, chain.getEventQueue(), *chain.factory));
    sequencer->rebuildSliceEvents();

    // Steps of 0.125 up to 1.875 stay inside the target's range of 0 to 2 and have exact binary
    // forms, so the vectors can be compared for equality.
    std::vector<double> sixteen;

    for (int i = 0; i < 16; ++i)
        sixteen.push_back (i / 8.0);

    setValues (*sequencer, sixteen);
    setMode (*sequencer, 8);
    // Slot i takes old slot i * 16 / 8, so every second value survives: slot 3 gets old slot 6,
    // which held 0.75.
    EXPECT_EQ (valuesOf (*sequencer), (std::vector<double> { 0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75 }));
    EXPECT_EQ (sequencer->getSliceEvents().size(), 8);

    setMode (*sequencer, 16);
    // Growing back takes old slot i / 2 rounded down, so slots 2 and 3 both get 0.25. Steps such
    // as 0.125 were lost on the way down and do not return.
    EXPECT_EQ (valuesOf (*sequencer), (std::vector<double> { 0.0, 0.0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1.0, 1.0, 1.25,
                                                             1.25, 1.5, 1.5, 1.75, 1.75 }));

    setMode (*sequencer, 4);
    setValues (*sequencer, { 0.5, 1.0, 1.5, 2.0 });
    setMode (*sequencer, 3);
    // From 4 to 3 the old slot is i * 4 / 3 rounded down: 0, 1.33 and 2.67 give 0, 1 and 2.
    // Rounding to the nearest would put 2.0 in the last slot.
    EXPECT_EQ (valuesOf (*sequencer), (std::vector<double> { 0.5, 1.0, 1.5 }));
    ASSERT_EQ (sequencer->getSliceEvents().size(), 3);
    EXPECT_DOUBLE_EQ (sequencer->getSliceEvents()[2]->getTime(), 2.0 / 3.0);
    // Each earlier resize must have taken its old events out of the queue, or the count would be
    // above six.
    EXPECT_EQ (chain.getEventQueue()->getNumEvents(), 3 + 3); // the slices and the three end events
}

TEST (SliceSequencer, ASliceAlreadyInForceIsSkipped)
{
    RangeChain chain (rampLength);
    GainTarget target;
    SliceSequencerPtr sequencer (new SliceSequencer (target.gain.def, chain.getEventQueue(), *chain.factory));
    sequencer->rebuildSliceEvents();
    setMode (*sequencer, 4);
    setValues (*sequencer, { 0.5, 0.5, 1.5, 2.0 });
    // Puts 0.5 in force, which slice 1 also holds, so slice 1's event has nothing to change; slice
    // 2 holds 1.5 and stays active.
    sequencer->setSliceValue (0.5);

    auto* second = dynamic_cast<SliceEvent*> (sequencer->getSliceEvents()[1].get());
    auto* third = dynamic_cast<SliceEvent*> (sequencer->getSliceEvents()[2].get());
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->isActive());
    EXPECT_TRUE (third->isActive());

    // A slice that no longer exists (values shorter than the events during a resize) is inactive.
    sequencer->getSlicesParameter()->getValueList()->removeIndex (3);
    // Removing a list entry leaves the events alone, so event 3 outlives its value. With three
    // values left, index 3 must yield nothing rather than read past the end.
    EXPECT_FALSE (dynamic_cast<SliceEvent*> (sequencer->getSliceEvents()[3].get())->isActive());
    EXPECT_FALSE (dynamic_cast<SliceEvent*> (sequencer->getSliceEvents()[3].get())->getSliceValue().has_value());
}

TEST (SliceSequencer, TheLoopBeginAppliesTheSliceInForceBeforeIt)
{
    struct Case
    {
        double begin, valueAtStart, valueAfterOneSample;
    };

    // Inside slice 1: its value at once. On slice 1's begin: slice 0's, then slice 1's event.
    for (const auto& c : { Case { 0.3, 1.0, 1.0 }, Case { 0.25, 0.5, 1.0 }, Case { 0.0, 2.0, 0.5 } })
    {
        RangeChain chain (rampLength);
        GainTarget target;
        SliceSequencerPtr sequencer (new SliceSequencer (target.gain.def, chain.getEventQueue(), *chain.factory));
        sequencer->rebuildSliceEvents();
        setMode (*sequencer, 4);
        setValues (*sequencer, { 0.5, 1.0, 1.5, 2.0 });
        chain.sequencers.add (sequencer.get());

        chain.set ("beginLoopFraction", c.begin);
        chain.start();
        // For the begin at 0.0 the slice before is the last one, as when the loop wraps round, so
        // 2.0 is in force until slice 0's event brings 0.5.
        EXPECT_DOUBLE_EQ (sequencer->getSlicesParameter()->getValue()->getFloat(), c.valueAtStart) << c.begin;

        // One sample is enough for an event lying exactly on the begin to run. No event lies at
        // 0.3, so that case stays at 1.0.
        renderSamples (chain, 1, 1);
        EXPECT_DOUBLE_EQ (sequencer->getSlicesParameter()->getValue()->getFloat(), c.valueAfterOneSample) << c.begin;
    }
}

TEST (SliceSequencer, ValuesAndGridThatDisagreeGiveNoSlice)
{
    RangeChain chain (rampLength);
    GainTarget target;
    SliceSequencerPtr sequencer (new SliceSequencer (target.gain.def, chain.getEventQueue(), *chain.factory));
    sequencer->rebuildSliceEvents();
    // Fifteen values now face a grid of sixteen slices. Slot 8, where 0.5 falls, still exists, but
    // the lookup gives no value because the sizes disagree.
    sequencer->getSlicesParameter()->getValueList()->removeIndex (0);

    const SliceSequencerGuard::ScopedEnter held (sequencer->getGuard());
    EXPECT_FALSE (sequencer->findSliceAt (0.5).value.has_value());
}

TEST (ReverseSliceSequencer, MovesTheReadPositionIntoAndOutOfTheReversedSample)
{
    RangeChain chain (rampLength);
    kvoxControllableHandle::BoolParamDefHandle reverse (kvoxControllableLib::sharedBoolType->createParameter ("reverse"));
    juce::ReferenceCountedObjectPtr<ReverseSliceSequencer> sequencer (
        new ReverseSliceSequencer (reverse.def, chain.getEventQueue(), *chain.factory,
                                   chain.memory->getTotalLengthParameter().get(),
                                   chain.memory->getNextReadPositionParameter().get()));
    sequencer->rebuildSliceEvents();
    setMode (*sequencer, 4);
    auto* list = sequencer->getSlicesParameter()->getValueList();
    ASSERT_EQ (list->size(), 4);
    list->getValue (1)->setBool (true);
    EXPECT_EQ (sequencer->getSliceEvents()[1]->getPriority(), 1);

    chain.start();
    // The ramp makes each output sample show the read position it came from. Slices are 1000
    // samples long, and slice 1 ends at 2000, which the reversed sample reaches after 4000 - 2000
    // = 2000 samples. The ramp itself is not reversed here, so the output shows the jump alone.
    const auto out = renderSamples (chain, rampLength, 256);

    // Forward 0..999; at 0.25 the reversed slice 1 begins at 2000 of the reversed sample; at 0.5
    // forward again at 2000; 0.75 joins two forward slices and moves nothing.
    EXPECT_EQ (out[999], 999.0f);
    EXPECT_EQ (out[1000], 2000.0f);
    EXPECT_EQ (out[1999], 2999.0f);
    EXPECT_EQ (out[2000], 2000.0f);
    EXPECT_EQ (out[3000], 3000.0f);
    EXPECT_EQ (out[3999], 3999.0f);
    EXPECT_FALSE (reverse.get());

    // Half-way through slice 1 the sample plays reversed.
    chain.endOfLoop->fire();
    // 1500 of 4000 samples is 0.375, inside slice 1, which spans 0.25 to 0.5.
    renderSamples (chain, 1500, 256);
    EXPECT_TRUE (reverse.get());
}
