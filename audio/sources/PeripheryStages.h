#pragma once

#include "audio/sources/AudioSourceChain.h"
#include "params/ParameterHandles.h"
#include "params/ShortcutValues.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace kvoxControllableAudio
{
/**
    A chain stage that starts, stops and loops its positionable input with read-ahead on a thread
    of its own ("TransportSourceProviderThread"), steered by "playing", "looping", "stop" and
    "bufferSize" (read-ahead in samples). Transport listeners hear when it stops.

    The player does not use it. Threads: the transport's own locking and read-ahead thread; the
    parameter listeners run on the message thread; rendering on the rendering thread (not
    real-time safe: starting and stopping take the transport's lock).
*/
class TransportSourceProvider : public kvoxControllableLib::BasicControllable,
                                public ChainableAudioSourceProvider,
                                public kvoxControllableAPI::ParameterChangeListener,
                                public juce::PositionableAudioSource
{
public:
    /** Hears that the transport stopped. */
    class TransportListener
    {
    public:
        virtual ~TransportListener() = default;
        virtual void transportStopped (TransportSourceProvider* provider) = 0;
    };

    TransportSourceProvider();
    ~TransportSourceProvider() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    bool isPositionable() override { return true; }
    juce::PositionableAudioSource* getPositionableAudioSource() override { return this; }
    void inputChanged (AudioSourceChain* newChain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** Loops the input and writes "looping". */
    void setLooping (bool shouldLoop) override;

    void parameterChanged (ParameterPtr parameter) override;

    /** Appends a listener (a second registration is a second entry). */
    void addTransportListener (TransportListener* listener);

    /** Removes the first entry of the listener. */
    void removeTransportListener (TransportListener* listener);

    bool isTransportPlaying() const noexcept { return transport.isPlaying(); }

private:
    void followPlaying();
    void stopAndNotify();
    void connectTransport();

    juce::AudioTransportSource transport;
    juce::TimeSliceThread readAheadThread { "TransportSourceProviderThread" };
    std::vector<TransportListener*> listeners;
    juce::int64 cachedReadPosition = 0;
    juce::PositionableAudioSource* source = nullptr;

    kvoxControllableHandle::BoolParamDefHandle playing, looping, stop;
    kvoxControllableHandle::IntParamDefHandle bufferSize { "bufferSize" };
};

//==============================================================================
/**
    A chain stage that writes whatever passes through it to a WAV file named by "outputFileName"
    (absolute, or relative to the working directory; ".wav" is appended when missing). The file is
    opened (an existing one replaced) by prepareToPlay and completed by releaseResources. The name
    is not saved with the chain, so restoring a chain never names a file to be overwritten.

    The player does not use it. Writes from the rendering thread (disk I/O: not real-time safe).
*/
class StreamingAudioFileRecorder : public ChainableAudioSourceProvider,
                                   public kvoxControllableLib::BasicControllable,
                                   public juce::AudioSource
{
public:
    explicit StreamingAudioFileRecorder (int bitsPerSample);
    ~StreamingAudioFileRecorder() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain*, AudioSourceProvider*, AudioSourceProvider*) override {}

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Channels of the next file (2 at first). */
    void setNumChannels (int newNumChannels) { numChannels = newNumChannels; }

    /** The file being written, or none. */
    const juce::File& getOutputFile() const noexcept { return outputFile; }

private:
    int numChannels = 2;
    const int bitsPerSample;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File outputFile;
    kvoxControllableHandle::StringParamDefHandle outputFileName;
};

//==============================================================================
/** When the metronome clicks: times on the chain's timeline. */
class MetronomeBeatClock
{
public:
    virtual ~MetronomeBeatClock() = default;

    /** The first click time after the given time. */
    virtual double getNextClickTime (double time) = 0;
};

/**
    The event that starts a metronome click: sets "metronomeClickTrigger" and moves itself on to
    the clock's next click. Owns the clock. Rendering thread.
*/
class MetronomeClickEvent : public AbstractAudioEvent, public kvoxControllableAPI::ParameterChangeListener
{
public:
    MetronomeClickEvent (MetronomeBeatClock* clock, kvoxControllableAPI::Parameter* trigger);
    ~MetronomeClickEvent() override;

    juce::String describeParameters() override;
    void perform() override;
    void parameterChanged (ParameterPtr) override {}

    /** Moves the event to the clock's next click after its current time. */
    void advanceToNextClick();

private:
    std::unique_ptr<MetronomeBeatClock> beatClock;
    kvoxControllableLib::BoolShortcutValue trigger;
};

/**
    A chain stage that mixes a 40-sample click (four runs of ten samples, -1 +1 -1 +1) times
    "metronomeClickGain" into the signal whenever its click event fires; a click may run on into
    the next block. The player does not use it. Rendering thread: no allocation.
*/
class MetronomeAudioSource : public ChainableAudioSourceProvider,
                             public juce::AudioSource,
                             public kvoxControllableLib::BasicControllable
{
public:
    /** Takes the clock (handed on to the click event). */
    explicit MetronomeAudioSource (MetronomeBeatClock* clock);
    ~MetronomeAudioSource() override;

    juce::AudioSource* getAudioSource() override { return this; }
    bool hasControllable() override { return true; }
    Controllable* getControllable() override { return this; }
    void inputChanged (AudioSourceChain* newChain, AudioSourceProvider* previousInput, AudioSourceProvider* newInput) override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    MetronomeClickEvent* getClickEvent() const noexcept { return clickEvent.get(); }

    static constexpr int clickLength = 40;

private:
    kvoxControllableHandle::BoolParamDefHandle clickTrigger;
    kvoxControllableHandle::FloatParamDefHandle clickGain { "metronomeClickGain" };
    kvoxControllableLib::BoolShortcutValue triggerValue;
    juce::AudioBuffer<float> click { 1, clickLength };
    int clickPosition = 0;
    juce::ReferenceCountedObjectPtr<MetronomeClickEvent> clickEvent;
};
} // namespace kvoxControllableAudio
