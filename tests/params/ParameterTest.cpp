#include "ParamsTestSupport.h"

#include "params/ForwardingValues.h"

using namespace kvoxControllableLib;
using velorin::test::makeFloatParameter;
using velorin::test::RecordingListener;

TEST (Parameter, NewParametersOfEachType)
{
    auto d = makeFloatParameter();
    EXPECT_EQ (d->getName(), "gain");
    EXPECT_FALSE (d->getValue()->isNull());
    EXPECT_EQ (d->getValue()->getFloat(), 0.0);
    EXPECT_EQ (d->getDefaultValue()->getFloat(), 0.0);
    EXPECT_TRUE (d->getMinimum()->isNull());
    EXPECT_TRUE (d->getMaximum()->isNull());
    EXPECT_EQ (d->getChoices()->size(), 0);
    EXPECT_EQ (d->getValueList()->size(), 0);
    EXPECT_EQ (d->getValueModifier(), nullptr);
    EXPECT_EQ (d->getValueConverter(), sharedFloatType->getValueConverter());
    EXPECT_FALSE (d->isTransient());

    ParameterPtr b (sharedBoolType->createParameter ("mute"));
    ASSERT_EQ (b->getChoices()->size(), 2);
    EXPECT_FALSE (b->getChoices()->getValue (0)->getBool());
    EXPECT_TRUE (b->getChoices()->getValue (1)->getBool());
    EXPECT_FALSE (b->getMinimum()->getBool());
    EXPECT_TRUE (b->getMaximum()->getBool());
    EXPECT_FALSE (b->getValue()->getBool());
    b->getValue()->setBool (true);
    EXPECT_EQ (b->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (b->getValue()->getString(), "true");

    ParameterPtr s (sharedStringType->createParameter ("name"));
    EXPECT_EQ (s->getValue()->getString(), "");
    EXPECT_FALSE (s->getValue()->isNull());

    ParameterPtr i (sharedIndirectIntType->createParameter ("count"));
    EXPECT_TRUE (i->getType()->isInt());
    EXPECT_TRUE (i->getType()->usesIndirectAccess());
    EXPECT_FALSE (sharedIntType->usesIndirectAccess());
}

TEST (Parameter, ReplaceValueSwapsTheMatchingSlotAndAlwaysInforms)
{
    auto p = makeFloatParameter();
    auto other = makeFloatParameter ("other");
    ValuePtr replacement (sharedFloatType->createValue (p.get(), kvoxControllableAPI::currentValueRole));
    replacement->setFloat (0.7);

    RecordingListener listener;
    p->addListener (&listener, true);

    auto* before = p->getValue();
    p->replaceValue (other->getValue(), other->getValue());
    EXPECT_EQ (p->getValue(), before);
    EXPECT_EQ (listener.calls, 1);

    EXPECT_EQ (p->getMaximum()->replaceWith (replacement.get()), 0);
    EXPECT_EQ (p->getMaximum(), replacement.get());
    EXPECT_EQ (listener.calls, 2);

    p->setDescription ("Gain");
    p->setHelpText ("How loud");
    p->setTransient (true);
    EXPECT_EQ (p->getDescription(), "Gain");
    EXPECT_EQ (p->getHelpText(), "How loud");
    EXPECT_TRUE (p->isTransient());
    EXPECT_EQ (listener.calls, 2);
    p->removeListener (&listener, true);
}

TEST (Parameter, NotifyingTheChoiceListMatchesTheValuesAgain)
{
    auto p = makeFloatParameter();
    p->getValue()->setFloat (2.0);
    p->getValueList()->addFloat (1.0);
    EXPECT_EQ (p->getValue()->getChoiceIndex(), -1);

    p->getChoices()->addFloat (1.0);
    p->getChoices()->addFloat (2.0);

    RecordingListener listener;
    p->addListener (&listener, true);
    EXPECT_EQ (p->getChoices()->notifyChanged (p->getChoices()), 0);
    EXPECT_EQ (p->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (p->getValueList()->getValue (0)->getChoiceIndex(), 0);
    EXPECT_EQ (listener.calls, 1);

    // Another list takes the choice list's place.
    auto other = makeFloatParameter ("other");
    other->getChoices()->addFloat (2.0);
    p->getChoices()->notifyChanged (other->getChoices());
    EXPECT_EQ (p->getChoices(), other->getChoices());
    EXPECT_EQ (p->getValue()->getChoiceIndex(), 0);
    p->removeListener (&listener, true);
}

TEST (Parameter, CopyIsIndependent)
{
    auto p = makeFloatParameter();
    p->getChoices()->addFloat (0.25);
    p->getChoices()->addFloat (4.0);
    p->getValueList()->addFloat (3.0);
    p->getDefaultValue()->setFloat (0.5);
    p->getMinimum()->setFloat (0.25);
    p->getMaximum()->setFloat (4.0);
    p->getValue()->setFloat (4.0);

    ParameterPtr copy (p->createCopy ("copy", nullptr));
    EXPECT_EQ (copy->getName(), "copy");
    EXPECT_EQ (copy->getType(), p->getType());
    EXPECT_EQ (copy->getValue()->getFloat(), 4.0);
    EXPECT_EQ (copy->getValue()->getChoiceIndex(), 1);
    EXPECT_EQ (copy->getMinimum()->getFloat(), 0.25);
    EXPECT_EQ (copy->getMaximum()->getFloat(), 4.0);
    EXPECT_EQ (copy->getDefaultValue()->getFloat(), 0.5);
    EXPECT_EQ (copy->getChoices()->size(), 2);
    EXPECT_EQ (copy->getValueList()->getValue (0)->getFloat(), 3.0);
    EXPECT_NE (copy->getValue(), p->getValue());

    copy->getValue()->setFloat (1.0);
    copy->getChoices()->addFloat (9.0);
    EXPECT_EQ (p->getValue()->getFloat(), 4.0);
    EXPECT_EQ (p->getChoices()->size(), 2);
}

TEST (Parameter, ForwardingParameterReadsAndWritesThroughItsSource)
{
    auto source = makeFloatParameter ("source");
    source->getMinimum()->setFloat (0.0);
    source->getMaximum()->setFloat (10.0);
    source->getValue()->setFloat (2.0);

    ParameterPtr forwarding (source->createForwardingParameter ("view", nullptr));
    EXPECT_EQ (forwarding->getName(), "view");
    EXPECT_NE (dynamic_cast<ForwardingFloatParameterValue*> (forwarding->getValue()), nullptr);
    EXPECT_EQ (forwarding->getValue()->getFloat(), 2.0);
    EXPECT_EQ (forwarding->getMaximum()->getFloat(), 10.0);
    EXPECT_EQ (forwarding->getMaximum()->getRole(), kvoxControllableAPI::maximumRole);
    EXPECT_EQ (forwarding->getValueList()->size(), 0);

    EXPECT_EQ (forwarding->getValue()->setFloat (12.0), 0);
    EXPECT_EQ (source->getValue()->getFloat(), 10.0);

    source->getValue()->setFloat (3.0);
    EXPECT_EQ (forwarding->getValue()->getFloat(), 3.0);

    // Another kind: the int parameter reads the double source through the converters.
    ParameterPtr asInt (source->createForwardingParameter ("int", sharedIntType));
    source->getValue()->setFloat (6.5);
    EXPECT_EQ (asInt->getValue()->getInt(), 6);
}

TEST (Parameter, InstanceCounterAndReport)
{
    const auto before = AbstractParameter::getLiveInstanceCount();
    {
        auto p = makeFloatParameter();
        EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), before + 1);
    }
    EXPECT_EQ (AbstractParameter::getLiveInstanceCount(), before);

    struct Capture : juce::Logger
    {
        void logMessage (const juce::String& m) override { lines.add (m); }
        juce::StringArray lines;
    } capture;

    juce::Logger::setCurrentLogger (&capture);
    auto& names = AbstractParameter::getInstanceNames();
    names = juce::StringArray ({ "gain", "pan", "gain", "Gain" });
    AbstractParameter::logInstanceNames();
    names.clear();
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_EQ (capture.lines, juce::StringArray ({ "currently used parameter instances:", "gain\t2", "pan\t1",
                                                   "Gain\t1" }));
}
