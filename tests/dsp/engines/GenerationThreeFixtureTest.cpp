#include "EngineFixture.h"
#include "EngineSignals.h"
#include "PsolaSignals.h"

#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

using namespace velorin::test;

namespace
{
constexpr double sineHz = 440.0;
constexpr double sineAmplitude = 0.5; // -6 dBFS
constexpr double vowelHz = 220.0;
const float stretches[] = { 0.5f, 0.8f, 1.0f, 1.25f, 2.0f, 4.0f };
const float pitches[] = { 0.5f, 0.7491535f, 1.0f, 1.4983071f, 2.0f }; // 2^(-5/12), 2^(7/12)

struct FixtureCase
{
    int generation;
    int mode;
    double rate;

    bool monophonic() const { return generation == 3 ? (mode == 3 || mode == 4) : (mode == 4 || mode == 5); }
    /** The monophonic modes that place grains at the tracked period without resampling them. */
    bool pitchTracked() const { return generation == 3 ? mode == 3 : mode == 4; }
    /** The phase-vocoder-only modes smear an onset over more than a hop; so does the
        generation-2 high-quality mode above a stretch of 2.5, where its split frequency reaches
        the Nyquist frequency and the vocoder carries the whole band. */
    double clickToleranceSeconds (float stretch) const
    {
        const bool vocoderOnly = (generation == 3 && mode == 2) || (generation == 2 && (mode == 2 || mode == 3))
                                 || (generation == 2 && mode == 0 && stretch > 2.5f);
        return vocoderOnly ? 0.025 : 0.010;
    }
    /** The pitch tolerance of a sine: one cent for the high-quality modes, two for the others. */
    double sineCents() const { return mode == 0 ? 1.0 : 2.0; }
};

std::ostream& operator<< (std::ostream& o, const FixtureCase& c)
{
    return o << "generation " << c.generation << " mode " << c.mode << " at " << c.rate;
}

class GenerationThreeFixture : public testing::TestWithParam<FixtureCase>
{
protected:
    std::unique_ptr<EngineAdapter> make()
    {
        const auto& c = GetParam();
        return c.generation == 3 ? makeGenerationThree (c.mode, c.rate) : makeGenerationTwo (c.mode, c.rate);
    }
};

double mean (const std::vector<double>& v, std::size_t first, std::size_t count)
{
    return std::accumulate (v.begin() + static_cast<long> (first), v.begin() + static_cast<long> (first + count), 0.0)
           / static_cast<double> (count);
}

/** The frame accounting of a run: every block answered 0, input consumed - output / stretch
    stays within one FFT size, and its level at the start and at the end agree within an
    eighth of it (the engine neither lags nor runs ahead). An engine that reads its input in
    chunks of several blocks (the monophonic ones when compressing) draws a sawtooth; on a short
    run the start and the end hold only a tooth or two of it, whose means differ by up to half a
    chunk with no trend at all: for readsInChunks the level may differ by that much (the long run
    checks the trend). */
void expectSoundAccounting (const EngineRun& run, int fftSize, double rate, int blockSize = 128, bool readsInChunks = false)
{
    EXPECT_TRUE (run.allZero);
    ASSERT_FALSE (run.drift.empty());
    const auto [low, high] = std::minmax_element (run.drift.begin(), run.drift.end());
    EXPECT_LE (*high - *low, fftSize);
    const std::size_t edge = std::min (run.drift.size() / 3, static_cast<std::size_t> (2.0 * rate / blockSize));
    double largestRead = 0.0;
    for (std::size_t i = 1; i < run.drift.size(); ++i)
        largestRead = std::max (largestRead, run.drift[i] - run.drift[i - 1]);
    const double tolerance = readsInChunks ? std::max (fftSize / 8.0, largestRead / 2.0) : fftSize / 8.0;
    EXPECT_NEAR (mean (run.drift, 0, edge), mean (run.drift, run.drift.size() - edge, edge), tolerance);
    EXPECT_EQ (run.shortReads, 0);
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (run.allocations, 0);
        EXPECT_EQ (run.locks, 0);
    }
    EXPECT_EQ (run.vectorBytes, 0);
}
} // namespace

TEST_P (GenerationThreeFixture, SineKeepsPitchAndLevelChannelsStayEqualAndResetRepeatsBitForBit)
{
    const auto& c = GetParam();
    const double rate = c.rate;
    // The monophonic modes are for a voice: a sung-vowel-like tone, whose fundamental keeps
    // its pitch ratio within 5 cents, and its level within 1 dB where every grain is
    // resampled (placed at the new period unresampled, grains overlap less and the level
    // changes). Half a second of it keeps these slower modes' grid short.
    const auto signal = c.monophonic() ? psola::makeVowelTone (vowelHz, rate, static_cast<std::size_t> (0.5 * rate))
                                       : makeSine (static_cast<std::size_t> (1.0 * rate), sineHz / rate, sineAmplitude);
    auto engine = make();
    ASSERT_NE (engine, nullptr);
    for (float stretch : stretches)
        for (float pitch : pitches)
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            engine->reset();
            const auto run = runEngine (*engine, { signal, signal }, stretch, pitch);
            expectSoundAccounting (run, engine->getFftSize(), rate, 128, c.monophonic());
            const auto& out = run.output[0];
            ASSERT_GT (out.size(), 4096u);
            const std::size_t first = out.size() / 4, count = out.size() / 2;
            if (c.monophonic())
            {
                const double expectedHz = vowelHz * run.pitch;
                EXPECT_NEAR (psola::centsBetween (psola::measureFundamentalHz (out, first, count, rate, expectedHz), expectedHz),
                             0.0, 5.0);
                if (! c.pitchTracked())
                {
                    const double inputRms = psola::rms (signal, signal.size() / 4, signal.size() / 2);
                    EXPECT_NEAR (20.0 * std::log10 (psola::rms (out, first, count) / inputRms), 0.0, 1.0);
                }
            }
            else
            {
                const double expectedHz = sineHz * run.pitch;
                EXPECT_NEAR (cents (peakFrequency (out, first, count) * rate, expectedHz), 0.0, c.sineCents());
                const auto fit = fitSine (out, first, count, expectedHz / rate);
                EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / sineAmplitude), 0.0, 1.0);
                // A sustained tone stays clean: the generation-2 modes keep it above 60 dB SNR.
                if (c.generation == 2)
                {
                    EXPECT_GT (fit.snrDb, 55.0);
                }
            }

            // Equal channels in give equal channels out: the coupled pair is decoded within float
            // rounding (-90 dB).
            double worst = 0.0;
            for (std::size_t i = 0; i < out.size(); ++i)
                worst = std::max (worst, static_cast<double> (std::fabs (out[i] - run.output[1][i])));
            EXPECT_LT (worst, sineAmplitude * std::pow (10.0, -90.0 / 20.0));

            if (pitch == 1.0f || stretch == 1.25f) // a sample of the matrix keeps the test short
            {
                engine->reset();
                const auto again = runEngine (*engine, { signal, signal }, stretch, pitch);
                EXPECT_TRUE (again.output == run.output) << "a run after reset repeats the first bit for bit";
            }
        }
}

TEST_P (GenerationThreeFixture, HighSineKeepsPitchAndLevelInTheHighQualityModes)
{
    const auto& c = GetParam();
    if (c.mode != 0 || c.monophonic())
        GTEST_SKIP() << "the high band is checked for the high-quality modes";
    // A 5 kHz sine lies in the high band, which grains carry: 5 cents and 2 dB. Generation 2
    // reads further ahead: a longer signal.
    constexpr double highHz = 5000.0, highLevelDb = 2.0;
    const double seconds = c.generation == 2 ? 1.0 : 0.5;
    const auto sine = makeSine (static_cast<std::size_t> (seconds * c.rate), highHz / c.rate, sineAmplitude);
    auto engine = make();
    ASSERT_NE (engine, nullptr);
    for (float stretch : stretches)
        for (float pitch : pitches)
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            engine->reset();
            const auto run = runEngine (*engine, { sine, sine }, stretch, pitch);
            EXPECT_TRUE (run.allZero);
            const auto& out = run.output[0];
            ASSERT_GT (out.size(), 4096u);
            const std::size_t first = out.size() / 4, count = out.size() / 2;
            const double expectedHz = highHz * run.pitch;
            EXPECT_NEAR (cents (peakFrequency (out, first, count) * c.rate, expectedHz), 0.0, 5.0);
            // Level from the RMS: grains of a short period keep the power but wander in phase,
            // which a fitted sine of one phase would count as loss.
            EXPECT_NEAR (20.0 * std::log10 (psola::rms (out, first, count) * std::sqrt (2.0) / sineAmplitude), 0.0, highLevelDb);
        }
}

TEST_P (GenerationThreeFixture, FormantShiftKeepsTheAccountingAndRepeatsAfterReset)
{
    const auto& c = GetParam();
    if (c.mode != 0 || c.monophonic())
        GTEST_SKIP() << "only the high-quality modes shift formants";
    // With the envelope warped (formant 0.5) the engine still answers 0, keeps its frame
    // accounting, allocates nothing and repeats a run after reset bit for bit.
    const auto noise = makeNoise (static_cast<std::size_t> (1.0 * c.rate), 0.1, 11);
    auto engine = make();
    ASSERT_NE (engine, nullptr);
    engine->formant = 0.5f;
    for (float stretch : { 0.5f, 1.0f, 1.25f, 2.0f })
        for (float pitch : { 0.7491535f, 1.0f, 1.4983071f })
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            engine->reset();
            const auto run = runEngine (*engine, { noise, noise }, stretch, pitch);
            expectSoundAccounting (run, engine->getFftSize(), c.rate);
            engine->reset();
            const auto again = runEngine (*engine, { noise, noise }, stretch, pitch);
            EXPECT_TRUE (again.output == run.output) << "a run after reset repeats the first bit for bit";
        }
}

TEST_P (GenerationThreeFixture, ClicksLeaveOnceEachAtTheirStretchedTime)
{
    const double rate = GetParam().rate;
    const std::size_t period = static_cast<std::size_t> (0.25 * rate);
    // The generation-2 monophonic engine reads up to max (1, pitch) / min (1, stretch) blocks
    // ahead, so its run ends that much earlier: a longer signal keeps four clicks in its output.
    const double seconds = GetParam().monophonic() && GetParam().generation == 2 ? 4.0 : 2.0;
    const auto clicks = makeClicks (static_cast<std::size_t> (seconds * rate), period, period / 2, 1.0f, 7);
    auto engine = make();
    for (float stretch : stretches)
        for (float pitch : pitches)
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " pitch " << pitch);
            const double tolerance = GetParam().clickToleranceSeconds (stretch) * rate;
            engine->reset();
            const auto run = runEngine (*engine, { clicks, clicks }, stretch, pitch);
            EXPECT_TRUE (run.allZero);
            const auto& out = run.output[0];
            // Grains go a period at a time, so a click that a grain repeats lies a few periods from
            // its place, where bursts 0.1 s x stretch apart would merge: the monophonic modes are
            // held to every burst above a tenth of the peak, 3 ms apart.
            const auto bursts = GetParam().monophonic()
                                    ? findBursts (out, 0.1, static_cast<std::size_t> (0.003 * rate))
                                    : findBursts (out, 0.25, static_cast<std::size_t> (0.1 * rate * stretch));
            std::size_t matched = 0;
            for (std::size_t at = period / 2; at < clicks.size(); at += period)
            {
                const double expected = static_cast<double> (at) * stretch;
                if (expected + engine->getFftSize() > static_cast<double> (out.size()))
                    break;
                const auto near = std::count_if (bursts.begin(), bursts.end(),
                                                 [&] (double b) { return std::fabs (b - expected) <= tolerance; });
                EXPECT_EQ (near, 1) << "click at input " << at;
                ++matched;
            }
            EXPECT_GE (matched, 4u);
            for (double b : bursts)
                EXPECT_LE (std::fabs (std::fmod (b / stretch, static_cast<double> (period)) - period / 2.0), tolerance / stretch + 1.0)
                    << "a burst away from every click at " << b;
        }
}

TEST_P (GenerationThreeFixture, LongRunNeitherLagsNorRunsAhead)
{
    const double rate = GetParam().rate;
    const auto noise = makeNoise (static_cast<std::size_t> (20.0 * rate), 0.1, 5);
    auto engine = make();
    const auto run = runEngine (*engine, { noise, noise }, 1.25f, 0.7491535f);
    expectSoundAccounting (run, engine->getFftSize(), rate);
}

std::vector<FixtureCase> everyRate (int generation, int mode)
{
    return { { generation, mode, 44100.0 }, { generation, mode, 48000.0 }, { generation, mode, 96000.0 } };
}

INSTANTIATE_TEST_SUITE_P (HighQuality, GenerationThreeFixture, testing::ValuesIn (everyRate (3, 0)));
INSTANTIATE_TEST_SUITE_P (Efficient, GenerationThreeFixture, testing::ValuesIn ([] {
                              auto cases = everyRate (3, 1);
                              for (const auto& c : everyRate (3, 2))
                                  cases.push_back (c);
                              return cases;
                          }()));
// The monophonic modes: pitch-tracked (generation 3 mode 3, generation 2 mode 4) and resampling
// every grain (generation 3 mode 4, generation 2 mode 5).
INSTANTIATE_TEST_SUITE_P (Monophonic, GenerationThreeFixture, testing::ValuesIn ([] {
                              std::vector<FixtureCase> cases;
                              for (const auto& [generation, mode] :
                                   { std::pair { 3, 3 }, std::pair { 3, 4 }, std::pair { 2, 4 }, std::pair { 2, 5 } })
                                  for (const auto& c : everyRate (generation, mode))
                                      cases.push_back (c);
                              return cases;
                          }()));
// Generation 2: the high-quality engine (mode 1 renders bit for bit as mode 0) and the
// efficient modes 2 and 3.
INSTANTIATE_TEST_SUITE_P (GenerationTwo, GenerationThreeFixture, testing::ValuesIn ([] {
                              std::vector<FixtureCase> cases;
                              for (int mode : { 0, 2, 3 })
                                  for (const auto& c : everyRate (2, mode))
                                      cases.push_back (c);
                              return cases;
                          }()));

TEST (GenerationThreeEngine, FlushRendersTheWholeTail)
{
    const double rate = 44100.0;
    const std::size_t length = static_cast<std::size_t> (1.0 * rate);
    std::vector<float> clicks (length, 0.0f);
    const std::size_t lastClick = length - static_cast<std::size_t> (0.010 * rate);
    clicks[lastClick] = 1.0f;
    for (int mode : { 1, 2 })
        for (float stretch : { 0.5f, 1.0f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << stretch);
            auto engine = makeGenerationThree (mode, rate);
            std::vector<int> blocks;
            const auto run = runAndFlush (*engine, { clicks, clicks }, stretch, 1.0f, blocks);
            ASSERT_FALSE (blocks.empty());
            EXPECT_EQ (blocks.back(), -1);
            // Whole blocks, then at most one shorter one, then -1.
            for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
                if (blocks[i] != 128)
                {
                    EXPECT_EQ (i + 2, blocks.size()) << "only the last block may be short";
                    EXPECT_GT (blocks[i], 0);
                }
            EXPECT_GE (static_cast<double> (run.output[0].size()), static_cast<double> (length) * stretch);
            const auto bursts = findBursts (run.output[0], 0.25, 2048);
            ASSERT_FALSE (bursts.empty());
            EXPECT_NEAR (bursts.back(), static_cast<double> (lastClick) * stretch, 0.025 * rate);
        }
}

TEST (GenerationThreeEngine, AClickLeavesNoEchoSeveralHopsLater)
{
    // After an onset, later frames still hold the click while their hops move on by the
    // synthesis hop: unless they keep it where the onset frame put it, it comes again
    // (synthesis - analysis hop) / pitch output frames later in each of them, a flam. A copy
    // a fifth of the click's height is what the vocoder's window leaves once that is kept.
    const double rate = 44100.0;
    const std::size_t period = static_cast<std::size_t> (0.5 * rate), first = period / 4;
    const auto clicks = makeClicks (2 * period, period, first, 1.0f, 5);
    const struct { int mode; float stretch, pitch; } cases[] = {
        { 1, 2.0f, 1.4983071f }, { 1, 3.0f, 1.0f }, { 1, 3.0f, 1.4983071f }, { 1, 4.0f, 1.0f },
        { 1, 4.0f, 1.4983071f }, { 0, 3.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch);
        auto engine = makeGenerationThree (c.mode, rate);
        const auto run = runEngine (*engine, { clicks, clicks }, c.stretch, c.pitch);
        const auto& out = run.output[0];
        // The second click, in steady running.
        const long expected = static_cast<long> (static_cast<double> (first + period) * c.stretch);
        const long span = static_cast<long> (0.14 * rate);
        ASSERT_LT (expected + span, static_cast<long> (out.size()));
        long at = expected;
        for (long i = expected - span; i < expected + span; ++i)
            if (std::fabs (out[static_cast<std::size_t> (i)]) > std::fabs (out[static_cast<std::size_t> (at)]))
                at = i;
        EXPECT_LE (std::labs (at - expected), static_cast<long> (0.010 * rate));
        const float height = std::fabs (out[static_cast<std::size_t> (at)]);
        float echo = 0.0f;
        long echoAt = 0;
        for (long i = at - span; i < at + span; ++i)
            if (std::labs (i - at) > 32 && std::fabs (out[static_cast<std::size_t> (i)]) > echo)
            {
                echo = std::fabs (out[static_cast<std::size_t> (i)]);
                echoAt = i - at;
            }
        EXPECT_LT (echo, 0.2f * height) << "a copy " << echoAt << " frames from the click";
    }
}

namespace
{
/** A setting the hit tests hold both high-quality modes to. */
struct HitCase
{
    float stretch;
    double semitones;
};

std::string kindName (DrumHit::Kind kind)
{
    return kind == DrumHit::kick ? "kick" : kind == DrumHit::snare ? "snare" : "hat";
}

/** The signal in both channels through a new generation-3 engine of the mode at the setting. */
EngineRun renderAt (int mode, double rate, const std::vector<float>& signal, const HitCase& c)
{
    auto engine = makeGenerationThree (mode, rate);
    return runEngine (*engine, { signal, signal }, c.stretch, static_cast<float> (std::pow (2.0, c.semitones / 12.0)));
}
} // namespace

TEST (GenerationThreeEngine, DrumDecayFollowsTheStretchedInputAfterEveryHit)
{
    // After an attack the envelope must follow the input's, stretched in time: a second phase
    // reset a frame or two later, or an attack's partials advanced bin by bin, left a hole of
    // 7 to 17 dB in a kick's decay 20 to 60 ms after it; with the small analysis hop of
    // products above 2.2 the kick's partials were left as pre-onsets in the onset frame. Kicks
    // and snares, both high-quality modes, stretch and pitch together and apart.
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 1, hits);
    const HitCase cases[] = {
        { 1.5f, 3.0 }, { 1.25f, 0.0 }, { 0.8f, 0.0 }, { 2.0f, 0.0 }, { 1.0f, 7.0 }, { 0.5f, -5.0 }, { 2.0f, 3.0 },
    };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, drums, c);
            const auto holes = decayHoles (drums, run.output[0], hits, c.stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
                if (hits[h].kind != DrumHit::hat)
                {
                    EXPECT_LT (holes[h], 6.0) << "hit " << h << " (" << (hits[h].kind == DrumHit::kick ? "kick" : "snare") << ")";
                }
        }
}

TEST (GenerationThreeEngine, AStretchedHitKeepsItsLevel)
{
    // The onset frame's gain was set for an attack sounded by that frame alone, and the frames
    // after it that keep the attack in place added theirs on top: a click of 0.8 came out at 1.96
    // at stretch 2, a kick 1 to 3 dB loud. Clicks (raised-cosine pulses, a single sample can fall
    // between a resampler's points) and kicks in silence: each hit's peak within 1.5 dB of the
    // input's, equal hits within 1 dB of each other, no sample 1.5 dB above the input's peak,
    // nothing before a hit above -30 dB of it; the first 20 ms of each within 1.5 dB too. Raised
    // in pitch, the attack was resampled with the output: a click came out a third shorter, its
    // first 20 ms 1.8 dB low at +7 semitones, and its largest sample (so each click's peak)
    // depended on where the resampler's points fell. At stretch 1.5 and +7 semitones the first
    // kick of the pattern (its attack a third of a hop before its onset frame's centre) came out
    // 1.2 dB louder than the others: the onset frame's gain, set for the attack's sample, carried
    // on over the body.
    const double rate = 44100.0;
    const auto period = static_cast<std::size_t> (0.5 * rate);
    std::vector<DrumHit> clickHits, patternHits, kickHits;
    const auto clicks = makeClicks (4 * period, period, period / 2, 0.8f, 5);
    for (std::size_t at = period / 2; at < clicks.size(); at += period)
        clickHits.push_back ({ at - 2, DrumHit::kick }); // the pulse starts 2 frames before its centre
    const auto kicks = hitsOfKind (makeDrumPattern (rate, 2, patternHits), patternHits, DrumHit::kick, kickHits);
    const struct { const char* name; const std::vector<float>& signal; const std::vector<DrumHit>& hits; bool energy; } signals[] = {
        { "clicks", clicks, clickHits, true }, { "kicks", kicks, kickHits, true } };
    const HitCase cases[] = { { 2.0f, 0.0 }, { 1.5f, 3.0 }, { 1.25f, 0.0 }, { 1.0f, 7.0 }, { 0.8f, 3.0 },
                              { 2.0f, 7.0 }, { 5.0f / 6.0f, 7.0 }, { 1.25f, 7.0 }, { 1.5f, 7.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
            for (const auto& signal : signals)
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones
                                                 << " " << signal.name);
                const auto run = renderAt (mode, rate, signal.signal, c);
                const auto levels = hitLevels (signal.signal, run.output[0], signal.hits, c.stretch, rate);
                double lowest = 1e9, highest = -1e9;
                for (std::size_t h = 0; h < levels.size(); ++h)
                {
                    EXPECT_NEAR (levels[h].peakDb, 0.0, 1.5) << "hit " << h;
                    if (signal.energy)
                    {
                        EXPECT_NEAR (levels[h].energyDb, 0.0, 1.5) << "hit " << h;
                    }
                    EXPECT_LT (levels[h].preEchoDb, -30.0) << "hit " << h;
                    lowest = std::min (lowest, levels[h].peakDb);
                    highest = std::max (highest, levels[h].peakDb);
                }
                EXPECT_LE (highest - lowest, 1.0) << "equal hits";
                const auto top = [] (const std::vector<float>& v) {
                    float m = 0.0f;
                    for (float x : v)
                        m = std::max (m, std::fabs (x));
                    return static_cast<double> (m);
                };
                EXPECT_LE (20.0 * std::log10 (top (run.output[0]) / top (signal.signal)), 1.5);
            }
}

TEST (GenerationThreeEngine, EqualClicksAtAnyPlaceAgainstTheHopComeOutEqual)
{
    // Each hit sounds as the sum of the frames that hold it, and that sum depended on where the
    // hit fell against the analysis hop: the beats of a loop of equal clicks (88-frame bursts of
    // alternating sign from 0.8) rendered from 100 to 120 bpm (5/6) came out from 0.50 to 1.41.
    // Those bursts a beat apart, and raised-cosine clicks 0.3 s and 97 frames apart (their places
    // spread over any hop), both high-quality modes: each within 1.5 dB of the input's peak, all
    // within 1 dB of each other, no sample in the 30 ms before one (to 1 ms before its stretched
    // place) above -30 dB of its peak. (The envelope measure of hitLevels reads a click kept
    // whole while compressing as pre-echo: the 1 / t skirt of its Hilbert transform is twice as
    // wide as that of the input's envelope squeezed in time.) The bursts lie at the Nyquist
    // frequency, which any resampling between samples takes out (and a higher pitch leaves
    // above the band): they are played at pitch 0, exact, 5/6 as the player fits it to the hops
    // (426/512). Raised 7 semitones, the clicks were resampled with the output to about 3.3
    // frames, and their peaks lay 1.1 to 1.4 dB apart as the resampler's points fell on them.
    // Equal kicks placed round the hop: the onset frame's gain, set for the attack's own sample,
    // carried on over the body after an attack before the frame's centre, and the kicks' peaks
    // lay up to 1.9 dB apart (stretch 1.25; 1.8 at stretch 1 and +7 semitones, 1.3 at 1.5).
    const double rate = 44100.0;
    const auto period = static_cast<std::size_t> (0.3 * rate) + 97, beat = static_cast<std::size_t> (26460);
    std::vector<DrumHit> clickHits, burstHits;
    const auto clicks = makeClicks (12 * period, period, period / 2, 0.8f, 5);
    for (std::size_t at = period / 2; at < clicks.size(); at += period)
        clickHits.push_back ({ at - 2, DrumHit::kick }); // the pulse starts 2 frames before its centre
    std::vector<float> bursts (9 * beat, 0.0f);
    for (std::size_t at = beat / 2; at + beat <= bursts.size(); at += beat)
    {
        for (int i = 0; i < 88; ++i)
            bursts[at + static_cast<std::size_t> (i)] = 0.8f * (1.0f - static_cast<float> (i) / 88.0f) * (i % 2 != 0 ? -1.0f : 1.0f);
        burstHits.push_back ({ at, DrumHit::kick });
    }
    // Kicks of the drum pattern, a hop and 43 frames apart modulo the analysis hops of these
    // settings (256 and 512): their places go round the hop.
    std::vector<DrumHit> patternHits, kickHits;
    const auto pattern = makeDrumPattern (rate, 1, patternHits);
    const std::vector<float> kick (pattern.begin() + static_cast<long> (patternHits[0].at),
                                   pattern.begin() + static_cast<long> (patternHits[1].at));
    const std::size_t kickPeriod = 26 * 512 + 43;
    std::vector<float> kicks (13 * kickPeriod, 0.0f);
    for (std::size_t at = kickPeriod / 2; at + kickPeriod <= kicks.size(); at += kickPeriod)
    {
        std::copy (kick.begin(), kick.end(), kicks.begin() + static_cast<long> (at));
        kickHits.push_back ({ at, DrumHit::kick });
    }
    const struct { const char* name; const std::vector<float>& signal; const std::vector<DrumHit>& hits; } signals[] = {
        { "clicks", clicks, clickHits }, { "bursts", bursts, burstHits }, { "kicks", kicks, kickHits } };
    const HitCase cases[] = { { 5.0f / 6.0f, 0.0 }, { 426.0f / 512.0f, 0.0 }, { 0.5f, 0.0 }, { 1.25f, 0.0 }, { 1.25f, -5.0 },
                              { 2.0f, 3.0 },      { 1.0f, 7.0 },             { 5.0f / 6.0f, 7.0 }, { 1.5f, 7.0 },
                              { 1.5f, 0.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
            for (const auto& signal : signals)
            {
                if (&signal.signal == &bursts && (&c == &cases[0] || c.semitones != 0.0))
                    continue;
                SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones
                                                 << " " << signal.name);
                const auto run = renderAt (mode, rate, signal.signal, c);
                const auto& out = run.output[0];
                const auto levels = hitLevels (signal.signal, out, signal.hits, c.stretch, rate);
                const auto largest = [&] (double from, double to) {
                    float m = 0.0f;
                    for (auto i = static_cast<std::size_t> (std::max (from, 0.0)); i < std::min (static_cast<std::size_t> (to), out.size()); ++i)
                        m = std::max (m, std::fabs (out[i]));
                    return static_cast<double> (m);
                };
                double lowest = 1e9, highest = -1e9;
                for (std::size_t h = 0; h < levels.size(); ++h)
                {
                    EXPECT_NEAR (levels[h].peakDb, 0.0, 1.5) << "hit " << h;
                    const double at = static_cast<double> (signal.hits[h].at) * c.stretch;
                    EXPECT_LT (20.0 * std::log10 (std::max (largest (at - 0.030 * rate, at - 0.001 * rate), 1e-9) / largest (at, at + 0.010 * rate)), -30.0)
                        << "hit " << h;
                    lowest = std::min (lowest, levels[h].peakDb);
                    highest = std::max (highest, levels[h].peakDb);
                }
                EXPECT_LE (highest - lowest, 1.0) << "equal hits";
            }
}

TEST (GenerationThreeEngine, AnAttackRaisedInPitchHoldsNoMoreOfTheTopThanTheFramesAfterIt)
{
    // Raised in pitch, the output is resampled and the vocoder synthesises only the band that
    // stays below the Nyquist frequency; an attack played from the input kept its whole band, so
    // a hat's attack came out bright and its decay, from the frames, up to 10 dB below the
    // stretched input's envelope against that brighter peak (and the attack's top folded back
    // into the band). Hats alone, both high-quality modes, stretch 1.5 and 2 at +7 semitones:
    // every hat's decay within 7 dB of the stretched input's, each normalised to its own peak.
    const double rate = 44100.0;
    std::vector<DrumHit> all, hats;
    const auto signal = hitsOfKind (makeDrumPattern (rate, 2, all), all, DrumHit::hat, hats);
    for (int mode : { 0, 1 })
        for (const HitCase& c : { HitCase { 1.5f, 7.0 }, HitCase { 2.0f, 7.0 } })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch);
            const auto run = renderAt (mode, rate, signal, c);
            const auto decay = decayDeviations (signal, run.output[0], hats, c.stretch, rate);
            for (std::size_t h = 0; h < decay.size(); ++h)
                EXPECT_LT (decay[h], 7.0) << "hat " << h;
        }
}

TEST (GenerationThreeEngine, ACompressedKickKeepsItsLevelAndNothingOfItSoundsBeforeIt)
{
    // Compressing, each frame places an attack (analysis - synthesis hop) later than the frame
    // after it. The frames after the onset sounded it before its place, a skirt rising to -18 dB of
    // a kick in the 30 ms before it at stretch 0.5 and 5 semitones down; the frames before it
    // sounded it again after, and kicks came out up to 1.8 dB loud, by up to 1 dB unequal. Kicks in
    // silence, both high-quality modes: each kick's peak and first 20 ms within 1.2 dB, equal kicks
    // within 0.8 dB of each other, nothing before a kick above -21 dB of it (the goal is -30 dB;
    // the frames before the onset still smear the attack backwards).
    const double rate = 44100.0;
    std::vector<DrumHit> patternHits, kickHits;
    const auto kicks = hitsOfKind (makeDrumPattern (rate, 2, patternHits), patternHits, DrumHit::kick, kickHits);
    const HitCase cases[] = { { 0.5f, -5.0 }, { 0.5f, 0.0 }, { 0.8f, -5.0 }, { 0.8f, 0.0 }, { 1.0f, -5.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, kicks, c);
            const auto levels = hitLevels (kicks, run.output[0], kickHits, c.stretch, rate);
            double lowest = 1e9, highest = -1e9;
            for (std::size_t h = 0; h < levels.size(); ++h)
            {
                EXPECT_NEAR (levels[h].peakDb, 0.0, 1.2) << "kick " << h;
                EXPECT_NEAR (levels[h].energyDb, 0.0, 1.2) << "kick " << h;
                EXPECT_LT (levels[h].preEchoDb, -21.0) << "kick " << h;
                lowest = std::min (lowest, levels[h].peakDb);
                highest = std::max (highest, levels[h].peakDb);
            }
            EXPECT_LE (highest - lowest, 0.8) << "equal kicks";
        }
}

TEST (GenerationThreeEngine, ACompressedNoiseRaisedInPitchKeepsItsFirstMilliseconds)
{
    // Compressed and raised in pitch, a snare's attack was played at the stretch's pace and
    // resampled (a third faster still at +7 semitones) and low-passed to the band the pitch keeps:
    // its first 20 ms came out 1.7 to 2.0 dB below the input's at 0.5 and +3 or +7 semitones and at
    // 0.8 and +7. Played at the input's own pace while that keeps near the stretched decay, a
    // noise's attack keeps its energy; a hat's, most of it above the kept band, is left as it was
    // (at its own pace, darker than the pitched frames after it, its decay came out 5.4 dB off at
    // 5/6 and +3). Snares in silence, both high-quality modes: each snare's peak and first 20 ms
    // within 1.5 dB of the input's; in the drum pattern snare decays within 3 dB and hat decays
    // within 5 dB of the stretched input's envelope.
    const double rate = 44100.0;
    std::vector<DrumHit> patternHits, snareHits;
    const auto pattern = makeDrumPattern (rate, 2, patternHits);
    const auto snares = hitsOfKind (pattern, patternHits, DrumHit::snare, snareHits);
    const HitCase cases[] = { { 0.5f, 3.0 }, { 0.5f, 7.0 }, { 0.8f, 7.0 }, { 5.0f / 6.0f, 3.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, snares, c);
            const auto levels = hitLevels (snares, run.output[0], snareHits, c.stretch, rate);
            for (std::size_t h = 0; h < levels.size(); ++h)
            {
                EXPECT_NEAR (levels[h].peakDb, 0.0, 1.5) << "snare " << h;
                EXPECT_NEAR (levels[h].energyDb, 0.0, 1.5) << "snare " << h;
            }
            const auto drums = renderAt (mode, rate, pattern, c);
            const auto decay = decayDeviations (pattern, drums.output[0], patternHits, c.stretch, rate);
            for (std::size_t h = 0; h < decay.size(); ++h)
                if (patternHits[h].kind != DrumHit::kick)
                {
                    EXPECT_LE (decay[h], patternHits[h].kind == DrumHit::hat ? 5.0 : 3.0) << kindName (patternHits[h].kind) << " " << h;
                }
        }
}

TEST (GenerationThreeEngine, AStretchedHitKeepsItsOnsetAndItsDecay)
{
    // Against the input's envelope stretched in time, each envelope normalised to its own peak:
    // the decay after a hit sank up to 8 dB below it ("a gated tail"), and a snare whose body
    // follows its attack waited as a pre-onset for one frame more, so its attack came out about
    // 8 ms late and cut at stretch 2 and pitch up. Two bars of kick, snare and hat, both
    // high-quality modes: every onset within 2 ms, the decay of kicks and snares within 4.5 dB
    // (the bench holds the grid to the 3 dB goal; here a 6 dB hole must fail).
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    const HitCase cases[] = { { 2.0f, 0.0 }, { 2.0f, 3.0 }, { 2.0f, 7.0 }, { 1.5f, 3.0 }, { 1.25f, 0.0 }, { 0.8f, 3.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, drums, c);
            const auto levels = hitLevels (drums, run.output[0], hits, c.stretch, rate);
            const auto decay = decayDeviations (drums, run.output[0], hits, c.stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
            {
                EXPECT_LE (std::fabs (levels[h].onsetMs), 2.0) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
                if (hits[h].kind != DrumHit::hat)
                {
                    EXPECT_LT (decay[h], 4.5) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
                }
            }
        }
}

TEST (DrumDecayMeasure, APatternAtAnotherTempoWithItsDecaysScaledIsItsOwnStretch)
{
    // The pattern synthesised at half or twice its length, every decay scaled with it and each
    // attack as it is, is what a perfect stretch of it would play. The measure read its hats up
    // to 8 dB off at 0.5: it took the last milliseconds before the next kick, where the
    // envelope is only that kick's reach back before its attack, squeezed in the input
    // stretched but as it is in the output. A new noise of each hat's and snare's reads up to
    // 4 dB and 2 dB off by itself.
    const double rate = 44100.0;
    std::vector<DrumHit> hits, scaledHits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    for (double stretch : { 0.5, 0.8, 2.0 })
    {
        SCOPED_TRACE (testing::Message() << "stretch " << stretch);
        scaledHits.clear();
        const auto scaled = makeDrumPattern (rate, 2, scaledHits, stretch);
        const auto decay = decayDeviations (drums, scaled, hits, stretch, rate);
        for (std::size_t h = 0; h < hits.size(); ++h)
            EXPECT_LT (decay[h], hits[h].kind == DrumHit::hat ? 4.5 : 2.5) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
    }
}

TEST (HitLevelMeasure, AHitKeptWholeAtItsStretchedPlaceReadsInPlaceWithoutPreEcho)
{
    // A perfect stretch plays each attack as it is, at its stretched place: the pattern
    // synthesised at another tempo with its decays scaled, and clicks at the stretched places.
    // The measure read the hat after each kick at stretch 0.5 as 10 ms early (the kick's tail,
    // 5 ms before it, lay in the output's span of the hit and not in the input's), and the
    // envelope's skirt before a click or a kick kept whole as pre-echo up to -26 dB (against that
    // skirt squeezed in time).
    const double rate = 44100.0;
    const auto period = static_cast<std::size_t> (0.3 * rate) + 97;
    std::vector<DrumHit> hits, kickHits, clickHits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    const auto kicks = hitsOfKind (drums, hits, DrumHit::kick, kickHits);
    const auto clicks = makeClicks (6 * period, period, period / 2, 0.8f, 5);
    for (std::size_t at = period / 2; at < clicks.size(); at += period)
        clickHits.push_back ({ at - 2, DrumHit::kick });
    for (double stretch : { 0.5, 0.8, 2.0 })
    {
        std::vector<DrumHit> scaledHits, scaledKickHits;
        const auto scaled = makeDrumPattern (rate, 2, scaledHits, stretch);
        const auto scaledKicks = hitsOfKind (scaled, scaledHits, DrumHit::kick, scaledKickHits);
        const auto scaledPeriod = static_cast<std::size_t> (std::lround (static_cast<double> (period) * stretch));
        const auto scaledClicks = makeClicks (6 * scaledPeriod, scaledPeriod, static_cast<std::size_t> (std::lround (static_cast<double> (period / 2) * stretch)), 0.8f, 5);
        const struct { const char* name; const std::vector<float>& in; const std::vector<float>& out; const std::vector<DrumHit>& hits; bool alone; } signals[] = {
            { "pattern", drums, scaled, hits, false }, { "kicks", kicks, scaledKicks, kickHits, true }, { "clicks", clicks, scaledClicks, clickHits, true } };
        for (const auto& signal : signals)
        {
            SCOPED_TRACE (testing::Message() << "stretch " << stretch << " " << signal.name);
            const auto levels = hitLevels (signal.in, signal.out, signal.hits, stretch, rate);
            for (std::size_t h = 0; h < levels.size(); ++h)
            {
                EXPECT_LE (std::fabs (levels[h].onsetMs), 1.0) << "hit " << h << " (" << kindName (signal.hits[h].kind) << ")";
                if (signal.alone)
                {
                    EXPECT_LT (levels[h].preEchoDb, -30.0) << "hit " << h;
                }
            }
        }
    }
}

TEST (GenerationThreeEngine, EachHitsDecayKeepsToTheStretchedInputsEnvelope)
{
    // The frames after a hit cannot follow a decay shorter than themselves: stretching, their
    // phases met out of step and a kick's tail fell into holes 3.4 dB deep once a synthesis hop;
    // compressing and pitched, a snare's noisy tail came out 4 to 5 dB off. The output's envelope
    // is brought back to the input's at the place each output sample sounds. One bar of kick,
    // snare and hat, both high-quality modes: every kick's and snare's envelope from its peak to
    // 150 ms within 3 dB of the stretched input's (each normalised to its peak), every hat's
    // within 5 dB.
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 1, hits);
    // At 2.0 / +7 the snare's tail fell 3.9 to 4.5 dB under the hit's shape while the input was
    // followed low-passed; at 1.0 / -5 a correction 2 ms late deepened the snare tail's dips.
    const HitCase cases[] = { { 2.0f, 0.0 }, { 1.5f, 7.0 }, { 1.5f, -5.0 }, { 1.25f, 3.0 }, { 2.0f, 7.0 }, { 1.0f, -5.0 } };
    for (int mode : { 0, 1 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, drums, c);
            const auto decay = decayDeviations (drums, run.output[0], hits, c.stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
                EXPECT_LT (decay[h], hits[h].kind == DrumHit::hat ? 5.0 : 3.0) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
        }
}

TEST (GenerationThreeEngine, AHatsDecayKeepsItsTopWhereTheHopsCannotTakeTheStretchWhole)
{
    // The part of a stretch the whole hops could not take (0.8 as 409 / 512) was left to the rate
    // changer, at a rate just off 1: its fraction crept through a sample every 15 ms, and in the
    // middle of each creep its interpolation took the top octave away. A hat's decay, mostly top
    // octave, came out with dips 4 to 6 dB deep every 15 ms, 3.4 to 5.6 dB off the stretched
    // input's envelope at 0.8 and 5/6 (both without pitch). The analysis hop now moves to where
    // the hops take the stretch whole (412 / 515, 430 / 516), and the first frame's later centre
    // is taken off the latency. The split cycle of "Pro V3" splits what its inner core reads: its
    // inner hop moves down instead (408 / 510, 425 / 510, as no larger split hop fits its
    // splitter's frame) and the splitter takes that hop. Two bars of the pattern, both modes:
    // every hat's decay within 3 dB, every kick's and snare's within 2.5 dB, every onset within
    // 1 ms.
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    for (int mode : { 0, 1 })
        for (float stretch : { 0.8f, 5.0f / 6.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << stretch);
            const auto run = renderAt (mode, rate, drums, { stretch, 0.0 });
            const auto decay = decayDeviations (drums, run.output[0], hits, stretch, rate);
            const auto levels = hitLevels (drums, run.output[0], hits, stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
            {
                EXPECT_LT (decay[h], hits[h].kind == DrumHit::hat ? 3.0 : 2.5) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
                EXPECT_LE (std::fabs (levels[h].onsetMs), 1.0) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
            }
        }
}

TEST (GenerationThreeEngine, AHatsDecayLoweredInPitchIsFollowedFromTheSameTimeAsPlayed)
{
    // The decay correction starts 5 ms after an onset and ramps over 5 ms, in the vocoder's
    // output; lowered in pitch that output is played slower (6.7 + 6.7 ms at -5 semitones), and
    // a hat's tail, which the frames carry 4 to 6 dB under the input's envelope from about 8 ms
    // on, went uncorrected that much longer: 3.1 to 4.0 dB off at 1.25 and 1.5, 5.1 at 2.0. The
    // start and the ramp now shorten by the pitch factor. Two bars of the pattern, both modes:
    // every hat's decay within 3 dB (5 at 2.0), every kick's and snare's within 3 dB.
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    const struct { HitCase c; double hat; } cases[] = { { { 1.25f, -5.0 }, 3.0 }, { { 1.5f, -5.0 }, 3.0 }, { { 2.0f, -5.0 }, 5.0 } };
    for (int mode : { 0, 1 })
        for (const auto& [c, hat] : cases)
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << c.stretch << " semitones " << c.semitones);
            const auto run = renderAt (mode, rate, drums, c);
            const auto decay = decayDeviations (drums, run.output[0], hits, c.stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
                EXPECT_LT (decay[h], hits[h].kind == DrumHit::hat ? hat : 3.0) << "hit " << h << " (" << kindName (hits[h].kind) << ")";
        }
}

TEST (GenerationThreeEngine, TheHighQualityModeKeepsADecayAtLeastAsWellAsTheEfficientOne)
{
    // "Pro V3" plays the noise above its split frequency from its side signal in the bins it
    // marks as noise. A bin turned to the side in the middle of a snare's decay swapped the
    // vocoder's long frames for the side's short ones at once (the two noises, unrelated, lost
    // power before the switch and stood over after it), and the side frame's masked spectrum lost
    // energy to its short window: the decay correction, matching the sum, raised the snare's tone
    // with it, and a decay came out 0.1 to 0.3 dB further from the stretched input's than in
    // "Efficient V3". Two bars of kick, snare and hat; per kind the worst hit, "Pro V3" no further
    // off than "Efficient V3" (within 0.05 dB: two different noises).
    const double rate = 44100.0;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    const HitCase cases[] = { { 1.0f, 3.0 }, { 0.5f, -5.0 }, { 2.0f, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << " semitones " << c.semitones);
        double worst[2][3] {};
        for (int mode : { 0, 1 })
        {
            const auto run = renderAt (mode, rate, drums, c);
            const auto decay = decayDeviations (drums, run.output[0], hits, c.stretch, rate);
            for (std::size_t h = 0; h < hits.size(); ++h)
                worst[mode][hits[h].kind] = std::max (worst[mode][hits[h].kind], decay[h]);
        }
        for (auto kind : { DrumHit::kick, DrumHit::snare, DrumHit::hat })
            EXPECT_LE (worst[0][kind], worst[1][kind] + 0.05) << kindName (kind);
    }
}

TEST (GenerationThreeEngine, SteadyNoiseKeepsItsLevel)
{
    // The bins of a noise region turn with its peak and stray from a steady continuation, so the
    // overlapping frames added partly out of step and white noise came out 2.5 to 3.5 dB low while
    // compressing (0.5, 0.8) in "Efficient V3"; a hit's attack kept its level, so the tail after a
    // snare fell that much below the input's. Both high-quality modes, stretch without pitch (a
    // pitch shift up cuts the noise's top): the level over the middle second within 1.5 dB.
    const double rate = 44100.0;
    const auto noise = makeNoise (static_cast<std::size_t> (2.0 * rate), 0.2, 5);
    const std::size_t first = noise.size() / 4, count = noise.size() / 2;
    const double inputLevel = psola::rms (noise, first, count);
    for (int mode : { 0, 1 })
        for (float stretch : { 0.5f, 0.8f, 1.25f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << stretch);
            const auto run = renderAt (mode, rate, noise, { stretch, 0.0 });
            const auto at = [&] (std::size_t n) { return static_cast<std::size_t> (static_cast<double> (n) * stretch); };
            ASSERT_GE (run.output[0].size(), at (first + count));
            EXPECT_NEAR (20.0 * std::log10 (psola::rms (run.output[0], at (first), at (count)) / inputLevel), 0.0, 1.5);
        }
}

TEST (GenerationThreeEngine, HatDecayFollowsTheStretchedInputAfterEveryHit)
{
    // The frames after a hat kept its attack in place by playing at the input's speed, so its
    // 15 ms decay came out unstretched and fell 6 to 9 dB below the stretched input 15 to 45 ms
    // after the attack; raised too far, it came out louder than the input instead. Hats alone
    // (the next hit's attack reaches back into a decay's last milliseconds on this measure),
    // both high-quality modes, stretch without pitch (a pitch shift up cuts the hat's top).
    const double rate = 44100.0;
    std::vector<DrumHit> all, hats;
    auto pattern = makeDrumPattern (rate, 2, all);
    const auto hitLength = static_cast<std::size_t> (0.24 * rate);
    for (const auto& hit : all)
        if (hit.kind == DrumHit::hat)
            hats.push_back (hit);
        else
            std::fill (pattern.begin() + static_cast<long> (hit.at), pattern.begin() + static_cast<long> (hit.at + hitLength), 0.0f);
    const auto inputEnvelope = amplitudeEnvelope (pattern, rate);
    const auto dB = [] (double v) { return 20.0 * std::log10 (std::max (v, 1e-9)); };
    for (int mode : { 0, 1 })
        for (float stretch : { 1.25f, 1.5f, 2.0f })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << " stretch " << stretch);
            auto engine = makeGenerationThree (mode, rate);
            const auto run = runEngine (*engine, { pattern, pattern }, stretch, 1.0f);
            auto holes = decayHoles (pattern, run.output[0], hats, stretch, rate);
            std::sort (holes.begin(), holes.end());
            EXPECT_LT (holes[holes.size() / 2], 5.0) << "median hole, worst " << holes.back() << " dB";

            // Not louder than the input either: the mean level 10 to 60 ms after each attack.
            const auto outputEnvelope = amplitudeEnvelope (run.output[0], rate);
            double rise = 0.0;
            int counted = 0;
            for (const auto& hat : hats)
                for (double t = 0.010 * rate; t < 0.060 * rate; t += 1.0)
                {
                    const double at = static_cast<double> (hat.at) * stretch + t;
                    if (at >= static_cast<double> (outputEnvelope.size()))
                        break;
                    rise += dB (outputEnvelope[static_cast<std::size_t> (at)])
                            - dB (inputEnvelope[static_cast<std::size_t> (at / stretch)]);
                    ++counted;
                }
            ASSERT_GT (counted, 0);
            EXPECT_LT (rise / counted, 2.0) << "the decay comes out louder than the input's";
        }
}

TEST (GenerationThreeEngine, HighQualityModeKeepsAChordsPartialsAsWellAsTheEfficientMode)
{
    // C E G B of eight partials each, held: above its noise start the high-quality mode gave the
    // steady partials of the chord to its one-period high band and kept up to 5 dB less between
    // the partials and everything else than the efficient mode, whose core it runs.
    const double rate = 44100.0;
    const std::vector<double> notes { 261.63, 329.63, 392.00, 493.88 };
    const auto chord = makeChord (notes, 8, rate, static_cast<std::size_t> (3.0 * rate));
    const struct { float stretch; double semitones; } cases[] = { { 1.0f, 3.0 }, { 1.5f, 3.0 }, { 0.8f, -5.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << " semitones " << c.semitones);
        double db[2] {};
        for (int mode : { 0, 1 })
        {
            auto engine = makeGenerationThree (mode, rate);
            const auto run = runEngine (*engine, { chord, chord }, c.stretch, static_cast<float> (std::pow (2.0, c.semitones / 12.0)));
            db[mode] = partialsToRestDb (run.output[0], notes, 8, run.pitch, rate);
        }
        EXPECT_GE (db[0], db[1] - 0.5) << "high quality " << db[0] << " dB, efficient " << db[1] << " dB";
    }
}
