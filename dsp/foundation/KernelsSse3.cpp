// The SSE3 kernel set. This file is compiled with its own instruction-set flags (see
// CMakeLists.txt); the shared code below has internal linkage in this namespace only.

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/KernelSets.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"

#include <immintrin.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>

namespace velorin::kernels::sse3
{
namespace kit = velorin::vectorkit::sse2;
constexpr int floatAlignment = 16;

#include "platform/vectorkit/SimdVec.inl"
#include "dsp/foundation/KernelSet.inl"
} // namespace velorin::kernels::sse3
