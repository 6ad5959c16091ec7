/*
 * Tests a loop built without an engine: its parameter list, snapping, range wraps, slice gains,
 * idle behaviour and rendering beside a second thread. The sample is a ramp whose values equal
 * their positions, so a rendered number shows which sample was read and with what gain. The ramp
 * tests get their loop from makeRampLoop(), set range and slices, call start() where playback is
 * needed, and then pull blocks. They detach the ramp from the memory source before the loop goes
 * out of scope.
 */
#include "LoopTestSupport.h"

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "tests/common/RealTimeProbe.h"

#include <atomic>
#include <thread>

using namespace velorin::test;

namespace
{
// Divides into whole samples for the fractions used below: a quarter is 1000 samples and an eighth
// is 500.
constexpr int rampLength = 4000;

// The lookup goes through the loop's controllable, which also finds parameters of its members and
// sequencers. A missing name is recorded as a failure and null is returned.
kvoxControllableAPI::Parameter* param (VelorinLoop& loop, const juce::String& name)
{
    auto* p = loop.getControllable()->getParameter (name);
    EXPECT_NE (p, nullptr) << name;
    return p;
}

/** A loop playing a ramp with hard switches: no crossfade at events, no gain ramp or attack, unit
    base gain. */
VelorinLoopPtr makeRampLoop()
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    loop->getMemorySource()->setBuffer (makeRamp (rampLength), true);
    param (*loop, "crossfadeBufferSize")->getValue()->setInt (0);
    param (*loop, "gainRamp")->getValue()->setInt (0);
    // The default base gain of about 0.708 would scale the ramp, and the output could no longer be
    // compared with read positions directly.
    param (*loop, "gain.xyMode")->getValue()->setFloat (1.0);
    param (*loop, "envelopeAttack")->getValue()->setInt (0);
    // The tests here render blocks of at most 300 samples, within the 512 announced.
    loop->prepareToPlay (512, 44100.0);
    return loop;
}

/** What a start does for the loop (the trigger envelope's part): playing, at the loop begin. */
void start (VelorinLoop& loop)
{
    loop.getPlayingParameter()->getValue()->setBool (true);
    loop.getTriggerParameter()->getValue()->setBool (true);
    loop.getSamplesPlayedParameter()->getValue()->setInt (0);
    // Fired last, with playing and trigger already on; this is what moves the read position to the
    // begin of the range.
    loop.getEndOfLoopEvent()->fire();
}

// The mode goes first because it sets the length of the slice list: mode 4 gives four values, mode
// 2 gives two. On a size mismatch ASSERT_EQ leaves only this function, so the values stay
// untouched and the calling test carries on.
void setSlices (SliceSequencer& sequencer, int mode, const std::vector<double>& values)
{
    sequencer.getSnapModeParameter()->getValue()->setInt (mode);
    auto* list = sequencer.getSlicesParameter()->getValueList();
    ASSERT_EQ (list->size(), (int) values.size());

    for (size_t i = 0; i < values.size(); ++i)
        list->getValue ((int) i)->setFloat (values[i]);
}
} // namespace

TEST (VelorinLoopChain, OwnParametersInTheirOrderWithTheirDefaults)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    const auto& all = loop->getControllable()->getParameters();

    const juce::StringArray own { "trigger", "playing", "freeMode", "soloed", "muted", "wideInspireMode", "gain.xyMode",
                                  "gain.fine", "balance.xyMode", "filterFrequency.xyMode", "filterQ.xyMode",
                                  "filterGain.xyMode", "resamplingRatio.fine", "resamplingRatio.xyMode",
                                  "resamplingSliceSum", "samplesPlayedInLoop", "colourCode", "ductaraProcMode",
                                  "outputBus", "timeStretchType", "timeEffectType" };
    // Names listed here must not be transient, and the other own parameters must be. The two fine
    // values differ: resamplingRatio.fine is saved, gain.fine is not.
    const juce::StringArray saved { "freeMode", "soloed", "muted", "wideInspireMode", "gain.xyMode", "balance.xyMode",
                                    "filterFrequency.xyMode", "filterQ.xyMode", "filterGain.xyMode",
                                    "resamplingRatio.fine", "resamplingRatio.xyMode", "colourCode", "ductaraProcMode",
                                    "outputBus" };
    // The chain base's own "crossfadeBufferSize" comes first.
    int first = 0;

    // Skips whatever the base classes registered before "trigger", and stops at the end of the
    // list if that name is absent.
    while (first < all.size() && all[first]->getName() != "trigger")
        ++first;

    // Fatal, because the loop below dereferences entries up to first + 20.
    ASSERT_GE (all.size(), first + own.size());

    for (int i = 0; i < own.size(); ++i)
    {
        EXPECT_EQ (all[first + i]->getName(), own[i]) << i;
        EXPECT_EQ (all[first + i]->isTransient(), ! saved.contains (own[i])) << own[i];
    }

    struct Default
    {
        const char* name;
        double value, minimum, maximum;
    };

    // The gain default is a float widened to double, since the exact comparisons below would fail
    // against the double literal 0.70794576.
    for (const auto& d : { Default { "gain.xyMode", (double) 0.70794576f, 0.0, 2.0 }, Default { "balance.xyMode", 0.0, -1.0, 1.0 },
                           Default { "filterFrequency.xyMode", 5000.0, 20.0, 20000.0 },
                           Default { "filterQ.xyMode", 0.5, 0.1, 3.0 }, Default { "filterGain.xyMode", 0.5, 0.0, 1.0 },
                           Default { "resamplingRatio.xyMode", 1.0, 0.125, 8.0 },
                           Default { "resamplingRatio.fine", 1.0, 0.5, 1.5 } })
    {
        auto* p = param (*loop, d.name);
        EXPECT_DOUBLE_EQ (p->getValue()->getFloat(), d.value) << d.name;
        EXPECT_DOUBLE_EQ (p->getDefaultValue()->getFloat(), d.value) << d.name;
        EXPECT_DOUBLE_EQ (p->getMinimum()->getFloat(), d.minimum) << d.name;
        EXPECT_DOUBLE_EQ (p->getMaximum()->getFloat(), d.maximum) << d.name;
    }

    EXPECT_DOUBLE_EQ (param (*loop, "gain.fine")->getValue()->getFloat(), 1.0);
    EXPECT_EQ (param (*loop, "colourCode")->getValue()->getString(), "0");
    // The tolerance covers the rounding of that default to float precision.
    EXPECT_NEAR (param (*loop, "gain")->getValue()->getFloat(), 0.70794576, 1e-7); // combined at once

    // The sequencers' slice values take the set-up's ranges: factors around the base.
    EXPECT_DOUBLE_EQ (param (*loop, "filterQ.slices")->getMaximum()->getFloat(), 8.0);
    EXPECT_DOUBLE_EQ (param (*loop, "balance.slices")->getMinimum()->getFloat(), -1.0);
    // Fatal, because indices 5 and 6 are read next. The order matters to other tests too: they
    // reach the gain sequencer as index 0.
    ASSERT_EQ (loop->getSliceSequencers().size(), 7);
    EXPECT_EQ (loop->getSliceSequencers()[5].get(), loop->getResamplingSliceSequencer());
    EXPECT_EQ (loop->getSliceSequencers()[6].get(), loop->getReverseSliceSequencer());

    // Members, events and sequencers are reached through the loop.
    for (auto name : { "gain.slices", "loopSnapMode", "beginLoopFraction", "resamplingMode", "currentTime", "filterType",
                       "reverse.slices", "globalReverse", "sourceBpm" })
        EXPECT_NE (loop->getControllable()->getParameter (name), nullptr) << name;
}

TEST (VelorinLoopChain, TimeEffectTypeNeverOffersPitchSpeed)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto* choices = param (*loop, "timeEffectType")->getChoices();
    ASSERT_EQ (choices->size(), 3);
    EXPECT_EQ (choices->getValue (0)->getString(), "Sliced");
    EXPECT_EQ (choices->getValue (1)->getString(), "Looped");
    EXPECT_EQ (choices->getValue (2)->getString(), "Vari-Speed");

    // Writing the effect type drives the resampling mode, and the first entry has to give mode 0.
    param (*loop, "timeEffectType")->getValue()->setInt (0);
    EXPECT_EQ (param (*loop, "resamplingMode")->getValue()->getInt(), 0);
}

TEST (VelorinLoopChain, ResamplingSliceSumFollowsTheSliceRatios)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto& sequencer = *loop->getResamplingSliceSequencer();
    auto* sum = param (*loop, "resamplingSliceSum");

    // The expected sums equal the mean of the reciprocal ratios: four slices at ratio 2 give 0.5,
    // and the pair 1 and 0.5 gives (1 + 2) / 2 = 1.5.
    setSlices (sequencer, 4, { 1, 1, 1, 1 });
    EXPECT_DOUBLE_EQ (sum->getValue()->getFloat(), 1.0);
    setSlices (sequencer, 4, { 2, 2, 2, 2 });
    EXPECT_DOUBLE_EQ (sum->getValue()->getFloat(), 0.5);
    setSlices (sequencer, 2, { 1, 0.5 });
    EXPECT_DOUBLE_EQ (sum->getValue()->getFloat(), 1.5);

    // The sum is derived from the slices, so a value written from outside does not stick.
    sum->getValue()->setFloat (3.0);
    EXPECT_DOUBLE_EQ (sum->getValue()->getFloat(), 1.5);
}

TEST (VelorinLoopChain, NextSnapPosition)
{
    struct Case
    {
        double begin, end, time, expected;
    };

    VelorinLoopPtr loop = makeRampLoop();
    param (*loop, "loopSnapMode")->getValue()->setInt (4);

    // The grid step is 0.25. From 0.6 the next point, 0.75, is the range end, so the answer is the
    // begin. A time before the range, 0.1, also gives the begin. An end of 0 stands for the end of
    // the sample, so 0.9 wraps to 0.25 as well. A time exactly on a grid point, 0.5, returns that
    // point.
    for (const auto& c : { Case { 0.25, 0.75, 0.6, 0.25 }, Case { 0.25, 0.75, 0.1, 0.25 }, Case { 0.25, 0.75, 0.3, 0.5 },
                           Case { 0.25, 0.0, 0.9, 0.25 }, Case { 0.25, 0.75, 0.5, 0.5 } })
    {
        param (*loop, "beginLoopFraction")->getValue()->setFloat (c.begin);
        param (*loop, "endLoopFraction")->getValue()->setFloat (c.end);
        loop->getTimeline()->setCurrentTime (c.time);
        EXPECT_DOUBLE_EQ (loop->getNextSnapPosition(), c.expected) << c.time;
    }

    // With a crossfade the range wraps its length early (through the lead-in of its begin): a grid
    // point in its last 128 samples is never reached, the next snap is the begin.
    param (*loop, "crossfadeBufferSize")->getValue()->setInt (128);
    param (*loop, "beginLoopFraction")->getValue()->setFloat (0.25);
    // In samples the end is 3064, and with 128 samples of crossfade the range wraps at 2936,
    // before the grid point at 3000. From 0.7, sample 2800, the next snap is therefore the begin.
    param (*loop, "endLoopFraction")->getValue()->setFloat (0.75 + 64.0 / rampLength);
    loop->getEndOfLoopEvent()->fire();
    loop->getTimeline()->setCurrentTime (0.7);
    EXPECT_DOUBLE_EQ (loop->getNextSnapPosition(), 0.25);
    param (*loop, "crossfadeBufferSize")->getValue()->setInt (0);

    // "Off": a grid of 1024 steps.
    param (*loop, "loopSnapMode")->getValue()->setString ("Off");
    param (*loop, "endLoopFraction")->getValue()->setFloat (0.0);
    loop->getTimeline()->setCurrentTime (0.3);
    // 0.3 * 1024 = 307.2, which is rounded up to step 308.
    EXPECT_DOUBLE_EQ (loop->getNextSnapPosition(), 308.0 / 1024.0);
    loop->getMemorySource()->setBuffer (nullptr, true);
}

// A loop with gain slices 0.5, 1, 1.5 and 2 and the range 0.25 .. 0.125 (through the sample's
// end) renders a ramp: every output sample is its read position times the gain of the slice
// playing there, sample for sample, wraps included.
TEST (VelorinLoopChain, GainSlicesAndRangeOnARamp)
{
    VelorinLoopPtr loop = makeRampLoop();
    setSlices (*loop->getSliceSequencers()[0], 4, { 0.5, 1.0, 1.5, 2.0 });
    param (*loop, "beginLoopFraction")->getValue()->setFloat (0.25);
    // The end lies before the begin, so a pass reads samples 1000 to 3999 and then 0 to 499, 3500
    // in all.
    param (*loop, "endLoopFraction")->getValue()->setFloat (0.125);
    start (*loop);

    // The 12000 samples hold three wraps, after 3500, 7000 and 10500 samples. With blocks of 300
    // the first two fall inside a block and the third on a block boundary.
    constexpr int total = 3 * rampLength;
    const auto left = renderSamples (*loop, total, 300, 0);
    // 2 is clamped to the gain stage's maximum (+6 dB).
    const double loudest = juce::jmin (2.0, param (*loop, "gain")->getMaximum()->getFloat());
    const double gains[] = { 0.5, 1.0, 1.5, loudest };
    int position = 1000, mismatches = 0, wraps = 0;

    for (int i = 0; i < total; ++i)
    {
        // Integer division picks the slice: position 2500 is in slice 2, so 2500 * 1.5 = 3750 is
        // expected.
        const double expected = position * gains[position / 1000];

        // The tolerance is relative, so position 0 must give exactly 0. The counter is raised only
        // when the comparison fails; it counts every mismatch, but only the first five are
        // printed.
        if (std::abs (left[(size_t) i] - expected) > 1.0e-6 * expected && mismatches++ < 5)
            ADD_FAILURE() << "sample " << i << " position " << position << ": " << left[(size_t) i] << " != " << expected;

        // Passing the sample's end leads to position 0 and is no range wrap; the range wraps on
        // reaching 500.
        position = (position + 1) % rampLength;

        if (position == 500)
        {
            position = 1000;
            ++wraps;
        }
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (wraps, 3);
    // From 0.25 to the sample's end is 0.75, plus 0.125 from its start.
    EXPECT_DOUBLE_EQ (param (*loop, "nextLoopLength")->getValue()->getFloat(), 0.875);
    loop->getMemorySource()->setBuffer (nullptr, true);
}

TEST (VelorinLoopChain, SilentWhenStoppedOrIdleAndRestsAtTheLoopBegin)
{
    VelorinLoopPtr loop = makeRampLoop();
    param (*loop, "loopingEnabled")->getValue()->setBool (false);
    param (*loop, "beginLoopFraction")->getValue()->setFloat (0.5);
    param (*loop, "endLoopFraction")->getValue()->setFloat (0.75);
    start (*loop);

    auto out = renderSamples (*loop, 900, 300);
    // Playback starts at 0.5 * 4000 = 2000, so the 900th sample is 2899. Gain is 1 and a float
    // holds whole numbers of this size exactly, so no tolerance is needed.
    EXPECT_EQ (out[899], 2899.0f);

    // The single shot ends at sample 100 of this block: the whole block is silent.
    out = renderSamples (*loop, 300, 300);
    // Nothing in the test stops the loop; reaching the range end with looping disabled clears both
    // playing and trigger.
    EXPECT_FALSE (loop->isPlaying());
    EXPECT_FALSE (loop->isTriggerOn());
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);

    // Idle: silence, and the timeline back at the loop begin after the first idle block.
    loop->getTimeline()->setCurrentTime (0.9);
    // An idle loop still asks to be rendered while its timeline is away from the begin. One block
    // brings the timeline and the read position back, to 0.5 and sample 2000, after which it no
    // longer asks.
    EXPECT_TRUE (loop->needsRendering());
    out = renderSamples (*loop, 64, 64);
    EXPECT_EQ (*std::max_element (out.begin(), out.end()), 0.0f);
    EXPECT_DOUBLE_EQ (loop->getTimeline()->getCurrentTime(), 0.5);
    EXPECT_EQ (loop->getMemorySource()->getNextReadPosition(), 2000);
    EXPECT_FALSE (loop->needsRendering());
    loop->getMemorySource()->setBuffer (nullptr, true);
}

// The loop renders on its own thread, with slices and range ends firing, while another thread
// changes snap modes, slice values and the range: the render allocates nothing and never waits
// for a sequencer (run under the thread sanitizer too).
TEST (VelorinLoopChain, RenderingWhileSlicesChangeAllocatesNothing)
{
    VelorinLoopPtr loop = makeRampLoop();
    setSlices (*loop->getSliceSequencers()[0], 8, { 0.5, 1.0, 1.5, 2.0, 0.5, 1.0, 1.5, 2.0 });
    setSlices (*loop->getSliceSequencers()[1], 4, { -0.5, 0.5, 0.0, 1.0 });
    param (*loop, "crossfadeBufferSize")->getValue()->setInt (128);
    param (*loop, "beginLoopFraction")->getValue()->setFloat (0.25);
    param (*loop, "endLoopFraction")->getValue()->setFloat (0.875);
    start (*loop);

    constexpr int totalBlocks = 400;
    std::atomic<int> blocks { 0 }, edits { 0 };
    std::atomic<bool> rendering { true };
    // Stays at -1 unless the renderer stores a count. A plain int is enough because it is read
    // only after join().
    int allocations = -1;

    std::thread renderer ([&] {
        // Created before the probe so that its own allocation is not counted.
        juce::AudioBuffer<float> block (2, 256);
        RealTimeProbe probe;

        for (int b = 0; b < totalBlocks; ++b)
        {
            // Ties the renderer to the editor: block b waits for b / 2 edits, so the changes are
            // spread over the whole run. The last block needs 199 edits, which puts the later
            // check for more than 100 within reach on a slow machine too.
            while (edits.load() < b / 2 && rendering)
                std::this_thread::yield();

            loop->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 256));
            blocks.fetch_add (1);
        }

        allocations = probe.getAllocations();
        rendering = false;
    });

    const int modes[] = { 2, 3, 4, 8, 16 };
    int edit = 0;

    while (rendering)
    {
        // The sequencer alternates every edit and the mode cycles through five, so ten edits bring
        // every mode to both sequencers.
        auto& sequencer = *loop->getSliceSequencers()[edit % 2];
        sequencer.getSnapModeParameter()->getValue()->setInt (modes[edit % 5]);

        {
            // The guard is held while the values are rewritten, so the renderer can meet a
            // sequencer that is in use. The scope ends before the snap mode and range edits below.
            const SliceSequencerGuard::ScopedEnter held (sequencer.getGuard());

            for (auto* entry : sequencer.getSlicesParameter()->getValueList()->getValues())
                entry->setFloat (0.25 * (edit % 4));
        }

        if (edit % 7 == 0)
            param (*loop, "loopSnapMode")->getValue()->setInt (modes[edit % 5]);

        // The begin moves between 0, 0.125 and 0.25 and so stays below the end at 0.875.
        if (edit % 11 == 0)
            param (*loop, "nextBeginLoop")->getValue()->setFloat (0.125 * (edit % 3));

        ++edit;
        edits.fetch_add (1);
    }

    renderer.join();
    // Runs after the join, when the renderer can no longer fire events.
    loop->getEventQueue()->collectGarbage();
    EXPECT_GT (edits.load(), totalBlocks / 4);

    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    loop->getMemorySource()->setBuffer (nullptr, true);
}
