#pragma once

/**
    One row of the pitch-correction target table: material whose frequency lies in
    [lowerBound, upperBound) is captured by this row.
*/
struct PitchRegion
{
    /** Target frequency, Hz. */
    float frequency;
    /** frequency × 2^(-1/24) and frequency × 2^(1/24): the capture region. */
    float lowerBound;
    float upperBound;
    /** Base frequency ratio applied to material captured by this row. */
    float ratio;
    /** Whether captured material is pulled towards frequency. */
    bool enabled;

    /** The ratio for material at frequency d inside this row, with the given correction amount
        (0 keeps the base ratio only, 1 lands exactly on frequency × ratio). */
    float ratioFor (float d, float correction) const noexcept
    {
        const float pull = enabled ? correction : 0.0f;
        return ratio * (1.0f + pull * (frequency / d - 1.0f));
    }
};

/** Octaves of the target grid, from pitch class 0 of octave 0 (C at 32.70 Hz for A = 440). */
constexpr int pitchRegionOctaves = 7;
/** Rows above this frequency, Hz, are left out of the grid. */
constexpr float pitchRegionTopHz = 3000.0f;

/**
    Fills out (room for 12 × pitchRegionOctaves rows) with the target grid of equal temperament
    for the input reference pitch referenceHz (A4): for every pitch class i (0 = C) and octave,
    a row whose capture region spans a semitone around the note, with the base ratio
    2^(offsets[i] / 12) × targetReferenceHz / referenceHz and enabled[i]. Rows come out grouped
    by pitch class. Returns the number of rows.
*/
int buildPitchRegions (float referenceHz, float targetReferenceHz, const float* offsets, const bool* enabled, PitchRegion* out) noexcept;
