#pragma once

#include "dsp/engines/PitchTrack.h"
#include "dsp/foundation/VectorAllocated.h"

class CkvoxfCcf_If;
class CPitchMarksIf;
class CSimpleFIRFilter;
class CSimpleIIRFilter;

/** The pitch-mark library's version text, "2.2.5+53dd616". */
const char* kvoxSPGetVersion();
/** The pitch-mark library's build date text, "Oct  4 2025". */
const char* kvoxSPGetBuildDate();

namespace kvoxSPAdapter
{
/**
    A cross-correlation holder for frames of up to size / 2 samples: two zero-padded frame
    buffers, an FFT correlator without normalisation and a result laid out around size / 2.

    Real time: createInstance and init allocate; correlate does not. One thread at a time.
*/
class CKKF : public VectorAllocated
{
public:
    /** Sets *out to null, then makes a holder and inits it for size (an even number from 4);
        0, errInvalidArgument for a bad size, or errOutOfMemory. */
    static int createInstance (CKKF** out, int size);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CKKF*& kkf);

    CKKF() = default;
    virtual ~CKKF();

    /** Stores size, makes the correlator for size / 2 samples and the three buffers of size
        floats; 0, errInvalidArgument, or errOutOfMemory (partial state freed). */
    virtual int init (int newSize);

    /** Correlates a with b, both frameLength samples (1 .. size / 2), without normalisation:
        result[size / 2 + L] = size x sum over i of a[i + L] b[i] for |L| < frameLength, every
        other entry 0. False, doing nothing, for a frame length out of range. */
    bool correlate (const float* a, const float* b, int frameLength) noexcept;

    const float* getResult() const noexcept { return result; }
    int getSize() const noexcept { return size; }

private:
    CKKF (const CKKF&) = delete;
    CKKF& operator= (const CKKF&) = delete;
    void release() noexcept;

    int size = 0;
    CkvoxfCcf_If* correlator = nullptr;
    float* bufferA = nullptr;
    float* bufferB = nullptr;
    float* result = nullptr;
};

/** Counts the places where a sample and its successor differ in sign (zero counts as
    positive) among n samples. */
int countSignChanges (const float* samples, int n) noexcept;
} // namespace kvoxSPAdapter

/**
    The pitch-mark analysis: takes the input stream (the mono sum of its channels) and appends a
    mark to a CPitchMarksIf list at every position the waveform repeats, with the segment's
    energy and a transient strength.

    Made by createInstance, destroyed by destroyInstance. Real time: process, flush, skipHop and
    reset allocate nothing and take no lock (the mark list only grows past its capacity when its
    owner does not prune it). One thread at a time; the list is shared with a synthesis that the
    same thread drives.
*/
class CPSOLAAnalysisIf : public VectorAllocated
{
public:
    /** Sets *out to null, then makes an analysis writing into marks: errInvalidArgument for a
        null list, a sample rate that is not finite, at most 0 or at least 512000, a channel
        count outside 1 .. 48 or a negative buffer length; errOutOfMemory when anything cannot be
        allocated. maxPeriod -1 and 0 choose the fixed frames of the engines (see the .cpp);
        bufferLength 0 takes the rate's default. */
    static int createInstance (CPSOLAAnalysisIf** out, CPitchMarksIf* marks, float sampleRate, int maxPeriod,
                               int numChannels, bool enhanced, int variant, int bufferLength);
    /** Deletes a non-null analysis; 0. */
    static int destroyInstance (CPSOLAAnalysisIf* analysis);

    virtual ~CPSOLAAnalysisIf() = default;

    /** Restores the frame, clears every position, level and filter, and restarts the list with
        one mark at 0. */
    virtual int reset() = 0;
    /** Adds n frames of input (null: none) and appends every mark they allow. Input is taken in
        pieces that fit the buffer, so any n is accepted; 0. */
    virtual int process (const float* const* input, int n) = 0;
    /** Advances by the unvoiced hop and adds a mark there with zero attributes; 0. */
    virtual int skipHop() = 0;
    /** Completes the marks up to the end of the received input and ends the list with a mark
        there; 0. */
    virtual int flush() = 0;
    /** Input frames the buffer can take now. */
    virtual int getFreeSpace() const = 0;
};

/** The analysis interface of the engines that drive the enhanced (pitch-tracked) mode. */
class CPSOLAAnalysisEnhIf : public CPSOLAAnalysisIf
{
};

/** The correlation-based analysis (variant 1): plain mode with a fixed frame, or enhanced mode
    where a pitch tracker running ahead of the analysis sets the frame to twice the period, one of
    five correlators serves it, and each mark is pulled towards the nearest strong waveform peak. */
class CPSOLAAnalysis : public CPSOLAAnalysisEnhIf
{
public:
    CPSOLAAnalysis (CPitchMarksIf* marks, float sampleRate, int maxPeriod, int numChannels, bool enhanced,
                    int bufferLength);
    ~CPSOLAAnalysis() override;

    /** Allocates buffers, correlators and filters; 0 or errOutOfMemory. */
    int init();

    int reset() override;
    int process (const float* const* input, int n) override;
    int skipHop() override;
    int flush() override;
    int getFreeSpace() const override { return bufferLength - bufferFill; }

    int getMaxPeriod() const noexcept { return maxPeriod; }
    int getFrameLength() const noexcept { return frameLength; }
    int getTolerance() const noexcept { return tolerance; }
    int getMinPeriod() const noexcept { return minPeriod; }
    int getBufferLength() const noexcept { return bufferLength; }
    int getFlushLength() const noexcept { return flushLength; }
    int getUnvoicedHop() const noexcept { return unvoicedHop; }
    bool isEnhanced() const noexcept { return enhanced; }

private:
    CPSOLAAnalysis (const CPSOLAAnalysis&) = delete;
    CPSOLAAnalysis& operator= (const CPSOLAAnalysis&) = delete;

    void appendInput (const float* const* input, int offset, int n) noexcept;
    /** Appends every mark the buffered input allows; withInput tells whether the call brought
        input (then a tracker short of input makes it wait). */
    void searchMarks (bool withInput) noexcept;
    /** Feeds the tracker up to the frame after the analysis position; false when it must wait
        for input. */
    bool track() noexcept;
    void setVoicedFrame (bool voiced) noexcept;
    void chooseCorrelator() noexcept;
    /** Pulls the lag towards the strongest waveform peak around the candidate mark. */
    void refineLag() noexcept;
    /** The correlation lag of the current frame (0 for silence). */
    int findLag() noexcept;
    void dropSamples (int n) noexcept;

    CPitchMarksIf* marks;
    kvoxSPAdapter::CKKF* correlator = nullptr;
    kvoxSPAdapter::CKKF* correlators[5] = {};
    CSimpleIIRFilter* iirFilter = nullptr;
    CSimpleFIRFilter* firFilter = nullptr;
    int maxPeriod = 0;
    int bufferLength = 0;
    int frameLength = 0;
    int halfFrame = 0;
    int quarterFrame = 0;
    int tolerance = 0;
    int savedFrameLength = 0, savedHalfFrame = 0, savedQuarterFrame = 0, savedTolerance = 0;
    int numChannels;
    int analysisPosition = 0;
    int centrePosition = 0;
    int bufferFill = 0;
    int lag = 0;
    int expectedLag = 0;
    int framesAnalysed = 0;
    int minPeriod = 0;
    int previousHop = 0;
    int initialPeriod = 0;
    int flushLength = 0;
    int trackerFill = 0;
    int trackerPosition = 0;
    int unvoicedHop = 0;
    int trackerHop = 0;
    int hop = 0;
    float* analysisBuffer = nullptr;
    float* scratch = nullptr;
    float peakLevel = 0.0f;
    float lowPeak = 0.0f;
    float lastHighPeak = 0.0f;
    float lastLowPeak = 0.0f;
    float period = 0.0f;
    float sampleRate;
    float* trackerBuffer = nullptr;
    bool lastWasTransient = false;
    bool lastButOneWasTransient = false;
    bool enhanced;
    CPitchTrack* tracker = nullptr;
    PitchTrackResult trackResult {};
    float confidence = 0.0f;
    float energy = 0.0f;
    float spread = 0.0f;
    /** Plain mode with the rate-derived frame (maxPeriod 0): marks keep the fraction of the
        correlation's lag that their whole-sample positions leave out. */
    bool carriesFraction = false;
    /** The correlation peak's offset from the chosen whole-sample lag (-0.5 .. 0.5). */
    double lagFraction = 0.0;
    /** Where the last mark truly lies, relative to its whole-sample position. */
    double markFraction = 0.0;
};

/**
    The real-time analysis (variant 2): no correlation; a coarse pitch tracker sets the period and
    marks are laid one period apart up to the end of the received input.

    Real time as CPSOLAAnalysis.
*/
class CPSOLAAnalysisRT : public CPSOLAAnalysisEnhIf
{
public:
    CPSOLAAnalysisRT (CPitchMarksIf* marks, float sampleRate, int numChannels);
    ~CPSOLAAnalysisRT() override;

    /** Allocates the buffer and the tracker; 0 or errOutOfMemory. */
    int init();

    int reset() override;
    int process (const float* const* input, int n) override;
    int skipHop() override;
    int flush() override;
    int getFreeSpace() const override { return bufferLength; }

    int getBufferLength() const noexcept { return bufferLength; }
    int getMinPeriod() const noexcept { return minPeriod; }
    int getMaxPeriod() const noexcept { return maxPeriod; }

private:
    CPSOLAAnalysisRT (const CPSOLAAnalysisRT&) = delete;
    CPSOLAAnalysisRT& operator= (const CPSOLAAnalysisRT&) = delete;

    CPitchMarksIf* marks;
    CPitchTrack* tracker = nullptr;
    float* buffer = nullptr;
    int bufferLength;
    int minPeriod;
    int maxPeriod;
    int unvoicedHop;
    int numChannels;
    float sampleRate;
    float period;
    double lastMarkPosition = 0.0;
    int inputPosition = 0;
    PitchTrackResult trackResult {};
};
