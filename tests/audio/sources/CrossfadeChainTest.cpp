#include "SourcesTestSupport.h"

#include <cmath>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
/** A pass-through stage that counts the crossfade hooks it gets. */
class HookCounter : public juce::AudioSource, public CrossfadeableSource
{
public:
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override { sawCrossfading |= crossfading; }
    void beginCrossfade() override { ++begins; }
    void endCrossfade() override { ++ends; }

    int begins = 0, ends = 0;
    bool sawCrossfading = false;
};

/** A crossfading chain over a memory source holding a buffer, with position-jump events. */
struct JumpChain
{
    explicit JumpChain (juce::AudioBuffer<float>* content)
    {
        memory->setBuffer (content, false);
        owned.reset (content);
        chain->setRootSource (memory.get(), false);
        chain->addSource (hooks, true);
    }

    ~JumpChain() { memory->setBuffer (nullptr, false); }

    /** At the time, the memory source jumps to the position. */
    void jumpAt (double time, int position)
    {
        auto* event = new LoggingEvent (0, time);
        auto source = memory;
        event->action = [source, position] { source->setNextReadPosition (position); };
        chain->addEvent (event);
    }

    std::vector<float> render (int length, int blockSize) { return renderInBlocks (*chain, length, blockSize); }

    double now() { return chain->getEventQueue()->getTimeline()->getCurrentTime(); }

    void setLength (int samples) { chain->getControllable()->getParameter ("crossfadeBufferSize")->getValue()->setInt (samples); }

    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    std::unique_ptr<juce::AudioBuffer<float>> owned;
    HookCounter* hooks = new HookCounter();
    juce::ReferenceCountedObjectPtr<EventCrossfadeAudioChain> chain { new EventCrossfadeAudioChain (new ForwardToFirstStrategy()) };
};

juce::AudioBuffer<float>* dc (int length, float level = 1.0f)
{
    return makeBuffer (2, length, [level] (int, int) { return level; });
}

/** Level 1 for the first half, 0 for the second. */
juce::AudioBuffer<float>* step (int length)
{
    return makeBuffer (2, length, [length] (int, int j) { return j < length / 2 ? 1.0f : 0.0f; });
}

juce::AudioBuffer<float>* ramp (int length)
{
    return makeBuffer (2, length, [] (int, int j) { return (float) j; });
}
} // namespace

TEST (EventCrossfadeAudioChain, DirectCurrentThroughJumpsStaysAtOneAcrossBlocks)
{
    JumpChain fixture (dc (1000));
    fixture.jumpAt (480.0, 100); // crossfade straddles the block boundary at 512
    fixture.jumpAt (1100.0, 900);

    const auto out = fixture.render (2048, 512);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 1.0f, 1.0e-6f) << "sample " << i; // the two gains sum to one per sample

    EXPECT_EQ (fixture.hooks->begins, 2);
    EXPECT_EQ (fixture.hooks->ends, 2);
    EXPECT_TRUE (fixture.hooks->sawCrossfading);
    EXPECT_EQ (fixture.now(), 2048.0) << "tails do not advance the timeline";
}

TEST (EventCrossfadeAudioChain, JumpToSilenceFadesLinearlyAndTheMemberContinuesWhereTheEventPutIt)
{
    JumpChain levels (step (2000));
    levels.jumpAt (100.0, 1500);
    const auto faded = levels.render (512, 512);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (faded[(size_t) i], 1.0f) << i;

    for (int k = 0; k < 128; ++k)
        ASSERT_NEAR (faded[(size_t) (100 + k)], 1.0f - (float) k / 128.0f, 1.0e-6f) << k; // 1 down to 1/128

    for (int i = 228; i < 512; ++i)
        ASSERT_EQ (faded[(size_t) i], 0.0f) << i;

    EXPECT_EQ (levels.now(), 512.0);

    // Over a ramp the new audio starts exactly at the jump target, the tail where the old left off.
    JumpChain ramped (ramp (4000));
    ramped.jumpAt (100.0, 1000);
    const auto out = ramped.render (512, 512);

    for (int k = 0; k < 128; ++k)
    {
        const float fadeIn = (float) k / 128.0f;
        const float expected = (float) (1000 + k) * fadeIn + (float) (100 + k) * (1.0f - fadeIn);
        ASSERT_NEAR (out[(size_t) (100 + k)], expected, 1.0e-3f) << k; // float ramps up to ~1000
    }

    EXPECT_EQ (out[228], 1128.0f);
    EXPECT_EQ (ramped.memory->getNextReadPosition(), 1000 + 512 - 100);
}

TEST (EventCrossfadeAudioChain, RunningCrossfadeStartsNoNewTailAndKeepsItsLength)
{
    JumpChain fixture (dc (1000));
    fixture.jumpAt (480.0, 10);
    fixture.jumpAt (530.0, 600); // inside the first crossfade

    fixture.render (512, 512);
    EXPECT_EQ (fixture.chain->getPendingCrossfadeSamples(), 96);

    fixture.setLength (16); // takes effect at the next event, not in the running crossfade
    const auto out = fixture.render (512, 512);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 1.0f, 1.0e-6f) << i;

    EXPECT_EQ (fixture.hooks->begins, 1);
    EXPECT_EQ (fixture.chain->getPendingCrossfadeSamples(), 0);
}

TEST (EventCrossfadeAudioChain, LengthZeroAndSuppressionSwitchHard)
{
    for (const bool suppress : { false, true })
    {
        JumpChain fixture (step (2000));
        fixture.jumpAt (128.0, 1500);

        if (! suppress)
            fixture.setLength (0);

        auto out = fixture.render (128, 64);

        // The flag holds for the next event and the next piece: here both start the next block.
        if (suppress)
            fixture.chain->suppressNextCrossfade();

        const auto after = fixture.render (128, 64);
        out.insert (out.end(), after.begin(), after.end());

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i < 128 ? 1.0f : 0.0f) << "sample " << i << (suppress ? " suppressed" : " length 0");

        EXPECT_EQ (fixture.hooks->begins, 0);
    }
}

class CrossfadeBlockSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (CrossfadeBlockSizes, OutputDoesNotDependOnTheBlockSize)
{
    auto sine = [] (int, int j) { return (float) std::sin (0.05 * j); };

    auto renderWith = [&] (int blockSize)
    {
        JumpChain fixture (makeBuffer (2, 3000, sine));
        fixture.jumpAt (300.0, 2000);
        fixture.jumpAt (333.0, 50); // inside the first crossfade
        fixture.jumpAt (700.0, 1234);
        fixture.jumpAt (1023.0, 0);
        fixture.jumpAt (1024.0, 2500); // right after another event's crossfade started
        return fixture.render (2048, blockSize);
    };

    const auto reference = renderWith (512);
    const auto out = renderWith (GetParam());

    ASSERT_EQ (out.size(), reference.size());

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], reference[i], 1.0e-6f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Blocks, CrossfadeBlockSizes, ::testing::Values (1, 7, 128, 512));
