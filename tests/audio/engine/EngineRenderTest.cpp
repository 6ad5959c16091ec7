#include "audio/engine/SampleCacheFiles.h"
#include "audio/engine/SamplePoolManager.h"
#include "audio/engine/VelorinSampleAudioSource.h"
#include "params/ParameterTypes.h"
#include "tests/audio/engine/EngineTestSupport.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using velorin::test::RealTimeProbe;

constexpr double pi = 3.14159265358979323846;

/** Gives the loop a sample with a different signal on each channel. */
void giveStereoSample (VelorinLoop& loop, int length, float (*left) (int), float (*right) (int))
{
    auto* buffer = new juce::AudioBuffer<float> (2, length);

    for (int i = 0; i < length; ++i)
    {
        buffer->setSample (0, i, left (i));
        buffer->setSample (1, i, right (i));
    }

    loop.getMemorySource()->setBuffer (buffer, true);
}

// 441 Hz at 44.1 kHz: exactly 100 samples a cycle, so a loop of 88200 samples wraps in phase.
float sine441 (int i) { return 0.5f * (float) std::sin (2.0 * pi * i / 100.0); }
float silence (int) { return 0.0f; }

// A one-sample click every quarter second at 44.1 kHz.
constexpr int clickSpacing = 11025;
float clicks (int i) { return i % clickSpacing == 0 ? 0.9f : 0.0f; }

/** Upward positions where the signal first exceeds the threshold after a quiet stretch. */
std::vector<int> findOnsets (const std::vector<float>& signal, float threshold, int quiet)
{
    std::vector<int> onsets;
    int lastLoud = -quiet;

    for (int i = 0; i < (int) signal.size(); ++i)
    {
        if (std::abs (signal[(size_t) i]) > threshold)
        {
            if (i - lastLoud >= quiet)
                onsets.push_back (i);

            lastLoud = i;
        }
    }

    return onsets;
}

class EngineRender : public ::testing::Test
{
protected:
    void setUp (double masterTempo, double outputTempo)
    {
        auto* chain = engine->getMasterChain();
        chain->getMasterBpmParameter()->getValue()->setFloat (masterTempo);
        chain->getOutputBpmParameter()->getValue()->setFloat (outputTempo);
    }

    velorin::test::ScopedRealtimeStretching realtime { true };
    VelorinEnginePtr engine { new VelorinEngine (nullptr, true) };
};

/** Renders two seconds of the engine's output at the device rate into left and right. */
void renderEngine (VelorinEngine& engine, double deviceRate, std::vector<float>& left, std::vector<float>& right)
{
    constexpr int blockSize = 256;
    auto* output = engine.getAudioSource();
    output->prepareToPlay (blockSize, deviceRate);
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < (int) (deviceRate * 2.0) / blockSize; ++b)
    {
        output->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

        for (int i = 0; i < blockSize; ++i)
        {
            left.push_back (block.getSample (0, i));
            right.push_back (block.getSample (1, i));
        }
    }

    output->releaseResources();
}

TEST_F (EngineRender, TwoLoopsThroughTheActiveMasterStretchAt48kHz)
{
    // A 441 Hz sine on the left and clicks every quarter second on the right, master 120 and
    // output 90: everything plays 4/3 as long, resampled to 48 kHz.
    constexpr double deviceRate = 48000.0;
    setUp (120.0, 90.0);
    auto& loops = engine->getLoops();
    giveStereoSample (*loops[0], 88200, sine441, silence);
    giveStereoSample (*loops[1], 88200, silence, clicks);
    velorin::test::setPlaying (*loops[0], true);
    velorin::test::setPlaying (*loops[1], true);

    std::vector<float> left, right;
    renderEngine (*engine, deviceRate, left, right);

    // Click spacing 11025 × 4/3 × 48000/44100 = 16000 samples; the slack covers the stretch's
    // smearing of a one-sample click (about 1 %).
    const auto onsets = findOnsets (right, 0.2f, 4000);
    ASSERT_GE (onsets.size(), 4u);

    for (std::size_t i = 2; i < onsets.size(); ++i)
        EXPECT_NEAR (onsets[i] - onsets[i - 1], clickSpacing * 4.0 / 3.0 * deviceRate / 44100.0, 200.0) << i;

    // The sine keeps its pitch and level (4/3 lies between two stretches the engine's hops
    // realise; the pitch must not follow that rounding).
    const std::size_t first = 12000, count = 48000;
    const double measured = velorin::test::zeroCrossingFrequency (left, first, count);
    EXPECT_NEAR (velorin::test::centsBetween (measured, 441.0 / deviceRate), 0.0, 1.0);
    EXPECT_NEAR (20.0 * std::log10 (velorin::test::fitSine (left, first, count, measured).amplitude / 0.5), 0.0, 0.5);

    velorin::test::clearLoopSamples (*engine);
}

TEST_F (EngineRender, BypassedMasterStretchPassesTheLoopsExactlyAt48kHz)
{
    constexpr double deviceRate = 48000.0;
    setUp (120.0, 120.0);
    auto& loops = engine->getLoops();
    giveStereoSample (*loops[0], 88200, sine441, silence);
    giveStereoSample (*loops[1], 88200, silence, clicks);
    velorin::test::setPlaying (*loops[0], true);
    velorin::test::setPlaying (*loops[1], true);

    std::vector<float> left, right;
    renderEngine (*engine, deviceRate, left, right);

    const std::size_t first = 4800, count = 48000;
    const double measured = velorin::test::zeroCrossingFrequency (left, first, count);
    EXPECT_NEAR (velorin::test::centsBetween (measured, 441.0 / deviceRate), 0.0, 1.0);
    EXPECT_NEAR (20.0 * std::log10 (velorin::test::fitSine (left, first, count, measured).amplitude / 0.5), 0.0, 0.1);

    const auto onsets = findOnsets (right, 0.2f, 4000);
    ASSERT_GE (onsets.size(), 4u);

    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR (onsets[i] - onsets[i - 1], clickSpacing * deviceRate / 44100.0, 2.0) << i;

    velorin::test::clearLoopSamples (*engine);
}

TEST_F (EngineRender, ResynchronisingFlushesOnceAndTheSineGoesOn)
{
    // The flush renders the stretch's read-ahead and the loops replay it from their memory; a
    // second resynchronisation in the same block finds the stretch empty and leaves the running
    // crossfade alone. The sine goes on at its level afterwards.
    // "Pro V3" holds a sustained sine cleanly, so any click is the flush's.
    setUp (120.0, 100.0);
    engine->getMasterChain()->getStretchSource()->getProcMode().set ("Pro V3");
    auto* loop = engine->getLoops()[0].get();
    giveStereoSample (*loop, 88200, sine441, sine441);
    velorin::test::setPlaying (*loop, true);

    auto* chain = engine->getMasterChain();
    chain->prepareToPlay (128, 44100.0);
    juce::AudioBuffer<float> block (2, 128);
    std::vector<float> out;

    const auto renderBlocks = [&] (int n) {
        for (int b = 0; b < n; ++b)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

            for (int i = 0; i < 128; ++i)
                out.push_back (block.getSample (0, i));
        }
    };

    renderBlocks (100);
    const int readAhead = engine->getMasterReadAhead();
    EXPECT_GT (readAhead, 0) << "the active stretch holds input it has not played";

    int flushed = 0;
    {
        RealTimeProbe probe;
        flushed = engine->resynchroniseLoops (nullptr);
        EXPECT_EQ (loop->getPendingReplaySamples(), flushed) << "the loop replays what the stretch swallowed";
        EXPECT_EQ (engine->resynchroniseLoops (nullptr), 0) << "the first flush emptied the stretch";
        EXPECT_EQ (chain->getCrossfadeRemaining(), VelorinMasterChain::crossfadeLength);
        renderBlocks (1);

        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (probe.getAllocations(), 0);
        }
    }

    EXPECT_EQ (flushed, readAhead);
    renderBlocks (60);

    // Compare the neighbourhood of the flush with a sine fitted to what came before it.
    const double cycles = 441.0 / 44100.0 * 100.0 / 120.0 * 120.0 / 100.0; // pitch is kept
    const std::size_t at = 100 * 128;
    const auto before = velorin::test::fitSine (out, at - 4096, 4096, cycles);
    const auto after = velorin::test::fitSine (out, at + 2048, 4096, cycles);
    EXPECT_GT (before.snrDb, 20.0);
    EXPECT_GT (after.snrDb, 20.0);
    EXPECT_NEAR (after.amplitude, before.amplitude, 0.05 * before.amplitude);

    chain->releaseResources();
    velorin::test::clearLoopSamples (*engine);
}

TEST_F (EngineRender, LoopsAskedToStartBeforeTheFirstBlockStartWhenPreparedAndSoundAsIfStartedInIt)
{
    // Started before the first block, the loops and the stretch's first window of their input are
    // rendered when the chain is prepared; asked for after it, the first block does that work.
    // Either way the output is the same, sample for sample.
    constexpr int blockSize = 128, blocks = 2 * 44100 / blockSize, playing = 8;
    VelorinEnginePtr other (new VelorinEngine (nullptr, true));
    std::vector<float> outputs[2];
    int index = 0;

    for (auto* e : { engine.get(), other.get() })
    {
        auto* chain = e->getMasterChain();
        chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
        chain->getOutputBpmParameter()->getValue()->setFloat (100.0);

        for (int i = 0; i < playing; ++i)
        {
            auto* loop = e->getLoops()[i].get();
            giveStereoSample (*loop, 22050 + 441 * i, i % 2 == 0 ? sine441 : clicks, sine441);
            velorin::test::makeNeutral (*loop);
        }

        const bool askedBefore = e == engine.get();
        const auto ask = [&] {
            for (int i = 0; i < playing; ++i)
                e->getLoops()[i]->requestTrigger (true, 1.0f);
        };

        if (askedBefore)
            ask();

        chain->prepareToPlay (blockSize, 44100.0);
        auto* first = e->getLoops()[0]->getMemorySource();
        const auto preparedPosition = first->getNextReadPosition();

        if (askedBefore)
        {
            EXPECT_TRUE (e->getLoops()[0]->isTriggerOn());
            EXPECT_GT (preparedPosition, 4 * blockSize) << "the loops rendered the stretch's first window";
            EXPECT_EQ (chain->getStretchSource()->getQueuedInputFrames(), (int) preparedPosition);
        }
        else
        {
            EXPECT_EQ (preparedPosition, 0) << "nothing to prime without a playing loop";
            ask();
        }

        juce::AudioBuffer<float> block (2, blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            outputs[index].insert (outputs[index].end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);

            if (b == 0 && askedBefore)
            {
                EXPECT_EQ (first->getNextReadPosition(), preparedPosition) << "the first block rendered no loop";
            }
        }

        chain->releaseResources();
        velorin::test::clearLoopSamples (*e);
        ++index;
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    EXPECT_GT (*std::max_element (outputs[0].begin(), outputs[0].end()), 0.5f);

    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_EQ (outputs[0][i], outputs[1][i]) << i;
}

TEST_F (EngineRender, AnAudioThreadAllocatesNothingWhileTheMessageThreadDeliversItsChanges)
{
    // The blocks render on a thread of their own, as a device's would, while this (message)
    // thread delivers what they change, as the player does: starts and releases move loop
    // timelines, sync events fire.
    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();

    setUp (120.0, 90.0);
    engine->getMasterChain()->getTriggerPlayModeParameter()->getValue()->setBool (true);

    // Every loop is asked to start before the first block, as when a device starts.
    for (auto* loop : engine->getLoops())
    {
        giveStereoSample (*loop, 4410, sine441, sine441);
        velorin::test::makeNeutral (*loop);
        loop->requestTrigger (true, 1.0f);
    }

    // Through the engine's output, at a device rate it converts to.
    auto* output = engine->getAudioSource();
    output->prepareToPlay (128, 48000.0);
    juce::AudioBuffer<float> block (2, 128);

    constexpr int twoSeconds = 2 * 44100 / 128;
    std::atomic<int> allocations { -1 };

    std::thread audioThread ([&] {
        RealTimeProbe probe;

        for (int b = 0; b < twoSeconds; ++b)
        {
            if (b % 5 == 2)
                engine->getLoops()[(b * 7) % 72]->requestTrigger ((b / 5) % 3 != 0, 0.8f);

            output->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

            // The message thread gets its turn between blocks, as it would between callbacks.
            std::this_thread::yield();
        }

        allocations = probe.getAllocations();
    });

    const bool finished = velorin::test::pumpMessagesUntil ([&] { return allocations.load() >= 0; }, 60000);
    audioThread.join();
    ASSERT_TRUE (finished);

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations.load(), 0);
    }

    output->releaseResources();
    velorin::test::clearLoopSamples (*engine);

    for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
        kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
}

TEST_F (EngineRender, RenderingAllocatesNothing)
{
    // Ten seconds of 72 loops playing through the active stretch with trigger play mode on: starts
    // (some waiting for the grid), releases, resynchronisations, sync events and, on twelve loops,
    // prepared samples delivered from another thread and swapped in at the loops' snap points.
    // The only locks taken are the event queues', the sample sources' buffer locks and the
    // stretch stage's short ones (not counted here).
    setUp (120.0, 90.0);
    engine->getMasterChain()->getTriggerPlayModeParameter()->getValue()->setBool (true);

    constexpr int swappingLoops = 12;
    auto* pool = engine->getSampleManager();

    auto makeSample = [pool] (const juce::String& name, int length) {
        auto forward = std::make_unique<juce::AudioBuffer<float>> (2, length);

        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 2; ++c)
                forward->setSample (c, i, sine441 (i));

        auto reversed = std::make_unique<juce::AudioBuffer<float>> (*forward);
        reversed->reverse (0, length);
        return PreparedSample::Ptr (new PreparedSample (makeSampleKey (name, {}), pool, std::move (forward), std::move (reversed)));
    };

    std::vector<PreparedSample::Ptr> deliveries;

    for (int i = 0; i < engine->getLoops().size(); ++i)
    {
        auto* loop = engine->getLoops()[i].get();

        if (i < swappingLoops)
        {
            loop->getSampleSource()->jobFinished (makeSample ("first" + juce::String (i), 4410), 0);
            loop->getControllable()->getParameter ("loopSnapMode")->getValue()->setInt (4);
            deliveries.push_back (makeSample ("short" + juce::String (i), 2205));
            deliveries.push_back (makeSample ("long" + juce::String (i), 8820));
        }
        else
        {
            giveStereoSample (*loop, 4410, sine441, sine441);
        }

        velorin::test::setPlaying (*loop, true);
    }

    auto* chain = engine->getMasterChain();
    chain->prepareToPlay (128, 44100.0);
    juce::AudioBuffer<float> block (2, 128);

    for (int b = 0; b < 10; ++b)
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

    // The preparation thread's part: a new sample for one of the loops every few milliseconds.
    std::atomic<bool> rendering { true };
    std::thread deliverer ([&] {
        for (size_t n = 0; rendering.load(); ++n)
        {
            const auto index = n % deliveries.size();
            engine->getLoops()[(int) index / 2]->getSampleSource()->jobFinished (deliveries[index], 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    RealTimeProbe probe;
    const int eventsBefore = engine->getTriggerSyncSource()->getSyncEventCount();

    constexpr int tenSeconds = 10 * 44100 / 128;
    std::array<juce::int64, swappingLoops> lengths {};
    int swapsWhilePlaying = 0;

    for (int b = 0; b < tenSeconds; ++b)
    {
        if (b % 25 == 7)
            engine->getLoops()[(b * 7) % 72]->requestTrigger ((b / 25) % 3 != 0, 0.8f);

        if (b % 50 == 20)
            engine->resynchroniseLoops (engine->getLoops()[3].get());

        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));

        for (int i = 0; i < swappingLoops; ++i)
        {
            auto* loop = engine->getLoops()[i].get();
            const auto length = loop->getSampleLength();
            swapsWhilePlaying += loop->isPlaying() && length != lengths[(size_t) i] ? 1 : 0;
            lengths[(size_t) i] = length;
        }
    }

    const int allocations = probe.getAllocations();
    const int locks = probe.getLocks();
    rendering = false;
    deliverer.join();

    // The short locks: about nine per rendered loop and block (the event queue's, the resampler's
    // and the sample source's buffer lock, each held by every other holder for a few values or a
    // pointer swap) and the master stretch's; a swap adds none.
    constexpr int locksPerLoopAndBlock = 12, masterLocksPerBlock = 8;

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_LE (locks, tenSeconds * (VelorinEngine::numLoops * locksPerLoopAndBlock + masterLocksPerBlock));
    }

    EXPECT_GT (engine->getTriggerSyncSource()->getSyncEventCount(), eventsBefore) << "sync events fired";
    EXPECT_GT (swapsWhilePlaying, 100) << "samples swapped while their loops played";
    chain->releaseResources();
    velorin::test::clearLoopSamples (*engine);
}
} // namespace
