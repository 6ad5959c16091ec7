#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"
#include "audio/sources/MemoryAudioSource.h"

#include "settings/VelorinSettings.h"
#include "tests/common/SignalMeasures.h"

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One folder of this run's own (another user's run may have left one of the same name).
juce::File testFolder()
{
    static const juce::File folder = [] {
        auto made = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-load-test", {});
        made.createDirectory();
        return made;
    }();
    return folder;
}

std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
}
} // namespace

TEST (LoadFromFileJob, AudioAtAnotherRateIsConvertedToTheEngineRate)
{
    // Half a second of 1 kHz at 48 kHz must play as 1 kHz for half a second at 44.1 kHz.
    constexpr int inputLength = 24000;
    const auto sine = velorin::test::makeSine (inputLength, 1000.0 / 48000.0, 0.5);
    const auto file = testFolder().getChildFile ("sine48k.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 48000.0));

    std::unique_ptr<juce::AudioBuffer<float>> buffer;
    ASSERT_EQ (LoadFromFileJob::decode (file.getFullPathName(), nullptr, buffer), 0);
    ASSERT_EQ (buffer->getNumChannels(), 2);
    EXPECT_EQ (buffer->getNumSamples(), 22050);

    const auto left = channelOf (*buffer, 0);
    const double cycles = 1000.0 / 44100.0;
    // The ends are left out: the converter's filter meets the file's hard start and end there.
    const std::size_t first = 500, count = left.size() - 1000;
    EXPECT_NEAR (velorin::test::zeroCrossingFrequency (left, first, count) * 44100.0, 1000.0, 0.1);
    const auto fit = velorin::test::fitSine (left, first, count, cycles);
    EXPECT_NEAR (fit.amplitude, 0.5, 0.005); // 16-bit file: level within 0.1 dB
    EXPECT_GT (fit.snrDb, 60.0);

    // At the engine rate the samples are taken as they are.
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine }, 44100.0));
    ASSERT_EQ (LoadFromFileJob::decode (file.getFullPathName(), nullptr, buffer), 0);
    EXPECT_EQ (buffer->getNumSamples(), inputLength);
    EXPECT_NEAR (buffer->getSample (0, 100), sine[100], 1.0 / 32768.0);
    file.deleteFile();
}

TEST (LoadFromFileJob, AHeaderThatAnnouncesMoreThanTheFileHoldsIsCappedByTheData)
{
    const auto file = testFolder().getChildFile ("lying.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> (1000, 0.25f), std::vector<float> (1000, 0.25f) }, 44100.0));

    // Patch the data chunk's size to claim far more frames than follow it.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    int sizeOffset = -1;
    for (int i = 12; i + 8 <= (int) bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            sizeOffset = i + 4;
            break;
        }
    ASSERT_GT (sizeOffset, 0);
    const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian (0x7ffffff0u);
    std::memcpy (data + sizeOffset, &claimed, 4);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    std::unique_ptr<juce::AudioBuffer<float>> buffer;
    ASSERT_EQ (LoadFromFileJob::decode (file.getFullPathName(), nullptr, buffer), 0);
    EXPECT_LE (buffer->getNumSamples(), (int) (file.getSize() / 4)); // 4 bytes per stereo 16-bit frame
    EXPECT_GE (buffer->getNumSamples(), 1000);
    EXPECT_NEAR (buffer->getSample (1, 999), 0.25f, 1.0e-4f);
    file.deleteFile();
}

TEST (LoadFromFileJob, FailuresAreReportedByTheirCodes)
{
    const auto empty = testFolder().getChildFile ("empty.wav");
    ASSERT_TRUE (kvoxControllableAudio::writeEmptyWavFile (empty));
    const auto text = testFolder().getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    const struct
    {
        juce::String name;
        int result;
    } cases[] = {
        { testFolder().getChildFile ("missing.wav").getFullPathName(), 1 },
        { text.getFullPathName(), 1 },
        { "relative/Drum_120_Groove.wav", 1 },   // only full paths are opened
        { "velorin:Bank/Loops/Drum_120.wav", 1 }, // no library database here
        { empty.getFullPathName(), 3 },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AudioBuffer<float>> buffer;
        EXPECT_EQ (LoadFromFileJob::decode (c.name, nullptr, buffer), c.result) << c.name;
        EXPECT_EQ (buffer, nullptr);
    }

    empty.deleteFile();
    text.deleteFile();
}

TEST (LoadFromFileJob, ALoadedSampleEntersThePoolAndIsNotLoadedTwice)
{
    VelorinSampleManager manager (nullptr);
    const auto file = testFolder().getChildFile ("twice.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> (500, 0.5f) }, 44100.0));

    juce::ReferenceCountedObjectPtr<LoadFromFileJob> job (new LoadFromFileJob (nullptr, file.getFullPathName(), nullptr));
    ASSERT_EQ (job->run (&manager), 0);
    auto sample = job->getResultSample();
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getKey(), makeSampleKey (file.getFullPathName(), {}));
    EXPECT_EQ (sample->getReversedBuffer().getNumSamples(), 500);

    // The second load of the unchanged file finds the first in the pool; once the file has gone
    // (or changed) it is another sample, and a gone file cannot be loaded.
    juce::ReferenceCountedObjectPtr<LoadFromFileJob> again (new LoadFromFileJob (nullptr, file.getFullPathName(), nullptr));
    ASSERT_EQ (again->run (&manager), 0);
    EXPECT_EQ (again->getResultSample(), sample);

    const auto key = makeSampleKey (file.getFullPathName(), {});
    file.deleteFile();
    juce::ReferenceCountedObjectPtr<LoadFromFileJob> gone (new LoadFromFileJob (nullptr, file.getFullPathName(), nullptr));
    EXPECT_EQ (gone->run (&manager), 1);
    gone = nullptr;

    // Unprocessed samples live in memory only.
    job = nullptr;
    again = nullptr;
    sample = nullptr;
    EXPECT_EQ (manager.getNumPooledSamples(), 0);
    EXPECT_FALSE (manager.getCacheFile (key).exists());
}
