/*
 * Reads the processor's identification registers and translates them into the kit's own feature
 * mask. getProcessorFeatures reaches the processor only through the two function pointers of the
 * query it is given; hardwareQuery supplies the pair that executes the real instructions. The
 * mask's bits are numbered independently of the register bits, hence the translation one by one.
 */
#include "platform/vectorkit/VectorKit.h"

#include <cpuid.h>

namespace velorin::vectorkit
{
namespace
{
CpuidRegisters hardwareCpuid (uint32_t leaf, uint32_t subLeaf)
{
    CpuidRegisters r;
    __cpuid_count (leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

uint64_t hardwareXgetbv (uint32_t index)
{
    // Written out rather than through the intrinsic, which needs -mxsave for the whole file.
    uint32_t low = 0, high = 0;
    // The 64-bit result arrives in two halves, the upper one in edx and the lower one in eax.
    __asm__ volatile ("xgetbv" : "=a"(low), "=d"(high) : "c"(index));
    return (static_cast<uint64_t> (high) << 32) | low;
}

constexpr ProcessorQuery hardware { hardwareCpuid, hardwareXgetbv };

// CPUID leaf 1 register bits.
constexpr uint32_t edxSse = 1u << 25;
constexpr uint32_t edxSse2 = 1u << 26;
constexpr uint32_t ecxSse3 = 1u << 0;
constexpr uint32_t ecxSsse3 = 1u << 9;
constexpr uint32_t ecxSse41 = 1u << 19;
constexpr uint32_t ecxSse42 = 1u << 20;
constexpr uint32_t ecxOsXsave = 1u << 27;
constexpr uint32_t ecxAvx = 1u << 28;
// XCR0: the operating system saves the SSE (bit 1) and the upper AVX (bit 2) register state.
constexpr uint64_t xcr0SseAndAvxState = 0x6;
} // namespace

const ProcessorQuery& hardwareQuery() noexcept
{
    return hardware;
}

uint64_t getProcessorFeatures (const ProcessorQuery& query, CpuidRegisters* leaf1) noexcept
{
    const auto r = query.cpuid (1, 0);
    if (leaf1 != nullptr)
        *leaf1 = r;

    uint64_t mask = 0;
    if ((r.edx & edxSse) != 0) mask |= featureSse;
    if ((r.edx & edxSse2) != 0) mask |= featureSse2;
    if ((r.ecx & ecxSse3) != 0) mask |= featureSse3;
    if ((r.ecx & ecxSsse3) != 0) mask |= featureSsse3;
    if ((r.ecx & ecxSse41) != 0) mask |= featureSse41;
    if ((r.ecx & ecxSse42) != 0) mask |= featureSse42;

    if ((r.ecx & ecxOsXsave) != 0)
    {
        mask |= featureOsXsave;

        if ((r.ecx & ecxAvx) != 0)
        {
            mask |= featureAvx;
            // Both state bits must be set: 0x7 passes, while 0x3 has only the SSE bit of the two
            // and leaves AVX reported but not enabled.
            if ((query.xgetbv (0) & xcr0SseAndAvxState) == xcr0SseAndAvxState)
                mask |= featureAvxEnabled;
        }
    }
    else if ((r.ecx & ecxAvx) != 0)
    {
        // Without OSXSAVE the AVX bit is still reported, but featureAvxEnabled stays clear and
        // XGETBV is not executed.
        mask |= featureAvx;
    }

    return mask;
}
} // namespace velorin::vectorkit
