#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoopMixer.h"
#include "audio/engine/VelorinPrelistenChain.h"
#include "settings/VelorinSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 128;
constexpr int sampleLength = 88200; // four beats at 120 bpm

/** One 128-frame block of the loop mixer with no loop playing and the audition playing a
    120 bpm loop synced to master tempo 90 (stretch active); with the argument 1 the audition's
    pitch correction is on as well. */
void auditionMixBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    engine->getMasterBpmParameter()->getValue()->setFloat (90.0);
    auto prelisten = engine->getPrelistenChain();
    prelisten->setSyncToMaster (true);

    const auto file = juce::File::createTempFile ("01drm120_Bench_a_1.wav");
    {
        juce::AudioBuffer<float> sine (2, sampleLength);
        for (int i = 0; i < sampleLength; ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 44100.0));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (sine, 0, sampleLength);
    }

    prelisten->getPrelistenSource()->loadSample (file.getFullPathName());
    prelisten->onSampleLoaded (file.getFullPathName());
    prelisten->getCorvelSource()->getParameter ("corvel.isEnabled")->getValue()->setBool (state.range (0) != 0);

    auto& mixer = *engine->getLoopMixer();
    mixer.prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        mixer.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    mixer.releaseResources();
    engine = nullptr;
    file.deleteFile();
}
} // namespace

BENCHMARK (auditionMixBlock)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
