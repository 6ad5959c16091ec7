#pragma once

#include "dsp/foundation/KernelTable.h"
#include "dsp/foundation/VectorLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace velorin::test
{
/** Every level a kernel set is installed at. */
constexpr int kernelLevels[] = { kvoxfLevelGeneric, kvoxfLevelSse2, kvoxfLevelSse3, kvoxfLevelSse4, kvoxfLevelAvx };

inline std::string kernelLevelName (int level)
{
    switch (level)
    {
        case kvoxfLevelGeneric: return "Generic";
        case kvoxfLevelSse2: return "Sse2";
        case kvoxfLevelSse3: return "Sse3";
        case kvoxfLevelSse4: return "Sse4";
        case kvoxfLevelAvx: return "Avx";
        default: return "Level" + std::to_string (level);
    }
}

/** Installs a kernel level by re-initialising, and the best level again when it goes. */
class ScopedKernelLevel
{
public:
    explicit ScopedKernelLevel (int level)
    {
        kvoxfDeinitialise();
        kvoxfInitialise (level);
    }

    ~ScopedKernelLevel()
    {
        kvoxfDeinitialise();
        kvoxfInitialise (-1);
    }

    ScopedKernelLevel (const ScopedKernelLevel&) = delete;
    ScopedKernelLevel& operator= (const ScopedKernelLevel&) = delete;
};

/** A test fixture parameterised by kernel level: installs it (skipping levels this processor
    cannot run) and restores the best level afterwards. */
class KernelLevelTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        kvoxfDeinitialise();
        kvoxfInitialise (GetParam());
        if (kvoxfGetCpuLevel() != GetParam())
            GTEST_SKIP() << "this processor cannot run the " << kernelLevelName (GetParam()) << " set";
    }

    void TearDown() override
    {
        kvoxfDeinitialise();
        kvoxfInitialise (-1);
    }
};

/** Names parameterised tests after the level. */
inline std::string kernelLevelTestName (const ::testing::TestParamInfo<int>& testInfo)
{
    return kernelLevelName (testInfo.param);
}
} // namespace velorin::test
