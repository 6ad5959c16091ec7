#include "ParamsTestSupport.h"

#include "params/DefaultValueConverter.h"

#include <cmath>
#include <limits>

using namespace kvoxControllableLib;
using velorin::test::RecordingListener;
using velorin::test::ScalingModifier;

namespace
{
kvoxControllableAPI::ParameterDefPtr makeParameter (const SharedParameterType& type, const juce::String& name = "p")
{
    return kvoxControllableAPI::ParameterDefPtr (type->createParameter (name));
}

/** Refuses every conversion from text with a status of its own. */
struct RefusingConverter : DefaultValueConverter
{
    int stringToDouble (const juce::String&, double&) override { return 7; }
};
} // namespace

TEST (ParameterValue, WritesOutsideTheBoundsAreClamped)
{
    struct Case
    {
        double minimum, maximum, written, stored;
    };

    const Case cases[] = {
        { 0.0, 1.0, 1.5, 1.0 },
        { 0.0, 1.0, -0.5, 0.0 },
        { 0.0, 1.0, 0.25, 0.25 },
        { 2.0, 1.0, 0.0, 1.0 }, // a minimum above the maximum yields the maximum
        { 2.0, 1.0, 5.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        auto p = makeParameter (sharedFloatType);
        p->getMinimum()->setFloat (c.minimum);
        p->getMaximum()->setFloat (c.maximum);

        EXPECT_EQ (p->getValue()->setFloat (c.written), 0);
        EXPECT_EQ (p->getValue()->getFloat(), c.stored) << c.minimum << ".." << c.maximum << " <- " << c.written;
    }

    auto p = makeParameter (sharedFloatType);
    p->getMinimum()->setFloat (0.0);
    p->getMaximum()->setFloat (1.0);
    p->getValue()->setFloat (std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE (std::isnan (p->getValue()->getFloat()));

    // Value-list entries and choices are limited like the current value, through every setter.
    p->getValueList()->addFloat (3.0);
    p->getChoices()->addString ("-4");
    EXPECT_EQ (p->getValueList()->getValue (0)->getFloat(), 1.0);
    EXPECT_EQ (p->getChoices()->getValue (0)->getFloat(), 0.0);
}

TEST (ParameterValue, BoundsAreNotLimitedByEachOtherButTextBoundsAre)
{
    auto i = makeParameter (sharedIntType);
    i->getMinimum()->setInt (10);
    i->getMaximum()->setInt (3);
    EXPECT_EQ (i->getMaximum()->getInt(), 3);
    i->getMinimum()->setInt (20);
    EXPECT_EQ (i->getMinimum()->getInt(), 20);
    EXPECT_EQ (i->getValue()->setInt (5), 0);
    EXPECT_EQ (i->getValue()->getInt(), 3);

    auto d = makeParameter (sharedFloatType);
    d->getMaximum()->setFloat (1.0);
    d->getMinimum()->setFloat (5.0);
    EXPECT_EQ (d->getMinimum()->getFloat(), 5.0);

    auto s = makeParameter (sharedStringType);
    s->getMinimum()->setString ("m");
    s->getMinimum()->setString ("a");
    EXPECT_EQ (s->getMinimum()->getString(), "m");
    s->getMaximum()->setString ("t");
    s->getValue()->setString ("zebra");
    EXPECT_EQ (s->getValue()->getString(), "t");
    s->getValue()->setString ("apple");
    EXPECT_EQ (s->getValue()->getString(), "m");
    s->getValue()->setString ("pear");
    EXPECT_EQ (s->getValue()->getString(), "pear");
}

TEST (ParameterValue, NewValuesAreNullAndReadAsZero)
{
    auto d = makeParameter (sharedFloatType);
    auto i = makeParameter (sharedIntType);
    auto b = makeParameter (sharedBoolType);
    auto s = makeParameter (sharedStringType);

    for (auto& p : { d, i, b, s })
    {
        ValuePtr fresh (p->getType()->createValue (p.get(), kvoxControllableAPI::valueListRole));
        EXPECT_TRUE (fresh->isNull());
        EXPECT_EQ (fresh->getFloat(), 0.0);
        EXPECT_EQ (fresh->getChoiceIndex(), 0);
        EXPECT_EQ (fresh->getString(), p->getType()->isString() ? "0" : "");
    }

    // A null minimum means no bound; the text of a null value is the converter's null text.
    EXPECT_TRUE (d->getMinimum()->isNull());
    EXPECT_EQ (d->getMinimum()->getString(), "");
    EXPECT_FALSE (d->getValue()->isNull());
    EXPECT_EQ (d->getValue()->getString(), "0");
}

TEST (ParameterValue, OnlyRealChangesInformButSetNullAlwaysDoes)
{
    auto p = makeParameter (sharedFloatType);
    RecordingListener listener;
    p->addListener (&listener, true);

    ValuePtr fresh (p->getType()->createValue (p.get(), kvoxControllableAPI::valueListRole));
    EXPECT_EQ (fresh->setFloat (0.0), 0);
    EXPECT_FALSE (fresh->isNull());
    EXPECT_EQ (listener.calls, 0);

    fresh->setNull();
    fresh->setNull();
    EXPECT_EQ (listener.calls, 2);

    p->getValue()->setFloat (0.25);
    p->getValue()->setFloat (0.25);
    EXPECT_EQ (listener.calls, 3);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    p->getValue()->setFloat (nan);
    p->getValue()->setFloat (nan);
    EXPECT_EQ (listener.calls, 5);

    p->removeListener (&listener, true);
}

TEST (ParameterValue, ChoicesMatchWithinTolerance)
{
    auto p = makeParameter (sharedFloatType);
    auto* choices = p->getChoices();
    choices->addFloat (0.5);
    choices->addFloat (1.0);
    choices->addFloat (0.5);

    const std::pair<double, int> cases[] = { { 0.50000005, 0 }, { 0.5000002, -1 }, { 1.0, 1 }, { 0.75, -1 } };

    for (const auto& [written, index] : cases)
    {
        p->getValue()->setFloat (written);
        EXPECT_EQ (p->getValue()->getChoiceIndex(), index) << written;
        EXPECT_EQ (p->getValue()->getFloat(), written); // never snapped
    }

    // Null choices are skipped.
    choices->getValue (0)->setNull();
    p->getValue()->setFloat (0.5);
    EXPECT_EQ (p->getValue()->getChoiceIndex(), 2);

    auto s = makeParameter (sharedStringType);
    s->getChoices()->addString ("low");
    s->getChoices()->addString ("high");
    s->getValue()->setString ("high");
    EXPECT_EQ (s->getValue()->getChoiceIndex(), 1);
    s->getValue()->setString ("High");
    EXPECT_EQ (s->getValue()->getChoiceIndex(), -1);
}

TEST (ParameterValue, NearestChoiceIsReportedNotWritten)
{
    auto p = makeParameter (sharedFloatType);
    EXPECT_EQ (p->getValue()->findNearestChoice(), p->getValue());

    p->getChoices()->addFloat (1.0);
    p->getChoices()->addFloat (3.0);
    p->getValue()->setFloat (2.0);

    auto* nearest = p->getValue()->findNearestChoice();
    ASSERT_NE (nearest, nullptr);
    EXPECT_EQ (nearest, p->getChoices()->getValue (0).get());
    EXPECT_EQ (p->getValue()->getChoiceIndex(), -1);
    EXPECT_EQ (p->getValue()->getFloat(), 2.0);

    auto i = makeParameter (sharedIntType);
    EXPECT_EQ (i->getValue()->findNearestChoice(), nullptr);
}

TEST (ParameterValue, ListOperationsAnswerTheirStatus)
{
    auto p = makeParameter (sharedFloatType);
    auto other = makeParameter (sharedFloatType);
    auto* list = p->getValueList();
    list->addFloat (1.0);
    list->addFloat (2.0);
    other->getValueList()->addFloat (1.0);

    auto* foreign = other->getValueList()->getValue (0).get();

    EXPECT_EQ (list->setValue (2, foreign), 1);
    EXPECT_EQ (list->setValue (-1, foreign), 1);
    EXPECT_EQ (list->getValue (2), nullptr);
    EXPECT_EQ (list->getValue (-1), nullptr);
    EXPECT_EQ (list->removeIndex (2), 1);
    EXPECT_EQ (list->removeIndex (-1), 0);
    EXPECT_EQ (list->removeValue (foreign), 1);
    EXPECT_EQ (list->size(), 2);

    foreign->setFloat (5.0);
    EXPECT_EQ (list->setValue (1, foreign), 0);
    EXPECT_EQ (list->getValue (1)->getFloat(), 5.0);
    EXPECT_EQ (list->getValue (1)->getRole(), kvoxControllableAPI::valueListRole);

    EXPECT_EQ (list->removeValue (list->getValue (0).get()), 0);
    EXPECT_EQ (list->removeIndex (0), 0);
    EXPECT_EQ (list->size(), 0);
}

TEST (ParameterValue, AssignInformsOnceAndOnlyWhenSomethingChanged)
{
    auto p = makeParameter (sharedFloatType);
    auto source = makeParameter (sharedFloatType);

    for (auto v : { 1.0, 2.0, 3.0 })
        source->getValueList()->addFloat (v);

    RecordingListener listener;
    int sizeSeen = -1;
    listener.onChange = [&] (ParameterPtr) { sizeSeen = p->getValueList()->size(); };
    p->addListener (&listener, true);

    p->getValueList()->assign (source->getValueList());
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (sizeSeen, 3);
    EXPECT_EQ (p->getValueList()->getValue (2)->getFloat(), 3.0);
    EXPECT_NE (p->getValueList()->getValue (2).get(), source->getValueList()->getValue (2).get());

    auto empty = makeParameter (sharedFloatType);
    p->getValueList()->assign (empty->getValueList());
    EXPECT_EQ (p->getValueList()->size(), 0);
    EXPECT_EQ (listener.calls, 1);

    auto zeros = makeParameter (sharedFloatType);
    zeros->getValueList()->addFloat (0.0);
    zeros->getValueList()->addFloat (0.0);
    p->getValueList()->assign (zeros->getValueList());
    EXPECT_EQ (p->getValueList()->size(), 2);
    EXPECT_EQ (listener.calls, 1);

    // Assigning a list to itself keeps its entries.
    p->getValueList()->assign (p->getValueList());
    EXPECT_EQ (p->getValueList()->size(), 2);

    p->removeListener (&listener, true);
}

TEST (ParameterValue, AnEntryTakesItsValueBeforeItIsAppended)
{
    auto p = makeParameter (sharedFloatType);
    RecordingListener listener;
    int sizeSeen = -1;
    listener.onChange = [&] (ParameterPtr) { sizeSeen = p->getValueList()->size(); };
    p->addListener (&listener, true);

    auto source = makeParameter (sharedFloatType);
    source->getValue()->setFloat (4.0);
    auto* entry = p->getValueList()->addValue (source->getValue());

    EXPECT_EQ (sizeSeen, 0);
    EXPECT_EQ (entry->getFloat(), 4.0);
    EXPECT_EQ (p->getValueList()->size(), 1);
    p->removeListener (&listener, true);
}

TEST (ParameterValue, SetFromValueCopiesChoiceIndexNullStateAndDatum)
{
    auto p = makeParameter (sharedIntType);
    auto source = makeParameter (sharedFloatType);
    source->getChoices()->addFloat (2.6);
    source->getChoices()->addFloat (7.0);
    source->getValue()->setFloat (2.6);

    p->getChoices()->addInt (1);
    p->getChoices()->addInt (3);

    // The int type reads the source's getInt; the choice index comes from the source, and an
    // equal write does not match it again.
    p->getValue()->setInt (3);
    EXPECT_EQ (p->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (p->getValue()->setFromValue (source->getValue()), 0);
    EXPECT_EQ (p->getValue()->getInt(), 3);
    EXPECT_EQ (p->getValue()->getChoiceIndex(), 0);

    source->getMinimum()->setNull();
    EXPECT_EQ (p->getValue()->setFromValue (source->getMinimum()), 0);
    EXPECT_TRUE (p->getValue()->isNull());
}

TEST (ParameterValue, FailingConversionsStoreNothingAndReturnTheirStatus)
{
    auto p = makeParameter (sharedFloatType);
    p->getValue()->setFloat (0.5);

    p->setValueConverter (new RefusingConverter());
    EXPECT_EQ (p->getValue()->setString ("0.75"), 7);
    EXPECT_EQ (p->getValue()->getFloat(), 0.5);

    p->setValueConverter (sharedFloatType->getValueConverter());
    p->setValueModifier (new ScalingModifier (2.0, 3));

    // A write of the value's own kind and one of another kind both answer the refusal.
    EXPECT_EQ (p->getValue()->setFloat (0.2), 3);
    EXPECT_EQ (p->getValue()->setString ("0.2"), 3);
    EXPECT_EQ (p->getValue()->setInt (1), 3);
    EXPECT_EQ (p->getValue()->setBool (true), 3);
    EXPECT_EQ (p->getValue()->getFloat(), 1.0); // stored 0.5, shown times 2
}

TEST (ParameterValue, ModifierChangesWhatIsShownNotWhatIsStored)
{
    auto p = makeParameter (sharedFloatType);
    p->getValue()->setFloat (0.5);

    auto* stored = static_cast<FloatParameterValue*> (p->getValue())->getStoredPointer();
    p->setValueModifier (new ScalingModifier (10.0));
    EXPECT_EQ (*stored, 0.5);
    EXPECT_EQ (p->getValue()->getFloat(), 5.0);
    EXPECT_EQ (p->getValue()->getString(), "5");

    // Bounds are compared on the shown side, then the datum is stored in the stored unit.
    p->getMaximum()->setFloat (0.8); // stored 0.08, shown 0.8
    p->getValue()->setFloat (3.0);
    EXPECT_DOUBLE_EQ (*stored, 0.08);

    p->setValueModifier (nullptr);
    EXPECT_DOUBLE_EQ (p->getValue()->getFloat(), 0.08);
}
