/*
 * Runs each channel through one second-order recursion; the channels share five coefficients.
 * setParameters just stores values and raises recalculate, and the next process,
 * processInterleaved, getParameters or isPassThrough call runs design first. design either fills
 * the coefficients or raises bypass, which makes the processing calls copy the input. The planar
 * and interleaved paths share the delay arrays x1 to y2, so a stream can switch between them from
 * call to call.
 */
#include "dsp/engines/MonodiaEQ.h"

#include "dsp/engines/EngineResults.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Monodia
{
namespace
{
constexpr int maxChannels = 48;
constexpr float lowPassLimit = 0.45f;    // fraction of the rate above which the low-pass passes through
constexpr float highPassLimit = 0.01f;   // below which the high-pass passes through
// Fed back through y1, this holds a decaying tail far above the float denormal range (below about
// 1.2e-38), where arithmetic can become very slow.
constexpr float denormalGuard = 1e-24f;
constexpr double pi = 3.141592653589793;
} // namespace

// The start frequency makes types 3, 4 and 6 pass through until setParameters is called; the
// shelves and the peak do so through gain 0. Type 5 has no pass-through case and filters from the
// start.
CEQ::CEQ (int newSampleRate, int newNumChannels, int newType)
    : numChannels (newNumChannels), type (newType), sampleRate (static_cast<float> (newSampleRate)),
      frequency (newType == 4 ? 0.0f : 0.5f)
{
}

CEQ::~CEQ()
{
    delete[] x1;
    delete[] x2;
    delete[] y1;
    delete[] y2;
}

int CEQ::createInstance (CEQ** out, int sampleRate, int numChannels, int type)
{
    if (out == nullptr)
        return errInvalidArgument;
    *out = nullptr;
    if (sampleRate <= 0 || numChannels < 1 || numChannels > maxChannels || type < 0 || type > 6)
        return errInvalidArgument;
    CEQ* eq = nullptr;
    try
    {
        eq = new CEQ (sampleRate, numChannels, type);
        // The trailing () zeroes the array, so filtering starts from silence. Arrays not yet
        // allocated are null, so the destructor can free a half-built object.
        eq->x1 = new float[static_cast<size_t> (numChannels)]();
        eq->x2 = new float[static_cast<size_t> (numChannels)]();
        eq->y1 = new float[static_cast<size_t> (numChannels)]();
        eq->y2 = new float[static_cast<size_t> (numChannels)]();
    }
    catch (const std::bad_alloc&)
    {
        delete eq;
        return errOutOfMemory;
    }
    *out = eq;
    return errOk;
}

int CEQ::destroyInstance (CEQ*& eq)
{
    if (eq == nullptr)
        return errInvalidArgument;
    delete eq;
    eq = nullptr;
    return errOk;
}

void CEQ::setParameters (float frequencyHz, float gainDb, float newQ) noexcept
{
    frequency = frequencyHz / sampleRate;
    gain = gainDb;
    q = newQ;
    recalculate = true;
}

void CEQ::design() noexcept
{
    const double f = frequency;
    bypass = false;
    switch (type)
    {
        case 3:
        case 4:
        {
            if ((type == 3 && f > lowPassLimit) || (type == 4 && f < highPassLimit))
            {
                bypass = true;
                break;
            }
            // Bilinear transform with the corner prewarped by tan. For f = 0.25, k is 1 and d
            // 3.4142; the low-pass gets b0 = 0.2929, b1 = 0.5858, a1 = 0 and a2 = 0.1716, a gain
            // of 1 at 0 Hz.
            const double k = std::tan (pi * f);
            const double d = 1.0 + std::sqrt (2.0) * k + k * k;
            const double a1 = 2.0 * (k * k - 1.0) / d;
            const double a2 = (1.0 - std::sqrt (2.0) * k + k * k) / d;
            if (type == 3)
            {
                b0 = static_cast<float> (k * k / d);
                b1 = static_cast<float> (2.0 * k * k / d);
                b2 = b0;
            }
            else
            {
                b0 = static_cast<float> (1.0 / d);
                b1 = static_cast<float> (-2.0 / d);
                b2 = b0;
            }
            // Stored negated, so the processing loops just add products.
            na1 = static_cast<float> (-a1);
            na2 = static_cast<float> (-a2);
            break;
        }
        case 6:
        {
            if (f >= 0.5)
            {
                bypass = true;
                break;
            }
            const double pole = std::exp (-2.0 * pi * f);
            // Keeps the gain at 0 Hz at 1: f = 0.1 gives a pole of 0.5335 and b0 = 0.4665.
            b0 = static_cast<float> (1.0 - pole);
            b1 = b2 = 0.0f;
            na1 = static_cast<float> (pole);
            na2 = 0.0f;
            break;
        }
        default:
        {
            // Shelves and peak: the common second-order designs with amplitude A = 10^(gain/40).
            if (type != 5 && gain == 0.0f)
            {
                bypass = true;
                break;
            }
            // The clamp keeps sinW and so alpha above 0; with alpha 0 the poles would sit on the
            // unit circle.
            const double w = 2.0 * pi * std::fmin (std::fmax (f, 1e-6), 0.499);
            const double cosW = std::cos (w), sinW = std::sin (w);
            // The peak's centre gain is a squared: 6 dB gives a = 1.4125 and a gain of 1.995.
            const double a = std::pow (10.0, gain / 40.0);
            const double qq = q > 0.0f ? q : 1.0;
            const double alpha = sinW / (2.0 * qq);
            double nb0, nb1, nb2, a0, a1, a2;
            if (type == 0 || type == 1)
            {
                const double s = 2.0 * std::sqrt (a) * alpha;
                // Flipping the cosine terms and the odd coefficients mirrors the low shelf into
                // the high shelf.
                const double sign = type == 0 ? 1.0 : -1.0;
                nb0 = a * ((a + 1) - sign * (a - 1) * cosW + s);
                nb1 = sign * 2 * a * ((a - 1) - sign * (a + 1) * cosW);
                nb2 = a * ((a + 1) - sign * (a - 1) * cosW - s);
                a0 = (a + 1) + sign * (a - 1) * cosW + s;
                a1 = -sign * 2 * ((a - 1) + sign * (a + 1) * cosW);
                a2 = (a + 1) + sign * (a - 1) * cosW - s;
            }
            else
            {
                nb0 = 1 + alpha * a;
                nb1 = -2 * cosW;
                nb2 = 1 - alpha * a;
                a0 = 1 + alpha / a;
                a1 = -2 * cosW;
                a2 = 1 - alpha / a;
                if (type == 5)
                    nb0 = 0.0;
            }
            b0 = static_cast<float> (nb0 / a0);
            b1 = static_cast<float> (nb1 / a0);
            b2 = static_cast<float> (nb2 / a0);
            na1 = static_cast<float> (-a1 / a0);
            na2 = static_cast<float> (-a2 / a0);
            break;
        }
    }
    recalculate = false;
    reportedFrequency = frequency;
    reportedGain = gain;
    reportedQ = q;
}

bool CEQ::isPassThrough() noexcept
{
    if (recalculate)
        design();
    return bypass;
}

void CEQ::getParameters (float* frequencyHz, float* gainDb, float* newQ) noexcept
{
    if (recalculate)
        design();
    float hz = reportedFrequency * sampleRate;
    // At a rate of 48000, a low-pass set to 22000 Hz lies at 0.458 and passes through, so 24000 is
    // reported.
    if (bypass && type == 3)
        hz = sampleRate / 2.0f;
    else if (bypass && type == 4)
        hz = 0.0f;
    if (frequencyHz != nullptr)
        *frequencyHz = hz;
    if (gainDb != nullptr)
        *gainDb = reportedGain;
    if (newQ != nullptr)
        *newQ = reportedQ;
}

void CEQ::reset() noexcept
{
    // Coefficients and a pending recalculation stay as they are.
    for (int c = 0; c < numChannels; ++c)
        x1[c] = x2[c] = y1[c] = y2[c] = 0.0f;
}

void CEQ::process (const float* const* input, float* const* output, int n) noexcept
{
    if (recalculate)
        design();
    for (int c = 0; c < numChannels; ++c)
    {
        const float* in = input[c];
        float* out = output[c];
        if (bypass)
        {
            // memmove allows overlapping buffers, and a negative n copies nothing.
            if (in != out)
                std::memmove (out, in, sizeof (float) * static_cast<size_t> (n > 0 ? n : 0));
            continue;
        }
        float sx1 = x1[c], sx2 = x2[c], sy1 = y1[c], sy2 = y2[c];
        for (int i = 0; i < n; ++i)
        {
            // Read before out[i] is written, so filtering in place works.
            const float x = in[i];
            const float y = b0 * x + b1 * sx1 + b2 * sx2 + na1 * sy1 + na2 * sy2;
            sx2 = sx1;
            sx1 = x;
            sy2 = sy1;
            sy1 = y;
            out[i] = y;
        }
        x1[c] = sx1;
        x2[c] = sx2;
        y1[c] = sy1;
        y2[c] = sy2;
    }
}

void CEQ::processInterleaved (const float* input, float* output, int n) noexcept
{
    if (recalculate)
        design();
    if (bypass)
    {
        if (input != output)
            std::memmove (output, input, sizeof (float) * static_cast<size_t> (n > 0 ? n * numChannels : 0));
        return;
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            // Casting before the product avoids int overflow. In stereo, frame 2 of channel 1 is
            // sample 5.
            const size_t at = static_cast<size_t> (i) * static_cast<size_t> (numChannels) + static_cast<size_t> (c);
            const float x = input[at];
            const float y = b0 * x + b1 * x1[c] + b2 * x2[c] + na1 * y1[c] + na2 * y2[c] + denormalGuard;
            x2[c] = x1[c];
            x1[c] = x;
            y2[c] = y1[c];
            y1[c] = y;
            output[at] = y;
        }
}
} // namespace Monodia
