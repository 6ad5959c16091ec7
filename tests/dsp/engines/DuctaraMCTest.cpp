/*
 * Tests the time-stretching and pitch-shifting engine through its two factories: hop choice,
 * argument checks, sound quality, channel separation, flushing and real-time behaviour. The signal
 * tests create an engine, set stretch and pitch, pull a signal through render and measure the
 * length, frequency or level of what comes out. The setters write the value they could realise
 * back into their reference argument, so a variable has to be set again before it is reused, and
 * expectations are computed from the fitted value. render ends by flushing the engine, so a second
 * render on the same one comes after reset.
 */
#include "dsp/engines/DuctaraMC.h"
#include "dsp/engines/DuctaraPro.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/dsp/engines/EngineSignals.h"
#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

// Destroys the engine at the end of a scope, also when an ASSERT leaves the test early.
// destroyInstance sets the pointer to null, so a test may destroy the engine itself without a
// second destruction here.
struct ProOwner
{
    ~ProOwner()
    {
        if (engine != nullptr)
            CDuctaraProIf::destroyInstance (engine);
    }
    CDuctaraProIf* engine = nullptr;
};

// Gives the concrete class, because the tests ask for hops, product and bin limit as well. The
// unique_ptr deletes the engine directly instead of going through a factory call. A refused
// creation is recorded as a failure but does not stop the test.
std::unique_ptr<CDuctaraMC> makeEngine (int channels, float sampleRate = 44100.0f, int mode = 0, int block = 512)
{
    CDuctaraMCIf* engine = nullptr;
    EXPECT_EQ (CDuctaraMCIf::createInstance (engine, block, channels, sampleRate, mode), 0);
    return std::unique_ptr<CDuctaraMC> (static_cast<CDuctaraMC*> (engine));
}

/**
    Renders input the way the player does: before every block the engine says how much input
    it needs for block frames, gets exactly that, and must deliver; after the input, it is
    flushed until it has nothing left.
*/
template <typename Engine>
Channels render (Engine& engine, const Channels& input, int block = 512, int* failures = nullptr)
{
    const size_t channels = input.size();
    Channels output (channels);
    // The feed buffers hold 131072 frames, which has to cover the largest request the engine
    // makes. All channels need the length of input[0], since that one alone ends the loop.
    std::vector<std::vector<float>> feed (channels, std::vector<float> (1 << 17)), out (channels, std::vector<float> (static_cast<size_t> (block)));
    std::vector<const float*> in (channels);
    std::vector<float*> outs (channels);
    for (size_t c = 0; c < channels; ++c)
    {
        in[c] = feed[c].data();
        outs[c] = out[c].data();
    }
    size_t position = 0;
    while (position < input[0].size())
    {
        const int needed = engine.getInputFramesNeeded (block);
        const size_t take = std::min (static_cast<size_t> (needed), input[0].size() - position);
        for (size_t c = 0; c < channels; ++c)
            std::copy_n (input[c].begin() + static_cast<long> (position), take, feed[c].begin());
        // The position moves on before the result is known: a refused block is not offered again,
        // its frames count as handed over.
        position += take;
        const int result = engine.processFrames (in.data(), static_cast<int> (take), outs.data());
        if (result != 0)
        {
            // Only a refusal after the full request is a failure. The last block is usually
            // shorter than asked for, and the engine may then have too little to deliver; the
            // flush below brings out the rest.
            if (failures != nullptr && take == static_cast<size_t> (needed))
                ++*failures;
            continue;
        }
        for (size_t c = 0; c < channels; ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].end());
    }
    for (;;)
    {
        const int got = engine.flushOutput (outs.data());
        // A negative count ends the flush. A count of 0 does not, and a short one adds just its
        // own frames, so no stale samples from out reach the result.
        if (got < 0)
            break;
        for (size_t c = 0; c < channels; ++c)
            output[c].insert (output[c].end(), out[c].begin(), out[c].begin() + got);
    }
    return output;
}

std::vector<float> sine (double hz, size_t length, double amplitude = 0.5, double sampleRate = 44100.0)
{
    // makeSine takes cycles per sample, so 440 Hz at 44100 Hz is passed as about 0.00998.
    return velorin::test::makeSine (length, hz / sampleRate, amplitude);
}

double rmsOf (const std::vector<float>& s, size_t first, size_t count)
{
    // Sums in double, since thousands of small float squares would lose precision. The range has
    // to lie inside s and count has to be above 0.
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
        sum += static_cast<double> (s[i]) * s[i];
    return std::sqrt (sum / static_cast<double> (count));
}

TEST (DuctaraMC, HopsFollowTheProduct)
{
    struct Case
    {
        float sampleRate;
        int mode;
        float product;
        int analysisHop, synthesisHop;
    };
    // The product is stretch times pitch, here with pitch 1. Larger products shorten the analysis
    // hop, and half the sample rate halves both hops.
    const Case cases[] = {
        { 44100.0f, 0, 1.0f, 1024, 1024 }, { 44100.0f, 2, 1.0f, 512, 512 },  { 44100.0f, 0, 2.0f, 512, 1024 },
        { 44100.0f, 0, 4.0f, 128, 512 },   { 44100.0f, 0, 10.0f, 64, 640 },  { 44100.0f, 0, 1.3f, 1024, 1330 },
        { 22050.0f, 0, 1.0f, 512, 512 },   { 22050.0f, 0, 2.0f, 256, 512 },  { 22050.0f, 0, 10.0f, 32, 320 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " mode " << c.mode << " product " << c.product);
        auto engine = makeEngine (2, c.sampleRate, c.mode);
        float stretch = c.product;
        ASSERT_EQ (engine->setStretchPitchFitStretch (stretch, 1.0f, false), 0);
        EXPECT_EQ (engine->getAnalysisHop(), c.analysisHop);
        EXPECT_EQ (engine->getSynthesisHop(), c.synthesisHop);
        // The setter returns the stretch that whole hops can give: 1.3 becomes 1330 / 1024 =
        // 1.2988.
        EXPECT_FLOAT_EQ (stretch, static_cast<float> (c.synthesisHop) / c.analysisHop);
    }
}

TEST (DuctaraMC, RefusedSettingsChangeNothing)
{
    auto engine = makeEngine (1);
    float stretch = 2.0f;
    ASSERT_EQ (engine->setStretchPitchFitStretch (stretch, 1.0f, false), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [s, p] : { std::pair { 0.09f, 1.0f }, std::pair { 10.5f, 1.0f }, std::pair { 1.0f, nan }, std::pair { nan, 1.0f } })
    {
        // Each setter adjusts one argument by reference, the stretch in the first call and the
        // pitch in the second, so both work on copies.
        float stretchArg = s, pitchArg = p;
        EXPECT_EQ (engine->setStretchPitchFitStretch (stretchArg, p, false), 5000003);
        EXPECT_EQ (engine->setStretchPitchFitPitch (s, pitchArg, false), 5000003);
        // The hop of 512 and the product of 2 come from the accepted call above; a setter that
        // stored values before checking them would show here.
        EXPECT_EQ (engine->getAnalysisHop(), 512);
        EXPECT_EQ (engine->getProduct(), 2.0f);
    }
    // A pitch so low that one round's resampled output cannot fit the output buffers.
    float lowPitch = 0.01f;
    EXPECT_EQ (engine->setStretchPitchFitPitch (20.0f, lowPitch, false), 5000003);
    // Three octaves down is accepted with stretch 8, where the product is 8 · 0.125 = 1.
    float playerLowest = 0.125f;
    EXPECT_EQ (engine->setStretchPitchFitPitch (8.0f, playerLowest, false), 0);

    EXPECT_EQ (engine->setFrequencyLimit (30000.0f), 0);
    // A limit above half the sample rate is accepted and ends at the last bin, 2048. Bins are
    // 44100 / 4096 = 10.77 Hz apart, so 1000 Hz lies at 92.9 and gives 93.
    EXPECT_EQ (engine->getBinLimit(), 2048);
    EXPECT_EQ (engine->setFrequencyLimit (1000.0f), 0);
    EXPECT_EQ (engine->getBinLimit(), 93);
}

TEST (DuctaraMC, FactoryChecksItsArguments)
{
    struct Case
    {
        int block, channels;
        float sampleRate;
        int mode, result;
    };
    // The cases sit on both sides of the limits: a block of 1024 passes and 1025 does not, rates
    // from 8000 to 384000 are accepted inclusive, and modes -1 and 6 fall outside. A bad rate and
    // a bad channel count have their own codes; block and mode share one.
    const Case cases[] = {
        { 1024, 2, 44100.0f, 2, 0 },        { 1025, 2, 44100.0f, 2, 5000003 }, { 512, 2, 8000.0f, 2, 0 },
        { 512, 1, 384000.0f, 3, 0 },        { 512, 2, 7999.0f, 2, 5000004 },   { 512, 2, 384001.0f, 2, 5000004 },
        { 512, 0, 44100.0f, 2, 5000005 },   { 512, 49, 44100.0f, 2, 5000005 }, { 512, 2, 44100.0f, 6, 5000003 },
        { 512, 2, 44100.0f, -1, 5000003 },  { 128, 2, 44100.0f, 0, 0 },        { 512, 2, 44100.0f, 5, 0 },
    };
    for (const auto& c : cases)
    {
        ProOwner owner;
        // The pointer starts as a non-null placeholder that is not dereferenced, so a refused
        // creation has to set it to null itself. The owner's destructor relies on that too.
        owner.engine = reinterpret_cast<CDuctaraProIf*> (&owner);
        EXPECT_EQ (CDuctaraProIf::createInstance (owner.engine, c.block, c.channels, c.sampleRate, c.mode), c.result)
            << c.block << " " << c.channels << " " << c.sampleRate << " " << c.mode;
        EXPECT_EQ (owner.engine == nullptr, c.result != 0);
        if (owner.engine != nullptr)
        {
            EXPECT_EQ (CDuctaraProIf::destroyInstance (owner.engine), 0);
            EXPECT_EQ (owner.engine, nullptr);
        }
    }
    CDuctaraProIf* none = nullptr;
    EXPECT_EQ (CDuctaraProIf::destroyInstance (none), 5000003);
    EXPECT_STREQ (CDuctaraProIf::getVersion(), "2.2.16+8ae73ed");
    EXPECT_STREQ (CDuctaraMCIf::getVersion(), "2.2.15-VelorinPlayer+2ea9160");
    EXPECT_STREQ (CDuctaraProIf::getBuildDate(), "Oct  4 2025");

    for (int channels : { 1, 6, 2 })
    {
        ProOwner owner;
        ASSERT_EQ (CDuctaraProIf::createInstance (owner.engine, 512, channels, 44100.0f, 2), 0);
        // Stereo coupling exists for two channels only; others get their own error code. The calls
        // after it show that the refusal leaves the engine usable.
        EXPECT_EQ (owner.engine->setStereoCouplingMode (1), channels == 2 ? 0 : 5000002);
        EXPECT_EQ (owner.engine->setFormantFactor (2.0f), 0);
        EXPECT_EQ (owner.engine->setEnvelopeOrder (40), 0);
    }
}

TEST (DuctaraMC, SineKeepsItsPitchAndLevelAndTheDurationFollowsTheStretch)
{
    struct Case
    {
        float stretch, pitch;
        int mode;
    };
    const Case cases[] = { { 1.0f, 1.0f, 2 }, { 1.5f, 1.0f, 2 }, { 0.7f, 1.0f, 3 }, { 1.0f, 1.5f, 2 }, { 2.0f, 0.8f, 2 }, { 1.0f, 0.5f, 2 } };
    const size_t length = 44100;
    const auto input = sine (440.0, length);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "stretch " << c.stretch << " pitch " << c.pitch << " mode " << c.mode);
        ProOwner owner;
        ASSERT_EQ (CDuctaraProIf::createInstance (owner.engine, 512, 1, 44100.0f, c.mode), 0);
        float pitch = c.pitch;
        // This setter keeps the stretch exact and fits the pitch, so the length below is checked
        // against c.stretch and the frequency against the updated pitch.
        ASSERT_EQ (owner.engine->setStretchPitchFitPitch (c.stretch, pitch, false), 0);
        int failures = 0;
        // The auto copies channel 0 out of the temporary result; a reference to the element would
        // dangle after this statement.
        const auto output = render (*owner.engine, { input }, 512, &failures)[0];
        EXPECT_EQ (failures, 0);

        const double expectedLength = length * c.stretch;
        EXPECT_GE (output.size(), expectedLength);
        EXPECT_LE (output.size(), expectedLength + 4096);
        // The window ends at 16384, inside even the shortest output, 0.7 · 44100 = 30870 frames.
        const size_t first = 8192, count = 8192;
        const double hz = velorin::test::peakFrequency (output, first, count) * 44100.0;
        EXPECT_NEAR (velorin::test::cents (hz, 440.0 * pitch), 0.0, 2.0);
        EXPECT_NEAR (20.0 * std::log10 (rmsOf (output, first, count) / (0.5 / std::sqrt (2.0))), 0.0, 1.0);
    }
}

TEST (DuctaraMC, StereoMatrixRoundTripsAndChannelsStayApart)
{
    // Equal channels: the matrixed stereo engine gives the mono engine's output on both sides.
    const auto tone = sine (330.0, 22050);
    auto mono = makeEngine (1), stereo = makeEngine (2);
    float stretch = 1.3f;
    mono->setStretchPitchFitStretch (stretch, 1.0f, false);
    // The mono engine's setter has replaced 1.3 by its fitted value, so it is restored to give
    // both engines the same request.
    stretch = 1.3f;
    stereo->setStretchPitchFitStretch (stretch, 1.0f, false);
    const auto one = render (*mono, { tone });
    const auto two = render (*stereo, { tone, tone });
    // Has to hold before the loop, which indexes both renders by the length of the first.
    ASSERT_EQ (one[0].size(), two[0].size());
    // Left and right come back through the matrix up to single-precision rounding.
    double difference = 0.0, power = 0.0;
    for (size_t i = 0; i < one[0].size(); ++i)
    {
        ASSERT_NEAR (two[0][i], two[1][i], 2e-6) << i;
        difference += (two[0][i] - one[0][i]) * (two[0][i] - one[0][i]);
        power += one[0][i] * one[0][i];
    }
    // The same as the mono engine's output (its decisions can differ by a rounding at the
    // fade-out of the flush, hence a level rather than a sample bound).
    EXPECT_LT (10.0 * std::log10 (difference / power), -80.0);

    // Three channels: each output is its own input stretched; the mean only steers.
    const double freqs[] = { 300.0, 700.0, 1900.0 };
    Channels three;
    for (double f : freqs)
        three.push_back (sine (f, 22050, 0.3));
    auto engine = makeEngine (3);
    stretch = 1.5f;
    engine->setStretchPitchFitStretch (stretch, 1.0f, false);
    const auto out = render (*engine, three);
    ASSERT_EQ (out.size(), 3u);
    for (size_t c = 0; c < 3; ++c)
    {
        // The three tones are far apart, so a swapped channel or the mean in place of the channel
        // would miss by much more than 2 cents.
        const double hz = velorin::test::peakFrequency (out[c], 8192, 8192) * 44100.0;
        EXPECT_NEAR (velorin::test::cents (hz, freqs[c]), 0.0, 2.0) << c;
    }
}

TEST (DuctaraMC, FortyEightChannelsEachKeepTheirOwnSine)
{
    Channels input;
    // Neighbouring channels differ by 37 Hz, about seven bins of the 8192-frame measurement, so
    // output from the wrong channel would be noticed.
    for (int c = 0; c < 48; ++c)
        input.push_back (sine (200.0 + 37.0 * c, 16384, 0.2));
    auto engine = makeEngine (48, 44100.0f, 0, 256);
    float stretch = 1.25f;
    ASSERT_EQ (engine->setStretchPitchFitStretch (stretch, 1.0f, false), 0);
    const auto output = render (*engine, input, 256);
    ASSERT_EQ (output.size(), 48u);
    // Samples channels 0, 7, up to 42, which keeps the test short while all 48 are processed.
    for (size_t c = 0; c < 48; c += 7)
    {
        const double hz = velorin::test::peakFrequency (output[c], 6144, 8192) * 44100.0;
        EXPECT_NEAR (velorin::test::cents (hz, 200.0 + 37.0 * static_cast<double> (c)), 0.0, 5.0) << c;
    }
}

TEST (DuctaraMC, InputBeyondTheRingsIsRefusedWhole)
{
    auto engine = makeEngine (1);
    // 262144 frames, far more than one block needs.
    std::vector<float> huge (static_cast<size_t> (16 * 4096 * 4), 0.1f), out (512);
    const float* in[] = { huge.data() };
    float* outs[] = { out.data() };
    const int needed = engine->getInputFramesNeeded (512);
    EXPECT_EQ (engine->processFrames (in, static_cast<int> (huge.size()), outs), -1);
    EXPECT_EQ (engine->getInputFramesNeeded (512), needed); // nothing of it was queued
    // After the refusal the engine has to accept a normal block, without a reset in between.
    EXPECT_EQ (engine->processFrames (in, needed, outs), 0);
}

TEST (DuctaraMC, FlushDeliversTheEndOfTheInput)
{
    // A click 10 ms before the end must come out, and the output must be as long as the
    // stretched input.
    const size_t length = 20000 + 300; // not a whole number of hops
    auto clicks = velorin::test::makeClicks (length, length, length - 441);
    for (float stretch : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (stretch);
        auto engine = makeEngine (1);
        float s = stretch;
        engine->setStretchPitchFitStretch (s, 1.0f, false);
        const auto output = render (*engine, { clicks })[0];
        // s now holds the fitted stretch, so length and click position follow what the engine
        // really does.
        EXPECT_GE (output.size(), length * s);
        const size_t clickAt = static_cast<size_t> ((length - 441) * s);
        double around = 0.0;
        // The click lies only about 441 · s frames before the stretched end, so the upper bound is
        // cut to the output's size.
        for (size_t i = clickAt - 1500; i < std::min (output.size(), clickAt + 1500); ++i)
            around = std::max (around, static_cast<double> (std::abs (output[i])));
        EXPECT_GT (around, 0.05);
    }
}

TEST (DuctaraMC, MaxInputQueryAndResetLeaveTheRenderUnchanged)
{
    const auto tone = sine (523.0, 20000);
    auto plain = makeEngine (2), asked = makeEngine (2);
    float s1 = 1.7f, s2 = 1.7f;
    plain->setStretchPitchFitStretch (s1, 1.2f, false);
    asked->setStretchPitchFitStretch (s2, 1.2f, false);
    // Asks about a stretch and pitch other than those set, so a query that applied its arguments
    // would change the render that follows.
    EXPECT_GT (asked->getMaxInputFramesNeeded (3.0f, 1.0f), 0);
    const auto a = render (*plain, { tone, tone });
    const auto b = render (*asked, { tone, tone });
    // Compares sample for sample, which requires two engines with the same settings and input to
    // be fully deterministic.
    EXPECT_EQ (a, b);

    asked->reset();
    s2 = 1.7f;
    asked->setStretchPitchFitStretch (s2, 1.2f, false);
    // The engine has just been flushed, so equality shows that reset clears the remains of the
    // earlier render as well.
    EXPECT_EQ (render (*asked, { tone, tone }), a);
}

TEST (DuctaraMC, ProcessingAllocatesNothing)
{
    const auto tone = sine (440.0, 44100);
    auto engine = makeEngine (2);
    float s = 1.3f;
    engine->setStretchPitchFitStretch (s, 1.1f, false);
    std::vector<float> l (1 << 16), out0 (512), out1 (512);
    const float* in[] = { l.data(), l.data() };
    float* outs[] = { out0.data(), out1.data() };
    // Taken after the engine is built and set up, so that only memory taken by processing can
    // change it.
    const auto bytes = kvoxfGetAllocatedBytes();
    int allocations = 0, locks = 0;
    size_t position = 0;
    // Stops 8192 frames before the end, so the copy stays inside the tone as long as one block
    // needs no more than that.
    while (position + 8192 < tone.size())
    {
        // A new probe per block covers the input query, the copy into the existing buffer and the
        // processing; its counts are added up before it goes out of scope.
        velorin::test::RealTimeProbe probe;
        const int needed = engine->getInputFramesNeeded (512);
        std::copy_n (tone.begin() + static_cast<long> (position), needed, l.begin());
        position += static_cast<size_t> (needed);
        EXPECT_EQ (engine->processFrames (in, needed, outs), 0);
        allocations += probe.getAllocations();
        locks += probe.getLocks();
    }
    // The counts are judged only where the probe works; the byte comparison below does not depend
    // on it.
    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytes);
}
} // namespace
