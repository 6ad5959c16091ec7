/*
 * Checks the two generations of the FFT band splitter, and the spectral envelope they shape
 * formants with, by running synthetic signals through them and measuring what comes out. The
 * helpers create a splitter under a smart pointer, feed it a mono signal in chosen piece sizes and
 * collect both output bands. CFFTSplit returns two bands that add up to the input, while the first
 * output of CFFTSplitV3 is already the full band. That is why the tests sum the bands for one and
 * read the first output alone for the other. Splitters keep history between calls, so a test that
 * reuses one calls reset before the next signal.
 */
#include "PsolaSignals.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/engines/FFTSplit.h"
#include "dsp/foundation/VectorLibrary.h"
#include "tests/common/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace velorin::test;
using namespace velorin::test::psola;

namespace
{
template <class Splitter>
struct SplitterDeleter
{
    void operator() (Splitter* s) const { Splitter::destroyInstance (s); }
};
template <class Splitter>
using SplitterPtr = std::unique_ptr<Splitter, SplitterDeleter<Splitter>>;

// Creates a splitter that its pointer destroys through destroyInstance. A failed creation is only
// recorded by EXPECT, so the test runs on with a pointer that may be empty.
template <class Splitter>
SplitterPtr<Splitter> makeSplitter (int rate, int channels, float split, int fftSize, int bufferLength = 0)
{
    Splitter* raw = nullptr;
    EXPECT_EQ (Splitter::createInstance (&raw, rate, channels, split, fftSize, bufferLength), errOk);
    return SplitterPtr<Splitter> (raw);
}

// Both vectors have the same length, the number of frames the splitter returned, which need not
// equal the input length.
struct Bands
{
    std::vector<float> first, high;
};

/** Runs a mono signal through a splitter in pieces of the given sizes (cycled). */
template <class Splitter>
Bands split (Splitter& splitter, const std::vector<float>& input, std::initializer_list<int> pieces)
{
    Bands bands;
    // process writes straight into these buffers, so the total output must stay within the input
    // length plus 8192 frames.
    std::vector<float> first (input.size() + 8192), high (input.size() + 8192);
    size_t done = 0, written = 0;
    auto piece = pieces.begin();
    while (done < input.size())
    {
        // The last piece is cut to what is left: with 20000 frames and pieces 700, 1, 4096, 333,
        // the twelve calls of three rounds plus 700 and 1 take 16091 frames, so the next piece is
        // 3909 instead of 4096. Sizes must be positive, since a lone 0 would never advance done.
        const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (*piece), input.size() - done));
        if (++piece == pieces.end())
            piece = pieces.begin();
        const float* in[1] = { input.data() + done };
        float* firstOut[1] = { first.data() + written };
        float* highOut[1] = { high.data() + written };
        // Input and output advance separately: a call takes n frames but returns whole hops, which
        // can be none or several.
        written += static_cast<size_t> (splitter.process (in, firstOut, highOut, n, 0.0f));
        done += static_cast<size_t> (n);
    }
    first.resize (written);
    high.resize (written);
    return { first, high };
}

/** Harmonics of f0 under one resonance at resonanceHz (bandwidth about 150 Hz). */
std::vector<float> resonantTone (double f0, double resonanceHz, double rate, size_t length)
{
    std::vector<float> tone (length);
    // Harmonics stop 200 Hz short of Nyquist: for 100 Hz at 44100 Hz the last is k = 218, at 21800
    // Hz.
    for (int k = 1; k * f0 < rate / 2 - 200; ++k)
    {
        const double d = (k * f0 - resonanceHz) / 150.0;
        // The 0.02 floor keeps every harmonic present, so a moved resonance has something to
        // raise. With f0 = 100 and the resonance at 1000 Hz, k = 10 gets 1.02, k = 9 about 0.71
        // and k = 20 about 0.04.
        const double gain = 0.02 + 1.0 / (1.0 + d * d);
        // The added k radians gives each harmonic its own starting phase, so they do not all line
        // up at frame 0.
        for (size_t n = 0; n < length; ++n)
            tone[n] += static_cast<float> (0.05 * gain * std::sin (6.283185307179586 * k * f0 * static_cast<double> (n) / rate + k));
    }
    return tone;
}

/** The harmonic of f0 with the largest amplitude in signal[first .. first + count). */
double strongestHarmonicHz (const std::vector<float>& signal, size_t first, size_t count, double f0, double rate)
{
    // Starting below zero lets the first harmonic win even in silence, which then yields f0. Ties
    // keep the lower harmonic.
    double bestHz = 0.0, bestAmplitude = -1.0;
    for (int k = 1; k * f0 < rate / 2 - 200; ++k)
    {
        double re = 0.0, im = 0.0;
        const double w = 6.283185307179586 * k * f0 / rate;
        // Correlates with one frequency at a time. count should span whole periods of f0 so that
        // the other harmonics cancel: 8820 frames at 44100 Hz are exactly 20 periods of 100 Hz.
        for (size_t i = 0; i < count; ++i)
        {
            re += signal[first + i] * std::cos (w * static_cast<double> (i));
            im += signal[first + i] * std::sin (w * static_cast<double> (i));
        }
        // The magnitude ignores phase, so the splitter's delay does not affect the result.
        const double amplitude = std::hypot (re, im);
        if (amplitude > bestAmplitude)
        {
            bestAmplitude = amplitude;
            bestHz = k * f0;
        }
    }
    return bestHz;
}
} // namespace

TEST (FFTSplit, BandsAddUpToTheDelayedInput)
{
    const int n = 1024;
    const auto input = makeNoise (20000);

    auto splitter2 = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, n);
    // Pieces shorter and longer than the 512-frame hop, down to a single frame, make hops form
    // across calls as well as several within one.
    const auto bands2 = split (*splitter2, input, { 700, 1, 4096, 333 });
    // Asserted because a short or empty output would let the loop below pass without comparing
    // anything.
    ASSERT_GT (bands2.first.size(), 18000u);
    EXPECT_EQ (bands2.first.size() % (n / 2), 0u);
    float worst = 0.0f;
    double highPower = 0.0;
    // The first n / 2 = 512 output frames are the delay and have no input counterpart; starting
    // earlier would also wrap the unsigned index i - n / 2.
    for (size_t i = n / 2; i < bands2.first.size(); ++i)
    {
        worst = std::max (worst, std::fabs (bands2.first[i] + bands2.high[i] - input[i - n / 2]));
        // The sum alone would also be right if everything went to the first band, so the high
        // band's energy is checked separately.
        highPower += static_cast<double> (bands2.high[i]) * bands2.high[i];
    }
    // Single-precision transforms of size 1024: errors of a few 1e-7 per sample.
    EXPECT_LT (worst, 1e-5f);
    EXPECT_GT (highPower, 1.0);   // the high band carries most of white noise

    auto splitter3 = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n);
    const auto bands3 = split (*splitter3, input, { 512, 999 });
    worst = 0.0f;
    // The first output is compared on its own here: adding the high band would count the top of
    // the spectrum twice.
    for (size_t i = n / 2; i < bands3.first.size(); ++i)
        worst = std::max (worst, std::fabs (bands3.first[i] - input[i - n / 2]));
    EXPECT_LT (worst, 1e-5f);
    EXPECT_EQ (splitter3->getHopSize(), n / 2);

    // Without input each call still advances by one hop of silence.
    float* none[1] = { nullptr };
    EXPECT_EQ (splitter2->process (nullptr, none, none, 0, 0.0f), n / 2);
    EXPECT_EQ (splitter3->process (nullptr, none, none, 0, 0.0f), n / 2);
}

TEST (FFTSplit, AShorterFrameHopKeepsTheBandsAndTheirLag)
{
    // The high-quality core's cycle splits exactly the hop its inner core reads, a little under
    // N/2 where the stretch moved it: frames of 2 x hop under the sine window, zero-padded to N.
    // The full band stays the input delayed by N/2 (the lag a reset gave), also where the hop
    // changes during a run, every call returns whole hops, and the high band still splits.
    const int n = 1024;
    const auto noise = makeNoise (20000);
    for (const int hop : { 510, 480 })
    {
        SCOPED_TRACE (testing::Message() << "hop " << hop);
        auto splitter = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n);
        splitter->setFrameHop (hop);
        EXPECT_EQ (splitter->getFrameHop(), hop);
        std::vector<float> first (noise.size() + n), high (noise.size() + n);
        std::size_t written = 0;
        // The step has to divide 10000, or done would never equal it and the hop change below
        // would not happen.
        for (std::size_t done = 0; done + 1000 <= noise.size(); done += 1000)
        {
            if (done == 10000)
                splitter->setFrameHop (n / 2); // and back to the usual hop mid-run
            const float* in[1] = { noise.data() + done };
            float* firstOut[1] = { first.data() + written };
            float* highOut[1] = { high.data() + written };
            // The hop is read back after the call, so from the change on the count is checked
            // against 512 and no longer against 510 or 480.
            const int frames = splitter->process (in, firstOut, highOut, 1000, 0.0f);
            EXPECT_EQ (frames % splitter->getFrameHop(), 0);
            written += static_cast<std::size_t> (frames);
        }
        ASSERT_GT (written, 18000u);
        // Away from the change the pair of windows sums to 1 to float precision; across it the
        // two window lengths overlap once, their sum off 1 by less than the hops differ
        // (0.4 % at 510, 6 % at 480), for that one overlap only.
        float worst = 0.0f, atChange = 0.0f;
        for (std::size_t i = n / 2; i < written; ++i)
        {
            const float error = std::fabs (first[i] - noise[i - n / 2]);
            // Counts frames 8976 to 12047 as near the change, wide enough for the delay of 512 and
            // the overlapping windows on both sides of frame 10000.
            const bool near = i + n >= 10000 && i < 10000 + 2 * n;
            (near ? atChange : worst) = std::max (near ? atChange : worst, error);
        }
        EXPECT_LT (worst, 1e-5f);
        // Half the relative hop difference: about 0.002 for hop 510 and 0.031 for hop 480.
        EXPECT_LT (atChange, 0.5f * (1.0f - static_cast<float> (hop) / (n / 2)));
    }
    // Requests outside n / 4 to n / 2 are clamped, not refused: 100 becomes 256 and 1024 becomes
    // 512.
    auto clamped = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n);
    clamped->setFrameHop (100);
    EXPECT_EQ (clamped->getFrameHop(), n / 4);
    clamped->setFrameHop (n);
    EXPECT_EQ (clamped->getFrameHop(), n / 2);

    // A 200 Hz tone leaves the high band; a 5 kHz one is all in it.
    for (const auto& [hz, share] : { std::pair { 200.0, 0.0 }, std::pair { 5000.0, 1.0 } })
    {
        auto splitter = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n);
        splitter->setFrameHop (510);
        std::vector<float> tone (16384);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<float> (0.5 * std::sin (6.283185307179586 * hz * static_cast<double> (i) / 44100.0));
        const auto bands = split (*splitter, tone, { 510 });
        double full = 0.0, top = 0.0;
        // Leaves out the first 2048 frames, where the delay and the tone's abrupt start would
        // spread energy over both bands.
        for (std::size_t i = 2 * n; i < bands.first.size(); ++i)
        {
            full += static_cast<double> (bands.first[i]) * bands.first[i];
            top += static_cast<double> (bands.high[i]) * bands.high[i];
        }
        // A share of power: the first output is the full band, so it serves as the reference for
        // the high band.
        EXPECT_NEAR (top / full, share, 0.01) << hz << " Hz";
    }
}

TEST (FFTSplit, HighBandStartsNearTheSplitFrequency)
{
    const double rate = 44100.0;
    auto splitter = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, 2048);
    for (double hz : { 500.0, 4000.0 })
    {
        // Without the reset the tail of the 500 Hz tone would still be in the splitter when the
        // 4000 Hz tone starts.
        splitter->reset();
        const auto sine = makeHarmonicTone (hz, rate, 16384, hz, 0.5);
        const auto bands = split (*splitter, sine, { 1024 });
        // Comparing levels rather than samples makes the delay irrelevant for a steady sine. The
        // limit of 0.01 is an amplitude ratio, so 500 Hz must be at least 40 dB down.
        const double highLevel = rms (bands.high, 4096, 8192) / rms (sine, 4096, 8192);
        if (hz < 1500.0)
            EXPECT_LT (highLevel, 0.01) << hz;
        else
            EXPECT_NEAR (highLevel, 1.0, 0.01) << hz;
    }
}

TEST (FFTSplit, CreationAndSettingsRules)
{
    CFFTSplit* raw = nullptr;
    EXPECT_EQ (CFFTSplit::createInstance (&raw, 7999, 1, 2000.0f, 1024, 0), errInvalidSampleRate);
    EXPECT_EQ (CFFTSplit::createInstance (&raw, 44100, 0, 2000.0f, 1024, 0), errInvalidChannelCount);
    // 1000 is not a power of two, and such a size is reported as errOutOfMemory, not as an invalid
    // argument.
    EXPECT_EQ (CFFTSplit::createInstance (&raw, 44100, 1, 2000.0f, 1000, 0), errOutOfMemory);
    // A buffer length of 512 is too short for a transform of 1024, although 0 is accepted
    // elsewhere in these tests.
    EXPECT_EQ (CFFTSplit::createInstance (&raw, 44100, 1, 2000.0f, 1024, 512), errInvalidArgument);
    // Failed creations leave the caller's pointer null, and destroying null returns an error code.
    EXPECT_EQ (raw, nullptr);
    EXPECT_EQ (CFFTSplit::destroyInstance (raw), errInvalidArgument);

    auto big = makeSplitter<CFFTSplit> (44100, 2, 2000.0f, 2048);
    EXPECT_EQ (big->getEnvelopeOrder(), 128);
    EXPECT_EQ (big->getNominalSplitBin(), 92);   // floor (2048 x 2000 / 44100)
    big->setEnvelopeOrder (4);
    // The order has a lower limit that depends on the transform size: a request for 4 gives 16 at
    // size 2048 but 8 at size 32.
    EXPECT_EQ (big->getEnvelopeOrder(), 16);
    EXPECT_EQ (big->getWarpStartBin(), 128);
    auto small = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, 32);
    small->setEnvelopeOrder (4);
    EXPECT_EQ (small->getEnvelopeOrder(), 8);

    // Generation 3 scales the order by the rate: 128 at 44.1 kHz, 64 at 22.05 kHz.
    auto v3 = makeSplitter<CFFTSplitV3> (22050, 1, 1500.0f, 2048);
    EXPECT_EQ (v3->getEnvelopeOrder(), 64);
    v3->setEnvelopeOrder (100);
    // Orders set by the caller are scaled too: 100 x 22050 / 44100 = 50.
    EXPECT_EQ (v3->getEnvelopeOrder(), 50);

    for (float bad : { NAN, INFINITY, 0.0f, -0.5f })
    {
        // Restores a valid factor before each bad one, so the check shows that NaN, infinity, zero
        // and negative values leave the earlier setting in place.
        big->setFormantFactor (0.8f);
        big->setFormantFactor (bad);
        EXPECT_FLOAT_EQ (big->getFormantFactor(), 0.8f) << bad;
    }
    big->reset();
    // reset also returns the formant factor to neutral, so a caller who wants another factor must
    // set it again afterwards.
    EXPECT_FLOAT_EQ (big->getFormantFactor(), 1.0f);
}

TEST (SpectralEnvelope, CoversPeaksAndStaysFlatWhereTheSpectrumIs)
{
    const int n = 1024;
    CSpectralEnvelope* envelope = nullptr;
    ASSERT_EQ (CSpectralEnvelope::createInstance (&envelope, n), errOk);
    EXPECT_EQ (envelope->getOrder(), n / 32);
    envelope->setOrder (40);
    std::vector<float> magnitudes (n), result (n);

    // Only the first n / 2 entries are filled. The result is still flat over all n floats, because
    // each of the 512 bins is written twice and the zeros above are not taken as magnitudes.
    std::fill (magnitudes.begin(), magnitudes.begin() + n / 2, 0.25f);
    envelope->compute (magnitudes.data(), result.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (result[static_cast<size_t> (i)], 0.25f, 1e-4f) << i;

    std::fill (magnitudes.begin(), magnitudes.end(), 0.01f);
    magnitudes[100] = 5.0f;
    envelope->compute (magnitudes.data(), result.data());
    // Duplicated per float: bin 100's value sits at 200 and 201.
    EXPECT_GE (std::log (result[200]), std::log (5.0f) - 1.0f - 1e-4f);
    EXPECT_FLOAT_EQ (result[200], result[201]);
    EXPECT_LE (envelope->getLastIterations(), CSpectralEnvelope::maxIterations);
    CSpectralEnvelope::destroyInstance (envelope);

    CSpectralEnvelopeV3* envelope3 = nullptr;
    ASSERT_EQ (CSpectralEnvelopeV3::createInstance (&envelope3, n), errOk);
    EXPECT_EQ (envelope3->getOrder(), n / 8);
    CSpectralEnvelopeV3::destroyInstance (envelope3);

    float packed[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    CSpectralEnvelope::zeroImaginaryParts (packed, 8);
    // Slot 1 keeps its 2: in a packed real spectrum it holds the Nyquist value, not an imaginary
    // part. From the second pair on, the odd slots are cleared.
    EXPECT_EQ (std::vector<float> (packed, packed + 8), (std::vector<float> { 1, 2, 3, 0, 5, 0, 7, 0 }));
    float values[6] = { 1, 2, 3, 0, 0, 0 };
    // Works in place: the first three values spread over all six slots.
    CSpectralEnvelope::duplicateIntoPairs (values, 6);
    EXPECT_EQ (std::vector<float> (values, values + 6), (std::vector<float> { 1, 1, 2, 2, 3, 3 }));
}

TEST (FFTSplit, FormantFactorMovesAResonance)
{
    const double rate = 44100.0, f0 = 100.0;
    const auto tone = resonantTone (f0, 1000.0, rate, 32768);
    // Confirms that the test tone itself peaks at 1000 Hz, as the checks below rely on it.
    ASSERT_NEAR (strongestHarmonicHz (tone, 8192, 8820, f0, rate), 1000.0, 1.0);

    auto splitter2 = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, 2048);
    // The factor divides the resonance frequency, so 0.5 moves it up from 1000 to 2000 Hz. The
    // tolerance below allows two harmonics either way.
    splitter2->setFormantFactor (0.5f);
    const auto bands2 = split (*splitter2, tone, { 2048 });
    std::vector<float> full (bands2.first.size());
    // The moved resonance sits right at the 2000 Hz split, so neither band alone would show it
    // whole.
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = bands2.first[i] + bands2.high[i];
    EXPECT_NEAR (strongestHarmonicHz (full, 8192, 8820, f0, rate), 2000.0, 200.0);

    auto splitter3 = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, 2048);
    splitter3->setFormantFactor (0.5f);
    const auto bands3 = split (*splitter3, tone, { 1000 });
    EXPECT_NEAR (strongestHarmonicHz (bands3.first, 8192, 8820, f0, rate), 2000.0, 200.0);
}

TEST (FFTSplit, OversizedInputIsTakenInPiecesAndResetForgetsEverything)
{
    const int n = 512, bufferLength = 2048;
    const auto input = makeVowelTone (170.0, 44100.0, 3 * bufferLength);

    auto whole = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, n, bufferLength);
    whole->setFormantFactor (0.8f);
    // One call with 6144 frames, three times the buffer length, so the splitter has to divide it
    // up itself.
    const auto oneCall = split (*whole, input, { 3 * bufferLength });

    auto pieces = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, n, bufferLength);
    pieces->setFormantFactor (0.8f);
    // Pieces of 1536 frames fit the buffer beside one transform. The outputs must match exactly,
    // not just closely.
    const auto fitting = split (*pieces, input, { bufferLength - n });
    EXPECT_EQ (oneCall.first, fitting.first);
    EXPECT_EQ (oneCall.high, fitting.high);

    for (bool v3 : { false, true })
    {
        const auto noise = makeNoise (9000, 0.5, 7);
        if (v3)
        {
            auto fresh = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n, bufferLength);
            const auto expected = split (*fresh, input, { 700 });
            auto reused = makeSplitter<CFFTSplitV3> (44100, 1, 1500.0f, n, bufferLength);
            // The output is dropped; this run only fills the splitter's history. 9000 frames are
            // no multiple of the 256-frame hop, so the reset comes in mid-hop.
            split (*reused, noise, { 333 });
            reused->reset();
            const auto again = split (*reused, input, { 700 });
            EXPECT_EQ (again.first, expected.first);
            EXPECT_EQ (again.high, expected.high);
        }
        else
        {
            auto fresh = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, n, bufferLength);
            const auto expected = split (*fresh, input, { 700 });
            auto reused = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, n, bufferLength);
            // The fresh splitter runs at the neutral factor, so the outputs can match only if
            // reset undoes this setting as well.
            reused->setFormantFactor (1.3f);
            split (*reused, noise, { 333 });
            reused->reset();
            const auto again = split (*reused, input, { 700 });
            EXPECT_EQ (again.first, expected.first);
            EXPECT_EQ (again.high, expected.high);
        }
    }
}

TEST (FFTSplit, EnvelopePassesAreBoundedAndProcessingAllocatesNothing)
{
    // Pass counts of the true envelope on three kinds of material (for the record: the bound of
    // 64 keeps the worst case on the audio thread finite).
    const double rate = 44100.0;
    std::vector<float> drums (32768, 0.0f);
    const auto hits = makeNoise (drums.size(), 0.9, 11);
    // Six hits, one every 5512 frames (125 ms), each a fast-fading noise burst over a
    // slower-fading 60 Hz tone.
    for (size_t beat = 0; beat < drums.size(); beat += 5512)
        for (size_t i = 0; i < 3000 && beat + i < drums.size(); ++i)
            drums[beat + i] = hits[beat + i] * static_cast<float> (std::exp (-static_cast<double> (i) / 400.0))
                              + 0.8f * static_cast<float> (std::sin (6.283185307179586 * 60.0 * static_cast<double> (i) / rate)
                                                           * std::exp (-static_cast<double> (i) / 1500.0));
    const std::pair<const char*, std::vector<float>> materials[] = {
        { "vowel", makeVowelTone (220.0, rate, 32768) },
        { "drums", drums },
        { "noise", makeNoise (32768) },
    };

    for (const auto& [name, signal] : materials)
    {
        auto splitter = makeSplitter<CFFTSplit> (44100, 1, 2000.0f, 2048);
        splitter->setFormantFactor (0.8f);
        std::vector<int> passes;
        std::vector<float> first (4096), high (4096);
        float* firstOut[1] = { first.data() };
        float* highOut[1] = { high.data() };
        // Taken after all set-up, so that only memory allocated during processing can change the
        // count.
        const int64_t bytesBefore = kvoxfGetAllocatedBytes();
        int locks = 0, allocations = 0;
        for (size_t done = 0; done + 1024 <= signal.size(); done += 1024)
        {
            const float* in[1] = { signal.data() + done };
            int written;
            {
                // The probe's scope holds just the process call, which keeps the push_back below
                // out of the counts. They must be read before the scope ends.
                RealTimeProbe probe;
                written = splitter->process (in, firstOut, highOut, 1024, 0.0f);
                locks += probe.getLocks();
                allocations += probe.getAllocations();
            }
            // A call that wrote nothing completed no hop and adds no pass count.
            if (written > 0)
                passes.push_back (splitter->getLastEnvelopeIterations());
        }
        EXPECT_EQ (kvoxfGetAllocatedBytes(), bytesBefore);
        // Without a working probe zero counts would prove nothing, so then only the byte count
        // above is checked.
        if (RealTimeProbe::isAvailable())
        {
            EXPECT_EQ (locks, 0);
            EXPECT_EQ (allocations, 0);
        }
        ASSERT_FALSE (passes.empty());
        // Sorted, the last entry is the maximum and the middle one the median (the upper of the
        // two middle ones for an even count).
        std::sort (passes.begin(), passes.end());
        EXPECT_LE (passes.back(), 64) << name;
        RecordProperty (std::string (name) + "_median", passes[passes.size() / 2]);
        RecordProperty (std::string (name) + "_max", passes.back());
    }
}
