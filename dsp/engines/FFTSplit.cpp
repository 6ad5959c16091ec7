/*
 * Splits audio into a first output and a high band by windowed FFT frames with overlap-add, and
 * can warp the spectral envelope on the way. Input is appended behind a half frame of zeros;
 * runHops then transforms each channel, shifts the input and moves out the finished frames. All
 * channels share one fill count and one set of scratch arrays, so they advance in step and are
 * processed one after another. The envelope estimator is used only while the formant factor
 * differs from 1. The factories at the end validate arguments and allocate before handing out an
 * object, and the processing methods rely on both.
 */
#include "dsp/engines/FFTSplit.h"

#include "dsp/engines/EngineResults.h"
#include "dsp/foundation/FFT.h"
#include "dsp/foundation/KernelTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace velorin::engines
{
namespace
{
// Keeps the logarithm finite for empty bins: ln (1e-24) is about -55.3.
constexpr float logFloor = 1e-24f;
// Larger than the threshold, so the smoothing loop in compute is entered at least once.
constexpr float startingExcess = 1e24f;
// Powers below this add nothing to the split-bin estimate but keep it finite for silence.
constexpr float powerEpsilon = 1e-24f;
// The split bin follows the power-weighted mean bin with this exponent.
constexpr float splitExponent = 0.3f;
// The generation-2 high band drops values this small after the inverse transform.
constexpr float highBandFloor = 1e-12f;
constexpr int minimumEnvelopeOrder = 16;
constexpr int defaultEnvelopeOrder = 128;
// Generation 3 scales its envelope order by sampleRate over this rate, so 128 becomes 139 at 48000
// Hz; generation 2 uses the order unscaled.
constexpr float orderReferenceRate = 44100.0f;
constexpr int smallestFftSize = 16;
constexpr int largestFftSize = 1 << 20;
constexpr double pi = 3.141592653589793;

} // namespace

// The range test comes first because the bit test alone would accept 0. A power of two has a
// single bit set: 16 & 15 is 0, while 24 & 23 is 16 and is refused.
bool isPowerOfTwoSize (int n)
{
    return n >= smallestFftSize && n <= largestFftSize && (n & (n - 1)) == 0;
}

//==============================================================================
template <bool isV3>
SpectralEnvelopeImpl<isV3>::SpectralEnvelopeImpl (int newFftSize) : fftSize (newFftSize)
{
}

template <bool isV3>
SpectralEnvelopeImpl<isV3>::~SpectralEnvelopeImpl()
{
    if (fft != nullptr)
        CkvoxfFFT_If::destroyInstance (&fft);
    kvoxfKernelTable.kvoxfFreeFloats (&cepstrum);
    kvoxfKernelTable.kvoxfFreeFloats (&previous);
    kvoxfKernelTable.kvoxfFreeFloats (&lifter);
}

// Must succeed before setOrder or compute, which write to these buffers unchecked. After a failure
// the object is only fit for deletion; the destructor releases what was made so far.
template <bool isV3>
int SpectralEnvelopeImpl<isV3>::allocate()
{
    const auto& t = kvoxfKernelTable;
    if (CkvoxfFFT_If::createInstance (&fft, fftSize, 1, 0) != errOk)
        return errOutOfMemory;
    cepstrum = t.kvoxfAllocFloats (fftSize);
    previous = t.kvoxfAllocFloats (fftSize);
    lifter = t.kvoxfAllocFloats (fftSize);
    t.kvoxfZero (cepstrum, fftSize);
    t.kvoxfZero (previous, fftSize);
    setOrder (isV3 ? fftSize / 8 : fftSize / 32);
    return errOk;
}

template <bool isV3>
void SpectralEnvelopeImpl<isV3>::setOrder (int newOrder) noexcept
{
    order = std::clamp (newOrder, 0, fftSize / 2);
    kvoxfKernelTable.kvoxfZero (lifter, fftSize);
    for (int k = 0; k < order; ++k)
    {
        // The weights fall from 1 at coefficient 0 towards 0 at the order. With order 2 the
        // divisor is 3, giving 1 and cos^2 (pi / 3) = 0.25. Only even floats, the real parts, get
        // a weight.
        const double c = std::cos (pi * k / (2.0 * order - 1.0));
        lifter[2 * k] = static_cast<float> (c * c);
    }
    // Pair 0's second float is the Nyquist value: the lifter keeps it at 0.
    lifter[1] = 0.0f;
}

// Works entirely in the log domain and converts back at the end. Both arrays need all N floats
// although the caller fills only N/2 magnitudes, because the mirrored half and the inverse
// transform use the rest.
template <bool isV3>
int SpectralEnvelopeImpl<isV3>::compute (float* p, float* env) noexcept
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize;
    const int half = n / 2;

    // Log-magnitudes, mirrored into a real, even sequence of n values.
    t.kvoxfFloorLn (p, logFloor, logFloor, half);
    // The even symmetry makes the transform real, which is why a lifter on real parts suffices.
    // With n = 8, p[7], p[6] and p[5] take p[1], p[2] and p[3].
    for (int i = 1; i < half; ++i)
        p[n - i] = p[i];
    // The caller supplies no magnitude for the Nyquist point, so it borrows its neighbour's.
    p[half] = p[half - 1];

    // Starting from zero makes the result independent of the last call, and where the lifter is 0
    // the cepstrum stays at this zero in each pass.
    t.kvoxfZero (previous, n);
    float maxExcess = startingExcess;
    int iterations = 0;
    while (maxExcess > threshold && iterations < maxIterations)
    {
        fft->forward (cepstrum, p);
        // These three steps form previous + lifter x (new - previous). A coefficient weighted 0.25
        // moves a quarter of the way to its new value per pass, so the taper sets how fast it
        // follows.
        t.kvoxfSub (cepstrum, previous, n);
        t.kvoxfMul (cepstrum, lifter, n);
        t.kvoxfAdd (cepstrum, previous, n);
        std::memcpy (previous, cepstrum, sizeof (float) * static_cast<size_t> (n));
        fft->inverse (env, cepstrum);
        // The transform pair is unnormalised and returns n times the signal.
        t.kvoxfMulConst (env, 1.0f / static_cast<float> (n), n);
        // Valleys are filled up to the smooth curve while peaks stay, so the next smoothing is
        // pulled upwards. It also means p - env is not negative below, and the largest difference
        // is the highest peak still sticking out.
        t.kvoxfMaxEvery (p, env, n);
        maxExcess = 0.0f;
        for (int i = 0; i < n; ++i)
            maxExcess = std::max (maxExcess, p[i] - env[i]);
        ++iterations;
    }
    lastIterations = iterations;

    // Only the first n/2 values survive this step; the mirrored half is overwritten by the pairs.
    duplicateIntoPairs (env, n);
    t.kvoxfExp (env, n);
    return iterations;
}

template <bool isV3>
void SpectralEnvelopeImpl<isV3>::duplicateIntoPairs (float* data, int n) noexcept
{
    // Runs downwards because it works in place: data[j] reads from index j / 2, which has not been
    // overwritten yet. Going upwards would copy data[0] everywhere.
    for (int j = n - 1; j > 0; --j)
        data[j] = data[j >> 1];
}

template <bool isV3>
void SpectralEnvelopeImpl<isV3>::zeroImaginaryParts (float* packed, int n) noexcept
{
    // Starts at bin 1 because float 1 holds the Nyquist value, not an imaginary part.
    for (int k = 1; k < n / 2; ++k)
        packed[2 * k + 1] = 0.0f;
}

//==============================================================================
template <bool isV3>
FFTSplitImpl<isV3>::FFTSplitImpl (int newSampleRate, int newNumChannels, float newSplitFrequency, int newFftSize,
                                  int newBufferLength)
    : sampleRate (static_cast<float> (newSampleRate)), splitFrequency (newSplitFrequency), numChannels (newNumChannels),
      bufferLength (newBufferLength == 0 ? 32 * newFftSize : newBufferLength), fftSize (newFftSize), hopSize (newFftSize / 2),
      frameHop (newFftSize / 2)
{
    // Computed in the body because binOf reads sampleRate, fftSize and hopSize, which must be set
    // first.
    nominalSplitBin = binOf (splitFrequency);
    outputPending = inputFill = hopSize;
}

// Also runs on a partly allocated object, when createSplitter gives up after a failed allocate, so
// pointers can still be null here, as are those of channels beyond numChannels.
template <bool isV3>
FFTSplitImpl<isV3>::~FFTSplitImpl()
{
    const auto& t = kvoxfKernelTable;
    for (int c = 0; c < maxChannels; ++c)
    {
        t.kvoxfFreeFloats (&inputBuffers[c]);
        t.kvoxfFreeFloats (&fullAccumulators[c]);
        t.kvoxfFreeFloats (&highAccumulators[c]);
    }
    t.kvoxfFreeFloats (&work);
    t.kvoxfFreeFloats (&magnitude);
    t.kvoxfFreeFloats (&envelope);
    t.kvoxfFreeFloats (&window);
    if (fft != nullptr)
        CkvoxfFFT_If::destroyInstance (&fft);
    delete envelopeEstimator;
}

template <bool isV3>
int FFTSplitImpl<isV3>::binOf (float frequency) const noexcept
{
    // Rounds down: 1000 Hz at 44100 Hz with N = 2048 is 46.44, hence bin 46. The clamp sends
    // negative frequencies to bin 0 and those above Nyquist to N/2.
    const float bin = std::floor (static_cast<float> (fftSize) * frequency / sampleRate);
    return static_cast<int> (std::clamp (bin, 0.0f, static_cast<float> (hopSize)));
}

template <bool isV3>
int FFTSplitImpl<isV3>::allocate()
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize;
    for (int c = 0; c < numChannels; ++c)
    {
        inputBuffers[c] = t.kvoxfAllocFloats (bufferLength);
        fullAccumulators[c] = t.kvoxfAllocFloats (bufferLength);
        highAccumulators[c] = t.kvoxfAllocFloats (bufferLength);
    }
    work = t.kvoxfAllocFloats (n);
    magnitude = t.kvoxfAllocFloats (2 * n);
    envelope = t.kvoxfAllocFloats (n);
    window = t.kvoxfAllocFloats (n);
    t.kvoxfZero (magnitude, 2 * n);
    t.kvoxfZero (envelope, n);
    makeWindow();

    if (CkvoxfFFT_If::createInstance (&fft, n, 1, 0) != errOk)
        return errOutOfMemory;
    envelopeEstimator = new SpectralEnvelopeImpl<isV3> (n);
    if (envelopeEstimator->allocate() != errOk)
        return errOutOfMemory;

    int order;
    if constexpr (isV3)
        order = std::min (static_cast<int> (sampleRate / orderReferenceRate * static_cast<float> (defaultEnvelopeOrder)), n / 4);
    else
        order = n > 515 ? defaultEnvelopeOrder : n / 4;
    order = std::max (order, 1);
    envelopeEstimator->setOrder (order);
    // Bins below this one keep their own envelope when formants are warped. With N = 2048 and
    // order 128 that is bin 16; a higher order gives a finer envelope and lets the warp start
    // lower.
    warpStartBin = std::max (n / order, 0);
    reset();
    return errOk;
}

// The frame hop, split frequency and envelope order survive a reset; the formant factor does not
// and has to be set again.
template <bool isV3>
void FFTSplitImpl<isV3>::reset() noexcept
{
    const auto& t = kvoxfKernelTable;
    for (int c = 0; c < numChannels; ++c)
    {
        splitBin[c] = static_cast<float> (nominalSplitBin);
        // Every buffer is cleared in full: the start of each would otherwise carry the previous
        // run's overlap into the next.
        t.kvoxfZero (inputBuffers[c], bufferLength);
        t.kvoxfZero (fullAccumulators[c], bufferLength);
        t.kvoxfZero (highAccumulators[c], bufferLength);
    }
    t.kvoxfZero (work, fftSize);
    // Half a frame of zeros counts as input already received. With N = 16, the first 8 input
    // frames complete a frame, but the 8 frames it gives out belong to those zeros: this is the
    // N/2 lag.
    inputFill = outputPending = hopSize;
    formantFactor = 1.0f;
}

template <bool isV3>
void FFTSplitImpl<isV3>::setFormantFactor (float factor) noexcept
{
    // The warp turns bin x factor into an index; a factor that is not a positive number has none.
    if (std::isfinite (factor) && factor > 0.0f)
        formantFactor = factor;
}

template <bool isV3>
void FFTSplitImpl<isV3>::setEnvelopeOrder (int newOrder) noexcept
{
    // In generation 3 at 48000 Hz, a request for 10 is raised to 16 and scaled to 17; with N =
    // 2048 the warp then starts at bin 120. The N/4 limit wins over the minimum for small
    // transforms, so N = 16 gives at most 4.
    int order;
    if constexpr (isV3)
        order = std::min (static_cast<int> (static_cast<float> (std::max (newOrder, minimumEnvelopeOrder)) * sampleRate / orderReferenceRate),
                          fftSize / 4);
    else
        order = std::min (std::max (newOrder, minimumEnvelopeOrder), fftSize / 4);
    order = std::max (order, 1);
    envelopeEstimator->setOrder (order);
    warpStartBin = fftSize / order;
}

template <bool isV3>
void FFTSplitImpl<isV3>::makeWindow() noexcept
{
    // sin (pi j / L) sqrt (1/N) over the frame's L = 2 x hop, zero beyond: applied twice over
    // hops of L/2 it sums to 1/N, which cancels the unnormalised transform pair.
    const int length = 2 * frameHop;
    const double scale = std::sqrt (1.0 / fftSize);
    for (int j = 0; j < fftSize; ++j)
        window[j] = j < length ? static_cast<float> (std::sin (pi * j / length) * scale) : 0.0f;
}

template <bool isV3>
void FFTSplitImpl<isV3>::setFrameHop (int hop) noexcept
{
    // The limits keep the window length, twice the hop, between N/2 and N, so it fits the
    // transform. For N = 2048 a hop of 600 gives frames of 1200 and 848 zeros.
    const int h = std::clamp (hop, fftSize / 4, fftSize / 2);
    if (h == frameHop)
        return;
    frameHop = h;
    // Before allocate there is no window yet; allocate then builds it from the hop stored here.
    if (window != nullptr)
        makeWindow();
}

template <bool isV3>
void FFTSplitImpl<isV3>::setSplitFrequency (float frequency) noexcept
{
    if (! std::isfinite (frequency))
        return;
    splitFrequency = frequency;
    nominalSplitBin = binOf (frequency);
}

template <bool isV3>
int FFTSplitImpl<isV3>::appendInput (const float* const* input, int numFrames, float offset) noexcept
{
    // Takes only what still fits, and a negative count takes nothing. All channels are written at
    // the same position before the shared fill moves on.
    const int taken = std::clamp (numFrames, 0, bufferLength - inputFill);
    for (int c = 0; c < numChannels; ++c)
    {
        float* dst = inputBuffers[c] + inputFill;
        std::memcpy (dst, input[c], sizeof (float) * static_cast<size_t> (taken));
        if (offset != 0.0f)
            kvoxfKernelTable.kvoxfAddConst (dst, offset, taken);
    }
    inputFill += taken;
    return taken;
}

template <bool isV3>
void FFTSplitImpl<isV3>::readOutput (float* const* firstOutput, float* const* highOutput, int numFrames,
                                     int outputOffset) noexcept
{
    const int n = std::clamp (numFrames, 0, bufferLength);
    for (int c = 0; c < numChannels; ++c)
    {
        if (firstOutput != nullptr && firstOutput[c] != nullptr)
            std::memcpy (firstOutput[c] + outputOffset, fullAccumulators[c], sizeof (float) * static_cast<size_t> (n));
        if (highOutput != nullptr && highOutput[c] != nullptr)
            std::memcpy (highOutput[c] + outputOffset, highAccumulators[c], sizeof (float) * static_cast<size_t> (n));
        // Both accumulators move on even if the caller passed null for an output, otherwise they
        // would lose step with the input. The zeroed tail gives later frames an empty place to add
        // into.
        for (float* acc : { fullAccumulators[c], highAccumulators[c] })
        {
            std::memmove (acc, acc + n, sizeof (float) * static_cast<size_t> (bufferLength - n));
            kvoxfKernelTable.kvoxfZero (acc + bufferLength - n, n);
        }
    }
}

template <bool isV3>
void FFTSplitImpl<isV3>::discardInput (int numFrames) noexcept
{
    const int n = std::clamp (numFrames, 0, inputFill);
    const int rest = inputFill - n;
    for (int c = 0; c < numChannels; ++c)
    {
        std::memmove (inputBuffers[c], inputBuffers[c] + n, sizeof (float) * static_cast<size_t> (rest));
        // The tail beyond the fill stays zero, so a flush appends silence.
        kvoxfKernelTable.kvoxfZero (inputBuffers[c] + rest, n);
    }
    inputFill = rest;
}

// Lowers the split when the energy sits low. Twice the mean bin is compared with the nominal bin
// c: for c = 100 and a mean bin of 5, 100 x 0.1^0.3 is 50.1, giving 51. From a mean bin of c / 2
// upwards the result is c. In silence both sums equal the epsilon, their ratio is 1, and the split
// is 26.
template <bool isV3>
float FFTSplitImpl<isV3>::adaptiveSplitBin() noexcept
{
    const int half = hopSize;
    double weighted = powerEpsilon, total = powerEpsilon;
    for (int k = 0; k < half; ++k)
    {
        const float re = work[2 * k], im = work[2 * k + 1];
        const float power = re * re + im * im;
        // Filled here as a by-product for the envelope estimator, so this loop has to run even
        // when the split bin is 0.
        magnitude[k] = std::sqrt (power);
        weighted += 2.0 * k * power;
        total += power;
    }
    // The formula below divides by the nominal bin.
    if (nominalSplitBin <= 0)
        return 0.0f;
    const double c = nominalSplitBin;
    const double split = std::ceil (c * std::pow (weighted / total / c, static_cast<double> (splitExponent)));
    return static_cast<float> (std::clamp (split, 0.0, c));
}

template <bool isV3>
void FFTSplitImpl<isV3>::warpEnvelope() noexcept
{
    const int half = hopSize;
    const int start = std::min (warpStartBin, half);
    // These bins were divided by this same envelope in processHop, so multiplying restores them,
    // including the Nyquist value in pair 0.
    kvoxfKernelTable.kvoxfMul (work, envelope, 2 * start);
    for (int k = start; k < half; ++k)
    {
        // The envelope at bin k comes from bin k x factor; beyond the spectrum it is 0.
        const float source = std::floor (static_cast<float> (k) * formantFactor + 0.5f);
        float gain = 0.0f;
        if (source < static_cast<float> (half))
            gain = envelope[2 * static_cast<int> (source)];
        work[2 * k] *= gain;
        work[2 * k + 1] *= gain;
    }
}

template <bool isV3>
void FFTSplitImpl<isV3>::highPass (int bin) noexcept
{
    // The ramp is counted in floats, two per bin. With N = 2048 and bin 46, 76 floats clear bins 0
    // to 37, bins 38 to 45 get gains 0, 1/8 up to 7/8, and bin 46 onwards passes unchanged. With
    // bin 0 nothing is cleared and the whole spectrum passes.
    const int ramp = fftSize >= 1088 ? 16 : fftSize >> 6;
    const int zeroed = std::min (2 * bin - ramp, fftSize);
    if (zeroed > 0)
        kvoxfKernelTable.kvoxfZero (work, zeroed);
    for (int k = 0; k < ramp / 2; ++k)
    {
        const int b = bin - ramp / 2 + k;
        if (b < 0 || b >= hopSize)
            continue;
        const float gain = 2.0f * static_cast<float> (k) / static_cast<float> (ramp);
        work[2 * b] *= gain;
        work[2 * b + 1] *= gain;
    }
}

// Handles one frame of one channel and leaves its result in the accumulators; runHops shifts the
// buffers afterwards. It reads N floats from the front of the input, where anything past the fill
// is zero.
template <bool isV3>
void FFTSplitImpl<isV3>::processHop (int c) noexcept
{
    const auto& t = kvoxfKernelTable;
    const int n = fftSize;
    const int half = hopSize;

    std::memcpy (work, inputBuffers[c], sizeof (float) * static_cast<size_t> (n));
    t.kvoxfMul (work, window, n);
    fft->forward (work, work);

    float split;
    if constexpr (isV3)
    {
        t.kvoxfMagnitudeSpectrum (magnitude, work, half);
        split = static_cast<float> (nominalSplitBin);
    }
    else
    {
        split = adaptiveSplitBin();
    }

    if (formantFactor != 1.0f)
    {
        envelopeEstimator->compute (magnitude, envelope);
        // Dividing by the envelope leaves a flattened spectrum, to which warpEnvelope applies the
        // moved envelope.
        t.kvoxfDiv (work, envelope, n);
        warpEnvelope();
        // The inverse goes into magnitude, which compute has already used up, because work must
        // keep the warped spectrum for the high band below.
        fft->inverse (magnitude, work);
        t.kvoxfAddProduct (fullAccumulators[c], magnitude, window, n);
    }
    else if constexpr (isV3)
    {
        // The unwarped full band takes the same overlap-add path as a warped one.
        std::memcpy (magnitude, inputBuffers[c], sizeof (float) * static_cast<size_t> (n));
        t.kvoxfMul (magnitude, window, n);
        t.kvoxfMul (magnitude, window, n);
        // The two window products carry a factor 1/N meant to cancel the transform pair. That pair
        // is skipped here, so N is multiplied back in.
        t.kvoxfMulConst (magnitude, static_cast<float> (n), n);
        t.kvoxfAdd (fullAccumulators[c], magnitude, n);
    }
    else
    {
        // The unwarped full band is simply the input, so it overwrites the accumulator instead of
        // being overlap-added.
        std::memcpy (fullAccumulators[c], inputBuffers[c], sizeof (float) * static_cast<size_t> (half));
    }

    splitBin[c] = split;
    highPass (static_cast<int> (std::floor (split)));
    fft->inverse (work, work);
    if constexpr (! isV3)
        for (int i = 0; i < n; ++i)
            if (std::fabs (work[i]) < highBandFloor)
                work[i] = 0.0f;
    t.kvoxfAddProduct (highAccumulators[c], work, window, n);
    // With a hop of N/2 the first half of the high accumulator is finished at this point, since
    // the next frame starts after it. Subtracting it leaves the low band, so that low plus high
    // gives the full band again.
    if constexpr (! isV3)
        t.kvoxfSub (fullAccumulators[c], highAccumulators[c], half);
}

template <bool isV3>
int FFTSplitImpl<isV3>::runHops (float* const* firstOutput, float* const* highOutput) noexcept
{
    int written = 0;
    // Each pass consumes one hop but needs a frame of two, so at least one hop of input stays
    // behind as overlap. With N = 16 and a fill of 28, two hops run, 16 frames come out and 12
    // remain.
    while (inputFill >= 2 * frameHop)
    {
        for (int c = 0; c < numChannels; ++c)
            processHop (c);
        discardInput (frameHop);
        // Only after every channel has been added in are the first frameHop frames complete, as
        // the next frame begins beyond them.
        readOutput (firstOutput, highOutput, frameHop, written);
        written += frameHop;
    }
    return written;
}

template <bool isV3>
int FFTSplitImpl<isV3>::process (const float* const* input, float* const* firstOutput, float* const* highOutput,
                                 int numFrames, float offset) noexcept
{
    if (input == nullptr)
    {
        // The tail beyond the fill is zero: moving the fill appends silence.
        inputFill += std::min (frameHop, bufferLength - inputFill);
        return runHops (firstOutput, highOutput);
    }

    // Input is taken in pieces that fit the buffers; the hops between them make room.
    int written = 0;
    // With N = 2048 and the default buffer of 65536, a first call with 100000 frames takes 64512,
    // runs 63 hops, then takes the remaining 35488 and runs 34 more.
    for (int done = 0; done < numFrames;)
    {
        const int piece = std::min (numFrames - done, bufferLength - inputFill);
        // Without room no progress is possible, and the loop would not end.
        if (piece <= 0)
            break;
        const float* pieceStart[maxChannels];
        for (int c = 0; c < numChannels; ++c)
            pieceStart[c] = input[c] + done;
        appendInput (pieceStart, piece, offset);
        done += piece;

        float* firstAt[maxChannels];
        float* highAt[maxChannels];
        for (int c = 0; c < numChannels; ++c)
        {
            // runHops counts its output from 0, so the pointers are advanced by what earlier
            // pieces wrote. Null stays null, so readOutput still skips that channel.
            firstAt[c] = firstOutput != nullptr && firstOutput[c] != nullptr ? firstOutput[c] + written : nullptr;
            highAt[c] = highOutput != nullptr && highOutput[c] != nullptr ? highOutput[c] + written : nullptr;
        }
        written += runHops (firstAt, highAt);
    }
    return written;
}

// The member templates are defined in this source file only, so both generations have to be
// instantiated here for other files to link against them.
template class SpectralEnvelopeImpl<false>;
template class SpectralEnvelopeImpl<true>;
template class FFTSplitImpl<false>;
template class FFTSplitImpl<true>;
} // namespace velorin::engines

//==============================================================================
namespace
{
template <class Envelope>
int createEnvelope (Envelope** out, int fftSize)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    // The FFT factory takes only these sizes: any other cannot be made.
    if (! velorin::engines::isPowerOfTwoSize (fftSize))
        return errOutOfMemory;
    kvoxfInitialise (-1);
    Envelope* envelope = nullptr;
    try
    {
        envelope = new Envelope (fftSize);
        if (envelope->allocate() != errOk)
        {
            delete envelope;
            return errOutOfMemory;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Nothing has been stored in *out yet, so the caller sees null both on this path and after
        // an error code.
        delete envelope;
        throw;
    }
    *out = envelope;
    return errOk;
}

template <class Splitter>
int createSplitter (Splitter** out, int sampleRate, int numChannels, float splitFrequency, int fftSize, int bufferLength)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (sampleRate < 8000)
        return errInvalidSampleRate;
    if (numChannels <= 0 || numChannels > Splitter::maxChannels)
        return errInvalidChannelCount;
    if (! std::isfinite (splitFrequency) || bufferLength < 0)
        return errInvalidArgument;
    // The FFT factory takes only these sizes: any other cannot be made.
    if (! velorin::engines::isPowerOfTwoSize (fftSize))
        return errOutOfMemory;
    // processHop copies and accumulates whole frames of N floats, so a shorter buffer would be
    // overrun.
    if (bufferLength != 0 && bufferLength < fftSize)
        return errInvalidArgument;

    kvoxfInitialise (-1);
    Splitter* splitter = nullptr;
    try
    {
        splitter = new Splitter (sampleRate, numChannels, splitFrequency, fftSize, bufferLength);
        if (splitter->allocate() != errOk)
        {
            delete splitter;
            return errOutOfMemory;
        }
    }
    catch (const std::bad_alloc&)
    {
        delete splitter;
        throw;
    }
    *out = splitter;
    return errOk;
}

// Takes the pointer by reference so the caller's copy becomes null; a second call then returns
// errInvalidArgument instead of deleting twice.
template <class T>
int destroyObject (T*& object)
{
    if (object == nullptr)
        return errInvalidArgument;
    delete object;
    object = nullptr;
    return errOk;
}
} // namespace

int CSpectralEnvelope::createInstance (CSpectralEnvelope** out, int fftSize) { return createEnvelope (out, fftSize); }
int CSpectralEnvelope::destroyInstance (CSpectralEnvelope*& envelope) { return destroyObject (envelope); }
int CSpectralEnvelopeV3::createInstance (CSpectralEnvelopeV3** out, int fftSize) { return createEnvelope (out, fftSize); }
int CSpectralEnvelopeV3::destroyInstance (CSpectralEnvelopeV3*& envelope) { return destroyObject (envelope); }

int CFFTSplit::createInstance (CFFTSplit** out, int sampleRate, int numChannels, float splitFrequency, int fftSize,
                               int bufferLength)
{
    return createSplitter (out, sampleRate, numChannels, splitFrequency, fftSize, bufferLength);
}
int CFFTSplit::destroyInstance (CFFTSplit*& splitter) { return destroyObject (splitter); }

int CFFTSplitV3::createInstance (CFFTSplitV3** out, int sampleRate, int numChannels, float splitFrequency, int fftSize,
                                 int bufferLength)
{
    return createSplitter (out, sampleRate, numChannels, splitFrequency, fftSize, bufferLength);
}
int CFFTSplitV3::destroyInstance (CFFTSplitV3*& splitter) { return destroyObject (splitter); }
