// The AVX kernel set's FFT class. This file is compiled with its own instruction-set flags
// (see CMakeLists.txt).

#include "dsp/foundation/FFTClasses.h"
#include "dsp/foundation/VectorLibrary.h"
#include "platform/vectorkit/VectorKit.h"

#include <stddef.h>
#include <string.h>

namespace velorin::kernels::avx
{
namespace fftKit = velorin::vectorkit::avx;
constexpr int fftAlignment = 32;
} // namespace velorin::kernels::avx

#define VELORIN_FFT_CLASS CkvoxfFFTAVX
#define VELORIN_FFT_SET velorin::kernels::avx
#include "dsp/foundation/FftKitSet.inl"
