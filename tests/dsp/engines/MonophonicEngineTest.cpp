/*
 * Drives four monophonic engine modes, two per generation, with synthetic tones and checks pitch,
 * duration, level, refusals, flushing, repeatability and memory use. A small wrapper hides which
 * generation is in use, and one render loop feeds it: ask how many input frames the next block
 * needs, supply exactly that many, then collect the block. The order matters, because the request
 * also sets the output length of the process call that follows. Flushing comes last and drains
 * what the engine still holds. One test drives generation 2 through its factory interface instead,
 * with its own copy of the loop.
 */
#include "PsolaSignals.h"

#include "dsp/engines/CductaraSOLO.h"
#include "dsp/engines/EngineResults.h"
#include "dsp/engines/MonophonicEngine.h"
#include "dsp/engines/PSOLASynthesis.h"
#include "dsp/engines/PitchMarks.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace velorin::test;
using namespace velorin::test::psola;
using velorin::engines::MonophonicCore;

namespace
{
/** One monophonic mode: generation and mode number. */
struct Mode
{
    // Decides which of the two pointers in Engine is filled, and also which refusal code the
    // bad-factor checks expect.
    bool v3;
    int mode;
    const char* name;
    // Limits the output level check to the modes marked true; the others are held to pitch and
    // duration only.
    bool resamplesGrains;
};
// The order matters: some tests pick modes[1] and modes[3] by index because those are the two with
// resamplesGrains set.
const Mode modes[] = {
    { true, 3, "generation 3 mode 3", false },
    { true, 4, "generation 3 mode 4", true },
    { false, 4, "generation 2 mode 4", false },
    { false, 5, "generation 2 mode 5", true },
};

/** Either generation behind one small face, as the engine tests drive it. */
struct Engine
{
    // Exactly one of the two pointers is set, by the constructor. Every forwarder below tests v3
    // and otherwise dereferences v2.
    std::unique_ptr<MonophonicCore<true>> v3;
    std::unique_ptr<MonophonicCore<false>> v2;

    // Uses EXPECT because GoogleTest's ASSERT macros return from the function, which a constructor
    // cannot do. A failed init() is therefore recorded, but the caller still gets the object.
    Engine (const Mode& m, int channels, float rate, int maxFrames = 128)
    {
        if (m.v3)
        {
            v3 = std::make_unique<MonophonicCore<true>> (maxFrames, channels, rate, 0.05f, m.mode);
            EXPECT_EQ (v3->init(), errOk);
        }
        else
        {
            v2 = std::make_unique<MonophonicCore<false>> (maxFrames, channels, rate, 0.0f, m.mode);
            EXPECT_EQ (v2->init(), errOk);
        }
    }
    // Not a plain query: the engine takes n as the length of the next output block, so call it
    // before each process().
    int need (int n) { return v3 ? v3->getInputFramesNeeded (n) : v2->getInputFramesNeeded (n); }
    int process (const float* const* in, int n, float* const* out) { return v3 ? v3->processFrames (in, n, out) : v2->processFrames (in, n, out); }
    int flush (float* const* out) { return v3 ? v3->flushOutput (out) : v2->flushOutput (out); }
    int set (float stretch, float pitch) { return v3 ? v3->setStretchPitch (stretch, pitch) : v2->setStretchPitch (stretch, pitch); }
    int reset() { return v3 ? v3->reset() : v2->reset(); }
    CPitchMarksIf* marks() { return v3 ? v3->getMarks() : v2->getMarks(); }
};

// What one render produced. When failed is set, channels still holds the blocks finished before
// the failure.
struct Rendered
{
    std::vector<std::vector<float>> channels;
    // Counts the padding too, so it can end above the signal's length.
    size_t consumed = 0;
    bool failed = false;
    // Highest mark count seen after a processed block; the flush does not update it.
    int maxMarks = 0;
};

/** Renders a signal (the same on every channel, or per channel) in blocks of blockSize: exactly
    the frames asked for go in, silence after the signal's end; then the flush. */
Rendered render (Engine& engine, const std::vector<std::vector<float>>& input, int blockSize, bool flush = true,
                 size_t maxOutput = 1u << 22)
{
    // Needs at least one channel, and the others must be no shorter than input[0], whose length
    // rules the loop.
    const size_t channels = input.size();
    Rendered r;
    r.channels.resize (channels);
    std::vector<std::vector<float>> in (channels), out (channels, std::vector<float> (static_cast<size_t> (blockSize)));
    std::vector<const float*> inPtr (channels);
    std::vector<float*> outPtr (channels);
    // The output buffers never change size, so their pointers are taken once. The input buffers
    // are resized for each block, which may move them, so inPtr is refreshed inside the loop.
    for (size_t c = 0; c < channels; ++c)
        outPtr[c] = out[c].data();
    const size_t length = input[0].size();
    while (r.consumed < length && r.channels[0].size() < maxOutput)
    {
        // Asked anew for every block, since the count may differ from one block to the next.
        const int need = engine.need (blockSize);
        if (need < 0)
        {
            r.failed = true;
            return r;
        }
        for (size_t c = 0; c < channels; ++c)
        {
            // Zero-filling first gives the silence after the end. With a length of 20000, 19950
            // consumed and 128 needed, 50 samples are copied and 78 zeros remain.
            in[c].assign (static_cast<size_t> (need), 0.0f);
            for (int i = 0; i < need && r.consumed + static_cast<size_t> (i) < length; ++i)
                in[c][static_cast<size_t> (i)] = input[c][r.consumed + static_cast<size_t> (i)];
            inPtr[c] = in[c].data();
        }
        if (engine.process (inPtr.data(), need, outPtr.data()) != 0)
        {
            r.failed = true;
            return r;
        }
        r.consumed += static_cast<size_t> (need);
        r.maxMarks = std::max (r.maxMarks, engine.marks()->getNumMarks());
        for (size_t c = 0; c < channels; ++c)
            r.channels[c].insert (r.channels[c].end(), out[c].begin(), out[c].end());
    }
    // Only a negative count or maxOutput ends the flush. Just the frames reported in got are kept,
    // so a short block would add no stale samples from the one before.
    while (flush && r.channels[0].size() < maxOutput)
    {
        const int got = engine.flush (outPtr.data());
        if (got < 0)
            break;
        for (size_t c = 0; c < channels; ++c)
            r.channels[c].insert (r.channels[c].end(), out[c].begin(), out[c].begin() + got);
    }
    return r;
}
} // namespace

TEST (MonophonicEngine, SizesFollowTheRate)
{
    // The step is the block over 128 and the minimum input two and a half blocks: at 44100 Hz,
    // 2048 gives 16 and 5120; at 96000 Hz, 4096 gives 32 and 10240.
    struct Case { float rate; int block; };
    for (const Case c : { Case { 44100.0f, 2048 }, Case { 48000.0f, 2048 }, Case { 96000.0f, 4096 }, Case { 192000.0f, 8192 }, Case { 384000.0f, 16384 } })
    {
        MonophonicCore<true> engine (128, 2, c.rate, 0.05f, 4);
        EXPECT_EQ (engine.getBlock(), c.block);
        EXPECT_EQ (engine.getStepLength(), c.block / 128);
        EXPECT_EQ (engine.getMinInputFrames(), c.block * 5 / 2);
    }
    // The step length changes with init(): before it 2048 / 128 = 16, afterwards 512, the largest
    // block given to the constructor.
    MonophonicCore<false> engine (512, 1, 44100.0f, 0.0f, 5);
    EXPECT_EQ (engine.getStepLength(), 16);
    ASSERT_EQ (engine.init(), errOk);
    EXPECT_EQ (engine.getStepLength(), 512);

    // A block longer than the largest per call is accepted and raises the minimum input.
    EXPECT_GT (engine.getInputFramesNeeded (4096), 0);
    // The request for 4096 frames is remembered as the output length, and the minimum input
    // becomes twice that.
    EXPECT_EQ (engine.getOutputLength(), 4096);
    EXPECT_EQ (engine.getMinInputFrames(), 8192);
}

TEST (MonophonicEngine, BadFactorsAreRefusedAndTinyOnesNeverOverrun)
{
    for (const Mode& m : modes)
    {
        Engine engine (m, 1, 44100.0f);
        // The generations report a refused factor with different codes, so the expected one is
        // chosen per mode.
        const int refused = m.v3 ? 2 : errInvalidArgument;
        ASSERT_EQ (engine.set (1.5f, 1.2f), errOk);
        // Each bad value is tried once as stretch and once as pitch, so that a check on only one
        // of the two would show.
        for (float bad : { NAN, INFINITY, 0.0f, -1.0f })
        {
            EXPECT_EQ (engine.set (bad, 1.0f), refused) << m.name;
            EXPECT_EQ (engine.set (1.0f, bad), refused) << m.name;
        }
        // The last accepted stretch must survive the eight refused calls; a refusal that had
        // already stored its value would show here.
        const float stretch = engine.v3 ? engine.v3->getStretch() : engine.v2->getStretch();
        EXPECT_FLOAT_EQ (stretch, 1.5f);
        EXPECT_EQ (engine.set (0.05f, 1.0f), errOk) << m.name;   // below the minimum factor, still taken

        // Stretch 0.01 asks for more input than the synthesis holds: -1, never an overrun.
        ASSERT_EQ (engine.set (0.01f, 1.0f), errOk);
        // At stretch 0.01 a block of 128 frames stands for about 12800 input frames. The tone is
        // long enough for many such blocks, so the loop does not end for lack of input first.
        const auto tone = makeVowelTone (200.0, 44100.0, 300000);
        const auto result = render (engine, { tone }, 128, false);
        EXPECT_TRUE (result.failed) << m.name;
    }

    // A block beyond the synthesis capacity is refused the same way.
    Engine engine (modes[1], 1, 44100.0f);
    // Serves as input and output alike and is longer than the 140000 frames requested, so even a
    // block that was written would stay inside it.
    std::vector<float> big (200000, 0.0f);
    float* out[1] = { big.data() };
    const float* in[1] = { big.data() };
    engine.need (140000);
    EXPECT_EQ (engine.process (in, 1000, out), -1);
}

TEST (MonophonicEngine, AVowelShiftedUpAFifthComesOutAFifthHigherAndStretched)
{
    const double rate = 44100.0, f0 = 220.0;
    const auto vowel = makeVowelTone (f0, rate, 44100);
    // Seven semitones: 2^(7/12) is about 1.498, which takes 220 Hz to about 329.6 Hz.
    const float fifth = std::pow (2.0f, 7.0f / 12.0f);
    for (const Mode& m : modes)
        for (float stretch : { 0.8f, 1.25f })
        {
            Engine engine (m, 1, 44100.0f);
            ASSERT_EQ (engine.set (stretch, fifth), errOk);
            const auto result = render (engine, { vowel }, 128);
            ASSERT_FALSE (result.failed) << m.name;
            const auto& out = result.channels[0];
            // Duration: the tone ends where the stretched input ends (the engine has no latency);
            // within a period and a block.
            size_t end = out.size();
            // Walks back over the quiet tail to the last sample of at least 0.02. From 44100 input
            // frames the tone should end near 35280 at stretch 0.8 and near 55125 at 1.25.
            while (end > 0 && std::fabs (out[end - 1]) < 0.02f)
                --end;
            EXPECT_NEAR (static_cast<double> (end), vowel.size() * stretch, 400.0) << m.name << " " << stretch;
            // Measures 12000 frames around the middle, clear of the onset and the tail. The output
            // must be longer than 12000 frames, or the start index would wrap below zero.
            const size_t middle = out.size() / 2;
            const double hz = measureFundamentalHz (out, middle - 6000, 12000, rate, f0 * fifth);
            EXPECT_NEAR (centsBetween (hz, f0 * fifth), 0.0, 5.0) << m.name << " " << stretch;
            if (m.resamplesGrains)
            {
                const double levelDb = 20.0 * std::log10 (rms (out, middle - 6000, 12000) / rms (vowel, 10000, 12000));
                EXPECT_NEAR (levelDb, 0.0, 1.0) << m.name << " " << stretch;
            }
        }

    // A pure sine through the grain-resampling modes keeps pitch and level.
    const auto sine = makeHarmonicTone (300.0, rate, 44100, 300.0, 0.5);
    for (const Mode& m : { modes[1], modes[3] })
    {
        Engine engine (m, 1, 44100.0f);
        ASSERT_EQ (engine.set (1.0f, fifth), errOk);
        const auto out = render (engine, { sine }, 128).channels[0];
        const double hz = measureFundamentalHz (out, 10000, 16000, rate, 300.0 * fifth);
        EXPECT_NEAR (centsBetween (hz, 300.0 * fifth), 0.0, 5.0) << m.name;
        // With stretch 1 the output runs in step with the input, so the same window of both can be
        // compared directly.
        EXPECT_NEAR (20.0 * std::log10 (rms (out, 10000, 16000) / rms (sine, 10000, 16000)), 0.0, 1.0) << m.name;
    }
}

TEST (MonophonicEngine, FlushRendersTheRestThenStops)
{
    for (const Mode& m : modes)
    {
        Engine engine (m, 1, 44100.0f);
        const auto tone = makeVowelTone (200.0, 44100.0, 20000);
        // Rendering without the flush leaves the buffered rest in the engine for the loop below.
        render (engine, { tone }, 128, false);
        std::vector<float> block (128);
        float* out[1] = { block.data() };
        int blocks = 0, result;
        // Every block but the last call's must be full. The first other result has to be -1, so
        // neither a short block nor 0 may come in between, and a further call must give -1 again.
        while ((result = engine.flush (out)) == 128)
            ++blocks;
        EXPECT_EQ (result, -1) << m.name;
        EXPECT_GT (blocks, 0) << m.name;
        EXPECT_EQ (engine.flush (out), -1) << m.name;
    }
}

TEST (MonophonicEngine, EqualChannelsStayEqualAndTheMarkListStaysPruned)
{
    // 110250 frames are 2.5 seconds, or 1200 periods at 480 Hz, so a list with a mark per period
    // would pass 1024 if nothing trimmed it.
    const auto tone = makeVowelTone (480.0, 44100.0, 110250);
    for (const Mode& m : modes)
    {
        Engine engine (m, 2, 44100.0f);
        ASSERT_EQ (engine.set (1.0f, 0.9f), errOk);
        const auto result = render (engine, { tone, tone }, 128);
        ASSERT_FALSE (result.failed) << m.name;
        // Compares the samples exactly, without a tolerance: both channels must use the same marks
        // and the same arithmetic.
        EXPECT_EQ (result.channels[0], result.channels[1]) << m.name;
        // Trimmed by 128 whenever above 1024 after a block.
        EXPECT_LE (result.maxMarks, 1024 + 64) << m.name;
    }
}

TEST (MonophonicEngine, RunAfterResetRepeatsAndSteadyProcessingAllocatesNothing)
{
    const auto tone = makeVowelTone (190.0, 48000.0, 24000);
    for (const Mode& m : modes)
    {
        Engine fresh (m, 1, 48000.0f);
        ASSERT_EQ (fresh.set (1.3f, 0.85f), errOk);
        const auto expected = render (fresh, { tone }, 256);

        Engine reused (m, 1, 48000.0f);
        ASSERT_EQ (reused.set (0.7f, 1.4f), errOk);
        // Noise at other factors, left unflushed, fills the engine with state that reset() has to
        // clear. The factors are set again afterwards, so the comparison does not depend on
        // whether reset() keeps them.
        render (reused, { makeNoise (9000) }, 256, false);
        reused.reset();
        ASSERT_EQ (reused.set (1.3f, 0.85f), errOk);

        // The output vectors are reserved so only the engine could allocate.
        std::vector<float> in (16384), out (256), collected;
        // 131072 frames are far more than the roughly 31200 that 24000 input frames make at
        // stretch 1.3, so insert() never has to grow the vector while the probe is watching.
        collected.reserve (1 << 17);
        const float* inPtr[1] = { in.data() };
        float* outPtr[1] = { out.data() };
        size_t consumed = 0;
        const int64_t bytesBefore = kvoxfGetAllocatedBytes();
        {
            RealTimeProbe probe;
            while (consumed < tone.size())
            {
                const int need = reused.need (256);
                ASSERT_GE (need, 0);
                // The input buffer has a fixed size here, since resizing it would allocate under
                // the probe; a larger request must stop the test before the copy.
                ASSERT_LE (need, 16384);
                for (int i = 0; i < need; ++i)
                    in[static_cast<size_t> (i)] = consumed + static_cast<size_t> (i) < tone.size() ? tone[consumed + static_cast<size_t> (i)] : 0.0f;
                ASSERT_EQ (reused.process (inPtr, need, outPtr), 0);
                consumed += static_cast<size_t> (need);
                collected.insert (collected.end(), out.begin(), out.end());
            }
            if (RealTimeProbe::isAvailable())
            {
                EXPECT_EQ (probe.getAllocations(), 0) << m.name;
                EXPECT_EQ (probe.getLocks(), 0) << m.name;
            }
        }
        EXPECT_EQ (kvoxfGetAllocatedBytes(), bytesBefore);
        // Appends the whole block whatever the count, which agrees with render() as long as flush
        // returns full blocks; a short one would make the two lengths differ.
        while (reused.flush (outPtr) > 0)
            collected.insert (collected.end(), out.begin(), out.end());
        EXPECT_EQ (collected, expected.channels[0]) << m.name;
    }
}

TEST (MonophonicEngine, GenerationTwoFactoryBuildsModesFourAndFive)
{
    const auto vowel = makeVowelTone (220.0, 44100.0, 33075);
    const float fifth = std::pow (2.0f, 7.0f / 12.0f);
    for (int mode : { 4, 5 })
    {
        CDuctaraProIf* engine = nullptr;
        ASSERT_EQ (CDuctaraProIf::createInstance (engine, 128, 1, 44100.0f, mode), 0);
        auto* solo = dynamic_cast<CductaraSOLO*> (engine);
        ASSERT_NE (solo, nullptr);
        // Looks behind the interface at the core: mode 4 must be the pitch-tracked one and mode 5
        // not.
        EXPECT_EQ (solo->getCore().isPitchTracked(), mode == 4);
        float stretch = INFINITY;
        EXPECT_EQ (engine->setStretchPitchFitStretch (stretch, 1.0f, false), errInvalidArgument);
        float pitch = fifth;
        ASSERT_EQ (engine->setStretchPitchFitPitch (1.0f, pitch, false), 0);
        // Both settings stay in force for the render below, so the measured shift must still be a
        // fifth with them applied.
        EXPECT_EQ (engine->setFormantFactor (0.5f), 0);
        EXPECT_EQ (engine->setStereoCouplingMode (1), 0);
        EXPECT_DOUBLE_EQ (engine->getInputPosition(), 0.0);

        std::vector<float> out (128), collected, in;
        float* outPtr[1] = { out.data() };
        for (size_t consumed = 0; consumed < vowel.size();)
        {
            const int need = engine->getInputFramesNeeded (128);
            ASSERT_GE (need, 0);
            in.assign (static_cast<size_t> (need), 0.0f);
            for (size_t i = 0; i < in.size() && consumed + i < vowel.size(); ++i)
                in[i] = vowel[consumed + i];
            // Taken again for each block because assign() may have moved the buffer.
            const float* inPtr[1] = { in.data() };
            ASSERT_EQ (engine->processFrames (inPtr, need, outPtr), 0);
            consumed += static_cast<size_t> (need);
            collected.insert (collected.end(), out.begin(), out.end());
        }
        // Uses the middle half of the output, leaving out the start and the padded end.
        const double hz = measureFundamentalHz (collected, collected.size() / 4, collected.size() / 2, 44100.0, 220.0 * fifth);
        EXPECT_NEAR (centsBetween (hz, 220.0 * fifth), 0.0, 5.0) << "mode " << mode;
        // The engine is held by a raw pointer, so it is released explicitly after its last use;
        // the call also sets the caller's pointer to null.
        EXPECT_EQ (CDuctaraProIf::destroyInstance (engine), 0);
        EXPECT_EQ (engine, nullptr);
    }
}
