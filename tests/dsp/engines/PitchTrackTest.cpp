/*
 * Checks a pitch tracker as a whole, its pre-processing stage alone and the equaliser class. The
 * tracker tests feed audio in pieces of at most one input hop, usually through track, and read one
 * result per piece when a frame was analysed. Input is brought to 11025 Hz first, so hops and
 * frames count samples at that rate whatever the input rate. The tracker keeps history between
 * calls, so tests either build a new one or depend on reset to clear it.
 */
#include "PsolaSignals.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/MonodiaEQ.h"
#include "dsp/engines/PitchTrack.h"
#include "dsp/foundation/RingBuffer.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace velorin::test;
using namespace velorin::test::psola;

namespace
{
struct TrackerDeleter
{
    void operator() (CPitchTrack* t) const { CPitchTrack::destroyInstance (t); }
};
using TrackerPtr = std::unique_ptr<CPitchTrack, TrackerDeleter>;

TrackerPtr makeTracker (int rate, int mode = 1)
{
    CPitchTrack* raw = nullptr;
    EXPECT_EQ (CPitchTrack::createInstance (&raw, rate, 1, mode), errOk);
    return TrackerPtr (raw);
}

/** Feeds a signal hop by hop and collects every result. */
std::vector<PitchTrackResult> track (CPitchTrack& tracker, const std::vector<float>& signal, size_t from = 0)
{
    std::vector<PitchTrackResult> results;
    for (size_t done = from; done < signal.size();)
    {
        // The last piece may be shorter than a hop, so it is cut to what is left.
        const int n = std::min (tracker.getInputHop(), static_cast<int> (signal.size() - done));
        // process leaves the result untouched when no frame was completed. The impossible value -7
        // therefore tells an unanswered call from a real result, including one with frequency 0.
        PitchTrackResult result { -7.0f, -7.0f, -7.0f, -7.0f, -7.0f };
        tracker.process (signal.data() + done, n, &result);
        if (result.frequency != -7.0f)
            results.push_back (result);
        done += static_cast<size_t> (n);
    }
    return results;
}

/** Gain in dB of an equaliser of one channel for a sine of hz. */
double eqGainDb (Monodia::CEQ& eq, double hz, double rate)
{
    // Clears what the previous measurement left in the filter, so one equaliser can be probed at
    // several frequencies in a row.
    eq.reset();
    auto sine = makeHarmonicTone (hz, rate, 8192, hz, 0.5);
    // The equaliser runs in place and overwrites the sine, so the reference has to be copied
    // first.
    const auto input = sine;
    float* channels[1] = { sine.data() };
    eq.process (channels, channels, static_cast<int> (sine.size()));
    // Only the second half of the 8192 samples is measured, which keeps the filter's settling out
    // of the ratio.
    return 20.0 * std::log10 (rms (sine, 4096, 4096) / rms (input, 4096, 4096));
}
} // namespace

TEST (PitchTrack, CreationAndCallLimits)
{
    CPitchTrack* raw = nullptr;
    // 7999 is just under the lowest rate the other tests use, 8000, and mode 2 is just past the
    // modes 0 and 1. Neither failure may hand out an instance.
    EXPECT_EQ (CPitchTrack::createInstance (&raw, 7999, 1, 1), errInvalidSampleRate);
    EXPECT_EQ (CPitchTrack::createInstance (&raw, 44100, 1, 2), errInvalidArgument);
    EXPECT_EQ (raw, nullptr);
    EXPECT_EQ (CPitchTrack::destroyInstance (raw), errInvalidArgument);

    struct Case { int mode, hop, fftSize; };
    // The mode selects hop and transform size, but the frame length stays 1024 in both.
    for (const Case c : { Case { 0, 256, 4096 }, Case { 1, 128, 8192 } })
    {
        auto tracker = makeTracker (44100, c.mode);
        EXPECT_EQ (tracker->getHop(), c.hop);
        EXPECT_EQ (tracker->getFftSize(), c.fftSize);
        EXPECT_EQ (tracker->getFrameLength(), 1024);
    }

    auto tracker = makeTracker (44100);
    // One sample more than a single call accepts; the same buffer passes with 16384.
    std::vector<float> tooMany (16385, 0.1f);
    PitchTrackResult result {};
    EXPECT_EQ (tracker->process (tooMany.data(), 16385, &result), errInvalidArgument);
    EXPECT_EQ (tracker->process (tooMany.data(), 16384, &result), errOk);
}

TEST (PitchTrack, FirstFrameHoldsZerosAndShortInputAnalysesNothing)
{
    auto tracker = makeTracker (44100);
    const std::vector<float> dc (20000, 0.5f);
    // The second round repeats the first after reset. It gets the same level only if reset also
    // clears the old frame and the waiting input; otherwise the constant signal of round one would
    // raise the rms.
    for (int round = 0; round < 2; ++round)
    {
        // About 25 samples at 11025 Hz: less than a hop.
        PitchTrackResult result { -7.0f, -7.0f, -7.0f, -7.0f, -7.0f };
        tracker->process (dc.data(), 100, &result);
        EXPECT_FLOAT_EQ (result.frequency, -7.0f);
        EXPECT_FLOAT_EQ (result.rms, -7.0f);

        tracker->process (dc.data(), tracker->getInputHop(), &result);
        // The short call's samples are still waiting, so one input hop is enough to complete the
        // first frame. The level expected below is about 0.354 x 0.495 = 0.175.
        ASSERT_NE (result.rms, -7.0f);
        // 896 zeros and 128 samples near 0.495 (the resampler's gain 0.99): rms near
        // sqrt (128 / 1024) x 0.495.
        EXPECT_NEAR (result.rms, std::sqrt (128.0 / 1024.0) * 0.495, 0.03);
        tracker->reset();
    }
}

TEST (PitchTrack, SteadyTonesAreFoundAndSilenceHasNoConfidence)
{
    for (int rate : { 44100, 48000, 8000 })
        for (double hz : { 110.0, 220.0, 330.0 })
        {
            auto tracker = makeTracker (rate);
            const auto tone = makeVowelTone (hz, rate, static_cast<size_t> (rate) / 2);
            const auto results = track (*tracker, tone);
            // The lowest rate gives the fewest frames: 4000 samples at 8000 Hz become about 5512
            // at 11025 Hz, or some 43 hops of 128.
            ASSERT_GT (results.size(), 20u);
            int within = 0, confident = 0;
            // The first half is left out because early frames still contain the zeros from before
            // the tone. In the second half every frame must be within 1 percent, for example 1.1
            // Hz at 110 Hz.
            for (size_t i = results.size() / 2; i < results.size(); ++i)
            {
                within += std::fabs (results[i].frequency - hz) <= 0.01 * hz;
                confident += results[i].confidence > 0.0f;
            }
            // Subtracting the half, rather than halving again, keeps the count right for odd
            // sizes: 43 results are counted from index 21, which makes 22.
            const int counted = static_cast<int> (results.size() - results.size() / 2);
            EXPECT_EQ (within, counted) << rate << " Hz, tone " << hz;
            EXPECT_EQ (confident, counted) << rate << " Hz, tone " << hz;
        }

    auto tracker = makeTracker (44100);
    const auto results = track (*tracker, std::vector<float> (22050, 0.0f));
    ASSERT_FALSE (results.empty());
    for (const auto& r : results)
        EXPECT_FLOAT_EQ (r.confidence, 0.0f);
    EXPECT_FLOAT_EQ (tracker->getMaxRms(), results.back().rms);
}

TEST (PitchTrack, AnOctaveJumpOfTheProductPeakIsCorrected)
{
    // After a steady 220 Hz, a tone whose harmonic-product peak lies an octave higher while the
    // subharmonic sum still points at 220 Hz: even harmonics strong, odd ones faint, few of them.
    const double rate = 44100.0;
    auto tracker = makeTracker (44100);
    // The results are dropped; this run only gives the tracker a 220 Hz history. The check after
    // it makes sure that the steady tone does not trigger the correction by itself.
    track (*tracker, makeVowelTone (220.0, rate, 22050));
    ASSERT_FALSE (tracker->getAnalysis().isOctaveCorrected());

    std::vector<float> jump (11025);
    // Entry k - 1 belongs to harmonic k: 440, 880 and 1320 Hz are at full strength, 660 and 1100
    // Hz at 0.35, and the fundamental at 220 Hz is nearly absent.
    const double amplitudes[] = { 0.02, 1.0, 0.35, 1.0, 0.35, 1.0 };
    for (size_t n = 0; n < jump.size(); ++n)
        for (int k = 1; k <= 6; ++k)
            jump[n] += static_cast<float> (0.1 * amplitudes[k - 1] * std::sin (6.283185307179586 * 220.0 * k * static_cast<double> (n) / rate));
    const auto results = track (*tracker, jump);
    ASSERT_FALSE (results.empty());
    bool corrected = false;
    for (size_t i = 0; i < std::min<size_t> (results.size(), 12); ++i)
        if (tracker->getAnalysis().getProductBin() > 0)
            corrected = corrected || std::fabs (results[i].frequency - 220.0) < 5.0;
    EXPECT_TRUE (corrected);
    EXPECT_NEAR (results.back().frequency, 220.0, 5.0);
}

TEST (PitchTrack, PreProcessingBelowTheAnalysisRateStaysInItsBuffersAndNeverOverwritesTheRing)
{
    CPTPreProcess* raw = nullptr;
    ASSERT_EQ (CPTPreProcess::createInstance (&raw, 8000, 1), errOk);
    std::unique_ptr<CPTPreProcess, void (*) (CPTPreProcess*)> preProcess (raw, [] (CPTPreProcess* p) { CPTPreProcess::destroyInstance (p); });
    RingBuffer* ring = nullptr;
    ASSERT_EQ (RingBuffer::create (&ring, 16384), 0);

    const auto input = makeVowelTone (200.0, 8000.0, 16384);
    const auto copy = input;
    // The count goes in as input samples and comes back as the number written to the ring. 16384 x
    // 11025 / 8000 is about 22579, more than the ring takes, so the count is cut to 16383.
    int n = 16384;
    preProcess->process (input.data(), ring, n);   // some 22500 samples at 11025 Hz
    EXPECT_EQ (input, copy);
    EXPECT_EQ (n, 16383);
    EXPECT_EQ (ring->getFill(), 16383);
    // With the ring full, nothing more is written and the fill stays; samples not yet read are
    // kept rather than overwritten.
    n = 1000;
    preProcess->process (input.data(), ring, n);
    EXPECT_EQ (n, 0);
    EXPECT_EQ (ring->getFill(), 16383);
    RingBuffer::destroy (&ring);

    // The whole tracker at 8000 Hz, in the largest calls it takes.
    auto tracker = makeTracker (8000);
    // Three calls of the largest size. Each yields more samples than the ring can hold, and the
    // pitch in the last result must still come out right.
    const auto tone = makeVowelTone (200.0, 8000.0, 3 * 16384);
    PitchTrackResult result {};
    for (size_t done = 0; done < tone.size(); done += 16384)
        ASSERT_EQ (tracker->process (tone.data() + done, 16384, &result), errOk);
    EXPECT_NEAR (result.frequency, 200.0, 2.0);

    // Averaging by a keeps floor (n / a) samples: at 22050 Hz averaged by 2 the resampler runs at
    // ratio 1, so a steady call gives exactly that many.
    ASSERT_EQ (CPTPreProcess::createInstance (&raw, 22050, 2), errOk);
    // Destroys the 8000 Hz instance and takes over the new one with the same deleter.
    preProcess.reset (raw);
    ASSERT_EQ (RingBuffer::create (&ring, 16384), 0);
    // This first call only brings the resampler to its steady state. The next one has an odd
    // count, so 1001 / 2 shows the rounding down to 500.
    n = 1000;
    preProcess->process (tone.data(), ring, n);
    n = 1001;
    preProcess->process (tone.data(), ring, n);
    EXPECT_EQ (n, 500);
    RingBuffer::destroy (&ring);
}

TEST (PitchTrack, RunAfterResetRepeatsAndProcessingAllocatesNothing)
{
    const auto tone = makeVowelTone (180.0, 44100.0, 22050);
    auto fresh = makeTracker (44100);
    const auto expected = track (*fresh, tone);

    auto reused = makeTracker (44100);
    // Noise and a changed threshold leave the tracker in a state that reset has to undo
    // completely.
    track (*reused, makeNoise (10000));
    reused->setConfidenceThreshold (5.0f);
    reused->reset();
    EXPECT_FLOAT_EQ (reused->getConfidenceThreshold(), 0.0f);
    const int64_t bytesBefore = kvoxfGetAllocatedBytes();
    std::vector<PitchTrackResult> again;
    // Room is reserved before the probe starts, so that push_back does not allocate inside the
    // measured scope. For the same reason the feeding loop is written out here: track would grow
    // its own vector.
    again.reserve (expected.size() + 16);
    {
        RealTimeProbe probe;
        for (size_t done = 0; done < tone.size();)
        {
            const int n = std::min (reused->getInputHop(), static_cast<int> (tone.size() - done));
            PitchTrackResult result { -7.0f, -7.0f, -7.0f, -7.0f, -7.0f };
            reused->process (tone.data() + done, n, &result);
            if (result.frequency != -7.0f)
                again.push_back (result);
            done += static_cast<size_t> (n);
        }
        // The probe's counts mean something only where it is available; the byte count after the
        // scope is compared in either case.
        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (probe.getAllocations(), 0);
            EXPECT_EQ (probe.getLocks(), 0);
        }
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytesBefore);
    ASSERT_EQ (again.size(), expected.size());
    for (size_t i = 0; i < again.size(); ++i)
    {
        // Compared exactly, not within a tolerance: the same input after reset has to repeat the
        // same arithmetic.
        EXPECT_EQ (again[i].frequency, expected[i].frequency) << i;
        EXPECT_EQ (again[i].confidence, expected[i].confidence) << i;
        EXPECT_EQ (again[i].spread, expected[i].spread) << i;
    }
}

TEST (MonodiaEQ, PassThroughReportsAndTheDesigns)
{
    Monodia::CEQ* raw = nullptr;
    ASSERT_EQ (Monodia::CEQ::createInstance (&raw, 11025, 1, 3), errOk);
    std::unique_ptr<Monodia::CEQ, void (*) (Monodia::CEQ*)> lowPass (raw, [] (Monodia::CEQ* e) { Monodia::CEQ::destroyInstance (e); });
    EXPECT_EQ (lowPass->getType(), 3);

    // At 0.46 of the rate the low-pass copies and reports half the rate.
    lowPass->setParameters (0.46f * 11025.0f, 0.0f, 1.0f);
    auto noise = makeNoise (512);
    auto copy = noise;
    float* channels[1] = { noise.data() };
    lowPass->process (channels, channels, 512);
    EXPECT_EQ (noise, copy);
    float hz = 0.0f, gain = -1.0f, q = 0.0f;
    lowPass->getParameters (&hz, &gain, &q);
    EXPECT_FLOAT_EQ (hz, 11025.0f / 2.0f);
    EXPECT_FLOAT_EQ (gain, 0.0f);
    // Null pointers are allowed for values the caller does not want.
    lowPass->getParameters (nullptr, nullptr, &q);
    EXPECT_FLOAT_EQ (q, 1.0f);

    // The pre-processing filters: 4000 Hz low-pass filters, 30 Hz high-pass passes through.
    lowPass->setParameters (4000.0f, 0.0f, 1.0f);
    EXPECT_NEAR (eqGainDb (*lowPass, 500.0, 11025.0), 0.0, 0.1);
    EXPECT_LT (eqGainDb (*lowPass, 5000.0, 11025.0), -6.0);
    lowPass->getParameters (&hz, nullptr, nullptr);
    EXPECT_FLOAT_EQ (hz, 4000.0f);

    ASSERT_EQ (Monodia::CEQ::createInstance (&raw, 11025, 1, 4), errOk);
    std::unique_ptr<Monodia::CEQ, void (*) (Monodia::CEQ*)> highPass (raw, [] (Monodia::CEQ* e) { Monodia::CEQ::destroyInstance (e); });
    highPass->setParameters (30.0f, 0.0f, 1.0f);
    // In pass-through the high-pass reports 0 Hz, not the 30 Hz it was given, just as the low-pass
    // reports half the rate.
    EXPECT_TRUE (highPass->isPassThrough());
    highPass->getParameters (&hz, nullptr, nullptr);
    EXPECT_FLOAT_EQ (hz, 0.0f);
    highPass->setParameters (300.0f, 0.0f, 1.0f);
    EXPECT_LT (eqGainDb (*highPass, 60.0, 11025.0), -20.0);
    EXPECT_NEAR (eqGainDb (*highPass, 3000.0, 11025.0), 0.0, 0.1);

    // Our designs for the other types: gain where each should act, none where it should not.
    struct Case { int type; float hz, gainDb; double probeHz, expectedDb, quietHz; };
    // The probe frequency lies where the filter acts: below the corner for the low shelf, above it
    // for the high shelf, at the centre for the peak. The quiet frequency lies far on the other
    // side and must stay near 0 dB.
    const Case cases[] = {
        { 0, 300.0f, 6.0f, 50.0, 6.0, 4000.0 },    // low shelf
        { 1, 3000.0f, 6.0f, 5000.0, 6.0, 60.0 },   // high shelf
        { 2, 1000.0f, -6.0f, 1000.0, -6.0, 80.0 }, // peak
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (Monodia::CEQ::createInstance (&raw, 11025, 1, c.type), errOk);
        std::unique_ptr<Monodia::CEQ, void (*) (Monodia::CEQ*)> eq (raw, [] (Monodia::CEQ* e) { Monodia::CEQ::destroyInstance (e); });
        eq->setParameters (c.hz, c.gainDb, 0.7f);
        EXPECT_NEAR (eqGainDb (*eq, c.probeHz, 11025.0), c.expectedDb, 0.5) << c.type;
        EXPECT_NEAR (eqGainDb (*eq, c.quietHz, 11025.0), 0.0, 0.5) << c.type;
    }
    EXPECT_EQ (Monodia::CEQ::createInstance (&raw, 11025, 1, 7), errInvalidArgument);
    // raw still held the address of the last equaliser from the loop, so this shows that a failed
    // creation clears the pointer.
    EXPECT_EQ (raw, nullptr);

    // The interleaved form keeps channels apart and adds its tiny offset.
    ASSERT_EQ (Monodia::CEQ::createInstance (&raw, 11025, 2, 3), errOk);
    std::unique_ptr<Monodia::CEQ, void (*) (Monodia::CEQ*)> stereo (raw, [] (Monodia::CEQ* e) { Monodia::CEQ::destroyInstance (e); });
    stereo->setParameters (2000.0f, 0.0f, 1.0f);
    // 2048 values are 1024 frames of two channels, and processInterleaved is given the frame
    // count. Only channel 0 carries the constant 0.5, which a low-pass leaves as it is.
    std::vector<float> interleaved (2048, 0.0f);
    for (size_t i = 0; i < interleaved.size(); i += 2)
        interleaved[i] = 0.5f;
    stereo->processInterleaved (interleaved.data(), interleaved.data(), 1024);
    // Index 2000 is frame 1000 of channel 0, well after settling, and 2001 is the same frame of
    // channel 1. The tolerance of 1e-6 leaves room for the offset but not for leakage between
    // channels.
    EXPECT_NEAR (interleaved[2000], 0.5f, 1e-4f);
    EXPECT_NEAR (interleaved[2001], 0.0f, 1e-6f);
}
