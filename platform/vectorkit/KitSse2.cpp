// The kit's SSE2 variant. This file is compiled with its own instruction-set flags (see
// CMakeLists.txt); the shared code below has internal linkage in this namespace only.

#include "platform/vectorkit/VectorKit.h"

#include <immintrin.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>

namespace velorin::vectorkit::sse2
{
#include "platform/vectorkit/SimdVec.inl"
#include "platform/vectorkit/KitMath.inl"
#include "platform/vectorkit/KitOps.inl"
#include "platform/vectorkit/KitRealFft.inl"
} // namespace velorin::vectorkit::sse2
