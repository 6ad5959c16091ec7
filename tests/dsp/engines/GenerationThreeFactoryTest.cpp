#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/EfficientCores.h"
#include "dsp/engines/VezerazuVAZEZ3.h"
#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/VectorLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
int create (CDuctaraProV3If*& out, int frames, int channels, float sampleRate, int mode, float minFactor)
{
    out = reinterpret_cast<CDuctaraProV3If*> (&out); // the factory must null it whatever happens
    return CDuctaraProV3If::createInstance (out, frames, channels, sampleRate, mode, minFactor);
}

// Allocation hooks that fail one chosen allocation and count the blocks still alive.
std::atomic<int> allocationsLeft { -1 };
std::atomic<long> liveBlocks { 0 };

void* failingAllocate (uint64_t bytes, int32_t alignment)
{
    if (allocationsLeft.load() == 0)
        return nullptr;
    if (allocationsLeft.load() > 0)
        --allocationsLeft;
    void* block = kvoxfDefaultAllocate (bytes, alignment);
    if (block != nullptr)
        ++liveBlocks;
    return block;
}

void countingFree (void* block)
{
    if (block != nullptr)
        --liveBlocks;
    kvoxfDefaultFree (block);
}
} // namespace

TEST (GenerationThreeFactory, RefusesBadArgumentsInOrderAndNullsOut)
{
    const struct
    {
        int frames, channels;
        float rate;
        int mode;
        float minFactor;
        int expected;
    } cases[] = {
        { 1024, 2, 44100.0f, 1, 0.1f, 0 },
        { 1025, 2, 44100.0f, 1, 0.1f, errInvalidArgument },
        { 128, 2, 8000.0f, 1, 0.1f, 0 },
        { 128, 2, 384000.0f, 2, 0.1f, 0 },
        { 128, 2, 7999.0f, 1, 0.1f, errInvalidSampleRate },
        { 128, 2, 384001.0f, 1, 0.1f, errInvalidSampleRate },
        { 128, 0, 44100.0f, 1, 0.1f, errInvalidChannelCount },
        { 128, 49, 44100.0f, 1, 0.1f, errInvalidChannelCount },
        { 128, 2, 44100.0f, 1, 0.0f, errInvalidArgument },
        { 128, 2, 44100.0f, 1, -0.5f, errInvalidArgument },
        { 128, 2, 44100.0f, 1, 0.001f, errInvalidArgument }, // a hop of 512 x 0.001 is no frame
        { 128, 2, 44100.0f, 2, 0.001f, errInvalidArgument },
        { 2000, 0, 1.0f, 1, -1.0f, errInvalidArgument },      // the first failing check decides
        { 128, 0, 1.0f, 1, -1.0f, errInvalidSampleRate },
        { 128, 0, 44100.0f, 1, -1.0f, errInvalidChannelCount },
        { 128, 2, 44100.0f, 0, 0.1f, 0 },
        { 128, 2, 44100.0f, 0, 0.001f, errInvalidArgument },
        { 128, 2, 44100.0f, 3, 0.1f, 0 },
        { 128, 2, 44100.0f, 4, 0.1f, 0 },
        { 1025, 2, 44100.0f, 3, 0.1f, errInvalidArgument },
        { 128, 49, 44100.0f, 4, 0.1f, errInvalidChannelCount },
    };
    for (const auto& c : cases)
    {
        CDuctaraProV3If* engine = nullptr;
        EXPECT_EQ (create (engine, c.frames, c.channels, c.rate, c.mode, c.minFactor), c.expected)
            << c.frames << " " << c.channels << " " << c.rate << " " << c.mode << " " << c.minFactor;
        EXPECT_EQ (engine != nullptr, c.expected == 0);
        CDuctaraProV3If::destroyInstance (engine);
    }
    EXPECT_EQ (CDuctaraProV3If::destroyInstance (nullptr), 0);
    EXPECT_STREQ (CDuctaraProV3If::getVersion(), "3.4.9+dd538f9");
    EXPECT_STREQ (CDuctaraProV3If::getBuildDate(), "Oct  4 2025");
}

TEST (GenerationThreeFactory, ModesPickTheirCore)
{
    for (const auto& [mode, lowCost] : { std::pair { 1, false }, std::pair { 2, true }, std::pair { 7, true } })
    {
        CDuctaraProV3If* engine = nullptr;
        ASSERT_EQ (create (engine, 128, 2, 44100.0f, mode, 0.1f), 0);
        auto* core = dynamic_cast<CDuctaraProV3*> (engine)->getCore();
        EXPECT_EQ (dynamic_cast<CDuctaraEffV3mobileCore*> (core) != nullptr, lowCost) << mode;
        EXPECT_EQ (dynamic_cast<CDuctaraEffV3Core*> (core) != nullptr, ! lowCost) << mode;
        CDuctaraProV3If::destroyInstance (engine);
    }
    for (const auto& [mode, tracked] : { std::pair { 3, true }, std::pair { 4, false } })
    {
        CDuctaraProV3If* engine = nullptr;
        ASSERT_EQ (create (engine, 128, 2, 44100.0f, mode, 0.1f), 0);
        auto* monophonic = dynamic_cast<VezerazuVAZEZ3*> (engine);
        ASSERT_NE (monophonic, nullptr) << mode;
        EXPECT_EQ (monophonic->getCore().isPitchTracked(), tracked) << mode;
        EXPECT_EQ (monophonic->getCore().getBlock(), 2048);
        CDuctaraProV3If::destroyInstance (engine);
    }
}

TEST (GenerationThreeFactory, EveryFailedAllocationGivesOutOfMemoryAndLeaksNothing)
{
    for (int mode : { 1, 2, 3, 4 })
    {
        kvoxfSetAllocateHook (failingAllocate);
        kvoxfSetFreeHook (countingFree);
        int k = 0;
        for (;; ++k)
        {
            allocationsLeft = k;
            liveBlocks = 0;
            CDuctaraProV3If* engine = nullptr;
            const int result = create (engine, 128, 2, 44100.0f, mode, 0.1f);
            if (result == 0)
            {
                CDuctaraProV3If::destroyInstance (engine);
                EXPECT_EQ (liveBlocks.load(), 0);
                break;
            }
            EXPECT_EQ (result, errOutOfMemory) << "allocation " << k;
            EXPECT_EQ (engine, nullptr);
            EXPECT_EQ (liveBlocks.load(), 0) << "allocation " << k;
            if (k > 100000)
                break;
        }
        allocationsLeft = -1;
        kvoxfSetAllocateHook (kvoxfDefaultAllocate);
        kvoxfSetFreeHook (kvoxfDefaultFree);
        EXPECT_GT (k, 10) << "mode " << mode;
    }
}

TEST (GenerationThreeFactory, SmallMinFactorsBuildAWorkingEngineOrAreRefusedWithoutHanging)
{
    const float minFactors[] = { 0.1f, 0.05f, 0.01f, 0.005f, 0.002f, 0.001f };
    const float rates[] = { 22050.0f, 44100.0f, 96000.0f };
    for (int mode : { 0, 1, 2, 3, 4 })
        for (float rate : rates)
            for (float minFactor : minFactors)
            {
                // The high-quality core's buffers at 96 kHz and the smallest accepted factors take
                // tens of seconds to build; the same sizes' paths run at 44.1 kHz.
                if (mode == 0 && rate > 48000.0f && minFactor < 0.01f)
                    continue;

                SCOPED_TRACE (testing::Message() << "mode " << mode << " rate " << rate << " minFactor " << minFactor);
                // In a child process, so that a count that never ends fails the test instead of
                // stalling the suite: the alarm ends the child. (Creation itself takes up to a few
                // seconds, on a loaded machine tens of seconds, at the smallest minFactors, whose
                // FIFOs hold millions of frames.)
                const pid_t child = fork();
                ASSERT_GE (child, 0);
                if (child == 0)
                {
                    alarm (60);
                    CDuctaraProV3If* engine = nullptr;
                    const int result = CDuctaraProV3If::createInstance (engine, 128, 2, rate, mode, minFactor);
                    if (result != 0)
                        _exit (result == errInvalidArgument ? 0 : 2);
                    std::vector<float> inL (1 << 16), inR (1 << 16), outL (128), outR (128);
                    const float* in[] = { inL.data(), inR.data() };
                    float* out[] = { outL.data(), outR.data() };
                    float pitch = 1.0f;
                    engine->setStretchPitchFitPitch (1.0f, pitch, false);
                    const int need = engine->getInputFramesNeeded (128);
                    if (need < 0 || need > (1 << 16) || engine->processFrames (in, need, out) != 0)
                        _exit (3);
                    // The setters' extremes: whatever they accept leaves a count that answers.
                    const std::pair<float, float> extremes[] = { { minFactor, 1.0f }, { 1.0f, minFactor }, { 1000.0f, 1.0f },
                                                                 { 1.0f, 8.0f }, { 0.25f, 8.0f }, { 4.0f, 0.125f },
                                                                 { minFactor / 8.0f, 8.0f }, { 125.0f, 8.0f } };
                    for (const auto& [s, p] : extremes)
                    {
                        float written = p;
                        if (engine->setStretchPitchFitPitch (s, written, false) == 0 && engine->getInputFramesNeeded (128) < 0)
                            _exit (4);
                    }
                    CDuctaraProV3If::destroyInstance (engine);
                    _exit (0);
                }
                int status = 0;
                ASSERT_EQ (waitpid (child, &status, 0), child);
                EXPECT_TRUE (WIFEXITED (status)) << "the child hung or crashed (signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0) << ")";
                if (WIFEXITED (status))
                {
                    EXPECT_EQ (WEXITSTATUS (status), 0);
                }
            }
}
