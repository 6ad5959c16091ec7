// The SSE3 kernel set's FFT class. This file is compiled with its own instruction-set flags
// (see CMakeLists.txt).

#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"

#include <stddef.h>
#include <string.h>

namespace velorin::kernels::sse3
{
namespace fftKit = velorin::vectorkit::sse2;
constexpr int fftAlignment = 16;
} // namespace velorin::kernels::sse3

#define VELORIN_FFT_CLASS CkvoxfFFTSSE3
#define VELORIN_FFT_SET velorin::kernels::sse3
#include "dsp/foundation/FftKitSet.inl"
