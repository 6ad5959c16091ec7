#pragma once

#include "dsp/foundation/VectorAllocated.h"

/**
    First-order FIR filter y[n] = b x[n] + a x[n-1] with b = 1 - |a|; a = -0.5 makes it half the
    first difference, the high-pass of the pitch-mark analysis' onset measure.

    Real time: every operation but createInstance and destroyInstance is allocation- and
    lock-free. One thread at a time.
*/
class CSimpleFIRFilter : public VectorAllocated
{
public:
    /** Sets *out to null, then makes the filter; 0 or errOutOfMemory. */
    static int createInstance (CSimpleFIRFilter** out, float a);
    /** errInvalidArgument for null; otherwise deletes it, nulls the pointer and gives 0. */
    static int destroyInstance (CSimpleFIRFilter*& filter);

    virtual ~CSimpleFIRFilter() = default;

    /** Filters n samples from src into dst (which may be src). */
    void process (const float* src, float* dst, int n) noexcept;
    /** Filters n samples in place. */
    void process (float* buffer, int n) noexcept { process (buffer, buffer, n); }
    /** Filters one sample. */
    float process (float x) noexcept;
    /** Forgets the previous input. */
    void reset() noexcept { lastInput = 0.0f; }

private:
    template <typename Object, typename Interface, typename... Args>
    friend int createEngineObject (Interface**, Args&&...);
    explicit CSimpleFIRFilter (float newA);

    float lastInput = 0.0f;
    float a;
    float b;
};

/**
    First-order IIR filter y[n] = b x[n] + c y[n-1] + 1e-24 with c = -a and b = 1 + a; a = -0.9
    makes it the one-pole smoother of the pitch-mark analysis' onset measure. The tiny addend
    keeps the state out of the subnormal range.

    Real time as CSimpleFIRFilter.
*/
class CSimpleIIRFilter : public VectorAllocated
{
public:
    static int createInstance (CSimpleIIRFilter** out, float a);
    static int destroyInstance (CSimpleIIRFilter*& filter);

    virtual ~CSimpleIIRFilter() = default;

    void process (const float* src, float* dst, int n) noexcept;
    void process (float* buffer, int n) noexcept { process (buffer, buffer, n); }
    float process (float x) noexcept;
    /** Forgets the previous output. */
    void reset() noexcept { lastOutput = 0.0f; }

private:
    template <typename Object, typename Interface, typename... Args>
    friend int createEngineObject (Interface**, Args&&...);
    explicit CSimpleIIRFilter (float a);

    float lastOutput = 0.0f;
    float c;
    float b;
};
