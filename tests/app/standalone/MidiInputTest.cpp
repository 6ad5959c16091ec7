// MIDI notes on the real engine, delivered on a thread of their own as the MIDI input does.

#include "app/standalone/VelorinStandaloneMidiCallback.h"
#include "audio/engine/VelorinLoop.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"
#include "tests/gui/GuiTestFixture.h"

#include <thread>

using velorin::test::RealTimeProbe;

namespace
{
// Delivers each message on a separate thread that send() joins before it returns, so a test can
// read the loops, the parameters and the counters afterwards without racing the callback. A note
// leaves a pending request in its loop, and the test decides when renderBlocks() lets the engine
// take it. That keeps what a message asks for apart from what is heard.
class MidiInput : public velorin::test::GuiTest
{
protected:
    MidiInput() : callback (&engine()) {}

    /** Hands the message to the callback on a thread of its own, counting what the call does. */
    void send (const juce::MidiMessage& message)
    {
        // The lambda captures by reference and the counters are plain ints. Both hold only because
        // of the join below: nothing captured can go out of scope, and no second thread touches
        // the counters meanwhile. The probe is built inside the thread and read right after the
        // call. The counts add up over all sends of a test.
        std::thread midiThread ([&] {
            RealTimeProbe probe;
            callback.handleIncomingMidiMessage (nullptr, message);
            allocations += probe.getAllocations();
            locks += probe.getLocks();
        });
        midiThread.join();
    }

    void setToggleMode (bool on) { parameter ("master.triggerPlayMode").getValue()->setBool (on); }
    int editLoop() { return parameter ("editLoopIndex").getValue()->getInt(); }
    void setEditLoop (int index) { parameter ("editLoopIndex").getValue()->setInt (index); }
    VelorinLoop& loop (int index) { return *engine().getLoops()[index]; }

    /** Stops every loop and lets a block take the requests, so each request word is (off, 1.0). */
    void stopAll()
    {
        for (auto* l : engine().getLoops())
            l->requestTrigger (false, 1.0f);

        renderBlocks (1);
    }

    VelorinStandaloneMidiCallback callback;
    int allocations = 0, locks = 0;
};

// One row of the table: the state before the message, the message, and what must be seen after it.
// With `loop` at -1, `requested` and `velocity` are not looked at.
struct NoteCase
{
    const char* what;
    juce::MidiMessage message;
    bool toggleMode;
    bool loopPlaying;      // loop `loop` runs before the message
    int loop;              // the loop to look at (-1: every loop must stay as it was)
    bool requested;        // the request the loop holds afterwards
    float velocity;
    int editLoop;          // "editLoopIndex" afterwards (starts at 10)
};
} // namespace

// Each row starts from stopped loops, sets the mode, optionally gets its loop running, sends one
// message and then reads the pending request without rendering a block. The loop is the note minus
// 36: note 40 is loop 4 and note 107 is loop 71, so 35 and 108 fall just outside the range.
TEST_F (MidiInput, NotesRequestTheirLoopsInGateAndToggleModeAndEverythingElseIsIgnored)
{
    using M = juce::MidiMessage;
    const juce::uint8 sysexData[] = { 0x7E, 0x7F, 0x06, 0x01 };

    // In gate mode the velocity is the message's value over 127, so 64 gives about 0.504 and a
    // release of 30 about 0.236. In toggle mode a note on of 20 still requests 1.0. A note on with
    // velocity 0 counts as a note off, so it stops a loop in gate mode and does nothing in toggle
    // mode.
    const NoteCase cases[] = {
        { "note 35", M::noteOn (1, 35, (juce::uint8) 100), false, false, -1, false, 1.0f, 10 },
        { "note 108", M::noteOn (1, 108, (juce::uint8) 100), false, false, -1, false, 1.0f, 10 },
        { "note 36 starts loop 0", M::noteOn (1, 36, (juce::uint8) 127), false, false, 0, true, 1.0f, 0 },
        { "note 107 on channel 16", M::noteOn (16, 107, (juce::uint8) 64), false, false, 71, true, 64.0f / 127.0f, 71 },
        { "gate: note off stops with its release velocity", M::noteOff (3, 36, (juce::uint8) 30), false, true, 0, false, 30.0f / 127.0f, 10 },
        { "gate: note on with velocity 0 stops", M::noteOn (1, 36, (juce::uint8) 0), false, true, 0, false, 0.0f, 10 },
        { "toggle: note on starts at full velocity", M::noteOn (1, 40, (juce::uint8) 20), true, false, 4, true, 1.0f, 4 },
        { "toggle: note on stops a running loop", M::noteOn (9, 40, (juce::uint8) 20), true, true, 4, false, 1.0f, 4 },
        { "toggle: note off is ignored", M::noteOff (1, 40, (juce::uint8) 20), true, true, 4, true, 1.0f, 10 },
        { "toggle: note on with velocity 0 is ignored", M::noteOn (1, 40, (juce::uint8) 0), true, true, 4, true, 1.0f, 10 },
        { "controller", M::controllerEvent (1, 36, 127), false, false, -1, false, 1.0f, 10 },
        { "pitch bend", M::pitchWheel (1, 12000), false, false, -1, false, 1.0f, 10 },
        { "poly aftertouch", M::aftertouchChange (1, 36, 100), false, false, -1, false, 1.0f, 10 },
        { "system exclusive", M::createSysExMessage (sysexData, (int) sizeof (sysexData)), false, false, -1, false, 1.0f, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stopAll();
        setToggleMode (c.toggleMode);

        if (c.loopPlaying)
        {
            // The block makes the loop really run; a request alone would still be pending when the
            // message arrives.
            trigger (c.loop, true);
            renderBlocks (1);
            ASSERT_TRUE (loop (c.loop).isTriggerOn());
        }

        // No row's note belongs to loop 10, so a 10 afterwards means that the message selected
        // nothing.
        setEditLoop (10);
        send (c.message);

        for (int i = 0; i < VelorinEngine::numLoops; ++i)
        {
            // With `loop` at -1 no index matches, so every loop must be without a request.
            const bool expected = i == c.loop ? c.requested : (c.loopPlaying && i == c.loop);
            EXPECT_EQ (loop (i).getPendingTrigger(), expected) << "loop " << i;
        }

        if (c.loop >= 0)
        {
            EXPECT_FLOAT_EQ (loop (c.loop).getPendingVelocity(), c.velocity);
        }

        EXPECT_EQ (editLoop(), c.editLoop);
    }

    setToggleMode (false);
    stopAll();

    // The totals cover the callback's work for all rows, ignored messages included.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
}

TEST_F (MidiInput, ALoopIsHeardFromTheNextBlockAndStopsOnItsNoteOff)
{
    parameter ("loop0.fileName").getValue()->setString (velorin::test::TestBank::url (0));
    ASSERT_TRUE (awaitLoopReady (0));
    renderBlocks (4);

    send (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127));
    EXPECT_FALSE (parameter ("loop0.trigger").getValue()->getBool()) << "nothing before the next block";

    renderBlocks (1);
    EXPECT_TRUE (parameter ("loop0.trigger").getValue()->getBool());
    // The 40 blocks must give more than 4096 samples, because the subtraction below is unsigned
    // and would wrap.
    const auto playing = renderBlocks (40);
    // Skip the attack of the loop's envelope; the rest is the bank's sine at its own pitch.
    const std::size_t settled = 4096;
    EXPECT_NEAR (velorin::test::zeroCrossingFrequency (playing, settled, playing.size() - settled) * 44100.0,
                 velorin::test::TestBank::samples()[0].frequencyHz, 5.0);
    EXPECT_GT (velorin::test::rmsLevel (playing, settled), 0.05);

    send (juce::MidiMessage::noteOff (1, 36));
    renderBlocks (1);
    EXPECT_FALSE (parameter ("loop0.trigger").getValue()->getBool());
    const auto released = renderBlocks (100);
    // Only the last 2048 samples are measured, so the fading release before them does not count.
    EXPECT_LT (velorin::test::rmsLevel (released, released.size() - 2048), 1.0e-4) << "silent once the release is over";
}

TEST_F (MidiInput, EveryNoteOnSelectsItsLoopEvenWithTheTriggerSwitchOffAndARepeatIsToldOnce)
{
    struct CountingListener : kvoxControllableAPI::ParameterChangeListener
    {
        void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
        int calls = 0;
    } listener;

    parameter ("triggerSwitch").getValue()->setBool (false);
    setEditLoop (0);
    auto& editLoopIndex = parameter ("editLoopIndex");
    editLoopIndex.addListener (&listener, false);
    // Delivers the notification of the change to 0 before the count is cleared; arriving later, it
    // would be counted as one of the notes'.
    velorin::test::pumpMessagesFor (50);
    listener.calls = 0;

    send (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 90));
    send (juce::MidiMessage::noteOn (1, 41, (juce::uint8) 90));
    velorin::test::pumpMessagesUntil ([&] { return listener.calls > 0; });
    // The wait above ends at the first call, so this one gives a second call time to show up.
    velorin::test::pumpMessagesFor (100);

    EXPECT_EQ (editLoop(), 5);
    EXPECT_EQ (listener.calls, 1);
    // The listener is a local object and must be removed before it goes out of scope.
    editLoopIndex.removeListener (&listener, false);
    parameter ("triggerSwitch").getValue()->setBool (true);
    stopAll();
}
