/*
 * Checks that each loop's nine engine parameters reach a host under fixed names and IDs, and that
 * changes travel both ways. One engine and one processor serve the whole suite, with a flat host
 * index: index / 9 is the loop and index % 9 the position in the two name lists. Host writes land
 * in the engine at once, while engine changes reach the host through the message loop. As the
 * engine is shared, a test that changes a value has to allow for the tests that run after it.
 */
#include "app/plugin/VelorinHostParameters.h"
#include "audio/engine/VelorinEngine.h"
#include "tests/common/TestAutomatedProcessor.h"
#include "tests/common/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using kvoxControllableAPI::Parameter;

// The two lists run in parallel: entry n here is the host's word for path n in the next list.
// Their order fixes the host index of each parameter, so an entry moved in one list must move in
// the other.
const juce::StringArray suffixes { "Begin", "Length", "Volume", "Pan", "Cutoff", "Resonance", "Reverse", "Resampling", "Finetuning" };
const juce::StringArray names { "nextBeginLoop",           "nextLoopLength",       "gain.xyMode",
                                "balance.xyMode",          "filterFrequency.xyMode", "filterQ.xyMode",
                                "globalReverse",           "resamplingRatio.xyMode", "resamplingRatio.fine" };

/** One plug-in-build engine with its nine parameters per loop published on a test host processor,
    shared by the tests (an engine with its 72 loops takes a while to build). */
class HostParameters : public ::testing::Test
{
protected:
    // Runs once, before the first test. The publish call returns how many parameters it added,
    // which a test compares with the processor's own list.
    static void SetUpTestSuite()
    {
        engine = new VelorinEngine (nullptr, false);
        processor = std::make_unique<velorin::test::TestAutomatedProcessor>();
        published = VelorinHostParameters::publish (*processor, *engine);
    }

    // The processor's parameters write into the engine's, so the processor goes before the engine
    // reference is dropped.
    static void TearDownTestSuite()
    {
        processor.reset();
        engine = nullptr;
    }

    // Turns a host index into the engine parameter behind it. Index 300 is loop 300 / 9 = 33 with
    // entry 300 % 9 = 3, which gives "loop33.balance.xyMode".
    static Parameter* enginePath (int index)
    {
        return engine->getControllable()->getParameter ("loop" + juce::String (index / VelorinHostParameters::numPerLoop) + "."
                                                        + names[index % VelorinHostParameters::numPerLoop]);
    }

    static juce::AudioProcessorParameter* host (int index) { return processor->getParameters()[index]; }

    /** The value a host position stands for: linear over the range, or the choice at that index. */
    static double valueAt (Parameter& parameter, float position)
    {
        // Positions spread evenly over the choices: with 5 choices, 0.49 * 4 = 1.96 rounds to
        // index 2. An empty choice list counts as a continuous range.
        if (auto* choices = parameter.getChoices(); choices != nullptr && choices->size() > 0)
            return choices->getValue (juce::roundToInt (position * (float) (choices->size() - 1)))->getFloat();

        const auto minimum = parameter.getMinimum()->getFloat();
        return minimum + (double) position * (parameter.getMaximum()->getFloat() - minimum);
    }

    /** The host position of a value: linear over the range, or the index among the choices. */
    static double positionOf (Parameter& parameter, double value)
    {
        if (auto* choices = parameter.getChoices(); choices != nullptr && choices->size() > 0)
        {
            // Choices are compared with a small tolerance because they are floating-point values.
            // A single choice has position 0, which avoids a division by zero. A value that
            // matches no choice gives -1, which no host position equals, so the caller's
            // comparison fails.
            for (int i = 0; i < choices->size(); ++i)
                if (std::abs (choices->getValue (i)->getFloat() - value) < 1.0e-5)
                    return choices->size() > 1 ? (double) i / (choices->size() - 1) : 0.0;

            return -1.0;
        }

        // The inverse of valueAt for a continuous range; the maximum must differ from the minimum.
        const auto minimum = parameter.getMinimum()->getFloat();
        return (value - minimum) / (parameter.getMaximum()->getFloat() - minimum);
    }

    static inline juce::ReferenceCountedObjectPtr<VelorinEngine> engine;
    static inline std::unique_ptr<velorin::test::TestAutomatedProcessor> processor;
    static inline int published = 0;
};

TEST_F (HostParameters, TemplatesPairPathsWithNamesInOrder)
{
    // In a template "$" stands for the loop: its number in the path, its key name in the host
    // name. Loop 13 turns "loop$.gain.xyMode" and "$ Volume" into "loop13.gain.xyMode" and "C#2
    // Volume".
    const auto templates = VelorinHostParameters::createTemplates();
    ASSERT_EQ (templates.size(), 9);

    for (int i = 0; i < templates.size(); ++i)
    {
        EXPECT_EQ (templates.getAllKeys()[i], "loop$." + names[i]);
        EXPECT_EQ (templates.getAllValues()[i], "$ " + suffixes[i]);
    }
}

TEST_F (HostParameters, NinePerLoopNamedByKeyWithTheNameAsID)
{
    ASSERT_EQ (published, 648);
    ASSERT_EQ (processor->getParameters().size(), 648);

    // Loop 0 is C1 and each loop is one semitone higher: 13 * 9 + 2 is loop 13, an octave and a
    // semitone up, so C#2. The last index, 647 = 71 * 9 + 8, is loop 71, B6.
    const std::pair<int, const char*> named[] { { 0, "C1 Begin" }, { 8, "C1 Finetuning" }, { 9, "C#1 Begin" },
                                                { 13 * 9 + 2, "C#2 Volume" }, { 33 * 9 + 3, "A3 Pan" }, { 647, "B6 Finetuning" } };

    for (const auto& [index, name] : named)
        EXPECT_EQ (host (index)->getName (64), name) << index;

    for (int i = 0; i < 648; ++i)
    {
        // The ID is the same text as the name. Plug-in wrappers identify a parameter to the host
        // by its ID, so a changed key name or suffix would cut saved automation off from its
        // parameter.
        const auto expected = VelorinEngine::getLoopKeyName (i / 9) + " " + suffixes[i % 9];
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (host (i));
        ASSERT_NE (withID, nullptr) << i;
        EXPECT_EQ (withID->paramID, expected) << i;
        EXPECT_EQ (withID->name, expected) << i;
        EXPECT_EQ (host (i)->getParameterIndex(), i);
        // A comparison of pointers: the automation handle must hold the very value object found
        // under the engine path, not one that happens to be equal.
        EXPECT_EQ (processor->getAutomationHandles()[i]->getParameter()->getValue(), enginePath (i)->getValue()) << i;
    }
}

TEST_F (HostParameters, ReverseIsAHostSwitch)
{
    // 14 * 9 + 6 = 132: loop 14 is D2, and entry 6 is Reverse.
    const int index = 14 * 9 + 6;
    auto* reverse = dynamic_cast<juce::AudioParameterBool*> (host (index));
    ASSERT_NE (reverse, nullptr);
    EXPECT_EQ (reverse->paramID, "D2 Reverse");

    auto* engineValue = engine->getControllable()->getParameter ("loop14.globalReverse")->getValue();
    reverse->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (engineValue->getBool());
    // The neighbouring loop stays as it was, so an index that is off by one loop would show here.
    EXPECT_FALSE (engine->getControllable()->getParameter ("loop15.globalReverse")->getValue()->getBool());
    reverse->setValueNotifyingHost (0.0f);
    EXPECT_FALSE (engineValue->getBool());
}

TEST_F (HostParameters, EveryHostChangeLandsOnItsEnginePath)
{
    // Taken before the loop below writes to the parameters and compared after it: a new value must
    // not rename anything.
    const auto idsBefore = [] {
        juce::StringArray ids;
        for (auto* p : processor->getParameters())
            ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);
        return ids;
    }();

    for (int i = 0; i < 648; ++i)
    {
        auto* parameter = enginePath (i);
        ASSERT_NE (parameter, nullptr) << i;
        auto* value = parameter->getValue();
        const auto saved = value->getFloat();

        if (i % 9 == 6)
        {
            EXPECT_EQ (host (i)->getDefaultValue(), parameter->getDefaultValue()->getBool() ? 1.0f : 0.0f);
            continue; // the switch has a test of its own
        }

        // Entries 0 and 1, Begin and Length, have choices; the others have none and are linear.
        EXPECT_EQ (parameter->getChoices()->size() > 0, i % 9 <= 1) << i;
        auto* hostFloat = dynamic_cast<juce::AudioParameterFloat*> (host (i));
        ASSERT_NE (hostFloat, nullptr) << i;
        EXPECT_EQ (hostFloat->range.start, 0.0f);
        EXPECT_EQ (hostFloat->range.end, 1.0f);
        EXPECT_NEAR (host (i)->getDefaultValue(), positionOf (*parameter, parameter->getDefaultValue()->getFloat()), 1.0e-6) << i;

        // Just below the middle: a centre snap would move it to 0.5. The host's write lands as the
        // same write made on the engine path would. Begin and Length offer the loop's snap grid as
        // their choices, which the host steps through by index.
        for (const float position : { 0.49f, 0.0f, 1.0f, 0.25f })
        {
            // The engine may adjust what it is given, so the expected value is found by making the
            // same write directly and reading the result. That allows an exact comparison with the
            // host's write.
            value->setFloat (valueAt (*parameter, position));
            const auto expected = value->getFloat();
            // Put back first, so that the host's write has to make the change itself; otherwise
            // the value would already be there and the check would prove little.
            value->setFloat (saved);

            host (i)->setValueNotifyingHost (position);
            EXPECT_EQ (value->getFloat(), expected) << host (i)->getName (64) << " at " << position;
        }

        if (i % 9 > 1) // the others have no choices: linear over the range
        {
            // Relies on 0.25 being the last position in the list above.
            EXPECT_NEAR (positionOf (*parameter, value->getFloat()), 0.25, 1.0e-6) << host (i)->getName (64);
        }

        value->setFloat (saved);
    }

    juce::StringArray idsAfter;
    for (auto* p : processor->getParameters())
        idsAfter.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    EXPECT_EQ (idsAfter, idsBefore);
}

TEST_F (HostParameters, AnEngineChangeReachesTheHost)
{
    const int index = 33 * 9 + 3; // A3 Pan
    auto* pan = enginePath (index);
    const auto minimum = pan->getMinimum()->getFloat();
    const auto maximum = pan->getMaximum()->getFloat();
    const auto target = minimum + 0.75 * (maximum - minimum);

    pan->getValue()->setFloat (target);
    // Engine changes reach the host parameter through the message thread, so the test has to pump.
    // The host holds a float, hence the tolerance.
    EXPECT_TRUE (velorin::test::pumpMessagesUntil ([&] { return std::abs (host (index)->getValue() - 0.75f) < 1.0e-6f; }));
    // The host's rounded float must not travel back: the engine still holds exactly the double
    // written above.
    EXPECT_EQ (pan->getValue()->getFloat(), target);

    auto* reverse = engine->getControllable()->getParameter ("loop71.globalReverse");
    reverse->getValue()->setBool (true);
    // 647 - 2 = 645 = 71 * 9 + 6, the Reverse switch of loop 71.
    EXPECT_TRUE (velorin::test::pumpMessagesUntil ([&] { return host (647 - 2)->getValue() == 1.0f; }));
    reverse->getValue()->setBool (false);
    EXPECT_TRUE (velorin::test::pumpMessagesUntil ([&] { return host (647 - 2)->getValue() == 0.0f; }));
}
} // namespace
