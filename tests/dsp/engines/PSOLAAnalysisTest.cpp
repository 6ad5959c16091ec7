/*
 * Checks the pitch-mark analysis: signals with known periods go in, and the positions, confidence,
 * energy and transient values of the resulting marks are compared with what those periods demand.
 * Each analysis writes into a mark list created before it, and a fresh one already holds a mark at
 * 0, which is why many loops begin at a later index. Flushing adds a final mark at the end of the
 * input, so checks on spacing either skip that mark or leave the flush out. Other cases cover
 * creation limits, reset, input cut into pieces, allocation, and the correlation and sign-counting
 * helpers.
 */
#include "PsolaSignals.h"
#include "EngineTestSupport.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace velorin::test;
using namespace velorin::test::psola;

namespace
{
// Compares the records byte by byte, with no tolerance: even 0.0 and -0.0 would differ. The sizes
// are compared first, so memcmp never reads past the shorter list.
bool sameMarks (const std::vector<PitchMarkRecord>& a, const std::vector<PitchMarkRecord>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (PitchMarkRecord) * a.size()) == 0;
}
} // namespace

TEST (PSOLAAnalysis, FrameFollowsRateAndMaxPeriod)
{
    // The field m is the maxPeriod argument. The flag enhanced defaults to false, so only the rows
    // that end in true ask for that mode.
    struct Case { float rate; int m; int frame, tolerance, minPeriod, flushLength, bufferLength; bool enhanced = false; };
    // The derived frames scale with the rate: 512 at 44100 Hz becomes 256 at 22050 Hz. Tolerance
    // is half the frame in the derived rows, a quarter in the enhanced ones (2048 gives 512) and
    // an eighth for the explicit 256. At 96000 Hz the period 600 is doubled to 1200, and 1200 / 16
    // = 75.
    const Case cases[] = {
        { 44100.0f, -1, 512, 256, 128, 8192, 32768 },
        { 44100.0f, 0, 768, 384, 768, 8192, 32768 },
        { 22050.0f, -1, 256, 128, 64, 4096, 16384 },
        { 96000.0f, 0, 1536, 768, 1536, 16384, 65536 },
        { 44100.0f, 256, 256, 32, 128, 8192, 32768 },      // plain with an explicit period
        { 96000.0f, 600, 1200, 75, 256, 16384, 65536 },    // factor 2 above 64 kHz, tolerance 1/16
        { 44100.0f, 2048, 2048, 512, 32, 8192, 32768, true },
        { 44100.0f, 1024, 1024, 256, 32, 8192, 32768, true },
        { 44100.0f, 0, 768, 384, 768, 8192, 32768, true },   // maxPeriod 0 forces plain mode
    };
    for (const auto& c : cases)
    {
        auto marks = makeMarkList();
        CPSOLAAnalysisIf* raw = nullptr;
        ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), c.rate, c.m, 2, c.enhanced, 1, 0), errOk);
        AnalysisPtr analysis (raw);
        // The getters belong to the concrete class, so the cast relies on createInstance() having
        // built a CPSOLAAnalysis.
        auto& a = static_cast<CPSOLAAnalysis&> (*analysis);
        // Asking for enhanced mode is not enough; it also takes a positive maxPeriod, as the last
        // row shows.
        EXPECT_EQ (a.isEnhanced(), c.enhanced && c.m > 0);
        EXPECT_EQ (a.getFrameLength(), c.frame) << c.rate << " " << c.m;
        EXPECT_EQ (a.getMaxPeriod(), c.frame);
        EXPECT_EQ (a.getTolerance(), c.tolerance) << c.rate << " " << c.m;
        EXPECT_EQ (a.getMinPeriod(), c.minPeriod) << c.rate << " " << c.m;
        EXPECT_EQ (a.getFlushLength(), c.flushLength);
        EXPECT_EQ (a.getBufferLength(), c.bufferLength);
        // Nothing is buffered yet, so the free space is the whole buffer.
        EXPECT_EQ (a.getFreeSpace(), c.bufferLength);
        // A fresh analysis holds one mark at 0.
        EXPECT_EQ (marks->getNumMarks(), 1);
        EXPECT_EQ (marks->getMarkPosition (0), 0);
    }
    EXPECT_STREQ (kvoxSPGetVersion(), "2.2.5+53dd616");
    EXPECT_STREQ (kvoxSPGetBuildDate(), "Oct  4 2025");
}

TEST (PSOLAAnalysis, CreationRefusesWhatItCannotAnalyse)
{
    auto marks = makeMarkList();
    // Starts as a non-null pointer that is never dereferenced, so the null check below proves that
    // a refused creation overwrites it.
    CPSOLAAnalysisIf* raw = reinterpret_cast<CPSOLAAnalysisIf*> (&marks);
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, nullptr, 44100.0f, -1, 1, false, 1, 0), errInvalidArgument);
    EXPECT_EQ (raw, nullptr);
    // The upper limit is sharp: 512000 is refused here, while 511999 is accepted at the end of the
    // test.
    for (float rate : { 512000.0f, 0.0f, NAN })
        EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), rate, -1, 1, false, 1, 0), errInvalidArgument);
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, -1, 0, false, 1, 0), errInvalidArgument);
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, -1, 49, false, 1, 0), errInvalidArgument);
    // A buffer too short for the two frames a correlation compares.
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, -1, 1, false, 1, 1024), errInvalidArgument);
    EXPECT_EQ (raw, nullptr);
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 511999.0f, -1, 1, false, 1, 0), errOk);
    CPSOLAAnalysisIf::destroyInstance (raw);
}

TEST (PSOLAAnalysis, TonesGetMarksAtMultiplesOfTheirPeriodNearHalfTheFrame)
{
    for (int period : { 64, 100, 150, 220 })
    {
        auto marks = makeMarkList();
        auto analysis = makePlainAnalysis (marks.get());
        // An exactly periodic tone: harmonics of 44100 / period Hz.
        const auto tone = makeHarmonicTone (44100.0 / period, 44100.0, 22050);
        analyse (*analysis, tone, 1000, false);

        const auto records = marksOf (*marks);
        ASSERT_GT (records.size(), 40u) << period;
        // Starts at 2 because the first distance runs from the initial mark at 0, which was not
        // found by a search.
        for (size_t i = 2; i < records.size(); ++i)
        {
            const int distance = records[i].position - records[i - 1].position;
            EXPECT_EQ (distance % period, 0) << "period " << period << " mark " << i;
            // Marks aim at 256, half the frame of 512. For a period of 100 the bound admits
            // distances of 200 and 300; for 220 it admits 220 and 440.
            EXPECT_LE (std::abs (distance - 256), period) << "period " << period << " mark " << i;
            EXPECT_FLOAT_EQ (records[i].confidence, 12.0f);
            EXPECT_FLOAT_EQ (records[i].transient, 0.0f);
        }
        // Buffered input ends less than two frames after the last mark.
        EXPECT_LT (22050 - marks->getLastMarkPosition(), 2 * 512 + 512);
    }
}

TEST (PSOLAAnalysis, SilenceKeepsTheSpacingAndAClickIsATransient)
{
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    std::vector<float> signal (12000, 0.0f);
    const int clickAt = 6000;
    // A single nonzero sample in silence, so whatever differs between the marks can come only from
    // the click.
    signal[clickAt] = 0.8f;
    analyse (*analysis, signal, 512, false);

    const auto records = marksOf (*marks);
    size_t afterClick = 0;
    for (size_t i = 1; i < records.size(); ++i)
    {
        // With a spacing of 256 from the mark at 0, the last mark up to the click is at 5888 (23 x
        // 256). Up to there silence must give zero energy, confidence and transient.
        if (records[i].position <= clickAt)
        {
            EXPECT_EQ (records[i].position - records[i - 1].position, 256) << i;
            EXPECT_FLOAT_EQ (records[i].transient, 0.0f);
            EXPECT_FLOAT_EQ (records[i].confidence, 0.0f);   // nothing voiced in silence
            EXPECT_FLOAT_EQ (records[i].energy, 0.0f);
        }
        else if (afterClick == 0)
        {
            // Zero can stand for "not found yet" because index 0 is the initial mark, which the
            // loop never visits.
            afterClick = i;
        }
    }
    ASSERT_GT (afterClick, 0u);
    // Two more records must follow, since both are read below.
    ASSERT_LT (afterClick + 2, records.size());
    EXPECT_GT (records[afterClick].transient, 0.99f);
    EXPECT_GT (records[afterClick].energy, 0.0f);
    // One click may flag one mark only; the next two must be back to zero.
    EXPECT_FLOAT_EQ (records[afterClick + 1].transient, 0.0f);
    EXPECT_FLOAT_EQ (records[afterClick + 2].transient, 0.0f);
}

TEST (PSOLAAnalysis, FlushEndsTheListAtTheEndOfTheInput)
{
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    // Flushing without input must not add a second mark at 0.
    analysis->flush();
    ASSERT_EQ (marks->getNumMarks(), 1);
    EXPECT_EQ (marks->getMarkPosition (0), 0);

    // The analysis has already been flushed, so it is reset before it takes a new signal.
    analysis->reset();
    // The length 10007 is no multiple of the 256 spacing or of the 220.5-sample period, so a final
    // mark exactly there must come from the flush.
    const auto tone = makeHarmonicTone (200.0, 44100.0, 10007);
    analyse (*analysis, tone, 700, true);
    const auto records = marksOf (*marks);
    ASSERT_GT (records.size(), 30u);
    EXPECT_EQ (records.back().position, 10007);
    // Strictly rising positions also rule out a duplicate where the flush adds its mark after the
    // last one found.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_GT (records[i].position, records[i - 1].position);
}

TEST (PSOLAAnalysis, AnyInputLengthGivesTheMarksOfPiecesThatFit)
{
    // A buffer of 4096 and one call of three times that: the analysis must take it in pieces.
    const int bufferLength = 4096;
    auto signal = makeVowelTone (180.0, 44100.0, 3 * bufferLength);
    // Fifty samples raised by 0.9 make a jump in level. Filter state lost or repeated at a piece
    // boundary could then change the marks.
    for (int i = 5000; i < 5050; ++i)
        signal[static_cast<size_t> (i)] += 0.9f;   // an onset, so the filters matter too

    auto marksWhole = makeMarkList();
    auto whole = makePlainAnalysis (marksWhole.get(), 44100.0f, -1, bufferLength);
    analyse (*whole, signal, 3 * bufferLength, true);

    auto marksPieces = makeMarkList();
    auto pieces = makePlainAnalysis (marksPieces.get(), 44100.0f, -1, bufferLength);
    // The reference feeds never more than the free space, so no call has to be split inside. The
    // loop moves on only if each process() call leaves some room for the next.
    for (size_t done = 0; done < signal.size();)
    {
        const int n = std::min (pieces->getFreeSpace(), static_cast<int> (signal.size() - done));
        const float* channels[1] = { signal.data() + done };
        pieces->process (channels, n);
        done += static_cast<size_t> (n);
    }
    pieces->flush();

    // Without this, two empty lists would compare as equal and the check below would mean nothing.
    EXPECT_GT (marksOf (*marksWhole).size(), 40u);
    EXPECT_TRUE (sameMarks (marksOf (*marksWhole), marksOf (*marksPieces)));
}

TEST (PSOLAAnalysis, RunAfterResetEqualsRunOnANewObject)
{
    auto signal = makeVowelTone (150.0, 44100.0, 9000);
    signal[3000] = 1.0f;

    auto marksFresh = makeMarkList();
    auto fresh = makePlainAnalysis (marksFresh.get(), 44100.0f, 0);
    analyse (*fresh, signal, 1024, true);

    auto marksReused = makeMarkList();
    auto reused = makePlainAnalysis (marksReused.get(), 44100.0f, 0);
    auto other = makeNoise (7000);
    // Another signal in other block sizes, left unflushed, so that reset() meets buffered samples,
    // filter state and existing marks. Any of it left over would show in the exact comparison.
    analyse (*reused, other, 1500, false);
    reused->reset();
    analyse (*reused, signal, 1024, true);

    EXPECT_TRUE (sameMarks (marksOf (*marksFresh), marksOf (*marksReused)));
}

TEST (PSOLAAnalysis, SkipHopAddsAnUnvoicedMark)
{
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    // Called with no input at all: the mark is placed by spacing alone, 256 after the initial one
    // at 0, with zero confidence since nothing was analysed.
    analysis->skipHop();
    ASSERT_EQ (marks->getNumMarks(), 2);
    EXPECT_EQ (marks->getMarkPosition (1), 256);   // half the engines' frame at 44.1 kHz
    EXPECT_FLOAT_EQ (marks->getConfidence (1), 0.0f);
}

TEST (PSOLAAnalysis, ProcessAllocatesAndLocksNothing)
{
    auto marks = makeMarkList();
    auto analysis = makePlainAnalysis (marks.get());
    const auto tone = makeVowelTone (220.0, 44100.0, 16384);
    const int64_t bytesBefore = kvoxfGetAllocatedBytes();
    {
        // The signal is made before the probe exists, because building its vector allocates. The
        // mark list grows while the probe is watching, so adding marks must not allocate either.
        RealTimeProbe probe;
        analyse (*analysis, tone, 512, true);
        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (probe.getAllocations(), 0);
            EXPECT_EQ (probe.getLocks(), 0);
        }
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytesBefore);
    // Shows that the quiet run really produced marks; an analysis that did nothing would also
    // allocate nothing.
    EXPECT_GT (marks->getNumMarks(), 50);
}

TEST (PSOLAAnalysis, CorrelatorAndSignCounterHelpers)
{
    kvoxSPAdapter::CKKF* kkf = nullptr;
    ASSERT_EQ (kvoxSPAdapter::CKKF::createInstance (&kkf, 64), errOk);
    const auto a = makeNoise (20, 1.0, 3);
    const auto b = makeNoise (20, 1.0, 4);
    ASSERT_TRUE (kkf->correlate (a.data(), b.data(), 20));
    // Compares with a directly computed sum. Lag 0 sits at index 32, the middle of the 64 results,
    // and the values are scaled by 64. At lag 19 only one product remains, a[19] * b[0].
    for (int lag = -19; lag < 20; ++lag)
    {
        double expected = 0.0;
        for (int i = 0; i < 20; ++i)
            if (i + lag >= 0 && i + lag < 20)
                expected += static_cast<double> (a[static_cast<size_t> (i + lag)]) * b[static_cast<size_t> (i)];
        EXPECT_NEAR (kkf->getResult()[32 + lag], 64.0 * expected, 1e-3) << lag;
    }
    // At a lag of 20 the two blocks of 20 samples no longer overlap, so the result must be zero.
    EXPECT_FLOAT_EQ (kkf->getResult()[32 - 20], 0.0f);
    // 33 is more than half of the 64 the correlator was created with, and is refused with false.
    EXPECT_FALSE (kkf->correlate (a.data(), b.data(), 33));
    EXPECT_EQ (kvoxSPAdapter::CKKF::destroyInstance (kkf), errOk);
    EXPECT_EQ (kkf, nullptr);

    struct Case { std::vector<float> samples; int changes; };
    // Zero counts with the positive values: going from 0 to -1 is one change, going from 0 to 2
    // none. An empty input gives 0.
    const Case cases[] = { { { 1.0f, -1.0f, 1.0f }, 2 }, { { 0.0f, -1.0f }, 1 }, { { 0.0f, 0.0f, 2.0f }, 0 }, { {}, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (kvoxSPAdapter::countSignChanges (c.samples.data(), static_cast<int> (c.samples.size())), c.changes);
}

TEST (PSOLAAnalysis, EnhancedModeFollowsAGlidingVoice)
{
    // A sung-vowel-like tone gliding from 180 to 260 Hz over 1.5 s.
    const double rate = 44100.0, startHz = 180.0, endHz = 260.0;
    const size_t length = 66150;
    const auto glide = makeGlidingVowel (startHz, endHz, rate, length);
    // Frequency at sample n on a straight line: at the middle, n = 33075, it is 220 Hz.
    auto frequencyAt = [&] (double n) { return startHz + (endHz - startHz) * n / static_cast<double> (length); };

    for (int m : { 2048, 1024 })
    {
        auto marks = makeMarkList();
        CPSOLAAnalysisIf* raw = nullptr;
        ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, m, 1, true, 1, 0), errOk);
        AnalysisPtr analysis (raw);
        analyse (*analysis, glide, 1024, true);

        const auto records = marksOf (*marks);
        int onePeriod = 0, counted = 0, confident = 0;
        // Leaves out the last record, which the flush puts at the end of the input and not a
        // period after its neighbour.
        for (size_t i = 1; i + 1 < records.size(); ++i)
        {
            if (records[i].position < 4096)   // the tracker's first frames
                continue;
            // The period changes along the glide, so the expected one is taken halfway between the
            // two marks. Near 220 Hz it is about 200.5 samples, and 2 percent allows about 4
            // either way.
            const double middle = 0.5 * (records[i].position + records[i - 1].position);
            const double expected = rate / frequencyAt (middle);
            const double distance = records[i].position - records[i - 1].position;
            // The comparison adds 1 when true and 0 when false, so the sums count the marks that
            // pass.
            onePeriod += std::fabs (distance - expected) <= 0.02 * expected;
            confident += records[i].confidence > 0.0f;
            ++counted;
        }
        // Makes sure the shares below rest on enough marks; with none counted, both would pass as
        // 0 >= 0.
        ASSERT_GT (counted, 200);
        EXPECT_GE (onePeriod, counted * 95 / 100) << "maxPeriod " << m << ": " << onePeriod << " of " << counted;
        EXPECT_GE (confident, counted * 9 / 10);
    }
}

TEST (PSOLAAnalysis, EnhancedMarksStayOnOnePointOfASteadyVowel)
{
    // The grains of the pitch-tracked engines repeat the spacing of these marks: a run of marks
    // a sample or two short or long would shift the pitch by 10 cents and more. Half a second of
    // a steady vowel: every distance within a sample of the period, their mean within a tenth.
    // At 440 Hz the period (100.23 samples at 44.1 kHz) is too short for the search of a
    // stronger peak, and the whole-sample lag alone would space every mark 100 apart.
    struct Case
    {
        double rate, hz;
    };
    for (const auto& c : { Case { 44100.0, 220.0 }, Case { 48000.0, 220.0 }, Case { 44100.0, 440.0 }, Case { 48000.0, 440.0 } })
        for (int m : { 2048, 1024 })
        {
            SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate << " Hz, maxPeriod " << m);
            // Not a whole number of samples in any case: about 200.45 and 218.18 at 220 Hz, 100.23
            // and 109.09 at 440 Hz.
            const double period = c.rate / c.hz;
            const auto vowel = makeVowelTone (c.hz, c.rate, static_cast<size_t> (0.5 * c.rate));
            auto marks = makeMarkList();
            CPSOLAAnalysisIf* raw = nullptr;
            ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), static_cast<float> (c.rate), m, 1, true, 1, 0), errOk);
            AnalysisPtr analysis (raw);
            // Runs without a flush, so no mark is forced to the end of the input and the last
            // distance can be judged like the others.
            analyse (*analysis, vowel, 1024, false);

            const auto records = marksOf (*marks);
            std::vector<int> positions;
            for (const auto& r : records)
                if (r.position >= 4 * period)   // the first marks move onto the vowel's strongest peak
                    positions.push_back (r.position);
            // Half a second at 220 Hz holds 110 periods, and more than 66 marks must remain after
            // the skipped start.
            ASSERT_GT (positions.size(), static_cast<size_t> (0.3 * c.hz));
            int near = 0;
            for (size_t i = 1; i < positions.size(); ++i)
                near += std::fabs (positions[i] - positions[i - 1] - period) < 1.0;
            // There is one distance fewer than there are marks, so equality means that no distance
            // is off by a sample or more.
            EXPECT_EQ (near, static_cast<int> (positions.size()) - 1);
            // The distances between neighbours add up to last minus first, so rounding of single
            // positions hardly affects the mean. Marks always 100 apart at 440 Hz and 44100 Hz
            // would miss by 0.23 and fail the 0.1 bound.
            const double mean = static_cast<double> (positions.back() - positions.front()) / static_cast<double> (positions.size() - 1);
            EXPECT_NEAR (mean, period, 0.1);
        }
}

TEST (PSOLAAnalysis, PlainMarksOfTheRateDerivedFrameKeepTheFractionOfTheirLag)
{
    // The frame derived from the rate (maxPeriod 0, the monophonic engines' plain mode) lays
    // marks a whole number of periods apart. Two periods of 220 Hz at 48 kHz are 436.36 samples:
    // always 436 would make the period 218.0 (1.4 cents). Every distance within a sample of a
    // whole number of periods, and the period they make within a twentieth of a sample.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const double period = rate / 220.0;
        const auto vowel = makeVowelTone (220.0, rate, static_cast<size_t> (0.5 * rate));
        auto marks = makeMarkList();
        auto analysis = makePlainAnalysis (marks.get(), static_cast<float> (rate), 0);
        analyse (*analysis, vowel, 1024, false);

        const auto records = marksOf (*marks);
        ASSERT_GT (records.size(), 30u);
        double periods = 0.0;
        // Begins with the distance after records[1], the same mark the measurement below starts
        // from, so the periods counted and the span measured match.
        for (size_t i = 2; i < records.size(); ++i)
        {
            const double distance = records[i].position - records[i - 1].position;
            // Finds how many periods a distance covers. At 48000 Hz the period is 218.18, so a
            // distance of 436 gives 2 and lies 0.36 from the exact 436.36.
            const double multiple = std::round (distance / period);
            EXPECT_NEAR (distance, multiple * period, 1.0);
            periods += multiple;
        }
        // Divides the whole span by the periods in it. Constant distances of 436 would give 218.0,
        // which is 0.18 too short and outside the 0.05 allowed.
        const double measured = (records.back().position - records[1].position) / periods;
        EXPECT_NEAR (measured, period, 0.05);
    }
}

TEST (PSOLAAnalysis, NoTwoMarksCloserThanAQuarterOfTheMinimumPeriod)
{
    std::vector<float> mixture = makeNoise (30000, 0.3, 5);
    const auto vowel = makeVowelTone (300.0, 44100.0, 30000);
    // Alternates every 7000 samples: vowel from 0, noise from 7000, vowel again from 14000. The
    // marks must keep their distance across these changes as well.
    for (size_t i = 0; i < mixture.size(); ++i)
        mixture[i] = (i / 7000) % 2 == 0 ? vowel[i] : mixture[i];
    // Single-sample jumps every 3001 samples fall in both vowel and noise, adding onsets that
    // could pull marks together.
    for (size_t i = 2000; i < mixture.size(); i += 3001)
        mixture[i] += 0.9f;

    for (bool enhanced : { false, true })
    {
        auto marks = makeMarkList();
        CPSOLAAnalysisIf* raw = nullptr;
        // Each mode gets a maxPeriod that suits it: enhanced needs a positive one, while 0 takes
        // the frame derived from the rate.
        ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, enhanced ? 2048 : 0, 1, enhanced, 1, 0), errOk);
        AnalysisPtr analysis (raw);
        analyse (*analysis, mixture, 777, true);
        const int minPeriod = static_cast<CPSOLAAnalysis&> (*analysis).getMinPeriod();
        const auto records = marksOf (*marks);
        ASSERT_GT (records.size(), 50u);
        // The searched marks; flush then ends the list at the end of the input wherever the last
        // of them lies.
        ASSERT_EQ (records.back().position, static_cast<int> (mixture.size()));
        // The bound differs widely by mode: plain has a minimum period of 768 here, so marks stay
        // at least 192 apart, while enhanced has 32 and allows 8.
        for (size_t i = 1; i + 1 < records.size(); ++i)
            ASSERT_GE (records[i].position - records[i - 1].position, minPeriod / 4) << "mark " << i;
    }
}

TEST (PSOLAAnalysis, RealTimeVariantLaysMarksOnePeriodApart)
{
    // The variant is chosen by the 2 passed where the other tests pass 1. Its default buffer is a
    // quarter of theirs at the same rate: 8192 against 32768 at 44100 Hz.
    struct Tier { float rate; int bufferLength; };
    for (const Tier tier : { Tier { 44100.0f, 8192 }, Tier { 96000.0f, 16384 }, Tier { 192000.0f, 32768 }, Tier { 384000.0f, 65536 } })
    {
        auto marks = makeMarkList();
        CPSOLAAnalysisIf* raw = nullptr;
        ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), tier.rate, 0, 1, false, 2, 0), errOk);
        AnalysisPtr analysis (raw);
        // Read before any input is given, when the free space equals the full buffer.
        EXPECT_EQ (analysis->getFreeSpace(), tier.bufferLength);
    }

    auto marks = makeMarkList();
    CPSOLAAnalysisIf* raw = nullptr;
    ASSERT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks.get(), 44100.0f, 0, 1, false, 2, 0), errOk);
    AnalysisPtr analysis (raw);
    const auto tone = makeVowelTone (200.0, 44100.0, 44100);
    analyse (*analysis, tone, 512, true);
    const auto records = marksOf (*marks);
    EXPECT_EQ (records.back().position, 44100);
    int onePeriod = 0, counted = 0;
    // Skips the first quarter second and the mark added by the flush. What remains spans about 150
    // periods of the 200 Hz tone.
    for (size_t i = 1; i + 1 < records.size(); ++i)
        if (records[i].position > 11025)
        {
            // The period is 220.5 samples, so whole-sample distances from 218 to 222 count as one
            // period; a mark two periods on would not.
            onePeriod += std::abs (records[i].position - records[i - 1].position - 220) <= 2;
            ++counted;
        }
    ASSERT_GT (counted, 100);
    EXPECT_GE (onePeriod, counted * 95 / 100);
}
