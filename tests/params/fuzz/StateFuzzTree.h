#pragma once

#include "params/Controllables.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"
#include "params/XmlStateSerializer.h"

namespace velorin::test::fuzz
{
/** The parameter tree the saved-state fuzz target restores into: a loop's worth of every value
    kind (bool, int, double with limits, text, a value list, a null text) under the prefix
    "loop0" and a master tempo under "master". */
struct StateFuzzTree
{
    StateFuzzTree()
    {
        gain->getMinimum()->setFloat (0.0);
        gain->getMaximum()->setFloat (2.0);
        slices->getMinimum()->setInt (1);
        slices->getMaximum()->setInt (64);

        for (auto* p : { gain.get(), slices.get(), mute.get(), title.get(), snapTimes.get(), comment.get() })
            loop->addParameter (p, false);

        master->addParameter (tempo.get(), false);
        serializer->addControllable (loop.get(), "loop0");
        serializer->addControllable (master.get(), "master");
        reset();
    }

    /** Puts back the values every input starts from. */
    void reset()
    {
        gain->getValue()->setFloat (0.5);
        slices->getValue()->setInt (4);
        mute->getValue()->setBool (false);
        title->getValue()->setString ("Loop");
        snapTimes->getValueList()->clear();
        snapTimes->getValueList()->addFloat (0.25);
        snapTimes->getValueList()->addFloat (1.5);
        comment->getValue()->setNull();
        tempo->getValue()->setFloat (120.0);
    }

    using ParameterDefPtr = kvoxControllableAPI::ParameterDefPtr;
    using ControllablePtr = juce::ReferenceCountedObjectPtr<kvoxControllableLib::BasicControllable>;

    ControllablePtr loop { new kvoxControllableLib::BasicControllable() };
    ControllablePtr master { new kvoxControllableLib::BasicControllable() };
    ParameterDefPtr gain { kvoxControllableLib::sharedFloatType->createParameter ("gain") };
    ParameterDefPtr slices { kvoxControllableLib::sharedIntType->createParameter ("slices") };
    ParameterDefPtr mute { kvoxControllableLib::sharedBoolType->createParameter ("mute") };
    ParameterDefPtr title { kvoxControllableLib::sharedStringType->createParameter ("title") };
    ParameterDefPtr snapTimes { kvoxControllableLib::sharedFloatType->createParameter ("snapTimes") };
    ParameterDefPtr comment { kvoxControllableLib::sharedStringType->createParameter ("comment") };
    ParameterDefPtr tempo { kvoxControllableLib::sharedFloatType->createParameter ("tempo") };
    juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::XmlStateSerializer> serializer {
        new kvoxControllableToolbox::XmlStateSerializer()
    };
};
} // namespace velorin::test::fuzz
