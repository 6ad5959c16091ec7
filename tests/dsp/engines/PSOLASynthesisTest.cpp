/*
 * Runs both generations of the pitch-synchronous synthesis through one common interface and checks
 * timing, pitch, level, buffer limits and real-time behaviour. Signals with known properties
 * (noise, a click, tones) go in together with pitch marks that are either placed by hand at a
 * fixed spacing or found by an analysis. The usual path is to create a synthesis, set its factors,
 * hand over the whole input in the first process call and then call with no input until a non-zero
 * return ends the stream. The synthesis gets a raw pointer to the mark list, so each test declares
 * the list first and lets it outlive the synthesis. Transient flags are written straight into the
 * list's records.
 */
#include "PsolaSignals.h"
#include "EngineTestSupport.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/PSOLASynthesis.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace velorin::test;
using namespace velorin::test::psola;
using velorin::engines::PSOLASynthesisOperations;

namespace
{
// Lets one pointer type own either generation. The delete goes through the common operations type,
// so that type needs a virtual destructor for the concrete object to be destroyed whole.
struct SynthesisDeleter
{
    void operator() (PSOLASynthesisOperations* s) const { delete s; }
};
using SynthesisPtr = std::unique_ptr<PSOLASynthesisOperations, SynthesisDeleter>;

/** A synthesis of either generation; generation 3 with the reference rate 44100 behaves like
    generation 2 in its buffer sizes. */
SynthesisPtr makeSynthesis (bool v3, CPitchMarksIf* marks, int blockSize, int channels = 1, int capacity = 0,
                            float referenceRate = 44100.0f)
{
    if (v3)
    {
        PSOLASynthForDuctaraProV3::CPSOLASynthesisIf* raw = nullptr;
        // EXPECT_EQ does not stop the caller, so a refused creation carries on with whatever raw
        // holds, which starts as null. The rate comes before the capacity here; generation 2 has
        // no rate argument, so referenceRate has no effect on it.
        EXPECT_EQ (PSOLASynthForDuctaraProV3::CPSOLASynthesisIf::createInstance (&raw, marks, blockSize, channels,
                                                                                 referenceRate, capacity), errOk);
        return SynthesisPtr (raw);
    }
    PSOLASynthForDuctaraPro::CPSOLASynthesisIf* raw = nullptr;
    EXPECT_EQ (PSOLASynthForDuctaraPro::CPSOLASynthesisIf::createInstance (&raw, marks, blockSize, channels, capacity), errOk);
    return SynthesisPtr (raw);
}

MarksPtr regularMarks (int spacing, int count)
{
    auto marks = makeMarkList();
    // The period stored with a mark equals the distance to the next one, so grains at unity join
    // without gaps. Spacing 100 and count 200 put marks at 0, 100, ... 19900, which covers a
    // 20000-sample input.
    for (int i = 0; i < count; ++i)
        marks->addMarkWithPeriod (i * spacing, 12.0f, 0.1f, 0.0f, 0.0f, static_cast<float> (spacing));
    return marks;
}

/** Feeds the whole input in the first call, then hands out blocks until the synthesis runs out
    of marks (or maxFrames); the frames still final at the end are appended. */
std::vector<float> synthesise (PSOLASynthesisOperations& synthesis, const std::vector<float>& input, int blockSize,
                               size_t maxFrames = 1u << 20)
{
    std::vector<float> output;
    // process is not told a length: it writes as many frames as the synthesis was created with or
    // last told by setNumOutputFrames. blockSize has to equal that number, or the block would be
    // overrun or partly stale.
    std::vector<float> block (static_cast<size_t> (blockSize));
    float* out[1] = { block.data() };
    const float* in[1] = { input.data() };
    int n = static_cast<int> (input.size());
    // The limit is tested between blocks, so the result can exceed it by up to one block less a
    // frame: a limit of 20000 with blocks of 256 ends at 79 x 256 = 20224 frames.
    while (output.size() < maxFrames)
    {
        // A non-zero return ends the run before the block is appended, so a refused call adds
        // nothing to the output.
        if (synthesis.process (n > 0 ? in : nullptr, n, out) != 0)
            break;
        // The input is handed over only once; from here on the calls pass a null pointer and
        // length 0 and live on what the synthesis has buffered.
        n = 0;
        output.insert (output.end(), block.begin(), block.end());
    }
    return output;
}

/** The delay (0 .. maxDelay) at which output best matches input over [from, to). */
int bestDelay (const std::vector<float>& input, const std::vector<float>& output, size_t from, size_t to, int maxDelay)
{
    int best = 0;
    double bestError = 1e300;
    // The highest output index read is to - 1 + maxDelay, so the caller must have checked the
    // output's length first: to = 2000 and maxDelay = 300 read up to index 2299.
    for (int d = 0; d <= maxDelay; ++d)
    {
        double error = 0.0;
        for (size_t i = from; i < to; ++i)
            error += std::fabs (output[i + static_cast<size_t> (d)] - input[i]);
        // The strict comparison keeps the smallest delay on a tie. A periodic input would match at
        // several delays, which is why the caller passes noise.
        if (error < bestError)
        {
            bestError = error;
            best = d;
        }
    }
    return best;
}

/** The mark index of every grain, found by running with blocks of one frame. */
std::vector<int> grainMarks (PSOLASynthesisOperations& synthesis, const std::vector<float>& input, int frames)
{
    std::vector<int> sequence;
    float sample = 0.0f;
    float* out[1] = { &sample };
    const float* in[1] = { input.data() };
    // One frame per call lets grains be told apart. The setting stays on the synthesis afterwards,
    // so a later block-wise run would have to set its own size.
    synthesis.setNumOutputFrames (1);
    int n = static_cast<int> (input.size());
    int readyBefore = 0;
    for (int i = 0; i < frames; ++i)
    {
        if (synthesis.process (n > 0 ? in : nullptr, n, out) != 0)
            break;
        n = 0;
        const int ready = synthesis.getNumOutputFramesReady();
        // A call that adds no grain just hands out one frame, so the ready count falls by one:
        // from 40 to 39, and 39 > 39 is false. A grain of 100 frames would give 139 instead, and
        // its mark is recorded. The first call has no earlier count to compare with and is
        // recorded regardless.
        if (ready > readyBefore - 1 || i == 0)
            sequence.push_back (synthesis.getLastMarkIndex());
        readyBefore = ready;
    }
    return sequence;
}

// The values are passed on as the v3 argument: false is generation 2, true is generation 3.
const bool generations[] = { false, true };
} // namespace

TEST (PSOLASynthesis, CreationSizesTablesAndBuffers)
{
    auto marks = regularMarks (100, 10);
    struct Case { bool v3; float reference; int capacity; int expectedCapacity, preRoll, fadeLength; };
    // A capacity of 0 selects the default, any other value is taken as it is. In generation 3 the
    // default capacity and the pre-roll scale with the reference rate while the fade length stays:
    // 22050 halves 131072 to 65536 and 8192 to 4096, and 96000 gives 8192 x 96000 / 44100 =
    // 17832.9, cut to 17832.
    const Case cases[] = {
        { false, 44100.0f, 0, 131072, 8192, 32768 },
        { false, 44100.0f, 5000, 5000, 8192, 32768 },
        { true, 44100.0f, 0, 131072, 8192, 16384 },
        { true, 22050.0f, 0, 65536, 4096, 16384 },
        { true, 96000.0f, 3000, 3000, 17832, 16384 },
    };
    for (const auto& c : cases)
    {
        auto synthesis = makeSynthesis (c.v3, marks.get(), 512, 2, c.capacity, c.reference);
        EXPECT_EQ (synthesis->getInputCapacity(), c.expectedCapacity);
        EXPECT_EQ (synthesis->getOutputCapacity(), c.expectedCapacity);
        EXPECT_EQ (synthesis->getPreRoll(), c.preRoll);
        EXPECT_EQ (synthesis->getFadeLength(), c.fadeLength);
        // The table starts at the filter's cutoff, 0.90234375, rather than at 1. With 256 steps
        // per unit of t, the first zero at t = 1 / 0.90234375 = 1.108 falls at 283.7, so entry 284
        // is close to zero but not exactly zero; hence the tolerance of 2e-3.
        EXPECT_FLOAT_EQ (synthesis->getSincTableValue (0), 0.90234375f);
        // The filter crosses zero where sin (pi 0.90234375 t) does.
        EXPECT_NEAR (synthesis->getSincTableValue (284), 0.0f, 2e-3f);
    }

    PSOLASynthForDuctaraPro::CPSOLASynthesisIf* raw = nullptr;
    // One set of arguments is wrong in each call, so each error code has a single cause. raw
    // starts as null and both creations are refused, which makes the destroy call the check for a
    // null instance.
    EXPECT_EQ (PSOLASynthForDuctaraPro::CPSOLASynthesisIf::createInstance (&raw, marks.get(), 512, 49, 0), errInvalidChannelCount);
    EXPECT_EQ (PSOLASynthForDuctaraPro::CPSOLASynthesisIf::createInstance (&raw, nullptr, 512, 1, 0), errInvalidArgument);
    EXPECT_EQ (PSOLASynthForDuctaraPro::CPSOLASynthesisIf::destroyInstance (raw), errInvalidArgument);
    PSOLASynthForDuctaraProV3::CPSOLASynthesisIf* raw3 = nullptr;
    // A reference rate of 0 would leave nothing to scale the buffers by. The refused creation must
    // also leave the caller's pointer null.
    EXPECT_EQ (PSOLASynthForDuctaraProV3::CPSOLASynthesisIf::createInstance (&raw3, marks.get(), 512, 1, 0.0f, 0), errInvalidArgument);
    EXPECT_EQ (raw3, nullptr);
}

TEST (PSOLASynthesis, UnityStretchAndPitchReturnTheInputDelayed)
{
    // Noise resembles itself at no other shift, so the delay search below has one clear minimum.
    const auto input = makeNoise (20000);
    for (bool v3 : generations)
    {
        auto marks = regularMarks (100, 200);
        auto synthesis = makeSynthesis (v3, marks.get(), 256);
        const auto output = synthesise (*synthesis, input, 256);
        ASSERT_GT (output.size(), 19000u);
        const int delay = bestDelay (input, output, 500, 2000, 300);
        // Rise and fall of neighbouring grains sum to 1: only rounding remains.
        float worst = 0.0f;
        // The bound applies to i + delay, so the output index stays below the 19000 frames
        // asserted above whatever the delay is. The first 200 samples are left out because the
        // overlap is not yet complete there.
        for (size_t i = 200; i + static_cast<size_t> (delay) < 19000; ++i)
            worst = std::max (worst, std::fabs (output[i + static_cast<size_t> (delay)] - input[i]));
        EXPECT_LT (worst, 1e-6f) << "generation " << (v3 ? 3 : 2) << " delay " << delay;
    }
}

TEST (PSOLASynthesis, StretchRepeatsOrSkipsMarksButNeverATransient)
{
    const auto input = makeNoise (8000);
    for (bool v3 : generations)
    {
        // transientMode decides whether the flag on mark 21 counts; the flag itself is set in all
        // four cases, so the plain run at 0.5 shows that it is ignored with the mode off.
        struct Case { float stretch; bool transientMode; };
        // At 0.25 the read position passes three marks per grain: the transient is still used.
        for (const Case c : { Case { 2.0f, false }, Case { 0.5f, false }, Case { 0.5f, true }, Case { 0.25f, true } })
        {
            auto marks = regularMarks (100, 80);
            PitchMarkRecord* records = nullptr;
            marks->getMarks (&records);
            // getMarks gives access to the list's own records, so this write is seen by the
            // synthesis. Mark 21 is chosen because it is odd: at stretch 0.5 the grains step by
            // two marks and pass over it, and at 0.25 steps of four pass over it as well.
            records[21].transient = 1.0f;
            auto synthesis = makeSynthesis (v3, marks.get(), 1);
            synthesis->setStretchFactor (c.stretch);
            synthesis->setTransientMode (c.transientMode ? 1 : 0);
            // With grains 100 frames apart, 2500 frames hold about 25 grains, so the run at
            // stretch 0.5 gets to about mark 50, well past mark 21.
            const auto sequence = grainMarks (*synthesis, input, 2500);
            // The checks below index the third entry and the third from the end, which needs a
            // sequence of some length.
            ASSERT_GT (sequence.size(), 8u);

            if (c.stretch > 1.0f)
            {
                // Every mark twice in a row.
                for (size_t i = 1; i < sequence.size(); ++i)
                    EXPECT_TRUE (sequence[i] - sequence[i - 1] == 0 || sequence[i] - sequence[i - 1] == 1) << i;
                // The first two and the last entries are left out because the run may begin or
                // stop in the middle of a pair, where a mark would be counted once.
                for (int mark = sequence[2]; mark < sequence[sequence.size() - 3]; ++mark)
                    EXPECT_EQ (std::count (sequence.begin(), sequence.end(), mark), 2) << mark;
            }
            else if (! c.transientMode)
            {
                // The first step is not checked, since the start may not have settled into the
                // even pace. A constant step of two also rules out repeated marks.
                for (size_t i = 2; i < sequence.size(); ++i)
                    EXPECT_EQ (sequence[i] - sequence[i - 1], 2) << i;
                EXPECT_EQ (std::count (sequence.begin(), sequence.end(), 21), 0);
            }
            else
            {
                // A count of exactly one covers both failures at once: the transient stepped over
                // (0) and the transient repeated (2 or more).
                EXPECT_EQ (std::count (sequence.begin(), sequence.end(), 21), 1) << "generation " << (v3 ? 3 : 2);
            }
        }
    }
}

TEST (PSOLASynthesis, TransientCopyIsUnstretchedAndBlendsIntoTheNextGrain)
{
    const auto input = makeNoise (20000);
    const int transientMark = 50;
    // Has to stay equal to transientMark times the spacing given to regularMarks, 50 x 100,
    // because the search below takes its reference samples from it.
    const size_t markPosition = 5000;
    for (bool v3 : generations)
    {
        // At stretch 2 the region before the transient mark comes out sample for sample.
        auto marks = regularMarks (100, 200);
        PitchMarkRecord* records = nullptr;
        marks->getMarks (&records);
        records[transientMark].transient = 1.0f;
        auto synthesis = makeSynthesis (v3, marks.get(), 256);
        synthesis->setTransientMode (1);
        synthesis->setStretchFactor (2.0f);
        // The mark at 5000 comes out near 10000 at stretch 2, so 30000 frames leave ample room
        // behind it.
        const auto stretched = synthesise (*synthesis, input, 256, 30000);

        // The reference is input[4920] to input[4999], the 80 samples before the mark. The search
        // tries each output offset until all 80 agree; in noise such a run does not come about by
        // chance, so a hit means an unstretched copy.
        const size_t runLength = 80;
        bool found = false;
        for (size_t o = 0; o + runLength < stretched.size() && ! found; ++o)
        {
            size_t i = 0;
            while (i < runLength && std::fabs (stretched[o + i] - input[markPosition - runLength + i]) < 1e-6f)
                ++i;
            found = i == runLength;
        }
        EXPECT_TRUE (found) << "generation " << (v3 ? 3 : 2);

        // At stretch 1 the copy and the grain after it add up to the input: no level jump.
        auto synthesisAtOne = makeSynthesis (v3, marks.get(), 256);
        // The mark list still carries the flag set above, so the copy also takes place at stretch
        // 1.
        synthesisAtOne->setTransientMode (1);
        const auto output = synthesise (*synthesisAtOne, input, 256);
        ASSERT_GT (output.size(), 12000u);
        float worst = 0.0f;
        // Output and input are compared at the same index, so this also requires the run at
        // stretch 1 to have no delay. The range extends far beyond the mark at 5000 and so
        // includes the copy, its entry and the grain that follows.
        for (size_t i = 300; i < 11000; ++i)
            worst = std::max (worst, std::fabs (output[i] - input[i]));
        // The copy's short entry cross-fade replaces a fall of nearly 1: an error of a few 1e-3.
        EXPECT_LT (worst, 0.01f) << "generation " << (v3 ? 3 : 2);
    }
}

TEST (PSOLASynthesis, AnOnsetEarlyInItsSegmentComesOutOnceAtItsStretchedTime)
{
    // A click 80 samples before its transient mark (the onset lies anywhere in the segment the
    // mark closes). Compressed by 4 the read position steps over the mark; stretched by 4 the
    // grains before the mark repeat, and each reaches into the segment holding the click. Either
    // way the click comes out once, whole, at its own time x stretch (plus the synthesis' delay
    // measured at stretch 1): anchored at the mark instead it would be 80 x (1 - stretch)
    // samples off.
    std::vector<float> input (20000, 0.0f);
    // The click lies at 4920. At stretch 0.25 it belongs at 1230; a copy anchored at the mark
    // would put it at 1250 - 80 = 1170, 60 samples early. At stretch 4 it belongs at 19680,
    // against 19920 from the mark.
    const int transientMark = 50, clickAt = 50 * 100 - 80;
    input[static_cast<size_t> (clickAt)] = 1.0f;
    auto marks = regularMarks (100, 200);
    PitchMarkRecord* records = nullptr;
    marks->getMarks (&records);
    records[transientMark].transient = 1.0f;
    // Gives the index of the largest magnitude, the first one on a tie. For an empty output it
    // gives 0, so the length has to be checked before the result is used as an index.
    const auto clickOut = [] (const std::vector<float>& output) {
        return std::distance (output.begin(), std::max_element (output.begin(), output.end(), [] (float a, float b) {
                                  return std::fabs (a) < std::fabs (b);
                              }));
    };
    for (bool v3 : generations)
    {
        auto atOne = makeSynthesis (v3, marks.get(), 64);
        atOne->setTransientMode (1);
        // Measuring the delay at stretch 1 keeps the expectation below independent of how long the
        // synthesis holds its output back.
        const auto delay = clickOut (synthesise (*atOne, input, 64, 12000)) - clickAt;
        for (float stretch : { 0.25f, 0.5f, 2.0f, 4.0f })
        {
            SCOPED_TRACE (testing::Message() << "generation " << (v3 ? 3 : 2) << " stretch " << stretch);
            auto synthesis = makeSynthesis (v3, marks.get(), 64);
            synthesis->setTransientMode (1);
            synthesis->setStretchFactor (stretch);
            // The budget grows with the stretch but ends soon after the click: 3500 frames at 0.25
            // for a click near 1230, 26000 at 4 for one near 19680.
            const auto output = synthesise (*synthesis, input, 64, static_cast<size_t> (6000 * stretch) + 2000);
            ASSERT_GT (output.size(), static_cast<size_t> (clickAt * stretch) + 200);
            EXPECT_NEAR (std::fabs (output[static_cast<size_t> (clickOut (output))]), 1.0f, 1e-6f);
            EXPECT_NEAR (static_cast<double> (clickOut (output)), clickAt * stretch + static_cast<double> (delay), 2.0);
            // The maximum alone would miss a second, weaker click. Counting the samples above 0.01
            // catches repeats from neighbouring grains and a click smeared over several samples.
            EXPECT_EQ (std::count_if (output.begin(), output.end(), [] (float x) { return std::fabs (x) > 0.01f; }), 1);
        }
    }
}

TEST (PSOLASynthesis, CapacityIsFixedAndOutputIsNeverOverrun)
{
    for (bool v3 : generations)
    {
        auto marks = regularMarks (100, 300);
        const int capacity = 4096;
        auto synthesis = makeSynthesis (v3, marks.get(), 256, 1, capacity);
        const auto input = makeNoise (30000);
        const float* in[1] = { input.data() };
        // One frame larger than the capacity, so that the request for capacity + 1 frames below is
        // refused for the synthesis' own limit and not for lack of room here.
        std::vector<float> block (capacity + 1);
        float* out[1] = { block.data() };

        // Input that does not fit is refused as a whole: the fill stays at 0 instead of taking the
        // first 4096 frames.
        EXPECT_EQ (synthesis->process (in, capacity + 1, out), -1);
        EXPECT_EQ (synthesis->getInputFill(), 0);
        EXPECT_EQ (synthesis->process (in, 3000, out), 0);
        const int fill = synthesis->getInputFill();
        // The free space is what counts, not the total: after the first call, a block one frame
        // larger than capacity - fill must be refused and must leave the fill unchanged.
        EXPECT_EQ (synthesis->process (in, capacity - fill + 1, out), -1);
        EXPECT_EQ (synthesis->getInputFill(), fill);

        synthesis->setNumOutputFrames (capacity + 1);
        EXPECT_EQ (synthesis->process (nullptr, 0, out), -1);

        // A transient copy reaching far beyond the output buffer is clipped to it.
        synthesis->reset();
        PitchMarkRecord* records = nullptr;
        marks->getMarks (&records);
        records[5].transient = 1.0f;
        synthesis->setTransientMode (1);
        synthesis->setTransientSearchRange (20000);
        // The helper's block holds 256 frames, so the request for capacity + 1 frames made above
        // has to be taken back before the helper runs.
        synthesis->setNumOutputFrames (256);
        // Only 4000 samples go in, since the helper hands them over in one call and the input
        // buffer holds 4096.
        const auto output = synthesise (*synthesis, std::vector<float> (input.begin(), input.begin() + 4000), 256, 20000);
        EXPECT_FALSE (output.empty());
    }
}

TEST (PSOLASynthesis, GenerationThreeDifferences)
{
    const auto input = makeNoise (20000);
    auto marks = regularMarks (100, 200);
    auto v2 = makeSynthesis (false, marks.get(), 256);
    auto v3 = makeSynthesis (true, marks.get(), 256);

    // Before any grain generation 3 estimates from the starting grain period (0), so its read
    // position does not move through the marks.
    v2->setNumOutputFrames (1000);
    v3->setNumOutputFrames (1000);
    EXPECT_GE (v2->getInputFramesNeeded(), 1000);
    EXPECT_LE (v3->getInputFramesNeeded(), 200);

    // Pitch 1.5 without resampling: generation 3 advances by each grain's whole-sample output
    // period (67, 66, 67, ...: the fractions of 100 / 1.5 carry), generation 2 by 100 / 1.5;
    // generation 3 reports the position behind the written output.
    for (auto* s : { v2.get(), v3.get() })
    {
        s->disableGrainResampling (1);
        s->setPitchFactor (1.5f);
        s->setNumOutputFrames (256);
    }
    const auto out2 = synthesise (*v2, input, 256, 5000);
    const auto out3 = synthesise (*v3, input, 256, 5000);
    ASSERT_EQ (out2.size(), out3.size());
    // In generation 2 a position p set by setReadPosition reads back as p plus the offset that the
    // call returns. Subtracting that offset therefore restores the old position, which the next
    // lines check.
    const double position2 = v2->getReadPosition();
    const double written2 = v2->setReadPosition (0.0);
    v2->setReadPosition (position2 - written2);
    EXPECT_NEAR (v2->getReadPosition(), position2, 1e-9);
    // Each grain moves the position by 100 / 1.5 = 66.67, so position x 1.5 / 100 is the number of
    // grains: 200 gives 3. It must be whole, and the position must not be a multiple of 67, the
    // step of a rounded period.
    const double grains2 = position2 * 1.5 / 100.0;
    EXPECT_NEAR (grains2, std::round (grains2), 1e-4);   // single-precision 1 / 1.5 per grain
    EXPECT_GT (std::fabs (std::fmod (position2, 67.0)), 0.5);

    const double position3 = v3->getReadPosition();
    // Has to be read before setReadPosition, which in generation 3 sets the mark index back to 0.
    const int lastIndex3 = v3->getLastMarkIndex();
    const double written3 = v3->setReadPosition (position3);   // restores, and restarts the mark search
    const double internal3 = position3 + written3;
    EXPECT_DOUBLE_EQ (internal3, std::round (internal3));
    // Three grains advance by 67 + 66 + 67 = 200, so the whole-sample position is 0, 67 or 133
    // past a multiple of 200. A carry in another order, or a dropped fraction, would give other
    // remainders.
    const double pastWholeTriples = std::fmod (internal3, 200.0);
    EXPECT_TRUE (pastWholeTriples == 0.0 || pastWholeTriples == 67.0 || pastWholeTriples == 133.0) << internal3;
    EXPECT_GT (written3, 0.0);
    EXPECT_GT (lastIndex3, 0);
    EXPECT_EQ (v3->getLastMarkIndex(), 0);
    const int lastIndex2 = v2->getLastMarkIndex();
    // Generation 2 keeps its mark index when the position is set, even to a negative one.
    v2->setReadPosition (-100.0);
    EXPECT_EQ (v2->getLastMarkIndex(), lastIndex2);
}

TEST (PSOLASynthesis, HarmonicToneKeepsItsPitchWhenStretched)
{
    const double rate = 44100.0, f0 = 220.0;
    const auto tone = makeHarmonicTone (f0, rate, 44100);
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    analyse (*analysis, tone, 4096, true);

    for (bool v3 : generations)
        for (float stretch : { 2.0f, 0.5f })
        {
            auto synthesis = makeSynthesis (v3, marks.get(), 256);
            synthesis->setStretchFactor (stretch);
            const auto output = synthesise (*synthesis, tone, 256);
            // The final call is refused when less than a full block is left, so the frames still
            // ready are added to get the true length.
            const double frames = static_cast<double> (output.size() + static_cast<size_t> (synthesis->getNumOutputFramesReady()));
            // The output runs until the read position passes the last mark: within a period of
            // the stretched length, blocks of 256 rounding it down.
            EXPECT_NEAR (frames, tone.size() * stretch, rate / f0 + 256) << (v3 ? 3 : 2) << " " << stretch;

            // Measuring around the middle keeps clear of the start and the end. At stretch 0.5 the
            // output has about 22050 frames, and the window of 8192 around 11025 still lies inside
            // it.
            const size_t middle = output.size() / 2;
            const double hz = measureFundamentalHz (output, middle - 4096, 8192, rate, f0);
            EXPECT_NEAR (centsBetween (hz, f0), 0.0, 5.0) << (v3 ? 3 : 2) << " " << stretch;
            const double level = rms (output, middle - 4096, 8192) / rms (tone, 10000, 8192);
            EXPECT_NEAR (20.0 * std::log10 (level), 0.0, 1.0);
        }
}

TEST (PSOLASynthesis, GrainResamplingShiftsThePitch)
{
    const double rate = 44100.0, f0 = 220.0;
    const auto tone = makeVowelTone (f0, rate, 44100);
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get(), 44100.0f, 0);
    analyse (*analysis, tone, 4096, true);

    // Seven equal-tempered semitones, a factor of 1.4983, so the 220 Hz tone is expected at 329.6
    // Hz; the factor 0.75 brings it to 165 Hz.
    const float fifth = std::pow (2.0f, 7.0f / 12.0f);
    for (bool v3 : generations)
        for (float pitch : { fifth, 0.75f })
        {
            auto synthesis = makeSynthesis (v3, marks.get(), 256);
            synthesis->setPitchFactor (pitch);
            const auto output = synthesise (*synthesis, tone, 256);
            ASSERT_GT (output.size(), 30000u);
            const double hz = measureFundamentalHz (output, 8000, 16384, rate, f0 * pitch);
            EXPECT_NEAR (centsBetween (hz, f0 * pitch), 0.0, 5.0) << (v3 ? 3 : 2) << " " << pitch;
        }
}

TEST (PSOLASynthesis, ShiftedPitchIsExactThoughGrainsLieOnWholeSamples)
{
    // A harmonic tone of exactly 200 samples per period with a mark on every period. Shifted
    // up a fifth the output period is 133.48 samples: whole-sample grains must carry the
    // fraction (always 133 would be 6 cents sharp), and resampled grains must be read from where
    // their mark truly belongs, or they join out of phase.
    const double rate = 44100.0, f0 = rate / 200.0;
    const auto tone = makeHarmonicTone (f0, rate, 88200);
    // 441 marks of 200 samples cover the 88200 samples exactly. Placing them by hand leaves out
    // any error of an analysis, so what is measured is the synthesis alone.
    auto marks = regularMarks (200, 441);
    struct Case
    {
        bool resampled;
        float pitch;
    };
    const Case cases[] = { { false, std::pow (2.0f, 7.0f / 12.0f) }, { false, std::pow (2.0f, -5.0f / 12.0f) },
                           { false, 1.9f }, { true, std::pow (2.0f, 7.0f / 12.0f) }, { true, std::pow (2.0f, -5.0f / 12.0f) } };
    for (bool v3 : generations)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "generation " << (v3 ? 3 : 2) << (c.resampled ? " resampled" : " plain")
                                             << " pitch " << c.pitch);
            auto synthesis = makeSynthesis (v3, marks.get(), 256);
            synthesis->disableGrainResampling (c.resampled ? 0 : 1);
            synthesis->setPitchFactor (c.pitch);
            const auto output = synthesise (*synthesis, tone, 256);
            ASSERT_GT (output.size(), 60000u);
            const double expected = f0 * c.pitch;
            // Half a cent is tight enough to show a lost fraction: at pitch 1.9 the period is
            // 105.26 samples, and using 105 throughout would be 4.3 cents sharp.
            EXPECT_NEAR (centsBetween (measureFundamentalHz (output, 10000, 32768, rate, expected), expected), 0.0, 0.5);
        }
}

TEST (PSOLASynthesis, FreezeHoldsTheReadPosition)
{
    const auto input = makeNoise (20000);
    auto marks = regularMarks (100, 200);
    auto synthesis = makeSynthesis (false, marks.get(), 256);
    const float* in[1] = { input.data() };
    std::vector<float> block (256);
    float* out[1] = { block.data() };
    ASSERT_EQ (synthesis->process (in, 20000, out), 0);
    // Moves the position away from its start, so that holding it can be told from never having
    // begun.
    for (int i = 0; i < 4; ++i)
        synthesis->process (nullptr, 0, out);

    synthesis->setFreeze (true);
    synthesis->process (nullptr, 0, out);
    // The reference is read after one frozen call, so only movement during the following ten calls
    // counts.
    const double frozen = synthesis->getReadPosition();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (synthesis->process (nullptr, 0, out), 0);
    EXPECT_DOUBLE_EQ (synthesis->getReadPosition(), frozen);
    // Eleven frozen calls of 256 frames need about 28 grains of 100, all taken from the held mark,
    // so the repeat count has to grow past 10.
    EXPECT_GT (synthesis->getRepeatCount(), 10);

    synthesis->setFreeze (false);
    synthesis->process (nullptr, 0, out);
    EXPECT_GT (synthesis->getReadPosition(), frozen);

    // In transient mode a held read position still ends every call and its estimate.
    for (bool v3 : generations)
    {
        auto held = makeSynthesis (v3, marks.get(), 256);
        held->setTransientMode (1);
        // Freezing before the first input holds the position at its very start, where no earlier
        // grain could have moved it.
        held->setFreeze (true);
        EXPECT_GE (held->getInputFramesNeeded(), 0);
        ASSERT_EQ (held->process (in, 20000, out), 0);
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ (held->process (nullptr, 0, out), 0) << i;
        EXPECT_GE (held->getInputFramesNeeded(), 0);
    }
}

TEST (PSOLASynthesis, NoInputBeforeAnyOutputHandsOutNothing)
{
    auto marks = regularMarks (100, 10);
    auto synthesis = makeSynthesis (true, marks.get(), 256);
    // The value 7 marks the block as untouched: a return of 0 here means success without output,
    // and the caller's buffer is left as it was.
    std::vector<float> block (256, 7.0f);
    float* out[1] = { block.data() };
    EXPECT_EQ (synthesis->process (nullptr, 0, out), 0);
    EXPECT_FLOAT_EQ (block[0], 7.0f);
    EXPECT_EQ (synthesis->getNumOutputFramesReady(), 0);
}

TEST (PSOLASynthesis, RunAfterResetEqualsRunOnANewObjectAndProcessingAllocatesNothing)
{
    const auto tone = makeVowelTone (200.0, 44100.0, 20000);
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    analyse (*analysis, tone, 4096, true);

    for (bool v3 : generations)
    {
        auto fresh = makeSynthesis (v3, marks.get(), 256, 1, 30000);
        fresh->setPitchFactor (1.3f);
        fresh->setStretchFactor (1.7f);
        fresh->setTransientMode (1);
        const auto expected = synthesise (*fresh, tone, 256);

        auto reused = makeSynthesis (v3, marks.get(), 256, 1, 30000);
        reused->setPitchFactor (0.8f);
        // Leaves other audio, another pitch and a partly drained output in the object, so that
        // reset has something to clear. The result itself is not needed.
        synthesise (*reused, makeNoise (20000), 256, 6000);
        reused->reset();
        // All three settings are made again after the reset, so the comparison does not depend on
        // which of them reset keeps. They come in a different order from above, which must make no
        // difference.
        reused->setTransientMode (1);
        reused->setPitchFactor (1.3f);
        reused->setStretchFactor (1.7f);

        std::vector<float> output;
        std::vector<float> block (256);
        float* out[1] = { block.data() };
        const float* in[1] = { tone.data() };
        const int64_t bytesBefore = kvoxfGetAllocatedBytes();
        {
            RealTimeProbe probe;
            int n = static_cast<int> (tone.size());
            for (;;)
            {
                // The fresh run did not ask for this estimate. Asking before each block here also
                // checks that the query changes nothing in the output.
                reused->getInputFramesNeeded();
                if (reused->process (n > 0 ? in : nullptr, n, out) != 0)
                    break;
                n = 0;
                output.insert (output.end(), block.begin(), block.end());   // may allocate: counted below
            }
            // Only locks are checked on the probe, because the output vector grows inside its
            // scope. The engine's own memory is compared through the byte count after it.
            if (RealTimeProbe::isAvailable())
            {
                EXPECT_EQ (probe.getLocks(), 0);
            }
        }
        EXPECT_EQ (kvoxfGetAllocatedBytes(), bytesBefore);
        // Compares length and each sample exactly, so state that survived the reset shows up even
        // as a rounding difference.
        EXPECT_EQ (output, expected) << "generation " << (v3 ? 3 : 2);
    }
}
