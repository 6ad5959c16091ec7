/*
 * Tests how an audio processor publishes parameters to a host and how it applies programs and
 * saved state. Most tests build a small set of parameters, attach them either as host parameters
 * or to a serializer under the prefix "s", act from one side and read the result on the other.
 * Host writes show up in the parameter at once, while changes made on the plug-in side reach the
 * host through the message thread, so those tests have to pump messages before they look. The
 * parameter objects are declared before the processor and therefore outlive it.
 */
#include "ParamsTestSupport.h"
#include "tests/common/TestAutomatedProcessor.h"

#include "params/Controllables.h"

#include <memory>
#include <vector>

using namespace kvoxControllableLib;
using velorin::test::makeParameter;
using velorin::test::ParameterDefPtr;
using velorin::test::pumpMessagesUntil;
using velorin::test::TestAutomatedProcessor;

namespace
{
using ControllablePtr = juce::ReferenceCountedObjectPtr<BasicControllable>;

// Takes one flag per parameter type, in index order, so that two snapshots can be compared as
// whole vectors.
std::vector<bool> updatesRunning()
{
    std::vector<bool> running;

    for (int i = 0; i < SharedParameterType::numTypes; ++i)
        running.push_back (SharedParameterType (i)->areUpdatesRunning());

    return running;
}

/** A few settings a subclass would register with its serializers. */
struct Settings
{
    // With a range of -2 to 2, a level v stands at (v + 2) / 4 on the host's 0 to 1 scale; the
    // initial 0.5 is therefore 0.625. The tests below rely on these numbers.
    Settings()
    {
        level->getMinimum()->setFloat (-2.0);
        level->getMaximum()->setFloat (2.0);
        level->getDefaultValue()->setFloat (0.5);
        level->getValue()->setFloat (0.5);

        for (auto* p : { level.get(), on.get(), label.get() })
            controllable->addParameter (p, false);
    }

    ControllablePtr controllable { new BasicControllable() };
    ParameterDefPtr level { makeParameter (sharedFloatType, "level") };
    ParameterDefPtr on { makeParameter (sharedBoolType, "on") };
    ParameterDefPtr label { makeParameter (sharedStringType, "label") };
};

TEST (AutomatedProcessor, ChangeTimersRunWhileAnyProcessorLives)
{
    // The earlier state is recorded, not assumed to be off, so the test also holds when something
    // else in the process keeps timers running.
    const auto before = updatesRunning();
    auto first = std::make_unique<TestAutomatedProcessor>();
    auto second = std::make_unique<TestAutomatedProcessor>();
    EXPECT_EQ (updatesRunning(), std::vector<bool> (SharedParameterType::numTypes, true));

    // The second processor is still alive, so losing the first must not stop the timers; they go
    // back to their earlier state with the last one.
    first.reset();
    EXPECT_EQ (updatesRunning(), std::vector<bool> (SharedParameterType::numTypes, true));

    second.reset();
    EXPECT_EQ (updatesRunning(), before);
}

TEST (AutomatedProcessor, PublishesInOrderAndDetachesEveryHandleWhenDestroyed)
{
    Settings settings;
    auto processor = std::make_unique<TestAutomatedProcessor>();

    // The name given here is what the host sees; an empty one falls back to the parameter's own
    // name, as the checks on getName show.
    auto* levelHandle = processor->addAutomatedParameter (settings.level.get(), "Level", nullptr);
    auto* onHandle = processor->addAutomatedParameter (settings.on.get(), {}, nullptr);
    EXPECT_EQ (processor->addAutomatedParameter (settings.label.get(), "Label", nullptr), nullptr); // text: no host form

    // The refused text parameter must leave no gap or placeholder, so the count is 2 and the
    // indexes follow the order of the successful calls. This is an ASSERT because the lines below
    // dereference both entries.
    ASSERT_EQ (processor->getParameters().size(), 2);
    EXPECT_EQ (processor->getAutomationHandles().size(), 2);
    EXPECT_EQ (processor->getParameters()[0]->getName (64), "Level");
    EXPECT_EQ (processor->getParameters()[1]->getName (64), "on"); // the parameter's own name
    EXPECT_EQ (settings.level->getAutomationHandle(), levelHandle);
    EXPECT_EQ (settings.on->getAutomationHandle(), onHandle);

    // From here on the raw handle pointers are not used again; what counts is that the parameters,
    // which live on, no longer refer to a handle.
    processor.reset();
    EXPECT_EQ (settings.level->getAutomationHandle(), nullptr);
    EXPECT_EQ (settings.on->getAutomationHandle(), nullptr);
    settings.level->getValue()->setFloat (1.0); // no listener of the processor is left
    // Pumping gives a callback that was still queued the chance to run while the processor is
    // gone.
    velorin::test::pumpMessagesFor (30);
}

TEST (AutomatedProcessor, HostChangesLandAndOtherChangesReachTheHost)
{
    Settings settings;
    TestAutomatedProcessor processor;
    processor.addAutomatedParameter (settings.level.get(), "Level", nullptr);
    processor.addAutomatedParameter (settings.on.get(), "On", nullptr);
    auto* hostLevel = processor.getParameters()[0];
    auto* hostOn = processor.getParameters()[1];

    EXPECT_FLOAT_EQ (hostLevel->getDefaultValue(), 0.625f);
    // 0.25 of the range -2 to 2 is -2 + 0.25 * 4 = -1. The parameter is read without pumping, so
    // the host's write has to land within the call.
    hostLevel->setValueNotifyingHost (0.25f);
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), -1.0);
    hostOn->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (settings.on->getValue()->getBool());

    // A change made without the host (a restored state, a program) reaches the host's value on
    // the message thread, and the host's float is not written back over the exact value.
    settings.level->getValue()->setFloat (0.3);
    settings.on->getValue()->setBool (false);
    // The switch was changed after the level, so the wait is on the switch and the level is
    // expected to have arrived by then: (0.3 + 2) / 4 = 0.575.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hostOn->getValue() == 0.0f; }));
    EXPECT_FLOAT_EQ (hostLevel->getValue(), 0.575f);
    // The comparison is exact on purpose: a value that had gone through the host's
    // single-precision float and back would no longer equal the double 0.3.
    EXPECT_EQ (settings.level->getValue()->getFloat(), 0.3);

    // The same from another thread, through the change queue.
    velorin::test::runOnOtherThread ([&] { settings.level->getValue()->setFloat (2.0); });
    // 2.0 is the top of the range, which is exactly 1 for the host.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hostLevel->getValue() == 1.0f; }));
}

TEST (AutomatedProcessor, AHostValueThatStandsForTheParametersValueIsNotEchoedBackLater)
{
    // A VST3 host calls the plug-in on its own thread while the plug-in's message thread runs: a
    // report from the message thread of what the host itself just set would reach the host's
    // wrapper concurrently with the host's next call (a restore among them).
    struct Heard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override { values.push_back (value); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<float> values;
    };

    Settings settings;
    TestAutomatedProcessor processor;
    processor.addAutomatedParameter (settings.on.get(), "On", nullptr);
    auto* hostOn = processor.getParameters()[0];
    Heard heard;
    processor.addListener (&heard);

    // The host sets 0.8 as a wrapper does (its own listeners skip the call): the switch is on,
    // and 0.8 stands for "on", so nothing is sent back.
    hostOn->setValue (0.8f);
    EXPECT_TRUE (settings.on->getValue()->getBool());
    // The wait is long because the test looks for something that must not happen; a late report
    // needs time to show up.
    velorin::test::pumpMessagesFor (300);
    // The streamed front() is evaluated only when the check fails, that is when the vector has an
    // element.
    EXPECT_TRUE (heard.values.empty()) << heard.values.front();
    // The host's own 0.8 is kept and not tidied to 1.0, although both stand for "on".
    EXPECT_FLOAT_EQ (hostOn->getValue(), 0.8f);

    // A change the host did not make still reaches it.
    settings.on->getValue()->setBool (false);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! heard.values.empty(); }));
    // Comparing the whole vector also proves that the change was reported once.
    EXPECT_EQ (heard.values, std::vector<float> { 0.0f });
    EXPECT_EQ (hostOn->getValue(), 0.0f);
    // The listener is declared after the processor and so destroyed before it; it has to be
    // removed first or the processor would keep a dangling pointer.
    processor.removeListener (&heard);
}

TEST (AutomatedProcessor, WithoutProgramsThereAreNoneAndNoCurrentOne)
{
    TestAutomatedProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (processor.getProgramName (0), "");
}

TEST (AutomatedProcessor, AProgramIsAppliedWhileProcessingIsSuspended)
{
    Settings settings;
    TestAutomatedProcessor processor;
    // The prefix given here is the part before the dot in the program texts, so "--s.level"
    // addresses the parameter "level" of this controllable.
    processor.getProgramSerializer().addControllable (settings.controllable.get(), "s");
    processor.getPrograms().set ("Soft", "--s.level=-1.5 --s.label=\"soft one\" ");
    processor.getPrograms().set ("Empty", "");
    processor.getPrograms().set ("Loud", "--s.level=2 --s.on=true ");

    // The probe is called within the write itself, so it sees whether processing is suspended at
    // the very moment a program sets the level.
    std::vector<bool> suspendedDuringApply;
    velorin::test::RecordingListener probe;
    probe.onChange = [&] (auto) { suspendedDuringApply.push_back (processor.isSuspended()); };
    velorin::test::Registration registration (settings.level.get(), &probe, true);

    EXPECT_EQ (processor.getNumPrograms(), 3);
    EXPECT_EQ (processor.getProgramName (2), "Loud");

    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), -1.5);
    EXPECT_EQ (settings.label->getValue()->getString(), "soft one");
    // A single entry means the level was written once, and true means processing was suspended at
    // that point; the next check shows that the suspension ended with the call.
    EXPECT_EQ (suspendedDuringApply, std::vector<bool> { true });
    EXPECT_FALSE (processor.isSuspended());

    // An empty program or an index outside the table only stores the index.
    for (int index : { 1, 3, -2 })
    {
        // Index 1 is the empty program, 3 is one past the last and -2 is negative; all three are
        // reported back unchanged, not clamped.
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);
    }

    // The level still has the value of program 0 and the probe has heard nothing new since.
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), -1.5);
    EXPECT_EQ (suspendedDuringApply.size(), 1u);

    // A stored index outside the table must not keep a later valid program from being applied.
    processor.setCurrentProgram (2);
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), 2.0);
    EXPECT_TRUE (settings.on->getValue()->getBool());
}

TEST (AutomatedProcessor, AProgramWithoutRegisteredSettingsChangesNothing)
{
    TestAutomatedProcessor processor;
    // No controllable is registered, so "--s.level" has no target. The index is stored all the
    // same, and a suspension must not be left behind.
    processor.getPrograms().set ("Loud", "--s.level=2 ");
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.isSuspended());
}

TEST (AutomatedProcessor, StateWithoutRegisteredSettingsLeavesTheBlockAlone)
{
    Settings settings;
    TestAutomatedProcessor processor;
    // The block starts with content so that a call which cleared it or wrote an empty state would
    // be noticed.
    juce::MemoryBlock block ("keep", 4);
    processor.getStateInformation (block);
    EXPECT_EQ (block.toString(), "keep");

    juce::MemoryBlock chunk;
    // This chunk is well formed, so it reaches the restore step and finds nothing registered
    // there.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("state"), chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), 0.5);
}

TEST (AutomatedProcessor, StateRoundTripsAndSkippedNamesStillCountAsApplied)
{
    Settings settings;
    TestAutomatedProcessor processor;
    processor.getStateSerializer().addControllable (settings.controllable.get(), "s");

    settings.level->getValue()->setFloat (1.25);
    // The ampersand has to be escaped in XML, so the text also tests that writing and reading
    // agree on escaping.
    settings.label->getValue()->setString ("A & B");
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // Both values are overwritten first; otherwise a restore that did nothing would pass.
    settings.level->getValue()->setFloat (0.0);
    settings.label->getValue()->setString ("");
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), 1.25);
    EXPECT_EQ (settings.label->getValue()->getString(), "A & B");

    // A state from a version with a parameter this one lacks is applied all the same.
    juce::MemoryBlock newer;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<state><c prefix=\"s\"><p name=\"future\" value=\"1\"/>"
                                                            "<p name=\"level\" value=\"-2.0\"/></c></state>"),
                                           newer);
    processor.setStateInformation (newer.getData(), (int) newer.getSize());
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), -2.0);
    // "future" is counted as unknown while "level", which comes after it, was still applied.
    EXPECT_EQ (processor.getStateSerializer().getLastRestoreReport().unknownNames, 1);
}

TEST (AutomatedProcessor, ABrokenOrForeignStateChunkChangesNothing)
{
    Settings settings;
    TestAutomatedProcessor processor;
    processor.getStateSerializer().addControllable (settings.controllable.get(), "s");
    settings.level->getValue()->setFloat (1.0);

    // Builds a chunk by hand: a leading number, the length of the text including its closing zero
    // byte, the text and that zero byte. This allows texts that an XmlElement could not produce.
    const auto chunkOf = [] (const juce::String& text) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return block;
    };

    // The third chunk gives 0.1 only if an entity declared in the document is expanded, and the
    // fourth nests 100 elements without closing them.
    std::vector<juce::MemoryBlock> chunks {
        juce::MemoryBlock ("not a chunk at all", 18),
        chunkOf ("<state><c prefix=\"s\"><p name=\"level\" value=\"0.1\"/></c>"), // unterminated
        chunkOf ("<!DOCTYPE state [<!ENTITY v \"0.1\">]><state><c prefix=\"s\"><p name=\"level\" value=\"&v;\"/></c></state>"),
        chunkOf (juce::String::repeatedString ("<c>", 100) + "<p name=\"level\" value=\"0.1\"/>"),
    };

    // A length field that claims more than the block holds reads only what is there.
    auto truncated = chunkOf ("<state><c prefix=\"s\"><p name=\"level\" value=\"0.1\"/></c></state>");
    // 20 bytes are the two 4-byte numbers and 12 characters of text, "<state><c pr", while the
    // length field still claims the whole document.
    truncated.setSize (20);
    chunks.push_back (truncated);

    for (const auto& chunk : chunks)
    {
        // The level is 1.0 beforehand and the chunks that carry a value carry 0.1, so a partly
        // applied chunk would show.
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), 1.0) << chunk.toString();
    }

    processor.setStateInformation (nullptr, 0);
    EXPECT_DOUBLE_EQ (settings.level->getValue()->getFloat(), 1.0);
}

TEST (AutomatedProcessor, ChannelsAreNamedByNumberAndPaired)
{
    TestAutomatedProcessor processor;
    // JUCE marks the channel name functions as deprecated; the warning is silenced around these
    // calls alone.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (processor.getOutputChannelName (0), "1");
    // Names count from 1 while indexes count from 0, so index 31 is "32".
    EXPECT_EQ (processor.getInputChannelName (31), "32");
    EXPECT_TRUE (processor.isOutputChannelStereoPair (3));
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
}
} // namespace
