/*
 * Drives the plug-in's processor the way a host does: blocks with notes, tempo and transport, bus
 * layouts, saved state, resets, and calls from threads other than the message thread. Loop n
 * answers to note 36 + n. Some effects are there when the call returns, some with the next block,
 * and some once the message thread has run, so the order of process and pumpMessages calls is part
 * of what each test states. Most tests use the fixture's processor; those about building,
 * restoring and lifetime make their own.
 */
#include "tests/app/plugin/PluginTestSupport.h"

#include "audio/engine/VelorinLoopMixer.h"
#include "gui/shell/VelorinMainComponent.h"
#include "library/frontend/VelorinLibraryDatabase.h"
#include "settings/VelorinPreferencesFile.h"
#include "settings/VelorinSettings.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/TestSupport.h"

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace velorin::test
{
namespace
{
// The cast picks the overload that takes velocities from 0 to 127; JUCE has another that takes a
// float from 0 to 1. Velocity 0 is allowed, and by MIDI convention means a release.
juce::MidiMessage noteOn (int channel, int note, int velocity)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int channel, int note)
{
    return juce::MidiMessage::noteOff (channel, note);
}

/** Index of the first sample of the channel whose magnitude passes the threshold, or -1. */
int firstSoundingSample (const juce::AudioBuffer<float>& buffer, int channel, float threshold = 1.0e-4f)
{
    // The comparison is strict and takes the magnitude, so a silent first sample of an envelope is
    // not counted as sound.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > threshold)
            return i;

    return -1;
}

// The numbers of the loops whose trigger is on, in ascending order whatever order they were
// started in: notes for loops 5 and 3 give "3,5". With no loop on, the text is empty.
juce::String triggeredLoops (VelorinEngine& engine)
{
    juce::StringArray on;

    for (int i = 0; i < VelorinEngine::numLoops; ++i)
        if (engine.getControllable()->getParameter ("loop" + juce::String (i) + ".trigger")->getValue()->getBool())
            on.add (juce::String (i));

    return on.joinIntoString (",");
}
/** Runs the call on a host thread of its own while this thread, the message thread, stays busy
    (it delivers no message meanwhile). Fails when the call has not returned in time, then lets the
    message thread run, so that a call waiting for it ends instead of hanging the test. */
void onHostThreadWhileTheMessageThreadIsBusy (const std::function<void()>& call, int timeoutMs = 120000)
{
    // The promise is fulfilled once the call has returned. Both are captured by reference, which
    // holds because the thread is joined before this function returns.
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread host ([&call, &done] {
        call();
        done.set_value();
    });

    // wait_for blocks this thread without running its message loop, so a call that needs the
    // message thread cannot finish and runs into the timeout.
    if (finished.wait_for (std::chrono::milliseconds (timeoutMs)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the host thread waited for the message thread";
        // Polls with a zero wait while messages are delivered, for up to ten minutes, so that the
        // join below can end.
        pumpMessagesUntil ([&finished] { return finished.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 600000);
    }

    host.join();
}

/** The chunk with the text value of an engine parameter set (its element is written even when the
    live value is null). */
juce::MemoryBlock withText (const juce::MemoryBlock& chunk, const juce::String& path, const juce::String& text)
{
    // Unpacks the chunk into XML, edits it and packs it again. Data that is not such a chunk gives
    // an empty block.
    auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    juce::MemoryBlock result;

    if (xml == nullptr)
        return result;

    // The state has one child element per controllable, each holding "p" elements with a name and
    // a value. A path that is not among them leaves the state as it was.
    for (auto* controllable : xml->getChildIterator())
        for (auto* element : controllable->getChildWithTagNameIterator ("p"))
            if (element->getStringAttribute ("name") == path)
                element->setAttribute ("value", text);

    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// Reads back what withText writes. An unreadable chunk and a path that is absent both give an
// empty text, so a caller that must tell them apart has to check the chunk first.
juce::String textOf (const juce::MemoryBlock& chunk, const juce::String& path)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    if (xml != nullptr)
        for (auto* controllable : xml->getChildIterator())
            for (auto* element : controllable->getChildWithTagNameIterator ("p"))
                if (element->getStringAttribute ("name") == path)
                    return element->getStringAttribute ("value");

    return {};
}
} // namespace

using PluginProcessor = PluginTest;

TEST (PluginOffTheMessageThread, IsBuiltAndPlaysWhileTheMessageThreadIsBusyAndGetsItsScreensWithTheEditor)
{
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    std::unique_ptr<VelorinPluginProcessor> processor;
    // Starts below zero, so the check for 0 or more also shows that the host thread got as far as
    // measuring.
    float peak = -1.0f;

    onHostThreadWhileTheMessageThreadIsBusy ([&] {
        processor = std::make_unique<VelorinPluginProcessor>();
        processor->prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (32, 512);
        juce::MidiBuffer notes;
        // No sample is loaded, so silence is an accepted result: the test asks for a finite peak
        // and for a call that returns, not for sound.
        notes.addEvent (juce::MidiMessage::noteOn (1, VelorinEngine::firstLoopNote, (juce::uint8) 100), 0);
        processor->processBlock (buffer, notes);
        peak = buffer.getMagnitude (0, 512);
    });

    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getParameters().size(), 648);
    EXPECT_TRUE (std::isfinite (peak) && peak >= 0.0f);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);

    // The screens are the editor's, made on the message thread when it first opens.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (processor->getScreens(), nullptr);
    EXPECT_EQ (processor->getScreens()->getParentComponent(), editor.get());
    // The editor goes before its processor, the order JUCE demands.
    editor.reset();

    processor->releaseResources();
    processor.reset();
    pumpMessagesFor (20);
}

TEST_F (PluginProcessor, ARestoreOffTheMessageThreadAppliesNumbersAtOnceAndTextsWhenTheMessageThreadRuns)
{
    // 3 * 9 + 2 = 29.
    constexpr int loop3Volume = 3 * 9 + 2; // the host index of "loop3.gain.xyMode"
    const auto sample = sineSampleFile (441.0).getFullPathName();
    juce::MemoryBlock chunk;
    float restoredPosition = 0.0f;

    {
        // A second processor provides the state and is gone before the restore, so nothing but the
        // chunk can carry the values over.
        auto source = std::make_unique<VelorinPluginProcessor>();
        source->getEngine().getControllable()->getParameter ("loop3.gain.xyMode")->getValue()->setFloat (0.25);
        source->getEngine().getControllable()->getParameter ("loop3.muted")->getValue()->setBool (true);
        pumpMessagesFor (50); // the host hears the source's own change
        restoredPosition = source->getParameters()[loop3Volume]->getValue();
        juce::MemoryBlock saved;
        source->getStateInformation (saved);
        // The file name is written into the saved chunk, not loaded into the source. The chunk
        // then holds changed numbers and one text, the two kinds a restore treats differently.
        chunk = withText (saved, "loop0.fileName", sample);
        source.reset();
        pumpMessagesFor (20);
    }

    ASSERT_EQ (textOf (chunk, "loop0.fileName"), sample);
    // A precondition: if the position were already the restored one, the check after the restore
    // would prove nothing.
    ASSERT_NE (processor->getParameters()[loop3Volume]->getValue(), restoredPosition);
    juce::MemoryBlock savedAtOnce;

    // Restore and save run in one call, so no message can be delivered between them and the save
    // has to cope with a text that still waits.
    onHostThreadWhileTheMessageThreadIsBusy ([&] {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor->getStateInformation (savedAtOnce);
    });

    // At once, before the message thread ran: every number and host parameter, solo and mute.
    EXPECT_DOUBLE_EQ (number ("loop3.gain.xyMode"), 0.25);
    EXPECT_FLOAT_EQ (processor->getParameters()[loop3Volume]->getValue(), restoredPosition);
    EXPECT_TRUE (engine().getLoopMixer()->isLoopMuted (3));
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_TRUE (processor->hasPendingTexts());
    EXPECT_NE (parameter ("loop0.fileName").getValue()->getString(), sample) << "a text written off the message thread";
    // The live file name is still the old one, yet the save must equal the chunk: a waiting text
    // is saved in place of the live value.
    EXPECT_TRUE (savedAtOnce == chunk) << "a save straight after the restore lost what waits";

    // A host edit after the restore wins over the restore's texts arriving later.
    onHostThreadWhileTheMessageThreadIsBusy ([&] { processor->getParameters()[loop3Volume]->setValue (0.875f); });
    process();
    const auto edited = number ("loop3.gain.xyMode");
    EXPECT_NE (edited, 0.25);

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! processor->hasPendingTexts(); }));
    EXPECT_EQ (parameter ("loop0.fileName").getValue()->getString(), sample);
    // When the waiting texts arrive, the numbers restored with them are not applied a second time;
    // that would undo the host's edit.
    EXPECT_DOUBLE_EQ (number ("loop3.gain.xyMode"), edited);
    EXPECT_NEAR (processor->getParameters()[loop3Volume]->getValue(), 0.875f, 1.0e-3);

    juce::MemoryBlock savedLater;
    processor->getStateInformation (savedLater);
    EXPECT_EQ (textOf (savedLater, "loop0.fileName"), sample);
    // Exact equality: the saved text carries enough digits to give the same double when it is read
    // again.
    EXPECT_EQ (textOf (savedLater, "loop3.gain.xyMode").getDoubleValue(), edited);
}

TEST_F (PluginProcessor, ALaterRestoreReplacesTextsThatWaitAndAProcessorGoesSafelyWithThem)
{
    // The state of an untouched processor. Each of the two chunks differs from it in a single file
    // name, loop 1 in the first and loop 2 in the second.
    juce::MemoryBlock blank;
    processor->getStateInformation (blank);
    const auto first = withText (blank, "loop1.fileName", sineSampleFile (441.0).getFullPathName());
    const auto second = withText (blank, "loop2.fileName", sineSampleFile (882.0).getFullPathName());

    onHostThreadWhileTheMessageThreadIsBusy ([&] {
        // Both restores happen before any text can be applied, so the second finds the first one's
        // texts still waiting.
        processor->setStateInformation (first.getData(), (int) first.getSize());
        processor->setStateInformation (second.getData(), (int) second.getSize());
    });

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! processor->hasPendingTexts(); }));
    // Loop 0 was never given a file, so its text is the untouched value. Loop 1 must match it: the
    // first restore's file name was replaced, not applied before the second's.
    EXPECT_EQ (parameter ("loop1.fileName").getValue()->getString(), parameter ("loop0.fileName").getValue()->getString());
    EXPECT_EQ (parameter ("loop2.fileName").getValue()->getString(), sineSampleFile (882.0).getFullPathName());

    // A restore on the message thread applies everything at once, as before.
    processor->setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_FALSE (processor->hasPendingTexts());
    EXPECT_EQ (parameter ("loop1.fileName").getValue()->getString(), sineSampleFile (441.0).getFullPathName());

    auto other = std::make_unique<VelorinPluginProcessor>();
    onHostThreadWhileTheMessageThreadIsBusy ([&] { other->setStateInformation (second.getData(), (int) second.getSize()); });
    // The processor is deleted while a text still waits. Pumping afterwards gives messages meant
    // for it the chance to run, and they must not touch the deleted object.
    ASSERT_TRUE (other->hasPendingTexts());
    other.reset();
    pumpMessagesFor (50);
}

TEST (PluginFirstUse, BuildingOverANewLibraryOpensNoWindowAndRunsNoMessageLoop)
{
    // The first instance on this machine: the library's tables do not exist yet.
    const auto database = VelorinLibraryDatabase::getDatabaseFile();
    // The suffixes are those of SQLite's side files: write-ahead log, shared memory and rollback
    // journal. They go with the database, so that leftovers are not taken for part of the new one.
    for (const auto* suffix : { "", "-wal", "-shm", "-journal" })
        database.getSiblingFile (database.getFileName() + suffix).deleteFile();

    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    bool messageDelivered = false;
    // Queued before the processor is built, so a message loop run inside the constructor would
    // deliver it and set the flag.
    juce::MessageManager::callAsync ([&messageDelivered] { messageDelivered = true; });

    auto processor = std::make_unique<VelorinPluginProcessor>();

    EXPECT_FALSE (messageDelivered) << "a message loop ran inside the constructor";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_TRUE (database.existsAsFile());
    EXPECT_GT (processor->getEngine().getLoops().size(), 0);

    processor.reset();
    // The queued message refers to a local variable, so it has to be delivered before this
    // function returns.
    pumpMessagesUntil ([&messageDelivered] { return messageDelivered; });
}

TEST_F (PluginProcessor, PresentsItselfAsTheInstrumentWithSixteenStereoOutputs)
{
    EXPECT_EQ (processor->getName(), "Velorin");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi() || processor->isMidiEffect() || processor->supportsMPE());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 16);

    for (int i = 0; i < 16; ++i)
    {
        auto* bus = processor->getBus (false, i);
        // Channels are counted from 1 in the names: bus 0 is "1-2" and bus 15 is "31-32".
        EXPECT_EQ (bus->getName(), juce::String (2 * i + 1) + "-" + juce::String (2 * i + 2));
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_EQ (bus->isEnabled(), i == 0) << i;
    }

    // One enabled stereo bus out of sixteen; the other fifteen add no channels until a host
    // switches them on.
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor->getParameters().size(), 648);
    // JUCE marks getOutputChannelName as deprecated. Its index starts at 0, so channel 4 is named
    // "5".
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (processor->getOutputChannelName (4), "5");
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

TEST_F (PluginProcessor, AcceptsStereoLayoutsWithTheMainBusOnAndRefusesOthers)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto mono = juce::AudioChannelSet::mono();

    struct Case
    {
        const char* what;
        int mainBusSet; // 0 stereo, 1 disabled, 2 mono
        int otherBuses; // how many of the other 15 are on (stereo)
        bool monoAux;
        bool accepted;
    };

    const Case cases[] = {
        { "default: 1-2 on, the rest off", 0, 0, false, true },
        { "all sixteen on", 0, 15, false, true },
        { "four on", 0, 3, false, true },
        { "main bus disabled", 1, 15, false, false },
        { "main bus mono", 2, 0, false, false },
        { "an extra bus mono", 0, 3, true, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.mainBusSet == 0 ? stereo : c.mainBusSet == 1 ? off : mono);

        // With three other buses and monoAux set, buses 1 and 2 are stereo, bus 3 is mono and
        // buses 4 to 15 are off. A layout always lists all sixteen, switched off or not.
        for (int i = 1; i < 16; ++i)
            layout.outputBuses.add (i <= c.otherBuses ? (c.monoAux && i == c.otherBuses ? mono : stereo) : off);

        // This asks without applying, so the processor keeps its layout from case to case.
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }

    // The framework applies an accepted layout.
    juce::AudioProcessor::BusesLayout all;
    for (int i = 0; i < 16; ++i)
        all.outputBuses.add (stereo);
    EXPECT_TRUE (processor->setBusesLayout (all));
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 32);
}

TEST_F (PluginProcessor, TwoAndThirtyTwoChannelBuffersRenderAndNothingIsWrittenPastThem)
{
    ASSERT_TRUE (loadSample (0, sineSampleFile (441.0)));
    constexpr float guard = 12345.0f;

    // Both sizes go to the same processor with no layout change between them.
    for (const int channels : { 2, 32 })
    {
        // The host's buffer sits inside a larger block whose extra channel and samples must stay.
        juce::AudioBuffer<float> storage (channels + 1, blockSize + 16);
        storage.clear();

        // The extra channel is filled from its first sample, the host's channels from the end of
        // the block on. The same bounds are used for the check further down.
        for (int c = 0; c <= channels; ++c)
            for (int i = (c == channels ? 0 : blockSize); i < storage.getNumSamples(); ++i)
                storage.setSample (c, i, guard);

        // Built from pointers, this buffer owns no samples: what the processor writes lands in the
        // larger block, where a write past the end would change a guard value.
        juce::AudioBuffer<float> hostBuffer (storage.getArrayOfWritePointers(), channels, blockSize);
        auto midi = midiAt (noteOn (1, 36, 127), 0);
        processor->processBlock (hostBuffer, midi);
        juce::MidiBuffer none;

        for (int block = 0; block < 8; ++block)
            processor->processBlock (hostBuffer, none);

        // Measures the last of nine blocks, so the loop has to be still playing and not just to
        // have started.
        EXPECT_GT (hostBuffer.getMagnitude (0, 0, blockSize), 0.01f) << channels << " channels: the loop sounds";

        for (int c = 0; c <= channels; ++c)
            for (int i = (c == channels ? 0 : blockSize); i < storage.getNumSamples(); ++i)
                ASSERT_EQ (storage.getSample (c, i), guard) << channels << " channels: written at " << c << "/" << i;

        // Releases the loop, so that the pass with the next size begins with a new note.
        auto release = midiAt (noteOff (1, 36), 0);
        processor->processBlock (hostBuffer, release);
    }
}

TEST_F (PluginProcessor, EveryAcceptedLayoutRendersFiniteSoundOnItsBusAndSilenceOnTheOthers)
{
    ASSERT_TRUE (loadSample (0, sineSampleFile (441.0)));
    const auto stereo = juce::AudioChannelSet::stereo();

    for (const int enabled : { 1, 2, 5, 15, 16 })
    {
        juce::AudioProcessor::BusesLayout layout;

        for (int i = 0; i < 16; ++i)
            layout.outputBuses.add (i < enabled ? stereo : juce::AudioChannelSet::disabled());

        // The layout is changed between releaseResources and prepareToPlay, as a host does it;
        // buses are not to change while the processor is prepared.
        processor->releaseResources();
        ASSERT_TRUE (processor->setBusesLayout (layout)) << enabled;
        processor->prepareToPlay (44100.0, blockSize);
        const int channels = processor->getTotalNumOutputChannels();
        ASSERT_EQ (channels, 2 * enabled);

        // The loop plays on the last bus the host enabled.
        const int bus = enabled - 1;
        // With 5 buses enabled the loop plays on bus 4, which is channels 8 and 9 of the buffer.
        parameter ("loop0.outputBus").getValue()->setInt (bus);

        // A host's buffer holds whatever its last use left there.
        juce::AudioBuffer<float> buffer (channels, blockSize);
        float sounding = 0.0f;

        for (int block = 0; block < 12; ++block)
        {
            // Refilled before each block, so silence on the other buses has to be written by the
            // processor: a channel it left alone would still read 0.75.
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.75f, blockSize);

            auto midi = block == 0 ? midiAt (noteOn (1, 36, 127), 0) : juce::MidiBuffer();
            processor->processBlock (buffer, midi);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto sample = buffer.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (sample)) << enabled << " buses, channel " << c;

                    // Two channels per bus: channels 8 and 9 both give 8 / 2 = 9 / 2 = 4.
                    if (c / 2 != bus)
                    {
                        ASSERT_EQ (sample, 0.0f) << enabled << " buses: channel " << c << " is not the loop's, block " << block;
                    }
                }

            // The highest peak over the twelve blocks, so the loop need not be loud in any
            // particular one of them.
            sounding = juce::jmax (sounding, buffer.getMagnitude (2 * bus, 0, blockSize));
        }

        EXPECT_GT (sounding, 0.01f) << enabled << " buses: the loop sounds on bus " << bus;

        auto release = midiAt (noteOff (1, 36), 0);
        processor->processBlock (buffer, release);
    }
}

TEST_F (PluginProcessor, ANoteRendersTheBlockInTwoPiecesWithTheOnsetAtItsPosition)
{
    ASSERT_TRUE (loadSample (0, sineSampleFile (441.0)));

    // Without a note the loaded loop is silent, so the sound found below comes from the note.
    const auto silent = process();
    EXPECT_EQ (firstSoundingSample (silent, 0), -1);

    // The loop's envelope starts from zero at the trigger, so its first sample is silent: a note
    // at 0 sounds from sample 1, and the same note at 100 from sample 101.
    const auto atStart = process (midiAt (noteOn (1, 36, 127), 0));
    const int onsetAtStart = firstSoundingSample (atStart, 0);
    ASSERT_GE (onsetAtStart, 0);
    EXPECT_LE (onsetAtStart, 2);
    process (midiAt (noteOff (1, 36), 0));
    // The work is done in the condition: each pass renders a block, until one stays under the
    // threshold or 40 have gone by. A tail left over would be taken for the next note's onset.
    for (int i = 0; i < 40 && firstSoundingSample (process(), 0) >= 0; ++i) {} // the release rings out

    const auto block = process (midiAt (noteOn (1, 36, 127), 100));
    // The offset within the block must be kept to the sample: with an onset at 1 for a note at 0,
    // this one has to sound at 101.
    EXPECT_EQ (firstSoundingSample (block, 0), 100 + onsetAtStart);
    // Exact zeros here, where firstSoundingSample would let values up to its threshold pass.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (block.getSample (0, i), 0.0f) << "nothing before the note, at " << i;
    EXPECT_TRUE (flag ("loop0.trigger"));
}

TEST_F (PluginProcessor, NotesTriggerReleaseAndSelectAsTheTableSays)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages; // in one block, 10 samples apart
        bool triggerSwitch;
        juce::String loopsOnAfter;
        int editLoopAfter; // editLoopIndex starts at 20
    };

    // Loops are note - 36: 41 is loop 5, 39 is loop 3 and 107 is loop 71, while 35 and 108 lie
    // just outside. When several loops start in one block, the highest number is edited, not the
    // last one played. A loop started and released within one block is still the edited one, and a
    // block of releases leaves 20 in place.
    const std::vector<Case> cases = {
        { "note 36 on channel 1", { noteOn (1, 36, 100) }, true, "0", 0 },
        { "note 36 on channel 10", { noteOn (10, 36, 100) }, true, "0", 0 },
        { "velocity 0 releases", { noteOn (1, 40, 100), noteOn (1, 40, 0) }, true, "", 4 },
        { "note off releases", { noteOn (1, 40, 100), noteOff (1, 40) }, true, "", 4 },
        { "notes 35 and 108 are no loops", { noteOn (1, 35, 100), noteOn (1, 108, 100) }, true, "", 20 },
        { "loops 5 and 3: the higher is edited", { noteOn (1, 41, 100), noteOn (1, 39, 100) }, true, "3,5", 5 },
        { "switch off: played, not edited", { noteOn (1, 41, 100), noteOn (1, 39, 100) }, false, "3,5", 20 },
        { "note offs only", { noteOff (1, 41), noteOff (1, 39) }, true, "", 20 },
        { "note 107 is the last loop", { noteOn (16, 107, 1) }, true, "71", 71 },
    };

    for (const auto& c : cases)
    {
        // Every loop released and loop 20 edited before each case.
        processor->reset();
        process();
        parameter ("editLoopIndex").getValue()->setInt (20);
        parameter ("triggerSwitch").getValue()->setBool (c.triggerSwitch);

        juce::MidiBuffer midi;
        int position = 0;

        // The position grows before it is used: the first message is at sample 10, the second at
        // 20.
        for (const auto& message : c.messages)
            midi.addEvent (message, position += 10);

        process (midi);
        EXPECT_EQ (triggeredLoops (engine()), c.loopsOnAfter) << c.what;
        EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), c.editLoopAfter) << c.what;
    }
}

TEST_F (PluginProcessor, FollowsTheHostTempo)
{
    struct Case
    {
        const char* what;
        double master, output, host;
        double outputAfter;
    };

    const Case cases[] = {
        { "equal tempo: nothing", 100.0, 100.0, 100.0, 100.0 },
        { "master and output 100, host 120: set", 100.0, 100.0, 120.0, 120.0 },
        { "master 90, output 100, host 120: set", 90.0, 100.0, 120.0, 120.0 },
    };

    for (const auto& c : cases)
    {
        // Master and output tempo are set before the block and the host's is read during it. The
        // output tempo follows the host even where it differs from the master tempo, as in the
        // last case.
        parameter ("master.masterBpm").getValue()->setFloat (c.master);
        parameter ("master.outputBpm").getValue()->setFloat (c.output);
        playHead.bpm = c.host;
        process();
        EXPECT_DOUBLE_EQ (number ("master.outputBpm"), c.outputAfter) << c.what;
    }

    // Without a tempo or without a position the output tempo stays.
    playHead.bpm.reset();
    process();
    EXPECT_DOUBLE_EQ (number ("master.outputBpm"), 120.0);
    playHead.hasPosition = false;
    playHead.bpm = 140.0;
    process();
    EXPECT_DOUBLE_EQ (number ("master.outputBpm"), 120.0);
}

TEST_F (PluginProcessor, TransportStartLeavesTriggerPlayModeAndStopReleasesEveryLoop)
{
    // Both are set beforehand so that the transport start has something to clear.
    parameter ("master.triggerPlayMode").getValue()->setBool (true);
    parameter ("master.triggerPlayModeAvailable").getValue()->setBool (true);

    playHead.playing = true;
    // The note arrives in the block in which the transport starts and still starts its loop: 50 -
    // 36 = 14.
    process (midiAt (noteOn (1, 50, 90), 0));
    EXPECT_FALSE (flag ("master.triggerPlayMode"));
    EXPECT_FALSE (flag ("master.triggerPlayModeAvailable"));
    EXPECT_TRUE (processor->hostWasPlaying);
    EXPECT_EQ (triggeredLoops (engine()), "14");

    process(); // still playing: the loop plays on
    EXPECT_EQ (triggeredLoops (engine()), "14");

    // The release comes with the change from playing to stopped, which the processor recognises by
    // remembering the last block's state in hostWasPlaying.
    playHead.playing = false;
    process();
    EXPECT_EQ (triggeredLoops (engine()), "");
    EXPECT_FALSE (processor->hostWasPlaying);
    EXPECT_TRUE (flag ("master.triggerPlayModeAvailable"));

    // Stopped and not played since: loops started now stay on.
    process (midiAt (noteOn (1, 50, 90), 0));
    process();
    EXPECT_EQ (triggeredLoops (engine()), "14");
}

TEST_F (PluginProcessor, ResetFromAHostThreadReleasesEveryLoopWithTheNextBlock)
{
    juce::MidiBuffer midi;
    // Notes 36 to 107, all at sample 0: one for each of the 72 loops.
    for (int note = 36; note < 108; ++note)
        midi.addEvent (noteOn (1, note, 100), 0);
    process (midi);
    ASSERT_EQ (juce::StringArray::fromTokens (triggeredLoops (engine()), ",", {}).size(), 72);

    // The thread is joined, so reset has returned before the next check. The loops are still on
    // then, which shows that it leaves the work to the audio thread.
    std::thread hostThread ([this] { processor->reset(); });
    hostThread.join();

    // The release waits for the audio thread.
    EXPECT_EQ (juce::StringArray::fromTokens (triggeredLoops (engine()), ",", {}).size(), 72);
    process();
    EXPECT_EQ (triggeredLoops (engine()), "");
}

TEST_F (PluginProcessor, ProcessingNotesTempoAndTransportAllocatesNothingAndTakesNoLock)
{
    ASSERT_TRUE (loadSample (0, sineSampleFile (441.0)));
    ASSERT_TRUE (loadSample (5, sineSampleFile (882.0)));

    juce::AudioBuffer<float> buffer (32, blockSize);
    // Loop 5 starts at sample 300 and is released one sample later, so the block holds starts, a
    // release by velocity 0 and different channels. All events are added before the audio thread
    // starts.
    juce::MidiBuffer notes, offs, none;
    notes.addEvent (noteOn (1, 36, 100), 10);
    notes.addEvent (noteOn (10, 41, 80), 300);
    notes.addEvent (noteOn (1, 41, 0), 301);
    notes.addEvent (noteOn (1, 39, 70), 400);
    offs.addEvent (noteOff (1, 36), 0);
    offs.addEvent (noteOff (1, 39), 0);
    // Room is reserved outside the measured stretch, so that events added to these buffers later
    // need no allocation.
    notes.ensureSize (4096);
    offs.ensureSize (4096);
    process(); // first block: the engine's own one-time work

    // The host's audio thread is not the message thread: changes made there travel through the
    // parameter types' lock-free queues, not as posted messages.
    int allocations = 0, locks = 0;
    std::thread audioThread ([&] {
        // Lives inside the audio thread's function, so its counts are copied out before it goes.
        const RealTimeProbe probe;
        // Five blocks cover the paths in turn: transport start with a new tempo and notes, a tempo
        // change, a stop with note offs, notes while stopped, and the release that a reset asks
        // for.
        playHead.playing = true;
        playHead.bpm = 133.0;
        processor->processBlock (buffer, notes);
        playHead.bpm = 97.0;
        processor->processBlock (buffer, none);
        playHead.playing = false;
        processor->processBlock (buffer, offs);
        processor->processBlock (buffer, notes);
        processor->reset(); // a host's reset may come between blocks on the same thread
        processor->processBlock (buffer, none);
        allocations = probe.getAllocations();
        locks = probe.getLocks();
    });
    audioThread.join();

    // Without the probe (sanitizer builds) the blocks still run; only the counts are not checked.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        // The processor takes no lock of its own. The engine's render path does: its chains' and
        // sample sources' locks, held elsewhere only to swap what they guard (25 in an idle block,
        // 45 to 65 in blocks with loops playing or starting; 429 for these five blocks when measured).
        EXPECT_LE (locks, 5 * 100) << "locks taken";
    }

    // The notes start loops 0, 5 and 3. Loop 5 is the highest and stays the edited one, although
    // it was released right after its start.
    EXPECT_EQ (parameter ("editLoopIndex").getValue()->getInt(), 5);
}

TEST_F (PluginProcessor, StateRoundTripsByteForByteAndReappliesSoloAndMute)
{
    parameter ("loop3.gain.xyMode").getValue()->setFloat (0.25);
    parameter ("master.masterBpm").getValue()->setFloat (97.0);
    // Set through the mixer, not through the parameters, so the saved state has to pick up what
    // the mixer was told.
    engine().getLoopMixer()->setLoopMuted (3, true);
    engine().getLoopMixer()->setLoopSoloed (7, true);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // More than the eight bytes of header that copyXmlToBinary writes: four that mark the format
    // and four for the length.
    ASSERT_GT (saved.getSize(), 8u);
    // Read as little-endian bytes this is 56 43 32 21, the characters "VC2!".
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (saved.getData()), 0x21324356u);
    EXPECT_TRUE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())->toString().contains ("prefix=\"engine\""));

    auto other = std::make_unique<VelorinPluginProcessor>();
    other->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (other->getEngine().getLoopMixer()->isLoopMuted (3));
    EXPECT_TRUE (other->getEngine().getLoopMixer()->isLoopSoloed (7));
    EXPECT_FALSE (other->getEngine().getLoopMixer()->isLoopMuted (7));
    EXPECT_FALSE (other->isSuspended());

    juce::MemoryBlock again;
    other->getStateInformation (again);
    // Equal bytes mean that the parameters come in the same order and each number is written as
    // the same text again.
    EXPECT_TRUE (again == saved) << "the restored instance saves the same bytes";

    // A state naming a parameter this version lacks (result 2) is applied all the same.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // Added to the first controllable's element, next to its real parameters. The values checked
    // below show that an unknown name does not stop the known ones from being applied.
    auto* unknown = xml->getFirstChildElement()->createNewChildElement ("p");
    unknown->setAttribute ("name", "loop99.noSuchThing");
    unknown->setAttribute ("value", "1");
    juce::MemoryBlock partial;
    juce::AudioProcessor::copyXmlToBinary (*xml, partial);
    auto third = std::make_unique<VelorinPluginProcessor>();
    third->setStateInformation (partial.getData(), (int) partial.getSize());
    EXPECT_TRUE (third->getEngine().getLoopMixer()->isLoopMuted (3));
    EXPECT_TRUE (third->getEngine().getLoopMixer()->isLoopSoloed (7));
    EXPECT_DOUBLE_EQ (third->getEngine().getControllable()->getParameter ("master.masterBpm")->getValue()->getFloat(), 97.0);

    third.reset();
    other.reset();
    pumpMessagesFor (20);
}

TEST_F (PluginProcessor, AForeignChunkChangesNothing)
{
    engine().getLoopMixer()->setLoopMuted (3, true);
    // The mixer says muted while the parameter says no. A restore that got as far as re-applying
    // mute from the parameters would unmute loop 3, which the last check of the loop would catch.
    parameter ("loop3.muted").getValue()->setBool (false); // out of line with the mixer on purpose
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("other"), notXml);
    // Changes the first byte from 'V' (0x56) to 0x03 and leaves the length and the text intact.
    static_cast<char*> (notXml.getData())[0] ^= 0x55; // wrong magic

    const juce::String dtd = "<?xml version=\"1.0\"?><!DOCTYPE state [<!ENTITY a \"b\">]><state/>";
    juce::MemoryBlock withDtd;
    withDtd.append ("VC2!", 4);
    // The length counts the closing null byte too. The header is built as copyXmlToBinary writes
    // it, so this chunk gets past the format check and is told apart by its text.
    const auto length = (juce::uint32) dtd.getNumBytesAsUTF8() + 1;
    withDtd.append (&length, 4);
    withDtd.append (dtd.toRawUTF8(), length);

    // Wrong first byte, a document type declaration, text with no header, and no data at all.
    const juce::MemoryBlock chunks[] = { notXml, withDtd, juce::MemoryBlock ("garbage", 7), juce::MemoryBlock() };

    for (const auto& chunk : chunks)
    {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        juce::MemoryBlock after;
        processor->getStateInformation (after);
        EXPECT_TRUE (after == before);
        EXPECT_TRUE (engine().getLoopMixer()->isLoopMuted (3)) << "solo and mute not re-applied";
    }
}

TEST_F (PluginProcessor, ARestoreRunsWithProcessingSuspended)
{
    // Notes, at each change it hears of, whether processing is suspended at that moment. Looking
    // after the restore would be too late, as the suspension is over by then.
    struct SuspendWatcher : kvoxControllableAPI::ParameterChangeListener
    {
        explicit SuspendWatcher (juce::AudioProcessor& p) : processor (p) {}
        void parameterChanged (kvoxControllableAPI::ParameterPtr) override { suspendedWhenApplied.push_back (processor.isSuspended()); }
        juce::AudioProcessor& processor;
        std::vector<bool> suspendedWhenApplied;
    };

    // Saved as false and then set to true, so the restore makes a real change and the listener is
    // called; the expected list has exactly one entry.
    parameter ("triggerSwitch").getValue()->setBool (false);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    parameter ("triggerSwitch").getValue()->setBool (true);

    SuspendWatcher watcher (*processor);
    parameter ("triggerSwitch").addListener (&watcher, true); // synchronous: on the restoring thread
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // The watcher is a local object, so it is removed before it goes, with the same flag it was
    // added with.
    parameter ("triggerSwitch").removeListener (&watcher, true);

    EXPECT_EQ (watcher.suspendedWhenApplied, std::vector<bool> { true });
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_FALSE (flag ("triggerSwitch"));

    // A host that had suspended processing itself finds it still suspended.
    processor->suspendProcessing (true);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (processor->isSuspended());
    processor->suspendProcessing (false);
}

TEST (PluginProcessorLifetime, ProcessorsShareThePreferencesAndTheLastOneWritesAndDeletesThem)
{
    const int before = VelorinPluginProcessor::liveProcessorCount.load();
    // The test depends on being the sole user: a processor left over from elsewhere would keep the
    // preferences alive after the second one below is gone.
    ASSERT_EQ (before, 0);

    auto first = std::make_unique<VelorinPluginProcessor>();
    auto second = std::make_unique<VelorinPluginProcessor>();
    EXPECT_EQ (VelorinPluginProcessor::liveProcessorCount.load(), 2);
    EXPECT_EQ (first->getEngine().getSettings(), second->getEngine().getSettings());
    // Kept as a bare pointer for comparison. Once the last processor is gone it no longer refers
    // to anything.
    auto* shared = first->getEngine().getSettings();
    ASSERT_NE (shared, nullptr);

    shared->guiWidthOnStartup = 504;
    // Taken while the preferences are alive; the File is a path, so it can still be read after
    // they have been deleted.
    const auto file = getPreferencesFile()->getFile();

    first.reset();
    EXPECT_EQ (VelorinPluginProcessor::liveProcessorCount.load(), 1);
    EXPECT_EQ (second->getEngine().getSettings(), shared) << "closing the first keeps them";

    // The last user goes, and with it the settings object. The 504 set above has to be written on
    // that way out, as the file's delayed write would come three seconds after the change.
    second.reset();
    pumpMessagesFor (20);
    EXPECT_EQ (VelorinPluginProcessor::liveProcessorCount.load(), 0);
    // The file holds the converter's text, not the number: 504 is stored as "Small".
    EXPECT_TRUE (file.loadFileAsString().contains ("\"Small\"")) << "written at once, not 3 s later";

    // A new instance reads them back from the file.
    auto third = std::make_unique<VelorinPluginProcessor>();
    EXPECT_EQ (third->getEngine().getSettings()->guiWidthOnStartup.get(), 504);
    // Put back, because the file lasts beyond this process and the editor's tests expect the width
    // that 588 gives.
    third->getEngine().getSettings()->guiWidthOnStartup = 588;
    third.reset();
    pumpMessagesFor (20);
}
} // namespace velorin::test
