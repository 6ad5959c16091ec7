/*
 * Makes sound banks out of synthesised samples. writeBank renders one WAV, copies it under many
 * generated names into a work folder, adds an Info.plist and packs the folder into an archive.
 * cachedBank wraps it, so that a bank already in the folder is reused.
 */
#include "LibraryGenerator.h"

#include "library/model/SoundbankArchiveWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace LibraryGenerator
{
namespace
{
constexpr double sampleRate = 44100.0;

/** Letters for the index, as columns are named: A … Z, BA, BB, … */
juce::String lettersFor (int index)
{
    juce::String letters;

    do
    {
        // Base 26 with A as zero, last letter first: 26 gives A, then 26 / 26 = 1 gives B in
        // front, so "BA". The loop body runs once even for 0, which gives "A".
        letters = juce::String::charToString ((juce::juce_wchar) ('A' + index % 26)) + letters;
        index /= 26;
    } while (index > 0);

    return letters;
}

/** A tiny sample is a click, then silence. A longer one is a bar of drums at 100 bpm, squeezed
    into its length: a falling kick on every beat and a short high tick between them. */
juce::AudioBuffer<float> sampleSound (int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();

    if (frames <= tinySampleFrames)
    {
        buffer.setSample (0, 0, 0.5f);
        return buffer;
    }

    // Longer than a tiny sample here, so a beat has at least 30 frames and the remainders below
    // never divide by zero.
    const int beat = frames / 4;
    const auto twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < frames; ++i)
    {
        const double sinceBeat = (double) (i % beat) / sampleRate;
        // Shifted by half a beat: with beats of 1000 frames, frame 500 gives (500 + 500) % 1000 =
        // 0, the start of a tick.
        const double sinceTick = (double) ((i + beat / 2) % beat) / sampleRate;
        // The integral of a frequency that falls from 50 + 70 = 120 Hz towards 50 Hz with a time
        // constant of 0.04 s. Multiplying a changing frequency by the time would give the wrong
        // pitch.
        const double kickPhase = twoPi * (50.0 * sinceBeat + 70.0 * 0.04 * (1.0 - std::exp (-sinceBeat / 0.04)));
        const double kick = 0.8 * std::exp (-sinceBeat / 0.12) * std::sin (kickPhase);
        const double tick = 0.3 * std::exp (-sinceTick / 0.02) * std::sin (twoPi * 5200.0 * sinceTick);
        buffer.setSample (0, i, (float) (kick + tick));
    }

    return buffer;
}

juce::MemoryBlock sampleWav (int frames)
{
    const auto buffer = sampleSound (frames);
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;

    // The writer owns the stream and lives only as long as this if, so the WAV is complete in the
    // block before it is returned. Without a writer the block stays empty, which writeBank takes
    // as failure.
    if (std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, 16, {}, 0));
        writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

    return block;
}

juce::String infoPlist (const juce::String& title)
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n")
         + "  <key>title</key><string>" + title + "</string>\n</dict>\n</plist>\n";
}
} // namespace

juce::String sampleFileName (int index)
{
    // The number repeats after 99 samples, the letters do not: index 0 gives "01drm100_A_1.wav",
    // index 99 "01drm100_DV_1.wav".
    return juce::String (index % 99 + 1).paddedLeft ('0', 2) + "drm100_" + lettersFor (index) + "_1.wav";
}

juce::String samplePath (int index, int samplesPerFolder)
{
    // Folders count from 1: index 250 at 100 per folder gives 250 / 100 + 1 = 3. Zero or less puts
    // every sample into folder 1.
    const int folder = samplesPerFolder > 0 ? index / samplesPerFolder + 1 : 1;
    return "Loops/Folder " + juce::String (folder).paddedLeft ('0', 3) + "/" + sampleFileName (index);
}

bool writeBank (const juce::File& archive, const juce::String& title, int numSamples, int samplesPerFolder, int framesPerSample)
{
    // Named after the archive, so cachedBank's unique partial names give each run a work folder of
    // its own. Leftovers would end up in the archive, hence the deletion.
    const auto source = archive.getSiblingFile (archive.getFileNameWithoutExtension() + " source");
    source.deleteRecursively();

    // At least one frame, because the click is written to frame 0.
    const auto wav = sampleWav (juce::jmax (1, framesPerSample));
    bool written = wav.getSize() > 0;

    for (int i = 0; i < numSamples && written; ++i)
    {
        const auto file = source.getChildFile (samplePath (i, samplesPerFolder));
        written = file.getParentDirectory().createDirectory() && file.replaceWithData (wav.getData(), wav.getSize());
    }

    written = written && source.getChildFile ("Info.plist").replaceWithText (infoPlist (title));

    if (written)
    {
        KTArchive::ArchiveWriteRequest request;
        request.sourceFolder = source;
        request.targetFile = archive;
        written = KTArchive::writeSoundbankArchive (request).wasWritten();
    }

    source.deleteRecursively();
    return written;
}

juce::File cachedBank (const juce::File& folder, const juce::String& title, int numSamples, int samplesPerFolder, int framesPerSample)
{
    // Only other lengths appear in the name: "Demo 500 by 100.velorin" is tiny, "Demo 500 by 100
    // of 44100.velorin" is not.
    const auto frames = framesPerSample == tinySampleFrames ? juce::String() : " of " + juce::String (framesPerSample);
    const auto archive = folder.getChildFile (title + " " + juce::String (numSamples) + " by " + juce::String (samplesPerFolder) + frames
                                              + ".velorin");

    // Found by name alone, so after a change to the generated sound or layout old banks must be
    // deleted to be written anew.
    if (archive.existsAsFile())
        return archive;

    // Written under a name of its own first, so a run stopped half-way leaves no damaged bank
    // behind and programs asking at once (the gallery's tests) each write their own.
    const auto partial = archive.getSiblingFile (archive.getFileName() + "." + juce::Uuid().toString() + ".partial");

    if (! folder.createDirectory() || ! writeBank (partial, title, numSamples, samplesPerFolder, framesPerSample) || ! partial.moveFileTo (archive))
    {
        partial.deleteFile();
        return {};
    }

    return archive;
}
} // namespace LibraryGenerator
