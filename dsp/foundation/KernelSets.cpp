/*
 * Fills a caller's kernel table from one of five constant sets and reports which level went in.
 * Each public installer only picks a set and its level; install does the copy and carries the two
 * spectrum index entries across it.
 */
#include "dsp/foundation/KernelSets.h"

#include "dsp/foundation/VectorLibrary.h"

namespace
{
// Copies entries 0-33, 36 and 37; 34 and 35 belong to kvoxfInitialise. Built for the baseline
// processor, so installing never executes a set's own instructions.
int install (KvoxfKernelTable& table, const KvoxfKernelTable& set, int level)
{
    // Saved first because the whole-table assignment below overwrites both entries with the set's
    // empty ones; without the restore, index functions already in place would be lost.
    const auto spectrumRealIndex = table.kvoxfSpectrumRealIndex;
    const auto spectrumImagIndex = table.kvoxfSpectrumImagIndex;
    table = set;
    table.kvoxfSpectrumRealIndex = spectrumRealIndex;
    table.kvoxfSpectrumImagIndex = spectrumImagIndex;
    return level;
}
} // namespace

int kvoxfInstallGenericKernels (KvoxfKernelTable& table) { return install (table, velorin::kernels::generic::kernelSet, kvoxfLevelGeneric); }
int kvoxfInstallSse2Kernels (KvoxfKernelTable& table) { return install (table, velorin::kernels::sse2::kernelSet, kvoxfLevelSse2); }
int kvoxfInstallSse3Kernels (KvoxfKernelTable& table) { return install (table, velorin::kernels::sse3::kernelSet, kvoxfLevelSse3); }
int kvoxfInstallSse4Kernels (KvoxfKernelTable& table) { return install (table, velorin::kernels::sse4::kernelSet, kvoxfLevelSse4); }
int kvoxfInstallAvxKernels (KvoxfKernelTable& table) { return install (table, velorin::kernels::avx::kernelSet, kvoxfLevelAvx); }
