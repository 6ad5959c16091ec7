/*
 * Checks the resampler stage by what the chain puts out and by how far the memory source has been
 * read. ResamplingChain feeds a sine through the stage; a test sets the ratio, which is input
 * samples per output sample, prepares the chain and pulls blocks. Many comparisons are exact:
 * against another block size, a fresh start or the input itself. The last test stacks further
 * stages and a sample rate converter on top and renders on a second thread while this one changes
 * parameters.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/LevelStages.h"
#include "audio/sources/Resampler.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <atomic>
#include <thread>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
constexpr double rate = 44100.0;

/** A chain: memory source over a sine, then a resampler stage. */
struct ResamplingChain
{
    // Both channels get the same sine of amplitude 0.5. The length has to cover ratio times the
    // rendered frames: 16384 frames at ratio 2 read 32768 of the default 65536 samples.
    explicit ResamplingChain (double hz, int length = 65536)
    {
        const auto sine = makeSine ((size_t) length, hz / rate, 0.5);
        auto* content = new juce::AudioBuffer<float> (2, length);

        for (int c = 0; c < 2; ++c)
            content->copyFrom (c, 0, sine.data(), length);

        memory->setBuffer (content, true);
        chain->setRootSource (memory.get(), false);
        chain->addProvider (resampler.get());
    }

    // Runs before the members are destroyed, so the buffer is taken out while the source still
    // exists.
    ~ResamplingChain() { memory->setBuffer (nullptr, true); }

    void setRatio (double ratio) { resampler->getParameter ("resamplingRatio")->getValue()->setFloat (ratio); }

    // Members are destroyed in reverse order: the chain goes first, then the stage, then the
    // source they read from.
    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    juce::ReferenceCountedObjectPtr<Resampler> resampler { new Resampler() };
    AudioSourceChainPtr chain { new AudioSourceChain (new ForwardToFirstStrategy()) };
};
} // namespace

TEST (Resampler, RatioTwoRaisesAnOctaveUsingTwiceTheInput)
{
    ResamplingChain fixture (440.0);
    fixture.setRatio (2.0);
    fixture.chain->prepareToPlay (128, rate);

    const auto out = renderInBlocks (*fixture.chain, 16384, 128);
    EXPECT_EQ (fixture.memory->getNextReadPosition(), 2 * 16384) << "256 input frames per 128";

    // The first 512 samples are left out, so that the start does not disturb the measurements.
    const std::vector<float> steady (out.begin() + 512, out.end());
    // The measured frequency is in cycles per sample, hence the factor `rate`; 440 Hz at ratio 2
    // comes out as 880 Hz.
    EXPECT_NEAR (zeroCrossingFrequency (steady, 0, steady.size()) * rate, 880.0, 0.5);
    EXPECT_NEAR (fitSine (steady, 0, steady.size(), 880.0 / rate).amplitude, 0.5, 0.01);
}

TEST (Resampler, RatioParametersAndReconnection)
{
    juce::ReferenceCountedObjectPtr<Resampler> stage (new Resampler());
    auto* ratio = stage->getParameter ("resamplingRatio")->getValue();

    // 0.2 on the linear parameter gives 2, which is 32 to the power of 0.2; 32 is also the upper
    // limit checked below.
    stage->getParameter ("resamplingLinear")->getValue()->setFloat (0.2);
    EXPECT_NEAR (ratio->getFloat(), 2.0, 1.0e-9);

    // Pairs of set and expected ratio: 64 is held at 32, 0.01 is raised to 1/32 = 0.03125, and
    // 1.25 passes unchanged.
    const std::pair<double, double> limits[] = { { 64.0, 32.0 }, { 0.01, 1.0 / 32.0 }, { 1.25, 1.25 } };

    for (auto [set, expected] : limits)
    {
        ratio->setFloat (set);
        EXPECT_NEAR (ratio->getFloat(), expected, 1.0e-12) << set;
    }

    // A new input keeps the previous resampler's ratio.
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    chain->setRootSource (new CountingSource(), true);
    chain->addProvider (stage.get());
    // Set on the resampler itself, while the parameter was last given 1.25. So the 3.0 found after
    // the reconnection can only have come from the earlier resampler.
    stage->getResampler()->setResamplingRatio (3.0);

    AudioSourceChainPtr other (new AudioSourceChain (new ForwardToFirstStrategy()));
    other->setRootSource (new CountingSource(), true);
    stage->connectToChain (other.get(), other->getRootProvider());
    EXPECT_EQ (stage->getResampler()->getResamplingRatio(), 3.0);
}

TEST (Resampler, OutputDoesNotDependOnTheBlockSize)
{
    for (double ratio : { 0.7, 1.0, 2.37 })
    {
        std::vector<float> reference;

        // 512 comes first and becomes the reference. 7 does not divide 2048, so that run ends with
        // a block of 4.
        for (int blockSize : { 512, 1, 7, 128 })
        {
            ResamplingChain fixture (1234.0, 8192);
            fixture.setRatio (ratio);
            fixture.chain->prepareToPlay (blockSize, rate);
            const auto out = renderInBlocks (*fixture.chain, 2048, blockSize);

            if (reference.empty())
                reference = out;
            else
                ASSERT_EQ (out, reference) << "ratio " << ratio << " blocks of " << blockSize;
        }
    }
}

// Ratio 1 on a whole sample takes a shorter road (the input straight into the output): it must
// give what interpolating gives, across ratio changes, block splits and a mono output.
TEST (Resampler, RatioOneAroundAnotherRatioPlaysTheInputWhateverTheSplit)
{
    constexpr int length = 8192;
    const auto input = makeSine ((size_t) length, 1234.0 / rate, 0.5);
    std::vector<float> reference;

    // Block size and channel count. The mono run must match the stereo ones sample for sample.
    const std::pair<int, int> splits[] = { { 100, 2 }, { 1, 2 }, { 50, 2 }, { 50, 1 } };

    for (auto [blockSize, channels] : splits)
    {
        ResamplingChain fixture (1234.0, length);
        fixture.chain->prepareToPlay (blockSize, rate);

        // 300 samples at 1, 200 at 1.5 (300 input samples: back on a whole sample), 500 at 1, then
        // 101 at 1.5 (151.5 input samples: halfway between two) and 300 at 1.
        std::vector<float> out;
        // Output and input positions at the part ends: 300 and 300, 500 and 600, 1000 and 1100,
        // 1101 and 1251.5, 1401 and 1551.5. The ratio changes without a new prepareToPlay, so the
        // place between samples carries over from part to part.
        const std::pair<double, int> parts[] = { { 1.0, 300 }, { 1.5, 200 }, { 1.0, 500 }, { 1.5, 101 }, { 1.0, 300 } };

        for (auto [ratio, frames] : parts)
        {
            fixture.setRatio (ratio);
            const auto part = renderInBlocks (*fixture.chain, frames, blockSize, channels);
            out.insert (out.end(), part.begin(), part.end());
        }

        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ (out, reference) << "blocks of " << blockSize << ", " << channels << " channel(s)";
    }

    for (int k = 0; k < 300; ++k)
        ASSERT_EQ (reference[(size_t) k], input[(size_t) k]) << k;

    // Once the samples low-passed at 1.5 are played, output 500 + j is input 600 + j again.
    constexpr int settled = 4;

    // The first four outputs are skipped because they may still use filtered samples; j = 4
    // compares output 504 with input 604.
    for (int j = settled; j < 500; ++j)
        ASSERT_EQ (reference[(size_t) (500 + j)], input[(size_t) (600 + j)]) << j;

    // Halfway between samples ratio 1 keeps interpolating: output 1101 + j reads 1251.5 + j.
    for (int j = settled; j < 300; ++j)
    {
        // For j = 4, output 1105 lies midway between inputs 1255 and 1256. The float expression is
        // written as an interpolation from s0, since the comparison is exact.
        const float s0 = input[(size_t) (1251 + j)], s1 = input[(size_t) (1252 + j)];
        ASSERT_EQ (reference[(size_t) (1101 + j)], s0 + 0.5f * (s1 - s0)) << j;
    }
}

TEST (Resampler, AStartAfterARewindPlaysLikeAFreshStart)
{
    for (double ratio : { 1.0, 0.6, 1.7 })
    {
        ResamplingChain fresh (500.0, 8192), rewound (500.0, 8192);

        for (auto* f : { &fresh, &rewound })
        {
            f->setRatio (ratio);
            f->chain->prepareToPlay (64, rate);
        }

        const auto expected = renderInBlocks (*fresh.chain, 512, 64);

        if (ratio == 1.0)
        {
            ASSERT_EQ (expected, makeSine (512, 500.0 / rate, 0.5)) << "at ratio 1 the output is the input";
        }

        // Played on, then rewound: history, filters and the place between samples are forgotten.
        renderInBlocks (*rewound.chain, 333, 64);
        // 333 frames leave the reading place between two samples: 199.8 input samples at ratio
        // 0.6, 566.1 at 1.7. Moving the source does not tell the stage to forget that, so the
        // flush is requested as well, before the next block.
        rewound.memory->setNextReadPosition (0);
        rewound.resampler->requestFlush();
        EXPECT_EQ (renderInBlocks (*rewound.chain, 512, 64), expected) << "ratio " << ratio;
    }
}

TEST (VariSpeedSource, CrossfadeTailLeavesNoTrace)
{
    ResamplingChain plain (500.0, 8192), faded (500.0, 8192);

    for (auto* f : { &plain, &faded })
    {
        f->setRatio (1.5);
        f->chain->prepareToPlay (64, rate);
        // 100 frames at ratio 1.5 use 150 input samples, so both chains have some history before
        // one of them takes the detour.
        renderInBlocks (*f->chain, 100, 50);
    }

    // A look-ahead render between hooks, with the memory source restoring its position too.
    auto* resampler = faded.resampler->getResampler();
    // The look-ahead of 64 frames reads 96 input samples. Source and resampler both have to return
    // to their state from before it, or the faded chain would play on from a later place than the
    // plain one.
    faded.memory->beginCrossfade();
    resampler->beginCrossfade();
    renderInBlocks (*faded.chain, 64, 64);
    resampler->endCrossfade();
    faded.memory->endCrossfade();

    EXPECT_EQ (renderInBlocks (*faded.chain, 300, 64), renderInBlocks (*plain.chain, 300, 64));
}

// Every stage renders while another thread changes its parameters.
TEST (RealTimeRendering, StagesAllocateNothingWhileParametersChange)
{
    ResamplingChain fixture (440.0);
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain (new GainAudioSource());
    juce::ReferenceCountedObjectPtr<BalanceAudioSource> balance (new BalanceAudioSource());
    juce::ReferenceCountedObjectPtr<MuteAudioSource> mute (new MuteAudioSource());
    juce::ReferenceCountedObjectPtr<BlockSizeLimitingSource> limiter (new BlockSizeLimitingSource());
    limiter->setMaxBlockSize (100);
    fixture.chain->addSource (gain.get(), false);
    fixture.chain->addSource (balance.get(), false);
    fixture.chain->addSource (mute.get(), false);
    // Added after the other stages, so the limiter splits what is asked of all of them.
    fixture.chain->addProvider (limiter.get());
    gain->getParameter ("detectClipping")->getValue()->setBool (true);

    SampleRateConverter output (fixture.chain.get(), rate, 2);
    output.prepareToPlay (256, 48000.0);

    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 };
    // Starts at -1, so an allocation count of 0 can only come from the probe.
    int allocations = -1, locks = -1;

    std::thread renderer ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        // Created on the rendering thread and after its buffer, so that making the buffer is not
        // counted.
        RealTimeProbe probe;

        for (int i = 0; i < 1000; ++i)
        {
            output.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 256));
            blocks.fetch_add (1);
        }

        allocations = probe.getAllocations();
        locks = probe.getLocks();
        rendering = false;
    });

    int edits = 0;

    while (rendering)
    {
        ++edits;
        // The ratio runs from 0.5 to 2.0 in steps of 0.25 and so passes through 1.0. The cycles of
        // 7, 5, 3 and 11 edits share no factor, so the combinations of settings repeat only after
        // 1155 edits.
        fixture.setRatio (0.5 + (edits % 7) * 0.25);
        gain->getParameter ("gain")->getValue()->setFloat ((edits % 5) * 0.45);
        balance->getParameter ("balance")->getValue()->setFloat ((edits % 3) * 0.5 - 0.5);
        mute->getParameter ("mute")->getValue()->setBool (edits % 11 == 0);
    }

    // The two counts are plain ints written by the other thread, so they are read after the join.
    renderer.join();

    if (! RealTimeProbe::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    EXPECT_EQ (allocations, 0);

    // Short locks only. Per block: the chain's queue scan and the time's listener list (entered
    // twice). Per piece of at most 100 the limiter renders (236 chain samples per 256 output
    // samples: 3 pieces): the resampler stage's lock and the memory source's buffer lock.
    const int locksPerBlock = 3 + 3 * 2;
    EXPECT_LE (locks, blocks.load() * locksPerBlock);
}
