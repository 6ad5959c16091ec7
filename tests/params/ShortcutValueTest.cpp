/*
 * Checks that shortcut values read and write the datum stored behind a parameter value directly,
 * while listeners, modifiers and choice indices still behave as they do for the value itself.
 * Attaching walks from a value along its forwarding chain and records the stages passed; later
 * reads and writes work from what was recorded, so modifiers or choices added afterwards count
 * only after attaching again. Writes inform the listeners of the stage that owns the datum. A
 * chain without a suitable datum leaves the shortcut on its fallback and drops writes. The last
 * two tests measure allocations and locks, first to prove that the probe counts them and then to
 * show that shortcuts cause none on another thread.
 */
#include "ParamsTestSupport.h"
#include "tests/common/RealTimeProbe.h"

#include "params/ForwardingValues.h"
#include "params/ShortcutValues.h"
#include "params/ValueModifiers.h"

#include <cmath>
#include <limits>

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::makeParameter;
using velorin::test::pumpMessagesUntil;
using velorin::test::RealTimeProbe;
using velorin::test::RecordingListener;
using velorin::test::Registration;
using velorin::test::runOnOtherThread;
using velorin::test::ScopedAsyncUpdates;

namespace
{
double storedOf (Parameter& parameter)
{
    // Reads the datum beneath a modifier, where getFloat() would give the shown value. The cast is
    // unchecked, so the parameter's value must really be a FloatParameterValue.
    return static_cast<FloatParameterValue*> (parameter.getValue())->getStored();
}
} // namespace

TEST (ShortcutValue, ReadsAndWritesThePlainDatumInformingOnlyOnChange)
{
    auto p = makeFloatParameter();
    // The limit is set so that the later write of 2.0 proves that a shortcut doesn't clamp.
    p->getMaximum()->setFloat (1.0);
    RecordingListener listener;
    Registration registration (p.get(), &listener, true);

    FloatShortcutValue shortcut (p->getValue());
    // Both must give the same address: the shortcut works on the parameter's own datum and keeps
    // no copy that could go out of date.
    EXPECT_EQ (shortcut.getStoredPointer(), static_cast<FloatParameterValue*> (p->getValue())->getStoredPointer());
    EXPECT_EQ (shortcut.getTarget(), p.get());
    EXPECT_EQ (shortcut.getStages().size(), 1);

    p->getValue()->setFloat (0.75);
    // The setup write above may have informed the listener, so counting starts afresh here.
    listener.calls = 0;
    EXPECT_EQ (shortcut.get(), 0.75);

    shortcut.set (0.5);
    EXPECT_EQ (p->getValue()->getFloat(), 0.5);
    EXPECT_EQ (listener.calls, 1);

    shortcut.set (0.5);
    EXPECT_EQ (listener.calls, 1);

    // No limits: the writer keeps within range itself.
    shortcut.set (2.0);
    EXPECT_EQ (shortcut.get(), 2.0);
    EXPECT_EQ (storedOf (*p), 2.0);

    // Only the double shortcut can store quietly.
    shortcut.set (0.25, false);
    EXPECT_EQ (storedOf (*p), 0.25);
    // Still the two calls from writing 0.5 and 2.0; the repeated 0.5 and the quiet 0.25 added
    // none.
    EXPECT_EQ (listener.calls, 2);

    // NaN over NaN is a change.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    shortcut.set (nan);
    shortcut.set (nan);
    // NaN never compares equal to itself, so both writes pass the change check: 2 + 2 = 4.
    EXPECT_EQ (listener.calls, 4);
}

TEST (ShortcutValue, BoolAndIntShortcutsInformOnEveryChangeWhateverTheFlag)
{
    auto flag = makeParameter (sharedBoolType, "playing");
    auto count = makeParameter (sharedIntType, "count");
    RecordingListener flagListener, countListener;
    Registration r1 (flag.get(), &flagListener, true), r2 (count.get(), &countListener, true);

    BoolShortcutValue flagShortcut (flag->getValue());
    IntShortcutValue countShortcut (count->getValue());

    // The false argument would keep a double shortcut quiet. Here the listeners are still told,
    // and only the repeated 3 is held back, because it changes nothing.
    flagShortcut.set (true, false);
    countShortcut.set (3, false);
    countShortcut.set (3, false);

    EXPECT_TRUE (flag->getValue()->getBool());
    // A bool's choice index follows its value, so a write through the shortcut has to update the
    // index as well as the datum.
    EXPECT_EQ (flag->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (count->getValue()->getInt(), 3);
    EXPECT_EQ (flagListener.calls, 1);
    EXPECT_EQ (countListener.calls, 1);
    EXPECT_TRUE (flagShortcut.get());
    EXPECT_EQ (countShortcut.get(), 3);
}

TEST (ShortcutValue, ModifiersAreTakenAtAttachTime)
{
    auto gain = makeFloatParameter();
    // Attached while there is no modifier, this one goes on reading and writing the raw datum even
    // after the modifier arrives.
    FloatShortcutValue before (gain->getValue());

    gain->setValueModifier (new LogarithmicValueModifier (10.0, 20.0, 1.0));
    FloatShortcutValue after (gain->getValue());

    gain->getValue()->setFloat (-6.0206); // shown in decibels, stores about 0.5
    // 10^(-6.0206 / 20) is about 0.5, so the two shortcuts now give different numbers for one
    // datum: about 0.5 from the earlier one and -6.0206 from the later one.
    EXPECT_NEAR (storedOf (*gain), 0.5, 1e-5);
    EXPECT_NEAR (after.get(), -6.0206, 1e-9);
    EXPECT_EQ (before.get(), storedOf (*gain));

    after.set (-12.0);
    // The later shortcut converts on writing too: 10^(-12 / 20) = 0.251189.
    EXPECT_NEAR (storedOf (*gain), 0.251189, 1e-6);
    EXPECT_NEAR (gain->getValue()->getFloat(), -12.0, 1e-12);
}

TEST (ShortcutValue, ChoicesAreMatchedOnlyWhenPresentAtAttachTime)
{
    auto withChoices = makeFloatParameter();

    for (auto choice : { 0.0, 0.5, 1.0 })
        withChoices->getChoices()->addFloat (choice);

    // The choices must be in the list before this line, because attaching decides whether later
    // writes look for a matching choice.
    FloatShortcutValue matched (withChoices->getValue());
    matched.set (0.5);
    EXPECT_EQ (withChoices->getValue()->getChoiceIndex(), 1);

    // A write matches again even when the datum stays: the index went stale when a choice was
    // taken out without a notification.
    withChoices->getChoices()->removeIndex (0);
    matched.set (0.5);
    // With 0.0 removed the list is 0.5, 1.0, so the same datum now sits at index 0 instead of 1.
    EXPECT_EQ (withChoices->getValue()->getChoiceIndex(), 0);
    matched.set (1.0);
    EXPECT_EQ (withChoices->getValue()->getChoiceIndex(), 1);

    auto withoutChoices = makeFloatParameter();
    FloatShortcutValue unmatched (withoutChoices->getValue());
    // The starting index is read rather than assumed, since the test only needs it to stay as it
    // was.
    const auto indexBefore = withoutChoices->getValue()->getChoiceIndex();
    withoutChoices->getChoices()->addFloat (0.5);
    unmatched.set (0.5);
    EXPECT_EQ (withoutChoices->getValue()->getChoiceIndex(), indexBefore);

    // Attaching again to the same value is how a shortcut picks up choices that were added later.
    unmatched.attachTo (withoutChoices->getValue());
    // The datum is still 0.5 from the unmatched write, so it is moved away first to make the next
    // write a real change.
    unmatched.set (0.0);
    unmatched.set (0.5);
    EXPECT_EQ (withoutChoices->getValue()->getChoiceIndex(), 0);
}

TEST (ShortcutValue, FollowsAForwardingChainToTheSourceDatum)
{
    auto source = makeFloatParameter ("source");
    ParameterPtr forwarding (source->createForwardingParameter ("forwarding", nullptr));
    RecordingListener sourceListener, forwardingListener;
    Registration r1 (source.get(), &sourceListener, true);
    Registration r2 (forwarding.get(), &forwardingListener, true);

    FloatShortcutValue shortcut (forwarding->getValue());
    // Stages run from the value the shortcut was attached to down to the one that owns the datum.
    // The target is the parameter of the last stage, so here it is the source and not the
    // forwarding parameter.
    ASSERT_EQ (shortcut.getStages().size(), 2);
    EXPECT_EQ (shortcut.getStages()[0].get(), forwarding->getValue());
    EXPECT_EQ (shortcut.getStages()[1].get(), source->getValue());
    EXPECT_EQ (shortcut.getStoredPointer(), static_cast<FloatParameterValue*> (source->getValue())->getStoredPointer());
    EXPECT_EQ (shortcut.getTarget(), source.get());

    shortcut.set (0.5);
    EXPECT_EQ (source->getValue()->getFloat(), 0.5);
    EXPECT_EQ (sourceListener.calls, 1);
    EXPECT_EQ (forwardingListener.calls, 0); // it hears of it through the source's notification

    // The forwarding stage's cache catches up when read through its own operations.
    EXPECT_EQ (forwarding->getValue()->getFloat(), 0.5);
}

TEST (ShortcutValue, AChainEndingInAProviderHasNoDatum)
{
    // Computes its value on demand and always answers 0.5 with status 0, so there is no stored
    // double that a shortcut could point at.
    struct Constant : DynamicValueProvider<double>
    {
        int getValue (ParameterValue*, double& value) override
        {
            value = 0.5;
            return 0;
        }
    };

    auto dynamic = makeFloatParameter ("dynamic");
    // The replacement has to come before the forwarding parameter and the shortcuts are made, so
    // that both shortcuts meet the provider when they attach.
    dynamic->getValue()->replaceWith (new DynamicFloatParameterValue (dynamic.get(), new Constant(), true));
    ParameterPtr forwarding (dynamic->createForwardingParameter ("forwarding", nullptr));

    FloatShortcutValue shortcut (forwarding->getValue());
    EXPECT_FALSE (shortcut.hasDatum());
    // The forwarding stage is recorded but the provider's value is not, which is why the target is
    // the forwarding parameter although no datum was found.
    EXPECT_EQ (shortcut.getStages().size(), 1);
    EXPECT_EQ (shortcut.getTarget(), forwarding.get());
    EXPECT_EQ (shortcut.get(), 0.0);
    shortcut.set (0.25);
    // The 0.25 was dropped, so the provider's 0.5 still shows through the forwarding value.
    EXPECT_EQ (forwarding->getValue()->getFloat(), 0.5);

    FloatShortcutValue direct (dynamic->getValue());
    EXPECT_FALSE (direct.hasDatum());
    // When the very first value is backed by a provider no stage is recorded, so there is no
    // target either. Code that uses getTarget() must allow for null.
    EXPECT_EQ (direct.getTarget(), nullptr);
}

TEST (ShortcutValue, UnattachedReadsTheFallbackAndReattachingReleasesTheOldStages)
{
    FloatShortcutValue shortcut (1.0);
    EXPECT_EQ (shortcut.get(), 1.0);
    // Without a datum a write goes nowhere. It doesn't replace the fallback, which is still 1.0 on
    // the next read.
    shortcut.set (3.0);
    EXPECT_EQ (shortcut.get(), 1.0);
    EXPECT_FALSE (shortcut.hasDatum());

    auto first = makeFloatParameter ("first");
    auto second = makeFloatParameter ("second");
    first->getValue()->setFloat (0.25);
    second->getValue()->setFloat (0.75);

    // Holding a reference keeps the value alive whatever the shortcut does, so its count can be
    // compared before, during and after the attachment.
    ValuePtr firstValue (first->getValue());
    const auto referencesBefore = firstValue->getReferenceCount();

    shortcut.attachTo (first->getValue());
    EXPECT_EQ (shortcut.get(), 0.25);
    // The shortcut owns one reference to each stage it has recorded, so an attached value can't
    // disappear beneath it.
    EXPECT_EQ (firstValue->getReferenceCount(), referencesBefore + 1);

    shortcut.attachTo (second->getValue());
    EXPECT_EQ (shortcut.get(), 0.75);
    EXPECT_EQ (firstValue->getReferenceCount(), referencesBefore);

    // Starts that lead to no double datum leave it without one; the fallback stays.
    auto text = makeParameter (sharedStringType, "text");

    // One start is null and the other holds a string. Both must also let go of the stage from the
    // earlier attachment.
    for (auto* start : { (ParameterValue*) nullptr, text->getValue() })
    {
        shortcut.attachTo (start);
        EXPECT_FALSE (shortcut.hasDatum());
        EXPECT_EQ (shortcut.get(), 1.0);
        shortcut.set (5.0);
    }

    // If either failed attachment had kept the old datum, one of the writes of 5.0 would have
    // landed here.
    EXPECT_EQ (second->getValue()->getFloat(), 0.75);
}

TEST (ShortcutValue, ProbeCountsAllocationsAndLocksOfItsThread)
{
    if (! RealTimeProbe::isAvailable())
        GTEST_SKIP() << "the probe itself is left out of sanitizer builds";

    // Counting starts when the probe is constructed, so it has to exist before the allocation and
    // the lock it should see.
    RealTimeProbe probe;
    auto block = std::make_unique<int> (1);
    juce::CriticalSection lock;
    lock.enter();
    lock.exit();

    // Only a lower bound, since a library may allocate more than once; the lock count is exact
    // because enter() counts once and exit() not at all.
    EXPECT_GE (probe.getAllocations(), 1);
    EXPECT_EQ (probe.getLocks(), 1);
}

TEST (ShortcutValue, AudioThreadReadAndWriteNeitherAllocateNorLockAndStillReachTheMessageThread)
{
    // Declared first so that it is destroyed last: the listeners are removed before the timers
    // stop and the queues are emptied.
    ScopedAsyncUpdates updates;
    auto gain = makeFloatParameter();
    // The modifier and the choices are put in place before the shortcuts attach, so the measured
    // writes take the longest path, with conversion and choice matching.
    gain->setValueModifier (new DecibelValueModifier (-300.0, 20.0, 1.0));

    for (auto choice : { -6.0, 0.0 })
        gain->getChoices()->addFloat (choice);

    auto trigger = makeParameter (sharedBoolType, "trigger");
    RecordingListener gainListener, triggerListener;
    // Registered as asynchronous, so the listeners are not called on the writing thread, where
    // their work would be measured too.
    Registration r1 (gain.get(), &gainListener, false), r2 (trigger.get(), &triggerListener, false);

    FloatShortcutValue gainShortcut (gain->getValue());
    BoolShortcutValue triggerShortcut (trigger->getValue());

    // Starting at -1 means that a function that never ran can't pass the checks for zero.
    int allocations = -1, locks = -1;
    double readBack = 0.0;

    runOnOtherThread ([&] {
        // The probe counts only its own thread, so it must be constructed inside this function and
        // not beside the shortcuts.
        RealTimeProbe probe;

        for (int block = 0; block < 64; ++block)
        {
            gainShortcut.set (block % 2 == 0 ? -6.0 : 0.0);
            triggerShortcut.set (block % 2 == 0);
            readBack += gainShortcut.get() + (triggerShortcut.get() ? 1.0 : 0.0);
        }

        // Copied out while the probe is alive. The caller may read them without a lock because
        // runOnOtherThread() joins the thread before it returns.
        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }

    // Half of the 64 blocks write -6 with the trigger on and half write 0 with it off: 32 * -6 +
    // 32 = -160.
    EXPECT_NEAR (readBack, 32 * -6.0 + 32.0, 1e-9);
    // The last block is number 63, which is odd and writes 0.0, the choice at index 1.
    EXPECT_EQ (gain->getValue()->getChoiceIndex(), 1);

    // The changes were queued for the message thread, which delivers them coalesced.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gainListener.calls > 0 && triggerListener.calls > 0; }));
    EXPECT_TRUE (gainListener.lastCallWasOnThisThread());
}
