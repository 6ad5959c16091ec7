#pragma once

#include "dsp/corvel/CorvelIf.h"

#include <functional>
#include <memory>
#include <vector>

namespace velorin::test
{
using Channels = std::vector<std::vector<float>>;

/** Owns an engine instance and destroys it through the factory. */
struct EngineHandle
{
    EngineHandle (int maxBlockSize, float sampleRate, int numChannels);
    ~EngineHandle();
    CorvelIf* operator->() const { return engine; }
    CorvelIf* engine = nullptr;
};

/**
    Runs input through the engine the way a host that honours getNumInputFramesNeeded does:
    each call feeds what the engine asks for (nextBlockSize picks the block size of each call),
    then flushes until nothing more comes. Returns everything the engine delivered.
*/
Channels runEngine (CorvelIf& engine, const Channels& input, const std::function<int (int call)>& nextBlockSize);

/** The power-weighted mean frequency, Hz, of signal[first, first + count) between lowHz and
    highHz (Hann-windowed DFT on a 0.05 Hz grid): the mean fundamental of a tone with vibrato. */
double meanFrequency (const std::vector<float>& signal, double sampleRate, size_t first, size_t count, double lowHz, double highHz);
} // namespace velorin::test
