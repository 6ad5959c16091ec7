#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinLoopPreRender.h"
#include "audio/engine/VelorinSampleAudioSource.h"

#include "tests/common/SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr double toneHz = 441.0;
constexpr int sampleLength = 44100;

/** A free-standing pre-render chain over one second of a 441 Hz sine, and its job. */
struct PreRender
{
    PreRender()
    {
        const auto sine = velorin::test::makeSine (sampleLength, toneHz / rate, 0.5);
        auto forward = std::make_unique<PreparedSample::Buffer> (2, sampleLength);

        for (int c = 0; c < 2; ++c)
            forward->copyFrom (c, 0, sine.data(), sampleLength);

        auto reversed = std::make_unique<PreparedSample::Buffer> (*forward);
        source = new PreparedSample (std::move (forward), std::move (reversed));
        chain->setSourceSample ("/loops/sine.wav", source);
    }

    void setSlices (SliceSequencer& sequencer, const std::vector<double>& values)
    {
        sequencer.getSnapModeParameter()->getValue()->setInt ((int) values.size());
        auto* list = sequencer.getSlicesParameter()->getValueList();
        ASSERT_EQ (list->size(), (int) values.size());

        for (size_t i = 0; i < values.size(); ++i)
            list->getValue ((int) i)->setFloat (values[i]);
    }

    /** Renders at the stretch; channel 0 of the result (empty when nothing was rendered). */
    std::vector<float> render (double stretch)
    {
        chain->getStretchFactorParameter()->getValue()->setFloat (stretch);
        chain->setSourceSample ("/loops/sine.wav", source);
        EXPECT_EQ (job->work (nullptr), 0);
        auto result = job->getResultSample();
        job->releaseResultSample();

        if (result == nullptr || result == source)
            return {};

        const auto& buffer = result->getForwardBuffer();
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }

    std::unique_ptr<VelorinLoopPreRenderChain> chain { new VelorinLoopPreRenderChain (nullptr, nullptr) };
    juce::ReferenceCountedObjectPtr<VelorinLoopPreRenderJob> job { new VelorinLoopPreRenderJob (nullptr, chain.get()) };
    PreparedSample::Ptr source;
};

using velorin::test::centsBetween;
} // namespace

TEST (LoopPreRender, EachPitchSliceRendersAtItsPitchWhereverTheStretchPutsIt)
{
    const struct
    {
        double stretch;
        std::vector<double> semitones;
    } cases[] = { { 1.0, { 0.0, 12.0, -12.0, 7.0 } }, { 1.5, { 7.0, 0.0 } } };

    for (const auto& c : cases)
    {
        PreRender fixture;
        fixture.setSlices (*fixture.chain->getPitchSequencer(), c.semitones);
        const auto out = fixture.render (c.stretch);
        ASSERT_EQ ((int) out.size(), (int) std::nearbyint (sampleLength * c.stretch)) << c.stretch;

        // Each slice is measured over its middle half, away from the engine's transition.
        const size_t slice = out.size() / c.semitones.size();

        for (size_t k = 0; k < c.semitones.size(); ++k)
        {
            const size_t first = k * slice + slice / 4;
            const double expected = toneHz * std::pow (2.0, c.semitones[k] / 12.0);
            const double measured = velorin::test::zeroCrossingFrequency (out, first, slice / 2) * rate;
            EXPECT_NEAR (centsBetween (measured, expected), 0.0, 5.0) << "stretch " << c.stretch << ", slice " << k;
            EXPECT_NEAR (velorin::test::fitSine (out, first, slice / 2, measured / rate).amplitude, 0.5, 0.1)
                << "stretch " << c.stretch << ", slice " << k;
        }
    }
}

TEST (LoopPreRender, SevenSemitonesUpAreAFifthInEveryModeAndAtEveryStretch)
{
    // The engines round stretch x pitch to whole hops; what the loop hears must still be the
    // pitch asked for, in every mode the render offers.
    const double fifth = toneHz * std::pow (2.0, 7.0 / 12.0);

    for (const char* mode : { "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient" })
        for (const double stretch : { 0.5, 1.25, 2.0 })
        {
            SCOPED_TRACE (testing::Message() << mode << ", stretch " << stretch);
            PreRender fixture;
            fixture.chain->getDuctaraSource()->getParameter ("ductaraProcMode")->getValue()->setString (mode);
            fixture.chain->getPitchXyModeParameter()->getValue()->setFloat (7.0);
            const auto out = fixture.render (stretch);
            ASSERT_EQ ((int) out.size(), (int) std::nearbyint (sampleLength * stretch));

            const size_t first = out.size() / 4;
            const double measured = velorin::test::zeroCrossingFrequency (out, first, out.size() / 2) * rate;
            EXPECT_NEAR (centsBetween (measured, fifth), 0.0, 1.0);
        }
}

TEST (LoopPreRender, SliceValuesAddToTheBaseAndCountAsSettings)
{
    PreRender fixture;
    auto& chain = *fixture.chain;
    const auto neutralText = chain.getRenderStateText();
    EXPECT_TRUE (fixture.render (1.0).empty()) << "neutral slices: the loaded sample is played as it is";

    // Slice + xyMode + fine for the pitch: 5 + 7 semitones is an octave.
    fixture.setSlices (*chain.getPitchSequencer(), { 5.0 });
    chain.getPitchXyModeParameter()->getValue()->setFloat (7.0);
    const auto octave = fixture.render (1.0);
    ASSERT_FALSE (octave.empty());
    EXPECT_NEAR (centsBetween (velorin::test::zeroCrossingFrequency (octave, 11025, 22050) * rate, 2.0 * toneHz), 0.0, 5.0);
    chain.getPitchXyModeParameter()->getValue()->setFloat (0.0);

    // Either sequencer's slice values change the key's text and ask for a render.
    const auto pitchText = chain.getRenderStateText();
    EXPECT_NE (pitchText, neutralText);
    fixture.setSlices (*chain.getPitchSequencer(), { 0.0 });
    const auto flatText = chain.getRenderStateText();
    EXPECT_NE (flatText, pitchText);
    EXPECT_FALSE (chain.needsProcessing());

    fixture.setSlices (*chain.getFormantSequencer(), { 1.0, 1.25 });
    EXPECT_NE (chain.getRenderStateText(), flatText);
    EXPECT_TRUE (chain.needsProcessing());
}

TEST (LoopPreRender, TheLoopReachesThePitchAndFormantSlicesByName)
{
    VelorinLoopPtr loop (new VelorinLoop (nullptr, 1024));
    auto* source = dynamic_cast<VelorinSampleAudioSource*> (loop->getMemorySource());
    ASSERT_NE (source, nullptr);
    auto* chain = source->getPreRenderChain();

    // A grid and a slice value written through the loop arrive in the chain's sequencers.
    for (auto* sequencer : chain->getSliceSequencers())
    {
        const auto name = sequencer->getTargetParameter()->getName();
        auto* mode = loop->getControllable()->getParameter (name + ".snapMode");
        auto* slices = loop->getControllable()->getParameter (name + ".slices");
        ASSERT_NE (mode, nullptr) << name;
        ASSERT_NE (slices, nullptr) << name;

        mode->getValue()->setInt (4);
        EXPECT_EQ (sequencer->getSlicesParameter()->getValueList()->size(), 4) << name;
        slices->getValue()->setFloat (0.75);
        EXPECT_DOUBLE_EQ (sequencer->getSlicesParameter()->getValue()->getFloat(), 0.75) << name;
    }
}
