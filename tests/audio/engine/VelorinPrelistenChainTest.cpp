/*
 * Tests the prelisten chain on short WAV files written to a temporary folder, reading back its
 * stretch factor, read position, correction switch and output. Tempo and loop behaviour come from
 * the file names, so the names are test data as much as the lengths. Most tests do the loader
 * thread's two steps on the test thread, through load() or by hand, and can check the results at
 * once; one takes the real thread and pumps messages until the result arrives.
 */
#include "audio/engine/VelorinPrelistenChain.h"
#include "tests/audio/engine/SamplePrepTestSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PrelistenChain : ::testing::Test
{
    juce::TemporaryFile folder;
    VelorinPrelistenChain::Ptr chain = new VelorinPrelistenChain (nullptr, true, true);

    PrelistenChain() { folder.getFile().createDirectory(); }
    ~PrelistenChain() override
    {
        // Let go of by hand, since members outlive this body and the chain would still be alive
        // while its files are deleted.
        chain = nullptr;
        folder.getFile().deleteRecursively();
    }

    /** Loads a sample of the length under the name, as the loader thread does. */
    void load (const juce::String& name, int length)
    {
        const auto file = folder.getFile().getChildFile (name);
        // A failed ASSERT leaves only load(); the calling test carries on with the failure
        // recorded. The length counts samples, so 88200 is two seconds.
        ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> ((size_t) length, 0.25f) }, 44100.0));
        ASSERT_TRUE (chain->getPrelistenSource()->loadSample (file.getFullPathName()));
        chain->onSampleLoaded (file.getFullPathName());
    }

    double stretch() { return chain->getDuctaraSource()->getParameter ("stretchFactor")->getValue()->getFloat(); }
    juce::int64 position() { return chain->getPrelistenSource()->getNextReadPosition(); }
    bool correcting() { return chain->getCorvelSource()->getParameter ("corvel.isEnabled")->getValue()->getBool(); }
};
} // namespace

TEST_F (PrelistenChain, ALoopingSampleFollowsTheMasterTempoAndBeat)
{
    // Four beats at 120 bpm.
    load ("01drm120_Groove_a_1.wav", 88200);
    EXPECT_EQ (chain->getSampleTempo(), 120.0);
    EXPECT_TRUE (chain->isResyncPending()) << "a load while syncing asks for a resynchronisation";
    EXPECT_EQ (chain->getControllable()->getParameter ("sampleUrl")->getValue()->getString(), folder.getFile().getChildFile ("01drm120_Groove_a_1.wav").getFullPathName());

    chain->synchroniseToMaster (90.0, 5.5);
    // Sample tempo over master tempo: above 1 the sample plays longer, here 120 / 90 = 1.333.
    EXPECT_NEAR (stretch(), 120.0 / 90.0, 1e-9);
    // 88200 samples over 4 beats are 22050 a beat, and 1.5 beats of that are 33075.
    EXPECT_EQ (position(), 33075) << "beat 5.5 wraps to 1.5 of 4";
    EXPECT_FALSE (chain->isResyncPending());
    EXPECT_NEAR (chain->getPlayProgress(), 33075.0 / 88200.0, 1e-6);

    // A position far beyond the sample wraps at once.
    chain->synchroniseToMaster (90.0, 4.0e9 + 1.0);
    // 4.0e9 is a multiple of 4, so beat 1 is left, 22050 samples in.
    EXPECT_EQ (position(), 22050);

    chain->setSyncToMaster (false);
    EXPECT_TRUE (chain->isResyncPending());
    // A marker: with sync on, beat 2 would move the position to 44100.
    chain->getPrelistenSource()->setNextReadPosition (1000);
    chain->synchroniseToMaster (90.0, 2.0);
    EXPECT_EQ (stretch(), 1.0);
    EXPECT_EQ (position(), 1000) << "unsynced samples play on from where they are";

    // A change of the stretch mode asks for a resynchronisation.
    auto* mode = chain->getDuctaraSource()->getParameter ("ductaraProcMode");
    const auto choices = mode->getChoices();
    ASSERT_GT (choices->size(), 1);
    const int other = choices->getValue (0)->getString() == mode->getValue()->getString() ? 1 : 0;
    mode->getValue()->setString (choices->getValue (other)->getString());
    EXPECT_TRUE (chain->isResyncPending());
}

TEST_F (PrelistenChain, SamplesThatCannotFollowAreNeverStretched)
{
    // Both are as long as the loop above. The second even carries a tempo, so only its _s keeps it
    // from following.
    const std::pair<const char*, int> cases[] = {
        { "Groove without tempo.wav", 88200 },   // tempo 0
        { "01drm120_Kick_s.wav", 88200 },        // single shot
    };
    for (const auto& [name, length] : cases)
    {
        load (name, length);
        chain->getPrelistenSource()->setNextReadPosition (500);
        chain->synchroniseToMaster (90.0, 5.5);
        EXPECT_EQ (stretch(), 1.0) << name;
        EXPECT_EQ (position(), 500) << name;
    }

    load ("01drm120_Groove_a_1.wav", 88200);
    // The master tempo is the divisor of the stretch, so 0 has to give the neutral factor even for
    // a sample that can follow.
    chain->synchroniseToMaster (0.0, 5.5);
    EXPECT_EQ (stretch(), 1.0) << "master tempo 0";
}

TEST_F (PrelistenChain, RhythmicItemsAreAuditionedWithoutPitchCorrection)
{
    EXPECT_TRUE (correcting()) << "on at start, as the preference says";

    // Without a library every address counts as rhythmic.
    load ("01bse120_Line_e_1.wav", 1000);
    EXPECT_FALSE (correcting());

    // Set to false first, so that true is a change whatever the value was before.
    chain->getControllable()->getParameter ("enableCorvelOnPreListening")->getValue()->setBool (false);
    chain->getControllable()->getParameter ("enableCorvelOnPreListening")->getValue()->setBool (true);
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return correcting(); }));
}

TEST_F (PrelistenChain, TheLoaderThreadEndsEachLoadInTheChain)
{
    const auto file = folder.getFile().getChildFile ("01key100_Pad_C_1.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> (700, 0.25f) }, 44100.0));
    chain->loadSampleAsync (file.getFullPathName());
    // Waits for the chain's tempo rather than the source's length, as this shows that the loader
    // also reported the finished load to the chain.
    ASSERT_TRUE (velorin::test::pumpMessagesUntil ([&] { return chain->getSampleTempo() == 100.0; }));
    EXPECT_EQ (chain->getPrelistenSource()->getTotalLength(), 700);
}

TEST_F (PrelistenChain, RendersTheSyncedSampleThroughTheStretch)
{
    const auto file = folder.getFile().getChildFile ("01key120_Pad_C_1.wav");
    // Two seconds of 440 Hz are 880 whole periods, so the end joins the start without a step.
    std::vector<float> sine (88200);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / 44100.0);
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 44100.0));
    ASSERT_TRUE (chain->getPrelistenSource()->loadSample (file.getFullPathName()));
    chain->onSampleLoaded (file.getFullPathName());

    chain->prepareToPlay (128, 44100.0);
    chain->synchroniseToMaster (90.0, 0.0);

    juce::AudioBuffer<float> out (2, 128);
    double energy = 0.0;
    const int blocks = 44100 / 128;
    for (int b = 0; b < blocks; ++b)
    {
        out.clear();
        chain->getNextAudioBlock ({ &out, 0, 128 });
        // Only blocks 172 to 343 count, so that the start-up of the stretch does not lower the
        // average.
        if (b >= blocks / 2)
            energy += out.getRMSLevel (0, 0, 128);
    }
    chain->releaseResources();

    // A 0.5 sine has an RMS of 0.354; the stretched output keeps its level.
    EXPECT_NEAR (energy / (blocks - blocks / 2), 0.354, 0.06);
}
