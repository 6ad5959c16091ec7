/*
 * Filters audio through one second-order section per channel, with coefficients derived from a
 * type, a frequency, a Q and a gain. Setters validate and store their value and mark the
 * coefficients dirty; the next process or getMagnitudeDb call recomputes them once. The values
 * array holds the three parameters followed by the five coefficients, so the filter loop, the
 * response query and getParameter read the same numbers. Channels share those coefficients and the
 * noise table, but each has its own two state values, which carry over from block to block.
 */
#include "dsp/foundation/eq/ParametricEq.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float ln10 = 2.3025851f;

/** Range of each settable parameter: frequency (Hz), Q, gain (dB). */
struct ParameterRange
{
    float minimum, maximum;
};
constexpr ParameterRange parameterRanges[CParametricEqIf::numParameters] = { { 10.0f, 20000.0f },
                                                                              { 0.1f, 24.0f },
                                                                              { -96.0f, 24.0f } };

/** Highest design frequency as a fraction of the sample rate. Above half the rate the
    second-order designs put their poles outside the unit circle and the filter runs away,
    so a frequency the rate cannot carry is designed just below the Nyquist frequency. */
constexpr float maxDesignFrequencyRatio = 0.49f;

/** Scale of the anti-denormal noise: each entry lies between -2e-20 and 0. */
constexpr float noiseScale = 1e-20f / 32767.0f;

/** Floor for the squared magnitudes so that an exact zero (a notch at its frequency) gives a
    deep but finite level instead of minus infinity. */
constexpr double minSquaredMagnitude = 1e-30;
} // namespace

int CParametricEqIf::createInstance (CParametricEqIf** out, float sampleRate, int numChannels)
{
    if (out == nullptr)
        return resultInvalidArgument;

    *out = nullptr;

    if (numChannels <= 0 || ! std::isfinite (sampleRate) || sampleRate <= 0.0f)
        return resultInvalidArgument;

    *out = new kvoxParamEQ::CParametricEq (sampleRate, numChannels);
    return resultOk;
}

int CParametricEqIf::destroyInstance (CParametricEqIf** instance)
{
    if (instance == nullptr || *instance == nullptr)
        return resultInvalidArgument;

    // The interface's destructor is protected, so deletion has to happen inside a member such as
    // this one. It is also virtual, so the derived object's channel states are released too.
    delete *instance;
    *instance = nullptr;
    return resultOk;
}

const char* paramEqGetVersion()
{
    return "1.2.11+e9e9163";
}

const char* paramEqGetBuildDate()
{
    return __DATE__;
}

namespace kvoxParamEQ
{
CParametricEq::CParametricEq (float rate, int channels)
    : sampleRate (rate), numChannels (channels), states (static_cast<size_t> (channels), { 0.0f, 0.0f })
{
    NoiseGenerator generator;
    constexpr int twiceMax = 2 * NoiseGenerator::maxValue;

    for (auto& entry : noise)
    {
        const int r1 = generator.next();
        const int r2 = generator.next();
        // The sum of two draws runs from 0 to 65534, and subtracting 65534 makes it zero or
        // negative: two draws of 0 give about -2e-20, two of 32767 give 0. Values near the middle,
        // -1e-20, are the likeliest.
        entry = static_cast<float> (r1 + r2 - twiceMax) * noiseScale;
    }
}

int CParametricEq::process (float** in, float** out, int count) noexcept
{
    if (dirty)
        computeCoefficients();

    if (in == nullptr || out == nullptr || count <= 0)
        return resultInvalidArgument;

    // Checks every channel before filtering starts, so a null pointer in the last one cannot leave
    // earlier channels already advanced by a block.
    for (int ch = 0; ch < numChannels; ++ch)
        if (in[ch] == nullptr || out[ch] == nullptr)
            return resultInvalidArgument;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (bypassed)
        {
            if (in[ch] != out[ch])
                std::memmove (out[ch], in[ch], static_cast<size_t> (count) * sizeof (float));
        }
        else
        {
            filterChannel (in[ch], out[ch], states[static_cast<size_t> (ch)], count);
        }
    }

    return resultOk;
}

void CParametricEq::filterChannel (const float* in, float* out, std::array<float, 2>& state,
                                   int count) const noexcept
{
    // Local copies spare reloading: out is also a float pointer, so the compiler might otherwise
    // have to assume that writing a sample changes the coefficients or the state.
    const float b0 = values[b0Coefficient], b1 = values[b1Coefficient], b2 = values[b2Coefficient];
    const float A1 = values[negatedA1Coefficient], A2 = values[negatedA2Coefficient];
    float s1 = state[0], s2 = state[1];

    for (int i = 0; i < count; ++i)
    {
        // The mask wraps the index, so sample 512 reads entry 0 again. The index restarts with
        // each block. The input is read before out[i] is written, which allows filtering in place.
        const float x = noiseEnabled ? in[i] + noise[static_cast<size_t> (i & (noiseTableSize - 1))] : in[i];
        const float y = b0 * x + s1;
        // Must come before the s2 update, because it needs the s2 left by the previous sample. The
        // feedback terms are added since A1 and A2 are stored negated.
        s1 = b1 * x + A1 * y + s2;
        s2 = b2 * x + A2 * y;
        out[i] = y;
    }

    state[0] = s1;
    state[1] = s2;
}

int CParametricEq::setFilterType (int type)
{
    if (type < 0 || type >= numFilterTypes)
        return resultInvalidArgument;

    filterType = type;
    dirty = true;
    return resultOk;
}

int CParametricEq::setParameter (int index, float value)
{
    if (index < 0 || index >= numParameters)
        return resultInvalidArgument;

    const auto& range = parameterRanges[index];

    // Written so that NaN fails too: it would otherwise poison the filter state for good.
    if (! (value >= range.minimum && value <= range.maximum))
        return resultInvalidArgument;

    values[static_cast<size_t> (index)] = value;
    dirty = true;
    return resultOk;
}

float CParametricEq::getParameter (int index) const
{
    if (index < 0 || index >= numReadableValues)
        return 0.0f;

    // Coefficients at 3 to 7 date from the last computation: after a setter they keep their old
    // values until process or getMagnitudeDb runs, and on a new object they read 0.
    return values[static_cast<size_t> (index)];
}

int CParametricEq::setNoiseEnabled (bool shouldAddNoise)
{
    noiseEnabled = shouldAddNoise;
    return resultOk;
}

int CParametricEq::setBypass (bool shouldBypass)
{
    bypassed = shouldBypass;
    return resultOk;
}

int CParametricEq::reset()
{
    dirty = true;
    for (auto& state : states)
        state = { 0.0f, 0.0f };
    return resultOk;
}

void CParametricEq::computeCoefficients() noexcept
{
    // The limit applies to the design only; getParameter still returns the requested frequency. At
    // a rate of 32000 Hz, a setting of 20000 Hz is designed at 15680 Hz.
    const float f = std::min (values[frequencyParameter], maxDesignFrequencyRatio * sampleRate);
    const float Q = values[qParameter];
    const float G = values[gainParameter];

    const float w = twoPi * f / sampleRate;
    const float cw = std::cos (w);
    const float sw = std::sin (w);
    const float alpha = sw / (2.0f * Q);
    // Normalises by the leading feedback coefficient 1 + alpha, so the filter loop needs no
    // division. F and R are the resulting a1 and a2, shared by the second-order types without
    // gain.
    const float n = 1.0f / (1.0f + alpha);
    const float F = -2.0f * cw * n;
    const float R = (1.0f - alpha) * n;
    // This is 10^(G/40), the square root of the linear gain, because the shelf and peak formulas
    // reach A squared. For 24 dB, A is about 3.98 and its square about 15.85.
    const float A = std::exp (G * 0.025f * ln10);
    const float ew = std::exp (-w);

    // Textbook feedback coefficients a1, a2; stored negated below.
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    switch (filterType)
    {
        case firstOrderLowpass:
        {
            // The small zero at z = -0.12 keeps the top octave from ringing; 1.12 restores unity at DC.
            const float l = (1.0f - ew) / 1.12f;
            b0 = l;
            b1 = 0.12f * l;
            a1 = -ew;
            break;
        }
        case lowpass:
            b0 = (1.0f - cw) * 0.5f * n;
            b1 = (1.0f - cw) * n;
            b2 = b0;
            a1 = F;
            a2 = R;
            break;
        case firstOrderHighpass:
            b0 = (1.0f + ew) * 0.5f;
            b1 = -b0;
            a1 = -ew;
            break;
        case highpass:
            b0 = (1.0f + cw) * 0.5f * n;
            b1 = -(1.0f + cw) * n;
            b2 = b0;
            a1 = F;
            a2 = R;
            break;
        case bandpass:
            b0 = alpha * n;
            b2 = -alpha * n;
            a1 = F;
            a2 = R;
            break;
        case firstOrderLowShelf:
        {
            // Zero and pole swap places between boost and cut. The numerator is (1 - z·z^-1),
            // so that a shelf of 0 dB passes the signal unchanged instead of inverting it.
            const float L = std::exp (-std::abs (G) * 0.05f * ln10);
            b0 = 1.0f;
            // For a 20 dB boost L is 0.1, so the zero is at exp(-w) and the pole at exp(-0.1w),
            // closer to 1. At low design frequencies that gives a gain of about 10 at DC.
            b1 = -std::exp (-(G > 0.0f ? w : L * w));
            a1 = -std::exp (-(G > 0.0f ? L * w : w));
            break;
        }
        case lowShelf:
        {
            // At 0 dB, A is 1 and O is 0, so the numerator equals the denominator and the signal
            // passes unchanged. Otherwise the gain is A squared at DC and 1 at Nyquist; highShelf
            // mirrors this by flipping the signs that go with cw.
            const float P = A + 1.0f, O = (A - 1.0f) * cw, S = 2.0f * std::sqrt (A) * alpha;
            const float r = 1.0f / (P + O + S);
            b0 = A * (P - O + S) * r;
            b1 = 2.0f * A * (A - 1.0f - P * cw) * r;
            b2 = A * (P - O - S) * r;
            a1 = -2.0f * (A - 1.0f + P * cw) * r;
            a2 = (P + O - S) * r;
            break;
        }
        case firstOrderHighShelf:
        {
            const float L = std::exp (std::abs (G) * 0.05f * ln10);
            const float m = std::exp (-(G > 0.0f ? L * w : w));
            const float o = std::exp (-(G > 0.0f ? w : L * w));
            // Scales the section to unity gain at DC, where the zero o contributes 1 - o and the
            // pole m contributes 1 - m. The value is negative, so b0 comes out positive; at 0 dB
            // it is -1 and zero and pole cancel.
            const float mScaled = (1.0f - m) / (o - 1.0f);
            b0 = -mScaled;
            b1 = o * mScaled;
            a1 = -m;
            break;
        }
        case highShelf:
        {
            const float P = A + 1.0f, O = (A - 1.0f) * cw, S = 2.0f * std::sqrt (A) * alpha;
            const float r = 1.0f / (P - O + S);
            b0 = A * (P + O + S) * r;
            b1 = -2.0f * A * (A - 1.0f + P * cw) * r;
            b2 = A * (P + O - S) * r;
            a1 = 2.0f * (A - 1.0f - P * cw) * r;
            a2 = (P - O - S) * r;
            break;
        }
        case peaking:
        {
            // Peaking has its own normalisation, since its leading feedback coefficient is 1 +
            // alpha / A instead of 1 + alpha.
            const float k = 1.0f / (alpha / A + 1.0f);
            b0 = (1.0f + alpha * A) * k;
            b1 = -2.0f * cw * k;
            b2 = (1.0f - alpha * A) * k;
            a1 = b1;
            a2 = (1.0f - alpha / A) * k;
            break;
        }
        case notch:
            b0 = n;
            b1 = F;
            b2 = n;
            a1 = F;
            a2 = R;
            break;
        case firstOrderAllpass:
            // The numerator is the denominator's coefficients in reverse order, which keeps the
            // magnitude at 1 and changes only the phase: the gain is -1 at DC and +1 at Nyquist.
            // The second-order allpass uses the same mirroring.
            b0 = ew;
            b1 = -1.0f;
            a1 = -ew;
            break;
        case allpass:
            b0 = R;
            b1 = F;
            b2 = (1.0f + alpha) * n;
            a1 = F;
            a2 = R;
            break;
        default:
            break;
    }

    values[b0Coefficient] = b0;
    values[b1Coefficient] = b1;
    values[b2Coefficient] = b2;
    values[negatedA1Coefficient] = -a1;
    values[negatedA2Coefficient] = -a2;
    dirty = false;
}

float CParametricEq::getMagnitudeDb (float frequency)
{
    if (dirty)
        computeCoefficients();

    // |H|^2 on the unit circle written with phi = 4 sin^2(w/2), which stays accurate at low
    // frequencies where cos w rounds to 1.
    const double s = std::sin (static_cast<double> (frequency) * (twoPi / sampleRate) * 0.5);
    // Runs from 0 at DC to 4 at Nyquist. At 0 both polynomials below reduce to the squared sums of
    // their coefficients, which is the DC gain.
    const double phi = 4.0 * s * s;
    const double b0 = values[b0Coefficient], b1 = values[b1Coefficient], b2 = values[b2Coefficient];
    const double A1 = values[negatedA1Coefficient], A2 = values[negatedA2Coefficient];

    const double numerator = (b0 * b2 * phi - ((b0 + b2) * b1 + 4.0 * b0 * b2)) * phi + (b1 + b0 + b2) * (b1 + b0 + b2);
    const double denominator = (-A2 * phi - (-4.0 * A2 - (1.0 - A2) * A1)) * phi + (1.0 - A1 - A2) * (1.0 - A1 - A2);

    constexpr double powerToDb = 4.3429446; // 10 / ln 10
    // Subtracting logarithms replaces a division. With a denominator of 1, the floor reads as -300
    // dB. Bypass and noise have no influence on the result.
    return static_cast<float> ((std::log (std::max (numerator, minSquaredMagnitude))
                                - std::log (std::max (denominator, minSquaredMagnitude)))
                               * powerToDb);
}
} // namespace kvoxParamEQ
