#pragma once

#include "audio/engine/VelorinLoop.h"
#include "params/ShortcutValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

class VelorinLibraryDatabase;

/**
    The copies of finished bounces that ran on other threads, let go of on the message thread,
    where loops are destroyed, and at the latest by their engine, before the sample manager their
    sample sources use goes away.
*/
class BounceCopyRelease : private juce::AsyncUpdater
{
public:
    ~BounceCopyRelease() override;

    /** Any thread. */
    void add (VelorinLoopPtr copy);

    /** Message thread. */
    void releaseAll();

private:
    void handleAsyncUpdate() override;

    juce::CriticalSection lock;
    juce::ReferenceCountedArray<VelorinLoop> copies;
};

/**
    Reads an int parameter's current value on any thread without a lock, with the parameter's
    modifiers applied; keeps the parameter alive while it reads it. Reads 0 without a parameter.
*/
class IntValueReader
{
public:
    explicit IntValueReader (kvoxControllableAPI::Parameter* parameter);

    int get() const;

private:
    kvoxControllableAPI::ParameterPtr parameter;
    mutable kvoxControllableLib::IntShortcutValue value;
};

/** How a bounce's length follows from the prepared loop: frames of the prepared sample × the
    played part of it (end − begin, plus 1 when the range wraps around the sample's end) × 1 ÷ the
    resampling ratio in the modes where the ratio changes the length (Vari-Speed 0 and
    Pitch-Speed 3) × device rate ÷ 44100, rounded to the nearest frame (ties to even). */
juce::int64 computeBounceLength (juce::int64 preparedLength, double beginFraction, double endFraction, int resamplingMode,
                                 double resamplingRatio, double deviceRate);

/** The bounce file's name without extension: the sample's file name without folder and
    extension, "-mod@", the tempo in the shortest form of six significant digits and "bpm"
    (Funky Beat 01-mod@97.5bpm), made legal as a file name; "Loop" stands in for a name that
    holds nothing usable. */
juce::String makeBounceFileName (const juce::String& sampleFileName, double tempo);

/** A name from outside data made safe as a file name inside a folder: illegal characters removed,
    and the fallback when nothing but dots or blanks is left (so ".." or "" never name a folder). */
juce::String makeSafeChildFileName (const juce::String& name, const juce::String& fallback);

/** The bit depth a bounce of the sample at the address is written with: the library sample's own
    depth when the address is a library address ("velorin:") whose stream opens and decodes and
    the depth is one WAV can write (8, 16, 24, 32), otherwise 16. */
int getBounceBitDepth (const juce::String& sampleFileName, VelorinLibraryDatabase* database);

/** Renders numFrames of the source (stereo, prepared for blocks of 512 at the rate) into a new
    WAV file in the folder named name + ".wav", or name + "2", "3", … (with an underscore when the
    name ends in a digit) when taken. The file appears only complete (written to a temporary file,
    then renamed); returns its path, or "" when it could not be written. */
juce::String writeBounceFile (juce::AudioSource& source, juce::int64 numFrames, double sampleRate, int bitsPerSample,
                              const juce::File& folder, const juce::String& name);

/** Copies the loop's unprocessed library sample, byte for byte, into the export folder under its
    file name (made safe: the copy never leaves the folder). An existing file of that name is
    replaced only by a complete copy. Returns the path written, or "" when the sample could not be
    read or written (the old file then stays as it was). */
juce::String exportOriginalSampleOfLoop (VelorinLoop& loop, VelorinLibraryDatabase* database);

/** The same into the given folder. */
juce::String exportOriginalSampleOfLoop (VelorinLoop& loop, VelorinLibraryDatabase* database, const juce::File& folder);
