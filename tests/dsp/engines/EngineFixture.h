#pragma once

#include <cstddef>
#include <memory>
#include <vector>

/**
    The engine test fixture: drives an engine as the player does (the output frames it wants,
    exactly the input asked for, the stretch and pitch set again after every reset) and
    records what the checks need. Engines are reached through EngineAdapter so that every
    engine generation can reuse it.
*/
namespace velorin::test
{
using Channels = std::vector<std::vector<float>>;

class EngineAdapter
{
public:
    virtual ~EngineAdapter() = default;
    /** Input frames for the next block of numOutput frames. */
    virtual int getInputFramesNeeded (int numOutput) = 0;
    virtual int processFrames (const float* const* input, int numInput, float* const* output) = 0;
    /** The formant factor, then the exact stretch and the pitch written back (no glide); 0 or
        the engine's refusal. */
    virtual int setStretchPitch (float stretch, float& pitch) = 0;
    virtual int reset() = 0;
    /** Remaining output at the end of the stream, or -1. */
    virtual int flushOutput (float* const* output) = 0;
    virtual int getFftSize() = 0;
    /** Reads from an internal FIFO that found fewer frames than asked (none expected). */
    virtual int getShortReads() = 0;

    /** The formant factor setStretchPitch sets first (1 unless changed). */
    float formant = 1.0f;
};

/** A generation-3 engine from its factory. */
std::unique_ptr<EngineAdapter> makeGenerationThree (int mode, double sampleRate, int channels = 2,
                                                    int maxFramesPerCall = 128, float minFactor = 0.1f);

/** A generation-2 engine from its factory. */
std::unique_ptr<EngineAdapter> makeGenerationTwo (int mode, double sampleRate, int channels = 2,
                                                  int maxFramesPerCall = 128);

struct EngineRun
{
    Channels output;
    std::vector<double> drift; // per block: input consumed - output produced / stretch
    float pitch = 1.0f;        // as written back
    bool allZero = true;       // every processFrames answered 0
    int allocations = 0;       // heap allocations and locks seen from the first block on
    int locks = 0;
    long long vectorBytes = 0; // vector-library allocations from the first block on
    int shortReads = 0;
    std::size_t consumed = 0; // input frames given
};

/** Sets stretch and pitch, then runs blocks of blockSize frames while the input lasts. */
EngineRun runEngine (EngineAdapter& engine, const Channels& input, float stretch, float pitch, int blockSize = 128);

/** As runEngine, then ends the stream: one last block with the rest of the input padded with
    silence, then flushes until -1 and appends what it gives; flushBlocks gets the size of
    every flushed block. */
EngineRun runAndFlush (EngineAdapter& engine, const Channels& input, float stretch, float pitch,
                       std::vector<int>& flushBlocks, int blockSize = 128);
} // namespace velorin::test
