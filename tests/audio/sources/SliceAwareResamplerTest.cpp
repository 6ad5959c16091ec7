/*
 * Plays a looping ramp through the slice-aware resampler, so that an output value tells which
 * input position it was read from. SlicedLoop connects the source, the stage and a timeline in
 * loop fractions, and can add four events that call startSlice at the slice begins. The tests
 * render one loop length and look for slice content, silence or repeats, or they seek and read the
 * source's position. The stage is built on the source's length and position parameters.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/SliceAwareResampler.h"
#include "params/ParameterTypes.h"

using namespace velorin::test;
using Mode = SliceAwareResampler::Mode;

namespace
{
// With 4096 samples and four slices a slice has 1024, and both sample positions and slice begins
// are exact as fractions in a double.
constexpr int loopLength = 4096;
constexpr int numSlices = 4;

/** A timeline in loop fractions: one output sample is lengthRatio / loopLength of the loop. */
class FractionTimeline : public AbstractAudioEventTimeline
{
public:
    // At lengthRatio 1, 1024 output samples are 0.25 of the loop. At lengthRatio 2 they are 0.5,
    // and the loop is over after 2048.
    double samplesToTime (juce::int64 samples) override { return (double) samples * lengthRatio / loopLength; }

    juce::int64 timeToSamples (double time) override
    {
        return kvoxControllableLib::DefaultValueConverter::roundToEvenIntSaturating (time * loopLength / lengthRatio);
    }

    double lengthRatio = 1.0;
};

/** A loop-like chain: a looping ramp (sample j holds j), the slice-aware resampler, and one
    slice event per slice that starts the slice as the loop's slice events do. */
struct SlicedLoop
{
    SlicedLoop (Mode mode, double ratio, bool withSliceEvents = true)
    {
        memory->setBuffer (makeBuffer (1, loopLength, [] (int, int j) { return (float) j; }), true);
        // The timeline is set before the events are added, since their times are loop fractions
        // and not samples.
        chain->setTimeline (new kvoxControllableLib::ForwardToFirstStrategy(), timeline.get());
        chain->setRootSource (memory.get(), false);
        chain->addProvider (resampler.get());
        resampler->getParameter ("resamplingMode")->getValue()->setInt (mode);
        resampler->getParameter ("resamplingRatio")->getValue()->setFloat (ratio);
        // Read after mode and ratio are set, because it depends on them: Vari-Speed at ratio 2
        // gives 2, while the sliced and looped tests expect slices to stay 1024 output samples
        // apart.
        timeline->lengthRatio = resampler->getParameter ("resamplingLengthRatio")->getValue()->getFloat();
        log.reserve (256);

        if (withSliceEvents)
        {
            for (int k = 0; k < numSlices; ++k)
            {
                const double begin = (double) k / numSlices;
                auto* event = new LoggingEvent (2, begin, &log);
                auto* stage = resampler.get();
                // Captures by value: `begin` and the local pointer are gone when the event is
                // performed. For k = 1 the call is startSlice (4, 0.25, 0.25).
                event->action = [stage, begin] { stage->startSlice (numSlices, begin, begin); };
                chain->addEvent (event);
            }
        }

        chain->prepareToPlay (128, 44100.0);
    }

    ~SlicedLoop() { memory->setBuffer (nullptr, true); }

    std::vector<float> render (int framesPerBlock) { return renderInBlocks (*chain, loopLength, framesPerBlock); }

    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    // Takes two parameters of `memory`, which must therefore be declared before it.
    juce::ReferenceCountedObjectPtr<SliceAwareResampler> resampler {
        new SliceAwareResampler (memory->getTotalLengthParameter().get(), memory->getNextReadPositionParameter().get())
    };
    juce::ReferenceCountedObjectPtr<FractionTimeline> timeline { new FractionTimeline() };
    AudioSourceChainPtr chain { new AudioSourceChain() };
    std::vector<std::pair<LoggingEvent*, double>> log;
};

constexpr int sliceSamples = loopLength / numSlices;

/** Output samples are input positions (a ramp); the anti-alias filter lags a few samples. */
constexpr float rampTolerance = 8.0f;
} // namespace

TEST (SliceAwareResampler, SlicedPlaysEachSliceOnceThenSilence)
{
    SlicedLoop loop (Mode::sliced, 2.0);
    const auto out = loop.render (128);

    for (int k = 0; k < numSlices; ++k)
    {
        const int begin = k * sliceSamples;
        // At ratio 2, 256 output samples into a slice is 512 input samples into it. The 1024
        // samples of content last for 512 output samples, and the rest of the slice is silent.
        EXPECT_NEAR (out[(size_t) (begin + 256)], (float) (begin + 512), rampTolerance) << "slice " << k;

        for (int i = begin + sliceSamples / 2; i < begin + sliceSamples; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << "used-up slice content is silent, sample " << i;
    }
}

TEST (SliceAwareResampler, LoopedRepeatsTheSliceContentAndRepeatsBeforeTheNextSlice)
{
    SlicedLoop loop (Mode::looped, 2.0);
    juce::AudioBuffer<float> block (2, 128);
    auto renderUpTo = [&] (int samples) {
        for (int done = 0; done < samples; done += 128)
            loop.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 128));
    };

    renderUpTo (512);
    // The content is used up after 512 output samples, and 512 / 4096 = 0.125. Another 512 samples
    // on, the next repeat would fall at 1024 / 4096 = 0.25, where slice 1 begins.
    EXPECT_DOUBLE_EQ (loop.resampler->getRepeatEvent()->getTime(), 0.125);
    renderUpTo (512);
    EXPECT_DOUBLE_EQ (loop.resampler->getRepeatEvent()->getTime(), 0.25) << "at the next slice's begin";

    SlicedLoop again (Mode::looped, 2.0);
    const auto out = again.render (128);

    for (int k = 0; k < numSlices; ++k)
    {
        const int begin = k * sliceSamples;
        EXPECT_NEAR (out[(size_t) (begin + 256)], (float) (begin + 512), rampTolerance) << k;
        // Sample 768 is 256 samples into the second pass, so it reads the same input as sample 256
        // did.
        EXPECT_NEAR (out[(size_t) (begin + 768)], (float) (begin + 512), rampTolerance) << "second pass, slice " << k;
    }
}

TEST (SliceAwareResampler, VariSpeedAndRatioOneNeitherRepeatNorSeek)
{
    SlicedLoop fast (Mode::variSpeed, 2.0, false);
    EXPECT_EQ (fast.resampler->getParameter ("resamplingLengthRatio")->getValue()->getFloat(), 2.0);
    // Noted before rendering, to show that playing does not move the event.
    const double repeatTime = fast.resampler->getRepeatEvent()->getTime();
    const auto sped = fast.render (128);
    EXPECT_NEAR (sped[1000], 2000.0f, rampTolerance);
    EXPECT_EQ (fast.resampler->getRepeatEvent()->getTime(), repeatTime);
    EXPECT_FALSE (fast.resampler->isRepeatActive());

    for (auto mode : { Mode::sliced, Mode::looped, Mode::variSpeed })
    {
        // The slice events are present here. At ratio 1 they start a slice where playback has
        // arrived anyway, so the ramp must run through them without a jump.
        SlicedLoop unity (mode, 1.0);
        const auto out = unity.render (128);

        // No latency: output n is input n, from the first sample on, without jumps.
        for (int n = 0; n < loopLength; ++n)
            ASSERT_EQ (out[(size_t) n], (float) n) << "mode " << (int) mode << " sample " << n;

        EXPECT_FALSE (unity.resampler->isRepeatActive());
    }
}

TEST (SliceAwareResampler, ModeChangesAndTexts)
{
    SlicedLoop loop (Mode::sliced, 2.0);
    juce::AudioBuffer<float> block (2, 600);
    // 600 samples go past the 512 that the first slice's content lasts at ratio 2, so the slice is
    // done and silent.
    loop.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 600));
    EXPECT_TRUE (loop.resampler->isSliceDone());

    auto* mode = loop.resampler->getParameter ("resamplingMode")->getValue();
    mode->setString ("Looped");
    EXPECT_FALSE (loop.resampler->isSliceDone()) << "leaving Sliced clears the silence at once";
    EXPECT_EQ (mode->getInt(), 2);

    const std::pair<const char*, int> texts[] = { { "Sliced", 1 }, { "Vari-Speed", 0 }, { "Pitch-Speed", 3 },
                                                  { "Looped", 2 }, { "anything", 2 } };

    for (auto [text, value] : texts)
    {
        mode->setString (text);
        EXPECT_EQ (mode->getInt(), value) << text;
        // Reading the text back gives the name of the mode now set, so the unknown text reads as
        // "Looped".
        EXPECT_EQ (mode->getString(), value == 2 ? juce::String ("Looped") : juce::String (text));
    }

    EXPECT_TRUE (loop.resampler->getRepeatEvent()->describeParameters().startsWith ("ResamplerRepeatEvent at "));
}

TEST (SliceAwareResampler, SeeksRoundAndMirrorReversedSlices)
{
    SlicedLoop loop (Mode::looped, 2.0, false);
    auto position = [&] { return loop.memory->getNextReadPosition(); };

    // 0.3 * 4096 = 1228.8 rounds to 1229, 1.0 gives 4096 and wraps to 0, and half a sample rounds
    // up to 1.
    const std::pair<double, int> plain[] = { { 0.3, 1229 }, { 1.0, 0 }, { 0.5 / loopLength, 1 }, { 0.25, 1024 } };

    for (auto [time, expected] : plain)
    {
        loop.resampler->seekToRelativePosition (time);
        EXPECT_EQ (position(), expected) << time;
    }

    kvoxControllableHandle::BoolParamDefHandle globalReverse (kvoxControllableLib::sharedBoolType->createParameter ("globalReverse"));
    kvoxControllableHandle::BoolParamDefHandle reverse (kvoxControllableLib::sharedBoolType->createParameter ("reverse.slices"));

    // One flag per slice, of which slice 1 is reversed at first; the cases below overwrite that
    // flag.
    for (bool reversed : { false, true, false, false })
        reverse.def->getValueList()->addBool (reversed);

    loop.resampler->setReverseParameters (reverse.def, globalReverse.def);

    struct Case
    {
        bool global;
        bool sliceOneReversed;
        double time;
        int expected;
    };

    // 0.3 lies 0.05 into slice 1. Its mirror is slice 4 - 1 - 1 = 2, so the position is 0.55 *
    // 4096 = 2252.8, rounded to 2253. Reversing the whole sample gives 0.7 * 4096 = 2867.2,
    // rounded to 2867.
    const Case cases[] = {
        { false, true, 0.3, 2253 },  // slice 1 reversed alone: its mirror slice 2, same offset
        { false, true, 0.1, 410 },   // slice 0 plays forward
        { true, false, 0.3, 2867 },  // the whole sample reversed: 1 − 0.3
        { true, true, 0.3, 1229 },   // slice 1 reversed within a reversed sample: stays
    };

    for (const auto& c : cases)
    {
        globalReverse.value.set (c.global);
        reverse.def->getValueList()->getValue (1)->setBool (c.sliceOneReversed);
        loop.resampler->seekToRelativePosition (c.time);
        EXPECT_EQ (position(), c.expected) << c.time << (c.global ? " global" : "");
    }

    // At ratio 1 the reverse slice events move the position: with reverse states a seek leaves it.
    SlicedLoop atOne (Mode::looped, 1.0, false);
    atOne.resampler->setReverseParameters (reverse.def, globalReverse.def);
    // A seek to 0.3 would land on 1229 or a mirrored place, so 77 shows that the position was left
    // alone.
    atOne.memory->setNextReadPosition (77);

    // Slice 1 is still marked reversed from the last case, and 0.3 lies in it, so the round
    // without global reverse covers a reversed slice too.
    for (bool global : { false, true })
    {
        globalReverse.value.set (global);
        atOne.resampler->seekToRelativePosition (0.3);
        EXPECT_EQ (atOne.memory->getNextReadPosition(), 77) << (global ? "global" : "");
    }
}

class SliceAwareBlockSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (SliceAwareBlockSizes, OutputDoesNotDependOnTheBlockSize)
{
    for (auto mode : { Mode::sliced, Mode::looped })
    {
        // At 2.37 the content of a slice lasts about 432.07 output samples, so silence or a repeat
        // sets in between the begins of slices and inside larger blocks.
        SlicedLoop reference (mode, 2.37);
        SlicedLoop loop (mode, 2.37);
        ASSERT_EQ (loop.render (GetParam()), reference.render (512)) << "mode " << (int) mode;
    }
}

// With blocks of 1 every event falls on a block's start; 7 does not divide 1024, so slices also
// begin inside a block.
INSTANTIATE_TEST_SUITE_P (Blocks, SliceAwareBlockSizes, ::testing::Values (1, 7, 128, 512));
