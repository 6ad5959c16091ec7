#pragma once

#include "audio/sources/AudioSourceProviders.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"
#include "params/ValueModifiers.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace kvoxControllableAudio
{
/**
    Makes a positionable source that its owner creates, replaces and deletes look like one stable
    source. The read position lives in an int parameter the owner binds (getPosition().attachTo),
    so a position set from any thread takes effect at the start of the next block. Rendering holds
    the lock for the whole block; the owner takes it only to swap the source in the slot. With an
    empty slot the block is silent and the total length -1.
*/
template <typename T>
class PositionableAudioProxy : public juce::PositionableAudioSource
{
public:
    /** The owner's pointer to its source (the proxy never owns the source). */
    explicit PositionableAudioProxy (T** sourceSlot) : slot (sourceSlot) {}

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override
    {
        const juce::ScopedLock sl (lock);

        if (auto* s = *slot)
            s->prepareToPlay (samplesPerBlockExpected, sampleRate);
    }

    void releaseResources() override
    {
        const juce::ScopedLock sl (lock);

        if (auto* s = *slot)
            s->releaseResources();
    }

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        const juce::ScopedLock sl (lock);
        auto* s = *slot;

        if (s == nullptr)
        {
            info.clearActiveBufferRegion();
            return;
        }

        const juce::int64 wanted = position.get();

        if (wanted != s->getNextReadPosition())
            s->setNextReadPosition (wanted);

        s->getNextAudioBlock (info);
        position.set ((int) s->getNextReadPosition());
    }

    void setNextReadPosition (juce::int64 newPosition) override { position.set ((int) newPosition); }
    juce::int64 getNextReadPosition() const override { return position.get(); }

    juce::int64 getTotalLength() const override
    {
        auto* s = *slot;
        return s != nullptr ? s->getTotalLength() : -1;
    }

    bool isLooping() const override
    {
        auto* s = *slot;
        return s != nullptr && s->isLooping();
    }

    void setLooping (bool shouldLoop) override
    {
        const juce::ScopedLock sl (lock);

        if (auto* s = *slot)
            s->setLooping (shouldLoop);
    }

    juce::CriticalSection& getLock() noexcept { return lock; }
    kvoxControllableLib::IntShortcutValue& getPosition() noexcept { return position; }

private:
    T** const slot;
    juce::CriticalSection lock;
    kvoxControllableLib::IntShortcutValue position;
};

/** A new reader source (owning its reader) over an audio file and the file's sample rate, or null
    when no basic format reads it. */
juce::AudioFormatReaderSource* createReaderSourceForFile (const juce::File& file, double& sampleRate);

/**
    A positionable provider that streams the audio file named by "audioFileName" (saved; a
    relative name is taken from the working directory) from disk. "nextReadPosition",
    "nextReadSeconds" and "totalLength" are transient. Opening happens on the thread that sets the
    name; the new reader is swapped in under the proxy's lock and the old one closed afterwards,
    outside it. Reads from disk happen on the rendering thread: not for the audio thread of the
    player, which plays everything from memory.
*/
class StreamingFileAudioSource : public kvoxControllableLib::BasicControllable,
                                 public PositionableAudioSourceProvider,
                                 public kvoxControllableAPI::ParameterChangeListener,
                                 public kvoxControllableLib::SampleRateProvider
{
public:
    StreamingFileAudioSource();
    ~StreamingFileAudioSource() override;

    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return &proxy; }
    void connectToChain (AudioSourceChain* chain, AudioSourceProvider* input) override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** 44100 until a file is open, then the file's rate. */
    double getSampleRate() override { return sampleRate; }

    int getNumChannels() const noexcept { return numChannels; }

private:
    void install (juce::AudioFormatReaderSource* newSource, double newRate, int newChannels);

    kvoxControllableHandle::StringParamDefHandle audioFileName;
    kvoxControllableHandle::IntParamDefHandle nextReadPosition { "nextReadPosition" };
    kvoxControllableHandle::IntParamDefHandle totalLength { "totalLength" };
    kvoxControllableAPI::ParameterPtr nextReadSeconds;

    juce::AudioFormatReaderSource* readerSource = nullptr;
    PositionableAudioProxy<juce::AudioFormatReaderSource> proxy { &readerSource };
    AudioSourceChain* chain = nullptr;
    double sampleRate = 44100.0;
    int numChannels = 0;
    bool settingName = false;
};
} // namespace kvoxControllableAudio
