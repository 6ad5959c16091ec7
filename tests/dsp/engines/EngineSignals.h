#pragma once

#include <cstddef>
#include <vector>

/** Test signals and measures of the engine tests. */
namespace velorin::test
{
/** White noise, uniformly distributed, with the given RMS level. */
std::vector<float> makeNoise (std::size_t length, double rms, unsigned seed);

/** Clicks of the given height every period frames, the first at firstAt: single samples, or
    with width > 1 a raised-cosine pulse of that many frames centred there (a single sample
    can vanish between the points a resampler reads). */
std::vector<float> makeClicks (std::size_t length, std::size_t period, std::size_t firstAt, float height = 1.0f,
                               int width = 1);

/** Positions of the separate bursts of a signal: the largest |sample| of every stretch that
    rises above threshold x the signal's peak, stretches closer than minGap frames joined. */
std::vector<double> findBursts (const std::vector<float>& signal, double threshold, std::size_t minGap);

/** Average power per bin (Hann-windowed frames of fftSize, half overlapping) between two
    frequencies given in cycles per sample, of signal[first .. first + count). */
double bandPower (const std::vector<float>& signal, std::size_t first, std::size_t count, double lowCycles,
                  double highCycles, int fftSize = 4096);

/** Frequency in cycles per sample of the strongest spectral peak of signal[first .. first +
    count): Hann window, zero padding to 8x the next power of two, parabolic interpolation on
    the log magnitude. */
double peakFrequency (const std::vector<float>& signal, std::size_t first, std::size_t count);

/** 1200 log2 (a / b). */
double cents (double a, double b);

/** One hit of a drum pattern: where it starts and what it is. */
struct DrumHit
{
    enum Kind { kick, snare, hat };
    std::size_t at;
    Kind kind;
};

/** A drum pattern at 120 bpm: kick on beats 1 and 3, snare on 2 and 4, a closed hat on every
    off-beat eighth, so no two hits overlap. The kick is a sine falling from 150 to 50 Hz
    (decay 120 ms), the snare noise over a 190 Hz tone (60 ms), the hat high-passed noise
    (15 ms). hits gets every hit in order. With timeScale the pattern's tempo and every hit's
    decay, sweep and length are scaled in time (its 1 ms attack is not): a pattern's own ideal
    stretch. */
std::vector<float> makeDrumPattern (double rate, int bars, std::vector<DrumHit>& hits, double timeScale = 1.0);

/** Each hit of the drum pattern lasts this long, its last drumFadeSeconds a linear fade to
    silence (the pattern's own edge, not the hit's decay). */
constexpr double drumHitSeconds = 0.24, drumFadeSeconds = 0.010;

/** The amplitude envelope: the magnitude of the analytic signal (Hilbert transform through
    one FFT of the whole signal), smoothed by a centred 3 ms average. */
std::vector<double> amplitudeEnvelope (const std::vector<float>& signal, double rate);

/** For every hit, how far (dB) the output's envelope falls below the input's envelope
    stretched in time, at worst, over the hit's decay: from 10 ms after the stretched attack
    (where the attack itself has passed; its place is the onset measures' business) to 5 ms
    before the next, where the stretched input envelope lies within 30 dB of the hit's peak. The output may lead or lag the input by up to 2 ms per hit (the smallest mean
    difference decides). 0 where the output never falls below. */
std::vector<double> decayHoles (const std::vector<float>& input, const std::vector<float>& output,
                                const std::vector<DrumHit>& hits, double stretch, double rate);

/** The pattern with only the hits of one kind left (the others silenced), as in silence;
    kept gets those hits. */
std::vector<float> hitsOfKind (const std::vector<float>& pattern, const std::vector<DrumHit>& hits, DrumHit::Kind kind,
                               std::vector<DrumHit>& kept);

/** How one hit of a stretched render compares with the input's hit (see hitLevels). */
struct HitLevel
{
    double peakDb;    // the output's largest |sample| over the hit against the input's
    double energyDb;  // energy from 2 ms before the attack to 20 ms after it, against the input's
    double onsetMs;   // where the output's envelope rises through half its peak, against the stretched place of
                      // the input's
    double preEchoDb; // the most the output's envelope exceeds the stretched input's in the 30 ms before
                      // the attack (after the hit before), against the hit's peak envelope (-200 when
                      // never); meant for hits in silence, where a longer tail cannot count as one
};

/** For every hit (its first frame in the input at starts[i], in order), the hit's level and
    onset in the output against the input's. A hit reaches to the next (in the output: to 10 ms
    before the next one's stretched attack). The attack keeps its shape when stretched, so its
    peak and its first 20 ms are compared with the input's own, not with the input stretched. */
std::vector<HitLevel> hitLevels (const std::vector<float>& input, const std::vector<float>& output,
                                 const std::vector<DrumHit>& hits, double stretch, double rate);

/** For every hit, the most (dB, either way) the output's envelope departs from the input's
    envelope stretched in time, each normalised to its own peak over the hit (so a louder or a
    softer attack neither hides a hole nor makes one): from the stretched input's peak to 150 ms
    after it, where the stretched input envelope lies within 30 dB of its peak, and neither
    beyond 5 ms before the next hit nor into the closing fade of a drum-pattern hit (a fade of
    drumFadeSeconds stretched to 5 ms at stretch 0.5 is no decay any frame-based stretch can
    follow), nor where the envelope's reach back before the next hit's attack, as the input has
    it unstretched, comes within 12 dB of the stretched input envelope (a stretch that plays the
    attack as it is has that reach, the input stretched in time has it squeezed or widened). The
    output may lead or lag by up to 2 ms per hit (the shift with the smallest worst difference
    counts). */
std::vector<double> decayDeviations (const std::vector<float>& input, const std::vector<float>& output,
                                     const std::vector<DrumHit>& hits, double stretch, double rate);

/** A sustained chord of sawtooth-like tones on the given fundamentals: partials 1 .. partials
    (below Nyquist), partial k at 1/k, at a total peak below 1. */
std::vector<float> makeChord (const std::vector<double>& fundamentalsHz, int partials, double rate, std::size_t length);

/** Energy within +-1 % of every expected partial (fundamentals x pitch x k, k = 1 .. partials,
    below Nyquist) against all the rest (dB), over the middle half of the signal (one
    Hann-windowed transform). */
double partialsToRestDb (const std::vector<float>& signal, const std::vector<double>& fundamentalsHz, int partials,
                         double pitch, double rate);
} // namespace velorin::test
