// jack-capture [options] OUTPUT.wav PORT...
//
// Connects one input of its own to each named output port of the JACK server, records them for a
// while and writes a 32-bit float WAV with one channel per port. Counts the server's xruns, those
// while recording apart from those before (connecting, settling), and prints, at the end, one line
// of "key=value" figures:
//   frames=<recorded> rate=<Hz> xruns=<count> first_sound=<unix seconds of the first sample above
//   the silence threshold, or -1> xruns_before=<count between activation and the recording's
//   start> xrun_times=<seconds into the recording of each xrun counted, comma-separated, or ->
// Exit code 0 when recorded and written, 1 on any failure (message on standard error), 2 on a
// usage error. Never starts a server (JackNoStartServer): JACK_DEFAULT_SERVER or --server name it.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* usage =
    "usage: jack-capture [--seconds S] [--wait S] [--server NAME] [--name CLIENT] OUTPUT.wav PORT...\n"
    "  --seconds S     record S seconds (default 10), from the first block once the graph settled\n"
    "  --wait S        wait up to S seconds for the ports to appear (default 10)\n"
    "  --server NAME   the JACK server to talk to (default: JACK_DEFAULT_SERVER or the default)\n"
    "  --name CLIENT   the client name (default jack-capture)\n"
    "  --settle N      start recording after N process cycles without an xrun since connecting\n"
    "                  (default 32; 0 starts at once)\n";

// A sample at or above this magnitude counts as sound (about -80 dBFS).
constexpr float silenceThreshold = 1.0e-4f;

struct Capture
{
    std::vector<jack_port_t*> ports;
    jack_ringbuffer_t* ring = nullptr;
    std::atomic<bool> recording { false };
    std::atomic<bool> done { false };
    std::atomic<bool> overflow { false };
    std::atomic<int> xruns { 0 };
    std::atomic<int> xrunsBefore { 0 };
    std::atomic<long long> cycles { 0 };          // process calls since activation
    std::atomic<long long> lastUnsettledCycle { 0 }; // the cycle of the last connection or early xrun
    std::atomic<long long> recordingStartNs { 0 };
    static constexpr int maxXrunTimes = 64;
    std::atomic<long long> xrunTimesNs[maxXrunTimes] {};
    std::atomic<long long> firstSoundNs { -1 };
    long long framesWanted = 0;
    int rate = 44100;
    long long framesRecorded = 0; // process thread only until done
    std::vector<float> interleaved; // sized once before activation
};

long long nowNs()
{
    timespec t {};
    clock_gettime (CLOCK_REALTIME, &t);
    return (long long) t.tv_sec * 1000000000LL + t.tv_nsec;
}

int process (jack_nframes_t frames, void* arg)
{
    auto& c = *static_cast<Capture*> (arg);
    c.cycles++;

    // The first sound is looked for from the first connected block on, recording or not.
    for (std::size_t ch = 0; ch < c.ports.size() && c.firstSoundNs.load (std::memory_order_relaxed) < 0; ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (c.ports[ch], frames));

        for (jack_nframes_t i = 0; i < frames; ++i)
            if (std::fabs (in[i]) >= silenceThreshold)
            {
                // The block is handed over about now; the sample lies (frames - i) samples before its end.
                c.firstSoundNs = nowNs() - (long long) ((double) (frames - i) * 1.0e9 / (double) c.rate);
                break;
            }
    }

    if (! c.recording.load() || c.done.load())
        return 0;

    const auto channels = c.ports.size();
    const auto wanted = (jack_nframes_t) std::min<long long> (frames, c.framesWanted - c.framesRecorded);

    if (wanted * channels > c.interleaved.size())
    {
        c.overflow = true;
        c.done = true;
        return 0;
    }

    for (std::size_t ch = 0; ch < channels; ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (c.ports[ch], frames));

        for (jack_nframes_t i = 0; i < wanted; ++i)
        {
            c.interleaved[i * channels + ch] = in[i];
        }
    }

    const auto bytes = wanted * channels * sizeof (float);

    if (jack_ringbuffer_write_space (c.ring) < bytes)
        c.overflow = true;
    else
        jack_ringbuffer_write (c.ring, reinterpret_cast<const char*> (c.interleaved.data()), bytes);

    c.framesRecorded += wanted;

    if (c.framesRecorded >= c.framesWanted)
        c.done = true;

    return 0;
}

int xrun (void* arg)
{
    auto& c = *static_cast<Capture*> (arg);

    if (! c.recording.load())
    {
        c.xrunsBefore++;
        c.lastUnsettledCycle = c.cycles.load();
        return 0;
    }

    const auto index = c.xruns++;

    if (index < Capture::maxXrunTimes)
        c.xrunTimesNs[index] = nowNs() - c.recordingStartNs.load();

    return 0;
}

void put32 (std::FILE* f, std::uint32_t v)
{
    const unsigned char b[4] = { (unsigned char) v, (unsigned char) (v >> 8), (unsigned char) (v >> 16), (unsigned char) (v >> 24) };
    std::fwrite (b, 1, 4, f);
}

void put16 (std::FILE* f, std::uint16_t v)
{
    const unsigned char b[2] = { (unsigned char) v, (unsigned char) (v >> 8) };
    std::fwrite (b, 1, 2, f);
}

/** Writes an IEEE float WAV (format 3) of the interleaved samples; false on any write error. */
bool writeWav (const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    std::FILE* f = std::fopen (path.c_str(), "wb");

    if (f == nullptr)
        return false;

    const auto dataBytes = (std::uint32_t) (samples.size() * sizeof (float));
    std::fwrite ("RIFF", 1, 4, f);
    put32 (f, 36 + dataBytes);
    std::fwrite ("WAVEfmt ", 1, 8, f);
    put32 (f, 16);
    put16 (f, 3); // IEEE float
    put16 (f, (std::uint16_t) channels);
    put32 (f, (std::uint32_t) rate);
    put32 (f, (std::uint32_t) (rate * channels * (int) sizeof (float)));
    put16 (f, (std::uint16_t) (channels * (int) sizeof (float)));
    put16 (f, 32);
    std::fwrite ("data", 1, 4, f);
    put32 (f, dataBytes);

    // Little-endian machines only: the samples go out as they lie in memory.
    const bool written = std::fwrite (samples.data(), sizeof (float), samples.size(), f) == samples.size();
    return (std::fclose (f) == 0) && written;
}

std::atomic<bool> interrupted { false };
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0, waitSeconds = 10.0;
    long long settleCycles = 32;
    std::string server, clientName = "jack-capture", output;
    std::vector<std::string> sources;

    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;

        if (a == "-h" || a == "--help") { std::fputs (usage, stdout); return 0; }
        else if (a == "--seconds" && hasValue) seconds = std::atof (argv[++i]);
        else if (a == "--wait" && hasValue) waitSeconds = std::atof (argv[++i]);
        else if (a == "--server" && hasValue) server = argv[++i];
        else if (a == "--name" && hasValue) clientName = argv[++i];
        else if (a == "--settle" && hasValue) settleCycles = std::atoll (argv[++i]);
        else if (! a.empty() && a[0] == '-') { std::fprintf (stderr, "jack-capture: unknown option '%s'\n%s", a.c_str(), usage); return 2; }
        else if (output.empty()) output = a;
        else sources.push_back (a);
    }

    if (output.empty() || sources.empty() || ! (seconds > 0.0) || seconds > 3600.0)
    {
        std::fputs (usage, stderr);
        return 2;
    }

    std::signal (SIGINT, [] (int) { interrupted = true; });
    std::signal (SIGTERM, [] (int) { interrupted = true; });

    const auto options = (jack_options_t) (JackNoStartServer | (server.empty() ? 0 : JackServerName));
    jack_status_t status {};
    jack_client_t* client = server.empty() ? jack_client_open (clientName.c_str(), options, &status)
                                           : jack_client_open (clientName.c_str(), options, &status, server.c_str());

    if (client == nullptr)
    {
        std::fprintf (stderr, "jack-capture: no JACK server answers (status 0x%x)\n", (unsigned) status);
        return 1;
    }

    Capture capture;
    const auto rate = (int) jack_get_sample_rate (client);
    const auto channels = sources.size();
    capture.rate = rate;
    capture.framesWanted = (long long) std::llround (seconds * rate);
    capture.interleaved.resize ((std::size_t) jack_get_buffer_size (client) * channels * 4);
    // Room for two seconds of sound between the process thread and this one.
    capture.ring = jack_ringbuffer_create ((std::size_t) rate * 2 * channels * sizeof (float));

    for (std::size_t ch = 0; ch < channels; ++ch)
    {
        const auto name = "in_" + std::to_string (ch + 1);
        capture.ports.push_back (jack_port_register (client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

        if (capture.ports.back() == nullptr)
        {
            std::fprintf (stderr, "jack-capture: cannot register %s\n", name.c_str());
            return 1;
        }
    }

    jack_set_process_callback (client, process, &capture);
    jack_set_xrun_callback (client, xrun, &capture);

    if (jack_activate (client) != 0)
    {
        std::fputs ("jack-capture: cannot activate the client\n", stderr);
        return 1;
    }

    // The ports may belong to a program that is still starting.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long long) (waitSeconds * 1000));

    for (std::size_t ch = 0; ch < channels; ++ch)
    {
        const auto target = std::string (jack_port_name (capture.ports[ch]));

        while (jack_connect (client, sources[ch].c_str(), target.c_str()) != 0)
        {
            if (std::chrono::steady_clock::now() > waitUntil || interrupted)
            {
                std::fprintf (stderr, "jack-capture: cannot connect %s\n", sources[ch].c_str());
                jack_client_close (client);
                return 1;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    // A new connection changes the server's graph, which may cost a cycle or two. The recording
    // starts once the graph has settled: settleCycles process cycles without an xrun since the
    // last connection (at most waitSeconds more). Only what happens while recording counts in
    // "xruns"; what comes before is "xruns_before".
    capture.lastUnsettledCycle = capture.cycles.load();
    const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long long) (waitSeconds * 1000));

    while (capture.cycles.load() - capture.lastUnsettledCycle.load() < settleCycles && ! interrupted
           && std::chrono::steady_clock::now() < settleUntil)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    capture.recordingStartNs = nowNs();
    capture.recording = true;

    std::vector<float> samples;
    samples.reserve ((std::size_t) capture.framesWanted * channels);
    std::vector<char> chunk (64 * 1024);

    const auto drain = [&] {
        std::size_t available;

        while ((available = jack_ringbuffer_read_space (capture.ring)) >= sizeof (float))
        {
            const auto n = jack_ringbuffer_read (capture.ring, chunk.data(), std::min (available - available % sizeof (float), chunk.size()));
            const auto* f = reinterpret_cast<const float*> (chunk.data());
            samples.insert (samples.end(), f, f + n / sizeof (float));
        }
    };

    while (! capture.done && ! interrupted)
    {
        drain();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    jack_deactivate (client);
    drain();
    const int xruns = capture.xruns;
    jack_client_close (client);
    jack_ringbuffer_free (capture.ring);

    if (capture.overflow)
    {
        std::fputs ("jack-capture: the recording could not keep up\n", stderr);
        return 1;
    }

    if (! writeWav (output, samples, (int) channels, rate))
    {
        std::fprintf (stderr, "jack-capture: cannot write %s\n", output.c_str());
        return 1;
    }

    const auto first = capture.firstSoundNs.load();
    std::string times;

    for (int i = 0; i < std::min (xruns, Capture::maxXrunTimes); ++i)
    {
        char t[32];
        std::snprintf (t, sizeof (t), "%s%.3f", i == 0 ? "" : ",", (double) capture.xrunTimesNs[i].load() / 1.0e9);
        times += t;
    }

    std::printf ("frames=%lld rate=%d xruns=%d first_sound=%s xruns_before=%d xrun_times=%s\n",
                 (long long) (samples.size() / channels), rate, xruns,
                 first < 0 ? "-1" : (std::to_string (first / 1000000000LL) + "." + [&] {
                     char ms[16];
                     std::snprintf (ms, sizeof (ms), "%09lld", first % 1000000000LL);
                     return std::string (ms);
                 }()).c_str(),
                 capture.xrunsBefore.load(), times.empty() ? "-" : times.c_str());
    return interrupted ? 1 : 0;
}
