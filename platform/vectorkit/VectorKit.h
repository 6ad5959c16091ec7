#pragma once

#include <cstdint>

/**
    The vector-primitive kit beneath the vector library: processor-feature query, real and
    interleaved-complex float vector primitives and a real FFT, each in one variant per
    processor generation.

    The variants live in the namespaces sse2, sse42 and avx; a variant may only be called on a
    processor that has its instruction set (see getProcessorFeatures). The functions directly in
    velorin::vectorkit pick the best variant of this processor themselves.

    All lengths are 32-bit signed element counts; a length of 0 or less does nothing. No function
    allocates, locks or throws; any thread may call them on its own arrays.
*/
namespace velorin::vectorkit
{
/** The four registers that CPUID answers with. */
struct CpuidRegisters
{
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

/** How the kit asks the processor about itself: CPUID (leaf, sub-leaf) and XGETBV (register
    index). The hardware query executes the instructions; tests pass their own to cover feature
    combinations the machine cannot show. */
struct ProcessorQuery
{
    CpuidRegisters (*cpuid) (uint32_t leaf, uint32_t subLeaf);
    uint64_t (*xgetbv) (uint32_t index);
};

/** Bits of the processor-feature mask. */
enum ProcessorFeature : uint64_t
{
    featureSse = 0x1,
    featureSse2 = 0x2,
    featureSse3 = 0x4,
    featureSsse3 = 0x8,
    featureSse41 = 0x10,
    featureSse42 = 0x20,
    featureOsXsave = 0x40,
    featureAvx = 0x100,          ///< the processor has AVX
    featureAvxEnabled = 0x200    ///< ... and the operating system saves the AVX registers
};

/** The query that executes CPUID and XGETBV on this processor. */
const ProcessorQuery& hardwareQuery() noexcept;

/** Runs CPUID leaf 1 (sub-leaf 0) through the query and returns the feature mask; leaf1
    receives the registers when it is not null. XGETBV is only asked when the processor reports
    OSXSAVE, since the instruction faults otherwise. */
uint64_t getProcessorFeatures (const ProcessorQuery& query, CpuidRegisters* leaf1) noexcept;

/** Result codes of the real FFT functions. */
enum FftStatus
{
    fftOk = 0,
    fftBadOrder = -1,       ///< order outside minFftOrder .. maxFftOrder
    fftBadFlag = -2,        ///< a scaling mode other than fftNoScaling
    fftNullPointer = -3,
    fftBadFrame = -4,       ///< an overlap-add frame the transform cannot place
    fftBadScale = -5        ///< a scale the forward transform cannot fold in exactly
};

/** Scaling flag of the real FFT: neither direction is scaled (the inverse returns N times the
    signal). The only mode the kit offers. */
constexpr int fftNoScaling = 8;
/** Algorithm hint of the real FFT: fastest over most accurate. */
constexpr int fftAlgorithmFast = 1;
/** Smallest and largest order (log2 of the size) of the real FFT. */
constexpr int minFftOrder = 2;
constexpr int maxFftOrder = 24;

// The operations every variant offers, declared once per variant namespace.
namespace sse2
{
#include "platform/vectorkit/VectorKitOps.inc"
}
namespace sse42
{
#include "platform/vectorkit/VectorKitOps.inc"
}
namespace avx
{
#include "platform/vectorkit/VectorKitOps.inc"
}

// Complex operations in the variant that suits this processor (chosen at the first call).

/** dst = src1 + src2 for n interleaved complex values. */
void complexAdd (const float* src1, const float* src2, float* dst, int n) noexcept;
/** dst = src2 - src1 for n interleaved complex values (note the operand order). */
void complexSubtract (const float* src1, const float* src2, float* dst, int n) noexcept;
/** magnitudes[i] = sqrt (re² + im²) of n interleaved complex values. */
void complexMagnitude (const float* src, float* magnitudes, int n) noexcept;
/** phases[i] = atan2 (im, re) of n interleaved complex values. */
void complexPhase (const float* src, float* phases, int n) noexcept;
} // namespace velorin::vectorkit
