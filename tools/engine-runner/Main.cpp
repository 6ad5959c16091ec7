// velorin-engine-runner: plays loops through the engine without a window and measures what each
// audio block costs.
//
//   velorin-engine-runner [options] LOOP_FOLDER OUTPUT.wav
//
// The WAV files of LOOP_FOLDER (sorted by name) go into the loop slots in turn, are prepared by the
// engine's sample preparation, then every loop is started through its trigger mailbox and the
// engine renders in blocks of 128 frames (or --block) at 44.1 kHz on a thread of its own, paced as
// an audio device would call it. The render goes to OUTPUT.wav; the report says which tempo path
// ran and gives the CPU time of each block (mean, median, 99th and 99.9th percentile, worst block
// after the first second) and its share of the block's duration.
//
// The run has a home folder of its own (a temporary one, deleted at the end), so its preferences
// (real-time stretching with --realtime-stretch) never reach the user's; the render cache is the
// folder --cache names (kept, so a second run finds its renders) or else one in that home.

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "audio/engine/VelorinMasterChain.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int channels = 2;
constexpr int prepareTimeoutMs = 300000;

struct Options
{
    juce::File loopFolder, output, cacheFolder;
    int loops = 0;        // 0: one slot per file
    int blockFrames = 128;
    bool realtimeStretch = false;
    int generate = 0;     // loops to write into the folder first
    bool varied = false;  // generated loops of varied tempo, rate, channels and bit depth
    bool realistic = false; // generated drum-and-bass loops of 1 to 8 bars, a few at the master tempo
    double seconds = 10.0;
    double masterBpm = 120.0;
    double outputBpm = 0.0; // 0: the master tempo
};

void printUsage()
{
    std::cerr << "usage: velorin-engine-runner [options] LOOP_FOLDER OUTPUT.wav\n"
                 "  --loops N         loop slots to fill, 1 to 72 (default: one per WAV file; files repeat)\n"
                 "  --seconds S       length of the render (default 10)\n"
                 "  --generate N      first write N generated 120 bpm test loops into LOOP_FOLDER\n"
                 "  --generate-varied N  first write N generated loops of 80 to 174 bpm, 44.1 or 48 kHz,\n"
                 "                    mono or stereo, 16 or 24 bits into LOOP_FOLDER (their preparation\n"
                 "                    converts and stretches them)\n"
                 "  --generate-realistic N  first write N generated drum and bass loops of 1 to 8 bars,\n"
                 "                    varied as above, one in ten at 120 bpm (played unprocessed at the\n"
                 "                    default master tempo)\n"
                 "  --master BPM      master tempo (default 120)\n"
                 "  --output-bpm BPM  output tempo (default: the master tempo)\n"
                 "  --realtime-stretch  play a tempo difference with the real-time master stretch (default:\n"
                 "                    off, as in the default preferences: the loops are rendered at the\n"
                 "                    output tempo)\n"
                 "  --block N         frames per audio block, 16 to 4096 (default 128)\n"
                 "  --cache DIR       render cache folder (default: a temporary one, so every run is cold)\n";
}

bool parse (int argc, char** argv, Options& options)
{
    juce::StringArray positional;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        const bool hasValue = i + 1 < argc;

        if (argument == "--loops" && hasValue)
            options.loops = juce::String (argv[++i]).getIntValue();
        else if (argument == "--seconds" && hasValue)
            options.seconds = juce::String (argv[++i]).getDoubleValue();
        else if ((argument == "--generate" || argument == "--generate-varied" || argument == "--generate-realistic") && hasValue)
        {
            options.generate = juce::String (argv[++i]).getIntValue();
            options.varied = argument == "--generate-varied";
            options.realistic = argument == "--generate-realistic";
        }
        else if (argument == "--master" && hasValue)
            options.masterBpm = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--output-bpm" && hasValue)
            options.outputBpm = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--realtime-stretch")
            options.realtimeStretch = true;
        else if (argument == "--block" && hasValue)
            options.blockFrames = juce::String (argv[++i]).getIntValue();
        else if (argument == "--cache" && hasValue)
            options.cacheFolder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (argument.startsWith ("--"))
            return false;
        else
            positional.add (argument);
    }

    if (positional.size() != 2)
        return false;

    const auto here = juce::File::getCurrentWorkingDirectory();
    options.loopFolder = here.getChildFile (positional[0]);
    options.output = here.getChildFile (positional[1]);

    if (options.outputBpm <= 0.0)
        options.outputBpm = options.masterBpm;

    return options.loops >= 0 && options.loops <= VelorinEngine::numLoops && options.generate >= 0
           && options.generate <= VelorinEngine::numLoops && options.seconds > 0.0 && options.masterBpm > 0.0
           && options.blockFrames >= 16 && options.blockFrames <= 4096;
}

/** How a generated loop is written: its tempo, rate, channels and bits per sample. */
struct GeneratedLoop
{
    int bpm = 120;
    double rate = sampleRate;
    int channels = 2;
    int bits = 16;
    int bars = 1;
    bool drums = false; // a drum and bass pattern instead of a sine with clicks

    /** The plain set: every loop 120 bpm, 44.1 kHz, stereo, 16 bits. */
    static GeneratedLoop plain() { return {}; }

    /** The varied set: tempos spread over 80 to 174 bpm (a step of 13 walks all 95 of them),
        44.1 and 48 kHz, mono and stereo, 16 and 24 bits in turn. */
    static GeneratedLoop varied (int index)
    {
        constexpr int slowest = 80, tempos = 95, step = 13;
        GeneratedLoop loop;
        loop.bpm = slowest + (index * step) % tempos;
        loop.rate = index % 2 == 0 ? 44100.0 : 48000.0;
        loop.channels = (index / 2) % 2 == 0 ? 2 : 1;
        loop.bits = (index / 4) % 2 == 0 ? 16 : 24;
        return loop;
    }

    /** The realistic set: drum and bass patterns of 1, 2, 4 or 8 bars; 44.1 and 48 kHz, mono and
        stereo, 16 and 24 bits mixed; every tenth loop (from the fourth) at 120 bpm, the others
        spread over 80 to 174 bpm. */
    static GeneratedLoop realistic (int index)
    {
        constexpr int masterTempoEvery = 10, masterTempoFirst = 3, masterTempo = 120;
        auto loop = varied (index);

        if (index % masterTempoEvery == masterTempoFirst)
            loop.bpm = masterTempo;
        else if (loop.bpm == masterTempo)
            loop.bpm = masterTempo + 1;

        constexpr int barChoices[] = { 1, 2, 4, 8 };
        loop.bars = barChoices[(index / 2) % 4];
        loop.rate = index % 3 == 0 ? 44100.0 : 48000.0;
        loop.channels = index % 4 == 1 ? 1 : 2;
        loop.bits = index % 5 >= 3 ? 24 : 16;
        loop.drums = true;
        return loop;
    }

    /** As the library names its samples: the tempo in three characters from index 5. */
    juce::String fileName (int index) const
    {
        return juce::String::formatted ("%02dgen%03d_Loop_%02d.wav", (index % 99) + 1, bpm, index + 1);
    }
};

/** The loop's bars of a drum and bass pattern: a falling-pitch kick on beats 1 and 3, a noise
    snare on 2 and 4, hi-hats on every eighth, and a bass line whose note changes every bar (the
    same noise for the same loop every time). */
juce::AudioBuffer<float> drumAndBassPattern (int index, const GeneratedLoop& format)
{
    constexpr double beatsPerBar = 4.0, secondsPerMinute = 60.0, twoPi = juce::MathConstants<double>::twoPi;
    const double beatSeconds = secondsPerMinute / format.bpm;
    const int frames = (int) std::lround (format.bars * beatsPerBar * beatSeconds * format.rate);
    const int bassSteps[] = { 0, 3, 5, 7, 10, 7, 5, 3 };
    juce::Random noise (index + 1);
    juce::AudioBuffer<float> buffer (format.channels, frames);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / format.rate;
        const double beat = t / beatSeconds;
        const int beatIndex = (int) beat;
        const double sinceBeat = (beat - beatIndex) * beatSeconds;
        const double sinceEighth = std::fmod (beat * 2.0, 1.0) * beatSeconds * 0.5;
        const float white = noise.nextFloat() * 2.0f - 1.0f;

        double value = 0.0;

        if (beatIndex % 2 == 0) // kick: 150 Hz falling to 50 Hz
            value += 0.5 * std::exp (-sinceBeat * 18.0) * std::sin (twoPi * (50.0 * sinceBeat + 100.0 / 30.0 * (1.0 - std::exp (-30.0 * sinceBeat))));
        else // snare
            value += 0.25 * std::exp (-sinceBeat * 25.0) * (white + 0.5 * std::sin (twoPi * 190.0 * sinceBeat));

        value += 0.06 * std::exp (-sinceEighth * 120.0) * white; // hat

        const int bar = beatIndex / (int) beatsPerBar;
        const double bassHz = 55.0 * std::pow (2.0, (bassSteps[(bar + index) % 8] + index % 12) / 12.0);
        value += 0.15 * (std::sin (twoPi * bassHz * t) + 0.3 * std::sin (2.0 * twoPi * bassHz * t));

        // A quarter of the level, so that 72 loops together stay near full scale like the others.
        constexpr double level = 0.25;

        for (int c = 0; c < format.channels; ++c)
            buffer.setSample (c, i, (float) (level * (c == 0 ? value : 0.9 * value + 0.05 * white)));
    }

    return buffer;
}

/** Four beats at the loop's tempo: a sine of its own pitch per loop with a click on every beat. */
juce::AudioBuffer<float> sineAndClicks (int index, const GeneratedLoop& format)
{
    constexpr double beats = 4.0, secondsPerMinute = 60.0;
    constexpr float level = 0.1f, clickLevel = 0.3f;
    constexpr int clickFrames = 64;
    const int frames = (int) std::lround (beats * secondsPerMinute / format.bpm * format.rate);
    const int beatFrames = frames / (int) beats;
    const double hz = 110.0 * std::pow (2.0, (index % 36) / 12.0);

    juce::AudioBuffer<float> buffer (format.channels, frames);

    for (int i = 0; i < frames; ++i)
    {
        float value = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / format.rate);

        if (i % beatFrames < clickFrames)
            value += clickLevel * (1.0f - (float) (i % beatFrames) / clickFrames);

        for (int c = 0; c < format.channels; ++c)
            buffer.setSample (c, i, value);
    }

    return buffer;
}

/** Writes the generated loop of the index as a WAV file of its format. */
bool writeGeneratedLoop (const juce::File& file, int index, const GeneratedLoop& format)
{
    const auto buffer = format.drums ? drumAndBassPattern (index, format) : sineAndClicks (index, format);

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), format.rate,
                                                                          (unsigned int) format.channels, format.bits, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Thread CPU time in microseconds. */
double threadCpuMicroseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec / 1.0e3;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::min ((double) values.size() - 1.0, std::ceil (fraction * (double) values.size()) - 1.0);
    return values[index];
}

/**
    Points HOME (and the folders derived from it) at a new temporary folder for the whole run and
    deletes it at the end: the preferences the run changes are never the user's.
*/
struct ScopedPrivateHome
{
    ScopedPrivateHome()
    {
        std::string path = (std::filesystem::temp_directory_path() / "velorin-runner-home-XXXXXX").string();

        if (mkdtemp (path.data()) == nullptr)
            return;

        home = path;
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    }

    ~ScopedPrivateHome()
    {
        std::error_code ignored;

        if (! home.empty())
            std::filesystem::remove_all (home, ignored);
    }

    bool isReady() const noexcept { return ! home.empty(); }

    std::string home;
};

/** Delivers parameter changes made off the message thread to their message-thread listeners,
    as the player does while it runs. */
struct ScopedParameterUpdates
{
    ScopedParameterUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->startAsyncUpdates();
    }

    ~ScopedParameterUpdates()
    {
        for (int i = 0; i < kvoxControllableLib::SharedParameterType::numTypes; ++i)
            kvoxControllableLib::SharedParameterType (i)->stopAsyncUpdates();
    }
};

bool loopIsReady (VelorinLoop& loop)
{
    auto* parameters = loop.getControllable();

    for (auto name : { "loading", "adjusting", "rendering" })
        if (auto* flag = parameters->getParameter (name); flag != nullptr && flag->getValue()->getBool())
            return false;

    return loop.getSampleLength() > 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;

    if (! parse (argc, argv, options))
    {
        printUsage();
        return 2;
    }

    // Relative paths were resolved above; the home folder is the run's own from here on.
    const ScopedPrivateHome privateHome;

    if (! privateHome.isReady())
    {
        std::cerr << "error: cannot make a temporary home folder" << std::endl;
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const ScopedParameterUpdates parameterUpdates;

    auto* settings = VelorinSettings::getInstance();
    settings->enableMasterRealtimeStretching.set (options.realtimeStretch);

    if (options.cacheFolder != juce::File())
        settings->renderCacheDirectoryName.set (options.cacheFolder.getFullPathName());

    if (options.generate > 0)
    {
        // Two runs started at once may both make the same missing parent folder; the framework's
        // createDirectory then fails in one of them, the standard library's call does not.
        std::error_code folderError;
        std::filesystem::create_directories (options.loopFolder.getFullPathName().toStdString(), folderError);

        if (folderError)
        {
            std::cerr << "error: cannot make " << options.loopFolder.getFullPathName() << ": " << folderError.message() << std::endl;
            return 1;
        }

        for (int i = 0; i < options.generate; ++i)
        {
            const auto format = options.realistic ? GeneratedLoop::realistic (i)
                              : options.varied    ? GeneratedLoop::varied (i)
                                                  : GeneratedLoop::plain();

            if (! writeGeneratedLoop (options.loopFolder.getChildFile (format.fileName (i)), i, format))
            {
                std::cerr << "error: cannot write loops into " << options.loopFolder.getFullPathName() << std::endl;
                return 1;
            }
        }
    }

    auto files = options.loopFolder.findChildFiles (juce::File::findFiles, false, "*.wav");
    std::sort (files.begin(), files.end());

    if (files.isEmpty())
    {
        std::cerr << "error: no WAV files in " << options.loopFolder.getFullPathName() << std::endl;
        return 1;
    }

    const int slots = options.loops > 0 ? options.loops : std::min (files.size(), VelorinEngine::numLoops);
    const auto frames = (juce::int64) std::llround (options.seconds * sampleRate);
    const int blockFrames = options.blockFrames;
    const int blocks = (int) ((frames + blockFrames - 1) / blockFrames);

    VelorinEnginePtr engine (new VelorinEngine (nullptr, true));
    engine->getMasterBpmParameter()->getValue()->setFloat (options.masterBpm);
    engine->getOutputBpmParameter()->getValue()->setFloat (options.outputBpm);

    for (int i = 0; i < slots; ++i)
        engine->getLoops()[i]->getControllable()->getParameter ("fileName")->getValue()->setString (
            files[i % files.size()].getFullPathName());

    // Preparation runs on the engine's preparation thread, started by the loops' timers.
    const auto started = juce::Time::getMillisecondCounter();
    const auto allReady = [&] {
        for (int i = 0; i < slots; ++i)
            if (! loopIsReady (*engine->getLoops()[i]))
                return false;
        return true;
    };

    while (! allReady())
    {
        if (juce::Time::getMillisecondCounter() - started > (juce::uint32) prepareTimeoutMs)
        {
            std::cerr << "error: the loops were not prepared in time" << std::endl;
            return 1;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::cout << "prepared " << slots << " loops in " << (juce::Time::getMillisecondCounter() - started) << " ms" << std::endl;

    for (int i = 0; i < slots; ++i)
        engine->getLoops()[i]->requestTrigger (true, 1.0f);

    // Everything the render needs is allocated here; the audio thread only renders and measures.
    auto* audio = engine->getAudioSource();
    audio->prepareToPlay (blockFrames, sampleRate);
    juce::AudioBuffer<float> rendered (channels, blocks * blockFrames);
    std::vector<double> blockMicroseconds ((size_t) blocks);
    std::atomic<bool> done { false };

    std::thread audioThread ([&] {
        // Blocks are asked for at the pace of a device; the message thread keeps up with what
        // the blocks tell their listeners, as it must in a real session.
        const auto start = std::chrono::steady_clock::now();
        const auto blockDuration = std::chrono::duration<double> (blockFrames / sampleRate);

        for (int b = 0; b < blocks; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (b * blockDuration));
            const double before = threadCpuMicroseconds();
            audio->getNextAudioBlock (juce::AudioSourceChannelInfo (&rendered, b * blockFrames, blockFrames));
            blockMicroseconds[(size_t) b] = threadCpuMicroseconds() - before;
        }

        done = true;
    });

    // Parameter changes made on the audio thread reach their message-thread listeners meanwhile.
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    audioThread.join();
    audio->releaseResources();

    options.output.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (options.output.createOutputStream().release(), sampleRate, channels, 16, {}, 0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (rendered, 0, (int) frames))
    {
        std::cerr << "error: cannot write " << options.output.getFullPathName() << std::endl;
        return 1;
    }

    writer.reset();

    // What ran: with real-time stretching off a tempo difference is committed at once (the loops
    // are prepared at the output tempo) and the master stretch is bypassed.
    const double masterBpm = engine->getMasterBpmParameter()->getValue()->getFloat();
    const double outputBpm = engine->getOutputBpmParameter()->getValue()->getFloat();
    const bool realtime = settings->enableMasterRealtimeStretching.get();
    const double stretch = engine->getMasterChain()->getStretchSource()->getParameter ("stretchFactor")->getValue()->getFloat();
    const bool stretchActive = std::abs (stretch - 1.0) >= 0.001;

    const double blockDurationUs = blockFrames / sampleRate * 1.0e6;
    const double mean = std::accumulate (blockMicroseconds.begin(), blockMicroseconds.end(), 0.0) / (double) blocks;
    const double median = percentile (blockMicroseconds, 0.5);
    const double p99 = percentile (blockMicroseconds, 0.99);
    const double p999 = percentile (blockMicroseconds, 0.999);
    const double maximum = *std::max_element (blockMicroseconds.begin(), blockMicroseconds.end());

    // The worst block once the first second (the loops' and the stretch's first blocks) is over.
    const auto firstSecond = std::min ((size_t) blocks - 1, (size_t) (sampleRate / blockFrames));
    const double worstSteady = *std::max_element (blockMicroseconds.begin() + (std::ptrdiff_t) firstSecond, blockMicroseconds.end());
    const auto overBudget = std::count_if (blockMicroseconds.begin(), blockMicroseconds.end(),
                                           [&] (double us) { return us > blockDurationUs; });
    const float peak = rendered.getMagnitude (0, (int) frames);
    const auto share = [&] (double us) { return 100.0 * us / blockDurationUs; };

    std::cout << std::fixed << std::setprecision (1)
              << "rendered " << options.seconds << " s: " << blocks << " blocks of " << blockFrames << " frames at "
              << sampleRate << " Hz, " << slots << " loops, master " << masterBpm << " bpm, output "
              << outputBpm << " bpm\n"
              << "path: real-time stretching " << (realtime ? "on" : "off") << ", "
              << (stretchActive ? "master stretch active (factor " + juce::String (stretch, 4).toStdString() + ")"
                                : std::string ("master stretch bypassed"))
              << (! realtime && options.outputBpm != options.masterBpm ? ", loops rendered offline at the output tempo" : "")
              << "\n"
              << "block CPU time: mean " << mean << " us, median " << median << " us, p99 " << p99 << " us, p99.9 "
              << p999 << " us, max " << maximum << " us, first block " << blockMicroseconds.front()
              << " us, worst after the first second " << worstSteady << " us\n"
              << "share of a block (" << blockDurationUs << " us): mean " << share (mean) << " %, median "
              << share (median) << " %, p99 " << share (p99) << " %, p99.9 " << share (p999) << " %, max "
              << share (maximum) << " %, worst after the first second " << share (worstSteady) << " %\n"
              << "blocks over their duration: " << overBudget << "\n"
              << "peak " << juce::Decibels::gainToDecibels (peak, -200.0f) << " dBFS, written to "
              << options.output.getFullPathName() << std::endl;

    engine = nullptr;
    settings = nullptr;
    VelorinSettings::deleteInstance();

    if (peak <= 0.0f)
    {
        std::cerr << "error: the output is silent" << std::endl;
        return 1;
    }

    return 0;
}
