/*
 * Measures stages that change level, block size or sample rate. Gain, balance and mute are called
 * directly and work in place, so a constant input of 1.0 makes each output sample the gain itself.
 * The limiter and the converter pull their input from a source instead. Where a ramp would blur
 * the result, a test sets it to 0 or renders until it has run out before looking.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/LevelStages.h"
#include "tests/common/SignalMeasures.h"

#include <cmath>

using namespace velorin::test;

namespace
{
constexpr double rate = 44100.0;

kvoxControllableAPI::ParameterValue* valueOf (Controllable& c, const char* name)
{
    auto* p = c.getParameter (name);
    EXPECT_NE (p, nullptr) << name;
    return p->getValue();
}

/** Runs a stage over a constant 1.0 in blocks, giving the gain applied to every sample. */
std::vector<float> gainsOf (juce::AudioSource& stage, int length, int blockSize, int channel = 0)
{
    std::vector<float> out;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int done = 0; done < length; done += blockSize)
    {
        // The last piece may be shorter, and just its n samples are rendered and kept.
        const int n = juce::jmin (blockSize, length - done);

        // The stage writes its result over the input, so the block is refilled each time.
        // Otherwise the gain applied to one piece would be applied again to the next.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, blockSize);

        stage.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));

        for (int i = 0; i < n; ++i)
            out.push_back (block.getSample (channel, i));
    }

    return out;
}

// Level of the fitted sine relative to an amplitude of 1.0, so an amplitude of 0.5 gives -6.02 dB.
double levelDb (const std::vector<float>& signal, double cyclesPerSample)
{
    return 20.0 * std::log10 (fitSine (signal, 0, signal.size(), cyclesPerSample).amplitude);
}
} // namespace

TEST (GainAudioSource, RampsPerBlockTowardsANewGain)
{
    struct Case
    {
        int blockSize, ramp;
        std::vector<std::pair<int, float>> expected; // sample, gain
    };

    // The gain goes from 1.0 to 0.5. A ramp of 50 samples inside one block moves 0.01 per sample:
    // 0.9 at sample 10, 0.51 at 49 and 0.5 from 50 on. Blocks shorter than the ramp start a new
    // one over the distance left, so each gets closer by a smaller amount. A ramp of 0 jumps at
    // once.
    const Case cases[] = {
        { 128, 50, { { 0, 1.0f }, { 10, 0.9f }, { 49, 0.51f }, { 50, 0.5f }, { 127, 0.5f } } },
        // 32-sample blocks cover 32/50 of the remaining distance each: 1 → 0.68 → 0.5648.
        { 32, 50, { { 31, 1.0f - 31.0f * 0.01f }, { 32, 0.68f }, { 64, 0.68f - 0.64f * 0.18f } } },
        { 128, 0, { { 0, 0.5f }, { 127, 0.5f } } },
    };

    for (const auto& c : cases)
    {
        juce::ReferenceCountedObjectPtr<GainAudioSource> gain (new GainAudioSource());
        valueOf (*gain, "gainRamp")->setInt (c.ramp);
        gainsOf (*gain, 8, 8); // settles at 1.0
        valueOf (*gain, "gain")->setFloat (0.5);
        const auto out = gainsOf (*gain, 128, c.blockSize);

        for (auto [sample, expected] : c.expected)
            EXPECT_NEAR (out[(size_t) sample], expected, 1.0e-5f) << "block " << c.blockSize << " ramp " << c.ramp
                                                                  << " sample " << sample;
    }
}

TEST (GainAudioSource, DecibelViewLevelsAndClipping)
{
    juce::ReferenceCountedObjectPtr<GainAudioSource> gain (new GainAudioSource());
    valueOf (*gain, "gainRamp")->setInt (0);
    auto* db = gain->getParameter ("gainDb");

    // Writing the decibel view has to change the linear gain parameter as well.
    db->getValue()->setFloat (-6.0);
    EXPECT_NEAR (valueOf (*gain, "gain")->getFloat(), 0.501187, 1.0e-6);

    const double cycles = 1000.0 / rate;
    const auto sine = makeSine (4096, cycles, 0.5);
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    auto* content = new juce::AudioBuffer<float> (1, (int) sine.size());
    content->copyFrom (0, 0, sine.data(), (int) sine.size());
    memory->setBuffer (content, true);

    std::vector<float> out;
    {
        // The memory source fills the block and the gain stage then works on the same samples.
        // With the ramp at 0 the new gain holds from the first sample, so the whole signal can be
        // fitted.
        juce::AudioBuffer<float> block (1, 4096);
        memory->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4096));
        gain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 4096));
        out.assign (block.getReadPointer (0), block.getReadPointer (0) + 4096);
    }

    // "gainDb" −6 is a factor of 10^(−6/20): the sine loses 6.00 dB.
    EXPECT_NEAR (levelDb (out, cycles) - levelDb (sine, cycles), -6.0, 0.01);
    memory->setBuffer (nullptr, true);

    // Values outside the range are held at its ends, which the texts show as +6.0dB and -80dB.
    db->getValue()->setFloat (100.0);
    EXPECT_EQ (db->getValue()->getString(), "+6.0dB");
    db->getValue()->setFloat (-100.0);
    EXPECT_EQ (db->getValue()->getString(), "-80dB");

    // Clipping switches on above 1.0 and holds for the release time.
    valueOf (*gain, "gain")->setFloat (1.0);
    valueOf (*gain, "detectClipping")->setBool (true);
    valueOf (*gain, "clipReleaseSamples")->setInt (16);
    auto* clipping = valueOf (*gain, "clipping");

    // A level of exactly 1.0 does not count as clipping, while 1.0001 does. The loud sample sits
    // in the second channel at index 3, so a scan of the first channel or the first sample alone
    // would miss it.
    for (const auto& [level, clips] : { std::pair { 1.0f, false }, std::pair { 1.0001f, true } })
    {
        juce::AudioBuffer<float> block (2, 8);
        block.clear();
        block.setSample (1, 3, level);
        gain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 8));
        EXPECT_EQ (clipping->getBool(), clips) << level;
    }

    gainsOf (*gain, 8, 8, 0); // 1.0: no clipping, 8 of 16 release samples
    EXPECT_TRUE (clipping->getBool());
    // These 8 samples complete the 16 of the release time, and the flag goes off.
    gainsOf (*gain, 8, 8, 0);
    EXPECT_FALSE (clipping->getBool());
}

TEST (BlockSizeLimitingSource, RendersTheInputInLimitedPieces)
{
    AudioSourceChainPtr chain (new AudioSourceChain (new kvoxControllableLib::ForwardToFirstStrategy()));
    // Numbers its output samples from 0 and notes the size of each request, so both the split and
    // the place of each piece can be checked.
    auto* counter = new CountingSource();
    chain->setRootSource (counter, true);
    juce::ReferenceCountedObjectPtr<BlockSizeLimitingSource> limiter (new BlockSizeLimitingSource());
    limiter->setMaxBlockSize (128);
    chain->addProvider (limiter.get());
    // The limit is set by a method and does not appear among the chain's parameters.
    EXPECT_EQ (chain->getControllable()->getParameter ("maxBlockSize"), nullptr);

    const auto out = renderInBlocks (*chain, 300, 300);
    EXPECT_EQ (counter->pieces, (std::vector<int> { 128, 128, 44 }));

    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (out[(size_t) i], (float) i) << "each piece lands at its own start";
}

TEST (SampleRateConverter, BypassesAtTheInternalRateAndKeepsAToneAtAnother)
{
    const double cycles = 1000.0 / rate;
    const auto sine = makeSine (44100, cycles, 0.5);
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    auto* content = new juce::AudioBuffer<float> (2, (int) sine.size());

    for (int c = 0; c < 2; ++c)
        content->copyFrom (c, 0, sine.data(), (int) sine.size());

    memory->setBuffer (content, true);

    SampleRateConverter same (memory.get(), rate, 2);
    // Equal rates take the bypass, so the output must match the input sample for sample.
    same.prepareToPlay (512, rate);
    EXPECT_TRUE (same.isBypassed());
    const auto untouched = renderInBlocks (same, 2048, 512);
    EXPECT_TRUE (std::equal (untouched.begin(), untouched.end(), sine.begin()));

    // The first converter has moved the shared source on, so it goes back to the start for the
    // second.
    memory->setNextReadPosition (0);
    SampleRateConverter up (memory.get(), rate, 2);
    up.prepareToPlay (512, 48000.0);
    EXPECT_FALSE (up.isBypassed());
    EXPECT_EQ (up.getOutputSampleRate(), 48000.0);
    // 32768 samples at 48 kHz use up about 30106 at 44.1 kHz, so the 44100 in the source are
    // enough.
    const auto converted = renderInBlocks (up, 32768, 512);

    // Skip the filters' settling at the start.
    const std::vector<float> steady (converted.begin() + 1024, converted.end());
    // The measured frequency is in cycles per output sample, hence the factor of 48000 to get
    // hertz.
    const double hz = zeroCrossingFrequency (steady, 0, steady.size()) * 48000.0;
    EXPECT_NEAR (hz, 1000.0, 0.5);

    // The tone is fitted at its frequency in output samples, and a level within 0.5 dB of the
    // input's 0.5 is accepted.
    const auto fit = fitSine (steady, 0, steady.size(), 1000.0 / 48000.0);
    EXPECT_NEAR (20.0 * std::log10 (fit.amplitude / 0.5), 0.0, 0.5);
    std::printf ("sample-rate converter 44.1 -> 48 kHz, 1 kHz sine: SNR %.1f dB\n", fit.snrDb);
    EXPECT_GT (fit.snrDb, 40.0); // linear interpolation of a 1 kHz tone at 44.1 kHz

    memory->setBuffer (nullptr, true);
}

TEST (BalanceAudioSource, AttenuatesOneFrontChannel)
{
    struct Case
    {
        double balance;
        float left, right;
    };

    // Positive values turn the left side down and negative ones the right, by the size of the
    // balance: 0.25 leaves 0.75 on the left and 1.0 on the right.
    for (const auto& c : { Case { 0.25, 0.75f, 1.0f }, Case { 0.5, 0.5f, 1.0f }, Case { -0.5, 1.0f, 0.5f },
                           Case { 0.0, 1.0f, 1.0f } })
    {
        juce::ReferenceCountedObjectPtr<BalanceAudioSource> stage (new BalanceAudioSource());
        valueOf (*stage, "balance")->setFloat (c.balance);
        const auto left = gainsOf (*stage, 256, 64, 0);
        // Each run returns one channel, so the right side needs a second run, and a fresh stage
        // gives it the same starting state.
        juce::ReferenceCountedObjectPtr<BalanceAudioSource> again (new BalanceAudioSource());
        valueOf (*again, "balance")->setFloat (c.balance);
        const auto right = gainsOf (*again, 256, 64, 1);

        // The last of the 256 samples is read, when the ramp is over.
        EXPECT_FLOAT_EQ (left.back(), c.left) << c.balance;

        if (c.balance == 0.5)
        {
            EXPECT_NEAR (20.0 * std::log10 (left.back()), -6.02, 0.01);
        }

        EXPECT_FLOAT_EQ (right.back(), c.right) << c.balance;
    }

    // Block-size independence with a constant balance (after the ramp has settled).
    std::vector<float> reference;

    for (int blockSize : { 512, 1, 7, 128 })
    {
        juce::ReferenceCountedObjectPtr<BalanceAudioSource> stage (new BalanceAudioSource());
        // With no ramp the balance holds from the first sample, so the passes can be compared from
        // their start.
        valueOf (*stage, "balanceRamp")->setInt (0);
        valueOf (*stage, "balance")->setFloat (0.3);
        const auto out = gainsOf (*stage, 1024, blockSize);

        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference) << blockSize;
    }
}

TEST (MuteAudioSource, ClearsWhileMuted)
{
    juce::ReferenceCountedObjectPtr<MuteAudioSource> mute (new MuteAudioSource());
    EXPECT_EQ (gainsOf (*mute, 4, 4), std::vector<float> (4, 1.0f));
    // The first block after the switch is already all zeros, so muting has no fade.
    valueOf (*mute, "mute")->setBool (true);
    EXPECT_EQ (gainsOf (*mute, 4, 4), std::vector<float> (4, 0.0f));
}

TEST (GainDbValueConverter, TextsBothWays)
{
    GainDbValueConverter converter;
    // In these cases a size below 10 gets one decimal and a size from 10 up gets none, so -12.4
    // becomes -12dB. Values above zero carry a plus sign, and zero has no sign.
    const std::pair<double, const char*> cases[] = { { 6.0, "+6.0dB" }, { -12.4, "-12dB" }, { 0.0, "0.0dB" },
                                                     { 10.0, "+10dB" }, { -3.5, "-3.5dB" } };

    for (const auto& [value, text] : cases)
    {
        juce::String out;
        converter.doubleToString (value, out);
        EXPECT_EQ (out, text);
    }

    double back = 0.0;
    // The unit is optional when a text is read back: -3.5dB and a bare 2 both give their number.
    converter.stringToDouble ("-3.5dB", back);
    EXPECT_EQ (back, -3.5);
    converter.stringToDouble ("2", back);
    EXPECT_EQ (back, 2.0);
}
