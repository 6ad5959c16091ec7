// Audio that is not all numbers: a float WAV holding NaN and a render-cache file damaged on disk.
// Whatever the path (real-time master stretch, none, an offline render), the other loops play on
// and nothing that is not a number reaches the output or the cache.

#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/SamplePreparationJobs.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/common/TestSupport.h"

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using velorin::test::pumpMessagesUntil;

constexpr int loopLength = 88200; // four beats at 120 bpm

/** A stereo 32-bit float WAV of a sine (0.25 unless said) with the given samples of channel 0 set
    to NaN. */
bool writeFloatWav (const juce::File& file, double cyclesPerSample, std::initializer_list<int> nanAt, float level = 0.25f)
{
    juce::AudioBuffer<float> buffer (2, loopLength);

    for (int i = 0; i < loopLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * i));

    for (const int i : nanAt)
        buffer.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, loopLength);
}

bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

bool isReady (VelorinLoop& loop)
{
    for (auto name : { "loading", "adjusting", "rendering" })
        if (loop.getControllable()->getParameter (name)->getValue()->getBool())
            return false;

    return loop.getSampleLength() > 0;
}

/** An engine at master 120 and the given output tempo whose first loops play the files. */
struct FilePlayingEngine
{
    FilePlayingEngine (double outputBpm, const juce::Array<juce::File>& files)
    {
        chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
        chain->getOutputBpmParameter()->getValue()->setFloat (outputBpm);

        for (int i = 0; i < files.size(); ++i)
        {
            auto* loop = engine->getLoops()[i].get();
            loop->getControllable()->getParameter ("gain.xyMode")->getValue()->setFloat (1.0);
            loop->getControllable()->getParameter ("fileName")->getValue()->setString (files[i].getFullPathName());
        }

        ready = pumpMessagesUntil ([&] {
            for (int i = 0; i < files.size(); ++i)
                if (! isReady (*engine->getLoops()[i]))
                    return false;
            return true;
        }, 60000);
    }

    /** Starts the loops and renders the seconds; the output's channel 0. */
    std::vector<float> play (int loops, double seconds)
    {
        for (int i = 0; i < loops; ++i)
            engine->getLoops()[i]->requestTrigger (true, 1.0f);

        chain->prepareToPlay (128, 44100.0);
        juce::AudioBuffer<float> block (2, 128);
        std::vector<float> out;

        for (int b = 0; b < (int) (seconds * 44100.0 / 128.0); ++b)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 128);
        }

        chain->releaseResources();
        return out;
    }

    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
    VelorinMasterChain* chain = engine->getMasterChain();
    bool ready = false;
};

/** Every sample a number, and every tenth of a second after the first one audible. */
void expectPlayedThrough (const std::vector<float>& out, const juce::String& what)
{
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << what << " at " << i;

    constexpr size_t window = 4410;

    for (size_t start = window; start + window <= out.size(); start += window)
    {
        double sum = 0.0;

        for (size_t i = start; i < start + window; ++i)
            sum += (double) out[i] * out[i];

        ASSERT_GT (std::sqrt (sum / window), 0.05) << what << ": silent from " << start;
    }
}
} // namespace

// The WAV holds four NaN samples. Loaded, they become silence (and the file is named once in the
// log), so the loop's own chain, the master stretch and an offline render never see them.
TEST (NonFiniteSamples, ALoopWithNaNSamplesNeverSilencesTheMix)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-nan-loop", {});

    struct Case
    {
        bool realtime;
        double outputBpm;
        const char* path;
    };

    for (const auto& c : { Case { true, 100.0, "real-time master stretch" }, Case { true, 120.0, "no stretch" },
                           Case { false, 100.0, "offline render at 100 bpm" } })
    {
        velorin::test::useFreshRenderCache (folder);
        const auto nanFile = folder.getChildFile ("Loop_120_Nan.wav");
        const auto cleanFile = folder.getChildFile ("Loop_120_Cln.wav");
        ASSERT_TRUE (writeFloatWav (nanFile, 0.01, { 1000, 1001, 20000, 40000 }));
        ASSERT_TRUE (writeFloatWav (cleanFile, 0.013, {}));

        {
            // The file really holds NaN.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (nanFile.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            juce::AudioBuffer<float> raw (2, loopLength);
            reader->read (&raw, 0, loopLength, 0, true, true);
            ASSERT_FALSE (isFinite (raw));
        }

        velorin::test::ScopedRealtimeStretching realtime (c.realtime);
        FilePlayingEngine player (c.outputBpm, { nanFile, cleanFile });
        ASSERT_TRUE (player.ready) << c.path;

        auto prepared = player.engine->getLoops()[0]->getSampleSource()->getCurrentSample();
        ASSERT_NE (prepared, nullptr);
        EXPECT_TRUE (isFinite (prepared->getForwardBuffer())) << c.path;
        EXPECT_TRUE (isFinite (prepared->getReversedBuffer())) << c.path;
        prepared = nullptr;

        expectPlayedThrough (player.play (2, 3.0), c.path);
    }

    folder.deleteRecursively();
}

/** Collects the lines written to the framework's logger. */
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    int count (const juce::String& text)
    {
        const juce::ScopedLock sl (lock);
        int found = 0;
        for (const auto& line : lines)
            found += line.contains (text) ? 1 : 0;
        return found;
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};

// Damage that keeps a render's size and headers (one flipped exponent bit, 40 random bytes, four
// samples overwritten with a finite 1e30) once played at up to +744 dBFS. The checksum gives
// each away: the file is deleted, logged once, and the loop rendered again at its own level.
TEST (NonFiniteSamples, ARenderCacheFileWithDamagedSamplesIsRenderedAgain)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-damaged-cache", {});
    velorin::test::ScopedRealtimeStretching realtime (false);

    // The cache files themselves, not a hidden one being written.
    const auto cacheFiles = [] (const juce::File& cache) {
        return cache.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false,
                                      juce::String ("*") + SampleCacheFiles::extension);
    };

    const std::function<void (juce::MemoryBlock&)> damages[] = {
        [] (juce::MemoryBlock& bytes) { static_cast<unsigned char*> (bytes.getData())[16 + 4 * 5000 + 3] ^= 0x40; },
        [] (juce::MemoryBlock& bytes) {
            juce::Random random (106);
            for (size_t i = 1000; i < 1040; ++i)
                static_cast<unsigned char*> (bytes.getData())[i] = (unsigned char) random.nextInt (256);
        },
        [] (juce::MemoryBlock& bytes) {
            const float huge = 1.0e30f;
            for (const size_t at : { 4000, 4004, 30000, 60000 })
                std::memcpy (static_cast<char*> (bytes.getData()) + at, &huge, sizeof (huge));
        },
    };
    const char* const names[] = { "one flipped exponent bit", "40 random bytes", "four samples of 1e30" };

    for (size_t d = 0; d < std::size (damages); ++d)
    {
        const auto* what = names[d];
        velorin::test::useFreshRenderCache (folder);
        const auto file = folder.getChildFile ("Loop_120_Cln.wav");
        ASSERT_TRUE (writeFloatWav (file, 0.01, {}));

        juce::File cacheFolder;
        {
            FilePlayingEngine first (100.0, { file });
            ASSERT_TRUE (first.ready) << what;
            first.engine->getSampleManager()->saveAllSamplesToDiskCache();
            cacheFolder = first.engine->getSampleManager()->getCacheFolder();
            ASSERT_TRUE (pumpMessagesUntil ([&] { return cacheFiles (cacheFolder).size() == 1; }, 10000)) << what;
        }

        // The engine has gone, its preparation thread with it: the file is complete.
        ASSERT_EQ (cacheFiles (cacheFolder).size(), 1) << what;
        const auto cacheFile = cacheFiles (cacheFolder)[0];

        juce::MemoryBlock bytes;
        ASSERT_TRUE (cacheFile.loadFileAsData (bytes));
        damages[d] (bytes);
        ASSERT_TRUE (cacheFile.replaceWithData (bytes.getData(), bytes.getSize()));

        CapturingLogger log;
        FilePlayingEngine second (100.0, { file });
        ASSERT_TRUE (second.ready) << what;
        EXPECT_EQ (log.count (cacheFile.getFileName()), 1) << what << ": logged once";

        auto prepared = second.engine->getLoops()[0]->getSampleSource()->getCurrentSample();
        ASSERT_NE (prepared, nullptr) << what;
        const auto& forward = prepared->getForwardBuffer();
        EXPECT_TRUE (isFinite (forward)) << what;
        EXPECT_EQ (forward.getNumSamples(), juce::roundToInt (loopLength * 1.2)) << what;
        EXPECT_LT (forward.getMagnitude (0, forward.getNumSamples()), 0.5f) << what << ": rendered again, not read";
        prepared = nullptr;

        const auto out = second.play (1, 2.0);
        expectPlayedThrough (out, what);
        EXPECT_LT (juce::FloatVectorOperations::findMaximum (out.data(), (int) out.size()), 1.0f) << what;

        // The new render went back into the cache as a good file.
        second.engine->getSampleManager()->saveAllSamplesToDiskCache();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return cacheFile.existsAsFile(); }, 10000)) << what;
    }

    folder.deleteRecursively();
}

// A float WAV holding finite values far beyond any signal (damaged data) once played them at
// 7e29: they play as silence on every path, like NaN. Audio beyond full scale but within +60 dBFS
// plays unchanged.
TEST (NonFiniteSamples, SamplesBeyondTheBoundAreSilencedAndLoudAudioIsKept)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-huge-loop", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("Loop_120_Huge.wav");

    juce::AudioBuffer<float> content (2, loopLength);
    for (int i = 0; i < loopLength; ++i)
        for (int ch = 0; ch < 2; ++ch)
            content.setSample (ch, i, 4.0f * (float) std::sin (0.05 * i)); // +12 dBFS
    content.setSample (0, 100, 1.0e30f);
    content.setSample (1, 200, -1.0e30f);
    content.setSample (0, 300, 1001.0f);
    content.setSample (1, 400, 1000.0f);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (content, 0, loopLength));
    }

    auto expected = content;
    expected.setSample (0, 100, 0.0f);
    expected.setSample (1, 200, 0.0f);
    expected.setSample (0, 300, 0.0f);

    const auto expectAsExpected = [&] (const juce::AudioBuffer<float>& loaded, const char* path) {
        ASSERT_EQ (loaded.getNumSamples(), loopLength) << path;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < loopLength; ++i)
                ASSERT_EQ (loaded.getSample (ch, i), expected.getSample (ch, i)) << path << ": channel " << ch << " at " << i;
    };

    {
        std::unique_ptr<juce::AudioBuffer<float>> loaded;
        ASSERT_EQ (LoadFromFileJob::decode (file.getFullPathName(), nullptr, loaded, {}), 0);
        expectAsExpected (*loaded, "sample preparation");
    }
    {
        kvoxControllableAudio::MemoryAudioSourcePtr source (new kvoxControllableAudio::MemoryAudioSource());
        ASSERT_EQ (source->loadFromFile (file), 0);
        expectAsExpected (*source->getBuffer(), "memory source");
        source->setBuffer (nullptr, true); // the source does not own the buffer it loaded
    }

    folder.deleteRecursively();
}

// A file on disk edited under the same name (same size, a later modification time) is a new
// sample: its render is made again instead of the old render coming back from the cache.
TEST (RenderCache, AnEditedFileIsRenderedAgainNotTakenFromItsOldRender)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velorin-edited-loop", {});
    velorin::test::useFreshRenderCache (folder);
    const auto file = folder.getChildFile ("Loop_120_Edt.wav");
    ASSERT_TRUE (writeFloatWav (file, 0.01, {}, 0.25f));
    velorin::test::ScopedRealtimeStretching realtime (false);

    const auto renderedPeak = [] (FilePlayingEngine& player) {
        auto prepared = player.engine->getLoops()[0]->getSampleSource()->getCurrentSample();
        return prepared != nullptr ? prepared->getForwardBuffer().getMagnitude (0, prepared->getForwardBuffer().getNumSamples()) : -1.0f;
    };

    juce::File cacheFolder;
    float firstPeak = 0.0f;
    {
        FilePlayingEngine first (100.0, { file });
        ASSERT_TRUE (first.ready);
        firstPeak = renderedPeak (first);
        ASSERT_GT (firstPeak, 0.2f);
        first.engine->getSampleManager()->saveAllSamplesToDiskCache();
        cacheFolder = first.engine->getSampleManager()->getCacheFolder();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return cacheFolder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*.rawsample") == 1; }, 10000));
    }

    const auto size = file.getSize();
    const auto stamp = file.getLastModificationTime();
    ASSERT_TRUE (writeFloatWav (file, 0.01, {}, 0.125f));
    ASSERT_EQ (file.getSize(), size);
    ASSERT_TRUE (file.setLastModificationTime (stamp + juce::RelativeTime::seconds (2.0)));

    {
        FilePlayingEngine second (100.0, { file });
        ASSERT_TRUE (second.ready);
        EXPECT_NEAR (renderedPeak (second) / firstPeak, 0.5f, 0.05f) << "the edited file at half the level, not the old render";
    }

    folder.deleteRecursively();
}
