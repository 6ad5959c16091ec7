/*
 * Renders short blocks through the engine's master chain while one host parameter at a time sits
 * at its minimum, default or maximum, and requires that each block returns with finite samples. An
 * empty slot and a loaded one are both triggered and released, in gate and toggle mode and at two
 * velocities. A watchdog thread runs alongside: the render loop ticks it after each block, and a
 * minute without a tick aborts the program. The block total at the end confirms that no
 * combination was cut short.
 */
#include "tests/audio/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace
{
/**
    Aborts the test program, naming the case, when no block has returned for a minute: a render
    that never returns cannot fail a test any other way. The minute leaves room for any machine.
*/
class RenderWatchdog
{
public:
    RenderWatchdog()
        : thread ([this] {
              std::unique_lock<std::mutex> held (mutex);

              while (! finished)
              {
                  // The mutex is held except while waiting, so no tick can slip in between this
                  // copy and the wait. Comparing with the copy also ignores spurious wake-ups;
                  // wait_for returns false when 60 seconds pass with neither a tick nor the end.
                  const auto before = ticks;

                  if (! wake.wait_for (held, std::chrono::seconds (60), [&] { return finished || ticks != before; }))
                  {
                      std::fprintf (stderr, "A block did not return: %s\n", label.c_str());
                      std::abort();
                  }
              }
          })
    {
    }

    ~RenderWatchdog()
    {
        {
            // Set under the mutex so the thread can't test the flag, miss the change and then
            // sleep through the notification. The join that follows keeps the members alive until
            // the thread has left them.
            const std::lock_guard<std::mutex> held (mutex);
            finished = true;
        }

        wake.notify_all();
        thread.join();
    }

    void tick (const std::string& newLabel)
    {
        {
            const std::lock_guard<std::mutex> held (mutex);
            label = newLabel;
            ++ticks;
        }

        wake.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::string label = "starting";
    long ticks = 0;
    bool finished = false;
    // Must stay the last member: the thread starts in the constructor and uses the mutex, label
    // and counters at once, so they have to be initialised before it.
    std::thread thread;
};

/** The host parameters of a slot, as the plug-in publishes them. */
const char* const hostParameters[] = { "nextBeginLoop",         "nextLoopLength", "gain.xyMode",
                                       "balance.xyMode",        "filterFrequency.xyMode",
                                       "filterQ.xyMode",        "globalReverse",  "resamplingRatio.xyMode",
                                       "resamplingRatio.fine" };
} // namespace

TEST (BoundedRender, EveryHostParameterAtItsLimitsLetsEveryBlockReturn)
{
    velorin::test::ScopedRealtimeStretching realtime (true);
    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    auto* chain = engine->getMasterChain();
    chain->getMasterBpmParameter()->getValue()->setFloat (120.0);

    // Slot 0 stays empty (note 36, where the fault was found); slot 1 holds a sine.
    auto& loaded = *engine->getLoops()[1];
    // 0.0628 radians per sample make a period of about 100 samples, or 441 Hz at 44.1 kHz, and
    // 22050 samples last half a second.
    velorin::test::giveLoopSample (loaded, 22050, [] (int i) { return 0.5f * std::sin (0.0628f * (float) i); });

    auto* toggleMode = engine->getControllable()->getParameter ("master.triggerPlayMode");
    ASSERT_NE (toggleMode, nullptr);
    chain->prepareToPlay (128, 44100.0);

    juce::AudioBuffer<float> block (2, 128);
    RenderWatchdog watchdog;
    int blocks = 0;

    // A failed ASSERT inside this lambda leaves the lambda and not the test, so later cases still
    // run and the block total may then fall short.
    const auto renderBlocks = [&] (int count, const std::string& label) {
        for (int b = 0; b < count; ++b)
        {
            block.clear();
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (block));
            watchdog.tick (label);
            ++blocks;

            for (int c = 0; c < block.getNumChannels(); ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << label;
        }
    };

    for (int slot : { 0, 1 })
    {
        auto& loop = *engine->getLoops()[slot];

        for (const char* name : hostParameters)
        {
            auto* parameter = loop.getControllable()->getParameter (name);
            ASSERT_NE (parameter, nullptr) << name;
            const double initial = parameter->getValue()->getFloat();
            // A parameter without a minimum or maximum is tried at 0 or 1 instead.
            const double values[] = { parameter->getMinimum() != nullptr ? parameter->getMinimum()->getFloat() : 0.0,
                                      parameter->getDefaultValue()->getFloat(),
                                      parameter->getMaximum() != nullptr ? parameter->getMaximum()->getFloat() : 1.0 };

            for (double value : values)
            {
                for (bool toggle : { false, true })
                {
                    for (float velocity : { 100.0f / 127.0f, 1.0f }) // a note, a click
                    {
                        const std::string label = "slot " + std::to_string (slot) + " " + name + " = "
                                                  + std::to_string (value) + (toggle ? " toggle" : " gate")
                                                  + (velocity < 1.0f ? " note" : " click");
                        toggleMode->getValue()->setBool (toggle);
                        parameter->getValue()->setFloat (value);

                        loop.requestTrigger (true, velocity);
                        renderBlocks (6, label + " start");
                        // Gate mode releases with false. Toggle mode asks for the opposite of the
                        // loop's present state, so the request is a change whichever state the
                        // first one left.
                        loop.requestTrigger (toggle ? ! loop.isTriggerOn() : false, velocity);
                        renderBlocks (6, label + " release");
                    }
                }
            }

            // Puts the value back so that the next parameter is tested on its own.
            parameter->getValue()->setFloat (initial);
        }
    }

    // Two slots, 9 parameters, 3 values, 2 modes, 2 velocities and 6 + 6 blocks make 2592. Adding
    // a host parameter means changing the 9.
    EXPECT_EQ (blocks, 2 * 9 * 3 * 2 * 2 * 12);
    chain->releaseResources();
    velorin::test::clearLoopSamples (*engine);
}
