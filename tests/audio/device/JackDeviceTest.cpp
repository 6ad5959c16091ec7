// Our JACK device type against a private server on the dummy driver: the standalone program and
// its audio page open JACK through it.

#include "audio/device/VelorinAudioDeviceManager.h"
#include "audio/device/VelorinJackDevice.h"
#include "audio/device/VelorinJackDeviceType.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/ScopedDummyJackServer.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

using velorin::test::pumpMessagesUntil;
using velorin::test::RealTimeProbe;
using velorin::test::ScopedDummyJackServer;

namespace
{
// Upper limit in milliseconds for a wait on the message thread. The check that no further block
// arrives passes its own shorter limit of 100, because that wait is expected to run out.
constexpr int waitMs = 10000;

/** Records what a device does to its callback; the counters are read on the message thread. */
class RecordingCallback final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        // The outputs are written without a null check, so the device has to hand over a valid
        // buffer for each of the numOutputs channels.
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::fill (outputs[channel], 0.25f, numSamples);

        // One null input pointer turns the stored count into -1, which can't equal an expected
        // channel count. With no inputs the loop is skipped and 0 is stored.
        bool inputsReadable = true;
        for (int channel = 0; channel < numInputs; ++channel)
            inputsReadable = inputsReadable && inputs[channel] != nullptr;

        lastInputs.store (inputsReadable ? numInputs : -1);
        lastOutputs.store (numOutputs);
        lastSamples.store (numSamples);

        // The exchange clears the request as it reads it, so one store delays a single block and
        // the next runs at normal speed. The sleep is on the thread that runs the callback, which
        // is what makes the server late.
        if (stallNextBlockMs.load() > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (stallNextBlockMs.exchange (0)));

        // Counted last, so a test that sees the new count also sees the channel and sample numbers
        // stored by that block.
        blocks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { starts.fetch_add (1); }
    void audioDeviceStopped() override { stops.fetch_add (1); }
    // Appends to a plain StringArray without a lock, which holds up as long as errors arrive on
    // the thread that reads them.
    void audioDeviceError (const juce::String& message) override { errors.add (message); }

    // Waits on the message thread until the callback has run n more blocks than it had.
    bool runsBlocks (int n)
    {
        // The count isn't reset between openings, so the target is relative: after 4 blocks,
        // runsBlocks (4) waits for the count to reach 8.
        const auto target = blocks.load() + n;
        return pumpMessagesUntil ([&] { return blocks.load() >= target; }, waitMs);
    }

    std::atomic<int> blocks { 0 }, starts { 0 }, stops { 0 };
    std::atomic<int> lastInputs { 0 }, lastOutputs { 0 }, lastSamples { 0 };
    std::atomic<int> stallNextBlockMs { 0 };
    juce::StringArray errors;
};

// Counts notifications from the device type in a plain int, so they must arrive on the thread that
// reads it.
struct ChangeCounter final : public juce::AudioIODeviceType::Listener
{
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

// Builds a channel mask from zero-based indices: { 0, 1 } gives the value 3, { 1 } gives 2, and an
// empty list gives zero, which asks for no channel in that direction.
juce::BigInteger bits (std::initializer_list<int> indices)
{
    juce::BigInteger set;
    for (auto index : indices)
        set.setBit (index);
    return set;
}

// Scans first because JUCE expects a scan before createDevice. The same client name serves as
// output and input, and the caller owns the result. It may be null, which the callers assert
// against before using it.
std::unique_ptr<juce::AudioIODevice> createSystemDevice (VelorinJackDeviceType& type)
{
    type.scanForDevices();
    return std::unique_ptr<juce::AudioIODevice> (type.createDevice ("system", "system"));
}

/** A private server at 44.1 kHz / 128 frames and the device of its "system" client, made through
    our type (which a test's listener may watch from the start). */
class JackSystemDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // TearDown has to cope with a device that was not created.
        ASSERT_TRUE (server.isRunning()) << "jackd did not start (scripts/setup installs jackd2)";
        // Added before the scan, so a test that expects exactly one change also requires that
        // scanning, creating and opening the device announce none.
        type.addListener (&listener);
        device = createSystemDevice (type);
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        // The device goes first, while the type, its listener and the server still exist. On a
        // null pointer the reset does nothing.
        device.reset();
        type.removeListener (&listener);
    }

    // Declared before the type and the device because members are built in this order and
    // destroyed in reverse: the server is up before a client is made and outlives them all.
    ScopedDummyJackServer server;
    VelorinJackDeviceType type;
    ChangeCounter listener;
    std::unique_ptr<juce::AudioIODevice> device;
};
} // namespace

// The variable belongs to the whole process, so a value set beforehand stands in for a user's own
// setting and has to survive both servers.
TEST (JackDevice, PrivateServerIsTheProcessDefaultOnlyWhileItLives)
{
    ::setenv ("JACK_DEFAULT_SERVER", "someone-elses", 1);
    {
        ScopedDummyJackServer server;
        ASSERT_TRUE (server.isRunning()) << "jackd did not start (scripts/setup installs jackd2)";
        EXPECT_EQ (std::string (std::getenv ("JACK_DEFAULT_SERVER")), server.getServerName());

        // A second server beside the first must get a name of its own. It is destroyed first, at
        // the end of the scope, and the first server follows.
        ScopedDummyJackServer second;
        ASSERT_TRUE (second.isRunning());
        EXPECT_NE (second.getServerName(), server.getServerName());
    }
    // The value from before the scope must be back, not merely unset and not one of the two
    // private names.
    EXPECT_EQ (std::string (std::getenv ("JACK_DEFAULT_SERVER")), "someone-elses");
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

TEST (JackDevice, ScanListsTheServersClientsButNeverOurOwnAndNothingWithoutAServer)
{
    {
        ScopedDummyJackServer server;
        ASSERT_TRUE (server.isRunning());

        VelorinJackDeviceType type;
        auto device = createSystemDevice (type);
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "system");
        EXPECT_EQ (device->getTypeName(), "JACK");
        EXPECT_EQ (device->getOutputChannelNames(), juce::StringArray ({ "playback_1", "playback_2" }));
        EXPECT_EQ (device->getInputChannelNames(), juce::StringArray ({ "capture_1", "capture_2" }));
        // The false asks for the index in the output list, where "system" is the single entry and
        // so has index 0.
        EXPECT_EQ (type.getIndexOfDevice (device.get(), false), 0);
        // JUCE's open returns an error text, so an empty string means success. The device stays
        // open during the next scan, otherwise there would be no client of our own to leave out.
        ASSERT_TRUE (device->open (bits ({ 0 }), bits ({ 0, 1 }), 44100.0, 128).isEmpty());

        // Our own client now has ports on the server, yet is no device.
        type.scanForDevices();
        EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({ "system" }));
        EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ({ "system" }));
        // A name the scan did not find gives a null pointer, not a device that fails later on
        // opening.
        EXPECT_EQ (type.createDevice ("not a client", {}), nullptr);
        device->close();
    }

    ::setenv ("JACK_DEFAULT_SERVER", "velorin-test-no-such-server", 1);
    // A fresh type holds no names from the earlier scan, so the empty lists come from the missing
    // server alone.
    VelorinJackDeviceType type;
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    ::unsetenv ("JACK_DEFAULT_SERVER");
}

TEST (JackDevice, OpensAtTheServersRateAndBlockSizeWithTheAskedChannelsActive)
{
    struct Case
    {
        int rate, block;
        juce::BigInteger inputs, outputs;
    };
    // The two cases differ in rate, block size and masks. In the second, input 1 goes with output
    // 0, so swapped directions or a mask shifted by one channel would show up.
    const Case cases[] = {
        { 44100, 128, bits ({}), bits ({ 0, 1 }) },
        { 48000, 256, bits ({ 1 }), bits ({ 0 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block) + " frames");
        ScopedDummyJackServer server (c.rate, c.block);
        ASSERT_TRUE (server.isRunning());

        VelorinJackDeviceType type;
        auto device = createSystemDevice (type);
        ASSERT_NE (device, nullptr);

        // The asked rate and size give way to the server's.
        ASSERT_TRUE (device->open (c.inputs, c.outputs, 96000.0, 64).isEmpty());
        EXPECT_TRUE (device->isOpen());
        EXPECT_DOUBLE_EQ (device->getCurrentSampleRate(), c.rate);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), c.block);
        // The server dictates both settings, so each list holds one entry: the second case offers
        // 48000 and 256 and nothing else.
        EXPECT_EQ (device->getAvailableSampleRates(), juce::Array<double> ({ static_cast<double> (c.rate) }));
        EXPECT_EQ (device->getAvailableBufferSizes(), juce::Array<int> ({ c.block }));
        EXPECT_EQ (device->getActiveInputChannels(), c.inputs);
        EXPECT_EQ (device->getActiveOutputChannels(), c.outputs);

        RecordingCallback callback;
        device->start (&callback);
        // Checked without pumping messages, so audioDeviceAboutToStart has to be called before
        // start returns.
        EXPECT_EQ (callback.starts.load(), 1);
        ASSERT_TRUE (callback.runsBlocks (8)) << "the server ran no blocks";
        EXPECT_EQ (callback.lastSamples.load(), c.block);
        // The callback receives the active channels packed together: the mask { 1 } arrives as one
        // input, not as two with the first one null. The first case expects 0 inputs.
        EXPECT_EQ (callback.lastInputs.load(), c.inputs.countNumberOfSetBits());
        EXPECT_EQ (callback.lastOutputs.load(), c.outputs.countNumberOfSetBits());

        // Closes while still playing, without a stop call, so close itself must tell the callback
        // once that it has stopped.
        device->close();
        EXPECT_EQ (callback.stops.load(), 1);
        EXPECT_FALSE (device->isPlaying());
    }
}

TEST_F (JackSystemDevice, ClosesQuietlyAndReopensWithOtherChannels)
{
    RecordingCallback callback;
    ASSERT_TRUE (device->open ({}, bits ({ 0, 1 }), 44100.0, 128).isEmpty());
    device->start (&callback);
    ASSERT_TRUE (callback.runsBlocks (4));
    device->close();
    EXPECT_FALSE (device->isOpen());
    EXPECT_TRUE (device->getActiveOutputChannels().isZero());

    // Closed means deactivated: no block reaches the callback any more, and start does nothing.
    const auto blocksWhenClosed = callback.blocks.load();
    // This start must leave the callback alone. The total of 2 starts expected further down counts
    // the first and the third call, not this one.
    device->start (&callback);
    EXPECT_FALSE (device->isPlaying());
    // A block of 128 frames at 44.1 kHz lasts 2.9 ms, so a device that was still active would have
    // time for about 34 blocks in these 100 ms.
    EXPECT_FALSE (pumpMessagesUntil ([&] { return callback.blocks.load() != blocksWhenClosed; }, 100));

    ASSERT_TRUE (device->open ({}, bits ({ 1 }), 44100.0, 128).isEmpty());
    EXPECT_EQ (device->getActiveOutputChannels(), bits ({ 1 }));
    device->start (&callback);
    ASSERT_TRUE (callback.runsBlocks (4));
    EXPECT_EQ (callback.lastOutputs.load(), 1);
    EXPECT_EQ (callback.starts.load(), 2);
    // Destroying an open, playing device has to stop its callback too, which makes the second stop
    // after the one from close.
    device.reset();
    EXPECT_EQ (callback.stops.load(), 2);
}

TEST_F (JackSystemDevice, ConnectionsMadeByOthersChangeTheActiveChannelsOnTheMessageThread)
{
    RecordingCallback callback;
    ASSERT_TRUE (device->open ({}, bits ({ 0 }), 44100.0, 128).isEmpty());
    device->start (&callback);
    ASSERT_TRUE (callback.runsBlocks (2));
    EXPECT_EQ (callback.lastOutputs.load(), 1);

    // Another client (a patchbay) connects our second output.
    jack_status_t status {};
    // JackNoStartServer makes the call fail when no server answers instead of launching one, so
    // the test can't end up connected to a different server.
    auto* patchbay = jack_client_open ("velorin-test-patchbay", JackNoStartServer, &status);
    ASSERT_NE (patchbay, nullptr);
    // JACK takes the source port first, then the destination. Our second output port must exist
    // although only channel 0 was opened, so an active channel is a connected one, not merely a
    // registered one. Client and port names are spelled out here and must match the device's.
    ASSERT_EQ (jack_connect (patchbay, "Velorin 3:out_2", "system:playback_2"), 0);

    // The new mask shows up while messages are pumped, so reading it straight after jack_connect
    // would be too early.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getActiveOutputChannels() == bits ({ 0, 1 }); }, waitMs));
    EXPECT_EQ (listener.changes, 1);
    // The callback was restarted for the new channels, then ran with both.
    EXPECT_EQ (callback.stops.load(), 1);
    EXPECT_EQ (callback.starts.load(), 2);
    ASSERT_TRUE (callback.runsBlocks (2));
    EXPECT_EQ (callback.lastOutputs.load(), 2);

    // Removing the first connection leaves channel 1 alone: the active set can lose its lowest
    // channel, and the callback then gets one output again.
    ASSERT_EQ (jack_disconnect (patchbay, "Velorin 3:out_1", "system:playback_1"), 0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getActiveOutputChannels() == bits ({ 1 }); }, waitMs));
    // Two more blocks make sure that the output count read next comes from after the change.
    ASSERT_TRUE (callback.runsBlocks (2));
    EXPECT_EQ (callback.lastOutputs.load(), 1);

    jack_client_close (patchbay);
    device->close();
}

TEST_F (JackSystemDevice, CountsTheServersXrunsSinceOpening)
{
    RecordingCallback callback;
    ASSERT_TRUE (device->open ({}, bits ({ 0, 1 }), 44100.0, 128).isEmpty());
    device->start (&callback);
    ASSERT_TRUE (callback.runsBlocks (4));

    // A block far longer than its 2.9 ms period makes the server miss its deadline. A server
    // without real-time scheduling on a busy machine also misses some on its own, so each stall
    // is checked as a rise of the count, not as an exact number.
    constexpr int stallMs = 200;
    constexpr int stalls = 3;
    for (int i = 0; i < stalls; ++i)
    {
        // Read anew for each stall, so misses from earlier rounds don't satisfy this round's wait.
        const auto before = device->getXRunCount();
        callback.stallNextBlockMs.store (stallMs);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getXRunCount() > before; }, waitMs));
        ASSERT_TRUE (callback.runsBlocks (4)) << "the device stopped after an xrun";
    }

    const auto beforeClosing = device->getXRunCount();
    // Each round waited for a rise of at least one, so three stalls guarantee a count of 3 or
    // more.
    ASSERT_GE (beforeClosing, stalls);
    device->close();
    ASSERT_TRUE (device->open ({}, bits ({ 0, 1 }), 44100.0, 128).isEmpty());
    // Compared with the old count instead of zero, since the server may already have missed a
    // deadline of its own after reopening.
    EXPECT_LT (device->getXRunCount(), beforeClosing) << "the count starts again at each opening";
    device->close();
}

TEST_F (JackSystemDevice, AServerThatGoesAwayClosesTheDeviceAndTellsItsCallback)
{
    RecordingCallback callback;
    ASSERT_TRUE (device->open ({}, bits ({ 0, 1 }), 44100.0, 128).isEmpty());
    device->start (&callback);
    ASSERT_TRUE (callback.runsBlocks (4));

    // The server ends while the device is open and playing, and the test makes no close call of
    // its own afterwards.
    server.shutDown();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! device->isOpen(); }, waitMs));
    EXPECT_EQ (callback.errors, juce::StringArray ({ "The JACK server has shut down" }));
    EXPECT_EQ (callback.stops.load(), 1);
    EXPECT_FALSE (device->isPlaying());
    EXPECT_EQ (device->getLastError(), "The JACK server has shut down");
    EXPECT_EQ (listener.changes, 1);

    // The device cannot come back by itself; opening again says why.
    EXPECT_EQ (device->open ({}, bits ({ 0 }), 44100.0, 128), "The JACK server has shut down");
    // The callback already heard its stop when the server went away, so destroying the device must
    // not send a second one.
    device.reset();
    EXPECT_EQ (callback.stops.load(), 1);
}

TEST_F (JackSystemDevice, TheProcessThreadAllocatesAndLocksNothingAroundTheCallback)
{
    // The probe counts on the process thread from one block to a later one, so the device's own
    // work between the two calls (ports, buffers, handover) is inside it.
    struct ProbingCallback final : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int channel = 0; channel < numOutputs; ++channel)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);

            // The probe is created on the thread it measures, inside block 1, and read in block
            // 64. The count thus spans the device's work before and after the callback for the
            // blocks between. The plain block counter and the optional are touched by that thread
            // alone while the device runs.
            if (++block == 1)
                probe.emplace();
            else if (block == 64 && probe.has_value())
            {
                // Both counts are read before the probe is destroyed, and done is stored last, so
                // the message thread finds them complete once it sees the flag.
                allocations.store (probe->getAllocations());
                locks.store (probe->getLocks());
                probe.reset();
                done.store (true);
            }
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}

        int block = 0;
        std::optional<RealTimeProbe> probe;
        // Starting at -1 keeps a measurement that did not happen from passing as a count of zero.
        std::atomic<int> allocations { -1 }, locks { -1 };
        std::atomic<bool> done { false };
    } callback;

    // Both directions are opened with two channels, so the input path is measured along with the
    // output path.
    ASSERT_TRUE (device->open (bits ({ 0, 1 }), bits ({ 0, 1 }), 44100.0, 128).isEmpty());
    device->start (&callback);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return callback.done.load(); }, waitMs));
    device->close();

    // Without the probe (sanitizer builds) the blocks still run; only the counts are not checked.
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (callback.allocations.load(), 0);
        EXPECT_EQ (callback.locks.load(), 0); // no lock is allowed on the process thread
    }
}

TEST (JackDevice, TheManagerOffersAlsaAndOurJackAndOpensTheServersDevice)
{
    ScopedDummyJackServer server;
    ASSERT_TRUE (server.isRunning());

    VelorinAudioDeviceManager manager;
    juce::StringArray typeNames;
    for (auto* type : manager.getAvailableDeviceTypes())
        typeNames.add (type->getTypeName());
    // Compares the whole list, so an additional type or a different order fails as well.
    EXPECT_EQ (typeNames, juce::StringArray ({ "ALSA", "JACK" }));

    manager.setCurrentAudioDeviceType ("JACK", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "system";
    setup.inputDeviceName = {};
    // The default has to be switched off for the cleared mask to count; otherwise the manager
    // would choose input channels itself. The outputs take the opposite route and rely on the
    // default, which must come to two channels.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.useDefaultOutputChannels = true;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    // The cast proves that the manager opened our class, since JUCE's own JACK device would report
    // the same type name.
    auto* device = dynamic_cast<VelorinJackDevice*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_DOUBLE_EQ (device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    RecordingCallback callback;
    manager.addAudioCallback (&callback);
    // Deliberately not a fatal check: the callback is destroyed before the manager, so
    // removeAudioCallback below has to run even when no blocks arrive.
    EXPECT_TRUE (callback.runsBlocks (4)) << "the server ran no blocks";
    EXPECT_EQ (callback.lastOutputs.load(), 2);
    manager.removeAudioCallback (&callback);
    manager.closeAudioDevice();
}
