#include "dsp/engines/SimpleFilters.h"

#include "dsp/engines/EngineResults.h"

#include <cmath>
#include <new>

namespace
{
// Keeps the smoother's state out of the subnormal range.
constexpr float denormalGuard = 1e-24f;
} // namespace

CSimpleFIRFilter::CSimpleFIRFilter (float newA) : a (newA), b (1.0f - std::fabs (newA)) {}

int CSimpleFIRFilter::createInstance (CSimpleFIRFilter** out, float a)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    kvoxfInitialise (-1);
    try
    {
        *out = new CSimpleFIRFilter (a);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    return errOk;
}

int CSimpleFIRFilter::destroyInstance (CSimpleFIRFilter*& filter)
{
    if (filter == nullptr)
        return errInvalidArgument;
    delete filter;
    filter = nullptr;
    return errOk;
}

void CSimpleFIRFilter::process (const float* src, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = process (src[i]);
}

float CSimpleFIRFilter::process (float x) noexcept
{
    const float y = b * x + a * lastInput;
    lastInput = x;
    return y;
}

CSimpleIIRFilter::CSimpleIIRFilter (float a) : c (-a), b (1.0f + a) {}

int CSimpleIIRFilter::createInstance (CSimpleIIRFilter** out, float a)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    kvoxfInitialise (-1);
    try
    {
        *out = new CSimpleIIRFilter (a);
    }
    catch (const std::bad_alloc&)
    {
        return errOutOfMemory;
    }
    return errOk;
}

int CSimpleIIRFilter::destroyInstance (CSimpleIIRFilter*& filter)
{
    if (filter == nullptr)
        return errInvalidArgument;
    delete filter;
    filter = nullptr;
    return errOk;
}

void CSimpleIIRFilter::process (const float* src, float* dst, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = process (src[i]);
}

float CSimpleIIRFilter::process (float x) noexcept
{
    lastOutput = b * x + c * lastOutput + denormalGuard;
    return lastOutput;
}
