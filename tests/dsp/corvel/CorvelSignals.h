#pragma once

#include "dsp/corvel/AnalysisFrame.h"
#include "dsp/corvel/CorvelAnalysis.h"
#include "dsp/corvel/PitchRegion.h"

#include <memory>
#include <vector>

namespace velorin::test
{
/** A harmonic tone: partials 1 .. numPartials at amplitude amplitude / n, sine phase 0. */
std::vector<float> harmonicTone (double f0, double sampleRate, int numPartials, int length, double amplitude = 0.5);

/** Equal-temperament target rows for reference A (every class enabled unless named). */
std::vector<PitchRegion> equalTemperament (float referenceHz, int disabledPitchClass = -1);

/**
    An analysis with records to feed it: frame k of a signal is signal[k · hop, k · hop + N).
    Records are used round-robin, one more than the analysis keeps, as the engine's pool does.
*/
struct AnalysisBench
{
    explicit AnalysisBench (double sampleRate = 44100.0, int frameSize = 4096, int numChannels = 1,
                            const std::vector<PitchRegion>& rows = {});

    /** Analyses frame k of each channel signal (all the same length); returns the delayed frame. */
    AnalysisFrame* feedChannels (const std::vector<const std::vector<float>*>& channels, int k);
    AnalysisFrame* feed (const std::vector<float>& signal, int k) { return feedChannels ({ &signal }, k); }
    /** Analyses a frame of zeros. */
    AnalysisFrame* feedSilence();
    /** The record the last feed analysed. */
    AnalysisFrame& newest() { return records[(count - 1) % numRecords]; }

    CorvelAnalysis analysis;
    CorvelAnalysis::Config config;
    std::unique_ptr<AnalysisFrame[]> records;
    int numRecords = 0;
    int count = 0;
    std::vector<std::vector<float>> frames;
};

/** The active track whose frequency at the given ring slot lies nearest hz (null if none). */
const FundamentalTrack* trackNear (const CorvelAnalysis& analysis, int slot, float hz);
} // namespace velorin::test
