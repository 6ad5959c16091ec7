/*
 * Checks the analysis stage of the corvel processor, from its derived sizes and parameter limits
 * to peaks, transient states and the spectral envelope. Most tests use an AnalysisBench, which
 * feeds frames of a signal to a CorvelAnalysis and keeps the resulting records; the tests then
 * read the newest one. Frames must be fed in order, because transient states and tracks carry over
 * from one frame to the next. The static helpers and the envelope estimator are also tested alone.
 * The last tests check that analysing does not allocate or lock, and that equal input gives
 * bitwise equal records.
 */
#include "dsp/corvel/CorvelAnalysis.h"
#include "dsp/corvel/QuadraticPeakInterpolation.h"
#include "dsp/corvel/SpectralEnvelopeEstimation.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using velorin::test::AnalysisBench;
using velorin::test::harmonicTone;

constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double hz, double sampleRate, int length, double amplitude = 0.5)
{
    std::vector<float> s (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (twoPi * hz * i / sampleRate));
    return s;
}

/** A frame of N samples that is silent except for a short noise burst starting at start. */
std::vector<float> burstFrame (int frameSize, int start, int length)
{
    std::vector<float> frame (static_cast<size_t> (frameSize), 0.0f);
    // The fixed seed gives the same noise on each run, so the peak counts the tests rely on do not
    // vary.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (int i = start; i < start + length; ++i)
        frame[static_cast<size_t> (i)] = uniform (random);
    return frame;
}

// Looks at the valid peaks alone; entries from peakCount on are not counted.
int countState (const AnalysisFrame& frame, int state)
{
    int n = 0;
    for (int p = 0; p < frame.peakCount; ++p)
        n += frame.peaks[p].state == state ? 1 : 0;
    return n;
}

struct SizeCase
{
    double sampleRate;
    int frameSize;
    int delay, history, peaks, candidates, pool, gap, hold;
};

TEST (CorvelAnalysis, DerivedSizesFollowSampleRateAndFrameSize)
{
    // The expected numbers follow from the hop of N / 8. The first and third rows have the same
    // hop in time, 512 / 44100 = 256 / 22050 = 11.61 ms, so their frame counts agree and just the
    // peak capacity, N / 4, halves. The pool is Q * (D + G): 46 * (5 + 2) = 322 and 42 * (6 + 3) =
    // 378.
    const SizeCase cases[] = {
        // sr, N, D, H, P, Q, M, G, hold
        { 44100.0, 4096, 5, 40, 1024, 46, 322, 2, 3 },
        { 48000.0, 4096, 6, 8 + 1 + 29 + 6, 1024, 42, 42 * (6 + 3), 3, 3 },
        { 22050.0, 2048, 5, 8 + 1 + 26 + 5, 512, 46, 322, 2, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        CorvelAnalysis analysis;
        CorvelAnalysis::Config config;
        config.sampleRate = c.sampleRate;
        config.frameSize = c.frameSize;
        config.hop = c.frameSize / 8;
        analysis.init (config);
        EXPECT_EQ (analysis.getDelayFrames(), c.delay);
        EXPECT_EQ (analysis.getHistoryLength(), c.history);
        EXPECT_EQ (analysis.getPeakCapacity(), c.peaks);
        EXPECT_EQ (analysis.getCandidateCapacity(), c.candidates);
        EXPECT_EQ (analysis.getTrackPoolSize(), c.pool);
        EXPECT_EQ (analysis.getGapFrames(), c.gap);
        EXPECT_EQ (analysis.getHoldFrames(), c.hold);
        // Half a frame plus the delay in hops: 2048 + 5 * 512 = 4608 samples for the first row.
        EXPECT_EQ (analysis.getLatency(), c.frameSize / 2 + c.delay * c.frameSize / 8);
    }
    // The value matches the time a 5.9 Hz sine of depth 98 spends above 50 in one swing, acos (50
    // / 98) / (pi * 5.9) = 55.86 ms. At a hop of 11.61 ms that is 4.81 hops, which fits the 5
    // delay frames of the first row. A depth of 40 never gets beyond 50, so nothing has to be
    // waited for.
    EXPECT_NEAR (CorvelAnalysis::vibratoDelayMs (5.9, 98.0, 50.0), 55.85, 0.01);
    EXPECT_EQ (CorvelAnalysis::vibratoDelayMs (5.9, 40.0, 50.0), 0.0);
}

TEST (CorvelAnalysis, SettersRefuseNanAndValuesOutOfRange)
{
    // A setter returns false for a value it refuses. The accepted calls matter as well: they show
    // that zero is allowed for the candidate threshold and the smoothing time, but not for vibrato
    // depth, hold time or global shift.
    AnalysisBench bench;
    auto& a = bench.analysis;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (a.setVibratoRate (5.8f));
    EXPECT_FALSE (a.setVibratoRate (nan));
    EXPECT_TRUE (a.setVibratoRate (8.0f));
    // A faster vibrato has shorter swings, so fewer frames of delay are needed than before.
    EXPECT_LT (a.getDelayFrames(), 5);
    EXPECT_FALSE (a.setVibratoDepth (0.0f));
    EXPECT_FALSE (a.setVibratoDepth (98.5f));
    EXPECT_TRUE (a.setVibratoDepth (40.0f));
    EXPECT_EQ (a.getDelayFrames(), 0); // depth within the capture half-width: no delay
    EXPECT_FALSE (a.setTransientClearLength (0));
    EXPECT_FALSE (a.setTransientClearLength (31));
    EXPECT_FALSE (a.setCandidateFrequencyLimit (1000.5f));
    EXPECT_FALSE (a.setCandidateThreshold (0.5f));
    EXPECT_TRUE (a.setCandidateThreshold (0.0f));
    EXPECT_FALSE (a.setOnsetThreshold (-1.1f));
    EXPECT_FALSE (a.setOnsetThreshold (0.1f));
    EXPECT_FALSE (a.setAttackGain (-0.1f));
    EXPECT_FALSE (a.setHoldTime (0.0f));
    EXPECT_FALSE (a.setGapTolerance (nan));
    EXPECT_FALSE (a.setSmoothingTime (-1.0f));
    EXPECT_TRUE (a.setSmoothingTime (0.0f));
    EXPECT_FALSE (a.setCorrectionAmount (nan));
    EXPECT_FALSE (a.setEnvelopeFrequency (nan));
    EXPECT_FALSE (a.setFormantShift (nan));
    EXPECT_FALSE (a.setGlobalShift (0.0f));
    // The NaN refused above must not have changed the stored shift.
    EXPECT_EQ (a.getFormantShift(), 1.0f);
}

TEST (CorvelAnalysis, QuadraticInterpolationFindsTheVertex)
{
    QuadraticPeakInterpolation q;
    // y = 5 - 2 (x - 0.3)²: sampled at -1, 0, 1 and at unequal spacing.
    auto y = [] (double x) { return 5.0 - 2.0 * (x - 0.3) * (x - 0.3); };
    // Three points fix a parabola, so the vertex comes out exact up to rounding. For the even
    // spacing the values are 1.62, 4.82 and 4.02, and 0.5 * (1.62 - 4.02) / (1.62 - 2 * 4.82 +
    // 4.02) = 0.3.
    for (const auto& xs : { std::array<double, 3> { -1.0, 0.0, 1.0 }, std::array<double, 3> { -0.5, 0.2, 2.0 } })
    {
        const auto v = q.interpolate (xs[0], y (xs[0]), xs[1], y (xs[1]), xs[2], y (xs[2]));
        EXPECT_NEAR (v.x, 0.3, 1e-12);
        EXPECT_NEAR (v.y, 5.0, 1e-12);
    }
    // No curvature: the centre point itself.
    const auto flat = q.interpolate (0.0, 1.0, 1.0, 1.0, 2.0, 1.0);
    EXPECT_EQ (flat.x, 1.0);
}

TEST (CorvelAnalysis, SineBetweenTwoBinsIsInterpolatedAndRegionsTileTheSpectrum)
{
    AnalysisBench bench;
    const double binHz = 44100.0 / 4096;
    // Halfway between bins 40 and 41, about 436 Hz, is the hardest place for a peak: neither bin
    // holds the true maximum, so the interpolated magnitude must exceed both.
    const double hz = 40.5 * binHz;
    const auto signal = sine (hz, 44100.0, 4096);
    bench.feed (signal, 0);
    const AnalysisFrame& frame = bench.newest();

    ASSERT_GT (frame.peakCount, 0);
    const SpectralPeak* strongest = &frame.peaks[0];
    for (int p = 0; p < frame.peakCount; ++p)
        if (frame.peaks[p].magnitude > strongest->magnitude)
            strongest = &frame.peaks[p];
    EXPECT_NEAR (strongest->frequency / binHz, 40.5, 0.01);
    EXPECT_GT (strongest->magnitude, frame.magnitude[40]);
    EXPECT_GT (strongest->magnitude, frame.magnitude[41]);

    // The first region starts at bin 0, the last ends at the last bin and each one begins right
    // after its predecessor, so every bin belongs to exactly one peak.
    EXPECT_EQ (frame.peaks[0].regionStart, 0);
    EXPECT_EQ (frame.peaks[frame.peakCount - 1].regionEnd, frame.getNumBins() - 1);
    for (int p = 0; p < frame.peakCount; ++p)
    {
        const auto& peak = frame.peaks[p];
        EXPECT_LE (peak.regionStart, peak.peakBin);
        EXPECT_LE (peak.peakBin, peak.regionEnd);
        if (p > 0)
        {
            EXPECT_EQ (peak.regionStart, frame.peaks[p - 1].regionEnd + 1);
            // Interpolation may move a peak off its bin, but must not change the order of the
            // frequencies.
            EXPECT_GE (peak.frequency, frame.peaks[p - 1].frequency);
        }
    }
}

TEST (CorvelAnalysis, TransientStatesFollowFirstFrameHoldAndOnsets)
{
    AnalysisBench bench;
    // Room for frames 0 to 8 at a hop of 512; the test uses the first five.
    const auto tone = harmonicTone (220.0, 44100.0, 10, 4096 + 512 * 8);

    // The first frame puts every bin into the attack state but its peaks stay stationary.
    bench.feed (tone, 0);
    for (int k = 0; k < bench.newest().getNumBins(); ++k)
        ASSERT_EQ (bench.newest().binState[k], corvelStateAttack);
    EXPECT_EQ (countState (bench.newest(), corvelStateStationary), bench.newest().peakCount);

    // A steady tone then stays in the attack state for the 3 hold frames and returns to
    // stationary, marked, in the frame after.
    for (int k = 1; k <= 3; ++k)
    {
        bench.feed (tone, k);
        EXPECT_EQ (countState (bench.newest(), corvelStateAttack), bench.newest().peakCount) << k;
    }
    bench.feed (tone, 4);
    EXPECT_EQ (countState (bench.newest(), corvelStateStationary), bench.newest().peakCount);
    EXPECT_TRUE (bench.newest().peaks[0].onsetMarked);
}

TEST (CorvelAnalysis, LateBurstIsAnOnsetAndEarlyBurstIsNot)
{
    struct Case
    {
        int burstStart;
        bool onset;
    };
    // The middle of the frame is sample 2048. Bursts from 3100 and 3400 lie wholly behind it,
    // those from 300 and 1400 end at 811 and 1911, before it. Energy that is late in the frame
    // marks an onset still to come.
    for (const Case c : { Case { 3100, true }, Case { 3400, true }, Case { 300, false }, Case { 1400, false } })
    {
        SCOPED_TRACE (c.burstStart);
        AnalysisBench bench;
        // Without these two frames the burst would be the first frame, whose peaks stay stationary
        // whatever it holds.
        bench.feedSilence(); // every bin in attack
        bench.feedSilence(); // no peaks: every bin stationary again
        const auto frame = burstFrame (4096, c.burstStart, 512);
        bench.feed (frame, 0);
        const AnalysisFrame& f = bench.newest();
        ASSERT_GT (f.peakCount, 40);
        const int onsets = countState (f, corvelStateOnsetApproaching);
        if (c.onset)
        {
            // The majority filter clears the flags of the highest 15 peaks.
            EXPECT_GT (onsets, (f.peakCount - 15) * 9 / 10);
            EXPECT_EQ (f.peaks[f.peakCount - 1].state, corvelStateStationary);
        }
        else
        {
            EXPECT_EQ (onsets, 0);
        }
    }
}

TEST (CorvelAnalysis, MajorityFilterActsFromFifteenPeaks)
{
    // Work space for the filter, as long as the window of 30 passed to it below.
    bool window[30];
    struct Case
    {
        std::vector<bool> in, out;
    };
    auto all = [] (int n, bool v) { return std::vector<bool> (static_cast<size_t> (n), v); };
    std::vector<bool> twenty = all (20, true);
    std::vector<bool> twentyOut = all (20, false);
    // Of 20 peaks, 20 - 15 = 5 can keep their flag.
    for (int i = 0; i < 5; ++i)
        twentyOut[static_cast<size_t> (i)] = true;
    std::vector<bool> sparse = all (40, false);
    for (int i = 0; i < 40; i += 3)
        sparse[static_cast<size_t> (i)] = true; // a third set: never a majority
    const Case cases[] = {
        { all (14, true), all (14, true) },   // fewer than 15 peaks: raw flags stay
        { { true, false, true }, { true, false, true } },
        { twenty, twentyOut },                // the last 15 always lose their flag
        { sparse, all (40, false) },
    };
    for (const auto& c : cases)
    {
        // The filter changes the flags in place through a plain bool array, which
        // std::vector<bool> cannot offer because it packs its bits.
        bool flags[64];
        for (size_t i = 0; i < c.in.size(); ++i)
            flags[i] = c.in[i];
        CorvelAnalysis::majorityFilter (flags, static_cast<int> (c.in.size()), 30, window);
        for (size_t i = 0; i < c.in.size(); ++i)
            EXPECT_EQ (flags[i], c.out[i]) << "peak " << i << " of " << c.in.size();
    }
}

TEST (CorvelAnalysis, SilenceHasNoPeaks)
{
    AnalysisBench bench;
    bench.feedSilence();
    EXPECT_EQ (bench.newest().peakCount, 0);
}

TEST (CorvelAnalysis, EnvelopeIsTheEstimateWithUnitShiftsAndMovesWithTheFormantShift)
{
    // A tone with a resonance around 1200 Hz.
    const double sr = 44100.0;
    std::vector<float> signal (4096);
    // Thirty harmonics of 110 Hz, up to 3300 Hz, over a small floor of 0.05. The eleventh, at 1210
    // Hz, is the closest to the resonance and so the strongest.
    for (int i = 0; i < 4096; ++i)
    {
        double sum = 0.0;
        for (int n = 1; n <= 30; ++n)
        {
            const double f = 110.0 * n;
            const double resonance = 1.0 / (1.0 + std::pow ((f - 1200.0) / 150.0, 2.0));
            sum += (0.05 + resonance) * std::sin (twoPi * f * i / sr);
        }
        signal[static_cast<size_t> (i)] = static_cast<float> (0.1 * sum);
    }

    AnalysisBench bench;
    bench.analysis.setFormantCorrection (true);
    bench.feed (signal, 0);
    const AnalysisFrame& frame = bench.newest();
    ASSERT_TRUE (frame.envelopeApplied);

    // A separate estimator, run on the magnitudes the record itself holds, must give exactly the
    // record's envelope while the shifts are 1. The size of 2049 is 4096 / 2 + 1 bins.
    SpectralEnvelopeEstimation estimator;
    estimator.init (4096, sr);
    std::vector<float> estimate (2049);
    estimator.estimate (frame.magnitude.data(), estimate.data());
    for (int k = 0; k < 2049; ++k)
    {
        ASSERT_EQ (frame.envelope[k], estimate[static_cast<size_t> (k)]) << k;
        ASSERT_NEAR (frame.envelope[k] * frame.inverseEnvelope[k], 1.0f, 1e-6f) << k;
    }

    // The envelope's maximum above the split (bin 16 at 350 Hz) moves from bin p to 2p.
    const int split = 16;
    int p = split;
    for (int k = split; k < 2049; ++k)
        if (estimate[static_cast<size_t> (k)] > estimate[static_cast<size_t> (p)])
            p = k;
    // Bin 80 is at about 861 Hz. A maximum above it is the resonance, near bin 112, and not the
    // lower edge of the search.
    ASSERT_GT (p, 80);

    // The same samples are fed again, so the shift is what makes the envelope differ from the
    // estimate taken before.
    bench.analysis.setFormantShift (2.0f);
    bench.feed (signal, 0);
    const AnalysisFrame& shifted = bench.newest();
    int q = split;
    for (int k = split; k < 2049; ++k)
        if (shifted.envelope[k] > shifted.envelope[q])
            q = k;
    EXPECT_NEAR (q, 2 * p, 1);
    // Exact equality: the shifted envelope takes over the estimate's value at its maximum, and a
    // blend of neighbouring bins would come out lower.
    EXPECT_EQ (shifted.envelope[q], estimate[static_cast<size_t> (p)]);
}

TEST (CorvelAnalysis, EnvelopeIterationIsBounded)
{
    SpectralEnvelopeEstimation estimator;
    estimator.init (4096, 44100.0);
    std::vector<float> out (2049);

    // Isolated huge spikes over a floor far below them converge slowly: the iteration stops
    // at its cap with a finite envelope.
    std::vector<float> spikes (2049, 1e-20f);
    for (int k = 5; k < 2049; k += 97)
        spikes[static_cast<size_t> (k)] = 1e20f;
    estimator.estimate (spikes.data(), out.data());
    EXPECT_LE (estimator.getLastIterations(), SpectralEnvelopeEstimation::maxIterations);
    // More than one pass shows that this run did not end early, the way the non-finite input below
    // does.
    EXPECT_GT (estimator.getLastIterations(), 1);

    // A non-finite value ends the iteration at once.
    std::vector<float> broken (2049, 1.0f);
    broken[100] = std::numeric_limits<float>::infinity();
    estimator.estimate (broken.data(), out.data());
    EXPECT_EQ (estimator.getLastIterations(), 1);
}

TEST (CorvelAnalysis, AnalysingAllocatesNothingAndTakesNoLock)
{
    const auto tone = harmonicTone (220.0, 44100.0, 10, 4096 + 512 * 60);
    for (bool formants : { false, true })
    {
        SCOPED_TRACE (formants);
        AnalysisBench bench (44100.0, 4096, 2, velorin::test::equalTemperament (440.0f));
        bench.analysis.setFormantCorrection (formants);
        bench.analysis.setCorrectionAmount (1.0f);
        // The first frame is fed before anything is measured, so what it may set up does not
        // count.
        bench.feedChannels ({ &tone, &tone }, 0);
        // These pointers stay valid in the loop, because the new samples are copied into the same
        // buffers.
        std::vector<const float*> channels { bench.frames[0].data(), bench.frames[1].data() };
        const auto bytes = kvoxfGetAllocatedBytes();
        int allocations = 0, locks = 0;
        for (int k = 1; k < 50; ++k)
        {
            std::copy_n (tone.begin() + k * 512, 4096, bench.frames[0].begin());
            std::copy_n (tone.begin() + k * 512, 4096, bench.frames[1].begin());
            // Created after the copies and read right after analyseFrame, so the counts cover the
            // analysis and not the test's own work.
            velorin::test::RealTimeProbe probe;
            bench.analysis.analyseFrame (&bench.records[k % bench.numRecords], channels.data());
            allocations += probe.getAllocations();
            locks += probe.getLocks();
        }
        // The counts mean something only where the probe works; the vector library's own byte
        // count below is compared in either case.
        if (velorin::test::RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
            EXPECT_EQ (locks, 0);
        }
        EXPECT_EQ (kvoxfGetAllocatedBytes(), bytes);
    }
}

// Compares bit by bit, so even zeros of different sign count as a difference. Peaks are compared
// up to peakCount, which must be equal first, and the spectrum of channel 0 with two floats per
// bin.
bool sameRecord (const AnalysisFrame& a, const AnalysisFrame& b)
{
    if (a.peakCount != b.peakCount || a.analysisIndex != b.analysisIndex)
        return false;
    const int bins = a.getNumBins();
    return std::memcmp (a.peaks.data(), b.peaks.data(), sizeof (SpectralPeak) * static_cast<size_t> (a.peakCount)) == 0
           && std::memcmp (a.magnitude.data(), b.magnitude.data(), sizeof (float) * static_cast<size_t> (bins)) == 0
           && std::memcmp (a.binState.data(), b.binState.data(), sizeof (int) * static_cast<size_t> (bins)) == 0
           && std::memcmp (a.envelope.data(), b.envelope.data(), sizeof (float) * static_cast<size_t> (bins)) == 0
           && std::memcmp (a.spectra[0].real(), b.spectra[0].real(), sizeof (float) * 2 * static_cast<size_t> (bins)) == 0;
}

TEST (CorvelAnalysis, SameFramesGiveSameRecordsAlsoAfterReset)
{
    const auto rows = velorin::test::equalTemperament (440.0f);
    auto tone = harmonicTone (233.0, 44100.0, 10, 4096 + 512 * 24);
    // The tone ends at sample 10240. At a hop of 512, frame 12 is the last one full of tone,
    // frames 13 to 19 hold part of it and frame 20 starts in silence.
    for (size_t i = 4096 + 512 * 12; i < tone.size(); ++i)
        tone[i] = 0.0f; // the note stops: tracks end too

    AnalysisBench first (44100.0, 4096, 1, rows), second (44100.0, 4096, 1, rows);
    for (auto* b : { &first, &second })
    {
        b->analysis.setCorrectionAmount (1.0f);
        b->analysis.setFormantCorrection (true);
    }
    // The second one runs other material first and is reset.
    const auto other = harmonicTone (150.0, 44100.0, 5, 4096 + 512 * 10);
    for (int k = 0; k < 10; ++k)
        second.feed (other, k);
    // Besides the analysis, the bench's records and its count have to start over. Records are
    // compared with their analysisIndex, so the numbering must begin again as well.
    second.analysis.reset();
    second.analysis.setFormantCorrection (true);
    for (int r = 0; r < second.numRecords; ++r)
        second.records[r].reinitialise();
    second.count = 0;

    for (int k = 0; k < 24; ++k)
    {
        const AnalysisFrame* a = first.feed (tone, k);
        const AnalysisFrame* b = second.feed (tone, k);
        // Feed may return no record. Both benches must agree on that, which also makes it valid to
        // read b when a is not null.
        ASSERT_EQ (a == nullptr, b == nullptr) << k;
        ASSERT_TRUE (sameRecord (first.newest(), second.newest())) << k;
        if (a != nullptr)
        {
            ASSERT_TRUE (sameRecord (*a, *b)) << k;
        }
    }
}
} // namespace
