/*
 * Feeds two different sines through a two-channel resampler and checks that the channels do not
 * influence each other. The left output is compared block by block, by exact equality, with a mono
 * resampler fed the same samples, so both must see the same blocks in the same order. Both outputs
 * are then collected and measured as sines. The calls around that loop check the refusals and what
 * reset does.
 */
#include "dsp/foundation/resample/HQResample.h"
#include "dsp/foundation/resample/Resample.h"

#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <vector>

TEST (HQResample, EachChannelIsResampledOnItsOwn)
{
    constexpr int frames = 441;
    // Input rate over output rate, 0.91875: a block of 441 samples yields about 480, which fits
    // the doubled output buffers.
    constexpr float ratio = 44100.0f / 48000.0f;
    constexpr double leftCycles = 1000.0 / 44100.0, rightCycles = 3000.0 / 44100.0;
    const auto left = velorin::test::makeSine (44100, leftCycles, 0.5);
    const auto right = velorin::test::makeSine (44100, rightCycles, 0.25);

    CHQResample stereo (2, frames, 24);
    std::vector<float> outLeft (2 * frames), outRight (2 * frames);
    const float* in[] = { left.data(), right.data() };
    float* out[] = { outLeft.data(), outRight.data() };
    EXPECT_EQ (stereo.process (in, frames, out, ratio), -1); // not initialised yet
    ASSERT_EQ (stereo.init (frames), 0);

    // The reference: one mono resampler per channel through the plain functions.
    CResampleBase* reference = nullptr;
    ASSERT_EQ (resampleCreateInstance (&reference, 24, frames, 1, resampleFloatSamples, false), 0);

    std::vector<float> allLeft, allRight, referenceOut (2 * frames);
    for (std::size_t done = 0; done + frames <= left.size(); done += frames)
    {
        const float* block[] = { left.data() + done, right.data() + done };
        const int produced = stereo.process (block, frames, out, ratio);
        ASSERT_GT (produced, 0);
        // The returned sample count has to agree as well as the samples. The right channel has no
        // reference and is judged by the sine fits below.
        ASSERT_EQ (resampleProcess (reference, left.data() + done, referenceOut.data(), ratio, 1.0f, 1, frames), produced);
        ASSERT_TRUE (std::equal (outLeft.begin(), outLeft.begin() + produced, referenceOut.begin()));
        allLeft.insert (allLeft.end(), outLeft.begin(), outLeft.begin() + produced);
        allRight.insert (allRight.end(), outRight.begin(), outRight.begin() + produced);
    }
    resampleDestroyInstance (&reference);

    // Each channel keeps its own sine: frequency and a clean fit.
    const double g = static_cast<double> (1.0f / ratio);
    // Leaves out 1000 output samples at either end, so the resampler's start-up does not spoil the
    // fits.
    const std::size_t first = 1000, count = allLeft.size() - 2000;
    EXPECT_GT (velorin::test::fitSine (allLeft, first, count, leftCycles / g).snrDb, 90.0);
    EXPECT_GT (velorin::test::fitSine (allRight, first, count, rightCycles / g).snrDb, 90.0);
    EXPECT_NEAR (velorin::test::zeroCrossingFrequency (allRight, first, count), rightCycles / g, rightCycles * 1e-5);

    // Frame-count limits are those of the channel resamplers; reset starts every channel over.
    EXPECT_EQ (stereo.process (in, frames + 1, out, ratio), -1);
    stereo.reset();
    EXPECT_TRUE (stereo.getChannelResampler (0)->isFirstCall());
    EXPECT_TRUE (stereo.getChannelResampler (1)->isFirstCall());
    EXPECT_EQ (stereo.getChannelResampler (2), nullptr);
}
