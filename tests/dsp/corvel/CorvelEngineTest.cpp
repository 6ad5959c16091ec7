/*
 * Checks the engine from the outside: argument checks and defaults, the rebuilding of the target
 * table, reset, streaming, pitch accuracy and real-time behaviour. Synthetic tones with known
 * pitch and spectrum go in, mostly through runEngine, and the output is compared sample by sample,
 * by error energy or by mean frequency. Tests that need exact control over how much is fed call
 * process themselves and follow the engine's own request for input. Each test creates its own
 * instances, so no engine state passes between them.
 */
#include "dsp/corvel/Corvel.h"
#include "dsp/corvel/CorvelIf.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"
#include "tests/dsp/corvel/CorvelEngineSupport.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using velorin::test::Channels;
using velorin::test::EngineHandle;
using velorin::test::runEngine;

constexpr double twoPi = 6.283185307179586;
const float nan = std::numeric_limits<float>::quiet_NaN();

/** A tone of numPartials harmonics whose amplitudes follow amplitudeOf (partial frequency),
    with a sinusoidal vibrato of vibratoCents at vibratoHz. */
std::vector<float> tone (double f0, int numPartials, double seconds, double vibratoHz, double vibratoCents,
                         double (*amplitudeOf) (double hz, int n), double sampleRate = 44100.0)
{
    const size_t length = static_cast<size_t> (seconds * sampleRate);
    std::vector<float> out (length);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double> (i) / sampleRate;
        // At 20 cents the frequency swings by a factor of 2^(20/1200) = 1.0116 either way, so 220
        // Hz peaks near 222.5 Hz.
        const double f = f0 * std::pow (2.0, vibratoCents / 1200.0 * std::sin (twoPi * vibratoHz * t));
        double sum = 0.0;
        // Amplitudes are looked up at the nominal f0 * n, so vibrato moves the partials without
        // changing their levels.
        for (int n = 1; n <= numPartials; ++n)
            sum += amplitudeOf (f0 * n, n) * std::sin (n * phase);
        out[i] = static_cast<float> (sum);
        // Summing the phase increments keeps the waveform continuous while f moves; computing the
        // phase as f * t would add a frequency error that grows with t.
        phase += twoPi * f / sampleRate;
    }
    return out;
}

/** Vowel-like formants at 700, 1200 and 2600 Hz. */
double vowel (double hz, int)
{
    // A resonance is 1 at its centre and 0.5 one width away: the first formant gives 0.5 at 570
    // and 830 Hz. The constant 0.1 in the sum keeps partials between formants from vanishing.
    auto resonance = [hz] (double centre, double width) { return 1.0 / (1.0 + std::pow ((hz - centre) / width, 2.0)); };
    return 0.15 * (0.1 + resonance (700.0, 130.0) + 0.6 * resonance (1200.0, 150.0) + 0.3 * resonance (2600.0, 250.0));
}

// Independent of frequency: partials 1, 2 and 3 get 0.3, 0.15 and 0.1.
double falling (double, int n) { return 0.3 / n; }
double fallingFast (double, int n) { return 0.3 / (n * n); }

// An octave, ratio 2, is 1200 cents; a ratio below 1 gives a negative value.
double cents (double ratio) { return 1200.0 * std::log2 (ratio); }

TEST (CorvelEngine, FactoryRefusesBadArgumentsAndGivesFixedTexts)
{
    struct Case
    {
        float sampleRate;
        int channels;
        int result;
    };
    // 11025 Hz is the lowest rate accepted here and 11024.9 is refused. NaN needs its own case
    // because every ordered comparison with it is false, so a plain "too low" test would let it
    // through.
    for (const Case c : { Case { 44100.0f, 2, 0 }, Case { 11025.0f, 1, 0 }, Case { 11024.9f, 2, 2 }, Case { 44100.0f, 0, 2 },
                          Case { nan, 1, 2 }, Case { -44100.0f, 1, 2 } })
    {
        // Starting from a non-null pointer proves that a refusal writes null, rather than leaving
        // the caller's value in place.
        CorvelIf* engine = reinterpret_cast<CorvelIf*> (&engine); // anything but null
        EXPECT_EQ (CorvelIf::createInstance (&engine, 128, c.sampleRate, c.channels), c.result) << c.sampleRate << " " << c.channels;
        EXPECT_EQ (engine == nullptr, c.result != 0);
        if (engine != nullptr)
        {
            EXPECT_EQ (CorvelIf::destroyInstance (&engine), 0);
        }
        // Holds on both paths: creation clears the pointer on refusal and destruction clears it on
        // success.
        EXPECT_EQ (engine, nullptr);
    }
    CorvelIf* none = nullptr;
    EXPECT_EQ (CorvelIf::destroyInstance (&none), 2);
    EXPECT_STREQ (CorvelIf::getVersion(), "1.2.0+e1788fa");
    EXPECT_STREQ (CorvelIf::getBuildDate(), "Oct  4 2025");
}

TEST (CorvelEngine, FrameSizeAndLatencyFollowTheSampleRate)
{
    // The rates 31999 and 32000 pin the edge of a step. From there the size doubles with the rate:
    // 256000 is three doublings above 32000, and 4096 * 8 = 32768.
    EXPECT_EQ (Corvel::frameSizeFor (31999.0), 2048);
    EXPECT_EQ (Corvel::frameSizeFor (32000.0), 4096);
    EXPECT_EQ (Corvel::frameSizeFor (64000.0), 8192);
    EXPECT_EQ (Corvel::frameSizeFor (256000.0), 32768);
    struct Case
    {
        float sampleRate;
        int latency;
    };
    // Latency is not a fixed multiple of the frame size: 44100 and 48000 Hz both use 4096, yet
    // give 13 and 14 eighths of it (13 * 512 = 6656, 14 * 512 = 7168).
    for (const Case c : { Case { 22050.0f, 3328 }, Case { 44100.0f, 6656 }, Case { 48000.0f, 7168 }, Case { 96000.0f, 14336 } })
    {
        EngineHandle engine (128, c.sampleRate, 1);
        ASSERT_NE (engine.engine, nullptr);
        EXPECT_EQ (engine->getLatency(), c.latency) << c.sampleRate;
    }
    EngineHandle fresh (128, 44100.0f, 2);
    // setBlockSize returns the input wanted for the next block. A fresh engine asks for its
    // latency and another 512 frames, 6656 + 512 = 7168, although the block is only 128.
    EXPECT_EQ (fresh->setBlockSize (128), 7168);
}

TEST (CorvelEngine, DefaultsAndRanges)
{
    EngineHandle handle (128, 44100.0f, 2);
    CorvelIf& e = *handle.engine;
    EXPECT_EQ (e.getCorrectionAmount(), 0.0f);
    EXPECT_EQ (e.getReferencePitch(), 440.0f);
    EXPECT_EQ (e.getTargetReferencePitch(), 440.0f);
    EXPECT_EQ (e.getSensitivity(), 0.25f);
    EXPECT_EQ (e.getTransientSensitivity(), 1.0f);
    EXPECT_EQ (e.getSmoothingTime(), 46.0f);
    EXPECT_FALSE (e.isFormantCorrection());
    EXPECT_EQ (e.getFormantShift(), 1.0f);
    EXPECT_EQ (e.getEnvelopeFrequency(), 350.0f);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (e.getNoteTarget (i), 0.0f);
        EXPECT_TRUE (e.isNoteEnabled (i));
    }

    struct Range
    {
        const char* name;
        // Plain function pointers suffice because the lambdas in the table capture nothing; they
        // let one loop drive every setter and getter pair.
        int (*set) (CorvelIf&, float);
        float (*get) (CorvelIf&);
        std::vector<float> refused, taken;
    };
    // The end points matter: both references and the envelope frequency refuse their limits (340
    // and 540, 80 and 6000), while the other parameters accept theirs, such as 0 and 1 for the
    // sensitivity.
    const Range ranges[] = {
        { "reference", [] (CorvelIf& x, float v) { return x.setReferencePitch (v); }, [] (CorvelIf& x) { return x.getReferencePitch(); },
          { 340.0f, 540.0f, nan }, { 340.5f, 539.5f } },
        { "target reference", [] (CorvelIf& x, float v) { return x.setTargetReferencePitch (v); },
          [] (CorvelIf& x) { return x.getTargetReferencePitch(); }, { 340.0f, 540.0f, nan }, { 341.0f } },
        { "sensitivity", [] (CorvelIf& x, float v) { return x.setSensitivity (v); }, [] (CorvelIf& x) { return x.getSensitivity(); },
          { -0.01f, 1.01f, nan }, { 0.0f, 1.0f } },
        { "transient", [] (CorvelIf& x, float v) { return x.setTransientSensitivity (v); },
          [] (CorvelIf& x) { return x.getTransientSensitivity(); }, { -0.1f, 1.6f, nan }, { 0.0f, 1.5f } },
        { "smoothing", [] (CorvelIf& x, float v) { return x.setSmoothingTime (v); }, [] (CorvelIf& x) { return x.getSmoothingTime(); },
          { -1.0f, 301.0f, nan }, { 0.0f, 300.0f } },
        { "correction", [] (CorvelIf& x, float v) { return x.setCorrectionAmount (v); }, [] (CorvelIf& x) { return x.getCorrectionAmount(); },
          { -0.1f, 1.1f, nan }, { 0.0f, 1.0f } },
        { "envelope", [] (CorvelIf& x, float v) { return x.setEnvelopeFrequency (v); },
          [] (CorvelIf& x) { return x.getEnvelopeFrequency(); }, { 80.0f, 6000.0f, nan }, { 81.0f, 5999.0f } },
        { "formant shift", [] (CorvelIf& x, float v) { return x.setFormantShift (v); }, [] (CorvelIf& x) { return x.getFormantShift(); },
          { 0.49f, 2.01f, nan }, { 0.5f, 2.0f } },
    };
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.name);
        for (float v : r.taken)
        {
            EXPECT_EQ (r.set (e, v), 0) << v;
            EXPECT_EQ (r.get (e), v);
        }
        // The last accepted value, for instance 539.5 for the reference. Since it differs from the
        // default of 440, a setter that fell back to the default on refusal would be caught as
        // well.
        const float kept = r.get (e);
        for (float v : r.refused)
        {
            EXPECT_EQ (r.set (e, v), 2) << v;
            EXPECT_EQ (r.get (e), kept);
        }
    }
    EXPECT_EQ (e.setShortTransientHold (true), 0);
}

TEST (CorvelEngine, PitchClassesOutsideTheOctaveAreRefused)
{
    EngineHandle handle (128, 44100.0f, 1);
    CorvelIf& e = *handle.engine;
    // The values -12 and 12 would fold onto class 0 if the engine wrapped the index. Getters
    // answer 0 and false for them instead of reading outside the table.
    for (int pitchClass : { -1, -12, 12, 100 })
    {
        EXPECT_EQ (e.setNoteTarget (pitchClass, 1.0f), 2);
        EXPECT_EQ (e.getNoteTarget (pitchClass), 0.0f);
        EXPECT_EQ (e.setNoteEnabled (pitchClass, false), 2);
        EXPECT_FALSE (e.isNoteEnabled (pitchClass));
    }
    // No refused call may have switched off a real class.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (e.isNoteEnabled (i));
}

TEST (CorvelEngine, TargetTableFollowsReferenceAtTheNextChange)
{
    EngineHandle handle (128, 44100.0f, 1);
    auto& corvel = static_cast<Corvel&> (*handle.engine);
    std::vector<float> zeros (8192);
    const float* in[] = { zeros.data() };
    float* out[] = { zeros.data() };
    // A call without input is enough to bring the table up to date, so the test can watch rebuilds
    // without advancing any audio.
    corvel.process (in, 0, out);
    EXPECT_EQ (corvel.getAnalysis().getNumTargets(), 79);

    ASSERT_EQ (corvel.setReferencePitch (539.0f), 0);
    corvel.process (in, 0, out);
    EXPECT_EQ (corvel.getAnalysis().getNumTargets(), 79); // a reference alone does not rebuild
    // Switching off a class triggers the rebuild. At twelve rows an octave, 79 rows hold a class
    // six or seven times, so the bounds below allow only a small loss.
    corvel.setNoteEnabled (3, false);
    corvel.process (in, 0, out);
    EXPECT_LT (corvel.getAnalysis().getNumTargets(), 79);
    EXPECT_GT (corvel.getAnalysis().getNumTargets(), 70);

    // A target that is not a number keeps the previous table rather than ruin the output.
    const int rows = corvel.getAnalysis().getNumTargets();
    // The row count alone could survive a rebuild, so the first ratio is compared too, and
    // exactly.
    const float ratioBefore = corvel.getAnalysis().getTargets()[0].ratio;
    corvel.setNoteTarget (0, nan);
    corvel.process (in, 0, out);
    EXPECT_EQ (corvel.getAnalysis().getNumTargets(), rows);
    EXPECT_EQ (corvel.getAnalysis().getTargets()[0].ratio, ratioBefore);
}

TEST (CorvelEngine, ResetKeepsSettingsButFormantCorrection)
{
    EngineHandle handle (128, 44100.0f, 2);
    CorvelIf& e = *handle.engine;
    // Each value differs from its default, so a setting lost in reset cannot pass unnoticed.
    e.setNoteTarget (4, -1.0f);
    e.setNoteEnabled (7, false);
    e.setReferencePitch (442.0f);
    e.setTargetReferencePitch (432.0f);
    e.setCorrectionAmount (0.7f);
    e.setSmoothingTime (10.0f);
    e.setFormantCorrection (true);
    e.setFormantShift (1.5f);
    EXPECT_EQ (e.reset(), 0);
    EXPECT_EQ (e.getNoteTarget (4), -1.0f);
    EXPECT_FALSE (e.isNoteEnabled (7));
    EXPECT_EQ (e.getReferencePitch(), 442.0f);
    EXPECT_EQ (e.getTargetReferencePitch(), 432.0f);
    EXPECT_EQ (e.getCorrectionAmount(), 0.7f);
    EXPECT_EQ (e.getSmoothingTime(), 10.0f);
    // Formant correction and its shift are the two settings that return to their defaults.
    EXPECT_FALSE (e.isFormantCorrection());
    EXPECT_EQ (e.getFormantShift(), 1.0f);
    // The stream starts over as well: the request is that of a fresh engine, with the full latency
    // to fill again.
    EXPECT_EQ (e.getNumInputFramesNeeded(), 7168);

    float profile[12];
    std::fill (std::begin (profile), std::end (profile), 1.0f);
    static_cast<Corvel&> (e).getPitchClassProfile (profile);
    for (float p : profile)
        EXPECT_EQ (p, 0.0f);
}

TEST (CorvelEngine, AfterResetTheOutputIsThatOfAFreshEngine)
{
    const auto signal = tone (226.0, 10, 0.5, 5.5, 20.0, falling);
    std::vector<float> out (128);
    float* outputs[] = { out.data() };
    // Feeds exactly what the engine asks for, without checking the end of the signal, so the
    // signal must outlast all the blocks drawn. The buffer is returned by value, which lets two
    // calls in one comparison share it.
    auto nextBlock = [&] (CorvelIf& engine, size_t& position) {
        const float* inputs[] = { signal.data() + position };
        const int needed = engine.setBlockSize (128);
        engine.process (inputs, needed, outputs);
        position += static_cast<size_t> (needed);
        return out;
    };

    EngineHandle fresh (128, 44100.0f, 1), used (128, 44100.0f, 1);
    for (auto* engine : { fresh.engine, used.engine })
        engine->setCorrectionAmount (1.0f);
    size_t position = 0;
    // Forty blocks are 5120 output frames. With the first request of 7168 that stays well inside
    // the 22050 samples of the tone.
    for (int block = 0; block < 40; ++block)
        nextBlock (*used.engine, position);

    // Every piece of state goes, the phase memory of the resynthesis included.
    used->reset();
    size_t restarted = 0, started = 0;
    // Both engines read the tone from its start, and the samples must match exactly, not just
    // closely.
    for (int block = 0; block < 4; ++block)
        EXPECT_EQ (nextBlock (*used.engine, restarted), nextBlock (*fresh.engine, started)) << block;
}

TEST (CorvelEngine, CallerFeedingTooLittleGetsSilence)
{
    EngineHandle handle (128, 44100.0f, 1);
    // The output starts at 1 so that the zeros expected below must have been written by the
    // engine.
    std::vector<float> input (8192, 0.5f), output (128, 1.0f);
    const float* in[] = { input.data() };
    float* out[] = { output.data() };

    // Before the latency has been fed, whatever comes out is silence.
    handle->process (in, 128, out);
    for (float v : output)
        ASSERT_EQ (v, 0.0f);

    // Fed what it asks for, the engine delivers; fed nothing, it runs dry: silence and 0.
    ASSERT_EQ (handle->process (in, handle->getNumInputFramesNeeded(), out), 128);
    int result = 128;
    // Each call without input uses up buffered audio until the result drops to 0; the limit of 100
    // ends the loop if that never happens.
    for (int call = 0; call < 100 && result != 0; ++call)
    {
        // Refilled before every call, so the silence checked afterwards comes from the last call
        // and not from an earlier one.
        std::fill (output.begin(), output.end(), 1.0f);
        result = handle->process (in, 0, out);
    }
    EXPECT_EQ (result, 0);
    for (float v : output)
        ASSERT_EQ (v, 0.0f);
}

TEST (CorvelEngine, OutputStreamDoesNotDependOnTheBlockSizes)
{
    const auto signal = tone (233.0, 12, 0.8, 5.5, 20.0, falling);
    auto run = [&] (const std::function<int (int)>& blocks) {
        // A new engine for each run, created for 512 frames because that is the largest block used
        // below.
        EngineHandle handle (512, 44100.0f, 1);
        handle->setCorrectionAmount (1.0f);
        return runEngine (*handle.engine, { signal }, blocks)[0];
    };
    const auto reference = run ([] (int) { return 128; });
    ASSERT_GE (reference.size(), signal.size());
    // Vector equality covers the length too, so the flushed tail must be the same for every block
    // size.
    for (int size : { 1, 7, 512 })
        EXPECT_EQ (run ([size] (int) { return size; }), reference) << size;
    // Seven sizes in rotation change the block between calls, in the flush phase too, as runEngine
    // picks a size before every call.
    const int sizes[] = { 128, 1, 300, 512, 64, 7, 500 };
    EXPECT_EQ (run ([&] (int call) { return sizes[call % 7]; }), reference);
}

TEST (CorvelEngine, WithoutCorrectionTheInputComesBackAlignedAtLagZero)
{
    const auto left = tone (196.0, 12, 1.0, 0.0, 0.0, falling);
    // The channels share a pitch but not a spectrum, so swapped or mixed channels would show up as
    // a large error.
    const auto right = tone (196.0, 12, 1.0, 0.0, 0.0, fallingFast);
    for (bool formants : { false, true })
    {
        SCOPED_TRACE (formants);
        EngineHandle handle (128, 44100.0f, 2);
        handle->setFormantCorrection (formants);
        const Channels output = runEngine (*handle.engine, { left, right }, [] (int) { return 128; });
        ASSERT_GE (output[0].size(), left.size());

        for (int c = 0; c < 2; ++c)
        {
            const auto& in = c == 0 ? left : right;
            const auto& out = output[static_cast<size_t> (c)];
            // After 0.3 s every frame is stationary and copied unchanged; the end is excluded
            // because the flushed silence begins to enter the frames there.
            const size_t first = 13230, last = in.size() - 4096;
            double error = 0.0, power = 0.0;
            for (size_t i = first; i < last; ++i)
            {
                error += (out[i] - in[i]) * (out[i] - in[i]);
                power += in[i] * in[i];
            }
            // Below -40 dB the error energy is less than a ten-thousandth of the signal's, about 1
            // % in amplitude.
            EXPECT_LT (10.0 * std::log10 (error / power), -40.0) << "channel " << c;
        }
        // Flushing delivered the output of the last input frames too.
        double tail = 0.0;
        // The last 256 samples must average more than 0.05 in magnitude; a tail lost in the engine
        // and replaced by silence would give 0.
        for (size_t i = left.size() - 256; i < left.size(); ++i)
            tail += std::abs (output[0][i]);
        EXPECT_GT (tail, 256 * 0.05);
    }
}

struct Demonstration
{
    const char* name;
    double f0;
    double vibratoCents;
    float correction;
    int targetClass;      // pitch class whose target moves, -1 for none
    float target;
    // Also the centre of the band in which the output is measured.
    double expectedHz;
};

TEST (CorvelEngine, TonesComeOutOnTheirNotes)
{
    const double a3 = 220.0, g3 = 220.0 * std::pow (2.0, -2.0 / 12.0);
    // 30 cents above 220 Hz is 223.85 Hz. The third tone, at 208.86 Hz, lies nearest to G sharp,
    // class 8 counted from C = 0; moving that target by -1 semitone should bring it out at G,
    // 196.0 Hz. Without correction the input pitch itself is expected.
    const Demonstration cases[] = {
        { "A3 +30 cents with vibrato", a3 * std::pow (2.0, 30.0 / 1200.0), 20.0, 1.0f, -1, 0.0f, a3 },
        { "A3 +30 cents steady", a3 * std::pow (2.0, 30.0 / 1200.0), 0.0, 1.0f, -1, 0.0f, a3 },
        { "G sharp 3 +10 cents, target -1", a3 * std::pow (2.0, -90.0 / 1200.0), 20.0, 1.0f, 8, -1.0f, g3 },
        { "no correction", a3 * std::pow (2.0, 30.0 / 1200.0), 20.0, 0.0f, -1, 0.0f, a3 * std::pow (2.0, 30.0 / 1200.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto left = tone (c.f0, 20, 1.8, 5.5, c.vibratoCents, vowel);
        std::vector<float> right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
            right[i] = 0.7f * left[i];

        EngineHandle handle (128, 44100.0f, 2);
        handle->setCorrectionAmount (c.correction);
        if (c.targetClass >= 0)
            handle->setNoteTarget (c.targetClass, c.target);
        const Channels output = runEngine (*handle.engine, { left, right }, [] (int) { return 128; });

        // One second of the steady part.
        const double measured = velorin::test::meanFrequency (output[0], 44100.0, 26460, 44100, c.expectedHz - 12.0, c.expectedHz + 12.0);
        const double error = cents (measured / c.expectedHz);
        std::printf ("[ corvel ] %s: %+.2f cents\n", c.name, error);
        // Three cents at 220 Hz are about 0.38 Hz.
        EXPECT_NEAR (error, 0.0, 3.0);
    }
}

TEST (CorvelEngine, ProcessingAndResetAllocateNothing)
{
    const auto left = tone (220.0 * std::pow (2.0, 30.0 / 1200.0), 20, 2.0, 5.5, 20.0, vowel);
    EngineHandle handle (128, 44100.0f, 2);
    handle->setCorrectionAmount (1.0f);
    handle->setFormantCorrection (true);
    // All buffers exist before the byte count is taken; 8192 frames hold the largest request, the
    // 7168 of a fresh or reset engine.
    std::vector<float> l (8192), r (8192), outL (128), outR (128);
    const float* in[] = { l.data(), r.data() };
    float* out[] = { outL.data(), outR.data() };

    const auto bytes = kvoxfGetAllocatedBytes();
    int allocations = 0, locks = 0;
    size_t position = 0;
    for (int call = 0; position < left.size(); ++call)
    {
        const int needed = handle->getNumInputFramesNeeded();
        const size_t take = std::min (static_cast<size_t> (needed), left.size() - position);
        std::copy_n (left.begin() + static_cast<long> (position), take, l.begin());
        std::copy_n (left.begin() + static_cast<long> (position), take, r.begin());
        position += take;
        // Created after the copying, so that its counts concern the engine calls that follow.
        velorin::test::RealTimeProbe probe;
        handle->process (in, static_cast<int> (take), out);
        // Falls in mid-signal: 88200 samples at about 128 a call take several hundred calls.
        // Formant correction is switched on again because reset turns it off, and the rest of the
        // run should exercise it.
        if (call == 200)
        {
            handle->reset();
            handle->setFormantCorrection (true);
        }
        allocations += probe.getAllocations();
        locks += probe.getLocks();
    }
    // The counts mean something only where the probe is available; the byte count is compared in
    // either case.
    if (velorin::test::RealTimeProbe::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }
    EXPECT_EQ (kvoxfGetAllocatedBytes(), bytes);
}

TEST (CorvelEngine, LargeBlocksAreNotDropped)
{
    // Blocks far larger than four frames: nothing is dropped. A block longer than the latency
    // is aligned like a stream, so the output trails the input by the latency.
    const auto signal = tone (196.0, 8, 1.2, 0.0, 0.0, falling);
    EngineHandle handle (32768, 44100.0f, 1);
    const size_t lag = static_cast<size_t> (handle->getLatency());
    const Channels output = runEngine (*handle.engine, { signal }, [] (int) { return 32768; });
    // Guards the shifted index below, which reaches output[i + lag]; with a lag of 6656, sample
    // 13230 of the tone is compared with output sample 19886.
    ASSERT_GE (output[0].size(), signal.size() + lag);
    double error = 0.0, power = 0.0;
    for (size_t i = 13230; i < signal.size() - 4096; ++i)
    {
        error += (output[0][i + lag] - signal[i]) * (output[0][i + lag] - signal[i]);
        power += signal[i] * signal[i];
    }
    EXPECT_LT (10.0 * std::log10 (error / power), -40.0);
}

TEST (CorvelEngine, PitchClassProfileShowsTheNotePlayed)
{
    const auto signal = tone (220.0, 10, 0.5, 0.0, 0.0, falling);
    EngineHandle handle (128, 44100.0f, 1);
    runEngine (*handle.engine, { signal }, [] (int) { return 128; });
    // The flush fed silence last: feed the tone once more without flushing.
    handle->reset();
    // As many frames as a reset engine requests at 44100 Hz, handed over in one call.
    std::vector<float> in (signal.begin(), signal.begin() + 7168), out (128);
    const float* inputs[] = { in.data() };
    float* outputs[] = { out.data() };
    handle->process (inputs, 7168, outputs);
    float profile[12];
    static_cast<Corvel&> (*handle.engine).getPitchClassProfile (profile);
    float sum = 0.0f;
    for (float p : profile)
        sum += p;
    // The twelve values are shares of a whole, so more than 0.5 for one class means that it
    // outweighs all the others together.
    EXPECT_FLOAT_EQ (sum, 1.0f);
    EXPECT_GT (profile[9], 0.5f); // A
}
} // namespace
