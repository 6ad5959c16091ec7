/*
 * Checks the waveform overview that a prepared sample holds for its forward and its reversed
 * buffer, and the rule for taking new references to it. An overview is a flat array of low and
 * high values, so section s lies at 2 * s and 2 * s + 1. The buffers are mostly ramps, whose
 * values tell which samples a section covered.
 */
#include "audio/engine/PreparedSample.h"

#include "SamplePrepTestSupport.h"

#include <gtest/gtest.h>

TEST (PreparedSample, OverviewHoldsEachSectionsExtremesOverTheFirstTwoChannels)
{
    constexpr int samples = 1024; // two samples per section
    auto forward = std::make_unique<juce::AudioBuffer<float>> (3, samples);
    forward->clear();

    for (int i = 0; i < samples; ++i)
    {
        forward->setSample (0, i, (float) i / samples);
        forward->setSample (1, i, -(float) i / samples);
        forward->setSample (2, i, 100.0f); // a third channel is not looked at
    }

    PreparedSample sample (std::move (forward), velorin::test::makeRampBuffer (1, 10));
    const float* pairs = sample.getForwardOverview();

    for (int section : { 0, 1, 300, 511 })
    {
        // The high comes from channel 0 and the low from its mirror image in channel 1. Section
        // 300 covers samples 600 and 601 and gives -601/1024 and 601/1024.
        const float high = (float) (2 * section + 1) / samples;
        EXPECT_FLOAT_EQ (pairs[2 * section], -high) << section;
        EXPECT_FLOAT_EQ (pairs[2 * section + 1], high) << section;
    }

    // Ten mono samples: sections of length 0 (rounded step) give zero pairs.
    const float* reversed = sample.getReversedOverview();

    for (int section = 0; section < PreparedSample::overviewSize; ++section)
    {
        EXPECT_EQ (reversed[2 * section], 0.0f);
        EXPECT_EQ (reversed[2 * section + 1], 0.0f);
    }
}

TEST (PreparedSample, MonoOverviewIsThatChannelsRangeAndShortBuffersGiveSingleSamples)
{
    // 768 samples: step 1.5 rounds to a section length of 2; starts round halves to even.
    constexpr int samples = 768;
    auto ramp = velorin::test::makeRampBuffer (1, samples);
    PreparedSample sample (std::move (ramp), velorin::test::makeRampBuffer (1, samples));
    const float* pairs = sample.getForwardOverview();

    for (int section : { 0, 1, 2, 3, 511 })
    {
        // Section 1 starts at 1.5, rounded to 2, and section 3 at 4.5, rounded to 4; section 511
        // covers 766 and 767.
        const int start = (int) std::nearbyint (1.5f * (float) section);
        const int end = std::min (samples, start + 2);
        EXPECT_EQ (pairs[2 * section], 1000.0f + (float) start) << section;
        EXPECT_EQ (pairs[2 * section + 1], 1000.0f + (float) (end - 1)) << section;
    }

    // 300 samples: step 0.586 rounds to sections of one sample.
    PreparedSample shortSample (velorin::test::makeRampBuffer (1, 300), velorin::test::makeRampBuffer (1, 300));
    const float* shortPairs = shortSample.getForwardOverview();
    // Section 100 starts at 58.59, rounded to 59; with one sample, low and high are equal.
    const int start = (int) std::nearbyint (0.5859375f * 100.0f);
    EXPECT_EQ (shortPairs[200], 1000.0f + (float) start);
    EXPECT_EQ (shortPairs[201], 1000.0f + (float) start);
}

TEST (PreparedSample, ReferenceCannotBeRevivedOnceTheLastOneIsGone)
{
    auto* raw = new PreparedSample (velorin::test::makeRampBuffer (1, 4), velorin::test::makeRampBuffer (1, 4));
    EXPECT_FALSE (raw->tryIncReferenceCount()); // nobody holds it: it is not handed out

    PreparedSample::Ptr held (raw);
    EXPECT_TRUE (raw->tryIncReferenceCount());
    EXPECT_EQ (raw->getReferenceCount(), 2);
    // Gives back the reference taken by hand, leaving held as the sole owner.
    raw->decReferenceCount();
    EXPECT_EQ (raw->getReferenceCount(), 1);
}
