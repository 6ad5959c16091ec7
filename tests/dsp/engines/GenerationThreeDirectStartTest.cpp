#include "EngineSignals.h"

#include "dsp/engines/DuctaraProCore.h"
#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/DuctaraV3.h"
#include "dsp/engines/DuctaraV3Direct.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/EngineResults.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace velorin::test;

namespace
{
constexpr double rate = 44100.0;
constexpr int channels = 2;
constexpr double fftSize = 4096.0; // at 44.1 kHz

enum class CoreKind
{
    efficient,
    highQuality,
    lowCost
};

std::unique_ptr<CDuctaraV3Direct> makeStage (CoreKind kind)
{
    CDuctaraCoreBase* core = nullptr;
    if (kind == CoreKind::efficient)
        core = new CDuctaraEffV3Core (channels, static_cast<float> (rate), 0.1f);
    else if (kind == CoreKind::lowCost)
        core = new CDuctaraEffV3mobileCore (channels, static_cast<float> (rate), 0.1f);
    else
        core = new CDuctaraProCore (channels, static_cast<float> (rate), 0.1f);
    auto stage = std::make_unique<CDuctaraV3Direct> (core, channels);
    EXPECT_EQ (stage->init(), 0);
    return stage;
}

/** Drives a direct stage hop by hop as its owners do, recording where the output stands
    against the input positions the stage reports. */
struct StageRun
{
    std::vector<float> output;
    int firstFrames = 0;                  // what the fast start (or the priming) gave
    std::vector<std::pair<std::size_t, int64_t>> positions; // output frames so far, input position of the next
    bool refusedDuringFade = false;
    bool acceptedAfterFade = false;
    float transitionRatio = 1.0f;         // the stage's after the run
};

/** The output frame where the reported positions (output frames so far, input position of the
    next) put an input frame: the last position at or before it, advancing by the stretch per
    input frame; `before` when no reported position reaches it. */
double outputFrameOf (const std::vector<std::pair<std::size_t, int64_t>>& positions, std::size_t inputFrame, float stretch,
                      double before = -1.0)
{
    double frame = before;
    for (const auto& [frames, position] : positions)
        if (position <= static_cast<int64_t> (inputFrame))
            frame = static_cast<double> (frames) + static_cast<double> (static_cast<int64_t> (inputFrame) - position) * stretch;
    return frame;
}

class StageDriver
{
public:
    StageDriver (CDuctaraV3Direct& newStage, const std::vector<float>& newInput)
        : stage (newStage), input (newInput), out (channels, std::vector<float> (1 << 16))
    {
    }

    /** Primes (fast or not) and runs hops while the input lasts. */
    StageRun run (bool fast, int mode, float stretch, float pitch)
    {
        StageRun result;
        EXPECT_EQ (stage.setStretchPitchFitPitch (stretch, pitch, false), 0);
        const int skip = stage.getInitialSkip();
        const int first = fast ? stage.processFirstFast (inputAt (0).data(), skip, outputs().data(), mode)
                               : stage.processFirst (inputAt (0).data(), skip, outputs().data());
        consumed = static_cast<std::size_t> (skip);
        result.firstFrames = first;
        append (result, first);
        if (fast)
        {
            float s = stretch, p = pitch;
            result.refusedDuringFade = stage.setStretchPitchFitPitch (s, p, false) == kvoxValueRefused;
        }
        while (true)
        {
            const int n = stage.getInputFramesForNextHop();
            if (consumed + static_cast<std::size_t> (n) > input.size())
                break;
            const int written = stage.processHop (inputAt (consumed).data(), n, outputs().data());
            EXPECT_GE (written, 0);
            consumed += static_cast<std::size_t> (n);
            append (result, written);
            if (fast && result.positions.size() == 2)
            {
                float s = stretch, p = pitch;
                result.acceptedAfterFade = stage.setStretchPitchFitPitch (s, p, false) == 0;
            }
        }
        result.transitionRatio = stage.getTransitionRatio();
        return result;
    }

private:
    std::vector<const float*> inputAt (std::size_t offset)
    {
        return { input.data() + offset, input.data() + offset };
    }
    std::vector<float*> outputs() { return { out[0].data(), out[1].data() }; }
    void append (StageRun& result, int frames)
    {
        if (frames > 0)
            result.output.insert (result.output.end(), out[0].begin(), out[0].begin() + frames);
        result.positions.emplace_back (result.output.size(), stage.getInputPosition());
    }

    CDuctaraV3Direct& stage;
    const std::vector<float>& input;
    std::vector<std::vector<float>> out;
    std::size_t consumed = 0;
};

/** A fast start in the mode over the input, run while the input lasts; pitch is fitted first
    (and written back). */
StageRun fastStart (CoreKind kind, int mode, float stretch, float& pitch, const std::vector<float>& input)
{
    auto stage = makeStage (kind);
    EXPECT_EQ (stage->setStretchPitchFitPitch (stretch, pitch, false), 0);
    StageDriver driver (*stage, input);
    return driver.run (true, mode, stretch, pitch);
}

struct FastStartCase
{
    CoreKind kind;
    int mode;
    float stretch, pitch;
};

std::ostream& operator<< (std::ostream& o, const FastStartCase& c)
{
    return o << (c.kind == CoreKind::efficient ? "efficient" : "high-quality") << " mode " << c.mode << " stretch "
             << c.stretch << " pitch " << c.pitch;
}

class FastStart : public testing::TestWithParam<FastStartCase>
{
};

/** The lowest and highest level in dB against steady, of 256-frame RMS windows every 64 frames
    of out[from .. to). */
std::pair<double, double> levelRange (const std::vector<float>& out, std::size_t from, std::size_t to, double steady)
{
    const std::size_t window = 256;
    double lowest = 0.0, highest = 0.0;
    for (std::size_t i = from; i + window <= std::min (to, out.size()); i += window / 4)
    {
        double energy = 0.0;
        for (std::size_t k = i; k < i + window; ++k)
            energy += static_cast<double> (out[k]) * out[k];
        const double db = 20.0 * std::log10 (std::sqrt (energy / window) / steady);
        lowest = std::min (lowest, db);
        highest = std::max (highest, db);
    }
    return { lowest, highest };
}
} // namespace

TEST_P (FastStart, GivesOutputAtOnceAndFadesIntoTheProcessedSineWithoutAClick)
{
    const auto c = GetParam();
    constexpr double hz = 440.0, amplitude = 0.5;
    // Enough input for half a second of output at least.
    const auto sine = makeSine (static_cast<std::size_t> (0.6 * rate / std::min (c.stretch, 1.0f)), hz / rate, amplitude);
    auto stage = makeStage (c.kind);
    float pitch = c.pitch;
    ASSERT_EQ (stage->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
    StageDriver driver (*stage, sine);
    const auto run = driver.run (true, c.mode, c.stretch, pitch);

    EXPECT_GT (run.firstFrames, 0) << "the first call gives output";
    EXPECT_LE (stage->getTransitionRatio(), c.mode == 0 ? 2.0f : 4.0f);
    EXPECT_TRUE (run.refusedDuringFade) << "the setters wait for the fade";
    EXPECT_TRUE (run.acceptedAfterFade);
    EXPECT_FALSE (stage->isInTransition());

    const auto& out = run.output;
    ASSERT_GT (out.size(), 8192u);
    const double expectedHz = hz * pitch;
    EXPECT_NEAR (cents (peakFrequency (out, out.size() / 2, 4096) * rate, expectedHz), 0.0, 1.0);
    // A sine's largest step between samples is 2 pi f A / rate; the fast start's joins (input to
    // fade, fade to processed output) may add half of that at most.
    const double sineStep = 2.0 * M_PI * expectedHz * amplitude / rate;
    double largest = 0.0;
    std::size_t at = 0;
    for (std::size_t i = 1; i < out.size() / 2; ++i)
        if (std::fabs (out[i] - out[i - 1]) > largest)
        {
            largest = std::fabs (out[i] - out[i - 1]);
            at = i;
        }
    EXPECT_LE (largest, 1.5 * sineStep) << "at output frame " << at << " of a first block of " << run.firstFrames;
}

namespace
{
void expectClicksWhereThePositionSays (const FastStartCase& c)
{
    const std::size_t period = static_cast<std::size_t> (0.2 * rate);
    const auto clicks = makeClicks (static_cast<std::size_t> (1.2 * rate / std::min (c.stretch, 1.0f)), period, period / 4, 1.0f, 7);
    auto stage = makeStage (c.kind);
    float pitch = c.pitch;
    ASSERT_EQ (stage->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
    StageDriver driver (*stage, clicks);
    const auto run = driver.run (true, c.mode, c.stretch, pitch);

    // The output frame where each click should appear, from the positions reported after
    // every call: the input position of the next output frame, advancing by 1 / stretch.
    const double tolerance = 0.010 * rate;
    const auto bursts = findBursts (run.output, 0.25, static_cast<std::size_t> (0.05 * rate));
    int checked = 0;
    for (std::size_t click = period / 4; click < clicks.size(); click += period)
    {
        const double expected = outputFrameOf (run.positions, click, c.stretch);
        if (expected < static_cast<double> (run.positions[1].first) || expected + fftSize > static_cast<double> (run.output.size()))
            continue;
        const auto near = std::count_if (bursts.begin(), bursts.end(), [&] (double b) { return std::fabs (b - expected) <= tolerance; });
        EXPECT_EQ (near, 1) << "click at input " << click << " expected at output " << expected;
        ++checked;
    }
    EXPECT_GE (checked, 3);
}

class FastStartRepeatedAnalyses : public testing::TestWithParam<FastStartCase>
{
};
} // namespace

TEST_P (FastStart, ClicksLandWhereTheInputPositionSaysTheyWill)
{
    expectClicksWhereThePositionSays (GetParam());
}

TEST_P (FastStartRepeatedAnalyses, ClicksLandWhereTheInputPositionSaysTheyWill)
{
    // The pre-roll's analyses leave the repetition count at the start of a pass, and the
    // high-quality core's cycles split a block only when their inner hops need one: the
    // position was 64 to 100 input frames behind (efficient), 580 to 610 ("Pro V3").
    expectClicksWhereThePositionSays (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Cores, FastStart,
                          testing::Values (FastStartCase { CoreKind::efficient, 0, 1.0f, 1.0f },
                                           FastStartCase { CoreKind::efficient, 0, 1.5f, 0.7491535f },
                                           FastStartCase { CoreKind::efficient, 2, 0.8f, 1.4983071f },
                                           FastStartCase { CoreKind::efficient, 2, 2.0f, 1.0f },
                                           FastStartCase { CoreKind::efficient, 1, 1.25f, 1.0f },
                                           FastStartCase { CoreKind::efficient, 0, 0.5f, 0.5f },
                                           FastStartCase { CoreKind::efficient, 2, 0.5f, 0.5f },
                                           FastStartCase { CoreKind::highQuality, 0, 1.0f, 1.0f },
                                           FastStartCase { CoreKind::highQuality, 0, 1.25f, 0.7491535f },
                                           FastStartCase { CoreKind::highQuality, 2, 0.8f, 1.4983071f },
                                           FastStartCase { CoreKind::highQuality, 0, 0.5f, 0.5f },
                                           // split blocks larger than the inner hop
                                           FastStartCase { CoreKind::highQuality, 0, 2.0f, 2.0f },
                                           // scaled inner hops larger than the split block
                                           FastStartCase { CoreKind::highQuality, 0, 1.0f, 2.0f },
                                           FastStartCase { CoreKind::highQuality, 1, 4.0f, 0.7491535f }));

INSTANTIATE_TEST_SUITE_P (Cores, FastStartRepeatedAnalyses,
                          testing::Values (FastStartCase { CoreKind::efficient, 1, 4.0f, 2.0f },
                                           FastStartCase { CoreKind::efficient, 0, 8.0f, 1.4983071f },
                                           FastStartCase { CoreKind::highQuality, 0, 4.0f, 2.0f },
                                           FastStartCase { CoreKind::highQuality, 1, 8.0f, 1.4983071f },
                                           FastStartCase { CoreKind::highQuality, 0, 3.5f, 2.0f }));

TEST (DirectStage, AClickSoonAfterTheFadeLandsWhereThePositionSays)
{
    // Half an FFT size after the fade the output still comes from frames made before the hops
    // were scaled back. The first smaller hop still reads the larger analysis hop, so the read
    // position runs ahead of the output by the difference for that hop and the stage must take
    // it back at once: a click on the input of the next hop came one or three small hops early.
    const struct { int mode; float stretch, pitch; std::size_t clickAt; } cases[] = {
        { 0, 1.0f, 1.0f, 2205 }, { 0, 1.25f, 0.7491535f, 2205 }, { 0, 1.0f, 1.0f, 3300 },
        { 0, 1.5f, 0.7491535f, 3300 }, { 2, 1.5f, 0.7491535f, 3300 }, { 2, 1.0f, 1.0f, 4400 } };
    for (const auto kind : { CoreKind::efficient, CoreKind::highQuality })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (kind == CoreKind::efficient ? "efficient" : "high-quality") << " mode " << c.mode
                                             << " stretch " << c.stretch << " pitch " << c.pitch << " click at " << c.clickAt);
            const std::size_t length = static_cast<std::size_t> (0.5 * rate);
            const auto clicks = makeClicks (length, length, c.clickAt, 1.0f, 7);
            float p = c.pitch;
            const auto run = fastStart (kind, c.mode, c.stretch, p, clicks);
            const double expected = outputFrameOf (run.positions, c.clickAt, c.stretch);
            ASSERT_GT (expected, static_cast<double> (run.positions[1].first)) << "the click comes after the fade";
            ASSERT_LT (expected, static_cast<double> (run.positions[1].first) + fftSize) << "within an FFT size of it";
            const auto bursts = findBursts (run.output, 0.25, static_cast<std::size_t> (0.05 * rate));
            ASSERT_EQ (bursts.size(), 1u);
            EXPECT_NEAR (bursts[0], expected, 0.005 * rate);
        }
}

TEST (DirectStage, NoClickIsHeardTwiceAfterTheFade)
{
    // Clicks over the first FFT size after the fade, the returned hop among them, come out once
    // each where the position says. The high-quality core's cycle read its inner hops' input
    // with the smaller analysis hop at once: a click on the returned hop came twice. At 2 x 1 a
    // click the first frame saw late (a pre-onset) lay in the second frame's only reference too,
    // so it never became an onset and came twice.
    const struct { int mode; float stretch, pitch; } cases[] = { { 0, 1.0f, 1.0f }, { 0, 1.25f, 0.7491535f }, { 0, 0.8f, 1.0f },
                                                                 { 2, 0.8f, 1.4983071f }, { 0, 2.0f, 1.0f } };
    for (const auto kind : { CoreKind::efficient, CoreKind::highQuality })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << (kind == CoreKind::efficient ? "efficient" : "high-quality") << " mode " << c.mode
                                             << " stretch " << c.stretch << " pitch " << c.pitch);
            const std::size_t length = static_cast<std::size_t> (0.3 * rate);
            for (std::size_t clickAt = 2048; clickAt < 2048 + static_cast<std::size_t> (fftSize); clickAt += 384)
            {
                const auto clicks = makeClicks (length, length, clickAt, 1.0f, 7);
                float p = c.pitch;
                const auto run = fastStart (kind, c.mode, c.stretch, p, clicks);
                const double expected = outputFrameOf (run.positions, clickAt, c.stretch);
                if (expected < static_cast<double> (run.positions[1].first))
                    continue; // played before the fade
                const auto bursts = findBursts (run.output, 0.25, static_cast<std::size_t> (0.005 * rate));
                EXPECT_EQ (bursts.size(), 1u) << "click at input " << clickAt;
                if (! bursts.empty())
                {
                    EXPECT_NEAR (bursts[0], expected, 0.002 * rate) << "click at input " << clickAt;
                }
            }
        }
}

TEST (DirectStage, TheJoinNeitherRepeatsNorSkipsInput)
{
    // The first output plays the input at the pitch's speed, the processed output at the
    // stretch's. The processed output took over at the input the stretch's speed would have
    // reached: above a product of 1 the input between was heard twice (2 x 1: 961 input frames,
    // a click there came again 20-50 ms later), below 1 it was never heard (0.5 x 0.5: 764).
    const struct { int mode; float stretch, pitch; } cases[] = { { 2, 2.0f, 1.0f }, { 2, 1.5f, 1.4983071f }, { 0, 2.0f, 1.0f },
                                                                 { 0, 0.5f, 0.5f }, { 2, 1.0f, 0.5f }, { 2, 0.6f, 0.7491535f } };
    for (const auto& c : cases)
        for (const std::size_t clickAt : { 300u, 900u, 1500u, 2100u, 2700u })
        {
            SCOPED_TRACE (testing::Message() << "mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch
                                             << " click at " << clickAt);
            const std::size_t length = static_cast<std::size_t> (0.3 * rate);
            const auto clicks = makeClicks (length, length, clickAt, 1.0f, 7);
            float p = c.pitch;
            const auto run = fastStart (CoreKind::efficient, c.mode, c.stretch, p, clicks);
            // Before the first position the output is the input itself at the pitch.
            const double expected = outputFrameOf (run.positions, clickAt, c.stretch, static_cast<double> (clickAt) / p);
            // Processed frames that begin just after a click played first can still carry a
            // trace of it (measured up to 0.3 of its height); a repeat came at full height.
            const auto bursts = findBursts (run.output, 0.4, static_cast<std::size_t> (0.005 * rate));
            ASSERT_EQ (bursts.size(), 1u);
            EXPECT_NEAR (bursts[0], expected, 0.005 * rate);
        }
}

TEST (DirectStage, TheLevelHoldsFromTheEndOfTheFadeOn)
{
    // When a fast start takes its larger hops back, the first smaller hop must still read the
    // larger analysis hop; reading the smaller one repeated that much input, and at stretch 1
    // its partials met the frame before in opposite phase (a 300 Hz sine dipped by 12 dB).
    const struct { int mode; float stretch, pitch; } cases[] = { { 0, 1.0f, 1.0f }, { 0, 2.0f, 1.0f }, { 0, 1.0f, 2.0f },
                                                                 { 2, 2.0f, 1.0f } };
    constexpr double amplitude = 0.5;
    const double steady = amplitude / std::sqrt (2.0);
    for (const auto kind : { CoreKind::efficient, CoreKind::highQuality })
        for (const double hz : { 300.0, 440.0 })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << (kind == CoreKind::efficient ? "efficient " : "high-quality ") << hz
                                                 << " Hz, mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch);
                const auto sine = makeSine (static_cast<std::size_t> (0.6 * rate), hz / rate, amplitude);
                auto stage = makeStage (kind);
                float pitch = c.pitch;
                ASSERT_EQ (stage->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
                StageDriver driver (*stage, sine);
                const auto run = driver.run (true, c.mode, c.stretch, pitch);
                ASSERT_GT (stage->getTransitionRatio(), 1.0f) << "the hops were scaled";
                const auto& out = run.output;
                const std::size_t end = std::min<std::size_t> (out.size(), 4 * static_cast<std::size_t> (fftSize));
                ASSERT_GT (end, run.positions[1].first + 2 * static_cast<std::size_t> (fftSize));
                const auto [lowest, highest] = levelRange (out, run.positions[1].first, end, steady);
                EXPECT_GE (lowest, c.stretch == 1.0f && c.pitch == 1.0f ? -1.0 : -1.5);
                EXPECT_LE (highest, 1.0);
            }
}

// A fast start over a 0.5 sine at hz: from the end of the fade on, for three FFT sizes of processed
// output, the level stays within -2 .. +1.5 dB of the steady level. Returns the run for further checks.
StageRun expectLevelAfterTheFade (CoreKind kind, int mode, float stretch, float askedPitch, double hz)
{
    constexpr double amplitude = 0.5;
    constexpr std::size_t fade = 256; // at most a quarter analysis hop at pitch 0.5
    const auto sine = makeSine (static_cast<std::size_t> (0.5 * rate / std::min (stretch, 1.0f)), hz / rate, amplitude);
    float pitch = askedPitch;
    auto run = fastStart (kind, mode, stretch, pitch, sine);
    const auto first = static_cast<std::size_t> (run.firstFrames) + fade;
    const auto last = first + 3 * static_cast<std::size_t> (fftSize);
    EXPECT_GT (run.output.size(), last);
    if (run.output.size() > last)
    {
        const auto [lowest, highest] = levelRange (run.output, first, last, amplitude / std::sqrt (2.0));
        EXPECT_GE (lowest, -2.0);
        EXPECT_LE (highest, 1.5);
    }
    return run;
}

TEST (DirectStage, TheProcessedOutputKeepsItsLevelFromItsFirstFrameOn)
{
    // The processed output the fade crosses into comes from the first frames after the start.
    // The second frame compared itself with a frame never analysed (taken as silence), so every
    // partial became an onset and its phase was reset against the first frame (1.25 x 1: a 440 Hz
    // sine dipped by 11 dB; 0.5 x 0.5: it swelled by 5 dB). The first frame advanced its phases
    // from none, with frequencies measured against none, so a partial's bins were rotated apart
    // (2 x 1, 1 x 2, 1.5 x 0.75: dips of 4 to 4.6 dB). The fade itself is the step test's.
    const struct { int mode; float stretch, pitch; } cases[] = { { 0, 1.25f, 1.0f }, { 2, 0.8f, 1.4983071f },
                                                                 { 0, 0.5f, 0.5f },  { 0, 2.0f, 1.0f },
                                                                 { 0, 1.0f, 2.0f },  { 0, 1.5f, 0.7491535f },
                                                                 { 2, 2.0f, 1.0f } };
    for (const double hz : { 300.0, 440.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << hz << " Hz, mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch);
            const auto run = expectLevelAfterTheFade (CoreKind::efficient, c.mode, c.stretch, c.pitch, hz);
            EXPECT_GT (run.transitionRatio, 1.0f) << "the hops were scaled";
        }
}

TEST (DirectStage, TheLowCostCoreKeepsItsLevelThroughAFastStart)
{
    // Its vocoder normalises the overlap with a gain table for one hop: after a fast start's
    // enlarged hops were taken back, a sine came out 15 dB low at 2 x 1 and 11 dB low at 1 x 2,
    // so this core keeps its hops. Its second frame read a reference never analysed: 11 dB down
    // at 2 x 1 without scaled hops.
    const struct { int mode; float stretch, pitch; } cases[] = { { 0, 2.0f, 1.0f }, { 0, 1.0f, 2.0f }, { 1, 2.0f, 1.0f } };
    for (const double hz : { 300.0, 440.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << hz << " Hz, mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch);
            const auto run = expectLevelAfterTheFade (CoreKind::lowCost, c.mode, c.stretch, c.pitch, hz);
            EXPECT_EQ (run.transitionRatio, 1.0f);
            EXPECT_TRUE (run.refusedDuringFade);
            EXPECT_TRUE (run.acceptedAfterFade);
        }
}

TEST (DirectStage, FastStartOnAPrimedStageDoesNothing)
{
    auto stage = makeStage (CoreKind::efficient);
    const auto sine = makeSine (8192, 0.01, 0.5);
    std::vector<float> out (1 << 14);
    const float* in[] = { sine.data(), sine.data() };
    float* o[] = { out.data(), out.data() };
    stage->processFirst (in, stage->getInitialSkip(), o);
    EXPECT_EQ (stage->processFirstFast (in, 2048, o, 0), 0);
    EXPECT_EQ (stage->processFirst (in, 2048, o), 0);
}

TEST (DirectStage, SyncToPositionReachesTheInputTargetWithTheOutputTarget)
{
    auto stage = makeStage (CoreKind::efficient);
    float pitch = 1.0f;
    EXPECT_EQ (stage->syncToPosition (50000, 50000, pitch, false), errNotAvailable) << "not before priming";

    const auto noise = makeNoise (static_cast<std::size_t> (3.0 * rate), 0.1, 3);
    const float* in[] = { noise.data(), noise.data() };
    std::vector<float> out (1 << 15);
    float* o[] = { out.data(), out.data() };
    std::size_t consumed = static_cast<std::size_t> (stage->getInitialSkip());
    stage->processFirst (in, static_cast<int> (consumed), o);
    for (int i = 0; i < 20; ++i)
    {
        const int n = stage->getInputFramesForNextHop();
        const float* at[] = { noise.data() + consumed, noise.data() + consumed };
        stage->processHop (at, n, o);
        consumed += static_cast<std::size_t> (n);
    }

    // syncToPosition counts positions half an FFT later than getPositions reports them.
    const int half = 2048;
    int inputNow = 0, outputNow = 0;
    const auto positions = [&] {
        stage->getPositions (inputNow, outputNow);
        inputNow -= half;
        outputNow -= half;
    };
    positions();
    EXPECT_EQ (stage->syncToPosition (inputNow + half - 1, outputNow + 20000, pitch, false), errInvalidArgument);
    EXPECT_EQ (stage->syncToPosition (inputNow + 20000, outputNow + half - 1, pitch, false), errInvalidArgument);

    // Input 30000 frames ahead is to be reached 45000 output frames from now: a stretch of 1.5.
    const int inputTarget = inputNow + 30000, outputTarget = outputNow + 45000;
    ASSERT_EQ (stage->syncToPosition (inputTarget, outputTarget, pitch, false), 0);
    while (outputNow < outputTarget)
    {
        const int n = stage->getInputFramesForNextHop();
        ASSERT_LE (consumed + static_cast<std::size_t> (n), noise.size());
        const float* at[] = { noise.data() + consumed, noise.data() + consumed };
        stage->processHop (at, n, o);
        consumed += static_cast<std::size_t> (n);
        positions();
        if (outputNow >= outputTarget)
        {
            // Where the output passed its target, the input stands at its own, within the hop
            // the output moves in.
            const double inputAtTarget = inputNow - (outputNow - outputTarget) / 1.5;
            EXPECT_NEAR (inputAtTarget, inputTarget, stage->getCore()->getAnalysisHop());
        }
    }
}

namespace
{
/** A factory engine driven as the player drives it (the frames asked for, blocks of blockSize),
    recording the output and where the engine says each next output frame stands in the input. */
struct BufferedRun
{
    std::vector<float> output;
    std::vector<std::pair<std::size_t, int64_t>> positions;
    int firstNeed = 0;
    int initialSkip = 0;
    bool fastStart = false;
    bool allZero = true;
    int shortReads = 0;
    int allocations = 0, locks = 0;
};

BufferedRun runBuffered (int mode, int fastMode, float stretch, float& pitch, const std::vector<float>& input, int blockSize = 128)
{
    BufferedRun run;
    CDuctaraProV3If* facade = nullptr;
    EXPECT_EQ (CDuctaraProV3If::createInstance (facade, 1024, channels, static_cast<float> (rate), mode, 0.1f), 0);
    if (facade == nullptr)
        return run;
    auto& engine = dynamic_cast<CDuctaraProV3*> (facade)->getEngine();
    engine.setFastStart (fastMode);
    EXPECT_EQ (facade->setStretchPitchFitPitch (stretch, pitch, false), 0);
    std::vector<std::vector<float>> block (channels, std::vector<float> (static_cast<std::size_t> (blockSize)));
    float* out[] = { block[0].data(), block[1].data() };
    std::size_t consumed = 0;
    const std::size_t maxBlocks = static_cast<std::size_t> (static_cast<double> (input.size()) * stretch / blockSize) + 64;
    run.output.reserve (maxBlocks * static_cast<std::size_t> (blockSize));
    run.positions.reserve (maxBlocks);
    RealTimeProbe probe;
    for (bool first = true;; first = false)
    {
        const int need = facade->getInputFramesNeeded (blockSize);
        if (first)
        {
            run.initialSkip = engine.getDirect().getInitialSkip();
            run.firstNeed = need;
            run.fastStart = engine.isFastStarting();
        }
        if (need < 0 || consumed + static_cast<std::size_t> (need) > input.size() || run.positions.size() == maxBlocks)
            break;
        const float* in[] = { input.data() + consumed, input.data() + consumed };
        run.allZero = run.allZero && facade->processFrames (in, need, out) == 0;
        consumed += static_cast<std::size_t> (need);
        run.output.insert (run.output.end(), block[0].begin(), block[0].end());
        run.positions.emplace_back (run.output.size(), facade->getInputPosition());
    }
    run.allocations = probe.getAllocations();
    run.locks = probe.getLocks();
    run.shortReads = engine.getShortReads();
    CDuctaraProV3If::destroyInstance (facade);
    return run;
}

struct BufferedCase
{
    int mode;
    float stretch, pitch;
};

std::ostream& operator<< (std::ostream& o, const BufferedCase& c)
{
    return o << "mode " << c.mode << " stretch " << c.stretch << " pitch " << c.pitch;
}

class BufferedFastStart : public testing::TestWithParam<BufferedCase>
{
};
} // namespace

TEST_P (BufferedFastStart, FirstBlockNeedsOnlyTheSkipAndTheSineJoinsWithoutAClick)
{
    const auto c = GetParam();
    constexpr double hz = 440.0, amplitude = 0.5;
    const auto sine = makeSine (static_cast<std::size_t> (0.6 * rate), hz / rate, amplitude);
    float slowPitch = c.pitch, pitch = c.pitch;
    const auto slow = runBuffered (c.mode, -1, c.stretch, slowPitch, sine);
    const auto fast = runBuffered (c.mode, 0, c.stretch, pitch, sine);

    EXPECT_FALSE (slow.fastStart);
    ASSERT_TRUE (fast.fastStart);
    EXPECT_EQ (fast.firstNeed, fast.initialSkip) << "the first block reads the skip, not the latency's hops too";
    EXPECT_LT (fast.firstNeed, slow.firstNeed);
    EXPECT_TRUE (fast.allZero);
    EXPECT_EQ (fast.shortReads, 0);
    if (RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (fast.allocations, 0);
        EXPECT_EQ (fast.locks, 0);
    }

    const auto& out = fast.output;
    ASSERT_GT (out.size(), 8192u);
    const double expectedHz = hz * pitch;
    EXPECT_NEAR (cents (peakFrequency (out, out.size() / 2, 4096) * rate, expectedHz), 0.0, 1.0);
    const double sineStep = 2.0 * M_PI * expectedHz * amplitude / rate;
    double largest = 0.0;
    for (std::size_t i = 1; i < out.size() / 2; ++i)
        largest = std::max (largest, static_cast<double> (std::fabs (out[i] - out[i - 1])));
    EXPECT_LE (largest, 1.5 * sineStep);
}

TEST_P (BufferedFastStart, ClicksLandWhereTheInputPositionSaysTheyWill)
{
    const auto c = GetParam();
    const std::size_t period = static_cast<std::size_t> (0.2 * rate);
    const auto clicks = makeClicks (static_cast<std::size_t> (1.2 * rate), period, period / 4, 1.0f, 7);
    float pitch = c.pitch;
    const auto run = runBuffered (c.mode, 0, c.stretch, pitch, clicks);
    ASSERT_TRUE (run.fastStart);
    EXPECT_TRUE (run.allZero);
    EXPECT_EQ (run.shortReads, 0);

    // The input itself plays first; the processed output takes a further FFT size after the
    // fade to settle to the delay of its own hops.
    const double settled = 2.0 * fftSize / std::min (pitch, 1.0f);
    const double tolerance = 0.010 * rate;
    const auto bursts = findBursts (run.output, 0.25, static_cast<std::size_t> (0.05 * rate));
    int checked = 0;
    for (std::size_t click = period / 4; click < clicks.size(); click += period)
    {
        const double expected = outputFrameOf (run.positions, click, c.stretch);
        if (expected < settled || expected + fftSize > static_cast<double> (run.output.size()))
            continue;
        const auto near = std::count_if (bursts.begin(), bursts.end(), [&] (double b) { return std::fabs (b - expected) <= tolerance; });
        EXPECT_EQ (near, 1) << "click at input " << click << " expected at output " << expected;
        ++checked;
    }
    EXPECT_GE (checked, 3);
}

INSTANTIATE_TEST_SUITE_P (Engines, BufferedFastStart,
                          testing::Values (BufferedCase { 1, 1.0f, 1.0f }, BufferedCase { 1, 1.25f, 0.7491535f },
                                           BufferedCase { 1, 2.0f, 1.4983071f }, BufferedCase { 0, 1.0f, 1.0f },
                                           BufferedCase { 0, 1.25f, 0.7491535f }, BufferedCase { 0, 0.5f, 1.4983071f },
                                           BufferedCase { 0, 2.0f, 1.4983071f }, BufferedCase { 0, 4.0f, 1.0f },
                                           // repeated analyses
                                           BufferedCase { 1, 4.0f, 2.0f }, BufferedCase { 0, 4.0f, 2.0f },
                                           BufferedCase { 0, 8.0f, 1.4983071f }));

TEST (BufferedFastStart, PrimesAsUsualWhereTheFastStartDoesNotServe)
{
    // At pitch 2 the input played first gives about half a synthesis hop: less than a block of
    // 1024 frames.
    const struct { int mode; float stretch, pitch; int block; } cases[] = { { 1, 1.0f, 2.0f, 1024 }, { 0, 1.0f, 2.0f, 1024 } };
    const auto noise = makeNoise (static_cast<std::size_t> (0.5 * rate), 0.1, 9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " stretch " << c.stretch << " block " << c.block);
        float slowPitch = c.pitch, pitch = c.pitch;
        const auto slow = runBuffered (c.mode, -1, c.stretch, slowPitch, noise, c.block);
        const auto fast = runBuffered (c.mode, 0, c.stretch, pitch, noise, c.block);
        EXPECT_FALSE (fast.fastStart);
        EXPECT_EQ (fast.firstNeed, slow.firstNeed);
        EXPECT_TRUE (fast.allZero);
        EXPECT_EQ (fast.shortReads, 0);
        EXPECT_TRUE (fast.output == slow.output);
    }
}
