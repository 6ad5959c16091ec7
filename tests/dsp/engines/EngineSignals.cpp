#include "EngineSignals.h"

#include "dsp/engines/VocoderSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace velorin::test
{
namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> hann (std::size_t n)
{
    std::vector<float> w (n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = static_cast<float> (0.5 - 0.5 * std::cos (twoPi * static_cast<double> (i) / static_cast<double> (n)));
    return w;
}

/** Power of every bin 0 .. size/2 of a packed spectrum. */
std::vector<double> binPowers (const std::vector<float>& spectrum, int size)
{
    std::vector<double> power (static_cast<std::size_t> (size / 2 + 1));
    power[0] = static_cast<double> (spectrum[0]) * spectrum[0];
    power.back() = static_cast<double> (spectrum[1]) * spectrum[1];
    for (int k = 1; k < size / 2; ++k)
        power[static_cast<std::size_t> (k)] = static_cast<double> (spectrum[2 * k]) * spectrum[2 * k]
                                              + static_cast<double> (spectrum[2 * k + 1]) * spectrum[2 * k + 1];
    return power;
}
/** Bin powers of signal[first .. first + count), Hann-windowed and zero-padded to padding x the
    next power of two (size gets the transform size). */
std::vector<double> hannPowers (const std::vector<float>& signal, std::size_t first, std::size_t count, int padding,
                                int& size)
{
    size = 1;
    while (static_cast<std::size_t> (size) < count)
        size *= 2;
    size *= padding;
    CFFT fft (size);
    const auto window = hann (count);
    std::vector<float> frame (static_cast<std::size_t> (size), 0.0f), spectrum (static_cast<std::size_t> (size));
    for (std::size_t i = 0; i < count; ++i)
        frame[i] = signal[first + i] * window[i];
    fft.forward (spectrum.data(), frame.data());
    return binPowers (spectrum, size);
}
} // namespace

std::vector<float> makeNoise (std::size_t length, double rms, unsigned seed)
{
    std::mt19937 random (seed);
    const double limit = rms * std::sqrt (3.0);
    std::uniform_real_distribution<double> uniform (-limit, limit);
    std::vector<float> noise (length);
    for (auto& s : noise)
        s = static_cast<float> (uniform (random));
    return noise;
}

std::vector<float> makeClicks (std::size_t length, std::size_t period, std::size_t firstAt, float height, int width)
{
    std::vector<float> clicks (length, 0.0f);
    const int half = width / 2;
    for (std::size_t i = firstAt; i < length; i += period)
        for (int k = -half; k <= half; ++k)
        {
            const long at = static_cast<long> (i) + k;
            if (at < 0 || at >= static_cast<long> (length))
                continue;
            const double shape = width > 1 ? 0.5 + 0.5 * std::cos (twoPi * k / (width + 1)) : 1.0;
            clicks[static_cast<std::size_t> (at)] = static_cast<float> (height * shape);
        }
    return clicks;
}

std::vector<double> findBursts (const std::vector<float>& signal, double threshold, std::size_t minGap)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max (peak, std::fabs (s));
    const float level = static_cast<float> (threshold) * peak;

    std::vector<double> bursts;
    std::size_t lastAbove = 0, best = 0;
    bool inBurst = false;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const float a = std::fabs (signal[i]);
        if (a < level)
            continue;
        if (inBurst && i - lastAbove < minGap)
        {
            if (a > std::fabs (signal[best]))
                best = i;
        }
        else
        {
            if (inBurst)
                bursts.push_back (static_cast<double> (best));
            inBurst = true;
            best = i;
        }
        lastAbove = i;
    }
    if (inBurst)
        bursts.push_back (static_cast<double> (best));
    return bursts;
}

double bandPower (const std::vector<float>& signal, std::size_t first, std::size_t count, double lowCycles,
                  double highCycles, int fftSize)
{
    CFFT fft (fftSize);
    const auto window = hann (static_cast<std::size_t> (fftSize));
    std::vector<float> frame (static_cast<std::size_t> (fftSize)), spectrum (static_cast<std::size_t> (fftSize));
    const int lowBin = static_cast<int> (std::ceil (lowCycles * fftSize));
    const int highBin = std::min (fftSize / 2, static_cast<int> (std::floor (highCycles * fftSize)));
    double total = 0.0;
    int frames = 0;
    for (std::size_t start = first; start + static_cast<std::size_t> (fftSize) <= first + count;
         start += static_cast<std::size_t> (fftSize / 2))
    {
        for (int i = 0; i < fftSize; ++i)
            frame[static_cast<std::size_t> (i)] = signal[start + static_cast<std::size_t> (i)] * window[static_cast<std::size_t> (i)];
        fft.forward (spectrum.data(), frame.data());
        const auto power = binPowers (spectrum, fftSize);
        for (int k = lowBin; k <= highBin; ++k)
            total += power[static_cast<std::size_t> (k)];
        ++frames;
    }
    return frames == 0 || highBin < lowBin ? 0.0 : total / (frames * (highBin - lowBin + 1));
}

double peakFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count)
{
    int size = 0;
    const auto power = hannPowers (signal, first, count, 8, size);
    std::size_t best = 1;
    for (std::size_t k = 1; k + 1 < power.size(); ++k)
        if (power[k] > power[best])
            best = k;
    const double a = std::log (power[best - 1] + 1e-300), b = std::log (power[best] + 1e-300),
                 c = std::log (power[best + 1] + 1e-300);
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return (static_cast<double> (best) + offset) / size;
}

double cents (double a, double b)
{
    return 1200.0 * std::log2 (a / b);
}

std::vector<float> makeDrumPattern (double rate, int bars, std::vector<DrumHit>& hits, double timeScale)
{
    const auto eighth = static_cast<std::size_t> (0.25 * rate * timeScale);
    std::vector<float> out (static_cast<std::size_t> (bars) * 8 * eighth + eighth, 0.0f);
    std::mt19937 random (23);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    const auto length = static_cast<std::size_t> (drumHitSeconds * rate * timeScale);
    const double hitSeconds = drumHitSeconds * timeScale, fadeSeconds = drumFadeSeconds * timeScale;
    for (int e = 0; e < bars * 8; ++e)
    {
        const std::size_t at = static_cast<std::size_t> (e) * eighth + eighth / 2;
        const DrumHit::Kind kind = e % 2 == 1 ? DrumHit::hat : (e / 2) % 2 == 0 ? DrumHit::kick : DrumHit::snare;
        hits.push_back ({ at, kind });
        double phase = 0.0, previous = 0.0, previous2 = 0.0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const double t = static_cast<double> (i) / rate;
            // A 1 ms rise and a 10 ms fade at the end keep the edges click-free.
            const double edges = std::min (1.0, t / 0.001) * std::min (1.0, (hitSeconds - t) / fadeSeconds);
            double v = 0.0;
            if (kind == DrumHit::kick)
            {
                phase += twoPi * (50.0 + 100.0 * std::exp (-t / (0.030 * timeScale))) / rate;
                v = 0.8 * std::sin (phase) * std::exp (-t / (0.120 * timeScale));
            }
            else if (kind == DrumHit::snare)
            {
                phase += twoPi * 190.0 / rate;
                v = 0.35 * white (random) * std::exp (-t / (0.060 * timeScale)) + 0.3 * std::sin (phase) * std::exp (-t / (0.040 * timeScale));
            }
            else
            {
                const double n = white (random);
                v = 0.3 * (n - 2.0 * previous + previous2) / 4.0 * std::exp (-t / (0.015 * timeScale));
                previous2 = previous;
                previous = n;
            }
            out[at + i] = static_cast<float> (v * edges);
        }
    }
    return out;
}

std::vector<double> amplitudeEnvelope (const std::vector<float>& signal, double rate)
{
    int size = 1;
    while (static_cast<std::size_t> (size) < signal.size())
        size *= 2;
    CFFT fft (size);
    std::vector<float> frame (static_cast<std::size_t> (size), 0.0f), spectrum (static_cast<std::size_t> (size));
    std::copy (signal.begin(), signal.end(), frame.begin());
    fft.forward (spectrum.data(), frame.data());
    // The Hilbert transform: -j sign (f) X (f); DC and Nyquist have none.
    spectrum[0] = spectrum[1] = 0.0f;
    for (int k = 1; k < size / 2; ++k)
    {
        const float re = spectrum[static_cast<std::size_t> (2 * k)], im = spectrum[static_cast<std::size_t> (2 * k + 1)];
        spectrum[static_cast<std::size_t> (2 * k)] = im;
        spectrum[static_cast<std::size_t> (2 * k + 1)] = -re;
    }
    fft.inverse (frame.data(), spectrum.data());
    std::vector<double> magnitude (signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const double h = static_cast<double> (frame[i]) / size;
        magnitude[i] = std::sqrt (static_cast<double> (signal[i]) * signal[i] + h * h);
    }
    // A centred running mean over 3 ms.
    const auto half = static_cast<std::size_t> (0.0015 * rate);
    std::vector<double> sums (magnitude.size() + 1, 0.0), smooth (magnitude.size());
    for (std::size_t i = 0; i < magnitude.size(); ++i)
        sums[i + 1] = sums[i] + magnitude[i];
    for (std::size_t i = 0; i < magnitude.size(); ++i)
    {
        const std::size_t a = i > half ? i - half : 0, b = std::min (magnitude.size(), i + half + 1);
        smooth[i] = (sums[b] - sums[a]) / static_cast<double> (b - a);
    }
    return smooth;
}

namespace
{
double dB (double v)
{
    return 20.0 * std::log10 (std::max (v, 1e-9));
}

/** The input envelope at output time t, read at t / stretch (linear interpolation). */
struct StretchedEnvelope
{
    const std::vector<double>& in;
    double stretch;

    double operator() (double t) const
    {
        const double x = std::max (0.0, t / stretch);
        const auto i = static_cast<std::size_t> (x);
        if (i + 1 >= in.size())
            return in.empty() ? 0.0 : in.back();
        const double f = x - static_cast<double> (i);
        return in[i] * (1.0 - f) + in[i + 1] * f;
    }
};

/** The output envelope at frame t (0 outside the render). */
double envelopeAt (const std::vector<double>& envelope, long t)
{
    return t < 0 || t >= static_cast<long> (envelope.size()) ? 0.0 : envelope[static_cast<std::size_t> (t)];
}

/** The worst difference (dB, signed: positive where the output lies below) between the
    stretched input envelope and the output's, over points, at the output shift of at most
    2 ms whose mean absolute difference is smallest, or with eitherWay whose worst difference
    either way is smallest; each side divided by its scale first. */
double worstAtBestShift (const StretchedEnvelope& stretched, double inScale, const std::vector<double>& out,
                         double outScale, const std::vector<std::size_t>& points, double rate, bool eitherWay)
{
    const auto maxShift = static_cast<long> (0.002 * rate);
    double best = 0.0, bestMean = 1e300;
    for (long shift = -maxShift; shift <= maxShift; ++shift)
    {
        double sum = 0.0, worst = 0.0;
        std::size_t counted = 0;
        for (std::size_t t : points)
        {
            const long o = static_cast<long> (t) + shift;
            if (o < 0 || o >= static_cast<long> (out.size()))
                continue;
            const double difference = dB (stretched (static_cast<double> (t)) / inScale)
                                    - dB (out[static_cast<std::size_t> (o)] / outScale);
            sum += std::fabs (difference);
            if (eitherWay ? std::fabs (difference) > std::fabs (worst) : difference > worst)
                worst = difference;
            ++counted;
        }
        const double score = eitherWay ? std::fabs (worst) : sum / static_cast<double> (std::max<std::size_t> (counted, 1));
        if (counted > 0 && score < bestMean)
        {
            bestMean = score;
            best = worst;
        }
    }
    return best;
}
/** Where a hit's decay may be measured in the output: from its stretched attack to 5 ms before
    the next one's (or the stretched end of the input). */
struct HitSpan
{
    double attack, end;
};

HitSpan spanOf (const std::vector<DrumHit>& hits, std::size_t h, std::size_t inputSize, double stretch, double rate)
{
    return { static_cast<double> (hits[h].at) * stretch,
             h + 1 < hits.size() ? static_cast<double> (hits[h + 1].at) * stretch - 0.005 * rate
                                 : static_cast<double> (inputSize) * stretch };
}
} // namespace

std::vector<double> decayHoles (const std::vector<float>& input, const std::vector<float>& output,
                                const std::vector<DrumHit>& hits, double stretch, double rate)
{
    const auto in = amplitudeEnvelope (input, rate), out = amplitudeEnvelope (output, rate);
    const StretchedEnvelope stretched { in, stretch };
    std::vector<double> holes;
    for (std::size_t h = 0; h < hits.size(); ++h)
    {
        const auto [attack, end] = spanOf (hits, h, input.size(), stretch, rate);
        double peak = 0.0;
        for (double t = attack; t < end; t += 1.0)
            peak = std::max (peak, stretched (t));
        std::vector<std::size_t> points;
        for (double t = attack + 0.010 * rate; t < end; t += 1.0)
            if (dB (stretched (t)) >= dB (peak) - 30.0)
                points.push_back (static_cast<std::size_t> (t));
        holes.push_back (worstAtBestShift (stretched, 1.0, out, 1.0, points, rate, false));
    }
    return holes;
}

std::vector<float> hitsOfKind (const std::vector<float>& pattern, const std::vector<DrumHit>& hits, DrumHit::Kind kind,
                               std::vector<DrumHit>& kept)
{
    auto out = pattern;
    for (std::size_t h = 0; h < hits.size(); ++h)
    {
        if (hits[h].kind == kind)
        {
            kept.push_back (hits[h]);
            continue;
        }
        const std::size_t end = h + 1 < hits.size() ? hits[h + 1].at : out.size();
        std::fill (out.begin() + static_cast<long> (hits[h].at), out.begin() + static_cast<long> (end), 0.0f);
    }
    return out;
}

std::vector<HitLevel> hitLevels (const std::vector<float>& input, const std::vector<float>& output,
                                 const std::vector<DrumHit>& hits, double stretch, double rate)
{
    const auto in = amplitudeEnvelope (input, rate), out = amplitudeEnvelope (output, rate);
    const StretchedEnvelope stretched { in, stretch };
    const auto ms = [&] (double m) { return static_cast<long> (m * 0.001 * rate); };
    const auto largest = [] (const auto& v, long first, long end) {
        double m = 0.0;
        for (long i = std::max (first, 0L); i < std::min (end, static_cast<long> (v.size())); ++i)
            m = std::max (m, static_cast<double> (std::fabs (v[static_cast<std::size_t> (i)])));
        return m;
    };
    const auto energy = [] (const std::vector<float>& v, long first, long end) {
        double e = 0.0;
        for (long i = std::max (first, 0L); i < std::min (end, static_cast<long> (v.size())); ++i)
            e += static_cast<double> (v[static_cast<std::size_t> (i)]) * v[static_cast<std::size_t> (i)];
        return e;
    };
    // Where the envelope's rise to its peak over [first, end) crosses half of it (a tail of the
    // hit before may lie above half of a soft hit's peak further back). The peak is the largest
    // after the envelope's lowest point in [first, valleyEnd), so that the tail of the hit before,
    // still falling where the span begins, is not taken for this hit's peak.
    const auto halfWay = [] (const std::vector<double>& envelope, long first, long end, long valleyEnd) {
        first = std::max (first, 0L);
        end = std::min (end, static_cast<long> (envelope.size()));
        long valley = first;
        for (long i = first; i < std::min (valleyEnd, end); ++i)
            if (envelope[static_cast<std::size_t> (i)] < envelope[static_cast<std::size_t> (valley)])
                valley = i;
        long at = valley;
        for (long i = valley; i < end; ++i)
            if (envelope[static_cast<std::size_t> (i)] > envelope[static_cast<std::size_t> (at)])
                at = i;
        const double half = 0.5 * envelope[static_cast<std::size_t> (at)];
        while (at > valley && envelope[static_cast<std::size_t> (at - 1)] >= half)
            --at;
        return at;
    };
    std::vector<HitLevel> levels;
    for (std::size_t h = 0; h < hits.size(); ++h)
    {
        const auto at = static_cast<long> (hits[h].at);
        const long next = h + 1 < hits.size() ? static_cast<long> (hits[h + 1].at) : static_cast<long> (input.size());
        const auto outAt = static_cast<long> (static_cast<double> (at) * stretch);
        const long outEnd = static_cast<long> (static_cast<double> (next) * stretch) - ms (10.0);
        // An onset up to 10 ms early still belongs to its hit.
        const long outFirst = outAt - ms (10.0);

        HitLevel level {};
        level.peakDb = dB (largest (output, outFirst, outEnd)) - dB (largest (input, at, next));
        level.energyDb = 10.0 * std::log10 (std::max (energy (output, outAt - ms (2.0), outAt + ms (20.0)), 1e-18)
                                            / std::max (energy (input, at - ms (2.0), at + ms (20.0)), 1e-18));
        const double outPeak = largest (out, outFirst, outEnd);
        // Each half-way point on the hit's own rise, from the envelope's lowest point before it:
        // from 10 ms before, the output's span also holds the tail of a hit that ends 5 ms before
        // this one (stretch 0.5), and that tail, above half of this hit's peak, was read as the
        // onset, 10 ms early.
        const long inHalf = halfWay (in, at - ms (5.0), next - ms (5.0), at + ms (2.0));
        const long outHalf = halfWay (out, outFirst, outEnd, outAt + ms (2.0));
        level.onsetMs = 1000.0 * static_cast<double> (outHalf - outAt - (inHalf - at)) / rate;
        double excess = 0.0;
        const long previousEnd = h > 0 ? static_cast<long> (static_cast<double> (hits[h - 1].at) * stretch) + ms (20.0) : 0L;
        // Against the input's envelope stretched in time, or its own at the same distance before
        // its attack where that is more: the attack keeps its shape, and with it the skirt its
        // envelope (the analytic signal's magnitude) has before it; against the skirt squeezed in
        // time, a click played exactly as the input has it read as pre-echo up to -26 dB.
        for (long t = std::max (outAt - ms (30.0), previousEnd); t < outAt - ms (3.0); ++t)
            excess = std::max (excess, envelopeAt (out, t) - std::max (stretched (static_cast<double> (t)), envelopeAt (in, at + t - outAt)));
        level.preEchoDb = excess > 0.0 ? dB (excess / std::max (outPeak, 1e-12)) : -200.0;
        levels.push_back (level);
    }
    return levels;
}

std::vector<double> decayDeviations (const std::vector<float>& input, const std::vector<float>& output,
                                     const std::vector<DrumHit>& hits, double stretch, double rate)
{
    const auto in = amplitudeEnvelope (input, rate), out = amplitudeEnvelope (output, rate);
    const StretchedEnvelope stretched { in, stretch };
    std::vector<double> deviations;
    std::vector<float> later (input.size(), 0.0f);
    for (std::size_t h = 0; h < hits.size(); ++h)
    {
        const auto [attack, next] = spanOf (hits, h, input.size(), stretch, rate);
        const double end = std::min (next, attack + (drumHitSeconds - drumFadeSeconds) * rate * stretch);
        // The envelope reaches back before an attack (the analytic signal of a sudden rise spreads
        // both ways). A stretch that plays the next attack as the input has it carries that reach
        // unstretched, where the input stretched in time has it squeezed or widened: where it
        // comes within 12 dB of the stretched envelope, the hit's decay is not told from it.
        std::vector<double> reach;
        const double nextAt = h + 1 < hits.size() ? static_cast<double> (hits[h + 1].at) : 0.0;
        if (h + 1 < hits.size())
        {
            std::fill (later.begin(), later.end(), 0.0f);
            std::copy (input.begin() + static_cast<long> (hits[h + 1].at), input.end(), later.begin() + static_cast<long> (hits[h + 1].at));
            reach = amplitudeEnvelope (later, rate);
        }
        const auto nextReach = [&] (double t) {
            return reach.empty() ? 0.0 : envelopeAt (reach, std::lround (nextAt - (nextAt * stretch - t)));
        };
        double inPeak = 0.0, peakAt = attack;
        for (double t = attack; t < end; t += 1.0)
            if (stretched (t) > inPeak)
            {
                inPeak = stretched (t);
                peakAt = t;
            }
        double outPeak = 0.0;
        for (double t = attack - 0.002 * rate; t < end; t += 1.0)
            outPeak = std::max (outPeak, envelopeAt (out, static_cast<long> (t)));
        std::vector<std::size_t> points;
        for (double t = peakAt; t < std::min (end, peakAt + 0.150 * rate); t += 1.0)
            if (dB (stretched (t)) >= dB (inPeak) - 30.0 && nextReach (t) < 0.25 * stretched (t))
                points.push_back (static_cast<std::size_t> (t));
        deviations.push_back (std::fabs (worstAtBestShift (stretched, inPeak, out, std::max (outPeak, 1e-12), points, rate, true)));
    }
    return deviations;
}

std::vector<float> makeChord (const std::vector<double>& fundamentalsHz, int partials, double rate, std::size_t length)
{
    std::vector<float> out (length, 0.0f);
    double sum = 0.0;
    for (int k = 1; k <= partials; ++k)
        sum += 1.0 / k;
    const double level = 0.5 / static_cast<double> (fundamentalsHz.size()) / sum;
    for (double f : fundamentalsHz)
        for (int k = 1; k <= partials && f * k < rate / 2.0; ++k)
        {
            const double step = twoPi * f * k / rate, phase = 0.7 * k + f;
            for (std::size_t i = 0; i < length; ++i)
                out[i] += static_cast<float> (level / k * std::sin (step * static_cast<double> (i) + phase));
        }
    return out;
}

double partialsToRestDb (const std::vector<float>& signal, const std::vector<double>& fundamentalsHz, int partials,
                         double pitch, double rate)
{
    int size = 0;
    const auto power = hannPowers (signal, signal.size() / 4, signal.size() / 2, 1, size);
    std::vector<bool> partial (power.size(), false);
    for (double f : fundamentalsHz)
        for (int k = 1; k <= partials && f * pitch * k < rate / 2.0; ++k)
        {
            const double hz = f * pitch * k;
            const auto low = static_cast<std::size_t> (std::ceil (hz * 0.99 / rate * size));
            const auto high = std::min (power.size() - 1, static_cast<std::size_t> (std::floor (hz * 1.01 / rate * size)));
            for (std::size_t b = low; b <= high; ++b)
                partial[b] = true;
        }
    double inside = 0.0, rest = 0.0;
    for (std::size_t b = 0; b < power.size(); ++b)
        (partial[b] ? inside : rest) += power[b];
    return 10.0 * std::log10 (std::max (inside, 1e-30) / std::max (rest, 1e-30));
}
} // namespace velorin::test
