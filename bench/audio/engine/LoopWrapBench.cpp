#include "audio/engine/VelorinLoopPreRender.h"

#include "tests/common/WrapMeasure.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double rate = 44100.0;
constexpr int sampleLength = 44100;

const char* const modes[] = { "Pro V3", "Efficient V3", "Pro", "Efficient", "Transient" };
constexpr double stretches[] = { 1.2, 2.0, 1.25, 0.8, 0.5 }; // 120 to 100 bpm, then tempo ratios 0.5 to 2

/**
    One render of a second of sine as a loop, in mode (index into modes) at stretch (index into
    stretches) and frequency (Hz): what its wrap sounds like. The counters give the level change
    across the wrap (dB, one period's RMS against the loop's usual level) and the largest step
    around it over the largest step elsewhere (1: the phase runs on). The time is the render's.
*/
void renderedLoopWrap (benchmark::State& state)
{
    const char* mode = modes[state.range (0)];
    const double stretch = stretches[state.range (1)];
    const double frequency = (double) state.range (2);

    auto forward = std::make_unique<PreparedSample::Buffer> (2, sampleLength);

    for (int i = 0; i < sampleLength; ++i)
        for (int c = 0; c < 2; ++c)
            forward->setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

    auto reversed = std::make_unique<PreparedSample::Buffer> (*forward);
    PreparedSample::Ptr source (new PreparedSample (std::move (forward), std::move (reversed)));

    VelorinLoopPreRenderChain chain (nullptr, nullptr);
    juce::ReferenceCountedObjectPtr<VelorinLoopPreRenderJob> job (new VelorinLoopPreRenderJob (nullptr, &chain));
    chain.getDuctaraSource()->getParameter ("ductaraProcMode")->getValue()->setString (mode);
    chain.getStretchFactorParameter()->getValue()->setFloat (stretch);

    velorin::test::WrapMeasure wrap;

    for (auto _ : state)
    {
        chain.setSourceSample ("/loops/sine.wav", source);
        job->work (nullptr);
        auto result = job->getResultSample();
        job->releaseResultSample();

        if (result != nullptr)
        {
            const auto& buffer = result->getForwardBuffer();
            const std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
            wrap = velorin::test::measureWrap (left, (int) std::lround (rate / frequency));
        }
    }

    state.counters["wrapDb"] = wrap.levelChangeDb;
    state.counters["stepRatio"] = wrap.stepRatio;
    state.SetLabel (juce::String (mode).toStdString() + ", stretch " + juce::String (stretch, 2).toStdString() + ", "
                    + std::to_string ((int) frequency) + " Hz");
}
} // namespace

// 441 Hz (a quarter period short of whole periods at 1.25) and 400 Hz (whole periods at every
// stretch).
BENCHMARK (renderedLoopWrap)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 }, { 441, 400 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
