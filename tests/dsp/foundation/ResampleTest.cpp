#include "dsp/foundation/resample/FastResample.h"
#include "dsp/foundation/resample/HQResample.h"
#include "dsp/foundation/resample/Resample.h"
#include "dsp/foundation/VectorLibrary.h"

#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
/** Owns one resampler made by the factory. */
struct Resampler
{
    Resampler (int halfLength, int maxFrames, int channels, int format = resampleFloatSamples)
    {
        EXPECT_EQ (resampleCreateInstance (&r, halfLength, maxFrames, channels, format, false), resampleOk);
    }
    ~Resampler() { resampleDestroyInstance (&r); }

    CResampleBase* r = nullptr;
};

/** Feeds a mono signal in blocks of the given sizes (cycled) and returns everything produced. */
std::vector<float> resampleInBlocks (CResampleBase* r, const std::vector<float>& input, float inRate, float outRate,
                                     const std::vector<int>& blockSizes)
{
    std::vector<float> output, block (static_cast<std::size_t> (r->getMaxFramesPerCall()) * 8 + 64);
    std::size_t done = 0;
    for (std::size_t i = 0; done < input.size(); ++i)
    {
        const int frames = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (blockSizes[i % blockSizes.size()]),
                                                                    input.size() - done));
        const int produced = resampleProcess (r, input.data() + done, block.data(), inRate, outRate, 1, frames);
        EXPECT_GE (produced, 0);
        output.insert (output.end(), block.begin(), block.begin() + produced);
        done += static_cast<std::size_t> (frames);
    }
    return output;
}

/** The rate ratio g exactly as the resampler computes it: carried in single precision, so an
    output sine's frequency is the input's divided by this, not by the exact ratio. */
double effectiveRatio (float inRate, float outRate)
{
    return static_cast<double> (outRate / inRate);
}
} // namespace

TEST (Resample, FactoryChecksItsArguments)
{
    struct Case
    {
        int halfLength, maxFrames, channels, format;
        int result;
        bool outTouched; // a bad half length is refused before the out pointer is cleared
    };
    const Case cases[] = {
        { 0, 512, 1, 0, resampleInvalidArgument, false },  { 121, 512, 1, 0, resampleInvalidArgument, false },
        { 10, 512, 1, 2, resampleInvalidArgument, true },   { 10, 512, 1, -1, resampleInvalidArgument, true },
        { 10, 512, 0, 0, resampleBadChannelCount, true },   { 10, 512, 49, 0, resampleBadChannelCount, true },
        { 10, 0, 1, 0, resampleInvalidArgument, true },     { 10, INT_MAX, 2, 0, resampleInvalidArgument, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "H " << c.halfLength << " M " << c.maxFrames << " K " << c.channels
                                         << " format " << c.format);
        Resampler existing (4, 64, 1);
        CResampleBase* out = existing.r;
        EXPECT_EQ (resampleCreateInstance (&out, c.halfLength, c.maxFrames, c.channels, c.format, true), c.result);
        EXPECT_EQ (out, c.outTouched ? nullptr : existing.r);
    }

    EXPECT_EQ (resampleCreateInstance (nullptr, 10, 512, 1, 0, false), resampleInvalidArgument);

    CResampleBase* none = nullptr;
    EXPECT_EQ (resampleDestroyInstance (&none), 0);
    EXPECT_EQ (resampleDestroyInstance (nullptr), 0);

    Resampler integer (120, 16, 48, resampleInt16Samples); // the largest filter and channel count
    ASSERT_NE (integer.r, nullptr);
    EXPECT_TRUE (integer.r->hasIntegerSamples());

    EXPECT_STREQ (resampleGetVersion(), "3.1.9+89aa72f");
    EXPECT_EQ (std::string (resampleGetBuildDate()).size(), 11u);
}

TEST (Resample, FilterGeometryFollowsTheHalfLength)
{
    for (int halfLength : { 1, 10, 32, 120 })
    {
        SCOPED_TRACE (testing::Message() << "H " << halfLength);
        Resampler floats (halfLength, 512, 1);
        Resampler integers (halfLength, 512, 1, resampleInt16Samples);

        const float cutoff = 0.9f + static_cast<float> (halfLength) / 1280.0f;
        EXPECT_FLOAT_EQ (floats.r->getCutoff(), cutoff);
        EXPECT_EQ (floats.r->getTableLength(), 256 * halfLength);
        EXPECT_EQ (floats.r->getHistoryWidth(), 2 * (halfLength + 1));
        EXPECT_FLOAT_EQ (floats.r->getGain(), 0.99f);

        const auto* table = static_cast<CResampleFloat*> (floats.r)->getFilterTable();
        EXPECT_EQ (table[0], floats.r->getCutoff());
        EXPECT_LT (std::abs (table[256 * halfLength - 1]), 1e-4f); // the Kaiser window closes the wing
        EXPECT_EQ (static_cast<CResampleInt*> (integers.r)->getFilterTable()[0],
                   static_cast<std::int16_t> (floats.r->getCutoff() * 32767.0f));
    }

    Resampler ten (10, 512, 1);
    EXPECT_FLOAT_EQ (ten.r->getCutoff(), 0.9078125f);
    EXPECT_EQ (ten.r->getTableLength(), 2560);
}

TEST (Resample, FilterTableIsTheKaiserWindowedSinc)
{
    // Reference values of I0 from its series summed to convergence.
    EXPECT_EQ (CResampleBase::besselI0 (0.0), 1.0);
    EXPECT_NEAR (CResampleBase::besselI0 (1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR (CResampleBase::besselI0 (9.0), 1093.5883545113746, 1e-9);

    Resampler resampler (10, 512, 1);
    const double cutoff = resampler.r->getCutoff();
    EXPECT_EQ (resampler.r->sinc (0.0), 1.0);
    EXPECT_NEAR (resampler.r->sinc (1.0), std::sin (M_PI * cutoff) / M_PI, 1e-6);
    EXPECT_NEAR (resampler.r->sinc (2.5), std::sin (2.5 * M_PI * cutoff) / (2.5 * M_PI), 1e-6);

    // Every table entry past the centre is sinc times the Kaiser window of beta 9.
    const auto* table = static_cast<CResampleFloat*> (resampler.r)->getFilterTable();
    const int length = resampler.r->getTableLength();
    for (int i : { 1, 128, 256, 1000, length - 1 })
    {
        const double u = static_cast<double> (i) / (length - 1);
        const double window = CResampleBase::besselI0 (9.0 * std::sqrt (1.0 - u * u)) / CResampleBase::besselI0 (9.0);
        EXPECT_NEAR (table[i], resampler.r->sinc (i / 256.0) * window, 1e-7) << "entry " << i;
    }
}

TEST (Resample, ImpulseResponseHasTheTapCountAndNoDelay)
{
    // At ratio 1 an output lands on every input frame: the left wing takes H taps (the centre
    // included) and the right wing H - 1, so an impulse reaches 2H - 1 outputs centred on it.
    constexpr int halfLength = 8;
    constexpr int at = 300;
    Resampler resampler (halfLength, 1024, 1);
    std::vector<float> input (1024, 0.0f);
    input[at] = 1.0f;

    std::vector<float> output (1024);
    const int produced = resampleProcess (resampler.r, input.data(), output.data(), 1.0f, 1.0f, 1, 1024);
    ASSERT_EQ (produced, 1024 - 2 * (halfLength + 1));

    int first = -1, last = -1;
    for (int j = 0; j < produced; ++j)
        if (output[static_cast<std::size_t> (j)] != 0.0f)
        {
            first = first < 0 ? j : first;
            last = j;
        }

    EXPECT_EQ (first, at - (halfLength - 1));
    EXPECT_EQ (last, at + (halfLength - 1));
    EXPECT_FLOAT_EQ (output[at], resampler.r->getCutoff() * 0.99f);
    for (int k = 1; k < halfLength; ++k)
        EXPECT_NEAR (output[static_cast<std::size_t> (at - k)], output[static_cast<std::size_t> (at + k)], 1e-6f);
}

TEST (Resample, FirstCallHoldsBackTheHistoryWidth)
{
    struct Case
    {
        int halfLength;
        float inRate, outRate;
        int firstOutputs, laterOutputs;
    };
    // W = 2(H + 1), or trunc ((H + 1) / g + 1) when that is larger (g at or below 1/2).
    const Case cases[] = {
        { 10, 1.0f, 1.0f, 512 - 22, 512 },
        { 1, 1.0f, 1.0f, 512 - 4, 512 },
        { 120, 1.0f, 1.0f, 512 - 242, 512 },
        { 10, 1.0f, 2.0f, 2 * (512 - 22), 1024 },
        { 10, 2.0f, 1.0f, (512 - 23 + 1) / 2, 256 }, // W = 23; one output per two inputs, the first at 0
        { 10, 4.0f, 1.0f, (512 - 45 + 3) / 4, 128 }, // W = 45
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "H " << c.halfLength << " ratio " << c.inRate << "/" << c.outRate);
        Resampler resampler (c.halfLength, 512, 1);
        std::vector<float> input (512, 0.25f), output (2048);

        EXPECT_EQ (resampler.r->getNumOutputFrames (512, c.inRate, c.outRate), c.firstOutputs);
        EXPECT_EQ (resampleProcess (resampler.r, input.data(), output.data(), c.inRate, c.outRate, 1, 512), c.firstOutputs);
        for (int call = 0; call < 5; ++call)
            EXPECT_EQ (resampleProcess (resampler.r, input.data(), output.data(), c.inRate, c.outRate, 1, 512), c.laterOutputs);
    }
}

TEST (Resample, FrameCountsAddUpOverManyCallsWithoutDrift)
{
    struct Case
    {
        float inRate, outRate;
    };
    const Case cases[] = { { 44100.0f, 48000.0f }, { 48000.0f, 44100.0f }, { 1.0f, 3.0f }, { 3.0f, 1.0f },
                           { 1.0f, 1.0001f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << " -> " << c.outRate);
        Resampler resampler (2, 1024, 2); // counting does not depend on the filter length
        std::mt19937 random (11);
        std::uniform_int_distribution<int> blockSize (0, 1024);
        std::vector<float> input (2048, 0.1f), output (2 * 4096);

        const double g = effectiveRatio (c.inRate, c.outRate);
        const int width = resampler.r->getHistoryLength (c.inRate, c.outRate);
        long long totalIn = 0, totalOut = 0;

        for (int call = 0; call < 5000; ++call)
        {
            const int frames = blockSize (random);
            const int predicted = resampler.r->getNumOutputFrames (frames, c.inRate, c.outRate);
            const int produced = resampleProcess (resampler.r, input.data(), output.data(), c.inRate, c.outRate, 2, frames);
            ASSERT_EQ (produced, predicted) << "call " << call;
            totalIn += frames;
            totalOut += produced;

            // Every output stands for 1/g input frames after the W held back. Whole frames of
            // drift reach the input count one call late, so the outputs may run ahead by up to
            // two calls' worth (1/g + 1 frames each), never more however many calls there are.
            const double ahead = static_cast<double> (totalOut) - static_cast<double> (totalIn - width) * g;
            ASSERT_GE (ahead, -1.0) << "call " << call;
            ASSERT_LE (ahead, 3.0 + 3.0 * g) << "call " << call;
        }
    }
}

TEST (Resample, AskingForOutputsDeliversAtLeastThatMany)
{
    // The engines ask how much input a block of output needs and pass exactly that.
    for (float ratio : { 44100.0f / 48000.0f, 48000.0f / 44100.0f, 0.5f, 2.5f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio);
        Resampler resampler (4, 4096, 1);
        std::mt19937 random (5);
        std::uniform_int_distribution<int> wanted (1, 900);
        std::vector<float> input (4096, 0.5f), output (4096);
        long long totalWanted = 0, totalProduced = 0;

        for (int call = 0; call < 2000; ++call)
        {
            const int want = wanted (random);
            const int needed = resampleGetNumInputFramesNeeded (resampler.r, want, ratio, 1.0f);
            ASSERT_GE (needed, 0);
            ASSERT_LE (needed, 4096);
            const int produced = resampleProcess (resampler.r, input.data(), output.data(), ratio, 1.0f, 1, needed);
            ASSERT_GE (produced, want) << "call " << call;
            ASSERT_LE (produced, want + 2) << "call " << call;
            totalWanted += want;
            totalProduced += produced;
        }
        // The surplus does not pile up either: it is at most a frame or two per call.
        EXPECT_LE (totalProduced - totalWanted, 2000 * 2);
    }
}

TEST (Resample, SineKeepsFrequencyLevelAndPhaseWithHighSnr)
{
    struct Case
    {
        float inRate, outRate;
        double frequency;
    };
    const Case cases[] = {
        { 44100, 48000, 1000 }, { 44100, 48000, 5000 }, { 44100, 48000, 10000 }, { 48000, 44100, 1000 },
        { 48000, 44100, 5000 }, { 48000, 44100, 10000 }, { 44100, 88200, 5000 },  { 88200, 44100, 10000 },
    };
    constexpr double amplitude = 0.5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << " -> " << c.outRate << " at " << c.frequency << " Hz");
        Resampler resampler (32, 512, 1);
        const auto input = velorin::test::makeSine (96000, c.frequency / c.inRate, amplitude);
        const auto output = resampleInBlocks (resampler.r, input, c.inRate, c.outRate, { 512, 77, 500, 3 });

        const double g = effectiveRatio (c.inRate, c.outRate);
        const double cycles = c.frequency / c.inRate / g;
        const std::size_t first = 2000, count = output.size() - 4000;

        const double measuredHz = velorin::test::zeroCrossingFrequency (output, first, count) * c.outRate;
        EXPECT_NEAR (measuredHz, c.frequency, c.frequency * 1e-5);

        const auto fit = velorin::test::fitSine (output, first, count, cycles);
        EXPECT_GT (fit.snrDb, 90.0);
        EXPECT_NEAR (fit.amplitude, 0.99 * amplitude, 0.99 * amplitude * 1e-3); // the gain of 0.99, flat passband

        // Output j lies at input time j / g: no delay beyond the 15-bit truncation of time.
        const double expectedPhase = 2.0 * M_PI * c.frequency / c.inRate * (static_cast<double> (first) / g);
        EXPECT_NEAR (std::remainder (fit.phase - expectedPhase, 2.0 * M_PI), 0.0, 1e-4);
    }
}

TEST (Resample, BlockSizesDoNotChangeTheOutput)
{
    const auto input = velorin::test::makeSine (40000, 0.0371, 0.7);
    Resampler whole (20, 4096, 1), pieces (20, 4096, 1);
    const auto a = resampleInBlocks (whole.r, input, 44100.0f, 48000.0f, { 4096 });
    const auto b = resampleInBlocks (pieces.r, input, 44100.0f, 48000.0f, { 1, 700, 13, 2048, 0, 99 });

    const std::size_t common = std::min (a.size(), b.size());
    ASSERT_GT (common, 40000u);
    // Only the rounding of the running time differs, which can move an output by one step of
    // the 15-bit time grid (3e-5 frames): 0.7 · 2π · 0.034 · 3e-5 ≈ 5e-6 at most.
    for (std::size_t i = 0; i < common; ++i)
        ASSERT_NEAR (a[i], b[i], 1e-5f) << "output " << i;
}

TEST (Resample, OneAndTwoChannelsGiveTheSameBitsAsTheTapByTapLoop)
{
    // Streams of one and two channels take a loop of their own that works on several outputs
    // at once; three channels are filtered tap by tap in the plain order. A channel holding the
    // same signal must give the same numbers in all three, at the stream's start and end as
    // well as inside it, for both sample formats and every ratio, also when the ratio changes.
    struct Case
    {
        float inRate, outRate;
        int halfLength;
    };
    const Case cases[] = { { 48000.0f, 44100.0f, 24 }, { 44100.0f, 48000.0f, 24 }, { 2.0f, 1.0f, 8 },
                           { 1.0f, 3.0f, 16 }, { 1.0f, 1.0f, 13 }, { 96000.0f, 44100.0f, 32 } };
    const auto input = velorin::test::makeSine (9000, 0.0371, 0.7);
    constexpr int maxFrames = 1500;

    for (const int format : { resampleFloatSamples, resampleInt16Samples })
        for (const auto& c : cases)
            for (const bool changingRatio : { false, true })
            {
                SCOPED_TRACE (std::to_string (format) + " " + std::to_string (c.inRate / c.outRate) + (changingRatio ? " changing" : ""));
                const bool integer = format == resampleInt16Samples;
                std::mt19937 random (7);
                std::uniform_int_distribution<int> blockSize (1, maxFrames);
                std::vector<std::unique_ptr<Resampler>> resamplers;
                for (int channels = 1; channels <= 3; ++channels)
                    resamplers.push_back (std::make_unique<Resampler> (c.halfLength, maxFrames, channels, format));

                std::vector<float> floatIn, floatOut[3];
                std::vector<std::int16_t> intIn, intOut[3];
                std::size_t done = 0, compared = 0;

                while (done < input.size())
                {
                    const auto frames = std::min<std::size_t> ((std::size_t) blockSize (random), input.size() - done);
                    const float outRate = changingRatio ? c.outRate * (1.0f + 0.03f * (float) (done % 7)) : c.outRate;
                    int produced[3] {};

                    for (int channels = 1; channels <= 3; ++channels)
                    {
                        const auto index = (std::size_t) channels - 1;
                        floatIn.assign ((std::size_t) channels * frames, 0.0f);
                        intIn.assign ((std::size_t) channels * frames, 0);
                        floatOut[index].assign ((std::size_t) channels * 8192, 0.0f);
                        intOut[index].assign ((std::size_t) channels * 8192, 0);

                        for (std::size_t i = 0; i < frames; ++i)
                            for (int ch = 0; ch < channels; ++ch)
                            {
                                const float value = input[done + i] / (float) (1 + ch);
                                floatIn[i * (std::size_t) channels + (std::size_t) ch] = value;
                                intIn[i * (std::size_t) channels + (std::size_t) ch] = (std::int16_t) std::lround (value * 32767.0f);
                            }

                        auto* r = resamplers[index]->r;
                        produced[index] = integer
                            ? resampleProcess (r, intIn.data(), intOut[index].data(), c.inRate, outRate, channels, (int) frames)
                            : resampleProcess (r, floatIn.data(), floatOut[index].data(), c.inRate, outRate, channels, (int) frames);
                    }

                    ASSERT_GE (produced[2], 0);
                    ASSERT_EQ (produced[0], produced[2]);
                    ASSERT_EQ (produced[1], produced[2]);

                    for (int j = 0; j < produced[2]; ++j)
                        for (int channels = 1; channels <= 2; ++channels)
                            for (int ch = 0; ch < channels; ++ch)
                            {
                                const auto at = (std::size_t) (j * channels + ch), plain = (std::size_t) (j * 3 + ch);
                                const auto index = (std::size_t) channels - 1;

                                if (integer)
                                    ASSERT_EQ (intOut[index][at], intOut[2][plain]) << channels << " channels, output " << compared + (std::size_t) j;
                                else
                                    ASSERT_EQ (std::memcmp (&floatOut[index][at], &floatOut[2][plain], sizeof (float)), 0)
                                        << channels << " channels, output " << compared + (std::size_t) j << ": "
                                        << floatOut[index][at] << " vs " << floatOut[2][plain];
                            }

                    compared += (std::size_t) produced[2];
                    done += frames;
                }

                EXPECT_GT (compared, input.size() / 4);
            }
}

TEST (Resample, BadCallsAreRefusedAndChangeNothing)
{
    Resampler resampler (8, 256, 2);
    Resampler fresh (8, 256, 2);
    std::vector<float> input (2 * 1024, 0.3f), output (2 * 4096);

    struct Case
    {
        float inRate, outRate;
        int channels, frames;
    };
    const Case refused[] = {
        { 1.0f, 1.0f, 2, 257 },                 // more frames than the maximum per call
        { 1.0f, 1.0f, 2, -1 },                  // negative frames
        { 1.0f, 1.0f, 3, 100 },                 // more channels than made for
        { 1.0f, 1.0f, 0, 100 },
        { 1001.0f, 1.0f, 2, 100 },              // ratio below 0.001: beyond the reserved history
        { std::nanf (""), 1.0f, 2, 100 },
        { 1.0f, 0.0f, 2, 100 },
        { 1.0f, -2.0f, 2, 100 },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (testing::Message() << c.inRate << "/" << c.outRate << " K " << c.channels << " frames " << c.frames);
        EXPECT_EQ (resampleProcess (resampler.r, input.data(), output.data(), c.inRate, c.outRate, c.channels, c.frames), -1);
    }
    EXPECT_EQ (resampler.r->getNumOutputFrames (100, 1001.0f, 1.0f), -1);
    EXPECT_EQ (resampler.r->getNumOutputFrames (100, 1.0f, std::nanf ("")), -1);
    EXPECT_EQ (resampleProcess (resampler.r, nullptr, output.data(), 1.0f, 1.0f, 2, 100), -1);
    EXPECT_EQ (resampleProcess (resampler.r, input.data(), nullptr, 1.0f, 1.0f, 2, 256), -1);
    EXPECT_EQ (resampleProcess (nullptr, input.data(), output.data(), 1.0f, 1.0f, 2, 100), -1);

    std::vector<std::int16_t> integers (1024);
    EXPECT_EQ (resampleProcess (resampler.r, integers.data(), integers.data(), 1.0f, 1.0f, 1, 10), -1); // wrong sample type
    EXPECT_EQ (resampleGetNumInputFramesNeeded (resampler.r, 10, 1.0f, 0.0f), -1);
    EXPECT_EQ (resampleGetNumInputFramesNeeded (nullptr, 10, 1.0f, 1.0f), -1);

    // After all that, the resampler behaves exactly like a fresh one.
    std::vector<float> expected (2 * 4096);
    for (int call = 0; call < 3; ++call)
    {
        const int a = resampleProcess (resampler.r, input.data(), output.data(), 0.9f, 1.0f, 2, 256);
        const int b = resampleProcess (fresh.r, input.data(), expected.data(), 0.9f, 1.0f, 2, 256);
        ASSERT_EQ (a, b);
        ASSERT_TRUE (std::equal (output.begin(), output.begin() + 2 * a, expected.begin()));
    }

    EXPECT_EQ (resampleSetGain (resampler.r, 0.0f), resampleInvalidArgument);
    EXPECT_EQ (resampleSetGain (resampler.r, -1.0f), resampleInvalidArgument);
    EXPECT_EQ (resampleSetGain (resampler.r, std::nanf ("")), resampleInvalidArgument);
    EXPECT_EQ (resampleSetGain (nullptr, 1.0f), resampleInvalidArgument);
    EXPECT_FLOAT_EQ (resampler.r->getGain(), 0.99f);
}

TEST (Resample, ShortFirstCallsCollectInputUntilTheLookAheadIsThere)
{
    // A first call with fewer frames than the look-ahead produces nothing and keeps its input,
    // so the stream comes out the same as when it arrives in one piece.
    const auto input = velorin::test::makeSine (3000, 0.01, 0.5);
    Resampler trickled (8, 512, 1), whole (8, 512, 1);
    const auto a = resampleInBlocks (trickled.r, input, 1.0f, 1.5f, { 0, 5, 1, 0, 7, 512 });
    const auto b = resampleInBlocks (whole.r, input, 1.0f, 1.5f, { 512 });

    // The last call differs, and with it where the final partial frame falls.
    ASSERT_NEAR (static_cast<double> (a.size()), static_cast<double> (b.size()), 2.0);
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-5f) << "output " << i;
    EXPECT_NEAR (a[0], 0.0f, 1e-3f); // the sine starts at 0, and so does its first output
}

TEST (Resample, GainResetAndOffsetReset)
{
    Resampler resampler (16, 512, 1);
    const auto input = velorin::test::makeSine (4096, 0.02, 0.25);

    EXPECT_EQ (resampleSetGain (resampler.r, 1.98f), 0);
    const auto doubled = resampleInBlocks (resampler.r, input, 1.0f, 1.0f, { 512 });

    resampleReset (resampler.r);
    EXPECT_TRUE (resampler.r->isFirstCall());
    EXPECT_EQ (resampler.r->getHistoryWidth(), 34);
    resampleSetGain (resampler.r, 0.99f);
    const auto normal = resampleInBlocks (resampler.r, input, 1.0f, 1.0f, { 512 });

    ASSERT_EQ (doubled.size(), normal.size());
    for (std::size_t i = 0; i < normal.size(); ++i)
        ASSERT_NEAR (doubled[i], 2.0f * normal[i], 1e-6f);

    // A reset with an offset widens the history for the rates and moves the time.
    EXPECT_EQ (resampler.r->getHistoryLength (4.0f, 1.0f), 4 * 17 + 1);
    EXPECT_EQ (resampler.r->getHistoryLength (1.0f, 1.0f), 34);
    EXPECT_DOUBLE_EQ (resampler.r->resetWithOffset (0.25, 4.0f, 1.0f), 69.25);
    EXPECT_EQ (resampler.r->getHistoryWidth(), 69);
}

TEST (Resample, PrimedHistoryRemovesTheStartUpTransient)
{
    // Priming with the W frames before the stream makes the first outputs as clean as the rest.
    constexpr double cycles = 0.013;
    Resampler resampler (16, 512, 1);
    const int width = resampler.r->getHistoryWidth();
    const auto history = velorin::test::makeSine (static_cast<std::size_t> (width), cycles, 0.5, 0.0, -width);
    const auto stream = velorin::test::makeSine (4096, cycles, 0.5);

    EXPECT_EQ (resampler.r->primeInput (history.data(), 1, width + 1), resampleInvalidArgument); // more than W
    ASSERT_EQ (resampler.r->primeInput (history.data(), 1, width), 0);
    const auto output = resampleInBlocks (resampler.r, stream, 1.0f, 1.0f, { 512 });

    // With the history primed, "now" is the first frame of the stream.
    for (std::size_t j = 0; j < 100; ++j)
        ASSERT_NEAR (output[j], 0.99f * stream[j], 1e-4f) << "output " << j;
}

TEST (Resample, IntegerSamplesMatchTheFloatPathAndSaturate)
{
    // A full-scale square wave makes the sinc overshoot past the 16-bit range; the integer
    // path must clip there, not wrap round to the opposite sign.
    constexpr int length = 4096;
    std::vector<float> square (length);
    std::vector<std::int16_t> squareInt (length);
    for (int i = 0; i < length; ++i)
    {
        const bool high = (i / 37) % 2 == 0;
        square[static_cast<std::size_t> (i)] = high ? 32767.0f / 32768.0f : -1.0f;
        squareInt[static_cast<std::size_t> (i)] = high ? 32767 : -32768;
    }

    Resampler floats (16, length, 1), integers (16, length, 1, resampleInt16Samples);
    resampleSetGain (floats.r, 1.0f);
    resampleSetGain (integers.r, 1.0f);

    std::vector<float> floatOut (length * 2);
    std::vector<std::int16_t> intOut (length * 2);
    const int a = resampleProcess (floats.r, square.data(), floatOut.data(), 1.0f, 1.1f, 1, length);
    const int b = resampleProcess (integers.r, squareInt.data(), intOut.data(), 1.0f, 1.1f, 1, length);
    ASSERT_EQ (a, b);

    int clipped = 0;
    for (int j = 0; j < a; ++j)
    {
        const float scaled = floatOut[static_cast<std::size_t> (j)] * 32768.0f;
        clipped += scaled > 32767.0f || scaled < -32768.0f;
        const float expected = std::clamp (scaled, -32768.0f, 32767.0f);
        // Q15 coefficients and truncating shifts cost a few LSB over 2H taps.
        ASSERT_NEAR (static_cast<float> (intOut[static_cast<std::size_t> (j)]), expected, 24.0f) << "output " << j;
    }
    EXPECT_GT (clipped, 0); // the fixture really overshoots
}

TEST (Resample, BufferedProcessingReturnsExactlyWhatIsWanted)
{
    constexpr int wanted = 300;
    constexpr float ratio = 44100.0f / 48000.0f;
    std::vector<std::int16_t> input (8192);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::int16_t> (12000.0 * std::sin (0.05 * static_cast<double> (i)));

    Resampler buffered (16, 1024, 1, resampleInt16Samples), plain (16, 1024, 1, resampleInt16Samples);
    std::vector<std::int16_t> bufferedOut, plainOut, block (4096);
    std::size_t done = 0;

    for (int call = 0; call < 20; ++call)
    {
        // Ask for one frame more than needed now and then, so that a surplus is carried.
        const int needed = resampleGetNumInputFramesNeededInt (buffered.r, wanted, ratio, 1.0f) + (call % 3 == 0 ? 5 : 0);
        ASSERT_GE (needed, 0);
        const int delivered = buffered.r->processBuffered (input.data() + done, block.data(), ratio, 1.0f, 1, needed, wanted);
        ASSERT_EQ (delivered, wanted) << "call " << call;
        bufferedOut.insert (bufferedOut.end(), block.begin(), block.begin() + delivered);

        const int produced = resampleProcess (plain.r, input.data() + done, block.data(), ratio, 1.0f, 1, needed);
        plainOut.insert (plainOut.end(), block.begin(), block.begin() + produced);
        done += static_cast<std::size_t> (needed);
    }

    EXPECT_GT (buffered.r->getCarriedFrames(), 0);
    ASSERT_EQ (bufferedOut.size(), static_cast<std::size_t> (20 * wanted));
    EXPECT_TRUE (std::equal (bufferedOut.begin(), bufferedOut.end(), plainOut.begin()));
}

TEST (Resample, RatioChangingEveryCallKeepsTheSignalContinuous)
{
    // The engines steer the ratio per block; here it wanders between 0.45 and 2.2, so the
    // history also widens mid-stream (g below 1/2). A sine of 0.01 cycles then comes out at
    // up to 0.022 cycles per output, whose second difference stays below 0.5 · (2π · 0.022)²
    // ≈ 0.0096; a lost or repeated frame would show as a step near the amplitude.
    const auto input = velorin::test::makeSine (60000, 0.01, 0.5);
    Resampler resampler (16, 512, 1);
    std::vector<float> output, block (4096);
    int widthBefore = resampler.r->getHistoryWidth();
    bool widened = false;

    for (std::size_t done = 0, call = 0; done + 256 <= input.size(); done += 256, ++call)
    {
        const float g = 1.325f + 0.875f * static_cast<float> (std::sin (0.05 * static_cast<double> (call)));
        const int produced = resampleProcess (resampler.r, input.data() + done, block.data(), 1.0f, g, 1, 256);
        ASSERT_GE (produced, 0);
        output.insert (output.end(), block.begin(), block.begin() + produced);
        widened = widened || resampler.r->getHistoryWidth() > widthBefore;
    }

    EXPECT_TRUE (widened);
    ASSERT_GT (output.size(), 50000u);
    float largest = 0.0f;
    for (std::size_t j = 2; j < output.size(); ++j)
        largest = std::max (largest, std::abs (output[j] - 2.0f * output[j - 1] + output[j - 2]));
    EXPECT_LT (largest, 0.015f);
}

TEST (Resample, ObjectsAndBuffersComeFromTheVectorLibrary)
{
    // The sample buffer alone holds K · ((H + 1) · 1000 + 1 + M + 1002 H + 1003) floats.
    const auto before = kvoxfGetAllocatedBytes();
    Resampler resampler (10, 512, 2);
    const auto sampleBytes = static_cast<int64_t> (2 * (11 * 1000 + 1 + 512 + 1002 * 10 + 1003) * sizeof (float));
    EXPECT_GE (kvoxfGetAllocatedBytes() - before, sampleBytes + static_cast<int64_t> (sizeof (CResampleFloat)));

    const auto beforeFast = kvoxfGetAllocatedBytes();
    auto fast = std::make_unique<CFastResample> (2, 100, CFastResample::hermiteType);
    fast->init();
    EXPECT_GE (kvoxfGetAllocatedBytes() - beforeFast, static_cast<int64_t> (sizeof (CFastResample) + 2 * 104 * sizeof (float)));

    const auto beforeHq = kvoxfGetAllocatedBytes();
    auto hq = std::make_unique<CHQResample> (2, 100, 4);
    hq->init (100);
    EXPECT_GE (kvoxfGetAllocatedBytes() - beforeHq, static_cast<int64_t> (sizeof (CHQResample) + 2 * sizeof (CResampleFloat)));
}
