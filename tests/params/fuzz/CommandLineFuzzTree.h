/*
 * Builds eight parameters on three controllables and registers those with one serializer, so that
 * a program line can be loaded into live values and saved back. The fuzz target keeps one instance
 * for all its inputs, loads each input through the serializer and calls reset() when done with it.
 * Its round-trip check calls toDefaults() between a save and the load of that line, so the load
 * has to bring the values back by itself.
 */
#pragma once

#include "params/CommandLineStateSerializer.h"
#include "params/Controllables.h"
#include "params/ParameterTypes.h"
#include "params/ParameterValues.h"

namespace velorin::test::fuzz
{
/** The parameter tree the program-line fuzz target applies its input to: every value kind and two
    indirect-access value lists under "loop0", a tempo under "master" and a switch registered
    with the empty prefix. */
struct CommandLineFuzzTree
{
    CommandLineFuzzTree()
    {
        // The limits go in before reset() writes the first values, which lie inside them: 0.5 in 0
        // to 2, and 4 in 1 to 64.
        gain->getMinimum()->setFloat (0.0);
        gain->getMaximum()->setFloat (2.0);
        slices->getMinimum()->setInt (1);
        slices->getMaximum()->setInt (64);

        for (auto* p : { gain.get(), slices.get(), mute.get(), title.get(), tags.get(), snapTimes.get() })
            loop->addParameter (p, false);

        master->addParameter (tempo.get(), false);
        root->addParameter (triggerSwitch.get(), false);
        serializer->addControllable (loop.get(), "loop0");
        serializer->addControllable (master.get(), "master");
        // With the empty prefix the switch goes by its bare name, --triggerSwitch, where the gain
        // is --loop0.gain.
        serializer->addControllable (root.get(), {});
        reset();
    }

    /** Puts back the values every input starts from. */
    void reset()
    {
        gain->getValue()->setFloat (0.5);
        slices->getValue()->setInt (4);
        mute->getValue()->setBool (true);
        title->getValue()->setString ("Loop one");
        // addString() appends, so without the clear the list would grow by two entries with every
        // input. The space in "a b" makes that entry need quotes on the line.
        tags->getValueList()->clear();
        tags->getValueList()->addString ("a b");
        tags->getValueList()->addString ("$x");
        snapTimes->getValueList()->clear();
        snapTimes->getValueList()->addFloat (0.25);
        tempo->getValue()->setFloat (120.0);
        triggerSwitch->getValue()->setBool (true);
    }

    /** Every value at its default and the lists empty: what an all-default line describes. */
    void toDefaults()
    {
        // A parameter added to the tree has to be named here as well as in the constructor and in
        // reset().
        for (auto* p : { gain.get(), slices.get(), mute.get(), title.get(), tags.get(), snapTimes.get(), tempo.get(),
                         triggerSwitch.get() })
        {
            if (auto* list = p->getValueList())
                list->clear();

            p->getValue()->setFromValue (p->getDefaultValue());
        }
    }

    using ParameterDefPtr = kvoxControllableAPI::ParameterDefPtr;
    using ControllablePtr = juce::ReferenceCountedObjectPtr<kvoxControllableLib::BasicControllable>;

    ControllablePtr loop { new kvoxControllableLib::BasicControllable() };
    ControllablePtr master { new kvoxControllableLib::BasicControllable() };
    ControllablePtr root { new kvoxControllableLib::BasicControllable() };
    ParameterDefPtr gain { kvoxControllableLib::sharedFloatType->createParameter ("gain") };
    ParameterDefPtr slices { kvoxControllableLib::sharedIntType->createParameter ("slices") };
    ParameterDefPtr mute { kvoxControllableLib::sharedBoolType->createParameter ("mute") };
    ParameterDefPtr title { kvoxControllableLib::sharedStringType->createParameter ("title") };
    ParameterDefPtr tags { kvoxControllableLib::sharedIndirectStringType->createParameter ("tags") };
    ParameterDefPtr snapTimes { kvoxControllableLib::sharedIndirectFloatType->createParameter ("snapTimes") };
    ParameterDefPtr tempo { kvoxControllableLib::sharedFloatType->createParameter ("tempo") };
    ParameterDefPtr triggerSwitch { kvoxControllableLib::sharedBoolType->createParameter ("triggerSwitch") };
    // Declared last, so on destruction its reference is released before those of the controllables
    // and parameters.
    juce::ReferenceCountedObjectPtr<kvoxControllableToolbox::CommandLineStateSerializer> serializer {
        new kvoxControllableToolbox::CommandLineStateSerializer()
    };
};
} // namespace velorin::test::fuzz
