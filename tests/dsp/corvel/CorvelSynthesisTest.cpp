/*
 * Checks the synthesis stage apart from the pitch decisions: without a frame it has to write
 * silence, and with one hand-set ratio on the peaks it has to move a sine by that ratio. A bench
 * analyses each frame, then the test overwrites what the analysis decided for the peaks before the
 * synthesis reads them. The hops are joined into one signal, which is measured only after the
 * overlap-add has filled up.
 */
#include "dsp/corvel/CorvelSynthesis.h"
#include "tests/dsp/corvel/CorvelEngineSupport.h"
#include "tests/dsp/corvel/CorvelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using velorin::test::AnalysisBench;

constexpr double twoPi = 6.283185307179586;
constexpr double sampleRate = 44100.0;

TEST (CorvelSynthesis, NoFrameYetGivesSilence)
{
    CorvelSynthesis synthesis;
    synthesis.init (sampleRate, 4096, 512, 2, 300.0f);
    EXPECT_EQ (synthesis.getRingLength(), 35);
    EXPECT_EQ (synthesis.getLatency(), 2048);
    // Both buffers start at 1, so the test fails if the synthesis returns without writing the
    // zeros itself.
    std::vector<float> a (512, 1.0f), b (512, 1.0f);
    float* outputs[] = { a.data(), b.data() };
    EXPECT_EQ (synthesis.synthesiseFrame (nullptr, outputs), nullptr);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_TRUE (a[i] == 0.0f && b[i] == 0.0f);
}

TEST (CorvelSynthesis, StationaryPeaksMoveByTheirRatio)
{
    // A sine at bin 100; every peak of every frame gets one ratio.
    const double hz = 100.0 * sampleRate / 4096;
    // The last of the 40 frames ends at 39 · 512 + 4096 = 24064, inside these 24576 samples.
    std::vector<float> sine (4096 + 512 * 40);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float> (0.5 * std::sin (twoPi * hz * static_cast<double> (i) / sampleRate));

    struct Case
    {
        float ratio;
        double expectedHz; // 0: moved beyond the last bin, nothing left
    };
    // The sine moves from bin 100 to bins 100, 200 and 75; ratio 25 would need bin 2500, past the
    // last bin 2048.
    for (const Case c : { Case { 1.0f, hz }, Case { 2.0f, 2.0 * hz }, Case { 0.75f, 0.75 * hz }, Case { 25.0f, 0.0 } })
    {
        SCOPED_TRACE (c.ratio);
        AnalysisBench bench;
        CorvelSynthesis synthesis;
        synthesis.init (sampleRate, 4096, 512, 1, 300.0f);
        std::vector<float> output, hopBuffer (512);
        float* outputs[] = { hopBuffer.data() };
        for (int k = 0; k < 40; ++k)
        {
            bench.feed (sine, k);
            // feed returns the delayed frame, so the record to edit is the one analysed just now.
            AnalysisFrame& frame = bench.newest();
            for (int p = 0; p < frame.peakCount; ++p)
            {
                SpectralPeak& peak = frame.peaks[p];
                peak.state = corvelStateStationary;
                peak.onsetMarked = false;
                peak.ratioCount = 1;
                peak.ratios[0] = c.ratio;
                peak.weights[0] = 1.0f;
            }
            synthesis.synthesiseFrame (&frame, outputs);
            output.insert (output.end(), hopBuffer.begin(), hopBuffer.end());
        }

        // Frame k's first hop is sine[k·hop - N/2, ...): skip the ramp-up, measure 0.25 s.
        const size_t first = 512 * 16, count = 11025;
        // The window ends at 8192 + 11025 = 19217, within the 20480 frames that 40 hops deliver.
        double power = 0.0;
        for (size_t i = first; i < first + count; ++i)
            power += output[i] * output[i];
        const double rms = std::sqrt (power / count);
        if (c.expectedHz == 0.0)
        {
            EXPECT_LT (rms, 1e-6);
            continue;
        }
        const double measured = velorin::test::meanFrequency (output, sampleRate, first, count, c.expectedHz - 30.0, c.expectedHz + 30.0);
        EXPECT_NEAR (measured, c.expectedHz, 0.5);
        // The level stays within 1.5 dB of the input's (0.5 / √2).
        EXPECT_NEAR (20.0 * std::log10 (rms / (0.5 / std::sqrt (2.0))), 0.0, 1.5);
        if (c.ratio == 1.0f)
        {
            // Ratio 1 copies the input back (overlap-add normalised), sample for sample.
            double error = 0.0;
            for (size_t i = first; i < first + count; ++i)
            {
                // The output lags the input by the latency of N/2 = 2048 frames.
                const double d = output[i] - sine[i - 2048];
                error += d * d;
            }
            EXPECT_LT (10.0 * std::log10 (error / power), -60.0);
        }
    }
}
} // namespace
