#include "dsp/engines/SimpleFilters.h"

#include "dsp/engines/EngineResults.h"

#include <cmath>

namespace
{
// Keeps the smoother's state out of the subnormal range.
constexpr float denormalGuard = 1e-24f;
} // namespace

CSimpleFIRFilter::CSimpleFIRFilter (float newA) : a (newA), b (1.0f - std::fabs (newA)) {}

int CSimpleFIRFilter::createInstance (CSimpleFIRFilter** out, float a)
{
    return createEngineObject<CSimpleFIRFilter> (out, a);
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
    return createEngineObject<CSimpleIIRFilter> (out, a);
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
