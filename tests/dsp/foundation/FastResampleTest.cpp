/*
 * Streams signals through a CFastResample block by block and checks the joined output: exact
 * samples where an output lands on an input, a parabola's midpoint, a sine's frequency and noise,
 * and refusals of bad calls. The interpolator keeps its read position and past samples from call
 * to call, so one object must see a signal's blocks in order, and a fresh stream needs a new
 * object or a reset. Step is input frames per output, so a block gives about frames / step
 * outputs.
 */
#include "dsp/foundation/resample/FastResample.h"

#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr int maxFrames = 1024;

// Checks init with EXPECT_EQ because GoogleTest's ASSERT macros return without a value and so
// can't be used in a function that returns something. A failed init therefore still hands back the
// object, and the calls that follow report -1.
std::unique_ptr<CFastResample> makeInterpolator (int type, int channels = 1)
{
    auto interpolator = std::make_unique<CFastResample> (channels, maxFrames, type);
    EXPECT_EQ (interpolator->init(), 0);
    return interpolator;
}

/** Runs a mono signal through in blocks of the given size and returns every output. */
std::vector<float> interpolate (CFastResample& interpolator, const std::vector<float>& input, int blockSize, float step)
{
    // Holds one block's output, so blockSize / step must stay within 8192 floats, and blockSize
    // itself between 1 and maxFrames. The largest use here, 512 frames at step 0.91875, needs
    // about 558.
    std::vector<float> output, block (maxFrames * 8);
    for (std::size_t done = 0; done < input.size(); done += static_cast<std::size_t> (blockSize))
    {
        // The last block may be short: 3000 samples in blocks of 333 end with one of 3.
        const int frames = static_cast<int> (std::min (input.size() - done, static_cast<std::size_t> (blockSize)));
        const float* in[] = { input.data() + done };
        float* out[] = { block.data() };
        const int produced = interpolator.process (in, frames, out, step);
        EXPECT_GE (produced, 0);
        output.insert (output.end(), block.begin(), block.begin() + produced);
    }
    return output;
}
} // namespace

TEST (FastResample, StepOneReproducesTheInputTwoFramesLate)
{
    std::mt19937 random (1);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    std::vector<float> input (3000);
    for (auto& s : input)
        s = white (random);

    for (int type : { CFastResample::cubicType, CFastResample::hermiteType })
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        auto interpolator = makeInterpolator (type);
        // 333 doesn't divide the length, so the exact comparison also runs across block seams and
        // a short last block, where lost history would show up as wrong samples.
        const auto output = interpolate (*interpolator, input, 333, 1.0f);
        ASSERT_EQ (output.size(), input.size());
        EXPECT_EQ (output[0], 0.0f);
        EXPECT_EQ (output[1], 0.0f);
        for (std::size_t i = 2; i < output.size(); ++i)
            ASSERT_EQ (output[i], input[i - 2]) << "output " << i; // mu = 0 gives y1 exactly
    }
}

TEST (FastResample, HalfStepsPassThroughTheInputAndInterpolateBetween)
{
    // At step 0.5 every other output has mu = 0 (exactly y1); the ones between have mu = 0.5.
    const std::vector<float> input { 0.0f, 1.0f, 4.0f, 9.0f, 16.0f, 25.0f, 36.0f, 49.0f };
    for (int type : { CFastResample::cubicType, CFastResample::hermiteType })
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        auto interpolator = makeInterpolator (type);
        const auto output = interpolate (*interpolator, input, 8, 0.5f);
        ASSERT_EQ (output.size(), 16u);
        // Two frames of delay are four outputs at step 0.5, so the input starts at output 4;
        // output 10, for example, is input[3] = 9.
        for (std::size_t j = 4; j < output.size(); j += 2)
            EXPECT_EQ (output[j], input[j / 2 - 2]);
        // Both forms reproduce a parabola between its samples: between 4 and 9 lies 6.25
        // (Catmull-Rom is exact for quadratics; the cubic form is off by a fixed 1/8 of the
        // second difference).
        EXPECT_NEAR (output[9], type == CFastResample::hermiteType ? 6.25f : 6.25f - 0.25f, 1e-5f);
    }
}

TEST (FastResample, SineKeepsItsFrequencyAtAFractionalStep)
{
    constexpr double cycles = 500.0 / 44100.0;
    // Rounded to float, this is the step the interpolator really gets. The expected length and
    // frequency are derived from it instead of from 48000, so that rounding doesn't count as an
    // error.
    constexpr float step = 44100.0f / 48000.0f;
    const auto input = velorin::test::makeSine (44100, cycles, 0.5);

    // Four-point interpolators of a low sine, far below a sinc's 90 dB. The cubic form does not
    // reproduce even a parabola (see above), so its error grows with the square of the frequency.
    const std::pair<int, double> typesAndSnr[] = { { CFastResample::cubicType, 40.0 }, { CFastResample::hermiteType, 70.0 } };
    for (const auto& [type, minimumSnrDb] : typesAndSnr)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);
        auto interpolator = makeInterpolator (type);
        const auto output = interpolate (*interpolator, input, 512, step);
        EXPECT_NEAR (static_cast<double> (output.size()), 44100.0 / step, 2.0);

        const double outCycles = cycles * step;
        // Leaves out 100 outputs at each end, which keeps the silent start-up frames from spoiling
        // the fit.
        const std::size_t first = 100, count = output.size() - 200;
        EXPECT_NEAR (velorin::test::zeroCrossingFrequency (output, first, count), outCycles, outCycles * 1e-5);
        const auto fit = velorin::test::fitSine (output, first, count, outCycles);
        EXPECT_NEAR (fit.amplitude, 0.5, 0.005);
        EXPECT_GT (fit.snrDb, minimumSnrDb);
    }
}

TEST (FastResample, LimitedCallsCarryTheRestAndMatchTheUnlimitedStream)
{
    const auto input = velorin::test::makeSine (6000, 0.01, 0.8);
    constexpr float step = 0.73f;

    auto unlimited = makeInterpolator (CFastResample::hermiteType);
    const auto expected = interpolate (*unlimited, input, 500, step);

    auto limited = makeInterpolator (CFastResample::hermiteType);
    std::vector<float> output, block (maxFrames);
    std::size_t done = 0;
    int carriedAtSomePoint = 0;
    // Stops ten outputs short of the full stream, since the last few may not be reachable in calls
    // of 97 once the input runs out.
    while (output.size() < expected.size() - 10)
    {
        const int wanted = 97;
        // Asked afresh before every call because the answer depends on the stream's state: 97
        // outputs at step 0.73 use 70.81 frames on average, so no constant count would keep up.
        // The min keeps the final calls inside the input.
        const int frames = std::min (limited->getNumInputFramesNeeded (wanted, step), static_cast<int> (input.size() - done));
        const float* in[] = { input.data() + done };
        float* out[] = { block.data() };
        const int produced = limited->processLimited (in, frames, out, wanted, step);
        ASSERT_GE (produced, 0);
        ASSERT_LE (produced, wanted);
        output.insert (output.end(), block.begin(), block.begin() + produced);
        done += static_cast<std::size_t> (frames);
        carriedAtSomePoint = std::max (carriedAtSomePoint, limited->getLeftover());
        ASSERT_LE (limited->getLeftover(), 3);
    }

    // Proves that some call really left input frames over; otherwise the comparison below would
    // pass without testing the carrying.
    EXPECT_GT (carriedAtSomePoint, 0);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-6f) << "output " << i;
}

TEST (FastResample, BadCallsAreRefusedAndResetStartsOver)
{
    // One sample longer than maxFrames, so the overlong call below is refused for its count while
    // its data still exists.
    std::vector<float> input (maxFrames + 1, 0.5f), output (8 * maxFrames);
    const float* in[] = { input.data() };
    float* out[] = { output.data() };

    CFastResample uninitialised (1, maxFrames, CFastResample::cubicType);
    EXPECT_EQ (uninitialised.process (in, 10, out, 1.0f), -1);

    auto interpolator = makeInterpolator (CFastResample::cubicType);
    // NaN fails every ordered comparison and infinity passes a plain "greater than zero" test, so
    // each needs its own case beside zero and the negative step.
    for (float step : { 0.0f, -1.0f, std::nanf (""), INFINITY })
        EXPECT_EQ (interpolator->process (in, 10, out, step), -1) << "step " << step;
    EXPECT_EQ (interpolator->process (in, maxFrames + 1, out, 1.0f), -1);
    EXPECT_EQ (interpolator->process (in, -1, out, 1.0f), -1);
    EXPECT_EQ (interpolator->process (nullptr, 10, out, 1.0f), -1);
    EXPECT_EQ (interpolator->process (in, 10, nullptr, 1.0f), -1);
    EXPECT_EQ (interpolator->processLimited (in, 10, out, -1, 1.0f), -1);

    // The constructor accepts impossible sizes; init reports them, with a different code for the
    // channel count than for the frame limit.
    EXPECT_EQ (CFastResample (0, 16, 0).init(), 5000005);
    EXPECT_EQ (CFastResample (1, 0, 0).init(), 5000003);

    // Nothing above left a trace; after some real work a reset starts over as if new.
    const auto signal = velorin::test::makeSine (2000, 0.02, 0.5);
    // This run follows only refused calls and the next follows a reset, so their exact equality
    // covers both: state left by either would shift or change the samples.
    const auto first = interpolate (*interpolator, signal, 400, 1.3f);
    interpolator->reset();
    EXPECT_EQ (interpolator->getLeftover(), 0);
    const auto second = interpolate (*interpolator, signal, 400, 1.3f);
    EXPECT_EQ (first, second);
}
