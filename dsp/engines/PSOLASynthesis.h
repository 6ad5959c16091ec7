#pragma once

#include "dsp/foundation/VectorAllocated.h"

class CPitchMarksIf;

namespace velorin::engines
{
/**
    The operations both generations of the pitch-synchronous overlap-add synthesis share. The
    synthesis keeps a window of the input, walks a fractional read position through a pitch-mark
    list, places one grain per output period and hands out blocks of finished output. Stretch
    repeats or skips marks; pitch spaces the grains at the scaled period and, unless disabled,
    resamples each grain; transient regions can be copied unstretched. In transient mode every
    transient region is copied once: grains before it stop short of its onset, the copy puts the
    onset where the read position maps it, and no later grain reaches back over it.

    Real time: everything but creation allocates nothing and takes no lock. The input capacity is
    fixed at creation: process refuses (-1, nothing appended) input that would not fit. Grains
    never write outside the output buffers. One thread at a time; the mark list is written by an
    analysis that the same thread drives.
*/
class PSOLASynthesisOperations : public VectorAllocated
{
public:
    virtual ~PSOLASynthesisOperations() = default;

    /** Starts a new input stream at the mark nearest to position (position >= 0) and returns
        the read position; the caller then feeds input from the input end position. */
    virtual int setStartPosition (int position) = 0;
    /** Positions, fills and counters to 0, stretch and pitch to 1; the buffers are cleared. */
    virtual int reset() = 0;
    /** Moves the kept mark indices by delta after the list dropped its oldest marks. */
    virtual int shiftMarkIndices (int delta) = 0;
    /** Appends n input frames (input may be null when n is 0), writes grains and hands out the
        output block size into output (each channel's array must hold it; null skips the copy).
        0; -1 when the read position has run past the marks, when the input does not fit the
        capacity or the block size exceeds the output capacity. */
    virtual int process (const float* const* input, int n, float* const* output) = 0;
    /** Sets the frames handed out per process and returns getInputFramesNeeded. */
    virtual int setOutputBlockSize (int n) = 0;
    /** Input frames still needed beyond those received for the next block; -1 when the marks do
        not reach far enough. */
    virtual int getInputFramesNeeded() = 0;
    /** Sets the pitch factor (finite, above 0; other values are ignored); returns the
        interpolator's table step. */
    virtual int setPitchFactor (float pitch) = 0;
    /** Turns grain resampling off (non-zero) or on; returns whether it is on. */
    virtual bool disableGrainResampling (int disable) = 0;
    /** Sets the stretch factor (finite, above 0; other values are ignored); returns 1 / stretch. */
    virtual float setStretchFactor (float stretch) = 0;
    /** Transient copies on (1) or off (0); the low byte of the value is kept. */
    virtual void setTransientMode (int mode) = 0;
    /** How far (input samples) a transient copy may reach. */
    virtual void setTransientSearchRange (int range) = 0;
    /** Transient strength above which a mark is a transient mark. */
    virtual void setTransientThreshold (float threshold) = 0;
    /** Output frames that are final. */
    virtual int getNumOutputFramesReady() = 0;
    /** Period of the mark nearest to the read position, -1 without confidence. */
    virtual float getCurrentPeriod() = 0;
    virtual float getCurrentEnergy() = 0;
    virtual float getCurrentSpread() = 0;
    /** Stops (true) or resumes the read position. */
    virtual void setFreeze (bool freeze) = 0;
    virtual double getReadPosition() = 0;
    /** Re-aligns the read position to x past the output written so far; returns that offset. */
    virtual float setReadPosition (double x) = 0;
    /** Sets the block size without computing the input estimate. */
    virtual void setNumOutputFrames (int n) = 0;
    virtual int getLastMarkIndex() = 0;

    /** Accessors for tests and owners. */
    virtual int getInputCapacity() const noexcept = 0;
    virtual int getOutputCapacity() const noexcept = 0;
    virtual int getPreRoll() const noexcept = 0;
    virtual int getFadeLength() const noexcept = 0;
    virtual float getSincTableValue (int index) const noexcept = 0;
    virtual int getRepeatCount() const noexcept = 0;
    virtual int getInputFill() const noexcept = 0;
};

/** The implementation of both generations (isV3 selects the generation-3 behaviour). */
template <class Interface, bool isV3>
class PSOLASynthesisImpl : public Interface
{
public:
    static constexpr int maxChannels = 48;
    static constexpr int sincTableLength = 768;

    PSOLASynthesisImpl (CPitchMarksIf* marks, int outputBlockSize, int numChannels, float referenceRate, int capacity);
    ~PSOLASynthesisImpl() override;

    /** Builds the tables and allocates the buffers; throws std::bad_alloc. */
    void allocate();

    int setStartPosition (int position) override;
    int reset() override;
    int shiftMarkIndices (int delta) override;
    int process (const float* const* input, int n, float* const* output) override;
    int setOutputBlockSize (int n) override;
    int getInputFramesNeeded() override;
    int setPitchFactor (float pitch) override;
    bool disableGrainResampling (int disable) override;
    float setStretchFactor (float stretch) override;
    void setTransientMode (int mode) override;
    void setTransientSearchRange (int range) override;
    void setTransientThreshold (float threshold) override;
    int getNumOutputFramesReady() override { return outputReady; }
    float getCurrentPeriod() override;
    float getCurrentEnergy() override;
    float getCurrentSpread() override;
    void setFreeze (bool freeze) override;
    double getReadPosition() override;
    float setReadPosition (double x) override;
    void setNumOutputFrames (int n) override { outputBlockSize = n; }
    int getLastMarkIndex() override { return lastMarkIndex; }

    int getInputCapacity() const noexcept override { return inputCapacity; }
    int getOutputCapacity() const noexcept override { return outputCapacity; }
    int getPreRoll() const noexcept override { return preRoll; }
    int getFadeLength() const noexcept override { return fadeLength; }
    float getSincTableValue (int index) const noexcept override;
    int getRepeatCount() const noexcept override { return repeatCount; }
    int getInputFill() const noexcept override { return inputFill; }

private:
    PSOLASynthesisImpl (const PSOLASynthesisImpl&) = delete;
    PSOLASynthesisImpl& operator= (const PSOLASynthesisImpl&) = delete;

    void buildTables() noexcept;
    void setFade (int length) noexcept;
    float rise (int j) const noexcept;
    float inputAt (int channel, int index) const noexcept;
    /** The interpolated input at index + fraction / 32768, times the resampling gain. */
    float interpolate (int channel, int index, int fraction) const noexcept;
    float interpolateAt (int channel, double position, bool roundFraction) const noexcept;
    int bufferIndexOf (int position) const noexcept { return position - (inputEndPosition - inputFill); }
    /** The part of [start, start + length) that lies inside the output buffers, as j offsets. */
    void clipOutput (int start, int length, int& first, int& end) const noexcept;

    /** A grain of input period `period` whose mark is placed spacing samples before the next;
        input from limit (absolute position) on is left out. */
    void writeNormalGrainPlain (int a, int period, int spacing, int mark, int limit) noexcept;
    /** As the plain grain, every sample resampled; lead: how far (output samples) the mark's
        exact place lies after where it is placed. */
    void writeNormalGrainResampled (int a, int spacing, double lead, int mark, int limit) noexcept;
    /** The first transient mark after last and before index, or index. */
    int firstTransientBetween (int last, int index) const;
    /** A transient mark whose region has not been copied yet. */
    bool isPendingTransient (int index, int copiedPosition) const;
    /** Where the onset of transient mark index lies (absolute input position): the first sample
        of the segment the mark closes that reaches an eighth of the segment's peak. The mark's
        own position while its segment has not been received. */
    int onsetOf (int index) noexcept;
    /** The mark the next grain uses instead of the nearest one in transient mode: never a
        transient mark passed over, never one before the read position reaches its onset, never
        the copied transient mark again; -1 when the marks end. */
    int selectTransientAware (int index, int lastIndex, double position, int copiedPosition) noexcept;
    /** Where the region of transient mark index ends: at the first mark beyond the search range
        or at the mark before the next transient, whichever comes first; -1 when no mark lies
        beyond the range yet. */
    int transientEnd (int index) const;

    /** The output places of a transient copy. */
    struct TransientPlacement
    {
        int start;    // output index where the copy starts
        int onsetAt;  // output index of the onset
        int end;      // output index just after the copy
        int overlap;  // fall at its end, the left length of the next grain
        double nextReadPosition;
    };
    /** Places a copy so that its onset lands where the read position maps it, starting at the
        last placed mark (or just before the onset, whichever is earlier) and never before the
        output already handed out. */
    TransientPlacement placeTransient (int index, int onset, int endPosition, int placedMark, int writtenEnd,
                                       double position, bool resampled) const noexcept;
    /** Copies the input from the placement's start to its end, resampled or sample for sample,
        with a short entry cross-fade and a fall over the overlap at its end. */
    void writeTransient (const TransientPlacement& place, int onset, bool resampled) noexcept;
    void trimInput() noexcept;
    void handOut (float* const* output, int n) noexcept;
    bool isTransientMark (int index) const;
    /** The output a call writes beyond its block in transient mode (room for a transient copy's
        left part), within the output capacity. */
    int transientReserve (int period, int repeats) const noexcept;

    CPitchMarksIf* marks;
    float* inputBuffers[maxChannels] = {};
    float* outputBuffers[maxChannels] = {};
    float* inputMemory[maxChannels] = {};
    float* outputMemory[maxChannels] = {};
    float fadeStep = 0.0f;
    float stretchFactor = 1.0f;
    float readAdvance = 1.0f;
    float pitchFactor = 1.0f;
    float inversePitch = 1.0f;
    float transientThreshold = 0.7f;
    float estimateScale = 1.0f;
    float stretchScale = 1.0f;
    float resampleGain = 0.99f;
    float kaiserBeta = 9.0f;
    float sincCutoff = 0.90234375f;
    float sincTable[sincTableLength] = {};
    float sincDelta[sincTableLength] = {};
    float* fadeTable = nullptr;
    double readPosition = 0.0;
    /** The part of the scaled period the last grain's whole-sample spacing left out. */
    double periodCarry = 0.0;
    int numChannels;
    int inputCapacity = 0;
    int outputCapacity = 0;
    int preRoll = 0;
    int outputBlockSize;
    int inputFill = 0;
    int outputEnd = 0;
    int outputReady = 0;
    int inputEndPosition = 0;
    int currentPeriod = 0;
    int grainPeriod = 0;
    int previousTransientPosition = 0;
    int markPosition = 0;
    int markIndex = 0;
    int lastMarkIndex = 0;
    int repeatCount = 1;
    int transientSearchRange = 1024;
    int sincResolution = 256;
    int resampleStep = 32768;
    int fadeLength;
    /** The onset found for the transient mark at onsetMarkPosition. */
    int onsetMarkPosition = -1;
    int onsetPosition = 0;
    bool grainResampling = true;
    unsigned char transientMode = 0;
};
} // namespace velorin::engines

/** The synthesis of the generation-2 engines. */
namespace PSOLASynthForDuctaraPro
{
class CPSOLASynthesisIf : public velorin::engines::PSOLASynthesisOperations
{
public:
    /** Sets *out to null, then makes a synthesis over marks for blocks of outputBlockSize frames,
        numChannels channels (1 .. 48) and buffers of capacity samples (0: 131072). 0;
        errInvalidArgument or errInvalidChannelCount for bad arguments; errOutOfMemory. */
    static int createInstance (CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputBlockSize, int numChannels,
                               int capacity);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CPSOLASynthesisIf*& synthesis);
};

class CPSOLASynthesis final : public velorin::engines::PSOLASynthesisImpl<CPSOLASynthesisIf, false>
{
public:
    using PSOLASynthesisImpl::PSOLASynthesisImpl;
};
} // namespace PSOLASynthForDuctaraPro

/** The synthesis of the generation-3 engines. */
namespace PSOLASynthForDuctaraProV3
{
class CPSOLASynthesisIf : public velorin::engines::PSOLASynthesisOperations
{
public:
    /** As the generation-2 creation, with a reference rate (finite, above 0) that scales the
        pre-roll (referenceRate x 8192 / 44100) and the default capacity
        (referenceRate x 131072 / 44100). */
    static int createInstance (CPSOLASynthesisIf** out, CPitchMarksIf* marks, int outputBlockSize, int numChannels,
                               float referenceRate, int capacity);
    static int destroyInstance (CPSOLASynthesisIf*& synthesis);
};

class CPSOLASynthesis final : public velorin::engines::PSOLASynthesisImpl<CPSOLASynthesisIf, true>
{
public:
    using PSOLASynthesisImpl::PSOLASynthesisImpl;
};
} // namespace PSOLASynthForDuctaraProV3
