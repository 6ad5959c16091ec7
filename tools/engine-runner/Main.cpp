// velorin-engine-runner: plays loops through the engine without a window and measures what each
// audio block costs.
//
//   velorin-engine-runner [options] LOOP_FOLDER OUTPUT.wav
//
// The WAV files of LOOP_FOLDER (sorted by name) go into the loop slots in turn, are prepared by the
// engine's sample preparation, then every loop is started through its trigger mailbox and the
// engine renders in blocks of 128 frames at 44.1 kHz on a thread of its own, paced as an audio
// device would call it. The render goes to OUTPUT.wav; the report gives the CPU time of each block
// (median, 99th percentile, maximum) and its share of the block's duration.

#include "audio/engine/VelorinEngine.h"
#include "audio/engine/VelorinLoop.h"
#include "params/ParameterTypes.h"
#include "settings/VelorinSettings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
constexpr int blockFrames = 128;
constexpr double sampleRate = 44100.0;
constexpr int channels = 2;
constexpr int prepareTimeoutMs = 300000;

struct Options
{
    juce::File loopFolder, output;
    int loops = 0;        // 0: one slot per file
    int generate = 0;     // loops to write into the folder first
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
                 "  --master BPM      master tempo (default 120)\n"
                 "  --output-bpm BPM  output tempo (default: the master tempo)\n";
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
        else if (argument == "--generate" && hasValue)
            options.generate = juce::String (argv[++i]).getIntValue();
        else if (argument == "--master" && hasValue)
            options.masterBpm = juce::String (argv[++i]).getDoubleValue();
        else if (argument == "--output-bpm" && hasValue)
            options.outputBpm = juce::String (argv[++i]).getDoubleValue();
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
           && options.generate <= VelorinEngine::numLoops && options.seconds > 0.0 && options.masterBpm > 0.0;
}

/** Four beats at 120 bpm: a sine of its own pitch per loop with a click on every beat. */
bool writeGeneratedLoop (const juce::File& file, int index)
{
    constexpr double tempo = 120.0, beats = 4.0, secondsPerMinute = 60.0;
    constexpr float level = 0.1f, clickLevel = 0.3f;
    constexpr int clickFrames = 64;
    const int frames = (int) std::lround (beats * secondsPerMinute / tempo * sampleRate);
    const int beatFrames = frames / (int) beats;
    const double hz = 110.0 * std::pow (2.0, (index % 36) / 12.0);

    juce::AudioBuffer<float> buffer (channels, frames);

    for (int i = 0; i < frames; ++i)
    {
        float value = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate);

        if (i % beatFrames < clickFrames)
            value += clickLevel * (1.0f - (float) (i % beatFrames) / clickFrames);

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, value);
    }

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate,
                                                                          channels, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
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

    const juce::ScopedJuceInitialiser_GUI framework;
    const ScopedParameterUpdates parameterUpdates;

    if (options.generate > 0)
    {
        options.loopFolder.createDirectory();

        for (int i = 0; i < options.generate; ++i)
        {
            const auto name = juce::String::formatted ("%02dgen120_Loop_%02d.wav", (i % 99) + 1, i + 1);

            if (! writeGeneratedLoop (options.loopFolder.getChildFile (name), i))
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

    const double blockDurationUs = blockFrames / sampleRate * 1.0e6;
    const double median = percentile (blockMicroseconds, 0.5);
    const double p99 = percentile (blockMicroseconds, 0.99);
    const double maximum = *std::max_element (blockMicroseconds.begin(), blockMicroseconds.end());
    const float peak = rendered.getMagnitude (0, (int) frames);

    std::cout << std::fixed << std::setprecision (1)
              << "rendered " << options.seconds << " s: " << blocks << " blocks of " << blockFrames << " frames at "
              << sampleRate << " Hz, " << slots << " loops, master " << options.masterBpm << " bpm, output "
              << options.outputBpm << " bpm\n"
              << "block CPU time: median " << median << " us, p99 " << p99 << " us, max " << maximum << " us\n"
              << "share of a block (" << blockDurationUs << " us): median " << 100.0 * median / blockDurationUs
              << " %, p99 " << 100.0 * p99 / blockDurationUs << " %, max " << 100.0 * maximum / blockDurationUs << " %\n"
              << "peak " << juce::Decibels::gainToDecibels (peak, -200.0f) << " dBFS, written to "
              << options.output.getFullPathName() << std::endl;

    engine = nullptr;
    VelorinSettings::deleteInstance();

    if (peak <= 0.0f)
    {
        std::cerr << "error: the output is silent" << std::endl;
        return 1;
    }

    return 0;
}
