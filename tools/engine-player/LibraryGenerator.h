#pragma once

#include <juce_core/juce_core.h>

/**
    Sound banks made up for the browser's tests, pictures and benchmarks: ".velorin" archives of
    WAVs named as the library expects ("01drm100_A_1.wav": number, type, tempo,
    name, loop flag), spread over folders of at most samplesPerFolder samples each
    ("Loops/Folder 001", …). Message thread or any one thread at a time.
*/
namespace LibraryGenerator
{
/** The frames of a tiny sample, a click: what the browser's tests and benchmarks need. Longer
    samples hold a bar of drums, for pictures that show a waveform. */
constexpr int tinySampleFrames = 120;

/** The file name of the generated sample with that index (0 …): unique within a bank. */
juce::String sampleFileName (int index);

/** The path inside the bank of the generated sample with that index. */
juce::String samplePath (int index, int samplesPerFolder);

/** Writes the archive of a bank with that title and number of samples of that many frames (at
    44.1 kHz, mono); false when it could not be written. The work folder next to the archive is
    removed afterwards. */
bool writeBank (const juce::File& archive, const juce::String& title, int numSamples, int samplesPerFolder,
                int framesPerSample = tinySampleFrames);

/** The archive of a bank with that title and size in the folder, written the first time it is
    asked for and reused afterwards (a large bank takes a while to write); an empty file when it
    could not be written. */
juce::File cachedBank (const juce::File& folder, const juce::String& title, int numSamples, int samplesPerFolder,
                       int framesPerSample = tinySampleFrames);
} // namespace LibraryGenerator
