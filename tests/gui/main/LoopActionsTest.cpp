/*
 * Drives the undoable loop actions against a live engine and checks what each one writes, restores
 * and leaves alone. A typical test fills slots with bank samples, performs an action as one
 * transaction, then compares parameters, rendered audio or a text snapshot of the loop before and
 * after undo and redo. Samples are prepared in the background, so a slot has to be awaited before
 * its state is compared with a snapshot or its output is measured. Most actions belong to the undo
 * manager once performed; a few tests keep one on the stack to call its perform and undo directly
 * and read their results.
 */
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "gui/main/LoopActions.h"
#include "params/XmlStateSerializer.h"
#include "settings/VelorinSettings.h"
#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

#include <cmath>

using velorin::test::GuiTest;
using velorin::test::TestBank;

namespace
{
/** The loop's state as its snapshot holds it, without its play state. */
juce::String loopState (VelorinEngine& engine, int index)
{
    auto state = kvoxControllableToolbox::createControllableStateXml (engine.getLoops()[index]->getControllable());

    for (auto* c : state.getChildWithTagNameIterator ("c"))
        for (auto* p = c->getFirstChildElement(); p != nullptr;)
        {
            // The successor is fetched first because removing with true deletes p, after which it
            // can no longer be asked for its neighbour.
            auto* next = p->getNextElement();
            const auto name = p->getStringAttribute ("name");

            // These three change with playback, so a snapshot taken before a trigger would
            // otherwise differ from one taken after it even when undo restored every setting.
            if (name == "trigger" || name == "playing" || name == "samplesPlayedInLoop")
                c->removeChildElement (p, true);

            p = next;
        }

    return state.toString();
}

class LoopActions : public GuiTest
{
protected:
    /** Performs the action as one named transaction of the player's undo manager. */
    bool perform (juce::UndoableAction* action, const juce::String& name = "Action")
    {
        // Without a new transaction the undo manager would add this action to the previous one,
        // and a single undo() would take both back.
        undoManager().beginNewTransaction (name);
        // The undo manager takes ownership here and deletes the action at once if its perform
        // returns false, so the caller must not use the pointer after a failure.
        return undoManager().perform (action);
    }

    // Returns an action nobody owns yet; pass it to perform(), which hands it to the undo manager.
    // The default pitch, noPitch, makes the action ignore the formant argument as well.
    LoadSampleFromFileAction* load (int slot, int sample, bool* report = nullptr, int pitch = LoadSampleFromFileAction::noPitch,
                                    double formant = 1.0)
    {
        return new LoadSampleFromFileAction (engine(), slot, engine().getEditLoopIndexParameter(), TestBank::url (sample), report,
                                             pitch, formant);
    }

    /** Loads a bank sample into the slot outside the undo history and waits for it. */
    void give (int slot, int sample)
    {
        // Writing the parameter directly records no transaction, so the first undo() in a test
        // reverts the action under test and not this setup.
        parameter ("loop" + juce::String (slot) + ".fileName").getValue()->setString (TestBank::url (sample));
        ASSERT_TRUE (awaitLoopReady (slot));
    }

    /** The frequency (Hz) and level the output has after the first blocks. */
    std::pair<double, double> listen()
    {
        const auto out = renderBlocks (60);
        // The first 20 of the 60 blocks are left out so that start-up and fades do not count. With
        // blocks of 512 samples that skips 10240 samples and measures the remaining 20480, a
        // little under half a second at 44100 Hz.
        const std::size_t first = 20 * 512, count = out.size() - first;
        const double level = velorin::test::rmsLevel (out, first);
        // Counting zero crossings means nothing in near silence, so a level of 0.01 or less
        // reports 0 Hz. The measured frequency is in cycles per sample, hence the factor 44100.
        const double hz = level > 0.01 ? velorin::test::zeroCrossingFrequency (out, first, count) * 44100.0 : 0.0;
        return { hz, level };
    }
};
} // namespace

TEST_F (LoopActions, ABankSampleLoadedIntoSlot5SoundsUndoBringsSilenceAndTheOldStateRedoTheSound)
{
    const auto before = loopState (engine(), 5);
    // Starts as the opposite of the expected value, so the check below fails if the action never
    // writes the flag.
    bool limitReached = true;

    ASSERT_TRUE (perform (load (5, 5, &limitReached), "Load Sample"));
    EXPECT_FALSE (limitReached) << "the report flag is written on the first perform";
    EXPECT_EQ (text ("loop5.fileName"), TestBank::url (5));
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 5);
    ASSERT_TRUE (awaitLoopReady (5));

    trigger (5, true);
    auto [hz, level] = listen();
    EXPECT_NEAR (hz, TestBank::samples()[5].frequencyHz, 5.0);
    EXPECT_GT (level, 0.1);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (text ("loop5.fileName"), "");
    ASSERT_TRUE (awaitLoopReady (5));
    // The slot was triggered after the first snapshot; the two texts can still match because
    // loopState() drops the play state.
    EXPECT_EQ (loopState (engine(), 5), before) << "the whole loop state is back";
    EXPECT_TRUE (engine().getLoops()[5]->getPendingTrigger()) << "undo neither starts nor stops a loop";
    // The trigger is still pending, so this silence comes from the slot having no sample and not
    // from a stopped loop.
    EXPECT_LT (listen().second, 1.0e-4);

    ASSERT_TRUE (undoManager().redo());
    ASSERT_TRUE (awaitLoopReady (5));
    // No new trigger is sent: the one set before the undo is still in force, so the reloaded
    // sample must sound by itself.
    std::tie (hz, level) = listen();
    EXPECT_NEAR (hz, TestBank::samples()[5].frequencyHz, 5.0);
    EXPECT_GT (level, 0.1);
}

TEST_F (LoopActions, UndoOfALoadRestoresThePreviousSampleAndRedoTakesAFreshSnapshot)
{
    give (3, 0);
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.25);
    const auto before = loopState (engine(), 3);

    auto* action = load (3, 6);
    ASSERT_TRUE (perform (action));
    ASSERT_TRUE (awaitLoopReady (3));
    ASSERT_TRUE (undoManager().undo());
    ASSERT_TRUE (awaitLoopReady (3));
    EXPECT_EQ (text ("loop3.fileName"), TestBank::url (0));
    EXPECT_EQ (loopState (engine(), 3), before);

    // Changed between undo and redo: the redo's snapshot holds the change, so a second undo brings it.
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.5);
    ASSERT_TRUE (undoManager().redo());
    // The first perform saved 0.25 and the redo saved 0.5. Getting 0.5 back proves that each
    // perform replaces the snapshot; a snapshot kept from the first perform would give 0.25.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_DOUBLE_EQ (number ("loop3.gain.xyMode"), 0.5);
}

TEST_F (LoopActions, PitchOutsideAnOctaveLeavesPitchAndFormantAndAPitchInsideSetsBothAndSchedulesPreparation)
{
    give (5, 0);
    parameter ("loop5.pitchSemitones.xyMode").getValue()->setInt (3);
    parameter ("loop5.formantFactor.xyMode").getValue()->setFloat (1.25);
    // Setting the pitch can start another preparation, so the slot is awaited again before the
    // load under test.
    ASSERT_TRUE (awaitLoopReady (5));

    // The formant of 0.5 must have no effect here, because the action applies it only together
    // with a pitch inside the octave.
    ASSERT_TRUE (perform (load (5, 1, nullptr, LoadSampleFromFileAction::noPitch, 0.5)));
    EXPECT_EQ (parameter ("loop5.pitchSemitones.xyMode").getValue()->getInt(), 3);
    EXPECT_DOUBLE_EQ (number ("loop5.formantFactor.xyMode"), 1.25);
    ASSERT_TRUE (awaitLoopReady (5));

    ASSERT_TRUE (perform (load (5, 0, nullptr, 7, 0.75)));
    EXPECT_EQ (parameter ("loop5.pitchSemitones.xyMode").getValue()->getInt(), 7);
    EXPECT_DOUBLE_EQ (number ("loop5.formantFactor.xyMode"), 0.75);
    // Read straight after the perform, before any wait gives the preparation time to finish.
    EXPECT_TRUE (flag ("loop5.adjusting")) << "a preparation is due";
}

TEST_F (LoopActions, PitchCorrectionFollowsTheAuditionWithinTheLimitAndNeverForRhythmicItems)
{
    auto* settings = VelorinSettings::getInstance();
    // The settings object is a singleton that outlives this test, so its limit is remembered here
    // and put back at the end.
    const int limitBefore = settings->maxCorvelInstanceCount.get();
    settings->maxCorvelInstanceCount.set (4);

    // One load into slot 5: othersOn is how many other loops already have correction on, slotOn
    // whether slot 5 has it before the load, expectReport the value the limit flag must get, and
    // expectOn the slot's correction afterwards.
    struct Case
    {
        const char* what;
        juce::String source;
        int othersOn;
        bool slotOn, expectReport, expectOn;
    };
    const juce::String bass = TestBank::url (0), drums = TestBank::url (2), effect = TestBank::url (7);
    // With the limit at 4, four others leave no room, and three others plus the slot itself also
    // count as 4, so the load reports the limit and switches the slot off. Two others plus the
    // slot make 3, which is allowed. The last four rows never ask for correction, so they switch
    // it off without reporting a limit.
    const Case cases[] = {
        { "melodic, room left", bass, 0, false, false, true },
        { "melodic, limit reached by others", bass, 4, false, true, false },
        { "melodic, limit reached with the slot itself", bass, 3, true, true, false },
        { "melodic, slot on below the limit", bass, 2, true, false, true },
        { "drums", drums, 0, false, false, false },
        { "effects", effect, 0, false, false, false },
        { "plain file", "/no/such/take.wav", 0, false, false, false },
        { "user sample", "usersample:Mine/Loops/take.wav", 0, false, false, false },
    };

    auto* audition = engine().getPrelistenControllable()->getParameter ("corvel.isEnabled");
    ASSERT_NE (audition, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Every loop is written in each round, so nothing left on by the previous case counts
        // towards the limit. With othersOn at 4, loops 10 to 13 are on.
        for (int i = 0; i < VelorinEngine::numLoops; ++i)
            parameter ("loop" + juce::String (i) + ".corvel.isEnabled").getValue()->setBool ((i >= 10 && i < 10 + c.othersOn) || (i == 5 && c.slotOn));

        audition->getValue()->setBool (true);
        // Preset to the wrong answer, so a flag that is never written fails the case.
        bool report = ! c.expectReport;
        auto* action = new LoadSampleFromFileAction (engine(), 5, engine().getEditLoopIndexParameter(), c.source, &report);
        audition->getValue()->setBool (false); // captured at construction, not at perform
        // The action may be inspected here because it still belongs to the test; perform() hands
        // it over below.
        EXPECT_TRUE ((bool) action->getCorvelState().getProperty ("corvel.isEnabled"));

        ASSERT_TRUE (perform (action));
        EXPECT_EQ (report, c.expectReport);
        EXPECT_EQ (flag ("loop5.corvel.isEnabled"), c.expectOn);
    }

    settings->maxCorvelInstanceCount.set (limitBefore);
}

TEST_F (LoopActions, TheReportFlagIsWrittenOnlyByTheFirstPerform)
{
    // Under the address sanitizer a write into the finished frame would be caught.
    {
        // The flag lives on the heap and dies with this block, so the action's stored pointer is
        // dangling by the time redo performs it again. The action has to drop or ignore it after
        // the first perform.
        auto flagOwner = std::make_unique<bool> (true);
        ASSERT_TRUE (perform (load (5, 0, flagOwner.get())));
        EXPECT_FALSE (*flagOwner);
    }

    ASSERT_TRUE (undoManager().undo());
    ASSERT_TRUE (undoManager().redo());
    EXPECT_EQ (text ("loop5.fileName"), TestBank::url (0));
}

TEST_F (LoopActions, SamplerAndChromaticMapsPitchTheSlot)
{
    // The expected ratio is 2 to the power offset / 12: -12 gives 0.5, 0 gives 1, and 7 gives
    // about 1.4983. That last value is rounded, hence the tolerance of 1.0e-4.
    const std::pair<int, double> sampler[] = { { -12, 0.5 }, { 0, 1.0 }, { 7, 1.4983 } };

    for (const auto& [offset, ratio] : sampler)
    {
        ASSERT_TRUE (perform (new SamplerMapAction (engine(), 4, 2, offset)));
        EXPECT_NEAR (number ("loop4.resamplingRatio.xyMode"), ratio, 1.0e-4) << offset;
        EXPECT_EQ (text ("loop4.timeStretchType"), "Pitch Speed");
        EXPECT_TRUE (flag ("loop4.freeMode"));
    }

    for (const int k : { -12, 0, 5, 12 })
    {
        ASSERT_TRUE (perform (new ChromaticMapAction (engine(), 6, 2, k)));
        EXPECT_EQ (parameter ("loop6.pitchSemitones.xyMode").getValue()->getInt(), k);
        EXPECT_TRUE (flag ("loop6.adjusting"));
    }

    // Each offset was its own transaction, so one undo takes back only the 12 and the slot returns
    // to the 5 set before it.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (parameter ("loop6.pitchSemitones.xyMode").getValue()->getInt(), 5);
}

TEST_F (LoopActions, SliceMapSetsOneSliceAndLeavesTheRangeWithoutSlices)
{
    // The slice grid belongs to loop 2, the source of the slice actions below; the slots 7, 8 and
    // 9 receive the result.
    auto* times = parameter ("loop2.loopSnapTimes").getValueList();
    const auto setTimes = [times] (std::initializer_list<double> values) {
        times->clear();
        for (const double v : values)
            times->addFloat (v);
    };

    // Five times bound four slices. Offset 3 picks 0.75 to 1.0, and an end at 1.0 is stored as
    // 0.0, the loop's wrap point, while the length stays 1.0 - 0.75 = 0.25.
    setTimes ({ 0.0, 0.25, 0.5, 0.75, 1.0 });
    ASSERT_TRUE (perform (new SliceMapAction (engine(), 7, 2, 3)));
    EXPECT_DOUBLE_EQ (number ("loop7.beginLoopFraction"), 0.75);
    EXPECT_DOUBLE_EQ (number ("loop7.endLoopFraction"), 0.0);
    EXPECT_DOUBLE_EQ (number ("loop7.nextLoopLength"), 0.25);
    EXPECT_DOUBLE_EQ (number ("loop7.nextEndLoop"), 0.0);

    ASSERT_TRUE (perform (new SliceMapAction (engine(), 8, 2, 1)));
    EXPECT_DOUBLE_EQ (number ("loop8.beginLoopFraction"), 0.25);
    EXPECT_DOUBLE_EQ (number ("loop8.endLoopFraction"), 0.5);

    // Offsets outside the slices and grids without a slice change nothing (no modulo by zero).
    const auto untouched = loopState (engine(), 9);
    // With four slices the valid offsets are 0 to 3, so 4 is the first one past the end. The
    // action still returns true, which means that it is recorded even though it changes nothing.
    for (const int offset : { -1, 4, 100 })
        ASSERT_TRUE (perform (new SliceMapAction (engine(), 9, 2, offset)));

    // A single time marks a start without an end and therefore bounds no slice, just like the
    // empty list after it.
    setTimes ({ 0.0 });
    ASSERT_TRUE (perform (new SliceMapAction (engine(), 9, 2, 0)));
    setTimes ({});
    ASSERT_TRUE (perform (new SliceMapAction (engine(), 9, 2, 0)));
    EXPECT_EQ (loopState (engine(), 9), untouched);
}

TEST_F (LoopActions, ExtractLoopStateRenamesOneLoopAndSkipsOtherControllables)
{
    const auto state = juce::parseXML ("<state><c prefix=\"engine\"><p name=\"loop3.gain.xyMode\" value=\"0.5\"/>"
                                       "<p name=\"loop3.fileName\" value=\"a\"/><p name=\"loop4.gain.xyMode\" value=\"1\"/>"
                                       "<p name=\"master.masterBpm\" value=\"90\"/></c>"
                                       "<c prefix=\"other\"><p name=\"loop3.gain.xyMode\" value=\"2\"/></c></state>");
    // Only the two loop3 entries under the engine prefix may survive: loop4, the master tempo and
    // the same loop3 name under another prefix must all be dropped, and an element left without a
    // match must not appear.
    const auto extracted = extractLoopState (*state, "engine", "loop3.", "loop10.");

    EXPECT_EQ (extracted->getNumChildElements(), 1);
    auto* c = extracted->getFirstChildElement();
    EXPECT_EQ (c->getStringAttribute ("prefix"), "engine");
    ASSERT_EQ (c->getNumChildElements(), 2);
    EXPECT_EQ (c->getChildElement (0)->getStringAttribute ("name"), "loop10.gain.xyMode");
    EXPECT_EQ (c->getChildElement (0)->getStringAttribute ("value"), "0.5");
    EXPECT_EQ (c->getChildElement (1)->getStringAttribute ("name"), "loop10.fileName");
}

TEST_F (LoopActions, AUserBankLoopLoadsIntoAnotherSlotAndAnUnparsableBankChangesNothing)
{
    give (3, 1);
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.125);
    kvoxControllableToolbox::XmlStateSerializer serializer;
    serializer.addControllable (engine().getControllable(), "engine");
    // The bank holds the state of the whole engine as text, so the action has to pick out loop 3
    // and rename it to loop 10.
    const SharedXmlDocument bank (serializer.saveToString());

    ASSERT_TRUE (perform (new LoadUsersampleDbAction (engine(), 10, 3, bank)));
    EXPECT_EQ (text ("loop10.fileName"), TestBank::url (1));
    EXPECT_DOUBLE_EQ (number ("loop10.gain.xyMode"), 0.125);
    // Slot 10 must be settled before the engine's state is taken, or its preparation could change
    // that state during the comparison.
    ASSERT_TRUE (awaitLoopReady (10));

    const auto before = engineState();
    // The three texts cover input that is no XML, input cut off inside an attribute, and empty
    // input. perform() has to return true for each of them.
    for (const auto* broken : { "not xml at all", "<state><c prefix=\"engine\"><p name=", "" })
    {
        const SharedXmlDocument unparsable (juce::String { broken });
        ASSERT_TRUE (perform (new LoadUsersampleDbAction (engine(), 11, 3, unparsable)));
    }
    // Cleared by hand so that a preparation flag set by the performs does not count as a change of
    // state.
    parameter ("loop11.adjusting").getValue()->setBool (false);
    EXPECT_EQ (engineState(), before);
}

TEST_F (LoopActions, MoveRestoresTargetThenSourceOnUndoAndHoldsTheMovedSample)
{
    give (1, 3);
    give (2, 4);
    const auto sourceBefore = loopState (engine(), 1), targetBefore = loopState (engine(), 2);
    auto* thread = engine().getSampleManager()->getPreparationThread();
    // Counted before the move so that the check below sees the increase, whatever was queued
    // already.
    const int queuedBefore = thread->getNumQueuedJobs();

    ASSERT_TRUE (perform (new MoveLoopAction (engine(), 2, 1, engine().getEditLoopIndexParameter())));
    EXPECT_EQ (text ("loop2.fileName"), TestBank::url (3));
    EXPECT_EQ (text ("loop1.fileName"), "");
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 2);
    EXPECT_GT (thread->getNumQueuedJobs(), queuedBefore) << "the moved sample is held";

    // Which slot's sample name changes first on undo.
    struct Order : kvoxControllableAPI::ParameterChangeListener
    {
        // Records every new sample name in the order of arrival. One listener serves both slots,
        // so the list shows which slot was restored first.
        void parameterChanged (kvoxControllableAPI::ParameterPtr changed) override { names.add (changed->getValue()->getString()); }
        juce::StringArray names;
    } order;
    for (const int slot : { 1, 2 })
        engine().getLoops()[slot]->getSampleFileNameParameter()->addListener (&order, true);

    // The names must arrive within undo() itself, because the listeners are removed right after it
    // without pumping messages.
    ASSERT_TRUE (undoManager().undo());
    for (const int slot : { 1, 2 })
        engine().getLoops()[slot]->getSampleFileNameParameter()->removeListener (&order, true);

    // Slot 2, the target, gets bank sample 4 back before slot 1 gets sample 3; the reverse restore
    // order would swap the two names.
    EXPECT_EQ (order.names, juce::StringArray (TestBank::url (4), TestBank::url (3))) << "target first, then source";
    EXPECT_EQ (text ("loop2.fileName"), TestBank::url (4));
    EXPECT_EQ (text ("loop1.fileName"), TestBank::url (3));
    ASSERT_TRUE (awaitLoopReady (1));
    ASSERT_TRUE (awaitLoopReady (2));
    EXPECT_EQ (loopState (engine(), 1), sourceBefore);
    EXPECT_EQ (loopState (engine(), 2), targetBefore);
}

TEST_F (LoopActions, TheHoldJobKeepsASampleForThreeSecondsAndWeighsNothing)
{
    give (1, 3);
    auto sample = engine().getLoops()[1]->getSampleSource()->getCurrentSample();
    ASSERT_NE (sample, nullptr);
    // The clock is read before the hold is queued, so the time measured below cannot come out
    // shorter than the hold itself.
    const auto before = juce::Time::currentTimeMillis();

    holdLoopSample (engine(), *engine().getLoops()[1]);
    // This count already includes the hold's reference, so any later drop below it means that a
    // holder has let go.
    const int referencesWhileHeld = sample->getReferenceCount();
    auto* thread = engine().getSampleManager()->getPreparationThread();

    // The hold is the only queued job; it runs once its due time has passed.
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return sample->getReferenceCount() < referencesWhileHeld; }, 10000));
    EXPECT_GE (juce::Time::currentTimeMillis() - before, holdSampleMilliseconds);
    EXPECT_EQ (thread->getNumQueuedJobs(), 0);
}

TEST_F (LoopActions, ClearingASoloedMutedPlayingSlotLeavesItUnsoloedUnmutedAndReleased)
{
    give (3, 0);
    auto* mixer = engine().getLoopMixer();
    mixer->setLoopMuted (3, true);
    mixer->setLoopSoloed (3, true);
    trigger (3, true);
    // The trigger is only picked up while audio is rendered, so a few blocks have to pass before
    // the loop counts as playing.
    renderBlocks (4);
    ASSERT_TRUE (engine().getLoops()[3]->isPlaying());

    ASSERT_TRUE (perform (new ClearKeyAction (engine(), 3), "Clear"));
    EXPECT_FALSE (mixer->isLoopSoloed (3));
    EXPECT_FALSE (mixer->isLoopMuted (3));
    EXPECT_FALSE (flag ("loop3.soloed"));
    EXPECT_FALSE (engine().getLoops()[3]->getPendingTrigger()) << "released through the trigger mailbox";
    // Two stages of the release are told apart: the pending trigger is already off, but the
    // parameter follows only when the next blocks are rendered.
    EXPECT_TRUE (flag ("loop3.trigger")) << "the action itself never writes the trigger";
    renderBlocks (4);
    EXPECT_FALSE (flag ("loop3.trigger"));
    EXPECT_EQ (text ("loop3.fileName"), "");

    // Undo gives the slot back its solo, in the mixer too, exclusive as ever.
    mixer->setLoopSoloed (8, true);
    // Loop 8 was soloed after the clear. Restoring the solo of loop 3 has to go through the mixer,
    // which drops loop 8, so that exactly one solo remains.
    ASSERT_TRUE (undoManager().undo());
    EXPECT_TRUE (mixer->isLoopSoloed (3));
    EXPECT_FALSE (mixer->isLoopSoloed (8));
    EXPECT_EQ (mixer->countSoloedLoops(), 1);
    EXPECT_EQ (text ("loop3.fileName"), TestBank::url (0));
}

TEST_F (LoopActions, CopyTakesSampleSettingsAndSoloOfTheSource)
{
    give (1, 6);
    parameter ("loop1.gain.xyMode").getValue()->setFloat (0.3);
    engine().getLoopMixer()->setLoopSoloed (1, true);

    ASSERT_TRUE (perform (new CopyLoopAction (engine(), 9, 1, engine().getEditLoopIndexParameter())));
    EXPECT_EQ (text ("loop9.fileName"), TestBank::url (6));
    EXPECT_DOUBLE_EQ (number ("loop9.gain.xyMode"), 0.3);
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 9);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopSoloed (9));
    // A solo is exclusive, so copying it to loop 9 takes it away from loop 1 and the count stays
    // at 1.
    EXPECT_EQ (engine().getLoopMixer()->countSoloedLoops(), 1);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_EQ (text ("loop9.fileName"), "");
    EXPECT_FALSE (engine().getLoopMixer()->isLoopSoloed (9));
}

TEST_F (LoopActions, PasteAppliesCopiedSettingsButKeepsTheSample)
{
    give (1, 6);
    give (2, 0);
    parameter ("loop1.gain.xyMode").getValue()->setFloat (0.4);
    parameter ("loop1.balance.xyMode").getValue()->setFloat (-0.5);
    // The clipboard is reference counted, so the test and the action can share one document.
    SharedXmlDocument::Ptr clipboard (
        new SharedXmlDocument (kvoxControllableToolbox::createControllableStateXml (engine().getLoops()[1]->getControllable())));

    ASSERT_TRUE (perform (new PasteLoopParametersAction (engine(), 2, clipboard)));
    // The clipboard comes from a loop with bank sample 6, yet slot 2 must keep its own sample 0
    // while the gain and the balance change.
    EXPECT_EQ (text ("loop2.fileName"), TestBank::url (0));
    EXPECT_DOUBLE_EQ (number ("loop2.gain.xyMode"), 0.4);
    EXPECT_DOUBLE_EQ (number ("loop2.balance.xyMode"), -0.5);

    ASSERT_TRUE (undoManager().undo());
    EXPECT_NE (number ("loop2.gain.xyMode"), 0.4);
}

TEST_F (LoopActions, AnIndexOutsideTheLoopsNeitherPerformsNorUndoes)
{
    // Covers the index below the range, the first one past its end, and one far outside. The
    // actions stay on the stack, so undo() can be called even though perform() failed.
    for (const int index : { -1, VelorinEngine::numLoops, 1000 })
    {
        ClearKeyAction action (engine(), index);
        EXPECT_EQ (action.getLoop(), nullptr);
        EXPECT_FALSE (action.perform());
        EXPECT_FALSE (action.undo());
    }

    EXPECT_FALSE (perform (new ClearKeyAction (engine(), 72)));
    EXPECT_FALSE (undoManager().canUndo()) << "a failed perform is not recorded";
}

TEST_F (LoopActions, UndoCountsAStateWithUnknownNamesAsRestored)
{
    // Restore result 2 (applied, some names skipped) is success.
    ClearKeyAction action (engine(), 4);
    ASSERT_TRUE (action.perform());
    auto state = action.getSavedState();
    // Works on a copy of the snapshot; the action's own saved state is not touched.
    state.getFirstChildElement()->createNewChildElement ("p")->setAttribute ("name", "noSuchParameterInThisVersion");
    // Confirms first that the extra name really produces the incomplete result, as otherwise the
    // undo check below would prove nothing.
    ASSERT_EQ (kvoxControllableToolbox::restoreControllableStateFromXml (engine().getLoops()[4]->getControllable(), state),
               kvoxControllableToolbox::XmlStateSerializer::restoreIncomplete);

    // Opens the protected snapshot so that a prepared state can be put in its place.
    struct Probe : ClearKeyAction
    {
        using ClearKeyAction::ClearKeyAction;
        void replaceSnapshot (const juce::XmlElement& s) { savedState = std::make_unique<juce::XmlElement> (s); }
    } probe (engine(), 4);
    ASSERT_TRUE (probe.perform());
    // Must follow perform(), which takes its own snapshot and would overwrite one set earlier.
    probe.replaceSnapshot (state);
    EXPECT_TRUE (probe.undo());
}

TEST_F (LoopActions, UndoAndRedoOfALoadTellTheEditedLoopsListeners)
{
    // What the screens showing the edited loop hear: its address and its sample.
    struct Heard : kvoxControllableAPI::ParameterChangeListener
    {
        void parameterChanged (kvoxControllableAPI::ParameterPtr p) override { texts.add (p->getValue()->getString()); }
        juce::StringArray texts;
    } heard;

    // This address stands for whichever loop editLoopIndex selects, so its value can change
    // through a new sample or through a new index.
    auto fileName = engine().getControllable()->getParameter ("editLoop.fileName");
    ASSERT_NE (fileName, nullptr);
    fileName->addListener (&heard, false);

    ASSERT_TRUE (perform (load (4, 2), "Load Sample"));
    ASSERT_TRUE (awaitLoopReady (4));
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 4);
    // This listener is notified through the message queue, so messages must be pumped before its
    // list is read.
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return heard.texts.contains (TestBank::url (2)); }));

    heard.texts.clear();
    ASSERT_TRUE (undoManager().undo());
    velorin::test::pumpMessagesFor (50);
    EXPECT_EQ (fileName->getValue()->getString(), "");
    EXPECT_TRUE (heard.texts.contains ("")) << "the screens hear the slot emptied";

    // Emptied before each step so that a text heard earlier cannot satisfy the next check.
    heard.texts.clear();
    ASSERT_TRUE (undoManager().redo());
    velorin::test::pumpMessagesFor (50);
    EXPECT_TRUE (heard.texts.contains (TestBank::url (2))) << "and filled again";
    // The listener is a local object and has to be removed before it goes out of scope, or the
    // parameter would keep a pointer to it.
    fileName->removeListener (&heard, false);
}
