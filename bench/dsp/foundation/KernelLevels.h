#pragma once

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"

namespace velorin::bench
{
struct KernelLevel
{
    int level;
    const char* name;
};

/** Every level a kernel set is installed at, with the name benchmarks carry. */
constexpr KernelLevel kernelLevels[] = { { kvoxfLevelGeneric, "Generic" }, { kvoxfLevelSse2, "Sse2" }, { kvoxfLevelSse3, "Sse3" },
                                         { kvoxfLevelSse4, "Sse4" }, { kvoxfLevelAvx, "Avx" } };

/** The kernel table of a level, found by re-initialising (the best level is installed again
    afterwards); false when this processor cannot run it. */
inline bool kernelTableAt (int level, KvoxfKernelTable& table)
{
    kvoxfDeinitialise();
    kvoxfInitialise (level);
    const bool available = kvoxfGetCpuLevel() == level;
    table = kvoxfKernelTable;
    kvoxfDeinitialise();
    kvoxfInitialise (-1);
    return available;
}
} // namespace velorin::bench
