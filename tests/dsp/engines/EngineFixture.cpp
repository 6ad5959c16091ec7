/*
 * Wraps the two engine interfaces in one EngineAdapter and runs signals through it while recording
 * output, drift, allocations and locks. The factories create an engine and hand it to its adapter,
 * which destroys it. runEngine sets the stretch and pitch, sizes all its storage, then feeds
 * blocks under a RealTimeProbe until the input runs short. runAndFlush continues from where that
 * run stopped, with a padded last block and the flush, so it relies on the consumed count and on
 * the engine's state being left as they were.
 */
#include "EngineFixture.h"

#include "dsp/engines/CductaraSOLO.h"
#include "dsp/engines/DuctaraPro.h"
#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/VezerazuVAZEZ3.h"
#include "dsp/engines/DuctaraV3.h"
#include "dsp/engines/DuctaraCoreBase.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <algorithm>

namespace velorin::test
{
namespace
{
// Takes over the engine passed in and destroys it through the interface's own function, not with
// delete.
class GenerationThreeAdapter final : public EngineAdapter
{
public:
    explicit GenerationThreeAdapter (CDuctaraProV3If* newEngine) : engine (newEngine) {}
    ~GenerationThreeAdapter() override { CDuctaraProV3If::destroyInstance (engine); }

    int getInputFramesNeeded (int numOutput) override { return engine->getInputFramesNeeded (numOutput); }
    int processFrames (const float* const* input, int numInput, float* const* output) override
    {
        return engine->processFrames (input, numInput, output);
    }
    int setStretchPitch (float stretch, float& pitch) override
    {
        // The formant is passed on here and nowhere else, so a change to the field takes effect at
        // the next setStretchPitch. Its result is not part of the answer.
        engine->setFormantFactor (formant);
        return engine->setStretchPitchFitPitch (stretch, pitch, false);
    }
    int reset() override { return engine->reset(); }
    int flushOutput (float* const* output) override { return engine->flushOutput (output); }
    int getFftSize() override
    {
        // The monophonic engine reads up to 2.5 blocks ahead and its grains make the output
        // follow the input in steps of a period: its band is 4 blocks.
        if (auto* monophonic = dynamic_cast<VezerazuVAZEZ3*> (engine))
            return 4 * monophonic->getCore().getBlock();
        // Reached only for engines that are not monophonic; facade() needs a CDuctaraProV3.
        return facade().getCore()->getFftSize();
    }
    int getShortReads() override
    {
        // The type is tested first because facade() dereferences its cast; other engines report 0.
        return dynamic_cast<CDuctaraProV3*> (engine) != nullptr ? facade().getEngine().getShortReads() : 0;
    }

private:
    // Precondition: the engine is a CDuctaraProV3. For another type the cast gives null.
    CDuctaraProV3& facade() { return *dynamic_cast<CDuctaraProV3*> (engine); }
    CDuctaraProV3If* engine;
};

/** A generation-2 engine: the same operations on CDuctaraProIf. */
class GenerationTwoAdapter final : public EngineAdapter
{
public:
    GenerationTwoAdapter (CDuctaraProIf* newEngine, double newRate) : engine (newEngine), rate (newRate) {}
    ~GenerationTwoAdapter() override { CDuctaraProIf::destroyInstance (engine); }

    int getInputFramesNeeded (int numOutput) override { return engine->getInputFramesNeeded (numOutput); }
    int processFrames (const float* const* input, int numInput, float* const* output) override
    {
        return engine->processFrames (input, numInput, output);
    }
    int setStretchPitch (float newStretch, float& pitch) override
    {
        engine->setFormantFactor (formant);
        const int result = engine->setStretchPitchFitPitch (newStretch, pitch, false);
        // Remembered only when accepted, and with the pitch as written back, so that getFftSize
        // describes the setting the engine really runs with. A reset does not clear them.
        if (result == 0)
        {
            stretch = newStretch;
            lastPitch = pitch;
        }
        return result;
    }
    int reset() override { return engine->reset(); }
    int flushOutput (float* const* output) override { return engine->flushOutput (output); }
    /** The frame of the engines at this rate (their block doubles with the rate band). The
        monophonic engine reads max (1, pitch) x block / min (1, stretch) ahead: its band is
        four of those. */
    int getFftSize() override
    {
        // At pitch 1.5 and stretch 0.5 this is 4 x 1.5 / 0.5 = 12 blocks. A pitch below 1 or a
        // stretch above 1 does not shrink it below 4.
        if (auto* monophonic = dynamic_cast<CductaraSOLO*> (engine))
            return static_cast<int> (4.0f * static_cast<float> (monophonic->getCore().getBlock()) * std::max (1.0f, lastPitch)
                                     / std::min (1.0f, stretch));
        // The limits belong to the upper band: 22050 Hz gives 2048, 32000 to below 64000 gives
        // 4096, and 64000 itself gives 8192.
        return rate < 32000.0 ? 2048 : rate < 64000.0 ? 4096 : 8192;
    }
    int getShortReads() override { return 0; }

private:
    CDuctaraProIf* engine;
    double rate;
    // Both start at 1, so getFftSize can be used before the first setting.
    float stretch = 1.0f, lastPitch = 1.0f;
};

/** Pointers to every channel at an offset. */
template <typename T, typename Vectors>
std::vector<T*> pointersAt (Vectors& channels, std::size_t offset)
{
    // T is named apart from the container so that const pointers can be made from writable
    // channels. The pointers hold until a channel is resized.
    std::vector<T*> pointers;
    for (auto& c : channels)
        pointers.push_back (c.data() + offset);
    return pointers;
}
} // namespace

// Answers null when the engine refuses the arguments, so a caller can test for an unsupported
// setup.
std::unique_ptr<EngineAdapter> makeGenerationThree (int mode, double sampleRate, int channels, int maxFramesPerCall,
                                                    float minFactor)
{
    CDuctaraProV3If* engine = nullptr;
    if (CDuctaraProV3If::createInstance (engine, maxFramesPerCall, channels, static_cast<float> (sampleRate), mode,
                                         minFactor)
        != 0)
        return nullptr;
    return std::make_unique<GenerationThreeAdapter> (engine);
}

std::unique_ptr<EngineAdapter> makeGenerationTwo (int mode, double sampleRate, int channels, int maxFramesPerCall)
{
    CDuctaraProIf* engine = nullptr;
    if (CDuctaraProIf::createInstance (engine, maxFramesPerCall, channels, static_cast<float> (sampleRate), mode) != 0)
        return nullptr;
    return std::make_unique<GenerationTwoAdapter> (engine, sampleRate);
}

EngineRun runEngine (EngineAdapter& engine, const Channels& input, float stretch, float pitch, int blockSize)
{
    EngineRun run;
    run.pitch = pitch;
    // A refused setting returns with an empty output and allZero false. run.pitch goes in by
    // reference and comes back as the engine adjusted it.
    if (engine.setStretchPitch (stretch, run.pitch) != 0)
    {
        run.allZero = false;
        return run;
    }

    // The first channel sets the length, so there must be at least one channel and the others must
    // not be shorter.
    const std::size_t length = input[0].size();
    // Room for every block the input can feed (at least one input frame per block is needed
    // only on average, so allow for the stretch and a margin).
    const std::size_t maxBlocks = static_cast<std::size_t> (static_cast<double> (length) * stretch / blockSize) + 64;
    // Allocated in full before the probe starts, since growing it in the loop would be counted
    // against the engine. For 88200 frames at stretch 1.25 and blocks of 128 there is room for 861
    // + 64 = 925 blocks.
    run.output.assign (input.size(), std::vector<float> (maxBlocks * static_cast<std::size_t> (blockSize)));
    // For the same reason: the push_back in the loop must not allocate.
    run.drift.reserve (maxBlocks);
    std::size_t consumed = 0, produced = 0;
    std::vector<const float*> in (input.size());
    std::vector<float*> out (input.size());

    long long bytesAtFirstBlock = 0;
    {
        RealTimeProbe probe;
        for (std::size_t block = 0; block < maxBlocks; ++block)
        {
            const int need = engine.getInputFramesNeeded (blockSize);
            // Stops without processing when the engine refuses to answer or wants more than is
            // left. The remainder stays unread for runAndFlush.
            if (need < 0 || consumed + static_cast<std::size_t> (need) > length)
                break;
            for (std::size_t c = 0; c < input.size(); ++c)
            {
                // The engine reads and writes the long buffers in place, with no copy in between.
                in[c] = input[c].data() + consumed;
                out[c] = run.output[c].data() + produced;
            }
            const int result = engine.processFrames (in.data(), need, out.data());
            // The baseline is taken after the first block, so vector-library memory set up by that
            // call is left out of vectorBytes. The probe does count the first block.
            if (block == 0)
                bytesAtFirstBlock = kvoxfGetAllocatedBytes();
            // Once false it stays false, whatever later calls answer.
            run.allZero = run.allZero && result == 0;
            // Both counts advance even after a failed call, which keeps later blocks at their
            // place in the output.
            consumed += static_cast<std::size_t> (need);
            produced += static_cast<std::size_t> (blockSize);
            // The input held ahead of the output: with 3584 frames in and 128 out at stretch 2 it
            // is 3584 - 64 = 3520. A steady value means that the timing does not wander.
            run.drift.push_back (static_cast<double> (consumed) - static_cast<double> (produced) / stretch);
        }
        // Read before the probe's scope ends and before the clean-up below.
        run.allocations = probe.getAllocations();
        run.locks = probe.getLocks();
    }
    run.vectorBytes = kvoxfGetAllocatedBytes() - bytesAtFirstBlock;
    // Cuts off the room that was reserved but not filled.
    for (auto& c : run.output)
        c.resize (produced);
    run.shortReads = engine.getShortReads();
    run.consumed = consumed;
    return run;
}

EngineRun runAndFlush (EngineAdapter& engine, const Channels& input, float stretch, float pitch,
                       std::vector<int>& flushBlocks, int blockSize)
{
    auto run = runEngine (engine, input, stretch, pitch, blockSize);
    Channels block (input.size(), std::vector<float> (static_cast<std::size_t> (blockSize)));
    auto pointers = pointersAt<float> (block, 0);
    // The stream ends as a player ends it: the input left over (less than one call asks for)
    // goes in with one last call, padded with silence, then the flush.
    const std::size_t consumed = run.consumed;
    // Asked again because the request that ended runEngine was not followed by a processFrames.
    const int need = engine.getInputFramesNeeded (blockSize);
    // Skipped if the setting or a call failed, or if no input is left; a block of pure silence
    // would only lengthen the output.
    if (run.allZero && need > 0 && consumed < input[0].size())
    {
        Channels last (input.size(), std::vector<float> (static_cast<std::size_t> (need), 0.0f));
        // Copies at most `need` frames and not past the end of the input; the zeros behind them
        // are the padding.
        for (std::size_t c = 0; c < input.size(); ++c)
            std::copy (input[c].begin() + static_cast<long> (consumed),
                       input[c].begin() + static_cast<long> (std::min (input[c].size(), consumed + static_cast<std::size_t> (need))),
                       last[c].begin());
        auto in = pointersAt<const float> (last, 0);
        if (engine.processFrames (in.data(), need, pointers.data()) == 0)
            for (std::size_t c = 0; c < input.size(); ++c)
                run.output[c].insert (run.output[c].end(), block[c].begin(), block[c].end());
    }
    // The limit ends the loop for an engine that does not answer -1.
    for (int guard = 0; guard < 100000; ++guard)
    {
        const int frames = engine.flushOutput (pointers.data());
        // Stored before the test, so a complete flush leaves -1 as the last entry, which callers
        // check.
        flushBlocks.push_back (frames);
        if (frames < 0)
            break;
        // Appends only the frames reported, as the last block may be partly filled.
        for (std::size_t c = 0; c < input.size(); ++c)
            run.output[c].insert (run.output[c].end(), block[c].begin(), block[c].begin() + frames);
    }
    return run;
}
} // namespace velorin::test
