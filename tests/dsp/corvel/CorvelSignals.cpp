/*
 * Supplies steady tones and pitch tables, and drives the analysis frame by frame without the
 * engine around it. AnalysisBench copies overlapping frames from a signal, hands each one to the
 * analysis with a record from a ring it owns, and returns the resulting frame. trackNear then
 * picks out the track a test wants to inspect.
 */
#include "tests/dsp/corvel/CorvelSignals.h"

#include <cmath>

namespace velorin::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;
}

std::vector<float> harmonicTone (double f0, double sampleRate, int numPartials, int length, double amplitude)
{
    std::vector<float> signal (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
    {
        // Partial n has amplitude 1/n. The phase comes straight from the index, so no rounding
        // error builds up over a long tone.
        double sum = 0.0;
        for (int n = 1; n <= numPartials; ++n)
            sum += std::sin (twoPi * n * f0 * i / sampleRate) / n;
        signal[static_cast<size_t> (i)] = static_cast<float> (amplitude * sum);
    }
    return signal;
}

std::vector<PitchRegion> equalTemperament (float referenceHz, int disabledPitchClass)
{
    float offsets[12] = {};
    bool enabled[12];
    // An index outside 0 to 11, such as -1, leaves all twelve classes enabled.
    for (int i = 0; i < 12; ++i)
        enabled[i] = i != disabledPitchClass;
    std::vector<PitchRegion> rows (12 * pitchRegionOctaves);
    // The table is allocated at its largest size and cut to the number of rows actually built.
    // Equal references and zero offsets leave every note on its own pitch.
    rows.resize (static_cast<size_t> (buildPitchRegions (referenceHz, referenceHz, offsets, enabled, rows.data())));
    return rows;
}

AnalysisBench::AnalysisBench (double sampleRate, int frameSize, int numChannels, const std::vector<PitchRegion>& rows)
{
    config.sampleRate = sampleRate;
    config.frameSize = frameSize;
    config.hop = frameSize / 8;
    config.numChannels = numChannels;
    config.rows = rows.data();
    config.numRows = static_cast<int> (rows.size());
    analysis.init (config);
    // The rows belong to the caller and may be gone after construction, so the pointer is dropped;
    // the frame size and hop stay in use.
    config.rows = nullptr;
    config.numRows = 0;
    // One record beyond the history gives the incoming frame a slot of its own. With a history of
    // 4, the sixth frame reuses record 0.
    numRecords = analysis.getHistoryLength() + 1;
    records.reset (new AnalysisFrame[static_cast<size_t> (numRecords)]);
    for (int r = 0; r < numRecords; ++r)
        records[r].init (frameSize, numChannels, analysis.getPeakCapacity());
    frames.assign (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (frameSize)));
}

AnalysisFrame* AnalysisBench::feedChannels (const std::vector<const std::vector<float>*>& channels, int k)
{
    std::vector<const float*> pointers;
    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& signal = *channels[c];
        for (int i = 0; i < config.frameSize; ++i)
        {
            // Frame k starts k hops in: with a hop of 512, frame 3 covers samples 1536 to 5631.
            // Past the end of the signal it is filled with zeros.
            const size_t at = static_cast<size_t> (k * config.hop + i);
            frames[c][static_cast<size_t> (i)] = at < signal.size() ? signal[at] : 0.0f;
        }
        pointers.push_back (frames[c].data());
    }
    AnalysisFrame& record = records[count++ % numRecords];
    return analysis.analyseFrame (&record, pointers.data());
}

AnalysisFrame* AnalysisBench::feedSilence()
{
    std::vector<const float*> pointers;
    for (auto& frame : frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        pointers.push_back (frame.data());
    }
    // Shares the running count with feedChannels, so silence and signal can alternate without
    // upsetting the ring.
    AnalysisFrame& record = records[count++ % numRecords];
    return analysis.analyseFrame (&record, pointers.data());
}

const FundamentalTrack* trackNear (const CorvelAnalysis& analysis, int slot, float hz)
{
    const FundamentalTrack* best = nullptr;
    float distance = 0.0f;
    const auto& tracker = analysis.getTracker();
    for (int i = 0; i < tracker.getNumActive(); ++i)
    {
        const auto& track = tracker.getActive (i);
        const float f = track.frequency[slot];
        // Zero marks a slot without a frequency; counting it would make an empty slot a candidate
        // for low pitches.
        if (f == 0.0f)
            continue;
        // For 220 Hz, a track at 218 beats one at 225. On a tie the earlier track stays, and
        // without any candidate the result is null.
        if (best == nullptr || std::abs (f - hz) < distance)
        {
            best = &track;
            distance = std::abs (f - hz);
        }
    }
    return best;
}
} // namespace velorin::test
