#pragma once

#include "dsp/foundation/ComplexVector.h"
#include "dsp/foundation/Vector.h"

class CkvoxfFFT_If;

/**
    The spectral envelope of a magnitude spectrum by the true-envelope method: the cepstrum of
    the log spectrum is low-pass liftered again and again, each time lifting the log spectrum
    to the smooth curve where that lies above it, until the curve rests on the spectral peaks.

    The iteration stops when no log value lies more than threshold above the curve, after at
    most maxIterations rounds, or when the difference stops being a finite number, so a call
    always takes bounded time.

    Real time: init and setFrequency's first call allocate (std::bad_alloc); estimate and later
    setFrequency calls do not. One thread at a time.
*/
class SpectralEnvelopeEstimation
{
public:
    /** Rounds of the iteration at most. */
    static constexpr int maxIterations = 50;

    SpectralEnvelopeEstimation() = default;
    virtual ~SpectralEnvelopeEstimation();

    SpectralEnvelopeEstimation (const SpectralEnvelopeEstimation&) = delete;
    SpectralEnvelopeEstimation& operator= (const SpectralEnvelopeEstimation&) = delete;

    /** For spectra of frames of frameSize samples (a power of two) at sampleRate, with the
        lifter for 350 Hz. */
    void init (int frameSize, double sampleRate);

    /** The envelope's resolution, Hz: lifter order min (int (sampleRate / hz), N / 2). */
    void setFrequency (float hz) noexcept;

    /** The lifter order in cepstral bins. */
    int getOrder() const noexcept { return order; }

    /** Writes the envelope of the N / 2 + 1 magnitudes into out (as many values). */
    void estimate (const float* magnitude, float* out) noexcept;

    /** Rounds the last estimate took. */
    int getLastIterations() const noexcept { return lastIterations; }

private:
    int frameSize = 0;
    double sampleRate = 0.0;
    int order = 0;
    float threshold = 1.0f;
    int lastIterations = 0;

    Vector<float> work, smooth, packed;
    ComplexVector cepstrum, spectrum, lifter;
    CkvoxfFFT_If* fft = nullptr;
};
