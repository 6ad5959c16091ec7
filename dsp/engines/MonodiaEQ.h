#pragma once

namespace Monodia
{
/**
    A biquad equaliser for up to 48 channels, planar or interleaved.

    Types: 0 low shelf, 1 high shelf, 2 peak (gain and q), 3 Butterworth low-pass, 4 Butterworth
    high-pass, 5 the peak design without its direct path (b0 = 0), 6 one-pole low-pass. The
    low-pass passes through unchanged above 0.45 of the rate, the high-pass below 0.01 of it,
    and the shelves and the peak at 0 dB. Coefficients are recomputed on the first processing
    call after setParameters.

    Real time: createInstance allocates; everything else allocates nothing and takes no lock.
    One thread at a time.
*/
class CEqIf
{
public:
    virtual ~CEqIf() = default;
    /** Filters n frames of every channel from input to output (which may be input). */
    virtual void process (const float* const* input, float* const* output, int n) noexcept = 0;
    /** Filters n interleaved frames; every output gets 1e-24 added, keeping the state normal. */
    virtual void processInterleaved (const float* input, float* output, int n) noexcept = 0;
    /** Frequency in Hz, gain in dB and q; applied on the next processing call. */
    virtual void setParameters (float frequencyHz, float gainDb, float q) noexcept = 0;
    /** The design in use (null pointers are skipped); in pass-through the low-pass reports half
        the rate and the high-pass 0 Hz. */
    virtual void getParameters (float* frequencyHz, float* gainDb, float* q) noexcept = 0;
    virtual int getType() const noexcept = 0;
    /** Clears the filter state. */
    virtual void reset() noexcept = 0;
};

class CEQ final : public CEqIf
{
public:
    /** Sets *out to null; 0, errInvalidArgument for a rate at most 0, a channel count outside
        1 .. 48 or a type outside 0 .. 6, or errOutOfMemory. */
    static int createInstance (CEQ** out, int sampleRate, int numChannels, int type);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CEQ*& eq);

    ~CEQ() override;

    void process (const float* const* input, float* const* output, int n) noexcept override;
    void processInterleaved (const float* input, float* output, int n) noexcept override;
    void setParameters (float frequencyHz, float gainDb, float q) noexcept override;
    void getParameters (float* frequencyHz, float* gainDb, float* q) noexcept override;
    int getType() const noexcept override { return type; }
    void reset() noexcept override;

    /** Whether the current design passes the signal through unchanged. */
    bool isPassThrough() noexcept;

private:
    CEQ (int sampleRate, int numChannels, int type);
    CEQ (const CEQ&) = delete;
    CEQ& operator= (const CEQ&) = delete;

    void design() noexcept;

    int numChannels;
    int type;
    float sampleRate;
    float* x1 = nullptr;
    float* x2 = nullptr;
    float* y1 = nullptr;
    float* y2 = nullptr;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, na1 = 0.0f, na2 = 0.0f;
    bool recalculate = true;
    bool bypass = true;
    float reportedFrequency = 0.0f;
    float reportedGain = 0.0f;
    float reportedQ = 1.0f;
    float frequency;
    float gain = 0.0f;
    float q = 1.0f;
};
} // namespace Monodia
