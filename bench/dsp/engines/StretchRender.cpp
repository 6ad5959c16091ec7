// Renders test signals through the stretch engines and prints quality and speed per case.
//
//   velorin_bench_stretch [output folder] [sample rate] [engine names, comma-separated] [repeats]
//                         [measures, comma-separated: basic, hits, decay, chord; default all]
//
// With repeats above 1 the sine is rendered that many times more and "steady worst" is the
// slowest call at its fastest run (the engine's own cost, without the machine's other load).
// Writes one float WAV per case and signal into the folder (default: stretch-renders beside
// the program) and prints a table: x-realtime (output seconds per second of thread CPU time
// spent in processing calls, the flush included), the slowest single call after the first
// output second, the pitch error of a 440 Hz sine, the sine's SNR and a transient score.
// For each generation-3 high-quality mode a table of how the hits of clicks, kicks, snares and a
// drum pattern keep their level, onset and decay over the grid below. Two more tables for the
// high-quality engines: the decay hole (how far the envelope after
// each drum hit falls below the input's envelope stretched in time, per kick, snare and hat)
// over stretch {0.5, 0.8, 1, 1.25, 1.5, 2} x pitch {-5, 0, +3, +7} semitones, and a sustained
// four-note chord (energy within 1 % of every expected partial against the rest).

#include "dsp/engines/DuctaraProV3.h"
#include "dsp/engines/PhaseVocoderV3.h"
#include "dsp/engines/PhaseVocoderV3mobile.h"
#include "dsp/engines/VocoderSupport.h"
#include "dsp/engines/DuctaraPro.h"
#include "tests/dsp/engines/EngineSignals.h"
#include "tests/dsp/engines/PsolaSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;
double rate = 44100.0; // set once from the command line, before any signal is made
constexpr double signalSeconds = 8.0;
constexpr double sineHz = 440.0;
constexpr double sineAmplitude = 0.5; // -6 dBFS
constexpr double vowelHz = 220.0;

// CPU time of the calling thread, not wall time: it stands still while another process has the
// core. Work done on another thread would not be counted.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

/** Times every processing call of a render. */
struct CallTimer
{
    // total covers every call, also those of the first output second, while worst and calls leave
    // that second out.
    double total = 0.0, worst = 0.0;
    double outputFrames = 0.0;
    std::vector<double> calls; // every call after the first output second

    // Runs call once and books its CPU time. framesOut is the nominal block length and is added
    // whatever the call returned.
    template <typename F>
    void time (F&& call, int framesOut)
    {
        const double start = threadSeconds();
        call();
        const double elapsed = threadSeconds() - start;
        total += elapsed;
        // The test comes before framesOut is added, so it asks where the call started: with
        // 128-frame blocks at 44100 Hz the first 345 calls stay out of worst and calls.
        if (outputFrames >= rate) // after the first output second
        {
            worst = std::max (worst, elapsed);
            calls.push_back (elapsed);
        }
        outputFrames += framesOut;
    }
};

/** The slowest call of identical renders, each call taken at its fastest: what the engine's
    own work costs, without the moments another process had the core. */
double steadyWorst (const std::vector<CallTimer>& timers)
{
    if (timers.empty())
        return 0.0;
    // Calls are matched by index, so the runs must share signal and settings; the shortest run
    // sets how many can be compared.
    std::size_t count = timers[0].calls.size();
    for (const auto& t : timers)
        count = std::min (count, t.calls.size());
    double worst = 0.0;
    // Two runs with calls of 5, 2, 9 and 4, 7, 3 us have the fastest times 4, 2, 3, so the result
    // is 4 where the plain worst would be 9.
    for (std::size_t i = 0; i < count; ++i)
    {
        double fastest = timers[0].calls[i];
        for (const auto& t : timers)
            fastest = std::min (fastest, t.calls[i]);
        worst = std::max (worst, fastest);
    }
    return worst;
}

// What a renderer hands back: one vector per channel and the times of its calls. An empty output
// means that no engine could be created, and callers skip such a case.
struct Render
{
    Channels output;
    CallTimer timer;
};

// ---- signals ----

std::vector<float> sineSignal()
{
    std::vector<float> s (static_cast<std::size_t> (signalSeconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float> (sineAmplitude * std::sin (2.0 * M_PI * sineHz * static_cast<double> (i) / rate));
    return s;
}

/** White-noise hits decaying with a 5.6 ms time constant, 60 ms long, one every 16th note at
    120 bpm (125 ms). */
std::vector<float> hitSignal (std::vector<std::size_t>& onsets)
{
    std::vector<float> s (static_cast<std::size_t> (signalSeconds * rate), 0.0f);
    // The fixed seed gives the same noise each time, so results can be compared between engines
    // and between runs.
    std::mt19937 random (17);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    const std::size_t period = static_cast<std::size_t> (0.125 * rate), length = static_cast<std::size_t> (0.060 * rate);
    // The first hit lies half a period in, at frame 2756 for 44100 Hz. At stretch 0.5 it moves to
    // 1378, which still leaves the 1323 frames (30 ms) that transientScore reads before a hit.
    // onsets is appended to, not cleared.
    for (std::size_t at = period / 2; at + length < s.size(); at += period)
    {
        onsets.push_back (at);
        for (std::size_t i = 0; i < length; ++i)
            s[at + i] = 0.5f * white (random) * static_cast<float> (std::exp (-static_cast<double> (i) / (0.0056 * rate)));
    }
    return s;
}

// ---- measures ----

/** Power spectrum of the middle half, Hann-windowed and zero-padded to 4x the next power of two. */
std::vector<double> middleSpectrum (const std::vector<float>& signal, int& size)
{
    // The middle half leaves out the engine's start and the flushed tail, whose edges would spread
    // energy over the spectrum.
    const std::size_t first = signal.size() / 4, count = signal.size() / 2;
    size = 1;
    while (static_cast<std::size_t> (size) < count)
        size *= 2;
    // An eight-second signal at 44100 Hz has 176400 frames in its middle half; the next power of
    // two is 262144 and the size 1048576, which puts the bins about 0.042 Hz apart. The caller
    // gets size back to turn bins into Hz.
    size *= 4;
    CFFT fft (size);
    std::vector<float> frame (static_cast<std::size_t> (size), 0.0f), spectrum (static_cast<std::size_t> (size));
    // The window falls to zero at both ends of the cut, so the cut itself adds little energy away
    // from the sine. The frames after count stay zero.
    for (std::size_t i = 0; i < count; ++i)
        frame[i] = signal[first + i]
                   * static_cast<float> (0.5 - 0.5 * std::cos (2.0 * M_PI * static_cast<double> (i) / static_cast<double> (count)));
    fft.forward (spectrum.data(), frame.data());
    std::vector<double> power (static_cast<std::size_t> (size / 2 + 1));
    // The transform packs its real spectrum: index 0 holds the value at 0 Hz, index 1 the one at
    // the Nyquist frequency, and from index 2 on real and imaginary parts alternate. The first two
    // are therefore squared alone.
    power[0] = static_cast<double> (spectrum[0]) * spectrum[0];
    power.back() = static_cast<double> (spectrum[1]) * spectrum[1];
    for (int k = 1; k < size / 2; ++k)
        power[static_cast<std::size_t> (k)] = static_cast<double> (spectrum[static_cast<std::size_t> (2 * k)]) * spectrum[static_cast<std::size_t> (2 * k)]
                                              + static_cast<double> (spectrum[static_cast<std::size_t> (2 * k + 1)]) * spectrum[static_cast<std::size_t> (2 * k + 1)];
    return power;
}

// Energy within 15 Hz of the strongest bin against all the rest, in dB. The band follows the
// measured peak and not 440 Hz, so a pitch error does not count as noise here, and neither do
// sidebands closer than 15 Hz.
double sineSnrDb (const std::vector<float>& signal)
{
    int size = 0;
    const auto power = middleSpectrum (signal, size);
    // The search starts at bin 1 so that a constant offset is not taken for the sine, yet the
    // index counts from bin 0.
    const auto peak = static_cast<std::size_t> (std::max_element (power.begin() + 1, power.end()) - power.begin());
    const double binHz = rate / size;
    double inside = 0.0, outside = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k)
        (std::fabs ((static_cast<double> (k) - static_cast<double> (peak)) * binHz) <= 15.0 ? inside : outside) += power[k];
    // The floor keeps the division finite when nothing lies outside the band. An outside energy of
    // a thousandth of the inside gives 30 dB.
    return 10.0 * std::log10 (inside / std::max (outside, 1e-30));
}

// Mean share of a hit's energy that lies within 5 ms of its expected place, out of 30 ms to either
// side. A steady sound scores about 1/6, as 10 of 60 ms count; the unprocessed hits, with their
// 5.6 ms amplitude decay, come near 0.83. Energy smeared away from the onset lowers the score.
double transientScore (const std::vector<float>& signal, const std::vector<std::size_t>& onsets, double stretch)
{
    double sum = 0.0;
    int hits = 0;
    const double near = 0.005 * rate, wide = 0.030 * rate;
    for (std::size_t onset : onsets)
    {
        const double centre = static_cast<double> (onset) * stretch;
        // A hit whose window would leave the signal is skipped, not cut, since a partial window
        // would change the share.
        if (centre + wide >= static_cast<double> (signal.size()) || centre < wide)
            continue;
        double a = 0.0, b = 0.0;
        for (double t = centre - wide; t < centre + wide; t += 1.0)
        {
            const double e = static_cast<double> (signal[static_cast<std::size_t> (t)]) * signal[static_cast<std::size_t> (t)];
            b += e;
            if (std::fabs (t - centre) <= near)
                a += e;
        }
        // A silent window has no share to take and stays out of the mean; with no hit left the
        // score is 0.
        if (b > 0.0)
        {
            sum += a / b;
            ++hits;
        }
    }
    return hits > 0 ? sum / hits : 0.0;
}

// Writes 32-bit float samples after a 44-byte header. There must be at least one channel, and all
// must be as long as the first, whose length sets the frame count. Numbers go out in the machine's
// own byte order, which has to be little-endian for this format.
void writeWav (const std::filesystem::path& path, const Channels& channels)
{
    std::ofstream file (path, std::ios::binary);
    const auto frames = static_cast<uint32_t> (channels[0].size());
    const auto numChannels = static_cast<uint16_t> (channels.size());
    const uint32_t dataBytes = frames * numChannels * 4u;
    auto put32 = [&] (uint32_t v) { file.write (reinterpret_cast<const char*> (&v), 4); };
    auto put16 = [&] (uint16_t v) { file.write (reinterpret_cast<const char*> (&v), 2); };
    file.write ("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 bytes for WAVE, 24 for the format
    // chunk, 8 for the head of the data chunk, then the samples.
    put32 (36u + dataBytes);
    file.write ("WAVEfmt ", 8);
    put32 (16u);
    put16 (3u); // IEEE float
    put16 (numChannels);
    put32 (static_cast<uint32_t> (rate));
    // Bytes per second, 44100 x 2 x 4 = 352800 for stereo.
    put32 (static_cast<uint32_t> (rate) * numChannels * 4u);
    put16 (static_cast<uint16_t> (numChannels * 4u));
    put16 (32u);
    file.write ("data", 4);
    put32 (dataBytes);
    // Frames outside and channels inside gives the interleaved order the format needs.
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& c : channels)
            file.write (reinterpret_cast<const char*> (&c[i]), 4);
}

// ---- renderers ----

/** A vocoder driven directly: stereo, analysis hop N/8, one call per hop; the fixed delay of
    the frame pipeline is removed from the output. */
template <typename Vocoder>
Render renderVocoder (const std::vector<float>& signal, double stretch)
{
    constexpr int N = 4096, a = N / 8;
    // Only whole hops are possible, so s / a can differ a little from the request: 0.8 gives
    // 409.6, rounded to 410, which is a ratio of 0.8008. That ratio, not stretch, goes to
    // setParameters.
    const int s = static_cast<int> (std::lround (a * stretch));
    auto vocoder = std::make_unique<Vocoder>();
    vocoder->init (N, a, s, 1.0f, 2);
    vocoder->reset();
    vocoder->setParameters (N, a, s, static_cast<float> (s) / a);
    // The 2 N / a + 2 hops beyond the signal, 18 here, run on silence so that the frames still
    // inside the pipeline come out. Eight seconds at 44100 Hz take 689 + 18 = 707 hops.
    const int hops = static_cast<int> (signal.size()) / a + 2 * N / a + 2; // the delay flushed out
    // At stretch 1 this is 4096 - 512 = 3584 frames, at stretch 2 it is 6144 - 1024 = 5120.
    const int delay = static_cast<int> (N / 2.0 * (1.0 + static_cast<double> (s) / a)) - s;
    Render render;
    Channels out (2, std::vector<float> (static_cast<std::size_t> (hops * s)));
    std::vector<float> silence (static_cast<std::size_t> (a), 0.0f);
    for (int hop = 0; hop < hops; ++hop)
    {
        const std::size_t at = static_cast<std::size_t> (hop * a);
        // A hop that would read past the end is replaced by silence as a whole, so a last part
        // shorter than 512 frames is not fed.
        const float* channel = at + static_cast<std::size_t> (a) <= signal.size() ? signal.data() + at : silence.data();
        const float* in[] = { channel, channel };
        float* o[] = { out[0].data() + hop * s, out[1].data() + hop * s };
        render.timer.time ([&] {
            // All ten steps, five stages for two channels, belong to one timed call, so the
            // slowest call is the cost of a whole hop and not of one stage.
            for (int step = 0; step < 10; ++step)
            {
                // The two vocoders take different parameter lists; if constexpr drops the call
                // that does not fit the class being compiled.
                if constexpr (std::is_same_v<Vocoder, CPhaseVocoderV3>)
                    vocoder->process (in, nullptr, o, step);
                else
                    vocoder->process (in, o, step);
            }
        }, s);
    }
    // Cuts off the delay and what follows the stretched signal length, so that a hit from frame n
    // can be looked for at n times the stretch.
    const std::size_t wanted = static_cast<std::size_t> (static_cast<double> (signal.size()) * stretch);
    for (auto& c : out)
        render.output.emplace_back (c.begin() + delay, c.begin() + delay + static_cast<long> (wanted));
    return render;
}

/** An engine from one of the factories (generation 2 or 3), 128-frame blocks: one call =
    getInputFramesNeeded + processFrames, then the flush. pitch comes back as the engine
    realised it. */
struct EngineChoice
{
    // generation picks the factory and mode is handed to it. The same mode number names another
    // engine in the other generation: in main's list 4 is Mono V3 in generation 3 and Solo tracked
    // in generation 2.
    int generation, mode;
};

// Shared by both generations, whose engines offer the same method names. It sets the engine up,
// feeds it until the input runs short and then flushes it; creating and destroying the engine
// stays with renderEngine.
template <typename Engine>
Render renderWith (Engine* engine, const std::vector<float>& signal, double& stretch, float& pitch, bool fitStretch)
{
    constexpr int block = 128;
    Render render;
    engine->setFormantFactor (1.0f);
    if (fitStretch)
    {
        // The fitted stretch comes back through a float and is copied to the caller, who needs it
        // to know where each hit of the input now lies. In the other branch the pitch is the value
        // that gets fitted.
        auto realised = static_cast<float> (stretch);
        engine->setStretchPitchFitStretch (realised, pitch, false);
        stretch = realised;
    }
    else
        engine->setStretchPitchFitPitch (static_cast<float> (stretch), pitch, false);
    // Two channels exist from the start, so an engine that stops at once returns channels without
    // samples, while a failed creation returns no channels.
    render.output.assign (2, {});
    std::vector<float> left (block), right (block);
    float* out[] = { left.data(), right.data() };
    std::size_t consumed = 0;
    for (;;)
    {
        int need = 0, result = 0;
        // A return inside the lambda leaves only the lambda, so this flag carries the end of the
        // input out to the loop.
        bool ended = false;
        render.timer.time ([&] {
            need = engine->getInputFramesNeeded (block);
            // A negative count ends the feeding, and so does a count larger than what remains: the
            // last frames are not padded with zeros but left out.
            if (need < 0 || consumed + static_cast<std::size_t> (need) > signal.size())
            {
                ended = true;
                return;
            }
            // The mono signal feeds both channels; the measures further down read channel 0 only.
            const float* in[] = { signal.data() + consumed, signal.data() + consumed };
            result = engine->processFrames (in, need, out);
        }, block);
        if (ended || result != 0)
            break;
        consumed += static_cast<std::size_t> (need);
        render.output[0].insert (render.output[0].end(), left.begin(), left.end());
        render.output[1].insert (render.output[1].end(), right.begin(), right.end());
    }
    // A negative frame count ends the flush. Zero does not, it only adds nothing, so the guard
    // bounds the number of calls.
    for (int guard = 0; guard < 100000; ++guard)
    {
        int frames = 0;
        render.timer.time ([&] { frames = engine->flushOutput (out); }, block);
        if (frames < 0)
            break;
        render.output[0].insert (render.output[0].end(), left.begin(), left.begin() + frames);
        render.output[1].insert (render.output[1].end(), right.begin(), right.begin() + frames);
    }
    return render;
}

/** fitStretch: the pitch kept exact and the stretch fitted to the engine's hops (written back
    to stretch), as the player renders a loop; otherwise the stretch kept and the pitch fitted. */
Render renderEngine (EngineChoice choice, const std::vector<float>& signal, double& stretch, float& pitch, bool fitStretch)
{
    constexpr int block = 128;
    if (choice.generation == 3)
    {
        CDuctaraProV3If* engine = nullptr;
        // Any result but 0 gives an empty Render, which the tables and main skip.
        if (CDuctaraProV3If::createInstance (engine, block, 2, static_cast<float> (rate), choice.mode, 0.1f) != 0)
            return {};
        auto render = renderWith (engine, signal, stretch, pitch, fitStretch);
        // The render holds its own copies of the samples, so the engine can go before the render
        // is returned.
        CDuctaraProV3If::destroyInstance (engine);
        return render;
    }
    CDuctaraProIf* engine = nullptr;
    if (CDuctaraProIf::createInstance (engine, block, 2, static_cast<float> (rate), choice.mode) != 0)
        return {};
    auto render = renderWith (engine, signal, stretch, pitch, fitStretch);
    CDuctaraProIf::destroyInstance (engine);
    return render;
}

// Takes stretch by value, so the caller's number stays as it is. pitch goes in as the request and
// comes back as realised.
Render renderEngine (EngineChoice choice, const std::vector<float>& signal, double stretch, float& pitch)
{
    return renderEngine (choice, signal, stretch, pitch, false);
}

// One row of the basic table. pitch is the request and writtenPitch what the engine made of it.
// steadyWorstMicroseconds stays 0 without repeats, and the two vowel fields stay 0 where the vowel
// was not rendered or came out too short to measure.
struct Result
{
    std::string engine;
    double stretch, pitch, writtenPitch;
    double realtime, worstMicroseconds, steadyWorstMicroseconds, centsError, snrDb, transient, vowelCents, vowelLevelDb;
};

// Sorts its own copy, so the caller's order is kept. An even count takes the mean of the middle
// two: 1, 2, 4, 9 gives 3.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Named
{
    EngineChoice choice;
    const char* name;
};

// Modes 0 and 1 of either generation, which are Pro V3, Efficient V3, Pro and Transient in main's
// list.
bool highQuality (const Named& e)
{
    return (e.choice.generation == 3 && e.choice.mode <= 1) || (e.choice.generation == 2 && e.choice.mode <= 1);
}

/** The decay hole per engine and setting: worst and median over the hits of each kind. */
void decayTable (const Named* engines, std::size_t count, const std::function<bool (const std::string&)>& wanted)
{
    using namespace velorin::test;
    std::vector<DrumHit> hits;
    const auto drums = makeDrumPattern (rate, 2, hits);
    const double stretches[] = { 0.5, 0.8, 1.0, 1.25, 1.5, 2.0 };
    const double semitones[] = { -5.0, 0.0, 3.0, 7.0 };
    std::printf ("\nDecay hole (dB the envelope after a hit falls below the input's, stretched; two bars of kick, snare, hat):\n");
    std::printf ("\n| engine | stretch | semitones | kick worst | kick median | snare worst | snare median | hat worst | hat median |\n");
    std::printf ("|---|---|---|---|---|---|---|---|---|\n");
    for (std::size_t e = 0; e < count; ++e)
    {
        if (! highQuality (engines[e]) || ! wanted (engines[e].name))
            continue;
        double worstOfAll = 0.0;
        for (double stretch : stretches)
            for (double st : semitones)
            {
                // Set anew for each setting, because renderEngine overwrites it with the realised
                // pitch.
                float pitch = static_cast<float> (std::pow (2.0, st / 12.0));
                const auto render = renderEngine (engines[e].choice, drums, stretch, pitch);
                if (render.output.empty())
                    continue;
                const auto holes = decayHoles (drums, render.output[0], hits, stretch, rate);
                std::vector<double> byKind[3];
                // holes needs one entry per hit in the order of hits, since the same index finds
                // the kind. The kinds serve as array indices and follow the column order kick,
                // snare, hat.
                for (std::size_t h = 0; h < hits.size(); ++h)
                    byKind[hits[h].kind].push_back (holes[h]);
                std::printf ("| %s | %.2f | %+.0f |", engines[e].name, stretch, st);
                for (const auto& k : byKind)
                {
                    // Each kind needs at least one hit here, as an empty list has no largest
                    // element to read.
                    const double worst = *std::max_element (k.begin(), k.end());
                    worstOfAll = std::max (worstOfAll, worst);
                    std::printf (" %.1f | %.1f |", worst, median (k));
                }
                std::printf ("\n");
            }
        std::printf ("| %s | all | all | worst of all: %.1f dB | | | | | |\n", engines[e].name, worstOfAll);
    }
}

/** Per mode over the grid: how each hit keeps its level, its onset and its decay. Clicks of
    0.8 about every half second, a loop's beat bursts (at pitch 0 only, kept exact with the stretch
    fitted to the hops, as the player renders a loop: they lie at the Nyquist frequency, which
    any resampling between samples takes out), kicks and snares in silence and the two-bar drum pattern; per setting
    the worst over the hits (dB or ms, signed where the sign tells which way), and a last line
    counting the settings within the goals. */
void hitTable (const Named* engines, std::size_t count, const std::function<bool (const std::string&)>& wanted)
{
    using namespace velorin::test;
    struct Signal
    {
        const char* name;
        std::vector<float> samples;
        std::vector<DrumHit> hits;
    };
    // The place in this list matters further down, where signals are told apart by address: 0 and
    // 4 are the clicks, 1 and 2 the kicks and snares alone, 3 the full pattern. Moving an entry
    // means changing those tests.
    std::vector<Signal> signals (5);
    std::vector<DrumHit> patternHits;
    const auto pattern = makeDrumPattern (rate, 2, patternHits);
    {
        // Half a second and 97 frames apart: the clicks fall at places spread over the analysis
        // hop, as the beats of a loop do (a frame-based stretch sums each one differently).
        const auto period = static_cast<std::size_t> (0.5 * rate) + 97;
        signals[0] = { "click", makeClicks (8 * period, period, period / 2, 0.8f, 5), {} };
        // These places must match the ones given to makeClicks: with a period of 22147 frames at
        // 44100 Hz they are 11073, 33220 and so on, eight in all.
        for (std::size_t at = period / 2; at < 8 * period; at += period)
            signals[0].hits.push_back ({ at - 2, DrumHit::kick }); // the pulse starts 2 frames before its centre
    }
    signals[1].name = "kicks";
    // The samples are returned and the hits that go with them come back through the last argument,
    // so this signal lists only its own hits.
    signals[1].samples = hitsOfKind (pattern, patternHits, DrumHit::kick, signals[1].hits);
    signals[2].name = "snares";
    signals[2].samples = hitsOfKind (pattern, patternHits, DrumHit::snare, signals[2].hits);
    signals[3] = { "pattern", pattern, patternHits };
    {
        // A loop's beat clicks (88-frame bursts of alternating sign from 0.8, 26460 frames apart:
        // 100 bpm), counted with the clicks.
        constexpr std::size_t beat = 26460, burst = 88;
        signals[4] = { "bursts", std::vector<float> (9 * beat, 0.0f), {} };
        // Eight bursts fit: the first starts at frame 13230 and the last at 198450, each with a
        // full beat of room behind it.
        for (std::size_t at = beat / 2; at + beat <= signals[4].samples.size(); at += beat)
        {
            // The level falls in a straight line from 0.8 to 0.8 / 88, about 0.009, while the sign
            // flips with each frame.
            for (std::size_t i = 0; i < burst; ++i)
                signals[4].samples[at + i] = 0.8f * (1.0f - static_cast<float> (i) / burst) * (i % 2 != 0 ? -1.0f : 1.0f);
            signals[4].hits.push_back ({ at, DrumHit::kick });
        }
    }

    // The grid, and 5/6 (a loop of 100 bpm played at 120).
    const double stretches[] = { 0.5, 0.8, 5.0 / 6.0, 1.0, 1.25, 1.5, 2.0 };
    const double semitones[] = { -5.0, 0.0, 3.0, 7.0 };
    // Keeps the value farther from zero together with its sign: +1.0 held against -2.0 becomes
    // -2.0, so the table shows which way a level moved.
    const auto worse = [] (double& held, double v) {
        if (std::fabs (v) > std::fabs (held))
            held = v;
    };
    for (std::size_t e = 0; e < count; ++e)
    {
        if (engines[e].choice.generation != 3 || engines[e].choice.mode > 1 || ! wanted (engines[e].name))
            continue;
        std::printf ("\nHits, %s: level (output against input, dB: peak, energy over the first 20 ms), equal hits' "
                     "spread (clicks, kicks), the top sample over the input's peak, onset (ms against the stretched place), "
                     "pre-echo (dB against the hit, in silence: the envelope's excess over the stretched input's, and the "
                     "largest sample from 30 ms to 1 ms before the hit's place against the hit's), decay (dB either way from the stretched input envelope, each "
                     "normalised to its peak, worst (median)); click, kick and snare levels in silence and in the "
                     "pattern, decay in the pattern:\n", engines[e].name);
        std::printf ("\n| stretch | semitones | click peak | click 20 ms | kick peak | kick 20 ms | snare peak | snare 20 ms "
                     "| spread | top | onset ms | pre-echo | pre-echo samples | kick decay | snare decay | hat decay |\n");
        std::printf ("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        int levelsMet = 0, decaysMet = 0, onsetsMet = 0, settings = 0;
        for (double stretch : stretches)
            for (double st : semitones)
            {
                // The maxima in dB start at -200, low enough for measured values to replace them;
                // starting at 0 would hide every negative result. The signed values start at 0 and
                // move away from it.
                double peak[3] {}, energy[3] {}, spread = 0.0, top = -200.0, onset = 0.0, preEcho = -200.0, preEchoSamples = -200.0;
                std::vector<double> decay[3];
                for (const auto& signal : signals)
                {
                    if (&signal == &signals[4] && st != 0.0)
                        continue;
                    float pitch = static_cast<float> (std::pow (2.0, st / 12.0));
                    // Stays equal to stretch except for the bursts, where the engine writes the
                    // fitted stretch into it. Hit places are computed from played, so the fitting
                    // to whole hops is not read as an onset error.
                    double played = stretch;
                    const auto render = renderEngine (engines[e].choice, signal.samples, played, pitch, &signal == &signals[4]);
                    if (render.output.empty())
                        continue;
                    const auto& out = render.output[0];
                    float inTop = 0.0f, outTop = 0.0f;
                    for (float v : signal.samples)
                        inTop = std::max (inTop, std::fabs (v));
                    for (float v : out)
                        outTop = std::max (outTop, std::fabs (v));
                    // Largest output sample over largest input sample; a ratio of 1.19 is about
                    // +1.5 dB, the limit in the goals below. The input must not be silent.
                    top = std::max (top, 20.0 * std::log10 (std::max (outTop, 1e-9f) / inTop));
                    const auto levels = hitLevels (signal.samples, out, signal.hits, played, rate);
                    const bool isClick = &signal == &signals[0] || &signal == &signals[4];
                    // Largest absolute output sample from frame from up to but not including to.
                    // Both ends are clamped to the output, so a window reaching over an edge is
                    // shortened and one wholly outside gives 0.
                    const auto largest = [&] (double from, double to) {
                        float m = 0.0f;
                        for (auto i = static_cast<std::size_t> (std::max (from, 0.0)); i < std::min (static_cast<std::size_t> (std::max (to, 0.0)), out.size()); ++i)
                            m = std::max (m, std::fabs (out[i]));
                        return static_cast<double> (m);
                    };
                    // The pattern is left out, because there the sound of an earlier hit can fill
                    // the time before the next one and would read as pre-echo.
                    for (std::size_t h = 0; &signal != &signals[3] && h < signal.hits.size(); ++h)
                    {
                        const double at = static_cast<double> (signal.hits[h].at) * played;
                        // The window before the hit stops 1 ms short of its place, so an onset a
                        // few frames early is not counted. A sample of 0.001 before a hit of 0.8
                        // gives -58 dB.
                        const double hit = largest (at, at + 0.010 * rate), before = largest (at - 0.030 * rate, at - 0.001 * rate);
                        if (hit > 0.0)
                            preEchoSamples = std::max (preEchoSamples, 20.0 * std::log10 (std::max (before, 1e-9) / hit));
                    }
                    // Only kicks and snares have level columns, so the pattern's hats add nothing
                    // to peak and energy.
                    for (int kind : { 0, 1 })
                    {
                        double low = 1e9, high = -1e9;
                        for (std::size_t h = 0; h < levels.size(); ++h)
                        {
                            // Stands before the test of the kind, so the onset covers the hats of
                            // the pattern too. The largest deviation keeps its sign.
                            onset = std::fabs (levels[h].onsetMs) > std::fabs (onset) ? levels[h].onsetMs : onset;
                            if (&signal != &signals[3])
                                preEcho = std::max (preEcho, levels[h].preEchoDb);
                            if (signal.hits[h].kind != kind)
                                continue;
                            // Clicks and bursts carry the kick kind but share column 0; kicks go
                            // to 1 and snares to 2. Kicks alone and kicks in the pattern feed the
                            // same column, and so do the snares.
                            const int column = isClick ? 0 : kind + 1;
                            worse (peak[column], levels[h].peakDb);
                            worse (energy[column], levels[h].energyDb);
                            // Snares are noise, a new stretch of it each: clicks and kicks are the equal hits.
                            if (isClick || kind == DrumHit::kick)
                            {
                                low = std::min (low, levels[h].peakDb);
                                high = std::max (high, levels[h].peakDb);
                            }
                        }
                        // low and high start crossed over, so this holds only once a click or kick
                        // was seen. Peaks of +0.5 and -0.3 dB give a spread of 0.8. Each signal is
                        // compared within itself, and the widest spread is kept.
                        if (high >= low)
                            spread = std::max (spread, high - low);
                        // Clicks and bursts have no hits of the second kind, so another pass would
                        // add nothing.
                        if (isClick)
                            break;
                    }
                    if (&signal == &signals[3])
                    {
                        // stretch equals played here, since only the bursts have their stretch
                        // fitted.
                        const auto deviations = decayDeviations (signal.samples, out, signal.hits, stretch, rate);
                        for (std::size_t h = 0; h < deviations.size(); ++h)
                            decay[signal.hits[h].kind].push_back (deviations[h]);
                    }
                }
                std::printf ("| %.2f | %+.0f |", stretch, st);
                // The level goal needs all of these at once: equal hits within 1 dB of each other,
                // a top sample at most 1.5 dB over the input's, and each peak and energy column
                // within 1.5 dB either way.
                bool levelOk = spread <= 1.0 && top <= 1.5;
                for (int k = 0; k < 3; ++k)
                {
                    std::printf (" %+.1f | %+.1f |", peak[k], energy[k]);
                    levelOk = levelOk && std::fabs (peak[k]) <= 1.5 && std::fabs (energy[k]) <= 1.5;
                }
                std::printf (" %.1f | %+.1f | %+.1f | %.0f | %.0f |", spread, top, onset, preEcho, preEchoSamples);
                bool decayOk = true;
                for (int k = 0; k < 3; ++k)
                {
                    const double worst = decay[k].empty() ? 0.0 : *std::max_element (decay[k].begin(), decay[k].end());
                    // Hats may deviate by 5 dB, kicks and snares by 3; one kind over its limit
                    // fails the whole setting.
                    decayOk = decayOk && worst <= (k == DrumHit::hat ? 5.0 : 3.0);
                    std::printf (" %.1f (%.1f) |", worst, median (decay[k]));
                }
                std::printf ("\n");
                ++settings;
                // A bool adds 0 or 1, so each counter ends as the number of settings that met its
                // goal.
                levelsMet += levelOk;
                decaysMet += decayOk;
                onsetsMet += std::fabs (onset) <= 2.0 && preEcho <= -30.0;
            }
        std::printf ("\n%s: level within the goals at %d of %d settings, decay at %d, onset and pre-echo at %d\n",
                     engines[e].name, levelsMet, settings, decaysMet, onsetsMet);
    }
}

/** Partials against the rest on a sustained chord of pure tones and of eight-partial tones, per
    engine, at stretch 1.5 and +3 semitones and a few other settings. */
void chordTable (const Named* engines, std::size_t count, const std::function<bool (const std::string&)>& wanted)
{
    using namespace velorin::test;
    const std::vector<double> notes { 261.63, 329.63, 392.00, 493.88 };
    const struct { double stretch, semitones; } settings[] = { { 1.5, 3.0 }, { 1.0, 3.0 }, { 1.5, 0.0 }, { 0.8, -5.0 }, { 2.0, 7.0 } };
    for (int partials : { 1, 8 })
    {
        const auto chord = makeChord (notes, partials, rate, static_cast<std::size_t> (signalSeconds * rate));
        // The ratio of the input itself comes first, as the mark to read the engines' ratios
        // against.
        std::printf ("\nChord C E G B, %d partial(s) each: energy within 1 %% of the expected partials against the rest "
                     "(input %.1f dB)\n", partials, partialsToRestDb (chord, notes, partials, 1.0, rate));
        std::printf ("\n| engine | stretch | semitones | partials/rest dB | x-realtime |\n|---|---|---|---|---|\n");
        for (std::size_t e = 0; e < count; ++e)
        {
            if (! highQuality (engines[e]) || ! wanted (engines[e].name))
                continue;
            for (const auto& s : settings)
            {
                float pitch = static_cast<float> (std::pow (2.0, s.semitones / 12.0));
                const auto render = renderEngine (engines[e].choice, chord, s.stretch, pitch);
                if (render.output.empty())
                    continue;
                // pitch now holds the realised value, so the partials are looked for where the
                // engine put them and its rounding is not counted as lost energy. This works only
                // after renderEngine has run.
                std::printf ("| %s | %.2f | %+.0f | %.1f | %.0f |\n", engines[e].name, s.stretch, s.semitones,
                             partialsToRestDb (render.output[0], notes, partials, pitch, rate),
                             render.timer.outputFrames / rate / std::max (render.timer.total, 1e-9));
            }
        }
    }
}
} // namespace

using namespace velorin::test;

int main (int argc, char** argv)
{
    // A missing or empty first argument selects the default, so an empty one lets the later
    // arguments be given without naming a folder.
    const std::filesystem::path folder = argc > 1 && argv[1][0] != '\0' ? std::filesystem::path (argv[1])
                                                  : std::filesystem::path (argv[0]).parent_path() / "stretch-renders";
    std::filesystem::create_directories (folder);
    // Has to stay ahead of the signals below, which are built from rate. Text that is no number
    // reads as 0 and is raised to 8000.
    if (argc > 2)
        rate = std::clamp (std::atof (argv[2]), 8000.0, 384000.0);
    const std::string only = argc > 3 ? argv[3] : "";
    // Text that is no number reads as 0 and becomes 1, which means no extra renders.
    const int repeats = argc > 4 ? std::clamp (std::atoi (argv[4]), 1, 9) : 1;
    const std::string measures = argc > 5 ? argv[5] : "";
    const auto measured = [&] (const std::string& name) {
        return measures.empty() || ("," + measures + ",").find ("," + name + ",") != std::string::npos;
    };
    // A comma-separated list of engine names, or everything.
    const auto wanted = [&] (const std::string& name) {
        // The commas put around both sides let only whole names match: without them Pro would also
        // be found in Pro V3. A space next to a comma counts as part of the name.
        return only.empty() || ("," + only + ",").find ("," + name + ",") != std::string::npos;
    };
    // measure reads this through its reference capture, and the engine loop sets it before each
    // engine's cases. It is still false while the bare vocoders run.
    bool vowelToo = false;
    const auto vowel = psola::makeVowelTone (vowelHz, rate, static_cast<std::size_t> (signalSeconds * rate));
    const auto sine = sineSignal();
    std::vector<std::size_t> onsets;
    const auto hits = hitSignal (onsets);
    // The score of the untouched hits is the mark to hold the scores of the renders against.
    std::printf ("input transient score %.3f\n", transientScore (hits, onsets, 1.0));

    std::vector<Result> results;
    // Renders the sine and the hits through the callback, adds one Result and writes two WAV
    // files. The callback receives the requested pitch and may overwrite it with the realised one.
    auto measure = [&] (const std::string& name, double stretch, double requestedPitch,
                        const std::function<Render (const std::vector<float>&, float&)>& render) {
        float written = static_cast<float> (requestedPitch);
        auto sineRender = render (sine, written);
        // A fresh copy of the request, because written may already hold the pitch that came back
        // with the sine.
        float ignored = static_cast<float> (requestedPitch);
        auto hitRender = render (hits, ignored);
        // Without an engine or without samples the case leaves no row and no file.
        if (sineRender.output.empty() || sineRender.output[0].empty())
            return;
        Result r { name, stretch, requestedPitch, written, 0, 0, 0, 0, 0, 0, 0, 0 };
        const double cpu = sineRender.timer.total + hitRender.timer.total;
        // Speed is taken over both renders together: 16 s of output in 0.1 s of CPU time is 160 x
        // realtime.
        const double seconds = (sineRender.timer.outputFrames + hitRender.timer.outputFrames) / rate;
        r.realtime = seconds / std::max (cpu, 1e-9);
        r.worstMicroseconds = 1e6 * std::max (sineRender.timer.worst, hitRender.timer.worst);
        if (repeats > 1)
        {
            // The same sine render again: identical calls, so each call's fastest run is its cost.
            std::vector<CallTimer> timers { sineRender.timer };
            // The first render is already in the list, so repeats of 3 makes two more and compares
            // three runs.
            for (int i = 1; i < repeats; ++i)
            {
                float again = static_cast<float> (requestedPitch);
                timers.push_back (render (sine, again).timer);
            }
            r.steadyWorstMicroseconds = 1e6 * steadyWorst (timers);
        }
        const auto& out = sineRender.output[0];
        const std::size_t middle = out.size() / 2;
        // Against the pitch the engine realised (it quantises stretch x pitch to whole hops
        // and writes the pitch back).
        const double expectedHz = sineHz * written;
        // If the engine turned a request of 2^(7/12) into 1.5, the sine would be held against 660
        // Hz and not 659.3, so the result is the error left beside the engine's own rounding.
        r.centsError = psola::centsBetween (psola::measureFundamentalHz (out, middle - 16384, 32768, rate, expectedHz), expectedHz);
        r.snrDb = sineSnrDb (out);
        r.transient = transientScore (hitRender.output[0], onsets, stretch);
        if (vowelToo)
        {
            float vowelPitch = static_cast<float> (requestedPitch);
            auto vowelRender = render (vowel, vowelPitch);
            const auto& v = vowelRender.output[0];
            // A shorter vowel leaves both fields at 0. Above 40000 frames the window of 16384
            // around the middle fits.
            if (v.size() > 40000)
            {
                const std::size_t m = v.size() / 2;
                const double hz = vowelHz * vowelPitch;
                r.vowelCents = psola::centsBetween (psola::measureFundamentalHz (v, m - 8192, 16384, rate, hz), hz);
                // Output level against input level, each over 16384 frames around the middle of
                // its signal; half the amplitude reads as -6 dB.
                r.vowelLevelDb = 20.0 * std::log10 (psola::rms (v, m - 8192, 16384) / psola::rms (vowel, vowel.size() / 2 - 8192, 16384));
            }
        }
        results.push_back (r);
        char tag[128];
        std::snprintf (tag, sizeof tag, "%s-s%.2f-p%.3f", name.c_str(), stretch, requestedPitch);
        std::string file = tag;
        // Pro V3 at stretch 1.25 and pitch 1 ends up in Pro_V3-s1.25-p1.000-sine.wav.
        std::replace (file.begin(), file.end(), ' ', '_');
        writeWav (folder / (file + "-sine.wav"), sineRender.output);
        writeWav (folder / (file + "-hits.wav"), hitRender.output);
    };

    const double stretches[] = { 0.5, 0.8, 1.0, 1.25, 2.0, 4.0 };
    // The vocoders driven directly only stretch, so the callback ignores its pitch and the
    // realised pitch stays 1.
    if (wanted ("PV3 vocoder") && measured ("basic"))
        for (double stretch : stretches)
        {
            measure ("PV3 vocoder", stretch, 1.0,
                     [&] (const std::vector<float>& s, float&) { return renderVocoder<CPhaseVocoderV3> (s, stretch); });
            measure ("PV3 low-cost vocoder", stretch, 1.0,
                     [&] (const std::vector<float>& s, float&) { return renderVocoder<CPhaseVocoderV3mobile> (s, stretch); });
        }
    const double pitches[] = { 1.0, std::pow (2.0, -5.0 / 12.0), std::pow (2.0, 7.0 / 12.0) };
    // The numbers are generation and mode. The names are what the third argument is matched
    // against, and the order is the order of the printed rows.
    const Named engines[] = { { { 3, 0 }, "Pro V3" },
                              { { 3, 1 }, "Efficient V3" },
                              { { 3, 2 }, "Efficient V3 low-cost" },
                              { { 3, 3 }, "Mono V3 tracked" },
                              { { 3, 4 }, "Mono V3" },
                              { { 2, 0 }, "Pro" },
                              { { 2, 1 }, "Transient" },
                              { { 2, 2 }, "Efficient" },
                              { { 2, 3 }, "Efficient classic" },
                              { { 2, 4 }, "Solo tracked" },
                              { { 2, 5 }, "Solo" } };
    for (const auto& e : engines)
    {
        if (! wanted (e.name) || ! measured ("basic"))
            continue;
        // Set before the measure calls below, which read it. It picks the two Mono V3 and the two
        // Solo modes.
        vowelToo = (e.choice.generation == 3 && e.choice.mode >= 3) || (e.choice.generation == 2 && e.choice.mode >= 4);
        for (double stretch : stretches)
            for (double pitch : pitches)
                measure (e.name, stretch, pitch, [&, choice = e.choice] (const std::vector<float>& s, float& p) {
                    return renderEngine (choice, s, stretch, p);
                });
    }

    // These three tables make their own renders and print at once, while the basic results
    // collected above are printed after them.
    if (measured ("hits"))
        hitTable (engines, std::size (engines), wanted);
    if (measured ("decay"))
        decayTable (engines, std::size (engines), wanted);
    if (measured ("chord"))
        chordTable (engines, std::size (engines), wanted);
    // Without the basic measure results is empty, and the tables below would consist of headings
    // alone.
    if (! measured ("basic"))
        return 0;

    std::printf ("\nRate %.0f Hz. Pitch error against the realised (written-back) pitch; vowel columns only for the monophonic modes.\n", rate);
    std::printf ("\n| engine | stretch | pitch | realised pitch | x-realtime | worst call us | steady worst us | pitch error cents | sine SNR dB | transient score | vowel cents | vowel level dB |\n");
    std::printf ("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& r : results)
        std::printf ("| %s | %.2f | %.3f | %.4f | %.0f | %.0f | %.0f | %.3f | %.1f | %.3f | %.2f | %.2f |\n", r.engine.c_str(), r.stretch,
                     r.pitch, r.writtenPitch, r.realtime, r.worstMicroseconds, r.steadyWorstMicroseconds, r.centsError, r.snrDb,
                     r.transient, r.vowelCents, r.vowelLevelDb);

    std::printf ("\nMedians over stretch {0.5, 0.8, 1, 1.25, 2} x pitch {1, 2^(-5/12), 2^(7/12)}:\n");
    std::vector<std::string> names;
    // Lists each name once, in the order of its first row, so the medians follow the order of the
    // table.
    for (const auto& r : results)
        if (std::find (names.begin(), names.end(), r.engine) == names.end())
            names.push_back (r.engine);
    for (const auto& name : names)
    {
        std::vector<double> realtime, worst, steady, cents, snr, transient, vowelCents;
        // Stretch 4 appears in the table above but stays out of the medians.
        for (const auto& r : results)
            if (r.engine == name && r.stretch <= 2.0)
            {
                realtime.push_back (r.realtime);
                worst.push_back (r.worstMicroseconds);
                steady.push_back (r.steadyWorstMicroseconds);
                // Absolute values, since errors of +5 and -5 cents would otherwise have a median
                // of 0 and look exact.
                cents.push_back (std::fabs (r.centsError));
                snr.push_back (r.snrDb);
                transient.push_back (r.transient);
                // For engines whose vowel was not rendered these are all 0, so their printed vowel
                // error of 0 is no measurement.
                vowelCents.push_back (std::fabs (r.vowelCents));
            }
        std::printf ("%s: x-realtime %.0f, worst call %.0f us (steady %.0f us), |pitch error| %.3f cents, sine SNR %.1f dB, "
                     "transient score %.3f, |vowel pitch error| %.2f cents\n",
                     name.c_str(), median (realtime), median (worst), median (steady), median (cents), median (snr),
                     median (transient), median (vowelCents));
    }
    return 0;
}
