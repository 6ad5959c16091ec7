// What a shortcut value saves the audio thread over reading a parameter through its value object,
// and what a write costs that informs synchronous listeners.

#include "params/ParameterHandles.h"
#include "params/ParameterTypes.h"
#include "params/ShortcutValues.h"
#include "params/ValueModifiers.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace kvoxControllableLib;

namespace
{
struct Gain
{
    explicit Gain (bool inDecibels)
    {
        if (inDecibels)
            handle.def->setValueModifier (new LogarithmicValueModifier (10.0, 20.0, 1.0));

        handle.maximum.set (1.0e6);
        handle = 0.5;
        shortcut.attachTo (handle.def->getValue());
    }

    kvoxControllableHandle::FloatParamDefHandle handle { "gain" };
    FloatShortcutValue shortcut;
};

void readThroughValue (benchmark::State& state)
{
    Gain gain (state.range (0) != 0);
    auto* value = gain.handle.def->getValue();

    for (auto _ : state)
        benchmark::DoNotOptimize (value->getFloat());
}

void readThroughShortcut (benchmark::State& state)
{
    Gain gain (state.range (0) != 0);

    for (auto _ : state)
        benchmark::DoNotOptimize (gain.shortcut.get());
}

void writeThroughValue (benchmark::State& state)
{
    Gain gain (state.range (0) != 0);
    auto* value = gain.handle.def->getValue();
    double x = 0.25;

    for (auto _ : state)
    {
        value->setFloat (x);
        x = x == 0.25 ? 0.5 : 0.25;
    }
}

void writeThroughShortcut (benchmark::State& state)
{
    Gain gain (state.range (0) != 0);
    double x = 0.25;

    for (auto _ : state)
    {
        gain.shortcut.set (x);
        x = x == 0.25 ? 0.5 : 0.25;
    }
}
struct CountingListener : kvoxControllableAPI::ParameterChangeListener
{
    void parameterChanged (kvoxControllableAPI::ParameterPtr) override { ++calls; }
    int calls = 0;
};

// A timeline's time, written by the audio thread every block, informs the timeline itself.
void writeToSynchronousListeners (benchmark::State& state)
{
    Gain gain (false);
    std::vector<CountingListener> listeners ((size_t) state.range (0));

    for (auto& listener : listeners)
        gain.handle.def->addListener (&listener, true);

    double x = 0.25;

    for (auto _ : state)
    {
        gain.shortcut.set (x);
        x = x == 0.25 ? 0.5 : 0.25;
    }

    for (auto& listener : listeners)
        gain.handle.def->removeListener (&listener, true);
}
} // namespace

// Argument: 0 without a modifier, 1 with a decibel modifier.
BENCHMARK (readThroughValue)->Arg (0)->Arg (1);
BENCHMARK (readThroughShortcut)->Arg (0)->Arg (1);
BENCHMARK (writeThroughValue)->Arg (0)->Arg (1);
BENCHMARK (writeThroughShortcut)->Arg (0)->Arg (1);

// Argument: the number of synchronous listeners.
BENCHMARK (writeToSynchronousListeners)->Arg (1)->Arg (3);
