#pragma once

#include "audio/sources/MemoryAudioSource.h"

namespace kvoxControllableAudio
{
/**
    A memory source that loads the audio file named by its saved parameter "fileName" (an absolute
    path; anything else, or a file that cannot be loaded, empties the name). "loading" is true
    while a load runs. The load happens on the thread that sets the name, never the audio thread's
    business: the buffer is swapped in as setBuffer does. The source deletes the buffer it loaded.
*/
class MemoryFileAudioSource : public MemoryAudioSource, public kvoxControllableAPI::ParameterChangeListener
{
public:
    MemoryFileAudioSource();
    ~MemoryFileAudioSource() override;

    void parameterChanged (kvoxControllableAPI::ParameterPtr parameter) override;

    /** Called after a file was loaded; empty here. */
    virtual void fileLoaded();

    const juce::String& getLoadedFileName() const noexcept { return loadedFileName; }

private:
    kvoxControllableHandle::StringParamDefHandle fileName;
    kvoxControllableHandle::BoolParamDefHandle loading;
    juce::String loadedFileName;
    bool settingName = false;
};

/**
    A chain stage that plays its positionable input backwards while "reverse" is true: output
    sample k is input sample totalLength − 1 − k (counted from the stage's own read position).
    Blocks longer than the prepared size are played in pieces of that size, so rendering never
    resizes its scratch buffer. Up to 6 channels.
*/
class PositionableReverser : public ChainableAudioSourceProvider,
                             public juce::PositionableAudioSource,
                             public kvoxControllableLib::BasicControllable
{
public:
    PositionableReverser();

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    bool isPositionable() override { return true; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return this; }
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override { return position; }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping (bool shouldLoop) override;

    static constexpr int maxChannels = 6;

private:
    juce::PositionableAudioSource* inputSource() const;
    bool isReversed() const noexcept;

    kvoxControllableHandle::BoolParamDefHandle reverse;
    juce::int64 position = 0;
    bool positionDirty = false;
    juce::AudioBuffer<float> scratch;
};
} // namespace kvoxControllableAudio
