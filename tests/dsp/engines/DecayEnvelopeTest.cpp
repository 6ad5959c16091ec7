#include "EngineSignals.h"
#include "VocoderDriver.h"

#include "dsp/engines/DecayEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace velorin::test;

namespace
{
constexpr double envelopeRate = 44100.0;
constexpr int envelopeFrame = 4096;
constexpr double envelopePi = 3.14159265358979323846;

double powerDb (double power) { return 10.0 * std::log10 (std::max (power, 1e-30)); }

/** The calls a vocoder makes per hop at analysis hop a and synthesis hop s: input in, the
    frame's centre noted, the finished output hop corrected. */
void driveEnvelope (CDecayEnvelope& envelope, const std::vector<float>& input, std::vector<float>& output, int a, int s)
{
    const int hops = static_cast<int> (std::min (input.size() / static_cast<std::size_t> (a), output.size() / static_cast<std::size_t> (s)));
    for (int k = 0; k < hops; ++k)
    {
        envelope.pushInput (0, input.data() + k * a, a);
        envelope.addFrameCentre (envelopeFrame / 2);
        envelope.process (0, output.data() + k * s, s, true);
    }
}

/** The input frame an output frame sounds when the frames' centres are envelopeFrame/2 behind the newest
    input and envelopeFrame/2 ahead of the hop's first output. */
double envelopeInputOf (double outputFrame, int a, int s)
{
    const double r = static_cast<double> (a) / s;
    return outputFrame * r + a - envelopeFrame / 2.0 * (1.0 + r);
}

double envelopeOutputOf (double inputFrame, int a, int s)
{
    const double r = static_cast<double> (a) / s;
    return (inputFrame - a + envelopeFrame / 2.0 * (1.0 + r)) / r;
}
} // namespace

TEST (DecayEnvelope, ADecayThatComesOutTooLoudOrWithAHoleFollowsTheInput)
{
    // A hat (white noise, 15 ms decay) after silence, and an output that sounds it at the place
    // the frames map it to with the envelope wrong after the attack: compressed 2:1 with the tail
    // growing up to 8 dB too loud (carried frames play it at the input's speed), stretched 1:2 with
    // a 6 dB hole 15 to 55 ms after it. The corrected output keeps to the input's envelope within
    // 2.5 dB from 12 to 80 ms after the attack (before that the attack's own share is left alone;
    // the correction follows about 2 ms late, which a flank of 5 ms shows).
    const struct { int a, s; bool hole; } cases[] = { { 512, 256, false }, { 256, 512, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.a << "/" << c.s);
        const std::size_t onset = 20000;
        std::vector<float> input (60000, 0.0f);
        const auto noise = makeNoise (input.size(), 0.3, 3);
        for (std::size_t i = onset; i < input.size(); ++i)
            input[i] = noise[i] * static_cast<float> (std::exp (-static_cast<double> (i - onset) / (0.015 * envelopeRate)));

        const auto outputNoise = makeNoise (static_cast<std::size_t> (envelopeOutputOf (static_cast<double> (input.size()), c.a, c.s)), 0.3, 4);
        const double outputOnset = envelopeOutputOf (static_cast<double> (onset), c.a, c.s);
        std::vector<float> ideal (outputNoise.size(), 0.0f), output (outputNoise.size(), 0.0f);
        for (std::size_t p = 0; p < ideal.size(); ++p)
        {
            const double x = envelopeInputOf (static_cast<double> (p), c.a, c.s);
            if (x < static_cast<double> (onset))
                continue;
            ideal[p] = outputNoise[p] * static_cast<float> (std::exp (-(x - static_cast<double> (onset)) / (0.015 * envelopeRate)));
            const double ms = (static_cast<double> (p) - outputOnset) / envelopeRate * 1000.0;
            // The hole's sides fall and rise over 5 ms, as the frames' overlap changes.
            const double errorDb = c.hole ? -6.0 * std::clamp (std::min (ms - 15.0, 55.0 - ms) / 5.0, 0.0, 1.0)
                                          : std::clamp ((ms - 3.0) / 27.0, 0.0, 1.0) * 8.0;
            output[p] = ideal[p] * static_cast<float> (std::pow (10.0, errorDb / 20.0));
        }

        CDecayEnvelope envelope;
        envelope.init (envelopeFrame, 1);
        driveEnvelope (envelope, input, output, c.a, c.s);

        const auto window = static_cast<std::size_t> (0.002 * envelopeRate);
        double worst = 0.0;
        for (double ms = 12.0; ms < 80.0; ms += 2.0)
        {
            const auto first = static_cast<std::size_t> (outputOnset + ms * 0.001 * envelopeRate);
            double out = 0.0, want = 0.0;
            for (std::size_t p = first; p < first + window; ++p)
            {
                out += static_cast<double> (output[p]) * output[p];
                want += static_cast<double> (ideal[p]) * ideal[p];
            }
            worst = std::max (worst, std::fabs (powerDb (out) - powerDb (want)));
        }
        EXPECT_LT (worst, 2.5);
        EXPECT_GT (envelope.getCorrectedFrames(), 0);
    }
}

TEST (DecayEnvelope, SteadyAndBeatingTonesPassUnchanged)
{
    // Sounds that start abruptly and then hold, or beat: a sine, two notes a semitone apart
    // (beating 26 Hz) and a major third, compressed and stretched, the output the same tones at
    // the output's place. Their falls are no decays: not a sample is changed.
    const std::vector<std::vector<double>> tones { { 440.0 }, { 440.0, 466.16 }, { 220.0, 277.18 } };
    const struct { int a, s; } hops[] = { { 512, 256 }, { 256, 512 } };
    for (const auto& h : hops)
        for (const auto& notes : tones)
        {
            SCOPED_TRACE (testing::Message() << h.a << "/" << h.s << ", " << notes.size() << " note(s) from " << notes[0] << " Hz");
            const std::size_t onset = 20000;
            const auto tone = [&] (std::size_t length, double start) {
                std::vector<float> v (length, 0.0f);
                for (std::size_t i = 0; i < length; ++i)
                    if (static_cast<double> (i) >= start)
                        for (double f : notes)
                            v[i] += static_cast<float> (0.3 * std::sin (2.0 * envelopePi * f * (static_cast<double> (i) - start) / envelopeRate));
                return v;
            };
            const auto input = tone (80000, static_cast<double> (onset));
            auto output = tone (static_cast<std::size_t> (envelopeOutputOf (80000.0, h.a, h.s)), envelopeOutputOf (static_cast<double> (onset), h.a, h.s));
            const auto before = output;

            CDecayEnvelope envelope;
            envelope.init (envelopeFrame, 1);
            driveEnvelope (envelope, input, output, h.a, h.s);
            EXPECT_EQ (envelope.getCorrectedFrames(), 0);
            EXPECT_TRUE (output == before);
        }
}

TEST (DecayEnvelope, TheVocoderLeavesATwoNoteChordAlone)
{
    // Two notes through the vocoder itself, compressed and stretched: its decay correction never
    // acts on them.
    for (const auto& h : { std::pair { 512, 256 }, std::pair { 512, 1024 } })
    {
        SCOPED_TRACE (testing::Message() << h.first << "/" << h.second);
        Channels input (1, std::vector<float> (static_cast<std::size_t> (2.0 * envelopeRate), 0.0f));
        for (std::size_t i = 4000; i < input[0].size(); ++i)
            for (double f : { 261.63, 329.63 })
                input[0][i] += static_cast<float> (0.3 * std::sin (2.0 * envelopePi * f * static_cast<double> (i) / envelopeRate));
        auto vocoder = makeVocoder<CPhaseVocoderV3> (1, h.first, h.second);
        runHops (*vocoder, input, h.first, h.second);
        EXPECT_EQ (vocoder->getDecayEnvelope().getCorrectedFrames(), 0);
    }
}
