/*
 * Fills the grid with pitch class in the outer loop and octave in the inner one, so rows must be
 * sorted by frequency before FundamentalTracker::decide can take them.
 */
#include "dsp/corvel/PitchRegion.h"

#include <cmath>

int buildPitchRegions (float referenceHz, float targetReferenceHz, const float* offsets, const bool* enabled, PitchRegion* out) noexcept
{
    // C of octave 0 lies 3.75 octaves below A4.
    const float base = static_cast<float> (std::pow (2.0, -3.75)) * referenceHz;
    const float halfSemitoneDown = static_cast<float> (std::pow (2.0, -1.0 / 24.0));
    const float halfSemitoneUp = static_cast<float> (std::pow (2.0, 1.0 / 24.0));
    int count = 0;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        const float note = base * static_cast<float> (std::pow (2.0, pitchClass / 12.0));
        const float ratio = static_cast<float> (std::pow (2.0, offsets[pitchClass] / 12.0)) * targetReferenceHz / referenceHz;
        for (int octave = 0; octave < pitchRegionOctaves; ++octave)
        {
            const float f = static_cast<float> (1 << octave) * note;
            // The limit applies to the centre alone, so a kept row's upperBound may pass it: for A
            // = 440, F sharp in the top octave (2960 Hz) stays and G (3136 Hz) is dropped.
            if (f > pitchRegionTopHz)
                continue;
            out[count++] = { f, f * halfSemitoneDown, f * halfSemitoneUp, ratio, enabled[pitchClass] };
        }
    }
    return count;
}
