#pragma once

#include "dsp/foundation/VectorAllocated.h"

#include <cstddef>
#include <cstdint>

/**
    A windowed-sinc sample-rate converter for interleaved streams, the base of CResampleFloat
    (32-bit float samples) and CResampleInt (16-bit integer samples).

    The filter is a Kaiser-windowed sinc (beta 9) of H zero crossings per wing (H = the half
    length, 1 to 120), tabulated with 256 points per zero crossing and interpolated linearly.
    Output frame j lies at input time j / g (g = outRate / inRate): the conversion adds no
    delay, but the first call holds back the history width W (2·(H + 1) frames, more for
    g below 0.5) as look-ahead, so it returns W·g fewer frames than later calls.

    Made by resampleCreateInstance() and released by resampleDestroyInstance(); use the plain
    functions below. Memory comes from the vector library's allocation hooks.

    Real time: process() allocates nothing, takes no lock and is noexcept (processBuffered()
    may grow its carry buffer). Not thread-safe: one thread per resampler.
*/
class CResampleBase : public VectorAllocated
{
public:
    static constexpr int maxHalfLength = 120;
    static constexpr int maxChannels = 48;
    static constexpr int pointsPerZeroCrossing = 256;
    /** Smallest rate ratio g the reserved history can carry. */
    static constexpr float minRatio = 0.001f;

    virtual ~CResampleBase();

    /** Converts frames interleaved frames of channels channels (1 to the count it was made
        for) from in to out, which must hold every frame produced (see getNumOutputFrames).
        Returns the frames produced per channel, or -1, changing nothing, when frames exceeds
        the maximum per call or is negative, channels is out of range, an array is null or
        the ratio lies outside what the resampler can carry. */
    virtual int process (const void* in, void* out, float inRate, float outRate, int channels, int frames) noexcept;

    /** Returns to the just-made state: buffer cleared, W = 2·(H + 1), first call pending. */
    virtual int reset() noexcept;

    /** Copies frames interleaved frames to the start of the buffer as history and appends
        new input after them; meant right after a reset. Returns 0, or 5000003 (nothing
        changed) for more frames than the history width, a bad channel count or null input. */
    virtual int primeInput (const void* in, int channels, int frames) noexcept;

    /** The frames per channel that process() would produce for inputFrames; -1 for a bad ratio. */
    virtual int getNumOutputFrames (int inputFrames, float inRate, float outRate) const noexcept;

    /** Allocates and fills the filter table and the sample buffer; 0. Throws std::bad_alloc. */
    virtual int init();

    /** Frees what init() allocated. */
    virtual void release() noexcept;

    /** Fills the filter table and its difference table with tableLength entries. */
    virtual void buildFilterTable (int tableLength) = 0;

    /** Like process(), but returns exactly min (wantedFrames, produced + carried) frames and
        carries the surplus into the next call. May grow its carry buffer (allocation). */
    int processBuffered (const void* in, void* out, float inRate, float outRate, int channels, int frames,
                         int wantedFrames);

    /** The history width process() would use for this rate pair. */
    int getHistoryLength (float inRate, float outRate) const noexcept;

    /** Resets, widens the history for the rate pair and moves the time by offset frames;
        returns the new time. */
    double resetWithOffset (double offset, float inRate, float outRate) noexcept;

    /** Input frames to pass for at least outputFrames outputs, counting the frames
        processBuffered() carries when countCarried is set; -1 for a bad ratio. */
    int getNumInputFramesNeeded (int outputFrames, float inRate, float outRate, bool countCarried) const noexcept;

    /** The filter's sinc at x zero crossings: sin (x·π·cutoff) / (x·π), and 1 at x = 0 (the
        table holds the cutoff there and never asks for it). */
    double sinc (double x) const noexcept;
    /** The zeroth-order modified Bessel function of the first kind by its power series, which
        stops once a term falls below 1e-21 of the sum (that term included). */
    static double besselI0 (double x) noexcept;
    /** Sets the output gain (finite, above 0; 0.99 when made); 5000003 otherwise. */
    int setGain (float newGain) noexcept;

    int getHalfLength() const noexcept { return halfLength; }
    int getMaxFramesPerCall() const noexcept { return maxFrames; }
    int getNumChannels() const noexcept { return maxChannelCount; }
    int getTableLength() const noexcept { return tableLength; }
    int getHistoryWidth() const noexcept { return historyWidth; }
    float getCutoff() const noexcept { return cutoff; }
    float getGain() const noexcept { return gain; }
    bool hasIntegerSamples() const noexcept { return integerSamples; }
    bool isFirstCall() const noexcept { return firstCall; }
    /** Signed frame count carried into the next call. */
    int getPending() const noexcept { return pending; }
    /** Frames the carry buffer of processBuffered() holds. */
    int getCarriedFrames() const noexcept { return carryCount; }
    /** The time of the next output in frames, on the buffer's index scale. */
    double getTime() const noexcept { return time; }

protected:
    CResampleBase (int halfLength, int maxFramesPerCall, int channels, bool integerSamples, std::size_t sampleBytes);

    /** Produces count interleaved output frames at the current time, advancing it by 1/g each. */
    virtual void filterOutputs (void* out, int channels, int count, float g) noexcept = 0;

    /** The step through the filter table per input frame, in 1/128 table entries. */
    static int filterStepFor (float g) noexcept;

    /** The first sample of frame index 0. */
    unsigned char* originBytes() const noexcept;

    const int halfLength;
    const int maxFrames;
    const int maxChannelCount;
    const bool integerSamples;
    const std::size_t sampleBytes;
    const int tableLength;
    const int wingZeroCrossings;
    const int historyCapacity;  // samples reserved before the origin
    const int bufferCapacity;   // samples after the origin
    const float cutoff;
    const float beta = 9.0f;

    float gain = 0.99f;
    int creep = 0;
    int historyWidth;           // W
    int readPosition;
    int currentPosition;
    int validEnd;               // one past the last frame index holding input
    int framesProduced = 0;
    int filterStep = 0;
    int pending = 0;
    int originShift = 0;        // samples the origin has moved into the reserved history
    int channels;
    bool firstCall = true;
    double time;

    unsigned char* samples = nullptr; // the whole allocation
    unsigned char* carry = nullptr;   // processBuffered()'s surplus frames
    int carryCount = 0;               // frames
    int carryCapacity = 0;            // samples

private:
    bool isUsableRatio (float g) const noexcept;
    int widthFor (float g) const noexcept;
    void widenHistory (int newWidth) noexcept;
    static long long outputsForSpan (long long span, float g) noexcept;
};

/** Result codes of the resampling library. */
enum ResampleResult
{
    resampleOk = 0,
    resampleInvalidArgument = 5000003,
    resampleBadChannelCount = 5000005
};

/** Sample formats of resampleCreateInstance(). */
enum ResampleSampleFormat
{
    resampleFloatSamples = 0,
    resampleInt16Samples = 1
};

/** Makes a windowed-sinc resampler of halfLength zero crossings per wing (1 to 120) for up to
    maxFramesPerCall frames of channels channels (1 to 48) and stores it in *out. Returns 0,
    or 5000003 for a bad half length (out untouched), frame count or format (out null), or
    5000005 for a bad channel count. The flag is ignored. Memory exhaustion throws
    std::bad_alloc. */
int resampleCreateInstance (CResampleBase** out, int halfLength, int maxFramesPerCall, int channels,
                            int sampleFormat, bool flag);

/** Deletes *instance if there is one and nulls it; always 0. */
int resampleDestroyInstance (CResampleBase** instance);

/** Converts interleaved float frames; callers pass (input frames per output frame, 1.0) as
    (inRate, outRate). Returns frames produced per channel, or -1 for a bad call (including an
    integer-sample resampler). */
int resampleProcess (CResampleBase* resampler, const float* in, float* out, float inRate, float outRate,
                     int channels, int frames) noexcept;

/** The same for 16-bit integer frames and an integer-sample resampler. */
int resampleProcess (CResampleBase* resampler, const std::int16_t* in, std::int16_t* out, float inRate,
                     float outRate, int channels, int frames) noexcept;

/** Input frames to pass for at least outputFrames outputs; -1 for a bad call. */
int resampleGetNumInputFramesNeeded (CResampleBase* resampler, int outputFrames, float inRate, float outRate) noexcept;

/** The same for an integer-sample resampler driven through processBuffered(), counting the
    frames it carries. */
int resampleGetNumInputFramesNeededInt (CResampleBase* resampler, int outputFrames, float inRate,
                                        float outRate) noexcept;

/** Returns the resampler to its just-made state; 0, or 5000003 for null. */
int resampleReset (CResampleBase* resampler) noexcept;

/** Sets the output gain (above 0); 5000003 otherwise. */
int resampleSetGain (CResampleBase* resampler, float gain) noexcept;

/** The library's version text. */
const char* resampleGetVersion();

/** The date the library was built, like "Oct  4 2025". */
const char* resampleGetBuildDate();

/** What the float and the fixed-point resampler share: a filter table and its difference
    table of Sample entries, allocated by buildFilterTable() and freed by release(). */
template <typename Sample>
class CResampleTables : public CResampleBase
{
public:
    ~CResampleTables() override { freeTables(); }

    void release() noexcept override
    {
        freeTables();
        CResampleBase::release();
    }

    /** One wing of the filter, tableLength entries from the centre outwards (null before init). */
    const Sample* getFilterTable() const noexcept { return table; }

protected:
    CResampleTables (int newHalfLength, int maxFramesPerCall, int numChannels, bool isInteger)
        : CResampleBase (newHalfLength, maxFramesPerCall, numChannels, isInteger, sizeof (Sample))
    {
    }

    /** Replaces both tables with ones of length entries (contents undefined). */
    void allocateTables (int length);
    void freeTables() noexcept;

    Sample* table = nullptr;
    Sample* differences = nullptr;
};

/** The windowed-sinc resampler for interleaved 32-bit float samples. */
class CResampleFloat final : public CResampleTables<float>
{
public:
    CResampleFloat (int halfLength, int maxFramesPerCall, int channels);

    void buildFilterTable (int tableLength) override;

protected:
    void filterOutputs (void* out, int channels, int count, float g) noexcept override;
};

/** The windowed-sinc resampler for interleaved 16-bit integer samples, computing in fixed
    point (Q15 filter table); outputs saturate at the 16-bit limits. */
class CResampleInt final : public CResampleTables<std::int16_t>
{
public:
    CResampleInt (int halfLength, int maxFramesPerCall, int channels);

    void buildFilterTable (int tableLength) override;

protected:
    void filterOutputs (void* out, int channels, int count, float g) noexcept override;
};
