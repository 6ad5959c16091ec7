#pragma once

#include "audio/sources/CrossfadeChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kvoxControllableAudio
{
/**
    Plays an audio buffer held in memory, looped or once. Its read position, length and looping
    flag are the transient parameters "nextReadPosition", "totalLength" and "sourceLooping" (looping
    on at first), so chains and events reach them by name. Channels repeat when the output has
    more than the buffer; extra buffer channels are not played. A position before the buffer
    plays silence until it reaches the start; a position past the end of a buffer played once
    plays silence while it keeps counting; an empty buffer plays silence.

    Threads and real time: the rendering thread renders under the buffer lock, which setBuffer
    (any thread) holds only to swap the pointer and write two values, so a buffer is never swapped
    in the middle of a block; setBuffer informs the parameters' listeners after releasing the lock,
    and frees a replaced buffer on its own thread. Rendering allocates nothing. The read position
    is a single int written and read atomically. The source never deletes its buffer when it dies:
    replace a buffer it was given with deleteOld true by setBuffer (nullptr, true) first.
*/
class MemoryAudioSource : public juce::PositionableAudioSource,
                          public kvoxControllableLib::BasicControllable,
                          public CrossfadeableSource
{
public:
    MemoryAudioSource();
    ~MemoryAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Writes the position, narrowed to 32 bits, without bounds check or notification. */
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** Does nothing: looping changes only through "sourceLooping". */
    void setLooping (bool shouldLoop) override;

    /** Replaces the played buffer (null allowed), sets "totalLength" to its length and the read
        position to 0; with deleteOld the previous buffer is deleted (on the calling thread, after
        the swap). Not on the rendering thread when deleteOld is true. */
    virtual void setBuffer (juce::AudioBuffer<float>* buffer, bool deleteOld);

    /** Remembers the read position / puts it back, so a crossfade tail leaves no trace. */
    void beginCrossfade() override;
    void endCrossfade() override;

    /** Loads an audio file into a new buffer that replaces the current one (deleted with it).
        0 loaded; 1 no format reads the file; 2 no channels; 3 no samples; 4 2^31 samples or more.
        On any other result the current buffer stays. */
    int loadFromFile (const juce::File& file);

    /** loadFromFile with the file at the path. */
    int loadFromFile (const juce::String& path);

    /** loadFromFile's work on an opened reader (null: result 1). */
    int loadFromReader (std::unique_ptr<juce::AudioFormatReader> reader);

    /** The sample rate of the file last loaded, 0 before; informational. */
    double getSampleRate() const noexcept { return sampleRate; }

    /** The buffer lock: subclasses take it around their own reads of the buffer. */
    juce::CriticalSection& getBufferLock() noexcept { return bufferLock; }

    /** The buffer played now (read it under the buffer lock). */
    juce::AudioBuffer<float>* getBuffer() const noexcept { return buffer; }

    ParameterPtr getNextReadPositionParameter() { return ParameterPtr (nextReadPosition.def); }
    ParameterPtr getTotalLengthParameter() { return ParameterPtr (totalLength.def); }
    ParameterPtr getLoopingParameter() { return ParameterPtr (sourceLooping.def); }

protected:
    /** Renders the block from the buffer; call with the buffer lock held. */
    void renderLocked (const juce::AudioSourceChannelInfo& info) noexcept;

    kvoxControllableHandle::IntParamDefHandle nextReadPosition { "nextReadPosition" };
    kvoxControllableHandle::IntParamDefHandle totalLength { "totalLength" };
    kvoxControllableHandle::BoolParamDefHandle sourceLooping;

    juce::AudioBuffer<float>* buffer = nullptr;
    juce::CriticalSection bufferLock;
    double sampleRate = 0.0;
    int savedReadPosition = 0;

private:
    int readPosition() const noexcept;
    void writeReadPosition (int position) noexcept;

    JUCE_DECLARE_NON_COPYABLE (MemoryAudioSource)
};

using MemoryAudioSourcePtr = juce::ReferenceCountedObjectPtr<MemoryAudioSource>;

/** A new buffer (owned by the caller) with the samples of every channel in reverse order. */
juce::AudioBuffer<float>* createReversedCopy (const juce::AudioBuffer<float>& buffer);

/** True when every one of the count samples is a finite number (no NaN, no infinity). Allocates
    and locks nothing: fit for the audio thread. */
bool areSamplesFinite (const float* samples, int count) noexcept;

/** Replaces every NaN and infinite one of the count samples with 0; returns how many. Fit for
    the audio thread. */
int replaceNonFiniteSamples (float* samples, int count) noexcept;

/** The largest magnitude a sample of a recording or a render may have: 1000 (+60 dBFS). Float
    audio may go beyond full scale, but no real signal comes near this; a larger finite value is
    damaged data, which would play as a blast far beyond anything a speaker or an ear survives. */
inline constexpr float maximumSampleMagnitude = 1000.0f;

/** True when every one of the count samples is a finite number no larger in magnitude than
    maximumSampleMagnitude. Allocates and locks nothing. */
bool areSamplesUndamaged (const float* samples, int count) noexcept;

/** Replaces every sample of the buffer's channels that is not a finite number, or is larger in
    magnitude than maximumSampleMagnitude, with 0; returns how many. For audio read from a file. */
juce::int64 replaceDamagedSamples (juce::AudioBuffer<float>& buffer) noexcept;

/** Writes a WAV file with a header for 44100 Hz, 2 channels, 16 bits and no samples; false when
    the file cannot be written. */
bool writeEmptyWavFile (const juce::File& file);
} // namespace kvoxControllableAudio
