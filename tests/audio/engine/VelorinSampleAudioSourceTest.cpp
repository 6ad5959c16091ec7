#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopPreRender.h"
#include "audio/engine/VelorinSampleAudioSource.h"

#include "audio/sources/AudioSourceChain.h"
#include "params/ChangeStrategies.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/WrapMeasure.h"
#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <cstring>
#include <thread>

using velorin::test::pumpMessagesFor;
using velorin::test::pumpMessagesUntil;

namespace
{
// A render of these short files takes well under a second on an idle machine; the wait is long
// because test runs share the processors with other builds and sanitizers.
constexpr int renderWaitMs = 120000;

constexpr int blockSize = 64;

/** A folder of the running test's own: ctest runs the tests of this file side by side. */
/** This run's own folder under the temporary folder, made once and removed at exit, so that two
    runs of the suite at once (two checkouts, two users, a sanitizer build beside a plain one)
    never share or delete each other's files. */
juce::File runFolder()
{
    static const struct RunFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("velorin-source-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        RunFolder() { folder.createDirectory(); }
        ~RunFolder() { folder.deleteRecursively(); }
    } run;
    return run.folder;
}

juce::File prepFolder()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return runFolder().getChildFile (test != nullptr ? test->name() : "none");
}

/** Holds the preparation thread in its work until opened, so that jobs queued behind it wait. */
class GateJob : public SamplePreparationJob
{
public:
    GateJob() : SamplePreparationJob (nullptr) {}

    int work (SamplePoolManager*) override
    {
        started.signal();
        opened.wait (-1);
        return 0;
    }

    int getWeight() override { return 0; }

    juce::WaitableEvent started, opened { true };
};

/** Opens the gate when the test leaves, however it leaves, so that the thread can stop. */
struct GateOpener
{
    ~GateOpener() { gate.opened.signal(); }
    GateJob& gate;
};

/** A sample source without loop, inside a plain chain so that its swap event has a queue. */
class SampleSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepFolder().deleteRecursively();
        prepFolder().createDirectory();
        auto* settings = VelorinSettings::getInstance();
        settings->renderCacheMaxSizeGb.set (10.0);
        settings->renderCacheMinAvailableGb.set (0.5);
        settings->renderCacheDirectoryName.set (prepFolder().getChildFile ("cache").getFullPathName());
        pumpMessagesUntil ([] { return false; }, 50);

        manager = std::make_unique<VelorinSampleManager> (nullptr);
        makeSource();
    }

    void TearDown() override
    {
        destroySource();
        manager = nullptr;
        prepFolder().deleteRecursively();
    }

    void makeSource()
    {
        master.value.set (100.0);
        output.value.set (100.0);
        source = new VelorinSampleAudioSource (nullptr, manager.get(), master.def, output.def, new VelorinLoopPreRenderChain (nullptr, nullptr));
        chain = new kvoxControllableAudio::AudioSourceChain (new kvoxControllableLib::ForwardToFirstStrategy());
        chain->setRootSource (source.get(), false);
        chain->addEvent (source->getReplaceSampleEvent());
        chain->prepareToPlay (blockSize, 44100.0);
        playing.value.set (false);
        trigger.value.set (false);
        source->getReplaceSampleEvent()->setLoopParameters (nullptr, nullptr, nullptr, playing.def, trigger.def);
    }

    void destroySource()
    {
        if (source == nullptr)
            return;

        manager->stopThreads();
        chain = nullptr;
        source = nullptr;
    }

    PreparedSample::Ptr makeSample (int length, const juce::String& name = "s")
    {
        return new PreparedSample (makeSampleKey (name, "r"), manager.get(), velorin::test::makeRampBuffer (2, length),
                                   velorin::test::makeReversedRampBuffer (2, length));
    }

    void render (int samples)
    {
        jassert (samples <= blockSize);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&renderBuffer, 0, samples));
    }

    /** Names the file in the slot, waits until settled () says its settings arrived, starts the
        preparation at once and waits for it to deliver; the sample then current. */
    PreparedSample::Ptr prepareFile (const juce::File& file, const std::function<bool()>& settled)
    {
        source->stopTimer();
        source->getFileNameParameter()->getValue()->setString (file.getFullPathName());
        EXPECT_TRUE (pumpMessagesUntil (settled));
        EXPECT_TRUE (source->startPreparationIfDue (juce::Time::getMillisecondCounter() + 1000));
        auto rendering = source->getPreRenderChain()->getRenderingParameter();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! rendering->getValue()->getBool(); }, renderWaitMs));
        return source->getCurrentSample();
    }

    int position() { return source->getNextReadPositionParameter()->getValue()->getInt(); }
    int length() { return source->getTotalLengthParameter()->getValue()->getInt(); }
    double stretch() { return source->getPreRenderChain()->getStretchFactorParameter()->getValue()->getFloat(); }

    std::unique_ptr<VelorinSampleManager> manager;
    kvoxControllableHandle::FloatParamDefHandle master { "masterBpm" }, output { "outputBpm" };
    kvoxControllableHandle::BoolParamDefHandle playing { kvoxControllableLib::sharedBoolType->createParameter ("playing") };
    kvoxControllableHandle::BoolParamDefHandle trigger { kvoxControllableLib::sharedBoolType->createParameter ("trigger") };
    VelorinSampleAudioSource::Ptr source;
    kvoxControllableAudio::AudioSourceChainPtr chain;
    juce::AudioBuffer<float> renderBuffer { 2, blockSize }; // made here: the render allocates nothing
};
} // namespace

TEST_F (SampleSourceTest, TempoOfTheFileNameSetsTheStretchAgainstTheMasterTempo)
{
    source->getFileNameParameter()->getValue()->setString ("/loops/Drum_120_Groove.wav");
    EXPECT_DOUBLE_EQ (source->getSourceBpm(), 120.0);
    EXPECT_TRUE (source->getLoopingParameter()->getValue()->getBool());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return stretch() == 1.2; }));

    source->getRelativeBpmParameter()->getValue()->setFloat (0.5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return stretch() == 2.4; }));

    // In the Pitch-Speed mode the resampler does the tempo: no stretch.
    kvoxControllableHandle::IntParamDefHandle mode ("resamplingMode");
    mode.value.set (0);
    source->bindResamplingMode (mode.def);
    mode.value.set (3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return stretch() == 1.0; }));
    source->bindResamplingMode (nullptr);
}

TEST_F (SampleSourceTest, OneShotNamesCarryNoTempoAndDoNotLoop)
{
    const struct
    {
        const char* name;
        bool oneShot;
    } cases[] = { { "/kit/Kick_s.wav", true }, { "/kit/Hat_s_01.wav", true }, { "/kit/Kicks.wav", false } };

    for (const auto& c : cases)
    {
        source->getSourceBpmParameter()->getValue()->setFloat (90.0);
        source->getFileNameParameter()->getValue()->setString (c.name);
        EXPECT_EQ (source->getLoopingParameter()->getValue()->getBool(), ! c.oneShot) << c.name;

        if (c.oneShot)
        {
            EXPECT_EQ (source->getSourceBpm(), 0.0) << c.name;
        }
    }
}

TEST_F (SampleSourceTest, APreparationStartsOnlyAfterAQuietPeriodAndNotWhileLoading)
{
    source->stopTimer(); // the test gives the times itself
    source->getFileNameParameter()->getValue()->setString ("/loops/none_100_x.wav");
    const auto start = juce::Time::getMillisecondCounter();
    auto rendering = source->getPreRenderChain()->getRenderingParameter();

    // Changes 150 ms apart keep postponing the start.
    EXPECT_FALSE (source->startPreparationIfDue (start + 150));
    source->getLoadingParameter()->getValue()->setBool (true);
    EXPECT_FALSE (source->startPreparationIfDue (start + 100000)); // loading blocks however long
    source->getLoadingParameter()->getValue()->setBool (false);

    source->setAdjusting();
    const auto stamp = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (source->startPreparationIfDue (stamp + 150));
    EXPECT_FALSE (source->startPreparationIfDue (stamp + 200));
    EXPECT_TRUE (source->startPreparationIfDue (stamp + 201));
    EXPECT_TRUE (rendering->getValue()->getBool());
    EXPECT_FALSE (source->getPreRenderChain()->getAdjustingParameter()->getValue()->getBool());

    // The file cannot be loaded: the preparation ends in silence and "rendering" goes back.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! rendering->getValue()->getBool(); }));
    EXPECT_EQ (source->getCurrentSample(), nullptr);
    EXPECT_EQ (length(), 0);
}

TEST_F (SampleSourceTest, AnIdleLoopSwapsAtOnceKeepingTheRelativePosition)
{
    source->jobFinished (makeSample (4000), 0);
    EXPECT_EQ (length(), 4000);

    source->setNextReadPosition (1000);
    auto longer = makeSample (8000, "longer");
    source->jobFinished (longer, 0);
    EXPECT_EQ (source->getCurrentSample(), longer);
    EXPECT_EQ (length(), 8000);
    EXPECT_EQ (position(), 2000);

    // The replaced sample is freed on the preparation thread.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getNumPooledSamples() == 1; }));

    // No sample: silence, position 0.
    source->jobFinished (nullptr, 1);
    EXPECT_EQ (length(), 0);
    EXPECT_EQ (position(), 0);
}

TEST_F (SampleSourceTest, ReverseFlagsChooseTheBuffer)
{
    source->jobFinished (makeSample (100), 0);

    const struct
    {
        bool reverse, globalReverse;
        float first;
    } cases[] = { { false, false, 1000.0f }, { true, true, 1000.0f }, { true, false, 1099.0f }, { false, true, 1099.0f } };

    for (const auto& c : cases)
    {
        source->getReverseParameter()->getValue()->setBool (c.reverse);
        source->getGlobalReverseParameter()->getValue()->setBool (c.globalReverse);
        source->setNextReadPosition (0);
        juce::AudioBuffer<float> out (2, 4);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 4));
        EXPECT_EQ (out.getSample (0, 0), c.first) << c.reverse << c.globalReverse;
    }
}

TEST_F (SampleSourceTest, APlayingLoopSwapsAtItsSnapPositionWithoutAllocatingOrFreeing)
{
    source->jobFinished (makeSample (4000, "first"), 0);
    playing.value.set (true);
    render (64);

    auto* timeline = chain->getEventQueue()->getTimeline();
    const double snap = timeline->getCurrentTime() + 200.0;
    source->setSnapPositionProvider ([snap] { return snap; });

    auto next = makeSample (8000, "second");
    source->jobFinished (next, 0);
    EXPECT_NE (source->getCurrentSample(), next); // waits for the grid
    next = nullptr;

    // The audio thread renders over the snap position: the swap happens there.
    int allocations = -1, frees = -1, locks = -1;
    std::thread audio ([&] {
        velorin::test::RealTimeProbe probe;

        for (int block = 0; block < 4; ++block)
            render (64);

        allocations = probe.getAllocations();
        frees = probe.getFrees();
        locks = probe.getLocks();
    });
    audio.join();

    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (frees, 0); // the first sample is given back on the preparation thread, not here
        EXPECT_LE (locks, 4 * 6); // the queue's and the buffer's short locks, a few per block
    }

    EXPECT_EQ (length(), 8000);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getNumPooledSamples() == 1; }));

    // Stopping the loop while a swap is pending performs it at once.
    source->setSnapPositionProvider ([snap] { return snap + 1.0e9; });
    source->jobFinished (makeSample (100, "third"), 0);
    EXPECT_EQ (length(), 8000);
    playing.value.set (false);
    EXPECT_EQ (length(), 100);
}

TEST_F (SampleSourceTest, ASwapPendingWhenTheSourceGoesBeforeItsQueueIsLetGoOfWithTheSource)
{
    source->jobFinished (makeSample (4000, "first"), 0);
    playing.value.set (true);
    render (64);
    source->setSnapPositionProvider ([] { return 1.0e9; });
    source->jobFinished (makeSample (8000, "pending"), 0);

    // As when an engine closes: the chain lets go of its source before its event queue, so the
    // swap event outlives the source it swaps samples into.
    juce::ReferenceCountedObjectPtr<ReplaceSampleEvent> event (source->getReplaceSampleEvent());
    ASSERT_TRUE (event->isActive());
    manager->stopThreads();
    source = nullptr;
    chain = nullptr; // the source goes here

    EXPECT_FALSE (event->isActive());
    EXPECT_TRUE (event->describeParameters().contains ("sample=0"));
    event->perform(); // does nothing
    event = nullptr;
}

TEST_F (SampleSourceTest, DeliveriesWhileAnotherThreadRendersAndToggles)
{
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, 32);

        for (int i = 0; ! stop.load(); ++i)
        {
            playing.value.set ((i / 7) % 2 == 0);
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 32));
        }
    });

    for (int i = 0; i < 200; ++i)
        source->jobFinished (makeSample (64 + i, "s" + juce::String (i % 3)), 0);

    stop = true;
    audio.join();
    playing.value.set (false);

    auto current = source->getCurrentSample();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (length(), current->getForwardBuffer().getNumSamples());
    current = nullptr;
    EXPECT_TRUE (pumpMessagesUntil ([&] { return manager->getNumPooledSamples() == 1; }));
}

TEST_F (SampleSourceTest, RendersOnlyWhatTheSettingsAskFor)
{
    auto* chainObject = source->getPreRenderChain();
    auto* job = source->getPreRenderJob();

    // Neutral settings: the loaded sample itself is played.
    auto loaded = makeSample (44100, "/loops/neutral.wav");
    chainObject->setSourceSample ("/loops/neutral.wav", loaded);
    ASSERT_EQ (job->work (manager.get()), 0);
    EXPECT_EQ (job->getResultSample(), loaded);
    job->releaseResultSample();

    const struct
    {
        int samples;
        double stretch;
        int expected;
    } cases[] = { { 44100, 1.5, 66150 }, { 44101, 1.25, 55126 } };

    for (const auto& c : cases)
    {
        chainObject->setSourceSample ("/loops/l.wav", makeSample (c.samples, "/loops/l.wav" + juce::String (c.samples)));
        chainObject->getStretchFactorParameter()->getValue()->setFloat (c.stretch);
        ASSERT_EQ (job->work (manager.get()), 0);
        auto rendered = job->getResultSample();
        ASSERT_NE (rendered, nullptr);
        EXPECT_EQ (rendered->getForwardBuffer().getNumSamples(), c.expected);
        EXPECT_EQ (rendered->getKey().length(), 65);
        EXPECT_EQ (chainObject->getSourceSample(), nullptr); // let go of after the render
        job->releaseResultSample();
    }

    // Nothing to render from.
    EXPECT_EQ (job->work (manager.get()), 1);
}

TEST_F (SampleSourceTest, ARealFileIsRenderedToTheTempoAndComesBackFromTheDiskCache)
{
    // One second of 440 Hz at 120 bpm, played under a master tempo of 100: 1.2 times as long.
    constexpr double frequency = 440.0;
    const auto sine = velorin::test::makeSine (44100, frequency / 44100.0, 0.5);
    const auto file = prepFolder().getChildFile ("Loop_120_Sine.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 44100.0));

    auto prepare = [&] { return prepareFile (file, [&] { return stretch() == 1.2; }); };

    auto rendered = prepare();
    ASSERT_NE (rendered, nullptr);
    const auto& forward = rendered->getForwardBuffer();
    ASSERT_EQ (forward.getNumSamples(), 52920);
    EXPECT_EQ (rendered->getKey().length(), 65);

    // Pitch kept within a cent, level kept; a loop's edges join at its wrap (528 whole periods).
    const std::vector<float> left (forward.getReadPointer (0), forward.getReadPointer (0) + forward.getNumSamples());
    const double measured = velorin::test::zeroCrossingFrequency (left, 4410, 44100) * 44100.0;
    EXPECT_NEAR (velorin::test::centsBetween (measured, frequency), 0.0, 1.0);
    EXPECT_NEAR (velorin::test::fitSine (left, 4410, 44100, measured / 44100.0).amplitude, 0.5, 0.05);
    EXPECT_NEAR (velorin::test::measureWrap (left, (int) (44100.0 / frequency)).levelChangeDb, 0.0, 1.0);

    // The same settings again come from the pool.
    const auto key = rendered->getKey();
    rendered = nullptr;
    source->getFileNameParameter()->getValue()->setString ("");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCacheFile (key).existsAsFile(); }));

    // After a restart the render is read from the disk cache: mark the file (its checksum renewed,
    // or the mark would count as damage) to see it come back.
    destroySource();
    manager = nullptr;
    const auto cacheFile = prepFolder().getChildFile ("cache").getChildFile (key + ".rawsample");
    ASSERT_TRUE (cacheFile.existsAsFile());
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cacheFile.loadFileAsData (bytes));
        auto* data = static_cast<char*> (bytes.getData());
        const float mark = 0.125f;
        std::memcpy (data + 16 + 4 * 1000, &mark, sizeof (mark)); // after the file's mark and the block header
        const auto checksum = juce::ByteOrder::swapIfBigEndian (cacheFileChecksum (data, bytes.getSize() - 4));
        std::memcpy (data + bytes.getSize() - 4, &checksum, sizeof (checksum));
        ASSERT_TRUE (cacheFile.replaceWithData (data, bytes.getSize()));
    }

    manager = std::make_unique<VelorinSampleManager> (nullptr);
    makeSource();
    auto restored = prepare();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getKey(), key);
    EXPECT_EQ (restored->getForwardBuffer().getSample (0, 1000), 0.125f);
    restored = nullptr;
}

TEST_F (SampleSourceTest, ALoopPlayedAsItIsComesBackFromTheDiskCacheWithoutADecode)
{
    // A 48 kHz file at the master tempo: converted to 44.1 kHz, then played unprocessed.
    const auto sine = velorin::test::makeSine (48000, 440.0 / 48000.0, 0.5);
    const auto file = prepFolder().getChildFile ("Loop_100_Plain.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine }, 48000.0));

    auto prepare = [&] {
        return prepareFile (file, [&] { return source->getPreRenderChain()->getAdjustingParameter()->getValue()->getBool(); });
    };

    auto played = prepare();
    ASSERT_NE (played, nullptr);
    const auto key = played->getKey();
    EXPECT_EQ (key, makeSampleKey (file.getFullPathName(), {})); // unprocessed
    EXPECT_EQ (played->getForwardBuffer().getNumSamples(), 44100);
    const float atSample1000 = played->getForwardBuffer().getSample (0, 1000);

    // Let go of like a render: the last reference writes it to the disk cache.
    played = nullptr;
    source->getFileNameParameter()->getValue()->setString ("");
    const auto cacheFile = prepFolder().getChildFile ("cache").getChildFile (key + ".rawsample");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return cacheFile.existsAsFile(); }));

    // After a restart it is read from there, not decoded: the file now holds silence, which a
    // decode would give (same size and time, so the same file as far as the key can tell).
    destroySource();
    manager = nullptr;
    const auto written = file.getLastModificationTime();
    ASSERT_TRUE (velorin::test::writeWavFile (file, { std::vector<float> (sine.size(), 0.0f) }, 48000.0));
    ASSERT_TRUE (file.setLastModificationTime (written));

    manager = std::make_unique<VelorinSampleManager> (nullptr);
    makeSource();
    auto restored = prepare();
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getKey(), key);
    EXPECT_EQ (restored->getForwardBuffer().getSample (0, 1000), atSample1000);
    EXPECT_NEAR (restored->getForwardBuffer().getMagnitude (0, 0, 44100), 0.5f, 0.01f); // the sine, not silence
    restored = nullptr;

    // A sample only loaded (not played as it is by a loop) still stays off the disk.
    PreparedSample::Ptr loaded (new PreparedSample (makeSampleKey ("/loops/only-loaded.wav", {}), manager.get(),
                                                    velorin::test::makeRampBuffer (1, 64), velorin::test::makeReversedRampBuffer (1, 64)));
    manager->saveSampleToDiskCache (loaded, false);
    EXPECT_FALSE (manager->getCacheFile (loaded->getKey()).existsAsFile());
}

TEST_F (SampleSourceTest, ASlotEmptiedWhileItsPreparationIsOnItsWayStaysEmpty)
{
    const auto sine = velorin::test::makeSine (44100, 440.0 / 44100.0, 0.5);
    const auto file = prepFolder().getChildFile ("Loop_120_Sine.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 44100.0));
    auto* thread = manager->getPreparationThread();
    auto rendering = source->getPreRenderChain()->getRenderingParameter();

    const auto request = [&] {
        source->getFileNameParameter()->getValue()->setString (file.getFullPathName());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return stretch() == 1.2; }));
        EXPECT_TRUE (source->startPreparationIfDue (juce::Time::getMillisecondCounter() + 1000));
    };
    const auto settled = [&] {
        return pumpMessagesUntil ([&] { return ! rendering->getValue()->getBool() && thread->getNumQueuedJobs() == 0; },
                                  renderWaitMs);
    };

    source->stopTimer();
    juce::ReferenceCountedObjectPtr<GateJob> gate (new GateJob());
    const GateOpener opener { *gate };
    thread->addJob (gate.get(), false);
    ASSERT_TRUE (gate->started.wait (renderWaitMs));

    // The request waits behind the gate while the user empties the slot.
    request();
    source->getFileNameParameter()->getValue()->setString ("");
    EXPECT_EQ (length(), 0) << "silent at once";

    gate->opened.signal();
    ASSERT_TRUE (settled());
    EXPECT_EQ (source->getCurrentSample(), nullptr) << "the old request's result is dropped";
    EXPECT_EQ (length(), 0);
    EXPECT_EQ (source->getPreRenderChain()->getSourceSample(), nullptr);

    // The slot takes the next sample as ever.
    request();
    ASSERT_TRUE (settled());
    EXPECT_EQ (length(), 52920);
}

TEST_F (SampleSourceTest, TheRenderStateTextFollowsTheSettingsThatChangeTheRender)
{
    auto* chainObject = source->getPreRenderChain();
    const auto neutral = chainObject->getRenderStateText();
    EXPECT_TRUE (neutral.startsWith ("<?xml"));
    EXPECT_TRUE (neutral.endsWith ("100"));

    master.value.set (97.5);
    EXPECT_TRUE (chainObject->getRenderStateText().endsWith ("97.5"));
    master.value.set (100.0);
    EXPECT_EQ (chainObject->getRenderStateText(), neutral);

    source->getSourceBpmParameter()->getValue()->setFloat (120.0);
    EXPECT_NE (chainObject->getRenderStateText(), neutral);
    source->getSourceBpmParameter()->getValue()->setFloat (0.0);

    // The resampler's Pitch-Speed mode is part of the key.
    kvoxControllableHandle::IntParamDefHandle mode ("resamplingMode");
    mode.value.set (3);
    source->addParameter (mode.def, true);
    EXPECT_TRUE (chainObject->getRenderStateText().endsWith ("-beatSynched"));
}

TEST (LoopSample, ALoopPlaysA120BpmFileStretchedAndASecondEngineFindsTheRenderOnDisk)
{
    const auto folder = prepFolder().getSiblingFile ("velorin-loop-sample-test");
    velorin::test::useFreshRenderCache (folder);

    const auto sine = velorin::test::makeSine (44100, 440.0 / 44100.0, 0.5);
    const auto file = folder.getChildFile ("Loop_120_Sine.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 44100.0));

    // Plays the file on loop 0 under master tempo 100; the loop's current sample once it is there.
    auto play = [&] (VelorinEngine& engine) {
        auto* loop = engine.getLoops().getFirst().get();
        auto* source = dynamic_cast<VelorinSampleAudioSource*> (loop->getMemorySource());
        EXPECT_NE (source, nullptr);
        source->getMasterTempoParameter()->getValue()->setFloat (100.0);
        loop->getControllable()->getParameter ("fileName")->getValue()->setString (file.getFullPathName());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return loop->getMemorySource()->getTotalLength() == 52920; }, renderWaitMs));

        // The render's own changes (stretch, slices) ask for no new render.
        pumpMessagesFor (400);
        EXPECT_FALSE (source->getPreRenderChain()->getAdjustingParameter()->getValue()->getBool());
        return source->getCurrentSample();
    };

    juce::String key;
    {
        VelorinEngine engine (nullptr, true);
        auto sample = play (engine);
        ASSERT_NE (sample, nullptr);
        key = sample->getKey();
        const std::vector<float> left (sample->getForwardBuffer().getReadPointer (0),
                                       sample->getForwardBuffer().getReadPointer (0) + 52920);
        const double cents = velorin::test::centsBetween (velorin::test::zeroCrossingFrequency (left, 4410, 44100) * 44100.0, 440.0);
        EXPECT_NEAR (cents, 0.0, 1.0);
    }

    // The first engine saved the render as it let go of it.
    const auto cacheFile = folder.getChildFile ("cache").getChildFile (key + ".rawsample");
    ASSERT_TRUE (cacheFile.existsAsFile());
    cacheFile.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));

    {
        VelorinEngine engine (nullptr, true);
        auto sample = play (engine);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->getKey(), key);
        // Read from the file, which was stamped as used.
        EXPECT_GT (cacheFile.getLastModificationTime().getYear(), 2001);
    }

    folder.deleteRecursively();
}

TEST (LoopSample, AKeyHeldWhileItsLoopIsPreparedSoundsOnceTheLoopIsReady)
{
    // A musician drops a loop on a key and holds the key before the loop is ready at the master
    // tempo: the loop sounds as soon as it is ready, for as long as the key is held.
    const auto folder = prepFolder().getSiblingFile ("velorin-held-key-test");
    velorin::test::useFreshRenderCache (folder);

    const auto sine = velorin::test::makeSine (44100, 440.0 / 44100.0, 0.5);
    const auto file = folder.getChildFile ("Loop_120_Sine.wav");
    ASSERT_TRUE (velorin::test::writeWavFile (file, { sine, sine }, 44100.0));

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    engine->getMasterBpmParameter()->getValue()->setFloat (100.0);
    engine->getOutputBpmParameter()->getValue()->setFloat (100.0);
    auto* loop = engine->getLoops().getFirst().get();
    auto* output = engine->getAudioSource();
    constexpr int block = 128;
    output->prepareToPlay (block, 44100.0);
    juce::AudioBuffer<float> buffer (2, block);

    loop->getControllable()->getParameter ("fileName")->getValue()->setString (file.getFullPathName());
    loop->requestTrigger (true, 1.0f); // the key goes down at once and stays down

    // Blocks run while the preparation goes on, as the device's would.
    const bool ready = pumpMessagesUntil ([&] {
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        return loop->getMemorySource()->getTotalLength() == 52920;
    }, renderWaitMs);
    ASSERT_TRUE (ready) << "the loop was not prepared at the master tempo";

    float loudest = 0.0f;

    for (int b = 0; b < 44100 / block; ++b)
    {
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, block));
    }

    EXPECT_TRUE (loop->isTriggerOn());
    EXPECT_GT (loudest, 0.1f) << "the held key stays silent after the loop became ready";

    // Released, it stops as usual.
    loop->requestTrigger (false, 0.0f);

    for (int b = 0; b < 44100 / block; ++b)
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));

    EXPECT_LT (buffer.getMagnitude (0, 0, block), 1.0e-4f);
    output->releaseResources();
    engine = nullptr;
    folder.deleteRecursively();
}
