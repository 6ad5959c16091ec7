#pragma once

#include "dsp/foundation/KernelTable.h"

// The five kernel sets as constant tables (entries 34 and 35 empty); the installers copy one
// into kvoxfKernelTable. Each processor set's entries may only be called on a processor that
// has its instruction set.
namespace velorin::kernels
{
namespace generic { extern const KvoxfKernelTable kernelSet; }
namespace sse2 { extern const KvoxfKernelTable kernelSet; }
namespace sse3 { extern const KvoxfKernelTable kernelSet; }
namespace sse4 { extern const KvoxfKernelTable kernelSet; }
namespace avx { extern const KvoxfKernelTable kernelSet; }
} // namespace velorin::kernels
