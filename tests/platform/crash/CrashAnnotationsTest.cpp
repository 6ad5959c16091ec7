/*
 * Checks the parts of crash reporting that can be tested without crashing: the annotation table,
 * the snapshot the crash path reads, the argument list for the reporter and the figures measured
 * at crash time. The first test works on the shared crashAnnotations table, while the others build
 * a local CrashSnapshot or CrashFigureState. In the snapshot tests publish() comes first, then
 * freeze() or current() hands the copy to ReporterArguments::build(), whose result is compared
 * argument by argument. Crash-time values are addressed by index, so the expectations depend on
 * the order of crashTimeKeys.
 */
#include "platform/crash/CrashReporting.h"
#include "platform/crash/ReporterLauncher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <regex>

using namespace velorin::crash;

namespace
{
// Plays an open 48 kHz, 24-bit device. It names more channels than it has active, so a count taken
// from the wrong list shows up in the test.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice() : juce::AudioIODevice ("Fake Out 1+2", "FakeType") {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2", "3", "4" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 24; }
    // Bits 0, 1 and 3 are set, so three of the four named outputs are active. The gap at bit 2
    // also tells a count of set bits (3) from the highest position plus one (4).
    juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger (0b1011); }
    juce::BigInteger getActiveInputChannels() const override { return juce::BigInteger (0b1); }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

std::vector<std::string> keysOf (const juce::StringPairArray& table)
{
    std::vector<std::string> keys;

    for (const auto& key : table.getAllKeys())
        keys.push_back (key.toStdString());

    return keys;
}

// Listed in the order in which setAudioDeviceAnnotations() must add them, since the first test
// compares positions as well as names.
const char* const deviceKeys[] = { "audioDeviceType",       "audioDeviceName",       "audioDeviceBitDepth",
                                   "audioDeviceBufferSize", "audioDeviceSampleRate", "audioDeviceNumInputChannels",
                                   "audioDeviceNumOutputChannels" };
} // namespace

TEST (CrashAnnotations, ReplacedKeysKeepTheirPlaceAndDeviceKeysFollowTheDevice)
{
    setCrashAnnotation ("first", "1");
    setCrashAnnotation ("second", 2);
    setCrashAnnotation ("third", 3.5);
    // Setting a key again must change its value in place: "first" ends up as "one" yet still leads
    // the list.
    setCrashAnnotation ("first", "one");

    FakeDevice device;
    setAudioDeviceAnnotations (&device);

    const auto table = crashAnnotations.getAll();
    EXPECT_THAT (keysOf (table), testing::ElementsAre ("first", "second", "third", deviceKeys[0], deviceKeys[1],
                                                       deviceKeys[2], deviceKeys[3], deviceKeys[4], deviceKeys[5],
                                                       deviceKeys[6]));
    EXPECT_EQ (table["first"], "one");
    EXPECT_EQ (table["second"], "2");
    EXPECT_EQ (table["third"], "3.5");
    EXPECT_EQ (table["audioDeviceType"], "FakeType");
    EXPECT_EQ (table["audioDeviceName"], "Fake Out 1+2");
    EXPECT_EQ (table["audioDeviceBitDepth"], "24");
    EXPECT_EQ (table["audioDeviceBufferSize"], "256");
    // Formatted by juce::String here too, so the test does not fix how the double is spelled.
    EXPECT_EQ (table["audioDeviceSampleRate"], juce::String (48000.0));
    EXPECT_EQ (table["audioDeviceNumInputChannels"], "1");
    EXPECT_EQ (table["audioDeviceNumOutputChannels"], "3");

    setAudioDeviceAnnotations (nullptr);
    const auto cleared = crashAnnotations.getAll();
    EXPECT_EQ (keysOf (cleared), keysOf (table));

    for (auto* key : deviceKeys)
    {
        // Looking up an absent key in a StringPairArray also gives an empty string, so the
        // presence of the key has to be checked on its own.
        EXPECT_TRUE (cleared.containsKey (key)) << key;
        EXPECT_EQ (cleared[key], "") << key;
    }
}

// The arguments come from the published copy of the table, crash-time values in place of keys
// it already holds and the others appended in their order.
TEST (CrashAnnotations, ReporterArgumentsAreExactAndQuoted)
{
    CrashSnapshot snapshot;
    const char* keys[] = { "os", "cpuUsed", "note", "empty" };
    const char* values[] = { "Linux", "stale", "say \"hi\" there", "" };
    // Starts at a value no count can have, so the 0 checked below must have been written by
    // publish().
    int dropped = -1;
    ASSERT_TRUE (snapshot.publish ("/opt/v/Skorrel", "/home/u/.config/orvane/VelorinPlayer/Crash Reports", 4, keys,
                                   values, dropped));
    EXPECT_EQ (dropped, 0);

    CrashTimeValues crashValues;

    // Value i becomes "v" and its index, which makes it traceable in the result: cpuUsed has index
    // 8, so "v8" replaces "stale" in the second annotation, while v0 to v7 and v9 follow at the
    // end.
    for (int i = 0; i < numCrashTimeKeys; ++i)
        crashValues.values[i].append ("v").appendUnsigned ((uint64_t) i);

    ReporterArguments arguments;
    ASSERT_TRUE (arguments.build (snapshot.freeze(), &crashValues));

    std::vector<std::string> got (arguments.get(), arguments.get() + arguments.size());
    // The list ends in a null pointer that size() does not count, the form an argv needs.
    EXPECT_EQ (arguments.get()[arguments.size()], nullptr);
    // The outer quotes are part of the argument text, and quotes inside a value stay as they are,
    // with no backslash added.
    EXPECT_THAT (got, testing::ElementsAre ("/opt/v/Skorrel", "--dir=\"/home/u/.config/orvane/VelorinPlayer/Crash Reports\"",
                                            "--annotation=os=\"Linux\"", "--annotation=cpuUsed=\"v8\"",
                                            "--annotation=note=\"say \"hi\" there\"", "--annotation=empty=\"\"",
                                            "--annotation=processUptime=\"v0\"", "--annotation=crashTime=\"v1\"",
                                            "--annotation=totalVirtualMem=\"v2\"", "--annotation=virtualMemUsed=\"v3\"",
                                            "--annotation=virtualMemUsedByMe=\"v4\"", "--annotation=totalPhysMem=\"v5\"",
                                            "--annotation=physMemUsed=\"v6\"", "--annotation=physMemUsedByMe=\"v7\"",
                                            "--annotation=cpuUsedByMe=\"v9\""));

    // Frozen: later changes do not reach the copy the crash path reads.
    const char* otherValues[] = { "Other", "x", "y", "z" };
    EXPECT_FALSE (snapshot.publish ("/x", "/y", 4, keys, otherValues, dropped));
    ASSERT_TRUE (arguments.build (snapshot.freeze(), nullptr));
    // Index 0 is the program and index 1 the folder, so index 2 is the first annotation.
    EXPECT_STREQ (arguments.get()[2], "--annotation=os=\"Linux\"");
}

TEST (CrashAnnotations, WhatDoesNotFitIsLeftOutWholeAndCounted)
{
    CrashSnapshot snapshot;
    // As long as the capacity itself, so it cannot fit beside the program, the folder and the
    // other entries.
    const std::string huge (CrashSnapshot::capacity, 'x');
    const char* keys[] = { "small", "huge", "after" };
    const char* values[] = { "1", huge.c_str(), "2" };
    int dropped = 0;
    ASSERT_TRUE (snapshot.publish ("/r", "/f", 3, keys, values, dropped));
    EXPECT_EQ (dropped, 1);

    ReporterArguments arguments;
    ASSERT_TRUE (arguments.build (snapshot.current(), nullptr));
    std::vector<std::string> got (arguments.get(), arguments.get() + arguments.size());
    // Dropping "huge" must neither leave part of it behind nor end the copying: "after" comes
    // later in the input and still gets in.
    EXPECT_THAT (got, testing::ElementsAre ("/r", "--dir=\"/f\"", "--annotation=small=\"1\"", "--annotation=after=\"2\""));
}

TEST (CrashAnnotations, CrashTimeValuesHaveTheirForms)
{
    CrashFigureState state;
    // Puts the start 2.5 seconds in the past. Fractions are cut off, so the "2 sec" expected below
    // holds as long as the work in between takes less than half a second.
    state.startMillisecondCounter = juce::Time::getMillisecondCounter() - 2500;
    state.numProcessors = juce::SystemStats::getNumCpus();
    state.utcOffsetSeconds = currentUtcOffsetSeconds();
    // Has to be taken before the loop, so that the loop's work lies between this sample and the
    // measurement.
    takeCpuSample (state.previous);

    // Some work for the CPU figures to see.
    volatile double sink = 0;

    // The volatile sink keeps the compiler from removing a loop whose result is not used.
    for (int i = 0; i < 2000000; ++i)
        sink = sink + std::sqrt ((double) i);

    CrashTimeValues values;
    measureCrashTimeValues (state, values);

    // One form per crash-time key, in index order: uptime, time stamp, six memory sizes, two
    // percentages. A new key needs its form at the same index.
    const std::regex forms[] = {
        std::regex ("[0-9]+ sec"),
        std::regex ("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}(Z|[+-][0-9]{2}:[0-9]{2})"),
        std::regex ("[0-9]+ MB"), std::regex ("[0-9]+ MB"), std::regex ("[0-9]+ MB"),
        std::regex ("[0-9]+ MB"), std::regex ("[0-9]+ MB"), std::regex ("[0-9]+ MB"),
        std::regex ("[0-9.e+-]+ %"), std::regex ("[0-9.e+-]+ %"),
    };

    for (int i = 0; i < numCrashTimeKeys; ++i)
        EXPECT_TRUE (std::regex_match (values.values[i].text(), forms[i])) << crashTimeKeys[i] << ": "
                                                                            << values.values[i].text();

    EXPECT_STREQ (values.values[0].text(), "2 sec");

    // The whole machine's memory is what the framework reports (MemTotal, rounded down to MB).
    const auto totalMb = juce::String (values.values[5].text()).getIntValue();
    EXPECT_NEAR (totalMb, juce::SystemStats::getMemorySizeInMegabytes(), 1);
    EXPECT_GT (juce::String (values.values[7].text()).getIntValue(), 0); // this process is resident
    // Index 9 is this process's own CPU share, which the loop above must have raised over zero.
    EXPECT_GT (juce::String (values.values[9].text()).getDoubleValue(), 0.0);
}
