/*
 * Checks that an engine's parameters can be reached by string path and that such a path leads to
 * the same values its loops and prelisten chain use. The fixture builds a new engine for each
 * test, and the tests look names up through its controllable, then compare or write values and
 * read the result back from the engine's own objects. The edit loop index ties the later tests
 * together: it decides which loop the editLoop paths stand for and which loop's edit flag reads
 * true. Change notifications arrive while messages are pumped, so the test that counts them pumps
 * before and after the change.
 */
#include "audio/engine/VelorinEngineDispatcher.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Counts calls without looking at which parameter changed, so a count means something only while
// it listens to a single parameter.
struct CountingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
    int calls = 0;
};

class EngineDispatcher : public ::testing::Test
{
protected:
    // Members are built in declaration order and destroyed in reverse, so JUCE's message system
    // exists before the engine and outlives it.
    juce::ScopedJuceInitialiser_GUI gui;
    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    // A plain pointer obtained from engine, so it must stay declared after it.
    kvoxControllableAPI::Controllable* paths = engine->getControllable();
};

TEST_F (EngineDispatcher, PathsMatchExactly)
{
    EXPECT_NE (paths->getParameter ("editLoopIndex"), nullptr);
    EXPECT_NE (paths->getParameter ("triggerSwitch"), nullptr);
    EXPECT_NE (paths->getParameter ("master.masterBpm"), nullptr);
    EXPECT_NE (paths->getParameter ("master.triggerSyncSnapMode"), nullptr);
    EXPECT_NE (paths->getParameter ("loop0.outputBus"), nullptr);
    EXPECT_NE (paths->getParameter ("loop71.muted"), nullptr);
    EXPECT_NE (paths->getParameter ("editLoop.outputBus"), nullptr);

    // Near misses must give null rather than the closest match: 72 is one past the last loop, and
    // reading loop00 as a number would wrongly find loop 0. A group name alone is not a parameter
    // either.
    for (auto path : { "loop72.outputBus", "Loop0.outputBus", "loop00.outputBus", "loop0.outputBus ",
                       "master", "loop-1.outputBus", "editLoop", "" })
        EXPECT_EQ (paths->getParameter (path), nullptr) << '"' << path << '"';

    // Compares the value objects, not their contents, so a path that returned an equal copy would
    // fail.
    EXPECT_EQ (paths->getParameter ("loop3.trigger")->getValue(), engine->getLoops()[3]->getTriggerParameter()->getValue());
}

TEST_F (EngineDispatcher, PrelistenPathsReachTheAuditionChain)
{
    auto* chain = engine->getPrelistenControllable();
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain, engine->getPrelistenChain()->getControllable());

    for (auto name : { "syncToMaster", "enableCorvelOnPreListening", "sampleUrl", "totalLength", "sourceLooping",
                       "stretchFactor", "ductaraProcMode", "corvel.isEnabled", "corvel.sensitivityFactor" })
    {
        auto* forwarded = paths->getParameter ("prelisten." + juce::String (name));
        ASSERT_NE (forwarded, nullptr) << name;
        EXPECT_EQ (forwarded->getValue(), chain->getParameter (name)->getValue()) << name;
    }

    for (auto name : { "prelisten.syncToMaster", "prelisten.enableCorvelOnPreListening", "prelisten.sampleUrl" })
        EXPECT_TRUE (paths->getParameter (name)->isTransient()) << name;

    EXPECT_EQ (paths->getParameter ("prelisten"), nullptr);
    // The loops do have a gain.xyMode, but the prelisten group does not offer one.
    EXPECT_EQ (paths->getParameter ("prelisten.gain.xyMode"), nullptr);

    // A write through the path reaches the chain.
    paths->getParameter ("prelisten.syncToMaster")->getValue()->setBool (false);
    EXPECT_FALSE (engine->getPrelistenChain()->isSyncToMaster());
    // Writing both states keeps the check from passing merely because the chain already had the
    // expected setting.
    paths->getParameter ("prelisten.syncToMaster")->getValue()->setBool (true);
    EXPECT_TRUE (engine->getPrelistenChain()->isSyncToMaster());
}

TEST_F (EngineDispatcher, ListOrderAndTransientFlags)
{
    const auto& list = paths->getParameters();
    ASSERT_GT (list.size(), 2);
    EXPECT_EQ (list[0]->getName(), "editLoopIndex");
    EXPECT_EQ (list[1]->getName(), "triggerSwitch");
    EXPECT_TRUE (list[0]->isTransient());
    EXPECT_FALSE (list[1]->isTransient());
    EXPECT_TRUE (list[2]->getName().startsWith ("master."));

    // The master's names, the audition's, every loop's names, each group closed by its edit
    // flag, then the edit loop's names.
    int lastLoop = -1;
    bool inEditLoop = false, inPrelisten = false;

    for (int i = 2; i < list.size(); ++i)
    {
        const auto name = list[i]->getName();

        if (name.startsWith ("master."))
        {
            // lastLoop stays -1 until the first loop name, so this fails for a master name listed
            // after any loop.
            EXPECT_EQ (lastLoop, -1) << name;
            EXPECT_FALSE (inPrelisten) << name;
        }
        else if (name.startsWith ("prelisten."))
        {
            inPrelisten = true;
            EXPECT_EQ (lastLoop, -1) << name;
        }
        else if (name.startsWith ("editLoop."))
        {
            inEditLoop = true;
            EXPECT_TRUE (list[i]->isTransient()) << name;
        }
        else
        {
            ASSERT_TRUE (name.startsWith ("loop")) << name;
            EXPECT_FALSE (inEditLoop) << name;
            // getIntValue stops at the first character that is not a digit: "loop12.outputBus"
            // leaves "12.outputBus", which gives 12.
            const int loop = name.fromFirstOccurrenceOf ("loop", false, false).getIntValue();
            // With lastLoop at 4, only 4 (another name of the same loop) or 5 (the next loop)
            // passes. Starting from -1, the first loop must be 0.
            EXPECT_TRUE (loop == lastLoop || loop == lastLoop + 1) << name;
            lastLoop = loop;

            if (name.endsWith (".edit"))
            {
                EXPECT_TRUE (list[i]->isTransient()) << name;
            }
        }
    }

    // Since the number can only stay or rise by one, ending at 71 means that no loop was skipped.
    EXPECT_EQ (lastLoop, 71);
    EXPECT_TRUE (inPrelisten);
    EXPECT_TRUE (inEditLoop);
    EXPECT_TRUE (list.getLast()->getName().startsWith ("editLoop."));
}

TEST_F (EngineDispatcher, EditFlagsSelectButNeverUnselect)
{
    auto* index = engine->getEditLoopIndexParameter();
    EXPECT_EQ (index->getMaximum()->getInt(), 71);
    EXPECT_EQ (index->getChoices()->size(), 72);

    paths->getParameter ("loop5.edit")->getValue()->setBool (true);
    EXPECT_EQ (index->getValue()->getInt(), 5);
    EXPECT_EQ (engine->getEditLoop(), engine->getLoops()[5].get());

    // Selecting loop 5 must leave exactly one of the 72 flags reading true.
    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (paths->getParameter ("loop" + juce::String (i) + ".edit")->getValue()->getBool(), i == 5) << i;

    paths->getParameter ("loop5.edit")->getValue()->setBool (false);
    EXPECT_EQ (index->getValue()->getInt(), 5);
}

TEST_F (EngineDispatcher, EditLoopPathsFollowTheSelectionWithOneNotification)
{
    engine->getDispatcher()->setEditLoopIndex (3);
    // Looked up once while loop 3 is selected and kept across the switch, since a listener has to
    // survive a change of selection.
    auto* bus = paths->getParameter ("editLoop.outputBus");
    ASSERT_NE (bus, nullptr);
    // Lets notifications still queued from selecting loop 3 go out before the listener is added,
    // or they would be counted too.
    velorin::test::pumpMessagesFor (50);

    CountingListener listener;
    bus->addListener (&listener, false);

    engine->getDispatcher()->setEditLoopIndex (7);
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return listener.calls >= 1; }));
    // The wait above ends at the first call; this extra time gives an unwanted second one the
    // chance to show up.
    velorin::test::pumpMessagesFor (50);
    EXPECT_EQ (listener.calls, 1);

    // Reads and writes reach loop 7 and no other.
    engine->getLoops()[7]->getMutedParameter()->getValue()->setBool (true);
    EXPECT_TRUE (paths->getParameter ("editLoop.muted")->getValue()->getBool());
    paths->getParameter ("editLoop.muted")->getValue()->setBool (false);
    EXPECT_FALSE (engine->getLoops()[7]->getMutedParameter()->getValue()->getBool());
    EXPECT_FALSE (engine->getLoops()[3]->getMutedParameter()->getValue()->getBool());

    // The listener is a local and the parameter lives on with the engine, so it must be removed
    // before the test returns.
    bus->removeListener (&listener, false);
}

TEST_F (EngineDispatcher, TargetKeyAndEngineFacts)
{
    auto& key = engine->getTargetKeyParameter();
    EXPECT_EQ (key.get(), "Off");
    // Thirteen choices make 12 the last index.
    EXPECT_EQ (key.getParameter()->getChoices()->size(), 13);
    EXPECT_EQ (key.getParameter()->getChoices()->getValue (12)->getString(), "B/g#");

    EXPECT_EQ (engine->getNumOutputBuses(), 1);
    EXPECT_FALSE (engine->isMultiOutputEnabled());
    EXPECT_TRUE (engine->takePendingDragFile().isEmpty());
    EXPECT_NE (engine->getDefaultLoopState().getChildByName ("c"), nullptr);

    velorin::test::ScopedRealtimeStretching off (false);
    // The second argument decides the layout: true gave the fixture's engine one bus, false gives
    // sixteen.
    VelorinEnginePtr plugin (new VelorinEngine (nullptr, false));
    EXPECT_EQ (plugin->getNumOutputBuses(), 16);
    EXPECT_TRUE (plugin->isMultiOutputEnabled());
    // Asked again with both engines alive, to show that the second did not change the first.
    EXPECT_FALSE (engine->isMultiOutputEnabled());
}
} // namespace
