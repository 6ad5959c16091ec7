#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinMasterChain.h"
#include "settings/VelorinSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int blockSize = 128;
constexpr int sampleLength = 88200;

/** One 128-frame block of the master chain with all 72 loops playing a two-second sine from
    memory; output tempo 120 (stretch bypassed) or 90 (stretch active, "Pro"). */
void masterChainBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto* settings = VelorinSettings::getInstance();
    settings->enableMasterRealtimeStretching.set (true);

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);
    chain->getOutputBpmParameter()->getValue()->setFloat ((double) state.range (0));

    for (auto* loop : engine->getLoops())
    {
        auto* buffer = new juce::AudioBuffer<float> (2, sampleLength);

        for (int i = 0; i < sampleLength; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer->setSample (ch, i, 0.01f * (float) std::sin (0.0628 * i * (1 + loop->getLoopIndex() % 7)));

        loop->getMemorySource()->setBuffer (buffer, true);
        loop->getPlayingParameter()->getValue()->setBool (true);
    }

    chain->prepareToPlay (blockSize, 44100.0);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    chain->releaseResources();

    for (auto* loop : engine->getLoops())
        loop->getMemorySource()->setBuffer (nullptr, true);
}
} // namespace

BENCHMARK (masterChainBlock)->Arg (120)->Arg (90)->Unit (benchmark::kMicrosecond);
