/*
 * Tests the prelisten source and its loader thread on constant-level WAV files in a temporary
 * folder. writeSample() makes a file and returns its full path for loadSample() or postUrl(), and
 * the files get different lengths where a test must tell by the total length which sample is in
 * place. The first two tests load on the test thread; the last lets the loader do it and waits for
 * its callback.
 */
#include "audio/engine/VelorinPrelistenSource.h"
#include "tests/audio/engine/SamplePrepTestSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PrelistenFiles : ::testing::Test
{
    juce::TemporaryFile folder;
    VelorinPrelistenSource::Ptr source = new VelorinPrelistenSource (nullptr);

    PrelistenFiles() { folder.getFile().createDirectory(); }
    ~PrelistenFiles() override { folder.getFile().deleteRecursively(); }

    juce::String writeSample (const juce::String& relativePath, int length = 1000)
    {
        const auto file = folder.getFile().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> ((size_t) length, 0.25f) }, 44100.0));
        return file.getFullPathName();
    }

    bool looping() { return source->getParameter ("sourceLooping")->getValue()->getBool(); }
};
} // namespace

TEST_F (PrelistenFiles, SingleShotsPlayOnceLoopsRepeat)
{
    // In these names _s marks a single shot when "_" or "." follows it, while the _s that begins
    // _sub does not.
    const std::pair<juce::String, bool> cases[] = {
        { "Bass_s_01.wav", false },
        { "Kick_s.wav", false },
        { "Groove_sub.wav", true },
        // A "." in a folder name ends the part that is examined.
        { "Bank.v2/Kick_s.wav", true },
    };

    for (const auto& [name, loops] : cases)
    {
        ASSERT_TRUE (source->loadSample (writeSample (name)));
        EXPECT_EQ (looping(), loops) << name;
        EXPECT_EQ (source->getTotalLength(), 1000) << name;
    }
}

TEST_F (PrelistenFiles, WhatCannotBeReadPlaysSilenceAndAStoppedLoadKeepsTheSample)
{
    const auto good = writeSample ("Groove.wav", 500);
    const auto broken = folder.getFile().getChildFile ("Broken.wav");
    broken.replaceWithText ("not audio");

    const juce::String unreadable[] = { broken.getFullPathName(), "", folder.getFile().getChildFile ("Missing.wav").getFullPathName(),
                                        "velorin:No Bank/Loops/Groove.wav" };
    for (const auto& address : unreadable)
    {
        // Reloaded each round, so that a length of 0 can only come from the load that follows.
        ASSERT_TRUE (source->loadSample (good));
        EXPECT_EQ (source->getTotalLength(), 500);
        // True says that the load ran to its end, not that there is audio; the stopped load below
        // gives false.
        EXPECT_TRUE (source->loadSample (address));
        EXPECT_EQ (source->getTotalLength(), 0) << address;
        EXPECT_EQ (source->getCurrentAddress(), address);

        juce::AudioBuffer<float> out (2, 64);
        out.clear();
        // A planted sample: the source must write the silence itself, as a buffer left untouched
        // would fail the check.
        out.setSample (0, 0, 1.0f);
        source->getNextAudioBlock ({ &out, 0, 64 });
        EXPECT_EQ (out.getMagnitude (0, 64), 0.0f) << address;
    }

    ASSERT_TRUE (source->loadSample (good));
    EXPECT_FALSE (source->loadSample (writeSample ("Long.wav", 3000), [] { return true; }));
    EXPECT_EQ (source->getTotalLength(), 500) << "a stopped load leaves the sample in place";
}

TEST_F (PrelistenFiles, TheLoaderLoadsOnlyTheLatestAddress)
{
    const auto first = writeSample ("One.wav", 100), second = writeSample ("Two.wav", 200), third = writeSample ("Three.wav", 300);

    std::mutex lock;
    juce::StringArray loaded;
    {
        PrelistenLoaderThread loader (source, [&] (const juce::String& address)
        {
            const std::lock_guard<std::mutex> guard (lock);
            loaded.add (address);
        });

        // All three are posted before the thread starts, so it finds only the latest; with the
        // thread running, the first could already be under way.
        for (const auto& address : { first, second, third })
            loader.postUrl (address);
        loader.startThread();

        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { const std::lock_guard<std::mutex> guard (lock); return ! loaded.isEmpty(); }));
        EXPECT_EQ (source->getTotalLength(), 300);

        // A later address after the first load is loaded too.
        loader.postUrl (first);
        ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { const std::lock_guard<std::mutex> guard (lock); return loaded.size() == 2; }));
    }

    // Two entries in all: the first round's posts of One and Two never reached the callback.
    EXPECT_EQ (loaded, juce::StringArray (third, first));
    EXPECT_EQ (source->getTotalLength(), 100);
}
