#pragma once

#include "dsp/engines/PSOLAAnalysis.h"
#include "dsp/engines/PitchMarks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velorin::test
{
struct MarksDeleter
{
    void operator() (CPitchMarksIf* marks) const { CPitchMarksIf::destroyInstance (marks); }
};
struct AnalysisDeleter
{
    void operator() (CPSOLAAnalysisIf* analysis) const { CPSOLAAnalysisIf::destroyInstance (analysis); }
};
using MarksPtr = std::unique_ptr<CPitchMarksIf, MarksDeleter>;
using AnalysisPtr = std::unique_ptr<CPSOLAAnalysisIf, AnalysisDeleter>;

/** A list initialised for the engines' 2048 marks. */
inline MarksPtr makeMarkList (int capacity = 2048)
{
    CPitchMarksIf* raw = nullptr;
    EXPECT_EQ (CPitchMarksIf::createInstance (&raw), 0);
    EXPECT_EQ (raw->init (capacity), 0);
    return MarksPtr (raw);
}

/** A plain analysis (variant 1) for one channel. */
inline AnalysisPtr makePlainAnalysis (CPitchMarksIf* marks, float sampleRate = 44100.0f, int maxPeriod = -1,
                                      int bufferLength = 0)
{
    CPSOLAAnalysisIf* raw = nullptr;
    EXPECT_EQ (CPSOLAAnalysisIf::createInstance (&raw, marks, sampleRate, maxPeriod, 1, false, 1, bufferLength), 0);
    return AnalysisPtr (raw);
}

/** Every mark of a list as records. */
inline std::vector<PitchMarkRecord> marksOf (CPitchMarksIf& marks)
{
    PitchMarkRecord* records = nullptr;
    const int n = marks.getMarks (&records);
    return std::vector<PitchMarkRecord> (records, records + n);
}

/** Feeds a mono signal to an analysis in pieces of the given size, then flushes when asked. */
inline void analyse (CPSOLAAnalysisIf& analysis, const std::vector<float>& signal, int piece, bool flush)
{
    for (size_t done = 0; done < signal.size();)
    {
        const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (piece), signal.size() - done));
        const float* channels[1] = { signal.data() + done };
        analysis.process (channels, n);
        done += static_cast<size_t> (n);
    }
    if (flush)
        analysis.flush();
}
} // namespace velorin::test
