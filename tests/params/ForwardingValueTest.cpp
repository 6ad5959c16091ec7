#include "ParamsTestSupport.h"

#include "params/ForwardingValues.h"

#include <cmath>
#include <limits>

using namespace kvoxControllableLib;
using kvoxControllableAPI::ParameterDefPtr;
using velorin::test::makeFloatParameter;
using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;
using velorin::test::RecordingListener;
using velorin::test::ScalingModifier;

namespace
{
/** A parameter whose current value forwards to the source's current value. */
ParameterDefPtr forwardCurrentValue (Parameter& source, const juce::String& name = "view")
{
    auto view = makeFloatParameter (name);
    // The parameter takes over the new object, so nothing here deletes it. A pointer fetched from
    // the view before this call refers to the replaced value, so tests call getValue() again
    // afterwards.
    view->getValue()->replaceWith (new ForwardingFloatParameterValue (view.get(), source.getValue()));
    return view;
}

struct BoolStore : DynamicValueProvider<bool>
{
    int getValue (ParameterValue*, bool& value) override
    {
        // Counting reads lets a test prove that the value was fetched again and not answered from
        // a cached copy.
        ++reads;
        value = stored;
        return 0;
    }

    int setValue (ParameterValue*, bool value) override
    {
        // The check comes before the store, so a refused write leaves the previous value in place.
        if (! value)
            return -1; // refuses false

        stored = value;
        return 0;
    }

    bool stored = false;
    int reads = 0;
};
} // namespace

TEST (ForwardingValue, ReadsAndWritesThroughTheSourceAndFollowsItsChanges)
{
    auto source = makeFloatParameter ("source");
    source->getValue()->setFloat (2.0);
    auto view = forwardCurrentValue (*source);

    // The cast succeeds only if replaceWith really installed the forwarding object as the view's
    // current value.
    auto* forwarding = dynamic_cast<ForwardingFloatParameterValue*> (view->getValue());
    ASSERT_NE (forwarding, nullptr);
    EXPECT_EQ (forwarding->getSource(), source->getValue());
    EXPECT_EQ (forwarding->getRole(), kvoxControllableAPI::currentValueRole);
    EXPECT_EQ (forwarding->getParameter(), view.get());
    EXPECT_EQ (forwarding->getFloat(), 2.0);
    EXPECT_EQ (forwarding->getString(), "2");

    RecordingListener viewListener;
    view->addListener (&viewListener, false);
    source->getValue()->setFloat (3.0);
    // Waits for the first delivery, then pumps on for a while: a second, redundant message would
    // raise the count above 1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return viewListener.calls == 1; }));
    pumpMessagesFor (50);
    EXPECT_EQ (viewListener.calls, 1);
    // Looks at the datum behind the pointer and not at the getter, so the new value must already
    // be there.
    EXPECT_EQ (*forwarding->getStoredPointer(), 3.0);

    EXPECT_EQ (view->getValue()->setFloat (4.0), 0);
    EXPECT_EQ (source->getValue()->getFloat(), 4.0);
    // The listener lives on the stack and is destroyed before the view, so it has to be
    // unregistered here.
    view->removeListener (&viewListener, false);

    // Over a minimum, the role is the source's.
    ForwardingFloatParameterValue overMinimum (view.get(), source->getMinimum());
    EXPECT_EQ (overMinimum.getRole(), kvoxControllableAPI::minimumRole);
}

// A write passes the view's limits and modifier first and the source's afterwards. Here 50 is
// clamped to 10 by the view, although the source alone would accept up to 100.
TEST (ForwardingValue, OwnBoundsAndModifierApplyBeforeTheSource)
{
    auto source = makeFloatParameter ("source");
    source->getMaximum()->setFloat (100.0);
    auto view = forwardCurrentValue (*source);
    view->getMaximum()->setFloat (10.0);

    // Clamping counts as success, hence status 0.
    EXPECT_EQ (view->getValue()->setFloat (50.0), 0);
    EXPECT_EQ (source->getValue()->getFloat(), 10.0);

    // The source's own refusal comes back unchanged.
    source->setValueModifier (new ScalingModifier (1.0, 5));
    EXPECT_EQ (view->getValue()->setFloat (3.0), 5);
    // Cleared so that the status 4 below can only come from the view's modifier.
    source->setValueModifier (nullptr);

    // The forwarding parameter's modifier refuses: the source is not written.
    view->setValueModifier (new ScalingModifier (2.0, 4));
    EXPECT_EQ (view->getValue()->setFloat (1.0), 4);
    // Still the 10 from the first write: neither the refused 3 nor the refused 1 changed the
    // source.
    EXPECT_EQ (source->getValue()->getFloat(), 10.0);
    // Limits act on writes, not on this read: 20 is above the view's maximum of 10.
    EXPECT_EQ (view->getValue()->getFloat(), 20.0); // the source's 10 shown through times 2
}

// The view has no null state of its own. Its setNull has no effect, while a null source makes the
// view null and its text empty.
TEST (ForwardingValue, NullFlagComesFromTheSource)
{
    auto source = makeFloatParameter ("source");
    auto view = forwardCurrentValue (*source);

    EXPECT_FALSE (view->getValue()->isNull());
    view->getValue()->setNull();
    EXPECT_FALSE (view->getValue()->isNull());

    source->getValue()->setNull();
    EXPECT_TRUE (view->getValue()->isNull());
    EXPECT_EQ (view->getValue()->getString(), "");
}

// Reading a forwarding value can itself inform the view's listeners. A synchronous listener that
// reads the value again would then recurse without end unless nested reads stay silent.
TEST (ForwardingValue, SynchronousListenerReadingANullOrNaNSourceDoesNotRecurse)
{
    auto source = makeFloatParameter ("source");
    auto view = forwardCurrentValue (*source);
    // Reads once before the listener is attached, so a notice caused by this first read is not
    // counted.
    view->getValue()->getFloat();

    RecordingListener reader;
    int depth = 0, deepest = 0;
    reader.onChange = [&] (ParameterPtr p) {
        // A nested notice would enter this lambda before the decrement below and push the depth to
        // 2; the test expects the deepest level to stay at 1.
        deepest = std::max (deepest, ++depth);
        p->getValue()->getFloat();
        p->getValue()->getString();
        --depth;
    };
    view->addListener (&reader, true);

    // A read of a null source informs the owner (once per outer read) and reads on.
    source->getValue()->setNull();
    view->getValue()->getFloat();
    EXPECT_EQ (reader.calls, 1);
    view->getValue()->getFloat();
    EXPECT_EQ (reader.calls, 2);

    // NaN differs from itself, so every refresh is a change.
    source->getValue()->setFloat (std::numeric_limits<double>::quiet_NaN());
    // Taken after the NaN write, because that write may already have reached the listener. The two
    // reads below must then add exactly one call each.
    const auto before = reader.calls.load();
    EXPECT_TRUE (std::isnan (view->getValue()->getFloat()));
    EXPECT_EQ (reader.calls, before + 1);
    view->getValue()->getFloat();
    EXPECT_EQ (reader.calls, before + 2);
    EXPECT_EQ (deepest, 1);

    view->removeListener (&reader, true);
}

// The forwarding value listens to its source, so it must unregister when its parameter goes.
TEST (ForwardingValue, DestroyedForwardingValueLeavesNoListenerBehind)
{
    auto source = makeFloatParameter ("source");
    {
        auto view = forwardCurrentValue (*source);
        // Nobody else registered with the source, so this listener is the forwarding value's own.
        EXPECT_TRUE (source->hasListeners());
    }
    EXPECT_FALSE (source->hasListeners());
    // A registration left behind would be called here, at once or while messages are pumped, for
    // an object that no longer exists.
    source->getValue()->setFloat (1.0);
    pumpMessagesFor (50);
}

TEST (ForwardingValueList, IsAReadOnlyViewThatFollowsItsSource)
{
    ParameterDefPtr source (sharedIntType->createParameter ("source"));
    ParameterDefPtr view (sharedIntType->createParameter ("view"));
    source->getChoices()->addInt (1);
    source->getChoices()->addInt (2);
    view->getValue()->setInt (2);

    auto* forwardingList = new ForwardingValueList (view.get(), source->getChoices());
    // Passing a different list installs it as the view's choices and matches the current value
    // against it: 2 is the second entry of 1, 2, so the choice index becomes 1.
    view->getChoices()->notifyChanged (forwardingList);
    ASSERT_EQ (view->getChoices(), forwardingList);
    EXPECT_EQ (view->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (forwardingList->getRole(), kvoxControllableAPI::choiceRole);
    EXPECT_EQ (forwardingList->getParameter(), view.get());

    // Each editing call is refused with -1 or a null pointer. clear() returns nothing, so the
    // unchanged size of 2 is its proof.
    EXPECT_EQ (forwardingList->addInt (3), -1);
    EXPECT_EQ (forwardingList->addValue (view->getValue()), nullptr);
    EXPECT_EQ (forwardingList->setValue (0, view->getValue()), -1);
    EXPECT_EQ (forwardingList->removeIndex (0), -1);
    EXPECT_EQ (forwardingList->assign (view->getValueList()), -1);
    forwardingList->clear();
    EXPECT_EQ (forwardingList->size(), 2);
    // The entries are the source's own objects, not copies, so an edit to an entry is seen through
    // both lists.
    EXPECT_EQ (forwardingList->getValue (1).get(), source->getChoices()->getValue (1).get());

    // When the source changes its list, the view's choices are matched again and its owner told.
    RecordingListener viewListener;
    view->addListener (&viewListener, false);
    source->getChoices()->clear();
    source->getChoices()->addInt (2);
    // Handing a list its own pointer announces that its contents changed. After the edit the value
    // 2 is the first and single entry, so the view's index moves from 1 to 0.
    source->getChoices()->notifyChanged (source->getChoices());
    // Accepts more than one call, since the number of notices for this series of edits is not what
    // is being tested.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return viewListener.calls >= 1; }));
    EXPECT_EQ (view->getChoices()->size(), 1);
    EXPECT_EQ (view->getValue()->getChoiceIndex(), 0);
    view->removeListener (&viewListener, false);
}

TEST (DynamicValue, AsksItsProviderOnEveryAccessAndInformsNobody)
{
    ParameterDefPtr p (sharedBoolType->createParameter ("editing"));
    auto* store = new BoolStore();
    // The last argument, false, leaves the provider with the test, which deletes it further down.
    auto* dynamic = new DynamicBoolParameterValue (p.get(), store, false);
    p->getValue()->replaceWith (dynamic);

    RecordingListener listener;
    p->addListener (&listener, true);

    EXPECT_FALSE (dynamic->isNull());
    EXPECT_EQ (dynamic->getRole(), kvoxControllableAPI::noRole);
    EXPECT_EQ (dynamic->getProvider(), store);
    EXPECT_EQ (p->getValue()->setBool (true), 0);
    EXPECT_TRUE (store->stored);
    EXPECT_TRUE (p->getValue()->getBool());
    EXPECT_EQ (p->getValue()->getString(), "true");

    // Noted before the refused write so that the comparison below shows the provider was asked
    // again.
    const auto reads = store->reads;
    EXPECT_EQ (p->getValue()->setBool (false), 0); // refused by the provider, still 0
    EXPECT_TRUE (p->getValue()->getBool());
    EXPECT_GT (store->reads, reads);
    // Even the accepted write informed nobody, although this listener is synchronous and would
    // have been called at once.
    EXPECT_EQ (listener.calls, 0);
    p->removeListener (&listener, true);
    // The parameter still holds the dynamic value built on this provider, so its current value
    // must not be read or written from here on.
    delete store;

    // Without a provider the value counts as null and reads as zero.
    DynamicFloatParameterValue empty (p.get(), nullptr, false);
    EXPECT_TRUE (empty.isNull());
    EXPECT_EQ (empty.getFloat(), 0.0);
}

TEST (DynamicValue, OwnedProviderGoesWithTheValue)
{
    struct Counted : DynamicValueProvider<double>
    {
        // The counter is held by reference and written in the destructor, so it has to outlive the
        // provider; the test declares it outside the inner scope.
        explicit Counted (int& count) : alive (count) { ++alive; }
        ~Counted() override { --alive; }
        int getValue (ParameterValue*, double& value) override { value = 0.5; return 0; }
        int& alive;
    };

    int alive = 0;
    {
        auto p = makeFloatParameter();
        // With true the value owns its provider. Leaving the scope releases the parameter, which
        // destroys the value and then the provider, taking the count from 1 back to 0.
        p->getValue()->replaceWith (new DynamicFloatParameterValue (p.get(), new Counted (alive), true));
        EXPECT_EQ (p->getValue()->getFloat(), 0.5);
        EXPECT_EQ (alive, 1);
    }
    EXPECT_EQ (alive, 0);
}
