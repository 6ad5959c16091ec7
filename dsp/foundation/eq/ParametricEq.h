#pragma once

#include "dsp/foundation/eq/ParametricEqIf.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kvoxParamEQ
{
/**
    A small pseudo-random generator giving whole numbers from 0 to maxValue (15 bits), the
    source of the equaliser's noise table. Deterministic for a seed; not for cryptography.
*/
class NoiseGenerator
{
public:
    static constexpr int maxValue = 32767;

    explicit NoiseGenerator (std::uint32_t seed = 0x9e3779b9u) noexcept : state (seed != 0 ? seed : 1u) {}

    /** The next draw, 0 to maxValue. */
    int next() noexcept
    {
        // 32-bit xorshift; its upper bits are the best mixed, so the draw takes the top 15.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int> (state >> 17);
    }

private:
    std::uint32_t state;
};

/**
    The equaliser behind CParametricEqIf: one biquad in transposed direct form II per
    channel, sharing one set of coefficients. See CParametricEqIf for the contract.
*/
class CParametricEq final : public CParametricEqIf
{
public:
    /** Size of the anti-denormal noise table; a power of two. */
    static constexpr int noiseTableSize = 512;

    CParametricEq (float sampleRate, int numChannels);
    ~CParametricEq() override = default;

    int process (float** in, float** out, int count) noexcept override;
    int setFilterType (int type) override;
    int getFilterType() const override { return filterType; }
    int setParameter (int index, float value) override;
    float getParameter (int index) const override;
    float getMagnitudeDb (float frequency) override;
    int setNoiseEnabled (bool shouldAddNoise) override;
    bool isNoiseEnabled() const override { return noiseEnabled; }
    int setBypass (bool shouldBypass) override;
    bool isBypassed() const override { return bypassed; }
    int reset() override;

    /** Computes the coefficients from type, frequency, Q and gain and clears the dirty flag. */
    void computeCoefficients() noexcept;

    /** The anti-denormal noise added to the input, entry by entry. */
    const std::array<float, noiseTableSize>& getNoiseTable() const noexcept { return noise; }

private:
    void filterChannel (const float* in, float* out, std::array<float, 2>& state, int count) const noexcept;

    const float sampleRate;
    const int numChannels;
    std::array<float, numReadableValues> values { 1000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::vector<std::array<float, 2>> states;
    std::array<float, noiseTableSize> noise {};
    bool dirty = true;
    bool noiseEnabled = true;
    bool bypassed = false;
    int filterType = lowpass;
};
} // namespace kvoxParamEQ
