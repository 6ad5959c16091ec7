// From a click on the prelisten bar's play button to the first block of the engine's output that is
// not silent: the click's message, the hand-over to the loader thread, the load of a one-second
// sine and the first rendered block that carries it. Blocks of 512 frames are rendered back to back
// while the message loop runs, so the figure is the latency of the path, not of a device's period.
// Run under a display (scripts/with-display).

#include "bench/BenchMain.h"
#include "audio/engine/VelorinEngine.h"
#include "gui/browser/BrowserPrelistenArea.h"
#include "gui/browser/BrowserScreen.h"
#include "tools/engine-player/EnginePlayer.h"
#include "ui/toolkit/binding/ControllableComponentConnector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

/** A block whose RMS is above this carries the sine (played at about 0.35 RMS). */
constexpr double audibleRms = 1.0e-3;

/** Safety stop for one measurement: blocks rendered before the run is called failed. */
constexpr int maxBlocks = 200000;

struct PrelistenSetup
{
    PrelistenSetup()
    {
        sine = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velorin-bench-prelisten-" + juce::Uuid().toString() + ".wav");
        writeStereoWav (sine, (int) sampleRate, [] (int i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / (float) sampleRate); });

        screen.setBounds (0, 0, 1000, 800);
        screen.connectParameters();
        screen.getPrelistenArea().connectParameters (*connector, player);
        player.getEngine().getAudioSource()->prepareToPlay (blockSize, sampleRate);
        screen.getPrelistenArea().setSelectedSample (sine.getFullPathName(), 0);
    }

    ~PrelistenSetup()
    {
        connector->disconnectAll();
        player.releaseEngine();
        sine.deleteFile();
    }

    /** Renders one block; its RMS. */
    double renderBlock()
    {
        block.clear();
        player.getEngine().getAudioSource()->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
        return (double) block.getRMSLevel (0, 0, blockSize);
    }

    juce::String playingUrl()
    {
        auto* prelisten = player.getEngine().getPrelistenControllable();
        auto* url = prelisten != nullptr ? prelisten->getParameter ("sampleUrl") : nullptr;
        return url != nullptr ? url->getValue()->getString() : juce::String();
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    EnginePlayer player;
    kvoxControllableToolbox::ControllableComponentConnector::Ptr connector { new kvoxControllableToolbox::ControllableComponentConnector() };
    BrowserScreen screen { player.getEngine() };
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::File sine;
};

void clickToFirstAudibleBlock (benchmark::State& state)
{
    PrelistenSetup s;
    auto& area = s.screen.getPrelistenArea();

    for (auto _ : state)
    {
        // Silence first: prelistening off and the chain emptied.
        area.setPrelistenEnabled (false);
        for (int guard = 0; guard < 10000 && s.playingUrl().isNotEmpty(); ++guard)
            PrelistenSetup::pump (1);
        for (int i = 0; i < 8; ++i)
            s.renderBlock();

        const auto start = std::chrono::steady_clock::now();
        area.getPlaySampleButton().triggerClick();
        bool heard = false;

        for (int blocks = 0; blocks < maxBlocks && ! heard; ++blocks)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            heard = s.renderBlock() > audibleRms;
        }

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        if (! heard)
        {
            state.SkipWithError ("the sample was never heard");
            break;
        }

        state.SetIterationTime (elapsed.count());
    }
}
} // namespace

BENCHMARK (clickToFirstAudibleBlock)->UseManualTime()->Unit (benchmark::kMillisecond);
