/*
 * Checks the typed handles that give plain get, set and assignment access to a parameter.
 * Definition handles create or adopt a parameter and offer wrappers for its value, default, limits
 * and choices, while parameter handles work on an existing parameter or on none. Reads and writes
 * through a wrapper end at the parameter's value objects, where limits and modifiers apply. A
 * definition handle also exposes storedValue, a raw pointer to the datum that bypasses those
 * steps, so much of the code checks where it points after a value is replaced, forwarded or given
 * a provider.
 */
#include "ParamsTestSupport.h"

#include "params/ForwardingValues.h"
#include "params/ParameterHandles.h"
#include "params/ValueModifiers.h"

using namespace kvoxControllableHandle;
using kvoxControllableLib::AbstractParameter;
using kvoxControllableLib::DynamicValueProvider;
using velorin::test::makeParameter;
using velorin::test::RecordingListener;
using velorin::test::Registration;
using velorin::test::ScalingModifier;

namespace
{
struct HalfProvider : DynamicValueProvider<double>
{
    int getValue (ParameterValue*, double& value) override
    {
        value = 0.5;
        return 0;
    }
};
} // namespace

TEST (ParameterHandle, HandleByNameOwnsItsNewParameterAndWritesThroughStoredValue)
{
    // Other parameters may be alive, so the test compares with this count instead of expecting
    // fixed numbers.
    const auto liveBefore = AbstractParameter::getLiveInstanceCount();

    {
        FloatParamDefHandle gain ("gain");
        EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), liveBefore + 1);
        EXPECT_EQ (gain.def->getName(), "gain");
        EXPECT_EQ (gain.getParameter(), gain.def);
        ASSERT_NE (gain.storedValue, nullptr);

        RecordingListener listener;
        Registration registration (gain.def, &listener, true);

        *gain.storedValue = 0.25;
        // The write above went straight to the datum: the getter sees it, but the synchronous
        // listener is not told.
        EXPECT_EQ (gain.get(), 0.25);
        EXPECT_EQ (listener.calls, 0);

        // The getter applies the modifier to the stored 0.25, giving 0.5; the datum itself is not
        // what is scaled here.
        gain.def->setValueModifier (new ScalingModifier (2.0));
        EXPECT_EQ ((double) gain, 0.5);

        IntParamDefHandle count ("count");
        ASSERT_NE (count.storedValue, nullptr);
        *count.storedValue = 4;
        EXPECT_EQ (count.get(), 4);
    }

    EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), liveBefore);
}

// Setting the default also overwrites the current value, but not the other way round: 7 becomes 3
// with the new default, and a later 5 leaves the default at 3.
TEST (ParameterHandle, DefaultResetsTheCurrentValueAndLimitsApplyToBoth)
{
    IntParamDefHandle steps ("steps");
    steps = 7;
    steps.defaultValue.set (3);
    EXPECT_EQ (steps.defaultValue.get(), 3);
    EXPECT_EQ (steps.get(), 3);

    steps.value.set (5);
    EXPECT_EQ (steps.defaultValue.get(), 3);
    EXPECT_EQ (steps.get(), 5);

    FloatParamDefHandle amount ("amount");
    amount.minimum.set (0.0);
    amount.maximum.set (1.0);
    // 2 is above the maximum of 1, so both the default and the current value that follows it end
    // at 1.
    amount.defaultValue.set (2.0);
    EXPECT_EQ (amount.defaultValue.get(), 1.0);
    EXPECT_EQ (amount.value.get(), 1.0);
    EXPECT_EQ (amount.minimum.get(), 0.0);
    EXPECT_EQ (amount.maximum.getParameter(), amount.def);

    // The handle's own set reports the value's status; clamping is not a failure.
    EXPECT_EQ (amount.set (-3.0), 0);
    EXPECT_EQ (amount.get(), 0.0);
}

TEST (ParameterHandle, ChoicesGrowWithCopiesOfTheDefaultOnlyWhenIndexed)
{
    FloatParamDefHandle rate ("rate");
    rate.defaultValue.set (0.25);

    for (auto choice : { 0.5, 1.0, 2.0 })
        rate.choices.add (choice);

    EXPECT_EQ (rate.choices.getAt (1).get(), 1.0);
    EXPECT_EQ (rate.choices.getAt (7).get(), 0.0); // outside the list: nothing, no growth
    EXPECT_EQ (rate.def->getChoices()->size(), 3);

    // The index operator extends the list up to the index asked for. Index 4 on three entries adds
    // entries 3 and 4, both copies of the default 0.25, for a size of 5.
    EXPECT_EQ (rate.choices[4].get(), 0.25);
    EXPECT_EQ (rate.def->getChoices()->size(), 5);
    EXPECT_EQ (rate.choices[3].get(), 0.25);

    rate.choices[0].set (0.75);
    EXPECT_EQ (rate.def->getChoices()->getValue (0)->getFloat(), 0.75);

    // A read-only view does not grow: indexing it past its end must not loop for ever.
    auto source = makeParameter (kvoxControllableLib::sharedFloatType, "source");
    source->getChoices()->addFloat (0.5);
    FloatParamDefHandle view ("view");
    // notifyChanged installs the read-only list in place of the parameter's own choices.
    view.def->getChoices()->notifyChanged (new kvoxControllableLib::ForwardingValueList (view.def, source->getChoices()));
    FloatChoicesWrapper viewChoices (view.def->getChoices());
    // The read-only list refuses to be extended, so its size stays 1. The operator has to give up
    // and return an empty wrapper, which reads as zero.
    EXPECT_EQ (viewChoices[3].get(), 0.0);
    EXPECT_EQ (viewChoices[0].get(), 0.5);
}

TEST (ParameterHandle, KindsTextsAndIndirectAccess)
{
    BoolParamDefHandle playing (kvoxControllableLib::sharedBoolType->createParameter ("playing"));
    // The choices come from the bool type itself; the test adds none.
    EXPECT_EQ (playing.def->getChoices()->size(), 2);
    ASSERT_NE (playing.storedValue, nullptr);
    *playing.storedValue = true;
    EXPECT_TRUE (playing.get());
    playing = false;
    // Confirms the opposite direction to the write above: an assignment through the handle shows
    // up in the datum.
    EXPECT_FALSE (*playing.storedValue);

    StringParamDefHandle mode (kvoxControllableLib::sharedStringType->createParameter ("mode"));
    mode.choices.add ("Pro");
    mode.value.set ("Pro");
    // Text comparison is case-sensitive, so "pro" does not match "Pro".
    EXPECT_TRUE (mode.value == "Pro");
    EXPECT_TRUE (mode.value != "pro");
    EXPECT_EQ (mode.def->getValue()->getChoiceIndex(), 0);
    EXPECT_EQ (mode.choices.getAt (0).get(), "Pro");

    // The literal is split because a hex escape takes in every hex digit that follows it; "d" and
    // "e" would otherwise become part of the escape. The bytes are UTF-8, and the handle has to
    // decode them as such.
    mode.description = "Stretch m\xc3\xb6" "de";
    EXPECT_EQ (mode.def->getDescription(), juce::String::fromUTF8 ("Stretch m\xc3\xb6" "de"));
    mode.helpText = "How loops are stretched";
    EXPECT_EQ (mode.def->getHelpText(), "How loops are stretched");
    // Setting the help text must leave the description as it was.
    EXPECT_EQ (mode.def->getDescription(), juce::String::fromUTF8 ("Stretch m\xc3\xb6" "de"));

    FloatParamDefHandle preference (kvoxControllableLib::sharedIndirectFloatType->createParameter ("gain"));
    // An indirect type offers no datum to point at, so users of storedValue must be ready for
    // null. Access through the handle works all the same.
    EXPECT_EQ (preference.storedValue, nullptr);
    preference = 0.5;
    EXPECT_EQ (preference.get(), 0.5);
}

TEST (ParameterHandle, ParameterHandlesReadWriteAndTolerateNothing)
{
    FloatParamDefHandle owner ("owner");
    owner.def->getValueList()->addFloat (0.125);

    FloatParameterHandle handle (owner.def);
    handle = 0.75;
    EXPECT_EQ (owner.get(), 0.75);
    EXPECT_EQ ((double) handle, 0.75);
    EXPECT_EQ (handle.getValueListEntry (0).get(), 0.125);
    // The entry wrapper refers to the list's own value, so the write reaches the parameter.
    handle.getValueListEntry (0).set (0.375);
    EXPECT_EQ (owner.def->getValueList()->getValue (0)->getFloat(), 0.375);

    FloatParameterHandle copy (handle);
    EXPECT_EQ (copy.getParameter(), owner.def);

    // A handle without a parameter is valid: reads give zero, set reports statusNotSupported, and
    // writing to one of its list entries does nothing.
    IntParameterHandle nothing (nullptr);
    EXPECT_EQ (nothing.get(), 0);
    EXPECT_EQ (nothing.set (3), kvoxControllableAPI::statusNotSupported);
    EXPECT_EQ (nothing.getValueListEntry (0).get(), 0);
    nothing.getValueListEntry (0).set (1);
}

TEST (ParameterHandle, ForwardingThroughTheValueWrapperMovesStoredValueToTheSourceDatum)
{
    FloatParamDefHandle samples ("positionSamples");
    FloatParamDefHandle seconds ("positionSeconds");
    samples = 88200.0;

    // Keeps the replaced value alive so that its reference count can be read. A count of 1 then
    // means this pointer is the last holder.
    ValuePtr ownValue (seconds.def->getValue());
    seconds.value.forwardTo (samples.value);

    EXPECT_NE (seconds.def->getValue(), ownValue.get());
    EXPECT_EQ (ownValue->getReferenceCount(), 1); // neither the parameter nor the handle keeps it
    EXPECT_EQ (seconds.get(), 88200.0);
    // After forwarding, storedValue points at the source's datum, so the direct write further down
    // changes both parameters at once.
    EXPECT_EQ (seconds.storedValue, samples.storedValue);

    seconds = 44100.0;
    EXPECT_EQ (samples.get(), 44100.0);

    *seconds.storedValue = 22050.0;
    EXPECT_EQ (seconds.get(), 22050.0);

    IntParamDefHandle source ("source"), follower ("follower");
    follower.value.forwardTo (source.value);
    follower = 9;
    EXPECT_EQ (source.get(), 9);
    EXPECT_EQ (follower.storedValue, source.storedValue);
}

TEST (ParameterHandle, StoredValueNeverPointsIntoAReleasedValue)
{
    FloatParamDefHandle level ("level");
    // Kept for comparing addresses only; the value it points into is released by the replacement
    // below.
    auto* original = level.storedValue;

    // Replaced through the handle: storedValue follows the new object.
    auto* plain = level.def->getType()->createValue (level.def, kvoxControllableAPI::currentValueRole);
    level.value.replaceWrapped (plain);
    EXPECT_EQ (level.def->getValue(), plain);
    EXPECT_EQ (level.storedValue, static_cast<kvoxControllableLib::FloatParameterValue*> (plain)->getStoredPointer());
    // The new value was created while the old one still existed, so the two addresses cannot
    // coincide by chance.
    EXPECT_NE (level.storedValue, original);
    level = 0.5;
    EXPECT_EQ (*level.storedValue, 0.5);

    // A provider-backed value has no datum.
    level.value.setProvider (new HalfProvider());
    EXPECT_EQ (level.storedValue, nullptr);
    EXPECT_EQ (level.get(), 0.5);

    // A reference-counted provider belongs to its owner: the value neither deletes nor keeps it.
    struct SharedProvider : HalfProvider, juce::ReferenceCountedObject {};
    juce::ReferenceCountedObjectPtr<SharedProvider> shared (new SharedProvider());
    level.value.setProvider (shared.get());
    // Replacing the value destroys the one that used the shared provider. The count of 1 shows
    // that the provider was neither released nor still held by it.
    level.value.replaceWrapped (level.def->getType()->createValue (level.def, kvoxControllableAPI::currentValueRole));
    EXPECT_EQ (shared->getReferenceCount(), 1);

    // Replaced behind the handle's back: the handle keeps the object its storedValue points into.
    FloatParamDefHandle other ("other");
    ValuePtr replaced (other.def->getValue());
    // Goes through the parameter and not through the handle's wrapper, so the handle is not told
    // and storedValue keeps its old target.
    other.def->getValue()->replaceWith (other.def->getType()->createValue (other.def, kvoxControllableAPI::currentValueRole));
    EXPECT_EQ (replaced->getReferenceCount(), 3); // ours, the handle's value wrapper and its stored-value hold
    *other.storedValue = 0.125;
    // The direct write landed in the replaced object, not in the parameter's current value: the
    // pointer remains valid but is no longer connected to the parameter.
    EXPECT_EQ (static_cast<kvoxControllableLib::FloatParameterValue*> (replaced.get())->getStored(), 0.125);
}
