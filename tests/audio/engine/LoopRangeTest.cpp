#include "LoopTestSupport.h"

using namespace velorin::test;

namespace
{
constexpr int rampLength = 4000;
constexpr int blockSize = 300; // range ends fall inside blocks

/** Index of the first sample where out differs from expected, or -1. */
int firstMismatch (const std::vector<float>& out, const std::vector<int>& expected)
{
    for (size_t i = 0; i < out.size() && i < expected.size(); ++i)
        if (out[i] != (float) expected[i])
            return (int) i;

    return out.size() == expected.size() ? -1 : (int) juce::jmin (out.size(), expected.size());
}

/** Read positions of a looped range: from start up to (not including) end, then from begin again;
    positions wrap at the ramp's end. */
std::vector<int> loopedPositions (int start, int begin, int end, int total)
{
    std::vector<int> positions;
    int p = start;

    while ((int) positions.size() < total)
    {
        positions.push_back (p);
        p = (p + 1) % rampLength;

        if (p == end)
            p = begin;
    }

    return positions;
}
} // namespace

TEST (VelorinLoopTimeline, MovesByRatioOverLengthPerSample)
{
    kvoxControllableHandle::IntParamDefHandle length ("totalLength");
    kvoxControllableHandle::FloatParamDefHandle ratio ("ratio");
    length.value.set (4);
    ratio.value.set (1.0);
    VelorinLoopTimelinePtr timeline (new VelorinLoopTimeline (length.def, ratio.def));

    EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), 0.25);
    timeline->advance (2);
    EXPECT_DOUBLE_EQ (timeline->getCurrentTime(), 0.5);
    EXPECT_EQ (timeline->samplesUntil (1.0), 2);
    EXPECT_EQ (timeline->samplesUntil (0.6), 0);  // 0.4 samples away rounds to 0
    EXPECT_EQ (timeline->samplesUntil (0.625), 1); // exactly half a sample rounds up

    // Due from less than one sample in the past on; exactly one sample back is over.
    EXPECT_FALSE (timeline->isDue (0.25, nullptr));
    EXPECT_TRUE (timeline->isDue (0.3, nullptr));
    EXPECT_TRUE (timeline->isDue (0.9, nullptr));

    ratio.value.set (2.0);
    EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), 0.5);
    EXPECT_EQ (timeline->samplesUntil (1.0), 1);

    // Without a sample nothing is due and nothing moves.
    length.value.set (0);
    EXPECT_DOUBLE_EQ (timeline->getTimePerSample(), -1.0);
    EXPECT_EQ (timeline->samplesUntil (0.75), -1);
    timeline->setCurrentTime (0.0);

    for (double t : { 0.0, 0.5, 0.999 })
        EXPECT_FALSE (timeline->isDue (t, nullptr)) << t;

    timeline->advance (100);
    EXPECT_DOUBLE_EQ (timeline->getCurrentTime(), 0.0);
}

TEST (LoopRange, PlaysTheRangeAndWrapsOnRealAudio)
{
    struct Case
    {
        double begin, length;
        int expectedBegin, expectedEnd;
        double shownLength;
    };

    // begin/end 0.25/0.75, through the sample end 0.75/0.25, and begin equal to end (whole sample).
    for (const auto& c : { Case { 0.25, 0.5, 1000, 3000, 0.5 }, Case { 0.75, 0.5, 3000, 1000, 0.5 },
                           Case { 0.5, 1.0, 2000, 2000, 1.0 } })
    {
        RangeChain chain (rampLength);
        chain.setPendingRange (c.begin, c.length);
        chain.start();

        EXPECT_DOUBLE_EQ (chain.get ("beginLoopFraction"), c.begin);
        EXPECT_NEAR (chain.get ("nextLoopLength"), c.shownLength, 1e-12);
        EXPECT_EQ (chain.readPosition(), c.expectedBegin);

        const auto out = renderSamples (chain, 9000, blockSize);
        const auto expected = loopedPositions (c.expectedBegin, c.expectedBegin, c.expectedEnd, 9000);
        EXPECT_EQ (firstMismatch (out, expected), -1) << "begin " << c.begin;
    }
}

TEST (LoopRange, PendingBeginAppliesAtTheNextRangeEnd)
{
    RangeChain chain (rampLength);
    chain.setPendingRange (0.25, 0.5);
    chain.start();
    auto out = renderSamples (chain, 600, blockSize); // now at 1600

    chain.set ("nextBeginLoop", 0.0);
    EXPECT_DOUBLE_EQ (chain.get ("nextEndLoop"), 0.5); // follows at once
    EXPECT_DOUBLE_EQ (chain.get ("beginLoopFraction"), 0.25); // the played range does not

    out = renderSamples (chain, 4000, blockSize);
    // 1600 .. 2999, then the new range 0 .. 1999 over and over.
    std::vector<int> expected;

    for (int p = 1600; p < 3000; ++p)
        expected.push_back (p);

    for (int p = 0; (int) expected.size() < 4000; p = (p + 1) % 2000)
        expected.push_back (p);

    EXPECT_EQ (firstMismatch (out, expected), -1);
    EXPECT_DOUBLE_EQ (chain.get ("beginLoopFraction"), 0.0);
    EXPECT_DOUBLE_EQ (chain.get ("endLoopFraction"), 0.5);
}

TEST (LoopRange, AWrittenRangeMakesThePendingRangeFollow)
{
    RangeChain chain (rampLength);
    chain.setPendingRange (0.25, 0.5);
    chain.start();
    renderSamples (chain, 600, blockSize);

    chain.set ("beginLoopFraction", 0.5); // as a restore or an undo would
    const auto out = renderSamples (chain, 3000, blockSize);

    // 1600 .. 2999, then 0.5 .. 0.75 (2000 .. 2999) from now on.
    const auto expected = loopedPositions (1600, 2000, 3000, 3000);
    EXPECT_EQ (firstMismatch (out, expected), -1);
    EXPECT_DOUBLE_EQ (chain.get ("nextBeginLoop"), 0.5);
    EXPECT_DOUBLE_EQ (chain.get ("nextLoopLength"), 0.25);
    EXPECT_DOUBLE_EQ (chain.get ("nextEndLoop"), 0.75);
}

TEST (LoopRange, SingleShotStopsAtTheRangeEnd)
{
    struct Case
    {
        double begin, end;
        int samplesToEnd, positionAfter;
    };

    // End 1.0 stops at the sample's end (the end of sample then leaves 0); 0.75/0.25 runs through
    // the sample end and stops at 0.25 with the read position back at 0.75.
    for (const auto& c : { Case { 0.0, 1.0, 4000, 0 }, Case { 0.75, 0.25, 2000, 3000 } })
    {
        RangeChain chain (rampLength);
        chain.param ("loopingEnabled")->getValue()->setBool (false);
        chain.set ("beginLoopFraction", c.begin);
        chain.set ("endLoopFraction", c.end);
        chain.start();

        auto out = renderSamples (chain, c.samplesToEnd - 1, 500);
        EXPECT_TRUE (chain.playing.get()) << c.begin;

        out = renderSamples (chain, 2, 2);
        EXPECT_FALSE (chain.trigger.get()) << c.begin;
        EXPECT_FALSE (chain.playing.get()) << c.begin;
        EXPECT_EQ (chain.readPosition(), c.positionAfter + 1) << c.begin; // one sample rendered after the stop
    }
}

TEST (LoopRange, SingleShotDoesNotStopALoopThatHasNotPlayed)
{
    RangeChain chain (rampLength);
    chain.param ("loopingEnabled")->getValue()->setBool (false);
    chain.set ("beginLoopFraction", 0.5);
    chain.set ("endLoopFraction", 0.5);
    chain.start();

    // The end is due at once but nothing has been played yet: the loop runs a whole pass.
    renderSamples (chain, 3999, 512);
    EXPECT_TRUE (chain.playing.get());
    renderSamples (chain, 2, 2);
    EXPECT_FALSE (chain.playing.get());
}

TEST (LoopEndEvents, DescribeThemselves)
{
    RangeChain chain (rampLength);
    EXPECT_EQ (chain.endOfLoop->describeParameters(), "EndOfLoopEvent (Priority=3)");
    EXPECT_EQ (chain.endOfSample->describeParameters(), "EndOfSampleEvent (Priority=2)");
    EXPECT_EQ (chain.singleShot->describeParameters(), "SingleShotEndEvent (Priority=3)");
    juce::ReferenceCountedObjectPtr<DebugEvent> debug (new DebugEvent (0.5));
    EXPECT_EQ (debug->describeParameters(), "DebugEvent (Priority=0)");
    EXPECT_DOUBLE_EQ (debug->getTime(), 0.5);

    // Saved and transient range parameters.
    for (const char* saved : { "loopingEnabled", "beginLoopFraction", "endLoopFraction", "nextBeginLoop", "nextLoopLength",
                               "loopSnapMode" })
        EXPECT_FALSE (chain.param (saved)->isTransient()) << saved;

    for (const char* transient : { "nextEndLoop", "loopSnapTimes" })
        EXPECT_TRUE (chain.param (transient)->isTransient()) << transient;

    // The pending range offers the snap grid, and follows it.
    EXPECT_EQ (chain.param ("nextBeginLoop")->getChoices()->size(), 17);
    chain.param ("loopSnapMode")->getValue()->setInt (4);
    EXPECT_EQ (chain.param ("nextLoopLength")->getChoices()->size(), 5);
}
