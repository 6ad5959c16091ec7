/*
 * Checks the full and the low-cost phase vocoder for timing, frequency, level, transient handling
 * and real-time behaviour, and checks the peak picking on its own with random frames. Most tests
 * build a vocoder for one pair of analysis and synthesis hops and stream a signal through it with
 * runHops. Where the inner state matters, a callback that gets the hop and step numbers reads
 * peaks, states and offsets part-way through a hop. All tests share a frame of 4096 samples, so at
 * equal hops the output is the input delayed by the frame less one hop. One test swaps the global
 * allocation hook while it builds its vocoders and puts the default back at once.
 */
#include "EngineSignals.h"
#include "VocoderDriver.h"

#include "dsp/engines/VocoderFrames.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace velorin::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int N = 4096;
constexpr double sineHz = 440.0;
constexpr double sineAmplitude = 0.5; // -6 dBFS

/** Where an input frame leaves a vocoder at factor s / a: a frame's centre, N/2 behind the
    newest input, is placed N/2 ahead of the oldest output of the hop. */
double outputPositionOf (double inputFrame, int a, int s)
{
    // At equal hops of 512 this gives inputFrame + 4096 - 512, the plain delay of 3584. At 512 /
    // 1024 the factor is 2 and input frame 0 comes out at 2048 x 3 - 1024 = 5120.
    const double factor = static_cast<double> (s) / a;
    return inputFrame * factor + N / 2.0 * (1.0 + factor) - s;
}

struct HopCase
{
    int analysis, synthesis;
    bool lowCost;
};

// gtest prints the parameter of a failing case with this operator. It is found through the
// argument's namespace, so it has to stay in the same one as HopCase.
std::ostream& operator<< (std::ostream& o, const HopCase& c)
{
    return o << c.analysis << "/" << c.synthesis << (c.lowCost ? " low-cost" : "");
}

// Builds a new vocoder on each call, so no state passes from one signal to the next. The number of
// channels follows from the input.
template <typename Vocoder>
Channels stretchWith (const Channels& input, int a, int s)
{
    auto vocoder = makeVocoder<Vocoder> (static_cast<int> (input.size()), a, s);
    return runHops (*vocoder, input, a, s);
}

Channels stretchCase (const HopCase& c, const Channels& input)
{
    return c.lowCost ? stretchWith<CPhaseVocoderV3mobile> (input, c.analysis, c.synthesis)
                     : stretchWith<CPhaseVocoderV3> (input, c.analysis, c.synthesis);
}

// Carries only the parameter; the hop pairs come from the instantiation below the test.
class VocoderStretch : public testing::TestWithParam<HopCase>
{
};
} // namespace

TEST (PhaseVocoder, FactorOneReturnsTheInputDelayedByFrameLessHop)
{
    const auto noise = makeNoise (static_cast<std::size_t> (rate), 0.2, 7);
    // 4096 - 512 = 3584. The comparison starts at frame N, so the smallest input index used is 512
    // and the subtraction cannot wrap.
    const int a = 512, delay = N - a;
    // The overlap-add sums are complete once a whole frame has passed; from then on the
    // output is the input exactly, up to float rounding of the window gains.
    auto check = [&] (const Channels& out) {
        for (std::size_t i = N; i < out[0].size(); ++i)
            ASSERT_NEAR (out[0][i], noise[i - delay], 1e-5) << "frame " << i;
    };
    check (stretchWith<CPhaseVocoderV3> ({ noise }, a, a));
    check (stretchWith<CPhaseVocoderV3mobile> ({ noise }, a, a));
}

TEST (PhaseVocoder, OtherFactorOrAllPeaksEndsPassThrough)
{
    auto v = makeVocoder<CPhaseVocoderV3> (1, 512, 512);
    EXPECT_TRUE (v->isPassingThrough());
    // A factor of 522 / 512 = 1.0195 is close to 1 but must still end the pass-through, since the
    // two hops differ.
    v->setParameters (N, 512, 522, 522.0f / 512.0f);
    EXPECT_FALSE (v->isPassingThrough());

    // All-peaks ends it at once (at factor 1 an onset may bring it back later).
    auto allPeaks = makeVocoder<CPhaseVocoderV3> (1, 512, 512);
    allPeaks->setAllPeaks (true);
    EXPECT_FALSE (allPeaks->isPassingThrough());

    // Every bin below numBins is its own peak; the low-cost vocoder resynthesises then.
    const auto noise = makeNoise (N * 4, 0.2, 8);
    auto mobile = makeVocoder<CPhaseVocoderV3mobile> (1, 512, 512);
    mobile->setAllPeaks (true);
    const auto out = runHops (*mobile, { noise }, 512, 512);
    runHops (*allPeaks, { noise }, 512, 512);
    // With all peaks on, the peak list is the identity: 2048 entries with entry i equal to i. The
    // count is asserted first, so the loop below reads only filled entries.
    for (int peakCount : { mobile->getPeakCount(), allPeaks->getPeakCount() })
        ASSERT_EQ (peakCount, N / 2);
    for (int i = 0; i < N / 2; ++i)
        ASSERT_TRUE (mobile->getPeaks()[i] == i && allPeaks->getPeaks()[i] == i);
    double difference = 0.0;
    for (std::size_t i = N; i < out[0].size(); ++i)
        difference = std::max (difference, static_cast<double> (std::fabs (out[0][i] - noise[i - (N - 512)])));
    // 1e-5 is the bound within which the factor-one test accepts the output as the input, so a
    // larger difference shows that the frames took the other path.
    EXPECT_GT (difference, 1e-5) << "the frames are resynthesised, not passed through";
}

TEST_P (VocoderStretch, SineKeepsFrequencyAndLevelClicksLandOnceAtTheirStretchedTime)
{
    const auto c = GetParam();
    const std::size_t length = static_cast<std::size_t> (2 * rate);
    const auto sine = makeSine (length, sineHz / rate, sineAmplitude);

    const auto out = stretchCase (c, { sine, sine });
    // Compared sample for sample without a tolerance, because both channels go through the same
    // arithmetic.
    ASSERT_EQ (out[0], out[1]) << "identical channels must give identical outputs";

    // The middle half leaves out the fade-in of the first frames and the end of the stream, where
    // the overlap is incomplete.
    const std::size_t first = out[0].size() / 4, count = out[0].size() / 2;
    EXPECT_NEAR (cents (peakFrequency (out[0], first, count) * rate, sineHz), 0.0, 1.0);
    const auto fit = fitSine (out[0], first, count, sineHz / rate);
    EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / sineAmplitude), 0.0, 0.5);

    const std::size_t period = static_cast<std::size_t> (0.2 * rate), firstClick = static_cast<std::size_t> (0.15 * rate);
    const auto clicks = makeClicks (length, period, firstClick);
    const auto clickOut = stretchCase (c, { clicks });
    const auto bursts = findBursts (clickOut[0], 0.3, static_cast<std::size_t> (0.05 * rate));
    // The low-cost vocoder may place a click up to one analysis hop off, 512 or 1024 samples. The
    // full one gets 5 ms, about 220 samples.
    const double tolerance = c.lowCost ? c.analysis : 0.005 * rate;
    std::vector<double> expected;
    for (std::size_t at = firstClick; at < length; at += period)
    {
        const double position = outputPositionOf (static_cast<double> (at), c.analysis, c.synthesis);
        // A click whose place lies within one frame of the output's end may have come out only in
        // part, so it is not demanded.
        if (position + N < static_cast<double> (clickOut[0].size()))
            expected.push_back (position);
    }
    ASSERT_GE (bursts.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR (bursts[k], expected[k], tolerance) << "click " << k;
    // Bursts beyond the expected ones are accepted only in that last frame; anywhere earlier they
    // would be a click that came out twice.
    for (std::size_t k = expected.size(); k < bursts.size(); ++k)
        EXPECT_GT (bursts[k] + N, static_cast<double> (clickOut[0].size())) << "an extra burst at " << bursts[k];
}

// Both vocoders run at factors 0.5, about 1.2 and 2. The last case repeats 1.2 with twice the
// analysis hop, for the low-cost vocoder only.
INSTANTIATE_TEST_SUITE_P (PhaseVocoder, VocoderStretch,
                          testing::Values (HopCase { 512, 256, false }, HopCase { 512, 614, false },
                                           HopCase { 512, 1024, false }, HopCase { 512, 256, true },
                                           HopCase { 512, 614, true }, HopCase { 512, 1024, true },
                                           HopCase { 1024, 1228, true }));

TEST (PhaseVocoder, LowestBinsAreAlwaysCandidatesAndEveryCandidateBelow64IsAccepted)
{
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<float> increment (N / 2), magnitude (N / 2 + 1);
    std::vector<int> peaks (N / 2), owners (N / 2), candidates (N / 2), sums (N + vocoderframes::regionSearchWidth);
    std::vector<KvoxTransientState_t> previous (N / 2, kvoxStationary);
    for (int trial = 0; trial < 20; ++trial)
    {
        for (int k = 0; k < N / 2; ++k)
        {
            // Instantaneous frequencies scattered within two bins of each bin.
            const float bins = static_cast<float> (k) + 4.0f * uniform (random) - 2.0f;
            // A frequency of b bins is a phase advance of b x 2 pi x 512 / 4096 radians per hop,
            // so bin 10 stands for 7.85. The scatter makes it anything from 8 to 12 bins at k =
            // 10, which gives irregular candidates.
            increment[static_cast<std::size_t> (k)] = bins * vocoderframes::twoPi * 512.0f / N;
        }
        for (auto& m : magnitude)
            m = uniform (random);
        // Marks the unused entries, so that the loop below can tell where the candidate list ends.
        std::fill (candidates.begin(), candidates.end(), -1);
        const vocoderframes::PeakPicking p { N, N / 2, 512, increment.data(), magnitude.data(), previous.data(),
                                             peaks.data(), owners.data(), candidates.data(), sums.data(), false };
        const int count = vocoderframes::pickPeaks (p);
        ASSERT_GT (count, 15);
        // Bin 0 is not a peak: the list starts with bins 1 to 15 in order, whatever their
        // magnitudes are. The count asserted above makes these 15 entries readable.
        for (int bin = 1; bin < 16; ++bin)
            EXPECT_EQ (peaks[static_cast<std::size_t> (bin - 1)], bin);
        for (int k = 0; candidates[static_cast<std::size_t> (k)] >= 0 && candidates[static_cast<std::size_t> (k)] < 64; ++k)
            EXPECT_TRUE (std::find (peaks.begin(), peaks.begin() + count, candidates[static_cast<std::size_t> (k)])
                         != peaks.begin() + count)
                << "candidate " << candidates[static_cast<std::size_t> (k)];
        // The owner of a bin has to be one of the accepted peaks; an owner left over from a
        // dropped candidate would tie the bin to a peak that is not in the list.
        for (int b = 0; b < N / 2; ++b)
            ASSERT_TRUE (std::find (peaks.begin(), peaks.begin() + count, owners[static_cast<std::size_t> (b)])
                         != peaks.begin() + count);
        // The regions are found on the peaks in rising order.
        EXPECT_TRUE (std::adjacent_find (peaks.begin(), peaks.begin() + count, std::greater_equal<int>()) == peaks.begin() + count);
    }
}

// The candidates and every bin's region as the rules have them, step by step, against the peak
// picking's own shortcuts (candidate tests in vector registers, the search start as a running
// maximum), on noise frames with onsets and compressed changes of the last frame among the bins.
TEST (PhaseVocoder, CandidatesAndRegionsFollowTheStepByStepRules)
{
    // L is 4096 / 256 = 16, the bin below which candidates are accepted without a test; 2 x L = 32
    // is where the stricter comparison begins.
    constexpr int K = N, bins = N / 2, hop = 512, L = K / 256;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);
    std::vector<float> increment (bins), magnitude (bins + 1);
    std::vector<int> peaks (bins), owners (bins), candidates (bins), sums (N + vocoderframes::regionSearchWidth);
    std::vector<KvoxTransientState_t> previous (bins);
    for (int trial = 0; trial < 12; ++trial)
    {
        // Trials 0, 3, 6 and 9 use all 2048 bins. The others cut off between 1083 (trial 1) and
        // 1913 (trial 11), so the vector code also meets lengths that are no multiple of its
        // register width.
        const int nb = trial % 3 == 0 ? bins : 1000 + 83 * trial; // a cutoff below the top in most trials
        for (int k = 0; k < bins; ++k)
        {
            const float at = static_cast<float> (k) + 6.0f * uniform (random) - 3.0f;
            increment[static_cast<std::size_t> (k)] = at * vocoderframes::twoPi * static_cast<float> (hop) / K;
            // About 3 % of the bins get an onset and 2 % a compressed change. Those are candidates
            // whatever their frequency is, so the rule has to be exercised alongside the frequency
            // test.
            const float u = uniform (random);
            previous[static_cast<std::size_t> (k)] = u < 0.03f ? kvoxOnset : (u < 0.05f ? kvoxCompressedChange : kvoxStationary);
        }
        for (auto& m : magnitude)
            m = uniform (random);
        const vocoderframes::PeakPicking p { K, nb, hop, increment.data(), magnitude.data(), previous.data(),
                                             peaks.data(), owners.data(), candidates.data(), sums.data(), false };
        const int count = vocoderframes::pickPeaks (p);

        std::vector<int> f (static_cast<std::size_t> (nb));
        const float toBins = static_cast<float> (K) / (static_cast<float> (hop) * vocoderframes::twoPi);
        for (int i = 0; i < nb; ++i)
        {
            const int nearest = static_cast<int> (std::floor (toBins * increment[static_cast<std::size_t> (i)] + 0.5f));
            // The phase advance is turned back into the nearest bin: 7.85 gives 10. A result below
            // 1 falls back to the bin itself, and the top is held at 2047, the last valid index.
            f[static_cast<std::size_t> (i)] = nearest < 1 ? i : std::min (nearest, K / 2 - 1);
        }
        std::vector<int> expected;
        for (int m = 1; m < L; ++m)
            expected.push_back (m);
        for (int m = L; m < nb; ++m)
        {
            // d and below say how far the frequencies of bin m and of the bin under it lie from
            // their own bins. A candidate sits where the pull changes from upward to none or
            // downward.
            const int d = f[static_cast<std::size_t> (m)] - m, below = f[static_cast<std::size_t> (m - 1)] - (m - 1);
            const auto s = previous[static_cast<std::size_t> (m)];
            // With f[99] = 100 and f[100] = 100, below is 1 and d is 0, so bin 100 is a candidate.
            // With f[99] = 99, below is 0 and it is not, while from 16 to 31 a zero is enough.
            if (s == kvoxOnset || s == kvoxCompressedChange || (d <= 0 && (m < 2 * L ? below >= 0 : below > 0)))
                expected.push_back (m);
        }
        ASSERT_EQ (std::vector<int> (candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t> (expected.size())), expected)
            << "trial " << trial;

        ASSERT_GT (count, 1);
        // The search compares entries idx - 1 and idx, so it starts at 1.
        int j = 1;
        for (int b = 0; b < nb; ++b)
        {
            const int fb = f[static_cast<std::size_t> (b)];
            int idx = j;
            // Moves up while the next peak is strictly nearer, so a tie stays with the lower one.
            // With peaks 10, 20 and 30, frequency 15 belongs to 10 (5 against 5) and 16 to 20. If
            // nothing stops the search, idx ends at count and the last peak is the owner.
            for (; idx < count; ++idx)
                if (std::abs (fb - peaks[static_cast<std::size_t> (idx - 1)]) <= std::abs (fb - peaks[static_cast<std::size_t> (idx)])
                    || peaks[static_cast<std::size_t> (idx)] == 0)
                    break;
            ASSERT_EQ (owners[static_cast<std::size_t> (b)], peaks[static_cast<std::size_t> (idx - 1)]) << "trial " << trial << " bin " << b;
            // The next bin's frequency can lie below this one's, so its search starts three
            // entries back: a stop at idx 8 gives a start at 5. The lower limit keeps idx - 1
            // inside the list.
            j = std::max (1, idx - 3);
        }
    }
}

TEST (PhaseVocoder, SteadySineStaysStationary)
{
    const auto sine = makeSine (static_cast<std::size_t> (rate), sineHz / rate, sineAmplitude);
    auto v = makeVocoder<CPhaseVocoderV3> (1, 512, 1024);
    int checked = 0;
    runHops (*v, { sine }, 512, 1024, nullptr, [&] (int hop, int step) {
        // States are read after step 3 of a hop. A frame holds eight hops of 512, so by hop 12 the
        // frames contain nothing but the sine.
        if (step != 3 || hop < 12)
            return; // the first frames are still filling with the sine
        ++checked;
        for (int k = 0; k < v->getPeakCount(); ++k)
            ASSERT_EQ (v->getState (v->getPeaks()[k]), kvoxStationary) << "hop " << hop << " peak " << k;
        ASSERT_EQ (v->getTransientOffset(), 0);
    });
    // Without this the test would pass if the callback never got to its assertions. One second has
    // 86 hops, and the first 12 are skipped.
    EXPECT_GT (checked, 50);
}

TEST (PhaseVocoder, ClickIsPreOnsetLateInAFrameThenOnsetNearItsCentre)
{
    const int a = 512, hop = 12;
    // In frame `hop` the click lies 600 frames after the centre; one hop later 88 before it.
    const std::size_t at = static_cast<std::size_t> ((hop + 1) * a - N / 2 + 600);
    // The period is far longer than the signal, so there is a single click.
    auto clicks = makeClicks (static_cast<std::size_t> (20 * a), 1 << 30, at);
    auto v = makeVocoder<CPhaseVocoderV3> (1, a, a);
    // Sums up a hop in one class: an onset on any peak outranks a pre-onset, and a pre-onset
    // outranks stationary.
    auto strongest = [&] {
        KvoxTransientState_t best = kvoxStationary;
        bool onset = false, pre = false;
        for (int k = 0; k < v->getPeakCount(); ++k)
        {
            const auto s = v->getState (v->getPeaks()[k]);
            onset = onset || s == kvoxOnset;
            pre = pre || s == kvoxPreOnset;
        }
        best = onset ? kvoxOnset : (pre ? kvoxPreOnset : kvoxStationary);
        return best;
    };
    std::vector<KvoxTransientState_t> classes;
    std::vector<int> offsets;
    runHops (*v, { clicks }, a, a, nullptr, [&] (int, int step) {
        // One entry is added for each hop, so the index into both vectors is the hop number.
        if (step == 3)
        {
            classes.push_back (strongest());
            offsets.push_back (v->getTransientOffset());
        }
    });
    EXPECT_EQ (classes[hop], kvoxPreOnset);
    EXPECT_EQ (classes[hop + 1], kvoxOnset);
    // The onset has to ask for a correction of the position, and one no larger than a hop.
    EXPECT_NE (offsets[hop + 1], 0);
    EXPECT_LE (std::abs (offsets[hop + 1]), a);
}

TEST (PhaseVocoder, MarkedPositionForcesTheOnsetOffset)
{
    const int a = 512;
    const auto sine = makeSine (static_cast<std::size_t> (20 * a), sineHz / rate, sineAmplitude);
    auto v = makeVocoder<CPhaseVocoderV3> (1, a, 1024);
    // A value the vocoder would not give here, so a callback that never reached hop 10 cannot look
    // like a match.
    int offsetAtMark = 12345;
    runHops (*v, { sine }, a, 1024, nullptr, [&] (int hop, int step) {
        // Set after step 4, when hop 9 has already passed step 3, so it takes effect in hop 10.
        // One hop of input then brings 612 down to 612 - 512 = 100. The steady sine has no onset
        // of its own, so the offset comes from the mark alone.
        if (hop == 9 && step == 4)
            v->setMarkedPosition (a + 100, true); // reached after one more input hop
        if (hop == 10 && step == 3)
            offsetAtMark = v->getTransientOffset();
    });
    EXPECT_EQ (v->getMarkedOffset(), 100);
    EXPECT_EQ (offsetAtMark, 100);
}

TEST (PhaseVocoder, MarkedPositionBeforeAnyHopGivesOffsetZero)
{
    CPhaseVocoderV3 v;
    v.init (N, 512, 512, 1.0f, 1);
    v.reset();
    v.setMarkedPosition (700, true); // the analysis hop is 0 here
    EXPECT_EQ (v.getMarkedOffset(), 0);
    // The marked position is kept and its offset worked out again once a hop is known: 700 - 512 =
    // 188.
    v.setParameters (N, 512, 512, 1.0f);
    EXPECT_EQ (v.getMarkedOffset(), 700 - 512);
}

TEST (PhaseVocoder, NegativeStepsMoveOnlyInputOrMarkers)
{
    const int a = 512;
    const auto noise = makeNoise (static_cast<std::size_t> (10 * a), 0.3, 9);
    auto v = makeVocoder<CPhaseVocoderV3> (2, a, a);
    runHops (*v, { noise, noise }, a, a);
    // A copy is needed because getInputFrame gives a pointer into the vocoder's own buffer, which
    // the calls below change.
    const std::vector<float> before (v->getInputFrame (0), v->getInputFrame (0) + N);
    const int frames = v->getFrameCount();

    // This step sets the two stage markers and touches no audio, so null buffers are allowed and
    // the input frame has to stay as it was.
    v->process (nullptr, nullptr, nullptr, -512);
    EXPECT_EQ (v->getStage(), -512);
    EXPECT_EQ (v->getLastStage(), 512);
    EXPECT_TRUE (std::equal (before.begin(), before.end(), v->getInputFrame (0)));

    const auto hopInput = makeNoise (static_cast<std::size_t> (a), 0.3, 10);
    const float* in[] = { hopInput.data(), hopInput.data() };
    // Step -1 takes in a hop without processing it: the frame moves down by 512 samples, the new
    // ones go to its end, and the frame count stays.
    v->process (in, nullptr, nullptr, -1);
    EXPECT_EQ (v->getFrameCount(), frames);
    EXPECT_TRUE (std::equal (before.begin() + a, before.end(), v->getInputFrame (0)));
    EXPECT_TRUE (std::equal (hopInput.begin(), hopInput.end(), v->getInputFrame (0) + N - a));
}

TEST (PhaseVocoder, SideNoiseReplacesNoiseAboveItsStartBin)
{
    const int a = 512, s = 1024;
    const std::size_t length = static_cast<std::size_t> (1.5 * rate);
    auto input = makeSine (length, sineHz / rate, sineAmplitude);
    const auto quiet = makeNoise (length, sineAmplitude / std::sqrt (2.0) * 1e-3, 11); // 60 dB under the sine
    for (std::size_t i = 0; i < length; ++i)
        input[i] += quiet[i];
    // The synthesis hop is twice the analysis hop, so the side signal has to be twice as long as
    // the input to last for the whole output.
    const auto side = makeNoise (length * 2, 0.1, 12); // -20 dBFS

    auto v = std::make_unique<CPhaseVocoderV3>();
    v->init (N, a, s, 1.0f, 1);
    v->reset();
    v->setNoiseSubstitution (true);
    v->setParameters (N, a, s, 2.0f);
    v->setSideInputEnabled (true);
    // Bin 139 lies at 139 x 44100 / 4096 = 1497 Hz. The bands measured below keep away from it,
    // one from 2000 Hz up and two up to 1300 Hz, and those two also leave a gap around the sine at
    // 440 Hz.
    v->setNoiseStartBin (139);
    const Channels sides { side };
    const auto out = runHops (*v, { input }, a, s, &sides);

    const std::size_t first = out[0].size() / 4, count = out[0].size() / 2;
    const double sideLevel = bandPower (side, first, count, 2000.0 / rate, 15000.0 / rate);
    const double highLevel = bandPower (out[0], first, count, 2000.0 / rate, 15000.0 / rate);
    EXPECT_NEAR (10.0 * std::log10 (highLevel / sideLevel), 0.0, 1.5);
    // The larger of the two lower bands is taken, so neither may contain leaked side noise.
    const double lowLevel = std::max (bandPower (out[0], first, count, 100.0 / rate, 380.0 / rate),
                                      bandPower (out[0], first, count, 500.0 / rate, 1300.0 / rate));
    EXPECT_LT (10.0 * std::log10 (lowLevel / sideLevel), -30.0);

    // Passing through, the side signal is left out.
    auto through = std::make_unique<CPhaseVocoderV3>();
    through->init (N, a, a, 1.0f, 1);
    through->reset();
    through->setNoiseSubstitution (true);
    // Apart from the factor, the settings are those used above, so the missing side noise can only
    // come from passing through.
    through->setParameters (N, a, a, 1.0f);
    through->setSideInputEnabled (true);
    through->setNoiseStartBin (139);
    const auto passed = runHops (*through, { input }, a, a, &sides);
    for (std::size_t i = N; i < passed[0].size(); ++i)
        ASSERT_NEAR (passed[0][i], input[i - (N - a)], 1e-5) << "frame " << i;
}

TEST (PhaseVocoderLowCost, UnchangedHopsIgnoreANewFactor)
{
    auto v = makeVocoder<CPhaseVocoderV3mobile> (1, 512, 1024);
    // Copied, since the pointer leads to the live table and comparing it with itself would show
    // nothing.
    const std::vector<float> gains (v->getGainTable(), v->getGainTable() + N);
    // With both hops unchanged the call is ignored, even though the factor 3 disagrees with them:
    // 1024 / 512 = 2 remains in force and the table is not rebuilt.
    v->setParameters (N, 512, 1024, 3.0f);
    EXPECT_EQ (v->getFactor(), 2.0f);
    EXPECT_TRUE (std::equal (gains.begin(), gains.end(), v->getGainTable()));
}

TEST (PhaseVocoderLowCost, FirstFrameChangeIsAnOnset)
{
    const auto sine = makeSine (static_cast<std::size_t> (2 * 512), sineHz / rate, sineAmplitude);
    auto v = makeVocoder<CPhaseVocoderV3mobile> (1, 512, 1024);
    // The -1 tells a callback that never ran from a first frame without onsets, which would give
    // 0.
    int onsets = -1;
    runHops (*v, { sine }, 512, 1024, nullptr, [&] (int hop, int step) {
        if (hop == 0 && step == 3)
        {
            onsets = 0;
            for (int k = 0; k < v->getPeakCount(); ++k)
                onsets += v->getState (v->getPeaks()[k]) == kvoxOnset;
        }
    });
    EXPECT_GT (onsets, 0);
}

template <typename Vocoder>
void expectLevelKeptThroughHopChange (int a2, int s2)
{
    const auto sine = makeSine (static_cast<std::size_t> (2 * rate), sineHz / rate, sineAmplitude);
    auto v = makeVocoder<Vocoder> (1, 512, 1024);
    // 44032 samples are 86 hops of 512 or 43 of 1024, so the cut leaves no remainder and the sine
    // runs on without a phase jump into the second half.
    const std::size_t half = 43 * 1024; // whole hops of either analysis hop
    const auto first = runHops (*v, { std::vector<float> (sine.begin(), sine.begin() + static_cast<long> (half)) }, 512, 1024);
    // Changes the running vocoder without a reset, so the overlap sums still hold frames that were
    // placed with the old hops.
    v->setParameters (N, a2, s2, static_cast<float> (s2) / a2);
    const auto second = runHops (*v, { std::vector<float> (sine.begin() + static_cast<long> (half), sine.end()) }, a2, s2);
    std::vector<float> out = first[0];
    out.insert (out.end(), second[0].begin(), second[0].end());

    // Every window of one frame length after the start-up keeps the sine's level. (The
    // low-cost vocoder's fixed gain table leaves a short dip of up to about 1 dB right after
    // a change to a much shorter synthesis hop; a frame-long window averages it.)
    const std::size_t window = N;
    // The first half gives 86 x 1024 = 88064 output frames. Starting at 12288 skips the start-up,
    // and the windows then run on across the change of hops.
    for (std::size_t start = 3 * N; start + window <= out.size(); start += window)
    {
        const auto fit = fitSine (out, start, window, sineHz / rate);
        ASSERT_NEAR (20.0 * std::log10 (fit.amplitude / sineAmplitude), 0.0, 0.5) << "window at " << start << " hops " << a2 << "/" << s2;
    }
}

TEST (PhaseVocoderLowCost, HopChangeMidStreamKeepsTheLevel)
{
    expectLevelKeptThroughHopChange<CPhaseVocoderV3mobile> (1024, 1228);
    expectLevelKeptThroughHopChange<CPhaseVocoderV3mobile> (512, 614);
}

TEST (PhaseVocoder, HopChangeMidStreamKeepsTheLevel)
{
    // The first case changes only the synthesis hop. The second changes both and turns the factor
    // from 2 to 0.5.
    expectLevelKeptThroughHopChange<CPhaseVocoderV3> (512, 614);
    expectLevelKeptThroughHopChange<CPhaseVocoderV3> (256, 128);
}

TEST (PhaseVocoder, GainTableInvertsTheOverlapSum)
{
    CTBuffer<float> work;
    work.init (2, N, true);
    std::vector<float> hann (N), zeros (N, 0.0f), gains (N);
    // Dividing by N instead of N - 1 makes the window periodic, so its shifted copies add up
    // evenly across the frame.
    for (int i = 0; i < N; ++i)
        hann[static_cast<std::size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * M_PI * i / N));
    // 1365 does not divide 4096, so the count of overlaps has to be rounded: 4096 / 1365 = 3.0007
    // gives 3.
    for (int hop : { 512, 1024, 1365 })
    {
        CPhaseVocoderV3::computeGainTable (gains.data(), hann.data(), hann.data(), N, hop, work);
        const int overlaps = static_cast<int> (std::lround (static_cast<double> (N) / hop));
        for (int i = 0; i < N; ++i)
        {
            double sum = 0.0;
            for (int k = 0; k < overlaps; ++k)
            {
                // The index wraps at N because in a steady stream the neighbouring frames cover
                // what this one leaves. At hop 1024 the four squared windows add up to 1.5 and the
                // gain is 0.667; at 512 eight of them give 3 and 0.333.
                const double w = hann[static_cast<std::size_t> ((i + k * hop) % N)];
                sum += w * w;
            }
            // Where the windows add up to almost nothing the gain is 1, since the inverse would
            // blow up.
            const double expected = sum >= 1e-6 ? 1.0 / sum : 1.0;
            ASSERT_NEAR (gains[static_cast<std::size_t> (i)], expected, 1e-5 * expected) << "hop " << hop << " i " << i;
        }
    }
    // With one window all zeros, each sum is 0 and the whole table falls back to exactly 1.
    CPhaseVocoderV3::computeGainTable (gains.data(), hann.data(), zeros.data(), N, 512, work);
    EXPECT_TRUE (std::all_of (gains.begin(), gains.end(), [] (float g) { return g == 1.0f; }));
}

namespace
{
// A global, because the allocation hook is a plain function and cannot carry the value itself.
float freshMemoryFill = 0.0f;

/** The default allocation, its floats set to freshMemoryFill: what an earlier owner left there. */
void* fillingAllocate (uint64_t bytes, int32_t alignment)
{
    void* block = kvoxfDefaultAllocate (bytes, alignment);
    // A failed allocation is handed back as null without being filled. The division drops bytes at
    // the end that do not make up a whole float.
    if (block != nullptr)
        std::fill_n (static_cast<float*> (block), bytes / sizeof (float), freshMemoryFill);
    return block;
}
} // namespace

TEST (PhaseVocoder, OutputDoesNotDependOnWhatItsMemoryHeldBefore)
{
    // A new buffer holds whatever its memory held before. Clicks over a sine, stretched (onsets,
    // carried bins and steady partials all run), come out bit for bit the same from a vocoder
    // built on zeroed memory and from one built on memory full of NaN.
    const auto length = static_cast<std::size_t> (rate);
    auto input = makeSine (length, sineHz / rate, 0.2);
    const auto clicks = makeClicks (length, static_cast<std::size_t> (0.1 * rate), static_cast<std::size_t> (0.05 * rate));
    for (std::size_t i = 0; i < length; ++i)
        input[i] += clicks[i];

    Channels outputs[2];
    const float fills[] = { 0.0f, std::numeric_limits<float>::quiet_NaN() };
    for (int k = 0; k < 2; ++k)
    {
        freshMemoryFill = fills[k];
        // The fill value is set before the hook, and the hook is in place only while the vocoder
        // is built. Leaving it in would fill the memory of later tests too.
        kvoxfSetAllocateHook (fillingAllocate);
        auto vocoder = makeVocoder<CPhaseVocoderV3> (1, 512, 614);
        kvoxfSetAllocateHook (kvoxfDefaultAllocate);
        outputs[k] = runHops (*vocoder, { input }, 512, 614);
    }
    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    // NaN compares unequal to everything, itself included, so a single unset value reaching the
    // output fails here.
    for (std::size_t i = 0; i < outputs[0][0].size(); ++i)
        ASSERT_EQ (outputs[0][0][i], outputs[1][0][i]) << "sample " << i;
}

TEST (PhaseVocoder, ProcessAndSetParametersAllocateNothing)
{
    const auto noise = makeNoise (static_cast<std::size_t> (N * 3), 0.3, 13);
    auto full = makeVocoder<CPhaseVocoderV3> (2, 512, 512);
    auto mobile = makeVocoder<CPhaseVocoderV3mobile> (2, 512, 512);
    // Switched on before the probe starts, so the side input and noise paths are covered by the
    // allocation check too.
    full->setSideInputEnabled (true);
    full->setNoiseSubstitution (true);
    // Room for the longest synthesis hop used below, 1024 frames.
    std::vector<float> left (1024), right (1024);
    float* out[] = { left.data(), right.data() };
    const auto bytes = kvoxfGetAllocatedBytes();
    {
        RealTimeProbe probe;
        for (int round = 0; round < 2; ++round)
        {
            // Both rounds change the hops inside the probe's scope, first to a longer synthesis
            // hop and then to a shorter one, so the gain tables have to be rebuilt in memory that
            // already exists.
            const int s = round == 0 ? 1024 : 256;
            full->setParameters (N, 512, s, s / 512.0f);
            mobile->setParameters (N, 512, s, s / 512.0f);
            for (int hop = 0; hop < 12; ++hop)
            {
                const float* in[] = { noise.data() + hop * 512, noise.data() + hop * 512 };
                const float* side[] = { noise.data() + hop * 512, noise.data() };
                // Runs steps 0 to 9 and then a negative one, so the calls that only move input or
                // markers are watched as well.
                for (int step = 0; step < 10; ++step)
                {
                    full->process (in, side, out, step);
                    mobile->process (in, out, step);
                }
                full->process (in, side, out, -1);
                mobile->process (in, out, -2);
            }
        }
        // The probe counts only where it is available; the byte count after it is compared in
        // either case.
        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (probe.getAllocations(), 0);
        }
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytes);
}
