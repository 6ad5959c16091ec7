/*
 * Feeds synthetic tones to the analysis and checks which peak becomes the fundamental, how long
 * its track lives and which ratio it hands to the peaks. Three tests run the whole chain of
 * frames, candidates, tracks and decisions through a bench; the last one drives a bare tracker
 * with hand-made peaks. Track values sit in rings indexed by a frame's analysisIndex. Matching is
 * read at the newest frame's slot, ratios at the slot of the delayed frame that feed returns.
 */
#include "dsp/corvel/CorvelAnalysis.h"
#include "dsp/corvel/FundamentalTracker.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using velorin::test::AnalysisBench;
using velorin::test::harmonicTone;
using velorin::test::trackNear;

// Converts a frequency ratio, which must be above 0, to cents: 2 gives 1200, and a ratio below 1
// gives a negative value.
double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

TEST (FundamentalTracking, FundamentalWinsAndItsTrackFollowsItUntilTheNoteEnds)
{
    const double f0 = 196.0;
    const auto tone = harmonicTone (f0, 44100.0, 10, 4096 + 512 * 12);
    AnalysisBench bench;
    const int delay = bench.analysis.getDelayFrames();
    const int gap = bench.analysis.getGapFrames();

    for (int k = 0; k < 12; ++k)
    {
        bench.feed (tone, k);
        const AnalysisFrame& frame = bench.newest();
        const auto& analysis = bench.analysis;
        ASSERT_GT (analysis.getNumCandidates(), 0) << k;

        // A strict comparison keeps the first of several equal scores. The candidate holds an
        // index into the frame's peaks, not a frequency, so the frequency is looked up there; 5
        // cents at 196 Hz are about 0.57 Hz.
        const FundamentalEstimator::Candidate* best = analysis.getCandidates();
        for (int c = 0; c < analysis.getNumCandidates(); ++c)
            if (analysis.getCandidates()[c].score > best->score)
                best = analysis.getCandidates() + c;
        EXPECT_NEAR (cents (frame.peaks[best->peak].frequency / f0), 0.0, 5.0) << k;

        const FundamentalTrack* track = trackNear (analysis, frame.analysisIndex, static_cast<float> (f0));
        ASSERT_NE (track, nullptr);
        // The track has to start in frame 0 and be continued since: a track dropped and started
        // again would have an age below k.
        EXPECT_EQ (track->age, k);
        EXPECT_EQ (track->state[frame.analysisIndex], trackStateMatched);
        EXPECT_EQ (track->peakIndex[frame.analysisIndex], best->peak);
    }

    // The note stops: the track waits G frames in a gap, ends and is gone D frames later.
    const FundamentalTrack* track = trackNear (bench.analysis, bench.newest().analysisIndex, static_cast<float> (f0));
    // An ended track still counts as active while delayed frames can refer to it, so this count
    // has to hold through the whole wait. In all, the track disappears with silent frame gap + 1 +
    // delay + 1.
    const int tracksBefore = bench.analysis.getTracker().getNumActive();
    // The pointer fetched above is kept across these feeds, which works because the track's record
    // stays in place as long as the track is active.
    for (int k = 0; k < gap; ++k)
    {
        bench.feedSilence();
        EXPECT_EQ (track->state[bench.newest().analysisIndex], trackStateGap);
    }
    bench.feedSilence();
    EXPECT_EQ (track->state[bench.newest().analysisIndex], trackStateEnded);
    for (int k = 0; k < delay; ++k)
    {
        bench.feedSilence();
        EXPECT_EQ (track->state[bench.newest().analysisIndex], trackStateEnded);
    }
    EXPECT_EQ (bench.analysis.getTracker().getNumActive(), tracksBefore);
    bench.feedSilence();
    EXPECT_EQ (bench.analysis.getTracker().getNumActive(), 0);
}

// One tone near A4 with the settings it meets. A disabledPitchClass of -1 leaves all classes
// enabled, and 9 is A.
struct RatioCase
{
    const char* name;
    double offsetCents;      // tone relative to A4
    float correction;
    int disabledPitchClass;
    double expectedTargetCents; // where the ratio moves the tone, relative to A4; NAN: keep
};

TEST (FundamentalTracking, RatioDecisionsOnEqualTemperament)
{
    const double keep = std::nan ("");
    // The correction is linear in frequency, not in cents. At 30 cents sharp target / f is
    // 0.98282, so half correction gives 0.99141, or -14.94 cents; the tone lands at 15.06, within
    // the 0.5 cent tolerance of 15.
    const RatioCase cases[] = {
        { "on the note", 0.0, 1.0f, -1, 0.0 },
        { "30 cents sharp", 30.0, 1.0f, -1, 0.0 },
        { "30 cents sharp, half correction", 30.0, 0.5f, -1, 15.0 },
        { "60 cents sharp goes to A sharp", 60.0, 1.0f, -1, 100.0 },
        { "A disabled", 30.0, 1.0f, 9, keep },
        { "no correction", 30.0, 0.0f, -1, keep },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const double hz = 440.0 * std::pow (2.0, c.offsetCents / 1200.0);
        const auto tone = harmonicTone (hz, 44100.0, 10, 4096 + 512 * 16);
        AnalysisBench bench (44100.0, 4096, 1, velorin::test::equalTemperament (440.0f, c.disabledPitchClass));
        bench.analysis.setCorrectionAmount (c.correction);
        // Without smoothing the ratio is at its target in each frame, so one frame is enough to
        // compare.
        bench.analysis.setSmoothingTime (0.0f);

        AnalysisFrame* delayed = nullptr;
        for (int k = 0; k < 16; ++k)
            delayed = bench.feed (tone, k);
        ASSERT_NE (delayed, nullptr);
        const int slot = delayed->analysisIndex;
        const FundamentalTrack* track = trackNear (bench.analysis, slot, static_cast<float> (hz));
        ASSERT_NE (track, nullptr);
        const float f = track->frequency[slot];
        EXPECT_NEAR (cents (f / hz), 0.0, 2.0); // interpolation accuracy of the fundamental

        const float ratio = track->ratio[slot];
        // NAN compares unequal even to itself, so the keep cases have to be picked with isnan.
        // They expect exactly 1, not a value near it.
        if (std::isnan (c.expectedTargetCents))
        {
            EXPECT_EQ (ratio, 1.0f);
        }
        else
        {
            // g = row ratio × (1 + correction (target / f - 1)) with the measured f.
            const double target = 440.0 * std::pow (2.0, (c.offsetCents > 50.0 ? 100.0 : 0.0) / 1200.0);
            EXPECT_FLOAT_EQ (ratio, static_cast<float> (1.0 + c.correction * (target / f - 1.0)));
            EXPECT_NEAR (cents (f * ratio / 440.0), c.expectedTargetCents, 0.5);
        }

        // Every peak the fundamental's harmonics claimed carries the track's ratio alone.
        int harmonics = 0;
        for (int p = 0; p < delayed->peakCount; ++p)
        {
            // Peaks without a ratio belong to no harmonic and are skipped; in the keep cases the
            // claimed peaks still carry one ratio, which is 1.
            const auto& peak = delayed->peaks[p];
            if (peak.ratioCount == 0)
                continue;
            ++harmonics;
            ASSERT_EQ (peak.ratioCount, 1) << peak.frequency;
            EXPECT_EQ (peak.ratios[0], ratio) << peak.frequency;
            EXPECT_EQ (peak.weights[0], 1.0f);
        }
        // Harmonics are assigned up to the harmonic ceiling, 3000 Hz at the default sensitivity.
        EXPECT_EQ (harmonics, static_cast<int> (3000.0 / hz));
    }
}

TEST (FundamentalTracking, RatioFollowsAStepWithTheSmoothingTime)
{
    const double hz = 440.0 * std::pow (2.0, 30.0 / 1200.0);
    const auto tone = harmonicTone (hz, 44100.0, 10, 4096 + 512 * 30);
    for (float smoothingMs : { 0.0f, 46.0f, 120.0f })
    {
        SCOPED_TRACE (smoothingMs);
        AnalysisBench bench (44100.0, 4096, 1, velorin::test::equalTemperament (440.0f));
        bench.analysis.setSmoothingTime (smoothingMs);
        int k = 0;
        // These twelve frames have to cover the analysis delay, because the loop after the step
        // uses the delayed frame without waiting for one.
        for (; k < 12; ++k)
            bench.feed (tone, k);
        // The correction is switched on: the target ratio steps from 1 to 440 / f.
        bench.analysis.setCorrectionAmount (1.0f);
        // h is the share of the old ratio kept per hop: about 0.574 at 46 ms, 0.808 at 120 ms and
        // 0 without smoothing, where the formula would divide by zero.
        const double h = smoothingMs > 0.0f ? std::exp (-2.2 * 512.0 / (44100.0 * smoothingMs / 1000.0)) : 0.0;
        double expected = 1.0;
        for (; k < 20; ++k)
        {
            const AnalysisFrame* delayed = bench.feed (tone, k);
            const int slot = delayed->analysisIndex;
            const FundamentalTrack* track = trackNear (bench.analysis, slot, static_cast<float> (hz));
            ASSERT_NE (track, nullptr);
            const double g = 440.0 / track->frequency[slot];
            // The same one-pole recursion is run here beside the tracker. At 46 ms the first step
            // gives 0.574 · 1 + 0.426 · 0.98282 = 0.9927. The target g is taken anew from each
            // frame's measured frequency, so small measuring errors cancel out of the comparison.
            expected = h * expected + (1.0 - h) * g;
            EXPECT_NEAR (track->ratio[slot], expected, 1e-5) << k;
        }
    }
}

TEST (FundamentalTracking, OnlyTheFirstEightClaimsOnAPeakCount)
{
    // Nine fundamentals a fraction of a hertz apart all have the 200 Hz peak as second harmonic.
    FundamentalTracker tracker;
    tracker.init (8, 16, 16);
    // With no delay, the frame just passed to update can be decided at once.
    tracker.setDelayFrames (0);
    AnalysisFrame frame;
    frame.init (64, 1, 16);
    FundamentalEstimator::Candidate candidates[9];
    for (int i = 0; i < 9; ++i)
    {
        frame.peaks[i].initialise (2 * i, 2 * i, 2 * i + 1);
        // The fundamentals run from 99.2 to 100.0 Hz, so their second harmonics fall between 198.4
        // and 200.0 Hz, close to the shared peak.
        frame.peaks[i].frequency = 99.2f + 0.1f * static_cast<float> (i);
        frame.peaks[i].magnitude = 1.0f;
        candidates[i] = { i, 1.0f };
    }
    frame.peaks[9].initialise (20, 20, 21);
    frame.peaks[9].frequency = 200.0f;
    frame.peaks[9].magnitude = 0.5f;
    frame.peakCount = 10;

    tracker.update (0, frame.peaks.data(), frame.peakCount, candidates, 9);
    // All nine tracks have to exist first, or the shared peak would not get more claims than it
    // can hold.
    ASSERT_EQ (tracker.getNumActive(), 9);
    tracker.decide (0, 0, frame, nullptr, 0, 1.0f, 0.0f);

    const auto& shared = frame.peaks[9];
    EXPECT_EQ (shared.ratioCount, SpectralPeak::maxRatios);
    float sum = 0.0f;
    for (int j = 0; j < shared.ratioCount; ++j)
        sum += shared.weights[j];
    // The weights of the claims that were kept have to add up to 1, so a claim left out takes no
    // level away from the peak.
    EXPECT_FLOAT_EQ (sum, 1.0f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (frame.peaks[i].ratioCount, 1);
}
} // namespace
