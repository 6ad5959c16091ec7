/*
 * Converts the sample rate of interleaved float or 16-bit audio with a Kaiser-windowed sinc table
 * read at fractional positions. resampleCreateInstance() builds an object in two steps,
 * constructor then init(), and the other free functions forward to it. CResampleBase owns the
 * sliding sample buffer and the positions in it, while the derived classes supply the table and
 * run the shared filter loop with their own arithmetic. A process() call appends input, filters a
 * count of outputs fixed beforehand, then slides the frames still needed down, so the next call
 * starts with the time near historyWidth. processBuffered() also stores outputs beyond the number
 * wanted.
 */
#include "dsp/foundation/resample/Resample.h"

#include "dsp/foundation/VectorLibrary.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Time is held with 15 fractional bits when it picks filter coefficients.
constexpr int fractionBits = 15;
constexpr long long fractionMask = (1 << fractionBits) - 1;
constexpr double fractionScale = 1 << fractionBits;

// Positions in the filter table carry 7 fractional bits for the linear interpolation.
constexpr int interpolationBits = 7;
constexpr int interpolationMask = (1 << interpolationBits) - 1;
constexpr float interpolationScale = 1.0f / (1 << interpolationBits);

// The reserved history holds this many frames per zero crossing: enough for g = 0.001.
constexpr int historyFramesPerZeroCrossing = 1000;

// Output counts are decided on a grid of 1/100 frame so that float noise in span·g cannot
// add or drop a frame.
constexpr float countGrid = 100.0f;

constexpr int allocationAlignment = VectorAllocated::objectAlignment;
// In samples, not frames. A mono request for up to 256 frames fits without growing, since 256 +
// 256 headroom frames make 512, unless the carried and new outputs need more.
constexpr int initialCarrySamples = 512;
constexpr int carryHeadroomFrames = 256;

// The filter coefficients depend on this rounded value; changing its digits changes the table.
constexpr double tablePi = 3.1415927;
// The largest 16-bit value, so a coefficient near 1 still fits the integer table.
constexpr int q15One = 32767;

/** sin (x·π·cutoff) / (x·π) for x other than 0. */
double cutSinc (double x, float cutoff)
{
    return std::sin (x * tablePi * cutoff) / (x * tablePi);
}

/** The Kaiser-windowed sinc at table entry i (i >= 1) of a table with length entries. */
void windowedSincParts (int i, int length, float cutoff, float beta, double& sinc, double& window)
{
    const double x = static_cast<double> (i) / CResampleBase::pointsPerZeroCrossing;
    sinc = cutSinc (x, cutoff);
    // Runs up to exactly 1 at the last entry, where the window has fallen to 1 / I0(beta) rather
    // than to 0.
    const double position = static_cast<double> (i) / (length - 1);
    // The max keeps rounding from putting a negative number under the square root near the end of
    // the table.
    window = CResampleBase::besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - position * position)))
             / CResampleBase::besselI0 (beta);
}

template <typename Sample>
Sample* allocateArray (std::size_t count)
{
    return static_cast<Sample*> (kvoxfAllocate (count * sizeof (Sample), allocationAlignment));
}

// Takes the pointer by reference and nulls it, so freeing twice does nothing the second time.
template <typename Sample>
void freeArray (Sample*& array) noexcept
{
    if (array != nullptr)
        kvoxfFree (array);
    array = nullptr;
}

/**
    The filter loop shared by the float and fixed-point resamplers. For each output it finds
    the input frame n and fraction at the current time, runs the left wing down from n and the
    right wing up from n + 1, both clamped to the frames that hold input, and advances the time.
*/
/** The taps of a wing that starts at table position p and may use frames more input frames. */
long long wingTaps (long long p, long long end, long long dh, long long frames) noexcept
{
    // The division rounds up to count the positions p, p + dh, ... below end: p = 0, end = 10 and
    // dh = 4 give 13 / 4 = 3 taps, at 0, 4 and 8. The frames limit can be negative when the wing
    // starts past the valid input, hence the max with 0 below.
    const long long byTable = p < end ? (end - p + dh - 1) / dh : 0;
    return std::max (0LL, std::min (byTable, frames));
}

/**
    The loop of runWindowedSinc for one or two channels, several outputs at a time: each output
    keeps its own sums, built from the same taps in the same order, so the results are the same
    to the bit, while the outputs' additions overlap instead of waiting on each other. The
    channels of a frame share each coefficient.
*/
template <int Channels, typename Arithmetic>
void runLanedWindowedSinc (const typename Arithmetic::Sample* x, typename Arithmetic::Sample* out, int count,
                           double& time, double step, long long dh, long long wingEnd, long long rightWingEnd,
                           int validEnd, const Arithmetic& arithmetic) noexcept
{
    using Accumulator = typename Arithmetic::Accumulator;
    constexpr int lanes = 4;

    for (int j = 0; j < count; j += lanes)
    {
        const int active = std::min (lanes, count - j);
        long long n[lanes] {}, leftStart[lanes] {}, rightStart[lanes] {}, leftTaps[lanes] {}, rightTaps[lanes] {};

        for (int k = 0; k < active; ++k)
        {
            // Only this copy of the time is cut to 15 fractional bits. The running time stays a
            // double, so the truncation does not build up from output to output.
            const long long t = static_cast<long long> (time * fractionScale);
            const long long frac = t & fractionMask;
            n[k] = t >> fractionBits;
            leftStart[k] = (dh * frac) >> fractionBits;
            // The left wing may use frames n down to 0, which is n + 1 frames.
            leftTaps[k] = wingTaps (leftStart[k], wingEnd, dh, n[k] + 1);
            // The distance to frame n + 1 is one minus the fraction, taken from the negated time.
            // With a fraction of 8192 (0.25) the left wing starts at dh / 4 and the right at 3 dh
            // / 4. A fraction of 0 would make both start at the table's centre, so a full dh is
            // added because frame n + 1 is then one whole frame away.
            rightStart[k] = ((dh * ((-t) & fractionMask)) >> fractionBits) + (frac == 0 ? dh : 0);
            rightTaps[k] = wingTaps (rightStart[k], rightWingEnd, dh, validEnd - (n[k] + 1));
            time += step;
        }

        Accumulator left[lanes][Channels] {}, right[lanes][Channels] {};
        long long sharedLeft = 0, sharedRight = 0;

        // The interleaved loops below cover only the taps that all four outputs have. A last group
        // with fewer than four outputs leaves both shared counts at 0 and does all its work in the
        // per-output loops.
        if (active == lanes)
        {
            sharedLeft = *std::min_element (leftTaps, leftTaps + lanes);
            sharedRight = *std::min_element (rightTaps, rightTaps + lanes);
        }

        const auto addLeft = [&] (int k, long long i) {
            const auto c = arithmetic.coefficient (leftStart[k] + i * dh);
            const auto* frame = x + (n[k] - i) * Channels;
            for (int ch = 0; ch < Channels; ++ch)
                left[k][ch] += arithmetic.product (c, frame[ch]);
        };
        const auto addRight = [&] (int k, long long i) {
            const auto c = arithmetic.coefficient (rightStart[k] + i * dh);
            const auto* frame = x + (n[k] + 1 + i) * Channels;
            for (int ch = 0; ch < Channels; ++ch)
                right[k][ch] += arithmetic.product (c, frame[ch]);
        };

        // Each output still adds its taps in ascending i, nearest frame first. Float sums depend
        // on the order, so reordering within one output would break the match with the plain loop
        // in runWindowedSinc.
        for (long long i = 0; i < sharedLeft; ++i)
            for (int k = 0; k < lanes; ++k)
                addLeft (k, i);

        for (long long i = 0; i < sharedRight; ++i)
            for (int k = 0; k < lanes; ++k)
                addRight (k, i);

        // Finishes the taps beyond the shared count. Outputs near either end of the valid frames
        // can have fewer taps than their neighbours, so the counts are kept per output.
        for (int k = 0; k < active; ++k)
        {
            for (long long i = sharedLeft; i < leftTaps[k]; ++i)
                addLeft (k, i);

            for (long long i = sharedRight; i < rightTaps[k]; ++i)
                addRight (k, i);

            for (int ch = 0; ch < Channels; ++ch)
                out[(j + k) * Channels + ch] = arithmetic.finish (left[k][ch] + right[k][ch]);
        }
    }
}

template <typename Arithmetic>
void runWindowedSinc (const typename Arithmetic::Sample* x, typename Arithmetic::Sample* out, int channels,
                      int count, double& time, float g, int filterStep, int tableLength, int validEnd,
                      const Arithmetic& arithmetic) noexcept
{
    using Accumulator = typename Arithmetic::Accumulator;
    // The end of the table in positions with 7 fractional bits: entry e sits at e * 128.
    const long long wingEnd = static_cast<long long> (tableLength) << interpolationBits;
    // The right wing stops one table entry before the left, so the last entry is read by the left
    // wing alone.
    const long long rightWingEnd = wingEnd - (1 << interpolationBits);
    // Input frames per output: g = 0.5 advances the time by 2 frames each time.
    const double step = 1.0 / static_cast<double> (g);
    const long long dh = filterStep;

    // Mono and stereo take the laned loop, other counts the plain loop below. Both compute the
    // same wings, so a change to the start positions, limits or tap order in one has to be made in
    // the other.
    if (channels == 1 || channels == 2)
    {
        (channels == 1 ? runLanedWindowedSinc<1, Arithmetic> : runLanedWindowedSinc<2, Arithmetic>) (
            x, out, count, time, step, dh, wingEnd, rightWingEnd, validEnd, arithmetic);
        return;
    }

    // Sized for the largest channel count an instance can be created with; process() refuses calls
    // with more channels than its instance was made for.
    Accumulator left[CResampleBase::maxChannels];
    Accumulator right[CResampleBase::maxChannels];

    for (int j = 0; j < count; ++j)
    {
        const long long t = static_cast<long long> (time * fractionScale);
        const long long n = t >> fractionBits;
        const long long frac = t & fractionMask;

        std::fill (left, left + channels, Accumulator {});
        std::fill (right, right + channels, Accumulator {});

        long long p = (dh * frac) >> fractionBits;
        // Walks back in time from frame n while moving outwards in the table. The index test stops
        // at the origin, so frames before index 0 are never read.
        for (long long index = n; p < wingEnd && index >= 0; p += dh, --index)
        {
            const auto c = arithmetic.coefficient (p);
            const auto* frame = x + index * channels;
            for (int ch = 0; ch < channels; ++ch)
                left[ch] += arithmetic.product (c, frame[ch]);
        }

        // The same start as in the laned loop: the distance to frame n + 1, or a whole step when
        // the time falls exactly on frame n.
        p = (dh * ((-t) & fractionMask)) >> fractionBits;
        if (frac == 0)
            p += dh;
        for (long long index = n + 1; p < rightWingEnd && index < validEnd; p += dh, ++index)
        {
            const auto c = arithmetic.coefficient (p);
            const auto* frame = x + index * channels;
            for (int ch = 0; ch < channels; ++ch)
                right[ch] += arithmetic.product (c, frame[ch]);
        }

        for (int ch = 0; ch < channels; ++ch)
            out[j * channels + ch] = arithmetic.finish (left[ch] + right[ch]);

        time += step;
    }
}

// The arithmetic of the float filter loop. It borrows the tables of the resampler that creates it
// and lives for one filterOutputs() call.
struct FloatArithmetic
{
    using Sample = float;
    using Accumulator = float;

    float coefficient (long long p) const noexcept
    {
        // The high bits choose the entry and the low 7 bits blend towards the next one: position 5
        // * 128 + 32 gives table[5] + 0.25 * differences[5].
        const auto entry = p >> interpolationBits;
        return table[entry] + static_cast<float> (p & interpolationMask) * interpolationScale * differences[entry];
    }
    float product (float c, float x) const noexcept { return c * x; }
    float finish (float sum) const noexcept { return sum * outputGain; }

    const float* table;
    const float* differences;
    float outputGain;
};

// The same interface in integers. Coefficients have 15 fractional bits; product() drops 8 and
// finish() the other 7, before the gain with its own 15 is applied. At unity gain, one tap with
// coefficient 32767 and sample 1000 gives 32767000 >> 8 = 127996, then >> 7 = 999.
struct FixedPointArithmetic
{
    using Sample = std::int16_t;
    using Accumulator = long long;

    long long coefficient (long long p) const noexcept
    {
        const auto entry = p >> interpolationBits;
        return ((differences[entry] * (p & interpolationMask)) >> interpolationBits) + table[entry];
    }
    // Dropping only 8 bits per tap leaves 7 extra bits in the sum, so the rounding of many taps
    // stays below the final sample step for longer.
    long long product (long long c, std::int16_t x) const noexcept { return (c * x) >> 8; }
    std::int16_t finish (long long sum) const noexcept
    {
        // The filter overshoots on full-scale edges; saturate instead of wrapping around.
        const long long y = (outputGainQ15 * (sum >> interpolationBits)) >> fractionBits;
        return static_cast<std::int16_t> (std::clamp<long long> (y, INT16_MIN, INT16_MAX));
    }

    const std::int16_t* table;
    const std::int16_t* differences;
    long long outputGainQ15;
};

/** The gain applied to the filter sum: scaled down with the ratio when reducing the rate. */
float outputGainFor (float gain, float g) noexcept
{
    // Below g = 1 the table is read in smaller steps, so about 1 / g times as many taps add up.
    // Multiplying by g brings the level back: at 0.5 there are twice the taps at half the gain.
    return g < 1.0f ? gain * g : gain;
}
} // namespace

//==============================================================================
CResampleBase::CResampleBase (int newHalfLength, int maxFramesPerCall, int numChannels, bool isInteger,
                              std::size_t bytesPerSample)
    : halfLength (newHalfLength),
      maxFrames (maxFramesPerCall),
      maxChannelCount (numChannels),
      integerSamples (isInteger),
      sampleBytes (bytesPerSample),
      tableLength (pointsPerZeroCrossing * newHalfLength),
      wingZeroCrossings (newHalfLength + 1),
      historyCapacity (numChannels * ((newHalfLength + 1) * historyFramesPerZeroCrossing + 1)),
      bufferCapacity (numChannels * (maxFramesPerCall + 1002 * newHalfLength + 1003)),
      cutoff (0.9f + static_cast<float> (newHalfLength) * 0.025f * 0.03125f),
      historyWidth (2 * (newHalfLength + 1)),
      readPosition (historyWidth),
      currentPosition (historyWidth),
      validEnd (historyWidth),
      channels (numChannels),
      time (historyWidth)
{
}

CResampleBase::~CResampleBase()
{
    CResampleBase::release();
}

// Must run after construction, because it calls buildFilterTable(), which the derived classes
// implement. If an allocation throws, the pointers set so far remain members and are freed by
// release().
int CResampleBase::init()
{
    release();

    const auto totalSamples = static_cast<std::size_t> (historyCapacity) + static_cast<std::size_t> (bufferCapacity);
    samples = static_cast<unsigned char*> (kvoxfAllocate (totalSamples * sampleBytes, allocationAlignment));

    carry = static_cast<unsigned char*> (kvoxfAllocate (initialCarrySamples * sampleBytes, allocationAlignment));
    // Recorded only once the allocation has succeeded, so the capacity never describes memory that
    // is not there.
    carryCapacity = initialCarrySamples;
    carryCount = 0;

    buildFilterTable (tableLength);
    reset(); // clears the sample buffer
    return 0;
}

void CResampleBase::release() noexcept
{
    freeArray (samples);
    freeArray (carry);
    carryCapacity = 0;
    carryCount = 0;
}

// Returns to the state before the first call: silent history, the narrowest width and the time at
// historyWidth. The gain and the filter table are kept, and the carry buffer is emptied but keeps
// its capacity.
int CResampleBase::reset() noexcept
{
    if (samples != nullptr)
        std::memset (samples, 0,
                     (static_cast<std::size_t> (historyCapacity) + static_cast<std::size_t> (bufferCapacity)) * sampleBytes);

    historyWidth = 2 * (halfLength + 1);
    readPosition = currentPosition = validEnd = historyWidth;
    time = historyWidth;
    pending = 0;
    creep = 0;
    originShift = 0;
    framesProduced = 0;
    carryCount = 0;
    channels = maxChannelCount;
    firstCall = true;
    return 0;
}

// Index 0 of the frame positions. The reserved history lies before it, and originShift, counted in
// samples, tells how much of that history has been taken into use.
unsigned char* CResampleBase::originBytes() const noexcept
{
    return samples + static_cast<std::size_t> (historyCapacity - originShift) * sampleBytes;
}

// The table distance between neighbouring input frames. From g = 1 upwards it is one whole zero
// crossing; below that it shrinks with g, which stretches the filter over more frames and lowers
// its cutoff. At g = 0.5 the step is half as long. The 0.5 rounds to nearest.
int CResampleBase::filterStepFor (float g) noexcept
{
    const float perZeroCrossing = std::min (static_cast<float> (pointsPerZeroCrossing),
                                            static_cast<float> (pointsPerZeroCrossing) * g);
    return static_cast<int> (perZeroCrossing * (1 << interpolationBits) + 0.5f);
}

// The finite test also rejects the quotients that a zero input rate produces, so callers can
// divide first and check afterwards.
bool CResampleBase::isUsableRatio (float g) const noexcept
{
    return std::isfinite (g) && g >= minRatio;
}

// The frames needed on each side of the time. It never goes below the current width, so the
// history only widens until reset(). With a half length of 10 the width starts at 22: g = 1 asks
// for 12 and stays at 22, g = 0.5 gives 23 and g = 0.25 gives 45.
int CResampleBase::widthFor (float g) const noexcept
{
    const double stretch = std::max (1.0, 1.0 / static_cast<double> (g));
    return std::max (historyWidth, static_cast<int> (stretch * wingZeroCrossings + 1.0));
}

int CResampleBase::getHistoryLength (float inRate, float outRate) const noexcept
{
    const float g = outRate / inRate;
    return isUsableRatio (g) ? widthFor (g) : historyWidth;
}

void CResampleBase::widenHistory (int newWidth) noexcept
{
    // The data stays where it is: the origin moves into the reserved history instead, so every
    // index grows by the difference.
    const int difference = newWidth - historyWidth;
    // All four positions have to move by the same amount, or they would no longer point at the
    // same frames. Going from 22 to 45 adds 23 to each, and 46 samples to originShift for stereo.
    readPosition += difference;
    currentPosition += difference;
    validEnd += difference;
    time += difference;
    originShift += difference * channels;
    historyWidth = newWidth;
}

// How many outputs start within span input frames, counted from an output at 0. The fraction
// already held in the time is not considered; process() collects that drift as creep. Both
// process() and getNumOutputFrames() use this count, which keeps the prediction equal to the
// result.
long long CResampleBase::outputsForSpan (long long span, float g) noexcept
{
    if (span <= 0)
        return 0;

    if (g >= 1.0f)
    {
        // The least k with 100·k >= round (span·g·100).
        const auto scaled = static_cast<long long> (std::round (static_cast<float> (span) * g * countGrid));
        // Rounds up: span 3 at g = 1.1 scales to 330 and gives 429 / 100 = 4 outputs, at 0, 0.91,
        // 1.82 and 2.73.
        return scaled <= 0 ? 0 : (scaled + static_cast<long long> (countGrid) - 1) / static_cast<long long> (countGrid);
    }

    // The number of k >= 0 with round (k/g·100) < span·100; the condition holds for a run of
    // k from 0, so step from an estimate to its end.
    const float inverse = 1.0f / g;
    const auto limit = static_cast<float> (span) * countGrid;
    auto reaches = [&] (long long k) { return std::round (inverse * static_cast<float> (k) * countGrid) < limit; };

    // Starting two below the estimate keeps both loops short, and the first loop steps back should
    // the estimate still be too high. Span 5 at g = 0.4 starts from 0 and stops at 2, because
    // output 2 would lie at 5.0, outside the span.
    auto k = std::max (0LL, static_cast<long long> (static_cast<double> (span) * g) - 2);
    while (k > 0 && ! reaches (k - 1))
        --k;
    while (reaches (k))
        ++k;
    return k;
}

// Uses the same span as process(): on the first call the look-ahead is taken off, so the answer is
// 0 until more than that width has arrived. It changes no state.
int CResampleBase::getNumOutputFrames (int inputFrames, float inRate, float outRate) const noexcept
{
    const float g = outRate / inRate;
    if (! isUsableRatio (g))
        return -1;

    long long span = static_cast<long long> (inputFrames) + pending;
    if (firstCall)
        span -= widthFor (g);

    return static_cast<int> (std::min<long long> (outputsForSpan (span, g), INT_MAX));
}

int CResampleBase::getNumInputFramesNeeded (int outputFrames, float inRate, float outRate,
                                            bool countCarried) const noexcept
{
    if (! isUsableRatio (outRate / inRate))
        return -1;

    double needed;
    if (firstCall)
    {
        // The first call has to supply the look-ahead as well. For 100 outputs at two input frames
        // per output and a half length of 10, that is 200 + max (22, 23) = 223 frames, less those
        // pending.
        const double r = static_cast<double> (inRate) / static_cast<double> (outRate);
        const double lookAhead = std::max (static_cast<double> (historyWidth), std::max (1.0, r) * wingZeroCrossings + 1.0);
        // Frames already held by a first call too short to start are counted as well.
        needed = std::ceil (outputFrames * r + lookAhead - pending);
    }
    else
    {
        const float r = inRate / outRate;
        // Outputs waiting in the carry buffer are converted into the input frames they are worth.
        // The first-call branch needs no such term, since the carry is empty until a call has
        // produced something.
        const float carried = countCarried ? static_cast<float> (carryCount) * r : 0.0f;
        needed = std::ceil (static_cast<float> (outputFrames) * r - static_cast<float> (pending) - carried);
    }

    // The need turns negative when enough is already held, which becomes 0.
    return static_cast<int> (std::clamp (needed, 0.0, static_cast<double> (INT_MAX)));
}

double CResampleBase::sinc (double x) const noexcept
{
    return x == 0.0 ? 1.0 : cutSinc (x, cutoff);
}

// Sums the power series, whose term k is the square of (x / 2)^k / k!. It stops when a term is too
// small to alter a double sum. For x = 2 the terms are 1, 1, 0.25, 0.028 and so on, about 2.28 in
// total.
double CResampleBase::besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double half = x / 2.0;
    for (int k = 1;; ++k)
    {
        const double ratio = half / k;
        term *= ratio * ratio;
        sum += term;
        if (term < 1e-21 * sum)
            return sum;
    }
}

int CResampleBase::setGain (float newGain) noexcept
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative gains.
    if (! (newGain > 0.0f) || ! std::isfinite (newGain))
        return resampleInvalidArgument;

    gain = newGain;
    return resampleOk;
}

// Starts afresh with the history already as wide as the given rates need, then moves the first
// output by offset input frames. Widening now means the returned time still holds when process()
// runs at the same rates.
double CResampleBase::resetWithOffset (double offset, float inRate, float outRate) noexcept
{
    reset();
    const int width = getHistoryLength (inRate, outRate);
    if (width > historyWidth)
        widenHistory (width);
    time += offset;
    return time;
}

// Replaces the history from index 0 and makes the next input follow directly behind it. At most
// historyWidth frames fit; with exactly that many, the next input lands at historyWidth, where
// reset() would also put it. A width enlarged by resetWithOffset() raises the limit.
int CResampleBase::primeInput (const void* in, int numChannels, int frames) noexcept
{
    if (samples == nullptr || numChannels < 1 || numChannels > maxChannelCount || frames < 0
        || frames > historyWidth || (frames > 0 && in == nullptr))
        return resampleInvalidArgument;

    channels = numChannels;
    std::memcpy (originBytes(), in, static_cast<std::size_t> (frames * numChannels) * sampleBytes);
    readPosition = validEnd = frames;
    pending = 0;
    return resampleOk;
}

// The checks come before any state is changed, so a call they refuse can be repeated with
// corrected arguments. Between calls the time lies at historyWidth plus a fraction, and validEnd
// equals readPosition + pending.
int CResampleBase::process (const void* in, void* out, float inRate, float outRate, int numChannels,
                            int frames) noexcept
{
    const float g = outRate / inRate;

    if (samples == nullptr || ! isUsableRatio (g) || numChannels < 1 || numChannels > maxChannelCount
        || frames < 0 || frames > maxFrames || (frames > 0 && in == nullptr))
        return -1;

    const long long planned = outputsForSpan (static_cast<long long> (frames) + pending - (firstCall ? widthFor (g) : 0), g);
    if (planned > INT_MAX || (planned > 0 && out == nullptr))
        return -1;

    // The division is exact because originShift is a whole number of frames: 46 samples in stereo
    // are 23 frames, which become 23 samples in mono.
    if (numChannels != channels)
    {
        // Frames are laid out by channel count: re-express the origin's shift for the new one.
        originShift = originShift / channels * numChannels;
        channels = numChannels;
    }

    // 1. Widen the history when the ratio needs more frames on each side.
    const int width = widthFor (g);
    if (width > historyWidth)
        widenHistory (width);

    // 2. Append the input after the frames already held.
    const int appendAt = pending + readPosition;
    const auto frameBytes = static_cast<std::size_t> (channels) * sampleBytes;
    // Moving the origin back also adds room after it, so the shift counts towards the space for
    // new input.
    const int framesAfterOrigin = (bufferCapacity + originShift) / channels;
    if (appendAt < 0 || appendAt + frames > framesAfterOrigin)
        return -1; // cannot happen within the limits above; refused rather than written out of bounds
    if (frames > 0)
        std::memcpy (originBytes() + static_cast<std::size_t> (appendAt) * frameBytes, in,
                     static_cast<std::size_t> (frames) * frameBytes);
    validEnd = appendAt + frames;

    // 3. The first call keeps W frames back as look-ahead; until that much has arrived it
    //    only collects input.
    int span = frames + pending;
    if (firstCall)
    {
        if (span < historyWidth)
        {
            // readPosition stays put and pending grows, so the next call appends right behind
            // these frames and counts them in its span.
            pending = span;
            framesProduced = 0;
            return 0;
        }
        span -= historyWidth;
        firstCall = false;
    }

    // 4. Produce the outputs of span input frames.
    const int count = static_cast<int> (planned);
    filterStep = filterStepFor (g);
    // Advances the time by count / g through the reference passed to the filter loop, so the steps
    // below work on the time after the last output.
    filterOutputs (out, channels, count, g);

    // 5. Move the time back by what was consumed and carry whole frames of drift.
    time -= span;
    currentPosition += span;
    // May become negative: frames that creep skipped ahead in an earlier call are then taken off
    // the next span. Without this the look-ahead would shrink a little with each drift.
    pending = frames + pending + readPosition - span - 2 * historyWidth;
    // Whole frames by which the outputs ran past the span. Take width 23, g = 0.5 and a first call
    // of 28 frames: the span is 5, three outputs advance the time by 6, and creep is 1.
    creep = static_cast<int> (time - historyWidth);
    if (creep != 0)
    {
        currentPosition += creep;
        time -= creep;
    }

    // 6. Slide the frames still needed down so that "now" sits at W again.
    const int shift = std::max (0, currentPosition - historyWidth);
    // In that example currentPosition is 29, so the shift is 6 and 51 - 6 = 45 frames stay.
    const int kept = validEnd - shift;
    if (kept > 0 && shift > 0)
        std::memmove (originBytes(), originBytes() + static_cast<std::size_t> (shift) * frameBytes,
                      static_cast<std::size_t> (kept) * frameBytes);
    validEnd = std::max (0, kept);
    // Reduced by the creep, here 69 + 5 - 29 = 45. A next call of 10 frames then leaves pending at
    // -1 and readPosition at 46, so input again goes in at 45, the end of the valid frames.
    readPosition = 3 * historyWidth + span - currentPosition;
    currentPosition = historyWidth;

    framesProduced = count;
    return count;
}

// Delivers up to wantedFrames and keeps the surplus for later calls. It can allocate when the
// carry buffer has to grow, unlike process(). The carry is counted in frames, so numChannels has
// to stay the same while any are held.
int CResampleBase::processBuffered (const void* in, void* out, float inRate, float outRate, int numChannels,
                                    int frames, int wantedFrames)
{
    const int expected = getNumOutputFrames (frames, inRate, outRate);
    if (expected < 0 || numChannels < 1 || numChannels > maxChannelCount || wantedFrames < 0 || out == nullptr
        || carry == nullptr)
        return -1;

    // The carry buffer takes what is carried plus everything this call produces.
    const long long neededSamples = std::max (static_cast<long long> (numChannels) * (wantedFrames + carryHeadroomFrames),
                                              static_cast<long long> (numChannels) * (carryCount + expected));
    if (neededSamples > carryCapacity)
    {
        if (neededSamples > INT_MAX)
            return -1;
        carry = static_cast<unsigned char*> (
            kvoxfReallocate (carry, static_cast<std::size_t> (neededSamples) * sampleBytes, allocationAlignment));
        carryCapacity = static_cast<int> (neededSamples);
    }

    const auto frameBytes = static_cast<std::size_t> (numChannels) * sampleBytes;
    // New outputs go behind the carried ones, which keeps them in order. The room was sized from
    // getNumOutputFrames(), which matches what process() writes here.
    const int produced = process (in, carry + static_cast<std::size_t> (carryCount) * frameBytes, inRate, outRate,
                                  numChannels, frames);
    if (produced < 0)
        return -1;

    const int available = carryCount + produced;
    const int delivered = std::min (wantedFrames, available);
    std::memcpy (out, carry, static_cast<std::size_t> (delivered) * frameBytes);
    // The regions may overlap, hence memmove: with 30 carried, 100 produced and 64 wanted, the
    // remaining 66 frames move down by 64.
    std::memmove (carry, carry + static_cast<std::size_t> (delivered) * frameBytes,
                  static_cast<std::size_t> (available - delivered) * frameBytes);
    carryCount = available - delivered;
    return delivered;
}

//==============================================================================
template <typename Sample>
void CResampleTables<Sample>::allocateTables (int length)
{
    freeTables();
    table = allocateArray<Sample> (static_cast<std::size_t> (length));
    differences = allocateArray<Sample> (static_cast<std::size_t> (length));
}

template <typename Sample>
void CResampleTables<Sample>::freeTables() noexcept
{
    freeArray (table);
    freeArray (differences);
}

// The member templates are defined in this source file, so both sample types are instantiated here
// for use elsewhere.
template class CResampleTables<float>;
template class CResampleTables<std::int16_t>;

//==============================================================================
CResampleFloat::CResampleFloat (int newHalfLength, int maxFramesPerCall, int numChannels)
    : CResampleTables (newHalfLength, maxFramesPerCall, numChannels, false)
{
}

// Fills one wing only; the filter is symmetric, and the loop reads the same table for both sides.
void CResampleFloat::buildFilterTable (int length)
{
    allocateTables (length);

    // The limit of the cut sinc as x approaches 0, where the formula would divide 0 by 0. The
    // window is 1 there.
    table[0] = cutoff;
    for (int i = 1; i < length; ++i)
    {
        double sinc, window;
        windowedSincParts (i, length, cutoff, beta, sinc, window);
        table[i] = static_cast<float> (sinc * window);
    }

    for (int i = 1; i < length; ++i)
        differences[i - 1] = table[i] - table[i - 1];
    // The last entry has no successor. A zero slope lets the left wing interpolate inside it
    // without reading past the table.
    differences[length - 1] = 0.0f;
}

void CResampleFloat::filterOutputs (void* out, int numChannels, int count, float g) noexcept
{
    const FloatArithmetic arithmetic { table, differences, outputGainFor (gain, g) };
    runWindowedSinc (reinterpret_cast<const float*> (originBytes()), static_cast<float*> (out), numChannels, count,
                     time, g, filterStep, tableLength, validEnd, arithmetic);
}

//==============================================================================
CResampleInt::CResampleInt (int newHalfLength, int maxFramesPerCall, int numChannels)
    : CResampleTables (newHalfLength, maxFramesPerCall, numChannels, true)
{
}

void CResampleInt::buildFilterTable (int length)
{
    allocateTables (length);

    // Fits 16 bits because the cutoff stays below 1: a half length of 10 gives 0.9078 and the
    // entry 29746.
    table[0] = static_cast<std::int16_t> (cutoff * q15One);
    for (int i = 1; i < length; ++i)
    {
        double sinc, window;
        windowedSincParts (i, length, cutoff, beta, sinc, window);
        table[i] = static_cast<std::int16_t> (std::lround (window * sinc * q15One));
    }

    for (int i = 1; i < length; ++i)
        differences[i - 1] = static_cast<std::int16_t> (table[i] - table[i - 1]);
    differences[length - 1] = 0;
}

void CResampleInt::filterOutputs (void* out, int numChannels, int count, float g) noexcept
{
    // The gain in Q15, bounded so that an absurd gain cannot overflow the product.
    const double scaledGain = std::min (static_cast<double> (outputGainFor (gain, g)) * fractionScale, 1e12);
    // Unity gain is 32768 in this format, so gain 1 at g = 0.5 becomes 16384.
    const FixedPointArithmetic arithmetic { table, differences, static_cast<long long> (scaledGain) };
    runWindowedSinc (reinterpret_cast<const std::int16_t*> (originBytes()), static_cast<std::int16_t*> (out),
                     numChannels, count, time, g, filterStep, tableLength, validEnd, arithmetic);
}

//==============================================================================
int resampleCreateInstance (CResampleBase** out, int halfLength, int maxFramesPerCall, int channels,
                            int sampleFormat, bool /*flag*/)
{
    // These failures leave *out untouched; the later checks return with it set to null.
    if (out == nullptr || halfLength < 1 || halfLength > CResampleBase::maxHalfLength)
        return resampleInvalidArgument;

    kvoxfInitialise (-1);
    *out = nullptr;

    if (sampleFormat != resampleFloatSamples && sampleFormat != resampleInt16Samples)
        return resampleInvalidArgument;
    if (channels < 1 || channels > CResampleBase::maxChannels)
        return resampleBadChannelCount;

    // Every buffer size must stay within 32-bit sample counts.
    const long long framesAfterOrigin = static_cast<long long> (maxFramesPerCall) + 1002LL * halfLength + 1003;
    // The reserved history is smaller than the buffer after the origin. Holding the latter to half
    // of INT_MAX therefore keeps the sum of both in range as well.
    if (maxFramesPerCall < 1 || framesAfterOrigin * channels > INT_MAX / 2)
        return resampleInvalidArgument;

    CResampleBase* resampler = nullptr;
    if (sampleFormat == resampleFloatSamples)
        resampler = new CResampleFloat (halfLength, maxFramesPerCall, channels);
    else
        resampler = new CResampleInt (halfLength, maxFramesPerCall, channels);

    try
    {
        // A throw from here would leak the object, since *out does not hold it yet; hence the
        // delete before rethrowing.
        resampler->init();
    }
    catch (...)
    {
        delete resampler;
        throw;
    }

    *out = resampler;
    return resampleOk;
}

// Accepts a null argument as well as an instance that is already null, and nulls the caller's
// pointer so that a second call does nothing.
int resampleDestroyInstance (CResampleBase** instance)
{
    if (instance != nullptr)
    {
        delete *instance;
        *instance = nullptr;
    }
    return resampleOk;
}

int resampleProcess (CResampleBase* resampler, const float* in, float* out, float inRate, float outRate, int channels,
                     int frames) noexcept
{
    // process() takes untyped pointers, so this is the last place where the sample type can be
    // compared with the instance's format.
    if (resampler == nullptr || resampler->hasIntegerSamples())
        return -1;
    return resampler->process (in, out, inRate, outRate, channels, frames);
}

int resampleProcess (CResampleBase* resampler, const std::int16_t* in, std::int16_t* out, float inRate,
                     float outRate, int channels, int frames) noexcept
{
    if (resampler == nullptr || ! resampler->hasIntegerSamples())
        return -1;
    return resampler->process (in, out, inRate, outRate, channels, frames);
}

int resampleGetNumInputFramesNeeded (CResampleBase* resampler, int outputFrames, float inRate, float outRate) noexcept
{
    // Leaves out the carry, matching callers of process(), which does not deliver from it.
    return resampler == nullptr ? -1 : resampler->getNumInputFramesNeeded (outputFrames, inRate, outRate, false);
}

int resampleGetNumInputFramesNeededInt (CResampleBase* resampler, int outputFrames, float inRate,
                                        float outRate) noexcept
{
    // Counts the carried outputs, matching callers of processBuffered(). The instance's sample
    // format plays no part.
    return resampler == nullptr ? -1 : resampler->getNumInputFramesNeeded (outputFrames, inRate, outRate, true);
}

int resampleReset (CResampleBase* resampler) noexcept
{
    return resampler == nullptr ? resampleInvalidArgument : resampler->reset();
}

int resampleSetGain (CResampleBase* resampler, float gain) noexcept
{
    return resampler == nullptr ? resampleInvalidArgument : resampler->setGain (gain);
}

const char* resampleGetVersion()
{
    return "3.1.9+89aa72f";
}

const char* resampleGetBuildDate()
{
    return __DATE__;
}
