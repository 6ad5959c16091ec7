/*
 * Checks stages that glide towards new parameter values: an interpolator that splits a block while
 * its values move, an equaliser of cascaded sections and a stereo balance. The interpolator is
 * tested on a recorder; the other tests put the stages behind a memory source, set parameters and
 * pull audio through the chain, which is what moves a glide on. Where a steady state is wanted,
 * enough samples are rendered first to finish the glides. The last test renders on a second thread
 * while the main one edits the parameters.
 */
#include "SourcesTestSupport.h"

#include "audio/sources/FilterStages.h"
#include "dsp/foundation/eq/ParametricEqIf.h"
#include "params/ParameterTypes.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/common/SignalMeasures.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace velorin::test;
using kvoxControllableLib::ForwardToFirstStrategy;

namespace
{
constexpr double rate = 44100.0;

kvoxControllableAPI::ParameterValue* valueOf (Controllable& c, const char* name)
{
    return c.getParameter (name)->getValue();
}

/** A chain: memory source over a stereo sine, then one stage. */
struct StageChain
{
    // Both channels get the same sine of amplitude 0.5. A test can add further stages to the chain
    // after construction.
    StageChain (ChainableAudioSourceProvider* stage, double hz, int length = 32768)
    {
        const auto sine = makeSine ((size_t) length, hz / rate, 0.5);
        auto* content = new juce::AudioBuffer<float> (2, length);

        for (int c = 0; c < 2; ++c)
            content->copyFrom (c, 0, sine.data(), length);

        memory->setBuffer (content, true);
        chain->setRootSource (memory.get(), false);
        chain->addProvider (stage);
    }

    // Detaches the buffer while the chain and the source still exist, as the members are destroyed
    // after this body.
    ~StageChain() { memory->setBuffer (nullptr, true); }

    MemoryAudioSourcePtr memory { new MemoryAudioSource() };
    AudioSourceChainPtr chain { new AudioSourceChain (new ForwardToFirstStrategy()) };
};

/** Records the regions it is asked to process. */
struct RegionRecorder : juce::AudioSource, CrossfadeableSource
{
    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    // Stores start and length in call order, so a block cut into pieces shows up as several
    // entries and an uncut one as a single entry.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        regions.emplace_back (info.startSample, info.numSamples);
    }

    std::vector<std::pair<int, int>> regions;
};
} // namespace

TEST (ParameterInterpolator, GlidesInSubBlocksAndRendersTheRestInOneCall)
{
    kvoxControllableHandle::FloatParamDefHandle level ("level");
    level.defaultValue.set (0.0);
    RegionRecorder recorder;
    // The recorder serves both as the audio source and as the crossfade state that the
    // interpolator looks at.
    ParameterInterpolator interpolator (&recorder, &recorder, 64);
    auto* smoothed = interpolator.addParameter (level.def, 100);

    level.value.set (1.0);
    EXPECT_TRUE (interpolator.isGliding());

    juce::AudioBuffer<float> buffer (2, 512);
    // The 100-sample glide takes two steps, since 64 samples fall short of it and 128 go past. The
    // other 300 - 128 = 172 samples need no steps and go out in one call. The starts include the
    // block's own offset: 100, 164, 228.
    interpolator.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 100, 300));
    EXPECT_EQ (recorder.regions, (std::vector<std::pair<int, int>> { { 100, 64 }, { 164, 64 }, { 228, 172 } }));
    EXPECT_EQ (smoothed->get(), 1.0);
    EXPECT_FALSE (interpolator.isGliding());

    // No glide while a crossfade tail renders; updateTargetValues ends a glide at once.
    level.value.set (0.0);
    // The target is 0.0 by now, yet with this flag set the 128 samples go out uncut and the
    // smoothed value waits at 1.0.
    recorder.crossfading = true;
    recorder.regions.clear();
    interpolator.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 128));
    EXPECT_EQ (recorder.regions.size(), 1u);
    EXPECT_EQ (smoothed->get(), 1.0);
    interpolator.updateTargetValues();
    EXPECT_EQ (smoothed->get(), 0.0);

    // A parameter without direct access does not take part.
    auto indirect = kvoxControllableAPI::ParameterPtr (kvoxControllableLib::sharedIndirectFloatType->createParameter ("x"));
    EXPECT_EQ (interpolator.addParameter (indirect.get(), 10)->hasDatum(), false);
}

TEST (ParamEqSource, FrequencyGlidesInSixtyFourSampleSteps)
{
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    StageChain fixture (eq.get(), 1000.0);
    valueOf (*eq, "filterType")->setString ("Low");
    // The first block runs at the default frequency, which gives the glide its starting point of
    // 5000 Hz.
    renderInBlocks (*fixture.chain, 64, 64);
    EXPECT_EQ (eq->getEqualiser (0)->getParameter (CParametricEqIf::frequencyParameter), 5000.0f);

    valueOf (*eq, "filterFrequency")->setFloat (1000.0);

    // The way from 5000 to 1000 Hz is spread over 1024 samples, which is 16 steps of 64 samples
    // and 250 Hz each. Four blocks therefore end at 4000 Hz.
    for (int step = 1; step <= 4; ++step)
    {
        renderInBlocks (*fixture.chain, 64, 64);
        EXPECT_FLOAT_EQ (eq->getEqualiser (0)->getParameter (CParametricEqIf::frequencyParameter),
                         5000.0f - 250.0f * (float) step);
    }

    // A change during the glide restarts it from the smoothed value: 4000 → 2000 over 1024.
    valueOf (*eq, "filterFrequency")->setFloat (2000.0);
    // The new distance of 2000 Hz is again split into 16 steps, so the first one takes off 125 Hz.
    // Section 5 is read here to show that the sections beyond the first follow too.
    renderInBlocks (*fixture.chain, 64, 64);
    EXPECT_FLOAT_EQ (eq->getEqualiser (5)->getParameter (CParametricEqIf::frequencyParameter), 3875.0f);
    // This is twice the glide length, so the value must have arrived and stayed on its target.
    renderInBlocks (*fixture.chain, 2048, 64);
    EXPECT_FLOAT_EQ (eq->getEqualiser (5)->getParameter (CParametricEqIf::frequencyParameter), 2000.0f);
}

TEST (ParamEqSource, TypesSlopesAndTheirAttenuation)
{
    // "Off" passes the input unchanged.
    {
        // No type is set here, so the test also pins down that a new equaliser starts with no
        // active section.
        juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
        StageChain fixture (eq.get(), 4000.0);
        EXPECT_EQ (eq->getStageCount(), 0);
        const auto out = renderInBlocks (*fixture.chain, 512, 128);
        const auto sine = makeSine (512, 4000.0 / rate, 0.5);
        EXPECT_TRUE (std::equal (out.begin(), out.end(), sine.begin()));
    }

    // "Low" at "72dB" and 1 kHz: six sections in cascade, 4 kHz attenuated six times as much as
    // by one.
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    StageChain fixture (eq.get(), 4000.0);
    valueOf (*eq, "filterType")->setString ("Low");
    valueOf (*eq, "filterSlope")->setString ("72dB");
    valueOf (*eq, "filterFrequency")->setFloat (1000.0);
    EXPECT_EQ (eq->getStageCount(), 6);

    // The source holds 32768 samples, more than this render takes, so the sine has no seam that
    // would upset the fit.
    const auto out = renderInBlocks (*fixture.chain, 16384, 128);
    const std::vector<float> steady (out.begin() + 4096, out.end()); // glide and filters settled
    // Dividing by the input's amplitude of 0.5 leaves the gain of the whole cascade.
    const double measuredDb = 20.0 * std::log10 (fitSine (steady, 0, steady.size(), 4000.0 / rate).amplitude / 0.5);
    const double oneSectionDb = eq->getEqualiser (0)->getMagnitudeDb (4000.0f);
    EXPECT_NEAR (measuredDb, 6.0 * oneSectionDb, 0.5);

    // Back to "12dB": the spare sections keep frequency and Q in step.
    valueOf (*eq, "filterSlope")->setString ("12dB");
    renderInBlocks (*fixture.chain, 64, 64);
    EXPECT_EQ (eq->getStageCount(), 1);

    // Runs over all sections and not just the one in use, because a steeper slope brings the
    // others in with the settings they hold.
    for (int i = 0; i < ParamEqSource::numSections; ++i)
    {
        EXPECT_EQ (eq->getEqualiser (i)->getParameter (CParametricEqIf::frequencyParameter), 1000.0f);
        EXPECT_EQ (eq->getEqualiser (i)->getParameter (CParametricEqIf::qParameter), 0.5f);
        EXPECT_EQ (eq->getEqualiser (i)->getFilterType(), CParametricEqIf::lowpass);
    }
}

TEST (InterpolatedBalanceSource, LevelsAndGlide)
{
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> stage (new InterpolatedBalanceSource());
    AudioSourceChainPtr chain (new AudioSourceChain (new ForwardToFirstStrategy()));
    MemoryAudioSourcePtr memory (new MemoryAudioSource());
    memory->setBuffer (makeBuffer (2, 4096, [] (int, int) { return 1.0f; }), true);
    chain->setRootSource (memory.get(), false);
    chain->addProvider (stage.get());

    // Renders n samples and returns the last one of the chosen channel, so a change has had n
    // samples to take effect. Each call moves the source on; the renders in this test add up to
    // 3904 samples and stay inside the 4096 ones of the buffer.
    auto render = [&] (int n, int channel) {
        juce::AudioBuffer<float> block (2, n);
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, n));
        return block.getSample (channel, n - 1);
    };

    EXPECT_EQ (render (64, 0), 1.0f);
    EXPECT_EQ (render (64, 1), 1.0f);

    valueOf (*stage, "balance")->setFloat (-1.0);
    juce::AudioBuffer<float> block (2, 1600);
    chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 1600));

    // The right side fades in 16-sample steps over 1200 samples; the left stays.
    for (int i = 0; i < 1600; i += 16)
    {
        // A step uses the value reached at its end. The first one has 1 - 16/1200 = 0.98667, the
        // one starting at 1184 arrives at 0, and jmax holds the later ones there.
        const float expected = juce::jmax (0.0f, 1.0f - (float) (i + 16) / 1200.0f);
        ASSERT_NEAR (block.getSample (1, i), expected, 1.0e-5f) << i;
        ASSERT_EQ (block.getSample (1, i), block.getSample (1, i + 15)) << "one value per step";
        ASSERT_EQ (block.getSample (0, i), 1.0f);
    }

    valueOf (*stage, "balance")->setFloat (0.5);
    // Longer than the 1200-sample glide, so the checks after it see the final levels: the left
    // side at half, the right side back at full.
    render (2048, 0);
    EXPECT_FLOAT_EQ (render (64, 0), 0.5f);
    EXPECT_FLOAT_EQ (render (64, 1), 1.0f);
    memory->setBuffer (nullptr, true);
}

TEST (FilterStages, OutputDoesNotDependOnTheBlockSize)
{
    std::vector<float> reference;

    for (int blockSize : { 512, 1, 7, 128 })
    {
        juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
        juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance (new InterpolatedBalanceSource());
        // 4096 samples are just enough for the 2048 that settle the glides and the 2048 that are
        // compared.
        StageChain fixture (eq.get(), 3000.0, 4096);
        fixture.chain->addProvider (balance.get());
        valueOf (*eq, "filterType")->setString ("Band");
        valueOf (*eq, "filterSlope")->setString ("36dB");
        valueOf (*balance, "balance")->setFloat (0.25);
        renderInBlocks (*fixture.chain, 2048, 512); // glides settle
        const auto out = renderInBlocks (*fixture.chain, 2048, blockSize);

        // The pass at 512 sets the reference and the others must equal it exactly, so an update
        // tied to block borders would show.
        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ (out, reference) << blockSize;
    }
}

TEST (RealTimeRendering, FilterStagesAllocateNothingWhileParametersChange)
{
    juce::ReferenceCountedObjectPtr<ParamEqSource> eq (new ParamEqSource());
    juce::ReferenceCountedObjectPtr<InterpolatedBalanceSource> balance (new InterpolatedBalanceSource());
    StageChain fixture (eq.get(), 440.0);
    fixture.chain->addProvider (balance.get());
    // 2000 blocks of 128 are 256000 samples, far more than the 32768 in the buffer.
    fixture.memory->getLoopingParameter()->getValue()->setBool (true);

    std::atomic<bool> rendering { true };
    std::atomic<int> blocks { 0 }, edits { 0 };
    // Starting at -1 makes the allocation check fail if the renderer stores no result.
    int allocations = -1, locks = -1;

    std::thread renderer ([&] {
        // Created ahead of the probe, so its own allocation comes before the measured stretch.
        juce::AudioBuffer<float> buffer (2, 128);
        RealTimeProbe probe;

        for (int i = 0; i < 2000; ++i)
        {
            // Holds the renderer back until there has been one edit for every four blocks: block
            // 400 waits for edit 100. Without this the blocks could be over before many parameters
            // had changed.
            while (edits.load() < i / 4)
                std::this_thread::yield();

            fixture.chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 128));
            blocks.fetch_add (1);
        }

        allocations = probe.getAllocations();
        locks = probe.getLocks();
        rendering = false;
    });

    const char* types[] = { "Off", "Low", "High", "Band", "Notch" };
    const char* slopes[] = { "12dB", "24dB", "36dB", "48dB", "60dB", "72dB" };

    // Editing goes on until the renderer is done, so its wait for more edits comes to an end each
    // time.
    while (rendering)
    {
        // The cycle lengths differ to mix the settings: 5 types and 6 slopes meet in all 30
        // pairings, the frequency runs from 200 to 4100 Hz and the balance from -1.0 to 1.0.
        const int e = edits.load();
        valueOf (*eq, "filterType")->setString (types[e % 5]);
        valueOf (*eq, "filterSlope")->setString (slopes[e % 6]);
        valueOf (*eq, "filterFrequency")->setFloat (200.0 + (e % 40) * 100.0);
        valueOf (*balance, "balance")->setFloat ((e % 9) * 0.25 - 1.0);
        edits.fetch_add (1);
    }

    // Comes before the skip, since destroying a thread that is still joinable ends the program. It
    // also makes the two plain counts readable here.
    renderer.join();

    if (! RealTimeProbe::isAvailable())
        GTEST_SKIP() << "no allocation counting in sanitizer builds";

    EXPECT_EQ (allocations, 0);

    // Short locks only, per block: the queue scan, the time's listener list (twice) and the
    // memory source's buffer lock.
    EXPECT_LE (locks, blocks.load() * 4);
}
