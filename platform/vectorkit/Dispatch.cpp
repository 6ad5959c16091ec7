/*
 * Routes the four complex operations to one instruction-set variant through a table of function
 * pointers. The first call of any of them queries the processor and fills the table; later calls
 * reuse it, so the four stay on the same variant.
 */
#include "platform/vectorkit/VectorKit.h"

namespace velorin::vectorkit
{
namespace
{
struct ComplexOps
{
    void (*add) (const float*, const float*, float*, int) noexcept;
    void (*subtract) (const float*, const float*, float*, int) noexcept;
    void (*magnitude) (const float*, float*, int) noexcept;
    void (*phase) (const float*, float*, int) noexcept;
};

ComplexOps chooseComplexOps() noexcept
{
    const auto features = getProcessorFeatures (hardwareQuery(), nullptr);

    // Tested from the newest set down. The enabled bit is used rather than featureAvx, because AVX
    // instructions fault unless the operating system saves their registers.
    if ((features & featureAvxEnabled) != 0)
        return { avx::complexAdd, avx::complexSubtract, avx::complexMagnitude, avx::complexPhase };

    if ((features & featureSse42) != 0 && (features & featureSse41) != 0)
        return { sse42::complexAdd, sse42::complexSubtract, sse42::complexMagnitude, sse42::complexPhase };

    return { sse2::complexAdd, sse2::complexSubtract, sse2::complexMagnitude, sse2::complexPhase };
}

const ComplexOps& complexOps() noexcept
{
    // Initialisation of a local static is thread-safe, so concurrent first calls are fine.
    static const ComplexOps chosen = chooseComplexOps();
    return chosen;
}
} // namespace

void complexAdd (const float* src1, const float* src2, float* dst, int n) noexcept
{
    complexOps().add (src1, src2, dst, n);
}

void complexSubtract (const float* src1, const float* src2, float* dst, int n) noexcept
{
    complexOps().subtract (src1, src2, dst, n);
}

void complexMagnitude (const float* src, float* magnitudes, int n) noexcept
{
    complexOps().magnitude (src, magnitudes, n);
}

void complexPhase (const float* src, float* phases, int n) noexcept
{
    complexOps().phase (src, phases, n);
}
} // namespace velorin::vectorkit
