/*
 * Alternates between the log spectrum and its cepstrum: each round smooths the working spectrum,
 * then raises it to the smooth curve before the next. init sizes the buffers and creates the FFT
 * that estimate relies on, so it comes first; setFrequency only refills the lifter. The cepstrum
 * is cleared per call, so no envelope carries over to the next.
 */
#include "dsp/corvel/SpectralEnvelopeEstimation.h"

#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
/** Magnitudes below this are taken as this before the logarithm. */
constexpr float logFloor = 1e-24f;
constexpr double pi = 3.14159265358979323846;
} // namespace

SpectralEnvelopeEstimation::~SpectralEnvelopeEstimation()
{
    CkvoxfFFT_If::destroyInstance (&fft);
}

void SpectralEnvelopeEstimation::init (int newFrameSize, double newSampleRate)
{
    CkvoxfFFT_If::destroyInstance (&fft);
    frameSize = newFrameSize;
    sampleRate = newSampleRate;
    const int bins = frameSize / 2 + 1;
    work.setSize (frameSize);
    smooth.setSize (frameSize);
    packed.setSize (frameSize);
    cepstrum.setSize (bins);
    spectrum.setSize (bins);
    lifter.setSize (bins);
    if (CkvoxfFFT_If::createInstance (&fft, frameSize, 1, 0) != 0 || fft == nullptr)
        throw std::bad_alloc();
    threshold = 1.0f;
    setFrequency (350.0f);
}

void SpectralEnvelopeEstimation::setFrequency (float hz) noexcept
{
    const int bins = frameSize / 2 + 1;
    const double quotient = hz > 0.0f ? sampleRate / hz : 0.0;
    // Compared before the cast, so a tiny hz cannot overflow the int. At 44100 Hz, 350 Hz gives
    // order 126; hz of 0 or less gives order 0, an empty lifter.
    order = quotient < frameSize / 2 ? static_cast<int> (quotient) : frameSize / 2;
    order = std::max (order, 0);

    auto all = lifter.section (0, bins);
    all.clear();
    for (int i = 0; i < order; ++i)
    {
        const double c = std::cos (i * pi / (2.0 * order - 1.0));
        *lifter.elementAt (i).re = static_cast<float> (c * c);
    }
}

void SpectralEnvelopeEstimation::estimate (const float* magnitude, float* out) noexcept
{
    const int half = frameSize / 2;
    const int bins = half + 1;
    float* w = work.data();
    float* s = smooth.data();

    std::copy (magnitude, magnitude + half, w);
    kvoxfKernelTable.kvoxfFloorLn (w, logFloor, logFloor, half);
    for (int i = 1; i < half; ++i)
        w[frameSize - i] = w[i];
    // The last input magnitude is not read; bin N / 2 repeats its neighbour.
    w[half] = w[half - 1];

    auto cep = cepstrum.section (0, bins);
    auto spec = spectrum.section (0, bins);
    const auto lift = lifter.section (0, bins);
    cep.clear();

    const float scale = 1.0f / static_cast<float> (frameSize);
    lastIterations = 0;
    for (;;)
    {
        fft->forward (packed.data(), w);
        spec.setFromPackedSpectrum (packed.data());
        // Only the change since the previous cepstrum is liftered, then added back; the first
        // round starts from zero and is plain liftering.
        spec.subtract (cep);
        spec.multiply (lift);
        spec.add (cep);
        cep.copyFrom (spec);

        spec.getPackedSpectrum (packed.data());
        fft->inverse (s, packed.data());
        kvoxfKernelTable.kvoxfMulConst (s, scale, frameSize);

        // For finite values w is now nowhere below s, so d measures how far the spectrum stands
        // above the curve. A threshold of 1 in natural log lets peaks stay up to e times (about
        // 8.7 dB) above the envelope.
        kvoxfKernelTable.kvoxfMaxEvery (w, s, frameSize);
        float difference = 0.0f;
        bool finite = true;
        for (int i = 0; i < frameSize; ++i)
        {
            const float d = w[i] - s[i];
            if (! std::isfinite (d))
                finite = false;
            else
                difference = std::max (difference, d);
        }
        ++lastIterations;
        if (! finite || difference <= threshold || lastIterations >= maxIterations)
            break;
    }

    std::copy (s, s + bins, out);
    kvoxfKernelTable.kvoxfExp (out, bins);
}
