/*
 * Chains six filter sections over one stereo block and times a pass through all of them. Each
 * section comes from createInstance, takes its type, frequency, Q and gain through setters before
 * timing starts, and goes back through destroyInstance. The sections share the two channel
 * buffers, so the order of the design table is the order of the signal path.
 */
#include "dsp/foundation/eq/ParametricEqIf.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
/** Six equaliser sections in series on a stereo stream at 44.1 kHz, the shape of a full
    loop filter; reports the time per block of 512 frames. */
void sixSectionStereoEqualiser (benchmark::State& state)
{
    constexpr int channels = 2;
    constexpr int blockSize = 512;
    constexpr float sampleRate = 44100.0f;

    struct Section
    {
        int type;
        float frequency, q, gainDb;
    };
    constexpr Section design[] = { { CParametricEqIf::highpass, 40.0f, 0.7f, 0.0f },
                                   { CParametricEqIf::lowShelf, 120.0f, 0.7f, 3.0f },
                                   { CParametricEqIf::peaking, 400.0f, 1.5f, -4.0f },
                                   { CParametricEqIf::peaking, 2500.0f, 2.0f, 2.0f },
                                   { CParametricEqIf::highShelf, 8000.0f, 0.7f, 1.5f },
                                   { CParametricEqIf::lowpass, 18000.0f, 0.7f, 0.0f } };

    std::array<CParametricEqIf*, 6> sections {};
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        CParametricEqIf::createInstance (&sections[i], sampleRate, channels);
        sections[i]->setFilterType (design[i].type);
        sections[i]->setParameter (CParametricEqIf::frequencyParameter, design[i].frequency);
        sections[i]->setParameter (CParametricEqIf::qParameter, design[i].q);
        sections[i]->setParameter (CParametricEqIf::gainParameter, design[i].gainDb);
    }

    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // 0.05 radians per sample is about 351 Hz at 44.1 kHz and 0.07 about 491 Hz, so the two
        // channels carry different signals.
        left[static_cast<std::size_t> (i)] = 0.5f * std::sin (0.05f * static_cast<float> (i));
        right[static_cast<std::size_t> (i)] = 0.5f * std::sin (0.07f * static_cast<float> (i));
    }
    // Passed as both input and output, so each section filters what the one before it left.
    float* block[] = { left.data(), right.data() };

    for (auto _ : state)
    {
        for (auto* section : sections)
            section->process (block, block, blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // Counts frames, not samples: a pass adds 512 although 1024 values are filtered.
    state.SetItemsProcessed (state.iterations() * blockSize);
    // A reference to the slot, so that destroyInstance gets the address of the array's own pointer
    // and not of a copy.
    for (auto*& section : sections)
        CParametricEqIf::destroyInstance (&section);
}
BENCHMARK (sixSectionStereoEqualiser);
} // namespace
